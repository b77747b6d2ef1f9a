#include "analyzer/Analyzer.h"

#include "analyzer/DetailsText.h"
#include "analyzer/ECycle.h"
#include "analyzer/ExpenditureMeasures.h"
#include "analyzer/GraphQuestions.h"
#include "analyzer/MaskPacking.h"
#include "analyzer/TargetClones.h"

#include "core/ErrorReport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace varnexa {

namespace {

// Up to this many choices E adds the violations in order to a growing closure.
constexpr size_t kGrowingNodes = 256;

// Decides the cells of row i: out[j] is all ones when bundle (h, p) is related to budget j.
// The same IEEE operations in the same order as one cell at a time (contraction is off), so
// the vectorised copy that runs where the processor has AVX2 decides exactly the same cells.
VARNEXA_TARGET_CLONES("avx2")
void f_decide_row(const double* pHold, const double* pPass, const double* pMaxHold, const double* pSlope,
                  const int64_t* pUsable, int64_t* pOut, size_t n, double h, double p, double dTol, bool bStrict)
{
    // K is the hold level of budget line j at bundle i's pass level, in exactly this order of
    // operations.
    if (bStrict) {
        for (size_t j = 0; j < n; ++j) {
            const double dh = h - pHold[j], dp = p - pPass[j];
            const double K = pMaxHold[j] - pSlope[j] * p;
            pOut[j] = pUsable[j] & -static_cast<int64_t>(!(dh * dh + dp * dp <= dTol)) & -static_cast<int64_t>(h < K);
        }
    } else {
        for (size_t j = 0; j < n; ++j) {
            const double dh = h - pHold[j], dp = p - pPass[j];
            const double K = pMaxHold[j] - pSlope[j] * p;
            pOut[j] = pUsable[j] & -static_cast<int64_t>(!(dh * dh + dp * dp <= dTol)) & -static_cast<int64_t>(h <= K);
        }
    }
}

// Whether the relations vPick[0] to vPick[k - 1] (cells by f_cell_id) hold a cycle, or under
// WARP a mutual pair.
class PickChecker
{
public:
    PickChecker(const std::vector<std::pair<uint64_t, uint64_t>>& vRelations, size_t iNodes, bool bPairs)
        : vPick(vRelations)
        , n(iNodes)
        , bWarp(bPairs)
    {
    }

    bool f_violates(size_t k)
    {
        if (bWarp) {
            vIds.resize(k);
            for (size_t e = 0; e < k; ++e) {
                vIds[e] = vPick[e].second;
            }
            std::sort(vIds.begin(), vIds.end());
            for (uint64_t id : vIds) {
                if (std::binary_search(vIds.begin(), vIds.end(), f_cell_id(f_cell_col(id), f_cell_row(id)))) {
                    return true;
                }
            }
            return false;
        }
        graph.f_build(n, [&](auto&& emit) {
            for (size_t e = 0; e < k; ++e) {
                emit(f_cell_row(vPick[e].second), f_cell_col(vPick[e].second));
            }
        });
        return graph.f_has_cycle();
    }

private:
    const std::vector<std::pair<uint64_t, uint64_t>>& vPick;
    size_t n;
    bool bWarp;
    CompactDigraph graph;
    std::vector<uint64_t> vIds;
};

} // namespace

AnalysisResult Analyzer::f_examine(const std::vector<Selection>& vSel, const AnalysisRequest& request,
                                   std::stop_token stopToken)
{
    stop = std::move(stopToken);
    iMode = request.mode;
    dTolerance = request.dConfidence * request.dConfidence;
    vSelections = vSel;
    if (request.relation == RelationKind::Expenditure) {
        f_build_expenditure_relation(request.dEfficiency);
    } else {
        f_build_relation();
    }
    AnalysisResult result = f_test_and_measure(request);
    stop = {};
    return result;
}

AnalysisResult Analyzer::f_examine_relation(size_t n, const std::vector<RelationCell>& vCells,
                                            const AnalysisRequest& request)
{
    stop = {};
    iMode = request.mode;
    pGoods = nullptr;
    vSelections.clear(); // no budget lines: the cells alone
    f_start_build(false);
    graph.f_build_from_cells(n, vCells);
    return f_test_and_measure(request);
}

