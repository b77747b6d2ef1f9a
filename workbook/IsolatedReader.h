// A CellSource that reads the workbook in a separate process, varnexa-workbook-reader, so that a
// damaged or hostile file that crashes, hangs or exhausts a third-party reader ends the import
// with a message while the program and its data live on.
#pragma once

#include "workbook/WorkbookReader.h"

#include <string>

namespace varnexa {

// Where the reader process stands and its limits.
struct ReaderLimits
{
    unsigned long long iAddressSpace = 1ULL << 30; // bytes (not applied under AddressSanitizer)
    int iSeconds = 30;                             // CPU and wall clock, plus iSecondsPerMb
    int iSecondsPerMb = 1;
    std::string sProgram; // the reader program; empty: f_reader_program()
};

// The path of the reader program: beside the running executable, in the installed libexec folder
// beside its bin, else where the build made it.
// Empty when neither exists.
std::string f_reader_program();

class IsolatedCellSource : public RowCellSource
{
public:
    IsolatedCellSource() = default;
    explicit IsolatedCellSource(const ReaderLimits& lim)
        : limits(lim)
    {
    }
    // Detection stays in this process (it reads only the zip directory, with our own code);
    // the cells are read by the reader process.
    void f_open_workbook(const std::string& sPath) override;
    // When the reader stopped early, the rows it sent are read as far as they go, and the first
    // cell beyond them raises the reason.
    std::string f_cell_text_at(int iColumn, int iRow) override;

private:
    ReaderLimits limits;
    std::string sFailure; // why the reader stopped before the end; empty when it read all
};

} // namespace varnexa
