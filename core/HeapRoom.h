// Room on the heap for a large table filled by one thread.
#pragma once

#include <cstddef>

namespace varnexa {

// Grows the main heap once by about iBytes, in huge pages, and has its pages made (cleared) on
// every core at once: the one thread that fills a table otherwise spends most of a large load
// in page faults. iBytes is what the table will take, or a little less (pages made and never
// used are memory held for nothing). The heap then keeps what it frees; blocks up to 32 MiB come
// from the heap rather than from maps of their own. Meant for a program that loads
// once (the command-line tool), not for a host process. Nothing below a few MiB, on systems
// without glibc's heap, or where the system refuses (the memory is then taken as it comes).
// The pages are made on iThreads threads (0: every usable core).
void f_make_heap_room(size_t iBytes, unsigned iThreads);

} // namespace varnexa
