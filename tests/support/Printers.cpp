#include "Printers.h"

#include "core/MatrixScanner.h"
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace varnexa {

void PrintTo(const Selection& sel, std::ostream* os)
{
    *os << "{hold " << f_format_shortest(sel.hold) << ", pass " << f_format_shortest(sel.pass) << ", maxHold "
        << f_format_shortest(sel.maxHold) << ", maxPass " << f_format_shortest(sel.maxPass) << "}";
}

std::ostream& operator<<(std::ostream& os, AnalyzerMode iMode)
{
    return os << f_mode_name(iMode);
}

namespace testing {

std::vector<Selection> f_user(const std::string& sPasted)
{
    std::vector<Selection> v;
    f_scan_matrix(sPasted, [&v](const std::string&, const Selection& sel) { v.push_back(sel); });
    return v;
}

std::string f_visible(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

std::string f_read_file(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << sPath;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace testing
} // namespace varnexa
