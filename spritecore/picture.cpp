/*
 * Makes and releases pixel blocks, with the size limit tested before anything is allocated.
 */
#include "picture.h"

#include <cstdio>
#include <cstdlib>

bool picture_fits(uint32_t width, uint32_t height, uint64_t max_pixels, std::string *reason)
{
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass.
    if ((uint64_t)width * height > max_pixels) {
        char text[160];
        snprintf(text, sizeof text,
                 "a picture of %u x %u pixels is larger than the %llu pixels allowed", width,
                 height, (unsigned long long)max_pixels);
        *reason = text;
        return false;
    }
    return true;
}

bool picture_new(Picture *out, uint32_t width, uint32_t height, unsigned channels,
                 uint64_t max_pixels, std::string *reason)
{
    *out = Picture{0, 0, channels, NULL};
    if (!picture_fits(width, height, max_pixels, reason))
        return false;
    size_t bytes = (size_t)width * height * channels;
    // An empty picture still asks for one byte, so NULL here can only mean a failed allocation.
    uint8_t *data = (uint8_t *)calloc(bytes > 0 ? bytes : 1, 1);
    if (data == NULL) {
        *reason = "out of memory";
        return false;
    }
    *out = Picture{width, height, channels, data};
    return true;
}

void picture_free(Picture *picture)
{
    free(picture->pixels);
    // Cleared so that a second call frees NULL, which does nothing.
    picture->pixels = NULL;
}
