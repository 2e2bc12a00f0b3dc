/*
 * Checks how GIMP images are written as C16 and S16 sprites. A test builds layers in the fake,
 * saves them through the plug-in's save procedure, and reads the file back with read_frames or
 * read_bytes to compare words and bytes. The fake's record then shows which path the image took:
 * RGB images are copied and the copy is deleted, while an image with any other kind of layer goes
 * through the scripted export step. Whatever the outcome, only the user's image may remain.
 * fake::reset clears the fake but not the disk, so tests that expect no file remove the old one
 * first.
 */
#include <cstdio>

#include "formats.h"
#include "support.h"

namespace {

class FramesSaveTest : public PluginTest {
protected:
    /* An RGB image whose layers (bottom first) are filled with one colour each. */
    gint32 rgb_image(const std::vector<std::pair<int, int>> &sizes, GimpImageType type)
    {
        // Layer n, counted from 1 at the bottom, gets a red of 8 * n. Steps of 8 are the smallest
        // that RGB565 keeps apart, since red loses its low 3 bits, so each layer has its own
        // nonzero word: 0x0800, 0x1000, 0x1800. The cast to a byte limits this to 31 layers before
        // the shades wrap to 0.
        gint32 image = fake::new_image(40, 40);
        int shade = 1;
        for (auto [w, h] : sizes) {
            std::vector<uint8_t> px;
            for (int i = 0; i < w * h; i++) {
                px.insert(px.end(), {(uint8_t)(8 * shade), 0, 0});
                if (type == GIMP_RGBA_IMAGE)
                    px.push_back(255);
            }
            fake::add_layer(image, w, h, type, px);
            shade++;
        }
        return image;
    }
    Reply save(const PluginFormat &f, gint32 image, const std::string &file,
               gint32 run_mode = GIMP_RUN_NONINTERACTIVE, gint32 type555 = 0)
    {
        // The top layer serves as the drawable argument, so the image must have at least one
        // layer; front() on an empty stack is undefined. The test without layers builds its call
        // by hand for this reason.
        gint32 top = gimp().images.at(image).layers.front();
        return call(f, f.save_name, save_args(run_mode, image, top, file.c_str(), type555));
    }
};

TEST_F(FramesSaveTest, LayersBecomeFramesFromTheBottomUpOnACopy)
{
    for (const PluginFormat *f : {&c16_format, &s16_format}) {
        SCOPED_TRACE(f->label);
        fake::reset();
        C16FileType kind = f == &c16_format ? C16_FILE_C16 : C16_FILE_S16;
        gint32 image = rgb_image({{10, 20}, {30, 5}, {7, 7}}, GIMP_RGB_IMAGE);
        // Copied by value before the save, so that a change the plug-in made to the user's own
        // layer would show in the comparison below.
        std::vector<uint8_t> before = fake::pixels(gimp().images.at(image).layers[1]);
        // The name has no extension, so the kind of file can only come from the procedure that is
        // called.
        std::string file = path("three");
        Reply r = save(*f, image, file);
        ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
        EXPECT_EQ(r.count, 1);

        std::vector<Frame> frames = read_frames(file, kind);
        ASSERT_EQ(frames.size(), 3u);
        const int sizes[3][2] = {{10, 20}, {30, 5}, {7, 7}};
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].width, sizes[i][0]);
            EXPECT_EQ(frames[i].height, sizes[i][1]);
            EXPECT_EQ(frames[i].words.front(), rgb565(8 * (i + 1), 0, 0));
        }
        std::vector<uint8_t> bytes = read_bytes(file);
        ASSERT_GE(bytes.size(), 4u);
        // The file opens with a four-byte number, low byte first: 3 for C16 and 1 for S16. The OR
        // on the next line is 0 only if the three upper bytes all are.
        EXPECT_EQ(bytes[0], f == &c16_format ? 3 : 1);
        EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);

        /* The copy is gone; the image saved is as it was. */
        ASSERT_EQ(gimp().images.size(), 1u);
        EXPECT_EQ(gimp().images.count(image), 1u);
        EXPECT_EQ(gimp().deleted_images.size(), 1u);
        // One image was deleted, and it has to be the copy, not the one the user has open.
        EXPECT_NE(gimp().deleted_images[0], image);
        EXPECT_EQ(fake::pixels(gimp().images.at(image).layers[1]), before);
        EXPECT_TRUE(gimp().exports.empty());
        EXPECT_TRUE(gimp().ui_inits.empty());

        EXPECT_EQ(gimp().progress_texts, std::vector<std::string>{"Saving three, please wait..."});
        EXPECT_EQ(gimp().progress_values, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
        /* Each of these small layers is read in one band. */
        ASSERT_EQ(gimp().rects_get.size(), 3u);
        // The heights show the reading order: the bottom layer, 20 high, comes first because it
        // becomes frame 0.
        EXPECT_EQ(gimp().rects_get[0].height, 20);
        EXPECT_EQ(gimp().rects_get[1].height, 5);
        EXPECT_EQ(gimp().rects_get[2].height, 7);
    }
}

