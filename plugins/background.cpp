/*
 * Moves BLK backgrounds between disk and GIMP, as one flat RGB layer on the GIMP side and a grid
 * of square tiles in the file. Loading checks the grid and the tiles first, then fills the layer
 * band by band from one reused buffer. Saving converts the image if it is not plain RGB, checks
 * that its grid fits the file's fields, and cuts it into tiles for a sprite that is then written.
 * That size check has to come before the cutting, which narrows the tile counts to 16 bits.
 */
#include "background.h"

#include <stdlib.h>
#include <string.h>

#include "general.h"
#include "plugin.h"
#include "sprite.h"

// TILE_ROW_BYTES is one line of one tile in RGB, 3 * 128 = 384 bytes. MAX_FIELD is the largest
// tile count that survives the casts to uint16_t when saving.
enum { TILE = C16_BLK_TILE, TILE_ROW_BYTES = 3 * C16_BLK_TILE, MAX_FIELD = 65535 };

/* The picture goes to GIMP one band of tiles at a time, through one buffer
 * of 128 rows: the same rows the whole join gives, without 3 bytes a pixel
 * of fresh memory, which costs more to fault in than to fill. */
gint32 background_load(const char *filename)
{
    C16Sprite *sprite = plugin_read_sprite(filename, C16_FILE_BLK);
    if (sprite == NULL)
        return -1;
    guint across = c16_sprite_get_blk_width(sprite);
    guint down = c16_sprite_get_blk_height(sprite);
    guint count = c16_sprite_get_count(sprite);
    // Spare tiles are accepted, missing ones are not: a 4 x 3 grid with 11 tiles stops here.
    if (across == 0 || down == 0 || count < across * down) {
        plugin_set_reason("The background holds %u tiles, but its grid of %u x %u needs %u", count,
                across, down, across * down);
        c16_sprite_free(sprite);
        return -1;
    }
    /* Checked before anything is made in GIMP, so a failure leaves nothing behind. */
    if (!c16_sprite_check_blk_tiles(sprite)) {
        c16_sprite_free(sprite);
        return -1;
    }
    guint width = across * TILE, height = down * TILE;

    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width,
                height);
        c16_sprite_free(sprite);
        return -1;
    }
    gimp_image_set_filename(image, filename);
    gchar *text = g_strdup_printf("Loading %s, please wait...", plugin_base_name(filename));
    gimp_progress_init(text);
    g_free(text);

    gint32 layer = gimp_layer_new(image, "Background", width, height, GIMP_RGB_IMAGE, 100.0,
                                  gimp_image_get_default_new_layer_mode(image));
    // Stays NULL whichever of the three steps fails, so one test below covers them all.
    GimpDrawable *drawable = NULL;
    if (layer != -1 && gimp_image_insert_layer(image, layer, 0, -1))
        drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP could not add the background as a layer");
        c16_sprite_free(sprite);
        gimp_image_delete(image);
        return -1;
    }
    plugin_tile_cache_for_width(width);
    GimpPixelRgn region;
    // Writable but without shadow tiles: rows go straight into the layer, so flushing is enough
    // and no shadow has to be merged.
    gimp_pixel_rgn_init(&region, drawable, 0, 0, width, height, TRUE, FALSE);
    gsize row_bytes = (gsize)width * 3;
    guint8 *buffer = g_new(guint8, row_bytes * TILE);
    uint8_t *band[TILE];
    // For a picture 256 pixels wide a row is 768 bytes, so band[2] starts at byte 1536 of the
    // buffer.
    for (guint k = 0; k < TILE; k++)
        band[k] = buffer + k * row_bytes;
    double step = 1.0 / height;
    gboolean ok = TRUE;
    for (guint by = 0; by < down && ok; by++) {
        // Each call reuses the same 128 rows, so they must all be handed to GIMP before the next
        // band. A failure ends both loops and falls through to the common cleanup.
        ok = c16_sprite_fill_blk_band(sprite, (uint16_t)by, band);
        for (guint k = 0; k < TILE && ok; k++) {
            guint y = by * TILE + k;
            gimp_pixel_rgn_set_rect(&region, band[k], 0, y, width, 1);
            plugin_progress((y + 1) * step);
        }
    }
    g_free(buffer);
    c16_sprite_free(sprite);
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    if (!ok) {
        gimp_image_delete(image);
        return -1;
    }
    return image;
}

/* Cuts the drawable into tiles, one band of 128 lines at a time; the tiles
 * go column by column: tile (x, y) is image x * down + y. */
