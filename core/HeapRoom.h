// Room on the heap for a large table filled by one thread.
#pragma once

#include <cstddef>
#include <memory>

namespace varnexa {

// Grows the main heap once by about iBytes, in huge pages, and has threads of its own make
// (clear) its pages from the bottom up while the caller goes on to fill it: the one thread that
// fills a table otherwise spends most of a large load in page faults. iBytes is what the table
// will take, or a little less (pages made and never used are memory held for nothing). The heap
// then keeps what it frees; blocks up to 32 MiB come from the heap rather than from maps of their
// own. Meant for a program that loads once (the command-line tool), not for a host process.
// Nothing below a few MiB, on systems without glibc's heap, or where the system refuses (the
// memory is then taken as it comes).
class HeapRoom
{
public:
    HeapRoom() = default;
    // iThreads: the jobs the run may use (0: every usable core); half of them make the pages,
    // none when the run keeps to one.
    HeapRoom(size_t iBytes, unsigned iThreads);
    // Stops making pages (the table is filled by then) and waits for the threads.
    ~HeapRoom();
    HeapRoom(HeapRoom&&) noexcept;
    HeapRoom& operator=(HeapRoom&&) noexcept;

    // Waits until every page is made.
    void f_wait();

private:
    struct Pages;
    std::unique_ptr<Pages> pPages;
};

} // namespace varnexa
