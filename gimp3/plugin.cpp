#include "plugin.h"

#include <libgimp/gimpui.h>
#include <string.h>

#include <exception>
#include <new>

#include "general.h"
#include "output.h"
#include "spritecore/kinds.h"
#include "spritecore/preview.h"
#include "spritecore/reasons.h"
#include "spritecore/texts.h"

static const char author[] = "Creatures sprite plug-in developers";
static const char date[] = "2001";

/* The class of one program's plug-in carries that program's format.  A
 * load's sprite is released when the plug-in quits, after GIMP has its
 * reply: freeing every run of a large background takes a while. */
struct HostPlugIn {
    // Must stay the first member: GObject hands out GimpPlugIn pointers that are cast straight to
    // HostPlugIn.
    GimpPlugIn parent_instance;
    // Owned by the instance. GObject zero-fills new instances, so it is NULL until a load stores a
    // sprite here.
    C16Sprite *opened;
};
struct HostPlugInClass {
    GimpPlugInClass parent_class;
    // Borrowed, not copied: the HostFormat must outlive the registered type.
    const HostFormat *format;
};

// Finds the format through the instance's class, so the callbacks that receive just the plug-in
// need no global variable.
static const HostFormat *format_of(GimpPlugIn *plug_in)
{
    return ((HostPlugInClass *)G_OBJECT_GET_CLASS(plug_in))->format;
}

/* GEGL's tile cache in the plug-in holds what a load writes until it is
 * full, and libgimp makes it as large as GIMP's own (half the memory, by
 * default): a band at a time would still gather the whole layer here.
 * Tiles past this go to GIMP as they are pushed out. */
constexpr guint64 PLUG_IN_TILE_CACHE = guint64(64) << 20;

/* Every call starts here: GEGL for the buffers, and the library's check
 * lines kept for the reasons instead of printed into GIMP's log. */
static void begin_call(void)
{
    gegl_init(NULL, NULL);
    guint64 cache = 0;
    g_object_get(gegl_config(), "tile-cache-size", &cache, NULL);
    if (cache > PLUG_IN_TILE_CACHE)
        g_object_set(gegl_config(), "tile-cache-size", PLUG_IN_TILE_CACHE, NULL);
    c16_log_set_quiet(1);
}

/* The one place a reason becomes GIMP's message, a sentence. */
static GimpValueArray *failure(GimpProcedure *procedure, const char *reason)
{
    GError *error = g_error_new_literal(GIMP_PLUG_IN_ERROR, 0, reason);
    text_capitalise(error->message);
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_EXECUTION_ERROR, error);
}

/* What the procedures answer when the code below threw: std::string and
 * the containers throw when memory runs out, and no exception may leave a
 * plug-in's run function. */
static GimpValueArray *thrown(GimpProcedure *procedure)
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return failure(procedure, "not enough memory");
    } catch (const std::exception &e) {
        return failure(procedure, e.what());
    }
}

/* GIMP hands a plug-in that does not handle remote files a local copy, so
 * a path is always there; the reason is for a caller that sends a GFile
 * of its own. */
static gchar *local_path(GFile *file, std::string *reason)
{
    // A newly allocated string that the caller frees with g_free. On NULL the reason is already
    // set, and the callers skip the format's function.
    gchar *path = g_file_get_path(file);
    if (path == NULL) {
        gchar *uri = g_file_get_uri(file);
        *reason = text_printf("'%s' is not a local file", uri);
        g_free(uri);
    }
    return path;
}

static GimpValueArray *load_file(GimpProcedure *procedure, const HostFormat *f, GFile *file)
{
    std::string reason;
    gchar *path = local_path(file, &reason);
    C16Sprite *opened = NULL;
    GimpImage *image = path != NULL ? f->load(path, &opened, &reason) : NULL;
    g_free(path);
    HostPlugIn *self = (HostPlugIn *)gimp_procedure_get_plug_in(procedure);
    c16_sprite_free(self->opened);
    self->opened = opened;
    if (image == NULL)
        return failure(procedure, reason.c_str());
    GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, NULL);
    GIMP_VALUES_SET_IMAGE(values, 1, image);
    return values;
}

static GimpValueArray *run_load(GimpProcedure *procedure, GimpRunMode, GFile *file,
                                GimpMetadata *, GimpMetadataLoadFlags *flags,
                                GimpProcedureConfig *, gpointer run_data)
{
    begin_call();
    /* The formats hold no metadata and no colour profile to look for. */
    *flags = GIMP_METADATA_LOAD_NONE;
    try {
        return load_file(procedure, (const HostFormat *)run_data, file);
    } catch (const std::exception &) {
        return thrown(procedure);
    }
}

/* The export's own options, asked only where a person can answer: an
 * interactive run with GIMP showing its interface (gimp-console has none,
 * and the toolkit could not start there).  false when cancelled. */
