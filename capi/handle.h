/* The open file behind a cs_sprite handle. */
#ifndef CAPI_HANDLE_H
#define CAPI_HANDLE_H

#include <cstdint>
#include <string>

#include "spritecore/background.h"
#include "sprite.h"

struct cs_sprite {
    C16Sprite *sprite = nullptr;
    std::string path;                  /* for the layers' names */
    uint8_t *frame_band = nullptr;     /* the largest band of any frame, as RGBA */
    BackgroundReader *bands = nullptr; /* a background's bands, the next made ahead */
};

#endif
