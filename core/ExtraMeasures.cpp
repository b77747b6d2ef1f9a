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

// A searched measure's three columns: its value when proven, its proven lower and upper bounds.
#define VARNEXA_BOUNDED_COLUMNS(NAME, FIELD)                                                                           \
    {NAME, NAME, ExtraCell::Kind::Number,                                                                              \
     [](const UserMeasures& m) {                                                                                       \
         return f_number(m.FIELD && m.FIELD->bProven ? std::optional(m.FIELD->dValue) : std::nullopt);                 \
     }},                                                                                                               \
        {NAME, NAME "_lower", ExtraCell::Kind::Number,                                                                 \
         [](const UserMeasures& m) { return f_number(m.FIELD ? std::optional(m.FIELD->dLower) : std::nullopt); }},     \
    {                                                                                                                  \
        NAME, NAME "_upper", ExtraCell::Kind::Number,                                                                  \
            [](const UserMeasures& m) { return f_number(m.FIELD ? std::optional(m.FIELD->dUpper) : std::nullopt); }    \
    }

const std::array<ExtraColumn, 21> kExtraColumns = {{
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
    VARNEXA_BOUNDED_COLUMNS("varian", varian),
    VARNEXA_BOUNDED_COLUMNS("inverse_varian", inverseVarian),
    VARNEXA_BOUNDED_COLUMNS("nmci", nmci),
    VARNEXA_BOUNDED_COLUMNS("swaps", swaps),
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
