/*
 * Starts a command-line tool as a child process, collects its exit status and output, and makes
 * and reads the files that tests work on. The command is worked out once from the environment and
 * shared by the plain, shell and terminal ways of starting it. Plain runs send output to temporary
 * files that are read after the child has ended, while terminal runs read a pseudo-terminal until
 * it closes and only then wait. Pictures come from a seeded generator and pass through libspng in
 * memory.
 */
#include "tool_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <spng.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

static std::string temp_root()
{
    const char *t = getenv("TMPDIR");
    return t != NULL && *t != '\0' ? t : "/tmp";
}

std::vector<std::string> tool_command(void)
{
    // Filled on the first call and copied out afterwards, so later changes to the environment have
    // no effect in this process.
    static std::vector<std::string> command;
    if (command.empty()) {
        const char *runner = getenv("SPRITE_TOOL_RUNNER");
        const char *program = getenv("SPRITE_TOOL_PROGRAM");
        std::string tool = program != NULL && *program != '\0' ? program : SPRITE_TOOL_PATH;
        if (runner != NULL && *runner != '\0')
            command.push_back(runner);
#ifdef SPRITE_TOOL_WINE
        else if (tool.size() > 4 && tool.compare(tool.size() - 4, 4, ".exe") == 0)
            command.push_back(SPRITE_TOOL_WINE);
#endif
        // The program is the last element whether or not a runner stands before it;
        // tool_on_windows depends on that.
        command.push_back(tool);
    }
    return command;
}

bool tool_on_windows(void)
{
    const std::string tool = tool_command().back();
    return tool.size() > 4 && tool.compare(tool.size() - 4, 4, ".exe") == 0;
}

std::vector<std::string> shell_with_tool(const std::string &script)
{
    // The last word becomes $0 in the script, so the tool's own words start at $1 and "$@" holds
    // the whole command.
    std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh"};
    for (const std::string &c : tool_command())
        argv.push_back(c);
    return argv;
}

std::vector<char *> tool_argv(const std::vector<std::string> &args)
{
    // Static because the returned pointers lead into these strings, which must outlive the call.
    // The pointers for args are good only as long as the caller keeps args alive and unchanged.
    static std::vector<std::string> command = tool_command();
    std::vector<char *> argv;
    for (std::string &c : command)
        argv.push_back(&c[0]);
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(NULL);
    return argv;
}

static std::string slurp(const std::string &path)
{
    Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

static int exit_status(pid_t pid)
{
    int wstatus = 0;
    // A signal can interrupt the wait before the child has ended, so it is repeated. A child
    // killed by a signal gives -1, not an exit code.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

RunResult run_program(const std::vector<std::string> &args, const std::string &cwd,
                      const std::vector<std::string> &env)
{
    std::string out_name = temp_root() + "/sprite-tool-out.XXXXXX";
    std::string err_name = temp_root() + "/sprite-tool-err.XXXXXX";
    // mkstemp replaces the XXXXXX in place, so the strings hold the real names afterwards. With
    // files instead of pipes, the child cannot block because the parent is waiting and not
    // reading.
    int out_fd = mkstemp(&out_name[0]);
    int err_fd = mkstemp(&err_name[0]);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(NULL);
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        // The directory changes before execv, so a relative argv[0] is looked up from cwd. Failure
        // here or in execv reaches the caller as exit status 127.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        // putenv keeps the pointer and makes no copy; the strings stay in the child's memory until
        // execv replaces it. The parent's environment is not touched.
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out_fd);
    close(err_fd);
    RunResult r;
    // The wait comes before the files are read, or output written late could be missed.
    r.status = exit_status(pid);
    r.out = slurp(out_name);
    r.err = slurp(err_name);
    unlink(out_name.c_str());
    unlink(err_name.c_str());
    return r;
}

RunResult run_tool(const std::vector<std::string> &args, const std::string &cwd)
{
    std::vector<std::string> argv = tool_command();
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = run_program(argv, cwd);
    /* Wine, with many programs starting at once, now and then ends one
     * with status 1 and not a word before it has run (a different test
     * each time); the program itself never fails without a line.  Such a
     * run is made once more. */
    if (tool_on_windows() && r.status == 1 && r.out.empty() && r.err.empty())
        r = run_program(argv, cwd);
    return r;
}

bool terminal_available(void)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    close(master);
    return true;
}

