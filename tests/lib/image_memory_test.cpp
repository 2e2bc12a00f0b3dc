/* What a valid file costs once read, for the layouts that cost most as run
 * records (a run a pixel), and what a heap that runs out does to every
 * operation that allocates.  Bytes are counted at the allocator
 * (support/alloc_count), never timed. */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "general.h"
#include "image.h"
#include "sprite.h"
#include "support/alloc_count.h"
#include "support/log_lines.h"
#include "support/sprite_files.h"

namespace {

/* A pixel word that is never 0 and tells neighbours apart. */
uint16_t colour_at(unsigned x, unsigned y)
{
    return (uint16_t)(0x0841 + x * 7 + y * 13) | 1u;
}

/* S16 of width x height, words alternating between 0 and a colour. */
Bytes s16_alternating(uint16_t width, uint16_t height)
{
    LeBytes f;
    f.u32(1).u16(1).u32(14).u16(width).u16(height);
    for (unsigned y = 0; y < height; y++)
        for (unsigned x = 0; x < width; x++)
            f.u16((x + y) % 2 ? colour_at(x, y) : 0);
    return f.bytes;
}

/* BLK of across x down tiles, words alternating as above. */
Bytes blk_alternating(uint16_t across, uint16_t down)
{
    const unsigned tiles = across * down;
    LeBytes f;
    f.u32(1).u16(across).u16(down).u16((uint16_t)tiles);
    for (unsigned t = 0; t < tiles; t++)
        f.u32(6 + 8 * tiles + t * 128 * 128 * 2).u16(128).u16(128);
    for (unsigned t = 0; t < tiles; t++)
        for (unsigned y = 0; y < 128; y++)
            for (unsigned x = 0; x < 128; x++)
                f.u16((x + y) % 2 ? colour_at(x, y + t) : 0);
    return f.bytes;
}

/* C16 of width x height whose runs are all one pixel long: colour runs
 * only (clear = false), or colour and transparent by turns.  The line
 * offsets are left 0: the reader does not use them. */
Bytes c16_one_pixel_runs(uint16_t width, uint16_t height, bool clear)
{
    LeBytes f;
    f.u32(3).u16(1).u32(0).u16(width).u16(height);
    for (unsigned y = 1; y < height; y++)
        f.u32(0);
    for (unsigned y = 0; y < height; y++) {
        for (unsigned x = 0; x < width; x++) {
            if (clear && (x + y) % 2 == 0)
                f.u16(2); /* one transparent pixel */
            else
                f.u16(3).u16(colour_at(x, y));
        }
        f.u16(0);
    }
    f.u16(0);
    return f.bytes;
}

struct Layout {
    const char *name;
    Bytes file;
    C16FileType kind;
};

std::vector<Layout> worst_layouts()
{
    return {
        {"S16 alternating words", s16_alternating(1024, 512), C16_FILE_S16},
        {"BLK alternating words", blk_alternating(8, 4), C16_FILE_BLK},
        {"C16 colour runs of one pixel", c16_one_pixel_runs(512, 512, false), C16_FILE_C16},
        {"C16 one-pixel runs by turns", c16_one_pixel_runs(1024, 512, true), C16_FILE_C16},
    };
}

/* What reading may hold beyond the file's own size: the reader's input
 * buffer, the records of the sprite and its headers, and a line start for
 * every line. */
size_t allowance(size_t file_size)
{
    return file_size / 8 + (256u << 10);
}

TEST(ImageMemory, AReadImageCostsAboutItsShareOfTheFile)
{
    for (const Layout &l : worst_layouts()) {
        SCOPED_TRACE(l.name);
        const size_t size = l.file.size();
        alloc_count_begin();
        C16Sprite *sprite = c16_sprite_new_from_memory(l.file.data(), size, l.kind);
        const AllocCount read = alloc_count_end();
        ASSERT_NE(sprite, nullptr);
        EXPECT_LE(read.peak, size + allowance(size)) << size << " bytes of file";
        /* A few blocks an image, not one a run. */
        EXPECT_LE(read.blocks, 8u * sprite->count + 16u);

        /* What it reads back is the file's. */
        C16Image *first = sprite->images[0];
        std::vector<uint16_t> words = words_of(first);
        const bool alternate = l.kind != C16_FILE_C16 || l.name[4] == 'o';
        for (unsigned y = 0; y < first->height; y += 97)
            for (unsigned x = 0; x < first->width; x += 31) {
                uint16_t want = !alternate || (x + y) % 2 ? colour_at(x, y) : 0;
                ASSERT_EQ(words[(size_t)y * first->width + x], want) << x << "," << y;
            }

        alloc_count_begin();
        c16_sprite_free(sprite);
        const AllocCount freed = alloc_count_end();
        EXPECT_EQ(freed.blocks, 0u);
    }
}

TEST(ImageMemory, RowsAndTheRecordsAskedForSayTheSame)
{
    /* The records are made from the words on the first request; they and
     * the rows made before and after must agree. */
    Bytes file = c16_one_pixel_runs(40, 3, true);
    C16Sprite *sprite = c16_sprite_new_from_memory(file.data(), file.size(), C16_FILE_C16);
    ASSERT_NE(sprite, nullptr);
    C16Image *image = sprite->images[0];
    std::vector<uint16_t> before = words_of(image);
    C16Run ***runs = c16_image_get_lines_as_runs(image);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(c16_image_get_run_num_nth(image, 0), 40);
    EXPECT_EQ(runs[0][0]->type, C16_RUN_TRANSPARENT);
    EXPECT_EQ(runs[0][1]->type, C16_RUN_COLOUR);
    EXPECT_EQ(runs[0][1]->length, 1);
    EXPECT_EQ(runs[0][1]->pixels[0], colour_at(1, 0));
    EXPECT_EQ(c16_image_get_lines_as_runs(image), runs); /* made once */
    EXPECT_EQ(words_of(image), before);
    c16_sprite_free(sprite);
}

/* One operation that allocates: setup and teardown run outside the
 * counting, op inside it; release gives back what a successful op made. */
struct Allocating {
    const char *name;
    std::function<void()> setup;
    std::function<bool()> op;
    std::function<void()> release;
    std::function<void()> teardown;
};

/* Runs op with allocation n failing, for n = 0, 1, ... until op no longer
 * meets the failure.  Each call that fails must come back with
 * C16_ERR_MEMORY and an ERROR line; every call holds no byte more than
 * before once released, and the process goes on.  Returns the number of allocations op makes. */
long each_failing_allocation(const Allocating &a)
{
    for (long n = 0; n < 100000; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        bool ok = false, met = false;
        int32_t code = C16_ERR_NONE;
        AllocCount count{};
        a.setup();
        std::string log = stderr_of([&] {
            alloc_count_begin();
            alloc_fail_at(n);
            ok = a.op();
            code = c16_ERR;
            met = alloc_failed();
            if (ok)
                a.release();
            count = alloc_count_end();
        });
        a.teardown();
        if (!met) {
            EXPECT_TRUE(ok) << log;
            return n;
        }
        EXPECT_EQ(count.held, 0) << "bytes left behind";
        if (ok)
            continue; /* an allocation it can do without, such as a trim */
        EXPECT_EQ(code, C16_ERR_MEMORY);
        EXPECT_NE(log.find("** ERROR ** file "), std::string::npos) << log;
    }
    ADD_FAILURE() << "op never stopped allocating";
    return 0;
}

TEST(ImageMemory, AFailedAllocationIsAnOrdinaryFailure)
{
    static const uint8_t rgb[2][9] = {{255, 0, 0, 0, 0, 0, 0, 255, 0}, {0, 0, 0, 9, 9, 9, 0, 0, 0}};
    uint8_t *rows[2] = {(uint8_t *)rgb[0], (uint8_t *)rgb[1]};
    Bytes c16 = c16_example(0x1234, 0x5678), s16 = s16_example(), blk = blk_example();
    C16Sprite *sprite = nullptr;
    C16Image *image = nullptr;
    uint8_t **out = nullptr;
    auto nothing = [] {};
    auto read = [&](const Bytes &file, C16FileType kind) {
        return [&, kind] {
            sprite = c16_sprite_new_from_memory(file.data(), file.size(), kind);
            EXPECT_EQ(c16_read_cause(), sprite != nullptr ? C16_CAUSE_NONE : C16_CAUSE_MEMORY);
            return sprite != nullptr;
        };
    };
    auto free_sprite = [&] { c16_sprite_free(sprite); };
    auto new_image = [&] { image = c16_image_new_with_rgb(3, 2, rows); };
    auto free_image = [&] { c16_image_free(image); };
    auto free_rows = [&](int n) {
        return [&, n] {
            for (int i = 0; i < n; i++)
                free(out[i]);
            free(out);
        };
    };
    auto read_blk = [&] { sprite = c16_sprite_new_from_memory(blk.data(), blk.size(), C16_FILE_BLK); };

    const Allocating cases[] = {
        {"read C16", nothing, read(c16, C16_FILE_C16), free_sprite, nothing},
        {"read S16", nothing, read(s16, C16_FILE_S16), free_sprite, nothing},
        {"read BLK", nothing, read(blk, C16_FILE_BLK), free_sprite, nothing},
        {"image from RGB", nothing, [&] { return (image = c16_image_new_with_rgb(3, 2, rows)); },
         free_image, nothing},
        {"records of an image", new_image,
         [&] { return c16_image_get_lines_as_runs(image) != nullptr; }, nothing, free_image},
        {"RGBA rows", new_image, [&] { return (out = c16_image_get_lines_as_rgba(image)); },
         free_rows(2), free_image},
        {"pixel rows", new_image,
         [&] { return (out = (uint8_t **)c16_image_get_lines_as_pixels(image)); }, free_rows(2),
         free_image},
        {"joined background", read_blk, [&] { return (out = c16_sprite_get_blk_image(sprite)); },
         free_rows(128), free_sprite},
    };
    for (const Allocating &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(each_failing_allocation(c), 0);
    }
}

} // namespace

TEST(ImageMemory, ReleasingTheRecordAloneKeepsTheRecordsHandedOut)
{
    /* The words go with the record; the records a caller took stay its own. */
    std::vector<uint16_t> row = {0, 0x1234, 0x1234, 0};
    uint16_t *rows[] = {row.data()};
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "records taken" : "words only");
        alloc_count_begin();
        C16Image *image = c16_image_new_with_pixels(4, 1, rows);
        ASSERT_NE(image, nullptr);
        uint16_t *nums = take ? c16_image_get_run_nums(image) : nullptr;
        C16Run ***runs = take ? c16_image_get_lines_as_runs(image) : nullptr;
        c16_image_free_wo_data(image);
        if (take) {
            ASSERT_EQ(nums[0], 3);
            EXPECT_EQ(runs[0][1]->pixels[1], 0x1234);
            for (int k = 0; k < 3; k++)
                c16_run_free(runs[0][k]);
            free(runs[0]);
            free(runs);
            free(nums);
        }
        EXPECT_EQ(alloc_count_end().held, 0);
    }
}
