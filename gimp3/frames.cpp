/*
 * Converts between sprite frames and GIMP layers, one layer per frame, passing pixels through a
 * buffer of a few rows. Loading opens the sprite, sizes one band buffer for all its frames and
 * sends them into new layers. Saving reads the layers' pixels into 5-6-5 words under the export's
 * options, makes a frame of each layer, and joins the frames into a sprite that is written and
 * freed. frames_fit is the check to run before an export, and top_layers gives both it and
 * frames_save the same notion of what counts as a frame.
 */
#include "frames.h"

#include <stdlib.h>

#include "spritecore/frames.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/saving.h"

/* Pixels cross to and from GIMP as 8-bit gamma RGBA whatever the image's
 * precision; GEGL converts. */
static const Babl *rgba_u8(void)
{
    return babl_format("R'G'B'A u8");
}

/* The frame's RGBA rows into its layer, a band per GEGL call. */
static bool send_frame(const C16Image *frame, GimpLayer *layer, uint8_t *band,
                       std::string *reason)
{
    // The caller's band buffer must hold this many rows of w * 4 bytes; frames_load gets it from
    // frames_band_buffer for the whole sprite.
    uint32_t w = frame->width, h = frame->height, rows = frame_band_rows(w, h, 4);
    size_t stride = (size_t)w * 4;
    GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
    bool ok = true;
    for (uint32_t first = 0; ok && first < h; first += rows) {
        // With 100 rows in bands of 64, the second band has 36.
        uint32_t n = h - first < rows ? h - first : rows;
        // A band that fails to decode is not sent, and the loop ends with *reason set.
        ok = frame_band_to_rgba(frame, first, n, band, stride, reason);
        if (ok)
            gegl_buffer_set(buffer, GEGL_RECTANGLE(0, (gint)first, (gint)w, (gint)n), 0,
                            rgba_u8(), band, (gint)stride);
    }
    g_object_unref(buffer);
    return ok;
}

/* One layer per frame, frame 0 at the bottom. */
GimpImage *frames_load(const char *path, C16FileType kind, C16Sprite **opened,
                       std::string *reason)
{
    // The caller gets the sprite at once and releases it, which is why the failures below leave it
    // alone.
    C16Sprite *sprite = sprite_open(path, kind, NULL, reason);
    *opened = sprite;
    if (sprite == NULL)
        return NULL;
    /* A sprite that opens has frames of at least 1 x 1 pixels. */
    uint32_t width = 0, height = 0;
    if (!sprite_frames_extent(sprite, &width, &height, reason))
        return NULL;
    // Allocated before the image, so that running out of memory here leaves no image to delete.
    uint8_t *band = frames_band_buffer(sprite, reason);
    GimpImage *image = band != NULL ? host_new_image(width, height, reason) : NULL;
    if (image == NULL) {
        free(band);
        return NULL;
    }
    host_progress_init("Loading", path);
    uint32_t count = sprite->count;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; i++) {
        const C16Image *frame = sprite->images[i];
        std::string name = frame_layer_name(path, i);
        // host_add_layer inserts at the top, so three frames end up as 2, 1, 0 from top to bottom.
        GimpLayer *layer = host_add_layer(image, name.c_str(), frame->width, frame->height,
                                          GIMP_RGBA_IMAGE, reason);
        ok = layer != NULL && send_frame(frame, layer, band, reason);
        gimp_progress_update((i + 1.0) / count);
    }
    free(band);
    if (!ok) {
        gimp_image_delete(image);
        return NULL;
    }
    return image;
}

/* The top-level layers, a group counting as one; NULL-terminated, freed
 * with g_free. */
static GimpLayer **top_layers(GimpImage *image, uint32_t *count)
{
    // The array is the caller's to free, but the layers in it stay the image's.
    GimpLayer **layers = gimp_image_get_layers(image);
    uint32_t n = 0;
    while (layers != NULL && layers[n] != NULL)
        n++;
    *count = n;
    return layers;
}

// Stops at the first layer that does not fit, so *reason speaks of that one. It runs on the user's
// image before the export makes any converted copy.
bool frames_fit(GimpImage *image, std::string *reason)
{
    uint32_t count = 0;
    GimpLayer **layers = top_layers(image, &count);
    bool fits = frames_count_fits(count, "layer", reason);
    for (uint32_t i = 0; fits && i < count; i++) {
        GimpDrawable *drawable = GIMP_DRAWABLE(layers[i]);
        fits = frame_size_fits(gimp_drawable_get_width(drawable),
                               gimp_drawable_get_height(drawable), "layer", reason);
    }
    g_free(layers);
    return fits;
}

/* The layer's pixels as they show (a group's composite), a band per GEGL
 * call, put through the savers' rule into the frame's words. */
