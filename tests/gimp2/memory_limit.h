/* A failing allocator for the plug-in tests.  While a MemoryLimit lives,
 * every allocation of more than its bytes fails: malloc, calloc and realloc
 * called from the code linked into the test program (the plug-ins, the
 * core, the library: the program is linked with --wrap for them), and
 * operator new.  What the fake GIMP allocates to hold its layers is GIMP's
 * memory, not the plug-in's: it is exempt, and not counted. */
#ifndef TESTS_GIMP2_MEMORY_LIMIT_H
#define TESTS_GIMP2_MEMORY_LIMIT_H

#include <cstddef>

namespace fake {

class MemoryLimit {
public:
    explicit MemoryLimit(size_t bytes);
    ~MemoryLimit();
    MemoryLimit(const MemoryLimit &) = delete;
    MemoryLimit &operator=(const MemoryLimit &) = delete;
    /* The largest single request made under the limit, granted or not. */
    size_t largest() const;
    /* Requests refused. */
    size_t refused() const;
};

/* Held by the fake's functions while they allocate GIMP's side. */
class HostAllocation {
public:
    HostAllocation();
    ~HostAllocation();
    HostAllocation(const HostAllocation &) = delete;
    HostAllocation &operator=(const HostAllocation &) = delete;
};

} // namespace fake

#endif
