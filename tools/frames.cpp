/*
 * Loads sprites, hands out their pixels as arrays of rows, and builds and saves new sprites from
 * RGBA pictures through the sprite library. Both ways of saving, frames and backgrounds, reduce
 * RGBA to RGB in rgb_rows, make C16Image objects from it, wrap those in a sprite and end in
 * sprite_write, which frees the sprite. The library reports through c16_ERR, so that is read right
 * after the call it belongs to. Images belong to this code until c16_sprite_new_with_data
 * succeeds, and to the sprite from then on.
 */
#include "frames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "general.h"
#include "libcall.h"

/* Flags words the plug-ins' savers write: 5-6-5 words, and for C16 lines
 * stored as runs. */
enum { FLAGS_C16 = 3, FLAGS_PLAIN = 1 };

static bool ends_with(const std::string &s, const char *suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

C16FileType kind_from_name(const std::string &path)
{
    if (ends_with(path, ".c16"))
        return C16_FILE_C16;
    if (ends_with(path, ".s16"))
        return C16_FILE_S16;
    if (ends_with(path, ".blk"))
        return C16_FILE_BLK;
    return C16_FILE_INVALID;
}

const char *kind_label(C16FileType kind)
{
    switch (kind) {
    case C16_FILE_C16:
        return "C16";
    case C16_FILE_S16:
        return "S16";
    case C16_FILE_BLK:
        return "BLK";
    default:
        return "unknown";
    }
}

C16Sprite *sprite_read(const std::string &path, C16FileType kind, bool to_565,
                       std::string *error)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "is a directory";
        return NULL;
    }
    C16Sprite *sprite = c16_sprite_new_from_file(path.c_str(), kind);
    if (sprite == NULL) {
        /* The library's line for a file it cannot open names its own check;
         * the system's reason says more. */
        if (c16_ERR == C16_ERR_IO) {
            // Opened just to learn the system's reason through errno. If the file does open, the
            // cause lies elsewhere and the library's own text is used.
            FILE *fp = fopen(path.c_str(), "rb");
            if (fp == NULL) {
                *error = std::string("cannot open: ") + strerror(errno);
                return NULL;
            }
            fclose(fp);
        }
        *error = libcall_reason();
        return NULL;
    }
    // The conversion changes the sprite in place and returns nothing that is checked, so c16_ERR
    // alone tells whether it worked. On failure the sprite is freed, and the caller gets either a
    // converted sprite or NULL.
    if (to_565) {
        c16_sprite_convert_555_to_565(sprite);
        if (c16_ERR != C16_ERR_NONE) {
            *error = libcall_reason();
            c16_sprite_free(sprite);
            return NULL;
        }
    }
    return sprite;
}

// n must be the number of rows really allocated: rgb_rows passes y when row y fails, so the
// pointers before it are freed and nothing after.
void rows_free(uint8_t **rows, uint32_t n)
{
    if (rows == NULL)
        return;
    for (uint32_t i = 0; i < n; i++)
        free(rows[i]);
    free(rows);
}

// On success the rows belong to the caller, who releases them with rows_free and the frame's
// height.
bool frame_rows(C16Image *frame, uint8_t ***rows, std::string *error)
{
    *rows = c16_image_get_lines_as_rgba(frame);
    if (c16_ERR != C16_ERR_NONE || *rows == NULL) {
        *error = libcall_reason();
        return false;
    }
    return true;
}

bool background_rows(C16Sprite *sprite, uint8_t ***rows, std::string *error)
{
    *rows = c16_sprite_get_blk_image(sprite);
    if (c16_ERR != C16_ERR_NONE || *rows == NULL) {
        *error = libcall_reason();
        return false;
    }
    return true;
}

/* RGB rows from RGBA rows as the sprite saver makes them from a layer with
 * alpha: alpha 0 gives 0, 0, 0; every other pixel keeps its colour.  Makes
 * row_count rows of row_pixels pixels, zero beyond the picture (the BLK
 * saver's padding). */
