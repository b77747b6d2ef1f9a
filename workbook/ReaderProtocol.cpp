#include "workbook/ReaderProtocol.h"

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
            state = State::Done;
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
                state = State::Stopped;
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
            if (iRow >= static_cast<uint32_t>(reader::kMaxRows) || iColumn >= (iRow == 0 ? kMaxSheetColumns : kMaxWorkbookColumns)
                || iLen > kMaxCellBytes || iTotal + iLen + 10 > kMaxTotalBytes) {
                state = State::Damaged;
                break;
            }
            if (rest.size() < kHead + static_cast<size_t>(iLen)) {
                break;
            }
            // Widening a row beyond E costs the room of its new columns.
            const auto itRow = mapRows.find(static_cast<int>(iRow));
            const size_t iWidth = std::max<size_t>(itRow == mapRows.end() ? 0 : itRow->second.size(), 5);
            const uint64_t iRoom = iColumn >= iWidth ? (iColumn + 1 - iWidth) * sizeof(std::string) : 0;
            if (iTotal + iLen + 10 + iRoom > kMaxTotalBytes) {
                state = State::Damaged;
                break;
            }
            iTotal += iLen + 10 + iRoom;
            std::vector<std::string>& vRow =
                itRow == mapRows.end() ? mapRows[static_cast<int>(iRow)] : itRow->second;
            if (vRow.size() <= iColumn) {
                vRow.resize(std::max<size_t>(iColumn + 1, 5));
            }
            vRow[iColumn].assign(rest.substr(kHead, iLen));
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
        sPending.clear();
    }
    return state;
}

} // namespace varnexa::protocol
