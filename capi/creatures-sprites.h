/* creatures-sprites.h: the picture files of the game Creatures as a C library.
 *
 * C16 and S16 sprites are numbered frames of 16-bit 5-6-5 pixels (C16 stores
 * each line as runs, S16 as plain rows); a BLK background is one picture cut
 * into tiles of 128 x 128 pixels.  This library opens them, hands out their
 * pixels as 8-bit RGBA and RGB rows, makes previews, builds sprites and
 * backgrounds from 8-bit pixels, and writes them through one policy for
 * putting a file in place.  Every rule and reason is the one the project's
 * GIMP plug-ins, converter and image loaders use.
 *
 * Conventions
 *
 *   Status.  Every function but cs_version, cs_status_text, cs_reason and the
 *   releasing ones returns an int: CS_OK (0) or one of the CS_ERR_ codes.  On
 *   failure nothing was made, every output is as it was, and cs_reason()
 *   gives the reason as a sentence for a person ("The file ends before its
 *   data is complete (it is truncated or damaged)"); it never names the
 *   file, which the caller knows.  No function exits, aborts, throws or
 *   writes on stderr, whatever the input; running out of memory is
 *   CS_ERR_MEMORY.
 *
 *   Handles.  cs_sprite, cs_frames and cs_background are opaque; each is
 *   released by its _free function, which accepts NULL.
 *
 *   Memory.  Texts the library allocates for the caller (char **out) are
 *   released with cs_free.  Pixels the library hands out (const uint8_t **)
 *   stay the library's and are valid until the next call with the same
 *   handle.  Pixels the caller hands in are only read, during the call.
 *
 *   File names are UTF-8 on every system, Windows included.
 *
 *   Threads.  Calls with different handles may come from several threads at
 *   once; one handle serves one thread at a time.  cs_reason is per thread.
 *
 *   Sizes are pixels in uint32_t (at most 65535 a side for a frame, as the
 *   format holds), byte counts in size_t.  Rows are top first; stride is the
 *   distance in bytes from one row's start to the next.
 *
 *   Versions.  A library of another major version has another interface:
 *   compare cs_version() / 10000 with CS_VERSION_MAJOR before the first
 *   other call.  Minor versions only add.
 */
#ifndef CREATURES_SPRITES_H
#define CREATURES_SPRITES_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(CS_BUILDING)
#define CS_API __declspec(dllexport)
#else
#define CS_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define CS_API __attribute__((visibility("default")))
#else
#define CS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- versions, statuses, reasons ---- */

#define CS_VERSION_MAJOR 1
#define CS_VERSION_MINOR 0
#define CS_VERSION_PATCH 0
#define CS_VERSION (CS_VERSION_MAJOR * 10000 + CS_VERSION_MINOR * 100 + CS_VERSION_PATCH)

/* The library's CS_VERSION (10000 * major + 100 * minor + patch). */
CS_API unsigned cs_version(void);

enum cs_status {
    CS_OK = 0,
    CS_ERR_ARGUMENT = 1, /* a NULL pointer, a kind, index, row or option out of range, or a
                            call out of order: a fault of the caller's */
    CS_ERR_FILE = 2,     /* the file cannot be read as what was asked: missing, unreadable,
                            of another kind, truncated or damaged */
    CS_ERR_LIMIT = 3,    /* a picture, frame or count larger than the format holds */
    CS_ERR_MEMORY = 4,   /* not enough memory for what the call needs */
    CS_ERR_WRITE = 5,    /* the file could not be written: it is as it was, nothing is left
                            beside it (the reason says where its old bytes are in the rare
                            case they could not be put back) */
    CS_ERR_EXISTS = 6,   /* CS_SAVE_NEW, and a file of that name is there */
    CS_ERR_INTERNAL = 7  /* a fault of the library's own */
};

/* A short English name of a status ("the file cannot be read"); never NULL. */
CS_API const char *cs_status_text(int status);

/* The sentence that says why the calling thread's last call failed; "" after
 * a call that succeeded.  Valid until that thread's next call. */
CS_API const char *cs_reason(void);

/* Releases a text the library allocated; NULL is fine. */
CS_API void cs_free(void *text);

