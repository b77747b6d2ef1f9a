// What the reader process sends its parent: the cells of the columns read, then either the end or
// the reason it could not read the file. The parent decodes it as untrusted input: every length,
// row, column and count is checked, and anything out of bounds ends the import as damaged.
#pragma once

#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnexa::protocol {

// Records, each a tag byte and little-endian fields:
//   'C' row (u32, from 0) column (u16, below kMaxSheetColumns in row 0, else below
//       kMaxWorkbookColumns) length (u32) text: one cell;
//   'N' length (u32) text: a note for the user on what was read (at most one);
//   'E' length (u32) text: the reader's reason for stopping, then the end;
//   'D': every cell sent, the end.
constexpr uint32_t kMaxCellBytes = 1U << 20; // far beyond any spreadsheet's cell
// The most memory the rows of one workbook may take, in the parent as in the reader: counted as
// they are really held (f_row_bytes, f_text_bytes), not by the bytes sent.
constexpr uint64_t kMaxTotalBytes = 256ULL << 20;
constexpr uint32_t kMaxReasonBytes = 1024;

// What rows of cells really take, as the C library's allocator hands memory out (checked against
// a counting allocator in tests/workbook/ReaderMemoryTest.cpp): a block is what was asked plus an
// 8-byte header, rounded up to 16 and at least 32 bytes.
constexpr uint64_t f_heap_block(uint64_t iBytes)
{
    return iBytes == 0 ? 0 : std::max<uint64_t>(32, (iBytes + 8 + 15) & ~uint64_t{15});
}
// A row of iSlots cells: its map node and its slots, sizeof(std::string) each whether or not the
// cell holds text.
constexpr uint64_t f_row_bytes(uint64_t iSlots)
{
    return f_heap_block(4 * sizeof(void*) + sizeof(FileCellSource::RowMap::value_type))
        + f_heap_block(iSlots * sizeof(std::string));
}
// A cell's text beyond its slot: none up to the string's own room (15 bytes), else a block.
uint64_t f_text_bytes(size_t iLength);
// Why a workbook is not read when its rows would take more than kMaxTotalBytes: "the sheet is
// too large: its %d cells would take %d MB, more than the 256 MB a workbook may take".
std::string f_too_large_reason(uint64_t iCells, uint64_t iBytes);

void f_put_cell(std::string& sOut, uint32_t iRow, uint16_t iColumn, std::string_view sText);
void f_put_reason(std::string& sOut, std::string_view sReason);
void f_put_done(std::string& sOut);
void f_put_note(std::string& sOut, std::string_view sNote);

// The parent's side: fed the bytes as they arrive, keeps the rows and says when it is over.
class Decoder
{
public:
    enum class State {
        Reading,  // more is expected
        Done,     // every cell came and the reader said so
        Stopped,  // the reader gave its reason (sReason)
        Damaged,  // what came breaks the protocol or its bounds
        TooLarge, // the rows would take more than kMaxTotalBytes: the rows up to there are kept, the
                  // rest counted to the end, and sReason says how large the sheet is
    };

    // Takes the next bytes; returns the state after them.
    State f_feed(std::string_view sBytes);
    // The memory the rows kept take by the count above (f_row_bytes, f_text_bytes).
    uint64_t f_held() const { return iHeld; }
    State f_state() const { return state; }
    const std::string& f_reason() const { return sReason; }
    const std::string& f_note() const { return sNote; }
    FileCellSource::RowMap& f_rows() { return mapRows; }

private:
    // Keeps one cell, or past the bound counts it as it would be kept.
    void f_take_cell(int iRow, size_t iColumn, std::string_view sText);
    void f_count_over_row(); // adds what the row counted last takes beyond what is counted of it
    State state = State::Reading;
    std::string sPending;
    std::string sReason;
    std::string sNote;
    bool bNoted = false;
    uint64_t iHeld = 0;  // the rows' memory, kept or, once bOver, counted
    uint64_t iCells = 0; // cells sent
    bool bOver = false;
    size_t iWidth = 0;     // the slots a row after the first is given at once; 0 until known
    int iOverRow = -1;     // once bOver: the row being counted, the slots it would have and the
    size_t iOverSlots = 0; // memory counted of it so far
    uint64_t iOverCounted = 0;
    FileCellSource::RowMap mapRows;
};

} // namespace varnexa::protocol
