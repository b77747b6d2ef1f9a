#include "LiteralAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace varnexa::literal {

namespace {

bool f_less(double a, double b)
{
    if (std::isnan(a)) {
        return !std::isnan(b);
    }
    return !std::isnan(b) && a < b;
}

std::string f_printf_g(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

struct Cell
{
    bool bRelated = false;
    double dValue = 0.0;
    int iRow = 0;
    int iCol = 0;
};

struct Node
{
    int iState = 0, iDiscovery = 0, iFinish = 0, iParent = -1, iRoot = -1;
    std::set<int> setMembers;
    double dEVIndex = 1.0;
    void f_reset() { *this = Node{}; }
};

struct Adj
{
    std::vector<int> vSucc;
    int iState = 0, iDiscovery = 0, iFinish = 0, iParent = -1, iInDegree = 0;
    void f_reset()
    {
        iState = iDiscovery = iFinish = iInDegree = 0;
        iParent = -1;
    }
};

struct Finder
{
    bool bPairMode;
    std::vector<Adj>* pAdj;
    std::vector<Adj> vTransposed;
    int iClock = 0;

    void f_dfs(std::vector<Adj>& g, int v)
    {
        g[v].iState = 1;
        g[v].iDiscovery = ++iClock;
        for (int s : g[v].vSucc) {
            if (g[s].iState == 0) {
                g[s].iParent = v;
                f_dfs(g, s);
            }
        }
        g[v].iState = 2;
        g[v].iFinish = ++iClock;
    }

    void f_two_pass()
    {
        auto& a = *pAdj;
        const int m = static_cast<int>(a.size());
        iClock = 0;
        for (auto& n : a) {
            n.f_reset();
        }
        for (int v = 0; v < m; ++v) {
            if (a[v].iState == 0) {
                f_dfs(a, v);
            }
        }
        iClock = 0;
        std::vector<std::pair<int, int>> vFin;
        for (int k = 0; k < m; ++k) {
            vFin.emplace_back(k, a[k].iFinish);
            a[k].f_reset();
        }
        std::sort(vFin.begin(), vFin.end(), [](auto& x, auto& y) { return x.second > y.second; });
        vTransposed.assign(m, Adj{});
        for (int j = 0; j < m; ++j) {
            for (int s : a[j].vSucc) {
                vTransposed[s].vSucc.push_back(j);
            }
        }
        for (auto& [k, f] : vFin) {
            if (vTransposed[k].iState == 0) {
                f_dfs(vTransposed, k);
            }
        }
    }

    bool f_has_mutual_pair()
    {
        auto& a = *pAdj;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int k : a[i].vSucc) {
                for (int b : a[k].vSucc) {
                    if (b == static_cast<int>(i)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    bool f_has_cycle()
    {
        if (bPairMode) {
            return f_has_mutual_pair();
        }
        f_two_pass();
        for (auto& n : vTransposed) {
            if (n.iParent != -1) {
                return true;
            }
        }
        return false;
    }

    bool f_on_cycle(int a)
    {
        if (a < 0 || a >= static_cast<int>(pAdj->size())) {
            return false;
        }
        if (bPairMode) {
            return f_has_mutual_pair();
        }
        f_two_pass();
        if (vTransposed[a].iParent != -1) {
            return true;
        }
        for (auto& n : vTransposed) {
            if (n.iParent == a) {
                return true;
            }
        }
        return false;
    }

    void f_calc_in_degrees()
    {
        for (auto& n : *pAdj) {
            n.iInDegree = 0;
        }
        for (auto& n : *pAdj) {
            for (int s : n.vSucc) {
                ++(*pAdj)[s].iInDegree;
            }
        }
    }

    int f_greedy_removals()
    {
        auto& a = *pAdj;
        const int m = static_cast<int>(a.size());
        std::vector<int> vOrder(m);
        for (int i = 0; i < m; ++i) {
            vOrder[i] = i;
        }
        std::vector<int> vRemoved;
        if (!f_has_cycle()) {
            return 0;
        }
        do {
            f_calc_in_degrees();
            auto key = [&](int v) {
                return std::min(static_cast<unsigned>(a[v].iInDegree), static_cast<unsigned>(a[v].vSucc.size()));
            };
            std::stable_sort(vOrder.begin(), vOrder.end(), [&](int x, int y) { return key(x) < key(y); });
            const int v = vOrder.back();
            if (a[v].iInDegree > 0 && !a[v].vSucc.empty()) {
                a[v].vSucc.clear();
                vRemoved.push_back(v);
            }
            vOrder.pop_back();
        } while (f_has_cycle());
        return static_cast<int>(vRemoved.size());
    }
};

struct Graph
{
    std::vector<std::vector<Cell>> vRows;
    std::vector<Node> vNodes, vSccNodes;
    int iClock = 0;
    int iViolations = 0;
    std::string sDetails;
    bool bPairMode = false;
    double dEV = 1.0;
    bool bCalcEV = true;

    int n() const { return static_cast<int>(vRows.size()); }

    void f_test_warp()
    {
        dEV = -1.0;
        iViolations = 0;
        sDetails.clear();
        for (int a = 0; a < n(); ++a) {
            vNodes[a].dEVIndex = -1.0;
            for (int b = a; b < n(); ++b) {
                if (vRows[a][b].bRelated && vRows[b][a].bRelated) {
                    char buf[128];
                    std::snprintf(buf, sizeof buf, "Violation %d,%d: (%d,%d) (%d,%d)\r\n", iViolations + 1,
                                  iViolations + 2, a + 1, b + 1, b + 1, a + 1);
                    sDetails += buf;
                    iViolations += 2;
                }
            }
        }
    }

    void f_dfs_forward(int i)
    {
        vNodes[i].iState = 1;
        vNodes[i].iDiscovery = ++iClock;
        for (int j = 0; j < n(); ++j) {
            if (vRows[i][j].bRelated && vNodes[j].iState == 0) {
                vNodes[j].iParent = i;
                f_dfs_forward(j);
            }
        }
        vNodes[i].iState = 2;
        vNodes[i].iFinish = ++iClock;
    }

    void f_dfs_backward(int a)
    {
        vSccNodes[a].iState = 1;
        vSccNodes[a].iDiscovery = ++iClock;
        for (int j = 0; j < n(); ++j) {
            if (vRows[j][a].bRelated && vSccNodes[j].iState == 0) {
                vSccNodes[j].iParent = a;
                f_dfs_backward(j);
            }
        }
        vSccNodes[a].iState = 2;
        vSccNodes[a].iFinish = ++iClock;
    }

    int f_walk(int m, std::set<int>& T)
    {
        if (vSccNodes[m].iRoot != -1) {
            const int r = vSccNodes[m].iRoot;
            vSccNodes[r].setMembers.insert(T.begin(), T.end());
            return r;
        }
        T.insert(m);
        if (vSccNodes[m].iParent == -1) {
            vSccNodes[m].iRoot = m;
            vSccNodes[m].setMembers = T;
            return m;
        }
        vSccNodes[m].iRoot = f_walk(vSccNodes[m].iParent, T);
        return vSccNodes[m].iRoot;
    }

    void f_collect_components()
    {
        for (int k = 0; k < n(); ++k) {
            if (vSccNodes[k].iParent != -1 && vSccNodes[k].iRoot == -1) {
                std::set<int> T{k};
                vSccNodes[k].iRoot = f_walk(vSccNodes[k].iParent, T);
            }
        }
    }

    void f_calc_ev(const std::set<int>& S)
    {
        std::map<int, int> local;
        for (int x : S) {
            local.emplace(x, static_cast<int>(local.size()));
        }
        std::vector<Adj> adj(S.size());
        for (int x : S) {
            for (int y : S) {
                if (vRows[x][y].bRelated) {
                    adj[local[x]].vSucc.push_back(local[y]);
                }
            }
        }
        for (int x : S) {
            std::vector<int> vIn;
            for (int y : S) {
                if (vRows[y][x].bRelated) {
                    vIn.push_back(y);
                }
            }
            std::stable_sort(vIn.begin(), vIn.end(),
                             [&](int p, int q) { return f_less(vRows[q][x].dValue, vRows[p][x].dValue); });
            std::vector<Adj> copy = adj;
            Finder finder{bPairMode, &copy, {}, 0};
            bool bOn = true;
            double F = 1.0;
            for (size_t k = 0; k < vIn.size() && bOn; ++k) {
                auto& succ = copy[local[vIn[k]]].vSucc;
                succ.erase(std::find(succ.begin(), succ.end(), local[x]));
                bOn = finder.f_on_cycle(local[x]);
                F = vRows[vIn[k]][x].dValue;
            }
            if (bOn) {
                vNodes[x].dEVIndex = -1.0;
            } else {
                vNodes[x].dEVIndex = F;
                if (F <= dEV) {
                    dEV = F;
                }
            }
        }
    }

    void f_report_components()
    {
        dEV = 1.0;
        iViolations = 0;
        sDetails.clear();
        int c = 0;
        char buf[128];
        for (int k = 0; k < n(); ++k) {
            if (vSccNodes[k].iRoot != k) {
                continue;
            }
            if (bCalcEV) {
                f_calc_ev(vSccNodes[k].setMembers);
            }
            ++c;
            std::snprintf(buf, sizeof buf, "Strongly  connected component %d:\r\n", c);
            sDetails += buf;
            for (int a : vSccNodes[k].setMembers) {
                for (int b : vSccNodes[k].setMembers) {
                    if (vRows[a][b].bRelated) {
                        ++iViolations;
                        std::snprintf(buf, sizeof buf, "(%d,%d) ", a + 1, b + 1);
                        sDetails += buf;
                    }
                }
            }
            sDetails += "\r\n";
        }
        sDetails += "Selection \tE+V Index\r\n";
        for (int k = 0; k < n(); ++k) {
            std::snprintf(buf, sizeof buf, "%d       \t%s\r\n", k + 1, f_printf_g(vNodes[k].dEVIndex).c_str());
            sDetails += buf;
        }
    }

    void f_test_cycles()
    {
        bPairMode = false;
        vSccNodes.clear();
        iClock = 0;
        for (auto& node : vNodes) {
            node.f_reset();
        }
        for (int i = 0; i < n(); ++i) {
            if (vNodes[i].iState == 0) {
                f_dfs_forward(i);
            }
        }
        iClock = 0;
        vSccNodes = vNodes;
        std::vector<std::pair<int, int>> vFin;
        for (int k = 0; k < n(); ++k) {
            vFin.emplace_back(k, vSccNodes[k].iFinish);
            vSccNodes[k].f_reset();
        }
        std::sort(vFin.begin(), vFin.end(), [](auto& x, auto& y) { return x.second > y.second; });
        for (auto& [k, f] : vFin) {
            if (vSccNodes[k].iState == 0) {
                f_dfs_backward(k);
            }
        }
        f_collect_components();
        f_report_components();
    }

    int f_count_removals(const std::set<int>& S)
    {
        std::map<int, int> local;
        for (int x : S) {
            local.emplace(x, static_cast<int>(local.size()));
        }
        std::vector<Adj> adj(S.size());
        for (int x : S) {
            for (int y : S) {
                if (vRows[x][y].bRelated) {
                    adj[local[x]].vSucc.push_back(local[y]);
                }
            }
        }
        Finder finder{bPairMode, &adj, {}, 0};
        return finder.f_greedy_removals();
    }

    int f_estimate_v(bool bPair)
    {
        bPairMode = bPair;
        int total = 0;
        if (bPair) {
            std::set<int> S;
            for (int a = 0; a < n(); ++a) {
                for (int b = a; b < n(); ++b) {
                    if (vRows[a][b].bRelated && vRows[b][a].bRelated) {
                        S.insert(a);
                        S.insert(b);
                    }
                }
            }
            return f_count_removals(S);
        }
        for (int k = 0; k < n(); ++k) {
            if (vSccNodes[k].iRoot == k) {
                total += f_count_removals(vSccNodes[k].setMembers);
            }
        }
        return total;
    }
};

} // namespace

Result f_analyze(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence, bool bCalcE, bool bCalcEV)
{
    const int iAxiom = static_cast<int>(iMode); // 0 SARP, 1 GARP, 2 WARP
    const double dTolerance = dConfidence * dConfidence;
    Graph graph;
    graph.bCalcEV = bCalcEV;
    std::vector<Cell> vEdges;
    const int n = static_cast<int>(vSel.size());
    for (int i = 0; i < n; ++i) {
        graph.vNodes.push_back(Node{});
        graph.vRows.emplace_back();
        for (int j = 0; j < n; ++j) {
            Cell cell{false, 0.0, i, j};
            if (j != i && vSel[j].maxPass != 0.0) {
                const double dh = vSel[i].hold - vSel[j].hold;
                const double dp = vSel[i].pass - vSel[j].pass;
                if (!(dh * dh + dp * dp <= dTolerance)) {
                    const double K = vSel[j].maxHold - (vSel[j].maxHold / vSel[j].maxPass) * vSel[i].pass;
                    cell.bRelated = iAxiom == 1 ? vSel[i].hold < K : vSel[i].hold <= K;
                    if (cell.bRelated) {
                        cell.dValue = vSel[i].pass / vSel[j].maxPass + vSel[i].hold / vSel[j].maxHold;
                        vEdges.push_back(cell);
                    }
                }
            }
            graph.vRows[i].push_back(cell);
        }
    }
    std::stable_sort(vEdges.begin(), vEdges.end(),
                     [](const Cell& a, const Cell& b) { return f_less(a.dValue, b.dValue); });

    if (iAxiom == 2) {
        graph.f_test_warp();
    } else {
        graph.f_test_cycles();
    }
    Result result;
    result.iViolations = graph.iViolations;
    if (bCalcE) {
        double E = 1.0;
        Graph work = graph;
        if (result.iViolations != 0) {
            do {
                const Cell last = vEdges.back();
                E = last.dValue;
                result.iLastRow = last.iRow;
                result.iLastCol = last.iCol;
                vEdges.pop_back();
                work.vRows[last.iRow][last.iCol].dValue = 0.0;
                work.vRows[last.iRow][last.iCol].bRelated = false;
                if (iAxiom == 2) {
                    work.f_test_warp();
                } else {
                    work.f_test_cycles();
                }
            } while (work.iViolations > 0);
        }
        result.dE = E;
    }
    result.iEdgesLeft = vEdges.size();
    for (const Cell& cell : vEdges) {
        result.vKept.emplace_back(cell.iRow, cell.iCol);
    }
    result.dEV = graph.dEV;
    result.sDetails = graph.sDetails;
    result.iEstimate = graph.f_estimate_v(iAxiom == 2);
    return result;
}

} // namespace varnexa::literal
