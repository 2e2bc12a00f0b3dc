/* Opening a file and reading what it holds. */
#include <cstdlib>

#include "handle.h"

#include "call.h"
#include "general.h"
#include "spritecore/frames.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/texts.h"

/* The bands a front-end takes the pixels in, had before it makes its
 * picture, so that a lack of memory leaves it nothing to undo. */
static int sprite_prepare_bands(cs_sprite *s)
{
    std::string reason;
    s->frame_band = frames_band_buffer(s->sprite, &reason);
    // Nothing is undone here on failure: what was made stays in s, and cs_sprite_open releases it.
    if (s->frame_band == NULL)
        return fail(CS_ERR_MEMORY, reason);
    // Other kinds keep a null reader, by which cs_sprite_get_background_rows knows to refuse them.
    if (s->sprite->type == C16_FILE_BLK) {
        s->bands = background_reader_new(s->sprite, &reason);
        if (s->bands == NULL)
            return fail(CS_ERR_MEMORY, reason);
    }
    return CS_OK;
}

/* Not under the core's lock: the reader's second thread takes it. */
static void sprite_release(cs_sprite *s)
{
    // The reader was made from this sprite, so it has to go before the sprite does. After a failed
    // open, any of the three pointers may still be null here.
    background_reader_free(s->bands);
    std::unique_lock<std::mutex> held = hold_core();
    c16_sprite_free(s->sprite);
    free(s->frame_band);
    delete s;
}

// A place within the count can still hold no image, so both tests must pass before images[index]
// is read.
static bool frame_index_ok(const cs_sprite *s, uint32_t index)
{
    return index < s->sprite->count && s->sprite->images[index] != NULL;
}

