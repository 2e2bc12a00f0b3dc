/*
 * Supplies the cases of the pixbuf load tests and the means to run and judge them. The expected
 * pictures are either cut from the sheet of the GIMP test or computed beside the bytes written to
 * a scratch file, so no loader has a part in them. Both case lists are built on first use from the
 * folder named by PIXBUF_RUN, which must be set and filled by then, as missing input throws. A
 * load fills a Loaded, whose pixbuf then goes to compare with the case's picture.
 */
#include "cases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/sprite_files.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path + " (run the pixbuf_setup test first)");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* 5-6-5 to the bytes every front-end shows: each channel's bits at the top. */
void rgb_of(uint16_t w, uint8_t *p)
{
    // The low bits stay zero instead of repeating the high ones, so white, 0xFFFF, gives F8 FC F8
    // and not FF FF FF.
    p[0] = (uint8_t)((w >> 8) & 0xF8);
    p[1] = (uint8_t)((w >> 3) & 0xFC);
    p[2] = (uint8_t)((w & 0x1F) << 3);
}

/* A 5-5-5 word as the 5-6-5 word of the same colour; black with only bit 15
 * set stays visible as the darkest green step. */
uint16_t word_565(uint16_t w)
{
    // Green gains a zero low bit on its way from five bits to six: 0x7FFF becomes 0xFFDF. The
    // masks drop bit 15, so 0x8000 comes out as 0 and is replaced by 0x0020, which rgb_of shows as
    // 0, 4, 0.
    uint16_t c = (uint16_t)(((w >> 10) & 0x1F) << 11 | ((w >> 5) & 0x1F) << 6 | (w & 0x1F));
    return c == 0 && w != 0 ? 0x0020 : c;
}

struct Frame {
    int width, height;
    std::vector<uint8_t> rgba;  /* width * height * 4 */
};

/* Frames in a grid of columns, each in the top left of its cell. */
Expected sheet_of(const std::vector<Frame> &frames, int columns)
{
    // Every cell takes the greatest width and the greatest height found, which may come from two
    // different frames.
    int cw = 0, ch = 0;
    for (const Frame &f : frames) {
        cw = std::max(cw, f.width);
        ch = std::max(ch, f.height);
    }
    // Rounds up so that a last row partly filled still counts: 23 frames in 4 columns give 26 / 4
    // = 6 rows.
    int rows = ((int)frames.size() + columns - 1) / columns;
    Expected e;
    e.width = columns * cw;
    e.height = rows * ch;
    e.alpha = true;
    // Zero bytes are transparent black, which is what must show beside smaller frames and in cells
    // left over at the end.
    e.pixels.assign((size_t)e.width * e.height * 4, 0);
    for (size_t i = 0; i < frames.size(); i++) {
        // Frames fill a row before the next begins: with 4 columns, frame 5 lands in column 1 of
        // row 1.
        int x0 = (int)i % columns * cw, y0 = (int)i / columns * ch;
        const Frame &f = frames[i];
        for (int y = 0; y < f.height; y++)
            memcpy(&e.pixels[((size_t)(y0 + y) * e.width + x0) * 4],
                   &f.rgba[(size_t)y * f.width * 4], (size_t)f.width * 4);
    }
    return e;
}

/* The fixtures of the GIMP load test: their files, and the frames every
 * case shows, cut from the expected sheet in which the GIMP test lays all
 * of them side by side in case order. */
