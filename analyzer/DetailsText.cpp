#include "analyzer/DetailsText.h"

#include "analyzer/ECycle.h"

#include "core/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnexa {

namespace {

// Collects short pieces of a long text in a buffer on the stack and hands them to the string a
// few kilobytes at a time: a detailed account of a tangled user runs to millions of pairs.
class TextWriter
{
public:
    explicit TextWriter(std::string& sOut)
        : s(sOut)
    {
    }
    ~TextWriter() { f_flush(); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void f_put(char c)
    {
        f_room(1);
        *p++ = c;
    }
    void f_put(std::string_view sv)
    {
        f_room(sv.size());
        if (sv.size() > kSize) {
            s.append(sv);
            return;
        }
        p = std::copy(sv.begin(), sv.end(), p);
    }
    // The same digits as f_append_int.
    void f_put_int(long long i)
    {
        f_room(24);
        p = std::to_chars(p, p + 24, i).ptr;
    }
    // "(a,b)"
    void f_put_pair(int a, int b)
    {
        f_room(2 * 24 + 3);
        *p++ = '(';
        p = std::to_chars(p, p + 24, a).ptr;
        *p++ = ',';
        p = std::to_chars(p, p + 24, b).ptr;
        *p++ = ')';
    }
    void f_flush()
    {
        s.append(buf, p);
        p = buf;
    }

private:
    static constexpr size_t kSize = 8192;
    std::string& s;
    char buf[kSize];
    char* p = buf;

    void f_room(size_t k)
    {
        if (static_cast<size_t>(buf + kSize - p) < k) {
            f_flush();
        }
    }
};

// The digits of the largest 1-based choice number among n.
size_t f_digits(size_t n)
{
    size_t d = 1;
    for (; n >= 10; n /= 10) {
        ++d;
    }
    return d;
}

} // namespace

size_t f_details_bytes(const RelationGraph& graph, bool bWarp)
{
    const size_t n = graph.f_nodes();
    const size_t iWords = graph.f_words();
    const size_t iPairChars = 2 * f_digits(n) + 3;
    if (bWarp) {
        long long iPairs = 0;
        for (size_t a = 0; a < n; ++a) {
            for (size_t w = 0; w < iWords; ++w) {
                iPairs += std::popcount(graph.f_row(a)[w] & graph.f_col(a)[w]);
            }
        }
        // "Violation " 2k-1 "," 2k ": " pair " " pair "\r\n", once per mutual pair (half the bits)
        return static_cast<size_t>(iPairs / 2 + 1) * (10 + 2 * 11 + 6 + 2 * iPairChars);
    }
    std::vector<uint64_t> vMask;
    long long iCells = 0;
    for (size_t c = 0; c < graph.f_component_count(); ++c) {
        iCells += static_cast<long long>(graph.f_component_cells(c, vMask));
    }
    // Each component's heading and end, each pair and its blank, each row of the E+V table.
    return graph.f_component_count() * (31 + 11 + 3 + 2) + static_cast<size_t>(iCells) * (iPairChars + 1) + 24
        + graph.f_ev_indices().size() * (f_digits(n) + 8 + 16 + 2);
}

std::string f_details_text(const RelationGraph& graph, bool bWarp)
{
    std::string s;
    const size_t n = graph.f_nodes();
    const size_t iWords = graph.f_words();
    // Room for the longest form of every line up front (pages never written are never touched),
    // so that a long text is not copied as it grows.
    s.reserve(f_details_bytes(graph, bWarp));
    if (bWarp) {
        TextWriter out(s);
        int iCount = 0;
        for (size_t a = 0; a < n; ++a) {
            const uint64_t* pRow = graph.f_row(a);
            const uint64_t* pCol = graph.f_col(a);
            for (size_t w = a / 64; w < iWords; ++w) {
                uint64_t bits = pRow[w] & pCol[w];
                if (w == a / 64) {
                    bits &= ~uint64_t{0} << (a % 64);
                }
                for (; bits; bits &= bits - 1) {
                    const auto ia = static_cast<int>(a);
                    const int ib = static_cast<int>(w * 64) + std::countr_zero(bits);
                    out.f_put("Violation ");
                    out.f_put_int(iCount + 1);
                    out.f_put(',');
                    out.f_put_int(iCount + 2);
                    out.f_put(": ");
                    out.f_put_pair(ia + 1, ib + 1);
                    out.f_put(' ');
                    out.f_put_pair(ib + 1, ia + 1);
                    out.f_put("\r\n");
                    iCount += 2;
                }
            }
        }
        out.f_flush();
        return s;
    }
    std::vector<uint64_t> vMask;
    TextWriter out(s);
    for (size_t c = 0; c < graph.f_component_count(); ++c) {
        graph.f_component_mask(c, vMask);
        out.f_put("Strongly  connected component "); // kept as written
        out.f_put_int(static_cast<long long>(c) + 1);
        out.f_put(":\r\n");
        const int* pMembers = graph.f_component_begin(c);
        for (size_t k = 0; k < graph.f_component_size(c); ++k) {
            const int a = pMembers[k];
            const uint64_t* pRow = graph.f_row(static_cast<size_t>(a));
            for (size_t w = 0; w < iWords; ++w) {
                for (uint64_t bits = pRow[w] & vMask[w]; bits; bits &= bits - 1) {
                    out.f_put_pair(a + 1, static_cast<int>(w * 64) + std::countr_zero(bits) + 1);
                    out.f_put(' ');
                }
            }
        }
        out.f_put("\r\n");
    }
    out.f_flush();
    s += "Selection \tE+V Index\r\n";
    const std::vector<double>& vEVIndex = graph.f_ev_indices();
    for (size_t k = 0; k < vEVIndex.size(); ++k) {
        f_append_int(s, static_cast<long long>(k) + 1);
        s += "       \t";
        f_append_g(s, vEVIndex[k]);
        s += "\r\n";
    }
    return s;
}

std::string f_measure_details(const AnalysisResult& result)
{
    std::string s;
    if (result.exactV) {
        const ExactV& v = *result.exactV;
        if (v.bProven) {
            s += "Exact V: ";
            f_append_int(s, v.iValue);
            if (!v.vDropped.empty()) {
                s += " (drop choices ";
                for (size_t k = 0; k < v.vDropped.size(); ++k) {
                    s += k > 0 ? ", " : "";
                    f_append_int(s, static_cast<long long>(v.vDropped[k]) + 1);
                }
                s += ")";
            }
        } else {
            s += "Exact V: not proven within its budget; at least ";
            f_append_int(s, v.iLower);
            s += ", at most ";
            f_append_int(s, v.iUpper);
        }
        s += "\r\n";
    }
    if (result.dCcei) {
        s += "CCEI: ";
        f_append_g(s, *result.dCcei);
        s += "\r\n";
    }
    if (result.moneyPump) {
        const MoneyPump& mpi = *result.moneyPump;
        if (!mpi.bViolated) {
            s += "Money pump index: no violating cycle\r\n";
        } else {
            s += "Money pump index: ";
            s += mpi.bMinProven ? "" : "at most ";
            f_append_g(s, mpi.dMin);
            s += " to ";
            f_append_g(s, mpi.dMax);
            s += "\r\n";
        }
    }
    if (result.vECycle) {
        s += "Cycle behind E: ";
        s += result.vECycle->empty() ? "none" : f_cycle_text(*result.vECycle);
        s += "\r\n";
    }
    return s;
}

} // namespace varnexa
