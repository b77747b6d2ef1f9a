// Stata data files (.dta, versions 104 to 119) through ReadStat: the variables' names as the first
// row, then one row per observation, the way a workbook's sheet reads.
#include "workbook/ReaderParts.h"

#include <readstat.h>

#include <charconv>
#include <memory>
#include <new>

namespace varnexa::reader {

namespace {

struct DtaRows
{
    FileCellSource::RowMap rows;
    ColumnBound bound;
    bool bOutOfMemory = false;
    std::string sError; // why the reading stopped, when a rule of ours stopped it
};

// A number as the shortest text that reads back as the value the file stores: a float as a float
// (0.1 stays 0.1, as Stata shows it), every other type as a double.
std::string f_number_text(readstat_value_t value)
{
    char buf[40];
    const auto [p, ec] = readstat_value_type(value) == READSTAT_TYPE_FLOAT
        ? std::to_chars(buf, buf + sizeof buf, readstat_float_value(value))
        : std::to_chars(buf, buf + sizeof buf, readstat_double_value(value));
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

int f_on_variable(int iIndex, readstat_variable_t* pVariable, const char*, void* pCtx)
{
    auto& dta = *static_cast<DtaRows*>(pCtx);
    if (static_cast<size_t>(iIndex) >= dta.bound.f_limit(0)) {
        return READSTAT_HANDLER_SKIP_VARIABLE;
    }
    try {
        const char* sName = readstat_variable_get_name(pVariable);
        f_cell_slot(dta.rows, 0, static_cast<size_t>(iIndex)) = sName ? sName : "";
    } catch (const std::bad_alloc&) {
        dta.bOutOfMemory = true;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int f_on_value(int iObservation, readstat_variable_t* pVariable, readstat_value_t value, void* pCtx)
{
    auto& dta = *static_cast<DtaRows*>(pCtx);
    try {
        dta.bound.f_first_row_read(dta.rows);
        const int iRow = iObservation + 1;
        const int iIndex = readstat_variable_get_index(pVariable);
        if (iRow >= kMaxRows) {
            throw WorkbookError("the file has more rows than a worksheet can hold (1,048,576)");
        }
        if (iIndex < 0 || static_cast<size_t>(iIndex) >= dta.bound.f_limit(iRow)
            || readstat_value_is_missing(value, pVariable)) {
            return READSTAT_HANDLER_OK; // a missing value is an empty cell
        }
        std::string sText = readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING
            ? std::string(readstat_string_value(value) ? readstat_string_value(value) : "")
            : f_number_text(value);
        if (!sText.empty()) {
            f_cell_slot(dta.rows, iRow, static_cast<size_t>(iIndex)) = std::move(sText);
        }
    } catch (const WorkbookError& e) {
        dta.sError = e.what();
        return READSTAT_HANDLER_ABORT;
    } catch (const std::bad_alloc&) {
        // No exception may cross ReadStat's C frames: the reason is kept and the parse stopped.
        dta.bOutOfMemory = true;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

} // namespace

FileCellSource::RowMap f_read_dta(const std::string& sPath)
{
    std::unique_ptr<readstat_parser_t, void (*)(readstat_parser_t*)> pParser(readstat_parser_init(),
                                                                             readstat_parser_free);
    if (!pParser) {
        throw std::bad_alloc();
    }
    DtaRows dta;
    readstat_set_variable_handler(pParser.get(), f_on_variable);
    readstat_set_value_handler(pParser.get(), f_on_value);
    const readstat_error_t rc = readstat_parse_dta(pParser.get(), sPath.c_str(), &dta);
    if (dta.bOutOfMemory || rc == READSTAT_ERROR_MALLOC) {
        throw std::bad_alloc();
    }
    if (!dta.sError.empty()) {
        throw WorkbookError(dta.sError);
    }
    if (rc != READSTAT_OK) {
        throw WorkbookError(std::string("the file is damaged (") + readstat_error_message(rc) + ")");
    }
    return std::move(dta.rows);
}

} // namespace varnexa::reader
