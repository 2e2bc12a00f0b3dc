/* The entry of each of the three programs: libgimp's start and callbacks,
 * handed the format the build names (PROGRAM_FORMAT: c16_format, s16_format
 * or blk_format, from file-c16.cpp, file-s16.cpp or file-blk.cpp). */
#include "formats.h"

static void query(void)
{
    plugin_query(&PROGRAM_FORMAT);
}

static void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals)
{
    plugin_run(&PROGRAM_FORMAT, name, nparams, param, nreturn_vals, return_vals);
}

static void quit(void)
{
    plugin_quit();
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, quit, query, run};

MAIN()
