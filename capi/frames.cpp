/* C16 and S16 sprites made frame by frame from 8-bit pixels, with the
 * savers' rule (spritecore/frames.h). */
#include <cstdlib>
#include <memory>
#include <vector>

#include "call.h"
#include "general.h"
#include "save.h"
#include "spritecore/frames.h"
#include "spritecore/reasons.h"
#include "spritecore/texts.h"

// Collects frames one after another and saves them as one sprite. cs_frames_begin sets up a buffer
// of words, cs_frames_add_rows fills it from the top, and the last row turns it into an image in
// made. The first save builds the sprite from those images; after that no frame can be begun, but
// the sprite can be saved again.
struct cs_frames {
    C16FileType kind;
    FrameOptions options;
    std::string what;
    // One record for all the frames, since each call of cs_frames_add_rows adds to it; the warning
    // is worded from it.
    FrameStats stats;
    // Finished frames, owned here until a save passes them to sprite_of_frames, which leaves this
    // list empty even when it fails.
    std::vector<C16Image *> made;
    FrameWords words = FrameWords{0, 0, NULL}; /* the frame begun, while rows come */
    // Keeps its last value when a frame is finished, and goes back to 0 at the next begin.
    uint32_t rows_in = 0;
    C16Sprite *sprite = nullptr;               /* once saved: the frames are its own */
};

// The pointer doubles as the state, so this counts on frame_words_free leaving it null.
static bool frame_open(const cs_frames *f)
{
    return f->words.words != NULL;
}

// The caller holds the core's lock. Before a save the frames are in made and sprite is null; after
// one made is empty and they go with the sprite, so no frame is freed twice.
static void frames_release(cs_frames *f)
{
    for (C16Image *frame : f->made)
        c16_image_free(frame);
    frame_words_free(&f->words);
    c16_sprite_free(f->sprite);
    delete f;
}

/* The frame whose rows are all in, made from its words. */
static int frame_finish(cs_frames *f)
{
    std::string reason;
    // Room for the pointer is had before the image exists, so the push_back below cannot throw and
    // lose the frame.
    f->made.reserve(f->made.size() + 1);
    C16Image *frame = frame_from_words(f->words, &reason);
    // Given up on failure too, which closes the frame: a caller has to begin it again, not send
    // its last rows once more.
    frame_words_free(&f->words);
    if (frame == NULL)
        return fail(CS_ERR_MEMORY, reason);
    f->made.push_back(frame);
    return CS_OK;
}

