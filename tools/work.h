/* Steps every command shares: opening an input sprite, making sprites from
 * pictures, and putting an output in place (a file, or standard output). */
#ifndef SPRITE_TOOL_WORK_H
#define SPRITE_TOOL_WORK_H

#include <string>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "png_io.h"

/* The kind of an input: its name's, or --kind for "-".  C16_FILE_INVALID
 * with *reason set. */
C16FileType input_kind(const Options &opts, const std::string &file, std::string *reason);

/* Reads a sprite file, or standard input for "-" (read once).  Takes the
 * core lock itself.  NULL with *reason set. */
C16Sprite *open_sprite(const std::string &file, C16FileType kind, std::string *reason);
/* A PNG file, or standard input. */
bool open_png(const std::string &file, Picture *out, std::string *reason,
              const OnProgress &progress);

/* A frame's pixels as RGBA (call under the core lock). */
bool frame_picture(C16Image *frame, Picture *out, std::string *reason);
/* A background's pixels as RGB, band by band (call under the core lock). */
bool background_picture(C16Sprite *sprite, Picture *out, std::string *reason,
                        const OnProgress &progress);

/* A background cut from a picture of 3 or 4 channels, pixels with alpha
 * flattened onto background as GIMP's export does (under the core lock). */
C16Sprite *background_of_picture(const Picture &picture, Colour background, std::string *reason,
                                 const OnProgress &progress);

/* Whether out may be written (claims); a report otherwise. */
bool output_allowed(const Claims &claims, const std::string &out);
/* Saves the sprite as out ("-": standard output) under the core lock, then
 * claims it; a report on failure, a -v line on success. */
bool put_sprite(Claims *claims, C16Sprite *sprite, const std::string &out,
                const std::string &from, const std::string &what);
bool put_png(Claims *claims, const PngData &png, const std::string &out, const std::string &from,
             const std::string &what);

#endif
