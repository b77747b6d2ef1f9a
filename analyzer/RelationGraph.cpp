#include "analyzer/RelationGraph.h"

#include "analyzer/CycleFinder.h"
#include "core/NumberText.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace varnexa {

namespace {

// "(%d,%d)"
void f_append_pair(std::string& s, int a, int b)
{
    s += '(';
    f_append_int(s, a);
    s += ',';
    f_append_int(s, b);
    s += ')';
}

// Transposes a 64 x 64 bit block in place (row r's bit c becomes row c's bit r), in six rounds
// of swapping ever smaller sub-blocks.
void f_transpose_block(uint64_t* a)
{
    uint64_t m = 0x00000000FFFFFFFFULL;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

} // namespace

void GraphNode::f_reset()
{
    iState = 0;
    iDiscovery = 0;
    iFinish = 0;
    iParent = -1;
    iRoot = -1;
    setMembers.clear();
    dEVIndex = 1.0;
}

void RelationGraph::f_test_warp()
{
    dEV = -1.0;
    iViolations = 0;
    sDetails.clear();
    const size_t n = vRows.size();
    for (GraphNode& node : vNodes) {
        node.dEVIndex = -1.0;
    }
    f_for_each_mutual_pair(n, [&](size_t a, size_t b) { return f_related(static_cast<int>(a), static_cast<int>(b)); },
                           [&](size_t a, size_t b) {
                               const int ia = static_cast<int>(a), ib = static_cast<int>(b);
                               sDetails += "Violation ";
                               f_append_int(sDetails, iViolations + 1);
                               sDetails += ',';
                               f_append_int(sDetails, iViolations + 2);
                               sDetails += ": ";
                               f_append_pair(sDetails, ia + 1, ib + 1);
                               sDetails += ' ';
                               f_append_pair(sDetails, ib + 1, ia + 1);
                               sDetails += "\r\n";
                               iViolations += 2;
                               return true;
                           });
}

void RelationGraph::f_take_bits()
{
    const size_t n = vRows.size();
    iWords = (n + 63) / 64;
    vRowBits.assign(n * iWords, 0);
    vColBits.assign(n * iWords, 0);
    for (size_t i = 0; i < n; ++i) {
        const auto& row = vRows[i];
        uint64_t* pRow = vRowBits.data() + i * iWords;
        for (size_t w = 0; w < iWords; ++w) {
            uint64_t word = 0;
            const size_t iEnd = std::min(n, (w + 1) * 64);
            for (size_t j = w * 64; j < iEnd; ++j) {
                word |= static_cast<uint64_t>(row[j].bRelated) << (j % 64);
            }
            pRow[w] = word;
        }
    }
    // The columns are the rows of the transposed bit matrix, taken 64 by 64 rows at a time.
    uint64_t block[64];
    for (size_t bi = 0; bi < iWords; ++bi) {
        for (size_t bj = 0; bj < iWords; ++bj) {
            for (size_t r = 0; r < 64; ++r) {
                const size_t i = bi * 64 + r;
                block[r] = i < n ? vRowBits[i * iWords + bj] : 0;
            }
            f_transpose_block(block);
            for (size_t r = 0; r < 64; ++r) {
                const size_t j = bj * 64 + r;
                if (j < n) {
                    vColBits[j * iWords + bi] = block[r];
                }
            }
        }
    }
}

void RelationGraph::f_search(std::vector<GraphNode>& vGraph, int iStart, bool bReverse)
{
    // Neighbours are taken in ascending index as a scan of the row (forward) or column (backward)
    // would take them; a neighbour already visited when the scan reaches it is passed over, so
    // searching the bits of "related and not yet visited" from the scan position finds the same
    // next neighbour. The bits are those f_test_cycles took.
    const size_t n = vRows.size();
    const std::vector<uint64_t>& vBits = bReverse ? vColBits : vRowBits;
    f_depth_first(
        static_cast<size_t>(iStart),
        [&](size_t v, size_t parent) {
            GraphNode& node = vGraph[v];
            node.iState = 1;
            node.iDiscovery = ++iClock;
            if (parent != kNoNode) {
                node.iParent = static_cast<int>(parent);
            }
            vVisited[v / 64] |= uint64_t{1} << (v % 64);
        },
        [&](size_t v, size_t& j) {
            const uint64_t* pRow = vBits.data() + v * iWords;
            for (size_t w = j / 64; w < iWords; ++w) {
                uint64_t bits = pRow[w] & ~vVisited[w];
                if (w == j / 64) {
                    bits &= ~uint64_t{0} << (j % 64);
                }
                if (bits) {
                    const size_t next = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                    j = next + 1;
                    return next;
                }
            }
            j = n;
            return kNoNode;
        },
        [&](size_t v) {
            GraphNode& node = vGraph[v];
            node.iState = 2;
            node.iFinish = ++iClock;
        });
}

void RelationGraph::f_dfs_forward(int iStart)
{
    f_search(vNodes, iStart, false);
}

void RelationGraph::f_dfs_backward(int iStart)
{
    f_search(vSccNodes, iStart, true);
}

void RelationGraph::f_collect_components()
{
    // Every node of a backward search tree of two or more nodes gets the tree's root; the root's
    // setMembers holds the whole tree. A node alone in its tree keeps iRoot -1.
    const size_t n = vSccNodes.size();
    std::vector<int> vPath;
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iParent == -1 || vSccNodes[k].iRoot != -1) {
            continue;
        }
        vPath.assign(1, static_cast<int>(k));
        int m = vSccNodes[k].iParent;
        int r = -1;
        bool bNewRoot = false;
        for (;;) {
            GraphNode& node = vSccNodes[static_cast<size_t>(m)];
            if (node.iRoot != -1) {
                r = node.iRoot;
                break;
            }
            vPath.push_back(m);
            if (node.iParent == -1) {
                r = m;
                bNewRoot = true;
                break;
            }
            m = node.iParent;
        }
        std::set<int>& setRoot = vSccNodes[static_cast<size_t>(r)].setMembers;
        if (bNewRoot) {
            setRoot.clear();
        }
        for (int v : vPath) {
            setRoot.insert(v);
            vSccNodes[static_cast<size_t>(v)].iRoot = r;
        }
    }
}

