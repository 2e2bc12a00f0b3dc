/*
 * Remembers the files a command reads and has written, and answers whether its next output may go
 * ahead. A name becomes a FileIdentity when it is added or checked, so inputs belong in before the
 * first check, and an output is added after writing, when it has a device and inode to be known
 * by.
 */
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

static FileIdentity identity_of(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return FileIdentity{true, (unsigned long long)st.st_dev, (unsigned long long)st.st_ino,
                            std::string()};
    return FileIdentity{false, 0, 0, normalised(path)};
}

static bool same(const FileIdentity &a, const FileIdentity &b)
{
    if (a.exists != b.exists)
        return false;
    return a.exists ? a.dev == b.dev && a.ino == b.ino : a.path == b.path;
}

void claims_add_input(Claims *claims, const std::string &path)
{
    if (path != "-")
        claims->inputs.push_back({identity_of(path), path});
}

std::string claims_check(const Claims &claims, const std::string &path)
{
    if (path == "-")
        return std::string();
    FileIdentity id = identity_of(path);
    // Inputs and earlier outputs are tested before force is looked at, so --force cannot override
    // either refusal.
    for (const auto &in : claims.inputs)
        if (same(in.first, id))
            return "not written: it is an input of this command (" + in.second + ")";
    for (const auto &out : claims.outputs)
        if (same(out.first, id))
            return "not written: this command wrote it already, from " + out.second;
    struct stat st;
    if (id.exists && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "not written: it is a folder";
    if (id.exists && !claims.force)
        return "not written: the file exists (--force replaces it)";
    return std::string();
}

void claims_add_output(Claims *claims, const std::string &path, const std::string &from)
{
    if (path != "-")
        claims->outputs.push_back({identity_of(path), from});
}
