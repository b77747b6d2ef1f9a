// Room on the heap for a large table filled by one thread.
#pragma once

#include <cstddef>

namespace varnexa {

// Grows the main heap once by about iBytes of address space and asks for huge pages over it, so
// that the thread filling a table of that size meets a page fault per 2 MiB rather than per 4 KiB
// (most of a large load's serial time otherwise). The heap then keeps what it frees; blocks up to
// 32 MiB come from the heap rather than from maps of their own. Meant for a program that loads
// once (the command-line tool), not for a host process. Nothing below a few MiB, on systems
// without glibc's heap, or where the system refuses (the memory is then taken as it comes).
void f_make_heap_room(size_t iBytes);

} // namespace varnexa
