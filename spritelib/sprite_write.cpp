/* Header offsets and writing C16, S16 and BLK files.
 *
 * A save never destroys the file it replaces: the file goes out through an
 * output (output.h), which puts it in place only once every write, the
 * flush and the close have succeeded.  Any write failure (disk full, file
 * size limit) is an ordinary failure: result 0, errno telling why.
 */
#include "sprite.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check.h"
#include "kept_texts.h"
#include "image_fill.h"
#include "layout.h"
#include "output.h"
#include "image_store.h"
#include "release.h"

/* Number of tags a run of len pixels is written as: a tag holds at most
 * C16_RUN_MAX pixels, so longer runs are split.  The header offsets and the
 * writer must agree on this. */
static uint32_t run_tag_count(uint32_t len)
{
    return len <= C16_RUN_MAX ? 1 : (len + C16_RUN_MAX - 1) / C16_RUN_MAX;
}

/* Words line j of an image that keeps a store is written as: its tags and
 * colour words. */
static uint64_t store_line_words(const C16Image *image, uint16_t j)
{
    ImageStore *store = image->store;
    if (!store->plain)
        return store_starts(store)[j + 1] - store_starts(store)[j];
    uint64_t n = 0;
    LineWalk walk = line_walk(store, image->width, j);
    Span s;
    while (line_next(&walk, &s))
        n += run_tag_count(s.length) + (s.type == C16_RUN_COLOUR ? s.length : 0);
    return n;
}

/* Writes one span as tags of at most C16_RUN_MAX pixels and their words;
 * false after the line of the write that failed. */
static bool put_span(FILE *fp, const Span *s);

/* Stores value as offset entry index of header.  A header that cannot hold
 * it (none, too few lines, no array) is refused by c16_header_set_offset_nth,
 * called for its line and code: compute_headers has always failed so. */
static bool put_offset(C16Header *header, uint16_t index, uint32_t value)
{
    if (header == NULL || index >= header->height || header->offsets == NULL) {
        c16_header_set_offset_nth(header, index, value);
        return false;
    }
    header->offsets[index] = value;
    return true;
}

/* Walks the positions at which the file of self puts the data of each image
 * and, when the lines are runs, each line of it, counted as the offset fields
 * count them (BLK: from byte 4).  Every such position must fit the 32 bits
 * of its field: when one does not, false after a line naming func, with
 * C16_ERR_RANGE.  The other refusals are those compute_headers has always
 * made, with the lines of the getters it went through (kept_texts.h).  store: the positions go into the headers.  Otherwise they are
 * only counted, for a sprite the writer has checked, and a missing run,
 * which the writer reports itself, counts nothing. */
static bool walk_offsets(C16Sprite *self, bool runs, bool store, const char *func)
{
    const uint16_t count = self->count;
    C16Image *const *images = self->images;
    uint64_t pos = C16_PREAMBLE_SIZE;

    if (!runs) {
        pos += (uint64_t)C16_HEADER_SIZE * count;
        for (uint16_t i = 0; i < count; i++) {
            c16_return_val_if_fail_func(pos <= C16_MAX_OFFSET, C16_ERR_RANGE, false, func);
            if (store && !put_offset(self->headers[i], 0, (uint32_t)pos))
                return false;
            const C16Image *image = images[i];
            if (image == NULL) {
                c16_fail_as(KEPT_NO_IMAGE_WIDTH);
                return false;
            }
            pos += (uint64_t)C16_FIELD_WORD * image->width * image->height;
        }
        return true;
    }

    for (uint16_t i = 0; i < count; i++) {
        if (images[i] == NULL) {
            c16_fail_as(KEPT_NO_IMAGE_HEIGHT);
            return false;
        }
        /* The header's data offset and its height - 1 line offsets. */
        pos += C16_FIELD_OFFSET + (uint64_t)C16_FIELD_OFFSET * images[i]->height;
    }
    for (uint16_t i = 0; i < count; i++) {
        C16Image *image = images[i];
        c16_return_val_if_fail_func(pos <= C16_MAX_OFFSET, C16_ERR_RANGE, false, func);
        if (store && !put_offset(self->headers[i], 0, (uint32_t)pos))
            return false;
        for (uint16_t j = 0; j < image->height; j++) {
            if (image->store != NULL) {
                pos += C16_FIELD_WORD * store_line_words(image, j);
                goto line_end;
            }
            if (!image_has_lines(image, j))
                return false;
            {
            C16Run *const *line = image->runs[j];
            for (uint16_t k = 0; k < image->run_nums[j]; k++) {
                const C16Run *run = line != NULL ? line[k] : NULL;
                if (run == NULL) {
                    if (!store)
                        continue;
                    c16_fail_as(KEPT_NO_RUN_LENGTH);
                    return false;
                }
                pos += C16_FIELD_WORD * run_tag_count(run->length);
                if (run->type == C16_RUN_COLOUR)
                    pos += C16_FIELD_WORD * (uint64_t)run->length;
            }
            }
        line_end:
            pos += C16_FIELD_WORD; /* the end of the line */
            if (j + 1 < image->height) {
                c16_return_val_if_fail_func(pos <= C16_MAX_OFFSET, C16_ERR_RANGE, false, func);
                if (store && !put_offset(self->headers[i], (uint16_t)(j + 1), (uint32_t)pos))
                    return false;
            }
        }
        pos += C16_FIELD_WORD; /* the end of the image */
    }
    return true;
}

