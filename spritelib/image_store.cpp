/*
 * Packs an image's lines into one heap block of words and, on demand, unpacks them into separate
 * run records. Rows are cut in two passes, one that only counts and one that writes into a block
 * of that size, so both must see the same row contents. Unpacking walks the block line by line and
 * touches the image only once every line has its records, so a failure leaves the words in place.
 */
#include "image_store.h"

#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "layout.h"
#include "release.h"
#include "word565.h"

// A coded store has one start more than it has lines, the last being the end of the last line.
// Height 2 and room 10 give the struct, 20 bytes of words and 24 bytes of starts.
static size_t store_bytes(uint16_t height, bool plain, uint64_t room)
{
    size_t bytes = sizeof(ImageStore) + (size_t)room * sizeof(uint16_t);
    if (!plain)
        bytes += ((size_t)height + 1) * sizeof(uint64_t);
    return bytes;
}

ImageStore *store_new(uint16_t height, bool plain, uint64_t room)
{
    // The 1 << 20 bytes held back cover the struct and the starts, which take at most 65536 * 8 =
    // 524288 bytes, so the sum in store_bytes cannot wrap.
    if (room > (SIZE_MAX - (1u << 20)) / 2)
        return NULL;
    ImageStore *store = (ImageStore *)malloc(store_bytes(height, plain, room));
    if (store == NULL)
        return NULL;
    store->used = 0;
    store->room = room;
    store->plain = plain;
    store->split = 0;
    store->height = height;
    // Line i lies between starts[i] and starts[i + 1], so with the first start set, each line
    // written later only has to record its end.
    if (!plain)
        store_starts(store)[0] = 0;
    return store;
}

// The block may move, so pointers taken earlier from store_words or store_starts are stale after a
// successful call.
ImageStore *store_grow(ImageStore *store, uint64_t room)
{
    if (room <= store->room)
        return store;
    if (room > (SIZE_MAX - (1u << 20)) / 2)
        return NULL;
    ImageStore *bigger =
        (ImageStore *)realloc(store, store_bytes(store->height, store->plain, room));
    if (bigger == NULL)
        return NULL;
    bigger->room = room;
    return bigger;
}

ImageStore *store_trim(ImageStore *store)
{
    if (store->used == store->room)
        return store;
    ImageStore *fitted =
        (ImageStore *)realloc(store, store_bytes(store->height, store->plain, store->used));
    // A refused shrink is no failure: the old block is still whole and keeps its larger room.
    if (fitted == NULL)
        return store;
    fitted->room = fitted->used;
    return fitted;
}

/* Words and tags of one line of words cut into runs, each run of more than
 * C16_RUN_MAX pixels in pieces.  emit: written at out, which has room. */
static uint64_t code_line(const uint16_t *row, uint16_t width, uint16_t *out, bool emit)
{
    uint64_t n = 0;
    size_t pos = 0;
    while (pos < width) {
        const bool colour = row[pos] != 0;
        const size_t len = colour ? words_colour_length(row + pos, width - pos)
                                  : words_clear_length(row + pos, width - pos);
        // A colour run of 40000 pixels gives tag 65535 with 32767 words, then tag 14467 with 7233
        // words, 40002 words in all. A transparent run of that length gives two tags alone.
        for (size_t done = 0; done < len;) {
            const size_t piece = len - done > (size_t)C16_RUN_MAX ? (size_t)C16_RUN_MAX : len - done;
            if (emit)
                out[n] = (uint16_t)((piece << 1) | (colour ? 1u : 0u));
            n++;
            if (colour) {
                if (emit)
                    memcpy(out + n, row + pos + done, piece * sizeof *out);
                n += piece;
            }
            done += piece;
        }
        pos += len;
    }
    return n;
}

/* The two passes over rows: count, then write.  row_words gives line i as
 * words (converting into tmp where it must); NULL for a missing row. */
template <typename RowWords>
static ImageStore *store_from(uint16_t width, uint16_t height, RowWords row_words)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < height; i++)
        total += code_line(row_words(i), width, NULL, false);
    ImageStore *store = store_new(height, false, total);
    if (store == NULL)
        return NULL;
    uint16_t *words = store_words(store);
    uint64_t *starts = store_starts(store);
    uint64_t at = 0;
    // Each line is coded before the next is fetched, because row_words may hand back the same
    // buffer every time.
    for (uint32_t i = 0; i < height; i++) {
        at += code_line(row_words(i), width, words + at, true);
        starts[i + 1] = at;
    }
    store->used = at;
    // Only a line wider than C16_RUN_MAX can hold a run in pieces. Two neighbouring tags of one
    // kind there can only be such pieces, as a change of kind ends each run.
    store->split = width > C16_RUN_MAX;
    return store;
}