static C16Image *frame_of_layer_pixels(GimpLayer *layer, const FrameOptions &options,
                                       std::string *reason)
{
    GimpDrawable *drawable = GIMP_DRAWABLE(layer);
    uint32_t width = gimp_drawable_get_width(drawable);
    uint32_t height = gimp_drawable_get_height(drawable);
    FrameWords words;
    if (!frame_words_new(width, height, "layer", &words, reason))
        return NULL;
    uint32_t rows = frame_band_rows(width, height, 4);
    size_t stride = (size_t)width * 4;
    // The extra byte keeps the request above zero, so NULL can only mean that memory ran out.
    uint8_t *band = (uint8_t *)malloc(stride * rows + 1);
    if (band == NULL) {
        *reason = frame_memory_clause(width, height);
        frame_words_free(&words);
        return NULL;
    }
    GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
    for (uint32_t first = 0; first < height; first += rows) {
        uint32_t n = height - first < rows ? height - first : rows;
        gegl_buffer_get(buffer, GEGL_RECTANGLE(0, (gint)first, (gint)width, (gint)n), 1.0,
                        rgba_u8(), band, (gint)stride, GEGL_ABYSS_NONE);
        // Row k of the band is row first + k of the frame: with first 64, k 2 and width 10 its
        // words start at 660. The cast to size_t keeps that product from wrapping at 32 bits.
        for (uint32_t k = 0; k < n; k++)
            frame_words_row(band + k * stride, 4, width, options, NULL,
                            words.words + (size_t)(first + k) * width);
    }
    g_object_unref(buffer);
    free(band);
    C16Image *frame = frame_from_words(words, reason);
    // The words are released whether or not a frame came of them.
    frame_words_free(&words);
    return frame;
}

/* The options as the export's arguments hold them. */
static FrameOptions frame_options_of(GimpProcedureConfig *config)
{
    FrameOptions options;
    // g_object_get writes a gboolean and a gint through these pointers, so the values go through
    // locals of exactly those types before being put into FrameOptions.
    gboolean black = FALSE;
    gint threshold = 1;
    g_object_get(config, "black-visible", &black, "alpha-threshold", &threshold, NULL);
    options.black_visible = black;
    options.alpha_threshold = (unsigned)threshold;
    return options;
}

// The argument names must stay the same as those frame_options_of reads.
void frames_add_export_arguments(GimpProcedure *procedure)
{
    gimp_procedure_add_boolean_argument(
        procedure, "black-visible", "_Black stays visible",
        "Store colours too dark for 5-6-5 words as the darkest visible colour, not as "
        "transparent",
        FALSE, G_PARAM_READWRITE);
    // At the default of 1 only pixels with alpha 0 are transparent; at 128, alpha 127 is
    // transparent and 128 is not. The lower bound also keeps the later cast to unsigned harmless.
    gimp_procedure_add_int_argument(procedure, "alpha-threshold", "_Alpha threshold",
                                    "Pixels with less alpha than this are transparent", 1, 255,
                                    1, G_PARAM_READWRITE);
}

bool frames_save(GimpImage *image, const char *path, C16FileType kind,
                 GimpProcedureConfig *config, std::string *reason)
{
    const FrameOptions options = frame_options_of(config);
    uint32_t count = 0;
    GimpLayer **layers = top_layers(image, &count);
    // Counted again because this may be the export's converted copy, not the image frames_fit
    // looked at.
    if (!frames_count_fits(count, "layer", reason)) {
        g_free(layers);
        return false;
    }
    host_progress_init("Saving", path);
    // Zeroed, so that after a failure the clean-up can tell the slots not yet reached, which are
    // NULL.
    C16Image **frames = (C16Image **)calloc(count, sizeof *frames);
    bool ok = frames != NULL;
    if (!ok)
        *reason = text_printf("not enough memory for a sprite of %u frames", count);
    for (uint32_t i = 0; ok && i < count; i++) {
        // GIMP lists layers from the top, while frame 0 is the bottom one: of three layers, frame
        // 0 is layers[2].
        frames[i] = frame_of_layer_pixels(layers[layer_of_frame(count, i)], options, reason);
        ok = frames[i] != NULL;
        gimp_progress_update((i + 1.0) / count);
    }
    g_free(layers);
    if (!ok) {
        // frames itself is NULL when the calloc failed, and then there is nothing to walk.
        for (uint32_t i = 0; frames != NULL && i < count; i++)
            c16_image_free(frames[i]);
        free(frames);
        return false;
    }
    C16Sprite *sprite = sprite_of_frames(kind, frames, count, reason);
    // Frees the array of pointers alone: the frames passed to sprite_of_frames are no longer
    // released here, even when it returns NULL.
    free(frames);
    ok = sprite != NULL && sprite_save(sprite, path, NULL, reason);
    if (sprite != NULL)
        c16_sprite_free(sprite);
    return ok;
}
