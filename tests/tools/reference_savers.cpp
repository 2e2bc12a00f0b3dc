/*
 * Builds sprite files for the tests by calling the sprite library directly, and reads such files
 * back as Rgba pictures. The savers turn pixels into tables of separately allocated rows, make one
 * C16Image per layer or tile, gather these in a C16Sprite and hand it to write_sprite, which
 * writes and frees it. The loaders go the other way and join the library's rows into one block of
 * RGBA bytes. Failures are reported through gtest, so these functions belong inside a running
 * test.
 */
#include "reference_savers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "general.h"
#include "spritecore/background.h"

// Returns layer.height rows of three bytes per pixel, which the caller releases with free_rows and
// the same height.
static uint8_t **rgb_rows_of(const Rgba &layer)
{
    // The extra byte keeps the request above zero for an empty layer, since malloc(0) may return
    // NULL.
    uint8_t **rows = static_cast<uint8_t **>(malloc(layer.height * sizeof *rows + 1));
    for (uint32_t y = 0; y < layer.height; y++) {
        // Zeroed memory is what makes skipped pixels black.
        rows[y] = static_cast<uint8_t *>(calloc((size_t)layer.width * 3 + 1, 1));
        for (uint32_t x = 0; x < layer.width; x++) {
            const uint8_t *px = &layer.pixels[((size_t)y * layer.width + x) * 4];
            // Alpha only decides between copying and skipping: a pixel with alpha 1 keeps its full
            // colour, just like one with 255.
            if (px[3] != 0)
                memcpy(rows[y] + 3 * x, px, 3);
        }
    }
    return rows;
}

static void free_rows(uint8_t **rows, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        free(rows[i]);
    free(rows);
}

// Takes over the sprite, so callers must not touch it afterwards. ASSERT_EQ leaves only this
// function: after a failure the caller still returns normally, with the test marked as failed.
static void write_sprite(C16Sprite *sprite, const std::string &path)
{
    c16_sprite_compute_headers(sprite);
    ASSERT_EQ(c16_ERR, C16_ERR_NONE);
    c16_sprite_write_to_file(sprite, path.c_str());
    ASSERT_EQ(c16_ERR, C16_ERR_NONE);
    c16_sprite_free(sprite);
}

void reference_save_frames(const std::string &path, C16FileType kind,
                           const std::vector<Rgba> &layers)
{
    C16Image **frames = static_cast<C16Image **>(malloc(layers.size() * sizeof *frames));
    for (size_t i = 0; i < layers.size(); i++) {
        uint8_t **rows = rgb_rows_of(layers[i]);
        // Sizes are cut to 16 bits, so a layer side may be at most 65535. The rows are released
        // right after the call, here and for the tiles below.
        frames[i] = c16_image_new_with_rgb((uint16_t)layers[i].width, (uint16_t)layers[i].height,
                                           rows);
        free_rows(rows, layers[i].height);
    }
    C16Sprite *sprite = c16_sprite_new_with_data(kind == C16_FILE_C16 ? 3 : 1,
                                                 (uint16_t)layers.size(), kind, 0, 0, NULL, frames);
    write_sprite(sprite, path);
}

void reference_save_background(const std::string &path, const Rgba &picture, Colour background)
{
    const uint32_t T = C16_BLK_TILE;
    uint32_t w = picture.width, h = picture.height;
    // Rounds up to whole tiles: a height of 100 gives 0 + 1 = 1, a width of 200 gives 1 + 1 = 2,
    // and exactly 256 stays at 2.
    uint32_t down = h / T + (h % T != 0 ? 1 : 0);
    uint32_t across = w / T + (w % T != 0 ? 1 : 0);
    /* GIMP's export flattens the picture onto the background colour first
     * (the core's flatten is checked against GIMP's own values). */
    uint8_t **drawable = static_cast<uint8_t **>(malloc(h * sizeof *drawable + 1));
    for (uint32_t y = 0; y < h; y++) {
        drawable[y] = static_cast<uint8_t *>(malloc((size_t)w * 3 + 1));
        rgba_flatten(&picture.pixels[(size_t)y * w * 4], drawable[y], w, background);
    }

    uint8_t **padded = static_cast<uint8_t **>(malloc(down * T * sizeof *padded));
    // For a 200 x 100 picture this makes 128 rows of 768 bytes. The copy below fills 600 bytes of
    // the first 100 rows; the rest stays black.
    for (uint32_t y = 0; y < down * T; y++)
        padded[y] = static_cast<uint8_t *>(calloc(across * 3 * T, 1));
    for (uint32_t y = 0; y < h; y++)
        memcpy(padded[y], drawable[y], (size_t)w * 3);
    free_rows(drawable, h);

    C16Image **images = static_cast<C16Image **>(malloc(across * down * sizeof *images));
    uint8_t **tile = static_cast<uint8_t **>(malloc(T * sizeof *tile));
    for (uint32_t k = 0; k < T; k++)
        tile[k] = static_cast<uint8_t *>(malloc(3 * T));
    for (uint32_t x = 0; x < across; x++) {
        for (uint32_t y = 0; y < down; y++) {
            // One tile buffer serves for all tiles: row k comes from padded row y * 128 + k,
            // starting x * 384 bytes in.
            for (uint32_t k = 0; k < T; k++)
                memcpy(tile[k], padded[y * T + k] + x * 3 * T, 3 * T);
            // Tiles are numbered down each column first: with 3 tiles down, the top tile of the
            // second column is image 1 * 3 + 0 = 3.
            images[x * down + y] = c16_image_new_with_rgb(T, T, tile);
        }
    }
    free_rows(padded, down * T);
    free_rows(tile, T);
    C16Sprite *sprite = c16_sprite_new_with_data(1, (uint16_t)(across * down), C16_FILE_BLK,
                                                 (uint16_t)across, (uint16_t)down, NULL, images);
    write_sprite(sprite, path);
}

