/* What the three GIMP 3.0 programs share: one GimpPlugIn type per program,
 * made from a HostFormat, with its load, export and thumbnail procedures.
 * A procedure's run function turns the format's answer into GIMP's reply:
 * SUCCESS with its values, or EXECUTION_ERROR with the reason as the
 * GError's message. */
#ifndef GIMP3_PLUGIN_H
#define GIMP3_PLUGIN_H

#include <libgimp/gimp.h>

#include <string>

#include "spritecore/picture.h"
#include "sprite.h"

struct HostFormat {
    C16FileType kind;         /* of the previews and the export's notes */
    const char *label;        /* the format's short name: "C16" (GIMP's lists and dialogs
                               * show the kind's description, spritecore/kinds.h) */
    const char *extension;    /* "c16" */
    const char *load_name;    /* "file-c16-load" */
    const char *export_name;  /* "file-c16-export" */
    const char *thumb_name;   /* "file-c16-load-thumb" */
    const char *load_blurb;
    const char *export_blurb;
    GimpExportCapabilities capabilities;
    /* Each gives its result or NULL / false with *reason set (a clause or a
     * sentence: the plug-in words it for GIMP).  A load hands back the
     * sprite it opened (NULL when none) in *opened, in every case: the
     * plug-in releases it once GIMP has its reply. */
    GimpImage *(*load)(const char *path, C16Sprite **opened, std::string *reason);
    /* The format's limits, checked on the user's image before the export
     * options make a copy of it (a copy too large is costly to make). */
    bool (*fits)(GimpImage *image, std::string *reason);
    /* What a person exporting the image is told first (NULL: nothing), in
     * an interactive export with GIMP showing its interface. */
    void (*tell)(GimpImage *image);
    /* The export's own arguments, added to its procedure; NULL for none.
     * A format with arguments asks for them in an interactive export. */
    void (*add_export_arguments)(GimpProcedure *procedure);
    /* Writes the image the export options gave, with the values of the
     * format's own arguments in config. */
    bool (*save)(GimpImage *image, const char *path, GimpProcedureConfig *config,
                 std::string *reason);
};

/* The GimpPlugIn subclass of one program, registered on the first call. */
GType host_plug_in_type(const HostFormat *format);

/* "Loading walk.c16, please wait..." for the file at path. */
void host_progress_init(const char *verb, const char *path);

/* A new RGB image of width x height pixels; NULL with *reason set. */
GimpImage *host_new_image(guint width, guint height, std::string *reason);

/* A new layer of width x height of the given type at the top of image's
 * stack, named name; NULL with *reason set. */
GimpLayer *host_add_layer(GimpImage *image, const char *name, guint width, guint height,
                          GimpImageType type, std::string *reason);

/* A new image of one layer holding the picture (RGB or RGBA); NULL with
 * *reason set. */
GimpImage *host_image_of_picture(const Picture &picture, const char *name, std::string *reason);

#endif