TEST_F(FramesSaveTest, AlphaZeroAndDarkColoursAreStoredTransparent)
{
    struct Case {
        const char *what;
        GimpImageType type;
        std::vector<uint8_t> pixel;
        uint16_t word;
    };
    // Word 0 is the transparent pixel, so a colour that shrinks to 0 becomes transparent too: 7 >>
    // 3 is 0 for red and blue, and 3 >> 2 is 0 for green, while 8 and 4 are the first values to
    // survive. Alpha is a plain switch: 0 drops the colour, and 1 or 128 keep it at full strength
    // without blending.
    static const Case cases[] = {
        {"alpha 0 with a colour", GIMP_RGBA_IMAGE, {200, 100, 50, 0}, 0},
        {"alpha 1", GIMP_RGBA_IMAGE, {200, 100, 50, 1}, rgb565(200, 100, 50)},
        {"alpha 128", GIMP_RGBA_IMAGE, {8, 0, 0, 128}, 0x0800},
        {"opaque but too dark", GIMP_RGBA_IMAGE, {7, 3, 7, 255}, 0},
        {"black without alpha", GIMP_RGB_IMAGE, {0, 0, 0}, 0},
        {"dark without alpha", GIMP_RGB_IMAGE, {7, 3, 7}, 0},
        {"darkest red", GIMP_RGB_IMAGE, {8, 0, 0}, 0x0800},
        {"darkest green", GIMP_RGB_IMAGE, {0, 4, 0}, 0x0020},
        {"white", GIMP_RGB_IMAGE, {255, 255, 255}, 0xFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        gint32 image = fake::new_image(2, 1);
        std::vector<uint8_t> px = c.pixel;
        // Adds as many 255 bytes as the first pixel has, 3 or 4, which makes white with or without
        // alpha. It also shows that a transparent first pixel does not shift the one after it.
        px.insert(px.end(), c.pixel.size(), 255); /* an opaque white second pixel */
        fake::add_layer(image, 2, 1, c.type, px);
        std::string file = path("px.c16");
        ASSERT_EQ(save(c16_format, image, file).status, GIMP_PDB_SUCCESS);
        std::vector<Frame> frames = read_frames(file, C16_FILE_C16);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].words, (std::vector<uint16_t>{c.word, 0xFFFF}));
    }
}

