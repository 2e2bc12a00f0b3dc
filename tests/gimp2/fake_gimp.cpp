/*
 * Replaces the libgimp calls with versions that work on one in-memory State. Tests build images
 * and read pixels through namespace fake, while the gimp_ functions act on the same State and
 * append what they were asked to lists that tests compare afterwards. Images, layers and channels
 * draw their IDs from one counter, and channels live in the same map as layers, so a drawable
 * function takes either. An unknown image or drawable ID throws std::logic_error, which makes a
 * wrong ID stop the test instead of passing as an ordinary GIMP failure. State lasts until
 * reset(), so a test must call that first.
 */
#include "fake_gimp.h"

#include "memory_limit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fake {

static State the_state;

State &state()
{
    return the_state;
}

// Assigning a fresh State drops images, store and recorded calls together and restarts the IDs.
// References to layers or pixels taken earlier are dead afterwards.
void reset()
{
    the_state = State();
}

// Alpha adds one byte to the base type, and an indexed pixel is a single byte. A type outside the
// list gives 0, which makes its pixel buffer empty.
int bytes_per_pixel(GimpImageType type)
{
    switch (type) {
    case GIMP_RGB_IMAGE: return 3;
    case GIMP_RGBA_IMAGE: return 4;
    case GIMP_GRAY_IMAGE: return 1;
    case GIMP_GRAYA_IMAGE: return 2;
    case GIMP_INDEXED_IMAGE: return 1;
    case GIMP_INDEXEDA_IMAGE: return 2;
    }
    return 0;
}

static Layer &layer_of(gint32 id)
{
    auto it = the_state.layers.find(id);
    if (it == the_state.layers.end())
        throw std::logic_error("fake gimp: no layer " + std::to_string(id));
    return it->second;
}

static Image &image_of(gint32 id)
{
    auto it = the_state.images.find(id);
    if (it == the_state.images.end())
        throw std::logic_error("fake gimp: no image " + std::to_string(id));
    return it->second;
}

// Buffers are made on first use: a layer created without data gets zeros here. A buffer whose size
// no longer fits the width, height and type is replaced by zeros as a whole, so those fields and
// the pixels must be changed together.
std::vector<uint8_t> &pixels(gint32 id)
{
    Layer &l = layer_of(id);
    // The cast comes first so that the product is not computed in int, which 65535 x 65535 would
    // overflow.
    size_t size = (size_t)l.width * l.height * bytes_per_pixel(l.type);
    HostAllocation host;
    if (l.pixels.size() != size)
        l.pixels.assign(size, 0);
    return l.pixels;
}

gint32 new_image(int width, int height, GimpImageBaseType base)
{
    gint32 id = the_state.next_id++;
    Image &im = the_state.images[id];
    im.width = width;
    im.height = height;
    im.base = base;
    return id;
}

// Puts the layer on top of the stack, at the front of im.layers, and makes it active, in one step.
// The plug-in's way takes two: gimp_layer_new, then gimp_image_insert_layer.
gint32 add_layer(gint32 image, int width, int height, GimpImageType type,
                 const std::vector<uint8_t> &data)
{
    gint32 id = the_state.next_id++;
    Layer &l = the_state.layers[id];
    l.image = image;
    l.name = "layer " + std::to_string(id);
    l.width = width;
    l.height = height;
    l.type = type;
    l.opacity = 100.0;
    l.mode = GIMP_LAYER_MODE_NORMAL;
    if (!data.empty()) {
        // Data must fill the layer exactly: 2 x 3 RGBA pixels take 24 bytes. Empty data means
        // zeros, made later by pixels().
        if (data.size() != (size_t)width * height * bytes_per_pixel(type))
            throw std::logic_error("fake gimp: pixel data of the wrong size");
        l.pixels = data;
    }
    Image &im = image_of(image);
    im.layers.insert(im.layers.begin(), id);
    im.active = id;
    return id;
}

// A channel is a grey Layer with its flag set. It is not entered in im.layers, so
// gimp_image_get_layers does not list it and gimp_image_duplicate does not copy it.
gint32 add_channel(gint32 image, int width, int height, const std::vector<uint8_t> &data)
{
    // Called only for its throw when the image does not exist.
    image_of(image);
    gint32 id = the_state.next_id++;
    Layer &l = the_state.layers[id];
    l.image = image;
    l.name = "channel " + std::to_string(id);
    l.width = width;
    l.height = height;
    l.type = GIMP_GRAY_IMAGE;
    l.channel = true;
    if (!data.empty()) {
        if (data.size() != (size_t)width * height)
            throw std::logic_error("fake gimp: pixel data of the wrong size");
        l.pixels = data;
    }
    return id;
}

} // namespace fake

