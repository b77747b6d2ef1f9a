#include "load/WindowLoading.h"

#include "core/PriceQuantityScanner.h"
#include "workbook/IsolatedReader.h"

namespace varnexa {

TextLoad f_load_window_text(std::string_view sText, UserTable& table, const RunSink& fnRuns)
{
    TextLoad load;
    if (f_text_is_goods(sText)) {
        const GoodsScanOutcome goods = f_scan_goods_into(sText, 0, table);
        load.iGoods = goods.iGoods;
        load.bHeaderSkipped = true; // the header that named the goods
        if (goods.bError) {
            load.sError = goods.sMessage;
            load.iLine = goods.iLine;
            load.iColumn = goods.iColumn;
        }
        return load;
    }
    const ScanOutcome outcome =
        f_scan_matrix_runs(sText, [&](const std::string& userId, const Selection* pRows, size_t iCount) {
            table.f_append_run(table.f_end(), userId, pRows, iCount);
            fnRuns(userId, pRows, iCount);
        });
    load.bHeaderSkipped = outcome.bHeaderSkipped;
    if (outcome.bSyntaxError) {
        load.sError = f_scan_error_message(outcome);
        load.iLine = outcome.iLine;
        load.iColumn = outcome.iColumn;
    }
    return load;
}

bool f_import_workbook_file(const std::string& sPath, UserTable& table, ImportSink& sink)
{
    // The source keeps the format it finds, so the import does not look at the file again.
    IsolatedCellSource source; // reads the cells in a process of its own
    WorkbookFormat format = WorkbookFormat::None;
    try {
        format = source.f_detect(sPath);
    } catch (const WorkbookError&) {
        format = WorkbookFormat::Xlsx; // damaged: the import says why
    }
    if (format == WorkbookFormat::None) {
        return false;
    }
    WorkbookImport(source, sPath, table, sink);
    return true;
}

} // namespace varnexa
