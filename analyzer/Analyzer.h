// The revealed-preference engine: one user's choices and a request in, the violation count,
// Afriat's efficiency index E, the E+V index, the estimate of V and the details account out; and
// the reachability answers of the Recover view.
#pragma once

#include "analyzer/Analysis.h"
#include "analyzer/AnalyzerMode.h"
#include "analyzer/Ccei.h"
#include "analyzer/ExpenditureRelation.h"
#include "analyzer/GraphQuestions.h"
#include "analyzer/RelationGraph.h"
#include "core/GoodsChoices.h"
#include "core/Selection.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace varnexa {

// Pure computation: never throws but std::bad_alloc, never opens a window; its fixed error text
// goes through f_report_error. One object serves any number of examinations, one thread at a
// time, and keeps its scratch between them so that a run over many users allocates little.
class Analyzer
{
public:
    // Builds the relation of vSel under the request's relation, mode and confidence, runs the test
    // of the mode and computes the measures asked. Under the expenditure relation
    // (ExpenditureRelation.h) the violations are counted as the field counts them, E is the CCEI
    // and the cycle behind E the CCEI's; E+V, the estimate, exact V and the details are the same
    // procedures on that relation. The stop request is checked between the steps (after
    // the relation, after the test, during E's search, during the estimate); a stopped
    // examination comes back with bStopped set. An empty list is valid.
    AnalysisResult f_examine(const std::vector<Selection>& vSel, const AnalysisRequest& request,
                             std::stop_token stop = {});

    // The same for choices of the general form (GeneralRelation.cpp), always under the
    // expenditure relation, having no budget line: bundle i costs c_ij = p_j.x_i / p_j.x_j at
    // observation j, cell(i, j) is related when c_ij <= e, strictly when c_ij < e, and two bundles
    // at the confidence distance or closer, Euclidean over the K quantities, are the same bundle.
    // Those costs are the relation's f_cost. Prices must be positive and every bundle cost more than 0.
    AnalysisResult f_examine_goods(const GoodsChoices& goods, const AnalysisRequest& request,
                                   std::stop_token stop = {});

    // The same steps after the build, on a relation given cell by cell over n choices (related
    // cells with their costs; a cell of a choice with itself is left out); dConfidence unused.
    AnalysisResult f_examine_relation(size_t n, const std::vector<RelationCell>& vCells,
                                      const AnalysisRequest& request);

    // Builds the relation without testing it, for the reachability questions below.
    void f_prepare(const std::vector<Selection>& vSel, AnalyzerMode iAnalyzerMode, double dConfidence);

    // Swaps cell(i, j) with cell(j, i), so that the questions walk to the revealed-worse choices.
    void f_transpose();

    // The choices reachable from iSelIdx along related cells, in depth-first preorder with
    // neighbours in ascending index; never the start itself. An index out of range is reported
    // and gives an empty list.
    std::vector<int> f_get_reachables_to_sel(int iSelIdx);

    // The relation and the components of the last examination, read only; and what it was of:
    // the budget-line choices (none for the general form or a relation given cell by cell).
    const RelationGraph& f_graph() const { return graph; }
    const std::vector<Selection>& f_choices() const { return vSelections; }
    // The general record during f_examine_goods (its measures read it); nullptr otherwise.
    const GoodsChoices* f_goods() const { return pGoods; }
    AnalyzerMode f_mode() const { return iMode; }
    // The expenditure relation's bits beside the graph when the last build was of it; nullptr otherwise.
    const ExpenditureRelation* f_expenditure() const { return bExpenditure ? &expenditure : nullptr; }
    // The keys of the last test's violations in the order of f_for_each_violation, when kept.
    const ViolationKeys& f_violation_keys() const { return keys; }
    double f_tolerance() const { return dTolerance; } // the square of the confidence distance

    // The details account of the last examination, and the most bytes it can take, made on
    // request: for a caller that decides where a large text goes before it is made. The same text
    // as Measure::Details gives; valid until the next examination, f_prepare or f_transpose.
    std::string f_details() const;
    size_t f_details_bytes() const;