using fake::the_state;

// Building a std::string from a null pointer is undefined, so null is recorded as the empty
// string. Where the difference matters, as for image_types, a separate flag keeps it.
static std::string text(const gchar *s)
{
    return s != nullptr ? s : "";
}

/* Registration. */

gboolean gimp_plugin_domain_register(const gchar *domain_name, const gchar *domain_path)
{
    the_state.domains.push_back({text(domain_name), text(domain_path)});
    return TRUE;
}

gboolean gimp_plugin_help_register(const gchar *domain_name, const gchar *domain_uri)
{
    the_state.help_domains.push_back({text(domain_name), text(domain_uri)});
    return TRUE;
}

static std::vector<fake::Procedure::Def> defs(const GimpParamDef *p, int n)
{
    std::vector<fake::Procedure::Def> out;
    // A null array gives an empty list even if n is positive; the count the plug-in passed is
    // still kept in nparams or nreturn_vals.
    for (int i = 0; p != nullptr && i < n; i++)
        out.push_back({p[i].type, text(p[i].name), text(p[i].description)});
    return out;
}

void gimp_install_procedure(const gchar *name, const gchar *blurb, const gchar *help,
                            const gchar *author, const gchar *copyright, const gchar *date,
                            const gchar *menu_label, const gchar *image_types,
                            GimpPDBProcType type, gint n_params, gint n_return_vals,
                            const GimpParamDef *params, const GimpParamDef *return_vals)
{
    fake::Procedure p;
    p.name = text(name);
    p.blurb = text(blurb);
    p.help = text(help);
    p.author = text(author);
    p.copyright = text(copyright);
    p.date = text(date);
    p.label = text(menu_label);
    p.image_types = text(image_types);
    p.null_image_types = image_types == nullptr;
    p.type = type;
    p.nparams = n_params;
    p.nreturn_vals = n_return_vals;
    p.params = defs(params, n_params);
    p.return_vals = defs(return_vals, n_return_vals);
    p.null_return_vals = return_vals == nullptr;
    the_state.procedures.push_back(p);
}

gboolean gimp_register_load_handler(const gchar *procedure_name, const gchar *extensions,
                                    const gchar *prefixes)
{
    the_state.load_handlers.push_back({text(procedure_name), text(extensions), text(prefixes)});
    return TRUE;
}

gboolean gimp_register_magic_load_handler(const gchar *procedure_name, const gchar *extensions,
                                          const gchar *prefixes, const gchar *magics)
{
    // Shares the list with the plain load handlers, which leave the fourth field at its default.
    the_state.load_handlers.push_back(
        {text(procedure_name), text(extensions), text(prefixes), text(magics)});
    return TRUE;
}

gboolean gimp_register_file_handler_mime(const gchar *procedure_name, const gchar *mime_types)
{
    the_state.mime_handlers.push_back({text(procedure_name), text(mime_types)});
    return TRUE;
}

gboolean gimp_message(const gchar *message)
{
    the_state.messages.push_back(text(message));
    return TRUE;
}

gboolean gimp_register_save_handler(const gchar *procedure_name, const gchar *extensions,
                                    const gchar *prefixes)
{
    the_state.save_handlers.push_back({text(procedure_name), text(extensions), text(prefixes)});
    return TRUE;
}

gboolean gimp_register_thumbnail_loader(const gchar *load_proc, const gchar *thumb_proc)
{
    the_state.thumbnail_loaders.push_back({text(load_proc), text(thumb_proc)});
    return TRUE;
}

/* Data store. */

gboolean gimp_procedural_db_get_data(const gchar *identifier, gpointer data)
{
    // Recorded before the lookup, so a fetch that finds nothing is listed too.
    the_state.data_gets.push_back(text(identifier));
    auto it = the_state.data_store.find(text(identifier));
    if (it == the_state.data_store.end())
        return FALSE;
    // Copies the whole block whatever its size. The caller must ask
    // gimp_procedural_db_get_data_size first and bring a buffer that holds it.
    memcpy(data, it->second.data(), it->second.size());
    return TRUE;
}

