/*
 * Turns a sprite into a GIMP image with one RGBA layer per frame, and a layer stack back into a
 * sprite file. Loading opens the sprite, sizes the image to hold its frames, then converts and
 * sends one frame at a time through write_layer. Saving checks the sizes on the caller's image,
 * makes a separate work image, and lets write_sprite build frames from the rows that read_layer
 * fetches. Failures found here are recorded with plugin_set_reason before the function returns, so
 * callers pass the failure on without adding a reason.
 */
#include "frames.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "plugin.h"
#include "spritecore/frames.h"
#include "spritecore/reading.h"

/* Sends the frame's RGBA rows to the new layer, one row per call. */
static gboolean write_layer(gint32 layer, const guint8 *pixels)
{
    GimpDrawable *drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP gave no access to the pixels of a new layer");
        return FALSE;
    }
    plugin_tile_cache_for_width(drawable->width);
    GimpPixelRgn region;
    // TRUE marks the region as written to, and FALSE sends the pixels to the layer itself, not to
    // its shadow tiles.
    gimp_pixel_rgn_init(&region, drawable, 0, 0, drawable->width, drawable->height, TRUE, FALSE);
    gsize stride = (gsize)drawable->width * 4;
    for (guint y = 0; y < drawable->height; y++)
        gimp_pixel_rgn_set_rect(&region, pixels + y * stride, 0, y, drawable->width, 1);
    // The flush must come before the detach, which frees the drawable that holds the changed
    // tiles.
    gimp_drawable_flush(drawable);
    gimp_drawable_detach(drawable);
    return TRUE;
}

// Returns the new image's ID or -1. From here on the sprite is owned by this function, so each way
// out frees it, and a failure also deletes an image already made.
gint32 frames_load(const char *filename, C16FileType kind)
{
    C16Sprite *sprite = plugin_open_sprite(filename, kind);
    if (sprite == NULL)
        return -1;

    guint32 width = 0, height = 0;
    std::string reason;
    if (!sprite_frames_extent(sprite, &width, &height, &reason)) {
        plugin_set_reason("%s", reason.c_str());
        c16_sprite_free(sprite);
        return -1;
    }
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        plugin_set_reason("GIMP could not make an image of %u x %u pixels", width, height);
        c16_sprite_free(sprite);
        return -1;
    }
    gimp_image_set_filename(image, filename);
    plugin_progress_init("Loading", filename);

    GimpLayerMode mode = gimp_image_get_default_new_layer_mode(image);
    guint16 count = sprite->count;
    double step = 1.0 / count;
    std::vector<guint8> pixels;
    for (guint16 i = 0; i < count; i++) {
        C16Image *frame = sprite->images[i];
        // One buffer serves all frames and is only reallocated when a larger one comes. A frame of
        // 40 x 30 takes 4800 bytes; the size_t cast keeps the product from being computed in int.
        pixels.resize((size_t)frame->width * frame->height * 4);
        if (!frame_to_rgba(frame, pixels.data(), (size_t)frame->width * 4, &reason)) {
            plugin_set_reason("%s", reason.c_str());
            gimp_image_delete(image);
            image = -1;
            break;
        }
        std::string name = frame_layer_name(filename, i);
        gint32 layer = gimp_layer_new(image, name.c_str(), frame->width, frame->height,
                                      GIMP_RGBA_IMAGE, 100.0, mode);
        /* -1 puts each new layer above the one added before it. */
        gboolean added = layer != -1 && gimp_image_insert_layer(image, layer, 0, -1);
        if (!added)
            plugin_set_reason("GIMP could not add frame %u as a layer", i);
        // write_layer sets its own reason, so the message above covers only a layer that was not
        // made or not inserted. The image is deleted with the layers already in it.
        if (!added || !write_layer(layer, pixels.data())) {
            gimp_image_delete(image);
            image = -1;
            break;
        }
        plugin_progress((i + 1) * step);
    }
    c16_sprite_free(sprite);
    return image;
}

/* The layer's lines as RGB or RGBA rows, bpp bytes a pixel; NULL with the
 * reason set. */
static guint8 *read_layer(gint32 layer, guint *width, guint *height, gint *bpp)
{
    *bpp = gimp_drawable_bpp(layer);
    // Also keeps out grey and indexed layers, whose pixels take 1 or 2 bytes.
    if (*bpp != 3 && *bpp != 4) {
        plugin_set_reason("A layer has %d bytes per pixel; only RGB and RGBA can be saved", *bpp);
        return NULL;
    }
    GimpDrawable *drawable = gimp_drawable_get(layer);
    if (drawable == NULL) {
        plugin_set_reason("GIMP gave no access to the pixels of a layer");
        return NULL;
    }
    guint w = drawable->width, h = drawable->height;
    plugin_tile_cache_for_width(w);
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, FALSE, FALSE);
    gsize stride = (gsize)w * *bpp;
    // The extra byte keeps the size above zero, because g_new returns NULL for zero bytes and the
    // caller takes NULL as a failure. The caller frees the block with g_free.
    guint8 *pixels = g_new(guint8, stride * h + 1);
    for (guint y = 0; y < h; y++)
        gimp_pixel_rgn_get_rect(&region, pixels + y * stride, 0, y, w, 1);
    gimp_drawable_detach(drawable);
    *width = w;
    *height = h;
    return pixels;
}