    // Makes the cells of the relation for inspection: f_cells() as the relation stands now
    // (transposed or not), f_kept_cells() as the examination leaves them (every related cell in
    // row-major order; after E only those the costliest-first removals keep). O(n^2) cells.
    void f_fill_cells();
    const std::vector<std::vector<RelationCell>>& f_cells() const { return vRows; }
    const std::vector<RelationCell>& f_kept_cells() const { return vEdges; }

    // The relation that the costliest-first removals of the last E took last, the one whose
    // removal let the test pass, as (row, column): the cell that completes the first violation
    // in the ascending order (cost key, then row-major). The relation just before it went is it
    // and the related cells before it in that order. nullopt without violations, when E was not
    // computed, after f_prepare and after f_transpose.
    std::optional<std::pair<size_t, size_t>> f_last_removed() const;

private:
    std::vector<Selection> vSelections;
    AnalyzerMode iMode = AnalyzerMode::Sarp;
    double dTolerance = 0.0; // square of the confidence distance
    RelationGraph graph;
    int iViolations = 0;
    std::stop_token stop;
    bool bStopped = false;
    std::vector<std::vector<RelationCell>> vRows; // f_fill_cells
    std::vector<RelationCell> vEdges;             // f_fill_cells
    std::vector<int> vReachables;

    // Scratch of f_build_relation, kept between users so a run allocates once.
    std::vector<double> vSlope;
    std::vector<int64_t> vUsable, vRelatedRow; // masks: all ones or zero
    std::vector<uint32_t> vBuckets;
    std::vector<uint64_t> vMask;
    std::vector<std::pair<uint64_t, uint64_t>> vPickKept;   // E's candidate relations
    std::vector<std::pair<uint64_t, uint64_t>> vPickSorted; // E's candidates spread over buckets
    std::vector<size_t> vBucketEnd;                         // where each bucket of vPickSorted ends
    GrowingDigraph growing;
    BitSearchScratch bitScratch; // E's cycle searches over bit rows
    // The relation that completes the first violation, as (cost key, row << 32 | column), when E found it.
    std::pair<uint64_t, uint64_t> pairLast{};
    bool bHaveLast = false;
    // The violations' cost keys, handed from the E+V pass to E when both are asked.
    ViolationKeys keys;
    CceiCalculator ccei;
    bool bTransposed = false;

    // What every build does first: the state of the last examination let go.
    void f_start_build(bool bExpenditureBuild);
    // Which of vSelections' budgets can relate (vUsable).
    void f_take_usable_budgets();
    // The relation as bit rows and columns. O(n^2).
    void f_build_relation();
    // The expenditure relation at efficiency e (ExpenditureRelation.cpp). O(n^2).
    void f_build_expenditure_relation(double dEfficiency);
    // Row i of the graph (pRow) and of the ties left out from its weak cells (expenditure's bits set).
    void f_keep_expenditure_row(size_t i, uint64_t* pRow, const uint64_t* pWeak, bool bDropSame);
    bool bExpenditure = false; // the last build was of the expenditure relation
    ExpenditureRelation expenditure;
    std::vector<uint64_t> vWeakBits; // one row of the expenditure relation's weak cells
    std::optional<double> dCceiE;    // E under the expenditure relation, the CCEI, for the CCEI measure
    // E under the expenditure relation: the CCEI, with the cycle behind it when asked.
    double f_expenditure_e(bool bCycle, std::optional<std::vector<int>>& vCycle);
    // The general form's relation and costs (vCost), once per user. O(n^2 K).
    void f_build_goods_relation(const GoodsChoices& goods, double dEfficiency);
    const GoodsChoices* pGoods = nullptr;
    std::vector<double> vGoodsPriceT, vGoodsQuantityT, vGoodsOwn, vGoodsRow, vGoodsDist; // by good, then choice

    // The test of the mode and the measures asked, on the relation built.
    AnalysisResult f_test_and_measure(const AnalysisRequest& request);

    // Afriat's critical cost efficiency index (Afriat 1972): the cost of the last relation that
    // has to go, costliest first, before the test of the mode passes; 1 without violations.
    // Removing relations never adds a violation, so the number of removals is found by bisection.
    double f_calc_e();
};

} // namespace varnexa