void c16_sprite_compute_headers(C16Sprite *self)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    const uint16_t count = self->count;
    c16_return_if_fail(count != 0, C16_ERR_EMPTY);
    C16Image **images = self->images;
    c16_return_if_fail(images != NULL, C16_ERR_NULL_ARG);

    if (self->headers == NULL) {
        C16Header **headers = (C16Header **)calloc(count, sizeof *headers);
        c16_return_if_no_memory(headers != NULL);
        for (uint16_t i = 0; i < count; i++) {
            const C16Image *image = images[i];
            if (image == NULL) {
                /* Refused as the getter that read its width refused it. */
                c16_fail_as(KEPT_NO_IMAGE_WIDTH);
                headers_release(headers, i);
                return;
            }
            const uint16_t height = image->height;
            uint32_t *offsets = (uint32_t *)calloc(height > 0 ? height : 1, sizeof *offsets);
            if (offsets == NULL)
                headers_release(headers, i);
            c16_return_if_no_memory(offsets != NULL);
            headers[i] = c16_header_new_with_data(image->width, height, offsets);
            if (headers[i] == NULL) {
                free(offsets);
                headers_release(headers, i);
                return;
            }
        }
        self->headers = headers;
    }

    const C16FileType type = self->type;
    c16_return_if_fail(type != C16_FILE_INVALID, C16_ERR_GENERAL);
    /* Any kind but S16 and BLK is laid out as runs. */
    const bool runs = type != C16_FILE_S16 && type != C16_FILE_BLK;
    if (!walk_offsets(self, runs, true, __func__))
        return;
    c16_ERR = C16_ERR_NONE;
}

/* Each file has one writer, so its stream takes no lock of its own: a C16
 * line is a tag and a call for every run, many thousands a file. */
static inline size_t put_items(const void *data, size_t size, size_t n, FILE *fp)
{
#if defined(__GLIBC__)
    return fwrite_unlocked(data, size, n, fp);
#else
    return fwrite(data, size, n, fp);
#endif
}

/* 1 when both bytes went out, else 0, as fwrite counts one field. */
static int put16(FILE *fp, uint16_t value)
{
#if defined(__GLIBC__)
    return putc_unlocked(value & 0xFF, fp) != EOF && putc_unlocked(value >> 8, fp) != EOF;
#else
    uint8_t field[2];
    le16_put(field, value);
    return (int)fwrite(field, sizeof field, 1, fp);
#endif
}

static int put32(FILE *fp, uint32_t value)
{
    uint8_t field[4];
    le32_put(field, value);
    return (int)put_items(field, sizeof field, 1, fp);
}

/* Writes n words as one request (little-endian host) and returns the
 * number of words written. */
static int put_words(FILE *fp, const uint16_t *words, size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    uint8_t buf[4096];
    size_t done = 0;
    while (done < n) {
        size_t part = n - done < sizeof buf / 2 ? n - done : sizeof buf / 2;
        for (size_t i = 0; i < part; i++)
            le16_put(buf + 2 * i, words[done + i]);
        size_t w = put_items(buf, 2, part, fp);
        done += w;
        if (w < part)
            break;
    }
    return (int)done;
#else
    return n == 0 ? 0 : (int)put_items(words, sizeof *words, n, fp);
#endif
}

static int put_offsets(FILE *fp, const uint32_t *offsets, size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    size_t done = 0;
    while (done < n && put32(fp, offsets[done]) == 1)
        done++;
    return (int)done;
#else
    return n == 0 ? 0 : (int)put_items(offsets, sizeof *offsets, n, fp);
#endif
}

