/* The open file behind a cs_sprite handle. */
#ifndef CAPI_HANDLE_H
#define CAPI_HANDLE_H

#include <cstdint>
#include <string>
#include <thread>

#include "creatures-sprites.h"
#include "sprite.h"

/* A background's next band, made on a second thread while the caller takes
 * the one before (see background_rows.cpp). */
struct BandAhead {
    std::thread worker;
    int64_t band = -1;      /* the band being made or made, or -1 */
    unsigned slot = 0;      /* the block it goes into */
    bool made = false;
};

struct cs_sprite {
    C16Sprite *sprite = nullptr;
    std::string path;                  /* for the layers' names */
    uint8_t *frame_band = nullptr;     /* the largest band of any frame, as RGBA */
    uint8_t *bands = nullptr;          /* a background: two bands of RGB rows */
    size_t band_stride = 0;
    uint8_t *band_rows[2][CS_TILE] = {};
    BandAhead ahead;
};

/* Makes band into slot's rows under the core's lock; false with *reason. */
bool sprite_make_band(cs_sprite *s, uint32_t band, unsigned slot, std::string *reason);

/* The second thread done with, before the handle changes or goes. */
void sprite_stop_ahead(cs_sprite *s);

#endif