ImageStore *store_from_words(uint16_t width, uint16_t height, const uint16_t *const *rows)
{
    return store_from(width, height, [rows](uint32_t i) { return rows[i]; });
}

// Every line is converted twice, once in each pass, which costs time but needs only one row of
// extra memory.
ImageStore *store_from_rgb(uint16_t width, uint16_t height, const uint8_t *const *rows)
{
    // A width of 0 still asks for one word, so that NULL can only mean a lack of memory.
    uint16_t *tmp = (uint16_t *)malloc((width > 0 ? width : 1) * sizeof *tmp);
    if (tmp == NULL)
        return NULL;
    ImageStore *store = store_from(width, height, [rows, tmp, width](uint32_t i) {
        const uint8_t *rgb = rows[i];
        for (uint32_t x = 0; x < width; x++, rgb += 3)
            tmp[x] = c16_word_from_rgb(rgb[0], rgb[1], rgb[2]);
        return (const uint16_t *)tmp;
    });
    free(tmp);
    return store;
}

/* Releases lines 0 .. done - 1 of records under construction and the two
 * arrays. */
static void drop_records(uint16_t *nums, C16Run ***runs, uint32_t done)
{
    // The line that failed is not among these, since line_records has already released its own
    // part. With done at 0 neither array is read, so either may be NULL.
    for (uint32_t i = 0; i < done; i++) {
        runs_release(runs[i], nums[i]);
        free(runs[i]);
    }
    free(runs);
    free(nums);
}

/* The records of line i into *line and *count; false when there is no
 * memory, nothing of the line left allocated. */
static bool line_records(ImageStore *store, uint16_t width, uint32_t i, C16Run ***line,
                         uint16_t *count)
{
    /* Runs first counted, pieces of one run as one. */
    uint32_t n = 0;
    // The type matters only in a split store, where it is a tag's low bit, 0 or 1, so this start
    // value never matches the first span.
    uint16_t last = 0xFFFF;
    Span s;
    LineWalk w = line_walk(store, width, i);
    while (line_next(&w, &s)) {
        if (!(store->split && s.type == last))
            n++;
        last = s.type;
    }
    C16Run **runs = (C16Run **)malloc((n > 0 ? n : 1) * sizeof *runs);
    if (runs == NULL)
        return false;
    uint32_t k = 0;
    last = 0xFFFF;
    w = line_walk(store, width, i);
    while (line_next(&w, &s)) {
        if (store->split && s.type == last) {
            /* The next piece of the run before. */
            C16Run *run = runs[k - 1];
            if (s.type == C16_RUN_COLOUR) {
                // The result goes to more first: on failure run->pixels still points to the old
                // block, which belongs to the run.
                uint16_t *more = (uint16_t *)realloc(run->pixels,
                                                     ((size_t)run->length + s.length) * 2);
                if (more == NULL)
                    goto fail;
                memcpy(more + run->length, s.pixels, (size_t)s.length * 2);
                run->pixels = more;
            }
            // The sum fits 16 bits because the pieces of a run lie within one line, at most 65535
            // pixels wide.
            run->length = (uint16_t)(run->length + s.length);
            continue;
        }
        last = s.type;
        {
            C16Run *run = (C16Run *)malloc(sizeof *run);
            if (run == NULL)
                goto fail;
            run->type = s.type;
            run->length = (uint16_t)s.length;
            // The record is complete and counted in k before its pixels are allocated, so the
            // failure path can release it with the others.
            run->pixels = NULL;
            runs[k++] = run;
            if (s.type == C16_RUN_COLOUR) {
                run->pixels = (uint16_t *)malloc((size_t)s.length * 2);
                if (run->pixels == NULL)
                    goto fail;
                memcpy(run->pixels, s.pixels, (size_t)s.length * 2);
            }
        }
    }
    *line = runs;
    *count = (uint16_t)k;
    return true;

fail:
    runs_release(runs, k);
    free(runs);
    return false;
}

// The image's height, and for a plain store its width, must still be those the store was made
// with, since they steer the walk through the words.
bool image_make_records(C16Image *image, const char *func)
{
    ImageStore *store = image->store;
    if (store == NULL)
        return true;
    const uint16_t height = image->height;
    uint16_t *nums = (uint16_t *)malloc((height > 0 ? height : 1) * sizeof *nums);
    C16Run ***runs = (C16Run ***)malloc((height > 0 ? height : 1) * sizeof *runs);
    uint32_t i = 0;
    if (nums == NULL || runs == NULL)
        goto fail;
    for (i = 0; i < height; i++)
        if (!line_records(store, image->width, i, &runs[i], &nums[i]))
            goto fail;
    image->run_nums = nums;
    image->runs = runs;
    image->store = NULL;
    free(store);
    return true;

fail:
    drop_records(nums, runs, i);
    c16_fail_memory(__FILE__, __LINE__, func, "runs != NULL");
    return false;
}
