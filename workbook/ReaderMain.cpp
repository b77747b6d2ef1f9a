// varnexa-workbook-reader FILE: reads the columns the import uses of the workbook FILE and writes
// its cells to standard output in the reader protocol. Run by IsolatedCellSource with limits already set; it
// opens the file and loads what the readers need, then narrows what it may do further before it
// touches the file's content.
#include "workbook/ReaderParts.h"
#include "workbook/ReaderProtocol.h"
#include "workbook/ReaderSandbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

bool f_write_all(int fd, const std::string& s)
{
    size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = ::write(fd, s.data() + at, s.size() - at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace varnexa;
    if (argc != 2) {
        return 2;
    }
    std::string sOut;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        protocol::f_put_reason(sOut, std::strerror(errno));
        return f_write_all(1, sOut) ? 0 : 3;
    }
    reader::f_load_converters();
    // ReadStat turns a Stata file's time stamp into a time with mktime, which opens the system's
    // zone file, an open the sandbox forbids: a zone given by its rule needs no file.
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    sandbox::f_restrict(fd, argv[1]);
    try {
        FileCellSource source;
        source.f_open_workbook(argv[1]);
        for (const auto& [iRow, cells] : source.f_rows()) {
            for (size_t c = 0; c < cells.size(); ++c) {
                if (!cells[c].empty()) {
                    protocol::f_put_cell(sOut, static_cast<uint32_t>(iRow), static_cast<uint16_t>(c), cells[c]);
                }
            }
            if (sOut.size() > (1U << 16)) {
                if (!f_write_all(1, sOut)) {
                    return 3;
                }
                sOut.clear();
            }
        }
        if (!source.f_note().empty()) {
            protocol::f_put_note(sOut, source.f_note());
        }
        protocol::f_put_done(sOut);
    } catch (const WorkbookError& e) {
        protocol::f_put_reason(sOut, e.what());
    } catch (const std::bad_alloc&) {
        protocol::f_put_reason(sOut, "the reader stopped: the file is damaged or too large");
    } catch (const std::exception& e) {
        protocol::f_put_reason(sOut, std::string("the file is damaged (") + e.what() + ")");
    }
    return f_write_all(1, sOut) ? 0 : 3;
}
