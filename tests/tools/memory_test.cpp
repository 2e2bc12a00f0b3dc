/* Memory bounded by a band: a frame far larger than the memory the tool may
 * have exports, and a picture whose frame cannot be had fails with that
 * file's line and status 1, never an abort.  The limits are a ulimit -v of
 * the child (a sanitizer's shadow memory needs more address space than any
 * such limit, so those builds leave this out). */
#include <gtest/gtest.h>

#include "tool_support.h"

namespace {

#ifdef SPRITES_SANITIZE
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

void put16(std::vector<uint8_t> *b, uint16_t v)
{
    b->push_back((uint8_t)v);
    b->push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t> *b, uint32_t v)
{
    put16(b, (uint16_t)v);
    put16(b, (uint16_t)(v >> 16));
}

/* A C16 of one transparent frame: each line three transparent runs (a tag
 * holds at most 32767 pixels) and its end. */
std::vector<uint8_t> transparent_c16(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out;
    put32(&out, 3);
    put16(&out, 1);
    uint32_t data = 6 + 8 + 4 * (uint32_t)(height - 1);
    const uint32_t line_bytes = 4 * 2;
    put32(&out, data);
    put16(&out, width);
    put16(&out, height);
    for (uint32_t y = 1; y < height; y++)
        put32(&out, data + y * line_bytes);
    for (uint32_t y = 0; y < height; y++) {
        uint32_t left = width;
        for (int k = 0; k < 3; k++) {
            uint16_t n = (uint16_t)(left < 32767 ? left : 32767);
            left -= n;
            put16(&out, (uint16_t)(n << 1));
        }
        put16(&out, 0);
    }
    put16(&out, 0);
    return out;
}

RunResult run_limited(const std::string &cwd, unsigned megabytes, const std::string &args)
{
    return run_program({"/bin/sh", "-c",
                        "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" " + args,
                        SPRITE_TOOL_PATH},
                       cwd);
}

} // namespace

TEST(Memory, LargeFramesGoABandAtATime)
{
    if (sanitized)
        GTEST_SKIP() << "address space limits and sanitizers do not mix";
    ScratchDir dir;
    /* 65535 x 1024: 256 MiB as one RGBA picture, under a limit of half. */
    write_file(dir / "wide.c16", transparent_c16(65535, 1024));
    RunResult r = run_limited(dir.path, 128, "export -j 1 wide.c16");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> png = read_bytes(dir / "wide_0.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19], 65535);
    EXPECT_EQ(png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23], 1024);
}

TEST(Memory, AFrameThatCannotBeHadIsThatFilesFailure)
{
    if (sanitized)
        GTEST_SKIP() << "address space limits and sanitizers do not mix";
    ScratchDir dir;
    /* 1-bit grey, 12000 x 12000: 18 MB of rows, 288 MB of frame words. */
    const uint32_t side = 12000;
    std::vector<uint8_t> rows((size_t)side / 8 * side, 0x55);
    png_save_raw(dir / "huge.png", side, side, 0, 1, rows);
    rows.clear();
    rows.shrink_to_fit();
    png_save_rgba(dir / "small.png", test_picture(4, 4, 1));
    RunResult r = run_limited(dir.path, 160, "import -q --each -j 1 huge.png small.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sprite-tool: huge.png: not enough memory for a frame of 12000 x 12000 "
                     "pixels\n");
    EXPECT_FALSE(file_exists(dir / "huge.c16"));
    EXPECT_TRUE(file_exists(dir / "small.c16"));
}
