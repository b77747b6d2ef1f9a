// A window test program's allocation functions, with allocations of a given size or more failing
// on every thread but the window's while asked: a run out of memory, with the window and its
// notifications still working. Include it in one file of the program.
#pragma once

#include "ReplacedAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// 0: nothing fails.
inline std::atomic<std::size_t> g_iFailWorkerAllocationsFrom{0};
inline const std::thread::id g_windowThread = std::this_thread::get_id();

void* f_test_allocate(std::size_t iSize)
{
    const std::size_t iFrom = g_iFailWorkerAllocationsFrom;
    if (iFrom > 0 && iSize >= iFrom && std::this_thread::get_id() != g_windowThread) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(iSize ? iSize : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void f_test_free(void* p) noexcept
{
    std::free(p);
}
