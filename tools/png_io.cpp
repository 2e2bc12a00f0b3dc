#include "png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spng.h>

#include "spritecore/reasons.h"
#include "spritecore/saving.h"

static std::string spng_reason(int code)
{
    return std::string("The file is not a readable PNG file (") + spng_strerror(code) + ")";
}

/* Opens path and hands it to a new decoding context; NULL with *reason set. */
static spng_ctx *open_png(const std::string &path, FILE **fp, std::string *reason)
{
    *fp = fopen(path.c_str(), "rb");
    if (*fp == NULL) {
        *reason = open_failure_errno(NULL, errno);
        return NULL;
    }
    spng_ctx *ctx = spng_ctx_new(0);
    if (ctx == NULL) {
        fclose(*fp);
        *reason = "Out of memory";
        return NULL;
    }
    /* A damaged ancillary chunk is no reason to refuse the pixels. */
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    int rc = spng_set_png_file(ctx, *fp);
    if (rc != 0) {
        spng_ctx_free(ctx);
        fclose(*fp);
        *reason = spng_reason(rc);
        return NULL;
    }
    return ctx;
}

/* 16-bit samples to 8 bits the way GIMP shows a 16-bit PNG in 8 bits: to
 * the nearest value, not by dropping the low byte. */
static void narrow_16_to_8(const uint16_t *in, uint8_t *out, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[i] = (uint8_t)(((uint32_t)in[i] * 255u + 32767u) / 65535u);
}

bool png_read_rgba(const std::string &path, Picture *out, std::string *reason)
{
    *out = Picture{0, 0, 4, NULL};
    FILE *fp;
    spng_ctx *ctx = open_png(path, &fp, reason);
    if (ctx == NULL)
        return false;
    bool ok = false;
    struct spng_ihdr ihdr;
    size_t size = 0;
    void *wide = NULL;
    int rc = spng_get_ihdr(ctx, &ihdr);
    int fmt = rc == 0 && ihdr.bit_depth == 16 ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    if (rc == 0)
        rc = spng_decoded_image_size(ctx, fmt, &size);
    if (rc != 0) {
        *reason = spng_reason(rc);
        goto done;
    }
    if (fmt == SPNG_FMT_RGBA16) {
        wide = malloc(size);
        out->pixels = static_cast<uint8_t *>(malloc(size / 2));
    } else {
        out->pixels = static_cast<uint8_t *>(malloc(size));
    }
    if (out->pixels == NULL || (fmt == SPNG_FMT_RGBA16 && wide == NULL)) {
        *reason = "Out of memory";
        picture_free(out);
        goto done;
    }
    rc = spng_decode_image(ctx, wide != NULL ? wide : out->pixels, size, fmt, SPNG_DECODE_TRNS);
    if (rc != 0) {
        *reason = spng_reason(rc);
        picture_free(out);
        goto done;
    }
    if (wide != NULL)
        narrow_16_to_8(static_cast<const uint16_t *>(wide), out->pixels, size / 2);
    out->width = ihdr.width;
    out->height = ihdr.height;
    ok = true;
done:
    free(wide);
    spng_ctx_free(ctx);
    fclose(fp);
    return ok;
}

bool png_write_rows(const std::string &path, uint32_t width, uint32_t height, unsigned channels,
                    const uint8_t *const *rows, std::string *reason)
{
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (ctx == NULL) {
        *reason = "Out of memory";
        return false;
    }
    struct spng_ihdr ihdr = {};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;

    bool ok = false;
    void *png = NULL;
    size_t png_size = 0;
    size_t row_size = (size_t)width * channels;
    int rc = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (rc == 0)
        rc = spng_set_ihdr(ctx, &ihdr);
    if (rc == 0)
        rc = spng_encode_image(ctx, NULL, 0, SPNG_FMT_PNG,
                               SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (uint32_t y = 0; rc == 0 && y < height; y++) {
        rc = spng_encode_row(ctx, rows[y], row_size);
        if (rc == SPNG_EOI && y + 1 == height)
            rc = 0;
    }
    if (rc == 0)
        png = spng_get_png_buffer(ctx, &png_size, &rc);
    if (rc != 0 || png == NULL) {
        *reason = std::string("The PNG could not be encoded (") + spng_strerror(rc) + ")";
        goto done;
    }
    ok = file_save(path.c_str(), png, png_size, NULL, reason);
done:
    free(png);
    spng_ctx_free(ctx);
    return ok;
}
