/* What the header alone decides: a file it condemns, or whose picture is
 * over the limit, is refused once the header shows it, however much
 * follows; a host that wants the size alone gets it from the header, with
 * no image data in the file at all. */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cases.h"
#include "support/sprite_files.h"

namespace {

/* Fed one byte a write, through a loader for the format: the bytes written
 * when a write failed (0 when none did), its reason (or the close's, when
 * no write failed), whether a size came. */
struct ByteByByte {
    size_t failed_at = 0;
    std::string error;
    bool size_told = false;
};

void told(GdkPixbufLoader *, gint, gint, gpointer data)
{
    *(bool *)data = true;
}

void feed_bytes(const std::string &type, const Bytes &bytes, ByteByByte *out)
{
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type(type.c_str(), NULL);
    ASSERT_NE(loader, nullptr);
    g_signal_connect(loader, "size-prepared", G_CALLBACK(told), &out->size_told);
    GError *error = NULL;
    for (size_t i = 0; i < bytes.size(); i++)
        if (!gdk_pixbuf_loader_write(loader, &bytes[i], 1, &error)) {
            out->failed_at = i + 1;
            out->error = error->message;
            g_error_free(error);
            break;
        }
    if (out->failed_at == 0 && !gdk_pixbuf_loader_close(loader, &error)) {
        out->error = error->message;
        g_error_free(error);
    } else if (out->failed_at != 0) {
        gdk_pixbuf_loader_close(loader, NULL);
    }
    g_object_unref(loader);
}

/* A BLK preamble for a grid of tiles and the headers of its tiles; no
 * data. */
Bytes blk_header(uint16_t across, uint16_t down)
{
    LeBytes f;
    uint32_t count = (uint32_t)across * down;
    f.u32(1).u16(across).u16(down).u16((uint16_t)count);
    for (uint32_t i = 0; i < count; i++)
        f.u32(6 + 8 * count + i * 32768).u16(128).u16(128);
    return f.bytes;
}

/* A C16 header of one frame; no data. */
Bytes c16_header(uint16_t width, uint16_t height)
{
    LeBytes f;
    f.u32(3).u16(1).u32(10 + 4 * height).u16(width).u16(height);
    for (uint32_t y = 1; y < height; y++)
        f.u32(10 + 4 * height + 4 * y);
    return f.bytes;
}

Bytes followed(Bytes head, size_t more)
{
    head.resize(head.size() + more, 0x55);
    return head;
}

struct Refusal {
    const char *name;
    const char *type;
    Bytes bytes;
    size_t at;
    const char *message;
};

/* A C16 file comes to the C16 module as what it is: refused once the
 * fault is in and the first 12 bytes, where a signature may yet show
 * another format (a WebP file's "WEBP" at byte 8).  S16 and BLK files share their flags word, and any
 * file may come to another kind's module, so the rest are judged by what
 * their first 64 KiB hold (as the plug-ins judge a file's content) and
 * refused once those are in. */
const size_t CONTENT_BYTES = 65536;

TEST(PixbufHeader, RefusedOnceTheHeaderTellsIt)
{
    LeBytes flags7;
    flags7.u32(7).u16(1);
    LeBytes no_frames;
    no_frames.u32(3).u16(0);
    /* Flags 2 and no frames, then bytes 8 to 11 "WEBP". */
    const Bytes webp = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x57, 0x45,
                        0x42, 0x50, 0xff, 0x00, 0x04, 0x00, 0x01, 0x00, 0x2e, 0x00,
                        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xc3};
    LeBytes s16_large;
    s16_large.u32(1).u16(1).u32(14).u16(16385).u16(16385);
    const Refusal cases[] = {
        {"a C16 of no frames", "c16", followed(no_frames.bytes, 65536), 12,
         "The file is not a valid C16 file (its data is damaged)"},
        {"a C16 of no frames, WEBP at byte 8", "c16", webp, 12,
         "The file is a WebP picture, not a C16 sprite"},
        {"the same, ended at byte 10", "c16", Bytes(webp.begin(), webp.begin() + 10), 0,
         "The file is not a valid C16 file (its data is damaged)"},
        {"a C16 frame of 16385 x 16385", "c16", followed(c16_header(16385, 16385), 4096),
         6 + 4 + 4 * 16385,
         "A picture of 16385 x 16385 pixels is larger than the 268435456 pixels allowed"},
        {"a background of 16384 x 16512", "blk", followed(blk_header(128, 129), 65536),
         CONTENT_BYTES,
         "A picture of 16384 x 16512 pixels is larger than the 268435456 pixels allowed"},
        {"an S16 frame of 16385 x 16385", "s16", followed(s16_large.bytes, 65536), CONTENT_BYTES,
         "A picture of 16385 x 16385 pixels is larger than the 268435456 pixels allowed"},
        {"flags word 7", "c16", followed(flags7.bytes, 65536), CONTENT_BYTES,
         "The file is not a C16 file (it starts with the bytes 07 00 00 00, not a flags word "
         "of 2 or 3)"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        ByteByByte fed;
        feed_bytes(c.type, c.bytes, &fed);
        EXPECT_EQ(fed.failed_at, c.at);
        EXPECT_EQ(fed.error, c.message);
        EXPECT_FALSE(fed.size_told);
    }
}

/* gdk_pixbuf_get_file_info reads until the size is told: files of the
 * header alone give it. */
TEST(PixbufHeader, FileInfoNeedsNoImageData)
{
    struct Info {
        const char *name, *file_name;
        Bytes bytes;
        const char *type;
        int width, height;
    };
    const Info cases[] = {
        {"a background of 128 x 128 tiles", "room.blk", blk_header(128, 128), "blk", 16384,
         16384},
        {"a frame of 16383 x 16383", "huge.c16", c16_header(16383, 16383), "c16", 16383, 16383},
    };
    ScratchDir dir;
    for (const Info &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.file_name);
        write_bytes(path, c.bytes);
        gint width = 0, height = 0;
        GdkPixbufFormat *format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
        ASSERT_NE(format, nullptr);
        gchar *name = gdk_pixbuf_format_get_name(format);
        EXPECT_STREQ(name, c.type);
        g_free(name);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

}  // namespace
