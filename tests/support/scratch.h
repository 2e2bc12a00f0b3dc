/* What every test target shares: a fresh temporary folder per test and a
 * reader of whole files. */
#ifndef TESTS_SUPPORT_SCRATCH_H
#define TESTS_SUPPORT_SCRATCH_H

#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

/* A fresh folder under TMPDIR (or /tmp; on Windows the system's temporary
 * folder), removed with all it holds when the object goes.  When it cannot
 * be made, the constructor throws, and the test fails with the reason. */
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
    std::string operator/(const std::string &name) const { return file(name); }
    /* Names in the folder, "." and ".." left out, sorted. */
    std::vector<std::string> entries() const;
    /* For a death test's statement, which ends its process without running
     * destructors: removes the folder when this process made it (a death
     * test style that runs the whole test again in the child, as valgrind's
     * runs and Windows do), and leaves a forked child's parent its folder. */
    void remove_if_made_here() const;

private:
    long maker; /* the process that made the folder */
};

/* The whole file (path in UTF-8); empty when it cannot be read. */
Bytes read_bytes(const std::string &path);

#endif