AnalysisResult Analyzer::f_test_and_measure(const AnalysisRequest& request)
{
    AnalysisResult result;
    result.measures.iDataSize = static_cast<long long>(graph.f_nodes());
    const bool bCalcE = request.measures.f_has(Measure::E);
    const bool bCalcEV = request.measures.f_has(Measure::EV);
    const bool bWarp = iMode == AnalyzerMode::Warp;
    bStopped = stop.stop_requested();
    iViolations = 0;
    if (bStopped) {
        result.bStopped = true;
        return result;
    }
    // E takes the costs of the violations from the E+V pass instead of working them out again.
    // Under the expenditure relation they are the ratios' keys, which its E, the CCEI, reads.
    ViolationKeys* pKeys = bCalcE && bCalcEV && !bWarp ? &keys : nullptr;
    keys.bKept = false;
    bool bTested = true;
    if (bWarp) {
        graph.f_test_warp();
    } else {
        bTested = graph.f_test_cycles(pKeys, bCalcEV, stop);
    }
    if (!bTested || stop.stop_requested()) {
        keys.bKept = false;
        result.bStopped = bStopped = true;
        return result;
    }
    iViolations = bExpenditure ? expenditure.f_count_and_keep(graph, iMode, keys) : graph.f_violations();
    result.measures.iViolations = iViolations;
    const bool bECycle = bCalcE && request.measures.f_has(Measure::ECycle);
    dCceiE.reset();
    if (bExpenditure) {
        result.measures.dE = bCalcE ? f_expenditure_e(bECycle, result.vECycle) : -1.0;
    } else {
        result.measures.dE = bCalcE ? f_calc_e() : -1.0;
    }
    result.measures.dEV = graph.f_ev();
    if (bStopped) {
        result.bStopped = true;
        return result;
    }
    // Where the choices lie on their lines the CCEI is E, shown without a search of its own.
    const std::optional<double> dCceiFromE =
        bCalcE && !bExpenditure && request.measures.f_has(Measure::Ccei) ? f_ccei_from_e(*this) : std::nullopt;
    // The cycle behind E: on the relation E left, before the estimate changes the pair mode.
    if (bECycle && !bExpenditure) {
        result.vECycle = f_e_cycle(*this);
    }
    // The details are made before the estimate, which changes the graph's pair mode only.
    if (request.measures.f_has(Measure::Details)) {
        result.sDetails = f_details_text(graph, bWarp);
    }
    // Exact V is bounded above by the estimate, so it takes the estimate along.
    if (request.measures.f_has(Measure::EstimatedV) || request.measures.f_has(Measure::ExactV)) {
        const std::optional<int> iEstimated = graph.f_estimate_v(bWarp, stop);
        if (!iEstimated) {
            result.bStopped = bStopped = true;
            return result;
        }
        const int iEstimate = *iEstimated;
        if (request.measures.f_has(Measure::EstimatedV)) {
            result.measures.iEstimatedV = iEstimate;
        }
        if (request.measures.f_has(Measure::ExactV)) {
            result.exactV = f_exact_v(*this, iEstimate, request.exactVBudget, stop);
            if (stop.stop_requested()) {
                result.bStopped = bStopped = true;
                return result;
            }
        }
    }
    if (request.measures.f_has(Measure::MoneyPump)) {
        result.moneyPump = f_money_pump(*this);
    }
    if (f_asks_expenditure_measures(request)) {
        // A relation given cell by cell has only its costs (its diagonal 0: no choice counts).
        const Expenditures ex = pGoods
            ? (request.bSymmetric ? f_symmetric_expenditures(*pGoods) : f_expenditures(*pGoods))
            : graph.f_costs().empty()
            ? (request.bSymmetric ? f_symmetric_expenditures(vSelections) : f_expenditures(vSelections))
            : f_expenditures(graph.f_nodes(), graph.f_costs());
        for (const ExpenditureMeasure& m : kExpenditureMeasures) {
            if (request.measures.f_has(m.measure) && !m.fnCompute(ex, request, stop, &result.measures)) {
                result.bStopped = bStopped = true;
                return result;
            }
        }
    }
    if (request.measures.f_has(Measure::Ccei) && dCceiE) {
        result.dCcei = dCceiE;
    } else if (dCceiFromE) {
        result.dCcei = dCceiFromE;
    } else if (request.measures.f_has(Measure::Ccei)) {
        const std::optional<double> dCcei = ccei.f_calc(*this, stop);
        if (!dCcei) {
            result.bStopped = bStopped = true;
            return result;
        }
        result.dCcei = dCcei;
    }
    return result;
}

