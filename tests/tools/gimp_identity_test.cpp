/* sprite-tool against the plug-ins running in the real GIMP: GIMP opens the
 * same PNGs and saves them through file-c16, file-s16 and file-blk, and
 * opens the same sprite files and saves their layers as PNG.  The tool's
 * files must be byte for byte GIMP's, and its PNGs must hold the same pixels.
 * The same session calls the plug-ins' thumbnail procedures. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <spng.h>

#include "reference_savers.h"
#include "tool_support.h"

namespace {

// The bytes keep the machine's own order: on a little-endian one 51200 (0xC800) becomes 0x00,
// 0xC8. Twelve 16-bit samples make 24 bytes.
std::vector<uint8_t> bytes_of(const std::vector<uint16_t> &words)
{
    std::vector<uint8_t> b(words.size() * 2);
    memcpy(b.data(), words.data(), b.size());
    return b;
}

/* One GIMP session for the whole suite: starting GIMP takes seconds. */
struct Session {
    ScratchDir dir;
    // The result of the batch run. A step of the script that failed shows up as a missing file,
    // and the tests then print err from here to tell why.
    RunResult gimp{};
    bool ran = false;

    std::string at(const std::string &name) const { return dir / name; }

    // A Scheme expression for the loaded image: GIMP's procedures answer with a list, and car
    // takes the image out of it. The path goes between the quotes as it is, so it must hold no
    // quote or backslash.
    static std::string load(const std::string &path)
    {
        return "(car (gimp-file-load RUN-NONINTERACTIVE \"" + path + "\" \"" + path + "\"))";
    }

    std::string save_as(const std::string &png, const std::string &out) const
    {
        // The last three characters choose the procedure: gimp_rgb.blk gives blk and so
        // file-blk-save. The output name must therefore end in the kind.
        std::string kind = out.substr(out.size() - 3);
        // The image is deleted at the end of its own let*, so the images of one long session do
        // not pile up in memory.
        return "(let* ((img " + load(at(png)) + ")) (file-" + kind +
               "-save RUN-NONINTERACTIVE img (car (gimp-image-get-active-drawable img)) \"" +
               at(out) + "\" \"" + at(out) + "\" 0) (gimp-image-delete img))\n";
    }

    /* the PNGs as layers of one image, the first at the bottom */
    std::string save_layers_as(const std::vector<std::string> &pngs, const std::string &out) const
    {
        // The first PNG is opened as the image itself and becomes its bottom layer, so the list
        // must not be empty.
        std::string s = "(let* ((img " + load(at(pngs[0])) + "))";
        // Parent 0 means no layer group, and position -1 means above the active layer. An inserted
        // layer becomes the active one, so the next lands on top of it and the layers stack in the
        // order of the list.
        for (size_t i = 1; i < pngs.size(); i++)
            s += " (gimp-image-insert-layer img (car (gimp-file-load-layer RUN-NONINTERACTIVE"
                 " img \"" + at(pngs[i]) + "\")) 0 -1)";
        std::string kind = out.substr(out.size() - 3);
        return s + " (file-" + kind + "-save RUN-NONINTERACTIVE img"
                   " (car (gimp-image-get-active-drawable img)) \"" + at(out) + "\" \"" + at(out) +
               "\" 0) (gimp-image-delete img))\n";
    }

    /* every layer of the opened file as gimp_<stem>_<frame>.png */
    std::string open_and_export(const std::string &file, const std::string &stem) const
    {
        // GIMP lists layers from the top down while frame 0 is the bottom layer, so the loop reads
        // the vector from its end: with 3 layers, i = 0 takes entry 2 and writes it with the
        // number 0. The numbers then agree with the tool's frame numbers. A background has one
        // layer and still gets the number 0.
        return "(let* ((img " + load(at(file)) +
               ") (layers (cadr (gimp-image-get-layers img))) (n (vector-length layers)))"
               " (let loop ((i 0)) (if (< i n) (begin (file-png-save-defaults RUN-NONINTERACTIVE"
               " img (vector-ref layers (- n 1 i)) (string-append \"" +
               at("gimp_" + stem + "_") + "\" (number->string i) \".png\") \"x.png\")"
               " (loop (+ i 1))))) (gimp-image-delete img))\n";
    }

