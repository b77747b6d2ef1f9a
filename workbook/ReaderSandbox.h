// What the reader process allows itself once started: a seccomp filter keeping it to reading the
// workbook opened before it, memory, threads, writing its pipe and exiting.
#pragma once

#include <string>

namespace varnexa::sandbox {

// Installs the filter where the platform offers it; without it (another architecture, an old
// kernel, a sanitizer build whose runtime needs more) the process's limits still hold. Returns
// whether the filter is in force.
// Nothing is opened after it: the third-party readers open the workbook by its name, so an open
// of exactly sWorkbook for reading is answered in this process with a copy of fdWorkbook (opened
// before), and any other open ends the process as every forbidden call does (SIGSYS). No name is
// looked up either: fstat's newfstatat(fd, "", AT_EMPTY_PATH) is answered as fstat, a stat of a
// name ends the process. Signals, limits and fcntl reach this process only (no F_SETOWN, no
// O_ASYNC, no locks or leases).
bool f_restrict(int fdWorkbook, const std::string& sWorkbook);

} // namespace varnexa::sandbox
