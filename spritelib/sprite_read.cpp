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
#include "open_file.h"
#include "layout.h"
#include "image_store.h"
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
    c16_return_if_no_memory(headers != NULL);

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
                c16_goto_if_no_memory(offsets != NULL, fail);
                n = input_read(fp, offsets + 1, C16_FIELD_OFFSET, lines);
                le32_to_host(offsets + 1, n);
            }
            c16_goto_if_fail(n == height - 1, C16_ERR_IO, fail);
        } else {
            /* S16 and BLK headers carry entry 0 only.  The full array of
             * height entries is made once the image's data has been read:
             * 8 header bytes must not buy up to 256 KiB of memory. */
            offsets = (uint32_t *)calloc(1, sizeof *offsets);
            c16_goto_if_no_memory(offsets != NULL, fail);
        }
        offsets[0] = data_offset;

        headers[i] = c16_header_new_with_data(width, height, offsets);
        if (headers[i] == NULL)
            goto fail;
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
static bool widen_row_offsets(C16Header *header)
{
    uint32_t *old = header->offsets;
    const uint16_t height = header->height;
    uint32_t *offsets = (uint32_t *)calloc(height > 0 ? height : 1, sizeof *offsets);
    c16_return_val_if_no_memory(offsets != NULL, false);
    offsets[0] = old != NULL ? old[0] : 0;
    header->offsets = offsets;
    free(old);
    return true;
}

/* Gives every image its sizes, from the headers, which were read in full. */
static void c16_sprite_prepare_reading_images(C16Sprite *self)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);

    const uint16_t count = self->count;
    C16Image **images = (C16Image **)calloc(count > 0 ? count : 1, sizeof *images);
    c16_return_if_no_memory(images != NULL);
    /* Stored at once: a release of the sprite takes what was made. */
    self->images = images;
    for (uint16_t i = 0; i < count; i++) {
        const C16Header *header = self->headers[i];
        images[i] = c16_image_new_with_runs(header->width, header->height, NULL, NULL);
        if (images[i] == NULL)
            return;
    }
    c16_ERR = C16_ERR_NONE;
}

/* Room for a store that must grow: a file of unknown size is taken a
 * slice at a time, so what it claims is not allocated before it is read. */
enum { STORE_SLICE = 1 << 19 };

/* Makes room for more words after used; false after the memory line. */
static bool store_room(ImageStore **store, uint64_t more)
{
    uint64_t need = (*store)->used + more;
    if (need <= (*store)->room)
        return true;
    uint64_t room = (*store)->room + (*store)->room / 2;
    if (room < need)
        room = need;
    ImageStore *bigger = store_grow(*store, room);
    c16_return_val_if_no_memory_func(bigger != NULL, false, "c16_sprite_read_images_from_file");
    *store = bigger;
    return true;
}

/* Reads one coded line of width pixels onto the store's words, checking
 * its runs; false, with c16_ERR set, when that fails. */
static bool c16_sprite_read_image_line_from_file(C16Input *fp, uint16_t width,
                                                 ImageStore **store)
{
    uint32_t total = 0;
    uint8_t field[2];
    int n;

    c16_return_val_if_fail(fp != NULL, C16_ERR_NULL_ARG, false);
    c16_return_val_if_fail(width > 0, C16_ERR_EMPTY, false);

    while (total < width) {
        n = input_read(fp, field, C16_FIELD_WORD, 1);
        c16_return_val_if_fail(n == 1, C16_ERR_IO, false);
        uint16_t tag = le16_get(field);
        c16_return_val_if_fail(tag > 0, C16_ERR_BAD_FILE, false);

        uint16_t len = tag >> 1;
        c16_return_val_if_fail(len > 0, C16_ERR_EMPTY, false);
        /* A run past the line's end would break every later use of the
         * line; such a file is not a valid sprite file. */
        c16_return_val_if_fail(len <= width - total, C16_ERR_BAD_FILE, false);

        const bool colour = (tag & 1) == C16_RUN_COLOUR;
        const uint64_t words = colour ? 1u + len : 1u;
        n = 0;
        if (colour && !input_holds(fp, (uint64_t)len * C16_FIELD_WORD)) {
            c16_return_val_if_fail(n == len, C16_ERR_IO, false);
        }
        if (!store_room(store, words))
            return false;
        uint16_t *at = store_words(*store) + (*store)->used;
        at[0] = tag;
        if (colour) {
            n = input_read(fp, at + 1, C16_FIELD_WORD, len);
            le16_to_host(at + 1, n);
            c16_return_val_if_fail(n == len, C16_ERR_IO, false);
        }
        (*store)->used += words;
        total += len;
    }

    n = input_read(fp, field, C16_FIELD_WORD, 1);
    c16_return_val_if_fail(n > 0, C16_ERR_IO, false);
    uint16_t control = le16_get(field);
    c16_return_val_if_fail(control == 0, C16_ERR_BAD_CONTROL, false);
    c16_ERR = C16_ERR_NONE;
    return true;
}

/* Reads the height rows of width words of an S16 or BLK image onto the
 * store; false, with c16_ERR set, when that fails. */
static bool c16_sprite_read_image_rows_from_file(C16Input *fp, uint16_t width, uint16_t height,
                                                 ImageStore **store)
{
    for (uint32_t j = 0; j < height; j++) {
        int n = 0;
        if (input_holds(fp, (uint64_t)width * C16_FIELD_WORD)) {
            if (!store_room(store, width))
                return false;
            uint16_t *row = store_words(*store) + (*store)->used;
            n = input_read(fp, row, C16_FIELD_WORD, width);
            le16_to_host(row, n);
        }
        /* The line step's check, which reads S16 and BLK rows too. */
        c16_return_val_if_fail_func(n == width, C16_ERR_IO, false,
                                    "c16_sprite_read_image_line_from_file");
        (*store)->used += width;
    }
    return true;
}

