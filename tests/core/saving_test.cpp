/* Saving: sprite files and other files through the one replacement policy,
 * with reasons that name the file. */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general.h"
#include "spritecore/frames.h"
#include "output.h"
#include "spritecore/saving.h"
#include "support/sprite_files.h"

namespace {

C16Sprite *small_sprite()
{
    C16Image *frames[] = {image_from_words(2, 1, {0xF800, 0})};
    std::string reason;
    return sprite_of_frames(C16_FILE_S16, frames, 1, &reason);
}

TEST(Saving, ASpriteIsWrittenWithItsHeaders)
{
    ScratchDir dir;
    C16Sprite *s = small_sprite();
    std::string path = dir.file("x.s16"), reason;
    ASSERT_TRUE(sprite_save(s, path.c_str(), &reason)) << reason;
    EXPECT_EQ(read_bytes(path), s16_example());
    c16_sprite_free(s);
}

TEST(Saving, FailuresNameTheFileAndTheSystemsReason)
{
    ScratchDir dir;
    C16Sprite *s = small_sprite();
    std::string reason;
    std::string nowhere = dir.file("no/such/x.s16");
    EXPECT_FALSE(sprite_save(s, nowhere.c_str(), &reason));
    EXPECT_EQ(reason, "Could not write '" + nowhere + "': No such file or directory");
    EXPECT_FALSE(sprite_save(s, dir.path.c_str(), &reason));
    EXPECT_EQ(reason, "Could not write '" + dir.path + "': Is a directory");
    std::string other = dir.file("no/x.png");
    EXPECT_FALSE(file_save(other.c_str(), "abc", 3, &reason));
    EXPECT_EQ(reason, "Could not write '" + other + "': No such file or directory");
    c16_sprite_free(s);
}

TEST(SavingDeathTest, AFileSizeLimitIsAFailureWithItsReason)
{
    /* The default action of SIGXFSZ ends the process: a save in a program
     * that asked for the outputs' signal handling must not. */
    ScratchDir dir;
    std::string path = dir.file("big.s16");
    write_bytes(path, {'o', 'l', 'd'});
    auto save_under_limit = [&]() {
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        c16_output_catch_signals();
        C16Image *frames[] = {image_from_words(100, 100, std::vector<uint16_t>(10000, 0x1234))};
        std::string reason;
        C16Sprite *s = sprite_of_frames(C16_FILE_S16, frames, 1, &reason);
        bool saved = sprite_save(s, path.c_str(), &reason);
        fprintf(stderr, "[%s]\n", reason.c_str());
        _exit(saved ? 2 : 0);
    };
    EXPECT_EXIT(save_under_limit(), testing::ExitedWithCode(0),
                "\\[Could not write '.*big.s16': File too large\\]");
    EXPECT_EQ(read_bytes(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.s16"});
}

} // namespace
