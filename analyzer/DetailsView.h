// The details account as a screen shows it: a tangled user's account runs to hundreds of
// megabytes in one line of pairs, which no text box can draw. The view keeps a summary and the
// first part of each list, says how much it leaves out, and wraps long lines at a readable width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnexa {

struct DetailsViewLimits
{
    size_t iWidth = 100;          // characters of a line; a longer one wraps at a blank
    size_t iEntriesPerList = 500; // violations, components and E+V rows shown of each list
    size_t iLinesPerEntry = 40;   // wrapped lines shown of one long line (a component's pairs)
};

struct DetailsView
{
    std::string sText;       // "\r\n" line ends
    bool bShortened = false; // something was left out: the whole text has to be saved to be read
};

// The view of a text of f_details_text and f_measure_details. Nothing is left out of an account
// within the limits, and its lines are only wrapped; a shortened one opens with a summary line
// (what the whole account holds, and its size) and each cut says how many entries it leaves out.
DetailsView f_details_view(std::string_view sFull, const DetailsViewLimits& limits = {});

} // namespace varnexa