/* Frames from the bottom of the stack up, then the file; 1 when written. */
static int write_sprite(gint32 work, const char *filename, const FramesFormat *format)
{
    gint count = 0;
    gint *layers = gimp_image_get_layers(work, &count);
    std::string reason;
    if (!frames_count_fits(count > 0 ? (guint64)count : 0, "layer", &reason)) {
        plugin_set_reason("%s", reason.c_str());
        g_free(layers);
        return 0;
    }
    // Zeroed, so that after a failure the entries not yet built are NULL and not stray pointers.
    C16Image **frames = g_new0(C16Image *, count);
    plugin_progress_init("Saving", filename);

    double step = 1.0 / count;
    int result = 1;
    FrameOptions options;
    for (gint i = 0; i < count && result; i++) {
        guint w = 0, h = 0;
        gint bpp = 0;
        // GIMP lists layers from the top, while frames count from the bottom: of three layers,
        // frame 0 is layers[2]. This matches loading, which stacks each frame above the last.
        guint8 *pixels = read_layer(layers[layer_of_frame(count, i)], &w, &h, &bpp);
        if (pixels == NULL) {
            result = 0;
            break;
        }
        // Never empty, even for a height of 0. The entries point into pixels, so that block must
        // outlive the call to frame_from_rows.
        std::vector<const guint8 *> rows(h > 0 ? h : 1);
        for (guint y = 0; y < h; y++)
            rows[y] = pixels + (gsize)y * w * bpp;
        // Tested again on the work image, whose layers are the ones really written.
        if (!frame_size_fits(w, h, "layer", &reason)) {
            result = 0;
        } else {
            frames[i] = frame_from_rows(w, h, bpp, rows.data(), options, NULL, &reason);
            result = frames[i] != NULL;
        }
        if (!result)
            plugin_set_reason("%s", reason.c_str());
        g_free(pixels);
        plugin_progress((i + 1) * step);
    }
    g_free(layers);

    if (!result) {
        for (gint i = 0; i < count; i++)
            c16_image_free(frames[i]);
        g_free(frames);
        return 0;
    }
    C16Sprite *sprite = sprite_of_frames(format->kind, frames, count, &reason);
    // Frees only the array of pointers, not the images. Success is not tested here; the sprite and
    // the reason both go on to plugin_save_sprite.
    g_free(frames);
    return plugin_save_sprite(sprite, filename, reason.c_str());
}

/* The sizes checked on the image itself, before any copy is made. */
static gboolean fits_sprite(gint32 *layers, gint count)
{
    std::string reason;
    // A negative count is passed as 0, since the cast would turn it into a huge unsigned number.
    gboolean fits = frames_count_fits(count > 0 ? (guint64)count : 0, "layer", &reason);
    // Stops at the first layer that does not fit, so the reason describes that layer.
    for (gint i = 0; fits && i < count; i++)
        fits = frame_size_fits(gimp_drawable_width(layers[i]), gimp_drawable_height(layers[i]),
                               "layer", &reason);
    if (!fits)
        plugin_set_reason("%s", reason.c_str());
    return fits;
}

// Returns what write_sprite gives, PLUGIN_CANCELLED when the user leaves the export step, or 0
// with the reason set.
int frames_save(const char *filename, gint32 image, GimpRunMode run_mode,
                const FramesFormat *format)
{
    gint count = 0;
    gint32 *layers = gimp_image_get_layers(image, &count);
    if (!fits_sprite(layers, count)) {
        g_free(layers);
        return 0;
    }
    /* The first layer from the top that is not plain RGB decides. */
    GimpImageType type = GIMP_RGB_IMAGE;
    gint32 decider = -1;
    for (gint i = 0; i < count && decider == -1; i++) {
        type = gimp_drawable_type(layers[i]);
        if (type != GIMP_RGB_IMAGE)
            decider = layers[i];
    }
    g_free(layers);

    gint32 work;
    // RGB and RGBA layers can be read as they are, so a plain duplicate will do; other types go
    // through the export step for conversion.
    if (type == GIMP_RGB_IMAGE || type == GIMP_RGBA_IMAGE) {
        work = gimp_image_duplicate(image);
        if (work == -1) {
            plugin_set_reason("GIMP could not copy the image");
            return 0;
        }
    } else {
        // plugin_export gets both by address and replaces work with the converted image.
        work = image;
        gint32 drawable = decider;
        GimpExportReturn exported = plugin_export(
            &work, &drawable, format->program, format->format_name,
            (GimpExportCapabilities)(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                                     GIMP_EXPORT_CAN_HANDLE_LAYERS),
            run_mode);
        if (exported == GIMP_EXPORT_CANCEL)
            return PLUGIN_CANCELLED;
        // If work were still the caller's image, the delete at the end would destroy it.
        if (exported != GIMP_EXPORT_EXPORT || work == image) {
            plugin_set_reason("%s images must be RGB: the image was not converted",
                              format->format_name);
            return 0;
        }
    }
    int result = write_sprite(work, filename, format);
    // Both branches leave work as a separate image owned here, so it is deleted whether or not the
    // file was written.
    gimp_image_delete(work);
    return result;
}
