/*
 * Averages a picture down to a smaller size while its source rows pass by once, from top to
 * bottom. shrink_begin sets the sizes and clears the sums; shrink_add_line fetches one line of an
 * image and hands it to shrink_add_pixels, which adds it to the sums of the result row in
 * progress. shrink_end_row must follow every source row, as it writes and clears the sums when a
 * result row is full. background_shrunk_to_rgb drives these steps over a grid of tiles.
 */
#include "shrink.h"

#include <algorithm>
#include <cstring>

#include "general.h"
#include "reasons.h"

namespace {

/* The first of the `side` source pixels that land in result pixel t of
 * `out`: ceil(t * side / out). */
inline uint32_t first_source(uint32_t t, uint32_t side, uint32_t out)
{
    // The inverse of x * out / side rounded down: 10 pixels into 4 start at 0, 3, 5 and 8, and t =
    // out gives side, the end of the last span.
    return (uint32_t)(((uint64_t)t * side + out - 1) / out);
}

void write_row(Shrink *s, uint32_t row)
{
    uint64_t down = first_source(row + 1, s->height, s->out_height) -
                    first_source(row, s->height, s->out_height);
    uint8_t *dst = s->dst + (size_t)row * s->stride;
    uint32_t left = 0;
    for (uint32_t t = 0; t < s->out_width; t++, dst += s->channels) {
        uint32_t right = first_source(t + 1, s->width, s->out_width);
        // Never 0: shrink_begin lets no side grow, so each result pixel covers at least one source
        // pixel.
        uint64_t all = (uint64_t)(right - left) * down;
        left = right;
        const uint64_t *sum = &s->sums[3 * (size_t)t];
        if (s->channels == 3) {
            for (int c = 0; c < 3; c++)
                dst[c] = (uint8_t)((sum[c] + all / 2) / all);
            continue;
        }
        uint64_t n = s->seen[t];
        if (n == 0) {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            continue;
        }
        // Colour is averaged over visible pixels alone, so transparent ones do not darken an edge;
        // alpha is their share, 3 of 6 giving (765 + 3) / 6 = 128.
        for (int c = 0; c < 3; c++)
            dst[c] = (uint8_t)((sum[c] + n / 2) / n);
        dst[3] = (uint8_t)((255 * n + all / 2) / all);
    }
}

/* Line `line` of image as the library's RGB or RGBA rows give it (a
 * transparent pixel black, alpha 0), into row. */
bool image_line(C16Image *image, uint16_t line, unsigned channels, uint8_t *row)
{
    return channels == 4 ? c16_image_fill_line_nth_as_rgba(image, line, row) != 0
                         : c16_image_fill_line_nth_as_rgb(image, line, row) != 0;
}

}  // namespace

bool shrink_begin(Shrink *s, uint32_t width, uint32_t height, uint32_t out_width,
                  uint32_t out_height, unsigned channels, uint8_t *dst, size_t stride,
                  std::string *reason)
{
    if (out_width == 0 || out_height == 0 || out_width > width || out_height > height) {
        *reason = text_printf("a picture of %u x %u pixels cannot be made %u x %u", width,
                              height, out_width, out_height);
        return false;
    }
    s->width = width;
    s->height = height;
    s->out_width = out_width;
    s->out_height = out_height;
    s->channels = channels;
    s->dst = dst;
    s->stride = stride;
    s->sums.assign(3 * (size_t)out_width, 0);
    s->seen.assign(out_width, 0);
    return true;
}

void shrink_add_pixels(Shrink *s, uint32_t x, const uint8_t *pixels, uint32_t count)
{
    /* One division a row and one a result column crossed, not one a pixel. */
    uint32_t t = (uint32_t)((uint64_t)x * s->out_width / s->width);
    uint32_t next = first_source(t + 1, s->width, s->out_width);
    const unsigned channels = s->channels;
    const uint32_t end = x + count;
    for (uint32_t at = x; at < end; at++, pixels += channels) {
        // With 10 columns into 4, x = 5 starts at t = 2 and moves to 3 at column 8; the last span
        // ends at the source width, so t stays within sums.
        while (at >= next) {
            t++;
            next = first_source(t + 1, s->width, s->out_width);
        }
        if (channels == 4 && pixels[3] == 0)
            continue;
        uint64_t *sum = &s->sums[3 * (size_t)t];
        sum[0] += pixels[0];
        sum[1] += pixels[1];
        sum[2] += pixels[2];
        s->seen[t]++;
    }
}

bool shrink_add_line(Shrink *s, uint32_t x, C16Image *image, uint16_t line,
                     std::string *reason)
{
    if (s->line.size() < (size_t)image->width * s->channels)
        s->line.resize((size_t)image->width * s->channels);
    if (!image_line(image, line, s->channels, s->line.data())) {
        *reason = c16_last_message();
        return false;
    }
    // Cuts off what reaches past the right edge; x must not exceed the source width, or the
    // subtraction wraps.
    shrink_add_pixels(s, x, s->line.data(), std::min<uint32_t>(image->width, s->width - x));
    return true;
}

void shrink_end_row(Shrink *s, uint32_t y)
{
    uint32_t row = (uint32_t)((uint64_t)y * s->out_height / s->height);
    // With 10 rows into 4, row 0 waits at y = 0 and 1 and is written at y = 2, because y = 3 falls
    // into row 1.
    if (y + 1 < s->height && (uint64_t)(y + 1) * s->out_height / s->height == row)
        return;
    write_row(s, row);
    std::fill(s->sums.begin(), s->sums.end(), 0);
    std::fill(s->seen.begin(), s->seen.end(), 0);
}

bool background_shrunk_to_rgb(C16Sprite *sprite, uint32_t width, uint32_t height,
                              uint8_t *dst, size_t stride, std::string *reason)
{
    const uint32_t across = sprite->blk_width, down = sprite->blk_height;
    Shrink s;
    if (!shrink_begin(&s, across * C16_BLK_TILE, down * C16_BLK_TILE, width, height, 3, dst,
                      stride, reason))
        return false;
    for (uint32_t y = 0; y < down * C16_BLK_TILE; y++) {
        uint32_t band = y / C16_BLK_TILE;
        uint16_t line = (uint16_t)(y % C16_BLK_TILE);
        // Tiles are stored column by column: with down = 4, column 2 and band 1 take image 9.
        for (uint32_t column = 0; column < across; column++)
            if (!shrink_add_line(&s, column * C16_BLK_TILE, sprite->images[column * down + band],
                                 line, reason))
                return false;
        shrink_end_row(&s, y);
    }
    return true;
}
