/* BLK backgrounds: the picture a band of 128 rows at a time, both ways, so
 * that memory stays at one band whatever the background's size. */
#ifndef SPRITECORE_BACKGROUND_H
#define SPRITECORE_BACKGROUND_H

#include <cstdint>
#include <string>

#include "sprite.h"

/* Number of bands of 128 rows. */
uint32_t background_bands(const C16Sprite *sprite);

/* Writes picture rows band * 128 .. band * 128 + 127 as RGB into rows[0] to
 * rows[127], each 3 * width bytes, which the caller holds.  The sprite comes
 * from sprite_open, which has checked its tiles.  false with *reason set. */
bool background_band_to_rgb(C16Sprite *sprite, uint32_t band, uint8_t *const *rows,
                            std::string *reason);

/* Hands send each band of the picture in order, top first: RGB rows of
 * 3 * width bytes, stride bytes apart (rows of the last band past the
 * picture are not there: every band is 128 rows).  While send takes one
 * band, the next is made on a second thread: for a host that takes about as
 * long to store a band as the library takes to make it, a load costs little
 * more than the host's part.  Memory: two bands.  send must call nothing of
 * the library or the core, and the caller must not hold core_lock (lock.h),
 * which the second thread takes.  false with *reason set: no memory for the
 * bands, a tile that cannot be read, or send's false (send sets *reason). */
typedef bool (*BackgroundBandSink)(void *data, uint32_t band, const uint8_t *rows,
                                   size_t stride, std::string *reason);
bool background_send_bands(C16Sprite *sprite, BackgroundBandSink send, void *data,
                           std::string *reason);

/* The same for a host that asks for the bands itself (the C interface):
 * having handed band n over, the reader makes band n + 1 on a second thread
 * while the host takes this one; a band asked out of order is made then.
 * Memory: two bands.  The caller must not hold core_lock, which the reader
 * takes around the library. */
struct BackgroundReader;
/* For a sprite from sprite_open; NULL with *reason set when the two bands
 * cannot be had. */
BackgroundReader *background_reader_new(C16Sprite *sprite, std::string *reason);
/* Band band's RGB rows, 3 * width bytes each, *stride bytes apart, in a
 * block the reader holds until its next call.  false with *reason set. */
bool background_reader_band(BackgroundReader *reader, uint32_t band, const uint8_t **rows,
                            size_t *stride, std::string *reason);
/* Waits for the second thread, then releases the reader (NULL is fine); the
 * sprite stays the caller's. */
void background_reader_free(BackgroundReader *reader);

/* A picture being cut into tiles.  Made for the picture's width and
 * height; takes its rows band by band, top first; then gives the sprite. */
struct BackgroundCut;

/* Whether a picture of width x height pixels can be saved as a background
 * (what, in the reason, is what the front-end saves from: "drawable",
 * "picture"); nothing is made.  false with *reason set. */
bool background_size_fits(uint64_t width, uint64_t height, const char *what,
                          std::string *reason);

/* The cut of a picture of that size, checked as above.  Holds a band of
 * 128 padded rows of words and the tiles made so far.  NULL with *reason
 * set. */
BackgroundCut *background_cut_new(uint32_t width, uint32_t height, const char *what,
                                  std::string *reason);
/* The next band: min(128, rows left) rows of width pixels, channels bytes
 * each (1 grey, 3 RGB); the rows are only read.  Tiles are padded with black
 * on the right and at the bottom, and go column by column: tile (x, y) is
 * image x * down + y.  false with *reason set. */
bool background_cut_add_band(BackgroundCut *cut, const uint8_t *const *rows, unsigned channels,
                             std::string *reason);
/* The BLK sprite (flags 1, the grid, every tile) once every band is in; NULL
 * with *reason set.  Releases the cut in every case. */
C16Sprite *background_cut_finish(BackgroundCut *cut, std::string *reason);
void background_cut_free(BackgroundCut *cut);

#endif
