/*
 * Checks how the reason for a failed save refers to its target, for sprites and for plain bytes
 * alike. A one-pixel sprite is saved to a path whose folders do not exist, with a null name, a
 * given name and no name argument. Plain bytes then go to a folder, which fails, and to a proper
 * file, which succeeds. The scratch folder is removed last, once the file in it is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "spritecore/frames.h"
#include "spritecore/saving.h"

namespace {

std::string temp_folder()
{
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in the string itself, so it
    // needs a writable buffer; an empty result means failure.
    const char *t = getenv("TMPDIR");
    std::string name = std::string(t != NULL && *t != '\0' ? t : "/tmp") + "/core-save.XXXXXX";
    return mkdtemp(&name[0]) != NULL ? name : std::string();
}

C16Sprite *one_pixel_sprite()
{
    const uint8_t pixel[3] = {200, 100, 50};
    const uint8_t *rows[1] = {pixel};
    std::string reason;
    C16Image *frame = frame_from_rows(1, 1, 3, rows, FrameOptions(), NULL, &reason);
    return frame != NULL ? sprite_of_frames(C16_FILE_S16, &frame, 1, &reason) : NULL;
}

} // namespace

/* A front-end that names the file its own way gets the reason about "the
 * file"; the others get it with the name they passed. */
TEST(SaveReasons, NameTheFileOrSayTheFile)
{
    std::string dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::string missing = dir + "/no/such/folder/x.s16";
    C16Sprite *sprite = one_pixel_sprite();
    ASSERT_NE(sprite, nullptr);

    std::string reason;
    EXPECT_FALSE(sprite_save(sprite, missing.c_str(), NULL, &reason));
    EXPECT_EQ(reason, "Could not write the file: No such file or directory");
    EXPECT_FALSE(sprite_save(sprite, missing.c_str(), "x.s16", &reason));
    EXPECT_EQ(reason, "Could not write 'x.s16': No such file or directory");
    // Leaving the argument out shows the path, unlike passing NULL.
    EXPECT_FALSE(sprite_save(sprite, missing.c_str(), &reason));
    EXPECT_EQ(reason, "Could not write '" + missing + "': No such file or directory");

    EXPECT_FALSE(file_save(dir.c_str(), "ab", 2, NULL, &reason));
    EXPECT_EQ(reason, "Could not write the file: Is a directory");
    std::string ok = dir + "/ok.bin";
    EXPECT_TRUE(file_save(ok.c_str(), "ab", 2, NULL, &reason)) << reason;
    struct stat st;
    ASSERT_EQ(stat(ok.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2);
    c16_sprite_free(sprite);
    unlink(ok.c_str());
    rmdir(dir.c_str());
}
