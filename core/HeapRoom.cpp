#include "core/HeapRoom.h"

#include <climits>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace varnexa {

void f_make_heap_room(size_t iBytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr size_t kHuge = size_t{2} << 20;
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
    // top (a few hundred KiB at the start) makes it grow; it is never written, so costs no memory.
    auto* pBefore = static_cast<char*>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(iBytes));
    // Volatile: a block freed unused may be left out of the program altogether.
    void* volatile pProbe = malloc(size_t{16} << 20);
    mallopt(M_TOP_PAD, 128 * 1024); // the allocator's own default
    auto* pAfter = static_cast<char*>(sbrk(0));
    if (pBefore != reinterpret_cast<char*>(-1) && pAfter != reinterpret_cast<char*>(-1) && pAfter > pBefore) {
        const auto iFrom = (reinterpret_cast<uintptr_t>(pBefore) + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
        const auto iTo = reinterpret_cast<uintptr_t>(pAfter) & ~(uintptr_t{kHuge} - 1);
        if (iTo > iFrom) {
            // Advice only: a refusal leaves ordinary pages.
            (void)madvise(reinterpret_cast<void*>(iFrom), iTo - iFrom, MADV_HUGEPAGE);
        }
    }
    free(pProbe);
#else
    (void)iBytes;
#endif
}

} // namespace varnexa
