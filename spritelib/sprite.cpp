/*
 * Creates and releases sprite records and gives checked access to their fields and to single
 * headers and images. A sprite owns two parallel arrays, and count is the one length for both: it
 * bounds the indexed accessors here and the loop in sprite_release. Setters store what they are
 * given without comparing it with the other fields, so callers must keep count, the arrays and the
 * grid in step. Results are reported through c16_ERR, which successful accessors reset to
 * C16_ERR_NONE.
 */
#include "sprite.h"

#include <stdlib.h>

#include "check.h"
#include "kept_texts.h"
#include "general.h"
#include "release.h"

C16Sprite *c16_sprite_new(void)
{
    // The zeroed memory supplies flags, count and the grid; type needs its own line because 0
    // there would mean C16_FILE_INVALID.
    C16Sprite *self = (C16Sprite *)calloc(1, sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->type = C16_FILE_C16;
    self->headers = NULL;
    self->images = NULL;
    c16_ERR = C16_ERR_NONE;
    return self;
}

// Each array that is not NULL must have at least count entries, since release walks both up to
// count. If the record cannot be allocated, neither array is touched and the caller still owns
// them.
C16Sprite *c16_sprite_new_with_data(uint32_t flags, uint16_t count, C16FileType type,
                                    uint16_t blk_width, uint16_t blk_height,
                                    C16Header **headers, C16Image **images)
{
    C16Sprite *self = (C16Sprite *)malloc(sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->flags = flags;
    self->count = count;
    self->type = type;
    self->blk_width = blk_width;
    self->blk_height = blk_height;
    self->headers = headers;
    self->images = images;
    c16_ERR = C16_ERR_NONE;
    return self;
}

// sprite_release leaves c16_ERR alone, so the success code is stored here; a NULL sprite returns
// earlier and keeps the previous code.
void c16_sprite_free(C16Sprite *self)
{
    if (self == NULL)
        return;
    sprite_release(self);
    c16_ERR = C16_ERR_NONE;
}

// Headers and images still needed, or still to be freed, must be reachable from elsewhere before
// this call, because the arrays pointing to them go.
void c16_sprite_free_wo_data(C16Sprite *self)
{
    if (self == NULL)
        return;
    free(self->headers);
    free(self->images);
    free(self);
    c16_ERR = C16_ERR_NONE;
}

// 0 is also a valid flags word, so c16_ERR is what tells a NULL sprite from flags of 0.
uint32_t c16_sprite_get_flags(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->flags;
}

void c16_sprite_set_flags(C16Sprite *self, uint32_t flags)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->flags = flags;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_sprite_get_count(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->count;
}

// With arrays of 3 entries, a count of 2 makes index 2 unreachable and c16_sprite_free skips that
// entry; a count of 4 would let index 3 read past the end.
void c16_sprite_set_count(C16Sprite *self, uint16_t count)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->count = count;
    c16_ERR = C16_ERR_NONE;
}

C16FileType c16_sprite_get_type(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, C16_FILE_INVALID);
    c16_ERR = C16_ERR_NONE;
    return self->type;
}

void c16_sprite_set_type(C16Sprite *self, C16FileType type)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->type = type;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_sprite_get_blk_width(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->blk_width;
}

void c16_sprite_set_blk_width(C16Sprite *self, uint16_t blk_width)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->blk_width = blk_width;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_sprite_get_blk_height(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->blk_height;
}

void c16_sprite_set_blk_height(C16Sprite *self, uint16_t blk_height)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->blk_height = blk_height;
    c16_ERR = C16_ERR_NONE;
}

C16Header **c16_sprite_get_headers(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->headers;
}

void c16_sprite_set_headers(C16Sprite *self, C16Header **headers)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->headers = headers;
    c16_ERR = C16_ERR_NONE;
}

/* A sprite made from images alone has no headers until they are computed:
 * its indexed accessors refuse it instead of indexing NULL. */
C16Header *c16_sprite_get_header_nth(C16Sprite *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    // The range test comes first, so a sprite with count 0 gives C16_ERR_RANGE for every index,
    // even when it has no headers array.
    c16_return_val_if_fail_text(index < self->count, KEPT_SPRITE_INDEX,
                                C16_ERR_RANGE, NULL);
    c16_return_val_if_fail_text(self->headers != NULL, KEPT_SPRITE_HEADERS,
                                C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    // The sprite still owns the header returned. An empty slot gives NULL with C16_ERR_NONE.
    return self->headers[index];
}

void c16_sprite_set_header_nth(C16Sprite *self, uint16_t index, C16Header *header)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->count, KEPT_SPRITE_INDEX,
                            C16_ERR_RANGE);
    c16_return_if_fail_text(self->headers != NULL, KEPT_SPRITE_HEADERS,
                            C16_ERR_NULL_ARG);
    // The header previously in the slot is not released; fetch it first if nothing else points to
    // it.
    self->headers[index] = header;
    c16_ERR = C16_ERR_NONE;
}

// Hands out the sprite's own array, not a copy. NULL with C16_ERR_NONE means no images are
// attached.
C16Image **c16_sprite_get_images(C16Sprite *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->images;
}

void c16_sprite_set_images(C16Sprite *self, C16Image **images)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->images = images;
    c16_ERR = C16_ERR_NONE;
}

C16Image *c16_sprite_get_image_nth(C16Sprite *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_return_val_if_fail_text(index < self->count, KEPT_SPRITE_INDEX,
                                C16_ERR_RANGE, NULL);
    c16_return_val_if_fail_text(self->images != NULL, KEPT_SPRITE_IMAGES,
                                C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->images[index];
}

void c16_sprite_set_image_nth(C16Sprite *self, uint16_t index, C16Image *image)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->count, KEPT_SPRITE_INDEX,
                            C16_ERR_RANGE);
    c16_return_if_fail_text(self->images != NULL, KEPT_SPRITE_IMAGES,
                            C16_ERR_NULL_ARG);
    // The header at the same index is left as it was. One image must not sit in two slots, or
    // c16_sprite_free would release it twice.
    self->images[index] = image;
    c16_ERR = C16_ERR_NONE;
}