static bool put_span(FILE *fp, const Span *s)
{
    uint32_t done = 0;
    do {
        const uint32_t left = s->length - done;
        const uint32_t piece = left > (uint32_t)C16_RUN_MAX ? (uint32_t)C16_RUN_MAX : left;
        int n = put16(fp, (uint16_t)((piece << 1) | s->type));
        c16_return_val_if_fail_func(n == 1, C16_ERR_GENERAL, false,
                                    "c16_sprite_write_image_to_file");
        if (s->type == C16_RUN_COLOUR) {
            n = put_words(fp, s->pixels + done, piece);
            if (n != (int)piece) {
                c16_fail_check(__FILE__, __LINE__, "c16_sprite_write_image_to_file",
                               KEPT_WRITE_PIXELS);
                c16_ERR = C16_ERR_GENERAL;
                return false;
            }
        }
        done += piece;
    } while (done < s->length);
    return true;
}

/* Writes the lines of one C16 image, without the image's control word.
 * Runs longer than a tag can hold go out as several runs of the same kind.
 * False, with c16_ERR set, when a write fails or a run is missing.  Keeps
 * the c16_ prefix its check lines have always shown (see check.h). */
static bool c16_sprite_write_image_to_file(const C16Image *image, FILE *fp)
{
    const uint16_t h = image->height;
    const uint16_t w = image->width;
    c16_assert(h > 0);
    c16_assert(w > 0);

    ImageStore *store = image->store;
    for (uint16_t i = 0; store != NULL && i < h; i++) {
        if (!store->plain) {
            /* The words are the file's: tags and colour words. */
            const uint64_t *starts = store_starts(store);
            const uint64_t n = starts[i + 1] - starts[i];
            c16_return_val_if_fail_text(put_words(fp, store_words(store) + starts[i], n) == (int)n,
                                        KEPT_WRITE_PIXELS, C16_ERR_GENERAL, false);
        } else {
            LineWalk walk = line_walk(store, w, i);
            Span s;
            while (line_next(&walk, &s))
                if (!put_span(fp, &s))
                    return false;
        }
        int n = put16(fp, 0);
        c16_return_val_if_fail(n == 1, C16_ERR_GENERAL, false);
    }
    for (uint16_t i = 0; store == NULL && i < h; i++) {
        const uint16_t count = image->run_nums[i];
        C16Run *const *line = image->runs[i];
        for (uint16_t j = 0; j < count; j++) {
            const C16Run *run = line != NULL ? line[j] : NULL;
            if (run == NULL) {
                /* Refused as the getter that read its kind refused it. */
                c16_fail_as(KEPT_NO_RUN_TYPE);
                return false;
            }
            const Span s = {run->type, run->length, run->pixels};
            if (!put_span(fp, &s))
                return false;
        }
        int n = put16(fp, 0);
        c16_return_val_if_fail(n == 1, C16_ERR_GENERAL, false);
    }
    c16_ERR = C16_ERR_NONE;
    return true;
}

/* The writer of both public operations, to the file fname or, where stream
 * is given, to that stream; an overload of the public name, so that its
 * lines name the operation as they always have. */
