// The measures a study may add to the tidy table beyond the results row, by the names the
// command line takes: each a line of the table below, with its columns.
#pragma once

#include "core/UserMeasures.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace varnexa {

// The extra measures by name, in column order.
inline constexpr std::array<std::string_view, 4> kExtraMeasureNames = {"v", "ccei", "mpi", "cycle"};

// A set of extra measures: bit k is kExtraMeasureNames[k].
class ExtraMeasures
{
public:
    constexpr ExtraMeasures() = default;
    static constexpr ExtraMeasures f_all() { return ExtraMeasures((1U << kExtraMeasureNames.size()) - 1); }
    constexpr bool f_has(std::string_view sName) const
    {
        for (size_t k = 0; k < kExtraMeasureNames.size(); ++k) {
            if (kExtraMeasureNames[k] == sName) {
                return (iBits >> k) & 1U;
            }
        }
        return false;
    }
    constexpr bool f_empty() const { return iBits == 0; }
    // The set with the measure of that name added; nullopt for an unknown name.
    constexpr std::optional<ExtraMeasures> f_with(std::string_view sName) const
    {
        for (size_t k = 0; k < kExtraMeasureNames.size(); ++k) {
            if (kExtraMeasureNames[k] == sName) {
                return ExtraMeasures(iBits | (1U << k));
            }
        }
        return std::nullopt;
    }
    friend constexpr bool operator==(ExtraMeasures, ExtraMeasures) = default;

private:
    constexpr explicit ExtraMeasures(unsigned iSet)
        : iBits(iSet)
    {
    }
    unsigned iBits = 0;
};

// "v,ccei" or "all" as a set; nullopt (with the unknown name in *pBad) for a name not in the table.
std::optional<ExtraMeasures> f_read_extra_measures(std::string_view sList, std::string* pBad = nullptr);

// One cell of an extra column: empty (a missing value), a number, a count or a text.
struct ExtraCell
{
    enum class Kind { Empty, Number, Count, Text };
    Kind kind = Kind::Empty;
    double dNumber = 0.0;
    long long iCount = 0;
    std::string sText;
};

// An extra column: the measure it belongs to, its name in the table, the kind of its cells where
// they are not empty (what a typed table, a data frame's column, is made of), and its cell for a
// user.
struct ExtraColumn
{
    std::string_view sMeasure;
    std::string_view sName;
    ExtraCell::Kind kind;
    ExtraCell (*fnCell)(const UserMeasures&);
};

// Every extra column, in table order; a column is present when its measure is asked.
extern const std::array<ExtraColumn, 6> kExtraColumns;

// A cell as the results list shows it: numbers "%g" like the list's E, counts as integers, texts
// as they are, nothing for a missing value.
std::string f_extra_cell_text(const ExtraCell& cell);

// The names of a measure's columns, "mpi_min, mpi_max", to tell it apart where it is chosen.
std::string f_extra_column_names(std::string_view sMeasure);

} // namespace varnexa