double Analyzer::f_expenditure_e(bool bCycle, std::optional<std::vector<int>>& vCycle)
{
    bHaveLast = false;
    const std::optional<double> dCcei = ccei.f_calc(*this, stop);
    if (!dCcei) {
        bStopped = true;
        return -1.0;
    }
    dCceiE = dCcei;
    if (bCycle) {
        vCycle = ccei.f_cycle();
    }
    return *dCcei;
}

std::string Analyzer::f_details() const
{
    return f_details_text(graph, iMode == AnalyzerMode::Warp);
}

size_t Analyzer::f_details_bytes() const
{
    return varnexa::f_details_bytes(graph, iMode == AnalyzerMode::Warp);
}

void Analyzer::f_prepare(const std::vector<Selection>& vSel, AnalyzerMode iAnalyzerMode, double dConfidence)
{
    iMode = iAnalyzerMode;
    dTolerance = dConfidence * dConfidence;
    vSelections = vSel;
    f_build_relation();
}

void Analyzer::f_start_build(bool bExpenditureBuild)
{
    bExpenditure = bExpenditureBuild;
    vRows.clear();
    vEdges.clear();
    bTransposed = false;
    bHaveLast = false;
    keys.bKept = false;
}

void Analyzer::f_take_usable_budgets()
{
    const size_t n = vSelections.size();
    vUsable.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vUsable[j] = vSelections[j].maxPass != 0.0 ? -1 : 0;
    }
}

void Analyzer::f_build_relation()
{
    const size_t n = vSelections.size();
    pGoods = nullptr;
    f_start_build(false);
    f_take_usable_budgets();
    // The slope of budget line j, maxHold / maxPass, is the same division for every bundle.
    vSlope.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vSlope[j] = vSelections[j].maxHold / vSelections[j].maxPass;
    }
    vRelatedRow.assign(RelationGraph::f_words_for(n) * 64, 0); // f_decide_row fills the first n
    const bool bStrict = iMode == AnalyzerMode::Garp;
    graph.f_build_from_lines(vSelections, false, [&](size_t i, uint64_t* pRow) {
        const std::vector<double>& vHold = graph.f_hold();
        const std::vector<double>& vPass = graph.f_pass();
        int64_t* pRelated = vRelatedRow.data();
        f_decide_row(vHold.data(), vPass.data(), graph.f_max_hold().data(), vSlope.data(), vUsable.data(), pRelated, n,
                     vHold[i], vPass[i], dTolerance, bStrict);
        pRelated[i] = 0; // no choice is related to itself
        f_pack_masks(pRelated, graph.f_words(), pRow);
    });
}

