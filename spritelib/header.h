/* Line offset headers: one image's width, height and file offsets. */
#ifndef SPRITELIB_HEADER_H
#define SPRITELIB_HEADER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct C16Header {
    uint16_t width;
    uint16_t height;
    /* height entries when height > 0: entry i is where line i starts (C16);
     * S16 and BLK fill entry 0 only (BLK: 4 less than the byte position). */
    uint32_t *offsets;
} C16Header;

/* Width 0, height 0, no offsets. */
C16Header *c16_header_new(void);
/* Adopts offsets (a heap array of at least height entries). */
C16Header *c16_header_new_with_data(uint16_t width, uint16_t height, uint32_t *offsets);
/* Releases offsets and the record; NULL does nothing. */
void c16_header_free(C16Header *self);
/* Releases the record alone; NULL does nothing. */
void c16_header_free_wo_data(C16Header *self);

uint16_t c16_header_get_width(C16Header *self);
void c16_header_set_width(C16Header *self, uint16_t width);
uint16_t c16_header_get_height(C16Header *self);
/* Does not resize offsets. */
void c16_header_set_height(C16Header *self, uint16_t height);
uint32_t *c16_header_get_offsets(C16Header *self);
/* Adopts offsets; the array it replaces is not released. */
void c16_header_set_offsets(C16Header *self, uint32_t *offsets);
uint32_t c16_header_get_offset_nth(C16Header *self, uint16_t index);
void c16_header_set_offset_nth(C16Header *self, uint16_t index, uint32_t value);

#ifdef __cplusplus
}
#endif

#endif
