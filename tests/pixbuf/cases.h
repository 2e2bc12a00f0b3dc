/* What the pixbuf tests load: the GIMP tests' fixtures (written field by
 * field by tests/fixtures/make_fixtures, without the library) read back from the
 * run folder that setup.sh makes, and the pictures they must give. */
#ifndef TESTS_PIXBUF_CASES_H
#define TESTS_PIXBUF_CASES_H

#include <cstdint>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "scratch.h" /* Bytes, read_bytes */

/* A picture as the loader must give it: RGBA (alpha) or RGB rows, back to
 * back, channels bytes a pixel. */
struct Expected {
    int width = 0, height = 0;
    bool alpha = false;
    std::vector<uint8_t> pixels;
};

struct ValidCase {
    std::string tag;
    std::string type;  /* gdk-pixbuf's format name: "c16", "s16", "blk" */
    std::string path;
    Expected picture;
    /* The format gdk-pixbuf picks by the content, which it trusts before
     * the name: a C16 under an S16 name is "c16". */
    std::string content;
};

struct DamagedCase {
    std::string tag, type, path;
    std::string message;  /* the GError's message */
};

/* The run folder (PIXBUF_RUN), made by setup.sh. */
std::string run_folder();

/* Every valid load fixture, frames placed in the sheet by the grid the test
 * itself expects for each (so a change of layout shows here). */
const std::vector<ValidCase> &valid_cases();
/* Every damaged fixture that exists as a file. */
const std::vector<DamagedCase> &damaged_cases();

/* The frames' cells: the columns the sheet of each fixture has. */
int expected_columns(const std::string &tag);

/* Empty when the pixbuf is exactly the picture, else what differs first. */
std::string compare(GdkPixbuf *pixbuf, const Expected &expected);

/* The outcome of one load: a pixbuf (owned) or the error's message. */
struct Loaded {
    GdkPixbuf *pixbuf = NULL;
    std::string error;
    bool size_prepared = false;
    Loaded() = default;
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    ~Loaded();
};

/* Through gdk_pixbuf_new_from_file: gdk-pixbuf picks the module by the
 * file's MIME type and calls its one-shot entry. */
void load_file(const std::string &path, Loaded *out);
/* Through a GdkPixbufLoader for the format (by its name, or by its MIME
 * type when mime is true), fed piece bytes a write, each piece an
 * exact-size heap copy. */
void load_pieces(const std::string &type, bool mime, const Bytes &bytes, size_t piece,
                 Loaded *out);

#endif
