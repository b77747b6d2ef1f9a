// The global allocation functions of a test program, replaced by the program's own pair:
// f_test_allocate (throws std::bad_alloc when it gives nothing) and f_test_free. Include it in one
// file of the program, the one that defines the pair. Every form is replaced, the non-throwing
// ones too: a block the library takes with one form and gives back with another (std::stable_sort's
// buffer) must meet the same pair.
#pragma once

#include <cstddef>
#include <new>

void* f_test_allocate(std::size_t iSize);
void f_test_free(void* p) noexcept;

void* operator new(std::size_t iSize)
{
    return f_test_allocate(iSize);
}
void* operator new[](std::size_t iSize)
{
    return f_test_allocate(iSize);
}
void operator delete(void* p) noexcept
{
    f_test_free(p);
}
void operator delete[](void* p) noexcept
{
    f_test_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    f_test_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    f_test_free(p);
}
void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept
{
    try {
        return f_test_allocate(iSize);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t iSize, const std::nothrow_t&) noexcept
{
    try {
        return f_test_allocate(iSize);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    f_test_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    f_test_free(p);
}