void add_e2e_cases(std::vector<ValidCase> &cases)
{
    std::string root = run_folder() + "/e2e";
    std::string scm = slurp(root + "/cases/load_cases.scm");
    std::string report = slurp(root + "/expected/load_report.txt");
    Bytes raw = read_bytes(root + "/expected/load_sheet.raw");
    std::smatch m;
    if (!std::regex_search(scm, m, std::regex("sheet-width ([0-9]+)")))
        throw std::runtime_error("load_cases.scm: no sheet width");
    const int sheet_width = std::stoi(m[1]);

    /* Layer sizes, top layer first, by tag. */
    std::map<std::string, std::vector<std::pair<int, int>>> layers;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string word, tag, name;
        int w = 0, h = 0;
        // Lines of another shape fail one of the extractions or the word test and are passed over.
        // Layers keep the order of the report, on which the frame numbering below relies.
        if (f >> word >> tag >> name >> w >> h && word == "layer")
            layers[tag].push_back({w, h});
    }

    // The third group lets a backslash carry any character with it, so an escaped quote does not
    // end the file name.
    static const std::regex entry("\\(list \"([^\"]+)\" file-(c16|s16|blk)-load \"((?:[^\"\\\\]|\\\\.)*)\"\\)");
    // Runs on through all the cases and is never reset. Skipping a case without adding its widths
    // would shift the cut of each one after it.
    int sheet_x = 0;
    for (std::sregex_iterator it(scm.begin(), scm.end(), entry), end; it != end; ++it) {
        ValidCase c;
        c.tag = (*it)[1];
        c.type = (*it)[2];
        // Undoes the Scheme escapes: a backslash and the character after it become that character
        // alone.
        c.path = root + "/fixtures/" + std::regex_replace(std::string((*it)[3]),
                                                          std::regex("\\\\(.)"), "$1");
        /* Flags bit 1: lines stored as runs. */
        Bytes head = read_bytes(c.path);
        // The flags word is little-endian, so its low bits are in the first byte: flags 3 has the
        // bit, flags 1 does not.
        bool runs = !head.empty() && (head[0] & 2) != 0;
        // The stored form outranks the name the file is loaded under: runs make it "c16" even for
        // an s16 load, and a c16 load without runs is "s16".
        c.content = runs ? "c16" : c.type == "c16" ? "s16" : c.type;
        std::vector<std::pair<int, int>> sizes = layers[c.tag];
        if (sizes.empty())
            throw std::runtime_error("load_report.txt: no layers of " + c.tag);
        std::vector<Frame> frames;
        // The test comes before the decrement, so k goes from size - 1 down to 0 without the
        // unsigned index wrapping.
        for (size_t k = sizes.size(); k-- > 0;) {  /* frame 0 is the bottom layer */
            Frame f{sizes[k].first, sizes[k].second, {}};
            f.rgba.resize((size_t)f.width * f.height * 4);
            // The raw sheet has four bytes a pixel and sheet_width pixels a row; each frame starts
            // at its top row. A row that begins past the end of the data makes at() throw.
            for (int y = 0; y < f.height; y++)
                memcpy(&f.rgba[(size_t)y * f.width * 4],
                       &raw.at(((size_t)y * sheet_width + sheet_x) * 4), (size_t)f.width * 4);
            sheet_x += f.width;
            frames.push_back(f);
        }
        // A background is one frame without alpha: the fourth byte of each pixel is dropped and
        // picture.alpha keeps its default, false.
        if (c.type == "blk") {
            const Frame &f = frames.at(0);
            c.picture.width = f.width;
            c.picture.height = f.height;
            for (size_t i = 0; i < f.rgba.size(); i += 4)
                c.picture.pixels.insert(c.picture.pixels.end(), &f.rgba[i], &f.rgba[i] + 3);
        } else {
            c.picture = sheet_of(frames, expected_columns(c.tag));
        }
        cases.push_back(c);
    }
}

/* Cases the GIMP fixtures lack, written here field by field. */
void add_own_cases(std::vector<ValidCase> &cases)
{
    // Static because the cases keep paths into this folder and are loaded after this function has
    // returned.
    static ScratchDir dir;

    /* A 5-5-5 background (flags 0) of 2 x 1 tiles: black stays black, the
     * word with only bit 15 set turns the darkest green, the extremes of
     * each channel land at the top of its byte. */
    {
        // Gives the word at a place in the whole picture. The file and the expected pixels both
        // draw on it, so they cannot drift apart.
        auto word = [](int x, int y) -> uint16_t {
            static const uint16_t corners[] = {0x0000, 0x8000, 0x7FFF, 0x7C00, 0x03E0, 0x001F};
            if (y == 0 && x < 6)
                return corners[x];
            return (uint16_t)((x * 37 + y * 11) & 0x7FFF);
        };
        LeBytes f;
        f.u32(0).u16(2).u16(1).u16(2);  /* flags, tiles across, down, count */
        // Offsets in a BLK file are stored less 4. Ten bytes of preamble and two headers of 8 put
        // the first tile at byte 26, written as 22; the second follows 32768 bytes later, written
        // as 32790.
        for (unsigned t = 0; t < 2; t++)
            f.u32(6 + 16 + t * 2 * 128 * 128).u16(128).u16(128);
        // Tiles are stored whole, one after the other, while the picture's rows run across both,
        // hence t * 128 + x.
        for (int t = 0; t < 2; t++)
            for (int y = 0; y < 128; y++)
                for (int x = 0; x < 128; x++)
                    f.u16(word(t * 128 + x, y));
        ValidCase c{"blk_555", "blk", dir.file("flags0.blk"), {}, "blk"};
        write_bytes(c.path, f.bytes);
        c.picture.width = 256;
        c.picture.height = 128;
        c.picture.pixels.resize(256 * 128 * 3);
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 256; x++) {
                // The first three pixels come out as 0 0 0, then 0 4 0, then F8 F8 F8.
                uint16_t w = word(x, y);
                rgb_of(w == 0 ? 0 : word_565(w), &c.picture.pixels[((size_t)y * 256 + x) * 3]);
            }
        cases.push_back(c);
    }

    /* An S16 sprite of 23 frames of many sizes. */
    {
        std::vector<Frame> frames;
        std::vector<std::vector<uint16_t>> words;
        for (int i = 0; i < 23; i++) {
            // Widths run from 1 to 9 and heights from 1 to 6. Both extremes occur, so the cells
            // are 9 x 6, and 4 columns make a sheet of 36 x 36.
            int w = 1 + (i * 7) % 9, h = 1 + (i * 5) % 6;
            Frame fr{w, h, std::vector<uint8_t>((size_t)w * h * 4, 0)};
            std::vector<uint16_t> ws;
            for (int p = 0; p < w * h; p++) {
                uint16_t v = (uint16_t)((p * 2713 + i * 977) & 0xFFFF);
                // Word 0 is the transparent one. Its pixel keeps the four zero bytes it was
                // created with, where any other word gets alpha 255.
                if (p % 5 == 2)
                    v = 0;
                ws.push_back(v);
                if (v != 0) {
                    rgb_of(v, &fr.rgba[(size_t)p * 4]);
                    fr.rgba[(size_t)p * 4 + 3] = 255;
                }
            }
            frames.push_back(fr);
            words.push_back(ws);
        }
        LeBytes f;
        f.u32(1).u16((uint16_t)frames.size());
        // S16 offsets count from the start of the file: 6 bytes of flags and count plus 23 headers
        // of 8 put frame 0 at 190. It is 1 x 1, two bytes, so frame 1 starts at 192.
        uint32_t pos = 6 + 8 * (uint32_t)frames.size();
        for (const Frame &fr : frames) {
            f.u32(pos).u16((uint16_t)fr.width).u16((uint16_t)fr.height);
            pos += 2 * fr.width * fr.height;
        }
        for (const std::vector<uint16_t> &ws : words)
            f.words(ws);
        ValidCase c{"sheet_s16", "s16", dir.file("sheet.s16"), {}, "s16"};
        write_bytes(c.path, f.bytes);
        c.picture = sheet_of(frames, expected_columns(c.tag));
        cases.push_back(c);
    }
}

}  // namespace

