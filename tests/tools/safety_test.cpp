/* What a write may never do: die on a file size limit, leave a temporary
 * file when interrupted, fail on a long name, replace a symbolic link,
 * write over an input or a file the same run wrote; replace a file without
 * --force when two runs meet at one name; leave anything behind when it
 * writes to standard output. */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reference_savers.h"
#include "tool_support.h"

namespace {

/* Starts sprite-tool in cwd, its standard output thrown away, or to out_fd:
 * the write end of a pipe whose read end, other_end, only the test keeps.
 * tmp, when given, is its TMPDIR. */
pid_t start_tool(const std::vector<std::string> &args, const std::string &cwd,
                 const std::string &tmp = "", int out_fd = -1, int other_end = -1)
{
    std::vector<char *> argv = tool_argv(args);
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        if (!tmp.empty())
            setenv("TMPDIR", tmp.c_str(), 1);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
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

/* Whether the process is writing the output NAME of folder dir: its
 * temporary file (unnamed, or ".NAME.XXXXXX") is open, or in place the file
 * itself, once it has been cut to be rewritten, its old bytes in the backup
 * by then.  The old file holds 1000 bytes. */
bool writing_into(pid_t pid, const std::string &dir, const std::string &name, bool in_place)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(fds.c_str());
    bool found = false;
    while (d != NULL && !found) {
        struct dirent *e = readdir(d);
        if (e == NULL)
            break;
        char target[4096];
        ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        std::string t = target;
        struct stat st;
        /* truncated: the old bytes are kept aside by now */
        if (in_place)
            found = t == dir + "/" + name && stat(t.c_str(), &st) == 0 && st.st_size != 1000;
        else
            found = t.rfind(dir + "/#", 0) == 0 || t.rfind(dir + "/." + name + ".", 0) == 0;
    }
    if (d != NULL)
        closedir(d);
    return found;
}

std::vector<std::string> names_in(const std::string &dir)
{
    return list_dir(dir);
}

/* A picture that makes a BLK of some megabytes, as a PNG in in/. */
void big_png(const ScratchDir &dir)
{
    std::filesystem::create_directory(dir / "in");
    std::filesystem::create_directory(dir / "out");
    png_save_rgba(dir / "in/big.png", test_picture(1024, 1536, 7));
}

} // namespace

/* Past the file size limit a write is an ordinary failure: the reason, exit
 * 1, the old file as it was and nothing left beside it. */
TEST(Safety, FileSizeLimitIsAnOrdinaryFailure)
{
    if (tool_on_windows())
        GTEST_SKIP() << "a file size limit (ulimit -f, SIGXFSZ) is POSIX's";
    ScratchDir dir;
    png_save_rgba(dir / "big.png", test_picture(400, 300, 1));
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, {test_picture(400, 300, 2)});
    std::filesystem::create_directory(dir / "out");
    static const struct {
        std::vector<std::string> args;
        const char *target;
    } cases[] = {
        {{"import", "-f", "-o", "out/old.c16", "big.png"}, "out/old.c16"},
        {{"import", "-f", "-o", "out/old.blk", "big.png"}, "out/old.blk"},
        {{"export", "-f", "-o", "out", "walk.c16"}, "out/walk_0.png"},
        {{"convert", "-f", "--to", "s16", "-o", "out", "walk.c16"}, "out/walk.s16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        write_file(dir / c.target, std::vector<uint8_t>(100, 7));
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, "-q");
        std::string err_file = dir / "err.txt";
        /* the limit set by the shell, stderr to a file */
        std::vector<std::string> shell = {"/bin/sh", "-c",
                                          "ulimit -f 8 && exec \"$0\" \"$@\" 2>err.txt",
                                          SPRITE_TOOL_PATH};
        shell.insert(shell.end(), args.begin(), args.end());
        RunResult r = run_program(shell, dir.path);
        EXPECT_EQ(r.status, 1) << "killed by SIGXFSZ when -1";
        std::string err(reinterpret_cast<const char *>(read_bytes(err_file).data()),
                        read_bytes(err_file).size());
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
        EXPECT_EQ(read_bytes(dir / c.target), std::vector<uint8_t>(100, 7));
        for (const std::string &name : names_in(dir / "out"))
            EXPECT_NE(name[0], '.') << name;
        std::filesystem::remove(dir / c.target);
    }
}

/* SIGINT, SIGTERM or SIGHUP while the output is being written: the
 * temporary file goes, the target stays as it was, the process ends by the
 * signal.  The tool is stopped while its output is open, so the signal
 * lands there whatever the timing. */
