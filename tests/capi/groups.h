/* The groups of cases, one a file: NAME_test.c defines NAME_group, and the
 * build lists every such file's group (groups.c, made by CMake), so a new
 * file's cases run without being listed by hand.  ctest runs each group as
 * one test. */
#ifndef CAPI_TESTS_GROUPS_H
#define CAPI_TESTS_GROUPS_H

#include <stddef.h>

#include "check.h"

extern const struct test_group *const test_groups[];
extern const size_t test_group_count;

#endif
