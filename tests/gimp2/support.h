/* Fixtures of the plug-in tests: a fresh fake GIMP and a private folder per
 * test, calls through the dispatcher, and sprite files made and read back
 * through the library. */
#ifndef TESTS_PLUGINS_SUPPORT_H
#define TESTS_PLUGINS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_gimp.h"
#include "plugin.h"
#include "scratch.h" /* ScratchDir, read_bytes */
#include "sprite.h"

/* One frame or tile as 5-6-5 words, top row first. */
struct Frame {
    int width, height;
    std::vector<uint16_t> words;
};

uint16_t rgb565(int r, int g, int b);

struct Reply {
    GimpPDBStatusType status;
    int count;
    GimpParam values[2];
    std::string message; /* the STRING value, if any */
};

/* Runs the dispatcher with exactly the given arguments (the array holds no
 * more entries than nparams, so reading past it is caught by the sanitizer). */
Reply call(const PluginFormat &format, const char *name, const std::vector<GimpParam> &args);
std::vector<GimpParam> load_args(const char *filename, gint32 run_mode = GIMP_RUN_NONINTERACTIVE);
std::vector<GimpParam> save_args(gint32 run_mode, gint32 image, gint32 drawable,
                                 const char *filename, gint32 type555 = 0);

void write_sprite(const std::string &path, C16FileType kind, const std::vector<Frame> &frames);
/* A BLK file of the given grid holding these tiles (fewer than the grid if
 * asked to). */
void write_background(const std::string &path, int across, int down,
                      const std::vector<Frame> &tiles);
/* A one-frame file whose flags word says 5-5-5 words, written as the words are. */
void write_555(const std::string &file, C16FileType kind, uint32_t flags, const Frame &f,
               uint16_t across = 0, uint16_t down = 0);
/* Frames as the library reads them back; empty when it refuses the file. */
std::vector<Frame> read_frames(const std::string &path, C16FileType kind);
bool file_exists(const std::string &path);

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string &name) const { return dir_.file(name); }
    fake::State &gimp() { return fake::state(); }

private:
    ScratchDir dir_;
};

#endif