double Analyzer::f_calc_e()
{
    bHaveLast = false;
    if (iViolations == 0) {
        return 1.0;
    }
    // The literal procedure removes relations costliest first (ties: the later in row-major order
    // first) until the test passes. Equivalently, in that order ascending, E is the cost of the
    // relation that completes the first violation, and exactly the relations before it are kept.
    // Only relations that are violations in the full relation (inside a component; in a mutual
    // pair under WARP) can complete one, and the first violation usually comes early: so only the
    // cheapest of them are gathered (a histogram of their costs says how many lie below a
    // threshold, raised fourfold until they hold a violation), ordered, and bisected.
    const size_t n = graph.f_nodes();
    const bool bWarp = iMode == AnalyzerMode::Warp;
    const auto iAll = static_cast<size_t>(iViolations);
    constexpr size_t kDirect = 4096;
    constexpr int kShift = 44; // a bucket: the sign, the exponent and 8 bits of the fraction
    // (cost key, f_cell_id): unique. Kept between users where it stays small.
    std::vector<std::pair<uint64_t, uint64_t>> vPickLarge;
    std::vector<std::pair<uint64_t, uint64_t>>& vPick = n <= kGrowingNodes ? vPickKept : vPickLarge;
    // Every violation with its cost key, the keys from the E+V pass when it kept them.
    auto f_each_violation = [&](auto&& fnVisit) {
        if (keys.bKept) {
            size_t k = 0;
            graph.f_for_each_violation(bWarp, vMask, [&](size_t i, size_t j) { fnVisit(i, j, keys.vKeys[k++]); });
            return;
        }
        graph.f_for_each_violation(bWarp, vMask,
                                   [&](size_t i, size_t j) { fnVisit(i, j, f_cost_key(graph.f_cost(i, j))); });
    };
    // Room for exactly iCount candidates, the old room given back first: a tangled user's
    // candidates are most of its memory, and growing by doubling would double it.
    auto f_make_room = [](std::vector<std::pair<uint64_t, uint64_t>>& v, size_t iCount) {
        v.clear();
        if (v.capacity() < iCount) {
            std::vector<std::pair<uint64_t, uint64_t>>().swap(v);
            v.reserve(iCount);
        }
    };
    // iCount: how many will be gathered.
    auto f_collect = [&](bool bAll, uint64_t iBucketLast, size_t iCount) {
        f_make_room(vPick, iCount);
        f_each_violation([&](size_t i, size_t j, uint64_t iKey) {
            if (bAll || (iKey >> kShift) <= iBucketLast) {
                vPick.emplace_back(iKey, f_cell_id(i, j));
            }
        });
    };
    if (n <= kGrowingNodes) {
        // Few choices: the violations in ascending order, each added to a growing graph until one
        // completes a violation. Usually only the cheapest few are needed, so they are spread over
        // buckets of their cost keys (linear passes, no comparisons) and only the buckets reached
        // are sorted, each a few cells, one at a time.
        if (keys.bKept) {
            f_spread_over_buckets(
                keys.iCount, [&](size_t k) { return keys.vKeys[k]; },
                [&](auto&& fnPlace) {
                    size_t k = 0;
                    graph.f_for_each_violation(bWarp, vMask,
                                               [&](size_t i, size_t j) { fnPlace(keys.vKeys[k++], f_cell_id(i, j)); });
                },
                vPickSorted, vBucketEnd);
        } else {
            f_collect(true, 0, iAll);
            f_spread_pairs_over_buckets(vPick, vPickSorted, vBucketEnd);
        }
        growing.f_reset(n);
        if (const auto* pFirst = f_first_closing(vPickSorted, vBucketEnd, [&](size_t i, size_t j) {
                return bWarp ? growing.f_add_closes_pair(i, j) : growing.f_add_closes_cycle(i, j);
            })) {
            pairLast = *pFirst;
            bHaveLast = true;
            return graph.f_cost(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
        }
        // All of them together violate, so the loop cannot end here; kept for safety.
        pairLast = *std::max_element(vPickSorted.begin(), vPickSorted.end());
        bHaveLast = true;
        return graph.f_cost(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
    }
    PickChecker checker(vPick, n, bWarp);
    if (iAll <= kDirect) {
        f_collect(true, 0, iAll);
    } else if (!bWarp) {
        // The first violation comes early for a tangled user but late for a nearly consistent
        // one, whose cheaper cells alone hold no cycle and whose cells above E are millions: no
        // list of them is sorted then. Each violation's cost key gets a bucket of 16 bits over
        // the keys' range (buckets ascend with the keys), and a threshold on the buckets is
        // searched by bisection, each step a cycle search over the bit rows without the cells
        // above it; once few cells lie between the last threshold that passed and the first that
        // failed, those alone are sorted and added in order.
        //
        // The buckets' range comes from every kSampleStep-th member of each component (at least
        // one row of each), not from a pass over every violation: keys outside it go to the end
        // buckets, which keeps the buckets ascending with the keys, so any range gives the same
        // E. The sample's histogram also says which buckets hold the cheapest 4 kDirect or so.
        constexpr size_t kBuckets = size_t{1} << 16;
        constexpr size_t kSampleStep = 16;
        const size_t iWords = graph.f_words();
        std::vector<size_t> vUpTo(kBuckets, 0); // the cells in buckets up to b: the sample's, then all
        uint64_t iMin = ~uint64_t{0}, iMax = 0;
        size_t iSample = 0;
        auto f_each_sampled = [&](auto&& fnVisit) {
            for (size_t c = 0; c < graph.f_component_count(); ++c) {
                graph.f_component_mask(c, vMask);
                const int* pMembers = graph.f_component_begin(c);
                for (size_t m = 0; m < graph.f_component_size(c); m += kSampleStep) {
                    const auto i = static_cast<size_t>(pMembers[m]);
                    const uint64_t* pRow = graph.f_row(i);
                    for (size_t w = 0; w < iWords; ++w) {
                        for (uint64_t bits = pRow[w] & vMask[w]; bits; bits &= bits - 1) {
                            const size_t j = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                            fnVisit(f_cost_key(graph.f_cost(i, j)));
                        }
                    }
                }
            }
        };
        f_each_sampled([&](uint64_t iKey) {
            iMin = std::min(iMin, iKey);
            iMax = std::max(iMax, iKey);
            ++iSample;
        });
        const int iShift = std::max(0, static_cast<int>(std::bit_width(iMax - iMin)) - 16);
        auto f_bucket = [&](uint64_t iKey) {
            return static_cast<size_t>((std::clamp(iKey, iMin, iMax) - iMin) >> iShift);
        };
        f_each_sampled([&](uint64_t iKey) { ++vUpTo[f_bucket(iKey)]; });
        std::partial_sum(vUpTo.begin(), vUpTo.end(), vUpTo.begin());
        // The cheapest first, as a list of edges gathered by the pass that makes the buckets: a
        // tangled user's answer.
        const size_t iFirst = std::min(
            static_cast<size_t>(std::lower_bound(vUpTo.begin(), vUpTo.end(),
                                                 std::max<size_t>(1, (4 * kDirect * iSample + iAll - 1) / iAll))
                                - vUpTo.begin()),
            kBuckets - 1);
        std::vector<uint16_t> vBucketOf(iAll); // by the order of f_each_violation
        std::fill(vUpTo.begin(), vUpTo.end(), 0);
        // Room for a few times the sample's guess: where more lie in those buckets (ties, or a
        // sample far off), they are gathered again below into room of their exact number.
        const size_t iCheapRoom = 16 * kDirect;
        bool bCheapMissed = false;
        f_make_room(vPick, iCheapRoom);
        {
            size_t k = 0;
            f_each_violation([&](size_t i, size_t j, uint64_t iKey) {
                const size_t iBucket = f_bucket(iKey);
                vBucketOf[k++] = static_cast<uint16_t>(iBucket);
                if (iBucket <= iFirst) {
                    if (vPick.size() < iCheapRoom) {
                        vPick.emplace_back(iKey, f_cell_id(i, j));
                    } else {
                        bCheapMissed = true;
                    }
                }
            });
        }
        for (uint16_t iBucket : vBucketOf) {
            ++vUpTo[iBucket];
        }
        std::partial_sum(vUpTo.begin(), vUpTo.end(), vUpTo.begin());
        // One pass over the violations word by word, in the order of f_for_each_violation: each
        // vWorks[o] for o < kOut gets as rows of component members the relation without the
        // violations above bucket vKeep[o] (each word built in a register); the cells of buckets
        // bFrom to bTo are gathered into vPick with their exact keys.
        std::array<std::vector<uint64_t>, 3> vWorks;
        auto f_scan = [&]<size_t kOut>(const std::array<size_t, kOut>& vKeep, size_t bFrom, size_t bTo) {
            vPick.clear();
            if (bFrom <= bTo) {
                f_make_room(vPick, vUpTo[bTo] - (bFrom == 0 ? 0 : vUpTo[bFrom - 1]));
            }
            size_t k = 0;
            for (size_t c = 0; c < graph.f_component_count(); ++c) {
                graph.f_component_mask(c, vMask);
                const int* pMembers = graph.f_component_begin(c);
                for (size_t m = 0; m < graph.f_component_size(c); ++m) {
                    const auto i = static_cast<size_t>(pMembers[m]);
                    const uint64_t* pRow = graph.f_row(i);
                    for (size_t w = 0; w < iWords; ++w) {
                        std::array<uint64_t, kOut> vKept;
                        vKept.fill(pRow[w] & ~vMask[w]);
                        for (uint64_t bits = pRow[w] & vMask[w]; bits; bits &= bits - 1, ++k) {
                            const size_t iBucket = vBucketOf[k];
                            const uint64_t iBit = bits & (~bits + 1);
                            for (size_t o = 0; o < kOut; ++o) {
                                vKept[o] |= iBit & (uint64_t{0} - (iBucket <= vKeep[o] ? 1U : 0U));
                            }
                            if (iBucket >= bFrom && iBucket <= bTo) {
                                const size_t j = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                                vPick.emplace_back(keys.bKept ? keys.vKeys[k] : f_cost_key(graph.f_cost(i, j)),
                                                   f_cell_id(i, j));
                            }
                        }
                        for (size_t o = 0; o < kOut; ++o) {
                            vWorks[o][i * iWords + w] = vKept[o];
                        }
                    }
                }
            }
        };
        if (bCheapMissed) {
            std::vector<std::pair<uint64_t, uint64_t>>().swap(vPick);
            f_scan(std::array<size_t, 0>{}, 0, iFirst);
        }
        if (stop.stop_requested()) {
            bStopped = true;
            return -1.0;
        }
        if (!checker.f_violates(vPick.size())) {
            const std::vector<char> vNoneDropped(n, 0);
            vWorks.fill(graph.f_rows()); // the rows outside components stay as they are
            auto f_work_has_cycle = [&](size_t o) {
                return f_bits_have_cycle(n, iWords, vWorks[o].data(), vNoneDropped.data(), bitScratch);
            };
            // Kept up to bucket bPass the test passes, up to bFail it fails. Each pass makes the
            // relations at the quarters of the cells between, and the middle and one quarter are
            // tested: two halvings a pass.
            size_t bPass = iFirst, bFail = kBuckets - 1;
            auto f_cells_between = [&] { return vUpTo[bFail] - vUpTo[bPass]; };
            auto f_test = [&](size_t o, size_t bAt) {
                if (bAt > bPass && bAt < bFail) {
                    (f_work_has_cycle(o) ? bFail : bPass) = bAt;
                }
            };
            const size_t iNarrow = std::max(kDirect, iAll / 128);
            while (bFail - bPass > 1 && f_cells_between() > iNarrow) {
                if (stop.stop_requested()) {
                    bStopped = true;
                    return -1.0;
                }
                const size_t iBetween = f_cells_between();
                auto f_quarter = [&](size_t q) {
                    const size_t iCount = vUpTo[bPass] + iBetween / 4 * q;
                    const auto b =
                        static_cast<size_t>(std::lower_bound(vUpTo.begin(), vUpTo.end(), iCount) - vUpTo.begin());
                    return std::clamp(b, bPass + 1, bFail - 1);
                };
                const std::array<size_t, 3> vAt{f_quarter(1), f_quarter(2), f_quarter(3)};
                f_scan(vAt, 1, 0);
                f_test(1, vAt[1]);
                f_test(0, vAt[0]);
                f_test(2, vAt[2]);
            }
            // Every cell up to bPass kept, then those of the buckets after it in ascending
            // order, each added to the bit rows until one closes a cycle.
            f_scan(std::array<size_t, 1>{bPass}, bPass + 1, bFail);
            std::sort(vPick.begin(), vPick.end());
            std::vector<uint64_t>& vWork = vWorks[0];
            size_t iAdded = 0;
            auto f_set_added = [&](size_t iCount) { // vPick[0] to vPick[iCount - 1] in, the rest out
                for (; iAdded < iCount; ++iAdded) {
                    const uint64_t id = vPick[iAdded].second;
                    vWork[f_cell_row(id) * iWords + f_cell_col(id) / 64] |= uint64_t{1} << (f_cell_col(id) % 64);
                }
                for (; iAdded > iCount; --iAdded) {
                    const uint64_t id = vPick[iAdded - 1].second;
                    vWork[f_cell_row(id) * iWords + f_cell_col(id) / 64] &= ~(uint64_t{1} << (f_cell_col(id) % 64));
                }
            };
            // All of them violate (bFail fails); none does not (bPass passes).
            const size_t hi = f_first_holding(1, vPick.size(), [&](size_t k) {
                if (stop.stop_requested()) {
                    bStopped = true;
                    return true;
                }
                f_set_added(k);
                return f_work_has_cycle(0);
            });
            if (bStopped) {
                return -1.0;
            }
            pairLast = vPick[hi - 1];
            bHaveLast = true;
            return graph.f_cost(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
        }
    } else {
        vBuckets.assign(size_t{1} << (64 - kShift), 0);
        f_each_violation([&](size_t, size_t, uint64_t iKey) { ++vBuckets[iKey >> kShift]; });
        size_t iTarget = kDirect, iCum = 0, b = 0;
        for (;;) {
            if (stop.stop_requested()) {
                bStopped = true;
                return -1.0;
            }
            while (iCum < iTarget && b < vBuckets.size()) {
                iCum += vBuckets[b++];
            }
            if (iCum >= iAll) {
                f_collect(true, 0, iAll); // all of them violate
                break;
            }
            f_collect(false, b - 1, iCum);
            if (checker.f_violates(vPick.size())) {
                break;
            }
            iTarget *= 4;
        }
    }
    std::sort(vPick.begin(), vPick.end());
    // All of them violate; none does not.
    const size_t hi = f_first_holding(1, vPick.size(), [&](size_t k) {
        if (stop.stop_requested()) {
            bStopped = true;
            return true;
        }
        return checker.f_violates(k);
    });
    if (bStopped) {
        return -1.0;
    }
    pairLast = vPick[hi - 1];
    bHaveLast = true;
    return graph.f_cost(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
}

std::optional<std::pair<size_t, size_t>> Analyzer::f_last_removed() const
{
    if (!bHaveLast || bTransposed) {
        return std::nullopt;
    }
    return std::pair(f_cell_row(pairLast.second), f_cell_col(pairLast.second));
}

void Analyzer::f_fill_cells()
{
    const size_t n = graph.f_nodes();
    vRows.assign(n, std::vector<RelationCell>(n));
    vEdges.clear();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // After f_transpose cell(i, j) is the untransposed cell(j, i).
            const size_t r = bTransposed ? j : i, c = bTransposed ? i : j;
            RelationCell& cell = vRows[i][j];
            cell = {graph.f_related(i, j), 0.0, static_cast<int>(r), static_cast<int>(c)};
            if (cell.bRelated) {
                cell.dValue = graph.f_cost(r, c);
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const RelationCell& cell = bTransposed ? vRows[j][i] : vRows[i][j];
            if (cell.bRelated && (!bHaveLast || std::pair(f_cost_key(cell.dValue), f_cell_id(i, j)) < pairLast)) {
                vEdges.push_back(cell);
            }
        }
    }
}

void Analyzer::f_transpose()
{
    graph.f_transpose();
    bTransposed = !bTransposed;
    const size_t n = vRows.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            std::swap(vRows[i][j], vRows[j][i]);
        }
    }
}

std::vector<int> Analyzer::f_get_reachables_to_sel(int iSelIdx)
{
    vReachables.clear();
    const size_t n = graph.f_nodes();
    if (n == 0 || static_cast<unsigned>(iSelIdx) >= n) {
        f_report_error("Analyzer::f_get_reachables_to_sel Error\r\nInvalid iSelIdx");
        return {};
    }
    const size_t iWords = graph.f_words();
    std::vector<uint64_t> vSeen(iWords, 0);
    const auto iStart = static_cast<size_t>(iSelIdx);
    f_depth_first(
        iStart,
        [&](size_t v, size_t) {
            vSeen[v / 64] |= uint64_t{1} << (v % 64);
            if (v != iStart) {
                vReachables.push_back(static_cast<int>(v));
            }
        },
        [&](size_t v, size_t& j) { return f_next_unvisited(graph.f_row(v), vSeen.data(), iWords, n, j); },
        [](size_t) {});
    return vReachables;
}

} // namespace varnexa