std::string run_folder()
{
    const char *run = getenv("PIXBUF_RUN");
    // An empty value is refused like a missing one; otherwise the paths would begin at "/e2e" in
    // the root folder.
    if (run == NULL || *run == '\0')
        throw std::runtime_error("PIXBUF_RUN is not set (ctest sets it)");
    return run;
}

int expected_columns(const std::string &tag)
{
    /* Nearest to square: 3 frames of up to 30 x 20 in 2 x 2 cells (60 x
     * 40), 11 of up to 4 x 3 in 3 x 4 (12 x 12), 23 of up to 9 x 6 in 4 x 6
     * (36 x 36). */
    static const std::map<std::string, int> columns = {
        {"example_c16", 1}, {"example_s16", 1}, {"walk_c16", 2},  {"walk_s16", 2},
        {"upper_s16", 2},   {"flags2_c16", 2},  {"flags0_s16", 2}, {"many_c16", 3},
        {"dot_c16", 1},     {"backslash_s16", 1}, {"sheet_s16", 4},  {"c16_as_s16", 1},
        {"s16_as_c16", 1},
    };
    auto it = columns.find(tag);
    // A new sprite fixture needs its entry above. Throwing keeps a forgotten one from being judged
    // against a guessed layout. Backgrounds do not ask.
    if (it == columns.end())
        throw std::runtime_error("no sheet layout expected for " + tag);
    return it->second;
}

const std::vector<ValidCase> &valid_cases()
{
    // Built once, on the first call, and the reference stays good until the program ends. If
    // building throws, nothing is kept and the next call tries again.
    static const std::vector<ValidCase> cases = [] {
        std::vector<ValidCase> v;
        add_e2e_cases(v);
        add_own_cases(v);
        return v;
    }();
    return cases;
}

const std::vector<DamagedCase> &damaged_cases()
{
    static const std::vector<DamagedCase> cases = [] {
        std::vector<DamagedCase> v;
        std::string root = run_folder() + "/e2e";
        std::istringstream lines(slurp(root + "/damaged.txt"));
        /* tag|file-KIND-load|NAME|message, as GIMP shows it */
        static const std::regex entry("([^|]+)\\|file-(c16|s16|blk)-load\\|([^|]+)\\|(.+)");
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            /* A file that does not exist gets gdk-pixbuf's own error; a
             * sprite under another kind's name shows as what it is. */
            static const std::regex other_sprite("The file is an? (C16|S16|BLK) .*");
            // The match must come first, since m[4] means something only after it succeeds. "The
            // file is a C16 ..." is left out here, but "The file is not a C16 file ..." stays.
            if (!std::regex_match(line, m, entry) || m[4].str().rfind("Could not open", 0) == 0 ||
                std::regex_match(m[4].str(), other_sprite))
                continue;
            v.push_back(DamagedCase{m[1], m[2], root + "/fixtures/" + std::string(m[3]), m[4]});
        }
        // Lines that do not match are dropped silently, so a changed format could otherwise leave
        // an empty list and a test that passes without checking anything.
        if (v.empty())
            throw std::runtime_error("damaged.txt lists no damaged files");
        return v;
    }();
    return cases;
}