    /* the thumbnail procedure's image as thumb_<stem>_<w>_<h>_<type>_<layers>.png */
    std::string thumbnail(const std::string &file, const std::string &stem, int size) const
    {
        std::string kind = file.substr(file.size() - 3);
        // Scheme for the n-th value of the procedure's answer r, counted from 0, as text: nth(2)
        // gives (number->string (car (cdr (cdr r)))). Value 0 is the image, so the file name uses
        // 1 to 4.
        auto nth = [](int n) {
            std::string s = "r";
            for (int i = 0; i < n; i++)
                s = "(cdr " + s + ")";
            return "(number->string (car " + s + "))";
        };
        // The returned values go into the file name because the script has no other way to hand
        // them to the tests. A wrong width, height, type or layer count gives another name, and
        // the test that opens the expected name fails.
        return "(let* ((r (file-" + kind + "-thumb \"" + at(file) + "\" " +
               std::to_string(size) + ")) (img (car r)))"
               " (file-png-save-defaults RUN-NONINTERACTIVE img"
               " (car (gimp-image-get-active-drawable img)) (string-append \"" +
               at("thumb_" + stem + "_") + "\" " + nth(1) + " \"_\" " + nth(2) + " \"_\" " +
               nth(3) + " \"_\" " + nth(4) + " \".png\") \"x.png\") (gimp-image-delete img))\n";
    }

    // Makes all inputs and runs GIMP twice: once to create a profile, once for the whole script.
    // The tests then only read what lies in dir.
    void start()
    {
        if (ran)
            return;
        // Set before the work, not after it: if a file operation below throws, the next test does
        // not start the whole setup again but fails on the files that are missing.
        ran = true;
        std::string profile = at("profile");
        // Points GIMP at a profile inside the scratch directory, so the user's own settings, such
        // as another background colour, cannot change the results, and the user's profile stays
        // untouched.
        std::vector<std::string> env = {"GIMP2_DIRECTORY=" + profile};
        // No interface, an instance of its own even if GIMP is already running, and no fonts,
        // brushes or patterns, which shortens the start.
        std::vector<std::string> console = {GIMP_CONSOLE_PATH, "-i", "-n", "-f", "-d"};

        /* a profile made by GIMP itself, then the plug-ins put into it */
        std::vector<std::string> first = console;
        first.insert(first.end(), {"-b", "(gimp-quit 0)"});
        run_program(first, dir.path, env);
        for (const char *plugin : {PLUGIN_C16, PLUGIN_S16, PLUGIN_BLK}) {
            std::string name = std::filesystem::path(plugin).filename();
            // GIMP 2.10 looks for a plug-in in a directory with the same name as the executable,
            // hence the name twice in the path. GIMP queries plug-ins while it starts, so they
            // must be in place before the second run.
            std::filesystem::create_directories(profile + "/plug-ins/" + name);
            std::filesystem::copy_file(plugin, profile + "/plug-ins/" + name + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        }

        png_save_rgba(at("rgba.png"), test_picture(37, 23, 1));
        png_save_rgba(at("f1.png"), test_picture(10, 20, 2));
        png_save_rgba(at("f2.png"), test_picture(30, 5, 3));
        // Loses every fourth byte, the alpha, below: 240000 bytes become 180000. GIMP then opens
        // rgb.png as an image without an alpha channel, the case that needs no flattening for a
        // background.
        Rgba opaque = test_picture(300, 200, 4);
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < opaque.pixels.size(); i++)
            if (i % 4 != 3)
                rgb.push_back(opaque.pixels[i]);
        png_save_raw(at("rgb.png"), 300, 200, SPNG_COLOR_TYPE_TRUECOLOR, 8, rgb);
        // 129 is one more than the 128 pixels of a background tile, so the blk file needs a second
        // column of tiles that is mostly padding. 7 and 251 share no factor, so the greys run
        // through 251 values before they repeat, and neighbouring rows differ.
        std::vector<uint8_t> grey(129 * 128);
        for (size_t i = 0; i < grey.size(); i++)
            grey[i] = (uint8_t)(i * 7 % 251);
        png_save_raw(at("grey.png"), 129, 128, SPNG_COLOR_TYPE_GRAYSCALE, 8, grey);
        // The last list holds the alpha of each palette entry: entry 1 is fully clear and entry 2
        // half clear, and both rows use all four entries.
        png_save_raw(at("pal.png"), 4, 2, SPNG_COLOR_TYPE_INDEXED, 8, {0, 1, 2, 3, 3, 2, 1, 0},
                     {250, 0, 0, 0, 250, 0, 0, 0, 250, 5, 2, 5}, {255, 0, 128, 255});
        /* indices 2 and 3 lie past the palette of 2 */
        png_save_raw(at("palx.png"), 4, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 1, 2, 3},
                     {250, 0, 0, 0, 250, 0});
        /* every alpha over several colours, for the flatten of a background */
        Rgba alphas{256, 6, std::vector<uint8_t>(256 * 6 * 4)};
        // Alpha is the column, 0 to 255, and the row chooses the colour. Red ends at 250 and green
        // at 55 without wrapping; blue wraps, so that column 37 holds 259 - 256 = 3.
        for (uint32_t y = 0; y < 6; y++)
            for (uint32_t x = 0; x < 256; x++) {
                uint8_t *px = &alphas.pixels[(y * 256 + x) * 4];
                px[0] = (uint8_t)(y * 50);
                px[1] = (uint8_t)(255 - y * 40);
                px[2] = (uint8_t)(x * 7);
                px[3] = (uint8_t)x;
            }
        png_save_rgba(at("alphas.png"), alphas);
        // 16-bit samples that test the rounding to 8 bits, where the divisor is 257: 33023 is
        // 128.49 and goes to 128, and the last alpha, 1, goes to 0.
        png_save_raw(at("deep.png"), 3, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16,
                     bytes_of({51200, 51200, 51200, 65535, 0, 32896, 33023, 65535, 2056, 0, 0, 1}));

