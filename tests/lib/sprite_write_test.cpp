/*
 * Builds small sprites in memory, has the library compute their headers and save them, and
 * compares the resulting bytes, offsets, error codes and log lines with values worked out by hand.
 * The usual path is sprite_of, then c16_sprite_compute_headers, then save, because a save refuses
 * a sprite whose headers were never computed. saved_bytes runs that sequence for successful saves,
 * while the refusal tests call save directly over a file holding known bytes and check that those
 * bytes survive. Later tests cover how the target is replaced: permissions, owner, syncing, links
 * and devices. The last group reaches the 4 GiB offset limit with images that share one line in
 * memory. The library reports through the global c16_ERR and stderr, so both are captured right
 * around the call under test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general.h"
#include "sprite.h"
#include "support/log_lines.h"
#include "support/sync_count.h"
#include "support/sprite_files.h"

// Gives the exact stderr text expected from a failed check. Tests compare the whole captured log
// with it, so a second message or a different failing condition breaks them. The default function
// is the writer; tests of the header computation pass its name instead.
static std::string write_line(const char *cond, const char *func = "c16_sprite_write_to_file")
{
    return critical_line("sprite_write.cpp", func, cond);
}

// The pointer array is allocated here and handed to the sprite together with the images, so a test
// releases everything with c16_sprite_free alone. The NULL argument leaves the sprite without
// headers until c16_sprite_compute_headers makes them.
static C16Sprite *sprite_of(uint32_t flags, C16FileType type, uint16_t bw, uint16_t bh,
                            const std::vector<C16Image *> &frames)
{
    // At least one slot is allocated because malloc(0) may return NULL. A sprite without frames
    // must still have a non-NULL image array, or the tests for an empty sprite could trip over the
    // check for missing images instead.
    C16Image **images = (C16Image **)malloc((frames.empty() ? 1 : frames.size()) * sizeof *images);
    for (size_t i = 0; i < frames.size(); i++)
        images[i] = frames[i];
    return c16_sprite_new_with_data(flags, (uint16_t)frames.size(), type, bw, bh, NULL, images);
}

// With p and q non-zero, the first row is a transparent run of one and a colour run of two, and
// the second row is one transparent run. In C16 the rows take 10 bytes (two tags, two words, an
// end word) and 4 bytes (one tag, an end word).
static C16Image *c16_example_image(uint16_t p, uint16_t q)
{
    return image_from_words(3, 2, {0, p, q, 0, 0, 0});
}

/* The two tiles of blk_example(). */
static std::vector<C16Image *> blk_example_tiles()
{
    std::vector<C16Image *> tiles;
    for (unsigned t = 0; t < 2; t++) {
        std::vector<uint16_t> words;
        // Words are pushed row by row, so y has to be the outer loop.
        for (unsigned y = 0; y < 128; y++)
            for (unsigned x = 0; x < 128; x++)
                words.push_back(blk_word(t, x, y));
        tiles.push_back(image_from_words(128, 128, words));
    }
    return tiles;
}

// Outcome of one save: the return value (1 for success, 0 for failure), c16_ERR as it stood right
// after the call, and what was printed to stderr.
struct Saved {
    int result;
    int32_t code;
    std::string log;
};

static Saved save(C16Sprite *sprite, const std::string &path)
{
    Saved s{};
    s.log = stderr_of([&] {
        s.result = c16_sprite_write_to_file(sprite, path.c_str());
        // Read inside the capture, before another library call can change the global.
        s.code = c16_ERR;
    });
    return s;
}

/* compute_headers then write; the file's bytes. */
static Bytes saved_bytes(C16Sprite *sprite)
{
    ScratchDir dir;
    std::string path = dir.file("out");
    c16_sprite_compute_headers(sprite);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    Saved s = save(sprite, path);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.code, C16_ERR_NONE);
    EXPECT_EQ(s.log, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
    return read_bytes(path);
}

// Returns one entry per line of the header, not only the entries that a format uses. For S16 the
// entries after the first are expected to be 0.
static std::vector<uint32_t> offsets_of(C16Sprite *sprite, uint16_t i)
{
    C16Header *h = c16_sprite_get_header_nth(sprite, i);
    std::vector<uint32_t> out;
    for (uint16_t j = 0; j < c16_header_get_height(h); j++)
        out.push_back(c16_header_get_offset_nth(h, j));
    return out;
}

TEST(SpriteWrite, WorkedExamplesByteForByte)
{
    // The image data starts at 18: 6 bytes of file header plus 4 + 4 * 2 for an image of two
    // lines. The first line takes 10 bytes, so the second starts at 28.
    C16Sprite *c16 = sprite_of(3, C16_FILE_C16, 0, 0, {c16_example_image(0x1234, 0xABCD)});
    EXPECT_EQ(saved_bytes(c16), c16_example(0x1234, 0xABCD));
    C16Header *h = c16_sprite_get_header_nth(c16, 0);
    EXPECT_EQ(c16_header_get_width(h), 3);
    EXPECT_EQ(c16_header_get_height(h), 2);
    EXPECT_EQ(offsets_of(c16, 0), (std::vector<uint32_t>{18, 28}));
    c16_sprite_free(c16);

    C16Sprite *s16 = sprite_of(1, C16_FILE_S16, 0, 0, {image_from_words(2, 1, {0xF800, 0})});
    EXPECT_EQ(saved_bytes(s16), s16_example());
    c16_sprite_free(s16);

    // The headers take 10 + 2 * 8 = 26 bytes and each tile 128 * 128 * 2 = 32768, which gives
    // 65562. BLK offsets are stored 4 lower than the file position, so the tiles at 26 and 32794
    // are recorded as 22 and 32790.
    C16Sprite *blk = sprite_of(1, C16_FILE_BLK, 2, 1, blk_example_tiles());
    Bytes bytes = saved_bytes(blk);
    EXPECT_EQ(bytes.size(), 65562u);
    EXPECT_TRUE(bytes == blk_example());
    EXPECT_EQ(offsets_of(blk, 0)[0], 22u);
    EXPECT_EQ(offsets_of(blk, 1)[0], 32790u);
    c16_sprite_free(blk);
}

