/* A background's bands for a caller that takes them in order: while it
 * takes band n, a second thread makes band n + 1 into the other block, so
 * the two sides overlap as they do in the plug-ins written in C. */
#include <cstdint>

#include "call.h"
#include "handle.h"
#include "spritecore/background.h"
#include "spritecore/lock.h"

bool sprite_make_band(cs_sprite *s, uint32_t band, unsigned slot, std::string *reason)
{
    std::unique_lock<std::mutex> held = hold_core();
    return background_band_to_rgb(s->sprite, band, s->band_rows[slot], reason);
}

void sprite_stop_ahead(cs_sprite *s)
{
    if (s->ahead.worker.joinable())
        s->ahead.worker.join();
}

/* On the second thread: nothing may leave it, and a band it could not make
 * is made again on the caller's thread, which then gives the reason. */
static void make_ahead(cs_sprite *s, uint32_t band, unsigned slot)
{
    try {
        std::string reason;
        s->ahead.made = sprite_make_band(s, band, slot, &reason);
    } catch (...) {
        s->ahead.made = false;
    }
}

/* Band band + 1 started into the block that is not slot, where there is
 * one and a thread to be had. */
static void start_ahead(cs_sprite *s, uint32_t band, unsigned slot)
{
    s->ahead.band = -1;
    if (band + 1 >= background_bands(s->sprite))
        return;
    s->ahead.band = band + 1;
    s->ahead.slot = 1 - slot;
    s->ahead.made = false;
    try {
        s->ahead.worker = std::thread(make_ahead, s, band + 1, 1 - slot);
    } catch (...) {
        s->ahead.band = -1;
    }
}

extern "C" int cs_sprite_get_background_rows(cs_sprite *s, uint32_t band,
                                             const uint8_t **pixels, size_t *stride)
{
    if (s == NULL || pixels == NULL || stride == NULL)
        return fail_argument("cs_sprite_get_background_rows",
                             "no sprite or no place for the rows");
    if (s->sprite->type != C16_FILE_BLK)
        return fail_argument("cs_sprite_get_background_rows",
                             "a sprite, which has no background");
    if (band >= background_bands(s->sprite))
        return fail_argument("cs_sprite_get_background_rows", "a band past the picture");
    /* Not under the core's lock: the second thread takes it. */
    return run_unlocked([&]() -> int {
        sprite_stop_ahead(s);
        unsigned slot = 0;
        if (s->ahead.band == (int64_t)band && s->ahead.made) {
            slot = s->ahead.slot;
        } else {
            std::string reason;
            if (!sprite_make_band(s, band, slot, &reason))
                return fail(CS_ERR_FILE, reason);
        }
        start_ahead(s, band, slot);
        *pixels = s->band_rows[slot][0];
        *stride = s->band_stride;
        return CS_OK;
    });
}
