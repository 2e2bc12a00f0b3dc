/*
 * Writes sprites and plain bytes to files, and sprites to open streams, and turns a failure into a
 * reason. A new file goes through an output in a fixed order: create, write to its stream, close,
 * commit, with abandon when the write or close fails. Replacing a file is left to one library
 * call. errno is cleared before the file work, so that a value other than 0 afterwards can be
 * taken as the system's cause; c16_ERR and the library's last message cover the rest.
 */
#include "saving.h"

#include <cerrno>
#include <cstring>

#include "general.h"
#include "output.h"
#include "reasons.h"

static std::string write_failure_clause(const char *name, const char *clause)
{
    if (name == REASON_CLAUSE)
        return text_printf("could not write the file: %s", clause);
    if (name != NULL)
        return text_printf("Could not write '%s': %s", name, clause);
    return text_printf("Could not write the file: %s", clause);
}

/* The failure of the last write, told with the damage it left, if any. */
static std::string failure_of_write(const char *name, const std::string &clause)
{
    // This tells of the latest write, so it has to be asked before another one starts. A path here
    // means the old content survives only in that backup, and the reason must pass it on.
    const char *backup = c16_output_damaged_backup();
    if (backup == NULL)
        return write_failure_clause(name, clause.c_str());
    return write_failure_clause(
        name, text_printf("%s; putting the old bytes back failed too, so the file is damaged: "
                          "they are in '%s'",
                          clause.c_str(), backup)
                  .c_str());
}

static const char *error_text(int err)
{
    // With 0, strerror would describe success, which makes no sense in a failure.
    return err != 0 ? strerror(err) : "unknown error";
}

std::string write_failure(const char *name, int err)
{
    return write_failure_clause(name, error_text(err));
}

/* Right after a failed write: the reason from errno's value, with the damage
 * the write left. */
static std::string failed_write(const char *name, int err)
{
    return failure_of_write(name, error_text(err));
}

static const char TOO_LARGE[] = "the sprite is too large for the format (its data would pass "
                                "4 GiB)";

/* The reason of a failed write of the library's, from c16_ERR, errno and
 * its last message. */
static std::string sprite_failure(const char *name, int err)
{
    // The range error is looked at first because errno does not describe it; an err other than 0
    // would otherwise hide the real cause. After that the system's reason is preferred to the
    // library's message.
    if (c16_ERR == C16_ERR_RANGE)
        return write_failure_clause(name, TOO_LARGE);
    if (err != 0)
        return failed_write(name, err);
    return failure_of_write(name, c16_last_message());
}

// Runs before any output is opened, so a sprite whose headers cannot be computed fails without the
// target being touched.
static bool headers_computed(C16Sprite *sprite, const char *name, std::string *reason)
{
    c16_sprite_compute_headers(sprite);
    if (c16_ERR == C16_ERR_NONE)
        return true;
    *reason = write_failure_clause(name, c16_ERR == C16_ERR_RANGE ? TOO_LARGE : c16_last_message());
    return false;
}

/* A new file through an output that never replaces one. */
static bool sprite_create(C16Sprite *sprite, const char *path, const char *name,
                          std::string *reason)
{
    errno = 0;
    C16Output *out = c16_output_create(path);
    if (out == NULL) {
        *reason = write_failure(name, errno);
        return false;
    }
    // The close runs only after a complete write, and its result counts as well, since buffered
    // data may fail to reach the file only then.
    bool ok = c16_sprite_write_to_stream(sprite, c16_output_get_stream(out)) == 1 &&
              c16_output_close(out) == 0;
    // Copied before c16_output_abandon, whose own calls may change errno.
    int err = errno;
    if (!ok) {
        c16_output_abandon(out);
        *reason = sprite_failure(name, err);
        return false;
    }
    // The last step: success is reported only once the commit has worked. out is not used again
    // after it, whatever the result.
    if (c16_output_commit(out) != 0) {
        *reason = write_failure(name, errno);
        return false;
    }
    return true;
}

bool sprite_save(C16Sprite *sprite, const char *path, const char *name, SaveTarget target,
                 std::string *reason)
{
    if (!headers_computed(sprite, name, reason))
        return false;
    if (target == SAVE_NEW)
        return sprite_create(sprite, path, name, reason);
    errno = 0;
    int written = c16_sprite_write_to_file(sprite, path);
    // Kept at once, as the calls made while wording the reason may change errno.
    int err = errno;
    // Both must agree: a result of 1 with c16_ERR set still counts as a failure.
    if (written == 1 && c16_ERR == C16_ERR_NONE)
        return true;
    *reason = sprite_failure(name, err);
    return false;
}

bool sprite_save(C16Sprite *sprite, const char *path, const char *name, std::string *reason)
{
    return sprite_save(sprite, path, name, SAVE_REPLACE, reason);
}

// The path also serves as the name shown in reasons.
bool sprite_save(C16Sprite *sprite, const char *path, std::string *reason)
{
    return sprite_save(sprite, path, path, SAVE_REPLACE, reason);
}

// The stream stays the caller's: it is neither closed nor flushed here, so data still in its
// buffer can fail later, after true was returned. what goes into the reason without quotes.
bool sprite_save_to_stream(C16Sprite *sprite, FILE *fp, const char *what, std::string *reason)
{
    c16_sprite_compute_headers(sprite);
    if (c16_ERR == C16_ERR_NONE) {
        errno = 0;
        if (c16_sprite_write_to_stream(sprite, fp) == 1 && c16_ERR == C16_ERR_NONE)
            return true;
    }
    const char *clause = c16_ERR == C16_ERR_RANGE ? TOO_LARGE
                         : errno != 0             ? strerror(errno)
                                                  : c16_last_message();
    *reason = text_printf("could not write %s: %s", what, clause);
    return false;
}

bool file_save(const char *path, const void *data, size_t size, const char *name,
               SaveTarget target, std::string *reason)
{
    errno = 0;
    if (target == SAVE_REPLACE) {
        // Replacing can damage the old file, so its failure goes through failed_write, which also
        // reports a backup. The branch for a new file has no old bytes to lose and uses
        // write_failure.
        if (c16_output_write_file(path, data, size) == 0)
            return true;
        *reason = failed_write(name, errno);
        return false;
    }
    C16Output *out = c16_output_create(path);
    if (out == NULL) {
        *reason = write_failure(name, errno);
        return false;
    }
    // With size 0 the fwrite is skipped, so data may then be NULL and an empty file is made. Items
    // are 1 byte each, so the result is a byte count and a short write shows as a value below
    // size.
    if ((size > 0 && fwrite(data, 1, size, c16_output_get_stream(out)) != size) ||
        c16_output_close(out) != 0) {
        c16_output_abandon(out);
        *reason = write_failure(name, errno);
        return false;
    }
    if (c16_output_commit(out) != 0) {
        *reason = write_failure(name, errno);
        return false;
    }
    return true;
}

// Without a target, an existing file is replaced.
bool file_save(const char *path, const void *data, size_t size, const char *name,
               std::string *reason)
{
    return file_save(path, data, size, name, SAVE_REPLACE, reason);
}

bool file_save(const char *path, const void *data, size_t size, std::string *reason)
{
    return file_save(path, data, size, path, SAVE_REPLACE, reason);
}
