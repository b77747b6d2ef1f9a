#include "analyzer/DetailsView.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cstdint>

namespace varnexa {

namespace {

constexpr std::string_view kComponentHeading = "Strongly  connected component ";
constexpr std::string_view kViolation = "Violation ";
constexpr std::string_view kEvHeading = "Selection \tE+V Index";

// The lists of an account; each cut names its kind.
enum class ListKind {
    None,
    Violations,
    Components,
    Choices,
};

class ViewWriter
{
public:
    explicit ViewWriter(const DetailsViewLimits& viewLimits)
        : limits(viewLimits)
    {
    }

    std::string sBody;
    bool bShortened = false;
    uint64_t iViolations = 0;
    uint64_t iComponents = 0;
    uint64_t iPairs = 0;
    uint64_t iChoices = 0;

    // A line of the account without its line end, in the account's order.
    void f_line(std::string_view sLine)
    {
        if (bPairsNext) {
            bPairsNext = false;
            const auto iCount = static_cast<uint64_t>(std::count(sLine.begin(), sLine.end(), '('));
            iPairs += iCount;
            if (bEntryShown) {
                f_wrapped(sLine, "pairs of this component");
            }
            return;
        }
        ListKind kind = ListKind::None;
        if (sLine.starts_with(kViolation)) {
            kind = ListKind::Violations;
            ++iViolations;
        } else if (sLine.starts_with(kComponentHeading)) {
            kind = ListKind::Components;
            ++iComponents;
            bPairsNext = true;
        } else if (bInEvTable && !sLine.empty() && sLine[0] >= '0' && sLine[0] <= '9') {
            kind = ListKind::Choices;
            ++iChoices;
        }
        if (kind != listKind) {
            f_end_list();
            listKind = kind;
        }
        bInEvTable = kind == ListKind::Choices || sLine == kEvHeading;
        if (kind != ListKind::None && ++iInList > limits.iEntriesPerList) {
            bEntryShown = false;
            return;
        }
        bEntryShown = true;
        f_wrapped(sLine, "entries of this line");
    }

    // Ends the list under way, saying how much of it was left out.
    void f_end_list()
    {
        if (iInList > limits.iEntriesPerList) {
            static constexpr std::string_view vNames[] = {"", "mutual pairs", "components", "choices' E+V indices"};
            f_note(iInList - limits.iEntriesPerList, vNames[static_cast<size_t>(listKind)]);
        }
        iInList = 0;
        listKind = ListKind::None;
    }

private:
    const DetailsViewLimits& limits;
    ListKind listKind = ListKind::None;
    uint64_t iInList = 0;
    bool bPairsNext = false; // the line after a component's heading holds its pairs
    bool bEntryShown = true; // of the entry under way
    bool bInEvTable = false;

    void f_note(uint64_t iLeft, std::string_view sWhat)
    {
        bShortened = true;
        sBody += "... ";
        sBody += f_format_grouped(static_cast<long long>(iLeft));
        sBody += " more ";
        sBody += sWhat;
        sBody += " left out (Save Full Details... writes them)\r\n";
    }

    // sLine in pieces of at most the width, each broken after a blank where there is one; after
    // the allowed pieces the rest is counted in blank-separated entries.
    void f_wrapped(std::string_view sLine, std::string_view sWhat)
    {
        size_t iPieces = 0;
        while (sLine.size() > limits.iWidth) {
            if (iPieces + 1 >= limits.iLinesPerEntry) {
                const std::string_view sRest = sLine;
                uint64_t iEntries = 0;
                bool bInWord = false;
                for (const char c : sRest) {
                    const bool bBlank = c == ' ' || c == '\t';
                    iEntries += !bBlank && !bInWord ? 1 : 0;
                    bInWord = !bBlank;
                }
                f_note(iEntries, sWhat);
                return;
            }
            size_t iCut = sLine.find_last_of(' ', limits.iWidth - 1);
            iCut = iCut == std::string_view::npos || iCut == 0 ? limits.iWidth : iCut + 1;
            std::string_view sPiece = sLine.substr(0, iCut);
            while (!sPiece.empty() && sPiece.back() == ' ') {
                sPiece.remove_suffix(1);
            }
            sBody += sPiece;
            sBody += "\r\n";
            sLine.remove_prefix(iCut);
            ++iPieces;
        }
        sBody += sLine;
        sBody += "\r\n";
    }
};

} // namespace

DetailsView f_details_view(std::string_view sFull, const DetailsViewLimits& limits)
{
    ViewWriter writer(limits);
    const size_t iBytes = sFull.size();
    const std::string_view sWhole = sFull;
    // Lines end with "\r\n"; a last line without one is a line all the same.
    while (!sFull.empty()) {
        const size_t iEnd = sFull.find('\n');
        std::string_view sLine = sFull.substr(0, iEnd);
        if (!sLine.empty() && sLine.back() == '\r') {
            sLine.remove_suffix(1);
        }
        writer.f_line(sLine);
        sFull.remove_prefix(iEnd == std::string_view::npos ? sFull.size() : iEnd + 1);
    }
    writer.f_end_list();
    // A text whose last line has no line end keeps it so.
    if (iBytes > 0 && sWhole.back() != '\n' && writer.sBody.ends_with("\r\n")) {
        writer.sBody.resize(writer.sBody.size() - 2);
    }
    DetailsView view;
    view.bShortened = writer.bShortened;
    if (!view.bShortened) {
        view.sText = std::move(writer.sBody);
        return view;
    }
    // What the whole account holds, before the parts of it, in lines within the width.
    view.sText = "Shortened for the screen: Save Full Details... writes the whole account ("
        + f_format_grouped(static_cast<long long>(iBytes)) + " bytes).\r\nIt holds ";
    if (writer.iComponents > 0 || writer.iChoices > 0) {
        view.sText += f_format_grouped(static_cast<long long>(writer.iComponents)) + " components with "
            + f_format_grouped(static_cast<long long>(writer.iPairs)) + " pairs and the E+V indices of "
            + f_format_grouped(static_cast<long long>(writer.iChoices)) + " choices";
    } else {
        view.sText += f_format_grouped(static_cast<long long>(writer.iViolations)) + " mutual pairs";
    }
    view.sText += ".\r\n\r\n";
    view.sText += writer.sBody;
    return view;
}

} // namespace varnexa
