/* What several groups share: fixtures put in the case's folder, and checks
 * of the pixels an open sprite hands out, every byte of every row. */
#ifndef CAPI_TESTS_SUPPORT_H
#define CAPI_TESTS_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include "creatures-sprites.h"
#include "sprite_files.h"

/* Writes b (released) as name in the case's folder; the case fails when it
 * cannot.  Returns case_path(name). */
const char *fixture(const char *name, bytes b);

/* Opens the fixture name of the case's folder as kind; NULL (the case
 * failed) when it does not open. */
cs_sprite *open_fixture(const char *name, int kind);

/* Every row of frame index as RGBA against rgba (height rows of 4 * width
 * bytes), read a band at a time as a host does; what names the frame in a
 * failure.  Nonzero when all match. */
int frame_is(cs_sprite *sprite, uint32_t index, uint32_t width, uint32_t height,
             const uint8_t *rgba, const char *what);
/* The same for a frame given as its words. */
int frame_is_words(cs_sprite *sprite, uint32_t index, const frame_words *expected,
                   const char *what);

/* Band band of a background against rgb (CS_TILE rows of 3 * width
 * bytes). */
int band_is(cs_sprite *sprite, uint32_t band, uint32_t width, const uint8_t *rgb,
            const char *what);
/* Band band of the pattern background (pattern_blk) of across x down
 * tiles. */
int band_is_pattern(cs_sprite *sprite, uint32_t band, unsigned across, unsigned down,
                    const char *what);

/* Adds a frame of width x height pixels of channels bytes (rows back to
 * back in pixels), handed over `piece` rows at a time with a stride longer
 * than a row, the bytes between rows garbage.  The first status that is
 * not CS_OK, else CS_OK. */
int frames_add(cs_frames *frames, uint32_t width, uint32_t height, unsigned channels,
               const uint8_t *pixels, uint32_t piece);
/* The same for a frame of words, as the RGBA the interface gives for them
 * (which the savers' rule turns back into the same words). */
int frames_add_words(cs_frames *frames, const frame_words *frame, uint32_t piece);

/* The frames of walk.c16 being made as kind (C16 or S16): saved, they are
 * walk_c16() (or its S16) byte for byte.  NULL (the case failed) when a
 * call fails. */
cs_frames *walk_frames(int kind);
/* The pattern background (pattern_blk) being cut from its RGB picture, a
 * band at a time: saved, it is pattern_blk(across, down) byte for byte. */
cs_background *pattern_background(unsigned across, unsigned down);

/* A copy of text (malloc). */
char *text_dup(const char *text);

#endif
