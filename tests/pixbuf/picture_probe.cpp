// Checks what the desktop's programs made of a sprite file against the
// picture the loader gives for it through gdk-pixbuf (whose pixels the
// pixbuf tests check against the fixtures):
//
//   picture_probe thumbnail SOURCE PNG SIZE [POINT...]
//       the thumbnail is SOURCE scaled so that its longer side is SIZE
//   picture_probe screen SOURCE XWD [POINT...]
//       the screenshot (xwd) shows SOURCE at full size somewhere: every
//       opaque pixel of it, in place
//
// Each POINT, X,Y=R,G,B or X,Y=none (transparent), is a pixel of SOURCE's
// picture known from how the file was made, checked in what the program
// made (scaled, for a thumbnail; transparent ones only there, as a viewer
// draws its own pattern behind them): so the check holds without taking
// the loader's word for the picture.
//
// Exit status 0 when it holds, 1 (with the reason on stderr) when not.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string &why)
{
    std::fprintf(stderr, "picture_probe: %s\n", why.c_str());
    return 1;
}

GdkPixbuf *load(const char *path, std::string *why)
{
    GError *error = NULL;
    GdkPixbuf *p = gdk_pixbuf_new_from_file(path, &error);
    if (p == NULL) {
        *why = std::string(path) + ": " + error->message;
        g_error_free(error);
    }
    return p;
}

const guint8 *pixel(GdkPixbuf *p, int x, int y)
{
    return gdk_pixbuf_read_pixels(p) + (size_t)y * gdk_pixbuf_get_rowstride(p) +
           (size_t)x * gdk_pixbuf_get_n_channels(p);
}

struct Point {
    int x, y;
    bool transparent;
    int rgb[3];
};

bool parse_points(int count, char **args, std::vector<Point> *out)
{
    for (int i = 0; i < count; i++) {
        Point p{0, 0, false, {0, 0, 0}};
        char rest[16] = "";
        if (std::sscanf(args[i], "%d,%d=%d,%d,%d", &p.x, &p.y, &p.rgb[0], &p.rgb[1],
                        &p.rgb[2]) == 5) {
        } else if (std::sscanf(args[i], "%d,%d=%15s", &p.x, &p.y, rest) == 3 &&
                   strcmp(rest, "none") == 0) {
            p.transparent = true;
        } else {
            std::fprintf(stderr, "picture_probe: not a point: %s\n", args[i]);
            return false;
        }
        out->push_back(p);
    }
    return true;
}

int thumbnail(const char *source, const char *png, int size, const std::vector<Point> &points)
{
    std::string why;
    GdkPixbuf *full = load(source, &why);
    if (full == NULL)
        return fail(why);
    GdkPixbuf *thumb = load(png, &why);
    if (thumb == NULL)
        return fail(why);
    int w = gdk_pixbuf_get_width(full), h = gdk_pixbuf_get_height(full);
    int tw = gdk_pixbuf_get_width(thumb), th = gdk_pixbuf_get_height(thumb);
    bool wide = w >= h;
    int want_w = wide ? size : (int)(0.5 + (double)w * size / h);
    int want_h = wide ? (int)(0.5 + (double)h * size / w) : size;
    char text[256];
    if (std::abs(tw - want_w) > 1 || std::abs(th - want_h) > 1) {
        std::snprintf(text, sizeof text, "%s: %d x %d, expected about %d x %d", png, tw, th,
                      want_w, want_h);
        return fail(text);
    }
    if (gdk_pixbuf_get_has_alpha(thumb) != gdk_pixbuf_get_has_alpha(full))
        return fail(std::string(png) + ": alpha differs from the source's");
    /* Every thumbnail pixel against the source scaled the same way; the
     * scaler's rounding may differ a little, a wrong picture far more. */
    GdkPixbuf *scaled = gdk_pixbuf_scale_simple(full, tw, th, GDK_INTERP_BILINEAR);
    int channels = gdk_pixbuf_get_n_channels(thumb);
    long off = 0;
    for (int y = 0; y < th; y++)
        for (int x = 0; x < tw; x++) {
            const guint8 *a = pixel(thumb, x, y), *b = pixel(scaled, x, y);
            int worst = 0;
            for (int k = 0; k < channels; k++)
                worst = std::max(worst, std::abs(a[k] - b[k]));
            if (worst > 24)
                off++;
        }
    g_object_unref(scaled);
    g_object_unref(full);
    if (off > (long)tw * th / 100) {
        std::snprintf(text, sizeof text, "%s: %ld of %d pixels differ from the source's", png,
                      off, tw * th);
        return fail(text);
    }
    /* Known points sit inside areas of one colour, which scaling keeps. */
    for (const Point &p : points) {
        int x = (int)((p.x + 0.5) * tw / w), y = (int)((p.y + 0.5) * th / h);
        const guint8 *got = pixel(thumb, x, y);
        bool ok = p.transparent ? channels == 4 && got[3] <= 8
                                : (channels == 3 || got[3] >= 247) &&
                                      std::abs(got[0] - p.rgb[0]) <= 12 &&
                                      std::abs(got[1] - p.rgb[1]) <= 12 &&
                                      std::abs(got[2] - p.rgb[2]) <= 12;
        if (!ok) {
            std::snprintf(text, sizeof text, "%s: pixel %d, %d (%d, %d of the picture) is %u %u %u",
                          png, x, y, p.x, p.y, got[0], got[1], got[2]);
            return fail(text);
        }
    }
    g_object_unref(thumb);
    std::printf("%s: %d x %d, the picture of %s\n", png, tw, th, source);
    return 0;
}

