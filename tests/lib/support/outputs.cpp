/*
 * Runs test code in forked children and reads their wait statuses, so that a signal, an exit or a
 * change of user never touches the test process itself. stop_in_the_middle ends the process that
 * calls it, so it belongs inside a function given to in_child or as_user.
 */
#include "outputs.h"

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "output.h"

int in_child(const std::function<void()> &fn)
{
    // Text still buffered would be copied into the child and could be written twice.
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        // Skips the exit handlers and stdio buffers inherited from the test process.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

int as_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
            const std::function<void()> &fn)
{
    return in_child([&]() {
        // The user changes last: once root is given up, the groups could no longer be set.
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(90);
        fn();
    });
}

bool exited_with(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool killed_by(int status, int sig)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

void stop_in_the_middle(const std::string &path, int sig)
{
    if (c16_output_catch_signals() != 0)
        _exit(90);
    C16Output *out = c16_output_open(path.c_str());
    if (out == NULL)
        _exit(91);
    // Flushed so that the bytes are in the file, not just in the stdio buffer, when the signal
    // comes.
    fputs("half of the new", c16_output_get_stream(out));
    fflush(c16_output_get_stream(out));
    raise(sig);
    _exit(92); /* the signal did not end the process */
}

std::vector<uint8_t> text(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    for (struct dirent *e; d != NULL && (e = readdir(d)) != NULL;)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    if (d != NULL)
        closedir(d);
    // readdir promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
