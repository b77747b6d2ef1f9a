// The per-choice table: one row per user and choice, what the measures say of each choice (exact
// V's set, Varian's per-choice efficiencies, the cycle behind E), for every front end.
#pragma once

#include "core/CellTable.h"
#include "core/ExtraMeasures.h"
#include "core/ResultsFile.h"
#include "core/UserMeasures.h"
#include "run/AnalyzeRun.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

// A column of answers: its name, the kind of its cells where they are not empty, and its cell for
// choice t (0-based) of a user. A new per-choice answer is a line here and a field of PerChoice.
struct PerChoiceColumn
{
    std::string_view sName;
    ExtraCell::Kind kind;
    ExtraCell (*fnCell)(const PerChoice& answers, size_t t);
};

// dropped (1 when the choice is in exact V's set), varian_e (1 - a_t of Varian's index), on_e_cycle
// (1 when the choice lies on the cycle behind E); empty where the search ran out of budget.
extern const std::array<PerChoiceColumn, 3> kPerChoiceColumns;

// The columns before the answers: "source" (only with sources), "user_id", then "choice", the
// choice's row within its user in load order, from 1.
inline constexpr std::array<std::string_view, 3> kPerChoiceKeys = {"source", "user_id", "choice"};

// The request with the per-choice table asked: the measures it reads (v, varian and cycle) join
// those asked, so the tidy table carries their columns too.
void f_ask_per_choice(ExtraRequest& extras);

// Why the per-choice table cannot go with a run of iModes axioms (more than one: exact V's set
// and E's cycle differ between them) or with the symmetric versions, after "per-choice: "; empty
// when it can.
std::string f_per_choice_problem(size_t iModes, bool bSymmetric);

// The answers of choice t of a user's measures in column order (empty cells when none were made).
std::vector<ExtraCell> f_per_choice_cells(const UserMeasures& measures, size_t t);

// The header of the table, with a source column when bSource.
CellTable f_per_choice_header(bool bSource);

// Appends a user's rows, one per choice (measures.iDataSize of them).
void f_append_per_choice_rows(CellTable& table, bool bSource, const std::string& sSource, const std::string& sUser,
                              const UserMeasures& measures);

// The table of a study's tidy rows, in their order.
CellTable f_per_choice_table(const std::vector<TidyRow>& vRows, bool bSource);

} // namespace varnexa