        // The files GIMP opens come from the reference savers and not from the tool, so a mistake
        // of the tool's writer cannot hide one of its reader. The frames differ in size on
        // purpose: the widest is 30 and the tallest 20, and those are the image size the thumbnail
        // test expects.
        reference_save_frames(at("walk.c16"), C16_FILE_C16,
                              {test_picture(10, 20, 5), test_picture(30, 5, 6),
                               test_picture(7, 7, 7)});
        reference_save_frames(at("walk.s16"), C16_FILE_S16,
                              {test_picture(1, 9, 8), test_picture(40, 3, 9)});
        reference_save_background(at("room.blk"), test_picture(300, 200, 10));
        // Words in 5-5-5: 0x7C00, 0x03E0 and 0x001F are full red, green and blue. The word 0 is
        // transparent, while 0x8000 has no colour bits either but is not 0 and stays opaque. Two
        // rows of four words make a 4 x 2 frame.
        write_words_file(at("old.s16"), C16_FILE_S16, 0,
                         {{{0x7C00, 0x03E0, 0x001F, 0x8000}, {0, 0x7FFF, 0x4210, 0x0421}}});
        write_words_file(at("old.c16"), C16_FILE_C16, 2, {{{0x7C00, 0, 0x8000}}, {{0x03E0}}});

        // One begin around all steps, so they run in order in a single batch command. A Scheme
        // error abandons the rest of it, and the files of later steps are then missing too: the
        // first one missing is the step to look at.
        std::string script = "(begin\n";
        for (const char *png : {"rgba", "rgb", "grey", "pal", "palx", "deep"})
            for (const char *ext : {".c16", ".s16"})
                script += save_as(std::string(png) + ".png", std::string("gimp_") + png + ext);
        script += save_as("rgb.png", "gimp_rgb.blk");
        script += save_as("grey.png", "gimp_grey.blk");
        script += save_as("rgba.png", "gimp_rgba.blk");
        script += save_as("alphas.png", "gimp_alphas.blk");
        script += save_layers_as({"f1.png", "f2.png", "rgba.png"}, "gimp_layers.c16");
        script += save_layers_as({"f1.png", "f2.png", "rgba.png"}, "gimp_layers.s16");
        script += open_and_export("walk.c16", "walk");
        script += open_and_export("walk.s16", "walks");
        script += open_and_export("room.blk", "room");
        script += open_and_export("old.s16", "olds");
        script += open_and_export("old.c16", "oldc");
        // The output has its own name, so that old.s16 stays 5-5-5 for the thumbnail step below
        // and for the tool's runs in the tests.
        script += "(let* ((img " + load(at("old.s16")) + ")) (file-s16-save RUN-NONINTERACTIVE"
                  " img (car (gimp-image-get-active-drawable img)) \"" +
                  at("gimp_old.s16") + "\" \"x\" 0) (gimp-image-delete img))\n";
        script += thumbnail("walk.c16", "walk", 128);
        script += thumbnail("walk.s16", "walks", 128);
        script += thumbnail("room.blk", "room", 128);
        script += thumbnail("old.s16", "olds", 128);
        script += ")";
        std::vector<std::string> batch = console;
        // Without the second command GIMP would stay running after the script, and run_program
        // would wait for it.
        batch.insert(batch.end(), {"-b", script, "-b", "(gimp-quit 0)"});
        gimp = run_program(batch, dir.path, env);
    }
};

