/* The words an image keeps its lines in.  Private to spritelib, and
 * declared for C++ only.
 *
 * A run record costs 24 bytes and a heap block of its own, where a file
 * spends 2 to 4 bytes on a run of one pixel; so images hold their lines in
 * one block of words, the file's own form, and make records only when a
 * caller asks for them:
 *  - plain: height rows of width words, 0 transparent (S16 and BLK files);
 *  - coded: each line a run tag ((length << 1) | colour), a colour tag
 *    followed by its length words, with where each line starts (C16 files,
 *    and images cut from rows).  A coded line's tags hold at most
 *    C16_RUN_MAX pixels: an image cut from rows splits a longer run into
 *    pieces of one kind, which stand for one run (split is set), while a
 *    file's neighbouring runs stay the runs they are.
 * Every store is whole and checked when made: each line's runs cover its
 * width exactly.
 */
#ifndef SPRITELIB_IMAGE_STORE_H
#define SPRITELIB_IMAGE_STORE_H

#include <stddef.h>
#include <stdint.h>

#include "image.h"
#include "words.h"

struct C16ImageStore {
    uint64_t used;   /* words held */
    uint64_t room;   /* words the block has room for */
    uint8_t plain;   /* rows of width words; else coded lines */
    uint8_t split;   /* coded: neighbouring pieces of one kind are one run */
    uint16_t height; /* lines (the starts of a coded store) */
    /* Coded: height + 1 uint64_t starts (in words), then the words;
     * plain: the words. */
};

typedef struct C16ImageStore ImageStore;

static inline uint64_t *store_starts(ImageStore *store)
{
    return (uint64_t *)(void *)(store + 1);
}

static inline uint16_t *store_words(ImageStore *store)
{
    uint8_t *after = (uint8_t *)(store + 1);
    if (!store->plain)
        after += ((size_t)store->height + 1) * sizeof(uint64_t);
    return (uint16_t *)(void *)after;
}

/* A store with room for room words, none used; NULL when there is no
 * memory (nothing logged). */
ImageStore *store_new(uint16_t height, bool plain, uint64_t room);
/* Room for at least room words; NULL when there is no memory, the store
 * then left as it was. */
ImageStore *store_grow(ImageStore *store, uint64_t room);
/* Gives back the room not used (where the heap can). */
ImageStore *store_trim(ImageStore *store);

/* One run of a line, or one piece of it. */
struct Span {
    uint16_t type;
    uint32_t length;
    const uint16_t *pixels; /* colour: length words; else NULL */
};

/* The runs of one line, left to right. */
struct LineWalk {
    const uint16_t *p, *end;
    bool plain;
};

static inline LineWalk line_walk(ImageStore *store, uint16_t width, uint32_t i)
{
    LineWalk w;
    uint16_t *words = store_words(store);
    w.plain = store->plain != 0;
    if (w.plain) {
        w.p = words + (size_t)i * width;
        w.end = w.p + width;
    } else {
        const uint64_t *starts = store_starts(store);
        w.p = words + starts[i];
        w.end = words + starts[i + 1];
    }
    return w;
}

/* The next run (plain: the longest, as runs are cut from words; coded: the
 * next tag's); false at the end of the line. */
static inline bool line_next(LineWalk *w, Span *s)
{
    if (w->p >= w->end)
        return false;
    if (w->plain) {
        const size_t left = (size_t)(w->end - w->p);
        if (*w->p != 0) {
            s->type = C16_RUN_COLOUR;
            s->length = (uint32_t)words_colour_length(w->p, left);
            s->pixels = w->p;
        } else {
            s->type = C16_RUN_TRANSPARENT;
            s->length = (uint32_t)words_clear_length(w->p, left);
            s->pixels = NULL;
        }
        w->p += s->length;
        return true;
    }
    const uint16_t tag = *w->p++;
    s->type = tag & 1;
    s->length = tag >> 1;
    if (s->type == C16_RUN_COLOUR) {
        s->pixels = w->p;
        w->p += s->length;
    } else {
        s->pixels = NULL;
    }
    return true;
}

/* A coded store of height lines of width pixels cut from rows (RGB bytes,
 * STRIDE 3, or words, STRIDE 1), as c16_run_new_from_rgb and
 * c16_run_new_from_pixels cut them.  NULL when there is no memory (the
 * line and code are left to the caller). */
ImageStore *store_from_rgb(uint16_t width, uint16_t height, const uint8_t *const *rows);
ImageStore *store_from_words(uint16_t width, uint16_t height, const uint16_t *const *rows);

/* Makes the records of an image that holds a store, and drops the store;
 * false, with the line and code of a failed allocation, when there is no
 * memory, the image then as it was.  True at once for an image without a
 * store.  func is the operation called. */
bool image_make_records(C16Image *image, const char *func);

#endif
