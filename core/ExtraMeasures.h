// The measures a study may add to the tidy table beyond the results row, by the names the
// command line takes: each a line of the table below, with its columns.
#pragma once

#include "core/Measures.h"
#include "core/UserMeasures.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace varnexa {

// One measure a study may ask for: its name on the command line and in the bindings, what the
// engine computes for it, whether "all" takes it, and its help text. Its columns are the lines of
// kExtraColumns that name it, after those of the rows above it.
struct MeasureRow
{
    std::string_view sName;
    Measures needs;
    bool bInAll;
    std::string_view sHelp;
};

// The extra measures, in column order: a new measure is a line here, its columns below and the
// file that computes it.
inline constexpr std::array<MeasureRow, 10> kMeasureTable = {{
    {"v", {Measure::ExactV}, true, "exact V and a proven lower bound"},
    {"ccei", {Measure::Ccei}, true, "the standard CCEI"},
    {"mpi", {Measure::MoneyPump}, true, "the money pump bounds"},
    {"cycle", {Measure::ECycle}, true, "the choices that set E"},
    {"varian", {Measure::Varian}, false, "Varian's index of --degree"},
    {"inverse_varian", {Measure::InverseVarian}, false, "the inverse Varian index"},
    {"nmci", {Measure::Nmci}, false, "the normalised minimum cost index"},
    {"swaps", {Measure::Swaps}, false, "the swaps index"},
    {"harp", {Measure::Harp}, false, "the homothetic efficiency"},
    {"cm", {Measure::Cm}, false, "the quasilinear efficiency"},
}};

// A set of extra measures: bit k is kMeasureTable[k].
class ExtraMeasures
{
public:
    constexpr ExtraMeasures() = default;
    // The measures "all" names.
    static constexpr ExtraMeasures f_all()
    {
        unsigned iSet = 0;
        for (size_t k = 0; k < kMeasureTable.size(); ++k) {
            iSet |= kMeasureTable[k].bInAll ? 1U << k : 0U;
        }
        return ExtraMeasures(iSet);
    }
    // Every set of the table's measures by its bits, for a reader that tries each.
    static constexpr ExtraMeasures f_from_bits(unsigned iSet)
    {
        return ExtraMeasures(iSet & ((1U << kMeasureTable.size()) - 1));
    }
    // Whether the measures are those of the symmetric extension: the table then has a column
    // symmetric (1) after confidence.
    constexpr bool f_symmetric() const { return (iBits & kSymmetricBit) != 0; }
    constexpr ExtraMeasures f_with_symmetric() const { return ExtraMeasures(iBits | kSymmetricBit); }
    constexpr bool f_has(std::string_view sName) const
    {
        for (size_t k = 0; k < kMeasureTable.size(); ++k) {
            if (kMeasureTable[k].sName == sName) {
                return (iBits >> k) & 1U;
            }
        }
        return false;
    }
    constexpr bool f_empty() const { return (iBits & ~kSymmetricBit) == 0; }
    constexpr ExtraMeasures f_with(ExtraMeasures other) const { return ExtraMeasures(iBits | other.iBits); }
    // What the engine computes for these measures.
    constexpr Measures f_needs() const
    {
        Measures needs;
        for (size_t k = 0; k < kMeasureTable.size(); ++k) {
            if ((iBits >> k) & 1U) {
                needs = needs.f_with(kMeasureTable[k].needs);
            }
        }
        return needs;
    }
    // The set with the measure of that name added; nullopt for an unknown name.
    constexpr std::optional<ExtraMeasures> f_with(std::string_view sName) const
    {
        for (size_t k = 0; k < kMeasureTable.size(); ++k) {
            if (kMeasureTable[k].sName == sName) {
                return ExtraMeasures(iBits | (1U << k));
            }
        }
        return std::nullopt;
    }
    friend constexpr bool operator==(ExtraMeasures, ExtraMeasures) = default;

private:
    static constexpr unsigned kSymmetricBit = 1U << 31;
    constexpr explicit ExtraMeasures(unsigned iSet)
        : iBits(iSet)
    {
    }
    unsigned iBits = 0;
};

// "v,ccei" or "all" as a set; nullopt (with the unknown name in *pBad) for a name not in the table.
std::optional<ExtraMeasures> f_read_extra_measures(std::string_view sList, std::string* pBad = nullptr);

// The names a list may hold, "v, ccei, ... or all", for messages.
std::string f_measure_names_text();

// The help of a list of measures: each name with its help, "v (exact V ...), ccei (...), or all".
std::string f_measure_help_text();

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
extern const std::array<ExtraColumn, 21> kExtraColumns;

// A cell as the results list shows it: numbers "%g" like the list's E, counts as integers, texts
// as they are, nothing for a missing value.
std::string f_extra_cell_text(const ExtraCell& cell);

// The names of a measure's columns, "mpi_min, mpi_max", to tell it apart where it is chosen.
std::string f_extra_column_names(std::string_view sMeasure);

} // namespace varnexa