static int write_background(gint32 drawable_id, const char *filename)
{
    // The bands below are sized and read at 3 bytes a pixel; any other depth would not match them.
    if (gimp_drawable_bpp(drawable_id) != 3) {
        plugin_set_reason("Only RGB pixels can be saved as a background");
        return 0;
    }
    GimpDrawable *drawable = gimp_drawable_get(drawable_id);
    if (drawable == NULL) {
        plugin_set_reason("GIMP gave no access to the pixels of the drawable");
        return 0;
    }
    guint w = drawable->width, h = drawable->height;
    // Rounds up, so a partly covered tile counts as a whole one: 300 pixels give 427 / 128 = 3
    // tiles.
    guint across = (w + TILE - 1) / TILE, down = (h + TILE - 1) / TILE;

    gchar *text = g_strdup_printf("Saving %s, please wait...", plugin_base_name(filename));
    gimp_progress_init(text);
    g_free(text);
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, FALSE, FALSE);

    gsize band_row = (gsize)across * TILE_ROW_BYTES;
    uint8_t **band = g_new(uint8_t *, TILE);
    for (guint k = 0; k < TILE; k++)
        band[k] = g_new(uint8_t, band_row);
    uint8_t *tile[TILE];
    // Zeroed, so tiles not reached after a failure are NULL and not garbage.
    C16Image **tiles = g_new0(C16Image *, across * down);
    double step = 1.0 / h;
    int result = 1;
    for (guint by = 0; by < down && result; by++) {
        for (guint k = 0; k < TILE; k++) {
            guint y = by * TILE + k;
            // The buffer still holds the previous band, and the drawable may end inside a tile.
            // Clearing makes the uncovered part black: at 300 pixels wide, the last 84 pixels of
            // each 384 pixel row.
            memset(band[k], 0, band_row);
            if (y < h) {
                gimp_pixel_rgn_get_rect(&region, band[k], 0, y, w, 1);
                plugin_progress((y + 1) * step);
            }
        }
        for (guint bx = 0; bx < across && result; bx++) {
            // Only pointers are set here: tile column 2 starts 768 bytes into each band row.
            for (guint k = 0; k < TILE; k++)
                tile[k] = band[k] + bx * TILE_ROW_BYTES;
            C16Image *image = c16_image_new_with_rgb(TILE, TILE, tile);
            // With down = 3, tile (2, 1) goes to slot 2 * 3 + 1 = 7.
            tiles[bx * down + by] = image;
            result = image != NULL;
        }
    }
    for (guint k = 0; k < TILE; k++)
        g_free(band[k]);
    g_free(band);
    gimp_drawable_detach(drawable);

    // Built even when a tile failed: from here on the sprite is the only handle this function uses
    // for the array and its images.
    C16Sprite *sprite = c16_sprite_new_with_data(1, (uint16_t)(across * down), C16_FILE_BLK,
                                                 (uint16_t)across, (uint16_t)down, NULL, tiles);
    if (result) {
        // The outcome is read from c16_ERR, so no other library call may come between these two
        // lines.
        c16_sprite_compute_headers(sprite);
        result = c16_ERR == C16_ERR_NONE;
    }
    if (result)
        result = plugin_write_sprite(sprite, filename);
    c16_sprite_free(sprite);
    return result;
}

// Multiplied in 64 bits so that a huge drawable cannot wrap around to a small count. 256 x 256
// tiles make 65536 and are refused, 256 x 255 make 65280 and pass.
static gboolean fits_background(gint32 drawable)
{
    guint w = gimp_drawable_width(drawable), h = gimp_drawable_height(drawable);
    guint across = (w + TILE - 1) / TILE, down = (h + TILE - 1) / TILE;
    if (w == 0 || h == 0 || (guint64)across * down > MAX_FIELD) {
        plugin_set_reason("A drawable of %u x %u pixels needs %u x %u tiles; a background holds at most %d",
                w, h, across, down, MAX_FIELD);
        return FALSE;
    }
    return TRUE;
}

int background_save(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode)
{
    gint32 work_image = image, work_drawable = drawable;
    gboolean exported = gimp_drawable_type(drawable) != GIMP_RGB_IMAGE;
    if (exported) {
        GimpExportReturn how = plugin_export(&work_image, &work_drawable, "blkimage", "BLK",
                                             GIMP_EXPORT_CAN_HANDLE_RGB, run_mode);
        if (how == GIMP_EXPORT_CANCEL)
            return PLUGIN_CANCELLED;
        // An unchanged id means work_image is still the user's own image, which the cleanup at the
        // end would delete.
        if (how != GIMP_EXPORT_EXPORT || work_image == image) {
            plugin_set_reason("BLK backgrounds must be RGB without alpha: the image was "
                                      "not converted");
            return 0;
        }
    }
    int result = fits_background(work_drawable) ? write_background(work_drawable, filename) : 0;
    if (exported)
        gimp_image_delete(work_image);
    return result;
}
