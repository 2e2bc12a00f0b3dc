/* The entry points of one gdk-pixbuf module.  CMake builds this file three
 * times, as libpixbufloader-c16.so, -s16.so and -blk.so, with
 * LOADER_KIND naming the kind of file each one loads. */
#include "loader.h"

#ifndef LOADER_KIND
#error "LOADER_KIND names the module's kind of file (C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK)"
#endif

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule *module)
{
    loader_fill_vtable(module, LOADER_KIND);
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat *info)
{
    loader_fill_info(info, LOADER_KIND);
}
}
