/*
 * Turns sprite frames into RGBA rows, and rows of grey or colour pixels into frames and sprites.
 * When saving, frame_from_picture only lists row pointers for frame_from_rows, which passes each
 * pixel through rule and gives the resulting RGB bytes to the library; sprite_of_frames then
 * gathers the finished frames. FrameStats is added to along the way, so one object can serve many
 * frames before frame_stats_warning puts it into words.
 */
#include "frames.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "general.h"
#include "kinds.h"
#include "reasons.h"

std::string frame_layer_name(const char *path, unsigned index)
{
    // Either slash ends a folder name, on every platform. The dot is searched for only after the
    // last one, so "a.b/walk" with index 0 gives "walk_0".
    const char *base = path;
    for (const char *p = path; *p != '\0'; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    /* Only the last extension goes: "walk.left.c16" gives "walk.left". */
    const char *dot = strrchr(base, '.');
    std::string stem = dot != NULL ? std::string(base, (size_t)(dot - base)) : std::string(base);
    return stem + "_" + std::to_string(index);
}

/* The library's last problem line, for failures the core cannot word
 * better: they come from a sprite made wrongly in memory, not from a file. */
static std::string library_reason(void)
{
    const char *last = c16_last_message();
    return last[0] != '\0' ? std::string(last) : std::string("The sprite library failed");
}

bool frame_to_rgba(C16Image *frame, uint8_t *dst, size_t stride, std::string *reason)
{
    // At least one entry, so that rows.data() is a real pointer even for a frame without rows.
    std::vector<uint8_t *> rows(frame->height > 0 ? frame->height : 1);
    for (uint32_t y = 0; y < frame->height; y++)
        rows[y] = dst + (size_t)y * stride;
    if (!c16_image_fill_lines_as_rgba(frame, rows.data())) {
        *reason = library_reason();
        return false;
    }
    return true;
}

/* The saver's rule for one pixel: the RGB bytes the library is to cut runs
 * from, where (0, 0, 0) and anything else whose 5-6-5 word is 0 means
 * transparent. */
static inline void rule(const uint8_t *rgb, unsigned alpha, const FrameOptions &o,
                        FrameStats *stats, uint8_t *out)
{
    // With the default threshold of 1 only alpha 0 ends here. Such pixels were invisible already,
    // so they are not counted; with a threshold of 128, alpha 100 is counted as faint.
    if (alpha < o.alpha_threshold) {
        out[0] = out[1] = out[2] = 0;
        if (stats != NULL && alpha > 0)
            stats->faint_made_transparent++;
        return;
    }
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    // 5-6-5 drops the low 3, 2 and 3 bits, so these are exactly the colours whose word is 0: (7,
    // 3, 7) is one, (0, 4, 0) is not, as its green still gives 1.
    bool dark = rgb[0] < 8 && rgb[1] < 4 && rgb[2] < 8;
    if (dark && o.black_visible) {
        /* (0, 4, 0) is the word C16_DARKEST_WORD. */
        out[0] = 0;
        out[1] = 4;
        out[2] = 0;
        // The pixel stays visible now, so it must not count as dark; with alpha below 255 it still
        // counts as made opaque.
        dark = false;
    }
    // A pixel adds to one counter at most: a dark one that is also partly transparent is counted
    // as dark alone.
    if (stats != NULL) {
        if (dark)
            stats->dark_made_transparent++;
        else if (alpha < 255)
            stats->partial_made_opaque++;
    }
}

C16Image *frame_from_rows(uint32_t width, uint32_t height, unsigned channels,
                          const uint8_t *const *rows, const FrameOptions &options,
                          FrameStats *stats, std::string *reason)
{
    // Must come before the allocation and before the casts to uint16_t further down, which would
    // silently cut a larger size short.
    if (!frame_size_fits(width, height, "picture", reason))
        return NULL;
    if (channels < 1 || channels > 4) {
        *reason = text_printf("Pixels of %u bytes cannot be saved", channels);
        return NULL;
    }
    size_t row_bytes = (size_t)width * 3;
    // An empty picture asks for one byte, because malloc(0) may return NULL and that would be
    // taken for lack of memory.
    uint8_t *block = (uint8_t *)malloc(row_bytes * height > 0 ? row_bytes * height : 1);
    uint8_t **rgb = (uint8_t **)malloc((height > 0 ? height : 1) * sizeof *rgb);
    if (block == NULL || rgb == NULL) {
        free(block);
        free(rgb);
        *reason = "Out of memory";
        return NULL;
    }
    /* Plain RGB with the default rule is the library's own conversion. */
    bool plain = channels == 3 && !options.black_visible && stats == NULL;
    for (uint32_t y = 0; y < height; y++) {
        rgb[y] = block + y * row_bytes;
        const uint8_t *src = rows[y];
        uint8_t *dst = rgb[y];
        // Without alpha, counting or replacement of dark colours, rule would only copy the bytes,
        // so the whole row is copied at once.
        if (plain) {
            memcpy(dst, src, row_bytes);
            continue;
        }
        for (uint32_t x = 0; x < width; x++, src += channels, dst += 3) {
            uint8_t grey[3];
            const uint8_t *colour = src;
            // Grey, with or without alpha, is spread over three equal channels so that rule sees
            // RGB only.
            if (channels <= 2) {
                grey[0] = grey[1] = grey[2] = src[0];
                colour = grey;
            }
            // Pictures without an alpha channel count as fully opaque.
            unsigned alpha = channels == 2 ? src[1] : channels == 4 ? src[3] : 255;
            rule(colour, alpha, options, stats, dst);
        }
    }
    C16Image *frame = c16_image_new_with_rgb((uint16_t)width, (uint16_t)height, rgb);
    // The RGB copy is needed only for the conversion and goes whether or not that worked; the
    // caller's rows were never changed.
    free(rgb);
    free(block);
    if (frame == NULL)
        *reason = library_reason();
    return frame;
}

C16Image *frame_from_picture(const Picture &picture, const FrameOptions &options,
                             FrameStats *stats, std::string *reason)
{
    // One entry even for height 0, so that data() points at something.
    std::vector<const uint8_t *> rows(picture.height > 0 ? picture.height : 1);
    for (uint32_t y = 0; y < picture.height; y++)
        rows[y] = picture_row(picture, y);
    return frame_from_rows(picture.width, picture.height, picture.channels, rows.data(), options,
                           stats, reason);
}

bool frames_count_fits(uint64_t count, const char *what, std::string *reason)
{
    if (count == 0) {
        *reason = text_printf("There is no %s to save", what);
        return false;
    }
    if (count > C16_MAX_U16_FIELD) {
        *reason = text_printf("There are %llu %ss to save; a sprite holds at most %d frames",
                              (unsigned long long)count, what, C16_MAX_U16_FIELD);
        return false;
    }
    return true;
}

bool frame_size_fits(uint64_t width, uint64_t height, const char *what, std::string *reason)
{
    if (width > C16_MAX_U16_FIELD || height > C16_MAX_U16_FIELD) {
        *reason = text_printf("A %s of %llu x %llu pixels is too large: sprite frames are at "
                              "most %d x %d",
                              what, (unsigned long long)width, (unsigned long long)height,
                              C16_MAX_U16_FIELD, C16_MAX_U16_FIELD);
        return false;
    }
    return true;
}

C16Sprite *sprite_of_frames(C16FileType kind, C16Image **frames, uint32_t count,
                            std::string *reason)
{
    // The count is checked first, so the malloc below is never asked for 0 bytes and a NULL from
    // it means lack of memory.
    bool fits = frames_count_fits(count, "frame", reason);
    C16Image **images = fits ? (C16Image **)malloc(count * sizeof *images) : NULL;
    if (images == NULL) {
        if (fits)
            *reason = "Out of memory";
        // The frames were adopted on entry, so a refusal must release them too. The array that
        // holds them stays the caller's.
        for (uint32_t i = 0; i < count; i++)
            c16_image_free(frames[i]);
        return NULL;
    }
    // The sprite keeps the array it is given, so it gets a malloc copy, and the caller's own array
    // may live anywhere.
    memcpy(images, frames, count * sizeof *images);
    C16Sprite *sprite = c16_sprite_new_with_data(kind_save_flags(kind), (uint16_t)count, kind, 0,
                                                 0, NULL, images);
    // No sprite took the frames over, so they and the copied array are still to be released here.
    if (sprite == NULL) {
        *reason = library_reason();
        for (uint32_t i = 0; i < count; i++)
            c16_image_free(images[i]);
        free(images);
    }
    return sprite;
}

std::string frame_stats_warning(const FrameStats &s)
{
    std::string out;
    // Leaves out counts of zero and puts "; " only between parts, so all counters at zero give the
    // empty string.
    auto add = [&out](uint64_t n, const char *one, const char *many) {
        if (n == 0)
            return;
        if (!out.empty())
            out += "; ";
        out += text_printf("%llu %s", (unsigned long long)n, n == 1 ? one : many);
    };
    add(s.dark_made_transparent, "visible pixel too dark for the format became transparent",
        "visible pixels too dark for the format became transparent");
    add(s.faint_made_transparent, "pixel below the alpha threshold became transparent",
        "pixels below the alpha threshold became transparent");
    add(s.partial_made_opaque, "partly transparent pixel became opaque",
        "partly transparent pixels became opaque");
    return out;
}
