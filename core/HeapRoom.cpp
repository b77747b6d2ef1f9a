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

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)

constexpr uintptr_t kHuge = uintptr_t{2} << 20;

// Has the pages of [iFrom, iTo) (huge-page aligned) made on every core: making a page means
// clearing it, which one thread filling a table does at a small fraction of the memory's speed.
void f_make_pages(uintptr_t iFrom, uintptr_t iTo, unsigned iThreads)
{
#if defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kSlice = 16 * kHuge;
    std::atomic<uintptr_t> next{iFrom};
    auto f_work = [&] {
        for (uintptr_t at = next.fetch_add(kSlice); at < iTo; at = next.fetch_add(kSlice)) {
            // Advice only: a refusal (an older system) leaves the pages to be made when touched.
            (void)madvise(reinterpret_cast<void*>(at), std::min(kSlice, iTo - at), MADV_POPULATE_WRITE);
        }
    };
    const unsigned iCores = f_usable_cores();
    WorkerGroup workers((iThreads == 0 ? iCores : std::min(iThreads, iCores)) - 1, [&](const std::stop_token&) { f_work(); });
    f_work();
    workers.f_join();
#else
    (void)iFrom;
    (void)iTo;
    (void)iThreads;
#endif
}

#endif

} // namespace

void f_make_heap_room(size_t iBytes, unsigned iThreads)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The allocator's settings are ints.
    constexpr size_t kMost = (static_cast<size_t>(INT_MAX) - kHuge) & ~(kHuge - 1);
    if (iBytes < 4 * kHuge) {
        return;
    }
    iBytes = iBytes < kMost ? iBytes : kMost;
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
    if (pBefore != reinterpret_cast<char*>(-1) && pAfter != reinterpret_cast<char*>(-1) && pAfter > pBefore) {
        const auto iFrom = (reinterpret_cast<uintptr_t>(pBefore) + kHuge - 1) & ~(kHuge - 1);
        const auto iTo = reinterpret_cast<uintptr_t>(pAfter) & ~(kHuge - 1);
        // Advice only: a refusal leaves ordinary pages, made as they are touched.
        if (iTo > iFrom && madvise(reinterpret_cast<void*>(iFrom), iTo - iFrom, MADV_HUGEPAGE) == 0) {
            f_make_pages(iFrom, iTo, iThreads);
        }
    }
    free(pProbe);
#else
    (void)iBytes;
    (void)iThreads;
#endif
}

} // namespace varnexa