gint gimp_procedural_db_get_data_size(const gchar *identifier)
{
    auto it = the_state.data_store.find(text(identifier));
    // 0 stands for a missing entry and for an empty block alike. Unlike a fetch, the query is not
    // recorded.
    return it == the_state.data_store.end() ? 0 : (gint)it->second.size();
}

gboolean gimp_procedural_db_set_data(const gchar *identifier, gconstpointer data, guint32 bytes)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // Replaces the earlier block entirely, so an entry can change size, for instance from 8 bytes
    // to 4.
    the_state.data_store[text(identifier)] = std::vector<uint8_t>(p, p + bytes);
    return TRUE;
}

/* Images and layers. */

gint32 gimp_image_new(gint width, gint height, GimpImageBaseType type)
{
    // refuse_image_new lets a test make creation fail with valid sizes; -1 is the failure value in
    // both cases.
    if (the_state.refuse_image_new || width <= 0 || height <= 0)
        return -1;
    return fake::new_image(width, height, type);
}

gboolean gimp_image_set_filename(gint32 image_ID, const gchar *filename)
{
    fake::image_of(image_ID).filename = text(filename);
    return TRUE;
}

gboolean gimp_image_delete(gint32 image_ID)
{
    fake::Image &im = fake::image_of(image_ID);
    // The layers go first, because im refers into the map entry that is erased next. A layer that
    // was created but not yet inserted is not in this list and stays.
    for (gint32 l : im.layers)
        the_state.layers.erase(l);
    the_state.images.erase(image_ID);
    the_state.deleted_images.push_back(image_ID);
    return TRUE;
}

gint *gimp_image_get_layers(gint32 image_ID, gint *num_layers)
{
    const fake::Image &im = fake::image_of(image_ID);
    *num_layers = (gint)im.layers.size();
    // The caller owns the array and frees it with g_free. For an image without layers g_new
    // returns NULL and nothing is copied.
    gint *ids = g_new(gint, im.layers.size());
    std::copy(im.layers.begin(), im.layers.end(), ids);
    return ids;
}

// Gives the copy and each of its layers new IDs and keeps the stacking order. With next_id 4, an
// image with layers {3, 2} and active layer 3 becomes image 4 with layers {5, 6} and active layer
// 5.
gint32 gimp_image_duplicate(gint32 image_ID)
{
    fake::HostAllocation host;
    fake::Image copy = fake::image_of(image_ID);
    gint32 id = the_state.next_id++;
    // Stays -1 if the original's active layer is not among its layers.
    copy.active = -1;
    for (gint32 &l : copy.layers) {
        // Copied by value, pixels included, so converting the duplicate leaves the original
        // untouched.
        fake::Layer layer = fake::layer_of(l);
        layer.image = id;
        gint32 lid = the_state.next_id++;
        if (l == fake::image_of(image_ID).active)
            copy.active = lid;
        the_state.layers[lid] = layer;
        // Overwrites the old ID in the copy's list, so it has to follow the lookup and the
        // comparison with the active layer.
        l = lid;
    }
    the_state.images[id] = copy;
    return id;
}

/* -1: above the active layer, which the new layer then becomes (GIMP 2.10). */
gboolean gimp_image_insert_layer(gint32 image_ID, gint32 layer_ID, gint32 parent_ID,
                                 gint position)
{
    fake::Image &im = fake::image_of(image_ID);
    // Groups are refused, and so is a layer created for another image; in both cases the stack
    // stays as it was.
    if (parent_ID > 0 || fake::layer_of(layer_ID).image != image_ID)
        return FALSE;
    // The top of the stack, kept when position is -1 but no active layer is found. With layers {5,
    // 4} and 4 active, inserting 6 at -1 gives {5, 6, 4}.
    auto at = im.layers.begin();
    if (position == -1) {
        auto active = std::find(im.layers.begin(), im.layers.end(), im.active);
        if (active != im.layers.end())
            at = active;
    } else {
        // A position past the end is cut to the bottom of the stack.
        at += std::min<size_t>(position, im.layers.size());
    }
    im.layers.insert(at, layer_ID);
    im.active = layer_ID;
    return TRUE;
}

GimpLayerMode gimp_image_get_default_new_layer_mode(gint32)
{
    return GIMP_LAYER_MODE_NORMAL;
}

