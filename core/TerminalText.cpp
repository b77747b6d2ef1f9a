#include "core/TerminalText.h"

namespace varnexa {

namespace {

constexpr char kLeadC1 = '\xC2';

bool f_is_control(unsigned char c)
{
    return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
}

void f_append_escaped(std::string& sOut, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    sOut += "\\x";
    sOut += kHex[c >> 4];
    sOut += kHex[c & 0xF];
}

// Appends s escaped; bHeld carries a trailing C2 from one piece to the next. bFlush: nothing
// follows, so a held C2 is written as it is.
void f_escape_into(std::string& sOut, std::string_view s, bool& bHeld, bool bFlush)
{
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (bHeld) {
            bHeld = false;
            if (c >= 0x80 && c <= 0x9F) {
                f_append_escaped(sOut, 0xC2);
                f_append_escaped(sOut, c);
                continue;
            }
            sOut += kLeadC1;
        }
        if (ch == kLeadC1) {
            bHeld = true;
        } else if (f_is_control(c)) {
            f_append_escaped(sOut, c);
        } else {
            sOut += ch;
        }
    }
    if (bFlush && bHeld) {
        bHeld = false;
        sOut += kLeadC1;
    }
}

} // namespace

std::string f_terminal_text(std::string_view s)
{
    std::string sOut;
    sOut.reserve(s.size());
    bool bHeld = false;
    f_escape_into(sOut, s, bHeld, true);
    return sOut;
}

TerminalTextBuf::TerminalTextBuf(std::streambuf& targetBuf)
    : target(targetBuf)
{
}

TerminalTextBuf::~TerminalTextBuf()
{
    f_put({}, true);
}

bool TerminalTextBuf::f_put(std::string_view s, bool bFlush)
{
    std::string sOut;
    f_escape_into(sOut, s, bHeld, bFlush);
    return target.sputn(sOut.data(), static_cast<std::streamsize>(sOut.size()))
        == static_cast<std::streamsize>(sOut.size());
}

TerminalTextBuf::int_type TerminalTextBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    return f_put(std::string_view(&ch, 1), false) ? c : traits_type::eof();
}

std::streamsize TerminalTextBuf::xsputn(const char* p, std::streamsize n)
{
    return f_put(std::string_view(p, static_cast<size_t>(n)), false) ? n : 0;
}

int TerminalTextBuf::sync()
{
    return f_put({}, true) && target.pubsync() == 0 ? 0 : -1;
}

} // namespace varnexa