/* ---- kinds ---- */

/* The kinds are numbered from 1 without gaps; cs_kind_get_info refuses the
 * first number past the last (CS_ERR_ARGUMENT). */
enum cs_kind {
    CS_KIND_UNKNOWN = 0,
    CS_KIND_C16 = 1, /* frames stored as runs */
    CS_KIND_S16 = 2, /* frames stored as plain rows */
    CS_KIND_BLK = 3  /* one picture in 128 x 128 tiles */
};

/* What every host shows and knows of a kind; the texts are the library's,
 * valid as long as it is loaded. */
typedef struct cs_kind_info {
    const char *label;       /* "C16" */
    const char *extension;   /* "c16": the file-name extension, lower case */
    const char *description; /* "Creatures C16 sprite": file-type lists and dialogs */
    const char *mime_type;   /* "image/x-c16" */
    const char *gimp_magics; /* the content rule as GIMP's file procedures take it */
    int frames;              /* 1: numbered frames (C16, S16); 0: one picture (BLK) */
} cs_kind_info;

CS_API int cs_kind_get_info(int kind, cs_kind_info *out);

/* The kind a file name's extension names (any case), or CS_KIND_UNKNOWN. */
CS_API int cs_kind_from_name(const char *path, int *kind);

/* The kind of sprite file the file at path holds by its content (its flags
 * word and its whole header table), or CS_KIND_UNKNOWN: also for a file
 * that cannot be read, which cs_sprite_open then gives the reason for. */
CS_API int cs_kind_from_content(const char *path, int *kind);

/* ---- opening a file ---- */

typedef struct cs_sprite cs_sprite;

/* Opens the file at path.  kind is what the caller reads it as (a GIMP load
 * procedure's own kind), or CS_KIND_UNKNOWN for the file's own: by content,
 * else by the name's extension.  The content comes first where it tells the
 * frame kinds apart (a C16 named .s16 opens as the C16 it is); frames are
 * never taken for a background or the other way round, and the reason says
 * what the file is ("The file is an S16 sprite, not a BLK background").
 * Pixels of 5-5-5 files come out in their true colours.  A background's grid
 * and tiles are checked here: one that opens can be shown.
 *
 * Memory: about the file's size, and one band for the pixels (about 4 MiB
 * for frames; two bands of 128 rows of RGB for a background), had now, so
 * that a caller can make its picture knowing the pixels can be handed over.
 * CS_ERR_FILE or CS_ERR_MEMORY. */
CS_API int cs_sprite_open(const char *path, int kind, cs_sprite **out);
CS_API void cs_sprite_free(cs_sprite *sprite);

/* The kind the file was read as. */
CS_API int cs_sprite_get_kind(const cs_sprite *sprite, int *kind);
/* Frames of a sprite; tiles of a background. */
CS_API int cs_sprite_get_count(const cs_sprite *sprite, uint32_t *count);
/* Width and height of frame (or tile) index. */
CS_API int cs_sprite_get_frame_size(const cs_sprite *sprite, uint32_t index, uint32_t *width,
                                    uint32_t *height);
/* The size of the picture that shows the file: the largest frame's width and
 * height for a sprite (every frame opens at the top left of it), the whole
 * background for a BLK. */
CS_API int cs_sprite_get_size(const cs_sprite *sprite, uint32_t *width, uint32_t *height);
/* A background's grid: tiles across and down (tile (x, y) is tile
 * x * down + y).  CS_ERR_ARGUMENT for a sprite. */
CS_API int cs_sprite_get_grid(const cs_sprite *sprite, uint32_t *across, uint32_t *down);

/* The name of the layer that shows frame index: the file's base name without
 * its last extension, "_", the index ("walk.left.c16", 2: "walk.left_2");
 * "Background" for a background.  Release with cs_free. */
CS_API int cs_sprite_get_layer_name(const cs_sprite *sprite, uint32_t index, char **name);

/* Where frame goes in a stack of count layers, counted from the top: frame 0
 * is the bottom layer, so that the frames show in order from the bottom
 * up.  A host loading a sprite puts each frame's layer above those before;
 * one saving takes the layers back in this order. */
