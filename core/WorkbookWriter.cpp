// The workbook writer module: the only code that calls the spreadsheet writer library.
#include "core/WorkbookWriter.h"

#include <xlsxwriter.h>

#include <cerrno>

namespace {

int f_errno_of(lxw_error e, int iErrno)
{
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED) {
        return ENOMEM;
    }
    return iErrno != 0 ? iErrno : -1;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int varnexa_write_workbook(const char* pPath,
                                                                             const varnexa::WorkbookSheet* pSheet)
{
    using varnexa::kTidyColumns;
    static const std::vector<varnexa::TidyRow> vNone;
    const std::vector<varnexa::TidyRow>& vRows = pSheet->pTable ? vNone : *pSheet->pRows;
    const bool bSource = pSheet->bSource;
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* pBook = workbook_new_opt(pPath, &options);
    if (!pBook) {
        return ENOMEM;
    }
    lxw_worksheet* pWorksheet = workbook_add_worksheet(pBook, "results");
    if (!pWorksheet) {
        workbook_close(pBook);
        return ENOMEM;
    }
    lxw_error e = LXW_NO_ERROR;
    auto f_keep = [&e](lxw_error next) {
        if (e == LXW_NO_ERROR) {
            e = next;
        }
    };
    if (const varnexa::CellTable* pTable = pSheet->pTable) {
        for (size_t c = 0; c < pTable->vColumns.size(); ++c) {
            f_keep(
                worksheet_write_string(pWorksheet, 0, static_cast<lxw_col_t>(c), pTable->vColumns[c].c_str(), nullptr));
        }
        for (size_t r = 0; r < pTable->vRows.size() && e == LXW_NO_ERROR; ++r) {
            const auto iRow = static_cast<lxw_row_t>(r + 1);
            for (size_t c = 0; c < pTable->vRows[r].size(); ++c) {
                const varnexa::TableCell& cell = pTable->vRows[r][c];
                const auto iCol = static_cast<lxw_col_t>(c);
                f_keep(cell.bNumber ? worksheet_write_number(pWorksheet, iRow, iCol, cell.d, nullptr)
                                    : worksheet_write_string(pWorksheet, iRow, iCol, cell.sText.c_str(), nullptr));
            }
        }
    }
    const size_t iFirst = bSource ? 0 : 1;
    lxw_col_t iHeader = 0;
    for (size_t c = iFirst; !pSheet->pTable && c < kTidyColumns.size(); ++c) {
        f_keep(worksheet_write_string(pWorksheet, 0, iHeader++, std::string(kTidyColumns[c]).c_str(), nullptr));
        if (pSheet->pRelation && c == varnexa::kTidyRelationAfter) {
            f_keep(worksheet_write_string(pWorksheet, 0, iHeader++, std::string(varnexa::kTidyRelationColumn).c_str(),
                                          nullptr));
        }
        if (kTidyColumns[c] == "confidence" && pSheet->extras.f_symmetric()) {
            f_keep(worksheet_write_string(pWorksheet, 0, iHeader++, "symmetric", nullptr));
        }
    }
    for (const varnexa::ExtraColumn& column : varnexa::kExtraColumns) {
        if (!pSheet->pTable && pSheet->extras.f_has(column.sMeasure)) {
            f_keep(worksheet_write_string(pWorksheet, 0, iHeader++, std::string(column.sName).c_str(), nullptr));
        }
    }
    for (size_t r = 0; r < vRows.size() && e == LXW_NO_ERROR; ++r) {
        const varnexa::TidyRow& row = vRows[r];
        const auto iRow = static_cast<lxw_row_t>(r + 1);
        lxw_col_t iCol = 0;
        if (bSource) {
            f_keep(worksheet_write_string(pWorksheet, iRow, iCol++, (*pSheet->pSources)[r].c_str(), nullptr));
        }
        f_keep(worksheet_write_string(pWorksheet, iRow, iCol++, (*pSheet->pUsers)[r].c_str(), nullptr));
        f_keep(worksheet_write_string(pWorksheet, iRow, iCol++, row.sMode.c_str(), nullptr));
        f_keep(worksheet_write_number(pWorksheet, iRow, iCol++, row.dConfidence, nullptr));
        if (pSheet->pRelation) {
            f_keep(worksheet_write_string(pWorksheet, iRow, iCol++, pSheet->pRelation, nullptr));
        }
        if (pSheet->extras.f_symmetric()) {
            f_keep(worksheet_write_number(pWorksheet, iRow, iCol++, 1.0, nullptr));
        }
        f_keep(worksheet_write_number(pWorksheet, iRow, iCol++, row.measures.dE, nullptr));
        if (const auto ev = varnexa::f_tidy_ev(row.measures)) {
            f_keep(worksheet_write_number(pWorksheet, iRow, iCol, *ev, nullptr));
        }
        ++iCol; // a missing E+V is an empty cell
        f_keep(worksheet_write_number(pWorksheet, iRow, iCol++, row.measures.iEstimatedV, nullptr));
        f_keep(worksheet_write_number(pWorksheet, iRow, iCol++, row.measures.iViolations, nullptr));
        f_keep(worksheet_write_number(pWorksheet, iRow, iCol++, static_cast<double>(row.measures.iDataSize), nullptr));
        for (const varnexa::ExtraColumn& column : varnexa::kExtraColumns) {
            if (!pSheet->extras.f_has(column.sMeasure)) {
                continue;
            }
            const varnexa::ExtraCell cell = column.fnCell(row.measures);
            switch (cell.kind) {
            case varnexa::ExtraCell::Kind::Empty:
                break;
            case varnexa::ExtraCell::Kind::Number:
                f_keep(worksheet_write_number(pWorksheet, iRow, iCol, cell.dNumber, nullptr));
                break;
            case varnexa::ExtraCell::Kind::Count:
                f_keep(worksheet_write_number(pWorksheet, iRow, iCol, static_cast<double>(cell.iCount), nullptr));
                break;
            case varnexa::ExtraCell::Kind::Text:
                f_keep(worksheet_write_string(pWorksheet, iRow, iCol, cell.sText.c_str(), nullptr));
                break;
            }
            ++iCol;
        }
    }
    errno = 0;
    const lxw_error eClose = workbook_close(pBook); // frees the workbook in any case
    const int iErrno = errno;
    f_keep(eClose);
    return e == LXW_NO_ERROR ? 0 : f_errno_of(e, iErrno);
}
