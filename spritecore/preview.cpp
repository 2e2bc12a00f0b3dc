/*
 * Scales one sprite frame or a whole tiled background down by averaging. Source lines are decoded
 * one at a time and added to three colour sums per preview pixel; a second pass divides the sums
 * and writes the picture. targets and spans must keep the same x * out / side mapping, or sums and
 * counts would belong to different pixels. sprite_preview picks the maker by file type, and
 * file_preview wraps it with opening and freeing the sprite. An allocation that fails in either
 * maker is caught and goes to out_of_memory.
 */
#include "preview.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "general.h"
#include "reading.h"
#include "reasons.h"
#include "texts.h"

// For a 640 x 480 picture and size 128 the sides become 640 * 128 / 640 = 128 and 480 * 128 / 640
// = 96. A size of 0 counts as 1.
uint32_t preview_side(uint32_t side, uint32_t longer, uint32_t size)
{
    if (size == 0)
        size = 1;
    if (longer <= size)
        return side;
    // The product can pass 32 bits, hence the cast. The division rounds down: a side of 1 in a
    // picture 1000 long gives 1 * 128 / 1000 = 0, which is raised to 1 so that a thin picture
    // keeps a row or column.
    uint32_t s = (uint32_t)((uint64_t)side * size / longer);
    return s > 0 ? s : 1;
}

/* Source pixel x of a side of `side` pixels falls into preview pixel
 * x * out / side; spans[t] counts the source pixels of preview pixel t. */
static std::vector<uint32_t> spans(uint32_t side, uint32_t out)
{
    // With side 5 and out 2, pixels 0 to 4 fall into 0, 0, 0, 1, 1, so the counts are 3 and 2. As
    // long as out is not above side, no count is 0.
    std::vector<uint32_t> n(out, 0);
    for (uint32_t x = 0; x < side; x++)
        n[(uint64_t)x * out / side]++;
    return n;
}

/* Adds the colour of one pixel (its red, green and blue bytes) to the sums
 * of one preview pixel. */
static inline void add_colour(uint64_t *sum, const uint8_t *rgb)
{
    sum[0] += rgb[0];
    sum[1] += rgb[1];
    sum[2] += rgb[2];
}

/* Preview pixel of each source column, computed once. */
static std::vector<uint32_t> targets(uint32_t side, uint32_t out)
{
    std::vector<uint32_t> t(side);
    for (uint32_t x = 0; x < side; x++)
        t[x] = (uint32_t)((uint64_t)x * out / side);
    return t;
}

static bool frame_preview(C16Sprite *sprite, uint16_t index, uint32_t size, Picture *out,
                          std::string *reason)
{
    if (sprite->images == NULL || index >= sprite->count || sprite->images[index] == NULL) {
        *reason = NO_FRAME_TO_SHOW;
        return false;
    }
    const C16Image *frame = sprite->images[index];
    uint32_t w = frame->width, h = frame->height;
    uint32_t longer = w > h ? w : h;
    uint32_t tw = preview_side(w, longer, size), th = preview_side(h, longer, size);
    if (!picture_new(out, tw, th, 4, UINT64_MAX, reason))
        return false;

    /* Only colour pixels are visited: transparent ones add nothing but their
     * number, which the spans give.  Colours are summed as they are (every
     * visible pixel is opaque) and alpha is the visible share. */
    std::vector<uint64_t> sums((size_t)tw * th * 3, 0);
    // Visible pixels per preview pixel: the divisor for the colours and the numerator of alpha.
    std::vector<uint32_t> seen((size_t)tw * th, 0);
    std::vector<uint32_t> tx = targets(w, tw);
    std::vector<uint8_t> line((size_t)w * 4);
    C16Image *source = sprite->images[index];
    for (uint32_t y = 0; y < h; y++) {
        uint32_t ty = (uint32_t)((uint64_t)y * th / h);
        size_t row = (size_t)ty * tw;
        // The picture already exists here, so a line that cannot be decoded has to release it
        // before returning.
        if (!c16_image_fill_line_nth_as_rgba(source, (uint16_t)y, line.data())) {
            picture_free(out);
            *reason = c16_last_message();
            return false;
        }
        const uint8_t *px = line.data();
        for (uint32_t x = 0; x < w; x++, px += 4) {
            if (px[3] == 0)
                continue;
            size_t at = row + tx[x];
            add_colour(&sums[3 * at], px);
            seen[at]++;
        }
    }
    std::vector<uint32_t> xs = spans(w, tw), ys = spans(h, th);
    for (uint32_t y = 0; y < th; y++) {
        uint8_t *dst = picture_row(*out, y);
        for (uint32_t x = 0; x < tw; x++, dst += 4) {
            size_t at = (size_t)y * tw + x;
            // all is the area covered: 640 columns to 128 and 480 rows to 96 give 5 * 5 = 25
            // source pixels. Where n is 0 the pixel stays as picture_new left it, and the division
            // by n is not reached.
            uint64_t n = seen[at], all = (uint64_t)xs[x] * ys[y];
            if (n == 0)
                continue;
            // Half the divisor is added to round to the nearest value: 10 and 11 give (21 + 1) / 2
            // = 11.
            for (int c = 0; c < 3; c++)
                dst[c] = (uint8_t)((sums[3 * at + c] + n / 2) / n);
            // 3 visible pixels of 4 give (765 + 2) / 4 = 191. n is never above all, so the result
            // stays within 255.
            dst[3] = (uint8_t)((255 * n + all / 2) / all);
        }
    }
    return true;
}

