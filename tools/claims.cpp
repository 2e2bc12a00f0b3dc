#include "claims.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

/* The path a name reaches through its links, when the file is missing: a
 * link's target counts, not the link. */
static std::string normalised(std::string path)
{
    // The limit ends a circle of links. A relative target counts from the link's folder: out/a
    // linked to b gives out/b, while an absolute target replaces the whole path.
    for (int hops = 0; hops < 40; hops++) {
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0)
            break;
        link[n] = '\0';
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? std::string(link)
                                                             : path.substr(0, slash + 1) + link;
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the folder is resolved, since realpath fails on a missing file; if the folder is
    // missing too, the path stays as written.
    char *real = realpath(dir.c_str(), NULL);
    std::string out = real != NULL ? std::string(real) + "/" + base : path;
    free(real);
    return out;
}

/* The identity of path; a missing file's path is worked out only when
 * normalise says so. */
static FileIdentity identity_of(const std::string &path, bool normalise, bool *folder)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (folder != NULL)
            *folder = S_ISDIR(st.st_mode);
        return FileIdentity{true, (unsigned long long)st.st_dev, (unsigned long long)st.st_ino,
                            std::string()};
    }
    return FileIdentity{false, 0, 0, normalise ? normalised(path) : std::string()};
}

static bool same(const FileIdentity &a, const FileIdentity &b)
{
    if (a.exists != b.exists)
        return false;
    return a.exists ? a.dev == b.dev && a.ino == b.ino : a.path == b.path;
}

static void claim(Claims *claims, std::vector<std::pair<FileIdentity, std::string>> *list,
                  const std::string &path, const std::string &what)
{
    FileIdentity id = identity_of(path, true, NULL);
    claims->missing += !id.exists;
    list->push_back({id, what});
}

void claims_add_input(Claims *claims, const std::string &path)
{
    if (path != "-")
        claim(claims, &claims->inputs, path, path);
}

std::string claims_check(const Claims &claims, const std::string &path)
{
    if (path == "-")
        return std::string();
    /* A missing file can be only one that was missing when claimed: its path
     * is worth working out (a few system calls a file, in a batch) only when
     * there is such a claim. */
    bool folder = false;
    FileIdentity id = identity_of(path, claims.missing > 0, &folder);
    if (id.exists || claims.missing > 0) {
        for (const auto &in : claims.inputs)
            if (same(in.first, id))
                return "not written: it is an input of this command (" + in.second + ")";
        for (const auto &out : claims.outputs)
            if (same(out.first, id))
                return "not written: this command wrote it already, from " + out.second;
    }
    if (id.exists && folder)
        return "not written: it is a folder";
    if (id.exists && !claims.force)
        return "not written: the file exists (--force replaces it)";
    /* A link to nothing would make its target, somewhere the user may not
     * look: as cp, only when asked. */
    struct stat st;
    if (!id.exists && !claims.force && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "not writing through dangling symlink (--force writes its target)";
    return std::string();
}

void claims_add_output(Claims *claims, const std::string &path, const std::string &from)
{
    if (path != "-")
        claim(claims, &claims->outputs, path, from);
}
