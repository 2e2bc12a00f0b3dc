/*
 * Keeps running totals of heap blocks in file-level variables that the wrappers update around the
 * real allocator, and can refuse one chosen request. The allocating wrappers ask refuse() first,
 * then hand their result to gained(); alloc_count_begin clears the totals but not the failure
 * point, which alloc_fail_at sets and alloc_count_end withdraws.
 */
#include "alloc_count.h"

#include <malloc.h>
#include <stdlib.h>

#ifdef _WIN32
#define malloc_usable_size _msize
#endif

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t n, size_t size);
void *__real_realloc(void *ptr, size_t size);
void __real_free(void *ptr);
}

static bool counting;
// Signed, since freeing a block obtained before counting began can take it below zero.
static long long live;
static long long peak;
static size_t total;
static size_t blocks;
static long fail_at = -1;
static long calls;
static bool failed;

/* Whether this allocation is the one to refuse. */
static bool refuse(void)
{
    if (!counting || fail_at < 0)
        return false;
    // With fail_at 2, requests 0 and 1 pass, the third is refused and calls moves on to 3, so
    // later ones pass again.
    if (calls++ != fail_at)
        return false;
    failed = true;
    return true;
}

/* Sizes are taken as the allocator reports them, on the way in and out
 * alike, so a block counts the same both times. */
static void gained(void *ptr)
{
    if (!counting || ptr == NULL)
        return;
    size_t n = malloc_usable_size(ptr);
    live += (long long)n;
    total += n;
    blocks++;
    if (live > peak)
        peak = live;
}

static void lost(void *ptr)
{
    if (counting && ptr != NULL)
        live -= (long long)malloc_usable_size(ptr);
}

extern "C" void *__wrap_malloc(size_t size)
{
    if (refuse())
        return NULL;
    void *p = __real_malloc(size);
    gained(p);
    return p;
}

extern "C" void *__wrap_calloc(size_t n, size_t size)
{
    if (refuse())
        return NULL;
    void *p = __real_calloc(n, size);
    gained(p);
    return p;
}

extern "C" void *__wrap_realloc(void *ptr, size_t size)
{
    if (size != 0 && refuse())
        return NULL;
    // Measured before the real call, which may free the old block.
    lost(ptr);
    void *p = __real_realloc(ptr, size);
    // A null result for a nonzero size leaves the old block allocated, so its bytes go back into
    // live.
    gained(p != NULL ? p : (size != 0 ? ptr : NULL));
    return p;
}

extern "C" void __wrap_free(void *ptr)
{
    lost(ptr);
    __real_free(ptr);
}

void alloc_count_begin(void)
{
    live = 0;
    peak = 0;
    total = 0;
    blocks = 0;
    counting = true;
}

void alloc_fail_at(long n)
{
    fail_at = n;
    calls = 0;
    failed = false;
}

bool alloc_failed(void)
{
    return failed;
}

AllocCount alloc_count_end(void)
{
    counting = false;
    fail_at = -1;
    return AllocCount{(size_t)(peak > 0 ? peak : 0), total, blocks, live};
}
