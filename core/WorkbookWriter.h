// The entry point of the workbook writer, a module of its own (libvarnexa-xlsx.so) that the
// results workbook loads when a workbook is asked for: the spreadsheet writer and the libraries
// it pulls in (compression, cryptography) would otherwise be loaded by every run of every program.
#pragma once

#include "core/CellTable.h"
#include "core/ResultsFile.h"

#include <string>
#include <vector>

namespace varnexa {

// What the module writes: the tidy rows with their ids already made valid UTF-8; or, with
// pTable, that table (its texts already valid UTF-8) in place of the rows.
struct WorkbookSheet
{
    const std::vector<TidyRow>* pRows = nullptr;
    const std::vector<std::string>* pUsers = nullptr;   // one per row
    const std::vector<std::string>* pSources = nullptr; // one per row, used with bSource
    bool bSource = false;
    ExtraMeasures extras; // their columns after today's
    const CellTable* pTable = nullptr;
    const char* pRelation = nullptr; // every row's relation, in a column after "confidence"; nullptr: no column
};

} // namespace varnexa

// Writes the sheet "results" into the workbook file pPath; 0, or the errno of the failure (-1 for
// one the writer does not explain). Built with the same compiler as its caller, from this tree.
extern "C" int varnexa_write_workbook(const char* pPath, const varnexa::WorkbookSheet* pSheet);
using VarnexaWriteWorkbook = decltype(&varnexa_write_workbook);
inline constexpr const char* kVarnexaWorkbookWriterSymbol = "varnexa_write_workbook";
inline constexpr const char* kVarnexaWorkbookWriterModule = "libvarnexa-xlsx.so";
