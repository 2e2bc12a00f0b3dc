/*
 * Answers the tool's questions about the machine, the terminal and files with POSIX calls.
 * Failures come back as a false, empty or nonzero result, and nothing is printed here. The
 * functions keep no state between calls, so none has to run before another.
 */
#include "system.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

void system_start(int *, char ***)
{
}

bool is_separator(char c)
{
    return c == '/';
}

size_t last_separator(const std::string &path)
{
    return path.rfind('/');
}

unsigned processors(void)
{
    unsigned cores = std::thread::hardware_concurrency();
    // The library may report 0 when it cannot tell; the caller gets at least 1.
    return cores > 0 ? cores : 1;
}

bool stderr_is_terminal(void)
{
    return isatty(STDERR_FILENO);
}

unsigned terminal_columns(void)
{
    struct winsize ws;
    // The width is asked of standard error, so redirecting standard output does not change it. A
    // failed call or a width of 0 falls back to COLUMNS, and then to 80; atoi turns text that is
    // not a number into 0, which also ends at 80.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    const char *c = getenv("COLUMNS");
    int n = c != NULL ? atoi(c) : 0;
    return n > 0 ? (unsigned)n : 80;
}

bool file_identity(const std::string &path, unsigned long long *dev, unsigned long long *ino,
                   bool *folder)
{
    struct stat st;
    // stat follows links, so a link and its target give the same pair. On failure the three
    // results are left untouched.
    if (stat(path.c_str(), &st) != 0)
        return false;
    *dev = (unsigned long long)st.st_dev;
    *ino = (unsigned long long)st.st_ino;
    *folder = S_ISDIR(st.st_mode);
    return true;
}

/* A link's target counts, not the link. */
std::string missing_path(const std::string &name)
{
    std::string path = name;
    // The limit ends a cycle of links, which would otherwise be followed for ever.
    for (int hops = 0; hops < 40; hops++) {
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0)
            break;
        link[n] = '\0';
        size_t slash = path.rfind('/');
        // A relative target counts from the folder that holds the link: a/b pointing to c becomes
        // a/c, while /c replaces the whole path.
        path = link[0] == '/' || slash == std::string::npos ? std::string(link)
                                                             : path.substr(0, slash + 1) + link;
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the folder has to exist, since the last part may be a file still to be written. Without
    // a real folder the path is returned as followed so far.
    char *real = realpath(dir.c_str(), NULL);
    std::string out = real != NULL ? std::string(real) + "/" + base : path;
    free(real);
    return out;
}

bool folder_names(const std::string &dir, std::vector<std::string> *names)
{
    DIR *d = opendir(dir.c_str());
    if (d == NULL)
        return false;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names->push_back(name);
    }
    closedir(d);
    return true;
}

void glob_paths(const std::string &pattern, std::vector<std::string> *paths)
{
    glob_t g;
    if (glob(pattern.c_str(), 0, NULL, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; i++)
            paths->push_back(g.gl_pathv[i]);
    globfree(&g);
}

std::string temporary_name(void)
{
    const char *t = getenv("TMPDIR");
    std::string name = std::string(t != NULL && *t != '\0' ? t : "/tmp") + "/sprite-tool.XXXXXX";
    // mkstemp replaces the Xs in place and creates the file, so the name is taken when it is
    // returned, and the empty file is the caller's to remove.
    int fd = mkstemp(&name[0]);
    if (fd < 0)
        return std::string();
    close(fd);
    return name;
}

int remove_file(const std::string &path)
{
    return unlink(path.c_str());
}

bool is_link(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