// The layer gets an ID and belongs to the image, but appears in its stack only after
// gimp_image_insert_layer.
gint32 gimp_layer_new(gint32 image_ID, const gchar *name, gint width, gint height,
                      GimpImageType type, gdouble opacity, GimpLayerMode mode)
{
    fake::image_of(image_ID);
    if (width <= 0 || height <= 0)
        return -1;
    gint32 id = the_state.next_id++;
    fake::Layer &l = the_state.layers[id];
    l.image = image_ID;
    l.name = text(name);
    l.width = width;
    l.height = height;
    l.type = type;
    l.opacity = opacity;
    l.mode = mode;
    return id;
}

GimpImageType gimp_drawable_type(gint32 drawable_ID)
{
    return fake::layer_of(drawable_ID).type;
}

gboolean gimp_item_is_channel(gint32 item_ID)
{
    return fake::layer_of(item_ID).channel;
}

gint gimp_drawable_bpp(gint32 drawable_ID)
{
    return fake::bytes_per_pixel(fake::layer_of(drawable_ID).type);
}

gint gimp_drawable_width(gint32 drawable_ID)
{
    return fake::layer_of(drawable_ID).width;
}

gint gimp_drawable_height(gint32 drawable_ID)
{
    return fake::layer_of(drawable_ID).height;
}

/* Legacy drawables and pixel regions. */

GimpDrawable *gimp_drawable_get(gint32 drawable_ID)
{
    const fake::Layer &l = fake::layer_of(drawable_ID);
    GimpDrawable *d = g_new0(GimpDrawable, 1);
    d->drawable_id = drawable_ID;
    d->width = l.width;
    d->height = l.height;
    d->bpp = fake::bytes_per_pixel(l.type);
    // Raised here and lowered in gimp_drawable_detach, so a value other than 0 at the end shows
    // unbalanced calls.
    the_state.drawables_open++;
    return d;
}

// Nothing to do: gimp_pixel_rgn_set_rect writes straight into the layer.
void gimp_drawable_flush(GimpDrawable *)
{
}

void gimp_drawable_detach(GimpDrawable *drawable)
{
    the_state.drawables_open--;
    g_free(drawable);
}

void gimp_pixel_rgn_init(GimpPixelRgn *pr, GimpDrawable *drawable, gint x, gint y, gint width,
                         gint height, gint dirty, gint shadow)
{
    memset(pr, 0, sizeof *pr);
    pr->drawable = drawable;
    pr->bpp = drawable->bpp;
    pr->x = x;
    pr->y = y;
    pr->w = width;
    pr->h = height;
    // The one field of the region that later decides anything besides the drawable and bpp:
    // without dirty, gimp_pixel_rgn_set_rect throws.
    pr->dirty = dirty;
    pr->shadow = shadow;
}

// Returns the address of pixel (x, y) in the layer's unpadded rows. In a layer 10 wide with 3
// bytes per pixel, (2, 1) is at byte (10 + 2) * 3 = 36. The limits checked are those of the layer,
// not of the rectangle given to gimp_pixel_rgn_init.
static uint8_t *region_row(GimpPixelRgn *pr, gint x, gint y, gint width, gint height)
{
    const fake::Layer &l = fake::layer_of(pr->drawable->drawable_id);
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > l.width || y + height > l.height)
        throw std::logic_error("fake gimp: rectangle outside the layer");
    return fake::pixels(pr->drawable->drawable_id).data() + ((size_t)y * l.width + x) * pr->bpp;
}

void gimp_pixel_rgn_set_rect(GimpPixelRgn *pr, const guchar *buf, gint x, gint y, gint width,
                             gint height)
{
    if (!pr->dirty)
        throw std::logic_error("fake gimp: writing through a region opened for reading");
    // The rows in buf are width pixels long and those of the layer l.width, so each row is copied
    // on its own.
    for (gint r = 0; r < height; r++)
        memcpy(region_row(pr, x, y + r, width, 1), buf + (size_t)r * width * pr->bpp,
               (size_t)width * pr->bpp);
    // Reached only when all rows were inside the layer, so a rectangle that throws is not
    // recorded.
    the_state.rects_set.push_back({pr->drawable->drawable_id, x, y, width, height});
}

void gimp_pixel_rgn_get_rect(GimpPixelRgn *pr, guchar *buf, gint x, gint y, gint width,
                             gint height)
{
    for (gint r = 0; r < height; r++)
        memcpy(buf + (size_t)r * width * pr->bpp, region_row(pr, x, y + r, width, 1),
               (size_t)width * pr->bpp);
    the_state.rects_get.push_back({pr->drawable->drawable_id, x, y, width, height});
}

