#include "background.h"

#include <string>
#include <vector>

#include "plugin.h"
#include "spritecore/background.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/texts.h"

enum { TILE = C16_BLK_TILE };

/* The picture goes to GIMP one band of tiles at a time, through one buffer
 * of 128 rows: the same rows the whole join gives, without 3 bytes a pixel
 * of fresh memory, which costs more to fault in than to fill. */
gint32 background_load(const char *filename)
{
    /* The grid and the tiles are checked here, before anything is made in
     * GIMP, so a failure leaves nothing behind. */
    C16Sprite *sprite = plugin_open_sprite(filename, C16_FILE_BLK);
    if (sprite == NULL)
        return -1;
    guint32 width = 0, height = 0;
    background_extent(sprite, &width, &height);

    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width, height);
        c16_sprite_free(sprite);
        return -1;
    }
    gimp_image_set_filename(image, filename);
    plugin_progress_init("Loading", filename);

    gint32 layer = gimp_layer_new(image, BACKGROUND_LAYER_NAME, width, height, GIMP_RGB_IMAGE, 100.0,
                                  gimp_image_get_default_new_layer_mode(image));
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
    gimp_pixel_rgn_init(&region, drawable, 0, 0, width, height, TRUE, FALSE);
    gsize row_bytes = (gsize)width * 3;
    std::vector<guint8> buffer(row_bytes * TILE);
    guint8 *band[TILE];
    for (guint k = 0; k < TILE; k++)
        band[k] = buffer.data() + k * row_bytes;
    double step = 1.0 / height;
    gboolean ok = TRUE;
    std::string reason;
    for (guint by = 0; by < background_bands(sprite) && ok; by++) {
        ok = background_band_to_rgb(sprite, by, band, &reason);
        for (guint k = 0; k < TILE && ok; k++) {
            guint y = by * TILE + k;
            gimp_pixel_rgn_set_rect(&region, band[k], 0, y, width, 1);
            plugin_progress((y + 1) * step);
        }
    }
    c16_sprite_free(sprite);
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    if (!ok) {
        plugin_set_reason("%s", reason.c_str());
        gimp_image_delete(image);
        return -1;
    }
    return image;
}

/* Cuts the drawable into tiles, one band of 128 lines at a time: RGB
 * pixels, or the grey values of a channel. */
static int write_background(gint32 drawable_id, const char *filename)
{
    gint bpp = gimp_drawable_bpp(drawable_id);
    if (bpp != 3 && bpp != 1) {
        plugin_set_reason("Only RGB pixels can be saved as a background");
        return 0;
    }
    std::string reason;
    BackgroundCut *cut = background_cut_new(gimp_drawable_width(drawable_id),
                                            gimp_drawable_height(drawable_id), "drawable",
                                            &reason);
    if (cut == NULL) {
        plugin_set_reason("%s", reason.c_str());
        return 0;
    }
    GimpDrawable *drawable = gimp_drawable_get(drawable_id);
    if (drawable == NULL) {
        background_cut_free(cut);
        plugin_set_reason("GIMP gave no access to the pixels of the drawable");
        return 0;
    }
    guint w = drawable->width, h = drawable->height;
    plugin_progress_init("Saving", filename);
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, FALSE, FALSE);

    gsize row_bytes = (gsize)w * bpp;
    std::vector<guint8> buffer(row_bytes * TILE);
    const guint8 *band[TILE];
    for (guint k = 0; k < TILE; k++)
        band[k] = buffer.data() + k * row_bytes;
    double step = 1.0 / h;
    gboolean ok = TRUE;
    for (guint top = 0; top < h && ok; top += TILE) {
        for (guint y = top; y < top + TILE && y < h; y++) {
            gimp_pixel_rgn_get_rect(&region, buffer.data() + (y - top) * row_bytes, 0, y, w, 1);
            plugin_progress((y + 1) * step);
        }
        ok = background_cut_add_band(cut, band, bpp, &reason);
    }
    gimp_drawable_detach(drawable);

    C16Sprite *sprite = ok ? background_cut_finish(cut, &reason) : NULL;
    if (!ok)
        background_cut_free(cut);
    return plugin_save_sprite(sprite, filename, reason.c_str());
}

int background_save(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode)
{
    /* A channel (or a layer mask) is saved as the grey picture it is; the
     * export step would make a copy of the image's layers instead. */
    if (gimp_item_is_channel(drawable))
        return write_background(drawable, filename);
    gint32 work_image = image, work_drawable = drawable;
    gboolean exported = gimp_drawable_type(drawable) != GIMP_RGB_IMAGE;
    if (exported) {
        GimpExportReturn how = plugin_export(&work_image, &work_drawable, "blkimage",
                                             kind_description(C16_FILE_BLK),
                                             GIMP_EXPORT_CAN_HANDLE_RGB, run_mode);
        if (how == GIMP_EXPORT_CANCEL)
            return PLUGIN_CANCELLED;
        if (how != GIMP_EXPORT_EXPORT || work_image == image) {
            plugin_set_reason("BLK backgrounds must be RGB without alpha: the image was "
                              "not converted");
            return 0;
        }
    }
    if (run_mode == GIMP_RUN_INTERACTIVE && gimp_display_name() != NULL) {
        std::string note = padding_note(gimp_drawable_width(work_drawable),
                                        gimp_drawable_height(work_drawable));
        if (!note.empty())
            gimp_message(note.c_str());
    }
    int result = write_background(work_drawable, filename);
    if (exported)
        gimp_image_delete(work_image);
    return result;
}
