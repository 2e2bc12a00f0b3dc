#include "plugin.h"

#include <stdio.h>
#include <string.h>

#include <exception>
#include <new>
#include <string>

#include "general.h"
#include "output.h"
#include "spritecore/kinds.h"
#include "spritecore/reading.h"
#include "spritecore/reasons.h"
#include "spritecore/saving.h"
#include "spritecore/texts.h"

// A const array at file scope is private to its file in C++ unless declared extern first; the
// declaration in plugin.h gives this one external linkage.
const char plugin_author[] = "Creatures sprite plug-in developers";

/* Fixed at build time; GIMP accepts paths that do not exist without a word. */
static const char text_domain[] = "norvane";
static const char locale_dir[] = "c:/Programme/GIMP/lib/locale";
static const char help_path[] = "c:/Programme/GIMP/share/gimp/1.2/help/help";
static const char date[] = "2001";

/* The save procedure reads run mode, image, drawable and file name. */
enum { SAVE_ARGS_READ = 4, SAVE_ARGS_ALL = 6, LOAD_ARGS_READ = 2, THUMB_ARGS = 2 };

/* GimpParamDef holds plain char pointers. */
#define TEXT(s) const_cast<gchar *>(s)

/* The tables of every load and save procedure: the same for the three
 * formats. */
static const GimpParamDef load_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to load")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to load")},
};
static const GimpParamDef load_return_vals[] = {
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Output image")},
};
// run_save reads these by position: run mode 0, image 1, drawable 2, file name 3 and "type555" 5.
// Changing the order here means changing the indexes there.
static const GimpParamDef save_args[] = {
    {GIMP_PDB_INT32, TEXT("run_mode"), TEXT("Interactive, non-interactive")},
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Input image")},
    {GIMP_PDB_DRAWABLE, TEXT("drawable"), TEXT("Drawable to save")},
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_STRING, TEXT("raw_filename"), TEXT("The name of the file to save the image")},
    {GIMP_PDB_INT32, TEXT("type555"), TEXT("Currently not supported")},
};

/* The argument and reply tables GIMP's Open dialog calls a thumbnail
 * procedure with. */
static const GimpParamDef thumb_args[] = {
    {GIMP_PDB_STRING, TEXT("filename"), TEXT("The name of the file to load")},
    {GIMP_PDB_INT32, TEXT("thumb-size"), TEXT("Preferred thumbnail size")},
};
// run_thumb answers in exactly this order, starting at reply[1], since reply[0] is the status.
static const GimpParamDef thumb_return_vals[] = {
    {GIMP_PDB_IMAGE, TEXT("image"), TEXT("Thumbnail image")},
    {GIMP_PDB_INT32, TEXT("image-width"), TEXT("Width of full-sized image")},
    {GIMP_PDB_INT32, TEXT("image-height"), TEXT("Height of full-sized image")},
    {GIMP_PDB_INT32, TEXT("image-type"), TEXT("Type of the image")},
    {GIMP_PDB_INT32, TEXT("num-layers"), TEXT("Number of layers")},
};
// The status plus the five values above, 6 in all. It is the longest reply, so it also sizes the
// reply array; loads and failures use two entries.
enum { THUMB_REPLIES = 1 + G_N_ELEMENTS(thumb_return_vals) };

/* The kind a format's procedures handle, by its extension. */
static C16FileType kind_of(const PluginFormat *f)
{
    return kind_from_name((std::string(".") + f->extension).c_str());
}

void plugin_query(const PluginFormat *f)
{
    /* The name the desktop gives the files names them in GIMP's lists too;
     * the MIME type and the magic let GIMP know a file by its content. */
    C16FileType kind = kind_of(f);
    const char *label = kind_description(kind);
    gimp_plugin_domain_register(text_domain, locale_dir);
    gimp_plugin_help_register(text_domain, help_path);
    gimp_install_procedure(f->load_name, f->load_blurb, f->load_help, plugin_author,
                           plugin_author, date, label, NULL, GIMP_PLUGIN,
                           G_N_ELEMENTS(load_args), G_N_ELEMENTS(load_return_vals), load_args,
                           load_return_vals);
    gimp_install_procedure(f->save_name, f->save_blurb, f->save_help, plugin_author,
                           plugin_author, date, label, "RGB", GIMP_PLUGIN,
                           G_N_ELEMENTS(save_args), 0, save_args, NULL);
    gimp_register_magic_load_handler(f->load_name, f->extension, "", kind_gimp_magics(kind));
    gimp_register_file_handler_mime(f->load_name, kind_mime_type(kind));
    gimp_register_save_handler(f->save_name, f->extension, "");
    gimp_register_file_handler_mime(f->save_name, kind_mime_type(kind));
    if (f->thumb_name != NULL) {
        gimp_install_procedure(f->thumb_name, "Loads a preview of the file for the Open dialog",
                               "Makes a small image of the file without loading all of it",
                               plugin_author, plugin_author, date, NULL, NULL, GIMP_PLUGIN,
                               G_N_ELEMENTS(thumb_args), G_N_ELEMENTS(thumb_return_vals),
                               thumb_args, thumb_return_vals);
        gimp_register_thumbnail_loader(f->load_name, f->thumb_name);
    }
}

