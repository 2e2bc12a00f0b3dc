/* Files whose flags word says 5-5-5 pixel words open in their true colours. */
#include "formats.h"
#include "support.h"

namespace {

std::vector<uint8_t> pixel(gint32 layer, int x, int y)
{
    const fake::Layer &l = fake::state().layers.at(layer);
    int bpp = fake::bytes_per_pixel(l.type);
    // Rows follow one another with bpp bytes per pixel, so pixel (2, 0) of an RGBA layer starts at
    // byte 8. Callers compare three bytes for RGB and four for RGBA.
    const uint8_t *p = &fake::pixels(layer)[((size_t)y * l.width + x) * bpp];
    return std::vector<uint8_t>(p, p + bpp);
}

class Load555Test : public PluginTest {};

} // namespace

/* 0x7C00 is pure red in 5-5-5 (taken as 5-6-5 it would be a dark blue-green),
 * 0x03E0 pure green, 0x8000 black that is not transparent, 0 transparent. */
TEST_F(Load555Test, SpritesOpenInTheirTrueColours)
{
    static const struct {
        const PluginFormat *format;
        C16FileType kind;
        // In these tests bit 0 of the flags word tells the layouts apart: 0 and 2 go with 5-5-5,
        // while write_sprite passes 1 and 3 for 5-6-5.
        uint32_t flags;
        const char *file, *load;
    } cases[] = {
        {&s16_format, C16_FILE_S16, 0, "old.s16", "file_s16_load"},
        {&c16_format, C16_FILE_C16, 2, "old.c16", "file_c16_load"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        write_555(path(c.file), c.kind, c.flags, Frame{4, 1, {0x7C00, 0x03E0, 0x8000, 0}});
        Reply r = call(*c.format, c.load, load_args(path(c.file).c_str()));
        // The next line reads values[1] as an image id, which holds only on success; a failed call
        // carries its message there.
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
        gint32 layer = gimp().images.at(r.values[1].data.d_image).layers[0];
        EXPECT_EQ(pixel(layer, 0, 0), (std::vector<uint8_t>{248, 0, 0, 255}));
        EXPECT_EQ(pixel(layer, 1, 0), (std::vector<uint8_t>{0, 248, 0, 255}));
        // 0x8000 must not collapse to word 0, which is transparent. Green 4 is the lowest step of
        // a six-bit green, the 5-6-5 word 0x0020.
        EXPECT_EQ(pixel(layer, 2, 0), (std::vector<uint8_t>{0, 4, 0, 255}));
        EXPECT_EQ(pixel(layer, 3, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
}

TEST_F(Load555Test, BackgroundsOpenInTheirTrueColours)
{
    Frame tile{128, 128, std::vector<uint16_t>(128 * 128, 0x03E0)};
    // One odd word at column 7, row 5 would show up swapped axes: 0x7C1F has red and blue at 31,
    // hence 248, 0, 248.
    tile.words[128 * 5 + 7] = 0x7C1F;
    write_555(path("old.blk"), C16_FILE_BLK, 0, tile, 1, 1);
    Reply r = call(blk_format, "file_blk_load", load_args(path("old.blk").c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    gint32 layer = gimp().images.at(r.values[1].data.d_image).layers[0];
    EXPECT_EQ(pixel(layer, 0, 0), (std::vector<uint8_t>{0, 248, 0}));
    EXPECT_EQ(pixel(layer, 7, 5), (std::vector<uint8_t>{248, 0, 248}));
}

/* A 5-6-5 file is taken word for word, bit 15 and all. */
TEST_F(Load555Test, FiveSixFiveFilesAreTakenAsTheyAre)
{
    write_sprite(path("new.s16"), C16_FILE_S16, {Frame{2, 1, {0x7C00, 0x8000}}});
    Reply r = call(s16_format, "file_s16_load", load_args(path("new.s16").c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
    gint32 layer = gimp().images.at(r.values[1].data.d_image).layers[0];
    // Read as 5-6-5, 0x7C00 has red 15 and green 32, giving 15 * 8 = 120 and 32 * 4 = 128.
    EXPECT_EQ(pixel(layer, 0, 0), (std::vector<uint8_t>{120, 128, 0, 255}));
    EXPECT_EQ(pixel(layer, 1, 0), (std::vector<uint8_t>{128, 0, 0, 255}));
}
