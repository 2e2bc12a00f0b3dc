/* Registration and dispatch shared by the three GIMP 2.10 programs, and the
 * few helpers their load and save functions have in common.
 *
 * Each program (file-c16.cpp, file-s16.cpp, file-blk.cpp) fills one
 * PluginFormat with its names, texts and functions; main.cpp hands it to
 * plugin_query and plugin_run from libgimp's query and run callbacks.  The
 * three register the same argument tables.
 */
#ifndef GIMP2_PLUGIN_H
#define GIMP2_PLUGIN_H

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <string>

/* Result of a save function: anything but these two counts as a failure. */
enum { PLUGIN_SAVED = 1, PLUGIN_CANCELLED = 2 };

/* What a thumbnail procedure answers besides its image: the size, the layer
 * type and the number of layers the full load gives. */
typedef struct ThumbnailInfo {
    gint width;
    gint height;
    GimpImageType type;
    gint layers;
} ThumbnailInfo;

typedef struct PluginFormat {
    const char *load_name;   /* "file_c16_load" */
    const char *load_blurb;
    const char *load_help;
    const char *save_name;   /* "file_c16_save" */
    const char *save_blurb;
    const char *save_help;
    const char *label;       /* the format's short name: "C16" (GIMP's lists show the
                              * kind's description, spritecore/kinds.h) */
    const char *extension;   /* "c16" */
    /* The new image's ID, or -1 with *reason set (a clause or a sentence:
     * plugin_run words it for GIMP). */
    gint32 (*load)(const char *filename, std::string *reason);
    /* PLUGIN_SAVED, PLUGIN_CANCELLED, or 0 with *reason set.  The run mode
     * decides whether a person can be asked anything. */
    int (*save)(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode,
                std::string *reason);
    /* The preview for GIMP's Open dialog, registered as the load procedure's
     * thumbnail loader: arguments file name and size, replies image, width,
     * height, type and layers. */
    const char *thumb_name;  /* "file_c16_thumb" */
    /* The preview image's ID with *info filled, or -1 with *reason set. */
    gint32 (*thumbnail)(const char *filename, gint size, ThumbnailInfo *info,
                        std::string *reason);
} PluginFormat;

/* Fills the maker's name in every registration. */
extern const char plugin_author[];

void plugin_query(const PluginFormat *format);

/* The reply lives in static storage until the next call, as libgimp sends it
 * after run returns.  A failure carries its reason, as a sentence, as the
 * message (two values); no C++ exception leaves. */
void plugin_run(const PluginFormat *format, const gchar *name, gint nparams,
                const GimpParam *param, gint *nreturn_vals, GimpParam **return_vals);

/* libgimp's quit callback: releases what waited for the reply. */
void plugin_quit(void);

/* Releases sprite once GIMP has the reply (when the plug-in quits, or at
 * the next call): freeing every run of a large sprite takes a while, and
 * GIMP need not wait for it. */
void plugin_release_after_reply(struct C16Sprite *sprite);

/* sprite_open with the file's name in its reasons. */
struct C16Sprite *plugin_open_sprite(const char *filename, guint32 kind, std::string *reason);

/* Writes sprite (may be NULL: then *reason already says why) to filename
 * and releases it; PLUGIN_SAVED when written, else 0 with *reason set. */
int plugin_save_sprite(struct C16Sprite *sprite, const char *filename, std::string *reason);

/* A new RGB image of width x height pixels, given filename as its file
 * name unless that is NULL; -1 with *reason set. */
gint32 plugin_new_image(const char *filename, guint width, guint height, std::string *reason);
/* A layer of the image's default mode, added above the layer added before
 * it; -1 with *reason set. */
gint32 plugin_add_layer(gint32 image, const char *name, guint width, guint height,
                        GimpImageType type, std::string *reason);

/* "Loading walk.c16, please wait..." (verb "Loading" or "Saving") as the
 * progress text. */
void plugin_progress_init(const char *verb, const char *filename);

/* Passes value to gimp_progress_update unless it is above 1.0. */
void plugin_progress(double value);

/* Tile cache for one-row pixel-region access to a drawable this wide: two
 * tiles per row of tiles, so no row ever refetches a tile. */
void plugin_tile_cache_for_width(guint width);

/* gimp_export_image, with gimp_ui_init first only where a person can answer
 * (interactive or last-values run, and GIMP showing its interface). */
GimpExportReturn plugin_export(gint32 *image, gint32 *drawable, const char *program,
                               const char *format_name, GimpExportCapabilities capabilities,
                               GimpRunMode run_mode);

#endif