TEST_F(FramesSaveTest, GreyImagesGoThroughTheExportStep)
{
    struct Case {
        const char *what;
        GimpExportReturn export_result;
        gint32 run_mode;
        const char *display;
        GimpPDBStatusType status;
        bool ui;
    };
    // The interface is started only if there is a display and the run mode is not non-interactive.
    // A cancelled export replies GIMP_PDB_CANCEL with no message, and an ignored one is an error,
    // because a grey image cannot be written as it is.
    static const Case cases[] = {
        {"batch, non-interactive", GIMP_EXPORT_EXPORT, GIMP_RUN_NONINTERACTIVE, nullptr,
         GIMP_PDB_SUCCESS, false},
        {"batch, interactive", GIMP_EXPORT_EXPORT, GIMP_RUN_INTERACTIVE, nullptr,
         GIMP_PDB_SUCCESS, false},
        {"batch, last values", GIMP_EXPORT_EXPORT, GIMP_RUN_WITH_LAST_VALS, nullptr,
         GIMP_PDB_SUCCESS, false},
        {"display, interactive", GIMP_EXPORT_EXPORT, GIMP_RUN_INTERACTIVE, ":0",
         GIMP_PDB_SUCCESS, true},
        {"display, last values", GIMP_EXPORT_EXPORT, GIMP_RUN_WITH_LAST_VALS, ":0",
         GIMP_PDB_SUCCESS, true},
        {"display, non-interactive", GIMP_EXPORT_EXPORT, GIMP_RUN_NONINTERACTIVE, ":0",
         GIMP_PDB_SUCCESS, false},
        {"cancelled", GIMP_EXPORT_CANCEL, GIMP_RUN_INTERACTIVE, ":0", GIMP_PDB_CANCEL, true},
        {"ignored", GIMP_EXPORT_IGNORE, GIMP_RUN_INTERACTIVE, ":0", GIMP_PDB_EXECUTION_ERROR,
         true},
    };
    for (const PluginFormat *f : {&c16_format, &s16_format}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(f->label) + ", " + c.what);
            fake::reset();
            gimp().export_result = c.export_result;
            gimp().display_name = c.display;
            gint32 image = fake::new_image(3, 1, GIMP_GRAY);
            fake::add_layer(image, 3, 1, GIMP_GRAY_IMAGE, {0, 100, 255});
            gint32 top = fake::add_layer(image, 2, 1, GIMP_GRAYA_IMAGE, {100, 0, 200, 255});
            std::string file = path("grey");
            // All cases share this path, so a file left by an earlier success would make the
            // cancelled and ignored cases look as if they had written one.
            std::remove(file.c_str());
            /* A user who asked for the export dialog gets it only where it can show. */
            g_setenv("GIMP_INTERACTIVE_EXPORT", "1", TRUE);
            // The variable is set afresh in each round because the cases without an interface
            // expect it to be gone by the time of the export, or a dialog would be asked for where
            // none can show.
            Reply r = save(*f, image, file, c.run_mode);
            EXPECT_EQ(r.status, c.status);
            // Only an error carries a second value, the message; success and cancel reply with the
            // status alone.
            EXPECT_EQ(r.count, c.status == GIMP_PDB_EXECUTION_ERROR ? 2 : 1);

            ASSERT_EQ(gimp().exports.size(), 1u);
            const fake::Export &e = gimp().exports[0];
            EXPECT_EQ(e.image, image);
            EXPECT_EQ(e.drawable, top);
            EXPECT_EQ(e.format_name, std::string("Creatures ") + f->label + " sprite");
            EXPECT_EQ(e.capabilities, GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                                          GIMP_EXPORT_CAN_HANDLE_LAYERS);
            EXPECT_EQ(e.ui_ready, c.ui);
            EXPECT_EQ(e.dialog_allowed, c.ui);
            EXPECT_EQ(gimp().ui_inits.size(), c.ui ? 1u : 0u);
            if (c.ui) {
                EXPECT_EQ(gimp().ui_inits[0], f == &c16_format ? "c16image" : "s16image");
            }

            /* Whatever happened, only the user's image is left. */
            EXPECT_EQ(gimp().images.size(), 1u);
            EXPECT_EQ(gimp().images.count(image), 1u);
            EXPECT_EQ(file_exists(file), c.status == GIMP_PDB_SUCCESS);
            if (c.status != GIMP_PDB_SUCCESS) {
                EXPECT_TRUE(gimp().progress_texts.empty());
                // Nothing was written in these cases, so there are no frames to read.
                continue;
            }
            std::vector<Frame> frames =
                read_frames(file, f == &c16_format ? C16_FILE_C16 : C16_FILE_S16);
            ASSERT_EQ(frames.size(), 2u);
            // The bottom grey layer is frame 0: its black pixel turns transparent, and 100 and 255
            // are repeated over the three channels. In the second layer the value 100 has alpha 0
            // and is dropped, which leaves only the 200.
            EXPECT_EQ(frames[0].words, (std::vector<uint16_t>{0, rgb565(100, 100, 100), 0xFFFF}));
            EXPECT_EQ(frames[1].words, (std::vector<uint16_t>{0, rgb565(200, 200, 200)}));
        }
    }
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    g_unsetenv("GIMP_INTERACTIVE_EXPORT");
}

