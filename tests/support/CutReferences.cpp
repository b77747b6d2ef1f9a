#include "CutReferences.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace varnexa::reference {

namespace {

struct Relation
{
    size_t t;
    size_t s;
    double r; // p_t·x_s / p_t·x_t
    bool bStrict;
};

// Every relation t R s of the expenditure relation among choices of positive expenditure.
std::vector<Relation> f_relations(size_t n, const std::vector<double>& vCost, const std::vector<double>& vOwnGiven = {})
{
    std::vector<double> vOwn = vOwnGiven;
    if (vOwn.empty()) {
        for (size_t t = 0; t < n; ++t) {
            vOwn.push_back(vCost[t * n + t]);
        }
    }
    std::vector<Relation> v;
    for (size_t t = 0; t < n; ++t) {
        for (size_t s = 0; s < n; ++s) {
            const double dOwn = vOwn[t], dCost = vCost[s * n + t];
            // A choice with itself only strictly: its permuted bundle under the symmetric extension.
            if ((s != t || dCost < dOwn) && dOwn > 0.0 && vOwn[s] > 0.0 && dCost <= dOwn) {
                v.push_back({t, s, dCost / dOwn, dCost < dOwn});
            }
        }
    }
    return v;
}

// Whether the relations kept hold a cycle with a strict one: Warshall's closure.
bool f_violates(size_t n, const std::vector<Relation>& vAll, const std::vector<char>& vKept)
{
    std::vector<std::vector<char>> R(n, std::vector<char>(n, 0));
    for (size_t k = 0; k < vAll.size(); ++k) {
        if (vKept[k]) {
            R[vAll[k].t][vAll[k].s] = 1;
        }
    }
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                R[i][j] = static_cast<char>(R[i][j] || (R[i][k] && R[k][j]));
            }
        }
    }
    for (size_t k = 0; k < vAll.size(); ++k) {
        if (vKept[k] && vAll[k].bStrict && (vAll[k].s == vAll[k].t || R[vAll[k].s][vAll[k].t])) {
            return true;
        }
    }
    return false;
}

} // namespace

double f_brute_adjusted(size_t n, const std::vector<double>& vCost, Adjusted adjusted, double dDegree,
                        const std::vector<double>& vOwn)
{
    std::vector<Relation> vAll = f_relations(n, vCost, vOwn);
    std::erase_if(vAll, [](const Relation& x) { return !x.bStrict; });
    // The owner of each relation's adjustment and its candidate levels: 1 (none) and its ratios.
    const size_t iOwners = adjusted == Adjusted::Relation ? vAll.size() : n;
    auto f_owner = [&](size_t k) {
        return adjusted == Adjusted::Choice ? vAll[k].t : adjusted == Adjusted::Bundle ? vAll[k].s : k;
    };
    std::vector<std::vector<double>> vLevels(iOwners, std::vector<double>{1.0});
    for (size_t k = 0; k < vAll.size(); ++k) {
        vLevels[f_owner(k)].push_back(vAll[k].r);
    }
    std::vector<size_t> vPick(iOwners, 0);
    double dBest = INFINITY;
    std::vector<char> vKept(vAll.size());
    for (;;) {
        double dSum = 0.0;
        for (size_t o = 0; o < iOwners; ++o) {
            dSum += std::pow(1.0 - vLevels[o][vPick[o]], dDegree);
        }
        for (size_t k = 0; k < vAll.size(); ++k) {
            vKept[k] = vAll[k].r < vLevels[f_owner(k)][vPick[f_owner(k)]] ? 1 : 0;
        }
        if (dSum < dBest && !f_violates(n, vAll, vKept)) {
            dBest = dSum;
        }
        size_t o = 0;
        while (o < iOwners && ++vPick[o] == vLevels[o].size()) {
            vPick[o++] = 0;
        }
        if (o == iOwners) {
            break;
        }
    }
    return dBest / static_cast<double>(n);
}

double f_brute_swaps(size_t n, const std::vector<double>& vCost, const std::vector<double>& vOwn)
{
    const std::vector<Relation> vAll = f_relations(n, vCost, vOwn);
    size_t iBest = vAll.size();
    std::vector<char> vKept(vAll.size());
    for (unsigned long long iSet = 0; iSet < (1ULL << vAll.size()); ++iSet) {
        const auto iRemoved = static_cast<size_t>(std::popcount(iSet));
        if (iRemoved >= iBest) {
            continue;
        }
        for (size_t k = 0; k < vAll.size(); ++k) {
            vKept[k] = ((iSet >> k) & 1U) ? 0 : 1;
        }
        if (!f_violates(n, vAll, vKept)) {
            iBest = iRemoved;
        }
    }
    return static_cast<double>(iBest) / static_cast<double>(n);
}

int f_brute_houtman_maks(size_t n, const std::vector<double>& vCost, const std::vector<double>& vOwn)
{
    const std::vector<Relation> vAll = f_relations(n, vCost, vOwn);
    int iBest = static_cast<int>(n);
    std::vector<char> vKept(vAll.size());
    for (unsigned long long iSet = 0; iSet < (1ULL << n); ++iSet) {
        const int iDropped = std::popcount(iSet);
        if (iDropped >= iBest) {
            continue;
        }
        for (size_t k = 0; k < vAll.size(); ++k) {
            vKept[k] = ((iSet >> vAll[k].t) & 1U) || ((iSet >> vAll[k].s) & 1U) ? 0 : 1;
        }
        if (!f_violates(n, vAll, vKept)) {
            iBest = iDropped;
        }
    }
    return iBest;
}

} // namespace varnexa::reference
