#include "run/PerChoiceTable.h"

#include <algorithm>

namespace varnexa {

namespace {

ExtraCell f_flag(bool b)
{
    return {ExtraCell::Kind::Count, 0.0, b ? 1 : 0, {}};
}

} // namespace

const std::array<PerChoiceColumn, 3> kPerChoiceColumns = {{
    {"dropped", ExtraCell::Kind::Count,
     [](const PerChoice& answers, size_t t) {
         if (!answers.vDropped) {
             return ExtraCell{};
         }
         const std::vector<int>& v = *answers.vDropped;
         return f_flag(std::binary_search(v.begin(), v.end(), static_cast<int>(t)));
     }},
    {"varian_e", ExtraCell::Kind::Number,
     [](const PerChoice& answers, size_t t) {
         return answers.vVarianE && t < answers.vVarianE->size()
             ? ExtraCell{ExtraCell::Kind::Number, (*answers.vVarianE)[t], 0, {}}
             : ExtraCell{};
     }},
    {"on_e_cycle", ExtraCell::Kind::Count,
     [](const PerChoice& answers, size_t t) {
         const std::vector<int>& v = answers.vECycle;
         return f_flag(std::find(v.begin(), v.end(), static_cast<int>(t)) != v.end());
     }},
}};

void f_ask_per_choice(ExtraRequest& extras)
{
    extras.bPerChoice = true;
    extras.measures = extras.measures.f_with(*f_read_extra_measures("v,varian,cycle"));
}

std::string f_per_choice_problem(size_t iModes, bool bSymmetric)
{
    if (iModes > 1) {
        return "one axiom at a time (exact V's set and the cycle behind E differ between axioms)";
    }
    if (bSymmetric) {
        return "exact V's set and the cycle behind E have no symmetric version";
    }
    return {};
}

std::vector<ExtraCell> f_per_choice_cells(const UserMeasures& measures, size_t t)
{
    std::vector<ExtraCell> vCells;
    for (const PerChoiceColumn& column : kPerChoiceColumns) {
        vCells.push_back(measures.perChoice ? column.fnCell(*measures.perChoice, t) : ExtraCell{});
    }
    return vCells;
}

CellTable f_per_choice_header(bool bSource)
{
    CellTable table;
    for (size_t c = bSource ? 0 : 1; c < kPerChoiceKeys.size(); ++c) {
        table.vColumns.emplace_back(kPerChoiceKeys[c]);
    }
    for (const PerChoiceColumn& column : kPerChoiceColumns) {
        table.vColumns.emplace_back(column.sName);
    }
    return table;
}

void f_append_per_choice_rows(CellTable& table, bool bSource, const std::string& sSource, const std::string& sUser,
                              const UserMeasures& measures)
{
    for (size_t t = 0; t < static_cast<size_t>(measures.iDataSize); ++t) {
        std::vector<TableCell> vRow;
        if (bSource) {
            vRow.push_back(f_text_cell(sSource));
        }
        vRow.push_back(f_text_cell(sUser));
        vRow.push_back(f_count_cell(t + 1));
        for (const ExtraCell& cell : f_per_choice_cells(measures, t)) {
            vRow.push_back(cell.kind == ExtraCell::Kind::Number ? f_number_cell(cell.dNumber)
                               : cell.kind == ExtraCell::Kind::Count
                               ? f_count_cell(static_cast<unsigned long long>(cell.iCount))
                               : f_text_cell({}));
        }
        table.vRows.push_back(std::move(vRow));
    }
}

CellTable f_per_choice_table(const std::vector<TidyRow>& vRows, bool bSource)
{
    CellTable table = f_per_choice_header(bSource);
    for (const TidyRow& row : vRows) {
        f_append_per_choice_rows(table, bSource, row.sSource, row.sUser, row.measures);
    }
    return table;
}

} // namespace varnexa
