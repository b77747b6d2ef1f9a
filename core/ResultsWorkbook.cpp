#include "core/ResultsWorkbook.h"

#include "core/ProgramPlace.h"
#include "core/WorkbookWriter.h"

#include <dlfcn.h>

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

// The workbook format writes a character as _xHHHH_ (as the writer does for control characters),
// so a text that holds such a sequence itself must escape its underscore as _x005F_: else
// spreadsheet programs show _x0041_ as "A", and two ids look alike.
std::string f_escape_xstring(const std::string& s)
{
    auto f_is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::string sOut;
    sOut.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && f_is_hex(s[i + 2]) && f_is_hex(s[i + 3])
            && f_is_hex(s[i + 4]) && f_is_hex(s[i + 5]) && s[i + 6] == '_') {
            sOut += "_x005F";
        }
        sOut += s[i];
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

// The writer module: beside the program, in the installed lib/varnexa/ next to its bin/, or,
// for a program run from its build tree, where the build put it. Loaded once; nullptr (with the
// loader's reason) when it is missing.
VarnexaWriteWorkbook f_workbook_writer(std::string& sWhyNot)
{
    static std::string sReason;
    static const VarnexaWriteWorkbook fn = [] {
        const std::string sPlace = f_find_companion(kVarnexaWorkbookWriterModule, {".", "../lib/varnexa"},
                                                    VARNEXA_BUILD_DIR, VARNEXA_XLSX_BUILT, R_OK);
        if (!sPlace.empty()) {
            if (void* pModule = ::dlopen(sPlace.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                if (void* pEntry = ::dlsym(pModule, kVarnexaWorkbookWriterSymbol)) {
                    return reinterpret_cast<VarnexaWriteWorkbook>(pEntry);
                }
            }
            const char* pError = ::dlerror();
            sReason = pError ? pError : sPlace;
            return VarnexaWriteWorkbook{};
        }
        sReason = std::string(kVarnexaWorkbookWriterModule) + " was not found";
        return VarnexaWriteWorkbook{};
    }();
    sWhyNot = sReason;
    return fn;
}

} // namespace

namespace {

// Writes the sheet into a private file and reads its bytes back.
SaveOutcome f_sheet_bytes(const WorkbookSheet& sheet, const std::string& sFull, std::string& sBytes)
{
    auto f_fail = [&](int iErrno) { return SaveOutcome{false, f_save_error_message(iErrno, sFull)}; };
    TempFile temp;
    if (temp.sPath.empty()) {
        return f_fail(temp.iErrno);
    }
    std::string sWhyNot;
    const VarnexaWriteWorkbook fnWrite = f_workbook_writer(sWhyNot);
    if (!fnWrite) {
        return {false, sFull + " cannot be written: the workbook writer is missing (" + sWhyNot + ")."};
    }
    if (const int iErrno = fnWrite(temp.sPath.c_str(), &sheet); iErrno != 0) {
        return f_fail(iErrno);
    }

    std::ifstream in(temp.sPath, std::ios::binary);
    sBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        return f_fail(EIO);
    }
    return {true, {}};
}

std::string f_full_path(const std::string& sPathForMessages)
{
    std::error_code ec;
    const auto full = std::filesystem::absolute(sPathForMessages, ec);
    return ec ? sPathForMessages : full.lexically_normal().string();
}

SaveOutcome f_too_many_rows(const std::string& sFull)
{
    return {false,
            sFull + " would need more than " + std::to_string(kWorkbookMaxRows)
                + " rows, the most a worksheet holds; write a comma-separated file instead."};
}

SaveOutcome f_too_long_id(const std::string& sFull)
{
    return {false,
            sFull + " cannot hold an id longer than " + std::to_string(kCellMaxChars)
                + " characters; write a comma-separated file instead."};
}

} // namespace

SaveOutcome f_results_workbook_bytes(const std::vector<TidyRow>& vRows, bool bSource,
                                     const std::string& sPathForMessages, std::string& sBytes, ExtraMeasures extras,
                                     const std::string& sRelation)
{
    const std::string sFull = f_full_path(sPathForMessages);
    if (vRows.size() > kWorkbookMaxRows) {
        return f_too_many_rows(sFull);
    }
    std::vector<std::string> vUsers, vSources;
    vUsers.reserve(vRows.size());
    for (const TidyRow& row : vRows) {
        vUsers.push_back(f_escape_xstring(f_as_utf8(row.sUser)));
        vSources.push_back(bSource ? f_escape_xstring(f_as_utf8(row.sSource)) : std::string());
        if (f_utf8_length(vUsers.back()) > kCellMaxChars || f_utf8_length(vSources.back()) > kCellMaxChars) {
            return f_too_long_id(sFull);
        }
    }
    const WorkbookSheet sheet{
        &vRows, &vUsers, &vSources, bSource, extras, nullptr, sRelation.empty() ? nullptr : sRelation.c_str()};
    return f_sheet_bytes(sheet, sFull, sBytes);
}

SaveOutcome f_table_workbook_bytes(const CellTable& table, const std::string& sPathForMessages, std::string& sBytes)
{
    const std::string sFull = f_full_path(sPathForMessages);
    if (table.vRows.size() > kWorkbookMaxRows) {
        return f_too_many_rows(sFull);
    }
    CellTable valid = table;
    for (std::vector<TableCell>& vRow : valid.vRows) {
        for (TableCell& cell : vRow) {
            if (!cell.bNumber) {
                cell.sText = f_escape_xstring(f_as_utf8(cell.sText));
                if (f_utf8_length(cell.sText) > kCellMaxChars) {
                    return f_too_long_id(sFull);
                }
            }
        }
    }
    const WorkbookSheet sheet{nullptr, nullptr, nullptr, false, {}, &valid};
    return f_sheet_bytes(sheet, sFull, sBytes);
}

SaveOutcome f_save_results_workbook(const std::string& sPath, const std::vector<TidyRow>& vRows, bool bSource,
                                    ExtraMeasures extras, const std::string& sRelation)
{
    std::string sBytes;
    if (SaveOutcome outcome = f_results_workbook_bytes(vRows, bSource, sPath, sBytes, extras, sRelation);
        !outcome.bOk) {
        return outcome;
    }
    return f_save_text_file(sPath, sBytes);
}

} // namespace varnexa