CS_API int cs_layer_of_frame(uint32_t count, uint32_t frame, uint32_t *top_index);

/* How many rows of a frame of width x height pixels at bytes_per_pixel
 * bytes a pixel make one band: as many as fit in about 4 MiB, in whole
 * 64-row strips where more than 64 fit; at least 1, at most height.  Hosts
 * hand frames over, and take layers back, a band at a time, so memory stays
 * at a band however large the frame. */
CS_API int cs_band_rows(uint32_t width, uint32_t height, unsigned bytes_per_pixel,
                        uint32_t *rows);

/* Rows first .. first + count - 1 of frame (or tile) index as RGBA: each
 * 5-6-5 word red, green and blue with alpha 255, transparent pixels 0, 0, 0,
 * 0.  count is at most cs_band_rows(width, height, 4) of the frame.
 * *pixels points at count rows of 4 * width bytes, *stride apart, in a block
 * the sprite holds. */
CS_API int cs_sprite_get_frame_rows(cs_sprite *sprite, uint32_t index, uint32_t first,
                                    uint32_t count, const uint8_t **pixels, size_t *stride);

/* Rows of one band of a background, the picture 128 rows at a time:
 * CS_TILE rows of 3 * width bytes of RGB, *stride apart, for band (0 at the
 * top; height / 128 bands).  Having handed band n over, the sprite makes
 * band n + 1 on a second thread while the caller takes this one, so that
 * asking for the bands in order costs about the slower of the two sides. */
#define CS_TILE 128
CS_API int cs_sprite_get_background_rows(cs_sprite *sprite, uint32_t band,
                                         const uint8_t **pixels, size_t *stride);

/* ---- previews ---- */

/* A small picture of a file, each pixel the average of those it covers,
 * made without the full-size picture: a sprite's first frame as RGBA, a
 * background as RGB, no side longer than the size asked for (never larger
 * than the file's own). */
typedef struct cs_preview {
    uint32_t width, height; /* of the preview */
    unsigned channels;      /* 4 RGBA or 3 RGB */
    size_t stride;          /* width * channels */
    uint8_t *pixels;        /* height rows, top first */
    const char *layer_name; /* "Frame" or "Background": the layer it goes in */
    uint32_t full_width, full_height; /* what cs_sprite_get_size gives for the file */
    uint32_t layers;        /* the layers a full load makes: frames, or 1 */
} cs_preview;

/* Opens path as cs_sprite_open does and makes its preview, no side longer
 * than size (1 or more). */
CS_API int cs_preview_new(const char *path, int kind, uint32_t size, cs_preview **out);
/* The same of frame index of an open sprite (a background has only 0). */
CS_API int cs_sprite_preview(cs_sprite *sprite, uint32_t index, uint32_t size,
                             cs_preview **out);
CS_API void cs_preview_free(cs_preview *preview);

/* ---- making sprites and backgrounds ---- */

/* How pixels become 5-6-5 words.  A record of zeros is the savers' rule: a
 * pixel with alpha 0 is transparent, any other alpha counts as opaque, and a
 * colour so dark that its word is 0 becomes transparent too, as the format
 * stores the word 0 as transparent. */
typedef struct cs_frame_options {
    int black_visible;        /* nonzero: a visible colour whose word would be 0 is
                                 stored as the darkest visible word instead */
    unsigned alpha_threshold; /* pixels with less alpha become transparent: 1..255,
                                 0 for the default, 1 */
} cs_frame_options;

/* Saving never replaces a file with CS_SAVE_NEW: a file of that name, also
 * one that appears while the new one is written, fails with CS_ERR_EXISTS.
 * CS_SAVE_REPLACE replaces it keeping what it had (mode, owner, attributes,
 * links): written under a temporary name beside it and renamed over it, or
 * rewritten in place with its old bytes in a backup NAME~ until the new ones
 * are safe.  A failure or an interruption (see cs_catch_signals) leaves the
 * old file as it was and nothing beside it. */
enum cs_save { CS_SAVE_REPLACE = 0, CS_SAVE_NEW = 1 };

