/* Windows: outputs keep the old file on every failure and leave no
 * temporary file behind, names are UTF-8 through the wide-character calls,
 * and files are read and written byte for byte. */
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <windows.h>

#include <string>

#include "general.h"
#include "open_file.h"
#include "output.h"
#include "sprite.h"
#include "support/sprite_files.h"
#include "wide.h"

namespace {

// The two contents differ in length (12 bytes here, 10 in new_bytes) as well as in bytes, so one
// comparison with read_bytes tells an untouched file from a replaced or half-written one.
const Bytes old_bytes = {'o', 'l', 'd', '\n', 'b', 'y', 't', 'e', 's', '\r', '\n', 0x1A};
/* Line feeds, a carriage return and Ctrl-Z, which text mode would change. */
const Bytes new_bytes = {'n', 'e', 'w', '\n', '\n', '\r', 0x1A, 0, 0xFF, '\n'};

// The wide buffer is released with free, so it is copied into a std::wstring first. A NULL from
// c16_widen gives an empty name.
std::wstring wide(const std::string &s)
{
    wchar_t *w = c16_widen(s.c_str());
    std::wstring out = w != NULL ? w : L"";
    free(w);
    return out;
}

/* Opens an output, writes the bytes and closes it: the output, to be
 * committed or abandoned. */
C16Output *written(const std::string &path, const Bytes &bytes)
{
    C16Output *out = c16_output_open(path.c_str());
    if (out == NULL)
        return NULL;
    fwrite(bytes.data(), 1, bytes.size(), c16_output_get_stream(out));
    // EXPECT_EQ and not ASSERT_EQ: the latter returns without a value, which does not compile in a
    // function that returns a pointer. The caller gets the output even when the close failed.
    EXPECT_EQ(c16_output_close(out), 0);
    return out;
}

TEST(WindowsOutput, NewAndReplacedFilesHoldExactlyTheBytesAndNothingElseIsLeft)
{
    ScratchDir dir;
    std::string path = dir.file("walk.c16");
    ASSERT_EQ(c16_output_write_file(path.c_str(), new_bytes.data(), new_bytes.size()), 0);
    EXPECT_EQ(read_bytes(path), new_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"walk.c16"});

    // The same call again, now with a file in the way: the first half covers a new name, this one
    // a replacement.
    write_bytes(path, old_bytes);
    ASSERT_EQ(c16_output_write_file(path.c_str(), new_bytes.data(), new_bytes.size()), 0);
    EXPECT_EQ(read_bytes(path), new_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"walk.c16"});
}

TEST(WindowsOutput, WhileWritingOnlyATemporaryFileExistsAndAbandonRemovesIt)
{
    ScratchDir dir;
    std::string path = dir.file("room.blk");
    write_bytes(path, old_bytes);
    C16Output *out = c16_output_open(path.c_str());
    ASSERT_NE(out, nullptr);
    fwrite(new_bytes.data(), 1, new_bytes.size(), c16_output_get_stream(out));
    // Pushes the bytes out of the stdio buffer, so that the old file is checked while new data has
    // really been written somewhere.
    fflush(c16_output_get_stream(out));
    std::vector<std::string> during = dir.entries();
    ASSERT_EQ(during.size(), 2u);
    // rfind with position 0 is a "starts with" test; the rest of the temporary name is left open.
    // It is looked for at index 0 because '.' sorts before the 'r' of room.blk.
    EXPECT_EQ(during[0].rfind(".room.blk.", 0), 0u) << during[0];
    EXPECT_EQ(read_bytes(path), old_bytes);
    c16_output_abandon(out);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"room.blk"});
}

TEST(WindowsOutput, ReplacingKeepsTheOldFilesAttributes)
{
    ScratchDir dir;
    std::string path = dir.file("walk.s16");
    write_bytes(path, old_bytes);
    // A plain rename of a temporary file over the old one would bring the temporary file's
    // attributes along, so a lost hidden flag shows that kind of replacement.
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(c16_output_write_file(path.c_str(), new_bytes.data(), new_bytes.size()), 0);
    EXPECT_EQ(read_bytes(path), new_bytes);
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << std::hex << attributes;
}