RunResult run_tool_on_terminal(const std::vector<std::string> &args, const std::string &cwd,
                               unsigned short columns)
{
    std::vector<char *> argv = tool_argv(args);
    int master = -1;
    fflush(NULL);
    struct winsize ws = {};
    ws.ws_row = 24;
    ws.ws_col = columns;
    // In the child, forkpty has already made the terminal its stdin, stdout and stderr, so both
    // output streams arrive mixed in one.
    pid_t pid = forkpty(&master, NULL, NULL, &ws);
    if (pid < 0)
        return RunResult{-1, "", std::string("no pseudo-terminal: ") + strerror(errno)};
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult r;
    char buf[4096];
    // Reading goes on until the terminal closes, and the wait comes after it: a child with much to
    // print would block on a full terminal buffer if the parent waited first.
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            r.err.append(buf, (size_t)n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; /* EIO once the program has ended and closed the terminal */
    }
    close(master);
    r.status = exit_status(pid);
    return r;
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << path;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string &path)
{
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    // A directory that cannot be opened gives the same empty list as an empty one.
    if (d == NULL)
        return names;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

Rgba test_picture(uint32_t width, uint32_t height, unsigned seed)
{
    Rgba p{width, height, std::vector<uint8_t>((size_t)width * height * 4)};
    // A xorshift generator started from seed alone, so the same arguments give the same picture in
    // each run. The product wraps modulo 2^32.
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    unsigned kind = 0;
    uint8_t colour[3] = {0, 0, 0};
    for (size_t i = 0; i < (size_t)width * height; i++) {
        /* stretches of a few pixels of one kind, so lines hold runs longer
         * than 1 and boundaries in every place */
        if (next() % 4 == 0) {
            // Six values for four cases: 3, 4 and 5 fall to default, so about half the stretches
            // are plain opaque.
            kind = next() % 6;
            colour[0] = (uint8_t)next();
            colour[1] = (uint8_t)next();
            colour[2] = (uint8_t)next();
        }
        uint8_t *px = &p.pixels[i * 4];
        switch (kind) {
        case 0: /* transparent, with a colour that must not show */
            px[0] = colour[0], px[1] = colour[1], px[2] = colour[2], px[3] = 0;
            break;
        case 1: /* partly transparent: stored opaque */
            px[0] = colour[0], px[1] = colour[1], px[2] = colour[2];
            px[3] = (uint8_t)(1 + next() % 254);
            break;
        case 2: /* so dark that the 5-6-5 word is 0 */
            // Red and blue stay below 8 and green below 4, which are the bits 5-6-5 drops: 7 >> 3
            // and 3 >> 2 are both 0.
            px[0] = (uint8_t)(next() % 8), px[1] = (uint8_t)(next() % 4);
            px[2] = (uint8_t)(next() % 8), px[3] = 255;
            break;
        default: /* opaque, changing a little from pixel to pixel */
            px[0] = (uint8_t)(colour[0] + i), px[1] = colour[1], px[2] = (uint8_t)(colour[2] ^ i);
            px[3] = 255;
            break;
        }
    }
    return p;
}

void png_save_raw(const std::string &path, uint32_t width, uint32_t height, int color_type,
                  int bit_depth, const std::vector<uint8_t> &rows,
                  const std::vector<uint8_t> &palette, const std::vector<uint8_t> &trns)
{
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    ASSERT_NE(ctx, nullptr);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    struct spng_ihdr ihdr = {};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = (uint8_t)bit_depth;
    ihdr.color_type = (uint8_t)color_type;
    ASSERT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
    if (!palette.empty()) {
        struct spng_plte plte = {};
        plte.n_entries = (uint32_t)(palette.size() / 3);
        for (uint32_t i = 0; i < plte.n_entries; i++) {
            plte.entries[i].red = palette[3 * i];
            plte.entries[i].green = palette[3 * i + 1];
            plte.entries[i].blue = palette[3 * i + 2];
        }
        ASSERT_EQ(spng_set_plte(ctx, &plte), 0);
    }
    if (!trns.empty()) {
        struct spng_trns t = {};
        // An indexed image has one alpha byte for each palette entry from the first on, and
        // entries past the end of trns are opaque. At most 256 bytes fit.
        if (color_type == SPNG_COLOR_TYPE_INDEXED) {
            t.n_type3_entries = (uint32_t)trns.size();
            memcpy(t.type3_alpha, trns.data(), trns.size());
        } else {
            t.gray = trns[0];
        }
        ASSERT_EQ(spng_set_trns(ctx, &t), 0);
    }
    int rc = spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    ASSERT_EQ(rc, 0) << spng_strerror(rc);
    size_t size = 0;
    int err = 0;
    // The buffer passes to the caller here, which is why it is released with free, apart from the
    // context.
    uint8_t *png = static_cast<uint8_t *>(spng_get_png_buffer(ctx, &size, &err));
    ASSERT_NE(png, nullptr);
    write_file(path, std::vector<uint8_t>(png, png + size));
    free(png);
    spng_ctx_free(ctx);
}

void png_save_rgba(const std::string &path, const Rgba &picture)
{
    png_save_raw(path, picture.width, picture.height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8,
                 picture.pixels);
}

Rgba png_load(const std::string &path, int *color_type)
{
    Rgba p{0, 0, {}};
    std::vector<uint8_t> bytes = read_bytes(path);
    spng_ctx *ctx = spng_ctx_new(0);
    // spng reads from bytes while decoding and makes no copy, so the vector has to last until the
    // context is freed.
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    struct spng_ihdr ihdr = {};
    size_t size = 0;
    // On failure the picture stays 0 x 0 without pixels, and *color_type is left as it was.
    if (spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        p.pixels.resize(size);
        if (spng_decode_image(ctx, p.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) ==
            0) {
            p.width = ihdr.width;
            p.height = ihdr.height;
            *color_type = ihdr.color_type;
        } else {
            p.pixels.clear();
        }
    }
    spng_ctx_free(ctx);
    return p;
}
