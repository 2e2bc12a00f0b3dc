/* file-nodecode: a GIMP 3.0 loader of pixels that need no decoding, the
 * floor our loaders are measured against in gimp3_bench.sh.  A .ndc file is
 *
 *   "NDC1", then little-endian 32-bit words: mode (0: each layer in one
 *   GEGL call, 1: a band of 128 rows per call), image width, image height,
 *   layer count; then per layer, bottom first: width, height, channels (3
 *   RGB, 4 RGBA) and its rows of 8-bit gamma pixels.
 *
 * The file is read whole, and the pixels go to GIMP from that memory as they
 * are, the way our loaders hand GIMP rows they have decoded. */
#include <libgimp/gimp.h>

#include <string.h>

static const char LOAD[] = "file-nodecode-load";
enum { BAND = 128 };

struct NoDecode {
    GimpPlugIn parent_instance;
};
struct NoDecodeClass {
    GimpPlugInClass parent_class;
};

G_DEFINE_TYPE(NoDecode, no_decode, GIMP_TYPE_PLUG_IN)

static guint32 word(const guint8 *p)
{
    return (guint32)p[0] | (guint32)p[1] << 8 | (guint32)p[2] << 16 | (guint32)p[3] << 24;
}

static GimpImage *load(const char *path, GError **error)
{
    gchar *data = NULL;
    gsize size = 0;
    if (!g_file_get_contents(path, &data, &size, error))
        return NULL;
    const guint8 *p = (const guint8 *)data, *end = p + size;
    if (size < 20 || memcmp(p, "NDC1", 4) != 0) {
        g_set_error(error, GIMP_PLUG_IN_ERROR, 0, "'%s' is not a .ndc file", path);
        g_free(data);
        return NULL;
    }
    guint32 mode = word(p + 4), width = word(p + 8), height = word(p + 12), count = word(p + 16);
    p += 20;
    GimpImage *image = gimp_image_new(width, height, GIMP_RGB);
    for (guint32 i = 0; i < count; i++) {
        if (end - p < 12)
            break;
        guint32 w = word(p), h = word(p + 4), channels = word(p + 8);
        p += 12;
        size_t stride = (size_t)w * channels;
        if ((size_t)(end - p) / stride < h)
            break;
        gchar *name = g_strdup_printf("layer_%u", i);
        GimpLayer *layer = gimp_layer_new(image, name, w, h,
                                          channels == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, 100.0,
                                          gimp_image_get_default_new_layer_mode(image));
        g_free(name);
        gimp_image_insert_layer(image, layer, NULL, 0);
        GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
        const Babl *format = babl_format(channels == 4 ? "R'G'B'A u8" : "R'G'B' u8");
        guint32 step = mode == 1 ? (guint32)BAND : h;
        for (guint32 top = 0; top < h; top += step) {
            guint32 n = h - top < step ? h - top : step;
            gegl_buffer_set(buffer, GEGL_RECTANGLE(0, (gint)top, (gint)w, (gint)n), 0, format,
                            p + top * stride, (gint)stride);
        }
        g_object_unref(buffer);
        p += stride * h;
    }
    g_free(data);
    return image;
}

static GimpValueArray *run_load(GimpProcedure *procedure, GimpRunMode, GFile *file,
                                GimpMetadata *, GimpMetadataLoadFlags *flags,
                                GimpProcedureConfig *, gpointer)
{
    gegl_init(NULL, NULL);
    *flags = GIMP_METADATA_LOAD_NONE;
    GError *error = NULL;
    gchar *path = g_file_get_path(file);
    GimpImage *image = load(path, &error);
    g_free(path);
    if (image == NULL)
        return gimp_procedure_new_return_values(procedure, GIMP_PDB_EXECUTION_ERROR, error);
    GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, NULL);
    GIMP_VALUES_SET_IMAGE(values, 1, image);
    return values;
}

static GList *query_procedures(GimpPlugIn *)
{
    return g_list_append(NULL, g_strdup(LOAD));
}

static GimpProcedure *create_procedure(GimpPlugIn *plug_in, const gchar *name)
{
    if (strcmp(name, LOAD) != 0)
        return NULL;
    GimpProcedure *procedure = gimp_load_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN,
                                                       run_load, NULL, NULL);
    gimp_procedure_set_menu_label(procedure, "No-decode benchmark pixels");
    gimp_procedure_set_documentation(procedure, "Loads pixels stored as they are shown",
                                     "The floor the sprite loaders are measured against", name);
    gimp_procedure_set_attribution(procedure, "Creatures sprite plug-in developers",
                                   "Creatures sprite plug-in developers", "2001");
    gimp_file_procedure_set_extensions(GIMP_FILE_PROCEDURE(procedure), "ndc");
    return procedure;
}

static gboolean set_i18n(GimpPlugIn *, const gchar *, gchar **, gchar **)
{
    return FALSE;
}

static void no_decode_class_init(NoDecodeClass *klass)
{
    GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);
    plug_in_class->query_procedures = query_procedures;
    plug_in_class->create_procedure = create_procedure;
    plug_in_class->set_i18n = set_i18n;
}

static void no_decode_init(NoDecode *)
{
}

int main(int argc, char **argv)
{
    return gimp_main(no_decode_get_type(), argc, argv);
}
