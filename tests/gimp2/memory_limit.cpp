/*
 * Lets tests make large allocations fail. The wrapped C functions and operator new ask refuse
 * first and then go on to the real allocator or fail. Their shared state is set by MemoryLimit,
 * whose constructor clears the counts and arms the check, and by HostAllocation, which suspends
 * it.
 */
#include "memory_limit.h"

#include <cstdlib>
#include <new>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
}

namespace {

/* The tests run on one thread; GoogleTest's and the fake's own work on
 * others, if any, happens with no limit in place. */
bool armed = false;
size_t limit = 0, largest_request = 0, refusals = 0;
// A depth and not a flag, so that nested HostAllocation objects end the exemption only when the
// last one goes.
int host_depth = 0;

/* Whether a request of size bytes is to fail. */
bool refuse(size_t size)
{
    if (!armed || host_depth > 0)
        return false;
    if (size > largest_request)
        largest_request = size;
    if (size <= limit)
        return false;
    refusals++;
    return true;
}

} // namespace

extern "C" {

void *__wrap_malloc(size_t size)
{
    return refuse(size) ? nullptr : __real_malloc(size);
}

void *__wrap_calloc(size_t count, size_t size)
{
    // A product that overflows counts as the largest size_t; wrapped, it could look small and pass
    // the limit. Testing size first avoids a division by zero.
    size_t total = size != 0 && count > (size_t)-1 / size ? (size_t)-1 : count * size;
    return refuse(total) ? nullptr : __real_calloc(count, size);
}

void *__wrap_realloc(void *block, size_t size)
{
    return refuse(size) ? nullptr : __real_realloc(block, size);
}

} // extern "C"

void *operator new(size_t size)
{
    // operator new must return a valid pointer even for 0 bytes, where malloc may return null.
    void *p = refuse(size) ? nullptr : __real_malloc(size > 0 ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void *operator new[](size_t size)
{
    return operator new(size);
}

void operator delete(void *p) noexcept
{
    free(p);
}

void operator delete[](void *p) noexcept
{
    free(p);
}

void operator delete(void *p, size_t) noexcept
{
    free(p);
}

void operator delete[](void *p, size_t) noexcept
{
    free(p);
}

namespace fake {

MemoryLimit::MemoryLimit(size_t bytes)
{
    limit = bytes;
    largest_request = 0;
    refusals = 0;
    armed = true;
}

MemoryLimit::~MemoryLimit()
{
    armed = false;
}

size_t MemoryLimit::largest() const
{
    return largest_request;
}

size_t MemoryLimit::refused() const
{
    return refusals;
}

HostAllocation::HostAllocation()
{
    host_depth++;
}

HostAllocation::~HostAllocation()
{
    host_depth--;
}

} // namespace fake
