/* Outputs: a file that replaces another keeps what the user has (its bytes
 * on any failure, its links, owner, group and mode), whatever stops the
 * write, and leaves no temporary file behind. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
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

#include "output.h"
#include "support/sprite_files.h"

namespace {

const Bytes old_bytes = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

/* Runs fn in a child process; its wait status. */
int in_child(const std::function<void()> &fn)
{
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

/* The same as another user (root only): uid, primary group gid, and the
 * supplementary groups given. */
int as_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
            const std::function<void()> &fn)
{
    return in_child([&]() {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(90);
        fn();
    });
}

/* Opens an output on path, writes part of new bytes, and stops by sig. */
void stop_in_the_middle(const std::string &path, int sig)
{
    if (c16_output_catch_signals() != 0)
        _exit(90);
    C16Output *out = c16_output_open(path.c_str());
    if (out == NULL)
        _exit(91);
    fputs("half of the new", c16_output_get_stream(out));
    fflush(c16_output_get_stream(out));
    raise(sig);
    _exit(92); /* the signal did not end the process */
}

bool unnamed_files_supported(const std::string &dir)
{
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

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
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(read_bytes(b), text("new"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.s16", "b.s16"}));
}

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
            setenv("TMPDIR", tmp.path.c_str(), 1);
            int status = in_child([&]() {
                /* As the signal comes by default (nohup would have it ignored). */
                signal(sig, SIG_DFL);
                stop_in_the_middle(path, sig);
            });
            unsetenv("TMPDIR");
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
        signal(SIGTERM, [](int) { _exit(7); });
        stop_in_the_middle(path, SIGTERM);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.c16"});
}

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
        int status = in_child([&]() {
            /* As the signal comes by default (nohup would have it ignored). */
            signal(SIGTERM, SIG_DFL);
            c16_output_catch_signals();
            C16Output *out = c16_output_open(path.c_str());
            if (out == NULL)
                _exit(91);
            fputs("new", c16_output_get_stream(out));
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
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        c16_output_catch_signals();
        std::string big(100000, 'x');
        int r = c16_output_write_file(path.c_str(), big.data(), big.size());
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
    std::string path = dir.file(std::string(251, 'n') + ".png");
    write_bytes(path, old_bytes);
    ASSERT_EQ(c16_output_write_file(path.c_str(), "new", 3), 0);
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(dir.entries().size(), 1u);
    /* And a multi-byte name cut at a character boundary. */
    std::string wide;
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
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to act as other users";
    }
    static constexpr uid_t owner = 41001, member = 41002;
    static constexpr gid_t team = 41100, own_group = 41101;
};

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

TEST_F(OutputAsUser, AWritableFileInAFolderWeCannotWriteIsSaved)
{
    ScratchDir dir, tmp;
    chmod(dir.path.c_str(), 0755);
    chmod(tmp.path.c_str(), 01777);
    std::string path = dir.file("mine.s16");
    write_bytes(path, old_bytes);
    ASSERT_EQ(chown(path.c_str(), member, own_group), 0);
    setenv("TMPDIR", tmp.path.c_str(), 1);
    int status = as_user(member, own_group, {}, [&]() {
        _exit(c16_output_write_file(path.c_str(), "new", 3) == 0 ? 0 : 4);
    });
    unsetenv("TMPDIR");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"mine.s16"});
    EXPECT_TRUE(tmp.entries().empty());
}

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

/* A signal may come at any moment of an in-place write: while the old bytes
 * are copied aside, while the target is rewritten, or after.  Whenever it
 * lands, the target holds its old bytes or all the new ones, and nothing
 * else is left.  The delays only spread the moments; no outcome depends on
 * which moment it was. */
TEST(Output, WhereverASignalLandsNothingIsLostOrLeft)
{
    const size_t size = (size_t)32 << 20;
    Bytes old(size), fresh(size);
    for (size_t i = 0; i < size; i++) {
        old[i] = (uint8_t)(i * 7);
        fresh[i] = (uint8_t)(i * 13 + 1);
    }
    for (int delay_us : {0, 200, 1000, 3000, 10000, 30000}) {
        SCOPED_TRACE("signal after " + std::to_string(delay_us) + " us");
        ScratchDir dir, tmp;
        std::string path = dir.file("big.blk");
        write_bytes(path, old);
        ASSERT_EQ(link(path.c_str(), dir.file("other.blk").c_str()), 0);
        setenv("TMPDIR", tmp.path.c_str(), 1);
        fflush(NULL);
        pid_t pid = fork();
        if (pid == 0) {
            c16_output_catch_signals();
            int r = c16_output_write_file(path.c_str(), fresh.data(), fresh.size());
            _exit(r == 0 ? 0 : 5);
        }
        unsetenv("TMPDIR");
        usleep(delay_us);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) << status;
        /* A signal right after the write was done finds the new bytes. */
        Bytes now = read_bytes(path);
        EXPECT_TRUE(now == fresh || (!finished && now == old));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.blk", "other.blk"}));
        EXPECT_TRUE(tmp.entries().empty());
    }
}

} // namespace