extern "C" {

// The handle is written to out only on success; after a failure the caller has nothing to free.
int cs_sprite_open(const char *path, int kind, cs_sprite **out)
{
    if (out == NULL)
        return fail_argument("cs_sprite_open", "no place for the sprite");
    if (path == NULL)
        return fail_argument("cs_sprite_open", "no path");
    if (kind < CS_KIND_UNKNOWN || kind > CS_KIND_BLK)
        return fail_argument("cs_sprite_open", "a number that is no kind");
    // Kept outside the lambda so that a handle made only in part can still be reached and released
    // below.
    cs_sprite *s = NULL;
    int status = run([&]() -> int {
        s = new cs_sprite;
        s->path = path;
        std::string reason;
        s->sprite = sprite_open(path, (C16FileType)kind, NULL, &reason);
        if (s->sprite == NULL)
            return fail_open(reason);
        // The extent is worked out only to see that it can be: the numbers are dropped, and a
        // sprite for which this fails is refused now, not when its size is asked for.
        if (s->sprite->type != C16_FILE_BLK) {
            uint32_t width = 0, height = 0;
            if (!sprite_frames_extent(s->sprite, &width, &height, &reason))
                return fail(CS_ERR_FILE, reason);
        }
        return sprite_prepare_bands(s);
    });
    // By now run has returned and the core's lock is free again, as sprite_release needs.
    if (status != CS_OK) {
        if (s != NULL)
            sprite_release(s);
        return status;
    }
    *out = s;
    return CS_OK;
}

void cs_sprite_free(cs_sprite *s)
{
    if (s == NULL)
        return;
    sprite_release(s);
}

// A handle given out has a sprite, since cs_sprite_open releases one that got none. That is why
// the calls here test s but not s->sprite.
int cs_sprite_get_kind(const cs_sprite *s, int *kind)
{
    if (s == NULL || kind == NULL)
        return fail_argument("cs_sprite_get_kind", "no sprite or no place for the kind");
    return run_unlocked([&]() -> int {
        *kind = (int)s->sprite->type;
        return CS_OK;
    });
}

int cs_sprite_get_count(const cs_sprite *s, uint32_t *count)
{
    if (s == NULL || count == NULL)
        return fail_argument("cs_sprite_get_count", "no sprite or no place for the count");
    return run_unlocked([&]() -> int {
        *count = s->sprite->count;
        return CS_OK;
    });
}

int cs_sprite_get_frame_size(const cs_sprite *s, uint32_t index, uint32_t *width,
                             uint32_t *height)
{
    if (s == NULL || width == NULL || height == NULL)
        return fail_argument("cs_sprite_get_frame_size", "no sprite or no place for the size");
    // Tested before the lambda, which then reads the image without a check of its own.
    if (!frame_index_ok(s, index))
        return fail_argument("cs_sprite_get_frame_size", "a frame the sprite does not have");
    return run_unlocked([&]() -> int {
        *width = s->sprite->images[index]->width;
        *height = s->sprite->images[index]->height;
        return CS_OK;
    });
}

int cs_sprite_get_size(const cs_sprite *s, uint32_t *width, uint32_t *height)
{
    if (s == NULL || width == NULL || height == NULL)
        return fail_argument("cs_sprite_get_size", "no sprite or no place for the size");
    return run_unlocked([&]() -> int {
        if (s->sprite->type == C16_FILE_BLK)
            background_extent(s->sprite, width, height);
        else
            sprite_extent(s->sprite, width, height);
        return CS_OK;
    });
}

// Counted in tiles, where cs_sprite_get_size measures the same background through
// background_extent.
int cs_sprite_get_grid(const cs_sprite *s, uint32_t *across, uint32_t *down)
{
    if (s == NULL || across == NULL || down == NULL)
        return fail_argument("cs_sprite_get_grid", "no sprite or no place for the grid");
    if (s->sprite->type != C16_FILE_BLK)
        return fail_argument("cs_sprite_get_grid", "a sprite, which has no grid of tiles");
    return run_unlocked([&]() -> int {
        *across = s->sprite->blk_width;
        *down = s->sprite->blk_height;
        return CS_OK;
    });
}

int cs_sprite_get_layer_name(const cs_sprite *s, uint32_t index, char **name)
{
    if (s == NULL || name == NULL)
        return fail_argument("cs_sprite_get_layer_name", "no sprite or no place for the name");
    // A background has one layer with a fixed name, so only index 0 will do. A frame's name is
    // made from its index and the path kept at opening.
    bool background = s->sprite->type == C16_FILE_BLK;
    if (background ? index != 0 : !frame_index_ok(s, index))
        return fail_argument("cs_sprite_get_layer_name", "a frame the sprite does not have");
    return run_unlocked([&]() -> int {
        return hand_out_text(background ? std::string(BACKGROUND_LAYER_NAME)
                                        : frame_layer_name(s->path.c_str(), index),
                             name);
    });
}

// Needs no open sprite, only the two numbers. A count of 0 is refused along with the rest, as no
// frame is below it.
int cs_layer_of_frame(uint32_t count, uint32_t frame, uint32_t *top_index)
{
    if (top_index == NULL || frame >= count)
        return fail_argument("cs_layer_of_frame", "a frame past the stack or no place for it");
    return run_unlocked([&]() -> int {
        *top_index = layer_of_frame(count, frame);
        return CS_OK;
    });
}

// Tells a caller how many rows to ask for at a time. For cs_sprite_get_frame_rows the figure to
// use is the one for 4 bytes per pixel, the most that call accepts.
int cs_band_rows(uint32_t width, uint32_t height, unsigned bytes_per_pixel, uint32_t *rows)
{
    if (rows == NULL)
        return fail_argument("cs_band_rows", "no place for the rows");
    if (width == 0 || height == 0 || bytes_per_pixel == 0 || bytes_per_pixel > 16)
        return fail_argument("cs_band_rows", "an empty frame or a pixel of no size");
    return run_unlocked([&]() -> int {
        *rows = frame_band_rows(width, height, bytes_per_pixel);
        return CS_OK;
    });
}

// The rows come back in the handle's own buffer, shared by all its frames: the next call writes
// over them and cs_sprite_free releases them, so use or copy them before either.
int cs_sprite_get_frame_rows(cs_sprite *s, uint32_t index, uint32_t first, uint32_t count,
                             const uint8_t **pixels, size_t *stride)
{
    if (s == NULL || pixels == NULL || stride == NULL)
        return fail_argument("cs_sprite_get_frame_rows", "no sprite or no place for the rows");
    if (!frame_index_ok(s, index))
        return fail_argument("cs_sprite_get_frame_rows", "a frame the sprite does not have");
    const C16Image *frame = s->sprite->images[index];
    // The count is held to one band because frame_band has room for no more. The last test
    // subtracts so that it cannot wrap: in a frame 100 rows high, first at 90 leaves 10 rows, and
    // first at 100 leaves none, which refuses any count.
    if (count == 0 || count > frame_band_rows(frame->width, frame->height, 4) ||
        first > frame->height || count > frame->height - first)
        return fail_argument("cs_sprite_get_frame_rows",
                             "rows that are not a band of the frame");
    return run([&]() -> int {
        std::string reason;
        // The rows are packed without padding, so a width of 50 gives a stride of 200 bytes.
        size_t row = (size_t)frame->width * 4;
        if (!frame_band_to_rgba(frame, first, count, s->frame_band, row, &reason))
            return fail(CS_ERR_INTERNAL, reason);
        *pixels = s->frame_band;
        *stride = row;
        return CS_OK;
    });
}

// Bands are numbered from 0. As the reader makes the next one ahead, asking for them in order
// gains the most.
int cs_sprite_get_background_rows(cs_sprite *s, uint32_t band, const uint8_t **pixels,
                                  size_t *stride)
{
    if (s == NULL || pixels == NULL || stride == NULL)
        return fail_argument("cs_sprite_get_background_rows",
                             "no sprite or no place for the rows");
    // Opening a background either makes its reader or fails, so a null one here means another kind
    // of sprite.
    if (s->bands == NULL)
        return fail_argument("cs_sprite_get_background_rows",
                             "a sprite, which has no background");
    if (band >= background_bands(s->sprite))
        return fail_argument("cs_sprite_get_background_rows", "a band past the picture");
    /* Not under the core's lock: the reader takes it. */
    return run_unlocked([&]() -> int {
        std::string reason;
        return background_reader_band(s->bands, band, pixels, stride, &reason)
                   ? CS_OK
                   : fail(CS_ERR_FILE, reason);
    });
}

}
