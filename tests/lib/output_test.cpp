/* Outputs: a file that replaces another keeps what the user has (its bytes
 * on any failure, its links, owner, group and mode), whatever stops the
 * write, and leaves no temporary file behind. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "general.h"
#include "output.h"
#include "support/outputs.h"
#include "support/log_lines.h"
#include "support/sprite_files.h"

namespace {

// Nine bytes, longer than the "new" that is mostly saved over them: an in-place write that did not
// shorten the file would leave "new bytes", and the comparison with "new" would fail.
const Bytes old_bytes = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

// Finds out by trying: O_TMPFILE makes a file with no name in dir, so the probe leaves no entry
// behind. Any failure to open counts as no support, whatever its errno.
bool unnamed_files_supported(const std::string &dir)
{
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// A rename onto a.s16 would split the pair: a.s16 would be a new file and b.s16 would keep the old
// bytes. So the save goes through one name and is checked through the other.
TEST(Output, AFileWithTwoNamesKeepsBoth)
{
    ScratchDir dir;
    std::string a = dir.file("a.s16"), b = dir.file("b.s16");
    write_bytes(a, old_bytes);
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(a.c_str(), &before), 0);
    ASSERT_EQ(c16_output_write_file(a.c_str(), "new", 3), 0);
    ASSERT_EQ(stat(b.c_str(), &after), 0);
    // The inode alone would not show a split, as b.s16 would keep its inode then too. The link
    // count, which would drop to 1, and the new bytes read through b.s16 settle it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(read_bytes(b), text("new"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.s16", "b.s16"}));
}

// Three signals against both ways of writing make six children. A second link is what has the file
// written in place, where the old bytes must be put back; without it the target is not touched
// before the rename.
TEST(Output, AnInterruptedWriteLeavesTheOldFileAlone)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool linked : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (linked ? ", in place" : ", renamed"));
            ScratchDir dir, tmp;
            std::string path = dir.file("keep.c16");
            write_bytes(path, old_bytes);
            if (linked) {
                ASSERT_EQ(link(path.c_str(), dir.file("other.c16").c_str()), 0);
            }
            // Set before the child starts so that the child inherits it. The folder is this case's
            // own, so a copy of the old bytes left there shows up in tmp.entries() below.
            setenv("TMPDIR", tmp.path.c_str(), 1);
            int status = in_child([&]() {
                /* As the signal comes by default (nohup would have it ignored). */
                signal(sig, SIG_DFL);
                stop_in_the_middle(path, sig);
            });
            unsetenv("TMPDIR");
            // The child has to die of the signal itself and not exit with a code after cleaning
            // up, so that whoever waits for it can tell it was interrupted.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_EQ(read_bytes(path), old_bytes);
            EXPECT_EQ(dir.entries().size(), linked ? 2u : 1u);
            EXPECT_TRUE(tmp.entries().empty());
        }
    }
}