extern "C" {

// Options and name are copied, so the caller need not keep either after the call.
int cs_frames_new(int kind, const cs_frame_options *options, const char *what, cs_frames **out)
{
    if (out == NULL)
        return fail_argument("cs_frames_new", "no place for the frames");
    if (kind != CS_KIND_C16 && kind != CS_KIND_S16)
        return fail_argument("cs_frames_new", "a kind that has no frames");
    if (options != NULL && options->alpha_threshold > 255)
        return fail_argument("cs_frames_new", "an alpha threshold above 255");
    return run_unlocked([&]() -> int {
        // Held this way, the object is freed if copying the name throws.
        std::unique_ptr<cs_frames> f(new cs_frames);
        f->kind = (C16FileType)kind;
        if (options != NULL) {
            f->options.black_visible = options->black_visible != 0;
            // A threshold of 0 stands for none given and leaves the default of FrameOptions, while
            // 128, say, replaces it.
            if (options->alpha_threshold != 0)
                f->options.alpha_threshold = options->alpha_threshold;
        }
        f->what = what != NULL ? what : "frame";
        *out = f.release();
        return CS_OK;
    });
}

void cs_frames_free(cs_frames *f)
{
    if (f == NULL)
        return;
    std::unique_lock<std::mutex> held = hold_core();
    frames_release(f);
}

int cs_frames_fit(uint64_t count, const char *what)
{
    return run_unlocked([&]() -> int {
        std::string reason;
        return frames_count_fits(count, what != NULL ? what : "frame", &reason)
                   ? CS_OK
                   : fail(CS_ERR_LIMIT, reason);
    });
}

// The 64-bit sizes let a number too large for cs_frames_begin reach the test uncut.
int cs_frame_fits(uint64_t width, uint64_t height, const char *what)
{
    return run_unlocked([&]() -> int {
        std::string reason;
        return frame_size_fits(width, height, what != NULL ? what : "frame", &reason)
                   ? CS_OK
                   : fail(CS_ERR_LIMIT, reason);
    });
}

int cs_frames_begin(cs_frames *f, uint32_t width, uint32_t height)
{
    if (f == NULL)
        return fail_argument("cs_frames_begin", "no frames");
    if (f->sprite != NULL)
        return fail_argument("cs_frames_begin", "frames already saved, which take no more");
    if (frame_open(f))
        return fail_argument("cs_frames_begin", "a new frame before the last one is complete");
    return run_unlocked([&]() -> int {
        std::string reason;
        // The frame to come is counted as well: with 3 made, the test is for 4. Both limits come
        // before any memory is asked for.
        if (!frames_count_fits(f->made.size() + 1, f->what.c_str(), &reason) ||
            !frame_size_fits(width, height, f->what.c_str(), &reason))
            return fail(CS_ERR_LIMIT, reason);
        if (!frame_words_new(width, height, f->what.c_str(), &f->words, &reason))
            return fail(CS_ERR_MEMORY, reason);
        f->rows_in = 0;
        return CS_OK;
    });
}

// A frame's rows may be spread over several calls, in order. The call that brings the last one
// also makes the image, so it can fail for lack of memory after its rows were taken.
int cs_frames_add_rows(cs_frames *f, const uint8_t *pixels, uint32_t rows, size_t stride,
                       unsigned channels)
{
    if (f == NULL || pixels == NULL)
        return fail_argument("cs_frames_add_rows", "no frames or no pixels");
    if (!frame_open(f))
        return fail_argument("cs_frames_add_rows", "rows without a frame begun");
    if (channels < 1 || channels > 4)
        return fail_argument("cs_frames_add_rows", "pixels of other than 1 to 4 bytes");
    const uint32_t width = f->words.width;
    // Subtracting keeps the test from overflowing, as rows_in does not pass the height: of 100
    // rows with 60 in, 40 more are taken and 41 refused.
    if (rows == 0 || rows > f->words.height - f->rows_in)
        return fail_argument("cs_frames_add_rows", "more rows than the frame has left");
    // A longer stride is fine, for rows with padding: 10 pixels of 3 bytes need at least 30.
    if (stride < (size_t)width * channels)
        return fail_argument("cs_frames_add_rows", "a stride shorter than a row");
    return run_unlocked([&]() -> int {
        // New rows go after those already in: with a width of 10 and rows_in at 2, the first
        // starts at word 20.
        for (uint32_t k = 0; k < rows; k++)
            frame_words_row(pixels + k * stride, channels, width, f->options, &f->stats,
                            f->words.words + (size_t)(f->rows_in + k) * width);
        f->rows_in += rows;
        if (f->rows_in < f->words.height)
            return CS_OK;
        // Only making the image takes the lock; the rows were converted without it.
        std::unique_lock<std::mutex> held = hold_core();
        return frame_finish(f);
    });
}

int cs_frames_get_count(const cs_frames *f, uint32_t *count)
{
    if (f == NULL || count == NULL)
        return fail_argument("cs_frames_get_count", "no frames or no place for the count");
    // A saved sprite has taken the frames out of made, so the count then comes from it. A frame
    // still open is not counted.
    return run_unlocked([&]() -> int {
        *count = f->sprite != NULL ? f->sprite->count : (uint32_t)f->made.size();
        return CS_OK;
    });
}

// A null text with CS_OK means there is nothing to warn of.
int cs_frames_get_warning(const cs_frames *f, char **text)
{
    if (f == NULL || text == NULL)
        return fail_argument("cs_frames_get_warning", "no frames or no place for the text");
    return run_unlocked([&]() -> int {
        std::string warning = frame_stats_warning(f->stats);
        if (warning.empty()) {
            *text = NULL;
            return CS_OK;
        }
        text_capitalise(&warning[0]);
        return hand_out_text(warning, text);
    });
}

int cs_frames_save(cs_frames *f, const char *path, int how)
{
    if (f == NULL || path == NULL)
        return fail_argument("cs_frames_save", "no frames or no path");
    if (how != CS_SAVE_REPLACE && how != CS_SAVE_NEW)
        return fail_argument("cs_frames_save", "a way of saving that is none");
    if (frame_open(f))
        return fail_argument("cs_frames_save", "a frame that is not complete");
    if (f->sprite == NULL && f->made.empty())
        return fail_argument("cs_frames_save", "no frame to save");
    return run([&]() -> int {
        // Built on the first save only, so when writing fails the caller can try again with
        // another path or way of saving.
        if (f->sprite == NULL) {
            std::string reason;
            /* The frames are the sprite's from here on, or released. */
            uint32_t count = (uint32_t)f->made.size();
            C16Sprite *sprite = sprite_of_frames(f->kind, f->made.data(), count, &reason);
            // Cleared before the result is looked at, or cs_frames_free would release the same
            // frames again. If no sprite was made, there is nothing left to save.
            f->made.clear();
            if (sprite == NULL)
                return fail(CS_ERR_MEMORY, reason);
            f->sprite = sprite;
        }
        return save_sprite(f->sprite, path, how);
    });
}

}