void gimp_tile_cache_ntiles(gulong ntiles)
{
    the_state.tile_cache.push_back(ntiles);
}

guint gimp_tile_width(void)
{
    // The tile cache counts expected by the tests depend on this width.
    return 64;
}

/* Progress, display, export. */

gboolean gimp_progress_init(const gchar *message)
{
    the_state.progress_texts.push_back(text(message));
    return TRUE;
}

gboolean gimp_progress_update(gdouble percentage)
{
    the_state.progress_values.push_back(percentage);
    return TRUE;
}

const gchar *gimp_display_name(void)
{
    // Null plays the part of a batch run without a display.
    return the_state.display_name;
}

void gimp_ui_init(const gchar *prog_name, gboolean)
{
    the_state.ui_inits.push_back(text(prog_name));
}

/* Grey and indexed pixels become RGB by repeating the value; without
 * CAN_HANDLE_LAYERS or _ALPHA the copy is flattened to the given drawable,
 * alpha dropped, as one RGB layer. */
static void convert_to_rgb(fake::Layer &l, bool keep_alpha)
{
    // One or two bytes mean a single value, with alpha after it if there are two; three or four
    // mean RGB. The grey-alpha pixel {9, 200} becomes {9, 9, 9, 200} with alpha kept and {9, 9, 9}
    // without. An indexed pixel repeats its index; no colour map is consulted.
    int in = fake::bytes_per_pixel(l.type);
    bool alpha = keep_alpha && (in == 2 || in == 4);
    bool grey = in <= 2;
    std::vector<uint8_t> out;
    size_t n = (size_t)l.width * l.height;
    // A layer whose pixels were not touched yet has no buffer, and the loop below takes addresses
    // in it.
    if (l.pixels.size() != n * in)
        l.pixels.assign(n * in, 0);
    for (size_t i = 0; i < n; i++) {
        const uint8_t *p = &l.pixels[i * in];
        for (int c = 0; c < 3; c++)
            out.push_back(grey ? p[0] : p[c]);
        if (alpha)
            out.push_back(p[in - 1]);
    }
    l.pixels = out;
    // Must change together with the pixels, otherwise fake::pixels() would find the wrong size and
    // clear them.
    l.type = alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE;
}

// Only GIMP_EXPORT_EXPORT makes a converted copy and points both IDs at it; the original image
// stays. Another scripted result returns with the IDs unchanged.
GimpExportReturn gimp_export_image(gint32 *image_ID, gint32 *drawable_ID,
                                   const gchar *format_name,
                                   GimpExportCapabilities capabilities)
{
    fake::HostAllocation host;
    // Recorded before the IDs are replaced, so tests see what the plug-in passed in, and whether
    // gimp_ui_init had already run.
    the_state.exports.push_back({*image_ID, *drawable_ID, text(format_name), (int)capabilities,
                                 !the_state.ui_inits.empty(),
                                 g_getenv("GIMP_INTERACTIVE_EXPORT") != NULL});
    if (the_state.export_result != GIMP_EXPORT_EXPORT)
        return the_state.export_result;

    bool layers = capabilities & GIMP_EXPORT_CAN_HANDLE_LAYERS;
    bool alpha = capabilities & GIMP_EXPORT_CAN_HANDLE_ALPHA;
    gint32 copy = gimp_image_duplicate(*image_ID);
    fake::Image &im = fake::image_of(copy);
    im.base = GIMP_RGB;
    if (layers) {
        for (gint32 l : im.layers)
            convert_to_rgb(fake::layer_of(l), alpha);
        *drawable_ID = im.layers.front();
    } else {
        const fake::Image &orig = fake::image_of(*image_ID);
        // Duplicating keeps the order, so the drawable's place in the original finds its
        // counterpart in the copy.
        size_t index = std::find(orig.layers.begin(), orig.layers.end(), *drawable_ID) -
                       orig.layers.begin();
        // A drawable that is not in the stack, such as a channel, gives an index equal to the
        // size, and at() throws.
        gint32 keep = im.layers.at(index);
        for (gint32 l : im.layers)
            if (l != keep)
                the_state.layers.erase(l);
        // Set after the loop, which still needs the full list to erase the other layers.
        im.layers = {keep};
        convert_to_rgb(fake::layer_of(keep), false);
        *drawable_ID = keep;
    }
    *image_ID = copy;
    return GIMP_EXPORT_EXPORT;
}
