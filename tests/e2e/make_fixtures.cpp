// Writes the files the GIMP end-to-end tests read, field by field and without
// the sprite library, so a fault in the library cannot hide in its own
// fixtures:
//
//   fixtures/   sprite and background files to open (good and damaged)
//   expected/   what GIMP must show (raw layer pixels, reports) or save
//   cases/      the same cases as Script-Fu data, read by the test scripts
//   *.txt       lists the test scripts walk through
//
// Usage: make_fixtures <output folder>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

std::string root;

void put16(Bytes &b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(Bytes &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void write_file(const std::string &name, const void *data, size_t size)
{
    std::string path = root + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    // An empty file has no data to pass: fwrite's pointer must not be null.
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void write_file(const std::string &name, const Bytes &b) { write_file(name, b.data(), b.size()); }
void write_text(const std::string &name, const std::string &s)
{
    write_file(name, s.data(), s.size());
}

// 5-6-5, each channel cut to its top bits.
uint16_t word_of(int r, int g, int b)
{
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

struct Frame {
    int w, h;
    Words px;  // 0 = transparent
};

// ---- File layouts ----------------------------------------------------------

Bytes c16_line(const Frame &f, int y)
{
    Bytes b;
    int x = 0;
    while (x < f.w) {
        bool colour = f.px[y * f.w + x] != 0;
        int end = x;
        while (end < f.w && (f.px[y * f.w + end] != 0) == colour)
            end++;
        put16(b, static_cast<unsigned>(((end - x) << 1) | (colour ? 1 : 0)));
        if (colour)
            for (int i = x; i < end; i++)
                put16(b, f.px[y * f.w + i]);
        x = end;
    }
    put16(b, 0);
    return b;
}

Bytes c16_file(const std::vector<Frame> &frames, uint32_t flags = 3)
{
    Bytes out;
    put32(out, flags);
    put16(out, static_cast<unsigned>(frames.size()));
    uint32_t pos = 6;
    for (const Frame &f : frames)
        pos += 4 + 4 * f.h;
    Bytes data;
    for (const Frame &f : frames) {
        std::vector<uint32_t> offsets;
        for (int y = 0; y < f.h; y++) {
            offsets.push_back(pos + static_cast<uint32_t>(data.size()));
            Bytes line = c16_line(f, y);
            data.insert(data.end(), line.begin(), line.end());
        }
        put16(data, 0);
        put32(out, offsets[0]);
        put16(out, f.w);
        put16(out, f.h);
        for (int y = 1; y < f.h; y++)
            put32(out, offsets[y]);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes s16_file(const std::vector<Frame> &frames, uint32_t flags = 1)
{
    Bytes out;
    put32(out, flags);
    put16(out, static_cast<unsigned>(frames.size()));
    uint32_t pos = 6 + 8 * static_cast<uint32_t>(frames.size());
    for (const Frame &f : frames) {
        put32(out, pos);
        put16(out, f.w);
        put16(out, f.h);
        pos += 2 * f.w * f.h;
    }
    for (const Frame &f : frames)
        for (uint16_t w : f.px)
            put16(out, w);
    return out;
}

// A picture of 128 * across by 128 * down words, stored column by column of
// tiles; offsets count from the byte after the flags word.
Bytes blk_file(const Frame &pic, int across, int down, int count = -1)
{
    if (count < 0)
        count = across * down;
    Bytes out;
    put32(out, 1);
    put16(out, across);
    put16(out, down);
    put16(out, count);
    uint32_t pos = 6 + 8 * static_cast<uint32_t>(count);
    for (int i = 0; i < count; i++) {
        put32(out, pos);
        put16(out, 128);
        put16(out, 128);
        pos += 2 * 128 * 128;
    }
    for (int i = 0; i < count; i++) {
        int tx = i / down, ty = i % down;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                put16(out, pic.px[(ty * 128 + y) * pic.w + tx * 128 + x]);
    }
    return out;
}

// ---- What GIMP shows -------------------------------------------------------

void rgb_of(uint16_t w, uint8_t *p)
{
    p[0] = static_cast<uint8_t>((w >> 8) & 0xF8);
    p[1] = static_cast<uint8_t>((w >> 3) & 0xFC);
    p[2] = static_cast<uint8_t>((w & 0x1F) << 3);
}

// Every frame opened, side by side from the left in the order opened, on a
// transparent sheet: what the load test exports in one go.
struct Sheet {
    int w = 0, h = 0;
    std::vector<std::pair<int, Frame>> frames;  // x, frame (RGB ones opaque)
    std::vector<bool> opaque;
};
Sheet sheet;

void sheet_add(const Frame &f, bool background)
{
    sheet.frames.push_back({sheet.w, f});
    sheet.opaque.push_back(background);
    sheet.w += f.w;
    sheet.h = std::max(sheet.h, f.h);
}

Bytes sheet_raw()
{
    Bytes b(static_cast<size_t>(sheet.w) * sheet.h * 4, 0);
    for (size_t i = 0; i < sheet.frames.size(); i++) {
        const Frame &f = sheet.frames[i].second;
        for (int y = 0; y < f.h; y++)
            for (int x = 0; x < f.w; x++) {
                uint16_t w = f.px[y * f.w + x];
                uint8_t *p = &b[(static_cast<size_t>(y) * sheet.w + sheet.frames[i].first + x) * 4];
                if (w != 0 || sheet.opaque[i]) {
                    rgb_of(w, p);
                    p[3] = 255;
                }
            }
    }
    return b;
}

// ---- Sprites and backgrounds to open ---------------------------------------

// Frames with transparent runs at the start, middle and end of lines, lines
// all transparent and lines all coloured; every coloured word is non-zero.
Frame pattern_frame(int w, int h, int seed)
{
    Frame f{w, h, Words(static_cast<size_t>(w * h))};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool clear = (y % 5 == 1) || (y % 5 == 3 && (x < 2 || x >= w - 2)) ||
                         (y % 5 == 4 && (x + y + seed) % 3 == 0);
            uint16_t word = static_cast<uint16_t>((x * 2113 + y * 577 + seed * 7919) & 0xFFFF);
            f.px[y * w + x] = clear ? 0 : (word == 0 ? 0x0841 : word);
        }
    return f;
}

Frame pattern_picture(int w, int h, int seed)
{
    Frame f{w, h, Words(static_cast<size_t>(w * h))};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint16_t word = static_cast<uint16_t>((x * 131 + y * 257 + seed * 4099 + 1) & 0xFFFF);
            f.px[y * w + x] = (x % 37 == 5 || y % 41 == 7) ? 0 : word;
        }
    return f;
}

struct LoadCase {
    std::string tag, loader, file;  // file under fixtures/
    std::vector<std::string> names;  // layer names, frame 0 first
    std::vector<Frame> frames;
    bool background;
};

std::string load_cases_scm, load_report, roundtrip_scm, roundtrip_files;

void add_load(const LoadCase &c, const Bytes &file, bool roundtrip)
{
    write_file("fixtures/" + c.file, file);
    int iw = 0, ih = 0;
    for (const Frame &f : c.frames) {
        iw = std::max(iw, f.w);
        ih = std::max(ih, f.h);
    }
    char line[512];
    std::snprintf(line, sizeof line, "image %s %d %d %zu\n", c.tag.c_str(), iw, ih,
                  c.frames.size());
    load_report += line;
    for (size_t k = c.frames.size(); k-- > 0;) {  // GIMP lists the top layer first
        // Mode 28 is 2.10's Normal, as GIMP's own loaders make it.
        std::snprintf(line, sizeof line, "layer %s %s %d %d 0 0 %d mode 28 opacity 100 visible 1\n",
                      c.tag.c_str(), c.names[k].c_str(), c.frames[k].w, c.frames[k].h,
                      c.background ? 0 : 1);
        load_report += line;
    }
    load_report += "filename " + c.tag + " kept\n";
    for (const Frame &f : c.frames)
        sheet_add(f, c.background);
    std::string scm_file = c.file;
    // Scheme strings: the backslash needs its escape.
    for (size_t p = 0; (p = scm_file.find('\\', p)) != std::string::npos; p += 2)
        scm_file.insert(p, "\\");
    load_cases_scm += "  (list \"" + c.tag + "\" " + c.loader + " \"" + scm_file + "\")\n";
    if (roundtrip) {
        std::string saver = c.loader.substr(0, c.loader.size() - 4) + "save";
        std::string ext = c.file.substr(c.file.rfind('.'));
        roundtrip_scm += "  (list \"" + c.tag + "\" " + c.loader + " " + saver + " \"" +
                         scm_file + "\" \"" + c.tag + ext + "\")\n";
        roundtrip_files += "fixtures/" + c.file + " out/" + c.tag + ext + "\n";
        roundtrip_files += "fixtures/" + c.file + " out/byname-" + c.tag + ext + "\n";
    }
}

std::vector<std::string> names(const std::string &stem, size_t n)
{
    std::vector<std::string> v;
    for (size_t i = 0; i < n; i++)
        v.push_back(stem + "_" + std::to_string(i));
    return v;
}

// The 3 x 2 frame of the worked example: one transparent pixel, p, q; then a
// transparent line.
const uint16_t P = 0xF800, Q = 0x07E0;
Frame example3x2() { return Frame{3, 2, {0, P, Q, 0, 0, 0}}; }
Frame example2x1() { return Frame{2, 1, {0xF800, 0}}; }

std::vector<Frame> walk_frames()
{
    return {pattern_frame(10, 20, 1), pattern_frame(30, 5, 2), pattern_frame(7, 7, 3)};
}

void make_loads()
{
    Bytes ex_c16 = c16_file({example3x2()});
    if (ex_c16.size() != 34) {
        std::fprintf(stderr, "worked example C16 is %zu bytes, not 34\n", ex_c16.size());
        std::exit(1);
    }
    add_load({"example_c16", "file-c16-load", "example.c16", {"example_0"}, {example3x2()}, false},
             ex_c16, true);
    Bytes ex_s16 = s16_file({example2x1()});
    if (ex_s16.size() != 18) {
        std::fprintf(stderr, "worked example S16 is %zu bytes, not 18\n", ex_s16.size());
        std::exit(1);
    }
    add_load({"example_s16", "file-s16-load", "example.s16", {"example_0"}, {example2x1()}, false},
             ex_s16, true);

    std::vector<Frame> walk = walk_frames();
    add_load({"walk_c16", "file-c16-load", "walk.left.c16", names("walk.left", 3), walk, false},
             c16_file(walk), true);
    add_load({"walk_s16", "file-s16-load", "walk.s16", names("walk", 3), walk, false},
             s16_file(walk), true);
    // Extensions match whatever their case.
    add_load({"upper_s16", "file-s16-load", "WALK.S16", names("WALK", 3), walk, false},
             s16_file(walk), true);
    // 5-5-5 words open in their true colours: as the 5-6-5 words of the same
    // colours (a black word with only bit 15 set stays opaque, as 0x0020).
    std::vector<Frame> walk_565 = walk;
    for (Frame &f : walk_565)
        for (uint16_t &w : f.px) {
            uint16_t c = (uint16_t)(((w >> 10) & 0x1F) << 11 | ((w >> 5) & 0x1F) << 6 |
                                    (w & 0x1F));
            w = c == 0 && w != 0 ? 0x0020 : c;
        }
    add_load({"flags2_c16", "file-c16-load", "flags2.c16", names("flags2", 3), walk_565, false},
             c16_file(walk, 2), false);
    add_load({"flags0_s16", "file-s16-load", "flags0.s16", names("flags0", 3), walk_565, false},
             s16_file(walk, 0), false);

    std::vector<Frame> many;
    for (int i = 0; i < 11; i++)
        many.push_back(pattern_frame(1 + i % 4, 1 + i % 3, 10 + i));
    add_load({"many_c16", "file-c16-load", "many.c16", names("many", 11), many, false},
             c16_file(many), true);
    // Only the last extension goes; a name that is all extension leaves "".
    add_load({"dot_c16", "file-c16-load", ".c16", names("", 1), {example3x2()}, false},
             ex_c16, false);
    // Both '/' and '\' end the directory part of a name.
    add_load({"backslash_s16", "file-s16-load", "back\\slash.s16", names("slash", 1),
              {example2x1()}, false},
             ex_s16, false);

    Frame two = pattern_picture(256, 128, 1);
    Bytes ex_blk = blk_file(two, 2, 1);
    if (ex_blk.size() != 65562) {
        std::fprintf(stderr, "worked example BLK is %zu bytes, not 65562\n", ex_blk.size());
        std::exit(1);
    }
    add_load({"example_blk", "file-blk-load", "example.blk", {"Background"}, {two}, true}, ex_blk,
             true);
    Frame grid = pattern_picture(384, 256, 2);
    add_load({"grid_blk", "file-blk-load", "grid.blk", {"Background"}, {grid}, true},
             blk_file(grid, 3, 2), true);
}

// ---- Damaged files ---------------------------------------------------------

std::string damaged_scm, damaged_list, damaged_report;

// The reasons GIMP shows, after "Could not open '<the file's path>': ".
const char TRUNCATED[] = "the file ends before its data is complete (it is truncated or damaged)";
const char EMPTY[] = "the file is empty";
const char C16_DAMAGED[] = "the file is not a valid C16 file (its data is damaged)";
const char BLK_DAMAGED[] = "the file is not a valid BLK file (its data is damaged)";
const char ROWS_NOT_C16[] = "the file is not a C16 file (its flags word is 1, as in S16 and BLK files)";
const char RUNS_NOT_S16[] = "the file is not an S16 file (its flags word is 3, as in C16 files)";

void add_damaged(const std::string &tag, const std::string &loader, const std::string &file,
                 const Bytes *bytes, const std::string &reason)
{
    if (bytes != nullptr)
        write_file("fixtures/" + file, *bytes);
    damaged_scm += "  (list \"" + tag + "\" " + loader + " \"" + file + "\")\n";
    // The script puts the fixtures' folder in for @FIXTURES@.
    std::string message = "Could not open '@FIXTURES@/" + file + "'" +
                          (reason.compare(0, 5, " for ") == 0 ? reason : ": " + reason);
    damaged_list += tag + "|" + loader + "|" + message + "\n";
    damaged_report += "refused " + tag + "\nthen " + tag + " 1\n";
}

Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

void make_damaged()
{
    std::vector<Frame> walk = walk_frames();
    Bytes walk_c16 = c16_file(walk);
    Bytes ex_c16 = c16_file({example3x2()});
    Bytes walk_s16 = s16_file(walk);

    Bytes b = cut(walk_c16, walk_c16.size() / 2);
    add_damaged("c16_cut_in_data", "file-c16-load", "cut.c16", &b, TRUNCATED);
    b = cut(ex_c16, ex_c16.size() - 2);  // the image's control word is missing
    add_damaged("c16_no_end", "file-c16-load", "noend.c16", &b, TRUNCATED);
    b = cut(ex_c16, 4);
    add_damaged("c16_preamble", "file-c16-load", "preamble.c16", &b, TRUNCATED);
    b = ex_c16;
    b[18] = b[19] = 0;  // line 0 starts with a 0 where a run tag belongs
    add_damaged("c16_zero_tag", "file-c16-load", "zerotag.c16", &b, C16_DAMAGED);
    b = ex_c16;
    b[4] = b[5] = 0;  // count 0
    add_damaged("c16_no_frames", "file-c16-load", "noframes.c16", &b, C16_DAMAGED);
    add_damaged("c16_as_s16", "file-s16-load", "example.c16", nullptr, RUNS_NOT_S16);
    add_damaged("s16_as_c16", "file-c16-load", "example.s16", nullptr, ROWS_NOT_C16);
    b = cut(walk_s16, walk_s16.size() - 1);
    add_damaged("s16_cut_row", "file-s16-load", "cut.s16", &b, TRUNCATED);
    b = Bytes();
    add_damaged("s16_empty", "file-s16-load", "empty.s16", &b, EMPTY);
    Frame two = pattern_picture(256, 128, 1);
    b = blk_file(two, 2, 1, 1);
    add_damaged("blk_missing_tile", "file-blk-load", "onetile.blk", &b,
                "the background holds 1 tile, but its grid of 2 x 1 needs 2");
    b = blk_file(two, 2, 1);
    b[6] = b[7] = 0;  // 0 tiles down
    add_damaged("blk_zero_height", "file-blk-load", "flat.blk", &b, BLK_DAMAGED);
    b = cut(blk_file(two, 2, 1), 65562 - 100);
    add_damaged("blk_cut", "file-blk-load", "cut.blk", &b, TRUNCATED);
    add_damaged("blk_as_c16", "file-c16-load", "example.blk", nullptr, ROWS_NOT_C16);
    add_damaged("c16_absent", "file-c16-load", "absent.c16", nullptr,
                " for reading: No such file or directory");
}

// ---- Images built in GIMP and saved ----------------------------------------

struct Rect {
    int x, y, w, h, r, g, b, a;
};

struct LayerPlan {
    std::string kind;  // rgb, rgba, gray, graya, group
    int w, h, ox, oy;
    bool visible;
    std::vector<Rect> rects;
    std::vector<LayerPlan> children;  // groups: bottom first, offsets in the image
};

struct Save {
    std::string proc;  // file-c16-save, ...
    int run_mode;
    int drawable;  // index into the top-level layers, bottom first
    std::string out, expected;
};

struct SaveCase {
    std::string tag, base;  // rgb, gray, indexed
    int precision;          // 0: stay 8-bit gamma
    int cw, ch;
    std::vector<LayerPlan> layers;  // bottom first
    std::vector<Save> saves;
};

struct Rgba {
    int r, g, b, a;
};

struct Pixels {
    int w, h, ox, oy;
    std::vector<Rgba> px;
};

bool has_alpha(const std::string &kind) { return kind == "rgba" || kind == "graya"; }

Pixels render(const LayerPlan &l)
{
    if (l.kind == "group") {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
        std::vector<Pixels> kids;
        for (const LayerPlan &c : l.children) {
            kids.push_back(render(c));
            x0 = std::min(x0, c.ox);
            y0 = std::min(y0, c.oy);
            x1 = std::max(x1, c.ox + c.w);
            y1 = std::max(y1, c.oy + c.h);
        }
        Pixels g{x1 - x0, y1 - y0, x0, y0, {}};
        g.px.assign(static_cast<size_t>(g.w * g.h), Rgba{0, 0, 0, 0});
        for (const Pixels &k : kids)  // opaque pixels only: the upper one wins
            for (int y = 0; y < k.h; y++)
                for (int x = 0; x < k.w; x++) {
                    const Rgba &p = k.px[y * k.w + x];
                    if (p.a == 255)
                        g.px[(k.oy - y0 + y) * g.w + (k.ox - x0 + x)] = p;
                }
        return g;
    }
    Pixels p{l.w, l.h, l.ox, l.oy, {}};
    p.px.assign(static_cast<size_t>(l.w * l.h), Rgba{0, 0, 0, has_alpha(l.kind) ? 0 : 255});
    for (const Rect &r : l.rects) {
        bool grey = l.kind == "gray" || l.kind == "graya";
        for (int y = r.y; y < r.y + r.h; y++)
            for (int x = r.x; x < r.x + r.w; x++)
                p.px[y * l.w + x] = Rgba{r.r, grey ? r.r : r.g, grey ? r.r : r.b,
                                         has_alpha(l.kind) ? r.a : 255};
    }
    return p;
}

Frame frame_of(const Pixels &p)
{
    Frame f{p.w, p.h, Words(p.px.size())};
    for (size_t i = 0; i < p.px.size(); i++)
        f.px[i] = p.px[i].a == 0 ? 0 : word_of(p.px[i].r, p.px[i].g, p.px[i].b);
    return f;
}

// The drawable padded with black to whole tiles.
Bytes blk_of(const Pixels &p)
{
    int across = (p.w + 127) / 128, down = (p.h + 127) / 128;
    Frame pic{across * 128, down * 128, Words(static_cast<size_t>(across * down * 128 * 128))};
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            const Rgba &c = p.px[y * p.w + x];
            pic.px[y * pic.w + x] = word_of(c.r, c.g, c.b);
        }
    return blk_file(pic, across, down);
}

std::string save_cases_scm, save_report, save_files;
// GIMP 3.0 exports a BLK of the whole image flattened; its tests read these,
// which hold every case above plus the ones only that host runs.
std::string gimp3_save_cases_scm, gimp3_save_report, gimp3_save_files;

// The image as GIMP 3.0's export flattens it: the visible layers over the
// canvas, on the default background colour (white).  Every pixel of these
// cases is opaque or clear, so no blending is needed.
Pixels flatten(const SaveCase &c)
{
    Pixels flat{c.cw, c.ch, 0, 0, {}};
    flat.px.assign(static_cast<size_t>(c.cw * c.ch), Rgba{255, 255, 255, 255});
    for (const LayerPlan &l : c.layers) {
        if (!l.visible)
            continue;
        Pixels p = render(l);
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++) {
                const Rgba &px = p.px[y * p.w + x];
                int cx = p.ox + x, cy = p.oy + y;
                if (px.a != 0 && px.a != 255) {
                    std::fprintf(stderr, "%s: flattening needs opaque or clear pixels\n",
                                 c.tag.c_str());
                    std::exit(1);
                }
                if (px.a == 255 && cx >= 0 && cy >= 0 && cx < c.cw && cy < c.ch)
                    flat.px[cy * c.cw + cx] = px;
            }
    }
    return flat;
}

std::string scm_layer(const LayerPlan &l)
{
    std::string s = "(list \"" + l.kind + "\" " + std::to_string(l.w) + " " +
                    std::to_string(l.h) + " " + std::to_string(l.ox) + " " +
                    std::to_string(l.oy) + " " + (l.visible ? "TRUE" : "FALSE") + " (list";
    for (const Rect &r : l.rects) {
        char buf[128];
        std::snprintf(buf, sizeof buf, " (list %d %d %d %d %d %d %d %d)", r.x, r.y, r.w, r.h, r.r,
                      r.g, r.b, r.a);
        s += buf;
    }
    s += ") (list";
    for (const LayerPlan &c : l.children)
        s += " " + scm_layer(c);
    return s + "))";
}

void add_save(const SaveCase &c, bool gimp3_only = false)
{
    std::vector<Frame> frames;
    for (const LayerPlan &l : c.layers)
        frames.push_back(frame_of(render(l)));
    std::string s = "  (list \"" + c.tag + "\" \"" + c.base + "\" " + std::to_string(c.precision) +
                    " " + std::to_string(c.cw) + " " + std::to_string(c.ch) + "\n    (list";
    for (const LayerPlan &l : c.layers)
        s += "\n      " + scm_layer(l);
    s += ")\n    (list";
    int base_type = c.base == "rgb" ? 0 : c.base == "gray" ? 1 : 2;
    for (const Save &v : c.saves) {
        s += "\n      (list " + v.proc + " " + std::to_string(v.run_mode) + " " +
             std::to_string(v.drawable) + " \"" + v.out + "\")";
        Bytes expected;
        if (v.proc == "file-c16-save")
            expected = c16_file(frames);
        else if (v.proc == "file-s16-save")
            expected = s16_file(frames);
        else
            expected = blk_of(render(c.layers[v.drawable]));
        std::string listed = "expected/" + v.expected + " out/" + v.out + "\n";
        if (!gimp3_only) {
            write_file("expected/" + v.expected, expected);
            save_files += listed;
        }
        if (v.proc == "file-blk-save") {
            write_file("expected/flat-" + v.expected, blk_of(flatten(c)));
            listed = "expected/flat-" + v.expected + " out/" + v.out + "\n";
        }
        gimp3_save_files += listed;
        char line[256];
        // The working copy is gone and the user's image is as it was.
        std::snprintf(line, sizeof line, "saved %s %s images 1 base %d layers %zu\n",
                      c.tag.c_str(), v.out.c_str(), base_type, c.layers.size());
        if (!gimp3_only)
            save_report += line;
        gimp3_save_report += line;
    }
    if (!gimp3_only)
        save_cases_scm += s + "))\n";
    gimp3_save_cases_scm += s + "))\n";
}

// Saves of one image in the three run modes; expected file named after the
// format.
std::vector<Save> in_all_modes(const std::string &tag, const std::string &kind, int drawable = 0)
{
    std::vector<Save> v;
    const char *modes[] = {"interactive", "noninteractive", "lastvals"};
    for (int m = 0; m < 3; m++)
        v.push_back({"file-" + kind + "-save", m, drawable,
                     tag + "-" + modes[m] + "." + kind, tag + "." + kind});
    return v;
}

std::vector<Save> operator+(std::vector<Save> a, const std::vector<Save> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void make_saves()
{
    // The worked examples, from pixels whose low bits the 5-6-5 words drop.
    {
        LayerPlan l{"rgba", 3, 2, 0, 0, true,
                    {{1, 0, 1, 1, 250, 1, 5, 255}, {2, 0, 1, 1, 3, 255, 6, 255}}, {}};
        SaveCase c{"example3x2", "rgb", 0, 3, 2, {l},
                   {{"file-c16-save", 1, 0, "example3x2.c16", "example3x2.c16"},
                    {"file-s16-save", 1, 0, "example3x2.s16", "example3x2.s16"}}};
        add_save(c);
        LayerPlan m{"rgba", 2, 1, 0, 0, true, {{0, 0, 1, 1, 255, 0, 0, 255}}, {}};
        add_save({"example2x1", "rgb", 0, 2, 1, {m},
                  {{"file-s16-save", 1, 0, "example2x1.s16", "example2x1.s16"},
                   {"file-c16-save", 1, 0, "example2x1.c16", "example2x1.c16"}}});
    }
    // Frames keep their own sizes, bottom layer first, whatever the canvas,
    // the offsets and the visibility.  Alpha 0 is transparent whatever the
    // colour, alpha 1 opaque; colours too dark for 5-6-5 are transparent.
    {
        LayerPlan bottom{"rgba", 10, 20, 5, 3, true,
                         {{0, 0, 10, 20, 40, 80, 120, 255},
                          {2, 2, 6, 3, 0, 0, 0, 0},
                          {0, 10, 10, 1, 200, 10, 10, 255},
                          {9, 19, 1, 1, 255, 255, 255, 0},
                          {4, 12, 1, 1, 200, 100, 50, 1},
                          {0, 15, 10, 2, 7, 3, 7, 255}},
                         {}};
        LayerPlan middle{"rgb", 30, 5, -4, 12, true,
                         {{0, 0, 30, 5, 16, 200, 96, 255},
                          {0, 0, 1, 1, 7, 3, 7, 255},
                          {1, 0, 1, 1, 8, 0, 0, 255},
                          {2, 0, 1, 1, 0, 0, 0, 255},
                          {3, 0, 1, 1, 0, 4, 0, 255},
                          {29, 4, 1, 1, 0, 0, 8, 255}},
                         {}};
        LayerPlan top{"rgba", 7, 7, 20, 20, false,
                      {{1, 1, 5, 5, 255, 255, 255, 255}, {3, 3, 1, 1, 128, 128, 128, 255}}, {}};
        add_save({"frames", "rgb", 0, 40, 30, {bottom, middle, top},
                  in_all_modes("frames", "c16") + in_all_modes("frames", "s16")});
    }
    // A layer group is one frame: its children's composite over their box.
    {
        LayerPlan low{"rgba", 4, 4, 0, 0, true, {{0, 0, 4, 4, 96, 32, 160, 255}}, {}};
        LayerPlan a{"rgb", 5, 5, 2, 2, true, {{0, 0, 5, 5, 248, 128, 8, 255}}, {}};
        LayerPlan b{"rgba", 3, 3, 6, 1, true,
                    {{0, 0, 3, 3, 24, 252, 200, 255}, {1, 1, 1, 1, 0, 0, 0, 0}}, {}};
        LayerPlan group{"group", 0, 0, 0, 0, true, {}, {a, b}};
        LayerPlan g2 = group;
        Pixels gp = render(group);
        g2.w = gp.w;
        g2.h = gp.h;
        g2.ox = gp.ox;
        g2.oy = gp.oy;
        add_save({"group", "rgb", 0, 20, 20, {low, g2},
                  {{"file-c16-save", 1, 0, "group.c16", "group.c16"}}});
    }
    // Greyscale and indexed images go through the conversion to RGB in every
    // run mode, without a display.
    {
        LayerPlan low{"graya", 12, 6, 0, 0, true,
                      {{0, 0, 12, 6, 200, 0, 0, 255},
                       {0, 0, 3, 6, 0, 0, 0, 0},
                       {5, 2, 2, 2, 64, 0, 0, 255},
                       {11, 5, 1, 1, 3, 0, 0, 255}},
                      {}};
        LayerPlan high{"gray", 5, 4, 2, 1, true,
                       {{0, 0, 5, 4, 120, 0, 0, 255}, {0, 0, 1, 1, 255, 0, 0, 255}}, {}};
        add_save({"gray", "gray", 0, 12, 6, {low, high},
                  in_all_modes("gray", "c16") + in_all_modes("gray", "s16")});
        LayerPlan il{"rgba", 9, 4, 0, 0, true,
                     {{0, 0, 9, 4, 255, 0, 0, 255},
                      {3, 0, 3, 4, 0, 0, 255, 255},
                      {6, 1, 3, 2, 0, 0, 0, 0},
                      {0, 3, 2, 1, 0, 255, 0, 255}},
                     {}};
        LayerPlan ih{"rgb", 4, 4, 1, 0, true, {{0, 0, 4, 4, 128, 64, 32, 255}}, {}};
        add_save({"indexed", "indexed", 0, 9, 4, {il, ih},
                  in_all_modes("indexed", "c16") + in_all_modes("indexed", "s16")});
    }
    // 16-bit and floating-point images save with their colours.  The colours
    // sit in the middle of their 5-6-5 steps.
    for (int precision : {250, 600, 650}) {
        LayerPlan l{"rgba", 8, 5, 0, 0, true,
                    {{0, 0, 8, 5, 204, 102, 52, 255},
                     {2, 1, 3, 3, 12, 250, 132, 255},
                     {0, 4, 8, 1, 0, 0, 0, 0},
                     {7, 0, 1, 1, 252, 2, 4, 255}},
                    {}};
        LayerPlan r{"rgb", 6, 3, 1, 1, true,
                    {{0, 0, 6, 3, 100, 150, 180, 255}, {0, 0, 2, 1, 4, 2, 4, 255}}, {}};
        std::string tag = "precision" + std::to_string(precision);
        add_save({tag, "rgb", precision, 8, 5, {l, r},
                  in_all_modes(tag, "c16") + in_all_modes(tag, "s16")});
    }
    // Backgrounds: padded to whole tiles with black, tiles column by column;
    // only the given drawable is saved.
    {
        LayerPlan pic{"rgb", 300, 200, 0, 0, true,
                      {{0, 0, 300, 200, 60, 120, 180, 255},
                       {120, 100, 20, 40, 248, 252, 248, 255},
                       {250, 0, 50, 130, 0, 0, 0, 255},
                       {0, 0, 1, 1, 255, 0, 0, 255},
                       {299, 199, 1, 1, 0, 255, 0, 255},
                       {127, 127, 2, 2, 0, 0, 255, 255}},
                      {}};
        LayerPlan above{"rgba", 50, 50, 10, 10, true, {{0, 0, 50, 50, 255, 255, 0, 255}}, {}};
        add_save({"bg300", "rgb", 0, 300, 200, {pic, above}, in_all_modes("bg300", "blk")});
        LayerPlan edge{"rgb", 129, 128, 0, 0, true,
                       {{0, 0, 129, 128, 200, 40, 40, 255}, {128, 0, 1, 128, 40, 200, 40, 255}},
                       {}};
        add_save({"bg129", "rgb", 0, 129, 128, {edge},
                  {{"file-blk-save", 1, 0, "bg129.blk", "bg129.blk"}}});
        LayerPlan one{"rgb", 128, 128, 0, 0, true,
                      {{0, 0, 128, 128, 10, 20, 30, 255}, {64, 0, 64, 128, 30, 20, 10, 255}}, {}};
        add_save({"bg128", "rgb", 0, 128, 128, {one},
                  {{"file-blk-save", 1, 0, "bg128.blk", "bg128.blk"}}});
        // Not plain RGB: converted (a copy) first, in every run mode.
        LayerPlan opaque{"rgba", 130, 10, 0, 0, true,
                         {{0, 0, 130, 10, 100, 100, 200, 255}, {0, 0, 10, 10, 200, 100, 100, 255}},
                         {}};
        add_save({"bgalpha", "rgb", 0, 130, 10, {opaque}, in_all_modes("bgalpha", "blk")});
        LayerPlan grey{"gray", 50, 40, 0, 0, true,
                       {{0, 0, 50, 40, 160, 0, 0, 255}, {0, 20, 50, 20, 80, 0, 0, 255}}, {}};
        add_save({"bggray", "gray", 0, 50, 40, {grey}, in_all_modes("bggray", "blk")});
        LayerPlan deep{"rgb", 200, 130, 0, 0, true,
                       {{0, 0, 200, 130, 204, 102, 52, 255}, {100, 64, 100, 66, 12, 250, 132, 255}},
                       {}};
        add_save({"bg16bit", "rgb", 250, 200, 130, {deep},
                  {{"file-blk-save", 1, 0, "bg16bit.blk", "bg16bit.blk"}}});
        // GIMP 3.0 only: the canvas shows white where no visible layer covers
        // it (a clear hole, the margins, a hidden layer), and a layer reaching
        // past the canvas is cut at its edge.
        LayerPlan part{"rgba", 100, 60, 20, 10, true,
                       {{0, 0, 100, 60, 40, 80, 160, 255}, {10, 10, 20, 20, 0, 0, 0, 0}}, {}};
        LayerPlan past{"rgb", 60, 60, -10, 50, true, {{0, 0, 60, 60, 0, 200, 0, 255}}, {}};
        LayerPlan hidden{"rgb", 150, 100, 0, 0, false, {{0, 0, 150, 100, 255, 0, 0, 255}}, {}};
        add_save({"bgflat", "rgb", 0, 150, 100, {part, past, hidden},
                  in_all_modes("bgflat", "blk")},
                 true);
    }
}

// What the driver plug-in prints: CALLING_ERROR (1) and one value for every
// count below what a procedure reads, and for saves other than 6 arguments
// when not interactive; the control calls succeed (3).
std::string driver_report()
{
    std::string s;
    const char *wrong[] = {"file-c16-save 5", "file-c16-save 7", "file-c16-save 3",
                           "file-c16-save 0", "file-s16-save 5", "file-s16-save 7",
                           "file-blk-save 5", "file-blk-save 7"};
    for (const char *w : wrong)
        s += std::string("e2e-driver: ") + w + " arguments: status 1, 1 values, file no\n";
    // GIMP fills a load's reply up to its declared image value.
    for (const char *w :
         {"file-c16-load 1", "file-c16-load 0", "file-s16-load 1", "file-blk-load 1"})
        s += std::string("e2e-driver: ") + w + " arguments: status 1, 2 values, file no\n";
    s += "e2e-driver: file-c16-load 2 arguments: status 3, 2 values, file no\n";
    for (const char *p : {"c16", "s16", "blk"})
        s += std::string("e2e-driver: stored file-") + p + "-save: 0\n";
    s += "e2e-driver: file-c16-save 6 arguments: status 3, 1 values, file yes\n";
    s += "e2e-driver: stored file-c16-save: 4\n";
    return s;
}

void make_dir(const std::string &name)
{
    std::string path = root + "/" + name;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    make_dir("");
    make_dir("fixtures");
    make_dir("expected");
    make_dir("cases");
    make_loads();
    make_damaged();
    make_saves();
    write_text("cases/load_cases.scm", "(define load-cases (list\n" + load_cases_scm + "))\n" +
                                           "(define sheet-width " + std::to_string(sheet.w) +
                                           ")\n(define sheet-height " +
                                           std::to_string(sheet.h) + ")\n");
    write_text("cases/roundtrip_cases.scm",
               "(define roundtrip-cases (list\n" + roundtrip_scm + "))\n");
    write_text("cases/damaged_cases.scm", "(define damaged-cases (list\n" + damaged_scm + "))\n");
    write_text("cases/save_cases.scm", "(define save-cases (list\n" + save_cases_scm + "))\n");
    write_text("expected/load_report.txt", load_report + "images left 0\n");
    write_text("expected/damaged_report.txt", damaged_report + "images left 0\n");
    write_text("expected/save_report.txt", save_report);
    write_text("cases/gimp3_save_cases.scm",
               "(define save-cases (list\n" + gimp3_save_cases_scm + "))\n");
    write_text("expected/gimp3_save_report.txt", gimp3_save_report);
    write_text("gimp3_save_files.txt", gimp3_save_files);
    write_text("expected/next_report.txt", "next 3 images 1\n");
    write_text("expected/lastvals_first.txt",
               "before nothing\nafter noninteractive 77 4 77 0 0 0\ns16 nothing\n");
    write_text("expected/lastvals_second.txt",
               "still 4 77 0 0 0\nafter lastvals 5 4 77 0 0 0\n"
               "after interactive 9 4 77 0 0 0\nafter mode 3 55 4 0 0 0 0\n"
               "after noninteractive 66 4 66 0 0 0\nimages 1\n");
    std::string lastvals_files;
    for (const char *name : {"first", "lastvals", "interactive", "mode3", "last"})
        lastvals_files += std::string("fixtures/walk.left.c16 out/lv-") + name + ".c16\n";
    write_text("lastvals_files.txt", lastvals_files);
    write_text("expected/driver.txt", driver_report());
    write_text("load_files.txt", "expected/load_sheet.raw out/load_sheet.raw\n");
    write_file("expected/load_sheet.raw", sheet_raw());
    write_text("roundtrip_files.txt", roundtrip_files);
    write_text("save_files.txt", save_files);
    write_text("damaged.txt", damaged_list);
    return 0;
}
