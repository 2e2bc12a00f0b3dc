/*
 * Gives a test a temporary folder with a name of its own, lists it, deletes it, and reads files
 * back as bytes. The constructor keeps the folder's path as UTF-8 text and the id of the process
 * that made it. The other methods turn that text back into a path with u8path.
 */
#include "scratch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#include <random>
#define getpid _getpid
#else
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
/* Windows has no mkdtemp: a random name, made only if it is new. */
ScratchDir::ScratchDir() : maker((long)getpid())
{
    fs::path base = fs::temp_directory_path();
    std::random_device seed;
    for (int tries = 0; tries < 100; tries++) {
        fs::path p = base / ("sprites-test-" + std::to_string(seed()));
        std::error_code ec;
        // False means the name is taken or the call failed; either way the next round tries
        // another name.
        if (fs::create_directory(p, ec)) {
            path = p.u8string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.u8string());
}
#else
ScratchDir::ScratchDir() : maker((long)getpid())
{
    const char *tmp = getenv("TMPDIR");
    std::string templ =
        std::string(tmp != NULL && *tmp != '\0' ? tmp : "/tmp") + "/sprites-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == NULL)
        throw std::runtime_error("cannot make a temporary folder " + templ + ": " +
                                 strerror(errno));
    path = buf.data();
}
#endif

ScratchDir::~ScratchDir()
{
    // With an error_code a failed removal does not throw, which in a destructor would end the
    // program.
    std::error_code ec;
    fs::remove_all(fs::u8path(path), ec);
}

void ScratchDir::remove_if_made_here() const
{
    std::error_code ec;
    if ((long)getpid() == maker)
        fs::remove_all(fs::u8path(path), ec);
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fs::u8path(path), ec))
        names.push_back(e.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes read_bytes(const std::string &path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
