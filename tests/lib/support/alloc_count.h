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
};

void alloc_count_begin(void);
AllocCount alloc_count_end(void);

#endif
