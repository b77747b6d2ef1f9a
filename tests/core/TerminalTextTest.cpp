#include "core/TerminalText.h"
#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace varnexa {
namespace {

TEST(TerminalText, EscapesControlBytes)
{
    const struct
    {
        std::string sIn, sOut;
    } cases[] = {
        {"plain text, 12.5", "plain text, 12.5"},
        {"lines\nand\ttabs stay", "lines\nand\ttabs stay"},
        {"red \x1b[31mid\x1b[0m", "red \\x1b[31mid\\x1b[0m"},
        {"title \x1b]0;owned\x07", "title \\x1b]0;owned\\x07"},
        {std::string("nul \0 cr \r bs \b del \x7f", 21), "nul \\x00 cr \\x0d bs \\x08 del \\x7f"},
        {"csi \xc2\x9b"
         "31m and nel \xc2\x85",
         "csi \\xc2\\x9b31m and nel \\xc2\\x85"},
        {"letters \xc3\xa9 \xc2\xa0 \xe2\x80\x94 stay", "letters \xc3\xa9 \xc2\xa0 \xe2\x80\x94 stay"},
        {"a lone lead at the end \xc2", "a lone lead at the end \xc2"},
        {"\xc2\xc2\x9b", "\xc2\\xc2\\x9b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sIn);
        EXPECT_EQ(f_terminal_text(c.sIn), c.sOut);
        // The stream buffer gives the same, written byte by byte or whole.
        for (const size_t iChunk : {size_t{1}, size_t{2}, c.sIn.size() + 1}) {
            std::ostringstream target;
            {
                TerminalTextBuf buf(*target.rdbuf());
                std::ostream out(&buf);
                for (size_t at = 0; at < c.sIn.size(); at += iChunk) {
                    out << c.sIn.substr(at, iChunk);
                }
            }
            EXPECT_EQ(target.str(), c.sOut) << iChunk;
        }
    }
}

} // namespace
} // namespace varnexa