TEST(SpriteWrite, Offsets)
{
    // Two S16 headers of 8 bytes after the 6-byte file header put frame 0 at 22. Its two words
    // take 4 bytes, so frame 1 starts at 26. S16 records just the start of a frame, hence the 0
    // for the second line of frame 1.
    C16Sprite *s16 = sprite_of(1, C16_FILE_S16, 0, 0,
                               {image_from_words(2, 1, {1, 2}), image_from_words(3, 2, {1, 0, 1, 0, 1, 0})});
    c16_sprite_compute_headers(s16);
    EXPECT_EQ(c16_ERR, C16_ERR_NONE);
    EXPECT_EQ(offsets_of(s16, 0), (std::vector<uint32_t>{22}));
    EXPECT_EQ(offsets_of(s16, 1), (std::vector<uint32_t>{26, 0}));
    /* Running it again sets the same offsets on the same headers. */
    C16Header *h1 = c16_sprite_get_header_nth(s16, 1);
    c16_sprite_compute_headers(s16);
    EXPECT_EQ(c16_sprite_get_header_nth(s16, 1), h1);
    EXPECT_EQ(offsets_of(s16, 1), (std::vector<uint32_t>{26, 0}));
    c16_sprite_free(s16);

    /* Lines of one transparent run: a tag and a control word each. */
    C16Sprite *c16 = sprite_of(3, C16_FILE_C16, 0, 0,
                               {image_from_words(4, 3, std::vector<uint16_t>(12, 0)),
                                image_from_words(1, 1, {7})});
    c16_sprite_compute_headers(c16);
    // The sum is the file header, 4 + 4 * 3 for the first image and 4 + 4 * 1 for the second. The
    // three lines take 4 bytes each and end at 42, and the word that closes the image moves the
    // next one to 44.
    EXPECT_EQ(offsets_of(c16, 0), (std::vector<uint32_t>{6 + 16 + 8, 34, 38}));
    EXPECT_EQ(offsets_of(c16, 1), (std::vector<uint32_t>{44}));
    c16_sprite_free(c16);
}

TEST(SpriteWrite, HeaderComputationChecks)
{
    std::string log = stderr_of([] { c16_sprite_compute_headers(NULL); });
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(log, write_line("self != NULL", "c16_sprite_compute_headers"));

    // sprite_of still supplies an image array here, so it is the zero count that must be reported.
    // No headers may be created for it.
    C16Sprite *empty = sprite_of(3, C16_FILE_C16, 0, 0, {});
    log = stderr_of([&] { c16_sprite_compute_headers(empty); });
    EXPECT_EQ(c16_ERR, C16_ERR_EMPTY);
    EXPECT_EQ(log, write_line("count != 0", "c16_sprite_compute_headers"));
    EXPECT_EQ(c16_sprite_get_headers(empty), nullptr);
    c16_sprite_free(empty);

    // Built without sprite_of, which never passes a NULL array: the count says one image but there
    // is no array to find it in.
    C16Sprite *no_images = c16_sprite_new_with_data(3, 1, C16_FILE_C16, 0, 0, NULL, NULL);
    log = stderr_of([&] { c16_sprite_compute_headers(no_images); });
    EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    EXPECT_EQ(log, write_line("images != NULL", "c16_sprite_compute_headers"));
    c16_sprite_free(no_images);

    // The headers are created before the type is rejected: one exists with the image's height of
    // 2, but both of its offsets are still 0.
    C16Sprite *invalid = sprite_of(3, C16_FILE_INVALID, 0, 0, {c16_example_image(1, 2)});
    log = stderr_of([&] { c16_sprite_compute_headers(invalid); });
    EXPECT_EQ(c16_ERR, C16_ERR_GENERAL);
    EXPECT_EQ(log, write_line("type != C16_FILE_INVALID", "c16_sprite_compute_headers"));
    // Fatal, because offsets_of reads through the header.
    ASSERT_NE(c16_sprite_get_headers(invalid), nullptr);
    EXPECT_EQ(offsets_of(invalid, 0), (std::vector<uint32_t>{0, 0}));
    c16_sprite_free(invalid);
}

// Reads the file into a sprite and saves that sprite again. saved_bytes recomputes the offsets, so
// equal bytes show that reader, header computation and writer agree on the layout. If the read
// fails, the empty result makes the caller's comparison fail instead of passing NULL on.
static Bytes round_trip(const Bytes &file, C16FileType type)
{
    ScratchDir dir;
    write_bytes(dir.file("in"), file);
    C16Sprite *sprite = c16_sprite_new_from_file(dir.file("in").c_str(), type);
    EXPECT_NE(sprite, nullptr);
    if (sprite == NULL)
        return Bytes();
    Bytes out = saved_bytes(sprite);
    c16_sprite_free(sprite);
    return out;
}

