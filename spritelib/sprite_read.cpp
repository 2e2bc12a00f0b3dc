/* Reading C16, S16 and BLK files: one pass from front to back, no seeking.
 *
 * The headers' offsets are kept but never used to find data: the data blocks
 * are taken one after the other.  Every refusal releases what it built.
 *
 * Memory follows the file: what is allocated for a field is backed by bytes
 * already read, or by bytes the rest of the file is known to hold (a length
 * it cannot hold takes the short-read path at once).  Apart from that, one
 * image's line tables and one line's scratch table and row are allocated
 * ahead, at most about 1.2 MiB whatever the file claims.
 */
#include "sprite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"
#include "layout.h"
#include "release.h"
#include "words.h"

/* The open file, read through a buffer of our own: a C16 line is mostly
 * 2-byte fields, and one stdio call per field would dominate the read.
 * `left` is what the file still holds, so a step can refuse a length the
 * rest of the file cannot hold before it allocates room for it. */
typedef struct C16Input {
    FILE *stream;         /* NULL when reading from memory */
    const uint8_t *mem;   /* the bytes not yet read, when reading from memory */
    uint64_t left; /* UINT64_MAX when the size is unknown (not a regular file) */
    size_t pos;
    size_t len;
    uint8_t buf[32768];
} C16Input;

