/* PNG files in and out, through libspng.
 *
 * Reading takes a PNG as GIMP 2.10's PNG loader does: palette, grey and
 * 16-bit images become 8-bit RGB (no alpha and no tRNS) or RGBA, a tRNS
 * chunk longer than the palette is left out, palette indices beyond the
 * palette show its last colour; a file whose critical chunks fail their CRC,
 * or whose image data is missing or cut short, is refused. */
#ifndef SPRITE_TOOL_PNG_IO_H
#define SPRITE_TOOL_PNG_IO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "spritecore/picture.h"

/* Share done of a long step, 0 to 1. */
typedef std::function<void(double)> OnProgress;

/* How PNGs are encoded: zlib's level (0 to 9) and the row filter. */
struct PngSettings {
    int level = 2;
    int filter = 0; /* 0: the encoder's choice for each row; else SPNG_FILTER_CHOICE_* */
};

/* false with *reason set, a sentence about "the file". */
bool png_read_file(const std::string &path, Picture *out, std::string *reason,
                   const OnProgress &progress);
bool png_read_memory(const void *data, size_t size, Picture *out, std::string *reason,
                     const OnProgress &progress);

/* The same picture handed over a band of rows at a time, as it is decoded,
 * for a caller that never needs it whole (a background is cut band by
 * band): neither the memory nor the time to fill a picture of a large
 * file.  Bands may have gone over before a damage later in the file fails
 * the read. */
struct PngBands {
    uint32_t rows = 128; /* a band, the last one shorter */
    /* Once the size is known; false with *reason set refuses the picture. */
    std::function<bool(uint32_t width, uint32_t height, unsigned channels, std::string *reason)>
        size;
    /* The next count rows, top first; false with *reason set stops. */
    std::function<bool(const uint8_t *const *rows, uint32_t count, std::string *reason)> band;
};
bool png_read_file_bands(const std::string &path, const PngBands &bands, std::string *reason,
                         const OnProgress &progress);
bool png_read_memory_bands(const void *data, size_t size, const PngBands &bands,
                           std::string *reason, const OnProgress &progress);

/* Encoded bytes, a malloc block. */
struct PngData {
    void *data = NULL;
    size_t size = 0;
};
void png_data_free(PngData *png);

/* A picture of 3 (RGB) or 4 (RGBA) channels as an 8-bit PNG in memory. */
bool png_encode(const Picture &picture, const PngSettings &settings, PngData *out,
                std::string *reason, const OnProgress &progress);

/* The same for a picture that is never whole: its rows are made a band at a
 * time (fill writes rows first .. first + count - 1 into band, stride bytes
 * apart; false with *reason set stops) and encoded as they come, so that
 * memory holds one band of at most band_rows rows (0: frame_band_rows,
 * spritecore/frames.h). */
struct PngSource {
    uint32_t width = 0, height = 0;
    unsigned channels = 4;
    uint32_t band_rows = 0;
    std::function<bool(uint32_t first, uint32_t count, uint8_t *band, size_t stride,
                       std::string *reason)>
        fill;
};
bool png_encode_bands(const PngSource &source, const PngSettings &settings, PngData *out,
                      std::string *reason, const OnProgress &progress);
/* The same with the encoded bytes handed to sink as they come instead of
 * held (sink false stops, with *reason set by the caller's sink): memory for
 * a band, whatever the size of the file. */
typedef std::function<bool(const void *bytes, size_t size)> PngSink;
bool png_encode_bands_to(const PngSource &source, const PngSettings &settings,
                         const PngSink &sink, std::string *reason, const OnProgress &progress);

#endif
