/* Shared by the fuzz targets: the input as a file, the library's log caught
 * in memory, the peak of heap bytes live during a call, and the checks that
 * turn a broken promise into a crash libFuzzer can keep. */
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "general.h"
#include "sprite.h"

/* The three kinds a file can be asked for, and the invalid one. */
extern const C16FileType fuzz_kinds[4];

/* Once per process: the library's stderr lines go to a memory buffer
 * (FUZZ_SHOW_LOG=1 echoes them), and two scratch file names are chosen. */
void fuzz_init(void);

/* Writes the bytes to this process's input file and returns its name. */
const char *fuzz_input_file(const uint8_t *data, size_t size);
/* Names of this process's files for written sprites. */
const char *fuzz_output_file(int which);
/* Reads a whole file. */
std::vector<uint8_t> fuzz_file_bytes(const char *name);

/* Everything the library logged since the last fuzz_log_begin, one entry per
 * line without its line feed. */
void fuzz_log_begin(void);
std::vector<std::string> fuzz_log_end(void);

/* Heap bytes live at most since fuzz_peak_begin, above the level there;
 * 0 when the build has no allocator hooks. */
void fuzz_peak_begin(void);
size_t fuzz_peak_end(void);
bool fuzz_peak_available(void);

/* The most the reader may hold at once for a file of size bytes. */
size_t fuzz_read_bound(size_t size);

/* Aborts with the message when cond is false. */
#define FUZZ_CHECK(cond, ...)                                                     \
    do {                                                                          \
        if (!(cond))                                                              \
            fuzz_fail(__FILE__, __LINE__, #cond, __VA_ARGS__);                    \
    } while (0)

[[noreturn]] void fuzz_fail(const char *file, int line, const char *cond, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

/* A file descriptor number that is free now; equal before and after a call
 * unless the call left a file open. */
int fuzz_free_fd(void);

/* Image i of a sprite as pixel words straight from its runs (transparent 0). */
std::vector<uint16_t> fuzz_expand_runs(C16Image *image);

#endif