static void input_init(C16Input *in, FILE *stream)
{
    struct stat st;
    in->stream = stream;
    in->mem = NULL;
    in->pos = 0;
    in->len = 0;
    in->left = UINT64_MAX;
    if (fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
        in->left = (uint64_t)st.st_size;
}

/* Bytes held by the caller: the size is known, and nothing past it is read. */
static void input_init_memory(C16Input *in, const uint8_t *data, size_t size)
{
    in->stream = NULL;
    in->mem = data;
    in->pos = 0;
    in->len = 0;
    in->left = size;
}

/* Reads nmemb items of size bytes; returns the number of complete items,
 * like fread.  Items and counts here are at most 65535. */
static int input_fill_and_read(C16Input *in, void *dst, size_t size, size_t nmemb)
{
    uint8_t *out = (uint8_t *)dst;
    size_t want = size * nmemb;
    size_t got = 0;

    if (in->stream == NULL) {
        got = in->left < want ? (size_t)in->left : want;
        if (got > 0)
            memcpy(out, in->mem, got);
        in->mem += got;
        in->left -= got;
        return size == 0 ? 0 : (int)(got / size);
    }
    while (got < want) {
        if (in->pos == in->len) {
            size_t rest = want - got;
            if (rest >= sizeof in->buf) {
                /* Large rows go straight to their destination. */
                size_t n = fread(out + got, 1, rest, in->stream);
                got += n;
                if (n < rest)
                    break;
                continue;
            }
            in->pos = 0;
            in->len = fread(in->buf, 1, sizeof in->buf, in->stream);
            if (in->len == 0)
                break;
        }
        size_t take = in->len - in->pos;
        if (take > want - got)
            take = want - got;
        memcpy(out + got, in->buf + in->pos, take);
        in->pos += take;
        got += take;
    }
    if (in->left != UINT64_MAX)
        in->left = got > in->left ? 0 : in->left - got;
    return size == 0 ? 0 : (int)(got / size);
}

/* input_fill_and_read, with the common case inline: a field or a run's
 * words that the buffer already holds. */
static inline int input_read(C16Input *in, void *dst, size_t size, size_t nmemb)
{
    size_t want = size * nmemb;
    if (want == 0 || in->len - in->pos < want)
        return input_fill_and_read(in, dst, size, nmemb);
    memcpy(dst, in->buf + in->pos, want);
    in->pos += want;
    if (in->left != UINT64_MAX)
        in->left = want > in->left ? 0 : in->left - want;
    return (int)nmemb;
}

/* Whether the rest of the file can hold bytes more bytes.  When it cannot,
 * the read that would follow is bound to come back short, so the caller
 * takes the short-read path at once and allocates nothing. */
static bool input_holds(const C16Input *in, uint64_t bytes)
{
    return in->left >= bytes;
}

int c16_sprite_flags_fit(uint32_t flags, C16FileType type)
{
    /* Either kind of pixel word; the other bits say runs or rows. */
    const uint32_t layout = flags & ~(uint32_t)C16_FLAG_565;
    if (type == C16_FILE_C16)
        return layout == C16_FLAG_RUNS;
    if (type == C16_FILE_S16 || type == C16_FILE_BLK)
        return layout == 0;
    return 0;
}

/* The reading steps keep the c16_ prefix of the library's operations: their
 * check lines have always named them so, and those names are matched (see
 * check.h). */
static void c16_sprite_read_preamble_from_file(C16Sprite *self, C16Input *fp, C16FileType type)
{
    uint8_t field[4];
    int n;

    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(fp != NULL, C16_ERR_NULL_ARG);

    n = input_read(fp, field, C16_FIELD_FLAGS, 1);
    c16_return_if_fail(n == 1, C16_ERR_IO);
    uint32_t flags = le32_get(field);

    if (!c16_sprite_flags_fit(flags, type)) {
        /* Reported by the caller's bad-file line alone. */
        c16_set_read_cause(C16_CAUSE_FLAGS);
        c16_ERR = C16_ERR_BAD_FILE;
        return;
    }

    if (type == C16_FILE_BLK) {
        n = input_read(fp, field, C16_FIELD_BLK_WIDTH, 1);
        c16_return_if_fail(n == 1, C16_ERR_IO);
        uint16_t width = le16_get(field);
        c16_return_if_fail(width > 0, C16_ERR_BAD_FILE);
        n = input_read(fp, field, C16_FIELD_BLK_HEIGHT, 1);
        c16_return_if_fail(n == 1, C16_ERR_IO);
        uint16_t height = le16_get(field);
        c16_return_if_fail(height > 0, C16_ERR_BAD_FILE);
        self->blk_width = width;
        self->blk_height = height;
    }

    n = input_read(fp, field, C16_FIELD_COUNT, 1);
    c16_return_if_fail(n == 1, C16_ERR_IO);
    uint16_t count = le16_get(field);
    c16_return_if_fail(count > 0, C16_ERR_BAD_FILE);

    self->flags = flags;
    self->count = count;
    c16_ERR = C16_ERR_NONE;
}

static void c16_sprite_read_headers_from_file(C16Sprite *self, C16Input *fp, C16FileType type)
{
    C16Header **headers = NULL;
    uint32_t *offsets = NULL;
    uint16_t count = 0;
    uint16_t i = 0;
    uint8_t field[4];
    int n;

    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(fp != NULL, C16_ERR_NULL_ARG);

    count = self->count;
    headers = (C16Header **)calloc(count > 0 ? count : 1, sizeof *headers);
    c16_assert(headers != NULL);

    for (i = 0; i < count; i++) {
        n = input_read(fp, field, C16_FIELD_OFFSET, 1);
        c16_goto_if_fail(n == 1, C16_ERR_IO, fail);
        uint32_t data_offset = le32_get(field);

        n = input_read(fp, field, C16_FIELD_WIDTH, 1);
        c16_goto_if_fail(n == 1, C16_ERR_IO, fail);
        uint16_t width = le16_get(field);
        c16_goto_if_fail(width > 0, C16_ERR_BAD_FILE, fail);

        n = input_read(fp, field, C16_FIELD_HEIGHT, 1);
        c16_goto_if_fail(n == 1, C16_ERR_IO, fail);
        uint16_t height = le16_get(field);
        c16_goto_if_fail(height > 0, C16_ERR_BAD_FILE, fail);

        if (type == C16_FILE_C16) {
            size_t lines = (size_t)height - 1;
            n = 0;
            if (input_holds(fp, (uint64_t)lines * C16_FIELD_OFFSET)) {
                offsets = (uint32_t *)calloc(height, sizeof *offsets);
                c16_assert(offsets != NULL);
                n = input_read(fp, offsets + 1, C16_FIELD_OFFSET, lines);
                le32_to_host(offsets + 1, n);
            }
            c16_goto_if_fail(n == height - 1, C16_ERR_IO, fail);
        } else {
            /* S16 and BLK headers carry entry 0 only.  The full array of
             * height entries is made once the image's data has been read:
             * 8 header bytes must not buy up to 256 KiB of memory. */
            offsets = (uint32_t *)calloc(1, sizeof *offsets);
            c16_assert(offsets != NULL);
        }
        offsets[0] = data_offset;

        headers[i] = c16_header_new_with_data(width, height, offsets);
        offsets = NULL;
    }

    self->headers = headers;
    c16_ERR = C16_ERR_NONE;
    return;

fail:
    free(offsets);
    headers_release(headers, i);
}

/* S16 and BLK: gives the header its full array of height offsets, entry 0
 * kept, the rest 0. */
static void widen_row_offsets(C16Header *header)
{
    uint32_t *old = header->offsets;
    const uint16_t height = header->height;
    uint32_t *offsets = (uint32_t *)calloc(height > 0 ? height : 1, sizeof *offsets);
    c16_assert(offsets != NULL);
    offsets[0] = old != NULL ? old[0] : 0;
    header->offsets = offsets;
    free(old);
}

/* Gives every image its sizes, from the headers, which were read in full. */
static void c16_sprite_prepare_reading_images(C16Sprite *self)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);

    const uint16_t count = self->count;
    C16Image **images = (C16Image **)calloc(count > 0 ? count : 1, sizeof *images);
    c16_assert(images != NULL);
    for (uint16_t i = 0; i < count; i++) {
        const C16Header *header = self->headers[i];
        images[i] = c16_image_new_with_runs(header->width, header->height, NULL, NULL);
    }
    self->images = images;
    c16_ERR = C16_ERR_NONE;
}