TEST(Safety, InterruptedWritesLeaveNothing)
{
    if (tool_on_windows())
        GTEST_SKIP() << "POSIX signals; Ctrl-C on Windows is tested in tests/windows";
    static const struct {
        int sig;
        bool hard_linked; /* written in place, the old bytes kept aside */
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << strsignal(c.sig) << (c.hard_linked ? ", linked" : ""));
        ScratchDir dir;
        big_png(dir);
        std::vector<uint8_t> old(1000, 42);
        write_file(dir / "out/room.blk", old);
        if (c.hard_linked) {
            ASSERT_EQ(link((dir / "out/room.blk").c_str(), (dir / "in/room.blk").c_str()), 0);
        }
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; attempt++) {
            pid_t pid = start_tool({"import", "-qf", "-o", "out/room.blk", "in/big.png"},
                                   dir.path);
            int ws = 0;
            for (;;) {
                if (waitpid(pid, &ws, WNOHANG) == pid)
                    break;
                if (!writing_into(pid, dir / "out", "room.blk", c.hard_linked)) {
                    usleep(200);
                    continue;
                }
                kill(pid, SIGSTOP);
                waitpid(pid, &ws, WUNTRACED);
                caught = writing_into(pid, dir / "out", "room.blk", c.hard_linked);
                if (caught)
                    kill(pid, c.sig);
                kill(pid, SIGCONT);
                waitpid(pid, &ws, 0);
                break;
            }
            if (!caught) {
                /* finished before the stop: put the old bytes back, again */
                write_file(dir / "out/room.blk.tmp", old);
                std::filesystem::remove(dir / "out/room.blk");
                std::filesystem::rename(dir / "out/room.blk.tmp", dir / "out/room.blk");
                continue;
            }
            EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == c.sig);
        }
        ASSERT_TRUE(caught) << "the write was never seen open";
        EXPECT_EQ(read_bytes(dir / "out/room.blk"), old);
        EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"room.blk"});
    }
}

/* Names up to the longest a folder holds (255 bytes) are written, PNG and
 * sprite files alike, and leave no temporary file. */
TEST(Safety, LongNamesAreWritten)
{
    ScratchDir dir;
    std::string stem(249, 'x');
    png_save_rgba(dir / "a.png", test_picture(5, 4, 1));
    reference_save_frames(dir / (stem + ".c16"), C16_FILE_C16, {test_picture(5, 4, 2)});
    RunResult e = run_tool({"export", "-o", ".", stem + ".c16"}, dir.path);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(file_exists(dir / (stem + "_0.png")));
    std::string sprite(251, 'y');
    for (const char *ext : {".c16", ".s16", ".blk"}) {
        SCOPED_TRACE(ext);
        RunResult r = run_tool({"import", "-q", "-o", sprite + ext, "a.png"}, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(file_exists(dir / (sprite + ext)));
    }
    for (const std::string &name : list_dir(dir.path))
        EXPECT_NE(name[0], '.') << name;
}

/* An output that is a symbolic link is written through the link: the link
 * stays, the file it names gets the bytes. */
TEST(Safety, SymbolicLinksAreWrittenThrough)
{
    if (tool_on_windows())
        GTEST_SKIP() << "Wine shows a Unix symbolic link as the file it names, not as a link";
    ScratchDir dir;
    std::filesystem::create_directory(dir / "real");
    reference_save_frames(dir / "walk.c16", C16_FILE_C16, {test_picture(6, 5, 1)});
    png_save_rgba(dir / "a.png", test_picture(6, 5, 2));
    write_file(dir / "real/walk_0.png", {1, 2, 3});
    write_file(dir / "real/made.s16", {1, 2, 3});
    std::filesystem::create_symlink("real/walk_0.png", dir / "walk_0.png");
    std::filesystem::create_symlink("real/made.s16", dir / "made.s16");

    RunResult e = run_tool({"export", "-f", "walk.c16"}, dir.path);
    ASSERT_EQ(e.status, 0) << e.err;
    RunResult i = run_tool({"import", "-qf", "-o", "made.s16", "a.png"}, dir.path);
    ASSERT_EQ(i.status, 0) << i.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "walk_0.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "made.s16"));
    int ct = 0;
    EXPECT_EQ(png_load(dir / "real/walk_0.png", &ct).width, 6u);
    reference_save_frames(dir / "expected.s16", C16_FILE_S16, {test_picture(6, 5, 2)});
    EXPECT_EQ(read_bytes(dir / "real/made.s16"), read_bytes(dir / "expected.s16"));
}

/* No command writes over one of its inputs, or over a file it wrote earlier
 * in the run, even with --force, whichever name reaches the file: that
 * output fails with exit 1, the others are still written. */
TEST(Safety, InputsAndEarlierOutputsAreNeverOverwritten)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    std::filesystem::create_directories(dir / "png");
    reference_save_frames(dir / "z.c16", C16_FILE_C16, {test_picture(4, 4, 1)});
    reference_save_frames(dir / "q.s16", C16_FILE_S16, {test_picture(4, 4, 2)});
    reference_save_frames(dir / "a/walk.c16", C16_FILE_C16, {test_picture(4, 4, 3)});
    reference_save_frames(dir / "b/walk.c16", C16_FILE_C16, {test_picture(5, 5, 4)});
    std::filesystem::copy_file(dir / "z.c16", dir / "q.c16");
    ASSERT_EQ(link((dir / "z.c16").c_str(), (dir / "h.s16").c_str()), 0);
    std::filesystem::create_symlink("z.c16", dir / "l.s16");
    std::filesystem::copy_file(dir / "z.c16", dir / "h.c16");
    std::filesystem::copy_file(dir / "z.c16", dir / "l.c16");
    png_save_rgba(dir / "f.png", test_picture(3, 3, 5));
    std::vector<uint8_t> q_s16 = read_bytes(dir / "q.s16");

    static const struct {
        std::vector<std::string> args;
        const char *refused; /* the output that fails */
        const char *why;
        const char *written; /* an output still made, or "" */
    } cases[] = {
        {{"convert", "-f", "--to", "s16", "q.c16", "q.s16"}, "q.s16", "it is an input", ""},
        {{"convert", "-f", "--to", "c16", "z.c16"}, "z.c16", "it is an input", ""},
        {{"convert", "-f", "--to", "s16", "z.c16", "h.c16"}, "h.s16", "it is an input",
         "z.s16"},
        {{"convert", "-f", "--to", "s16", "z.c16", "l.c16"}, "l.s16", "it is an input",
         "z.s16"},
        {{"export", "-o", "png", "a/walk.c16", "b/walk.c16"}, "png/walk_0.png",
         "this command wrote it already, from a/walk.c16", "png/walk_0.png"},
        {{"import", "-f", "-o", "f.png", "f.png"}, NULL, NULL, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        std::vector<uint8_t> z = read_bytes(dir / "z.c16");
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, "-q");
        RunResult r = run_tool(args, dir.path);
        if (c.refused == NULL) {
            EXPECT_EQ(r.status, 2) << "a PNG is no sprite name";
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("sprite-tool: ") + c.refused + ": not written: " +
                             c.why),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_bytes(dir / "z.c16"), z);
        if (*c.written != '\0') {
            EXPECT_TRUE(file_exists(dir / c.written));
        }
    }
    /* the first walk's frame, not the second's */
    int ct = 0;
    EXPECT_EQ(png_load(dir / "png/walk_0.png", &ct).width, 4u);
    EXPECT_EQ(read_bytes(dir / "q.s16"), q_s16);
}

