/*
 * Turns a sprite into a stack of layers and back, moving pixels in bands of rows so that a large
 * frame needs no full RGBA buffer. Loading opens the sprite, makes the image and fills one layer
 * per frame through a single shared band. Saving checks the sizes first, then gets an RGB working
 * copy by duplicating or exporting, reads its layers into frames and writes the file. Functions
 * that can fail put the cause in *reason, and the callers undo what was made so far.
 */
#include "frames.h"

#include <stdlib.h>

#include <string>

#include "plugin.h"
#include "spritecore/frames.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"

/* Sends the frame's RGBA rows to its new layer, a band per call. */
static gboolean write_layer(gint32 layer, const C16Image *frame, guint8 *band,
                            std::string *reason)
{
    GimpDrawable *drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        *reason = "GIMP gave no access to the pixels of a new layer";
        return FALSE;
    }
    guint w = frame->width, h = frame->height;
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    // TRUE, FALSE opens the region for writing straight to the layer, not to its shadow tiles; the
    // reading side passes FALSE twice.
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, TRUE, FALSE);
    guint rows = frame_band_rows(w, h, 4);
    gboolean ok = TRUE;
    for (guint first = 0; ok && first < h; first += rows) {
        // The last band may be short: with h = 100 and rows = 64 the passes send 64 rows, then 36.
        guint n = h - first < rows ? h - first : rows;
        ok = frame_band_to_rgba(frame, first, n, band, (size_t)w * 4, reason);
        if (ok)
            gimp_pixel_rgn_set_rect(&region, band, 0, first, w, n);
    }
    // Written tiles are held on the plug-in's side until the flush sends them to GIMP, so it has
    // to come before the detach.
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    return ok;
}

gint32 frames_load(const char *filename, C16FileType kind, std::string *reason)
{
    C16Sprite *sprite = plugin_open_sprite(filename, kind, reason);
    if (sprite == NULL)
        return -1;
    guint32 width = 0, height = 0;
    guint8 *band = NULL;
    gint32 image = -1;
    // The order matters: the image is made only after the extent and the band buffer have
    // succeeded, so a failure in either leaves image at -1 and nothing to delete in GIMP.
    if (sprite_frames_extent(sprite, &width, &height, reason) &&
        (band = frames_band_buffer(sprite, reason)) != NULL)
        image = plugin_new_image(filename, width, height, reason);
    if (image != -1) {
        plugin_progress_init("Loading", filename);
        guint16 count = sprite->count;
        double step = 1.0 / count;
        for (guint16 i = 0; i < count; i++) {
            const C16Image *frame = sprite->images[i];
            std::string name = frame_layer_name(filename, i);
            // Layers go in from frame 0 upwards, each above the last, which puts frame 0 at the
            // bottom.
            gint32 layer = plugin_add_layer(image, name.c_str(), frame->width, frame->height,
                                            GIMP_RGBA_IMAGE, reason);
            // Deleting the image takes the layers already added with it, so a half-loaded sprite
            // is never returned.
            if (layer == -1 || !write_layer(layer, frame, band, reason)) {
                gimp_image_delete(image);
                image = -1;
                break;
            }
            plugin_progress((i + 1) * step);
        }
    }
    free(band);
    // The sprite is handed over on success and failure alike; it is freed at the next run or at
    // quit, so it must not be freed here.
    plugin_release_after_reply(sprite);
    return image;
}

/* The layer's pixels as the frame's words: read a band at a time, RGB or
 * RGBA, and put through the savers' rule.  NULL with *reason set. */
static C16Image *frame_of_layer(gint32 layer, std::string *reason)
{
    gint bpp = gimp_drawable_bpp(layer);
    if (bpp != 3 && bpp != 4) {
        *reason = text_printf("A layer has %d bytes per pixel; only RGB and RGBA can be saved",
                              bpp);
        return NULL;
    }
    guint w = gimp_drawable_width(layer), h = gimp_drawable_height(layer);
    FrameWords words;
    if (!frame_words_new(w, h, "layer", &words, reason))
        return NULL;
    guint rows = frame_band_rows(w, h, bpp);
    gsize stride = (gsize)w * bpp;
    // The extra byte keeps the request above zero, so that NULL can only mean that memory ran out.
    guint8 *band = (guint8 *)malloc(stride * rows + 1);
    GimpDrawable *drawable = band != NULL ? gimp_drawable_get(layer) : NULL;
    // Two failures meet here, and band tells them apart: the drawable is not asked for when the
    // buffer is missing.
    if (drawable == NULL) {
        *reason = band == NULL ? frame_memory_clause(w, h)
                               : std::string("GIMP gave no access to the pixels of a layer");
        free(band);
        frame_words_free(&words);
        return NULL;
    }
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, FALSE, FALSE);
    FrameOptions options;
    for (guint first = 0; first < h; first += rows) {
        guint n = h - first < rows ? h - first : rows;
        gimp_pixel_rgn_get_rect(&region, band, 0, first, w, n);
        // Row k of the band is row first + k of the layer; with w = 10, first = 64 and k = 2 its
        // words start at index 660.
        for (guint k = 0; k < n; k++)
            frame_words_row(band + k * stride, bpp, w, options, NULL,
                            words.words + (gsize)(first + k) * w);
    }
    gimp_drawable_detach(drawable);
    free(band);
    C16Image *frame = frame_from_words(words, reason);
    frame_words_free(&words);
    return frame;
}

