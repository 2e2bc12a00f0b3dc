/* The file-s16 program: libgimp's entry and callbacks, nothing else. */
#include "formats.h"

static void query(void)
{
    plugin_query(&s16_format);
}

static void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals)
{
    plugin_run(&s16_format, name, nparams, param, nreturn_vals, return_vals);
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()
