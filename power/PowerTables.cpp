#include "power/PowerTables.h"

namespace varnexa {

namespace {

std::vector<std::string> f_power_columns(bool bExactV)
{
    std::vector<std::string> v{"user_id", "mode",  "confidence", "draws", "power", "power_se", "predictive_success",
                               "p_e",     "p_ccei"};
    if (bExactV) {
        v.emplace_back("p_v");
    }
    return v;
}

const std::vector<std::string> kCompareColumns{"user_id", "t1", "t2", "p_min", "p_max", "p"};

std::string f_header_line(const std::vector<std::string>& vColumns)
{
    return f_cell_table_text(CellTable{vColumns, {}});
}

} // namespace

CellTable f_power_table(const std::vector<PowerResult>& vResults, bool bExactV)
{
    CellTable table{f_power_columns(bExactV), {}};
    for (const PowerResult& r : vResults) {
        std::vector<TableCell> vRow{f_text_cell(r.sUser),
                                    f_text_cell(std::string(f_mode_name(r.mode))),
                                    f_number_cell(r.dConfidence),
                                    f_count_cell(r.iDraws),
                                    f_number_cell(r.f_power()),
                                    f_number_cell(r.f_power_se()),
                                    f_number_cell(r.f_predictive_success()),
                                    f_number_cell(PowerResult::f_p_value(r.iEAsGood, r.iDraws)),
                                    f_number_cell(PowerResult::f_p_value(r.iCceiAsGood, r.iDraws))};
        if (bExactV) {
            vRow.push_back(f_number_cell(PowerResult::f_p_value(r.iVAsGood, r.iDraws)));
        }
        table.vRows.push_back(std::move(vRow));
    }
    return table;
}

CellTable f_baseline_table(const BaselineResult& result)
{
    CellTable table{{"measure", "sets", "mean", "sd", "se", "share_above_0_9"}, {}};
    for (const auto& [pName, pMeasure] : {std::pair{"e", &result.e}, std::pair{"ccei", &result.ccei}}) {
        table.vRows.push_back({f_text_cell(pName), f_count_cell(pMeasure->iSets), f_number_cell(pMeasure->f_mean()),
                               f_number_cell(pMeasure->f_sd()), f_number_cell(pMeasure->f_se()),
                               f_number_cell(pMeasure->f_share_above())});
    }
    return table;
}

CellTable f_baseline_histogram_table(const BaselineResult& result)
{
    CellTable table{{"lower", "upper", "count_e", "count_ccei"}, {}};
    for (size_t b = 0; b < kBaselineBins; ++b) {
        table.vRows.push_back({f_number_cell(static_cast<double>(b) / static_cast<double>(kBaselineBins)),
                               f_number_cell(static_cast<double>(b + 1) / static_cast<double>(kBaselineBins)),
                               f_count_cell(result.e.vBins[b]), f_count_cell(result.ccei.vBins[b])});
    }
    return table;
}

CellTable f_compare_table(const std::vector<CompareResult>& vResults)
{
    CellTable table{kCompareColumns, {}};
    for (const CompareResult& r : vResults) {
        table.vRows.push_back({f_text_cell(r.sUser), f_number_cell(r.t1), f_number_cell(r.t2), f_number_cell(r.p_min),
                               f_number_cell(r.p_max), f_number_cell(r.p)});
    }
    return table;
}

std::string f_power_header(bool bExactV)
{
    return f_header_line(f_power_columns(bExactV));
}

std::string f_compare_header()
{
    return f_header_line(kCompareColumns);
}

} // namespace varnexa