/* libgimp sends the reply after run has returned, so it cannot live on the
 * stack; each call overwrites the previous one. */
static GimpParam reply[THUMB_REPLIES];
static char reply_message[512];

static C16Sprite *released_after_reply;

void plugin_release_after_reply(C16Sprite *sprite)
{
    c16_sprite_free(released_after_reply);
    released_after_reply = sprite;
}

void plugin_quit(void)
{
    plugin_release_after_reply(NULL);
}

C16Sprite *plugin_open_sprite(const char *filename, guint32 kind, std::string *reason)
{
    return sprite_open(filename, kind, NULL, reason);
}

int plugin_save_sprite(C16Sprite *sprite, const char *filename, std::string *reason)
{
    bool saved = sprite != NULL && sprite_save(sprite, filename, NULL, reason);
    c16_sprite_free(sprite);
    return saved ? PLUGIN_SAVED : 0;
}

gint32 plugin_new_image(const char *filename, guint width, guint height, std::string *reason)
{
    gint32 image = gimp_image_new(width, height, GIMP_RGB);
    if (image == -1) {
        *reason = text_printf("GIMP could not make an image of %u x %u pixels", width, height);
        return -1;
    }
    if (filename != NULL)
        gimp_image_set_filename(image, filename);
    return image;
}

gint32 plugin_add_layer(gint32 image, const char *name, guint width, guint height,
                        GimpImageType type, std::string *reason)
{
    gint32 layer = gimp_layer_new(image, name, width, height, type, 100.0,
                                  gimp_image_get_default_new_layer_mode(image));
    /* -1 puts each new layer above the one added before it. */
    if (layer == -1 || !gimp_image_insert_layer(image, layer, 0, -1)) {
        *reason = text_printf("GIMP could not add the layer '%s' of %u x %u pixels", name, width,
                              height);
        return -1;
    }
    return layer;
}

void plugin_progress_init(const char *verb, const char *filename)
{
    // The string made here lives until the end of the statement, long enough for the call.
    gimp_progress_init(progress_text(verb, filename).c_str());
}

/* The one place a reason becomes GIMP's message, a sentence; it allocates
 * nothing, so that it serves when memory has run out. */
