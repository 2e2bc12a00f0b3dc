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
#include "image_fill.h"
#include "layout.h"
#include "output.h"

/* Number of tags a run of len pixels is written as: a tag holds at most
 * C16_RUN_MAX pixels, so longer runs are split.  The header offsets and the
 * writer must agree on this. */
static uint32_t run_tag_count(uint16_t len)
{
    return len <= C16_RUN_MAX ? 1 : ((uint32_t)len + C16_RUN_MAX - 1) / C16_RUN_MAX;
}

static void free_new_headers(C16Header **headers, uint16_t n)
{
    int32_t code = c16_ERR;
    for (uint16_t i = 0; i < n; i++)
        c16_header_free(headers[i]);
    free(headers);
    c16_ERR = code;
}

/* Bytes the C16 lines of one image take, line by line; sets the offsets of
 * lines 1 to height - 1 and returns the position after the image's control
 * word. */
static uint32_t c16_offsets_of_image(C16Header *header, C16Image *image, uint32_t pos)
{
    uint16_t height = c16_image_get_height(image);
    if (c16_ERR != C16_ERR_NONE)
        return pos;
    for (uint16_t j = 0; j < height; j++) {
        uint16_t count = c16_image_get_run_num_nth(image, j);
        if (c16_ERR != C16_ERR_NONE)
            return pos;
        C16Run **runs = c16_image_get_line_nth_runs(image, j);
        if (c16_ERR != C16_ERR_NONE)
            return pos;
        for (uint16_t k = 0; k < count; k++) {
            uint16_t len = c16_run_get_length(runs[k]);
            if (c16_ERR != C16_ERR_NONE)
                return pos;
            uint16_t type = c16_run_get_type(runs[k]);
            if (c16_ERR != C16_ERR_NONE)
                return pos;
            pos += C16_FIELD_WORD * run_tag_count(len);
            if (type == C16_RUN_COLOUR)
                pos += C16_FIELD_WORD * (uint32_t)len;
        }
        pos += C16_FIELD_WORD;
        if (j + 1 < height) {
            c16_header_set_offset_nth(header, (uint16_t)(j + 1), pos);
            if (c16_ERR != C16_ERR_NONE)
                return pos;
        }
    }
    return pos + C16_FIELD_WORD;
}

