// The relation's builders and the operations the engine's parts share: what each builder leaves,
// columns as the rows transposed, a stopped build or test, and dropping components.
#include "analyzer/RelationGraph.h"

#include <gtest/gtest.h>

#include <random>
#include <stop_token>
#include <vector>

namespace varnexa {
namespace {

// Every cell of the relation, row by row, as 0 and 1.
std::vector<std::vector<int>> f_cells(const RelationGraph& graph)
{
    const size_t n = graph.f_nodes();
    std::vector<std::vector<int>> v(n, std::vector<int>(n, 0));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            v[i][j] = graph.f_related(i, j) ? 1 : 0;
        }
    }
    return v;
}

bool f_col_bit(const RelationGraph& graph, size_t j, size_t i)
{
    return (graph.f_col(j)[i / 64] >> (i % 64)) & 1U;
}

TEST(RelationGraphBuild, FromCellsLeavesOutSelfCellsAndCellsOutOfRange)
{
    RelationGraph graph;
    graph.f_build_from_cells(
        3, {{true, 0.25, 0, 1}, {true, 0.5, 1, 1}, {true, 0.75, 2, 0}, {true, 0.9, 0, 3}, {true, 0.4, -1, 2}});
    EXPECT_EQ(f_cells(graph), (std::vector<std::vector<int>>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(graph.f_cost(0, 1), 0.25);
    EXPECT_EQ(graph.f_cost(2, 0), 0.75);
    EXPECT_EQ(graph.f_cost(1, 1), 0.0) << "a cell left out keeps no cost";
    EXPECT_TRUE(f_col_bit(graph, 1, 0));
    EXPECT_TRUE(f_col_bit(graph, 0, 2));
    EXPECT_EQ(graph.f_component_count(), 0U);
}

// Up to 8 nodes the columns are set bit by bit, above by 64 x 64 blocks: both must be the rows
// transposed, at the edges of a block too.
TEST(RelationGraphBuild, ColumnsAreTheRowsTransposed)
{
    for (size_t n : {1U, 2U, 8U, 9U, 63U, 64U, 65U, 130U}) {
        SCOPED_TRACE(n);
        std::mt19937_64 rng(n);
        std::vector<char> vWanted(n * n);
        for (char& c : vWanted) {
            c = static_cast<char>(rng() % 3 == 0);
        }
        RelationGraph graph;
        graph.f_build_from_bits(n, [&](size_t i, uint64_t* pRow) {
            for (size_t j = 0; j < n; ++j) {
                if (vWanted[i * n + j]) {
                    pRow[j / 64] |= uint64_t{1} << (j % 64);
                }
            }
        });
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                ASSERT_EQ(graph.f_related(i, j), vWanted[i * n + j] != 0) << i << ", " << j;
                ASSERT_EQ(f_col_bit(graph, j, i), vWanted[i * n + j] != 0) << i << ", " << j;
            }
        }
    }
}

TEST(RelationGraphBuild, FromLinesCostsEachBundleAtEachLine)
{
    const std::vector<Selection> vSel{{20, 40, 100, 50}, {60, 10, 80, 80}};
    RelationGraph graph;
    graph.f_build_from_lines(vSel, true, [](size_t, uint64_t*) {});
    for (size_t i = 0; i < 2; ++i) {
        for (size_t j = 0; j < 2; ++j) {
            EXPECT_EQ(graph.f_cost(i, j), vSel[i].pass / vSel[j].maxPass + vSel[i].hold / vSel[j].maxHold);
        }
    }
    EXPECT_EQ(graph.f_own(), (std::vector<double>{graph.f_cost(0, 0), graph.f_cost(1, 1)}));
    EXPECT_EQ(graph.f_step_cost(1, 0), graph.f_cost(1, 0) / graph.f_cost(0, 0));
    EXPECT_TRUE(graph.f_costs().empty());
    graph.f_build_from_lines(vSel, false, [](size_t, uint64_t*) {});
    EXPECT_TRUE(graph.f_own().empty()) << "own costs are not kept from an earlier build";
    EXPECT_EQ(graph.f_step_cost(1, 0), graph.f_cost(1, 0));
}

TEST(RelationGraphBuild, AStoppedBuildFromCostsLeavesNoneRelated)
{
    RelationGraph graph;
    const bool bBuilt = graph.f_build_from_costs(4, [](size_t i, double* pCost, uint64_t* pRow) {
        if (i == 2) {
            return false;
        }
        pCost[(i + 1) % 4] = 0.5;
        pRow[0] = uint64_t{1} << ((i + 1) % 4);
        return true;
    });
    EXPECT_FALSE(bBuilt);
    EXPECT_EQ(graph.f_nodes(), 4U);
    EXPECT_EQ(f_cells(graph), std::vector<std::vector<int>>(4, std::vector<int>(4, 0)));
}

// Two cycles of two: 0 <-> 1 and 2 <-> 3, with the costs of E+V.
RelationGraph f_two_cycles()
{
    RelationGraph graph;
    graph.f_build_from_cells(4, {{true, 0.5, 0, 1}, {true, 0.6, 1, 0}, {true, 0.7, 2, 3}, {true, 0.8, 3, 2}});
    return graph;
}

TEST(RelationGraphResults, AStopIsReportedByTheTestAndTheEstimate)
{
    std::stop_source source;
    source.request_stop();
    RelationGraph graph = f_two_cycles();
    EXPECT_FALSE(graph.f_test_cycles(nullptr, true, source.get_token()));
    EXPECT_TRUE(graph.f_test_cycles(nullptr, false, source.get_token())) << "without E+V nothing looks for it";
    EXPECT_EQ(graph.f_violations(), 4);
    EXPECT_FALSE(graph.f_estimate_v(false, source.get_token()));
    EXPECT_EQ(graph.f_estimate_v(false), 2);
}

TEST(RelationGraphResults, KeptComponentsAloneSetTheEVIndices)
{
    RelationGraph graph = f_two_cycles();
    ASSERT_TRUE(graph.f_test_cycles(nullptr, true));
    ASSERT_EQ(graph.f_component_count(), 2U);
    EXPECT_EQ(graph.f_ev(), 0.5);
    graph.f_keep_components({0, 1});
    ASSERT_EQ(graph.f_component_count(), 1U);
    EXPECT_EQ(std::vector<int>(graph.f_component_begin(0), graph.f_component_begin(0) + graph.f_component_size(0)),
              (std::vector<int>{2, 3}));
    EXPECT_EQ(graph.f_ev_indices(), (std::vector<double>{1.0, 1.0, 0.8, 0.7}));
    EXPECT_EQ(graph.f_ev(), 0.7);
    EXPECT_EQ(graph.f_violations(), 4) << "the test's count stays";
}

} // namespace
} // namespace varnexa
