/* Outputs when the heap runs out: with allocation n of an output refused,
 * for n = 0, 1, 2, ... until none is, the output fails as an ordinary
 * failure (the library's ERROR line, C16_ERR_MEMORY, errno ENOMEM, the
 * process going on) and leaves the folder as it was: no temporary file,
 * no backup, the old bytes in place, a link still a link. */
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "general.h"
#include "output.h"
#include "sprite.h"
#include "support/alloc_count.h"
#include "support/log_lines.h"
#include "support/outputs.h"
#include "support/sprite_files.h"

namespace {

const Bytes old_bytes = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

/* How the target stands before the save: set up in dir, the name saved
 * to returned. */
struct Target {
    const char *name;
    std::function<std::string(const ScratchDir &)> make;
};

const Target targets[] = {
    {"a new file", [](const ScratchDir &d) { return d.file("new.s16"); }},
    {"a file replaced by a rename",
     [](const ScratchDir &d) {
         write_bytes(d.file("old.s16"), old_bytes);
         return d.file("old.s16");
     }},
    {"a file with user attributes",
     [](const ScratchDir &d) {
         std::string path = d.file("old.s16");
         write_bytes(path, old_bytes);
         /* Where the file system keeps none, the case is a plain rename. */
         setxattr(path.c_str(), "user.note", "kept", 4, 0);
         return path;
     }},
    {"a file with two names, written in place",
     [](const ScratchDir &d) {
         write_bytes(d.file("old.s16"), old_bytes);
         link(d.file("old.s16").c_str(), d.file("other.s16").c_str());
         return d.file("old.s16");
     }},
    {"a file through a relative link",
     [](const ScratchDir &d) {
         write_bytes(d.file("old.s16"), old_bytes);
         symlink("old.s16", d.file("link.s16").c_str());
         return d.file("link.s16");
     }},
};

struct Folder {
    std::vector<std::string> names;
    std::vector<Bytes> bytes;
};

Folder folder_of(const ScratchDir &d)
{
    Folder f{d.entries(), {}};
    for (const std::string &n : f.names)
        f.bytes.push_back(read_bytes(d.file(n)));
    return f;
}

/* Sweeps the refused allocation through save(path) for every target:
 * save is true when it worked; enomem: a failure comes with errno ENOMEM
 * (the outputs' own promise). */
void sweep(const std::function<bool(const std::string &)> &save, const Bytes &saved,
           bool enomem)
{
    for (const Target &t : targets) {
        SCOPED_TRACE(t.name);
        long n = 0;
        for (;; n++) {
            ScratchDir dir;
            std::string path = t.make(dir);
            Folder before = folder_of(dir);
            struct stat link_before;
            bool linked = lstat(path.c_str(), &link_before) == 0 && S_ISLNK(link_before.st_mode);

            bool ok = false, refused = false;
            int err = 0;
            c16_ERR = C16_ERR_NONE;
            std::string log = stderr_of([&] {
                alloc_count_begin();
                alloc_fail_at(n);
                errno = 0;
                ok = save(path);
                err = errno;
                refused = alloc_failed();
                alloc_count_end();
            });
            if (!refused) {
                /* Past the last allocation: the save itself works. */
                ASSERT_TRUE(ok) << "allocation " << n;
                EXPECT_EQ(read_bytes(path), saved);
                break;
            }
            SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
            EXPECT_FALSE(ok);
            EXPECT_EQ(c16_ERR, C16_ERR_MEMORY);
            if (enomem) {
                EXPECT_EQ(err, ENOMEM);
            }
            EXPECT_EQ(log.rfind("** ERROR ** file ", 0), 0u) << log;
            Folder after = folder_of(dir);
            EXPECT_EQ(after.names, before.names);
            EXPECT_EQ(after.bytes, before.bytes);
            struct stat link_after;
            if (linked) {
                EXPECT_TRUE(lstat(path.c_str(), &link_after) == 0 &&
                            S_ISLNK(link_after.st_mode));
            }
        }
        /* The output has allocations of its own to refuse. */
        EXPECT_GT(n, 0);
    }
}

TEST(OutputMemory, AnOpenThatRunsOutFailsAndLeavesTheTargetAsItWas)
{
    const Bytes saved = {'n', 'e', 'w'};
    sweep(
        [](const std::string &path) {
            C16Output *out = c16_output_open(path.c_str());
            if (out == NULL)
                return false;
            bool written = fwrite("new", 1, 3, c16_output_get_stream(out)) == 3 &&
                           c16_output_close(out) == 0;
            if (!written) {
                c16_output_abandon(out);
                return false;
            }
            return c16_output_commit(out) == 0;
        },
        saved, true);
}

/* The writer on top: a sprite saved through an output that runs out is a
 * failed write with C16_ERR_MEMORY, the old file untouched. */
TEST(OutputMemory, ASpriteWriteThatRunsOutFailsWithTheMemoryCode)
{
    Bytes file = s16_example();
    C16Sprite *sprite = c16_sprite_new_from_memory(file.data(), file.size(), C16_FILE_S16);
    ASSERT_NE(sprite, nullptr);
    c16_sprite_compute_headers(sprite);
    ASSERT_EQ(c16_ERR, C16_ERR_NONE);
    sweep([sprite](const std::string &path) {
        return c16_sprite_write_to_file(sprite, path.c_str()) == 1;
    }, file, false);
    c16_sprite_free(sprite);
}

}  // namespace
