/*
 * Manages the record that ties an image's size to its array of line offsets. The array is held by
 * pointer and never copied, and height is the only bound the indexed accessors know, so callers
 * keep the two in step. Calls that succeed reset c16_ERR, apart from the two quiet cases in the
 * free functions.
 */
#include "header.h"

#include <stdlib.h>

#include "check.h"
#include "kept_texts.h"
#include "general.h"
#include "release.h"

C16Header *c16_header_new(void)
{
    C16Header *self = (C16Header *)calloc(1, sizeof *self);
    c16_return_val_if_no_memory(self != NULL, NULL);
    // Zeroed bytes are not guaranteed by the language to form a null pointer, hence the explicit
    // store.
    self->offsets = NULL;
    c16_ERR = C16_ERR_NONE;
    return self;
}

C16Header *c16_header_new_with_data(uint16_t width, uint16_t height, uint32_t *offsets)
{
    C16Header *self = (C16Header *)malloc(sizeof *self);
    // On failure offsets has not been adopted and stays the caller's to free.
    c16_return_val_if_no_memory(self != NULL, NULL);
    self->width = width;
    self->height = height;
    self->offsets = offsets;
    c16_ERR = C16_ERR_NONE;
    return self;
}

void c16_header_free(C16Header *self)
{
    // Returns before c16_ERR is touched, so an earlier error code survives freeing NULL.
    if (self == NULL)
        return;
    header_release(self);
    c16_ERR = C16_ERR_NONE;
}

void c16_header_free_wo_data(C16Header *self)
{
    // Fetch offsets first if nothing else points to the array. c16_ERR keeps its value here.
    free(self);
}

uint16_t c16_header_get_width(C16Header *self)
{
    // A width of 0 is legal, so only c16_ERR tells it from this refusal.
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->width;
}

void c16_header_set_width(C16Header *self, uint16_t width)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->width = width;
    c16_ERR = C16_ERR_NONE;
}

uint16_t c16_header_get_height(C16Header *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->height;
}

void c16_header_set_height(C16Header *self, uint16_t height)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->height = height;
    c16_ERR = C16_ERR_NONE;
}

uint32_t *c16_header_get_offsets(C16Header *self)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, NULL);
    c16_ERR = C16_ERR_NONE;
    // This is the header's own array: writes through it change the header, and c16_header_free
    // ends its life.
    return self->offsets;
}

void c16_header_set_offsets(C16Header *self, uint32_t *offsets)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    self->offsets = offsets;
    c16_ERR = C16_ERR_NONE;
}

/* set_height does not resize the array, so a header can claim lines while
 * holding no offsets at all: refused rather than dereferenced. */
uint32_t c16_header_get_offset_nth(C16Header *self, uint16_t index)
{
    c16_return_val_if_fail(self != NULL, C16_ERR_NULL_ARG, 0);
    // The range test comes first: with height 3, index 3 gives C16_ERR_RANGE even without an
    // array, while index 2 passes on to the offsets test.
    c16_return_val_if_fail_text(index < self->height, KEPT_HEADER_INDEX,
                                C16_ERR_RANGE, 0);
    c16_return_val_if_fail_text(self->offsets != NULL, KEPT_HEADER_OFFSETS,
                                C16_ERR_NULL_ARG, 0);
    c16_ERR = C16_ERR_NONE;
    return self->offsets[index];
}

void c16_header_set_offset_nth(C16Header *self, uint16_t index, uint32_t value)
{
    c16_return_if_fail(self != NULL, C16_ERR_NULL_ARG);
    c16_return_if_fail_text(index < self->height, KEPT_HEADER_INDEX,
                            C16_ERR_RANGE);
    c16_return_if_fail_text(self->offsets != NULL, KEPT_HEADER_OFFSETS,
                            C16_ERR_NULL_ARG);
    // Reached only after all three checks, so a refused call changes no entry.
    self->offsets[index] = value;
    c16_ERR = C16_ERR_NONE;
}
