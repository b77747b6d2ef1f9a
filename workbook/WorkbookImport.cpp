#include "workbook/WorkbookImport.h"

#include "core/NumberText.h"

#include <new>

namespace varnexa {

double f_read_cell_number(const std::string& sText)
{
    return f_read_lf(sText).value_or(0.0);
}

bool WorkbookImport(CellSource& source, const std::string& sPath, UserTable& table, ImportSink& sink)
{
    if (!source.f_start()) {
        sink.f_message("Failed to invoke Excel\nPlease use the copy paste method instead");
        return false;
    }
    bool bOk = true;
    try {
        source.f_open_workbook(sPath);
        long long iCount = 0;
        for (int iRow = 1;; ++iRow) {
            std::string userId;
            double values[4] = {};
            bool bComplete = true;
            for (char cColumn = 'A'; cColumn <= 'E'; ++cColumn) {
                const std::string sText = source.f_cell_text(cColumn, iRow);
                if (sText.empty()) {
                    bComplete = false;
                    break;
                }
                if (cColumn == 'A') {
                    userId = sText;
                } else {
                    values[cColumn - 'B'] = f_read_cell_number(sText);
                }
            }
            if (!bComplete) {
                break;
            }
            const Selection sel{values[0], values[1], values[2], values[3]};
            table.f_append(userId, sel);
            ++iCount;
            sink.f_row(iCount, userId, sel);
            if (iCount % 100 == 0) {
                sink.f_status("Loaded " + f_format_int(iCount));
            }
        }
        sink.f_status("Inport done"); // kept as written
        source.f_close_workbook();
    } catch (const WorkbookError& e) {
        // The workbook could not be read to its end: say so, naming the file; the rows read so
        // far stay.
        sink.f_message("Could not read " + sPath + "\n" + e.what());
        bOk = false;
    } catch (const std::bad_alloc&) {
        sink.f_message("Could not read " + sPath + "\nOut of memory.");
        bOk = false;
    } catch (...) {
        sink.f_message("Unknown error while importing");
        bOk = false;
    }
    source.f_end();
    return bOk;
}

} // namespace varnexa