TEST(Output, AProgramsOwnHandlerStillRunsAfterTheCleanUp)
{
    ScratchDir dir;
    std::string path = dir.file("keep.c16");
    write_bytes(path, old_bytes);
    int status = in_child([&]() {
        // Status 7 shows that this handler ran; the default action would show as WIFSIGNALED. As
        // _exit runs no destructors or exit handlers, a named temporary file still there at this
        // point would stay in the folder and fail the check of its entries.
        signal(SIGTERM, [](int) { _exit(7); });
        stop_in_the_middle(path, SIGTERM);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.c16"});
}

// SIGKILL cannot be caught, so no clean-up code gets to run. What is left is the kernel's doing: a
// file without a name is freed once its last descriptor closes, which is why the test needs a file
// system that has them.
TEST(Output, EvenAKilledProcessLeavesNoTemporaryFile)
{
    ScratchDir dir;
    if (!unnamed_files_supported(dir.path))
        GTEST_SKIP() << "this file system has no unnamed files";
    std::string path = dir.file("keep.c16");
    write_bytes(path, old_bytes);
    int status = in_child([&]() { stop_in_the_middle(path, SIGKILL); });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.c16"});
}

/* A new file takes its name once complete, and until the commit an
 * abandon or a signal still takes it away; a file that appeared meanwhile
 * under the same name is replaced by the commit, as any existing one. */
TEST(Output, ANewFileIsThereOnlyOnceCommitted)
{
    // What happens to the output after its stream is written. The first three part ways after a
    // successful close; TAKEN_MEANWHILE acts between the open and the close, then commits like
    // COMMIT.
    enum Ending { COMMIT, ABANDON, SIGNAL, TAKEN_MEANWHILE };
    const struct {
        const char *name;
        Ending ending;
    } cases[] = {
        {"committed", COMMIT},
        {"abandoned after the close", ABANDON},
        {"signal after the close", SIGNAL},
        {"name taken meanwhile", TAKEN_MEANWHILE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.file("new.c16");
        // Each step that can fail exits with a number of its own, 91 to 94, so the status printed
        // by a failed check names the step. 93 is reached only if raise() returns, that is, if the
        // signal did not end the process.
        int status = in_child([&]() {
            /* As the signal comes by default (nohup would have it ignored). */
            signal(SIGTERM, SIG_DFL);
            c16_output_catch_signals();
            C16Output *out = c16_output_open(path.c_str());
            if (out == NULL)
                _exit(91);
            fputs("new", c16_output_get_stream(out));
            // The name was free at the open and is taken by the close. An output from
            // c16_output_open still wins; one from c16_output_create must lose in the same
            // situation, as ANewFileNeverReplacesOne checks.
            if (c.ending == TAKEN_MEANWHILE)
                write_bytes(path, old_bytes);
            if (c16_output_close(out) != 0)
                _exit(92);
            if (c.ending == ABANDON) {
                c16_output_abandon(out);
                _exit(0);
            }
            if (c.ending == SIGNAL) {
                raise(SIGTERM);
                _exit(93);
            }
            _exit(c16_output_commit(out) == 0 ? 0 : 94);
        });
        if (c.ending == SIGNAL)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Before the child ran there was no file of this name, so giving up must leave an empty
        // folder, not an empty or partial new.c16.
        if (c.ending == COMMIT || c.ending == TAKEN_MEANWHILE) {
            EXPECT_EQ(read_bytes(path), text("new"));
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.c16"});
        } else {
            EXPECT_TRUE(dir.entries().empty());
        }
    }
}

TEST(Output, AFailedWriteInPlacePutsTheOldBytesBack)
{
    ScratchDir dir, tmp;
    std::string path = dir.file("keep.s16");
    write_bytes(path, old_bytes);
    ASSERT_EQ(link(path.c_str(), dir.file("other.s16").c_str()), 0);
    setenv("TMPDIR", tmp.path.c_str(), 1);
    int status = in_child([&]() {
        // The 100000 bytes written below cross this 4096 byte limit, so the write fails with the
        // target already changed. The nine old bytes fit under it, so putting them back can still
        // work. Set in the child, the limit does not touch the test program.
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        // Crossing the limit also raises SIGXFSZ, whose default action ends the process. Only when
        // it is caught or ignored does the write return EFBIG, so this comes before the write.
        c16_output_catch_signals();
        std::string big(100000, 'x');
        int r = c16_output_write_file(path.c_str(), big.data(), big.size());
        // errno must still tell why the write failed, even though the old bytes were put back in
        // between.
        _exit(r == -1 && errno == EFBIG ? 0 : 3);
    });
    unsetenv("TMPDIR");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"keep.s16", "other.s16"}));
    EXPECT_TRUE(tmp.entries().empty());
}

TEST(Output, TheLongestNameStillHasATemporaryName)
{
    ScratchDir dir;
    // 251 + 4 = 255 bytes, the longest name the usual Linux file systems take. Anything added to
    // it to form a temporary name would give ENAMETOOLONG, so such a name has to be made shorter
    // first.
    std::string path = dir.file(std::string(251, 'n') + ".png");
    write_bytes(path, old_bytes);
    ASSERT_EQ(c16_output_write_file(path.c_str(), "new", 3), 0);
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(dir.entries().size(), 1u);
    /* And a multi-byte name cut at a character boundary. */
    std::string wide;
    // Stops at 250 bytes, 125 characters of two bytes each; with ".c16" the name has 254. A cut
    // after an odd number of bytes would leave half a character, which a file system that insists
    // on valid UTF-8 refuses.
    while (wide.size() + 2 <= 250)
        wide += "\xC3\xA9";
    std::string wide_path = dir.file(wide + ".c16");
    ASSERT_EQ(c16_output_write_file(wide_path.c_str(), "new", 3), 0) << strerror(errno);
    EXPECT_EQ(dir.entries().size(), 2u);
}

/* Sharing with other users needs them: these run as root, which can become
 * any user in a child. */
class OutputAsUser : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests of this class need no check
    // of their own.
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to act as other users";
    }
    // Plain numbers are enough: chown and the calls that change a process's ids do not need an
    // account to exist for them.
    static constexpr uid_t owner = 41001, member = 41002;
    static constexpr gid_t team = 41100, own_group = 41101;
};