/* A C16 or S16 sprite being made, frame by frame. */
typedef struct cs_frames cs_frames;

/* options NULL: the defaults.  what is what the reasons call a frame's
 * source ("layer": "A layer of 70000 x 10 pixels is too large ..."); NULL:
 * "frame". */
CS_API int cs_frames_new(int kind, const cs_frame_options *options, const char *what,
                         cs_frames **out);
CS_API void cs_frames_free(cs_frames *frames);
/* Whether count frames, and a frame of width x height, keep to the format's
 * limits, before anything is made: CS_ERR_LIMIT with the reason. */
CS_API int cs_frames_fit(uint64_t count, const char *what);
CS_API int cs_frame_fits(uint64_t width, uint64_t height, const char *what);
/* Starts the next frame, of width x height pixels: CS_ERR_LIMIT for one the
 * format cannot hold (or a frame past the most a sprite has), CS_ERR_MEMORY.
 * The frame before must be complete, and the frames not yet saved: once
 * saved they are the sprite written, which takes no more (CS_ERR_ARGUMENT).  Memory: 2 bytes a pixel of the frame,
 * and the frames before, about as large as the file they make. */
CS_API int cs_frames_begin(cs_frames *frames, uint32_t width, uint32_t height);
/* The next rows of the frame begun, top first: rows rows of width pixels of
 * channels bytes each (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), stride
 * apart, put through the rule as they come.  The frame is complete once its
 * height is in. */
CS_API int cs_frames_add_rows(cs_frames *frames, const uint8_t *pixels, uint32_t rows,
                              size_t stride, unsigned channels);
/* Frames complete so far. */
CS_API int cs_frames_get_count(const cs_frames *frames, uint32_t *count);
/* What the rule did to visible pixels of the frames so far ("3 visible pixels
 * too dark for the format became transparent"), for a warning; *text NULL
 * when it changed none.  Release with cs_free. */
CS_API int cs_frames_get_warning(const cs_frames *frames, char **text);
/* Writes the sprite of every frame made (at least one, none half made) to
 * path, as how says.  May be called again, for another file: the same
 * sprite. */
CS_API int cs_frames_save(cs_frames *frames, const char *path, int how);

/* A background being cut from a picture, band by band. */
typedef struct cs_background cs_background;

/* For a picture of width x height pixels (what: as for cs_frames_new, NULL
 * "picture"): CS_ERR_LIMIT when its tiles are more than a background holds.
 * Memory: a band of 128 rows of words, and the tiles made so far. */
CS_API int cs_background_new(uint32_t width, uint32_t height, const char *what,
                             cs_background **out);
CS_API void cs_background_free(cs_background *background);
/* Whether a picture of width x height pixels can be saved as a background,
 * before anything is made. */
CS_API int cs_background_fits(uint64_t width, uint64_t height, const char *what);
/* The next band of the picture, top first: CS_TILE rows (fewer for the last
 * band: what is left) of width pixels, channels bytes each (1 grey, 3 RGB),
 * stride apart.  Tiles are padded with black on the right and at the
 * bottom. */
CS_API int cs_background_add_rows(cs_background *background, const uint8_t *pixels,
                                  uint32_t rows, size_t stride, unsigned channels);
/* Writes the background once every band is in.  May be called again. */
CS_API int cs_background_save(cs_background *background, const char *path, int how);

/* What a person saving a picture of width x height as a background is told:
 * that it is padded with black to whole tiles.  *note NULL when the picture
 * fills whole tiles.  Release with cs_free. */
CS_API int cs_padding_note(uint32_t width, uint32_t height, char **note);

/* ---- for hosts ---- */

/* "Loading walk.c16, please wait..." (verb "Loading", "Saving", ...) for the
 * file at path.  Release with cs_free. */
CS_API int cs_progress_text(const char *verb, const char *path, char **text);

/* Asks that Ctrl-C, SIGTERM and a hang-up (on Windows, Ctrl-C, Ctrl-Break
 * and closing the console) first undo every file being written, then take
 * their course (the handlers there before, or the default).  For a program
 * that saves; once is enough. */
CS_API int cs_catch_signals(void);

#ifdef __cplusplus
}
#endif

#endif