/* An X window dump: its header is 25 big-endian 32-bit fields. */
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

uint32_t be32(const std::string &d, size_t at)
{
    return (uint32_t)(uint8_t)d[at] << 24 | (uint32_t)(uint8_t)d[at + 1] << 16 |
           (uint32_t)(uint8_t)d[at + 2] << 8 | (uint32_t)(uint8_t)d[at + 3];
}

int channel_shift(uint32_t mask)
{
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        s++;
    }
    return s;
}

bool read_xwd(const char *path, Screen *out, std::string *why)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string d = ss.str();
    if (d.size() < 100) {
        *why = std::string(path) + ": not a window dump";
        return false;
    }
    uint32_t header = be32(d, 0), format = be32(d, 8), width = be32(d, 16),
             height = be32(d, 20), byte_order = be32(d, 28), bpp = be32(d, 44),
             line = be32(d, 48), red = be32(d, 56), green = be32(d, 60), blue = be32(d, 64),
             colours = be32(d, 76);
    size_t start = header + (size_t)colours * 12;
    if (format != 2 || (bpp != 24 && bpp != 32) || start + (size_t)line * height > d.size()) {
        *why = std::string(path) + ": not a 24- or 32-bit true colour dump";
        return false;
    }
    out->width = (int)width;
    out->height = (int)height;
    out->rgb.resize((size_t)width * height * 3);
    unsigned bytes = bpp / 8;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t *p = (const uint8_t *)d.data() + start + (size_t)y * line + x * bytes;
            uint32_t v = 0;
            for (unsigned k = 0; k < bytes; k++)
                v |= (uint32_t)p[byte_order == 0 ? k : bytes - 1 - k] << (8 * k);
            uint8_t *o = &out->rgb[((size_t)y * width + x) * 3];
            o[0] = (uint8_t)((v & red) >> channel_shift(red));
            o[1] = (uint8_t)((v & green) >> channel_shift(green));
            o[2] = (uint8_t)((v & blue) >> channel_shift(blue));
        }
    return true;
}

int screen(const char *source, const char *xwd, const std::vector<Point> &known)
{
    std::string why;
    GdkPixbuf *picture = load(source, &why);
    Screen s;
    if (picture == NULL || !read_xwd(xwd, &s, &why))
        return fail(why);
    int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    bool alpha = gdk_pixbuf_get_has_alpha(picture);
    /* The opaque pixels: what a viewer shows whatever it draws behind. */
    struct Opaque {
        int x, y;
        uint8_t rgb[3];
    };
    std::vector<Opaque> points;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!alpha || pixel(picture, x, y)[3] == 255) {
                const guint8 *p = pixel(picture, x, y);
                points.push_back({x, y, {p[0], p[1], p[2]}});
            }
    for (const Point &k : known) {
        if (k.transparent)
            continue;
        if (k.x < 0 || k.y < 0 || k.x >= w || k.y >= h)
            return fail("a known point lies outside " + std::string(source));
        /* A known point where the screen must match: in place of the
         * loader's own pixel there. */
        bool found = false;
        for (Opaque &o : points)
            if (o.x == k.x && o.y == k.y) {
                for (int c = 0; c < 3; c++)
                    o.rgb[c] = (uint8_t)k.rgb[c];
                found = true;
            }
        if (!found)
            return fail("a known colour point of " + std::string(source) + " is transparent");
    }
    if (points.empty())
        return fail(std::string(source) + " has no opaque pixel to look for");
    for (int oy = 0; oy + h <= s.height; oy++)
        for (int ox = 0; ox + w <= s.width; ox++) {
            size_t k = 0;
            for (; k < points.size(); k++) {
                const uint8_t *on = &s.rgb[((size_t)(oy + points[k].y) * s.width + ox +
                                            points[k].x) * 3];
                if (memcmp(on, points[k].rgb, 3) != 0)
                    break;
            }
            if (k == points.size()) {
                std::printf("%s: %s shown at %d, %d (%zu opaque pixels in place)\n", xwd,
                            source, ox, oy, points.size());
                g_object_unref(picture);
                return 0;
            }
        }
    g_object_unref(picture);
    return fail(std::string(xwd) + ": " + source + " is not on the screen at full size");
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<Point> points;
    if (argc >= 5 && strcmp(argv[1], "thumbnail") == 0 && parse_points(argc - 5, argv + 5, &points))
        return thumbnail(argv[2], argv[3], atoi(argv[4]), points);
    if (argc >= 4 && strcmp(argv[1], "screen") == 0 && parse_points(argc - 4, argv + 4, &points))
        return screen(argv[2], argv[3], points);
    std::fprintf(stderr, "usage: %s thumbnail SOURCE PNG SIZE [POINT...] | "
                 "screen SOURCE XWD [POINT...]\n", argv[0]);
    return 2;
}
