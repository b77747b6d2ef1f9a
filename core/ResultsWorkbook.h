// The tidy results table as an Excel workbook (.xlsx): one sheet, a header row, numbers as
// numbers, so a spreadsheet or a statistics package reads them without parsing texts.
#pragma once

#include "core/CellTable.h"
#include "core/FileSave.h"
#include "core/ResultsFile.h"

#include <string>
#include <vector>

namespace varnexa {

// The most data rows one sheet holds (the format's 1048576 rows less the header).
inline constexpr size_t kWorkbookMaxRows = 1048575;

// The workbook's bytes: sheet "results" with the columns of f_tidy_text ("source" first with
// bSource), E+V left empty where it is missing, ids as texts (bytes that are not UTF-8 read as
// Latin-1). sPathForMessages is the file the bytes are meant for, named in failure texts, which
// are the results file's. Too many rows, or an id longer than a cell holds, is refused.
// The extra measures asked add their columns as f_tidy_text does (texts as texts, numbers as
// numbers, a missing value an empty cell), and a relation named its column as f_tidy_text does.
SaveOutcome f_results_workbook_bytes(const std::vector<TidyRow>& vRows, bool bSource,
                                     const std::string& sPathForMessages, std::string& sBytes,
                                     ExtraMeasures extras = {}, const std::string& sRelation = {});

// The workbook's bytes for any command's table: sheet "results", the columns as named, text
// cells as texts (made UTF-8 as ids are), number cells as numbers. Refused as above.
SaveOutcome f_table_workbook_bytes(const CellTable& table, const std::string& sPathForMessages, std::string& sBytes);

// Writes the workbook to sPath by the rules of f_save_text_file: a temporary file beside the
// target renamed over it, the old file's permissions kept, links followed, devices written into.
SaveOutcome f_save_results_workbook(const std::string& sPath, const std::vector<TidyRow>& vRows, bool bSource,
                                    ExtraMeasures extras = {}, const std::string& sRelation = {});

} // namespace varnexa
