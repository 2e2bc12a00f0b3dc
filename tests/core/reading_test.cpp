/* Opening sprite files: every way a file can be refused gets a reason a
 * person can act on, the same from a file and from memory. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "general.h"
#include "reasons.h"
#include "spritecore/reading.h"
#include "support/sprite_files.h"

namespace {

// One damaged or mismatched file and the reason expected for it. kind is the type asked for, which
// in several cases is deliberately not the type of the bytes.
struct Refusal {
    const char *name;
    C16FileType kind;
    Bytes file;
    const char *clause; /* after "Could not open '<file>': " */
};

/* By name: GoogleTest would print the record's bytes, padding and all. */
void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

// Works on its own copy. n must not exceed the size, since resize would then append zeros instead
// of cutting.
Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

// Overwrites bytes in place and keeps the length. The range from at must lie inside the file, as
// the index is not checked.
Bytes with(Bytes b, size_t at, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t v : bytes)
        b[at++] = v;
    return b;
}

/* A BLK file of across x down tiles, of which only present are stored; tile
 * 1 is w1 pixels wide. */
Bytes blk(uint16_t across, uint16_t down, unsigned present, uint16_t w1 = 128)
{
    LeBytes f;
    f.u32(1).u16(across).u16(down).u16((uint16_t)present);
    // Offsets are stored 4 less than the real position. The header takes 10 bytes and each tile
    // entry 8, so with one tile the pixels start at byte 18 while the entry says 14.
    uint32_t pos = 6 + 8 * present;
    std::vector<uint16_t> widths;
    for (unsigned i = 0; i < present; i++) {
        uint16_t w = i == 1 ? w1 : 128;
        widths.push_back(w);
        f.u32(pos).u16(w).u16(128);
        // Two bytes a pixel: a full tile moves the next offset on by 32768.
        pos += 2u * w * 128;
    }
    // Pixels follow only after the last tile entry, so the widths were kept from the first loop.
    for (uint16_t w : widths)
        f.words(std::vector<uint16_t>((size_t)w * 128, 0x1234));
    return f.bytes;
}

const std::vector<Refusal> &refusals()
{
    static const std::vector<Refusal> cases = {
        {"empty", C16_FILE_C16, Bytes(), "the file is empty"},
        {"preamble cut", C16_FILE_C16, cut(c16_example(1, 2), 5),
         TRUNCATED_REASON},
        {"data cut", C16_FILE_C16, cut(c16_example(1, 2), 30),
         TRUNCATED_REASON},
        /* A flags word of the other kind, in a file whose table says it is
         * no sprite of that kind either (its first offset is wrong). */
        {"S16 flags as C16", C16_FILE_C16, with(s16_example(), 6, {99}),
         "the file is not a C16 file (its flags word is 1, as in S16 and BLK files)"},
        {"C16 flags as S16", C16_FILE_S16, with(c16_example(1, 2), 6, {99}),
         "the file is not an S16 file (its flags word is 3, as in C16 files)"},
        /* Files whose content says what they are instead. */
        {"C16 as BLK", C16_FILE_BLK, c16_example(1, 2),
         "the file is a C16 sprite, not a BLK background"},
        {"S16 as BLK", C16_FILE_BLK, s16_example(), "the file is an S16 sprite, not a BLK background"},
        {"BLK as S16", C16_FILE_S16, blk(2, 1, 2), "the file is a BLK background, not an S16 sprite"},
        {"PNG as C16", C16_FILE_C16,
         Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}),
         "the file is a PNG picture, not a C16 sprite"},
        {"odd flags", C16_FILE_C16, with(c16_example(1, 2), 0, {9}),
         "the file is not a C16 file (it starts with the bytes 09 00 00 00, not a flags word of 2 "
         "or 3)"},
        {"zero count", C16_FILE_C16, with(c16_example(1, 2), 4, {0, 0}),
         "the file is not a valid C16 file (its data is damaged)"},
        {"zero tag", C16_FILE_C16, with(c16_example(1, 2), 18, {0, 0}),
         "the file is not a valid C16 file (its data is damaged)"},
        {"run of length 0", C16_FILE_C16, with(c16_example(1, 2), 18, {1, 0}),
         "the file is not a valid C16 file (its data is damaged)"},
        {"tile missing", C16_FILE_BLK, blk(2, 1, 1),
         "the background holds 1 tile, but its grid of 2 x 1 tiles needs 2 tiles"},
        {"tiles missing", C16_FILE_BLK, blk(2, 2, 3),
         "the background holds 3 tiles, but its grid of 2 x 2 tiles needs 4 tiles"},
        {"narrow tile", C16_FILE_BLK, blk(2, 1, 2, 64), "tile 1 is 64 x 128 pixels, not 128 x 128"},
        {"zero grid", C16_FILE_BLK, with(blk(1, 1, 1), 4, {0, 0}),
         "the file is not a valid BLK file (its data is damaged)"},
    };
    return cases;
}

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, FromAFileAndFromMemoryWithTheSameReason)
{
    const Refusal &c = GetParam();
    ScratchDir dir;
    std::string path = dir.file("x.spr");
    write_bytes(path, c.file);
    std::string reason;
    // The path is passed a second time as the name to show, which is why the reason quotes it in
    // full.
    EXPECT_EQ(sprite_open(path.c_str(), c.kind, path.c_str(), &reason), nullptr);
    EXPECT_EQ(reason, "Could not open '" + path + "': " + c.clause);

    /* An exact-size copy, so that a read past its end is caught by ASan. */
    std::vector<uint8_t> *exact = new std::vector<uint8_t>(c.file);
    std::string memory;
    // Without a name the reason has no "Could not open" prefix and is the bare clause as a
    // sentence. The empty case passes a null pointer with size 0.
    EXPECT_EQ(sprite_open_memory(exact->empty() ? nullptr : exact->data(), exact->size(), c.kind,
                                 nullptr, &memory),
              nullptr);
    delete exact;
    std::string sentence = c.clause;
    // The cast matters because toupper is undefined for negative char values.
    sentence[0] = (char)toupper((unsigned char)sentence[0]);
    EXPECT_EQ(memory, sentence);
}