/* Frames at the edges: one pixel, one row, one column, runs at the start
 * and the end of lines, words that are 0 only in some bits. */
static std::vector<C16Image *> edge_frames()
{
    std::vector<C16Image *> frames;
    frames.push_back(image_from_words(1, 1, {0xFFFF}));
    frames.push_back(image_from_words(1, 1, {0}));
    frames.push_back(image_from_words(9, 1, {0, 1, 2, 0, 0, 3, 0x8000, 0x0001, 0}));
    // Entries 0, 3, 6 and 9 are transparent, the others run from 0x1111 to 0xAAAA. With a width of
    // 1, each line holds exactly one run, of either kind.
    std::vector<uint16_t> column;
    for (unsigned i = 0; i < 11; i++)
        column.push_back(i % 3 == 0 ? 0 : (uint16_t)(i * 0x1111));
    frames.push_back(image_from_words(1, 11, column));
    // Since 7919 is not a multiple of 5, the words are 0 exactly where i is. The width of 13
    // shifts these gaps from row to row: at x 0, 5 and 10 in the first row, at 2, 7 and 12 in the
    // second, so runs meet both line ends. The other words cannot become 0 when cut to 16 bits,
    // because 40503 is odd and i is small.
    std::vector<uint16_t> block;
    for (unsigned i = 0; i < 13 * 7; i++)
        block.push_back((i * 7919u) % 5 == 0 ? 0 : (uint16_t)(i * 40503u));
    frames.push_back(image_from_words(13, 7, block));
    return frames;
}

TEST(SpriteWrite, RoundTripsGiveBackTheBytes)
{
    EXPECT_EQ(round_trip(c16_example(0x1234, 0xABCD), C16_FILE_C16), c16_example(0x1234, 0xABCD));
    EXPECT_EQ(round_trip(s16_example(), C16_FILE_S16), s16_example());
    EXPECT_TRUE(round_trip(blk_example(), C16_FILE_BLK) == blk_example());

    // Both formats are tried with bit 0 of the flags set and clear. The pixel words must come back
    // unchanged either way.
    static const struct {
        uint32_t flags;
        C16FileType type;
    } kinds[] = {{3, C16_FILE_C16}, {2, C16_FILE_C16}, {1, C16_FILE_S16}, {0, C16_FILE_S16}};
    for (const auto &k : kinds) {
        SCOPED_TRACE("flags " + std::to_string(k.flags));
        std::vector<C16Image *> frames = edge_frames();
        // The words are copied out first because the sprite made from these frames is freed before
        // the comparison.
        std::vector<std::vector<uint16_t>> words;
        for (C16Image *f : frames)
            words.push_back(words_of(f));
        C16Sprite *sprite = sprite_of(k.flags, k.type, 0, 0, frames);
        Bytes first = saved_bytes(sprite);
        c16_sprite_free(sprite);

        ScratchDir dir;
        write_bytes(dir.file("f"), first);
        C16Sprite *back = c16_sprite_new_from_file(dir.file("f").c_str(), k.type);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(c16_sprite_get_flags(back), k.flags);
        // Fatal, so that the loop below asks only for frames that exist.
        ASSERT_EQ(c16_sprite_get_count(back), words.size());
        for (uint16_t i = 0; i < words.size(); i++)
            EXPECT_EQ(words_of(c16_sprite_get_image_nth(back, i)), words[i]) << "frame " << i;
        /* The offsets read back are the ones computed for the first save. */
        Bytes second = saved_bytes(back);
        EXPECT_EQ(second, first);
        c16_sprite_free(back);
    }
}

/* Walks a C16 file and returns, per image, the byte positions where its
 * lines start; also checks every tag's length is at most 32767 and lines
 * add up to their width. */
static std::vector<std::vector<uint32_t>> c16_line_starts(const Bytes &f)
{
    // The file is little-endian, so the low byte comes first.
    auto word = [&](size_t at) { return (uint16_t)(f[at] | (f[at + 1] << 8)); };
    uint16_t count = word(4);
    std::vector<std::pair<uint16_t, uint16_t>> sizes;
    size_t pos = 6;
    for (unsigned i = 0; i < count; i++) {
        // Each image header holds a 4-byte offset for its first line, width, height and a 4-byte
        // offset for each further line. That is 8 + 4 * (h - 1), or 4 + 4 * h bytes.
        uint16_t w = word(pos + 4), h = word(pos + 6);
        sizes.push_back({w, h});
        pos += 4 + 4 * (size_t)h;
    }
    std::vector<std::vector<uint32_t>> starts;
    for (auto [w, h] : sizes) {
        std::vector<uint32_t> lines;
        for (unsigned j = 0; j < h; j++) {
            lines.push_back((uint32_t)pos);
            unsigned total = 0;
            // A line has no stored length. It is complete when the run lengths add up to the
            // width, and a zero word must follow.
            while (total < w) {
                // The low bit marks a colour run and the other 15 bits hold its length, which is
                // why one tag reaches 32767 at most. Colour runs are followed by two bytes per
                // pixel, transparent runs by nothing. A tag of 7, for example, means three colour
                // pixels and 6 bytes to skip.
                uint16_t tag = word(pos);
                pos += 2;
                EXPECT_GT(tag >> 1, 0);
                total += tag >> 1;
                if (tag & 1)
                    pos += 2 * (size_t)(tag >> 1);
            }
            EXPECT_EQ(total, w);
            EXPECT_EQ(word(pos), 0);
            pos += 2;
        }
        // After its last line an image has one more zero word, in addition to that line's own.
        EXPECT_EQ(word(pos), 0);
        pos += 2;
        starts.push_back(lines);
    }
    // The walk must end exactly at the end of the file, so stray or missing bytes are noticed too.
    EXPECT_EQ(pos, f.size());
    return starts;
}

