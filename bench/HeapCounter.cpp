// The counting replacement of operator new and delete. The library has no over-aligned types, so the
// aligned forms are left to the runtime.
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Initialised at compile time, so allocations made by constructors of other static objects are
// counted as well.
std::atomic<long long> g_nAllocations(0);

// Counts the request before trying it, so a failed one counts too. Zero bytes become one, because
// malloc(0) may return null, which would look like a failure.
void* CountedAllocation(std::size_t nBytes) noexcept
{
    ++g_nAllocations;
    return std::malloc(nBytes ? nBytes : 1);
}

// For the throwing forms, which may not return null.
void* CountedOrThrow(std::size_t nBytes)
{
    if (void* pMemory = CountedAllocation(nBytes))
        return pMemory;
    throw std::bad_alloc();
}
} // namespace

long long HeapCounter::Allocations()
{
    return g_nAllocations;
}

void* operator new(std::size_t nBytes)
{
    return CountedOrThrow(nBytes);
}

void* operator new[](std::size_t nBytes)
{
    return CountedOrThrow(nBytes);
}

// The nothrow forms report failure as null, straight from malloc.
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return CountedAllocation(nBytes);
}

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    return CountedAllocation(nBytes);
}

// Memory from every form above comes from malloc, so every delete must end in free.
void operator delete(void* pMemory) noexcept
{
    std::free(pMemory);
}

void operator delete[](void* pMemory) noexcept
{
    std::free(pMemory);
}

// The size is not needed, as free finds the block by its address alone.
void operator delete(void* pMemory, std::size_t) noexcept
{
    std::free(pMemory);
}

void operator delete[](void* pMemory, std::size_t) noexcept
{
    std::free(pMemory);
}

// Called when a constructor throws inside a nothrow new expression.
void operator delete(void* pMemory, const std::nothrow_t&) noexcept
{
    std::free(pMemory);
}

void operator delete[](void* pMemory, const std::nothrow_t&) noexcept
{
    std::free(pMemory);
}
