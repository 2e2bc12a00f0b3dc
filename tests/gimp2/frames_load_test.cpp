/*
 * Checks how C16 and S16 sprite files become GIMP images, with the fake GIMP as the host. A test
 * writes a sprite with write_sprite, or damages one by hand, runs the load procedure through call,
 * and then compares both the reply and what the fake recorded: images, layers, rectangles written
 * and progress. That record is shared and grows with every load, so the tests that load in a loop
 * call fake::reset at the start of each round. Frame 0 ends up as the bottom layer while the fake
 * lists layers top first, which is why the expected orders look reversed.
 */
#include "formats.h"
#include "reasons.h"
#include "support.h"

namespace {

class FramesLoadTest : public PluginTest {};

// Makes a frame in which every pixel has the same word. The callers pass nonzero words, since a
// zero word stands for a transparent pixel. The cast comes before the multiplication so that the
// product is worked out in size_t, not int.
Frame solid(int w, int h, uint16_t word)
{
    return Frame{w, h, std::vector<uint16_t>((size_t)w * h, word)};
}

TEST_F(FramesLoadTest, OneLayerPerFrameFrameZeroAtTheBottom)
{
    for (C16FileType kind : {C16_FILE_C16, C16_FILE_S16}) {
        SCOPED_TRACE(kind);
        fake::reset();
        std::string file = path(kind == C16_FILE_C16 ? "walk.c16" : "walk.s16");
        write_sprite(file, kind,
                     {solid(10, 20, 0x1111), solid(30, 5, 0x2222), solid(7, 7, 0x3333)});
        const PluginFormat &f = kind == C16_FILE_C16 ? c16_format : s16_format;
        Reply r = call(f, f.load_name, load_args(file.c_str()));
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
        // A good load replies with the status and then the image id; the count has to be right
        // before values[1] may be read.
        ASSERT_EQ(r.count, 2);
        gint32 id = r.values[1].data.d_image;

        ASSERT_EQ(gimp().images.size(), 1u);
        const fake::Image &im = gimp().images.at(id);
        // The image must hold every frame: 30 is the width of frame 1 and 20 the height of frame
        // 0, so copying the size of any single frame would fail here.
        EXPECT_EQ(im.width, 30);
        EXPECT_EQ(im.height, 20);
        EXPECT_EQ(im.base, GIMP_RGB);
        EXPECT_EQ(im.filename, file);
        ASSERT_EQ(im.layers.size(), 3u);
        struct Want {
            const char *name;
            int w, h;
        };
        static const Want top_down[] = {{"walk_2", 7, 7}, {"walk_1", 30, 5}, {"walk_0", 10, 20}};
        for (int i = 0; i < 3; i++) {
            const fake::Layer &l = gimp().layers.at(im.layers[i]);
            SCOPED_TRACE(top_down[i].name);
            EXPECT_EQ(l.name, top_down[i].name);
            EXPECT_EQ(l.width, top_down[i].w);
            EXPECT_EQ(l.height, top_down[i].h);
            EXPECT_EQ(l.type, GIMP_RGBA_IMAGE);
            EXPECT_EQ(l.opacity, 100.0);
            EXPECT_EQ(l.mode, GIMP_LAYER_MODE_NORMAL);
        }
        /* Frames this small go in one band each, each with a cache sized for it. */
        ASSERT_EQ(gimp().rects_set.size(), 3u);
        static const int sizes[3][2] = {{10, 20}, {30, 5}, {7, 7}};
        for (int i = 0; i < 3; i++) {
            const fake::Rect &rect = gimp().rects_set[i];
            // Rectangles are logged in the order they are written, frame 0 first, but layers[0] is
            // the top of the stack. Frame i is therefore layers[2 - i].
            EXPECT_EQ(rect.drawable, im.layers[2 - i]);
            EXPECT_EQ(rect.x, 0);
            EXPECT_EQ(rect.y, 0);
            EXPECT_EQ(rect.width, sizes[i][0]);
            EXPECT_EQ(rect.height, sizes[i][1]);
        }
        EXPECT_EQ(gimp().tile_cache, (std::vector<gulong>{2, 2, 2}));
        // Progress moves once after each finished frame, to (i + 1) / 3. The doubles are compared
        // exactly.
        EXPECT_EQ(gimp().progress_values, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    }
}

TEST_F(FramesLoadTest, ColouredPixelsAreOpaqueAndTransparentRunsClear)
{
    std::string file = path("px.c16");
    uint16_t white = 0xFFFF, red = 0xF800, word = rgb565(200, 100, 50);
    write_sprite(file, C16_FILE_C16, {Frame{4, 2, {0, white, red, 0, word, 0, 0, 0}}});
    Reply r = call(c16_format, "file_c16_load", load_args(file.c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    const fake::Image &im = gimp().images.at(r.values[1].data.d_image);
    ASSERT_EQ(im.layers.size(), 1u);
    // A zero word gives four zero bytes, alpha included. Other words are widened by shifting only,
    // with no rounding up: white becomes 248, 252, 248 and not 255, and the blue of 50 comes back
    // as 48, because 50 >> 3 is 6 and 6 * 8 is 48. Red and green of 200 and 100 are multiples of 8
    // and 4 and survive.
    EXPECT_EQ(fake::pixels(im.layers[0]), (std::vector<uint8_t>{
                                               0, 0, 0, 0, 248, 252, 248, 255,
                                               248, 0, 0, 255, 0, 0, 0, 0,
                                               200, 100, 48, 255, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, 0,
                                           }));
}

TEST_F(FramesLoadTest, LayerNamesAndProgressTextFollowTheBaseName)
{
    struct Case {
        const char *file;     /* inside the test folder */
        const char *progress; /* text given to gimp_progress_init */
        const char *layer;    /* name of frame 0 */
    };
    // Only the last extension is dropped, so walk.left.c16 keeps its inner dot, and a name that is
    // all extension leaves an empty base and the layer "_0". A backslash separates folders too; in
    // the last case the dot lies in the folder part and must not be taken for an extension.
    static const Case cases[] = {
        {"walk.left.c16", "Loading walk.left.c16, please wait...", "walk.left_0"},
        {"C:\\art\\walk.left.c16", "Loading walk.left.c16, please wait...", "walk.left_0"},
        {"noext", "Loading noext, please wait...", "noext_0"},
        {".c16", "Loading .c16, please wait...", "_0"},
        {"a.b\\plain", "Loading plain, please wait...", "plain_0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        fake::reset();
        std::string file = path(c.file);
        write_sprite(file, C16_FILE_C16, {solid(1, 1, 0x1234)});
        Reply r = call(c16_format, "file_c16_load", load_args(file.c_str()));
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
        const fake::Image &im = gimp().images.at(r.values[1].data.d_image);
        EXPECT_EQ(im.filename, file);
        EXPECT_EQ(gimp().progress_texts, std::vector<std::string>{c.progress});
        EXPECT_EQ(gimp().layers.at(im.layers.at(0)).name, c.layer);
        EXPECT_EQ(gimp().progress_values, std::vector<double>{1.0});
    }
}

TEST_F(FramesLoadTest, EleventhFrameIsNumberedTenWithoutLeadingZero)
{
    std::string file = path("many.s16");
    // Eleven frames are the fewest that give a number with two digits, as numbering starts at 0.
    write_sprite(file, C16_FILE_S16, std::vector<Frame>(11, solid(2, 1, 0x0800)));
    Reply r = call(s16_format, "file_s16_load", load_args(file.c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    const fake::Image &im = gimp().images.at(r.values[1].data.d_image);
    ASSERT_EQ(im.layers.size(), 11u);
    EXPECT_EQ(gimp().layers.at(im.layers.front()).name, "many_10");
    EXPECT_EQ(gimp().layers.at(im.layers.back()).name, "many_0");
    ASSERT_EQ(gimp().progress_values.size(), 11u);
    EXPECT_EQ(gimp().progress_values.back(), 1.0);
}

TEST_F(FramesLoadTest, UnreadableFilesFailWithAPlainReasonAndMakeNoImage)
{
    std::string s16 = path("frames.s16"), c16 = path("frames.c16"), cut = path("cut.c16");
    std::string empty = path("empty.c16"), zero_tag = path("zerotag.c16");
    write_sprite(s16, C16_FILE_S16, {solid(3, 3, 0x1234)});
    write_sprite(c16, C16_FILE_C16, {solid(3, 3, 0x1234)});
    std::vector<uint8_t> bytes = read_bytes(c16);
    // Without its last 3 bytes the file still has a good header, so the fault shows only once the
    // pixel data is read.
    FILE *fp = fopen(cut.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size() - 3, fp);
    fclose(fp);
    fclose(fopen(empty.c_str(), "wb"));
    /* 6 bytes of preamble, a header of 8 + 2 * 4: the first run tag is at 22. */
    bytes[22] = bytes[23] = 0;
    fp = fopen(zero_tag.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);

    struct Case {
        const PluginFormat *format;
        std::string file;
        std::string message; /* GIMP's own message names the file */
    };
    // The messages give the reason without the file name. An empty name passed to path gives the
    // test folder itself, which serves as the case of a folder opened as a file.
    const Case cases[] = {
        {&c16_format, path("missing.c16"),
         "Could not open the file for reading: No such file or directory"},
        {&c16_format, cut, as_sentence(TRUNCATED_REASON)},
        {&c16_format, empty, "The file is empty"},
        {&c16_format, zero_tag, "The file is not a valid C16 file (its data is damaged)"},
        {&s16_format, path(""), "It is a folder, not a file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        fake::reset();
        Reply r = call(*c.format, c.format->load_name, load_args(c.file.c_str()));
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(gimp().images.empty());
        // The progress text is set only after the file has been read successfully, so a failed
        // load must not leave one behind.
        EXPECT_TRUE(gimp().progress_texts.empty());
    }

    /* The content decides between the two kinds of frames. */
    for (const auto &named : {std::make_pair(&c16_format, s16), std::make_pair(&s16_format, c16)}) {
        SCOPED_TRACE(named.second);
        fake::reset();
        Reply r = call(*named.first, named.first->load_name, load_args(named.second.c_str()));
        EXPECT_EQ(r.status, GIMP_PDB_SUCCESS) << r.message;
        EXPECT_EQ(gimp().images.size(), 1u);
    }
}

TEST_F(FramesLoadTest, AnImageGimpRefusesIsAnErrorNotAnExit)
{
    std::string file = path("ok.c16");
    write_sprite(file, C16_FILE_C16, {solid(3, 3, 0x1234)});
    // Makes the fake turn down the new image although the file is good, so the failure arises
    // after reading. The plug-in has to send an error reply that names the size it asked for.
    gimp().refuse_image_new = true;
    Reply r = call(c16_format, "file_c16_load", load_args(file.c_str()));
    EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
    EXPECT_EQ(r.message, "GIMP could not make an image of 3 x 3 pixels");
}

} // namespace