/* The words the store of image i starts with room for: what its header's
 * offsets say the image takes where they are plausible, never more than
 * the rest of the file holds, and a slice when its size is unknown. */
static uint64_t first_room(const C16Sprite *self, const C16Input *fp, uint16_t i, bool plain)
{
    const C16Image *image = self->images[i];
    const uint64_t pixels = (uint64_t)image->width * image->height;
    uint64_t room = pixels;
    if (!plain && i + 1 < self->count) {
        const uint32_t here = self->headers[i]->offsets[0];
        const uint32_t next = self->headers[i + 1]->offsets[0];
        if (next > here)
            room = (next - here) / C16_FIELD_WORD;
    } else if (!plain) {
        room = fp->left / C16_FIELD_WORD;
    }
    if (fp->left != UINT64_MAX && room > fp->left / C16_FIELD_WORD)
        room = fp->left / C16_FIELD_WORD;
    if (fp->left == UINT64_MAX && room > STORE_SLICE)
        room = STORE_SLICE;
    return room;
}

static void c16_sprite_read_images_from_file(C16Sprite *self, C16Input *fp, C16FileType type)
{
    ImageStore *store = NULL;
    uint8_t field[2];
    int n;

    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(fp != NULL, C16_ERR_NULL_ARG);

    const bool plain = type != C16_FILE_C16;
    const uint16_t count = self->count;
    for (uint16_t i = 0; i < count; i++) {
        C16Image *image = self->images[i];
        c16_return_if_fail(image != NULL, C16_ERR_NULL_ARG);
        const uint16_t width = image->width;
        const uint16_t height = image->height;

        store = store_new(height, plain, first_room(self, fp, i, plain));
        c16_return_if_no_memory(store != NULL);

        if (plain) {
            if (!c16_sprite_read_image_rows_from_file(fp, width, height, &store))
                goto fail;
        } else {
            for (uint32_t j = 0; j < height; j++) {
                if (!c16_sprite_read_image_line_from_file(fp, width, &store))
                    goto fail;
                store_starts(store)[j + 1] = store->used;
            }
            n = input_read(fp, field, C16_FIELD_WORD, 1);
            c16_goto_if_fail(n == 1, C16_ERR_IO, fail);
            uint16_t control = le16_get(field);
            c16_goto_if_fail(control == 0, C16_ERR_BAD_CONTROL, fail);
        }

        image->store = store_trim(store);
        store = NULL;

        if (plain && !widen_row_offsets(self->headers[i]))
            return;
    }
    c16_ERR = C16_ERR_NONE;
    return;

fail:
    free(store);
}

/* The reading steps on an open input, and the one line that sums up a
 * failure of theirs; the sprite on success, NULL with C16_ERR_GENERAL. */
static C16Sprite *read_sprite(C16Sprite *sprite, C16Input *in, C16FileType type)
{
    int32_t code;

    if (sprite == NULL || in == NULL) {
        /* c16_sprite_new or the input ran out of memory and said so. */
        sprite_release(sprite);
        c16_set_read_cause(C16_CAUSE_MEMORY);
        c16_ERR = C16_ERR_MEMORY;
        return NULL;
    }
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
    if (c16_read_cause() == C16_CAUSE_NONE)
        c16_set_read_cause(code == C16_ERR_IO       ? C16_CAUSE_TRUNCATED
                           : code == C16_ERR_MEMORY ? C16_CAUSE_MEMORY
                                                    : C16_CAUSE_DAMAGED);
    switch (code) {
    case C16_ERR_MEMORY:
        /* Said by the allocation's line; the caller gets the code itself. */
        sprite_release(sprite);
        return NULL;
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
    sprite_release(sprite);
    c16_ERR = C16_ERR_GENERAL;
    return NULL;
}

C16Sprite *c16_sprite_new_from_file(const char *fname, C16FileType type)
{
    C16Sprite *sprite = NULL;
    FILE *fp = NULL;
    C16Input *in = NULL;

    c16_set_read_cause(C16_CAUSE_ARGUMENT);
    c16_return_val_if_fail((fname != NULL && *fname != '\0'), C16_ERR_GENERAL, NULL);

    c16_set_read_cause(C16_CAUSE_OPEN);
    fp = c16_file_open(fname, "rb");
    c16_return_val_if_fail(fp != NULL, C16_ERR_IO, NULL);

    c16_set_read_cause(C16_CAUSE_NONE);
    sprite = c16_sprite_new();
    if (sprite != NULL)
        sprite->type = type;
    in = (C16Input *)malloc(sizeof *in);
    if (in == NULL)
        c16_fail_memory(__FILE__, __LINE__, __func__, "in != NULL");
    else
        input_init(in, fp);
    sprite = read_sprite(sprite, in, type);
    free(in);
    fclose(fp);
    return sprite;
}

C16Sprite *c16_sprite_new_from_memory(const void *data, size_t size, C16FileType type)
{
    c16_set_read_cause(C16_CAUSE_ARGUMENT);
    c16_return_val_if_fail(data != NULL || size == 0, C16_ERR_NULL_ARG, NULL);

    c16_set_read_cause(C16_CAUSE_NONE);
    C16Sprite *sprite = c16_sprite_new();
    if (sprite != NULL)
        sprite->type = type;
    C16Input *in = (C16Input *)malloc(sizeof *in);
    if (in == NULL)
        c16_fail_memory(__FILE__, __LINE__, __func__, "in != NULL");
    else
        input_init_memory(in, (const uint8_t *)data, size);
    sprite = read_sprite(sprite, in, type);
    free(in);
    return sprite;
}