static uint8_t **rgb_rows(const uint8_t *const *rgba, uint32_t width, uint32_t height,
                          uint32_t row_pixels, uint32_t row_count, std::string *error)
{
    // At least one element is requested, because calloc may return NULL for a size of zero and
    // that would look like a lack of memory.
    uint8_t **rows = static_cast<uint8_t **>(calloc(row_count > 0 ? row_count : 1, sizeof *rows));
    if (rows == NULL) {
        *error = "out of memory";
        return NULL;
    }
    for (uint32_t y = 0; y < row_count; y++) {
        // calloc's zeros do part of the work: transparent pixels and padding are simply never
        // written and stay black. width must not exceed row_pixels, or the copy below would run
        // past the row.
        rows[y] = static_cast<uint8_t *>(calloc(row_pixels > 0 ? row_pixels : 1, 3));
        if (rows[y] == NULL) {
            rows_free(rows, y);
            *error = "out of memory";
            return NULL;
        }
        if (y >= height)
            continue;
        const uint8_t *src = rgba[y];
        for (uint32_t x = 0; x < width; x++, src += 4) {
            // Any alpha but 0 copies the colour unchanged, with no blending: alpha 1 gives the
            // same pixel as alpha 255.
            if (src[3] != 0)
                memcpy(rows[y] + 3 * (size_t)x, src, 3);
        }
    }
    return rows;
}

// The pointers lead into picture's own pixels, so the picture must outlive them and they must not
// be freed. Their users step four bytes per pixel, so the picture needs four channels.
static std::vector<const uint8_t *> picture_rows(const Picture &picture)
{
    std::vector<const uint8_t *> rows(picture.height);
    for (uint32_t y = 0; y < picture.height; y++)
        rows[y] = picture.pixels + (size_t)y * picture.width * picture.channels;
    return rows;
}

C16Image *frame_from_rgba_rows(const uint8_t *const *rgba, uint32_t width, uint32_t height,
                               std::string *error)
{
    // The library takes 16-bit sizes; without this test a width of 65536 would be cast to 0.
    if (width > 0xFFFF || height > 0xFFFF) {
        *error = "too large for a sprite frame (at most 65535 x 65535 pixels)";
        return NULL;
    }
    uint8_t **rows = rgb_rows(rgba, width, height, width, height, error);
    if (rows == NULL)
        return NULL;
    C16Image *frame = c16_image_new_with_rgb((uint16_t)width, (uint16_t)height, rows);
    // The RGB rows are a temporary copy, released whether or not the frame was made.
    rows_free(rows, height);
    if (frame == NULL || c16_ERR != C16_ERR_NONE) {
        *error = libcall_reason();
        c16_image_free(frame);
        return NULL;
    }
    return frame;
}

C16Image *frame_from_rgba(const Picture &rgba, std::string *error)
{
    std::vector<const uint8_t *> rows = picture_rows(rgba);
    return frame_from_rgba_rows(rows.data(), rgba.width, rgba.height, error);
}

// Empties the vector too, so that the caller is not left with pointers to freed frames.
static void frames_free(std::vector<C16Image *> *frames)
{
    for (C16Image *f : *frames)
        c16_image_free(f);
    frames->clear();
}

/* The savers' last steps: headers, then the write, judged by c16_ERR. */
static bool sprite_write(const std::string &path, C16Sprite *sprite, std::string *error)
{
    c16_sprite_compute_headers(sprite);
    bool ok = c16_ERR == C16_ERR_NONE;
    int err = 0;
    if (ok) {
        /* The library's line for a file it cannot write names its own check;
         * the system's reason, when there is one, says more. */
        errno = 0;
        // errno was cleared just before, so a value other than 0 comes from this call. It is saved
        // at once because later calls may change it, and it is used only if c16_ERR reports a
        // failure.
        c16_sprite_write_to_file(sprite, path.c_str());
        err = errno;
        ok = c16_ERR == C16_ERR_NONE;
    }
    // When the headers failed, nothing was written and err is still 0, so the library's reason is
    // given.
    if (!ok)
        *error = err != 0 ? std::string("cannot write: ") + strerror(err) : libcall_reason();
    c16_sprite_free(sprite);
    return ok;
}