static bool background_preview(C16Sprite *sprite, uint32_t size, Picture *out,
                               std::string *reason)
{
    uint32_t across = sprite->blk_width, down = sprite->blk_height;
    uint32_t width = across * C16_BLK_TILE, height = down * C16_BLK_TILE;
    // This also bounds the tile index used below, which goes up to across * down - 1.
    if (across == 0 || down == 0 || sprite->count < across * down) {
        *reason = "the background holds no picture to show";
        return false;
    }
    uint32_t longer = width > height ? width : height;
    uint32_t tw = preview_side(width, longer, size), th = preview_side(height, longer, size);
    if (!picture_new(out, tw, th, 3, UINT64_MAX, reason))
        return false;

    std::vector<uint64_t> sums((size_t)tw * th * 3, 0);
    std::vector<uint32_t> tx = targets(width, tw);
    uint8_t line[3 * C16_BLK_TILE];
    for (uint32_t bx = 0; bx < across; bx++) {
        for (uint32_t by = 0; by < down; by++) {
            // Tiles are stored column by column: with 2 tiles down, column 1, row 1 is tile 1 * 2
            // + 1 = 3. Each tile must be C16_BLK_TILE pixels wide, as line has room for just that;
            // sprite_open checks it for a BLK.
            C16Image *tile = sprite->images[bx * down + by];
            for (uint32_t k = 0; k < C16_BLK_TILE; k++) {
                uint32_t y = by * C16_BLK_TILE + k;
                size_t row = (size_t)((uint64_t)y * th / height) * tw;
                /* Transparent pixels of a background are black. */
                if (!c16_image_fill_line_nth_as_rgb(tile, (uint16_t)k, line)) {
                    picture_free(out);
                    *reason = c16_last_message();
                    return false;
                }
                const uint32_t x0 = bx * C16_BLK_TILE;
                for (uint32_t i = 0; i < C16_BLK_TILE; i++)
                    add_colour(&sums[3 * (row + tx[x0 + i])], line + 3 * i);
            }
        }
    }
    std::vector<uint32_t> xs = spans(width, tw), ys = spans(height, th);
    for (uint32_t y = 0; y < th; y++) {
        uint8_t *dst = picture_row(*out, y);
        for (uint32_t x = 0; x < tw; x++, dst += 3) {
            size_t at = (size_t)y * tw + x;
            // Transparent pixels were added too, as black, so the divisor is the whole area and
            // not a count of visible pixels as for a frame.
            uint64_t all = (uint64_t)xs[x] * ys[y];
            for (int c = 0; c < 3; c++)
                dst[c] = (uint8_t)((sums[3 * at + c] + all / 2) / all);
        }
    }
    return true;
}

/* The sums of a preview are held in vectors: a heap that runs out fails
 * the preview with its size, and the picture made so far is released. */
static bool out_of_memory(Picture *out, uint32_t size, std::string *reason)
{
    // The maker's vectors were destroyed as the exception left it, so their memory is available
    // again while the reason is made.
    picture_free(out);
    *reason = text_printf("there is not enough memory for a preview of %u pixels", (unsigned)size);
    return false;
}

// *out should come in empty, as sprite_preview sets it: memory can run out before picture_new has
// filled it, and the handler still passes it to picture_free.
bool preview_frame(C16Sprite *sprite, uint16_t index, uint32_t size, Picture *out,
                   std::string *reason)
{
    try {
        return frame_preview(sprite, index, size, out, reason);
    } catch (const std::bad_alloc &) {
        return out_of_memory(out, size, reason);
    }
}

bool preview_background(C16Sprite *sprite, uint32_t size, Picture *out, std::string *reason)
{
    try {
        return background_preview(sprite, size, out, reason);
    } catch (const std::bad_alloc &) {
        return out_of_memory(out, size, reason);
    }
}

bool sprite_preview(C16Sprite *sprite, uint16_t index, uint32_t size, FilePreview *out,
                    std::string *reason)
{
    *out = FilePreview{Picture{0, 0, 0, NULL}, NULL, 0, 0, 0};
    if (sprite->type == C16_FILE_BLK) {
        background_extent(sprite, &out->width, &out->height);
        out->layers = 1;
        out->layer_name = BACKGROUND_LAYER_NAME;
        return preview_background(sprite, size, &out->picture, reason);
    }
    // These are the largest width and height over the frames, so they can exceed the sides of the
    // frame being previewed.
    sprite_extent(sprite, &out->width, &out->height);
    out->layers = sprite->count;
    out->layer_name = PREVIEW_FRAME_LAYER_NAME;
    return preview_frame(sprite, index, size, &out->picture, reason);
}

bool file_preview(const char *path, C16FileType kind, const char *name, uint32_t size,
                  FilePreview *out, std::string *reason)
{
    *out = FilePreview{Picture{0, 0, 0, NULL}, NULL, 0, 0, 0};
    C16Sprite *sprite = sprite_open(path, kind, name, reason);
    if (sprite == NULL)
        return false;
    bool made = sprite_preview(sprite, 0, size, out, reason);
    // The sprite can go at once, whether or not the preview was made: the picture holds averaged
    // pixels, and the sizes were copied.
    c16_sprite_free(sprite);
    return made;
}

// Only the picture is released; layer_name is left alone.
void file_preview_free(FilePreview *preview)
{
    picture_free(&preview->picture);
}