static bool ask_options(GimpProcedure *procedure, GimpProcedureConfig *config, GimpImage *image)
{
    gimp_ui_init(g_get_prgname());
    GtkWidget *dialog =
        gimp_export_procedure_dialog_new(GIMP_EXPORT_PROCEDURE(procedure), config, image);
    // NULL instead of a list of names puts all the procedure's arguments into the dialog.
    gimp_procedure_dialog_fill(GIMP_PROCEDURE_DIALOG(dialog), NULL);
    // The dialog writes the answers into config, which is where run_export reads them afterwards.
    bool answered = gimp_procedure_dialog_run(GIMP_PROCEDURE_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return answered;
}

/* The user's image is only read: the export options give either it or a
 * converted copy, and the copy goes once written. */
static GimpValueArray *export_file(GimpProcedure *procedure, const HostFormat *f,
                                   GimpRunMode run_mode, GimpImage *image, GFile *file,
                                   GimpExportOptions *options, GimpProcedureConfig *config)
{
    if (f->add_export_arguments != NULL && run_mode == GIMP_RUN_INTERACTIVE &&
        gimp_display_name() != NULL && !ask_options(procedure, config, image))
        return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, NULL);
    if (f->tell != NULL && run_mode == GIMP_RUN_INTERACTIVE && gimp_display_name() != NULL)
        f->tell(image);
    std::string reason;
    gchar *path = local_path(file, &reason);
    bool saved = path != NULL && f->fits(image, &reason);
    if (saved) {
        GimpImage *work = image;
        GimpExportReturn how = gimp_export_options_get_image(options, &work);
        saved = f->save(work, path, config, &reason);
        if (how == GIMP_EXPORT_EXPORT && work != image)
            gimp_image_delete(work);
    }
    g_free(path);
    if (!saved)
        return failure(procedure, reason.c_str());
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, NULL);
}

static GimpValueArray *run_export(GimpProcedure *procedure, GimpRunMode run_mode,
                                  GimpImage *image, GFile *file, GimpExportOptions *options,
                                  GimpMetadata *, GimpProcedureConfig *config, gpointer run_data)
{
    begin_call();
    /* After libgimp's own handlers, which then run once the file is
     * undone. */
    c16_output_catch_signals();
    try {
        return export_file(procedure, (const HostFormat *)run_data, run_mode, image, file,
                           options, config);
    } catch (const std::exception &) {
        return thrown(procedure);
    }
}

static GimpValueArray *thumbnail_of_file(GimpProcedure *procedure, const HostFormat *f,
                                         GFile *file, gint size)
{
    std::string reason;
    FilePreview preview;
    GimpImage *image = NULL;
    gchar *path = local_path(file, &reason);
    if (path != NULL &&
        file_preview(path, f->kind, NULL, size > 0 ? (uint32_t)size : 1, &preview, &reason)) {
        image = host_image_of_picture(preview.picture, preview.layer_name, &reason);
        file_preview_free(&preview);
    }
    g_free(path);
    if (image == NULL)
        return failure(procedure, reason.c_str());
    GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, NULL);
    GIMP_VALUES_SET_IMAGE(values, 1, image);
    GIMP_VALUES_SET_INT(values, 2, (gint)preview.width);
    GIMP_VALUES_SET_INT(values, 3, (gint)preview.height);
    GIMP_VALUES_SET_ENUM(values, 4,
                         preview.picture.channels == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE);
    GIMP_VALUES_SET_INT(values, 5, (gint)preview.layers);
    return values;
}

static GimpValueArray *run_thumbnail(GimpProcedure *procedure, GFile *file, gint size,
                                     GimpProcedureConfig *, gpointer run_data)
{
    begin_call();
    try {
        return thumbnail_of_file(procedure, (const HostFormat *)run_data, file, size);
    } catch (const std::exception &) {
        return thrown(procedure);
    }
}

// The list and its strings are newly allocated, and GIMP takes them over. Every name given here
// needs a branch in create_procedure.
static GList *query_procedures(GimpPlugIn *plug_in)
{
    const HostFormat *f = format_of(plug_in);
    /* The thumbnail procedure comes first: the load procedure names it. */
    GList *names = g_list_append(NULL, g_strdup(f->thumb_name));
    names = g_list_append(names, g_strdup(f->load_name));
    return g_list_append(names, g_strdup(f->export_name));
}