bool frames_write(const std::string &path, C16FileType kind, std::vector<C16Image *> *frames,
                  std::string *error)
{
    // The limit is the largest count that fits the uint16_t used below; 65536 frames would become
    // 0.
    if (frames->empty() || frames->size() > 0xFFFF) {
        *error = frames->empty() ? "no frames" : "too many frames (at most 65535)";
        frames_free(frames);
        return false;
    }
    // The sprite needs a malloc'd array it can take over, which the vector's own storage is not.
    C16Image **images = static_cast<C16Image **>(malloc(frames->size() * sizeof *images));
    if (images == NULL) {
        *error = "out of memory";
        frames_free(frames);
        return false;
    }
    for (size_t i = 0; i < frames->size(); i++)
        images[i] = (*frames)[i];
    uint16_t count = (uint16_t)frames->size();
    // From here the images array alone holds the frames, so the caller's vector is empty however
    // the call ends.
    frames->clear();
    C16Sprite *sprite = c16_sprite_new_with_data(kind == C16_FILE_C16 ? FLAGS_C16 : FLAGS_PLAIN,
                                                 count, kind, 0, 0, NULL, images);
    if (sprite == NULL) {
        *error = libcall_reason();
        // No sprite was made to take them over, so the frames and their array are released here.
        for (uint16_t i = 0; i < count; i++)
            c16_image_free(images[i]);
        free(images);
        return false;
    }
    return sprite_write(path, sprite, error);
}

bool background_write(const std::string &path, const Picture &rgba, std::string *error)
{
    // Division rounded up: a width of 300 gives 2 whole tiles and 44 pixels over, so 3 across.
    // Adding 127 first could wrap for a huge width.
    uint32_t across = rgba.width / C16_BLK_TILE + (rgba.width % C16_BLK_TILE != 0);
    uint32_t down = rgba.height / C16_BLK_TILE + (rgba.height % C16_BLK_TILE != 0);
    // The product is taken in 64 bits so that it cannot wrap below the limit. Passing this test
    // also keeps down * 128 and the 16-bit casts further on within range.
    if (across > 0xFFFF || down > 0xFFFF || across * (uint64_t)down > 0xFFFF) {
        *error = "too large for a BLK file (at most 65535 tiles of 128 x 128 pixels)";
        return false;
    }

    /* The padded picture: black beyond the picture's width and height. */
    uint32_t padded_height = down * C16_BLK_TILE;
    std::vector<const uint8_t *> picture = picture_rows(rgba);
    // The picture is padded as a whole before cutting, so that the tiles at the right and bottom
    // edges need no special case.
    uint8_t **rows = rgb_rows(picture.data(), rgba.width, rgba.height, across * C16_BLK_TILE,
                              padded_height, error);
    if (rows == NULL)
        return false;

    uint32_t count = across * down;
    C16Image **images = static_cast<C16Image **>(malloc(count * sizeof *images));
    if (images == NULL) {
        rows_free(rows, padded_height);
        *error = "out of memory";
        return false;
    }
    /* Tile (x, y) is image x * down + y; the tile's rows are read straight
     * from the padded picture, which the library only reads. */
    uint8_t *tile[C16_BLK_TILE];
    bool ok = true;
    for (uint32_t x = 0; x < across; x++) {
        for (uint32_t y = 0; y < down; y++) {
            // Points at row k of the tile without copying: for x = 1, y = 2 the first pointer is
            // padded row 256, 384 bytes in.
            for (uint32_t k = 0; k < C16_BLK_TILE; k++)
                tile[k] = rows[y * C16_BLK_TILE + k] + (size_t)x * C16_BLK_TILE * 3;
            C16Image *image = c16_image_new_with_rgb(C16_BLK_TILE, C16_BLK_TILE, tile);
            // The loops go on after a failure so that each entry of images is set before the
            // cleanup reads it; testing ok keeps the first reason.
            if (image == NULL && ok) {
                *error = libcall_reason();
                ok = false;
            }
            // Columns come one after another: with 3 across and 2 down, tile (1, 0) is image 2 and
            // tile (2, 1) is image 5.
            images[x * down + y] = image;
        }
    }
    // The tiles are made and the tile pointers are not used again, so the padded picture can go
    // before the sprite is built.
    rows_free(rows, padded_height);
    if (!ok) {
        for (uint32_t i = 0; i < count; i++)
            c16_image_free(images[i]);
        free(images);
        return false;
    }

    C16Sprite *sprite = c16_sprite_new_with_data(FLAGS_PLAIN, (uint16_t)count, C16_FILE_BLK,
                                                 (uint16_t)across, (uint16_t)down, NULL, images);
    if (sprite == NULL) {
        *error = libcall_reason();
        for (uint32_t i = 0; i < count; i++)
            c16_image_free(images[i]);
        free(images);
        return false;
    }
    // The sprite now owns the images and their array; sprite_write frees them with it, so nothing
    // is left to release here.
    return sprite_write(path, sprite, error);
}