// A file renamed into place would belong to member, and only a privileged process may give a file
// to another owner. Keeping the owner therefore means writing in place, even though the folder is
// open to all and would allow a rename.
TEST_F(OutputAsUser, AGroupSharedFileKeepsItsOwnerAndGroup)
{
    ScratchDir dir;
    chmod(dir.path.c_str(), 0777);
    std::string path = dir.file("shared.c16");
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), owner, team), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    int status = as_user(member, own_group, {team}, [&]() {
        _exit(c16_output_write_file(path.c_str(), "new", 3) == 0 ? 0 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"shared.c16"});
}

/* Written in place, with the old bytes meanwhile in the user's own cache
 * folder: never in a temporary folder other users share. */
TEST_F(OutputAsUser, AWritableFileInAFolderWeCannotWriteIsSaved)
{
    ScratchDir dir, tmp, cache;
    // Only root, who made the folder, may create names in it, so member can put neither a
    // temporary file nor a backup beside the target. The target itself belongs to member and can
    // be opened for writing.
    chmod(dir.path.c_str(), 0755);
    // Open to everyone with the sticky bit, as /tmp usually is. Member could write here, so
    // finding it empty at the end shows that it was not used, not merely that it could not be.
    chmod(tmp.path.c_str(), 01777);
    ASSERT_EQ(chown(cache.path.c_str(), member, own_group), 0);
    std::string path = dir.file("mine.s16");
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), member, own_group), 0);
    setenv("TMPDIR", tmp.path.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    int saved = as_user(member, own_group, {}, [&]() {
        _exit(c16_output_write_file(path.c_str(), "new", 3) == 0 ? 0 : 4);
    });
    std::string backups = cache.file("creatures-sprites");
    // Read before the second run, which is killed on purpose and leaves its backup in this same
    // folder.
    std::vector<std::string> after_save = names_in(backups);
    int killed = as_user(member, own_group, {}, [&]() { stop_in_the_middle(path, SIGKILL); });
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_TRUE(exited_with(saved, 0)) << saved;
    EXPECT_TRUE(after_save.empty());
    EXPECT_TRUE(killed_by(killed, SIGKILL)) << killed;
    EXPECT_EQ(names_in(backups), std::vector<std::string>{"mine.s16~"});
    // The first save had finished, so "new" is what the second, killed one found in the file and
    // copied aside.
    EXPECT_EQ(read_bytes(backups + "/mine.s16~"), text("new"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"mine.s16"});
    EXPECT_TRUE(tmp.entries().empty());
}

// Member owns the file but is not in team, and an owner may give a file only to a group they
// belong to. A replacement could not get team back, so the group survives only if the file is
// written in place.
TEST_F(OutputAsUser, AGroupWeAreNotInIsKept)
{
    ScratchDir dir;
    chmod(dir.path.c_str(), 0777);
    std::string path = dir.file("mine.s16");
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), member, team), 0);
    int status = as_user(member, own_group, {}, [&]() {
        _exit(c16_output_write_file(path.c_str(), "new", 3) == 0 ? 0 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, member);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(read_bytes(path), text("new"));
}

TEST_F(OutputAsUser, AFileWeMayNotWriteIsRefused)
{
    ScratchDir dir;
    chmod(dir.path.c_str(), 0777);
    std::string path = dir.file("theirs.s16");
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), owner, team), 0);
    // Team may only read. The folder is open to all, and a rename needs write permission on the
    // folder, not on the file, so the system would let member replace it. The refusal has to come
    // from the file's own permissions.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    int status = as_user(member, own_group, {team}, [&]() {
        int r = c16_output_write_file(path.c_str(), "new", 3);
        _exit(r == -1 && errno == EACCES ? 0 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"theirs.s16"});
}

} // namespace


