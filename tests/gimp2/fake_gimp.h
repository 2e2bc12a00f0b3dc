/* A stand-in for libgimp and libgimpui, linked into the plug-in unit tests
 * in place of the real libraries: GIMP's own headers, our definitions of the
 * calls the plug-in code makes.  Images and layers live in memory; the data
 * store, the export step and the display are scripted; every call of
 * interest is logged. */
#ifndef TESTS_PLUGINS_FAKE_GIMP_H
#define TESTS_PLUGINS_FAKE_GIMP_H

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake {

struct Layer {
    gint32 image = -1;
    std::string name;
    int width = 0;
    int height = 0;
    GimpImageType type = GIMP_RGB_IMAGE;
    double opacity = 0;
    GimpLayerMode mode = GIMP_LAYER_MODE_NORMAL_LEGACY;
    std::vector<uint8_t> pixels; /* rows of width * bpp bytes; made on first use */
    bool channel = false;        /* a channel of the image, not in its layer stack */
};

struct Image {
    int width = 0;
    int height = 0;
    GimpImageBaseType base = GIMP_RGB;
    std::string filename;
    std::deque<gint32> layers; /* top of the stack first */
    gint32 active = -1;
};

struct Procedure {
    std::string name, blurb, help, author, copyright, date, label, image_types;
    GimpPDBProcType type = GIMP_INTERNAL;
    int nparams = 0, nreturn_vals = 0;
    struct Def {
        GimpPDBArgType type;
        std::string name, description;
    };
    std::vector<Def> params, return_vals;
    bool null_image_types = false, null_return_vals = false;
};

struct Rect {
    gint32 drawable;
    int x, y, width, height;
};

struct Export {
    gint32 image, drawable;
    std::string format_name;
    int capabilities;
    bool ui_ready; /* gimp_ui_init had been called before */
    bool dialog_allowed; /* GIMP_INTERACTIVE_EXPORT was set, so the real one would ask */
};

struct State {
    std::map<gint32, Image> images;
    std::map<gint32, Layer> layers;
    gint32 next_id = 1;
    std::vector<gint32> deleted_images;

    /* Registration. */
    std::vector<Procedure> procedures;
    /* name, ext, prefixes (and magics, for a load handler by magic) */
    std::vector<std::vector<std::string>> load_handlers, save_handlers;
    std::vector<std::vector<std::string>> mime_handlers; /* name, MIME types */
    std::vector<std::string> messages;                   /* gimp_message */
    std::vector<std::vector<std::string>> thumbnail_loaders;             /* load, thumb */
    std::vector<std::vector<std::string>> domains, help_domains;

    std::map<std::string, std::vector<uint8_t>> data_store;
    std::vector<std::string> data_gets; /* names asked for */

    std::vector<std::string> progress_texts;
    std::vector<double> progress_values;
    std::vector<Rect> rects_set, rects_get;
    std::vector<gulong> tile_cache;
    int drawables_open = 0;

    const char *display_name = nullptr;
    std::vector<std::string> ui_inits;
    GimpExportReturn export_result = GIMP_EXPORT_EXPORT;
    std::vector<Export> exports;

    bool refuse_image_new = false;
};

/* The one state of the fake; tests start each case with reset(). */
State &state();
void reset();

/* Builds an image of the given size with no layers. */
gint32 new_image(int width, int height, GimpImageBaseType base = GIMP_RGB);
/* Adds a layer on top of the stack; pixels (optional) are width * height * bpp. */
gint32 add_layer(gint32 image, int width, int height, GimpImageType type,
                 const std::vector<uint8_t> &pixels = {});
/* Adds a channel (grey, one byte a pixel) to the image, outside the stack. */
gint32 add_channel(gint32 image, int width, int height, const std::vector<uint8_t> &pixels = {});
int bytes_per_pixel(GimpImageType type);
/* A layer's pixels, made (zero) if it had none yet. */
std::vector<uint8_t> &pixels(gint32 layer);

} // namespace fake

#endif
