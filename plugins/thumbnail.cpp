/*
 * Makes small preview images and reports the size, type and layer count of the full picture. For
 * sprites the preview is the first frame at its own size; for backgrounds it is the whole picture
 * averaged down tile by tile, so the full picture is never held as one block of RGB pixels. Both
 * end in a new GIMP image with a single layer, or -1. The info is left untouched when the file
 * cannot be read or its grid is short of tiles.
 */
#include "thumbnail.h"

#include <stdlib.h>
#include <string.h>

#include "general.h"

static void free_rows(uint8_t **rows, guint height)
{
    for (guint y = 0; y < height; y++)
        free(rows[y]);
    free(rows);
}

/* A new image holding one layer made of rows (bpp 3 or 4); -1 with the
 * reason set. */
static gint32 image_from_rows(guint width, guint height, gint bpp, uint8_t *const *rows)
{
    // The rows stay the caller's in every case, because one caller has them from the library and
    // the other from g_new.
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width, height);
        return -1;
    }
    GimpImageType type = bpp == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE;
    gint32 layer = gimp_layer_new(image, bpp == 4 ? "Frame" : "Background", width, height, type,
                                  100.0, gimp_image_get_default_new_layer_mode(image));
    GimpDrawable *drawable = NULL;
    if (layer != -1 && gimp_image_insert_layer(image, layer, 0, -1))
        drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP could not add the preview as a layer");
        gimp_image_delete(image);
        return -1;
    }
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, width, height, TRUE, FALSE);
    for (guint y = 0; y < height; y++)
        gimp_pixel_rgn_set_rect(&region, rows[y], 0, y, width, 1);
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    return image;
}

gint32 frames_thumbnail(const char *filename, C16FileType kind, gint size, ThumbnailInfo *info)
{
    (void)size; /* GIMP scales the frame to the size it shows */
    C16Sprite *sprite = plugin_read_sprite(filename, kind);
    if (sprite == NULL)
        return -1;
    guint16 count = c16_sprite_get_count(sprite);
    C16Image **frames = c16_sprite_get_images(sprite);
    // Largest sides over all frames, the canvas size frames_load would use, although only frame 0
    // is shown.
    guint16 width = 0, height = 0;
    for (guint16 i = 0; i < count; i++) {
        width = MAX(width, c16_image_get_width(frames[i]));
        height = MAX(height, c16_image_get_height(frames[i]));
    }
    gint32 image = -1;
    uint8_t **rows = count > 0 ? c16_image_get_lines_as_rgba(frames[0]) : NULL;
    if (count == 0) {
        plugin_set_reason("The sprite holds no frame to show");
    } else if (rows != NULL) {
        guint w = c16_image_get_width(frames[0]), h = c16_image_get_height(frames[0]);
        image = image_from_rows(w, h, 4, rows);
        free_rows(rows, h);
    }
    // Filled in even if the preview failed, so the caller must go by the returned image.
    info->width = width;
    info->height = height;
    info->type = GIMP_RGBA_IMAGE;
    info->layers = count;
    c16_sprite_free(sprite);
    return image;
}

/* Scaled size of a side: the longer side becomes size, the other keeps the
 * proportion, and nothing gets smaller than 1 pixel or larger than it was. */
static guint scaled(guint side, guint longer, guint size)
{
    if (longer <= size)
        return side;
    // With size 128, a 1280 x 640 picture becomes 128 x 64. A side of 5 beside 1280 gives 640 /
    // 1280 = 0 and is raised to 1. The product is taken in 64 bits so it cannot overflow.
    guint s = (guint)((guint64)side * size / longer);
    return s > 0 ? s : 1;
}

