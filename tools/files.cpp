/*
 * Turns command-line arguments into lists of input files, derives output names from them, and
 * moves whole files or standard streams to and from memory. Folders and patterns are expanded one
 * argument at a time and sorted by natural_less, so the order of the arguments survives and only
 * the names found within each are sorted. Functions that can fail return false and leave the cause
 * in a string for the caller to report; nothing is printed here. No state is kept between calls.
 */
#include "files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <glob.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "spritecore/reasons.h"
#include "spritecore/saving.h"

// With suffix ".png", "art/walk.v2.c16" becomes "art/walk.v2.png", or "out/walk.v2.png" when dir
// is "out". Only text is handled: whether the folder exists is the caller's check.
std::string output_name(const std::string &input, const std::string &dir,
                        const std::string &suffix)
{
    if (input == "-")
        return (dir.empty() ? std::string() : dir + (dir.back() == '/' ? "" : "/")) + "stdin" +
               suffix;
    size_t slash = input.rfind('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    size_t dot = base.rfind('.');
    // A dot in first place is part of the name, not an extension: ".c16" gives ".c16.png" rather
    // than a bare ".png".
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    std::string where = !dir.empty() ? dir
                        : slash == std::string::npos ? std::string()
                                                     : input.substr(0, slash + 1);
    if (where.empty())
        return base + suffix;
    if (where.back() != '/')
        where += '/';
    return where + base + suffix;
}

std::string frame_number(unsigned index, unsigned count)
{
    // The width comes from the last index, not the count: 100 frames end at 99, so index 3 is
    // "03". A count of 0 gives width 1, and an index wider than that is never cut.
    unsigned largest = count > 0 ? count - 1 : 0;
    size_t width = std::to_string(largest).size();
    std::string n = std::to_string(index);
    return std::string(n.size() < width ? width - n.size() : 0, '0') + n;
}

static bool parse_index(const std::string &s, unsigned *out)
{
    // Six digits keep the value at 999999 or less, which atoi can hold. Signs and spaces fail the
    // digit test, and *out is untouched on failure.
    if (s.empty() || s.size() > 6)
        return false;
    for (char c : s)
        if (!isdigit((unsigned char)c))
            return false;
    *out = (unsigned)atoi(s.c_str());
    return true;
}

bool parse_frame_list(const std::string &text, std::vector<unsigned> *frames)
{
    frames->clear();
    size_t start = 0;
    // The test is <= so that an empty part after a last comma is still parsed and refused: "3,"
    // fails, and so does an empty text.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                          : comma - start);
        size_t dash = part.find('-');
        unsigned from, to;
        if (dash == std::string::npos) {
            if (!parse_index(part, &from))
                return false;
            // A single index is a range of one. "5-3" is refused as backwards, and "1-2-3" because
            // "2-3" is not a number.
            to = from;
        } else if (!parse_index(part.substr(0, dash), &from) ||
                   !parse_index(part.substr(dash + 1), &to) || to < from) {
            return false;
        }
        for (unsigned i = from; i <= to; i++)
            frames->push_back(i);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Overlaps are merged here: "3-5,4" collects 3, 4, 5, 4 and ends as 3, 4, 5.
    std::sort(frames->begin(), frames->end());
    frames->erase(std::unique(frames->begin(), frames->end()), frames->end());
    return !frames->empty();
}

// Walks both names together, comparing a pair of digit runs as numbers and anything else byte by
// byte. The first difference decides.
bool natural_less(const std::string &a, const std::string &b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit((unsigned char)a[i]) && isdigit((unsigned char)b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && isdigit((unsigned char)a[ie]))
                ie++;
            while (je < b.size() && isdigit((unsigned char)b[je]))
                je++;
            std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
            // Leading zeros go, but one digit stays: "007" becomes "7" and "000" becomes "0". For
            // all zeros the search gives npos, which the minimum turns into size - 1.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
            // Without leading zeros the longer run is the larger number, so "9" comes before "10".
            // Nothing is converted, so no run is too long to compare.
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return (unsigned char)a[i] < (unsigned char)b[j];
            i++;
            j++;
        }
    }
    // A name that ends first sorts first. Names equal by value, such as "a01" and "a1", fall back
    // to byte order, so two different names never count as equal.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

bool is_folder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_extension(const std::string &name, const char *ext)
{
    size_t n = strlen(ext);
    // The name must be longer than ext: a file called just ".png" does not have the extension.
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

static bool ends_with_png(const std::string &name)
{
    return has_extension(name, ".png");
}

bool read_whole(const std::string &path, std::vector<uint8_t> *bytes, std::string *reason)
{
    bytes->clear();
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == NULL) {
        *reason = open_failure_errno(REASON_CLAUSE, errno);
        return false;
    }
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        bytes->insert(bytes->end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. The reason is
    // taken before fclose, which may change errno.
    bool ok = !ferror(fp);
    if (!ok)
        *reason = open_failure_errno(REASON_CLAUSE, errno);
    fclose(fp);
    return ok;
}

/* A folder named like a PNG stays as it is, to be refused as one. */
bool expand_inputs(const std::vector<std::string> &args, std::vector<std::string> *files,
                   std::string *bad)
{
    files->clear();
    for (const std::string &arg : args) {
        std::vector<std::string> found;
        struct stat st;
        // An existing file wins over a pattern, so a file really named "a[1].png" is taken as it
        // is.
        bool exists = arg != "-" && stat(arg.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode) && !ends_with_png(arg)) {
            // A folder that cannot be opened yields no names and is reported through *bad like an
            // empty one.
            DIR *d = opendir(arg.c_str());
            while (d != NULL) {
                struct dirent *e = readdir(d);
                if (e == NULL)
                    break;
                std::string name = e->d_name;
                if (name[0] != '.' && ends_with_png(name))
                    found.push_back(arg + (arg.back() == '/' ? "" : "/") + name);
            }
            if (d != NULL)
                closedir(d);
        } else if (!exists && arg.find_first_of("*?[") != std::string::npos) {
            glob_t g;
            if (glob(arg.c_str(), 0, NULL, &g) == 0)
                for (size_t i = 0; i < g.gl_pathc; i++)
                    found.push_back(g.gl_pathv[i]);
            globfree(&g);
        } else {
            // Plain names pass unchecked, even missing ones, so their failure appears when they
            // are opened.
            files->push_back(arg);
            continue;
        }
        if (found.empty()) {
            *bad = arg;
            return false;
        }
        std::sort(found.begin(), found.end(), natural_less);
        files->insert(files->end(), found.begin(), found.end());
    }
    return true;
}

bool read_stdin(std::vector<uint8_t> *bytes, std::string *reason)
{
    bytes->clear();
    uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // A signal may interrupt the read before any data came; that is no failure, so it is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = std::string("could not read standard input: ") + strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        bytes->insert(bytes->end(), buf, buf + n);
    }
}

bool write_stdout(const void *data, size_t size, std::string *reason)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = std::string("could not write standard output: ") + strerror(errno);
            return false;
        }
        // write may take fewer bytes than offered, as with a pipe, so the loop goes on from where
        // it stopped.
        p += n;
        size -= (size_t)n;
    }
    return true;
}