static GimpProcedure *create_procedure(GimpPlugIn *plug_in, const gchar *name)
{
    const HostFormat *f = format_of(plug_in);
    gpointer data = (gpointer)f;
    GimpProcedure *procedure = NULL;
    if (strcmp(name, f->thumb_name) == 0) {
        procedure = gimp_thumbnail_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN,
                                                 run_thumbnail, data, NULL);
        gimp_procedure_set_documentation(procedure,
                                         "Loads a preview of the file for the Open dialog",
                                         "Makes a small image of the file without loading "
                                         "all of it",
                                         name);
    } else if (strcmp(name, f->load_name) == 0) {
        procedure = gimp_load_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, run_load,
                                            data, NULL);
        gimp_procedure_set_menu_label(procedure, kind_description(f->kind));
        gimp_procedure_set_documentation(procedure, f->load_blurb, f->load_blurb, name);
        gimp_file_procedure_set_extensions(GIMP_FILE_PROCEDURE(procedure), f->extension);
        gimp_file_procedure_set_mime_types(GIMP_FILE_PROCEDURE(procedure),
                                           kind_mime_type(f->kind));
        gimp_file_procedure_set_magics(GIMP_FILE_PROCEDURE(procedure), kind_gimp_magics(f->kind));
        gimp_load_procedure_set_thumbnail_loader(GIMP_LOAD_PROCEDURE(procedure), f->thumb_name);
    } else if (strcmp(name, f->export_name) == 0) {
        procedure = gimp_export_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, FALSE,
                                              run_export, data, NULL);
        gimp_procedure_set_image_types(procedure, "*");
        gimp_procedure_set_menu_label(procedure, kind_description(f->kind));
        gimp_procedure_set_documentation(procedure, f->export_blurb, f->export_blurb, name);
        gimp_file_procedure_set_format_name(GIMP_FILE_PROCEDURE(procedure),
                                            kind_description(f->kind));
        gimp_file_procedure_set_extensions(GIMP_FILE_PROCEDURE(procedure), f->extension);
        gimp_file_procedure_set_mime_types(GIMP_FILE_PROCEDURE(procedure),
                                           kind_mime_type(f->kind));
        gimp_export_procedure_set_capabilities(GIMP_EXPORT_PROCEDURE(procedure), f->capabilities,
                                               NULL, NULL, NULL);
        if (f->add_export_arguments != NULL)
            f->add_export_arguments(procedure);
    }
    if (procedure != NULL)
        gimp_procedure_set_attribution(procedure, author, author, date);
    return procedure;
}

/* Without translations: GIMP would otherwise look for a catalogue and warn
 * that there is none. */
static gboolean set_i18n(GimpPlugIn *, const gchar *, gchar **, gchar **)
{
    return FALSE;
}

static void quit(GimpPlugIn *plug_in)
{
    HostPlugIn *self = (HostPlugIn *)plug_in;
    c16_sprite_free(self->opened);
    self->opened = NULL;
}

// GObject runs this once for each registered type, with the format that host_plug_in_type put into
// class_data.
static void class_init(gpointer klass, gpointer class_data)
{
    GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);
    plug_in_class->quit = quit;
    plug_in_class->query_procedures = query_procedures;
    plug_in_class->create_procedure = create_procedure;
    plug_in_class->set_i18n = set_i18n;
    ((HostPlugInClass *)klass)->format = (const HostFormat *)class_data;
}

GType host_plug_in_type(const HostFormat *format)
{
    // The label makes the type name unique: "C16" gives "SpritesPlugInC16". A label must therefore
    // hold only characters that GType names allow. A later call with the same label finds the
    // first type, which keeps its first format.
    gchar *name = g_strdup_printf("SpritesPlugIn%s", format->label);
    GType type = g_type_from_name(name);
    if (type == 0) {
        GTypeInfo info = {};
        // The sizes are those of the derived structs, or there would be no room for format and
        // opened behind the parent's members.
        info.class_size = sizeof(HostPlugInClass);
        info.class_init = class_init;
        info.class_data = format;
        info.instance_size = sizeof(HostPlugIn);
        type = g_type_register_static(GIMP_TYPE_PLUG_IN, name, &info, (GTypeFlags)0);
    }
    g_free(name);
    return type;
}

void host_progress_init(const char *verb, const char *path)
{
    gimp_progress_init(progress_text(verb, path).c_str());
}

GimpLayer *host_add_layer(GimpImage *image, const char *name, guint width, guint height,
                          GimpImageType type, std::string *reason)
{
    // The opacity is a percentage, so 100.0 is fully opaque.
    GimpLayer *layer = gimp_layer_new(image, name, width, height, type, 100.0,
                                      gimp_image_get_default_new_layer_mode(image));
    /* Position 0 at the top level: each new layer goes above the ones before. */
    if (layer == NULL || !gimp_image_insert_layer(image, layer, NULL, 0)) {
        *reason = text_printf("GIMP could not add the layer '%s' of %u x %u pixels", name, width,
                              height);
        return NULL;
    }
    return layer;
}

GimpImage *host_new_image(guint width, guint height, std::string *reason)
{
    GimpImage *image = gimp_image_new(width, height, GIMP_RGB);
    if (image == NULL)
        *reason = text_printf("GIMP could not make an image of %u x %u pixels", width, height);
    return image;
}

GimpImage *host_image_of_picture(const Picture &picture, const char *name, std::string *reason)
{
    GimpImage *image = host_new_image(picture.width, picture.height, reason);
    if (image == NULL)
        return NULL;
    bool alpha = picture.channels == 4;
    GimpLayer *layer = host_add_layer(image, name, picture.width, picture.height,
                                      alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, reason);
    if (layer == NULL) {
        gimp_image_delete(image);
        return NULL;
    }
    GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
    gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, (gint)picture.width, (gint)picture.height), 0,
                    babl_format(alpha ? "R'G'B'A u8" : "R'G'B' u8"), picture.pixels,
                    (gint)picture_stride(picture));
    g_object_unref(buffer);
    return image;
}