// The object is made by the first test that asks, and later calls find ran set. Each test calls
// this itself, so any one of them can run alone or in another order.
Session &session()
{
    static Session s;
    s.start();
    return s;
}

} // namespace

TEST(Gimp, SavedFilesAreTheToolsByteForByte)
{
    Session &s = session();
    static const struct {
        std::vector<std::string> pngs;
        // The name without its prefix: rgb.blk stands for gimp_rgb.blk, made by the script, and
        // tool_rgb.blk, made here. A new case needs a matching step in start().
        const char *out;
    } cases[] = {
        {{"rgba.png"}, "rgba.c16"}, {{"rgba.png"}, "rgba.s16"}, {{"rgb.png"}, "rgb.c16"},
        {{"rgb.png"}, "rgb.s16"},   {{"grey.png"}, "grey.c16"}, {{"grey.png"}, "grey.s16"},
        {{"pal.png"}, "pal.c16"},   {{"pal.png"}, "pal.s16"},   {{"deep.png"}, "deep.c16"},
        {{"deep.png"}, "deep.s16"}, {{"rgb.png"}, "rgb.blk"},   {{"grey.png"}, "grey.blk"},
        {{"palx.png"}, "palx.c16"}, {{"palx.png"}, "palx.s16"},
        /* RGBA flattened onto GIMP's default background, white */
        {{"rgba.png"}, "rgba.blk"}, {{"alphas.png"}, "alphas.blk"},
        {{"f1.png", "f2.png", "rgba.png"}, "layers.c16"},
        {{"f1.png", "f2.png", "rgba.png"}, "layers.s16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        std::string gimp_file = s.at(std::string("gimp_") + c.out);
        ASSERT_TRUE(file_exists(gimp_file)) << "GIMP saved nothing:\n" << s.gimp.err;
        std::vector<std::string> args = {"import", "-qf", "-o", std::string("tool_") + c.out};
        // The PNGs follow in the same order as the layers, bottom first, so frame numbers agree on
        // both sides.
        args.insert(args.end(), c.pngs.begin(), c.pngs.end());
        RunResult r = run_tool(args, s.dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_bytes(gimp_file) == read_bytes(s.at(std::string("tool_") + c.out)))
            << "files differ";
    }
}

TEST(Gimp, OpenedFilesShowTheToolsPixels)
{
    Session &s = session();
    static const struct {
        const char *file, *gimp_stem;
        size_t frames; /* 0: a background, one PNG without a frame number */
    } cases[] = {{"walk.c16", "walk", 3}, {"walk.s16", "walks", 2}, {"room.blk", "room", 0},
                 {"old.s16", "olds", 1},   {"old.c16", "oldc", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // walk.c16 and walk.s16 both export to walk_0.png and so on, so each file gets a directory
        // named after its GIMP stem, which is unique.
        std::string out = std::string("x_") + c.gimp_stem;
        std::filesystem::create_directories(s.at(out));
        RunResult r = run_tool({"export", "-o", out, c.file}, s.dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string stem = std::string(c.file).substr(0, strlen(c.file) - 4);
        // A background has frames 0 but still needs one pass. In it GIMP's picture is
        // gimp_room_0.png, while the tool's is x_room/room.png.
        for (size_t i = 0; i < std::max<size_t>(c.frames, 1); i++) {
            SCOPED_TRACE(i);
            std::string n = "_" + std::to_string(i) + ".png";
            std::string tool_png = out + "/" + stem + (c.frames == 0 ? ".png" : n);
            int ct = 0;
            Rgba want = png_load(s.at("gimp_" + std::string(c.gimp_stem) + n), &ct);
            ASSERT_GT(want.width, 0u) << "GIMP saved nothing:\n" << s.gimp.err;
            Rgba got = png_load(s.at(tool_png), &ct);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            /* the colour of a fully transparent pixel is nobody's business */
            size_t differing = 0;
            for (size_t p = 0; p < got.pixels.size(); p += 4) {
                bool both_clear = got.pixels[p + 3] == 0 && want.pixels[p + 3] == 0;
                if (!both_clear && memcmp(&got.pixels[p], &want.pixels[p], 4) != 0)
                    differing++;
            }
            EXPECT_EQ(differing, 0u);
        }
    }
}

/* A 5-5-5 file opened in GIMP and saved again is the file the tool converts
 * it to. */
TEST(Gimp, FiveFiveFiveFilesAreSavedAsTheToolConvertsThem)
{
    Session &s = session();
    ASSERT_TRUE(file_exists(s.at("gimp_old.s16"))) << s.gimp.err;
    // The converted file keeps the name old.s16, so it needs a directory other than that of its
    // source.
    std::filesystem::create_directories(s.at("conv"));
    RunResult r = run_tool({"convert", "--to", "s16", "-o", "conv", "old.s16"}, s.dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_bytes(s.at("gimp_old.s16")) == read_bytes(s.at("conv/old.s16")));
}

/* The Open dialog's previews: a sprite's first frame, a background averaged
 * down to the size asked for; both with the full size, type and layers. */
TEST(Gimp, ThumbnailProceduresAnswer)
{
    Session &s = session();
    static const struct {
        // The preview's name carries the expected answer: 40_9_1_2 is a width of 40 from one
        // frame, a height of 9 from the other, type 1 for RGB with alpha, and 2 layers. The
        // picture itself is just frame 0.
        const char *png, *tool_png;
    } cases[] = {
        {"thumb_walk_30_20_1_3.png", "x_walk/walk_0.png"},
        {"thumb_walks_40_9_1_2.png", "x_walks/walk_0.png"},
        {"thumb_olds_4_2_1_1.png", "x_olds/old_0.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.png);
        int ct = 0;
        Rgba got = png_load(s.at(c.png), &ct);
        ASSERT_GT(got.width, 0u) << "no such preview; GIMP said:\n" << s.gimp.err;
        std::string dir = std::string(c.tool_png).substr(0, std::string(c.tool_png).find('/'));
        std::filesystem::create_directories(s.at(dir));
        std::string file = dir == "x_walk" ? "walk.c16" : dir == "x_walks" ? "walk.s16" : "old.s16";
        // Exported again here, since this test may run without the one that fills the same
        // directories, or after it.
        ASSERT_EQ(run_tool({"export", "-f", "-o", dir, file}, s.dir.path).status, 0);
        Rgba want = png_load(s.at(c.tool_png), &ct);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        for (size_t p = 0; p < got.pixels.size(); p += 4) {
            if (got.pixels[p + 3] == 0 && want.pixels[p + 3] == 0)
                continue;
            ASSERT_EQ(memcmp(&got.pixels[p], &want.pixels[p], 4), 0) << "pixel " << p / 4;
        }
    }

    /* 384 x 256, RGB, one layer; at most 128 pixels on the longer side */
    int ct = 0;
    Rgba got = png_load(s.at("thumb_room_384_256_0_1.png"), &ct);
    ASSERT_EQ(got.width, 128u) << s.gimp.err;
    // 384 shrinks to 128, a third, and 256 * 128 / 384 is 85.3, cut to 85.
    ASSERT_EQ(got.height, 85u);
    Rgba full = reference_load_background(s.at("room.blk"));
    /* each preview pixel the rounded mean of the pixels that fall into it */
    std::vector<uint64_t> sums(128 * 85 * 3), counts(128 * 85);
    for (uint32_t y = 0; y < 256; y++)
        for (uint32_t x = 0; x < 384; x++) {
            // Maps a source pixel to its preview pixel by whole-number division. Columns go in
            // threes. Rows do not divide evenly: row 0 gets the four rows 0 to 3, the other 84 get
            // three. So a count is 12 in the top row and 9 elsewhere, never 0, which the division
            // below relies on.
            size_t at = (size_t)(y * 85 / 256) * 128 + x * 128 / 384;
            for (int k = 0; k < 3; k++)
                sums[at * 3 + k] += full.pixels[((size_t)y * 384 + x) * 4 + k];
            counts[at]++;
        }
    size_t differing = 0;
    for (size_t at = 0; at < counts.size(); at++)
        for (int k = 0; k < 3; k++)
            if (got.pixels[at * 4 + k] != (sums[at * 3 + k] + counts[at] / 2) / counts[at])
                differing++;
    EXPECT_EQ(differing, 0u);
}