/* Lines up to this width keep their scratch table on the stack: sprite
 * frames and BLK tiles are far narrower, and two heap calls a line add up. */
enum { SCRATCH_ON_STACK = 256 };

/* Reads one line of width pixels into *line and *run_count; false, with
 * c16_ERR set and nothing left allocated, when that fails. */
static bool c16_sprite_read_image_line_from_file(C16Input *fp, uint16_t width, C16FileType type,
                                                 C16Run ***line, uint16_t *run_count)
{
    C16Run *on_stack[SCRATCH_ON_STACK];
    C16Run **ar_tmp = NULL;
    C16Run **runs = NULL;
    uint16_t *buf_p = NULL;
    uint16_t total = 0;
    uint16_t count = 0;
    uint8_t field[2];
    int n;

    c16_return_val_if_fail(fp != NULL, C16_ERR_NULL_ARG, false);
    c16_return_val_if_fail(width > 0, C16_ERR_EMPTY, false);

    if (width <= SCRATCH_ON_STACK) {
        ar_tmp = on_stack;
    } else {
        ar_tmp = (C16Run **)malloc(width * sizeof *ar_tmp);
        c16_assert(ar_tmp != NULL);
    }

    if (type == C16_FILE_C16) {
        while (total < width) {
            n = input_read(fp, field, C16_FIELD_WORD, 1);
            c16_goto_if_fail(n == 1, C16_ERR_IO, fail);
            uint16_t tag = le16_get(field);
            c16_goto_if_fail(tag > 0, C16_ERR_BAD_FILE, fail);

            uint16_t len = tag >> 1;
            c16_goto_if_fail(len > 0, C16_ERR_EMPTY, fail);
            /* A run past the line's end would break every later use of the
             * line (and could wrap the 16-bit total); such a file is not a
             * valid sprite file.  This also keeps the count within ar_tmp. */
            c16_goto_if_fail(len <= width - total, C16_ERR_BAD_FILE, fail);

            uint16_t colour = tag & 1;
            if (colour == C16_RUN_COLOUR) {
                n = 0;
                if (input_holds(fp, (uint64_t)len * C16_FIELD_WORD)) {
                    buf_p = (uint16_t *)malloc(len * sizeof *buf_p);
                    c16_assert(buf_p != NULL);
                    n = input_read(fp, buf_p, C16_FIELD_WORD, len);
                    le16_to_host(buf_p, n);
                }
                c16_goto_if_fail(n == len, C16_ERR_IO, fail);
            }

            ar_tmp[count++] = c16_run_new_with_data(colour, len, buf_p);
            buf_p = NULL;
            total = (uint16_t)(total + len);
        }

        n = input_read(fp, field, C16_FIELD_WORD, 1);
        c16_goto_if_fail(n > 0, C16_ERR_IO, fail);
        uint16_t control = le16_get(field);
        c16_goto_if_fail(control == 0, C16_ERR_BAD_CONTROL, fail);
    } else {
        n = 0;
        if (input_holds(fp, (uint64_t)width * C16_FIELD_WORD)) {
            buf_p = (uint16_t *)malloc(width * sizeof *buf_p);
            c16_assert(buf_p != NULL);
            n = input_read(fp, buf_p, C16_FIELD_WORD, width);
            le16_to_host(buf_p, n);
        }
        c16_goto_if_fail(n == width, C16_ERR_IO, fail);

        /* A row without a 0 word is one colour run holding the row itself:
         * the run adopts the row instead of copying it. */
        if (words_colour_length(buf_p, width) == width) {
            ar_tmp[count++] = c16_run_new_with_data(C16_RUN_COLOUR, width, buf_p);
            buf_p = NULL;
            total = width;
        }
        while (total < width) {
            C16Run *run = c16_run_new_from_pixels(buf_p + total, (uint16_t)(width - total));
            if (run == NULL)
                goto fail;
            uint16_t len = run->length;
            /* At least one word was offered, so the run covers at least one. */
            c16_assert(len > 0 && len <= width - total);
            ar_tmp[count++] = run;
            total = (uint16_t)(total + len);
        }
        free(buf_p);
        buf_p = NULL;
    }

    runs = (C16Run **)malloc(count * sizeof *runs);
    c16_assert(runs != NULL);
    memcpy(runs, ar_tmp, count * sizeof *runs);
    if (ar_tmp != on_stack)
        free(ar_tmp);
    *line = runs;
    *run_count = count;
    c16_ERR = C16_ERR_NONE;
    return true;

fail:
    free(buf_p);
    runs_release(ar_tmp, count);
    if (ar_tmp != on_stack)
        free(ar_tmp);
    return false;
}