void c16_sprite_compute_headers(C16Sprite *self)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    uint16_t count = c16_sprite_get_count(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    c16_return_if_fail(count != 0, C16_ERR_EMPTY);
    C16Image **images = c16_sprite_get_images(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    c16_return_if_fail(images != NULL, C16_ERR_NULL_ARG);

    C16Header **headers = c16_sprite_get_headers(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    if (headers == NULL) {
        headers = (C16Header **)calloc(count, sizeof *headers);
        c16_assert(headers != NULL);
        for (uint16_t i = 0; i < count; i++) {
            uint16_t width = c16_image_get_width(images[i]);
            uint16_t height = 0;
            if (c16_ERR == C16_ERR_NONE)
                height = c16_image_get_height(images[i]);
            if (c16_ERR != C16_ERR_NONE) {
                free_new_headers(headers, i);
                return;
            }
            uint32_t *offsets = (uint32_t *)calloc(height > 0 ? height : 1, sizeof *offsets);
            c16_assert(offsets != NULL);
            headers[i] = c16_header_new_with_data(width, height, offsets);
            if (c16_ERR != C16_ERR_NONE) {
                free(offsets);
                free_new_headers(headers, i);
                return;
            }
        }
        c16_sprite_set_headers(self, headers);
        if (c16_ERR != C16_ERR_NONE) {
            free_new_headers(headers, count);
            return;
        }
    }

    C16FileType type = c16_sprite_get_type(self);
    if (c16_ERR != C16_ERR_NONE)
        return;
    c16_return_if_fail(type != C16_FILE_INVALID, C16_ERR_GENERAL);

    if (type == C16_FILE_S16 || type == C16_FILE_BLK) {
        /* BLK too: its offsets count from the byte after the flags word. */
        uint32_t pos = C16_PREAMBLE_SIZE + (uint32_t)C16_HEADER_SIZE * count;
        for (uint16_t i = 0; i < count; i++) {
            C16Header *header = c16_sprite_get_header_nth(self, i);
            if (c16_ERR != C16_ERR_NONE)
                return;
            c16_header_set_offset_nth(header, 0, pos);
            if (c16_ERR != C16_ERR_NONE)
                return;
            C16Image *image = c16_sprite_get_image_nth(self, i);
            if (c16_ERR != C16_ERR_NONE)
                return;
            uint16_t width = c16_image_get_width(image);
            if (c16_ERR != C16_ERR_NONE)
                return;
            uint16_t height = c16_image_get_height(image);
            if (c16_ERR != C16_ERR_NONE)
                return;
            pos += C16_FIELD_WORD * (uint32_t)width * height;
        }
    } else {
        uint32_t pos = C16_PREAMBLE_SIZE;
        for (uint16_t i = 0; i < count; i++) {
            uint16_t height = c16_image_get_height(images[i]);
            if (c16_ERR != C16_ERR_NONE)
                return;
            pos += C16_FIELD_OFFSET + C16_FIELD_OFFSET * (uint32_t)height;
        }
        for (uint16_t i = 0; i < count; i++) {
            C16Header *header = c16_sprite_get_header_nth(self, i);
            if (c16_ERR != C16_ERR_NONE)
                return;
            C16Image *image = c16_sprite_get_image_nth(self, i);
            if (c16_ERR != C16_ERR_NONE)
                return;
            c16_header_set_offset_nth(header, 0, pos);
            if (c16_ERR != C16_ERR_NONE)
                return;
            pos = c16_offsets_of_image(header, image, pos);
            if (c16_ERR != C16_ERR_NONE)
                return;
        }
    }
    c16_ERR = C16_ERR_NONE;
}

static int put16(FILE *fp, uint16_t value)
{
    uint8_t field[2];
    le16_put(field, value);
    return (int)fwrite(field, sizeof field, 1, fp);
}

static int put32(FILE *fp, uint32_t value)
{
    uint8_t field[4];
    le32_put(field, value);
    return (int)fwrite(field, sizeof field, 1, fp);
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
        size_t w = fwrite(buf, 2, part, fp);
        done += w;
        if (w < part)
            break;
    }
    return (int)done;
#else
    return n == 0 ? 0 : (int)fwrite(words, sizeof *words, n, fp);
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
    return n == 0 ? 0 : (int)fwrite(offsets, sizeof *offsets, n, fp);
#endif
}

/* Writes the lines of one C16 image, without the image's control word.
 * Runs longer than a tag can hold go out as several runs of the same kind. */
static void c16_sprite_write_image_to_file(C16Image *image, FILE *fp)
{
    uint16_t h = c16_image_get_height(image);
    if (c16_ERR != C16_ERR_NONE)
        return;
    uint16_t w = c16_image_get_width(image);
    if (c16_ERR != C16_ERR_NONE)
        return;
    c16_assert(h > 0);
    c16_assert(w > 0);

    for (uint16_t i = 0; i < h; i++) {
        uint16_t count = c16_image_get_run_num_nth(image, i);
        if (c16_ERR != C16_ERR_NONE)
            return;
        C16Run **runs = c16_image_get_line_nth_runs(image, i);
        if (c16_ERR != C16_ERR_NONE)
            return;
        for (uint16_t j = 0; j < count; j++) {
            uint16_t type = c16_run_get_type(runs[j]);
            if (c16_ERR != C16_ERR_NONE)
                return;
            uint16_t len = c16_run_get_length(runs[j]);
            if (c16_ERR != C16_ERR_NONE)
                return;
            const uint16_t *pixels = c16_run_get_pixels(runs[j]);
            if (c16_ERR != C16_ERR_NONE)
                return;
            uint16_t done = 0;
            do {
                uint16_t piece = (uint16_t)(len - done > C16_RUN_MAX ? C16_RUN_MAX : len - done);
                int n = put16(fp, (uint16_t)((piece << 1) | type));
                c16_return_if_fail(n == 1, C16_ERR_GENERAL);
                if (type == C16_RUN_COLOUR) {
                    n = put_words(fp, pixels + done, piece);
                    c16_return_val_if_fail_text(n == piece, "n == c16_run_get_length(runs[j])",
                                            C16_ERR_GENERAL, );
                }
                done = (uint16_t)(done + piece);
            } while (done < len);
        }
        int n = put16(fp, 0);
        c16_return_if_fail(n == 1, C16_ERR_GENERAL);
    }
    c16_ERR = C16_ERR_NONE;
}

int c16_sprite_write_to_file(C16Sprite *self, const char *fname)
{
    C16Output *out = NULL;
    FILE *fp = NULL;
    int n = 0;
    int closed;
    int renamed;

    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_return_val_if_fail(fname != NULL, C16_ERR_GENERAL, 0);

    uint32_t flags = c16_sprite_get_flags(self);
    C16FileType type = c16_sprite_get_type(self);
    uint16_t blk_width = c16_sprite_get_blk_width(self);
    uint16_t blk_height = c16_sprite_get_blk_height(self);
    uint16_t count = c16_sprite_get_count(self);
    C16Header **headers = c16_sprite_get_headers(self);
    C16Image **images = c16_sprite_get_images(self);

    /* Refuse, before a byte is written, what the format cannot hold: a file
     * that says one thing in its headers and another in its data. */
    if (count > 0) {
        c16_return_val_if_fail(headers != NULL, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(images != NULL, C16_ERR_GENERAL, 0);
    }
    for (uint16_t i = 0; i < count; i++) {
        C16Image *image = images[i];
        C16Header *header = headers[i];
        c16_return_val_if_fail(image != NULL, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(header != NULL, C16_ERR_GENERAL, 0);
        uint16_t width = c16_image_get_width(image);
        uint16_t height = c16_image_get_height(image);
        c16_return_val_if_fail(width > 0, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(height > 0, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(c16_image_get_run_nums(image) != NULL, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(c16_image_get_lines_as_runs(image) != NULL, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(c16_header_get_width(header) == width, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(c16_header_get_height(header) == height, C16_ERR_GENERAL, 0);
        c16_return_val_if_fail(c16_header_get_offsets(header) != NULL, C16_ERR_GENERAL, 0);
    }

    out = c16_output_open(fname);
    if (out != NULL)
        fp = c16_output_get_stream(out);
    c16_goto_if_fail(fp != NULL, C16_ERR_GENERAL, fail);

    n = put32(fp, flags);
    c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
    if (type == C16_FILE_BLK) {
        n = put16(fp, blk_width);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        n = put16(fp, blk_height);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
    }
    n = put16(fp, count);
    c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);

    for (uint16_t i = 0; i < count; i++) {
        C16Header *header = c16_sprite_get_header_nth(self, i);
        if (c16_ERR != C16_ERR_NONE)
            goto fail;
        uint32_t offset = c16_header_get_offset_nth(header, 0);
        if (c16_ERR != C16_ERR_NONE)
            goto fail;
        uint16_t w = c16_header_get_width(header);
        uint16_t h = c16_header_get_height(header);
        n = put32(fp, offset);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        n = put16(fp, w);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        n = put16(fp, h);
        c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        if (type == C16_FILE_C16) {
            n = put_offsets(fp, c16_header_get_offsets(header) + 1, (size_t)h - 1);
            c16_goto_if_fail(n == h-1, C16_ERR_GENERAL, fail);
        }
    }

    for (uint16_t i = 0; i < count; i++) {
        C16Image *image = c16_sprite_get_image_nth(self, i);
        if (c16_ERR != C16_ERR_NONE)
            goto fail;
        if (type == C16_FILE_C16) {
            c16_sprite_write_image_to_file(image, fp);
            if (c16_ERR != C16_ERR_NONE)
                goto fail;
            n = put16(fp, 0);
            c16_goto_if_fail(n == 1, C16_ERR_GENERAL, fail);
        } else {
            /* The checks above made sure the image holds its lines, and
             * that it is at least 1 x 1. */
            uint16_t w = c16_image_get_width(image);
            uint16_t h = c16_image_get_height(image);
            uint16_t *row = (uint16_t *)malloc(w * sizeof *row);
            c16_assert(row != NULL);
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

    closed = c16_output_close(out);
    fp = NULL;
    c16_goto_if_fail_text(closed == 0, "fclose(fp) == 0", C16_ERR_GENERAL, fail);
    renamed = c16_output_commit(out);
    out = NULL;
    c16_goto_if_fail_text(renamed == 0, "rename(tmpname, fname) == 0", C16_ERR_GENERAL, fail);

    c16_ERR = C16_ERR_NONE;
    return 1;

fail:
    /* The reason of the failure stays in errno for the caller. */
    c16_output_abandon(out);
    return 0;
}