void RelationGraph::f_report_components()
{
    dEV = 1.0;
    iViolations = 0;
    sDetails.clear();
    int c = 0;
    const size_t n = vSccNodes.size();
    for (size_t k = 0; k < n; ++k) {
        if (vSccNodes[k].iRoot != static_cast<int>(k)) {
            continue;
        }
        const std::set<int>& setMembers = vSccNodes[k].setMembers;
        if (bCalcEV) {
            f_calc_ev(setMembers);
        }
        ++c;
        sDetails += "Strongly  connected component ";
        f_append_int(sDetails, c);
        sDetails += ":\r\n";
        for (int a : setMembers) {
            for (int b : setMembers) {
                if (f_related(a, b)) {
                    ++iViolations;
                    f_append_pair(sDetails, a + 1, b + 1);
                    sDetails += ' ';
                }
            }
        }
        sDetails += "\r\n";
    }
    sDetails += "Selection \tE+V Index\r\n";
    for (size_t k = 0; k < vNodes.size(); ++k) {
        f_append_int(sDetails, static_cast<long long>(k) + 1);
        sDetails += "       \t";
        f_append_g(sDetails, vNodes[k].dEVIndex);
        sDetails += "\r\n";
    }
}

void RelationGraph::f_test_cycles()
{
    bPairMode = false;
    vSccNodes.clear();
    iClock = 0;
    for (GraphNode& node : vNodes) {
        node.f_reset();
    }
    const size_t n = vNodes.size();
    f_take_bits();
    vVisited.assign(iWords, 0);
    for (size_t i = 0; i < n; ++i) {
        if (vNodes[i].iState == 0) {
            f_dfs_forward(static_cast<int>(i));
        }
    }

    iClock = 0;
    vSccNodes = vNodes;
    std::vector<std::pair<int, int>> vFinish;
    vFinish.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        vFinish.emplace_back(static_cast<int>(k), vSccNodes[k].iFinish);
        vSccNodes[k].f_reset();
    }
    std::sort(vFinish.begin(), vFinish.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    vVisited.assign(iWords, 0);
    for (const auto& [k, finish] : vFinish) {
        if (vSccNodes[static_cast<size_t>(k)].iState == 0) {
            f_dfs_backward(k);
        }
    }
    f_collect_components();
    f_report_components();
}

void RelationGraph::f_calc_ev(const std::set<int>& setComponent)
{
    for (int x : setComponent) {
        // The costliest-first walk ends at the cheapest in-relation; among equal costs the walk
        // (a stable order of in-neighbours taken in ascending index) ends at the highest index.
        bool bAny = false;
        double F = 1.0;
        for (int y : setComponent) {
            const RelationCell& cell = vRows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (cell.bRelated && (!bAny || !f_cost_less(F, cell.dValue))) {
                F = cell.dValue;
                bAny = true;
            }
        }
        GraphNode& node = vNodes[static_cast<size_t>(x)];
        if (!bAny) {
            node.dEVIndex = -1.0; // no way off the cycle; cannot happen inside a component
            continue;
        }
        node.dEVIndex = F;
        if (F <= dEV) {
            dEV = F;
        }
    }
}

int RelationGraph::f_count_removals(const std::set<int>& setGroup)
{
    const std::vector<int> vMembers(setGroup.begin(), setGroup.end()); // local index -> selection
    std::vector<AdjNode> vAdj(vMembers.size());
    for (size_t lx = 0; lx < vMembers.size(); ++lx) {
        for (size_t ly = 0; ly < vMembers.size(); ++ly) {
            if (f_related(vMembers[lx], vMembers[ly])) {
                vAdj[lx].vSucc.push_back(static_cast<int>(ly));
            }
        }
    }
    CycleFinder finder(vAdj, bPairMode);
    return finder.f_greedy_removals();
}

int RelationGraph::f_estimate_v(bool bPair)
{
    bPairMode = bPair;
    int iTotal = 0;
    const int n = static_cast<int>(vRows.size());
    if (bPair) {
        std::set<int> setPaired;
        f_for_each_mutual_pair(static_cast<size_t>(n),
                               [&](size_t a, size_t b) { return f_related(static_cast<int>(a), static_cast<int>(b)); },
                               [&](size_t a, size_t b) {
                                   setPaired.insert(static_cast<int>(a));
                                   setPaired.insert(static_cast<int>(b));
                                   return true;
                               });
        return f_count_removals(setPaired);
    }
    for (size_t k = 0; k < vSccNodes.size(); ++k) {
        if (vSccNodes[k].iRoot == static_cast<int>(k)) {
            iTotal += f_count_removals(vSccNodes[k].setMembers);
        }
    }
    return iTotal;
}

} // namespace varnexa
