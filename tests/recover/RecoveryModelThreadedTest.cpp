#include "Printers.h"
#include "RandomUsers.h"
#include "RefusedStarts.h"
#include "recover/RecoveryModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace varnexa {
namespace {

using testing::f_random_user;
using testing::f_user_text;
using testing::UserKind;

// The ratings as a plain serial loop: one fresh analysis per piece, with the E+V indices on, so a
// fault in sharing the pieces out or in leaving the indices off shows as a different rating.
std::vector<bool> f_serial_ratings(const std::vector<Selection>& vSel, AnalyzerMode iMode, double dConfidence,
                                   const HypotheticalSet& set, int iBaseline)
{
    std::vector<bool> v;
    for (size_t k = 0; k + 1 < set.vertices.size(); ++k) {
        const double x = (set.vertices[k].x + set.vertices[k + 1].x) * 0.5;
        std::vector<Selection> vCand = vSel;
        vCand.push_back({set.maxHold - set.maxHold * (x / set.maxPass), x, set.maxHold, set.maxPass});
        Analyzer analyzer;
        v.push_back(analyzer.f_examine(vCand, {iMode, dConfidence, Measures{}}).measures.iViolations <= iBaseline);
    }
    return v;
}

std::vector<bool> f_ratings(const HypotheticalSet& set)
{
    std::vector<bool> v;
    for (size_t k = 0; k + 1 < set.vertices.size(); ++k) {
        v.push_back(set.vertices[k].consistent);
    }
    return v;
}

TEST(HypotheticalSetsThreaded, RateEveryPieceAsTheSerialLoopDoes)
{
    std::mt19937_64 rng(20240611);
    const std::vector<UserKind> vKinds = {UserKind::OnLine, UserKind::Grid, UserKind::Repeated, UserKind::ZeroLimits,
                                          UserKind::Inside};
    std::uniform_real_distribution<double> limit(5.0, 160.0);
    int iMixed = 0; // sets with both kinds of piece, so the comparison can tell pieces apart
    for (int round = 0; round < 15; ++round) {
        const UserKind kind = vKinds[static_cast<size_t>(round) % vKinds.size()];
        const std::vector<Selection> vSel = f_random_user(rng, 20 + static_cast<size_t>(round) * 4, kind);
        const auto iMode = static_cast<AnalyzerMode>(round % 3);
        const double dConfidence = round % 4 == 0 ? 0.5 : 0.0;
        std::vector<std::pair<double, double>> vLimits = {{limit(rng), limit(rng)}, {limit(rng), limit(rng)}};
        if (!vSel.empty()) {
            vLimits.emplace_back(vSel[0].maxHold, vSel[0].maxPass); // parallel to and on a user's line
        }
        RecoveryModel serial(vSel, iMode, dConfidence), threaded(vSel, iMode, dConfidence),
            automatic(vSel, iMode, dConfidence);
        serial.f_set_thread_count(1);
        threaded.f_set_thread_count(4);
        for (RecoveryModel* pModel : {&serial, &threaded, &automatic}) {
            pModel->f_compute_baseline();
            for (auto [a, b] : vLimits) {
                pModel->f_add_set(a, b);
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", mode " + std::string(f_mode_name(iMode)) + ", user:\n"
                     + f_user_text(vSel));
        ASSERT_EQ(threaded.f_get_sets(), serial.f_get_sets());
        ASSERT_EQ(automatic.f_get_sets(), serial.f_get_sets());
        for (const HypotheticalSet& set : serial.f_get_sets()) {
            const std::vector<bool> vRated = f_ratings(set);
            EXPECT_EQ(vRated, f_serial_ratings(vSel, iMode, dConfidence, set, serial.f_get_baseline_violations()));
            bool bYes = false, bNo = false;
            for (bool b : vRated) {
                (b ? bYes : bNo) = true;
            }
            iMixed += bYes && bNo ? 1 : 0;
        }
    }
    EXPECT_GT(iMixed, 5);
}

// More threads than pieces: the extra workers find nothing left to do.
TEST(HypotheticalSetsThreaded, MoreThreadsThanPieces)
{
    const std::vector<Selection> vSel = {{60, 10, 70, 70}, {10, 60, 70, 70}};
    RecoveryModel model(vSel, AnalyzerMode::Sarp, 0.0);
    model.f_set_thread_count(16);
    model.f_compute_baseline();
    model.f_add_set(100, 40);
    ASSERT_EQ(model.f_get_sets().size(), 1u);
    EXPECT_EQ(model.f_get_sets()[0].vertices,
              (std::vector<LinePoint>{{0, 100, true}, {20, 50, false}, {20, 50, false}, {40, 0, false}}));
}

// Rating threads the system refuses: the calling thread rates what is left, with the same ratings.
TEST(HypotheticalSetsThreaded, RefusedThreadsRateAsTheSerialLoopDoes)
{
    std::mt19937_64 rng(7);
    const std::vector<Selection> vSel = f_random_user(rng, 40, UserKind::Grid);
    RecoveryModel serial(vSel, AnalyzerMode::Garp, 0.0);
    serial.f_set_thread_count(1);
    serial.f_compute_baseline();
    serial.f_add_set(80, 90);
    for (const unsigned iFirstRefused : {0U, 1U}) {
        const testing::RefusedStarts refused(testing::f_refuse_from(iFirstRefused));
        RecoveryModel threaded(vSel, AnalyzerMode::Garp, 0.0);
        threaded.f_set_thread_count(4);
        threaded.f_compute_baseline();
        threaded.f_add_set(80, 90);
        EXPECT_EQ(threaded.f_get_sets(), serial.f_get_sets()) << "refused from " << iFirstRefused;
    }
}

} // namespace
} // namespace varnexa
