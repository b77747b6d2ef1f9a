// Reading a workbook in this process, with the format readers.
#include "workbook/ReaderParts.h"

#include <new>

namespace varnexa {

void FileCellSource::f_open_workbook(const std::string& sPath)
{
    f_mutable_rows().clear();
    f_mutable_note().clear();
    const WorkbookFormat format = f_detect(sPath);
    if (format == WorkbookFormat::None) {
        throw WorkbookError("the file is not a workbook (.xlsx, .xlsm, .ods or .xls) nor a Stata file (.dta)");
    }
    if (format == WorkbookFormat::Dta) {
        f_mutable_rows() = reader::f_read_dta(sPath);
        return;
    }
    if (format == WorkbookFormat::Xls) {
        f_mutable_rows() = reader::f_read_xls(sPath, f_mutable_note());
        return;
    }
    try {
        f_mutable_rows() = format == WorkbookFormat::Xlsx ? reader::f_read_xlsx(sPath) : reader::f_read_ods(sPath);
    } catch (const WorkbookError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw WorkbookError(std::string("the file is damaged (") + e.what() + ")");
    }
}

} // namespace varnexa
