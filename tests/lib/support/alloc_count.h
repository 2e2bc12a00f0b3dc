/* Heap bytes the code under test holds, counted at the C allocator.
 *
 * spritelib_tests is linked with --wrap for malloc, calloc, realloc and free,
 * so every call from the library and the tests passes through the counters
 * in alloc_count.cpp (calls made inside shared libraries do not).  Counting
 * is on only between alloc_count_begin and alloc_count_end. */
#ifndef TESTS_LIB_SUPPORT_ALLOC_COUNT_H
#define TESTS_LIB_SUPPORT_ALLOC_COUNT_H

#include <stddef.h>

struct AllocCount {
    size_t peak;  /* most bytes live at once above the level at the start */
    size_t total; /* bytes of every block handed out */
    size_t blocks;
    long long held; /* bytes still live at the end, less those freed that came before */
};

void alloc_count_begin(void);
AllocCount alloc_count_end(void);

/* While counting: allocation number n (0 the next one) comes back NULL, as
 * from a heap that has run out; every other succeeds.  -1: none fails. */
void alloc_fail_at(long n);
/* Whether the allocation alloc_fail_at named has been asked for. */
bool alloc_failed(void);

#endif