/* Two runs without --force make one new file at once: one of them writes
 * it, the other fails (exit 1) and leaves it be.  Every round starts both
 * before either can have written; which one wins is the machine's. */
TEST(Safety, TwoRunsWithoutForceNeverBothWriteOneName)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "tmp");
    png_save_rgba(dir / "a.png", test_picture(1024, 768, 1));
    png_save_rgba(dir / "b.png", test_picture(1024, 768, 2));
    for (const char *p : {"a", "b"}) {
        RunResult r = run_tool({"import", "-q", "-o", std::string(p) + ".s16",
                                std::string(p) + ".png"}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::vector<uint8_t> a = read_bytes(dir / "a.s16"), b = read_bytes(dir / "b.s16");
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        std::filesystem::remove(dir / "t.s16");
        pid_t first = start_tool({"import", "-q", "-o", "t.s16", "a.png"}, dir.path, dir / "tmp");
        pid_t second = start_tool({"import", "-q", "-o", "t.s16", "b.png"}, dir.path, dir / "tmp");
        int s1 = wait_for(first), s2 = wait_for(second);
        ASSERT_TRUE(WIFEXITED(s1) && WIFEXITED(s2)) << s1 << " " << s2;
        int e1 = WEXITSTATUS(s1), e2 = WEXITSTATUS(s2);
        EXPECT_TRUE((e1 == 0 && e2 == 1) || (e1 == 1 && e2 == 0)) << e1 << " " << e2;
        std::vector<uint8_t> t = read_bytes(dir / "t.s16");
        EXPECT_TRUE(e1 == 0 ? t == a : t == b);
        EXPECT_EQ(list_dir(dir.path),
                  (std::vector<std::string>{"a.png", "a.s16", "b.png", "b.s16", "t.s16", "tmp"}));
    }
    EXPECT_TRUE(list_dir(dir / "tmp").empty());
}

/* The sprite goes straight to standard output: a reader that stops early,
 * or an interruption while the tool waits for the reader, leaves nothing
 * in the temporary folder or anywhere else. */
TEST(Safety, StandardOutputLeavesNothingBehind)
{
    enum Ending { READER_GONE, INTERRUPTED };
    for (Ending ending : {READER_GONE, INTERRUPTED}) {
        SCOPED_TRACE(ending == READER_GONE ? "reader gone" : "interrupted");
        ScratchDir dir;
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
        if (ending == INTERRUPTED && tool_on_windows()) {
            kill(pid, SIGKILL);
            wait_for(pid);
            GTEST_SKIP() << "the interruption is POSIX's SIGINT; Ctrl-C on Windows is tested in "
                            "tests/windows";
        }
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
