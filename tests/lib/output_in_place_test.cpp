/* Outputs written in place (here: a file with a second link): the old bytes
 * in a backup beside the file before the first byte changes, gone once the
 * new ones are synced; a second save waits for the first; a failed put-back
 * is told with the backup's name. */
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output.h"
#include "support/outputs.h"
#include "support/sprite_files.h"
#include "support/write_faults.h"

namespace {

const Bytes old_bytes = text("old bytes");

/* keep.s16 with old_bytes and a second name, other.s16. */
std::string linked_target(const ScratchDir &dir)
{
    std::string path = dir.file("keep.s16");
    write_bytes(path, old_bytes);
    EXPECT_EQ(link(path.c_str(), dir.file("other.s16").c_str()), 0);
    return path;
}

/* A signal may come at any moment: while the old bytes are copied aside,
 * while the target is rewritten, or after.  One the program catches puts
 * the old bytes back: the target holds them or all the new ones, and
 * nothing else is left.  After a kill the target holds its old bytes, all
 * the new ones, or is torn with the old bytes in its backup.  The delays
 * only spread the moments; no outcome depends on which moment it was. */
TEST(OutputInPlace, ASignalAnywhereLeavesOldNewOrTheBackup)
{
    const size_t size = (size_t)8 << 20;
    Bytes old(size), fresh(size);
    for (size_t i = 0; i < size; i++) {
        old[i] = (uint8_t)(i * 7);
        fresh[i] = (uint8_t)(i * 13 + 1);
    }
    int torn = 0;
    for (int sig : {SIGTERM, SIGKILL}) {
        for (int delay_us : {0, 100, 300, 1000, 2000, 4000, 8000, 15000, 30000, 60000, 120000}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " after " + std::to_string(delay_us) +
                         " us");
            ScratchDir dir, tmp;
            std::string path = dir.file("big.blk");
            write_bytes(path, old);
            ASSERT_EQ(link(path.c_str(), dir.file("other.blk").c_str()), 0);
            setenv("TMPDIR", tmp.path.c_str(), 1);
            fflush(NULL);
            pid_t pid = fork();
            if (pid == 0) {
                c16_output_catch_signals();
                _exit(c16_output_write_file(path.c_str(), fresh.data(), fresh.size()) == 0 ? 0
                                                                                          : 5);
            }
            unsetenv("TMPDIR");
            usleep(delay_us);
            kill(pid, sig);
            int status = 0;
            waitpid(pid, &status, 0);
            bool finished = exited_with(status, 0);
            EXPECT_TRUE(finished || killed_by(status, sig)) << status;
            std::vector<std::string> names = dir.entries();
            bool backup = names == std::vector<std::string>{"big.blk", "big.blk~", "other.blk"};
            EXPECT_TRUE(names == (std::vector<std::string>{"big.blk", "other.blk"}) ||
                        (sig == SIGKILL && backup));
            if (backup) {
                EXPECT_TRUE(read_bytes(dir.file("big.blk~")) == old);
            }
            /* A signal right after the write was done finds the new bytes. */
            Bytes now = read_bytes(path);
            EXPECT_TRUE(now == fresh || (!finished && now == old) || backup);
            torn += now != old && now != fresh;
            EXPECT_TRUE(tmp.entries().empty());
        }
    }
    /* Which outcomes came is up to the machine; a torn file is only
     * counted, to show what the backup is for. */
    RecordProperty("torn", torn);
}

/* The kill is certain here: in the middle of the write, the target torn. */
TEST(OutputInPlace, BackupsAreNamedAsEditorsNameThem)
{
    enum Before { NOTHING, EDITORS, STALE_OF_OURS };
    struct Case {
        const char *name;
        Before before;      /* what keep.s16~ is before */
        const char *backup; /* where the old bytes must be */
    };
    const Case cases[] = {
        {"free name", NOTHING, "keep.s16~"},
        {"an editor's backup there", EDITORS, "keep.s16.~1~"},
        /* Left by a save stopped before it changed a byte: made again. */
        {"a stale backup of ours", STALE_OF_OURS, "keep.s16~"},
    };
    const Bytes editors = text("an editor's copy");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = linked_target(dir);
        if (c.before == EDITORS)
            write_bytes(dir.file("keep.s16~"), editors);
        if (c.before == STALE_OF_OURS) {
            write_bytes(dir.file("keep.s16~"), old_bytes);
            if (setxattr(dir.file("keep.s16~").c_str(), "user.creatures-sprites.backup", "1", 1,
                         0) != 0)
                continue; /* no user attributes here: no backup is known as ours */
        }
        int status = in_child([&]() { stop_in_the_middle(path, SIGKILL); });
        EXPECT_TRUE(killed_by(status, SIGKILL)) << status;
        EXPECT_EQ(read_bytes(path), text("half of the new"));
        EXPECT_EQ(read_bytes(dir.file(c.backup)), old_bytes);
        if (c.before == EDITORS) {
            EXPECT_EQ(read_bytes(dir.file("keep.s16~")), editors);
        }
        EXPECT_EQ(dir.entries().size(), c.before == EDITORS ? 4u : 3u);

        /* The next save leaves what is there as it was: a backup of ours
         * that may hold the only whole old bytes, or the editor's. */
        std::vector<std::string> before = dir.entries();
        ASSERT_EQ(c16_output_write_file(path.c_str(), "new", 3), 0) << strerror(errno);
        EXPECT_EQ(read_bytes(path), text("new"));
        EXPECT_EQ(dir.entries(), before);
        EXPECT_EQ(read_bytes(dir.file(c.backup)), old_bytes);
    }
}

