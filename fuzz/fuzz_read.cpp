/* Reads the input as each file kind and holds the reader to the format:
 * it accepts exactly the files a plain second reading accepts, builds the
 * same headers and runs, refuses the rest with the report its failure calls
 * for, closes its file, and holds no more memory than the file can justify. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness.h"
#include "reference.h"

// Both texts are compared whole with the library's log lines, so their wording must match it to
// the letter.
static const char *const kBadFile = "** CRITICAL ** The input file doesn't seem to be a valid sprite file!";
static const char *const kReadError = "** CRITICAL ** Could read from file without errors!";

/* The condition text of an assertion line, or "" when the line is none. */
static std::string condition_of(const std::string &line)
{
    // sizeof counts the closing NUL, hence the - 1 wherever the prefix length is used.
    static const char prefix[] = "** CRITICAL ** file ";
    if (line.compare(0, sizeof prefix - 1, prefix) != 0)
        return "";
    // The source name runs from the end of the prefix to the first colon after it, and must be a
    // bare file name without slashes of either kind.
    size_t colon = line.find(':', sizeof prefix - 1);
    FUZZ_CHECK(colon != std::string::npos, "assertion line without a source name: %s", line.c_str());
    std::string source = line.substr(sizeof prefix - 1, colon - (sizeof prefix - 1));
    FUZZ_CHECK(source.find('/') == std::string::npos && source.find('\\') == std::string::npos,
               "source name carries a directory: %s", line.c_str());
    // The closing mark is searched from the end, so a condition that holds quotes itself is still
    // taken whole. A line with "assertion 'len > 0' failed!" yields "len > 0".
    size_t open = line.find("assertion '");
    size_t close = line.rfind("' failed!");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return "";
    open += strlen("assertion '");
    return line.substr(open, close - open);
}

// Matches the log of a refused file to the way the reference reading failed. The outcome picks the
// expected lines, and ref.cond names the field where the reading stopped.
static void check_refusal(const RefSprite &ref, const std::vector<std::string> &log, int kind)
{
    std::string all;
    for (const std::string &l : log)
        all += l + "\n";
    // This comes before the switch because the cases there read log[0] without testing for an
    // empty log.
    FUZZ_CHECK(!log.empty() && log.size() <= 2, "kind %d: %zu lines:\n%s", kind, log.size(),
               all.c_str());
    for (const std::string &l : log)
        FUZZ_CHECK(l.compare(0, 15, "** CRITICAL ** ") == 0, "kind %d: not a CRITICAL line:\n%s",
                   kind, all.c_str());

    // A short read and a zero field both log the failed condition first and a general line second;
    // that second line tells them apart. Refused flags give the general line alone. The size is
    // tested before log[1] is touched.
    switch (ref.outcome) {
    case REF_FLAGS:
        FUZZ_CHECK(log.size() == 1 && log[0] == kBadFile, "kind %d, flags refused:\n%s", kind,
                   all.c_str());
        break;
    case REF_SHORT:
        FUZZ_CHECK(log.size() == 2 && condition_of(log[0]) == ref.cond && log[1] == kReadError,
                   "kind %d, short read at '%s':\n%s", kind, ref.cond, all.c_str());
        break;
    case REF_ZERO:
        FUZZ_CHECK(log.size() == 2 && condition_of(log[0]) == ref.cond && log[1] == kBadFile,
                   "kind %d, zero field '%s':\n%s", kind, ref.cond, all.c_str());
        break;
    case REF_ZERO_LEN:
        FUZZ_CHECK(log.size() == 1 && condition_of(log[0]) == "len > 0",
                   "kind %d, run of length 0:\n%s", kind, all.c_str());
        break;
    case REF_CONTROL:
        // Only the first line is held to a condition here, so a second line may follow or not.
        FUZZ_CHECK(condition_of(log[0]) == "control == 0", "kind %d, control word:\n%s", kind,
                   all.c_str());
        break;
    case REF_OVERSHOOT:
        // Any condition will do, as long as the first line is an assertion line.
        FUZZ_CHECK(!condition_of(log[0]).empty(), "kind %d, run past the line:\n%s", kind,
                   all.c_str());
        break;
    case REF_OK:
        break;
    }
}

