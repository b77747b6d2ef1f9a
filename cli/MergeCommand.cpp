// varnexa-cli merge: the shards of one analyze --shard run joined into the results of the whole
// run, after proving the set whole and of one run.
#include "analyzer/RelationKind.h"
#include "cli/CliValidators.h"
#include "cli/Command.h"
#include "cli/ShardStamp.h"
#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/ResultsFile.h"
#include "load/InputLoading.h"
#include "power/PowerTables.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace varnexa {

namespace {

struct MergeOptions
{
    std::string sOutput;
    std::vector<std::string> vFiles;
};

// What merge holds at most: a shard is text of about fifty bytes a user, so more than this over
// all shards is not analyze's (an endless pipe, a device); a line holds one user id at most
// (doubled quotes and all) and its numbers.
constexpr size_t kMergeBytes = size_t{1} << 30;
constexpr size_t kShardLineBytes = 2 * MatrixStreamScanner::kMaxLine + 4096;
// The longest header of a shard, with a margin: a first line longer than this is not one.
constexpr size_t kShardHeaderBytes = 256;

// The columns of a power or compare table by its header line; 0 for another header.
size_t f_simulation_columns(std::string_view sHeader)
{
    for (const std::string& s : {f_power_header(false), f_power_header(true), f_compare_header()}) {
        if (sHeader == s) {
            return static_cast<size_t>(std::count(s.begin(), s.end(), ',')) + 1;
        }
    }
    return 0;
}

// Whether the fields after the user id are those of a power line (bMode: the mode first, then
// numbers; sMode set to it) or of a compare line (numbers only), iColumns with the id.
bool f_simulation_fields_read(std::string_view sFields, size_t iColumns, bool bMode, std::string_view& sMode)
{
    std::vector<std::string_view> v;
    for (size_t at = 0; at <= sFields.size();) {
        const size_t end = std::min(sFields.find(',', at), sFields.size());
        v.push_back(sFields.substr(at, end - at));
        at = end + 1;
    }
    if (v.size() + 1 != iColumns) {
        return false;
    }
    if (bMode) {
        if (std::find(kModeNames.begin(), kModeNames.end(), v[0]) == kModeNames.end()) {
            return false;
        }
        sMode = v[0];
    }
    for (size_t i = bMode ? 1 : 0; i < v.size(); ++i) {
        double d = 0.0;
        const auto [pEnd, ec] = std::from_chars(v[i].data(), v[i].data() + v[i].size(), d);
        if (v[i].empty() || pEnd != v[i].data() + v[i].size() || ec != std::errc{}) {
            return false;
        }
    }
    return true;
}

// The number of extra measures' columns when sHeader is the tidy table's header (with any extra
// measures, with or without the relation's column, which sets *pRelation); nullopt for another line.
std::optional<size_t> f_tidy_extras_of(std::string_view sHeader, bool* pRelation = nullptr)
{
    const bool bRelation =
        sHeader.find(std::string(",confidence,") + std::string(kTidyRelationColumn) + ",") != std::string_view::npos;
    if (pRelation) {
        *pRelation = bRelation;
    }
    for (unsigned iSet = 0; iSet < (2U << kMeasureTable.size()); ++iSet) {
        const ExtraMeasures measures = ExtraMeasures::f_from_bits(iSet);
        const bool bSymmetric = (iSet >> kMeasureTable.size()) & 1U; // a column of its own after confidence
        const ExtraMeasures extras = bSymmetric ? measures.f_with_symmetric() : measures;
        if (sHeader == f_tidy_text({}, false, extras, bRelation ? kTidyRelationColumn : std::string_view())) {
            return static_cast<size_t>(std::count_if(kExtraColumns.begin(), kExtraColumns.end(),
                                                     [&](const ExtraColumn& c) { return extras.f_has(c.sMeasure); }))
                + (bSymmetric ? 1U : 0U);
        }
    }
    return std::nullopt;
}

// Reads a shard (a file or standard input) into sText: its first line before anything else, then
// the rest within iBudget bytes, refusing binary bytes and overlong lines as they come. The exit
// code, after a message on err.
int f_read_shard_text(const std::string& sName, CliStreams& streams, size_t& iBudget, std::string& sText)
{
    int fd = -1;
    if (sName != "-") {
        fd = ::open(sName.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st
        {
        };
        int iErrno = fd < 0 ? errno : 0;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
            iErrno = S_ISDIR(st.st_mode) ? EISDIR : errno;
        }
        if (iErrno != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            streams.err << "varnexa-cli: cannot read " << sName << ": " << std::strerror(iErrno) << "\n";
            return CLI_INPUT_ERROR;
        }
    }
    // At most n bytes appended to sText; 0 at the end, -1 on an error (errno set).
    auto f_read_some = [&](size_t n) -> ssize_t {
        const size_t iOld = sText.size();
        sText.resize(iOld + n);
        ssize_t r = 0;
        if (fd < 0) {
            streams.in.read(sText.data() + iOld, static_cast<std::streamsize>(n));
            r = static_cast<ssize_t>(streams.in.gcount());
            if (streams.in.bad()) {
                errno = errno ? errno : EIO;
                r = -1;
            }
        } else {
            do {
                r = ::read(fd, sText.data() + iOld, n);
            } while (r < 0 && errno == EINTR);
        }
        sText.resize(iOld + static_cast<size_t>(std::max<ssize_t>(r, 0)));
        return r;
    };
    auto f_fail = [&](const std::string& sMessage) {
        if (fd >= 0) {
            ::close(fd);
        }
        streams.err << "varnexa-cli: " << sMessage << "\n";
        return CLI_INPUT_ERROR;
    };
    auto f_unreadable = [&] { return f_fail("cannot read " + sName + ": " + std::strerror(errno)); };
    // The first line, read a little at a time: /dev/zero or a binary file ends here.
    ssize_t r = 1;
    while (sText.find('\n') == std::string::npos && sText.size() < kShardHeaderBytes && r > 0) {
        r = f_read_some(kShardHeaderBytes - sText.size());
    }
    if (r < 0) {
        return f_unreadable();
    }
    const std::string_view sFirst = std::string_view(sText).substr(0, sText.find('\n') + 1);
    if (sFirst.rfind("Source,", 0) == 0 || sFirst.rfind("source,", 0) == 0) {
        return f_fail(sName + ": results by file cannot be merged (--shard never uses --by-file)");
    }
    if (sFirst != f_results_header(false) && !f_tidy_extras_of(sFirst) && f_simulation_columns(sFirst) == 0) {
        return f_fail(sName + ": not the results of varnexa-cli analyze");
    }
    size_t iLine = 2; // the line being read, the header being the first
    size_t iLineStart = sFirst.size();
    for (size_t iChecked = sFirst.size();;) {
        // Checked as it comes, so a bad byte stops the read where it stands.
        for (; iChecked < sText.size(); ++iChecked) {
            const unsigned char c = static_cast<unsigned char>(sText[iChecked]);
            if (c == '\n') {
                ++iLine;
                iLineStart = iChecked + 1;
            } else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7f) {
                return f_fail(sName + ":" + std::to_string(iLine)
                              + ": binary bytes (not the results of varnexa-cli analyze)");
            }
        }
        if (sText.size() - iLineStart > kShardLineBytes) {
            return f_fail(sName + ":" + std::to_string(iLine)
                          + ": a line too long for the results of varnexa-cli analyze");
        }
        if (sText.size() > iBudget) {
            return f_fail(sName + ": more than " + std::to_string(kMergeBytes >> 30)
                          + " GB of shards in all (not the results of varnexa-cli analyze)");
        }
        if (r == 0) {
            break;
        }
        r = f_read_some(std::min(kChunk, iBudget + 1 - sText.size()));
        if (r < 0) {
            return f_unreadable();
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    iBudget -= sText.size();
    return CLI_OK;
}

// f_read_shard_text, with a shard too big for the memory left as an input error of its own.
int f_read_shard_within(const std::string& sName, CliStreams& streams, size_t& iBudget, std::string& sText)
{
    try {
        return f_read_shard_text(sName, streams, iBudget, sText);
    } catch (const std::bad_alloc&) {
        sText = std::string();
        streams.err << "varnexa-cli: " << sName << ": not enough memory to read it\n";
        return CLI_INPUT_ERROR;
    }
}

// One line of a shard: its text with the line end, and the key that orders it in the whole run.
struct ShardLine
{
    std::string sUser;
    size_t iModeRank = 0;
    size_t iShard = 0;
    std::string_view sText;
};

// Whether the fields after the user id are those of a results or a tidy line (sMode set to the
// tidy line's mode).
bool f_shard_fields_read(std::string_view sFields, bool bTidy, size_t iExtraColumns, bool bRelation,
                         std::string_view& sMode, bool bSymmetric = false)
{
    std::vector<std::string_view> v;
    for (size_t at = 0; at <= sFields.size();) {
        const size_t end = std::min(sFields.find(',', at), sFields.size());
        v.push_back(sFields.substr(at, end - at));
        at = end + 1;
    }
    // The relation's column, after the confidence, is a name; the others keep their places without it.
    if (bTidy && bRelation) {
        if (v.size() < 3 || !f_relation_from_name(v[2])) {
            return false;
        }
        v.erase(v.begin() + 2);
    }
    // The symmetric column after them, always 1, counted among the extra columns.
    if (bSymmetric) {
        if (v.size() < 3 || v[2] != "1" || iExtraColumns == 0) {
            return false;
        }
        v.erase(v.begin() + 2);
        --iExtraColumns;
    }
    auto f_number = [](std::string_view s) {
        double d = 0.0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        return !s.empty() && p == s.data() + s.size() && ec == std::errc{};
    };
    auto f_count = [](std::string_view s) {
        uint64_t i = 0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        return !s.empty() && p == s.data() + s.size() && ec == std::errc{};
    };
    if (!bTidy) { // E, E+V, Estimated V (<=N), Violations, Data size
        return v.size() == 5 && f_number(v[0]) && f_number(v[1]) && v[2].substr(0, 2) == "<=" && f_count(v[2].substr(2))
            && f_count(v[3]) && f_count(v[4]);
    }
    // mode, confidence, e, ev (empty under WARP), estimated_v, violations, data_size, and the
    // extra measures' columns: numbers, empty cells, or a cycle's text of digits and '>'.
    if (v.size() != 7 + iExtraColumns || std::find(kModeNames.begin(), kModeNames.end(), v[0]) == kModeNames.end()) {
        return false;
    }
    for (size_t k = 7; k < v.size(); ++k) {
        if (!v[k].empty() && !f_number(v[k]) && v[k].find_first_not_of("0123456789>") != std::string_view::npos) {
            return false;
        }
    }
    sMode = v[0];
    return f_number(v[1]) && f_number(v[2]) && (v[3].empty() || f_number(v[3])) && f_count(v[4]) && f_count(v[5])
        && f_count(v[6]);
}

// Merges shards of one analyze run (the same options, --shard 1/N to N/N) into the results of the
// whole run: the lines in the run's order (the byte order of the user ids, then sarp, garp, warp),
// the header once. Shards are taken in any order; each must end with its shard line, and the set
// must be whole (every K of N once) and of one run (mode, confidence, format, input).
int f_merge(const MergeOptions& options, CliStreams& streams)
{
    std::vector<std::string> vTexts(options.vFiles.size());
    std::vector<ShardStamp> vStamps;
    std::string sHeader;
    std::vector<ShardLine> vLines;
    size_t iBudget = kMergeBytes;
    auto f_refuse = [&streams](const std::string& sMessage) {
        streams.err << "varnexa-cli: " << sMessage << "\n";
        return CLI_INPUT_ERROR;
    };
    for (size_t i = 0; i < options.vFiles.size(); ++i) {
        const std::string& sName = options.vFiles[i];
        if (const int iCode = f_read_shard_within(sName, streams, iBudget, vTexts[i]); iCode != CLI_OK) {
            return iCode;
        }
        const std::string_view sText = vTexts[i];
        const std::string_view sFirst = sText.substr(0, sText.find('\n') + 1);
        if (i == 0) {
            sHeader = sFirst;
        } else if (sFirst != sHeader) {
            return f_refuse(sName + ": its header differs from that of " + options.vFiles[0]);
        }
        // The kind of table by its header: analyze's results or tidy table, or a power or compare table.
        bool bRelationColumn = false;
        const std::optional<size_t> tidyExtras = f_tidy_extras_of(sHeader, &bRelationColumn);
        const size_t iSimColumns = f_simulation_columns(sHeader);
        const std::string sKind = tidyExtras ? "tidy"
            : iSimColumns == 0               ? "results"
            : sHeader == f_compare_header()  ? "compare"
                                             : "power";
        const bool bTidy = sKind != "results";
        const std::string_view sEnd = bTidy ? "\n" : "\r\n";
        size_t iLine = 1;
        std::optional<ShardStamp> stamp;
        size_t iRows = 0;
        for (size_t at = sFirst.size(); at < sText.size();) {
            ++iLine;
            if (stamp) {
                return f_refuse(sName + ":" + std::to_string(iLine) + ": a line after the shard line");
            }
            const auto f_bad_line = [&] {
                return f_refuse(sName + ":" + std::to_string(iLine)
                                + ": not a line of the results of varnexa-cli analyze");
            };
            if (sText.substr(at, kShardLead.size()) == kShardLead) {
                const size_t end = sText.find('\n', at);
                if (end == std::string_view::npos || end + 1 - at < sEnd.size()
                    || sText.substr(end + 1 - sEnd.size(), sEnd.size()) != sEnd) {
                    return f_refuse(sName + ": ends inside a line (was the shard cut short?)");
                }
                stamp = f_read_shard_line(sText.substr(at, end + 1 - sEnd.size() - at));
                if (!stamp || stamp->sFormat != sKind) {
                    return f_refuse(sName + ":" + std::to_string(iLine) + ": its shard line cannot be read");
                }
                at = end + 1;
                continue;
            }
            ShardLine line;
            line.iShard = i;
            size_t p = at;
            if (sText[p] == '"') { // a quoted id: doubled quotes stand for one
                for (++p; p < sText.size(); ++p) {
                    if (sText[p] == '"' && (p + 1 >= sText.size() || sText[p + 1] != '"')) {
                        break;
                    }
                    if (sText[p] == '"') {
                        ++p;
                    }
                    line.sUser += sText[p];
                }
                ++p;
            } else {
                const size_t comma = std::min(sText.find(',', p), sText.find('\n', p));
                line.sUser =
                    std::string(sText.substr(p, comma == std::string_view::npos ? sText.size() - p : comma - p));
                p = comma;
            }
            const size_t end = p >= sText.size() ? std::string_view::npos : sText.find('\n', p);
            if (end == std::string_view::npos || (!bTidy && sText[end - 1] != '\r')) {
                return f_refuse(sName + ": ends inside a line (was the shard cut short?)");
            }
            std::string_view sMode;
            const std::string_view sFields = sText.substr(p + 1, end + 1 - sEnd.size() - p - 1);
            const bool bRead = iSimColumns > 0
                ? f_simulation_fields_read(sFields, iSimColumns, sKind == "power", sMode)
                : f_shard_fields_read(sFields, bTidy, tidyExtras.value_or(0), bRelationColumn, sMode,
                                      sHeader.find(",symmetric,") != std::string::npos);
            if (sText[p] != ',' || !bRead) {
                return f_bad_line();
            }
            // The run writes a user's rows as kModeNames stands: sarp, garp, warp.
            line.iModeRank = bTidy && !sMode.empty()
                ? static_cast<size_t>(std::find(kModeNames.begin(), kModeNames.end(), sMode) - kModeNames.begin())
                : 0;
            line.sText = sText.substr(at, end + 1 - at);
            vLines.push_back(std::move(line));
            ++iRows;
            at = end + 1;
        }
        if (!stamp) {
            return f_refuse(sName + ": no shard line at its end (not written by analyze --shard, or cut short)");
        }
        if (stamp->iRows != iRows) {
            return f_refuse(sName + ": holds " + std::to_string(iRows) + " rows, its shard line "
                            + std::to_string(stamp->iRows) + " (was it cut short?)");
        }
        // The users a shard's run left out (beyond --max-memory) would be missing from the whole
        // run without a word: the run named them; the count tells the shard to run again.
        if (stamp->iRefused > 0) {
            return f_refuse(sName + ": its run left out " + std::to_string(stamp->iRefused)
                            + (stamp->iRefused == 1 ? " user" : " users")
                            + " (named in that run's messages); the merged results would lack them");
        }
        if (!vStamps.empty()) {
            const ShardStamp& first = vStamps.front();
            std::string sOther;
            if (stamp->iN != first.iN) {
                sOther = "of " + std::to_string(stamp->iN) + " shards, not " + std::to_string(first.iN);
            } else if (stamp->sMode != first.sMode) {
                sOther = "mode " + stamp->sMode + ", not " + first.sMode;
            } else if (stamp->sConfidence != first.sConfidence) {
                sOther = "confidence " + stamp->sConfidence + ", not " + first.sConfidence;
            } else if (stamp->sRelation != first.sRelation) {
                const auto f_named = [](const std::string& s) { return s.empty() ? std::string("not named") : s; };
                sOther = "relation " + f_named(stamp->sRelation) + ", not " + f_named(first.sRelation);
            } else if (stamp->sInput != first.sInput) {
                sOther = bTidy && sKind != "tidy" ? "another input or other draws" : "another input";
            }
            if (!sOther.empty()) {
                return f_refuse(sName + ": a shard of another run than " + options.vFiles[0] + " (" + sOther + ")");
            }
            for (size_t j = 0; j < vStamps.size(); ++j) {
                if (vStamps[j].iK == stamp->iK) {
                    return f_refuse(sName + ": shard " + std::to_string(stamp->iK) + "/" + std::to_string(stamp->iN)
                                    + " is " + options.vFiles[j] + " too");
                }
            }
        }
        vStamps.push_back(*stamp);
    }
    const size_t iN = vStamps.front().iN;
    for (size_t k = 1; k <= iN; ++k) {
        if (std::none_of(vStamps.begin(), vStamps.end(), [k](const ShardStamp& s) { return s.iK == k; })) {
            return f_refuse("shard " + std::to_string(k) + "/" + std::to_string(iN) + " is missing");
        }
    }
    auto f_key = [](const ShardLine& line) { return std::tie(line.sUser, line.iModeRank); };
    std::stable_sort(vLines.begin(), vLines.end(),
                     [&](const ShardLine& a, const ShardLine& b) { return f_key(a) < f_key(b); });
    std::string sMerged = sHeader;
    for (size_t i = 0; i < vLines.size(); ++i) {
        if (i > 0 && f_key(vLines[i]) == f_key(vLines[i - 1])) {
            return f_refuse(options.vFiles[vLines[i].iShard] + ": user " + vLines[i].sUser + " is in "
                            + options.vFiles[vLines[i - 1].iShard] + " too");
        }
        sMerged += vLines[i].sText;
    }
    return f_write_output(options.sOutput, sMerged, streams);
}

int f_run_merge(const CLI::App& command, const MergeOptions& options, CliStreams& streams)
{
    if (const int iCode = f_refuse_output_among_inputs(command, options.sOutput, options.vFiles, streams);
        iCode != CLI_OK) {
        return iCode;
    }
    return f_merge(options, streams);
}

} // namespace

CommandRun f_add_merge_command(CLI::App& app)
{
    auto pOptions = std::make_shared<MergeOptions>();
    CLI::App* merge = app.add_subcommand(
        "merge",
        "Join the results of analyze, power or compare --shard 1/N ... N/N into those of one whole run, the "
        "header once.");
    merge->footer(f_command_footer("varnexa-cli merge -o results.csv shard-*.csv"));
    merge->add_option("--output,-o", pOptions->sOutput, "Write the merged results here instead of standard output")
        ->check(kFileName)
        ->option_text("FILE");
    merge
        ->add_option("SHARD", pOptions->vFiles,
                     "Results of analyze, power or compare --shard (the results file or --format tidy), in any order; "
                     "- reads standard input")
        ->required()
        ->option_text("... REQUIRED");
    return [pOptions, merge](CliStreams& streams) { return f_run_merge(*merge, *pOptions, streams); };
}

} // namespace varnexa