static int c16_sprite_write_to_file(C16Sprite *self, const char *fname, FILE *stream)
{
    C16Output *out = NULL;
    FILE *fp = NULL;
    int n = 0;
    C16Output *output = NULL;

    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    if (stream == NULL)
        c16_return_val_if_fail(fname != NULL, C16_ERR_GENERAL, 0);

    const C16FileType type = self->type;
    const uint16_t count = self->count;
    C16Header *const *headers = self->headers;
    C16Image *const *images = self->images;

    /* What the reader would refuse. */
    c16_return_val_if_fail(type == C16_FILE_C16 || type == C16_FILE_S16 || type == C16_FILE_BLK,
                           C16_ERR_GENERAL, 0);
    c16_return_val_if_fail(c16_sprite_flags_fit(self->flags, type), C16_ERR_GENERAL, 0);
    c16_return_val_if_fail(count > 0, C16_ERR_EMPTY, 0);
    c16_return_val_if_fail(type != C16_FILE_BLK || (self->blk_width > 0 && self->blk_height > 0),
                           C16_ERR_GENERAL, 0);

    /* Refuse, before a byte is written, what the format cannot hold: a file
     * that says one thing in its headers and another in its data. */
    if (count > 0) {
        c16_return_val_if_fail(headers != NULL, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(images != NULL, C16_ERR_GENERAL, 0);
    }
    for (uint16_t i = 0; i < count; i++) {
        const C16Image *image = images[i];
        const C16Header *header = headers[i];
        c16_return_val_if_fail(image != NULL, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(header != NULL, C16_ERR_GENERAL, 0);
        const uint16_t width = image->width;
        const uint16_t height = image->height;
        c16_return_val_if_fail(width > 0, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(height > 0, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail_text(image->store != NULL || image->run_nums != NULL,
                                    KEPT_WRITE_RUN_NUMS, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail_text(image->store != NULL || image->runs != NULL,
                                    KEPT_WRITE_RUNS,
                                    C16_ERR_GENERAL, 0);
        c16_return_val_if_fail_text(header->width == width, KEPT_WRITE_WIDTH,
                                    C16_ERR_GENERAL, 0);
        c16_return_val_if_fail_text(header->height == height,
                                    KEPT_WRITE_HEIGHT, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail_text(header->offsets != NULL,
                                    KEPT_WRITE_OFFSETS, C16_ERR_GENERAL, 0);
    }
    /* The offsets go out as the headers hold them, so the sprite itself must
     * fit: headers whose computation was refused for a sprite past 4 GiB
     * would carry offsets of another file. */
    if (!walk_offsets(self, type == C16_FILE_C16, false, __func__))
        return 0;

    if (stream != NULL) {
        fp = stream;
    } else {
        c16_ERR = C16_ERR_NONE;
        out = c16_output_open(fname);
        if (out != NULL)
            fp = c16_output_get_stream(out);
        else if (c16_ERR == C16_ERR_MEMORY)
            goto fail; /* its ERROR line said so; nothing was made */
    }
    c16_goto_if_fail(fp != NULL, C16_ERR_GENERAL, fail);

    n = put32(fp, self->flags);
    c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
    if (type == C16_FILE_BLK) {
        n = put16(fp, self->blk_width);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        n = put16(fp, self->blk_height);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
    }
    n = put16(fp, count);
    c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);

    for (uint16_t i = 0; i < count; i++) {
        const C16Header *header = headers[i];
        const uint16_t h = header->height;
        n = put32(fp, header->offsets[0]);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        n = put16(fp, header->width);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        n = put16(fp, h);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        if (type == C16_FILE_C16) {
            n = put_offsets(fp, header->offsets + 1, (size_t)h - 1);
            c16_goto_if_fail(n == h-1, C16_ERR_GENERAL, fail);
        }
    }

    for (uint16_t i = 0; i < count; i++) {
        C16Image *image = images[i];
        if (type == C16_FILE_C16) {
            if (!c16_sprite_write_image_to_file(image, fp))
                goto fail;
            n = put16(fp, 0);
            c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        } else {
            /* The checks above made sure the image holds its lines, and
             * that it is at least 1 x 1. */
            const uint16_t w = image->width;
            const uint16_t h = image->height;
            uint16_t *row = (uint16_t *)malloc(w * sizeof *row);
            c16_goto_if_no_memory(row != NULL, fail);
            for (uint16_t r = 0; r < h; r++) {
                image_fill_pixels(image, r, row);
                n = put_words(fp, row, w);
                if (n != w)
                    break;
            }
            free(row);
            c16_goto_if_fail(n == w, C16_ERR_GENERAL, fail);
        }
    }

    if (stream != NULL) {
        c16_return_val_if_fail(fflush(stream) == 0, C16_ERR_GENERAL, 0);
        c16_ERR = C16_ERR_NONE;
        return 1;
    }
    /* Each step of the output names itself and the system's reason. */
    fp = NULL;
    c16_goto_if_fail_errno(c16_output_close(out) == 0, C16_ERR_GENERAL, fail);
    /* The commit releases the output, also when it fails. */
    output = out;
    out = NULL;
    c16_goto_if_fail_errno(c16_output_commit(output) == 0, C16_ERR_GENERAL, fail);

    c16_ERR = C16_ERR_NONE;
    return 1;

fail:
    /* The reason of the failure stays in errno for the caller. */
    c16_output_abandon(out);
    return 0;
}

int c16_sprite_write_to_file(C16Sprite *self, const char *fname)
{
    return c16_sprite_write_to_file(self, fname, NULL);
}

int c16_sprite_write_to_stream(C16Sprite *self, FILE *fp)
{
    c16_return_val_if_fail(fp != NULL, C16_ERR_NULL_ARG, 0);
    return c16_sprite_write_to_file(self, NULL, fp);
}