static void c16_sprite_read_images_from_file(C16Sprite *self, C16Input *fp, C16FileType type)
{
    uint16_t *runs = NULL;
    C16Run ***lines = NULL;
    uint16_t height = 0;
    uint16_t j = 0;
    uint8_t field[2];
    int n;

    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(fp != NULL, C16_ERR_NULL_ARG);

    const uint16_t count = self->count;
    for (uint16_t i = 0; i < count; i++) {
        C16Image *image = self->images[i];
        c16_return_if_fail(image != NULL, C16_ERR_NULL_ARG);
        const uint16_t width = image->width;
        height = image->height;

        runs = (uint16_t *)calloc(height > 0 ? height : 1, sizeof *runs);
        c16_assert(runs != NULL);
        lines = (C16Run ***)calloc(height > 0 ? height : 1, sizeof *lines);
        c16_assert(lines != NULL);

        for (j = 0; j < height; j++) {
            if (!c16_sprite_read_image_line_from_file(fp, width, type, &lines[j], &runs[j]))
                goto fail;
            c16_goto_if_fail(lines[j] != NULL, C16_ERR_NULL_ARG, fail);
        }

        if (type == C16_FILE_C16) {
            n = input_read(fp, field, C16_FIELD_WORD, 1);
            c16_goto_if_fail(n == 1, C16_ERR_IO, fail);
            uint16_t control = le16_get(field);
            c16_goto_if_fail(control == 0, C16_ERR_BAD_CONTROL, fail);
        }

        image->run_nums = runs;
        image->runs = lines;
        runs = NULL;
        lines = NULL;

        if (type != C16_FILE_C16)
            widen_row_offsets(self->headers[i]);
    }
    c16_ERR = C16_ERR_NONE;
    return;

fail:
    /* Lines 0 to j - 1 are complete; line j, if it failed, released its own
     * runs. */
    for (uint16_t k = 0; k < j && k < height; k++) {
        runs_release(lines[k], runs[k]);
        free(lines[k]);
    }
    free(lines);
    free(runs);
}

/* The reading steps on an open input, and the one line that sums up a
 * failure of theirs; the sprite on success, NULL with C16_ERR_GENERAL. */
static C16Sprite *read_sprite(C16Sprite *sprite, C16Input *in, C16FileType type)
{
    int32_t code;

    c16_sprite_read_preamble_from_file(sprite, in, type);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_read_headers_from_file(sprite, in, type);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_prepare_reading_images(sprite);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_read_images_from_file(sprite, in, type);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_ERR = C16_ERR_NONE;
    return sprite;

fail:
    code = c16_ERR;
    switch (code) {
    case C16_ERR_GENERAL:
    case C16_ERR_NULL_ARG:
    case C16_ERR_EMPTY:
    case C16_ERR_RANGE:
        /* The failing check has said all there is to say. */
        break;
    case C16_ERR_IO:
        c16_log(C16_LOG_CRITICAL, "%s", "Could read from file without errors!");
        break;
    case C16_ERR_BAD_FILE:
    case C16_ERR_BAD_CONTROL:
        /* A bad terminator word is one more way of not being a sprite file. */
        c16_log(C16_LOG_CRITICAL, "%s", "The input file doesn't seem to be a valid sprite file!");
        break;
    default:
        c16_assert_not_reached();
    }
    c16_sprite_free(sprite);
    c16_ERR = C16_ERR_GENERAL;
    return NULL;
}

C16Sprite *c16_sprite_new_from_file(const char *fname, C16FileType type)
{
    C16Sprite *sprite = NULL;
    FILE *fp = NULL;
    C16Input *in = NULL;

    c16_return_val_if_fail((fname != NULL && *fname != '\0'), C16_ERR_GENERAL, NULL);

    sprite = c16_sprite_new();
    sprite->type = type;

    fp = fopen(fname, "rb");
    c16_goto_if_fail(fp != NULL, C16_ERR_IO, fail_open);

    in = (C16Input *)malloc(sizeof *in);
    c16_assert(in != NULL);
    input_init(in, fp);
    sprite = read_sprite(sprite, in, type);
    free(in);
    fclose(fp);
    return sprite;

fail_open:
    sprite_release(sprite);
    return NULL;
}

C16Sprite *c16_sprite_new_from_memory(const void *data, size_t size, C16FileType type)
{
    c16_return_val_if_fail(data != NULL || size == 0, C16_ERR_NULL_ARG, NULL);

    C16Sprite *sprite = c16_sprite_new();
    sprite->type = type;
    C16Input *in = (C16Input *)malloc(sizeof *in);
    c16_assert(in != NULL);
    input_init_memory(in, (const uint8_t *)data, size);
    sprite = read_sprite(sprite, in, type);
    free(in);
    return sprite;
}