TEST(WindowsOutput, AFileThatCannotBeReplacedKeepsItsBytesAndTheCommitSaysWhy)
{
    ScratchDir dir;
    std::string path = dir.file("busy.c16");
    write_bytes(path, old_bytes);
    /* Another program holds it open without letting it be deleted or moved. */
    HANDLE held = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Opening, writing and closing must all succeed although the target is held: the conflict may
    // show only at the commit.
    C16Output *out = written(path, new_bytes);
    ASSERT_NE(out, nullptr);
    errno = 0;
    // The output is not abandoned after this failure; the folder listing below therefore expects
    // the commit itself to have removed the temporary file.
    EXPECT_EQ(c16_output_commit(out), -1);
    EXPECT_EQ(errno, EACCES);
    CloseHandle(held);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"busy.c16"});
}

TEST(WindowsOutput, WhatCannotBeWrittenIsRefusedWithItsReason)
{
    ScratchDir dir;
    std::string read_only = dir.file("kept.c16");
    write_bytes(read_only, old_bytes);
    ASSERT_TRUE(SetFileAttributesW(wide(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW(wide(dir.file("folder.c16")).c_str(), NULL));
    // Each path fails for one reason: a read-only file, a folder of that name, a parent folder
    // that does not exist, and \xC3, which opens a two-byte UTF-8 sequence but is followed by a
    // space.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {read_only, EACCES},
        {dir.file("folder.c16"), EISDIR},
        {dir.file("missing\\walk.c16"), ENOENT},
        {std::string("bad \xC3 utf-8.c16"), EILSEQ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so that a value left by the case before cannot pass for this one.
        errno = 0;
        EXPECT_EQ(c16_output_open(c.path.c_str()), nullptr);
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(read_bytes(read_only), old_bytes);
    // Windows refuses to delete a read-only file, so the attribute has to go before the folder can
    // be cleared away.
    SetFileAttributesW(wide(read_only).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder.c16", "kept.c16"}));
}

TEST(WindowsOutput, ANewFileReplacesNothingEvenOneThatAppearedMeanwhile)
{
    ScratchDir dir;
    std::string path = dir.file("new.s16");
    write_bytes(path, old_bytes);
    errno = 0;
    EXPECT_EQ(c16_output_create(path.c_str()), nullptr);
    EXPECT_EQ(errno, EEXIST);

    std::string later = dir.file("later.s16");
    C16Output *out = c16_output_create(later.c_str());
    ASSERT_NE(out, nullptr);
    fwrite(new_bytes.data(), 1, new_bytes.size(), c16_output_get_stream(out));
    ASSERT_EQ(c16_output_close(out), 0);
    // The file appears between close and commit, when the check made by c16_output_create is
    // already past: the commit has to refuse by itself.
    write_bytes(later, old_bytes);
    errno = 0;
    EXPECT_EQ(c16_output_commit(out), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_bytes(later), old_bytes);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"later.s16", "new.s16"}));
}

TEST(WindowsOutput, ADeviceIsWrittenAsItIs)
{
    // NUL discards what it is given, so the status is all there is to check.
    EXPECT_EQ(c16_output_write_file("NUL", new_bytes.data(), new_bytes.size()), 0);
}

TEST(WindowsOutput, ForwardAndBackSlashesBothSeparateFolders)
{
    ScratchDir dir;
    std::string back = dir.path + "\\back.s16";
    ASSERT_EQ(c16_output_write_file(back.c_str(), new_bytes.data(), new_bytes.size()), 0);
    EXPECT_EQ(read_bytes(dir.file("back.s16")), new_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"back.s16"});
}

/* Exit status of a child that found no console to send Ctrl-C through. */
const int no_console = 4;

// A global, because a console handler is passed nothing but the event type. The handler runs on a
// thread of its own, hence an event to wait for.
HANDLE program_saw_ctrl_c;

/* The program's own handler, there before the outputs asked for theirs: it
 * goes on after Ctrl-C. */
BOOL WINAPI program_handler(DWORD)
{
    SetEvent(program_saw_ctrl_c);
    // TRUE ends the chain of handlers; with FALSE the default one would be reached and end the
    // process before it could check its output.
    return TRUE;
}

/* Writes part of the new bytes over path, has the console send Ctrl-C to
 * the process, and goes on: the output must have been undone, and say so.
 * Gives 0 when it did. */
