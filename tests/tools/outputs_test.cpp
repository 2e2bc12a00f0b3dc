/* Where the converter's files go when two runs meet at one name, and when it
 * writes to standard output: nothing replaced without --force, nothing left
 * in a temporary folder whatever the reader does. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

/* Starts sprite-tool in cwd with TMPDIR set to tmp, stdout to out_fd (the
 * write end of a pipe whose read end, other_end, only the test keeps) and
 * stderr thrown away. */
pid_t start_tool(const std::vector<std::string> &args, const std::string &cwd,
                 const std::string &tmp, int out_fd, int other_end = -1)
{
    std::vector<char *> argv = tool_argv(args);
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        setenv("TMPDIR", tmp.c_str(), 1);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        if (other_end >= 0)
            close(other_end);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

/* Two runs without --force make one new file at once: one of them writes
 * it, the other fails (exit 1) and leaves it be.  Every round starts both
 * before either can have written; which one wins is the machine's. */
TEST(Outputs, TwoRunsWithoutForceNeverBothWriteOneName)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "tmp");
    png_save_rgba(dir / "a.png", test_picture(1024, 768, 1));
    png_save_rgba(dir / "b.png", test_picture(1024, 768, 2));
    for (const char *p : {"a", "b"}) {
        RunResult r = run_tool({"import", "-q", "-o", std::string(p) + ".s16",
                                std::string(p) + ".png"}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::vector<uint8_t> a = read_file(dir / "a.s16"), b = read_file(dir / "b.s16");
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        std::filesystem::remove(dir / "t.s16");
        pid_t first = start_tool({"import", "-q", "-o", "t.s16", "a.png"}, dir.path, dir / "tmp", -1);
        pid_t second = start_tool({"import", "-q", "-o", "t.s16", "b.png"}, dir.path, dir / "tmp", -1);
        int s1 = wait_for(first), s2 = wait_for(second);
        ASSERT_TRUE(WIFEXITED(s1) && WIFEXITED(s2)) << s1 << " " << s2;
        int e1 = WEXITSTATUS(s1), e2 = WEXITSTATUS(s2);
        EXPECT_TRUE((e1 == 0 && e2 == 1) || (e1 == 1 && e2 == 0)) << e1 << " " << e2;
        std::vector<uint8_t> t = read_file(dir / "t.s16");
        EXPECT_TRUE(e1 == 0 ? t == a : t == b);
        EXPECT_EQ(list_dir(dir.path),
                  (std::vector<std::string>{"a.png", "a.s16", "b.png", "b.s16", "t.s16", "tmp"}));
    }
    EXPECT_TRUE(list_dir(dir / "tmp").empty());
}

/* The sprite goes straight to standard output: a reader that stops early,
 * or an interruption while the tool waits for the reader, leaves nothing
 * in the temporary folder or anywhere else. */
TEST(Outputs, StandardOutputLeavesNothingBehind)
{
    enum Ending { READER_GONE, INTERRUPTED };
    for (Ending ending : {READER_GONE, INTERRUPTED}) {
        SCOPED_TRACE(ending == READER_GONE ? "reader gone" : "interrupted");
        TempDir dir;
        std::filesystem::create_directory(dir / "tmp");
        png_save_rgba(dir / "big.png", test_picture(1024, 1024, 3));
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        pid_t pid = start_tool({"import", "-q", "--kind", "s16", "-o", "-", "big.png"}, dir.path,
                               dir / "tmp", pipe_fds[1], pipe_fds[0]);
        close(pipe_fds[1]);
        /* The first bytes: the sprite is on its way. */
        char head[10];
        size_t got = 0;
        while (got < sizeof head) {
            ssize_t n = read(pipe_fds[0], head + got, sizeof head - got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        EXPECT_EQ(got, sizeof head);
        if (ending == INTERRUPTED)
            kill(pid, SIGINT);
        close(pipe_fds[0]);
        int status = wait_for(pid);
        if (ending == INTERRUPTED) {
            /* Unless the tool had written everything into the pipe before
             * the signal came, and ended by the reader's going. */
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
        } else {
            /* By SIGPIPE, or where it is ignored, exit 1 with EPIPE. */
            EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                        (WIFEXITED(status) && WEXITSTATUS(status) == 1))
                << status;
        }
        EXPECT_TRUE(list_dir(dir / "tmp").empty());
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"big.png", "tmp"}));
    }
}

} // namespace