// Compares the sprite with the reference from the outside in: sprite fields, then sizes, offsets,
// lines and runs. Each pointer is checked before it is followed.
static void check_sprite(const RefSprite &ref, C16Sprite *s, C16FileType kind)
{
    FUZZ_CHECK(s->type == kind, "type %u for kind %u", (unsigned)s->type, (unsigned)kind);
    FUZZ_CHECK(s->flags == ref.flags && s->count == ref.count, "flags %u count %u", s->flags,
               (unsigned)s->count);
    FUZZ_CHECK(s->blk_width == ref.blk_width && s->blk_height == ref.blk_height, "grid %ux%u",
               (unsigned)s->blk_width, (unsigned)s->blk_height);
    FUZZ_CHECK(s->headers != NULL && s->images != NULL, "arrays missing");
    for (unsigned i = 0; i < s->count; i++) {
        const RefImage &want = ref.images[i];
        C16Header *h = s->headers[i];
        C16Image *im = s->images[i];
        FUZZ_CHECK(h != NULL && im != NULL, "image %u missing", i);
        FUZZ_CHECK(h->width == want.width && h->height == want.height && im->width == want.width &&
                       im->height == want.height,
                   "image %u: size", i);
        FUZZ_CHECK(h->offsets != NULL, "image %u: no offsets", i);
        for (unsigned j = 0; j < want.height; j++) {
            // The reference may list fewer offsets than the image has lines; the rest must be 0.
            // With height 4 and 3 offsets, offsets[3] is expected to be 0.
            uint32_t o = j < want.offsets.size() ? want.offsets[j] : 0;
            FUZZ_CHECK(h->offsets[j] == o, "image %u: offset %u is %u, not %u", i, j,
                       h->offsets[j], o);
        }
        // The call has to come before run_nums and runs are read, as the image makes its run
        // records on request.
        FUZZ_CHECK(c16_image_get_lines_as_runs(im) != NULL && im->run_nums != NULL,
                   "image %u: no lines", i);
        for (unsigned j = 0; j < want.height; j++) {
            const std::vector<RefRun> &line = want.lines[j];
            // Equal counts are settled first, so the loop over k can index the library's runs and
            // the reference's alike.
            FUZZ_CHECK(im->run_nums[j] == line.size(), "image %u line %u: %u runs, not %zu", i, j,
                       (unsigned)im->run_nums[j], line.size());
            FUZZ_CHECK(im->runs[j] != NULL, "image %u line %u: no runs", i, j);
            for (unsigned k = 0; k < line.size(); k++) {
                const C16Run *run = im->runs[j][k];
                FUZZ_CHECK(run != NULL && run->type == line[k].type &&
                               run->length == line[k].length,
                           "image %u line %u run %u differs", i, j, k);
                // Pixels are 2-byte words, so a colour run of 5 compares 10 bytes. A transparent
                // run must carry no pixel array at all.
                if (run->type == C16_RUN_COLOUR)
                    FUZZ_CHECK(run->pixels != NULL &&
                                   memcmp(run->pixels, line[k].pixels.data(), 2 * run->length) == 0,
                               "image %u line %u run %u: pixels differ", i, j, k);
                else
                    FUZZ_CHECK(run->pixels == NULL, "image %u line %u run %u: transparent pixels",
                               i, j, k);
            }
        }
    }
}

static bool show_peak;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    /* FUZZ_SHOW_PEAK=1: print what every read held, to see the bound work. */
    const char *show = getenv("FUZZ_SHOW_PEAK");
    // Unset, empty or starting with 0 means off; "1" turns it on.
    show_peak = show != NULL && *show != '\0' && *show != '0';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    const char *name = fuzz_input_file(data, size);
    for (C16FileType kind : fuzz_kinds) {
        // The reference works from the bytes in memory and the library from a file of the same
        // bytes. It runs before fuzz_peak_begin, outside the measured span.
        RefSprite ref = ref_read(data, size, kind);
        int fd_before = fuzz_free_fd();

        fuzz_log_begin();
        fuzz_peak_begin();
        C16Sprite *sprite = c16_sprite_new_from_file(name, kind);
        // The code is copied at once, before a later library call can change it, and the peak is
        // closed before the log is collected into a vector.
        int32_t code = c16_ERR;
        size_t peak = fuzz_peak_end();
        std::vector<std::string> log = fuzz_log_end();

        if (show_peak)
            printf("kind %u: peak %zu bytes held for %zu bytes of file\n", (unsigned)kind, peak,
                   size);
        FUZZ_CHECK(fuzz_free_fd() == fd_before, "kind %u: a file was left open", (unsigned)kind);
        // The bound is worked out from the file's size alone, so large dimensions claimed in a
        // small file do not raise it.
        FUZZ_CHECK(peak <= fuzz_read_bound(size), "kind %u: %zu bytes held for a %zu-byte file",
                   (unsigned)kind, peak, size);
        if (ref.outcome == REF_OK) {
            FUZZ_CHECK(sprite != NULL && code == C16_ERR_NONE, "kind %u: refused (code %d): %s",
                       (unsigned)kind, code, log.empty() ? "" : log.back().c_str());
            FUZZ_CHECK(log.empty(), "kind %u: success logged %s", (unsigned)kind, log[0].c_str());
            check_sprite(ref, sprite, kind);
        } else {
            // Every refusal must give the same code, C16_ERR_GENERAL, so only the log can show
            // which failure it was; check_refusal looks there.
            FUZZ_CHECK(sprite == NULL && code == C16_ERR_GENERAL,
                       "kind %u: outcome %d expected, got sprite %p code %d", (unsigned)kind,
                       (int)ref.outcome, (void *)sprite, code);
            check_refusal(ref, log, (int)kind);
        }
        c16_sprite_free(sprite);
    }
    return 0;
}
