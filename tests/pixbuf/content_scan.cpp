// content_scan: how the files listed (one path a line) are known by content
// alone, in each of the ways a program asks:
//   core    spritecore's identify_sprite (the loaders, the plug-ins);
//   mime    GIO's guess from the bytes (shared-mime-info magic; the MIME
//           database in XDG_DATA_DIRS holds only ours);
//   pixbuf  the module gdk-pixbuf picks for the bytes without a name (the
//           loader cache in GDK_PIXBUF_MODULE_FILE holds only ours);
//   gimp    the magics our procedures give GIMP, by GIMP's rules for them
//           (too many files for GIMP itself).
//
//   content_scan none LIST     every file known as no sprite by all four
//   content_scan kinds LIST    each line "PATH KIND" (c16, s16, blk) known as
//                              that kind by all four
// Prints one line of counts; exit status 1 when a file is taken otherwise.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "spritecore/identify.h"
#include "spritecore/kinds.h"

namespace {

const C16FileType KINDS[] = {C16_FILE_C16, C16_FILE_S16, C16_FILE_BLK};

// GIMP's test of one magic (offset, type, value): numbers big-endian, a
// mask after '&', a value after '<' or '>' compared so, a negative offset
// from the end; the number of bytes matched, or 0.
int gimp_single(const std::vector<uint8_t> &head, const std::vector<uint8_t> &tail,
                uint64_t size, const std::string &offset, const std::string &type,
                const std::string &value)
{
    long offs = std::stol(offset);
    int bytes = type.rfind("byte", 0) == 0 ? 1 : type.rfind("short", 0) == 0 ? 2
                : type.rfind("long", 0) == 0 ? 4 : 0;
    if (bytes == 0)
        return 0; // only numbers are used here
    unsigned long mask = ~0ul;
    size_t amp = type.find('&');
    if (amp != std::string::npos)
        mask = std::stoul(type.substr(amp + 1), nullptr, 0);
    char test = value[0] == '<' || value[0] == '>' ? value[0] : '=';
    unsigned long want = std::stoul(test == '=' ? value : value.substr(1), nullptr, 0);
    unsigned long got = 0;
    for (int k = 0; k < bytes; k++) {
        uint8_t b;
        if (offs >= 0) {
            if ((uint64_t)offs + k >= size || (size_t)offs + k >= head.size())
                return 0;
            b = head[offs + k];
        } else {
            if ((uint64_t)-offs > size || (size_t)(tail.size() + offs + k) >= tail.size())
                return 0;
            b = tail[tail.size() + offs + k];
        }
        got = got << 8 | b;
    }
    got &= mask;
    bool ok = test == '<' ? got < want : test == '>' ? got > want : got == want;
    return ok ? bytes : 0;
}

// GIMP's list of magics: an offset holding '&' joins the next test to it.
bool gimp_matches(const char *magics, const std::vector<uint8_t> &head,
                  const std::vector<uint8_t> &tail, uint64_t size)
{
    std::vector<std::string> parts;
    std::stringstream in(magics);
    for (std::string p; std::getline(in, p, ',');)
        parts.push_back(p);
    bool found = false, joined = false;
    for (size_t i = 0; i + 2 < parts.size(); i += 3) {
        bool one = gimp_single(head, tail, size, parts[i], parts[i + 1], parts[i + 2]) > 0;
        found = joined ? found && one : one;
        joined = parts[i].find('&') != std::string::npos;
        if (!joined && found)
            return true;
    }
    return false;
}

struct Verdicts {
    C16FileType core = C16_FILE_INVALID, mime = C16_FILE_INVALID, pixbuf = C16_FILE_INVALID,
                gimp = C16_FILE_INVALID;
};

C16FileType kind_of_mime(const char *type)
{
    for (C16FileType k : KINDS)
        if (type != NULL && strcmp(type, kind_mime_type(k)) == 0)
            return k;
    return C16_FILE_INVALID;
}

bool judge(const std::string &path, Verdicts *v)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == NULL)
        return false;
    uint64_t size = (uint64_t)st.st_size;
    std::vector<uint8_t> head(IDENTIFY_HEAD_BYTES), tail(16);
    head.resize(fread(head.data(), 1, head.size(), fp));
    if (size > tail.size() && fseek(fp, -(long)tail.size(), SEEK_END) == 0)
        tail.resize(fread(tail.data(), 1, tail.size(), fp));
    else
        tail.assign(head.begin(), head.begin() + (head.size() < 16 ? head.size() : 16));
    fclose(fp);

    v->core = identify_sprite(head.data(), head.size(), size);
    size_t sniff = head.size() < 4096 ? head.size() : 4096;
    gchar *type = g_content_type_guess(NULL, head.data(), sniff, NULL);
    v->mime = kind_of_mime(type);
    g_free(type);

    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    GError *error = NULL;
    gdk_pixbuf_loader_write(loader, head.data(), sniff, &error);
    g_clear_error(&error);
    GdkPixbufFormat *format = gdk_pixbuf_loader_get_format(loader);
    if (format == NULL) {
        gdk_pixbuf_loader_close(loader, &error);
        g_clear_error(&error);
        format = gdk_pixbuf_loader_get_format(loader);
    }
    if (format != NULL) {
        gchar **types = gdk_pixbuf_format_get_mime_types(format);
        v->pixbuf = kind_of_mime(types != NULL ? types[0] : NULL);
        g_strfreev(types);
    }
    gdk_pixbuf_loader_close(loader, NULL);
    g_object_unref(loader);

    for (C16FileType k : KINDS)
        if (gimp_matches(kind_gimp_magics(k), head, tail, size))
            v->gimp = k;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "none") != 0 && strcmp(argv[1], "kinds") != 0)) {
        std::cerr << "usage: content_scan none|kinds LIST\n";
        return 2;
    }
    bool none = strcmp(argv[1], "none") == 0;
    std::ifstream list(argv[2]);
    size_t files = 0, wrong[4] = {0, 0, 0, 0};
    const char *names[4] = {"core", "mime", "pixbuf", "gimp"};
    for (std::string line; std::getline(list, line);) {
        std::string path = line;
        C16FileType want = C16_FILE_INVALID;
        if (!none) {
            size_t space = line.rfind(' ');
            path = line.substr(0, space);
            want = kind_from_name(("." + line.substr(space + 1)).c_str());
        }
        Verdicts v;
        if (!judge(path, &v))
            continue;
        files++;
        const C16FileType got[4] = {v.core, v.mime, v.pixbuf, v.gimp};
        for (int i = 0; i < 4; i++) {
            if (got[i] != want) {
                wrong[i]++;
                std::cout << names[i] << ": " << path << " taken for "
                          << (got[i] == C16_FILE_INVALID ? "no sprite" : kind_label(got[i]))
                          << "\n";
            }
        }
    }
    std::cout << files << " files; not as expected: core " << wrong[0] << ", MIME magic "
              << wrong[1] << ", gdk-pixbuf " << wrong[2] << ", GIMP magic " << wrong[3] << "\n";
    return files > 0 && wrong[0] + wrong[1] + wrong[2] + wrong[3] == 0 ? 0 : 1;
}
