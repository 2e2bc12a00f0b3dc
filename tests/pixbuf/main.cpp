/* The pixbuf tests' main: the private desktop of the run folder (PIXBUF_RUN,
 * made by setup.sh) is put in place before gdk-pixbuf reads its loader
 * cache, so the binary runs the same under ctest, by hand and under
 * valgrind with that one variable. */
#include <gtest/gtest.h>

#include <glib.h>

#include <string>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char *run = g_getenv("PIXBUF_RUN");
    if (run != NULL && *run != '\0') {
        std::string r = run;
        g_setenv("GDK_PIXBUF_MODULE_FILE", (r + "/loaders.cache").c_str(), TRUE);
        g_setenv("XDG_DATA_HOME", (r + "/data").c_str(), TRUE);
        /* Only Debian's own MIME types beside ours: a copy installed under
         * /usr/local would hide a fault of the private one. */
        g_setenv("XDG_DATA_DIRS", "/usr/share", TRUE);
        g_setenv("HOME", (r + "/home").c_str(), TRUE);
    }
    return RUN_ALL_TESTS();
}
