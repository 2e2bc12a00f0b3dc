/*
 * Gives the fuzz targets scratch files, a captured library log, a heap peak counter and a check
 * that aborts. fuzz_init must come first: it points stderr at a memory buffer and builds the names
 * the file helpers use. Log capture and heap counting are begin/end pairs over static state, so a
 * new begin discards what the last one gathered and pairs cannot nest. Failures are printed to the
 * saved real stderr, since the replaced one ends in memory.
 */
#include "harness.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_HAVE_HOOKS 1
#endif
#endif
#if !defined(FUZZ_HAVE_HOOKS) && defined(__SANITIZE_ADDRESS__)
#define FUZZ_HAVE_HOOKS 1
#endif

#ifdef FUZZ_HAVE_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

const C16FileType fuzz_kinds[4] = {C16_FILE_INVALID, C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK};

static char log_buffer[1 << 16];
static FILE *log_stream;
static FILE *real_stderr;
static bool show_log;
static std::string input_name;
static std::string output_names[2];

// Registered with atexit, so it runs on a normal exit but not after abort: a failed check leaves
// the files in place.
static void remove_files(void)
{
    unlink(input_name.c_str());
    for (const std::string &name : output_names)
        unlink(name.c_str());
}

void fuzz_init(void)
{
    // log_stream doubles as the mark that setup is done, so a target may call this on every input.
    if (log_stream != NULL)
        return;
    real_stderr = stderr;
    log_stream = fmemopen(log_buffer, sizeof log_buffer, "w");
    if (log_stream == NULL) {
        perror("fmemopen");
        abort();
    }
    /* The library writes through stderr; libFuzzer and the sanitizers keep
     * the real stream (they took it before this point or write to fd 2). */
    stderr = log_stream;
    const char *show = getenv("FUZZ_SHOW_LOG");
    show_log = show != NULL && *show != '\0' && *show != '0';

    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
    if (dir == NULL || *dir == '\0')
        dir = "/tmp";
    // The process id keeps fuzzers running side by side off each other's files.
    std::string base = std::string(dir) + "/sprites-fuzz-" + std::to_string(getpid());
    input_name = base + ".in";
    output_names[0] = base + ".out1";
    output_names[1] = base + ".out2";
    atexit(remove_files);
}

const char *fuzz_input_file(const uint8_t *data, size_t size)
{
    int fd = open(input_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(fd >= 0, "cannot open %s", input_name.c_str());
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from what was done; an empty
    // input still leaves a truncated, empty file.
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0, "cannot write %s", input_name.c_str());
        done += (size_t)n;
    }
    close(fd);
    return input_name.c_str();
}

const char *fuzz_output_file(int which)
{
    return output_names[which & 1].c_str();
}

std::vector<uint8_t> fuzz_file_bytes(const char *name)
{
    std::vector<uint8_t> bytes;
    FILE *fp = fopen(name, "rb");
    FUZZ_CHECK(fp != NULL, "cannot open %s", name);
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, fp)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(fp);
    return bytes;
}

void fuzz_log_begin(void)
{
    fflush(log_stream);
    // Rewinding does not clear the buffer. Older text may remain past the new position, which is
    // why fuzz_log_end takes the length from ftell.
    rewind(log_stream);
}

std::vector<std::string> fuzz_log_end(void)
{
    fflush(log_stream);
    long len = ftell(log_stream);
    std::vector<std::string> lines;
    if (len <= 0)
        return lines;
    if ((size_t)len > sizeof log_buffer)
        len = sizeof log_buffer;
    if (show_log)
        fwrite(log_buffer, 1, (size_t)len, real_stderr);
    const char *p = log_buffer;
    const char *end = log_buffer + len;
    while (p < end) {
        const char *nl = (const char *)memchr(p, '\n', (size_t)(end - p));
        FUZZ_CHECK(nl != NULL, "log line without its line feed");
        // The line feed is left out and empty lines are kept: "a\n\nb\n" gives a, an empty string
        // and b.
        lines.emplace_back(p, nl);
        p = nl + 1;
    }
    return lines;
}

/* ---- peak of live heap bytes ---- */

static bool peak_armed;
// Signed, because freeing a block allocated before fuzz_peak_begin can take it below zero.
static long long peak_live;
static long long peak_max;

#ifdef FUZZ_HAVE_HOOKS
static void on_malloc(const volatile void *ptr, size_t size)
{
    (void)ptr;
    if (!peak_armed)
        return;
    peak_live += (long long)size;
    // Allocating 100, freeing 60 and allocating 80 moves peak_live through 100, 40 and 120,
    // leaving peak_max at 120.
    if (peak_live > peak_max)
        peak_max = peak_live;
}

static void on_free(const volatile void *ptr)
{
    if (!peak_armed || ptr == NULL)
        return;
    peak_live -= (long long)__sanitizer_get_allocated_size((const void *)ptr);
}

static bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#else
static bool hooks_installed = false;
#endif

bool fuzz_peak_available(void)
{
    return hooks_installed;
}

void fuzz_peak_begin(void)
{
    peak_live = 0;
    peak_max = 0;
    peak_armed = true;
}

size_t fuzz_peak_end(void)
{
    peak_armed = false;
    return (size_t)peak_max;
}

// For a file of 1000 bytes this gives 4194304 + 64000 = 4258304.
size_t fuzz_read_bound(size_t size)
{
    /* A fixed allowance for the line scratch table, the row buffer and the
     * header array of the largest count, and then a constant per byte of
     * file: a run record and its pointers for every 2 bytes read. */
    return ((size_t)4 << 20) + 64 * size;
}

void fuzz_fail(const char *file, int line, const char *cond, const char *fmt, ...)
{
    FILE *out = real_stderr != NULL ? real_stderr : stderr;
    fprintf(out, "\n==FUZZ CHECK== %s:%d: %s\n  ", file, line, cond);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(out, fmt, ap);
    va_end(ap);
    fputc('\n', out);
    fflush(out);
    abort();
}

int fuzz_free_fd(void)
{
    // dup returns the lowest free number, and closing it at once leaves it free again.
    int fd = dup(0);
    if (fd >= 0)
        close(fd);
    return fd;
}

std::vector<uint16_t> fuzz_expand_runs(C16Image *image)
{
    std::vector<uint16_t> words;
    words.reserve((size_t)image->width * image->height);
    /* The records, made from the words the image keeps. */
    FUZZ_CHECK(image->height == 0 || c16_image_get_lines_as_runs(image) != NULL, "no records");
    for (uint16_t j = 0; j < image->height; j++) {
        size_t start = words.size();
        for (uint16_t k = 0; k < image->run_nums[j]; k++) {
            const C16Run *run = image->runs[j][k];
            for (uint16_t p = 0; p < run->length; p++)
                words.push_back(run->type == C16_RUN_COLOUR ? run->pixels[p] : 0);
        }
        // Each line must fill the width exactly, so pixel x of line y sits at y * width + x in the
        // result. Runs of 2 colour, 1 transparent and 1 colour give 4 words, the third being 0.
        FUZZ_CHECK(words.size() - start == image->width, "line %u covers %zu of %u pixels",
                   (unsigned)j, words.size() - start, (unsigned)image->width);
    }
    return words;
}