static void fail(gint *nreturn_vals, const char *reason, const char *fallback)
{
    /* The library's own line, for a failure no reason was given for, is
     * passed on as it was logged. */
    const char *why = reason[0] != '\0' ? reason : c16_last_message();
    snprintf(reply_message, sizeof reply_message, "%s", why[0] != '\0' ? why : fallback);
    if (reason[0] != '\0')
        text_capitalise(reply_message);
    reply[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
    reply[1].type = GIMP_PDB_STRING;
    reply[1].data.d_string = reply_message;
    *nreturn_vals = 2;
}

static void run_load(const PluginFormat *f, gint nparams, const GimpParam *param,
                     gint *nreturn_vals)
{
    if (nparams < LOAD_ARGS_READ || param[1].data.d_string == NULL) {
        reply[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        return;
    }
    std::string reason;
    gint32 image = f->load(param[1].data.d_string, &reason);
    if (image == -1) {
        fail(nreturn_vals, reason.c_str(), "The file could not be loaded");
        return;
    }
    reply[1].type = GIMP_PDB_IMAGE;
    reply[1].data.d_image = image;
    *nreturn_vals = 2;
}

static void run_save(const PluginFormat *f, gint nparams, const GimpParam *param,
                     gint *nreturn_vals)
{
    if (nparams < SAVE_ARGS_READ || param[3].data.d_string == NULL) {
        reply[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        return;
    }
    /* After libgimp's own handlers, which then run once the file is
     * undone. */
    c16_output_catch_signals();
    /* Stands for "type555"; nothing that is written depends on it. */
    gint32 savevals = 0;
    GimpRunMode run_mode = (GimpRunMode)param[0].data.d_int32;
    switch ((guint32)run_mode) {
    case GIMP_RUN_INTERACTIVE:
    case GIMP_RUN_WITH_LAST_VALS:
        /* A block of another size under our name is not ours to copy. */
        if (gimp_procedural_db_get_data_size(f->save_name) == (gint)sizeof savevals)
            gimp_procedural_db_get_data(f->save_name, &savevals);
        break;
    case GIMP_RUN_NONINTERACTIVE:
        if (nparams != SAVE_ARGS_ALL) {
            reply[0].data.d_status = GIMP_PDB_CALLING_ERROR;
            return;
        }
        savevals = param[5].data.d_int32;
        break;
    default:
        break;
    }

    std::string reason;
    int result = f->save(param[3].data.d_string, param[1].data.d_image,
                         param[2].data.d_drawable, run_mode, &reason);
    if (result == PLUGIN_SAVED)
        gimp_procedural_db_set_data(f->save_name, &savevals, sizeof savevals);
    else if (result == PLUGIN_CANCELLED)
        reply[0].data.d_status = GIMP_PDB_CANCEL;
    else
        fail(nreturn_vals, reason.c_str(), "The image could not be saved");
}

static void run_thumb(const PluginFormat *f, gint nparams, const GimpParam *param,
                      gint *nreturn_vals)
{
    if (nparams < THUMB_ARGS || param[0].data.d_string == NULL) {
        reply[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        return;
    }
    ThumbnailInfo info = {0, 0, GIMP_RGB_IMAGE, 0};
    std::string reason;
    gint32 image = f->thumbnail(param[0].data.d_string, param[1].data.d_int32, &info, &reason);
    if (image == -1) {
        fail(nreturn_vals, reason.c_str(), "The file could not be loaded");
        return;
    }
    reply[1].type = GIMP_PDB_IMAGE;
    reply[1].data.d_image = image;
    const gint32 values[] = {info.width, info.height, (gint32)info.type, info.layers};
    for (int i = 0; i < 4; i++) {
        reply[2 + i].type = GIMP_PDB_INT32;
        reply[2 + i].data.d_int32 = values[i];
    }
    *nreturn_vals = THUMB_REPLIES;
}

void plugin_run(const PluginFormat *f, const gchar *name, gint nparams, const GimpParam *param,
                gint *nreturn_vals, GimpParam **return_vals)
{
    reply[0].type = GIMP_PDB_STATUS;
    reply[0].data.d_status = GIMP_PDB_SUCCESS;
    *nreturn_vals = 1;
    *return_vals = reply;
    plugin_release_after_reply(NULL);

    /* std::string and the containers of the code below throw when memory
     * runs out; GIMP is told so, as for any other failure. */
    try {
        if (strcmp(name, f->load_name) == 0) {
            run_load(f, nparams, param, nreturn_vals);
            return;
        }
        if (strcmp(name, f->save_name) == 0) {
            run_save(f, nparams, param, nreturn_vals);
            return;
        }
        if (f->thumb_name != NULL && strcmp(name, f->thumb_name) == 0) {
            run_thumb(f, nparams, param, nreturn_vals);
            return;
        }
    } catch (const std::bad_alloc &) {
        fail(nreturn_vals, "not enough memory", "");
        return;
    } catch (const std::exception &e) {
        fail(nreturn_vals, e.what(), "The plug-in failed");
        return;
    }
    snprintf(reply_message, sizeof reply_message, "Unknown procedure '%s'", name);
    reply[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
    reply[1].type = GIMP_PDB_STRING;
    reply[1].data.d_string = reply_message;
    *nreturn_vals = 2;
}

void plugin_progress(double value)
{
    // A value above 1.0 is dropped, not clamped, so the bar stays where it was.
    if (value <= 1.0)
        gimp_progress_update(value);
}

void plugin_tile_cache_for_width(guint width)
{
    // The division rounds down and the 1 covers a partly filled last tile. With tiles 64 pixels
    // wide, a width of 200 gives 200 / 64 + 1 = 4 tiles per row, so 8 are cached.
    gimp_tile_cache_ntiles(2 * (width / gimp_tile_width() + 1));
}

GimpExportReturn plugin_export(gint32 *image, gint32 *drawable, const char *program,
                               const char *format_name, GimpExportCapabilities capabilities,
                               GimpRunMode run_mode)
{
    gboolean person = (run_mode == GIMP_RUN_INTERACTIVE || run_mode == GIMP_RUN_WITH_LAST_VALS) &&
                      gimp_display_name() != NULL;
    if (person)
        gimp_ui_init(program, FALSE);
    else
        /* The export step asks through a dialog when this is set; with no
         * toolkit started that dialog would bring the plug-in down. */
        g_unsetenv("GIMP_INTERACTIVE_EXPORT");
    // The call may replace *image and *drawable with those of a temporary copy, so the caller must
    // go on with the new IDs and look at the returned value.
    return gimp_export_image(image, drawable, format_name, capabilities);
}
