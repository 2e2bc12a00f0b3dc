/* Saving: sprite files and other files through the one replacement policy,
 * with reasons that name the file. */
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general.h"
#include "spritecore/frames.h"
#include "output.h"
#include "spritecore/saving.h"
#include "support/outputs.h"
#include "support/sprite_files.h"
#include "support/write_faults.h"

namespace {

// One S16 frame of 2 x 1, a red and a transparent pixel: the picture whose file is s16_example().
// The caller frees the sprite, and no test frees the frame separately.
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
    // Compares the whole file, so a wrong offset, size or flags word fails as surely as a wrong
    // pixel.
    EXPECT_EQ(read_bytes(path), s16_example());
    c16_sprite_free(s);
}

TEST(Saving, FailuresNameTheFileAndTheSystemsReason)
{
    ScratchDir dir;
    C16Sprite *s = small_sprite();
    std::string reason;
    std::string nowhere = dir.file("no/such/x.s16");
    // Without a display name the reason quotes the path itself; the overload that takes a name
    // quotes that instead.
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
    // Runs in the child process of EXPECT_EXIT. The limit lowers the hard maximum too, which an
    // ordinary process cannot raise again, so it must not be set in the test process.
    auto save_under_limit = [&]() {
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        c16_output_catch_signals();
        // 100 x 100 words are 20000 bytes, well past the limit of 4096, so the write has to fail
        // part way.
        C16Image *frames[] = {image_from_words(100, 100, std::vector<uint16_t>(10000, 0x1234))};
        std::string reason;
        C16Sprite *s = sprite_of_frames(C16_FILE_S16, frames, 1, &reason);
        bool saved = sprite_save(s, path.c_str(), &reason);
        fprintf(stderr, "[%s]\n", reason.c_str());
        // The exit code turns the result round: 0 when the save was refused, 2 when it went
        // through. Death by SIGXFSZ is no exit at all, so it fails the expectation as well.
        _exit(saved ? 2 : 0);
    };
    EXPECT_EXIT(save_under_limit(), testing::ExitedWithCode(0),
                "\\[Could not write '.*big.s16': File too large\\]");
    EXPECT_EQ(read_bytes(path), (Bytes{'o', 'l', 'd'}));
    // The directory holds nothing else: a failed save leaves no temporary file or backup behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.s16"});
}

/* A new file never takes the place of one, however late it appears; the
 * other save's file stays as it was. */
TEST(Saving, ANewFileLeavesATakenNameAlone)
{
    ScratchDir dir;
    C16Sprite *s = small_sprite();
    std::string path = dir.file("x.s16"), png = dir.file("x.png"), reason;
    ASSERT_TRUE(sprite_save(s, path.c_str(), "x.s16", SAVE_NEW, &reason)) << reason;
    ASSERT_TRUE(file_save(png.c_str(), "png", 3, "x.png", SAVE_NEW, &reason)) << reason;
    EXPECT_EQ(read_bytes(path), s16_example());
    EXPECT_FALSE(sprite_save(s, path.c_str(), "x.s16", SAVE_NEW, &reason));
    EXPECT_EQ(reason, "Could not write 'x.s16': File exists");
    // Other bytes than the first save's, so that the comparison below would show an overwrite.
    EXPECT_FALSE(file_save(png.c_str(), "new", 3, "x.png", SAVE_NEW, &reason));
    EXPECT_EQ(reason, "Could not write 'x.png': File exists");
    EXPECT_EQ(read_bytes(png), (Bytes{'p', 'n', 'g'}));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"x.png", "x.s16"}));
    c16_sprite_free(s);
}

TEST(Saving, AStreamGetsTheFilesBytes)
{
    C16Sprite *s = small_sprite();
    char *bytes = NULL;
    size_t size = 0;
    FILE *fp = open_memstream(&bytes, &size);
    ASSERT_NE(fp, nullptr);
    std::string reason;
    EXPECT_TRUE(sprite_save_to_stream(s, fp, "standard output", &reason)) << reason;
    // The buffer and size of open_memstream are only valid after a flush or close, so the stream
    // is closed before they are read; the buffer is then the caller's to free.
    fclose(fp);
    EXPECT_EQ(Bytes(bytes, bytes + size), s16_example());
    free(bytes);
    /* A reader gone: the system's reason. */
    FILE *full = fopen("/dev/full", "wb");
    // Every write to /dev/full fails with ENOSPC; where the device is missing, this part is
    // skipped. The file is 18 bytes, less than stdio's usual buffer, so the failure shows only
    // once the stream is flushed, which must happen before the function returns.
    if (full != NULL) {
        EXPECT_FALSE(sprite_save_to_stream(s, full, "standard output", &reason));
        EXPECT_EQ(reason, "could not write standard output: No space left on device");
        fclose(full);
    }
    c16_sprite_free(s);
}

/* The write fails, then putting the old bytes back fails too: the reason
 * says the file is damaged and where the old bytes are. */
TEST(Saving, AFailedPutBackIsToldAsDamage)
{
    ScratchDir dir;
    std::string path = dir.file("big.s16");
    write_bytes(path, {'o', 'l', 'd'});
    // Renaming a new file over big.s16 would part it from this second hard link. The save has to
    // write into the file itself, and so may have to put old bytes back.
    ASSERT_EQ(link(path.c_str(), dir.file("other.s16").c_str()), 0);
    const std::string expected = "Could not write 'big.s16': File too large; putting the old "
                                 "bytes back failed too, so the file is damaged: they are in '" +
                                 path + "~'";
    for (bool sprite : {true, false}) {
        SCOPED_TRACE(sprite ? "a sprite" : "other bytes");
        // Each pass starts from the old bytes again, since the pass before left the file damaged.
        write_bytes(path, {'o', 'l', 'd'});
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        int status = in_child([&]() {
            c16_output_catch_signals();
            struct rlimit lim = {4096, 4096};
            // Both saves exceed 4096 bytes: the sprite has 20000 bytes of pixels, the other file
            // 100000. The limit gives the "File too large" of the reason; EIO, set for the same
            // file below, does not appear in it.
            setrlimit(RLIMIT_FSIZE, &lim);
            write_faults_fail_file(path, EIO);
            std::string reason;
            if (sprite) {
                C16Image *frames[] = {
                    image_from_words(100, 100, std::vector<uint16_t>(10000, 0x1234))};
                C16Sprite *s = sprite_of_frames(C16_FILE_S16, frames, 1, &reason);
                c16_log_set_quiet(1);
                sprite_save(s, path.c_str(), "big.s16", &reason);
                c16_sprite_free(s);
            } else {
                std::vector<uint8_t> bytes(100000, 7);
                file_save(path.c_str(), bytes.data(), bytes.size(), "big.s16", &reason);
            }
            // The reason goes back through a pipe, to which the file size limit does not apply.
            // Status 3 means that it did not get through whole.
            _exit(write(report[1], reason.data(), reason.size()) == (ssize_t)reason.size() ? 0 : 3);
        });
        // The parent closes its own writing end first; otherwise read would wait for ever if the
        // child had sent nothing.
        close(report[1]);
        std::string said(4096, '\0');
        ssize_t n = read(report[0], &said[0], said.size());
        close(report[0]);
        said.resize(n > 0 ? (size_t)n : 0);
        EXPECT_TRUE(exited_with(status, 0)) << status;
        EXPECT_EQ(said, expected);
        EXPECT_EQ(read_bytes(path + "~"), (Bytes{'o', 'l', 'd'}));
        // Removes the kept copy, so that the second pass cannot pass on the first one's backup.
        unlink((path + "~").c_str());
    }
}

} // namespace