// Every image needs at least one row, and its rows must all be as long as the first, whose length
// is used for each copy.
void write_words_file(const std::string &path, C16FileType kind, uint32_t flags,
                      const std::vector<std::vector<std::vector<uint16_t>>> &words,
                      uint16_t across, uint16_t down)
{
    C16Image **images = static_cast<C16Image **>(malloc(words.size() * sizeof *images));
    for (size_t i = 0; i < words.size(); i++) {
        uint16_t h = (uint16_t)words[i].size();
        uint16_t w = (uint16_t)words[i][0].size();
        uint16_t **rows = static_cast<uint16_t **>(malloc(h * sizeof *rows));
        for (uint16_t y = 0; y < h; y++) {
            rows[y] = static_cast<uint16_t *>(malloc(w * sizeof(uint16_t)));
            memcpy(rows[y], words[i][y].data(), w * sizeof(uint16_t));
        }
        images[i] = c16_image_new();
        // The call that takes the lines is given no size, so width and height are set on the image
        // before it.
        c16_image_set_width(images[i], w);
        c16_image_set_height(images[i], h);
        c16_image_set_lines_as_pixels(images[i], rows);
        for (uint16_t y = 0; y < h; y++)
            free(rows[y]);
        free(rows);
    }
    C16Sprite *sprite = c16_sprite_new_with_data(flags, (uint16_t)words.size(), kind, across, down,
                                                 NULL, images);
    write_sprite(sprite, path);
}

std::vector<Rgba> reference_load_frames(const std::string &path, C16FileType kind)
{
    std::vector<Rgba> frames;
    C16Sprite *sprite = c16_sprite_new_from_file(path.c_str(), kind);
    // A function that returns a value cannot use ASSERT_NE, so the failure is recorded here and an
    // empty list is returned.
    EXPECT_NE(sprite, nullptr) << path;
    if (sprite == NULL)
        return frames;
    c16_sprite_convert_555_to_565(sprite);
    for (uint16_t i = 0; i < sprite->count; i++) {
        C16Image *image = sprite->images[i];
        Rgba f{image->width, image->height, {}};
        uint8_t **rows = c16_image_get_lines_as_rgba(image);
        // Rows are appended top first without gaps, so pixel x, y starts at byte (y * width + x) *
        // 4.
        for (uint32_t y = 0; y < f.height; y++)
            f.pixels.insert(f.pixels.end(), rows[y], rows[y] + 4 * f.width);
        free_rows(rows, f.height);
        frames.push_back(f);
    }
    c16_sprite_free(sprite);
    return frames;
}

Rgba reference_load_background(const std::string &path)
{
    Rgba p{0, 0, {}};
    C16Sprite *sprite = c16_sprite_new_from_file(path.c_str(), C16_FILE_BLK);
    EXPECT_NE(sprite, nullptr) << path;
    if (sprite == NULL)
        return p;
    c16_sprite_convert_555_to_565(sprite);
    // The size is counted in whole tiles, so a picture saved as 200 x 100 comes back as 256 x 128,
    // padding included.
    p.width = sprite->blk_width * 128u;
    p.height = sprite->blk_height * 128u;
    uint8_t **rows = c16_sprite_get_blk_image(sprite);
    for (uint32_t y = 0; y < p.height; y++) {
        for (uint32_t x = 0; x < p.width; x++) {
            p.pixels.insert(p.pixels.end(), rows[y] + 3 * x, rows[y] + 3 * x + 3);
            p.pixels.push_back(255);
        }
    }
    free_rows(rows, p.height);
    c16_sprite_free(sprite);
    return p;
}
