#include "workbook/WorkbookImport.h"

#include "core/MatrixScanner.h"
#include "core/NumberText.h"
#include "core/PriceQuantityScanner.h"

#include <cmath>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace varnexa {

double f_read_cell_number(const std::string& sText)
{
    return f_read_lf(sText).value_or(0.0);
}

std::string f_column_letters(int iColumn)
{
    std::string s;
    for (int i = iColumn + 1; i > 0; i = (i - 1) / 26) {
        s.insert(s.begin(), static_cast<char>('A' + (i - 1) % 26));
    }
    return s;
}

bool CellSource::f_has_cells_below(int iRow, int iColumns)
{
    for (int iColumn = 0; iColumn < iColumns; ++iColumn) {
        if (!f_cell_text_at(iColumn, iRow + 1).empty()) {
            return true;
        }
    }
    return false;
}

namespace {

// A cell's name in messages, by the column the file itself has there.
std::string f_cell_name(CellSource& source, int iColumn, int iRow)
{
    std::string s = source.f_column_name(iColumn);
    f_append_int(s, iRow);
    return s;
}

std::string f_cell_name(CellSource& source, char cColumn, int iRow)
{
    return f_cell_name(source, cColumn - 'A', iRow);
}

// Whether sText, blanks around it apart, is one decimal number (dValue).
bool f_whole_number(const std::string& sText, double& dValue)
{
    const size_t iFirst = sText.find_first_not_of(" \t\r\n");
    const size_t iLast = sText.find_last_not_of(" \t\r\n");
    if (iFirst == std::string::npos) {
        return false;
    }
    const char* pEnd = sText.data() + iLast + 1;
    return f_scan_decimal(sText.data() + iFirst, pEnd, dValue) == pEnd;
}

// Row 1's cells from A up to the first empty one, as the fields of a header. A cell beyond E that
// cannot be read ends the fields there, why kept in deferred: only the general form needs that cell.
std::vector<std::string> f_first_row(CellSource& source, std::optional<WorkbookError>& deferred)
{
    std::vector<std::string> vTexts;
    for (int iColumn = 0; iColumn < kMaxSheetColumns; ++iColumn) {
        std::string sText;
        if (iColumn < 5) {
            sText = source.f_cell_text_at(iColumn, 1);
        } else {
            try {
                sText = source.f_cell_text_at(iColumn, 1);
            } catch (const WorkbookError& e) {
                deferred = e;
                break;
            }
        }
        if (sText.empty()) {
            break;
        }
        vTexts.push_back(std::move(sText));
    }
    return vTexts;
}

// The rows below a header of prices and quantities; throws WorkbookError at a refused row (the
// rows before it are in the table). The count of rows read; sStopped as for the five columns.
long long f_import_goods(CellSource& source, const GoodsLayout& layout, UserTable& table, ImportSink& sink,
                         std::string& sStopped)
{
    const size_t K = layout.iGoods;
    std::vector<double> vPrice(K), vQuantity(K);
    long long iCount = 0;
    for (int iRow = 2;; ++iRow) {
        const std::string sIdText = source.f_cell_text_at(0, iRow);
        if (sIdText.empty()) {
            bool bAnyText = false;
            for (size_t f = 1; f <= 2 * K && !bAnyText; ++f) {
                bAnyText = !source.f_cell_text_at(static_cast<int>(f), iRow).empty();
            }
            if (bAnyText || source.f_has_cells_below(iRow, static_cast<int>(1 + 2 * K))) {
                sStopped = "Read " + f_format_int(iCount) + " rows; reading stopped at the empty cell "
                    + f_cell_name(source, 0, iRow) + " though the sheet holds more data below";
            }
            return iCount;
        }
        for (size_t g = 0; g < K; ++g) {
            for (const bool bPrice : {true, false}) {
                const int iColumn = static_cast<int>(bPrice ? layout.vPriceAt[g] : layout.vQuantityAt[g]);
                const std::string sText = source.f_cell_text_at(iColumn, iRow);
                const std::string sCell = f_cell_name(source, iColumn, iRow);
                double d = 0.0;
                if (sText.empty()) {
                    throw WorkbookError("Too few fields in row " + f_format_int(iRow) + ": cell " + sCell
                                        + " is empty");
                }
                if (!f_whole_number(sText, d)) {
                    throw WorkbookError("Not a number in cell " + sCell);
                }
                if (!std::isfinite(d)) {
                    throw WorkbookError("Number out of range in cell " + sCell);
                }
                if (bPrice && !(d > 0.0)) {
                    throw WorkbookError("Price not positive in cell " + sCell);
                }
                if (!bPrice && d < 0.0) {
                    throw WorkbookError("Negative quantity in cell " + sCell);
                }
                (bPrice ? vPrice : vQuantity)[g] = d + 0.0; // -0 reads as 0
            }
        }
        double dCost = 0.0;
        for (size_t g = 0; g < K; ++g) {
            dCost += vPrice[g] * vQuantity[g];
        }
        if (dCost == 0.0) {
            throw WorkbookError("Bundle of zero cost in row " + f_format_int(iRow));
        }
        if (!std::isfinite(dCost)) {
            throw WorkbookError("Bundle cost out of range in row " + f_format_int(iRow));
        }
        // The id as the text form reads it: a number by its id text, anything else as written.
        std::string userId = sIdText;
        if (double dId = 0.0; f_whole_number(sIdText, dId)) {
            if (!std::isfinite(dId)) {
                throw WorkbookError("Number out of range in cell " + f_cell_name(source, 0, iRow));
            }
            userId = f_user_id_text(sIdText, dId);
        }
        table.f_append_goods(userId, vPrice.data(), vQuantity.data(), K);
        ++iCount;
        sink.f_row(iCount, userId, UserRecord::f_line_of(vPrice.data(), vQuantity.data(), K));
        if (iCount % 100 == 0) {
            sink.f_status("Loaded " + f_format_int(iCount));
        }
    }
}

} // namespace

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
        bool bHeader = false;
        std::string sStopped; // the warning when data lies beyond the first empty cell
        // A header of prices and quantities, by the text form's rules, one field per cell.
        std::optional<WorkbookError> deferred;
        const std::vector<std::string> vFirst = f_first_row(source, deferred);
        const GoodsHeader header = f_read_goods_header(std::vector<std::string_view>(vFirst.begin(), vFirst.end()));
        if (header.bGoods) {
            if (deferred) {
                throw *deferred;
            }
            if (!header.sError.empty()) {
                throw WorkbookError(header.sError + " in row 1");
            }
            bHeader = true;
            table.f_set_good_names(header.layout.vNames);
            iCount = f_import_goods(source, header.layout, table, sink, sStopped);
        }
        for (int iRow = 1; !header.bGoods; ++iRow) {
            double values[4] = {};
            bool bAnyNumber = false;
            char cEmpty = 0;
            bool bAnyText = false;
            std::string vTexts[5];
            for (char cColumn = 'A'; cColumn <= 'E'; ++cColumn) {
                vTexts[cColumn - 'A'] = source.f_cell_text(cColumn, iRow);
                if (vTexts[cColumn - 'A'].empty()) {
                    cEmpty = cColumn;
                    break;
                }
                bAnyText = true;
            }
            if (cEmpty != 0) {
                // Reading ends at the first empty cell; say so when data lies beyond it.
                if (bAnyText || source.f_has_cells_below(iRow, 5)) {
                    sStopped = "Read " + f_format_int(iCount) + " rows; reading stopped at the empty cell "
                        + f_cell_name(source, cEmpty, iRow) + " though the sheet holds more data below";
                }
                break;
            }
            const std::string& userId = vTexts[0];
            // A number beyond the largest double is refused where it stands, as a text file's is.
            auto f_refuse_out_of_range = [&](char cColumn) {
                throw WorkbookError("Number out of range in cell " + f_cell_name(source, cColumn, iRow));
            };
            if (double dId = 0.0; f_whole_number(userId, dId) && std::isinf(dId)) {
                f_refuse_out_of_range('A');
            }
            for (int k = 0; k < 4; ++k) {
                const std::optional<double> d = f_read_lf(vTexts[k + 1]);
                if (d && std::isinf(*d)) {
                    f_refuse_out_of_range(static_cast<char>('B' + k));
                }
                bAnyNumber = bAnyNumber || d.has_value();
                values[k] = d.value_or(0.0);
            }
            if (iRow == 1 && !bAnyNumber) {
                bHeader = true; // column titles, not a user's choice
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                if (values[k] < 0) {
                    throw WorkbookError("Negative value in row " + f_format_int(iRow) + ", column "
                                        + f_format_int(k + 2));
                }
            }
            const Selection sel{values[0], values[1], values[2], values[3]};
            table.f_append(userId, sel);
            ++iCount;
            sink.f_row(iCount, userId, sel);
            if (iCount % 100 == 0) {
                sink.f_status("Loaded " + f_format_int(iCount));
            }
        }
        sink.f_status(bHeader ? "Inport done; row 1 skipped as a header" : "Inport done"); // kept as written
        source.f_close_workbook();
        if (const std::string sNote = source.f_note(); !sNote.empty()) {
            sink.f_warning(sNote);
        }
        if (!sStopped.empty()) {
            sink.f_warning(sStopped);
        }
        if (iCount == 0) {
            sink.f_warning("No rows were read from " + sPath);
        }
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
