/* A plug-in for the end-to-end tests: calls the sprite procedures with
 * argument counts that Script-Fu refuses to send, and prints one line per
 * call on stderr:
 *
 *   e2e-driver: <procedure> <count> arguments: status <s>, <n> values, file <yes|no>
 *   e2e-driver: stored <procedure>: <bytes>
 *
 * Arguments: run mode, an image, one of its drawables, the folder to save
 * into (ending in '/'), and a sprite file to open.
 */
#include <libgimp/gimp.h>

#include <stdio.h>
#include <string.h>

static const char driver_name[] = "plug-in-sprites-e2e-driver";

static void query(void)
{
    static const GimpParamDef args[] = {
        {GIMP_PDB_INT32, (gchar *)"run-mode", (gchar *)"The run mode"},
        {GIMP_PDB_IMAGE, (gchar *)"image", (gchar *)"Image to save"},
        {GIMP_PDB_DRAWABLE, (gchar *)"drawable", (gchar *)"Drawable to save"},
        {GIMP_PDB_STRING, (gchar *)"folder", (gchar *)"Folder for the files, with its '/'"},
        {GIMP_PDB_STRING, (gchar *)"sprite", (gchar *)"A C16 file to open"},
    };
    gimp_install_procedure(driver_name, "Calls the sprite procedures with wrong argument counts",
                           "For the end-to-end tests only.", "tests", "tests", "2026", NULL,
                           NULL, GIMP_PLUGIN, G_N_ELEMENTS(args), 0, args, NULL);
}

typedef struct Call {
    const char *procedure;
    int count;
    GimpRunMode run_mode;
    const char *extension;  /* of the file a save would write; NULL for loads */
} Call;

static const Call calls[] = {
    {"file-c16-save", 5, GIMP_RUN_NONINTERACTIVE, "c16"},
    {"file-c16-save", 7, GIMP_RUN_NONINTERACTIVE, "c16"},
    {"file-c16-save", 3, GIMP_RUN_INTERACTIVE, "c16"},
    {"file-c16-save", 0, GIMP_RUN_NONINTERACTIVE, "c16"},
    {"file-s16-save", 5, GIMP_RUN_NONINTERACTIVE, "s16"},
    {"file-s16-save", 7, GIMP_RUN_NONINTERACTIVE, "s16"},
    {"file-blk-save", 5, GIMP_RUN_NONINTERACTIVE, "blk"},
    {"file-blk-save", 7, GIMP_RUN_NONINTERACTIVE, "blk"},
    {"file-c16-load", 1, GIMP_RUN_NONINTERACTIVE, NULL},
    {"file-c16-load", 0, GIMP_RUN_NONINTERACTIVE, NULL},
    {"file-s16-load", 1, GIMP_RUN_NONINTERACTIVE, NULL},
    {"file-blk-load", 1, GIMP_RUN_NONINTERACTIVE, NULL},
    /* The loaders read only the run mode and the file name. */
    {"file-c16-load", 2, GIMP_RUN_NONINTERACTIVE, NULL},
    /* The right count, so a broken driver shows. */
    {"file-c16-save", 6, GIMP_RUN_NONINTERACTIVE, "c16"},
};

static void call(const Call *c, gint32 image, gint32 drawable, const char *folder,
                 const char *sprite)
{
    gchar *file = c->extension != NULL
                      ? g_strdup_printf("%s%s-%d.%s", folder, c->procedure, c->count, c->extension)
                      : g_strdup(sprite);
    GimpParam params[7];
    memset(params, 0, sizeof params);
    params[0].type = GIMP_PDB_INT32;
    params[0].data.d_int32 = c->run_mode;
    if (c->extension != NULL) {
        params[1].type = GIMP_PDB_IMAGE;
        params[1].data.d_image = image;
        params[2].type = GIMP_PDB_DRAWABLE;
        params[2].data.d_drawable = drawable;
        params[3].type = GIMP_PDB_STRING;
        params[3].data.d_string = file;
        params[4].type = GIMP_PDB_STRING;
        params[4].data.d_string = file;
        params[5].type = GIMP_PDB_INT32;
        params[5].data.d_int32 = 0;
        params[6].type = GIMP_PDB_INT32;
        params[6].data.d_int32 = 0;
    } else {
        params[1].type = GIMP_PDB_STRING;
        params[1].data.d_string = file;
        params[2].type = GIMP_PDB_STRING;
        params[2].data.d_string = file;
    }
    gint nvalues = 0;
    GimpParam *values = gimp_run_procedure2(c->procedure, &nvalues, c->count, params);
    int status = nvalues > 0 ? (int)values[0].data.d_status : -1;
    if (c->extension == NULL && status == GIMP_PDB_SUCCESS && nvalues > 1 &&
        values[1].type == GIMP_PDB_IMAGE)
        gimp_image_delete(values[1].data.d_image);
    gboolean written = c->extension != NULL && g_file_test(file, G_FILE_TEST_EXISTS);
    g_printerr("e2e-driver: %s %d arguments: status %d, %d values, file %s\n", c->procedure,
               c->count, status, nvalues, written ? "yes" : "no");
    gimp_destroy_params(values, nvalues);
    g_free(file);
}

static void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals)
{
    static GimpParam reply[1];
    reply[0].type = GIMP_PDB_STATUS;
    reply[0].data.d_status = GIMP_PDB_SUCCESS;
    *nreturn_vals = 1;
    *return_vals = reply;
    if (strcmp(name, driver_name) != 0 || nparams != 5) {
        reply[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        return;
    }
    static const char *const saves[] = {"file-c16-save", "file-s16-save", "file-blk-save"};
    for (size_t i = 0; i < G_N_ELEMENTS(calls); i++) {
        /* The data store before the last call holds what the wrong counts left. */
        if (i + 1 == G_N_ELEMENTS(calls))
            for (size_t k = 0; k < G_N_ELEMENTS(saves); k++)
                g_printerr("e2e-driver: stored %s: %d\n", saves[k],
                           gimp_procedural_db_get_data_size(saves[k]));
        call(&calls[i], param[1].data.d_image, param[2].data.d_drawable,
             param[3].data.d_string, param[4].data.d_string);
    }
    g_printerr("e2e-driver: stored %s: %d\n", saves[0],
               gimp_procedural_db_get_data_size(saves[0]));
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()
