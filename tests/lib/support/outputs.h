/* For the outputs' tests: work done in a child process, as a program that
 * saves would do it, so a test can end it by a signal, limit it, or run it
 * as another user; and what a folder holds afterwards. */
#ifndef TESTS_LIB_SUPPORT_OUTPUTS_H
#define TESTS_LIB_SUPPORT_OUTPUTS_H

#include <stdint.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

/* Runs fn in a child process (which ends with _exit(0) if fn returns); its
 * wait status. */
int in_child(const std::function<void()> &fn);

/* The same as another user (root only): uid, primary group gid, and the
 * supplementary groups given; status 90 when the child could not become it. */
int as_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
            const std::function<void()> &fn);

/* Whether the status is an exit with that code, or an end by that signal. */
bool exited_with(int status, int code);
bool killed_by(int status, int sig);

/* Opens an output on path with the signal clean-up asked for, writes part
 * of new bytes ("half of the new") to the file, and stops by sig. */
[[noreturn]] void stop_in_the_middle(const std::string &path, int sig);

/* The bytes of a text. */
std::vector<uint8_t> text(const std::string &s);

/* Names in a folder, "." and ".." left out, sorted; none when it is
 * missing. */
std::vector<std::string> names_in(const std::string &folder);

#endif
