// What the reader process sends its parent: the cells of the columns read, then either the end or
// the reason it could not read the file. The parent decodes it as untrusted input: every length,
// row, column and count is checked, and anything out of bounds ends the import as damaged.
#pragma once

#include "workbook/WorkbookReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnexa::protocol {

// Records, each a tag byte and little-endian fields:
//   'C' row (u32, from 0) column (u16, below kMaxWorkbookColumns) length (u32) text: one cell;
//   'N' length (u32) text: a note for the user on what was read (at most one);
//   'E' length (u32) text: the reader's reason for stopping, then the end;
//   'D': every cell sent, the end.
constexpr uint32_t kMaxCellBytes = 1U << 20;   // far beyond any spreadsheet's cell
// What the parent keeps for one workbook: the texts, ten bytes of each cell record and the room
// of the columns a row is widened by beyond E.
constexpr uint64_t kMaxTotalBytes = 256ULL << 20;
constexpr uint32_t kMaxReasonBytes = 1024;

void f_put_cell(std::string& sOut, uint32_t iRow, uint16_t iColumn, std::string_view sText);
void f_put_reason(std::string& sOut, std::string_view sReason);
void f_put_done(std::string& sOut);
void f_put_note(std::string& sOut, std::string_view sNote);

// The parent's side: fed the bytes as they arrive, keeps the rows and says when it is over.
class Decoder
{
public:
    enum class State
    {
        Reading, // more is expected
        Done,    // every cell came and the reader said so
        Stopped, // the reader gave its reason (sReason)
        Damaged, // what came breaks the protocol or its bounds
    };

    // Takes the next bytes; returns the state after them.
    State f_feed(std::string_view sBytes);
    State f_state() const { return state; }
    const std::string& f_reason() const { return sReason; }
    const std::string& f_note() const { return sNote; }
    FileCellSource::RowMap& f_rows() { return mapRows; }

private:
    State state = State::Reading;
    std::string sPending;
    std::string sReason;
    std::string sNote;
    bool bNoted = false;
    uint64_t iTotal = 0;
    FileCellSource::RowMap mapRows;
};

} // namespace varnexa::protocol