namespace {

// The line is compared as text, so func and cond must match what the library prints to the letter.
// Renaming a function or a checked argument in output.cpp means changing the table below too.
std::string output_line(const char *func, const char *cond)
{
    return critical_line("output.cpp", func, cond);
}

TEST(Output, NullArgumentsAreRefusedWithTheLibrarysLine)
{
    struct Case {
        const char *func;
        const char *cond;
        std::function<bool()> call; /* true when it failed as it should */
    };
    // The last row passes NULL data with size 1, since NULL with size 0 meets the condition and is
    // no error.
    const Case cases[] = {
        {"c16_output_open", "fname != NULL", [] { return c16_output_open(NULL) == NULL; }},
        {"c16_output_create", "fname != NULL", [] { return c16_output_create(NULL) == NULL; }},
        {"c16_output_get_stream", "self != NULL",
         [] { return c16_output_get_stream(NULL) == NULL; }},
        {"c16_output_close", "self != NULL", [] { return c16_output_close(NULL) == -1; }},
        {"c16_output_commit", "self != NULL", [] { return c16_output_commit(NULL) == -1; }},
        {"c16_output_write_file", "fname != NULL",
         [] { return c16_output_write_file(NULL, "x", 1) == -1; }},
        {"c16_output_write_file", "data != NULL || size == 0",
         [] { return c16_output_write_file("never.s16", NULL, 1) == -1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.func + std::string(" ") + c.cond);
        bool refused = false;
        // Cleared for each row, or the code left by the row before would satisfy the check below.
        c16_ERR = C16_ERR_NONE;
        EXPECT_EQ(stderr_of([&] { refused = c.call(); }), output_line(c.func, c.cond));
        EXPECT_TRUE(refused);
        EXPECT_EQ(c16_ERR, C16_ERR_NULL_ARG);
    }
    /* Giving up nothing is no mistake, as freeing NULL is not. */
    EXPECT_EQ(stderr_of([] { c16_output_abandon(NULL); }), "");
}

// All 40 are open before the first is closed. The odd ones replace a file and the even ones are
// new, 20 of each, and each holds its own number, so bytes that reached the wrong file would show.
TEST(Output, AnyNumberOfOutputsMayBeOpenAtOnce)
{
    ScratchDir dir;
    std::vector<C16Output *> outs;
    for (int i = 0; i < 40; i++) {
        std::string path = dir.file("f" + std::to_string(i));
        if (i % 2 == 1)
            write_bytes(path, old_bytes);
        C16Output *out = c16_output_open(path.c_str());
        ASSERT_NE(out, nullptr) << i << ": " << strerror(errno);
        fputs(std::to_string(i).c_str(), c16_output_get_stream(out));
        outs.push_back(out);
    }
    for (C16Output *out : outs) {
        ASSERT_EQ(c16_output_close(out), 0);
        ASSERT_EQ(c16_output_commit(out), 0);
    }
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(read_bytes(dir.file("f" + std::to_string(i))), text(std::to_string(i)));
    // One entry for each target: a temporary file left by any of them would make it more.
    EXPECT_EQ(dir.entries().size(), 40u);
}

/* A file that must be new never replaces one, however late the other
 * appears; the other stays as it was, and nothing of ours is left. */
TEST(Output, ANewFileNeverReplacesOne)
{
    // When the other file takes the name: before ours is opened, while ours is being written, or
    // through a second output that is committed first.
    enum Other { BEFORE_OPEN, BEFORE_CLOSE, ANOTHER_OUTPUT };
    for (Other other : {BEFORE_OPEN, BEFORE_CLOSE, ANOTHER_OUTPUT}) {
        SCOPED_TRACE(other);
        ScratchDir dir;
        std::string path = dir.file("new.c16");
        if (other == BEFORE_OPEN) {
            write_bytes(path, old_bytes);
            errno = 0;
            // Refused at once, with no output returned, so there is nothing to close or abandon in
            // this case.
            EXPECT_EQ(c16_output_create(path.c_str()), nullptr);
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(read_bytes(path), old_bytes);
            continue;
        }
        C16Output *out = c16_output_create(path.c_str());
        ASSERT_NE(out, nullptr) << strerror(errno);
        fputs("ours", c16_output_get_stream(out));
        if (other == ANOTHER_OUTPUT) {
            // Both creates succeed, since neither has taken the name yet. This one is opened
            // second but finished first, so it gets the name and the earlier output must fail.
            C16Output *first = c16_output_create(path.c_str());
            ASSERT_NE(first, nullptr);
            fwrite(old_bytes.data(), 1, old_bytes.size(), c16_output_get_stream(first));
            ASSERT_EQ(c16_output_close(first), 0);
            ASSERT_EQ(c16_output_commit(first), 0);
        } else {
            write_bytes(path, old_bytes);
        }
        /* The name is taken when the file is complete, at the close, or
         * where the system has no unnamed files, at the commit. */
        errno = 0;
        int result = c16_output_close(out);
        // Kept at once, as the abandon below may change errno. An output whose close failed still
        // has to be abandoned; after a commit, even a failed one, nothing more is called on it.
        int err = errno;
        if (result == 0) {
            result = c16_output_commit(out);
            err = errno;
        } else {
            c16_output_abandon(out);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(err, EEXIST);
        EXPECT_EQ(read_bytes(path), old_bytes);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.c16"});
    }
}

} // namespace
