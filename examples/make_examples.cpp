// Writes the example files that scripts/install.sh opens in GIMP, through
// the sprite library:
//
//   ball.c16    a ball bouncing in 4 frames of different sizes, transparent
//               around it
//   button.s16  a button, up and pressed (2 frames), corners transparent
//   room.blk    a 384 x 256 background: sky, hills, a sun (3 x 2 tiles)
//
// Usage: make_examples <output folder>   (made, with its parents, if missing)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "general.h"
#include "image.h"
#include "sprite.h"

namespace {

// Rows run top to bottom with 3 bytes a pixel and no padding, so in a picture 48 wide pixel (2, 1)
// starts at byte (48 + 2) * 3 = 150. at() does not check its arguments: x and y must lie inside
// the picture.
struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;  // black (too dark for 5-6-5) is transparent
    uint8_t *at(int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// All bytes start at 0, so a pixel that a drawing function skips stays transparent.
Picture blank(int w, int h)
{
    return Picture{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)};
}

// The floor of 8 keeps drawn pixels visible: 8 is the smallest value that leaves a bit set when
// cut to 5 bits (8 >> 3 = 1). So -12 becomes 8 and 300 becomes 255, and no drawn pixel falls back
// to transparent black.
void set(uint8_t *p, double r, double g, double b)
{
    auto clamp = [](double v) { return static_cast<uint8_t>(v < 8 ? 8 : v > 255 ? 255 : v); };
    p[0] = clamp(r);
    p[1] = clamp(g);
    p[2] = clamp(b);
}

// Rows for the library, copied from the picture's region; the caller frees them.
C16Image *image_of(Picture &pic, int x0, int y0, int w, int h)
{
    // Each pointer goes to the region's first pixel inside a full-width row of pic, so a tile
    // needs no buffer of its own here. The region must lie wholly inside the picture.
    std::vector<uint8_t *> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; y++)
        rows[y] = pic.at(x0, y0 + y);
    C16Image *image = c16_image_new_with_rgb(static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                             rows.data());
    if (image == nullptr) {
        std::fprintf(stderr, "make_examples: the library refused an image of %d x %d\n", w, h);
        std::exit(1);
    }
    return image;
}

// The array and the images go into the sprite, and c16_sprite_free is the only release made here.
// Callers must not use the images afterwards.
void write(const std::string &path, uint32_t flags, C16FileType kind, uint16_t across,
           uint16_t down, std::vector<C16Image *> images)
{
    C16Image **array = static_cast<C16Image **>(std::malloc(images.size() * sizeof *array));
    for (size_t i = 0; i < images.size(); i++)
        array[i] = images[i];
    C16Sprite *sprite = c16_sprite_new_with_data(flags, static_cast<uint16_t>(images.size()), kind,
                                                 across, down, nullptr, array);
    c16_sprite_compute_headers(sprite);
    // The error code is tested first, so && leaves the file unwritten if it is set. The sprite is
    // freed before the result is looked at, so both outcomes pass through the free.
    int written = c16_ERR == C16_ERR_NONE && c16_sprite_write_to_file(sprite, path.c_str()) == 1;
    c16_sprite_free(sprite);
    if (!written) {
        std::fprintf(stderr, "make_examples: could not write %s\n", path.c_str());
        std::exit(1);
    }
    std::printf("%s\n", path.c_str());
}

// A shaded ball squashed as it lands: frames grow and shrink.
Picture ball(int w, int h)
{
    Picture p = blank(w, h);
    // The radii stop one pixel short of the border. At width 24, cx is 12 and rx 11, so column 0
    // has dx = (0.5 - 12) / 11 = -1.05 and stays transparent.
    double cx = w / 2.0, cy = h / 2.0, rx = w / 2.0 - 1, ry = h / 2.0 - 1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            double d = dx * dx + dy * dy;
            if (d > 1.0)
                continue;
            // The light peaks at 1.0 up and left of the centre, at (-0.4, -0.4), and falls by 0.6
            // for each radius of distance. At the far lower right edge it is still about 0.06.
            double light = 1.0 - 0.6 * std::sqrt((dx + 0.4) * (dx + 0.4) + (dy + 0.4) * (dy + 0.4));
            set(p.at(x, y), 60 + 190 * light, 40 + 100 * light, 30 + 40 * light);
        }
    return p;
}

Picture button(bool pressed)
{
    Picture p = blank(48, 20);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            // The 2 x 2 pixels at each corner are skipped before the edge test, which would
            // otherwise paint them.
            bool corner = (x < 2 || x >= p.w - 2) && (y < 2 || y >= p.h - 2);
            if (corner)
                continue;
            bool edge = x == 0 || y == 0 || x == p.w - 1 || y == p.h - 1;
            // The up button darkens from 1.0 at the top to about 0.7 at the bottom; the pressed
            // one runs the other way. 0.3 * y comes first, which keeps the division out of integer
            // arithmetic.
            double shade = pressed ? 0.7 + 0.3 * y / p.h : 1.0 - 0.3 * y / p.h;
            if (edge)
                set(p.at(x, y), 30, 30, 90);
            else
                set(p.at(x, y), 80 * shade, 140 * shade, 230 * shade);
        }
    return p;
}

Picture room()
{
    Picture p = blank(384, 256);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            // y grows downwards, so the ground is where y exceeds hill, which stays between 135
            // and 205. The hill is tested before the sun and would cover it if the two met.
            double hill = 170 + 25 * std::sin(x / 40.0) + 10 * std::sin(x / 13.0);
            double sun = std::hypot(x - 300.0, y - 60.0);
            if (y > hill)
                set(p.at(x, y), 40 + 0.2 * (y - hill), 120 + 0.5 * (y - hill), 40);
            else if (sun < 28)
                set(p.at(x, y), 255, 230, 120);
            else
                set(p.at(x, y), 90 + y / 3.0, 150 + y / 4.0, 250);
        }
    return p;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists sets no error, so the second test is what catches a path that
    // is not a folder, with ec still clear.
    if (ec || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "make_examples: cannot make the folder %s: %s\n", dir.c_str(),
                     ec ? ec.message().c_str() : "a file of that name is in the way");
        return 1;
    }

    std::vector<Picture> frames = {ball(24, 24), ball(26, 22), ball(30, 16), ball(22, 28)};
    std::vector<C16Image *> images;
    for (Picture &f : frames)
        images.push_back(image_of(f, 0, 0, f.w, f.h));
    write(dir + "/ball.c16", 3, C16_FILE_C16, 0, 0, images);

    std::vector<Picture> buttons = {button(false), button(true)};
    // These pointers belonged to the sprite that write() has freed; left in place they would go
    // into the next file too.
    images.clear();
    for (Picture &b : buttons)
        images.push_back(image_of(b, 0, 0, b.w, b.h));
    write(dir + "/button.s16", 1, C16_FILE_S16, 0, 0, images);

    // Tiles go column by column: tile (x, y) is image x * down + y.
    Picture bg = room();
    // The division drops any remainder, so the background's sides must be multiples of the tile
    // size.
    const int across = bg.w / C16_BLK_TILE, down = bg.h / C16_BLK_TILE;
    images.clear();
    // Columns form the outer loop to give that order: with down = 2, tile (2, 1) lands at index 2
    // * 2 + 1 = 5.
    for (int x = 0; x < across; x++)
        for (int y = 0; y < down; y++)
            images.push_back(image_of(bg, x * C16_BLK_TILE, y * C16_BLK_TILE, C16_BLK_TILE,
                                      C16_BLK_TILE));
    write(dir + "/room.blk", 1, C16_FILE_BLK, across, down, images);
    return 0;
}
