#include "core/HeapRoom.h"

#include "core/UsableCores.h"
#include "core/WorkerGroup.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace varnexa {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
#define VARNEXA_HEAP_ROOM 1
#endif

namespace {

constexpr uintptr_t kHuge = uintptr_t{2} << 20;

} // namespace

// The pages of [iFrom, iTo) (huge-page aligned), made a slice at a time from the bottom, where
// the table's blocks are taken first.
struct HeapRoom::Pages
{
    Pages(uintptr_t iStart, uintptr_t iEnd, unsigned iThreads)
        : next(iStart)
        , iTo(iEnd)
        , workers(iThreads, [this](const std::stop_token& stop) { f_make(stop); })
    {
    }
    void f_make(const std::stop_token& stop)
    {
#if defined(VARNEXA_HEAP_ROOM)
        constexpr uintptr_t kSlice = 8 * kHuge;
        for (uintptr_t at = next.fetch_add(kSlice); at < iTo && !stop.stop_requested(); at = next.fetch_add(kSlice)) {
            // Advice only: a refusal (an older system) leaves the pages to be made when touched.
            (void)madvise(reinterpret_cast<void*>(at), std::min(kSlice, iTo - at), MADV_POPULATE_WRITE);
        }
#else
        (void)stop;
#endif
    }
    std::atomic<uintptr_t> next;
    const uintptr_t iTo;
    WorkerGroup workers; // last: its threads use the fields above
};

HeapRoom::HeapRoom(size_t iBytes, unsigned iThreads)
{
#if defined(VARNEXA_HEAP_ROOM)
    // The allocator's settings are ints.
    constexpr size_t kMost = (static_cast<size_t>(INT_MAX) - kHuge) & ~(kHuge - 1);
    if (iBytes < 4 * kHuge) {
        return;
    }
    iBytes = std::min(iBytes, kMost);
    // Large blocks from the heap too (32 MiB is the most the allocator allows), and no trimming
    // of its top, so the room stays for the whole run.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    // The next growth of the heap takes the room at once: a block larger than the heap's free
    // top (at most the allocator's pad once trimmed) makes it grow; it is never written, so
    // costs no memory.
    malloc_trim(0);
    auto* pBefore = static_cast<char*>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(iBytes));
    // Volatile: a block freed unused may be left out of the program altogether.
    void* volatile pProbe = malloc(size_t{16} << 20);
    mallopt(M_TOP_PAD, 128 * 1024); // the allocator's own default
    auto* pAfter = static_cast<char*>(sbrk(0));
    free(pProbe);
    if (pBefore == reinterpret_cast<char*>(-1) || pAfter == reinterpret_cast<char*>(-1) || pAfter <= pBefore) {
        return;
    }
    const auto iFrom = (reinterpret_cast<uintptr_t>(pBefore) + kHuge - 1) & ~(kHuge - 1);
    const auto iTo = reinterpret_cast<uintptr_t>(pAfter) & ~(kHuge - 1);
    // Advice only: a refusal leaves ordinary pages, made as they are touched.
    if (iTo <= iFrom || madvise(reinterpret_cast<void*>(iFrom), iTo - iFrom, MADV_HUGEPAGE) != 0) {
        return;
    }
    const unsigned iJobs = std::min(iThreads == 0 ? f_usable_cores() : iThreads, f_usable_cores());
    if (iJobs > 1) {
        pPages = std::make_unique<Pages>(iFrom, iTo, iJobs / 2);
    }
#else
    (void)iBytes;
    (void)iThreads;
#endif
}

HeapRoom::~HeapRoom()
{
    if (pPages) {
        pPages->workers.f_request_stop();
    }
}

HeapRoom::HeapRoom(HeapRoom&&) noexcept = default;
HeapRoom& HeapRoom::operator=(HeapRoom&&) noexcept = default;

void HeapRoom::f_wait()
{
    if (pPages) {
        pPages->workers.f_join();
    }
}

} // namespace varnexa
