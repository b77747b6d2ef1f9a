#include "core/ResultsWorkbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace varnexa {

namespace {

constexpr size_t kCellMaxChars = 32767; // the most characters one cell holds

// Valid UTF-8 stays as it is; any other byte is taken as Latin-1, so an id read from a
// single-byte file still gives a well-formed workbook.
std::string f_as_utf8(const std::string& s)
{
    std::string sOut;
    sOut.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool bValid = n > 0 && i + n <= s.size();
        for (size_t k = 1; bValid && k < n; ++k) {
            bValid = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        }
        if (bValid && n > 1) {
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
            unsigned cp = c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            }
            const unsigned iMin = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
            bValid = cp >= iMin && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (bValid) {
            sOut.append(s, i, n);
            i += n;
        } else {
            sOut += static_cast<char>(0xC0 | (c >> 6));
            sOut += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return sOut;
}

size_t f_utf8_length(const std::string& s)
{
    size_t n = 0;
    for (char c : s) {
        n += (static_cast<unsigned char>(c) >> 6) != 2;
    }
    return n;
}

int f_errno_of(lxw_error e, int iErrno)
{
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED) {
        return ENOMEM;
    }
    return iErrno != 0 ? iErrno : -1; // -1: "An unknown error occurred while accessing %1."
}

// A private temporary file for the writer, which wants a path; removed when done.
class TempFile
{
public:
    TempFile()
    {
        std::error_code ec;
        std::string sDir = std::filesystem::temp_directory_path(ec).string();
        if (ec || sDir.empty()) {
            sDir = "/tmp";
        }
        std::string sTemplate = sDir + "/varnexa-workbook-XXXXXX";
        const int fd = ::mkstemp(sTemplate.data());
        if (fd < 0) {
            iErrno = errno;
            return;
        }
        ::close(fd);
        sPath = sTemplate;
    }
    ~TempFile()
    {
        if (!sPath.empty()) {
            ::unlink(sPath.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string sPath;
    int iErrno = 0;
};

} // namespace

SaveOutcome f_results_workbook_bytes(const std::vector<TidyRow>& vRows, bool bSource,
                                     const std::string& sPathForMessages, std::string& sBytes)
{
    std::error_code ec;
    const auto full = std::filesystem::absolute(sPathForMessages, ec);
    const std::string sFull = ec ? sPathForMessages : full.lexically_normal().string();
    auto f_fail = [&](int iErrno) { return SaveOutcome{false, f_save_error_message(iErrno, sFull)}; };

    if (vRows.size() > kWorkbookMaxRows) {
        return {false, sFull + " would need more than " + std::to_string(kWorkbookMaxRows)
                           + " rows, the most a worksheet holds; write a comma-separated file instead."};
    }
    std::vector<std::string> vUsers, vSources;
    vUsers.reserve(vRows.size());
    for (const TidyRow& row : vRows) {
        vUsers.push_back(f_as_utf8(row.sUser));
        vSources.push_back(bSource ? f_as_utf8(row.sSource) : std::string());
        if (f_utf8_length(vUsers.back()) > kCellMaxChars || f_utf8_length(vSources.back()) > kCellMaxChars) {
            return {false, sFull + " cannot hold an id longer than " + std::to_string(kCellMaxChars)
                               + " characters; write a comma-separated file instead."};
        }
    }

    TempFile temp;
    if (temp.sPath.empty()) {
        return f_fail(temp.iErrno);
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* pBook = workbook_new_opt(temp.sPath.c_str(), &options);
    if (!pBook) {
        return f_fail(ENOMEM);
    }
    lxw_worksheet* pSheet = workbook_add_worksheet(pBook, "results");
    if (!pSheet) {
        workbook_close(pBook);
        return f_fail(ENOMEM);
    }
    lxw_error e = LXW_NO_ERROR;
    auto f_keep = [&e](lxw_error next) {
        if (e == LXW_NO_ERROR) {
            e = next;
        }
    };
    const size_t iFirst = bSource ? 0 : 1;
    for (size_t c = iFirst; c < kTidyColumns.size(); ++c) {
        f_keep(worksheet_write_string(pSheet, 0, static_cast<lxw_col_t>(c - iFirst),
                                      std::string(kTidyColumns[c]).c_str(), nullptr));
    }
    for (size_t r = 0; r < vRows.size() && e == LXW_NO_ERROR; ++r) {
        const TidyRow& row = vRows[r];
        const auto iRow = static_cast<lxw_row_t>(r + 1);
        lxw_col_t iCol = 0;
        if (bSource) {
            f_keep(worksheet_write_string(pSheet, iRow, iCol++, vSources[r].c_str(), nullptr));
        }
        f_keep(worksheet_write_string(pSheet, iRow, iCol++, vUsers[r].c_str(), nullptr));
        f_keep(worksheet_write_string(pSheet, iRow, iCol++, row.sMode.c_str(), nullptr));
        f_keep(worksheet_write_number(pSheet, iRow, iCol++, row.dConfidence, nullptr));
        f_keep(worksheet_write_number(pSheet, iRow, iCol++, row.measures.dE, nullptr));
        if (const auto ev = f_tidy_ev(row.measures)) {
            f_keep(worksheet_write_number(pSheet, iRow, iCol, *ev, nullptr));
        }
        ++iCol; // a missing E+V is an empty cell
        f_keep(worksheet_write_number(pSheet, iRow, iCol++, row.measures.iEstimatedV, nullptr));
        f_keep(worksheet_write_number(pSheet, iRow, iCol++, row.measures.iViolations, nullptr));
        f_keep(worksheet_write_number(pSheet, iRow, iCol++, static_cast<double>(row.measures.iDataSize), nullptr));
    }
    errno = 0;
    const lxw_error eClose = workbook_close(pBook); // frees the workbook in any case
    const int iErrno = errno;
    f_keep(eClose);
    if (e != LXW_NO_ERROR) {
        return f_fail(f_errno_of(e, iErrno));
    }

    std::ifstream in(temp.sPath, std::ios::binary);
    sBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        return f_fail(EIO);
    }
    return {true, {}};
}

SaveOutcome f_save_results_workbook(const std::string& sPath, const std::vector<TidyRow>& vRows, bool bSource)
{
    std::string sBytes;
    if (SaveOutcome outcome = f_results_workbook_bytes(vRows, bSource, sPath, sBytes); !outcome.bOk) {
        return outcome;
    }
    return f_save_text_file(sPath, sBytes);
}

} // namespace varnexa