/* Frames from the bottom of the stack up, then the file. */
static int write_sprite(gint32 work, const char *filename, const FramesFormat *format,
                        std::string *reason)
{
    gint count = 0;
    gint *layers = gimp_image_get_layers(work, &count);
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    if (!frames_count_fits(count > 0 ? (guint64)count : 0, "layer", reason)) {
        g_free(layers);
        return 0;
    }
    // Zeroed, because the cleanup after a failure walks all count slots, including those no frame
    // was stored in.
    C16Image **frames = (C16Image **)calloc(count, sizeof *frames);
    if (frames == NULL) {
        *reason = text_printf("not enough memory for a sprite of %d frames", count);
        g_free(layers);
        return 0;
    }
    plugin_progress_init("Saving", filename);
    double step = 1.0 / count;
    gboolean ok = TRUE;
    for (gint i = 0; ok && i < count; i++) {
        // GIMP lists the top layer first while frame 0 is the bottom one: of 3 layers, frame 0
        // comes from index 2.
        frames[i] = frame_of_layer(layers[layer_of_frame(count, i)], reason);
        ok = frames[i] != NULL;
        plugin_progress((i + 1) * step);
    }
    g_free(layers);
    C16Sprite *sprite = NULL;
    if (ok) {
        // The frames now go to sprite_of_frames, and only the array of pointers is freed below. If
        // no sprite comes back, plugin_save_sprite returns 0 for the NULL.
        sprite = sprite_of_frames(format->kind, frames, count, reason);
    } else {
        for (gint i = 0; i < count; i++)
            c16_image_free(frames[i]);
    }
    free(frames);
    return ok ? plugin_save_sprite(sprite, filename, reason) : 0;
}

/* The sizes checked on the image itself, before any copy is made. */
static gboolean fits_sprite(gint32 *layers, gint count, std::string *reason)
{
    gboolean fits = frames_count_fits(count > 0 ? (guint64)count : 0, "layer", reason);
    for (gint i = 0; fits && i < count; i++)
        fits = frame_size_fits(gimp_drawable_width(layers[i]), gimp_drawable_height(layers[i]),
                               "layer", reason);
    return fits;
}

int frames_save(const char *filename, gint32 image, GimpRunMode run_mode,
                const FramesFormat *format, std::string *reason)
{
    gint count = 0;
    gint32 *layers = gimp_image_get_layers(image, &count);
    if (!fits_sprite(layers, count, reason)) {
        g_free(layers);
        return 0;
    }
    /* The first layer from the top that is not plain RGB decides. */
    GimpImageType type = GIMP_RGB_IMAGE;
    gint32 decider = -1;
    // One layer is enough to decide, as the layers of an image share its colour mode. RGB, RGBA,
    // RGB stops at index 1 and is duplicated; an indexed or grey layer leads to the export, with
    // that layer as its drawable.
    for (gint i = 0; i < count && decider == -1; i++) {
        type = gimp_drawable_type(layers[i]);
        if (type != GIMP_RGB_IMAGE)
            decider = layers[i];
    }
    g_free(layers);

    gint32 work;
    if (type == GIMP_RGB_IMAGE || type == GIMP_RGBA_IMAGE) {
        work = gimp_image_duplicate(image);
        if (work == -1) {
            *reason = "GIMP could not copy the image";
            return 0;
        }
    } else {
        work = image;
        gint32 drawable = decider;
        GimpExportReturn exported = plugin_export(
            &work, &drawable, format->program, format->format_name,
            (GimpExportCapabilities)(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                                     GIMP_EXPORT_CAN_HANDLE_LAYERS),
            run_mode);
        if (exported == GIMP_EXPORT_CANCEL)
            return PLUGIN_CANCELLED;
        // An export that left the image unconverted also ends here. The test on work matters
        // because the image in work is deleted at the end, and that must not be the user's own.
        if (exported != GIMP_EXPORT_EXPORT || work == image) {
            *reason = text_printf("%s images must be RGB: the image was not converted",
                                  format->format_name);
            return 0;
        }
    }
    // The result is kept while the copy is deleted, whether or not the file was written.
    int result = write_sprite(work, filename, format, reason);
    gimp_image_delete(work);
    return result;
}
