#include "workbook/ReaderProtocol.h"

#include "core/NumberText.h"
#include "workbook/ReaderParts.h"

#include <algorithm>

namespace varnexa::protocol {

namespace {

void f_put_u32(std::string& sOut, uint32_t i)
{
    for (int k = 0; k < 4; ++k) {
        sOut.push_back(static_cast<char>((i >> (8 * k)) & 0xFF));
    }
}

uint32_t f_get_u32(std::string_view s, size_t at)
{
    uint32_t i = 0;
    for (size_t k = 0; k < 4; ++k) {
        i |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + k])) << (8 * k);
    }
    return i;
}

} // namespace

uint64_t f_text_bytes(size_t iLength)
{
    static const size_t iInline = std::string().capacity();
    return iLength > iInline ? f_heap_block(iLength + 1) : 0;
}

std::string f_too_large_reason(uint64_t iCells, uint64_t iBytes)
{
    constexpr uint64_t kMb = 1ULL << 20;
    return "the sheet is too large: its " + f_format_int(static_cast<long long>(iCells)) + " cells would take "
        + f_format_int(static_cast<long long>((iBytes + kMb - 1) / kMb)) + " MB, more than the "
        + f_format_int(static_cast<long long>(kMaxTotalBytes / kMb)) + " MB a workbook may take";
}

void f_put_cell(std::string& sOut, uint32_t iRow, uint16_t iColumn, std::string_view sText)
{
    sOut.push_back('C');
    f_put_u32(sOut, iRow);
    sOut.push_back(static_cast<char>(iColumn & 0xFF));
    sOut.push_back(static_cast<char>(iColumn >> 8));
    f_put_u32(sOut, static_cast<uint32_t>(sText.size()));
    sOut.append(sText);
}

void f_put_reason(std::string& sOut, std::string_view sReason)
{
    sReason = sReason.substr(0, kMaxReasonBytes);
    sOut.push_back('E');
    f_put_u32(sOut, static_cast<uint32_t>(sReason.size()));
    sOut.append(sReason);
}

void f_put_done(std::string& sOut)
{
    sOut.push_back('D');
}

void f_put_note(std::string& sOut, std::string_view sNote)
{
    sNote = sNote.substr(0, kMaxReasonBytes);
    sOut.push_back('N');
    f_put_u32(sOut, static_cast<uint32_t>(sNote.size()));
    sOut.append(sNote);
}

Decoder::State Decoder::f_feed(std::string_view sBytes)
{
    if (state != State::Reading) {
        // Nothing may follow the end.
        if (!sBytes.empty()) {
            state = State::Damaged;
        }
        return state;
    }
    sPending.append(sBytes);
    size_t iUsed = 0;
    std::string_view s = sPending;
    while (state == State::Reading && iUsed < s.size()) {
        const std::string_view rest = s.substr(iUsed);
        const char cTag = rest[0];
        if (cTag == 'D') {
            state = bOver ? State::TooLarge : State::Done;
            iUsed += 1;
        } else if (cTag == 'E' || cTag == 'N') {
            if (rest.size() < 5) {
                break;
            }
            const uint32_t iLen = f_get_u32(rest, 1);
            if (iLen > kMaxReasonBytes || (cTag == 'N' && bNoted)) {
                state = State::Damaged;
                break;
            }
            if (rest.size() < 5 + static_cast<size_t>(iLen)) {
                break;
            }
            if (cTag == 'E') {
                sReason.assign(rest.substr(5, iLen));
                state = bOver ? State::TooLarge : State::Stopped;
            } else {
                sNote.assign(rest.substr(5, iLen));
                bNoted = true;
            }
            iUsed += 5 + iLen;
        } else if (cTag == 'C') {
            constexpr size_t kHead = 11;
            if (rest.size() < kHead) {
                break;
            }
            const uint32_t iRow = f_get_u32(rest, 1);
            const auto iColumn = static_cast<uint16_t>(
                static_cast<unsigned char>(rest[5]) | static_cast<unsigned>(static_cast<unsigned char>(rest[6])) << 8);
            const uint32_t iLen = f_get_u32(rest, 7);
            if (iRow >= static_cast<uint32_t>(reader::kMaxRows)
                || iColumn >= (iRow == 0 ? kMaxSheetColumns : kMaxWorkbookColumns) || iLen > kMaxCellBytes) {
                state = State::Damaged;
                break;
            }
            if (rest.size() < kHead + static_cast<size_t>(iLen)) {
                break;
            }
            f_take_cell(static_cast<int>(iRow), iColumn, rest.substr(kHead, iLen));
            iUsed += kHead + iLen;
        } else {
            state = State::Damaged;
        }
    }
    if (state == State::Reading) {
        sPending.erase(0, iUsed);
    } else if (iUsed < s.size() && state != State::Damaged) {
        state = State::Damaged; // bytes after the end
    }
    if (state != State::Reading) {
        std::string().swap(sPending);
    }
    if (state == State::TooLarge) {
        f_count_over_row();
        sReason = f_too_large_reason(iCells, iHeld);
    }
    return state;
}

void Decoder::f_take_cell(int iRow, size_t iColumn, std::string_view sText)
{
    ++iCells;
    if (iRow > 0 && iWidth == 0) {
        // The readers send no row wider than the first: a later row gets its slots at once, so
        // that none is left with the spare room of a doubled vector.
        const auto itFirst = mapRows.find(0);
        iWidth = std::clamp<size_t>(itFirst == mapRows.end() ? 0 : itFirst->second.size(), 5, kMaxWorkbookColumns);
    }
    // The slots a row with iHave of them needs for this cell.
    auto f_slots = [&](size_t iHave) {
        return iColumn < iHave ? iHave : std::max({iColumn + 1, 2 * iHave, iRow == 0 ? size_t{5} : iWidth});
    };
    if (!bOver) {
        const auto it = mapRows.find(iRow);
        const bool bNew = it == mapRows.end();
        const size_t iHave = bNew ? 0 : it->second.capacity();
        const size_t iSlots = f_slots(iHave);
        const uint64_t iOld = bNew || iColumn >= it->second.size() ? 0 : f_text_bytes(it->second[iColumn].capacity());
        const uint64_t iNew =
            iHeld - iOld + f_text_bytes(sText.size()) + f_row_bytes(iSlots) - (bNew ? 0 : f_row_bytes(iHave));
        if (iNew <= kMaxTotalBytes) {
            std::vector<std::string>& vRow =
                bNew ? mapRows.emplace_hint(it, iRow, std::vector<std::string>())->second : it->second;
            vRow.reserve(iSlots);
            if (vRow.size() <= iColumn) {
                vRow.resize(iColumn + 1);
            }
            vRow[iColumn] = std::string(sText);
            iHeld = iNew;
            return;
        }
        // From here on the cells are only counted, each row as it would be kept.
        bOver = true;
        iOverRow = iRow;
        iOverSlots = iHave;
        iOverCounted = bNew ? 0 : f_row_bytes(iHave);
    }
    if (iRow != iOverRow) {
        f_count_over_row();
        iOverRow = iRow;
        iOverSlots = 0;
        iOverCounted = 0;
    }
    iOverSlots = f_slots(iOverSlots);
    iHeld += f_text_bytes(sText.size());
}

void Decoder::f_count_over_row()
{
    if (iOverRow >= 0) {
        iHeld += f_row_bytes(iOverSlots) - iOverCounted;
        iOverCounted = f_row_bytes(iOverSlots);
    }
}

} // namespace varnexa::protocol
