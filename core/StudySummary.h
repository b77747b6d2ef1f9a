// The table papers print of a study: per group of subjects (an input file, or a value of a column
// of the tidy table) and axiom, how many pass and the distribution of the efficiency measures.
#pragma once

#include "core/CellTable.h"
#include "core/TextTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

// The summary of a tidy table (the tidy output of analyze, with a user_id and a mode column):
// one row per value of sGroupColumn and mode (and relation and symmetric where the table has them),
// in the order they first appear. Columns: source (the group's value), mode, [relation,]
// [symmetric,] subjects, pass_share (violations 0), e_mean, e_median, ccei_mean, ccei_median,
// ccei_share_above_0_9 (strictly above), v_mean, then "<name>_mean" for every further column of
// a numeric extra measure (core/ExtraMeasures.h; not its proven bounds, not a text); other columns
// are left out. A median is the middle value, or the mean of the two middle
// ones. A mean is over the group's subjects that have a value, empty when none has one; for a
// measure reported beside a proven lower bound (a column "<name>_lower" exists: v, varian, ...)
// it is empty unless every subject's value was proven, so that a bound never enters a mean.
// sError names a missing column (user_id, mode, violations, e, or the group column).
struct SummaryOutcome
{
    CellTable table;
    std::string sError;
};
SummaryOutcome f_study_summary(const TextTable& tidy, std::string_view sGroupColumn);

} // namespace varnexa
