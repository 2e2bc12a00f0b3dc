/*
 * Carries the plug-in tests between C++ values and the C interfaces of the dispatcher and the
 * sprite library. Argument builders make GimpParam lists, call passes them to plugin_run and
 * copies the answer into a Reply. The writers turn Frames into library images, hand these to a
 * sprite and save it, and read_frames goes the other way. PluginTest resets the shared fake GIMP
 * before a test and checks for open drawables after it.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Keeps the top 5, 6 and 5 bits: (200, 100, 50) gives 25, 25 and 6, packed as 0xCB26. Arguments
// must lie in 0..255, or a channel spills into its neighbour.
uint16_t rgb565(int r, int g, int b)
{
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

Reply call(const PluginFormat &format, const char *name, const std::vector<GimpParam> &args)
{
    GimpParam *param = args.empty() ? nullptr : new GimpParam[args.size()];
    std::copy(args.begin(), args.end(), param);
    // Starting values that no valid reply has, so a dispatcher that leaves either output unset
    // fails the checks below.
    gint n = -1;
    GimpParam *values = nullptr;
    plugin_run(&format, name, (gint)args.size(), param, &n, &values);
    // Freed before the reply is read, so a reply that pointed into the argument array would be a
    // use after free.
    delete[] param;

    Reply r{};
    r.count = n;
    EXPECT_NE(values, nullptr);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 2);
    // The EXPECTs above do not stop the function, so this guards the reads of values[0] below.
    if (values == nullptr || n < 1)
        return r;
    EXPECT_EQ(values[0].type, GIMP_PDB_STATUS);
    r.status = values[0].data.d_status;
    // The second bound keeps a reply of more than two values from overrunning r.values; EXPECT_LE
    // has already reported it.
    for (int i = 0; i < n && i < 2; i++)
        r.values[i] = values[i];
    // A successful load answers with an image as its second value, which leaves message empty.
    if (n == 2 && values[1].type == GIMP_PDB_STRING && values[1].data.d_string != nullptr)
        r.message = values[1].data.d_string;
    return r;
}

static GimpParam int32(gint32 v)
{
    GimpParam p{};
    p.type = GIMP_PDB_INT32;
    p.data.d_int32 = v;
    return p;
}

// Borrows the pointer: the caller's string must outlive the call that uses the parameter. The cast
// is there because d_string is not const.
static GimpParam string(const char *s)
{
    GimpParam p{};
    p.type = GIMP_PDB_STRING;
    p.data.d_string = const_cast<gchar *>(s);
    return p;
}

std::vector<GimpParam> load_args(const char *filename, gint32 run_mode)
{
    return {int32(run_mode), string(filename), string(filename)};
}

// The order must match the parameters that the save procedure registers, since the dispatcher gets
// them by position.
std::vector<GimpParam> save_args(gint32 run_mode, gint32 image, gint32 drawable,
                                 const char *filename, gint32 type555)
{
    GimpParam im{}, dr{};
    im.type = GIMP_PDB_IMAGE;
    im.data.d_image = image;
    dr.type = GIMP_PDB_DRAWABLE;
    dr.data.d_drawable = drawable;
    return {int32(run_mode), im, dr, string(filename), string(filename), int32(type555)};
}

// The size is set before the rows, because the row setter is given bare pointers and no
// dimensions. f.words must hold width * height words.
static C16Image *image_of(const Frame &f)
{
    C16Image *image = c16_image_new();
    c16_image_set_width(image, (uint16_t)f.width);
    c16_image_set_height(image, (uint16_t)f.height);
    std::vector<uint16_t *> rows;
    for (int y = 0; y < f.height; y++)
        rows.push_back(const_cast<uint16_t *>(&f.words[(size_t)y * f.width]));
    c16_image_set_lines_as_pixels(image, rows.data());
    return image;
}

// Takes over the sprite and frees it after writing, so callers must not use it again. The headers
// are computed first, since the write puts them into the file.
static void write_file(C16Sprite *sprite, const std::string &path)
{
    c16_sprite_compute_headers(sprite);
    ASSERT_EQ(c16_sprite_write_to_file(sprite, path.c_str()), 1);
    c16_sprite_free(sprite);
}

void write_sprite(const std::string &path, C16FileType kind, const std::vector<Frame> &frames)
{
    // The array and its images are handed to the sprite and not freed here; calloc matches the
    // library's C side.
    C16Image **images = (C16Image **)calloc(frames.size(), sizeof(C16Image *));
    for (size_t i = 0; i < frames.size(); i++)
        images[i] = image_of(frames[i]);
    write_file(c16_sprite_new_with_data(kind == C16_FILE_C16 ? 3 : 1, (uint16_t)frames.size(),
                                        kind, 0, 0, nullptr, images),
               path);
}

void write_background(const std::string &path, int across, int down,
                      const std::vector<Frame> &tiles)
{
    C16Image **images = (C16Image **)calloc(tiles.size(), sizeof(C16Image *));
    for (size_t i = 0; i < tiles.size(); i++)
        images[i] = image_of(tiles[i]);
    // The grid is stored as given while the count comes from the list: three tiles in a 2 x 2 grid
    // make a file that says 2, 2 and 3.
    write_file(c16_sprite_new_with_data(1, (uint16_t)tiles.size(), C16_FILE_BLK, (uint16_t)across,
                                        (uint16_t)down, nullptr, images),
               path);
}

std::vector<Frame> read_frames(const std::string &path, C16FileType kind)
{
    std::vector<Frame> out;
    C16Sprite *sprite = c16_sprite_new_from_file(path.c_str(), kind);
    if (sprite == nullptr)
        return out;
    for (uint16_t i = 0; i < c16_sprite_get_count(sprite); i++) {
        // Not freed here: the image stays with the sprite, which is freed after the loop.
        C16Image *image = c16_sprite_get_image_nth(sprite, i);
        Frame f{c16_image_get_width(image), c16_image_get_height(image), {}};
        uint16_t **rows = c16_image_get_lines_as_pixels(image);
        for (int y = 0; y < f.height; y++) {
            // Rows are appended from the top, so pixel (x, y) ends up at words[y * width + x]. The
            // library returns a block per row and one for the pointers, and the caller frees them
            // all.
            f.words.insert(f.words.end(), rows[y], rows[y] + f.width);
            free(rows[y]);
        }
        free(rows);
        out.push_back(f);
    }
    c16_sprite_free(sprite);
    return out;
}

bool file_exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

void PluginTest::SetUp()
{
    fake::reset();
}

void PluginTest::TearDown()
{
    // Runs after a failed test as well, so a plug-in's error path must also detach what it opened.
    EXPECT_EQ(fake::state().drawables_open, 0) << "a drawable was not detached";
}

/* A file whose flags word says 5-5-5 words, written as the words are. */
void write_555(const std::string &file, C16FileType kind, uint32_t flags, const Frame &f,
               uint16_t across, uint16_t down)
{
    C16Image **images = (C16Image **)calloc(1, sizeof(C16Image *));
    images[0] = c16_image_new();
    c16_image_set_width(images[0], (uint16_t)f.width);
    c16_image_set_height(images[0], (uint16_t)f.height);
    std::vector<uint16_t *> rows;
    for (int y = 0; y < f.height; y++)
        rows.push_back(const_cast<uint16_t *>(&f.words[(size_t)y * f.width]));
    c16_image_set_lines_as_pixels(images[0], rows.data());
    // Unlike write_sprite, which picks 3 or 1 by file kind, the flags word is the caller's, so it
    // can disagree with the words' real layout.
    C16Sprite *sprite = c16_sprite_new_with_data(flags, 1, kind, across, down, nullptr, images);
    c16_sprite_compute_headers(sprite);
    ASSERT_EQ(c16_sprite_write_to_file(sprite, file.c_str()), 1);
    c16_sprite_free(sprite);
}
