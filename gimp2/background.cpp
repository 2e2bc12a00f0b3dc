#include "background.h"

#include <stdlib.h>

#include <string>

#include "plugin.h"
#include "spritecore/background.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/texts.h"

enum { TILE = C16_BLK_TILE };

struct RegionSink {
    GimpPixelRgn *region;
    guint width, bands;
};

/* A band of tiles per call, while the core makes the next. */
static bool send_band(void *data, uint32_t band, const uint8_t *rows, size_t, std::string *)
{
    const RegionSink *sink = (const RegionSink *)data;
    gimp_pixel_rgn_set_rect(sink->region, rows, 0, band * TILE, sink->width, TILE);
    plugin_progress((band + 1.0) / sink->bands);
    return true;
}

/* The picture goes to GIMP a band of tiles per call: the same rows the
 * whole join gives, without 3 bytes a pixel of fresh memory. */
gint32 background_load(const char *filename, std::string *reason)
{
    /* The grid and the tiles are checked here, before anything is made in
     * GIMP, so a failure leaves nothing behind. */
    C16Sprite *sprite = plugin_open_sprite(filename, C16_FILE_BLK, reason);
    if (sprite == NULL)
        return -1;
    guint32 width = 0, height = 0;
    background_extent(sprite, &width, &height);
    gint32 image = plugin_new_image(filename, width, height, reason);
    gint32 layer = -1;
    if (image != -1) {
        plugin_progress_init("Loading", filename);
        layer = plugin_add_layer(image, BACKGROUND_LAYER_NAME, width, height, GIMP_RGB_IMAGE,
                                 reason);
    }
    GimpDrawable *drawable = layer != -1 ? gimp_drawable_get(layer) : NULL;
    gboolean ok = drawable != NULL;
    if (layer != -1 && !ok)
        *reason = "GIMP gave no access to the pixels of the background";
    if (ok) {
        plugin_tile_cache_for_width(width);
        GimpPixelRgn region;
        gimp_pixel_rgn_init(&region, drawable, 0, 0, width, height, TRUE, FALSE);
        RegionSink sink = {&region, width, background_bands(sprite)};
        ok = background_send_bands(sprite, send_band, &sink, reason);
        gimp_drawable_flush(drawable);
        gimp_drawable_detach(drawable);
    }
    plugin_release_after_reply(sprite);
    if (!ok && image != -1) {
        gimp_image_delete(image);
        image = -1;
    }
    return image;
}

/* Cuts the drawable into tiles, one band of 128 lines at a time: RGB
 * pixels, or the grey values of a channel. */
static int write_background(gint32 drawable_id, const char *filename, std::string *reason)
{
    gint bpp = gimp_drawable_bpp(drawable_id);
    if (bpp != 3 && bpp != 1) {
        *reason = "Only RGB pixels can be saved as a background";
        return 0;
    }
    BackgroundCut *cut = background_cut_new(gimp_drawable_width(drawable_id),
                                            gimp_drawable_height(drawable_id), "drawable",
                                            reason);
    if (cut == NULL)
        return 0;
    GimpDrawable *drawable = gimp_drawable_get(drawable_id);
    if (drawable == NULL) {
        background_cut_free(cut);
        *reason = "GIMP gave no access to the pixels of the drawable";
        return 0;
    }
    guint w = drawable->width, h = drawable->height;
    plugin_progress_init("Saving", filename);
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, FALSE, FALSE);

    gsize row_bytes = (gsize)w * bpp;
    guint8 *buffer = (guint8 *)malloc(row_bytes * TILE);
    gboolean ok = buffer != NULL;
    if (!ok)
        *reason = text_printf("not enough memory for a background of %u x %u pixels", w, h);
    const guint8 *band[TILE];
    for (guint k = 0; ok && k < TILE; k++)
        band[k] = buffer + k * row_bytes;
    for (guint top = 0; top < h && ok; top += TILE) {
        guint n = h - top < (guint)TILE ? h - top : (guint)TILE;
        gimp_pixel_rgn_get_rect(&region, buffer, 0, top, w, n);
        plugin_progress((double)(top + n) / h);
        ok = background_cut_add_band(cut, band, bpp, reason);
    }
    gimp_drawable_detach(drawable);
    free(buffer);

    C16Sprite *sprite = ok ? background_cut_finish(cut, reason) : NULL;
    if (!ok)
        background_cut_free(cut);
    return plugin_save_sprite(sprite, filename, reason);
}

int background_save(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode,
                    std::string *reason)
{
    /* A channel (or a layer mask) is saved as the grey picture it is; the
     * export step would make a copy of the image's layers instead. */
    if (gimp_item_is_channel(drawable))
        return write_background(drawable, filename, reason);
    gint32 work_image = image, work_drawable = drawable;
    gboolean exported = gimp_drawable_type(drawable) != GIMP_RGB_IMAGE;
    if (exported) {
        GimpExportReturn how = plugin_export(&work_image, &work_drawable, "blkimage",
                                             kind_description(C16_FILE_BLK),
                                             GIMP_EXPORT_CAN_HANDLE_RGB, run_mode);
        if (how == GIMP_EXPORT_CANCEL)
            return PLUGIN_CANCELLED;
        if (how != GIMP_EXPORT_EXPORT || work_image == image) {
            *reason = "BLK backgrounds must be RGB without alpha: the image was not converted";
            return 0;
        }
    }
    if (run_mode == GIMP_RUN_INTERACTIVE && gimp_display_name() != NULL) {
        std::string note = padding_note(gimp_drawable_width(work_drawable),
                                        gimp_drawable_height(work_drawable));
        if (!note.empty())
            gimp_message(note.c_str());
    }
    int result = write_background(work_drawable, filename, reason);
    if (exported)
        gimp_image_delete(work_image);
    return result;
}
