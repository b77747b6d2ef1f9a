// The results file: the rows of the results list as comma-separated text, and the tidy table.
#pragma once

#include "core/ExtraMeasures.h"
#include "core/UserMeasures.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnexa {

// The texts of one results row, in the results list's column order.
using ResultRow = std::array<std::string, 6>;
inline constexpr size_t COL_USER = 0;       // "User"
inline constexpr size_t COL_E = 1;          // "E"
inline constexpr size_t COL_EV = 2;         // "E+V"
inline constexpr size_t COL_EST_V = 3;      // "Est V"
inline constexpr size_t COL_VIOLATIONS = 4; // "Violations"
inline constexpr size_t COL_DATA_SIZE = 5;  // "Data size"

// The row texts of one user's measures: E and E+V as "%g", the estimate as "<=%d", counts as "%d".
ResultRow f_result_row(const std::string& userId, const UserMeasures& measures);

// Header "User ID,E,E+V,Estimated V,Violations,Data size", then one line per row; "\r\n" after
// every line, no byte-order mark. A user id holding a comma, a double quote or a line break is
// quoted with its quotes doubled (RFC 4180); every other cell stands as it is.
std::string f_results_text(const std::vector<ResultRow>& vRows);

// The pieces of that text, for writers that append rows as they come: the header line (with
// "Source," in front when bSource), one row's line after sLead, and the lead of a source's lines
// (its name, quoted as a user id is, and a comma). Several sources, each analysed on its own,
// give the header with "Source," and then each source's lines led by its name.
std::string f_results_header(bool bSource);
void f_append_results_line(std::string& s, const ResultRow& row, std::string_view sLead = {});
std::string f_results_source_lead(const std::string& sSource);

// One row of the tidy table, for statistics packages: one user under one mode, its measures as
// numbers rather than the results list's texts.
struct TidyRow
{
    std::string sSource; // the input the user came from, when each input is analysed on its own
    std::string sUser;
    std::string sMode; // "sarp", "garp" or "warp"
    double dConfidence = 0.0;
    UserMeasures measures;
};

// The tidy table's column names, "source" first; without sources the table starts at "user_id".
inline constexpr std::array<std::string_view, 9> kTidyColumns = {
    "source", "user_id", "mode", "confidence", "e", "ev", "estimated_v", "violations", "data_size"};

// E+V where it is computed; nothing (a missing value) where the engine gives -1 (WARP).
inline std::optional<double> f_tidy_ev(const UserMeasures& measures)
{
    // E+V lies in [0, 1] where it is computed; the engine's -1 (and anything not a number) is NA.
    if (!(measures.dEV >= 0.0) || !std::isfinite(measures.dEV)) {
        return std::nullopt;
    }
    return measures.dEV;
}

// The tidy table as comma-separated text: the header, then one line per row in the given order,
// "\n" after every line. Numbers are the shortest decimal texts that read back as the same
// doubles, counts plain integers, a missing E+V an empty cell; a source or user id holding a
// comma, a double quote or a line break is quoted (RFC 4180). With bSource, "source" leads.
// The extra measures asked add their columns (core/ExtraMeasures.h) after today's, a missing value
// an empty cell, a text quoted as an id is. A run that named its relation ("line" or
// "expenditure", every row's) has the column "relation" after "confidence"; sRelation empty, none.
std::string f_tidy_text(const std::vector<TidyRow>& vRows, bool bSource, ExtraMeasures extras = {},
                        std::string_view sRelation = {});

// The name of the column that a relation adds, and the one it follows.
inline constexpr std::string_view kTidyRelationColumn = "relation";
inline constexpr size_t kTidyRelationAfter = 3; // "confidence" in kTidyColumns

// A cell of a comma-separated line: s as it stands, or quoted (RFC 4180) when it holds a comma,
// a double quote or a line break.
std::string f_csv_cell(const std::string& s);

} // namespace varnexa