std::string compare(GdkPixbuf *pixbuf, const Expected &e)
{
    char text[200];
    if (pixbuf == NULL)
        return "no picture";
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // Size and channels are settled first because the loop below uses them to index both buffers.
    if (w != e.width || h != e.height || (bool)gdk_pixbuf_get_has_alpha(pixbuf) != e.alpha ||
        channels != (e.alpha ? 4 : 3) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        snprintf(text, sizeof text, "%d x %d, %d channels, alpha %d; expected %d x %d, alpha %d",
                 w, h, channels, (int)gdk_pixbuf_get_has_alpha(pixbuf), e.width, e.height,
                 (int)e.alpha);
        return text;
    }
    const guint8 *pixels = gdk_pixbuf_read_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // A pixbuf's rows may be padded, so they step by the rowstride; the expected rows have
            // no gaps between them.
            const guint8 *got = pixels + (size_t)y * stride + (size_t)x * channels;
            const uint8_t *want = &e.pixels[((size_t)y * w + x) * channels];
            if (memcmp(got, want, (size_t)channels) != 0) {
                snprintf(text, sizeof text, "pixel %d, %d is %u %u %u %u, expected %u %u %u %u",
                         x, y, got[0], got[1], got[2], channels == 4 ? got[3] : 255, want[0],
                         want[1], want[2], channels == 4 ? want[3] : 255);
                return text;
            }
        }
    return "";
}

Loaded::~Loaded()
{
    if (pixbuf != NULL)
        g_object_unref(pixbuf);
}

void load_file(const std::string &path, Loaded *out)
{
    GError *error = NULL;
    // Expects a fresh Loaded: a pixbuf already held there would be overwritten without being
    // released. On failure the result is NULL and the message is copied before the GError is
    // freed.
    out->pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (error != NULL) {
        out->error = error->message;
        g_error_free(error);
    }
}

static void on_size_prepared(GdkPixbufLoader *, gint, gint, gpointer data)
{
    *(bool *)data = true;
}

void load_pieces(const std::string &type, bool mime, const Bytes &bytes, size_t piece,
                 Loaded *out)
{
    GError *error = NULL;
    GdkPixbufLoader *loader =
        mime ? gdk_pixbuf_loader_new_with_mime_type(("image/x-" + type).c_str(), &error)
             : gdk_pixbuf_loader_new_with_type(type.c_str(), &error);
    if (loader == NULL) {
        out->error = std::string("no loader: ") + (error != NULL ? error->message : "");
        g_clear_error(&error);
        return;
    }
    // Connected before the first write, since the signal is emitted while data is being written.
    // The loader holds a pointer into out until it is released at the end.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &out->size_prepared);
    bool written = true;
    // piece must be above 0 or the loop would not advance. Ten bytes in pieces of 4 go as 4, 4 and
    // 2; with no bytes at all, the close alone decides the outcome.
    for (size_t at = 0; at < bytes.size() && written; at += piece) {
        size_t n = std::min(piece, bytes.size() - at);
        // Freed straight after the write, so a module that reads past the piece or keeps the
        // pointer touches memory outside a live block, where a memory checker can catch it.
        guchar *copy = (guchar *)malloc(n);
        memcpy(copy, bytes.data() + at, n);
        written = gdk_pixbuf_loader_write(loader, copy, n, &error);
        free(copy);
    }
    /* Closed in every case; the first error is the one that counts. */
    GError *close_error = NULL;
    // After a failed write the close gets NULL, as its own complaint would only follow from the
    // first error.
    gboolean closed = gdk_pixbuf_loader_close(loader, written ? &close_error : NULL);
    if (!written) {
        out->error = error->message;
        g_error_free(error);
    } else if (!closed) {
        out->error = close_error != NULL ? close_error->message : "close failed, no reason";
        g_clear_error(&close_error);
    } else {
        // The loader owns the pixbuf it returns, so a reference is taken before the loader is
        // released; Loaded gives it back in its destructor. After an error, pixbuf stays NULL even
        // if part of a picture was decoded.
        out->pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (out->pixbuf != NULL)
            g_object_ref(out->pixbuf);
    }
    g_object_unref(loader);
}
