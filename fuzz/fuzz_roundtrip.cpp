/* A sprite that reads, once its headers are computed and it is written,
 * reads back to the same sprite; writing that again gives the same bytes;
 * and where the input's offsets were already right, the written file is the
 * input without whatever followed its last image. */
#include <string.h>

#include <string>
#include <vector>

#include "harness.h"

// a is the sprite that was written, b the one read back from that file. Counts and sizes are
// checked before the loops they bound, so a mismatch aborts before b is indexed with a's limits.
// This has to run before b's headers are recomputed, or the offset check would compare two
// computed tables.
static void check_same(C16Sprite *a, C16Sprite *b)
{
    FUZZ_CHECK(a->flags == b->flags && a->count == b->count && a->type == b->type &&
                   a->blk_width == b->blk_width && a->blk_height == b->blk_height,
               "preamble changed");
    for (unsigned i = 0; i < a->count; i++) {
        C16Image *x = a->images[i], *y = b->images[i];
        FUZZ_CHECK(x->width == y->width && x->height == y->height, "image %u: size changed", i);
        // run_nums and runs are read below only after this call has given records for both images.
        FUZZ_CHECK(c16_image_get_lines_as_runs(x) != NULL && c16_image_get_lines_as_runs(y) != NULL,
                   "image %u: no records", i);
        for (unsigned j = 0; j < x->height; j++) {
            FUZZ_CHECK(x->run_nums[j] == y->run_nums[j], "image %u line %u: %u runs became %u", i,
                       j, (unsigned)x->run_nums[j], (unsigned)y->run_nums[j]);
            for (unsigned k = 0; k < x->run_nums[j]; k++) {
                const C16Run *r = x->runs[j][k], *q = y->runs[j][k];
                FUZZ_CHECK(r->type == q->type && r->length == q->length,
                           "image %u line %u run %u changed", i, j, k);
                // Only colour runs have their pixels compared; type and length settle the others.
                // Pixels are 16-bit words, so a run of 3 compares 6 bytes.
                if (r->type == C16_RUN_COLOUR)
                    FUZZ_CHECK(memcmp(r->pixels, q->pixels, 2 * (size_t)r->length) == 0,
                               "image %u line %u run %u: pixels changed", i, j, k);
            }
        }
        for (unsigned j = 0; j < x->height; j++)
            FUZZ_CHECK(a->headers[i]->offsets[j] == b->headers[i]->offsets[j],
                       "image %u: offset %u read back as %u, computed %u", i, j,
                       b->headers[i]->offsets[j], a->headers[i]->offsets[j]);
    }
}

// Copies the offsets out, one inner vector per image with as many entries as its header's height,
// so the values outlast a later recomputation of the headers.
static std::vector<std::vector<uint32_t>> offsets_of(C16Sprite *s)
{
    std::vector<std::vector<uint32_t>> all;
    for (unsigned i = 0; i < s->count; i++)
        all.emplace_back(s->headers[i]->offsets, s->headers[i]->offsets + s->headers[i]->height);
    return all;
}

static void compute_and_write(C16Sprite *s, const char *name)
{
    fuzz_log_begin();
    c16_sprite_compute_headers(s);
    FUZZ_CHECK(c16_ERR == C16_ERR_NONE, "computing headers: code %d", c16_ERR);
    int ok = c16_sprite_write_to_file(s, name);
    std::vector<std::string> log = fuzz_log_end();
    FUZZ_CHECK(ok == 1 && c16_ERR == C16_ERR_NONE, "writing: result %d code %d: %s", ok, c16_ERR,
               log.empty() ? "" : log.back().c_str());
    // FUZZ_CHECK evaluates its message arguments only when the condition fails, so log[0] is
    // reached only when there is a line to show.
    FUZZ_CHECK(log.empty(), "writing logged: %s", log[0].c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    const char *name = fuzz_input_file(data, size);
    // The same bytes are tried as each kind; a refusal is no failure here and just moves on to the
    // next.
    for (C16FileType kind : {C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK}) {
        fuzz_log_begin();
        C16Sprite *s = c16_sprite_new_from_file(name, kind);
        fuzz_log_end();
        if (s == NULL)
            continue;
        // Taken before compute_and_write recomputes the headers of s, to tell afterwards whether
        // the offsets in the input were already right.
        std::vector<std::vector<uint32_t>> read_offsets = offsets_of(s);

        compute_and_write(s, fuzz_output_file(0));
        bool offsets_were_right = offsets_of(s) == read_offsets;
        std::vector<uint8_t> first = fuzz_file_bytes(fuzz_output_file(0));

        fuzz_log_begin();
        C16Sprite *t = c16_sprite_new_from_file(fuzz_output_file(0), kind);
        std::vector<std::string> log = fuzz_log_end();
        FUZZ_CHECK(t != NULL && c16_ERR == C16_ERR_NONE, "written kind %u file refused: %s",
                   (unsigned)kind, log.empty() ? "" : log.back().c_str());
        check_same(s, t);

        compute_and_write(t, fuzz_output_file(1));
        FUZZ_CHECK(fuzz_file_bytes(fuzz_output_file(1)) == first, "second write differs");
        // The size test comes first, so memcmp stays within data. If 22 bytes are written for a
        // 26-byte input, they are compared with its first 22 and the last 4 are ignored.
        if (offsets_were_right)
            FUZZ_CHECK(first.size() <= size && memcmp(first.data(), data, first.size()) == 0,
                       "kind %u: right offsets, yet %zu bytes written differ from the input",
                       (unsigned)kind, first.size());
        c16_sprite_free(t);
        c16_sprite_free(s);
    }
    return 0;
}
