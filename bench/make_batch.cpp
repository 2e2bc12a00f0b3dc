/* Writes a batch of sprite-like PNGs for the converter's benchmark:
 *   make-batch DIR COUNT  ->  DIR/sprite_000.png ... (COUNT files)
 * Sizes from 16 x 16 to 300 x 300, a shaded blob inside a transparent
 * border, in the colour types painted sprites come in: RGBA (edges partly
 * transparent), RGB and grey (black around the blob, which the format
 * stores as transparent), palette with tRNS, grey with alpha.  Drawn the
 * same way on every run. */
#include <spng.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct Random {
    uint64_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (uint32_t)(state >> 11);
    }
    int between(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
};

enum Kind { RGBA, RGB, PALETTE, GREY, GREY_ALPHA };

/* Ten files in a row: four RGBA, two RGB, two palette, one of each grey. */
Kind kind_of(int index)
{
    static const Kind cycle[10] = {RGBA, RGB, PALETTE, RGBA, GREY,
                                   RGBA, RGB, PALETTE, RGBA, GREY_ALPHA};
    return cycle[index % 10];
}

struct Sprite {
    int width, height;
    std::vector<uint8_t> rgba; /* width * height * 4 */
};

/* A blob of shaded colour with a grain and a dark outline, inside a border
 * of 1 to a fifth of each side; its edge partly transparent. */
Sprite draw(Random *rnd)
{
    Sprite s;
    s.width = rnd->between(16, 300);
    s.height = rnd->between(16, 300);
    s.rgba.assign((size_t)s.width * s.height * 4, 0);
    const int mx = rnd->between(1, s.width / 5 + 1), my = rnd->between(1, s.height / 5 + 1);
    const double cx = s.width / 2.0, cy = s.height / 2.0;
    const double rx = s.width / 2.0 - mx, ry = s.height / 2.0 - my;
    const int base[3] = {rnd->between(40, 220), rnd->between(40, 220), rnd->between(40, 220)};
    for (int y = 0; y < s.height; y++) {
        for (int x = 0; x < s.width; x++) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = dx * dx + dy * dy;
            /* A gap between two legs cuts the lower lines in two. */
            if (d > 1.0 || (dy > 0.4 && dx > -0.15 && dx < 0.15))
                continue;
            uint8_t *p = &s.rgba[((size_t)y * s.width + x) * 4];
            const int shade = (int)(60 * (dx - dy)) + (int)(rnd->next() % 9) - 4;
            for (int c = 0; c < 3; c++) {
                int v = base[c] + shade + ((x / 8 + y / 8) % 3) * 6 * c - (d > 0.8 ? 50 : 0);
                p[c] = (uint8_t)(v < 8 ? 8 : v > 255 ? 255 : v);
            }
            p[3] = d > 0.92 ? (uint8_t)(64 + rnd->next() % 160) : 255;
        }
    }
    return s;
}

uint8_t grey_of(const uint8_t *p)
{
    return (uint8_t)((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
}

bool write_png(const std::string &path, const Sprite &s, Kind kind)
{
    struct spng_ihdr ihdr = {};
    ihdr.width = (uint32_t)s.width;
    ihdr.height = (uint32_t)s.height;
    ihdr.bit_depth = 8;
    const size_t n = (size_t)s.width * s.height;
    std::vector<uint8_t> out;
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == NULL)
        return false;
    int rc = 0;
    switch (kind) {
    case RGBA:
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        out = s.rgba;
        break;
    case RGB:
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        for (size_t i = 0; i < n; i++)
            for (int c = 0; c < 3; c++)
                out.push_back(s.rgba[i * 4 + 3] != 0 ? s.rgba[i * 4 + c] : 0);
        break;
    case GREY:
        ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
        for (size_t i = 0; i < n; i++)
            out.push_back(s.rgba[i * 4 + 3] != 0 ? grey_of(&s.rgba[i * 4]) : 0);
        break;
    case GREY_ALPHA:
        ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        for (size_t i = 0; i < n; i++) {
            out.push_back(grey_of(&s.rgba[i * 4]));
            out.push_back(s.rgba[i * 4 + 3]);
        }
        break;
    case PALETTE: {
        /* Entry 0 clear; the others a ramp of the blob's colours, 3 bits
         * of red and green, 2 of blue. */
        ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
        struct spng_plte plte = {};
        plte.n_entries = 256;
        for (int e = 1; e < 256; e++) {
            plte.entries[e].red = (uint8_t)((e >> 5) * 36);
            plte.entries[e].green = (uint8_t)(((e >> 2) & 7) * 36);
            plte.entries[e].blue = (uint8_t)((e & 3) * 85);
        }
        struct spng_trns trns = {};
        trns.n_type3_entries = 1;
        trns.type3_alpha[0] = 0;
        for (size_t i = 0; i < n; i++) {
            const uint8_t *p = &s.rgba[i * 4];
            unsigned e = (p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6;
            out.push_back(p[3] == 0 ? 0 : e == 0 ? 1 : (uint8_t)e);
        }
        /* The header first: the palette is checked against its depth. */
        rc = spng_set_ihdr(ctx, &ihdr);
        if (rc == 0)
            rc = spng_set_plte(ctx, &plte);
        if (rc == 0)
            rc = spng_set_trns(ctx, &trns);
        break;
    }
    }
    if (rc == 0)
        rc = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (rc == 0 && kind != PALETTE)
        rc = spng_set_ihdr(ctx, &ihdr);
    if (rc == 0)
        rc = spng_encode_image(ctx, out.data(), out.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    void *png = rc == 0 ? spng_get_png_buffer(ctx, &size, &rc) : NULL;
    spng_ctx_free(ctx);
    FILE *fp = png != NULL ? fopen(path.c_str(), "wb") : NULL;
    bool ok = fp != NULL && fwrite(png, 1, size, fp) == size;
    if (fp != NULL)
        ok = fclose(fp) == 0 && ok;
    free(png);
    if (!ok)
        fprintf(stderr, "make-batch: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    int count = argc == 3 ? atoi(argv[2]) : 0;
    if (count <= 0 || count > 100000) {
        fprintf(stderr, "usage: make-batch DIR COUNT\n");
        return 2;
    }
    Random rnd{0x2545F4914F6CDD1Dull};
    for (int i = 0; i < count; i++) {
        char name[32];
        snprintf(name, sizeof name, "/sprite_%03d.png", i);
        if (!write_png(argv[1] + std::string(name), draw(&rnd), kind_of(i)))
            return 1;
    }
    return 0;
}