std::string case_name(const testing::TestParamInfo<Refusal> &info)
{
    // GoogleTest accepts only letters, digits and underscores, so "run of length 0" becomes
    // run_of_length_0. Names must still differ after this.
    std::string n;
    for (const char *p = info.param.name; *p != '\0'; p++)
        n += isalnum((unsigned char)*p) ? *p : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Files, Refused, testing::ValuesIn(refusals()), case_name);

TEST(Reading, SystemReasonsNameTheFile)
{
    ScratchDir dir;
    std::string reason;
    std::string gone = dir.file("gone.c16");
    EXPECT_EQ(sprite_open(gone.c_str(), C16_FILE_C16, gone.c_str(), &reason), nullptr);
    EXPECT_EQ(reason, "Could not open '" + gone + "' for reading: No such file or directory");
    // The name shown need not be the path opened: the reason says pics although the folder's real
    // path was given.
    EXPECT_EQ(sprite_open(dir.path.c_str(), C16_FILE_C16, "pics", &reason), nullptr);
    EXPECT_EQ(reason, "Could not open 'pics': it is a folder, not a file");
    EXPECT_EQ(sprite_open(gone.c_str(), C16_FILE_C16, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, "Could not open the file for reading: No such file or directory");
}

/* Asked for no kind, a file opens as what its content says, else as what
 * its name says; neither, and the reason says what it is instead. */
TEST(Reading, WithoutAKindTheFileSaysWhatItIs)
{
    const C16FileType NONE = C16_FILE_INVALID;
    const struct {
        const char *name;
        Bytes file;
        C16FileType content; /* what its content says */
        C16FileType opened;  /* what it opens as, or NONE */
        const char *clause;  /* why not */
    } cases[] = {
        {"walk.s16", c16_example(1, 2), C16_FILE_C16, C16_FILE_C16, NULL},
        {"room", blk(2, 1, 2), C16_FILE_BLK, C16_FILE_BLK, NULL},
        {"rows.dat", s16_example(), C16_FILE_S16, C16_FILE_S16, NULL},
        /* The table's first offset wrong: only the name says C16, and the
         * reader, which does not use the offsets, reads it. */
        {"odd.c16", with(c16_example(1, 2), 6, {99}), NONE, C16_FILE_C16, NULL},
        {"damaged.s16", with(s16_example(), 4, {0, 0}), NONE, NONE,
         "the file is not a valid S16 file (its data is damaged)"},
        {"picture.bin",
         Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}),
         NONE, NONE, "the file is a PNG picture, not a sprite or a background"},
        {"notes.txt", Bytes({'h', 'e', 'l', 'l', 'o', '\n'}), NONE, NONE,
         "the file is neither a C16 or S16 sprite nor a BLK background"},
        {"nothing", Bytes(), NONE, NONE, "the file is empty"},
    };
    ScratchDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name), reason;
        write_bytes(path, c.file);
        EXPECT_EQ(sprite_content_kind(path.c_str()), c.content);
        C16Sprite *s = sprite_open(path.c_str(), NONE, "x", &reason);
        if (c.opened != NONE) {
            ASSERT_NE(s, nullptr) << reason;
            EXPECT_EQ(s->type, c.opened);
        } else {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(reason, std::string("Could not open 'x': ") + c.clause);
        }
        c16_sprite_free(s);
    }
    std::string reason;
    std::string gone = dir.file("gone");
    EXPECT_EQ(sprite_open(gone.c_str(), NONE, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, "Could not open the file for reading: No such file or directory");
}

TEST(Reading, FiveFiveFiveWordsComeBackAsTheirColoursInFiveSixFive)
{
    /* S16, flags 0 (5-5-5): one 2 x 1 frame, pure red and pure green. */
    LeBytes f;
    // The header is 4 + 2 + 4 + 2 + 2 = 14 bytes, hence the frame's offset of 14.
    f.u32(0).u16(1).u32(14).u16(2).u16(1).words({0x7C00, 0x03E0});
    std::string reason;
    C16Sprite *s = sprite_open_memory(f.bytes.data(), f.bytes.size(), C16_FILE_S16, "x", &reason);
    ASSERT_NE(s, nullptr) << reason;
    // The file's flags said 0; the sprite in memory must announce 5-6-5, because its words were
    // converted.
    EXPECT_EQ(s->flags & C16_FLAG_565, (uint32_t)C16_FLAG_565);
    // Red keeps its five bits and only moves up. Green 31 becomes 62 in six bits, so the word is
    // 62 * 32 = 0x07C0 and not the full 0x07E0.
    EXPECT_EQ(words_of(s->images[0]), (std::vector<uint16_t>{0xF800, 0x07C0}));
    uint32_t w, h;
    sprite_extent(s, &w, &h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
    c16_sprite_free(s);
}

TEST(Reading, ABackgroundThatOpensIsComplete)
{
    // Both tiles of the 2 x 1 grid are present, so the extent is 2 * 128 by 128.
    Bytes file = blk(2, 1, 2);
    std::string reason;
    C16Sprite *s = sprite_open_memory(file.data(), file.size(), C16_FILE_BLK, nullptr, &reason);
    ASSERT_NE(s, nullptr) << reason;
    uint32_t w, h;
    background_extent(s, &w, &h);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 128u);
    c16_sprite_free(s);
}

} // namespace
