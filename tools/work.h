/* Steps every command shares: opening an input sprite, making sprites from
 * pictures, and putting an output in place (a file, or standard output). */
#ifndef SPRITE_TOOL_WORK_H
#define SPRITE_TOOL_WORK_H

#include <new>
#include <string>
#include <vector>

#include "claims.h"
#include "commands.h"
#include "jobs.h"
#include "png_io.h"
#include "report.h"

/* The claims of a command's inputs, which its outputs may not overwrite. */
Claims input_claims(const Options &opts, const std::vector<std::string> &files);

/* Each input prepared on the jobs' threads (prepare(i)) and finished in the
 * order given (finish(i)), under the progress line.  A heap that runs out
 * while an input is prepared is that input's reason, so one file too large
 * for memory does not end the run. */
template <typename Item, typename Prepare, typename Finish>
void each_input(const Options &opts, const std::vector<std::string> &files,
                std::vector<Item> &items, Prepare prepare, Finish finish)
{
    progress_start(items.size());
    run_in_order(
        items.size(), opts.jobs, [&](size_t i) { progress_item(i, files[i]); },
        [&](size_t i) {
            try {
                prepare(i);
            } catch (const std::bad_alloc &) {
                items[i].reason = "not enough memory";
            }
        },
        finish);
    progress_end();
}

/* The kind of an input: its name's, or --kind for "-".  C16_FILE_INVALID
 * with *reason set. */
C16FileType input_kind(const Options &opts, const std::string &file, std::string *reason);

/* Reads a sprite file, or standard input for "-" (read once).  Takes the
 * core lock itself.  NULL with *reason set. */
C16Sprite *open_sprite(const std::string &file, C16FileType kind, std::string *reason);
/* A PNG file, or standard input. */
bool open_png(const std::string &file, Picture *out, std::string *reason,
              const OnProgress &progress);

/* A PNG file, or standard input, a band of rows at a time (png_io.h). */
bool png_read_bands(const std::string &file, const PngBands &bands, std::string *reason,
                    const OnProgress &progress);

/* A frame's pixels as RGBA (call under the core lock). */
bool frame_picture(C16Image *frame, Picture *out, std::string *reason);
/* A PNG file, or standard input, as a frame's words with the savers' rule,
 * decoded a band of rows at a time: memory for the words and a band, never
 * the picture.  Needs no lock.  false with *reason set. */
bool png_frame_words(const std::string &file, const FrameOptions &options, FrameStats *stats,
                     FrameWords *out, std::string *reason, const OnProgress &progress);

/* The flags word as the file stores it (sprite_open makes 5-5-5 words
 * 5-6-5 and sets bit 0): its first four bytes, little-endian (sprite.h);
 * the sprite's own for standard input. */
uint32_t stored_flags(const std::string &file, const C16Sprite *sprite);

/* A background cut from a PNG file, or standard input, band by band as it
 * is decoded (with overlap, on a thread of its own while the next band is
 * decoded); pixels with alpha flattened onto background as GIMP's export
 * does.  Takes the core lock itself.  NULL with *reason set; the picture's
 * size in *width and *height once it is known. */
C16Sprite *background_of_png(const std::string &file, Colour background, bool overlap,
                             uint32_t *width, uint32_t *height, std::string *reason,
                             const OnProgress &progress);

/* The frames export --frames picks (all without it), checked against the
 * sprite's count: empty with *reason set when one is past the end. */
std::vector<unsigned> selected_frames(const Options &opts, const C16Sprite *sprite,
                                      std::string *reason);

/* What the savers' rule changed, for a warning ("" for nothing), with the
 * option that keeps dark colours visible. */
std::string stats_warning(const FrameStats &stats);

/* Whether out may be written (claims); a report otherwise. */
bool output_allowed(const Claims &claims, const std::string &out);
/* Saves the sprite as out ("-": standard output) under the core lock, then
 * claims it; a report on failure, a -v line on success. */
bool put_sprite(Claims *claims, C16Sprite *sprite, const std::string &out,
                const std::string &from, const std::string &what);
bool put_png(Claims *claims, const PngData &png, const std::string &out, const std::string &from,
             const std::string &what);
/* The same for a picture encoded as it is written, band by band, for one
 * too large to hold even encoded. */
bool put_png_streamed(Claims *claims, const PngSource &source, const PngSettings &settings,
                      const std::string &out, const std::string &from, const std::string &what);

#endif
