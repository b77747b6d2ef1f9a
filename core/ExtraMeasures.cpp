#include "core/ExtraMeasures.h"

namespace varnexa {

namespace {

ExtraCell f_count(const std::optional<int>& i)
{
    return i ? ExtraCell{ExtraCell::Kind::Count, 0.0, *i, {}} : ExtraCell{};
}

ExtraCell f_number(const std::optional<double>& d)
{
    return d ? ExtraCell{ExtraCell::Kind::Number, *d, 0, {}} : ExtraCell{};
}

} // namespace

const std::array<ExtraColumn, 9> kExtraColumns = {{
    {"v", "v", ExtraCell::Kind::Count, [](const UserMeasures& m) { return f_count(m.iExactV); }},
    {"v", "v_lower", ExtraCell::Kind::Count, [](const UserMeasures& m) { return f_count(m.iVLower); }},
    {"ccei", "ccei", ExtraCell::Kind::Number, [](const UserMeasures& m) { return f_number(m.dCcei); }},
    {"mpi", "mpi_min", ExtraCell::Kind::Number, [](const UserMeasures& m) { return f_number(m.dMpiMin); }},
    {"mpi", "mpi_min_upper", ExtraCell::Kind::Number, [](const UserMeasures& m) { return f_number(m.dMpiMinUpper); }},
    {"mpi", "mpi_max", ExtraCell::Kind::Number, [](const UserMeasures& m) { return f_number(m.dMpiMax); }},
    {"cycle", "e_cycle", ExtraCell::Kind::Text,
     [](const UserMeasures& m) {
         return m.sECycle && !m.sECycle->empty() ? ExtraCell{ExtraCell::Kind::Text, 0.0, 0, *m.sECycle} : ExtraCell{};
     }},
    {"harp", "harp", ExtraCell::Kind::Number, [](const UserMeasures& m) { return f_number(m.dHarp); }},
    {"cm", "cm", ExtraCell::Kind::Number, [](const UserMeasures& m) { return f_number(m.dCm); }},
}};

std::string f_measure_names_text()
{
    std::string s;
    for (const MeasureRow& row : kMeasureTable) {
        s += std::string(row.sName) + ", ";
    }
    s.resize(s.size() - 2);
    return s + " or all";
}

std::string f_measure_help_text()
{
    std::string s;
    for (const MeasureRow& row : kMeasureTable) {
        s += std::string(row.sName) + " (" + std::string(row.sHelp) + "), ";
    }
    return s + "or all";
}

std::optional<ExtraMeasures> f_read_extra_measures(std::string_view sList, std::string* pBad)
{
    ExtraMeasures set;
    while (true) {
        const size_t iComma = sList.find(',');
        const std::string_view sName = sList.substr(0, iComma);
        if (sName == "all") {
            set = set.f_with(ExtraMeasures::f_all());
        } else if (const auto with = set.f_with(sName)) {
            set = *with;
        } else {
            if (pBad) {
                *pBad = std::string(sName);
            }
            return std::nullopt;
        }
        if (iComma == std::string_view::npos) {
            return set;
        }
        sList.remove_prefix(iComma + 1);
    }
}

} // namespace varnexa
