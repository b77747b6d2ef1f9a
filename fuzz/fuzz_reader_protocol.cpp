// What the parent accepts from a reader process that writes anything, in pieces of any size:
// nothing out of bounds is kept, and the split never changes the outcome.
#include "workbook/ReaderParts.h"
#include "workbook/ReaderProtocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    using namespace varnexa;
    if (iSize == 0) {
        return 0;
    }
    const size_t iStep = pData[0] % 16 + 1;
    const std::string_view s(reinterpret_cast<const char*>(pData + 1), iSize - 1);
    protocol::Decoder whole, pieces;
    whole.f_feed(s);
    for (size_t at = 0; at < s.size(); at += iStep) {
        pieces.f_feed(s.substr(at, iStep));
    }
    if (whole.f_state() != pieces.f_state()) {
        std::abort();
    }
    for (const auto& [iRow, cells] : pieces.f_rows()) {
        if (iRow < 0 || iRow >= reader::kMaxRows
            || cells.size() > static_cast<size_t>(iRow == 0 ? kMaxSheetColumns : kMaxWorkbookColumns)) {
            std::abort();
        }
        for (const std::string& sCell : cells) {
            if (sCell.size() > protocol::kMaxCellBytes) {
                std::abort();
            }
        }
    }
    return 0;
}