gint32 background_thumbnail(const char *filename, gint size, ThumbnailInfo *info)
{
    C16Sprite *sprite = plugin_read_sprite(filename, C16_FILE_BLK);
    if (sprite == NULL)
        return -1;
    guint across = c16_sprite_get_blk_width(sprite);
    guint down = c16_sprite_get_blk_height(sprite);
    guint count = c16_sprite_get_count(sprite);
    guint width = across * C16_BLK_TILE, height = down * C16_BLK_TILE;
    // Ensures every index x * down + y used below is under count, and that no division by width or
    // height is by zero.
    if (across == 0 || down == 0 || count < across * down) {
        plugin_set_reason("The background holds %u tiles, but its grid of %u x %u needs %u",
                          count, across, down, across * down);
        c16_sprite_free(sprite);
        return -1;
    }
    // A size of 0 or less is treated as 1, so the preview has at least one pixel.
    guint limit = size > 0 ? (guint)size : 1;
    guint longer = MAX(width, height);
    guint tw = scaled(width, longer, limit), th = scaled(height, longer, limit);

    /* Sums of the source pixels that fall into each preview pixel, and how
     * many did; source pixel (x, y) falls into (x * tw / width, y * th / height). */
    guint64 *sums = g_new0(guint64, (gsize)tw * th * 3);
    guint32 *counts = g_new0(guint32, (gsize)tw * th);
    gboolean ok = TRUE;
    for (guint x = 0; x < across && ok; x++) {
        for (guint y = 0; y < down && ok; y++) {
            // Tiles are stored column by column: with down = 3, tile (2, 1) is number 7.
            C16Image *tile = c16_sprite_get_image_nth(sprite, (guint16)(x * down + y));
            // The loops below read 128 rows of 128 pixels, so a smaller tile would be read past
            // its end.
            if (c16_image_get_width(tile) != C16_BLK_TILE ||
                c16_image_get_height(tile) != C16_BLK_TILE) {
                plugin_set_reason("Tile %u is not %d x %d pixels", x * down + y, C16_BLK_TILE,
                                  C16_BLK_TILE);
                ok = FALSE;
                break;
            }
            uint8_t **rows = c16_image_get_lines_as_rgb(tile);
            if (rows == NULL) {
                ok = FALSE;
                break;
            }
            for (guint k = 0; k < C16_BLK_TILE; k++) {
                guint ty = (guint)((guint64)(y * C16_BLK_TILE + k) * th / height);
                for (guint p = 0; p < C16_BLK_TILE; p++) {
                    guint tx = (guint)((guint64)(x * C16_BLK_TILE + p) * tw / width);
                    gsize at = (gsize)ty * tw + tx;
                    const uint8_t *px = rows[k] + 3 * p;
                    sums[3 * at] += px[0];
                    sums[3 * at + 1] += px[1];
                    sums[3 * at + 2] += px[2];
                    counts[at]++;
                }
            }
            free_rows(rows, C16_BLK_TILE);
        }
    }
    // The sums hold all that is still needed, so the tiles go before the preview is built.
    c16_sprite_free(sprite);

    gint32 image = -1;
    if (ok) {
        uint8_t **rows = g_new(uint8_t *, th);
        for (guint ty = 0; ty < th; ty++) {
            rows[ty] = g_new(uint8_t, (gsize)tw * 3);
            for (guint tx = 0; tx < tw; tx++) {
                gsize at = (gsize)ty * tw + tx;
                // Keeps the division valid even for a count of 0.
                guint64 n = MAX(counts[at], 1u);
                for (int c = 0; c < 3; c++)
                    rows[ty][3 * tx + c] = (uint8_t)((sums[3 * at + c] + n / 2) / n);
            }
        }
        image = image_from_rows(tw, th, 3, rows);
        for (guint ty = 0; ty < th; ty++)
            g_free(rows[ty]);
        g_free(rows);
    }
    g_free(sums);
    g_free(counts);
    // The full picture's size, not the preview's tw x th.
    info->width = width;
    info->height = height;
    info->type = GIMP_RGB_IMAGE;
    info->layers = 1;
    return image;
}
