#include "libcall.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "general.h"
#include "safe_file.h"

static const char *program_name = "sprite-tool";
static bool let_through = false;
static int saved_stderr = -1; /* >= 0 while the library's lines are held back */
static std::string current;
static bool inside = false;

/* A fatal check in the library logs and calls exit(1): bring stderr back and
 * say which file the tool was working on, and leave no temporary file. */
static void on_exit_inside_library(void)
{
    if (!inside)
        return;
    fflush(stderr);
    if (saved_stderr >= 0)
        dup2(saved_stderr, STDERR_FILENO);
    fprintf(stderr, "%s: %s: stopped: %s\n", program_name, current.c_str(),
            libcall_reason().c_str());
    safe_file_abandon();
}

/* Interrupted in the middle of a write: the temporary file goes, the target
 * stays as it was. */
static void on_signal(int sig)
{
    safe_file_abandon();
    signal(sig, SIG_DFL);
    raise(sig);
}

void libcall_init(const char *program, bool verbose)
{
    static bool registered = false;
    program_name = program;
    let_through = verbose;
    if (!registered) {
        atexit(on_exit_inside_library);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            signal(sig, on_signal);
        registered = true;
    }
}

void libcall_begin(const std::string &subject)
{
    current = subject;
    inside = true;
    if (let_through || saved_stderr >= 0)
        return;
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0)
        return;
    fflush(stderr);
    saved_stderr = dup(STDERR_FILENO);
    if (saved_stderr >= 0)
        dup2(null_fd, STDERR_FILENO);
    close(null_fd);
}

void libcall_end(void)
{
    inside = false;
    if (saved_stderr < 0)
        return;
    fflush(stderr);
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    saved_stderr = -1;
}

std::string libcall_reason(void)
{
    const char *last = c16_last_message();
    if (last == NULL || *last == '\0')
        return "the sprite library reported an error";
    return last;
}
