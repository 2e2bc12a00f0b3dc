/* file-nodecode: the GIMP 2.10 loader of pixels that need no decoding, the
 * floor our loaders are measured against in gimp_bench.sh; the .ndc files of
 * nodecode3.cpp (make-pictures writes them).  The file is read whole, and
 * the pixels go to GIMP from that memory through pixel regions, as our
 * 2.10 loaders hand GIMP the rows they have decoded: a band of 128 rows per
 * call (mode 1) or a whole layer (mode 0). */
#include <libgimp/gimp.h>

#include <string.h>

static const char LOAD[] = "file_nodecode_load";
enum { BAND = 128 };

static guint32 word(const guint8 *p)
{
    // Put together byte by byte, so the result depends neither on the host's byte order nor on p
    // being aligned.
    return (guint32)p[0] | (guint32)p[1] << 8 | (guint32)p[2] << 16 | (guint32)p[3] << 24;
}

static gint32 load(const char *path)
{
    gchar *data = NULL;
    gsize size = 0;
    if (!g_file_get_contents(path, &data, &size, NULL))
        return -1;
    const guint8 *p = (const guint8 *)data, *end = p + size;
    // The size is tested first, so that neither the comparison nor the four words after it read
    // past a short file.
    if (size < 20 || memcmp(p, "NDC1", 4) != 0) {
        g_free(data);
        return -1;
    }
    guint32 mode = word(p + 4), width = word(p + 8), height = word(p + 12), count = word(p + 16);
    p += 20;
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    for (guint32 i = 0; i < count; i++) {
        // A file that ends early stops the loop, and the image is still returned with the layers
        // inserted so far.
        if (end - p < 12)
            break;
        guint32 w = word(p), h = word(p + 4), channels = word(p + 8);
        p += 12;
        size_t stride = (size_t)w * channels;
        // Compares whole rows left with rows needed, by division, so that no product of file
        // values can overflow. A 64 x 96 RGBA layer has a stride of 256 and needs 96 such rows.
        if ((size_t)(end - p) / stride < h)
            break;
        gchar *name = g_strdup_printf("layer_%u", i);
        gint32 layer = gimp_layer_new(image, name, w, h,
                                      channels == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, 100.0,
                                      gimp_image_get_default_new_layer_mode(image));
        g_free(name);
        // Position -1 inserts above the active layer, which is the one inserted just before, so
        // the file's first layer ends up at the bottom.
        gimp_image_insert_layer(image, layer, 0, -1);
        GimpDrawable *drawable = gimp_drawable_get(layer);
        // Room for two rows of tiles across the layer: with tiles 64 wide, a width of 7424 gives 2
        // * (116 + 1) = 234.
        gimp_tile_cache_ntiles(2 * (w / gimp_tile_width() + 1));
        GimpPixelRgn region;
        // TRUE marks the tiles written as dirty, so that the flush below sends them; FALSE writes
        // to the drawable itself, not to its shadow.
        gimp_pixel_rgn_init(&region, drawable, 0, 0, w, h, TRUE, FALSE);
        guint32 step = mode == 1 ? (guint32)BAND : h;
        for (guint32 top = 0; top < h; top += step) {
            // The last band is cut to the rows left: a height of 300 in mode 1 goes as 128, 128
            // and 44. In mode 0 the step is h, which makes a single call.
            guint32 n = h - top < step ? h - top : step;
            gimp_pixel_rgn_set_rect(&region, p + top * stride, 0, top, w, n);
        }
        gimp_drawable_flush(drawable);
        gimp_drawable_detach(drawable);
        p += stride * h;
    }
    g_free(data);
    return image;
}

static void query(void)
{
    static const GimpParamDef args[] = {
        {GIMP_PDB_INT32, (gchar *)"run_mode", (gchar *)"Interactive, non-interactive"},
        {GIMP_PDB_STRING, (gchar *)"filename", (gchar *)"The name of the file to load"},
        {GIMP_PDB_STRING, (gchar *)"raw_filename", (gchar *)"The name of the file to load"},
    };
    static const GimpParamDef returns[] = {
        {GIMP_PDB_IMAGE, (gchar *)"image", (gchar *)"Output image"},
    };
    gimp_install_procedure(LOAD, "Loads pixels stored as they are shown",
                           "The floor the sprite loaders are measured against",
                           "Creatures sprite plug-in developers",
                           "Creatures sprite plug-in developers", "2001",
                           "No-decode benchmark pixels", NULL, GIMP_PLUGIN, G_N_ELEMENTS(args),
                           G_N_ELEMENTS(returns), args, returns);
    // Ties the procedure to the .ndc extension; it must be installed before it can be registered
    // as a load handler.
    gimp_register_load_handler(LOAD, "ndc", "");
}

static void run(const gchar *, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals)
{
    // Static because GIMP reads the values after run has returned. The status starts as an error,
    // so the early return below already reports the failure with one value.
    static GimpParam reply[2];
    reply[0].type = GIMP_PDB_STATUS;
    reply[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
    *nreturn_vals = 1;
    *return_vals = reply;
    gint32 image = nparams >= 2 ? load(param[1].data.d_string) : -1;
    if (image == -1)
        return;
    reply[0].data.d_status = GIMP_PDB_SUCCESS;
    reply[1].type = GIMP_PDB_IMAGE;
    reply[1].data.d_image = image;
    *nreturn_vals = 2;
}

// The two NULLs are the init and quit hooks, which this plug-in does without.
const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()