TEST_F(FramesSaveTest, TheFirstLayerFromTheTopThatIsNotRgbDecides)
{
    gint32 image = fake::new_image(1, 1, GIMP_GRAY);
    fake::add_layer(image, 1, 1, GIMP_GRAY_IMAGE);
    gint32 middle = fake::add_layer(image, 1, 1, GIMP_INDEXED_IMAGE);
    // The top layer is RGB and is also the drawable passed to the save, yet the export must be
    // given the indexed layer below it, not the argument and not the grey layer at the bottom.
    fake::add_layer(image, 1, 1, GIMP_RGB_IMAGE);
    // Cancelling ends the save right after the export call, which is all this test looks at.
    gimp().export_result = GIMP_EXPORT_CANCEL;
    Reply r = save(c16_format, image, path("x.c16"));
    EXPECT_EQ(r.status, GIMP_PDB_CANCEL);
    ASSERT_EQ(gimp().exports.size(), 1u);
    EXPECT_EQ(gimp().exports[0].drawable, middle);
}

TEST_F(FramesSaveTest, RgbImagesWithAlphaAreCopiedWithoutExport)
{
    gint32 image = rgb_image({{2, 2}}, GIMP_RGBA_IMAGE);
    ASSERT_EQ(save(s16_format, image, path("a.s16")).status, GIMP_PDB_SUCCESS);
    EXPECT_TRUE(gimp().exports.empty());
    EXPECT_EQ(gimp().images.size(), 1u);
    // The single deletion is the copy, so alpha alone does not send an image to the export step.
    EXPECT_EQ(gimp().deleted_images.size(), 1u);
}

