/*
 * Turns every outcome of the C interface into a status and a sentence kept for the calling thread.
 * The failure helpers all end in fail, which stores the sentence and returns the status, so an
 * entry point can report and return in one statement. Bodies run through the templates in call.h
 * start with an empty reason, and what they throw ends in fail_thrown. The lock from hold_core
 * lasts as long as the object it returns.
 */
#include "call.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "general.h"
#include "spritecore/lock.h"
#include "spritecore/reasons.h"
#include "spritecore/texts.h"

namespace {

/* A plain array, not a std::string: a thread's copy of a thread_local
 * with a destructor is not reliably released in a DLL on Windows, and a
 * reason never needs more.  Truncated at a whole UTF-8 character. */
constexpr size_t REASON_BYTES = 2048;
thread_local char thread_reason[REASON_BYTES];

void reason_set(const char *text)
{
    size_t n = strlen(text);
    if (n >= REASON_BYTES) {
        n = REASON_BYTES - 1;
        // If the cut falls inside a character, steps back to its first byte and drops it whole:
        // one in bytes 2045 to 2047 leaves 2045 bytes.
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
            n--;
    }
    memcpy(thread_reason, text, n);
    thread_reason[n] = '\0';
    text_capitalise(thread_reason);
}

} // namespace

int fail(int status, const char *text)
{
    // An empty reason falls back to the status's own name, so a failure does not leave the caller
    // without a sentence.
    reason_set(text != NULL && text[0] != '\0' ? text : cs_status_text(status));
    return status;
}

int fail(int status, const std::string &text)
{
    return fail(status, text.c_str());
}

int fail_open(const std::string &reason)
{
    bool memory = c16_ERR == C16_ERR_MEMORY || c16_read_cause() == C16_CAUSE_MEMORY;
    return fail(memory ? CS_ERR_MEMORY : CS_ERR_FILE, reason);
}

int fail_argument(const char *function, const char *what)
{
    char text[256];
    snprintf(text, sizeof text, "The call %s was given %s", function, what);
    return fail(CS_ERR_ARGUMENT, text);
}

void reason_clear(void)
{
    thread_reason[0] = '\0';
}

int fail_thrown(void)
{
    try {
        // Rethrows the exception being handled, so this may only be called from inside a catch
        // block. bad_alloc comes first because it is itself a std::exception.
        throw;
    } catch (const std::bad_alloc &) {
        return fail(CS_ERR_MEMORY, "not enough memory");
    } catch (const std::exception &e) {
        return fail(CS_ERR_INTERNAL, text_printf("the sprite library failed: %s", e.what()));
    } catch (...) {
        return fail(CS_ERR_INTERNAL, "the sprite library failed");
    }
}

std::unique_lock<std::mutex> hold_core(void)
{
    std::unique_lock<std::mutex> held(core_lock());
    // Set after the lock is taken, so threads do not change the library's setting at the same
    // time.
    c16_log_set_quiet(1);
    return held;
}

int hand_out_text(const std::string &text, char **out)
{
    char *copy = (char *)malloc(text.size() + 1);
    if (copy == NULL)
        return fail(CS_ERR_MEMORY, "not enough memory");
    memcpy(copy, text.c_str(), text.size() + 1);
    *out = copy;
    return CS_OK;
}

extern "C" {

const char *cs_reason(void)
{
    return thread_reason;
}

const char *cs_status_text(int status)
{
    switch (status) {
    case CS_OK:
        return "success";
    case CS_ERR_ARGUMENT:
        return "invalid argument";
    case CS_ERR_FILE:
        return "the file cannot be read";
    case CS_ERR_LIMIT:
        return "larger than the format holds";
    case CS_ERR_MEMORY:
        return "not enough memory";
    case CS_ERR_WRITE:
        return "the file could not be written";
    case CS_ERR_EXISTS:
        return "the file exists";
    case CS_ERR_INTERNAL:
        return "internal error";
    default:
        return "unknown status";
    }
}

unsigned cs_version(void)
{
    return CS_VERSION;
}

void cs_free(void *text)
{
    // Pairs with the malloc in hand_out_text, inside the same library, as a host on Windows may
    // have a different C heap.
    free(text);
}

}
