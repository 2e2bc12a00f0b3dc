/* The words hosts show, and what a saving host asks for when it starts. */
#include "call.h"
#include "output.h"
#include "spritecore/texts.h"

extern "C" {

int cs_progress_text(const char *verb, const char *path, char **text)
{
    // The lambda hands verb, path and text on without a test of its own, so a NULL has to be
    // turned away here.
    if (verb == NULL || path == NULL || text == NULL)
        return fail_argument("cs_progress_text", "no verb, no path or no place for the text");
    return run_unlocked([&]() -> int { return hand_out_text(progress_text(verb, path), text); });
}

int cs_padding_note(uint32_t width, uint32_t height, char **note)
{
    if (note == NULL)
        return fail_argument("cs_padding_note", "no place for the note");
    return run_unlocked([&]() -> int {
        std::string text = padding_note(width, height);
        // No note is still a success: the host gets CS_OK with *note set to NULL, so it must test
        // the pointer before reading any text.
        if (text.empty()) {
            *note = NULL;
            return CS_OK;
        }
        return hand_out_text(text, note);
    });
}

int cs_catch_signals(void)
{
    return run([]() -> int {
        // Zero means the handlers are set; every other result becomes CS_ERR_INTERNAL.
        return c16_output_catch_signals() == 0
                   ? CS_OK
                   : fail(CS_ERR_INTERNAL, "the handlers for interruptions could not be set");
    });
}

}
