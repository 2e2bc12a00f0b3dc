/* BLK backgrounds cut from a picture band by band (spritecore/background.h). */
#include "call.h"
#include "general.h"
#include "save.h"
#include "spritecore/background.h"

// Moves from cut to sprite: bands go into cut until rows_in reaches height, then the first save
// turns cut into sprite. If that step fails both are null, and the handle can then only be freed.
struct cs_background {
    BackgroundCut *cut = nullptr; /* while bands come */
    uint32_t width = 0, height = 0;
    uint32_t rows_in = 0;
    C16Sprite *sprite = nullptr;  /* once every band is in and it is saved */
};

// Must be called with the core's lock held, as cs_background_free does.
static void background_release(cs_background *b)
{
    background_cut_free(b->cut);
    c16_sprite_free(b->sprite);
    delete b;
}

extern "C" {

int cs_background_fits(uint64_t width, uint64_t height, const char *what)
{
    return run_unlocked([&]() -> int {
        std::string reason;
        return background_size_fits(width, height, what != NULL ? what : "picture", &reason)
                   ? CS_OK
                   : fail(CS_ERR_LIMIT, reason);
    });
}

int cs_background_new(uint32_t width, uint32_t height, const char *what, cs_background **out)
{
    if (out == NULL)
        return fail_argument("cs_background_new", "no place for the background");
    const char *said = what != NULL ? what : "picture";
    return run([&]() -> int {
        std::string reason;
        // The size is checked before anything is allocated, so a picture too large is reported as
        // CS_ERR_LIMIT and a cut that cannot be made as CS_ERR_MEMORY. The handle reaches the
        // caller only after every step has worked; until then *out is untouched.
        if (!background_size_fits(width, height, said, &reason))
            return fail(CS_ERR_LIMIT, reason);
        cs_background *b = new cs_background;
        b->cut = background_cut_new(width, height, said, &reason);
        if (b->cut == NULL) {
            delete b;
            return fail(CS_ERR_MEMORY, reason);
        }
        b->width = width;
        b->height = height;
        *out = b;
        return CS_OK;
    });
}

void cs_background_free(cs_background *b)
{
    if (b == NULL)
        return;
    // Takes the lock directly rather than through run, so freeing a handle leaves the thread's
    // reason as it was.
    std::unique_lock<std::mutex> held = hold_core();
    background_release(b);
}

int cs_background_add_rows(cs_background *b, const uint8_t *pixels, uint32_t rows,
                           size_t stride, unsigned channels)
{
    if (b == NULL || pixels == NULL)
        return fail_argument("cs_background_add_rows", "no background or no pixels");
    // A null cut means that a save has already used it up, so no rows are accepted from then on.
    if (b->cut == NULL || b->rows_in >= b->height)
        return fail_argument("cs_background_add_rows", "rows past the picture's last");
    uint32_t left = b->height - b->rows_in;
    // Only an exact band is accepted: a picture 300 rows high must come as 128, 128 and 44. This
    // also keeps rows within the band array below, and refuses 0, as at least one row is left
    // here.
    if (rows != (left < CS_TILE ? left : CS_TILE))
        return fail_argument("cs_background_add_rows",
                             "other than a band of 128 rows (or the rows left)");
    if (channels != 1 && channels != 3)
        return fail_argument("cs_background_add_rows", "pixels of other than 1 or 3 bytes");
    // Widened before multiplying, so that a large width times 3 does not wrap at 32 bits where
    // size_t is wider.
    if (stride < (size_t)b->width * channels)
        return fail_argument("cs_background_add_rows", "a stride shorter than a row");
    return run([&]() -> int {
        const uint8_t *band[CS_TILE];
        for (uint32_t k = 0; k < rows; k++)
            band[k] = pixels + k * stride;
        std::string reason;
        // The library's error code is read while run still holds the lock, so another call made
        // through run cannot change it first.
        if (!background_cut_add_band(b->cut, band, channels, &reason))
            return fail(c16_ERR == C16_ERR_MEMORY ? CS_ERR_MEMORY : CS_ERR_INTERNAL, reason);
        // Counted only once the band is in, so a failed band does not bring the picture nearer to
        // complete.
        b->rows_in += rows;
        return CS_OK;
    });
}

int cs_background_save(cs_background *b, const char *path, int how)
{
    if (b == NULL || path == NULL)
        return fail_argument("cs_background_save", "no background or no path");
    if (how != CS_SAVE_REPLACE && how != CS_SAVE_NEW)
        return fail_argument("cs_background_save", "a way of saving that is none");
    if (b->sprite == NULL && (b->cut == NULL || b->rows_in < b->height))
        return fail_argument("cs_background_save", "a picture whose rows are not all in");
    return run([&]() -> int {
        // Only the first save finishes the cut. The sprite stays in the handle even if writing
        // fails, so a later call can save it again or under another path.
        if (b->sprite == NULL) {
            std::string reason;
            /* The cut is released in every case. */
            b->sprite = background_cut_finish(b->cut, &reason);
            // Cleared before the result is checked: the cut is gone even on failure, and
            // background_release would otherwise free it a second time.
            b->cut = NULL;
            if (b->sprite == NULL)
                return fail(CS_ERR_MEMORY, reason);
        }
        return save_sprite(b->sprite, path, how);
    });
}

}
