/* How every entry point of the C interface runs: its reason kept per
 * thread, the library quiet, the core's lock held while it is in the
 * library or the core, and no exception let out. */
#ifndef CAPI_CALL_H
#define CAPI_CALL_H

#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "creatures-sprites.h"

/* The calling thread's reason made the sentence of text (a clause of the
 * core's, or a sentence already); returns status, for `return fail(...)`. */
int fail(int status, const std::string &text);
int fail(int status, const char *text);

/* A file that did not open: CS_ERR_MEMORY when memory ran out (the
 * library's code or its read's cause says so), else CS_ERR_FILE. */
int fail_open(const std::string &reason);

/* A fault of the caller's: "The call cs_sprite_open was given no path". */
int fail_argument(const char *function, const char *what);

/* The calling thread's reason emptied, for a call that succeeds. */
void reason_clear(void);

/* What an exception out of a body becomes. */
int fail_thrown(void);

/* Runs body (returning a status) with the reason cleared first and every
 * exception turned into a status: for bodies that take the lock themselves
 * or need none. */
template <typename Body> int run_unlocked(Body body)
{
    try {
        reason_clear();
        return body();
    } catch (...) {
        return fail_thrown();
    }
}

/* The core's lock, and the library's check lines kept for the reasons
 * instead of written on stderr, which belongs to the host. */
std::unique_lock<std::mutex> hold_core(void);

/* run_unlocked with the core's lock held around body. */
template <typename Body> int run(Body body)
{
    return run_unlocked([&body]() {
        std::unique_lock<std::mutex> held = hold_core();
        return body();
    });
}

/* A copy of text in a block of the C heap for the caller to cs_free, put in
 * *out; CS_ERR_MEMORY, *out as it was, when there is no memory. */
int hand_out_text(const std::string &text, char **out);

#endif
