#include "sprite.h"

#include <stdlib.h>

#include "check.h"
#include "general.h"

C16Sprite *c16_sprite_new(void)
{
    C16Sprite *self = (C16Sprite *)malloc(sizeof *self);
    c16_assert(self != NULL);
    c16_sprite_set_flags(self, 0);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_count(self, 0);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_type(self, C16_FILE_C16);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_blk_width(self, 0);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_blk_height(self, 0);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_headers(self, NULL);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_images(self, NULL);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_ERR = C16_ERR_NONE;
    return self;
fail:
    free(self);
    return NULL;
}

C16Sprite *c16_sprite_new_with_data(uint32_t flags, uint16_t count, C16FileType type,
                                    uint16_t blk_width, uint16_t blk_height,
                                    C16Header **headers, C16Image **images)
{
    C16Sprite *self = c16_sprite_new();
    if (c16_ERR != C16_ERR_NONE)
        return NULL;
    c16_sprite_set_flags(self, flags);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_count(self, count);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_type(self, type);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_blk_width(self, blk_width);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_blk_height(self, blk_height);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_headers(self, headers);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_sprite_set_images(self, images);
    if (c16_ERR != C16_ERR_NONE)
        goto fail;
    c16_ERR = C16_ERR_NONE;
    return self;
fail:
    /* The arrays stay with the caller, who still holds them. */
    free(self);
    return NULL;
}

void c16_sprite_free(C16Sprite *self)
{
    if (self == NULL)
        return;
    uint16_t count = c16_sprite_get_count(self);
    C16Header **headers = c16_sprite_get_headers(self);
    C16Image **images = c16_sprite_get_images(self);
    for (uint32_t i = 0; i < count; i++) {
        if (headers != NULL)
            c16_header_free(c16_sprite_get_header_nth(self, (uint16_t)i));
        if (images != NULL)
            c16_image_free(c16_sprite_get_image_nth(self, (uint16_t)i));
    }
    free(headers);
    free(images);
    free(self);
}

void c16_sprite_free_wo_data(C16Sprite *self)
{
    if (self == NULL)
        return;
    free(c16_sprite_get_headers(self));
    free(c16_sprite_get_images(self));
    free(self);
}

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
    c16_return_val_if_fail(index < c16_sprite_get_count(self), C16_ERR_RANGE, NULL);
    c16_return_val_if_fail(c16_sprite_get_headers(self) != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->headers[index];
}

void c16_sprite_set_header_nth(C16Sprite *self, uint16_t index, C16Header *header)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(index < c16_sprite_get_count(self), C16_ERR_RANGE);
    c16_return_if_fail(c16_sprite_get_headers(self) != NULL, C16_ERR_NULL_ARG);
    self->headers[index] = header;
    c16_ERR = C16_ERR_NONE;
}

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
    c16_return_val_if_fail(index < c16_sprite_get_count(self), C16_ERR_RANGE, NULL);
    c16_return_val_if_fail(c16_sprite_get_images(self) != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    return self->images[index];
}

void c16_sprite_set_image_nth(C16Sprite *self, uint16_t index, C16Image *image)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail(index < c16_sprite_get_count(self), C16_ERR_RANGE);
    c16_return_if_fail(c16_sprite_get_images(self) != NULL, C16_ERR_NULL_ARG);
    self->images[index] = image;
    c16_ERR = C16_ERR_NONE;
}
