/* C16 and S16 frames: to RGBA pixels for showing, and from the pixels of
 * layers or pictures with the savers' rule. */
#ifndef SPRITECORE_FRAMES_H
#define SPRITECORE_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture.h"
#include "sprite.h"

/* ---- loading ---- */

/* The name a frame's layer gets: the file's base name without its last
 * extension, "_", the frame's index ("walk.left.c16", 2: "walk.left_2"). */
std::string frame_layer_name(const char *path, unsigned index);

/* Frame index of the layer at position top_index from the top of a stack of
 * count layers, and the other way round: frame 0 is the bottom layer. */
inline unsigned frame_of_layer(unsigned count, unsigned top_index)
{
    return count - 1 - top_index;
}
inline unsigned layer_of_frame(unsigned count, unsigned frame)
{
    return count - 1 - frame;
}

/* The frame's pixels as RGBA (transparent pixels 0, 0, 0, 0; others alpha
 * 255) into height rows of 4 * width bytes at dst, stride bytes apart.
 * false with *reason set. */
bool frame_to_rgba(C16Image *frame, uint8_t *dst, size_t stride, std::string *reason);

/* A front-end hands a frame to its host a band of rows at a time, so that
 * what it holds besides the sprite stays near FRAME_BAND_BYTES however
 * large the frame: a frame of 65535 x 65535 pixels would be 16 GiB as
 * RGBA. */
constexpr size_t FRAME_BAND_BYTES = size_t(4) << 20;

/* Rows of a band of a frame of width x height pixels at bpp bytes a pixel:
 * as many as fit FRAME_BAND_BYTES, in whole 64-row strips (the hosts'
 * tiles) where more than 64 fit; at least 1, at most height. */
uint32_t frame_band_rows(uint32_t width, uint32_t height, unsigned bpp);

/* Rows first .. first + count - 1 of the frame as frame_to_rgba gives them,
 * into count rows at dst, stride bytes apart.  false with *reason set. */
bool frame_band_to_rgba(const C16Image *frame, uint32_t first, uint32_t count, uint8_t *dst,
                        size_t stride, std::string *reason);

/* A buffer for the largest band of any of the sprite's frames at 4 bytes a
 * pixel: had once, before a front-end makes anything in its host, so that a
 * lack of memory leaves nothing behind.  A malloc block; NULL with *reason
 * set. */
uint8_t *frames_band_buffer(const C16Sprite *sprite, std::string *reason);

/* The clause for memory that could not be had for a frame of this size
 * ("not enough memory for a frame of 65535 x 65535 pixels"). */
std::string frame_memory_clause(uint64_t width, uint64_t height);

/* ---- saving ---- */

/* How pixels become sprite words.  The defaults are the savers' rule: a pixel
 * with alpha 0 is transparent, any other alpha counts as opaque, and a colour
 * so dark that its 5-6-5 word is 0 is transparent too, as the format stores
 * the word 0 as transparent. */
struct FrameOptions {
    /* true: a visible colour whose word would be 0 is stored as the darkest
     * word that is not transparent (C16_DARKEST_WORD) instead. */
    bool black_visible = false;
    /* Pixels with alpha below this become transparent (1..255). */
    unsigned alpha_threshold = 1;
};

/* What the rule did to visible pixels, for warnings. */
struct FrameStats {
    uint64_t dark_made_transparent = 0;   /* opaque enough, but word 0 */
    uint64_t faint_made_transparent = 0;  /* 0 < alpha < threshold */
    uint64_t partial_made_opaque = 0;     /* threshold <= alpha < 255 */
};

/* One frame from height rows of width pixels, channels bytes each (1 grey,
 * 2 grey and alpha, 3 RGB, 4 RGBA); the rows are only read.  Adds to *stats
 * when given.  NULL with *reason set (a frame larger than the format holds
 * among others). */
C16Image *frame_from_rows(uint32_t width, uint32_t height, unsigned channels,
                          const uint8_t *const *rows, const FrameOptions &options,
                          FrameStats *stats, std::string *reason);
/* The same from a picture. */
C16Image *frame_from_picture(const Picture &picture, const FrameOptions &options,
                             FrameStats *stats, std::string *reason);

/* The same in two steps, for a front-end with threads: the rule makes the
 * frame's words without the library, so outside the core lock (lock.h);
 * only the frame made from them needs it. */
struct FrameWords {
    uint32_t width, height;
    uint16_t *words; /* height rows of width words, back to back; a malloc block */
};
/* false with *reason set, for what frame_from_rows refuses or no memory;
 * *out is then empty. */
bool frame_words_from_rows(uint32_t width, uint32_t height, unsigned channels,
                           const uint8_t *const *rows, const FrameOptions &options,
                           FrameStats *stats, FrameWords *out, std::string *reason);
bool frame_words_from_picture(const Picture &picture, const FrameOptions &options,
                              FrameStats *stats, FrameWords *out, std::string *reason);
/* Words for a frame of width x height pixels (checked against the format),
 * not yet filled: for a front-end that applies the rule band by band with
 * frame_words_row.  false with *reason set; *out is then empty. */
bool frame_words_new(uint32_t width, uint32_t height, const char *what, FrameWords *out,
                     std::string *reason);
/* The frame; the words stay the caller's.  NULL with *reason set. */
C16Image *frame_from_words(const FrameWords &words, std::string *reason);
void frame_words_free(FrameWords *words);
/* The rule on one row of width pixels of channels bytes (1 to 4) into
 * width words, adding to *stats when given: for rows cut up otherwise than
 * as one frame (a background's tiles, with the default options). */
void frame_words_row(const uint8_t *row, unsigned channels, uint32_t width,
                     const FrameOptions &options, FrameStats *stats, uint16_t *words);

/* The limits a sprite's frames must keep, checked before anything is made;
 * what, in the reason, is what the front-end saves from ("layer", "picture"). */
bool frames_count_fits(uint64_t count, const char *what, std::string *reason);
bool frame_size_fits(uint64_t width, uint64_t height, const char *what, std::string *reason);

/* A C16 or S16 sprite of count frames (adopted: released in every case), with
 * that kind's flags word.  NULL with *reason set. */
C16Sprite *sprite_of_frames(C16FileType kind, C16Image **frames, uint32_t count,
                            std::string *reason);

/* Warnings for a saved file, "" when there is nothing to say. */
std::string frame_stats_warning(const FrameStats &stats);

#endif