TEST_F(FramesSaveTest, Type555ChangesNoByteButIsRemembered)
{
    std::vector<std::vector<uint8_t>> files;
    // There is no reset between rounds: each value has to replace the one stored before it. 12345
    // shows that the value is kept as given and not reduced to 0 or 1.
    for (gint32 type555 : {0, 1, 12345}) {
        SCOPED_TRACE(type555);
        gint32 image = rgb_image({{3, 2}, {1, 4}}, GIMP_RGBA_IMAGE);
        std::string file = path("t.c16");
        ASSERT_EQ(save(c16_format, image, file, GIMP_RUN_NONINTERACTIVE, type555).status,
                  GIMP_PDB_SUCCESS);
        files.push_back(read_bytes(file));
        // Starts at -1, which is none of the values tried, so a match proves that the data store
        // filled it in.
        gint32 stored = -1;
        ASSERT_TRUE(gimp_procedural_db_get_data("file_c16_save", &stored));
        EXPECT_EQ(stored, type555);
        /* A following interactive save finds it and keeps it. */
        ASSERT_EQ(save(c16_format, image, file, GIMP_RUN_INTERACTIVE).status, GIMP_PDB_SUCCESS);
        EXPECT_EQ(read_bytes(file), files.back());
        ASSERT_TRUE(gimp_procedural_db_get_data("file_c16_save", &stored));
        EXPECT_EQ(stored, type555);
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(files[0], files[2]);
}

TEST_F(FramesSaveTest, ImagesBeyondSixteenBitFieldsAreRefusedWithoutAFile)
{
    struct Case {
        const char *what;
        int layers, width, height;
        const char *reason;
    };
    // 65535 is the largest number a 16-bit field holds, so 65536 is the first width, height or
    // layer count that must be refused; written anyway, it would wrap to 0.
    static const Case cases[] = {
        {"too wide", 1, 65536, 1, "65536 x 1 pixels is too large"},
        {"too high", 1, 1, 65536, "1 x 65536 pixels is too large"},
        {"too many layers", 65536, 1, 1, "65536 layers"},
        {"no layer", 0, 1, 1, "no layer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        gint32 image = fake::new_image(1, 1);
        // No pixels are given, and the fake makes them only on first use, so even 65536 layers
        // cost little.
        for (int i = 0; i < c.layers; i++)
            fake::add_layer(image, c.width, c.height, GIMP_RGB_IMAGE);
        std::string file = path("big.c16");
        std::remove(file.c_str());
        // Called directly with -1 as the drawable, because the case without layers has no top
        // layer for the save helper to pick.
        Reply r = call(c16_format, "file_c16_save",
                       save_args(GIMP_RUN_NONINTERACTIVE, image, -1, file.c_str()));
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_FALSE(file_exists(file));
        EXPECT_EQ(gimp().images.size(), 1u);
        // A refused save must not store its settings for the next one.
        EXPECT_TRUE(gimp().data_store.empty());
    }
}

TEST_F(FramesSaveTest, TheWidestLayerThatFitsIsSaved)
{
    gint32 image = fake::new_image(1, 1);
    gint32 layer = fake::add_layer(image, 65535, 1, GIMP_RGB_IMAGE);
    // This refers to the layer's own bytes in the fake, so the edits below change the image that
    // is saved.
    std::vector<uint8_t> &px = fake::pixels(layer);
    std::fill(px.begin(), px.end(), 255);
    // One black pixel splits the row into a run of 40000 coloured pixels and one of 25534. The
    // checks below look at both sides of the gap and at the last pixel, where a miscounted run
    // would show.
    px[3 * 40000] = px[3 * 40000 + 1] = px[3 * 40000 + 2] = 0;
    std::string file = path("wide.c16");
    ASSERT_EQ(save(c16_format, image, file).status, GIMP_PDB_SUCCESS);
    std::vector<Frame> frames = read_frames(file, C16_FILE_C16);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].words.size(), 65535u);
    EXPECT_EQ(frames[0].words[39999], 0xFFFF);
    EXPECT_EQ(frames[0].words[40000], 0);
    EXPECT_EQ(frames[0].words[65534], 0xFFFF);
}

TEST_F(FramesSaveTest, AFailedWriteRepliesWithAPlainReason)
{
    gint32 image = rgb_image({{2, 2}}, GIMP_RGB_IMAGE);
    // The parent folders do not exist, so opening the file for writing fails whatever the image
    // holds.
    std::string file = path("no/such/folder/x.c16");
    Reply r = save(c16_format, image, file);
    EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.message, "Could not write the file: No such file or directory");
    EXPECT_EQ(gimp().images.size(), 1u);
    EXPECT_TRUE(gimp().data_store.empty());
}

TEST_F(FramesSaveTest, ProgressTextUsesTheBaseName)
{
    gint32 image = rgb_image({{1, 1}}, GIMP_RGB_IMAGE);
    // The part after the last backslash is the base name, as it is when loading.
    ASSERT_EQ(save(s16_format, image, path("C:\\art\\walk.s16")).status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(gimp().progress_texts, std::vector<std::string>{"Saving walk.s16, please wait..."});
}

TEST_F(FramesSaveTest, SavedSpritesLoadBackInTheirOrder)
{
    gint32 image = rgb_image({{10, 20}, {30, 5}, {7, 7}}, GIMP_RGBA_IMAGE);
    std::string file = path("round.c16");
    ASSERT_EQ(save(c16_format, image, file).status, GIMP_PDB_SUCCESS);
    Reply r = call(c16_format, "file_c16_load", load_args(file.c_str()));
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    const fake::Image &loaded = gimp().images.at(r.values[1].data.d_image);
    const fake::Image &saved = gimp().images.at(image);
    ASSERT_EQ(loaded.layers.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // The comparison can be exact because the reds are multiples of 8, the other colours are 0
        // and alpha is 255, so RGB565 loses nothing. The layers differ in both size and shade, so
        // a swapped order would fail.
        EXPECT_EQ(fake::pixels(loaded.layers[i]), fake::pixels(saved.layers[i]));
    }
}

} // namespace
