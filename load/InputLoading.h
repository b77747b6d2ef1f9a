// Loading the inputs of every front end: a text matrix read through the scanner, or a workbook
// read through the reader process, into a user table; several inputs kept apart, or pooled. The
// outcome is structured (what was said, and where an error stands) so that each front end words
// it for itself: the tool as "varnexa-cli: ..." lines, the packages as warnings and errors.
#pragma once

#include "core/MatrixScanner.h"
#include "core/UserTable.h"
#include "workbook/ChosenColumns.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace varnexa {

// The size of one read of a stream.
inline constexpr size_t kChunk = size_t{1} << 16;

// One thing the loading tells. sText names the input ("data.txt:3: Syntax error in line 3",
// "cannot read data.txt: No such file or directory") but not the program.
struct LoadMessage
{
    enum class Kind {
        Note,    // nothing lost: a header line skipped
        Warning, // the load goes on: rows of a workbook left unread, an id in two files
        Error    // the load stopped; the rows before it stay in the table
    };
    Kind kind = Kind::Error;
    std::string sText;
    int iLine = 0;   // a text's 1-based line at fault, 0 when none
    int iColumn = 0; // its 1-based field, 0 when the line as a whole (or no line) is at fault
};

// What loading gave besides the table: its messages in the order they arose.
struct LoadOutcome
{
    std::vector<LoadMessage> vMessages;
    bool bFailed = false; // set by an error, or by a workbook that yields no row (its warning says so)

    bool f_ok() const;
    // The error that stopped the load, or nullptr.
    const LoadMessage* f_error() const;
    void f_add(LoadMessage::Kind kind, std::string sText, int iLine = 0, int iColumn = 0);
    void f_append(const LoadOutcome& other);
};

// Loads one input, opened once: a regular file whose first bytes are a workbook's goes to the
// workbook reader, every other input (a pipe is never a workbook) is scanned as text; "-" reads
// in. iJobs bounds the threads of the scan (0: as many as this process may run on). iGoods
// (--goods K) reads text as headerless rows of the general form; a text whose first line names
// prices and quantities is of the general form without it (load/GoodsLoading.h). A folder, a
// missing file or an unreadable one is an error "cannot read NAME: reason".
// pColumns (--columns) reads a workbook's or Stata file's five columns by the names of its first
// row (workbook/ChosenColumns.h); a text input is then refused, its columns being its own.
LoadOutcome f_load_file(const std::string& sName, std::istream& in, UserTable& table, unsigned iJobs, size_t iGoods = 0,
                        const ColumnNames* pColumns = nullptr);

// f_load_file with a text of five columns handed to fnRuns as the scanner gives it (runs of one
// user's consecutive rows, in input order) instead of filling the table; a workbook and the
// general form fill the table as there.
LoadOutcome f_load_file_runs(const std::string& sName, std::istream& in, const RunSink& fnRuns, UserTable& table,
                             unsigned iJobs);

// One input file's users, kept apart so that the same id in two files can be told.
struct LoadedFile
{
    std::string sName;
    UserTable table;
};

// Loads every input into a table of its own, scanning on up to iJobs threads (0: every core),
// until the first that fails.
LoadOutcome f_load_files(const std::vector<std::string>& vNames, std::istream& in, std::vector<LoadedFile>& vLoaded,
                         unsigned iJobs = 0, size_t iGoods = 0, const ColumnNames* pColumns = nullptr);

// A warning for every user id found in more than one file, since pooling them is rarely meant
// (the first ten named, the rest counted).
std::vector<LoadMessage> f_shared_id_warnings(const std::vector<LoadedFile>& vLoaded);

// For what works on budget lines (recover, the power commands): "NAME: <sWhat> needs two goods;
// this data has K" for an input of prices and quantities of other than two goods (two goods are
// their budget lines); empty otherwise.
std::string f_two_goods_problem(const std::vector<LoadedFile>& vLoaded, const std::string& sWhat);

// Every file's users in one table, a shared id's choices in the files' order. Tables of prices and
// quantities are pooled good by good by the goods' names, whatever their columns' order; files
// whose goods differ are refused, naming them and their goods (sRefusal set, the table empty).
UserTable f_pooled(const std::vector<LoadedFile>& vLoaded, std::string& sRefusal);

// Second's users with their goods in first's order by name, for inputs compared rather than
// pooled (compare's two treatments); refused as f_pooled refuses goods that differ.
UserTable f_in_goods_order(const LoadedFile& first, const LoadedFile& second, std::string& sRefusal);

} // namespace varnexa