int interrupted_write(const std::string &path)
{
    /* A console of its own, so that Ctrl-C reaches this process alone. */
    FreeConsole();
    // A process can be attached to one console only, so the old one had to be released first.
    if (!AllocConsole())
        return no_console;
    // Made before the handler is registered, so the handler has an event to set. It is
    // manual-reset and starts unset.
    program_saw_ctrl_c = CreateEventW(NULL, TRUE, FALSE, NULL);
    // Windows calls the handler registered last first. Registered ahead of
    // c16_output_catch_signals, this one runs after any that call adds, so once the event is set
    // the outputs have had their turn.
    SetConsoleCtrlHandler(program_handler, TRUE);
    c16_output_catch_signals();
    C16Output *out = c16_output_open(path.c_str());
    if (out == NULL)
        return 3;
    fwrite(new_bytes.data(), 1, 4, c16_output_get_stream(out));
    fflush(c16_output_get_stream(out));
    // Group 0 means every process on this console. The call does not wait for the handlers, which
    // is why the event is waited for next, for ten seconds at most.
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return no_console;
    if (WaitForSingleObject(program_saw_ctrl_c, 10000) != WAIT_OBJECT_0)
        return 5;
    // The remaining six bytes go to an output already undone. The result of fwrite is not looked
    // at: it is the close that must report the interruption, with EINTR.
    fwrite(new_bytes.data() + 4, 1, new_bytes.size() - 4, c16_output_get_stream(out));
    errno = 0;
    bool refused = c16_output_close(out) != 0 && errno == EINTR;
    c16_output_abandon(out);
    // The failure statuses 3, 5 and 6 are distinct, so a failed death test tells which step went
    // wrong.
    return refused ? 0 : 6;
}

int child_status;

TEST(WindowsOutputDeathTest, CtrlCUndoesTheOutputBeforeTheProgramsHandler)
{
    ScratchDir dir;
    std::string path = dir.file("walk.c16");
    write_bytes(path, old_bytes);
    // On Windows GoogleTest starts the program anew for the child, which runs the lines above
    // again before this block. exit skips the destructors of locals, so the child's folder is
    // removed by hand.
    EXPECT_EXIT(
        {
            int status = interrupted_write(path);
            dir.remove_if_made_here();
            exit(status);
        },
                [](int status) {
                    // The predicate runs in the parent, so it can keep the status for the skip
                    // below; a variable set inside the block would change in the child only.
                    child_status = status;
                    return status == 0 || status == no_console;
                },
                "");
    if (child_status == no_console)
        GTEST_SKIP() << "no console of its own for the child here";
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"walk.c16"});
}

TEST(WindowsNames, SpritesWithNonAsciiNamesAreWrittenAndReadBack)
{
    ScratchDir dir;
    /* Latin, Greek, CJK and a letter outside the BMP (a surrogate pair). */
    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xCE\xB1\xCE\xB2 \xE6\x97\xA5\xE6\x9C\xAC "
                             "\xF0\x9F\x90\x88.s16";
    // The name is split before the "e" because a hex escape takes every hex digit that follows:
    // "\x9Fe" would be read as one escape.
    std::string path = dir.file(name);
    Bytes s16 = s16_example();
    C16Sprite *sprite = c16_sprite_new_from_memory(s16.data(), s16.size(), C16_FILE_S16);
    ASSERT_NE(sprite, nullptr);
    // Success is 1 here, unlike the output functions, which give 0.
    ASSERT_EQ(c16_sprite_write_to_file(sprite, path.c_str()), 1) << c16_ERR;
    c16_sprite_free(sprite);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
    EXPECT_EQ(read_bytes(path), s16);

    C16Sprite *back = c16_sprite_new_from_file(path.c_str(), C16_FILE_S16);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(c16_sprite_get_count(back), 1);
    c16_sprite_free(back);
    EXPECT_TRUE(c16_file_is_folder(dir.path.c_str()));
    EXPECT_FALSE(c16_file_is_folder(path.c_str()));
}

TEST(WindowsNames, FilesOpenInBinaryModeWhateverTheModeSays)
{
    ScratchDir dir;
    std::string path = dir.file("bytes.bin");
    // No "b" in the mode: in text mode the three line feeds would each gain a carriage return,
    // making 13 bytes of the 10.
    FILE *fp = c16_file_open(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    fwrite(new_bytes.data(), 1, new_bytes.size(), fp);
    fclose(fp);
    EXPECT_EQ(read_bytes(path), new_bytes);
    fp = c16_file_open(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // Four bytes of room beyond the expected size let surplus data show up. A text-mode read would
    // end at the Ctrl-Z, after six bytes.
    Bytes back(new_bytes.size() + 4);
    back.resize(fread(back.data(), 1, back.size(), fp));
    fclose(fp);
    EXPECT_EQ(back, new_bytes);
}

} // namespace