TEST(SpriteWrite, RunsLongerThanATagHoldsAreSplit)
{
    /* 40000 wide: one transparent and one colour line, and a line that is
     * a transparent pixel, 39998 colour pixels, a transparent pixel.
     * 65535 wide: a colour run of three tags (32767 + 32767 + 1). */
    std::vector<uint16_t> wide;
    wide.insert(wide.end(), 40000, 0);
    // These values run from 1 to 40000. A 0 would be a transparent pixel and would break the
    // single run that has to be split.
    for (unsigned i = 0; i < 40000; i++)
        wide.push_back((uint16_t)(i % 65535 + 1));
    wide.push_back(0);
    // The transparent pixels at both ends take one tag each and the 39998 colour pixels take two,
    // of 32767 and 7231.
    for (unsigned i = 1; i < 39999; i++)
        wide.push_back((uint16_t)(i | 0x8000));
    wide.push_back(0);
    std::vector<uint16_t> widest;
    for (unsigned i = 0; i < 65535; i++)
        widest.push_back((uint16_t)(i | 1));
    C16Sprite *sprite = sprite_of(3, C16_FILE_C16, 0, 0,
                                  {image_from_words(40000, 3, wide), image_from_words(65535, 1, widest)});
    Bytes file = saved_bytes(sprite);
    std::vector<std::vector<uint32_t>> starts = c16_line_starts(file);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(offsets_of(sprite, 0), starts[0]);
    EXPECT_EQ(offsets_of(sprite, 1), starts[1]);
    /* 6 + 16 + 8 header bytes; 2 tags + 2; 2 tags + 80000 + 2; 4 tags +
     * 79996 + 2; 2; 3 tags + 131070 + 2; 2. */
    EXPECT_EQ(file.size(), 30u + 6 + 80006 + 80006 + 2 + 131078 + 2);
    c16_sprite_free(sprite);

    ScratchDir dir;
    write_bytes(dir.file("wide.c16"), file);
    C16Sprite *back = c16_sprite_new_from_file(dir.file("wide.c16").c_str(), C16_FILE_C16);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(words_of(c16_sprite_get_image_nth(back, 0)), wide);
    EXPECT_EQ(words_of(c16_sprite_get_image_nth(back, 1)), widest);
    // The reader keeps one run per tag, so the 65535 colour pixels come back as three runs and are
    // not merged.
    EXPECT_EQ(c16_image_get_run_num_nth(c16_sprite_get_image_nth(back, 1), 0), 3);
    c16_sprite_free(back);
}