TEST(OutputInPlace, AFinishedSaveLeavesNoBackup)
{
    ScratchDir dir;
    std::string path = linked_target(dir);
    write_bytes(dir.file("keep.s16~"), text("an editor's copy"));
    ASSERT_EQ(c16_output_write_file(path.c_str(), "new", 3), 0);
    EXPECT_EQ(read_bytes(dir.file("other.s16")), text("new"));
    EXPECT_EQ(read_bytes(dir.file("keep.s16~")), text("an editor's copy"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"keep.s16", "keep.s16~", "other.s16"}));
}

/* Whether /proc/locks shows pid waiting for a lock. */
bool waits_for_a_lock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string word, arrow, kind, advisory, mode;
        long who = 0;
        words >> word >> arrow;
        if (arrow == "->" && words >> kind >> advisory >> mode >> who && who == pid)
            return true;
    }
    return false;
}

TEST(OutputInPlace, ASecondSaveWaitsForTheFirst)
{
    if (access("/proc/locks", R_OK) != 0)
        GTEST_SKIP() << "no /proc/locks to see a waiting save in";
    ScratchDir dir;
    std::string path = linked_target(dir);
    int opened[2], go_on[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go_on), 0);
    fflush(NULL);
    pid_t first = fork();
    if (first == 0) {
        C16Output *out = c16_output_open(path.c_str());
        if (out == NULL)
            _exit(3);
        fputs("the first save, ", c16_output_get_stream(out));
        fflush(c16_output_get_stream(out));
        char c = 'o';
        if (write(opened[1], &c, 1) != 1 || read(go_on[0], &c, 1) != 1)
            _exit(4);
        fputs("whole", c16_output_get_stream(out));
        _exit(c16_output_close(out) == 0 && c16_output_commit(out) == 0 ? 0 : 5);
    }
    char c;
    ASSERT_EQ(read(opened[0], &c, 1), 1);
    pid_t second = fork();
    if (second == 0)
        _exit(c16_output_write_file(path.c_str(), "the second save", 15) == 0 ? 0 : 6);
    /* However slow the machine, the second save comes to wait; a minute
     * without it is a save that did not. */
    bool waiting = false;
    for (int i = 0; i < 60000 && !waiting; i++) {
        waiting = waits_for_a_lock(second);
        if (!waiting)
            usleep(1000);
    }
    EXPECT_TRUE(waiting);
    int status = 0;
    EXPECT_EQ(waitpid(second, &status, WNOHANG), 0);
    EXPECT_EQ(read_bytes(path), text("the first save, "));
    ASSERT_EQ(write(go_on[1], "g", 1), 1);
    waitpid(first, &status, 0);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    waitpid(second, &status, 0);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(read_bytes(path), text("the second save"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"keep.s16", "other.s16"}));
    for (int fd : {opened[0], opened[1], go_on[0], go_on[1]})
        close(fd);
}

/* Within one process a second save of the file would wait for ever: it is
 * refused, and the first goes on. */
TEST(OutputInPlace, ASecondSaveInTheSameProcessIsRefused)
{
    ScratchDir dir;
    std::string path = linked_target(dir);
    C16Output *first = c16_output_open(path.c_str());
    ASSERT_NE(first, nullptr);
    errno = 0;
    EXPECT_EQ(c16_output_open(dir.file("other.s16").c_str()), nullptr);
    EXPECT_EQ(errno, EDEADLK);
    fputs("new", c16_output_get_stream(first));
    ASSERT_EQ(c16_output_close(first), 0);
    ASSERT_EQ(c16_output_commit(first), 0);
    EXPECT_EQ(read_bytes(path), text("new"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"keep.s16", "other.s16"}));
}

/* The write fails (past the file size limit), and so does putting the old
 * bytes back (the disk fails): the output names the backup that holds them,
 * which stays. */
TEST(OutputInPlace, AFailedPutBackNamesTheBackup)
{
    ScratchDir dir;
    std::string path = linked_target(dir);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    int status = in_child([&]() {
        c16_output_catch_signals();
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        write_faults_fail_file(path, EIO);
        std::string big(100000, 'x');
        int r = c16_output_write_file(path.c_str(), big.data(), big.size());
        int err = errno;
        const char *backup = c16_output_damaged_backup();
        std::string said = backup != NULL ? backup : "(none)";
        if (write(report[1], said.data(), said.size()) != (ssize_t)said.size())
            _exit(4);
        _exit(r == -1 && err == EFBIG ? 0 : 3);
    });
    close(report[1]);
    char buf[4096];
    ssize_t n = read(report[0], buf, sizeof buf);
    close(report[0]);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(std::string(buf, n > 0 ? (size_t)n : 0), dir.file("keep.s16~"));
    EXPECT_EQ(read_bytes(dir.file("keep.s16~")), old_bytes);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"keep.s16", "keep.s16~", "other.s16"}));
}

} // namespace
