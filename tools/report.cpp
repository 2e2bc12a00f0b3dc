/*
 * Prints messages to stderr or stdout and keeps one redrawable progress line on the terminal,
 * under a single mutex so that text from several threads does not mix. A message goes through
 * say_locked, which erases the progress line and leaves it erased until progress_item or
 * progress_fraction next draws. progress_start resets the state and decides whether anything is
 * drawn; progress_end erases the line and turns drawing off. The functions ending in _locked
 * expect the caller to hold the mutex, which is not recursive.
 */
#include "report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "commands.h"
#include "system.h"

namespace {

std::mutex lock;
bool quiet_mode = false;
bool verbose_mode = false;

struct ProgressState {
    bool on = false;     /* a terminal, not quiet */
    bool shown = false;  /* a line is on the screen */
    size_t total = 0, index = 0;
    std::string name;
    double done = -1;    /* < 0: no share yet */
    std::chrono::steady_clock::time_point item_start, last_draw;
} progress;

/* Characters, not bytes: UTF-8 continuation bytes do not count. */
size_t columns_of(const std::string &s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

/* The first n characters of s. */
std::string first_columns(const std::string &s, size_t n)
{
    size_t i = 0;
    for (; i < s.size() && n > 0; n--) {
        i++;
        while (i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80)
            i++;
    }
    return s.substr(0, i);
}

// Counts from the front: with "abcdef" and n = 2 it skips 4 characters and returns "ef".
// Continuation bytes are skipped with their lead byte, so the cut does not split a character.
std::string last_columns(const std::string &s, size_t n)
{
    size_t total = columns_of(s);
    if (n >= total)
        return s;
    size_t skip = total - n, i = 0;
    while (skip > 0 && i < s.size()) {
        i++;
        while (i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80)
            i++;
        skip--;
    }
    return s.substr(i);
}

void clear_locked(void)
{
    // Back to the first column, then erase to the end of the line. Guarded by shown, so output
    // that had no progress line gets no control codes.
    if (progress.shown)
        fputs("\r\033[K", stderr);
    progress.shown = false;
}

/* The line, no wider than the terminal less one column so that it never
 * wraps: the name loses its middle first, then the line its end. */
void draw_locked(void)
{
    if (!progress.on)
        return;
    std::string head = std::string(program_name) + ": [" + std::to_string(progress.index + 1) +
                       "/" + std::to_string(progress.total) + "] ";
    std::string tail;
    // The share is cut down, not rounded: 0.459 shows as 45%, and 100% needs a share of 1.
    if (progress.done >= 0)
        tail = " " + std::to_string((int)(progress.done * 100)) + "%";
    size_t width = terminal_columns();
    // Both subtractions here are unsigned, so each is tested first; a narrow terminal gives 0
    // instead of a huge width.
    width = width > 1 ? width - 1 : 0;
    std::string name = progress.name;
    size_t room = width > columns_of(head) + columns_of(tail)
                      ? width - columns_of(head) - columns_of(tail)
                      : 0;
    if (columns_of(name) > room) {
        // With room = 20, left is 8 and the right part 20 - 3 - 8 = 9, which with the dots fills
        // the 20 columns.
        if (room > 3) {
            size_t left = (room - 3) / 2;
            name = first_columns(name, left) + "..." + last_columns(name, room - 3 - left);
        } else {
            name = "";
        }
    }
    std::string line = first_columns(head + name + tail, width);
    fprintf(stderr, "\r\033[K%s", line.c_str());
    fflush(stderr);
    progress.shown = true;
    progress.last_draw = std::chrono::steady_clock::now();
}

void say_locked(FILE *to, const std::string &text)
{
    clear_locked();
    fputs(text.c_str(), to);
    fflush(to);
}

} // namespace

// Sets the flags without the lock, so it belongs before other threads report.
void report_init(bool quiet, bool verbose)
{
    quiet_mode = quiet;
    verbose_mode = verbose;
}

void report_failure(const std::string &file, const std::string &reason)
{
    std::lock_guard<std::mutex> g(lock);
    say_locked(stderr, std::string(program_name) + ": " + file + ": " + reason + "\n");
}

void report_warning(const std::string &file, const std::string &text)
{
    // An empty text counts as no warning, so a caller may pass a computed text untested.
    if (quiet_mode || text.empty())
        return;
    std::lock_guard<std::mutex> g(lock);
    say_locked(stderr, std::string(program_name) + ": " + file + ": warning: " + text + "\n");
}

void report_wrote(const std::string &file, const std::string &what)
{
    if (!verbose_mode)
        return;
    std::lock_guard<std::mutex> g(lock);
    say_locked(stderr, "wrote " + file + " (" + what + ")\n");
}

void report_out(const std::string &text)
{
    std::lock_guard<std::mutex> g(lock);
    say_locked(stdout, text);
}

void report_line(const std::string &text)
{
    std::lock_guard<std::mutex> g(lock);
    say_locked(stderr, std::string(program_name) + ": " + text + "\n");
}

void progress_start(size_t total)
{
    std::lock_guard<std::mutex> g(lock);
    progress = ProgressState();
    progress.on = !quiet_mode && stderr_is_terminal();
    progress.total = total;
}

void progress_item(size_t index, const std::string &name)
{
    std::lock_guard<std::mutex> g(lock);
    progress.index = index;
    progress.name = name;
    progress.done = -1;
    progress.item_start = std::chrono::steady_clock::now();
    // A single item waits for progress_fraction to find it slow.
    if (progress.total > 1)
        draw_locked();
}

void progress_fraction(double done)
{
    std::lock_guard<std::mutex> g(lock);
    if (!progress.on)
        return;
    auto now = std::chrono::steady_clock::now();
    /* A single item shows only once it takes a while. */
    if (progress.total <= 1 && now - progress.item_start < std::chrono::milliseconds(500))
        return;
    // Testing shown lets the line come back at once after a message erased it, without waiting out
    // the interval.
    if (progress.shown && now - progress.last_draw < std::chrono::milliseconds(100))
        return;
    progress.done = done < 0 ? 0 : done > 1 ? 1 : done;
    draw_locked();
}

void progress_end(void)
{
    std::lock_guard<std::mutex> g(lock);
    clear_locked();
    progress.on = false;
}