TEST(SpriteWrite, RefusesWhatTheFormatCannotHoldBeforeWriting)
{
    // One sprite that must be refused. The make function takes the type as an argument because a
    // lambda has to be without captures to become a function pointer. With compute set, the loop
    // computes the headers afterwards; it is off where make has done so itself or where headers
    // must be missing.
    struct Case {
        const char *name;
        C16FileType type;
        const char *cond;
        C16Sprite *(*make)(C16FileType);
        bool compute;
    };
    static const Case cases[] = {
        {"missing image", C16_FILE_C16, "image != NULL",
         [](C16FileType t) {
             // The headers are computed while both images exist and only then is the second
             // removed, so the missing image is the sole fault. As it follows a valid frame, the
             // old file survives only if the images are checked before writing starts.
             C16Sprite *s = sprite_of(3, t, 0, 0, {c16_example_image(1, 2), c16_example_image(1, 2)});
             c16_sprite_compute_headers(s);
             c16_image_free(c16_sprite_get_image_nth(s, 1));
             c16_sprite_set_image_nth(s, 1, NULL);
             return s;
         },
         false},
        {"width 0", C16_FILE_C16, "width > 0",
         [](C16FileType t) { return sprite_of(3, t, 0, 0, {image_from_words(0, 2, {})}); }, true},
        {"width 0 S16", C16_FILE_S16, "width > 0",
         [](C16FileType t) { return sprite_of(1, t, 0, 0, {image_from_words(0, 2, {})}); }, true},
        {"height 0", C16_FILE_C16, "height > 0",
         [](C16FileType t) { return sprite_of(3, t, 0, 0, {image_from_words(2, 0, {})}); }, true},
        {"height 0 BLK", C16_FILE_BLK, "height > 0",
         [](C16FileType t) { return sprite_of(1, t, 1, 1, {image_from_words(2, 0, {})}); }, true},
        {"headers never computed", C16_FILE_S16, "headers != NULL",
         [](C16FileType t) { return sprite_of(1, t, 0, 0, {c16_example_image(1, 2)}); }, false},
        {"header of another image", C16_FILE_C16, "c16_header_get_height(header) == height",
         [](C16FileType t) {
             // The image has two lines, but its header is made to claim one.
             C16Sprite *s = sprite_of(3, t, 0, 0, {c16_example_image(1, 2)});
             c16_sprite_compute_headers(s);
             c16_header_set_height(c16_sprite_get_header_nth(s, 0), 1);
             return s;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("old.spr");
        write_bytes(path, {'o', 'l', 'd'});
        C16Sprite *sprite = nullptr;
        // Messages printed during the setup are captured and dropped, so that the log of the save
        // holds just the writer's own line.
        stderr_of([&] {
            sprite = c.make(c.type);
            if (c.compute)
                c16_sprite_compute_headers(sprite);
        });
        Saved s = save(sprite, path);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.code, C16_ERR_GENERAL);
        EXPECT_EQ(s.log, write_line(c.cond));
        EXPECT_EQ(read_bytes(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.spr"});
        stderr_of([&] { c16_sprite_free(sprite); });
    }

    /* What the reader refuses is never written. */
    const struct {
        const char *name;
        uint32_t flags;
        C16FileType type;
        int frames;
        int32_t code;
        const char *cond;
    } refused[] = {
        {"C16 without frames", 3, C16_FILE_C16, 0, C16_ERR_EMPTY, "count > 0"},
        {"S16 without frames", 1, C16_FILE_S16, 0, C16_ERR_EMPTY, "count > 0"},
        {"BLK without tiles", 1, C16_FILE_BLK, 0, C16_ERR_EMPTY, "count > 0"},
        {"an unknown type", 3, (C16FileType)7, 1, C16_ERR_GENERAL,
         "type == C16_FILE_C16 || type == C16_FILE_S16 || type == C16_FILE_BLK"},
        {"no type", 3, C16_FILE_INVALID, 1, C16_ERR_GENERAL,
         "type == C16_FILE_C16 || type == C16_FILE_S16 || type == C16_FILE_BLK"},
        {"C16 flags on S16", 3, C16_FILE_S16, 1, C16_ERR_GENERAL,
         "c16_sprite_flags_fit(self->flags, type)"},
        {"S16 flags on C16", 1, C16_FILE_C16, 1, C16_ERR_GENERAL,
         "c16_sprite_flags_fit(self->flags, type)"},
        {"unknown flags", 5, C16_FILE_BLK, 1, C16_ERR_GENERAL,
         "c16_sprite_flags_fit(self->flags, type)"},
        {"BLK without a grid", 1, C16_FILE_BLK, 1, C16_ERR_GENERAL,
         "type != C16_FILE_BLK || (self->blk_width > 0 && self->blk_height > 0)"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("old.spr");
        write_bytes(path, {'o', 'l', 'd'});
        std::vector<C16Image *> frames;
        if (c.frames > 0)
            frames.push_back(c16_example_image(1, 2));
        // The grid depends on the name of the case: one containing "grid" gets 0 x 0, other cases
        // with a frame 1 x 1, and those without frames 0 x 1. Renaming a case can therefore change
        // what it tests.
        bool no_grid = strstr(c.name, "grid") != NULL;
        C16Sprite *sprite =
            sprite_of(c.flags, c.type, c.frames > 0 && !no_grid ? 1 : 0, no_grid ? 0 : 1, frames);
        // The result is ignored, since the header computation refuses some of these sprites
        // itself. The writer has to give its own reason even when there are no headers.
        stderr_of([&] { c16_sprite_compute_headers(sprite); });
        Saved s = save(sprite, path);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.log, write_line(c.cond));
        EXPECT_EQ(read_bytes(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.spr"});
        c16_sprite_free(sprite);
    }

    Saved s = save(NULL, "/tmp/never-written.c16");
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.code, C16_ERR_NULL_ARG);
    EXPECT_EQ(s.log, write_line("self != NULL"));
}

TEST(SpriteWrite, DirectoryThatDoesNotExist)
{
    C16Sprite *sprite = sprite_of(3, C16_FILE_C16, 0, 0, {c16_example_image(1, 2)});
    c16_sprite_compute_headers(sprite);
    Saved s = save(sprite, "/nonexistent-dir/x.c16");
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.code, C16_ERR_GENERAL);
    EXPECT_EQ(s.log, write_line("fp != NULL"));
    c16_sprite_free(sprite);
}

/* One side x side frame of colour runs with transparent gaps, headers
 * computed. */
static C16Sprite *square_sprite(uint32_t flags, C16FileType type, uint16_t side)
{
    std::vector<uint16_t> words;
    for (unsigned i = 0; i < (unsigned)side * side; i++)
        words.push_back(i % 50 < 3 ? 0 : (uint16_t)(i | 1));
    C16Sprite *s = sprite_of(flags, type, 0, 0, {image_from_words(side, side, words)});
    c16_sprite_compute_headers(s);
    return s;
}

/* In the child: saves under a file size limit and exits 0 when the save
 * failed as an ordinary failure. */
static void save_within_limit(C16Sprite *sprite, const ScratchDir &dir, const std::string &path,
                              rlim_t limit)
{
    // Must come before the save: the default action of SIGXFSZ would kill the child, whereas with
    // the signal ignored the write fails with an error that the library can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    lim.rlim_cur = limit;
    lim.rlim_max = limit;
    setrlimit(RLIMIT_FSIZE, &lim);
    int r = c16_sprite_write_to_file(sprite, path.c_str());
    // _exit runs no destructors, so a directory that the child created would stay behind. That
    // happens when the death test style makes the child run the test again from the start; a
    // plainly forked child shares the parent's directory, which the parent still has to inspect.
    dir.remove_if_made_here();
    _exit(r == 0 && c16_ERR == C16_ERR_GENERAL ? 0 : 2);
}

TEST(SpriteWriteDeathTest, FailedWritesKeepThePreviousFile)
{
    /* Writes fail on a file size limit in a child process; the limit's
     * signal is ignored so the write comes back short instead. */
    /* The limit holds for the child's captured stderr too, so it leaves
     * room for the check's line.  Files below the stream's 64 KiB buffer
     * fail when it is flushed at the close. */
    static const struct {
        const char *name;
        uint32_t flags;
        C16FileType type;
        uint16_t side;
        rlim_t limit;
        const char *line; /* regex of the check line */
    } cases[] = {
        {"C16, fails at close", 3, C16_FILE_C16, 20, 300,
         "\\(c16_sprite_write_to_file\\): assertion 'c16_output_close\\(out\\) == 0' failed: "
         "File too large"},
        {"S16, fails at close", 1, C16_FILE_S16, 20, 300,
         "\\(c16_sprite_write_to_file\\): assertion 'c16_output_close\\(out\\) == 0' failed: "
         "File too large"},
        {"S16 row", 1, C16_FILE_S16, 200, 1000, "\\(c16_sprite_write_to_file\\): assertion 'n == w'"},
        {"C16 runs", 3, C16_FILE_C16, 200, 70000,
         "\\(c16_sprite_write_image_to_file\\): assertion '(n == 1|n == c16_run_get_length\\(runs\\[j\\]\\))'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("keep.spr");
        Bytes old = c16_example(7, 8);
        write_bytes(path, old);
        C16Sprite *sprite = square_sprite(c.flags, c.type, c.side);
        // Needs both exit code 0 and a matching line on the child's stderr. The parent then looks
        // at the directory to see what the failed save left there.
        EXPECT_EXIT(save_within_limit(sprite, dir, path, c.limit), testing::ExitedWithCode(0), c.line);
        EXPECT_TRUE(read_bytes(path) == old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.spr"});
        c16_sprite_free(sprite);
    }
}

TEST(SpriteWrite, ReplacedFileKeepsItsPermissionBits)
{
    ScratchDir dir;
    C16Sprite *sprite = sprite_of(1, C16_FILE_S16, 0, 0, {image_from_words(2, 1, {0xF800, 0})});
    c16_sprite_compute_headers(sprite);

    std::string old = dir.file("old.s16");
    write_bytes(old, {'x'});
    // 0640 differs from the mode a new file gets under the common umask of 022, so the test
    // notices if the old bits are not carried over.
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    EXPECT_EQ(save(sprite, old).result, 1);
    struct stat st;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_bytes(old), s16_example());

    // New files must get 0666 less the umask: 0644, 0640 and 0666 for these three. Each mask has
    // its own file name, because an existing file would keep its old bits instead.
    static const mode_t masks[] = {022, 027, 0};
    for (mode_t mask : masks) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        std::string fresh = dir.file("new" + std::to_string(mask) + ".s16");
        mode_t before = umask(mask);
        int result = save(sprite, fresh).result;
        // The umask belongs to the whole process, so it is restored before any check can leave the
        // test early.
        umask(before);
        EXPECT_EQ(result, 1);
        ASSERT_EQ(stat(fresh.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
    c16_sprite_free(sprite);
}

/* Replacing a file syncs the new data before the rename, so a crash cannot
 * leave the name without its old or its new content; a new file has nothing
 * to lose and is not synced, nor is a device written in place. */
TEST(SpriteWrite, OnlyAReplacedFileIsSynced)
{
    ScratchDir dir;
    C16Sprite *sprite = sprite_of(1, C16_FILE_S16, 0, 0, {image_from_words(2, 1, {0xF800, 0})});
    c16_sprite_compute_headers(sprite);
    std::string path = dir.file("bg.s16");

    sync_count_reset();
    EXPECT_EQ(save(sprite, path).result, 1);
    EXPECT_EQ(sync_count().calls, 0);
    EXPECT_EQ(read_bytes(path), s16_example());

    // The counter is not reset after the first save, so the 1 expected below is due to this save
    // alone.
    EXPECT_EQ(save(sprite, path).result, 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(sync_count().calls, 1);
    // A rename keeps the inode, so this shows that the synced file is the very one now found under
    // the name, not the one it replaced.
    EXPECT_EQ(sync_count().last_inode, st.st_ino);
    EXPECT_EQ(read_bytes(path), s16_example());

    sync_count_reset();
    EXPECT_EQ(save(sprite, "/dev/null").result, 1);
    EXPECT_EQ(sync_count().calls, 0);
    c16_sprite_free(sprite);
}

TEST(SpriteWrite, SavesThroughSymbolicLinks)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    C16Sprite *sprite = sprite_of(1, C16_FILE_S16, 0, 0, {image_from_words(2, 1, {0xF800, 0})});
    c16_sprite_compute_headers(sprite);

    // The order of the cases matters: chain.s16 points to rel.s16, which the first case creates.
    // sub/up.s16 checks that a relative link is resolved from the directory holding the link, and
    // dangling.s16 that a missing target is created.
    static const struct {
        const char *link;
        const char *points_to; /* as stored in the link; "@" stands for the directory */
        const char *target;    /* the file that must get the bytes */
        bool target_exists;
    } cases[] = {
        {"rel.s16", "sub/a.s16", "sub/a.s16", true},
        {"abs.s16", "@/sub/b.s16", "sub/b.s16", true},
        {"dangling.s16", "sub/c.s16", "sub/c.s16", false},
        {"chain.s16", "rel.s16", "sub/a.s16", true},
        {"sub/up.s16", "../d.s16", "d.s16", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        std::string to = c.points_to;
        if (to[0] == '@')
            to = dir.path + to.substr(1);
        std::string target = dir.file(c.target);
        if (c.target_exists) {
            write_bytes(target, {'o', 'l', 'd'});
            chmod(target.c_str(), 0600);
        }
        std::string link = dir.file(c.link);
        ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
        Saved s = save(sprite, link);
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(s.log, "");
        struct stat st;
        // lstat looks at the link itself, where stat would follow it. A save that renamed over the
        // link would leave a regular file here.
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        char buf[4096];
        ssize_t n = readlink(link.c_str(), buf, sizeof buf);
        // readlink does not add a terminating zero, so the string is built from the returned
        // length.
        EXPECT_EQ(std::string(buf, n > 0 ? (size_t)n : 0), to);
        EXPECT_EQ(read_bytes(target), s16_example());
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        if (c.target_exists) {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
    /* No temporary file left anywhere. */
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"abs.s16", "chain.s16", "d.s16",
                                                       "dangling.s16", "rel.s16", "sub"}));

    // A link to itself can never be resolved, so the save must end with an error instead of
    // following it for ever.
    std::string loop = dir.file("loop.s16");
    ASSERT_EQ(symlink("loop.s16", loop.c_str()), 0);
    Saved s = save(sprite, loop);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.code, C16_ERR_GENERAL);
    EXPECT_EQ(s.log, write_line("fp != NULL"));
    c16_sprite_free(sprite);
}

TEST(SpriteWrite, DeviceTargetIsWrittenInPlace)
{
    C16Sprite *sprite = sprite_of(3, C16_FILE_C16, 0, 0, {c16_example_image(1, 2)});
    c16_sprite_compute_headers(sprite);
    Saved s = save(sprite, "/dev/null");
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.code, C16_ERR_NONE);
    // A save that renamed a temporary file over the path would have left a regular file in place
    // of the character device.
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    c16_sprite_free(sprite);
}

TEST(SpriteWrite, WriteProtectedFileIsNotReplaced)
{
    // Permission bits do not stop root from writing, so the refusal cannot be provoked there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    ScratchDir dir;
    std::string path = dir.file("ro.c16");
    write_bytes(path, {'o', 'l', 'd'});
    // Renaming over a file needs write permission on the directory only, which the test has. The
    // refusal therefore has to come from the mode of the file itself.
    chmod(path.c_str(), 0444);
    C16Sprite *sprite = sprite_of(3, C16_FILE_C16, 0, 0, {c16_example_image(1, 2)});
    c16_sprite_compute_headers(sprite);
    Saved s = save(sprite, path);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.log, write_line("fp != NULL"));
    EXPECT_EQ(read_bytes(path), (Bytes{'o', 'l', 'd'}));
    c16_sprite_free(sprite);
}

TEST(SpriteWrite, ReplacedFileKeepsItsOwnerWhereAllowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    ScratchDir dir;
    std::string path = dir.file("theirs.c16");
    write_bytes(path, {'o', 'l', 'd'});
    ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    C16Sprite *sprite = sprite_of(3, C16_FILE_C16, 0, 0, {c16_example_image(1, 2)});
    c16_sprite_compute_headers(sprite);
    EXPECT_EQ(save(sprite, path).result, 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    c16_sprite_free(sprite);
}

TEST(SpriteWrite, LongestFileNameStillSaves)
{
    ScratchDir dir;
    // 251 + 4 gives 255 characters, the usual limit for one file name. A temporary name made by
    // adding to this one would be too long to create.
    std::string path = dir.file(std::string(251, 'n') + ".c16");
    C16Sprite *sprite = sprite_of(3, C16_FILE_C16, 0, 0, {c16_example_image(1, 2)});
    c16_sprite_compute_headers(sprite);
    Saved s = save(sprite, path);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.log, "");
    EXPECT_EQ(read_bytes(path), c16_example(1, 2));
    EXPECT_EQ(dir.entries().size(), 1u);
    c16_sprite_free(sprite);
}

/* A width x height image whose lines all share one line array of one run:
 * a colour run of width words, or a transparent run.  The runs of a frame of
 * gigabytes at the cost of one line; released with free_shared_lines. */
static C16Image *shared_lines_image(uint16_t width, uint16_t height, bool colour)
{
    uint16_t *words = NULL;
    if (colour) {
        words = (uint16_t *)malloc((size_t)width * sizeof *words);
        for (unsigned x = 0; x < width; x++)
            words[x] = (uint16_t)(x | 1);
    }
    C16Run **line = (C16Run **)malloc(sizeof *line);
    line[0] = c16_run_new_with_data(colour ? C16_RUN_COLOUR : C16_RUN_TRANSPARENT, width, words);
    uint16_t *nums = (uint16_t *)malloc((size_t)height * sizeof *nums);
    C16Run ***lines = (C16Run ***)malloc((size_t)height * sizeof *lines);
    for (unsigned y = 0; y < height; y++) {
        nums[y] = 1;
        lines[y] = line;
    }
    return c16_image_new_with_runs(width, height, nums, lines);
}

// Reaches the shared run and line array through the first row and releases each once, working from
// the inside out. The height must be at least 1.
static void free_shared_lines(C16Image *image)
{
    c16_run_free(image->runs[0][0]);
    free(image->runs[0]);
    free(image->runs);
    free(image->run_nums);
    c16_image_free_wo_data(image);
}

/* Offsets are 32-bit fields: a sprite whose images (or, in C16, lines)
 * would start past 4 GiB is refused before anything is written, and the
 * largest one that fits is accepted.  Every position counted here is even,
 * so the last offset of the largest fitting sprite is C16_MAX_OFFSET - 1. */
struct Offsets4GiB {
    const char *name;
    C16FileType type;
    std::vector<std::pair<uint16_t, uint16_t>> frames; /* width, height */
    bool fits;
};

// The fitting cases and their neighbours differ by one pixel, which is 2 bytes. In S16, three
// headers end at 6 + 3 * 8 = 30; BLK headers end at 34, less the 4 that its offsets leave out. One
// more pixel moves the last start from 4294967294 to 4294967296, which no longer fits in 32 bits.
static const Offsets4GiB kOffsets4GiB[] = {
    /* 14 + 2 * 65535 * 32769 bytes: frame 1 would start at 4295032852. */
    {"S16FrameOfMoreThan4GiB", C16_FILE_S16, {{65535, 32769}, {1, 1}}, false},
    /* 30 + 2 * 65535 * 32768 + 2 * 32752 = 4294967294 */
    {"S16LargestThatFits", C16_FILE_S16, {{65535, 32768}, {32752, 1}, {1, 1}}, true},
    {"S16TwoBytesTooMany", C16_FILE_S16, {{65535, 32768}, {32753, 1}, {1, 1}}, false},
    /* The same offsets in BLK, which count from byte 4. */
    {"BlkLargestThatFits", C16_FILE_BLK, {{65535, 32768}, {32752, 1}, {1, 1}}, true},
    {"BlkTwoBytesTooMany", C16_FILE_BLK, {{65535, 32768}, {32753, 1}, {1, 1}}, false},
    /* Lines of 3 tags, 65535 words and an end word, 131078 bytes each:
     * line 32766 would start past 4 GiB. */
    {"C16LineOffsetPast4GiB", C16_FILE_C16, {{65535, 32769}}, false},
    /* 26 + 4 * 65529 + 4 + 65529 * 65540 + 2 + 65544 + 2 = 4294967294 */
    {"C16LargestThatFits", C16_FILE_C16, {{32767, 65529}, {32770, 1}, {1, 1}}, true},
    {"C16TwoBytesTooMany", C16_FILE_C16, {{32767, 65529}, {32771, 1}, {1, 1}}, false},
};

// googletest finds this by the argument's type, so it must share the struct's namespace. Without
// it, a failure would show the parameter as raw bytes.
static void PrintTo(const Offsets4GiB &c, std::ostream *os)
{
    *os << c.name;
}

class SpriteWriteOffsets : public ::testing::TestWithParam<Offsets4GiB> {};

INSTANTIATE_TEST_SUITE_P(Beyond4GiB, SpriteWriteOffsets, ::testing::ValuesIn(kOffsets4GiB),
                         [](const ::testing::TestParamInfo<Offsets4GiB> &p) {
                             // googletest accepts only unique suffixes of letters, digits and
                             // underscores here, which the case names have to respect.
                             return std::string(p.param.name);
                         });

TEST_P(SpriteWriteOffsets, RefusedBeforeWritingUnlessTheyFit)
{
    const Offsets4GiB &c = GetParam();
    std::vector<C16Image *> frames;
    // C16 sizes depend on the colour words stored, so those lines must be in colour. S16 and BLK
    // store a word for transparent pixels too, so cheaper transparent runs give the same offsets.
    for (auto [w, h] : c.frames)
        frames.push_back(shared_lines_image(w, h, c.type == C16_FILE_C16));
    const uint32_t flags = c.type == C16_FILE_C16 ? C16_FLAGS_C16 : C16_FLAGS_S16;
    C16Sprite *sprite = sprite_of(flags, c.type, (uint16_t)frames.size(), 1, frames);

    int32_t code = -1;
    std::string log = stderr_of([&] {
        c16_sprite_compute_headers(sprite);
        code = c16_ERR;
    });
    if (c.fits) {
        EXPECT_EQ(code, C16_ERR_NONE);
        EXPECT_EQ(log, "");
        EXPECT_EQ(offsets_of(sprite, (uint16_t)(frames.size() - 1))[0], C16_MAX_OFFSET - 1);
    } else {
        EXPECT_EQ(log, write_line("pos <= C16_MAX_OFFSET", "c16_sprite_compute_headers"));
        /* Stop here rather than let a writer without the check put 4 GiB on
         * the disk. */
        ASSERT_EQ(code, C16_ERR_RANGE);

        /* The headers compute_headers made are there, and the save still
         * refuses: nothing is written, the old file stays. */
        ScratchDir dir;
        std::string path = dir.file("old.spr");
        write_bytes(path, {'o', 'l', 'd'});
        Saved s = save(sprite, path);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.code, C16_ERR_RANGE);
        EXPECT_EQ(s.log, write_line("pos <= C16_MAX_OFFSET"));
        EXPECT_EQ(read_bytes(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.spr"});
    }
    // The shared images are released by hand and their slots cleared before the sprite is freed,
    // which would otherwise release the same line repeatedly.
    for (uint16_t i = 0; i < frames.size(); i++) {
        free_shared_lines(frames[i]);
        sprite->images[i] = NULL;
    }
    c16_sprite_free(sprite);
}
