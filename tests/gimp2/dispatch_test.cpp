/*
 * Runs the real dispatcher through call() with scripted load and save functions, then checks the
 * reply, the arguments that reached the script and what the fake GIMP recorded. Two pieces of
 * global state carry a test: calls, which scripts the outcome and counts the runs, and
 * fake::state(), which holds the data store and the recorded requests. The fixture resets both
 * before a test starts, and loops over cases reset them again where a leftover would change the
 * next case. The helper tests at the end do not use the fixture, so they reset the fake
 * themselves.
 */
#include <cstring>
#include <new>

#include "formats.h"
#include "general.h"
#include "support.h"

namespace {

/* Scripted load and save functions behind the real dispatcher. */
struct Calls {
    int loads = 0, saves = 0;
    std::string filename;
    gint32 image = 0, drawable = 0;
    GimpRunMode run_mode = GIMP_RUN_INTERACTIVE;
    // -1 makes the load fail; another value is returned as the image ID, so the default 7 should
    // turn up in the reply.
    gint32 load_result = 7;
    int save_result = PLUGIN_SAVED;
    std::string load_reason; /* given with a failed load; none: the log's */
    bool load_throws = false;
} calls;

gint32 scripted_load(const char *filename, std::string *reason)
{
    calls.loads++;
    calls.filename = filename;
    // The throw follows the bookkeeping but precedes the log and the reason, so a message replied
    // after it can come from neither.
    if (calls.load_throws)
        throw std::bad_alloc();
    if (calls.load_result == -1) {
        // Logged on each -1, even when load_reason is empty, so the log line is there to fall back
        // on.
        c16_log(C16_LOG_CRITICAL, "scripted load failure");
        *reason = calls.load_reason;
    }
    return calls.load_result;
}

int scripted_save(const char *filename, gint32 image, gint32 drawable, GimpRunMode run_mode,
                  std::string *)
{
    calls.saves++;
    calls.filename = filename;
    calls.image = image;
    calls.drawable = drawable;
    calls.run_mode = run_mode;
    // Saved and cancelled log nothing. Other results do, and the reply's message is compared with
    // this line.
    if (calls.save_result != PLUGIN_SAVED && calls.save_result != PLUGIN_CANCELLED)
        c16_log(C16_LOG_CRITICAL, "scripted save failure");
    return calls.save_result;
}

PluginFormat scripted()
{
    // Works on a copy: the procedure names and other fields stay those of c16_format, and only the
    // two function pointers are swapped.
    PluginFormat f = c16_format;
    f.load = scripted_load;
    f.save = scripted_save;
    return f;
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        calls = Calls();
    }
    PluginFormat format = scripted();
};

// Reads back the 4-byte value that a save left under a procedure's name. A missing entry or
// another size gives -12345, which no test expects, so the caller's comparison fails too.
gint32 stored(const char *name)
{
    const auto &store = fake::state().data_store;
    auto it = store.find(name);
    EXPECT_NE(it, store.end());
    if (it == store.end() || it->second.size() != 4)
        return -12345;
    gint32 v;
    // The store holds plain bytes, so the value is copied out instead of read through a cast
    // pointer.
    memcpy(&v, it->second.data(), 4);
    return v;
}

TEST_F(DispatchTest, LoadRepliesWithTheImageAndIgnoresTheRunMode)
{
    // 9 is not a GIMP run mode; it must load just like the three real ones.
    for (gint32 mode : {0, 1, 2, 9}) {
        SCOPED_TRACE(mode);
        calls.loads = 0;
        Reply r = call(format, "file_c16_load", load_args("/x/walk.c16", mode));
        EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
        // Stops the test here if the image is absent, since values[1] is read next.
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r.values[1].type, GIMP_PDB_IMAGE);
        EXPECT_EQ(r.values[1].data.d_image, 7);
        EXPECT_EQ(calls.loads, 1);
        EXPECT_EQ(calls.filename, "/x/walk.c16");
    }
}

TEST_F(DispatchTest, FailedLoadRepliesExecutionErrorWithTheLoggedReason)
{
    calls.load_result = -1;
    Reply r = call(format, "file_c16_load", load_args("/x/walk.c16"));
    EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.values[1].type, GIMP_PDB_STRING);
    // load_reason is empty, so the logged line is expected unchanged, with its small first letter;
    // a given reason gets a capital, as the next test shows.
    EXPECT_EQ(r.message, "scripted load failure");
}

TEST_F(DispatchTest, AReasonIsRepliedAsASentenceAndRunningOutOfMemoryIsOneToo)
{
    calls.load_result = -1;
    calls.load_reason = "not enough memory for a frame of 65535 x 65535 pixels";
    Reply r = call(format, "file_c16_load", load_args("/x/walk.c16"));
    EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
    EXPECT_EQ(r.message, "Not enough memory for a frame of 65535 x 65535 pixels");

    // load_result and load_reason are still set from the first half, but the throw comes before
    // either is used, so the expected text belongs to the exception.
    calls.load_throws = true;
    r = call(format, "file_c16_load", load_args("/x/walk.c16"));
    EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.message, "Not enough memory");
}

TEST_F(DispatchTest, TooFewArgumentsAreACallingErrorAndNothingRuns)
{
    struct Case {
        const char *name;
        size_t nparams;
        gint32 run_mode;
    };
    // The save counts lie just under two limits: a non-interactive save needs six arguments, so 4
    // and 5 fail, while the other run modes, the unknown 3 included, fail at 3 and pass at 4 in
    // RunModesAndTheRememberedValue.
    static const Case cases[] = {
        {"file_c16_load", 0, GIMP_RUN_NONINTERACTIVE},
        {"file_c16_load", 1, GIMP_RUN_NONINTERACTIVE},
        {"file_c16_save", 0, GIMP_RUN_INTERACTIVE},
        {"file_c16_save", 3, GIMP_RUN_INTERACTIVE},
        {"file_c16_save", 3, GIMP_RUN_WITH_LAST_VALS},
        {"file_c16_save", 3, 3},
        {"file_c16_save", 4, GIMP_RUN_NONINTERACTIVE},
        {"file_c16_save", 5, GIMP_RUN_NONINTERACTIVE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.nparams));
        calls = Calls();
        std::vector<GimpParam> args = std::strstr(c.name, "load")
                                          ? load_args("/x/a.c16", c.run_mode)
                                          : save_args(c.run_mode, 1, 2, "/x/a.c16", 5);
        // The full list is built first and then cut, so the arguments that remain are valid and
        // only the count is wrong.
        args.resize(c.nparams);
        Reply r = call(format, c.name, args);
        EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(calls.loads + calls.saves, 0);
        // A refused call must not leave a remembered value behind either.
        EXPECT_TRUE(fake::state().data_store.empty());
    }
}

TEST_F(DispatchTest, SevenArgumentsToANonInteractiveSaveAreACallingError)
{
    std::vector<GimpParam> args = save_args(GIMP_RUN_NONINTERACTIVE, 1, 2, "/x/a.c16", 5);
    // Repeats the sixth argument to make seven: for this run mode too many is as wrong as too few.
    args.push_back(args[5]);
    Reply r = call(format, "file_c16_save", args);
    EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(calls.saves, 0);
    EXPECT_TRUE(fake::state().data_store.empty());
}

TEST_F(DispatchTest, OnlyTheExactProcedureNamesMatch)
{
    // Near misses: a letter more or less, a bare prefix, the empty name, other separators and
    // capitals. They rule out prefix matching and loose comparison.
    static const char *const others[] = {
        "file_c16_loadx", "file_c16_loa", "file_c16_save2", "file_c16_sav", "file_c16",
        "", "file_s16_load", "file-c16-load", "FILE_C16_LOAD",
    };
    for (const char *name : others) {
        SCOPED_TRACE(name);
        // The arguments are complete for a save, so a name matched by mistake would reach the
        // script and be counted.
        Reply r = call(format, name, save_args(GIMP_RUN_NONINTERACTIVE, 1, 2, "/x/a.c16"));
        EXPECT_EQ(r.status, GIMP_PDB_EXECUTION_ERROR);
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.message, std::string("Unknown procedure '") + name + "'");
    }
    EXPECT_EQ(calls.loads + calls.saves, 0);
}

TEST_F(DispatchTest, SaveGetsFileNameImageDrawableAndRunMode)
{
    // Image 11 and drawable 12 differ so that swapped arguments would show.
    Reply r = call(format, "file_c16_save", save_args(GIMP_RUN_NONINTERACTIVE, 11, 12, "/x/a.c16"));
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(calls.saves, 1);
    EXPECT_EQ(calls.filename, "/x/a.c16");
    EXPECT_EQ(calls.image, 11);
    EXPECT_EQ(calls.drawable, 12);
    EXPECT_EQ(calls.run_mode, GIMP_RUN_NONINTERACTIVE);
}

TEST_F(DispatchTest, SaveResultsBecomeStatuses)
{
    struct Case {
        int result;
        GimpPDBStatusType status;
        int count;
        bool stored;
    };
    // A count of 2 is the status plus a message. The value is stored only for PLUGIN_SAVED; a
    // cancelled or failed save leaves the store empty.
    static const Case cases[] = {
        {PLUGIN_SAVED, GIMP_PDB_SUCCESS, 1, true},
        {PLUGIN_CANCELLED, GIMP_PDB_CANCEL, 1, false},
        {0, GIMP_PDB_EXECUTION_ERROR, 2, false},
        {3, GIMP_PDB_EXECUTION_ERROR, 2, false},
        {-1, GIMP_PDB_EXECUTION_ERROR, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        // Without this the 77 stored by the first case would still be there when the cancelled
        // case checks for an empty store.
        fake::reset();
        calls = Calls();
        calls.save_result = c.result;
        Reply r = call(format, "file_c16_save",
                       save_args(GIMP_RUN_NONINTERACTIVE, 1, 2, "/x/a.c16", 77));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.count, c.count);
        if (c.count == 2) {
            EXPECT_EQ(r.message, "scripted save failure");
        }
        EXPECT_EQ(fake::state().data_store.count("file_c16_save"), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(stored("file_c16_save"), 77);
        }
    }
}

TEST_F(DispatchTest, RunModesAndTheRememberedValue)
{
    struct Case {
        const char *what;
        gint32 run_mode;
        size_t nparams;
        bool before;      /* a value 42 is in the store beforehand */
        bool copies;      /* the stored value is fetched */
        gint32 after;     /* value stored after the save */
    };
    // The argument is 5 and the stored value 42, so the value left behind names its source.
    // Interactive with 42 stored fetches it and stores 42 again, ignoring the 5; non-interactive
    // stores 5 without fetching; run mode 3 uses neither and overwrites 42 with 0.
    static const Case cases[] = {
        {"interactive finds the stored value", GIMP_RUN_INTERACTIVE, 6, true, true, 42},
        {"interactive without one keeps 0", GIMP_RUN_INTERACTIVE, 6, false, false, 0},
        {"interactive reads no type555", GIMP_RUN_INTERACTIVE, 4, false, false, 0},
        {"last values finds the stored value", GIMP_RUN_WITH_LAST_VALS, 6, true, true, 42},
        {"non-interactive takes type555", GIMP_RUN_NONINTERACTIVE, 6, true, false, 5},
        {"run mode 3 consults nothing", 3, 6, true, false, 0},
        {"run mode 3 with four arguments", 3, 4, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        calls = Calls();
        if (c.before) {
            gint32 v = 42;
            gimp_procedural_db_set_data("file_c16_save", &v, sizeof v);
        }
        std::vector<GimpParam> args = save_args(c.run_mode, 1, 2, "/x/a.c16", 5);
        args.resize(c.nparams);
        Reply r = call(format, "file_c16_save", args);
        EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
        EXPECT_EQ(calls.saves, 1);
        // The fake lists each fetch, even one that finds nothing, but not size queries. An empty
        // list therefore means that no fetch was tried.
        EXPECT_EQ(fake::state().data_gets,
                  c.copies ? std::vector<std::string>{"file_c16_save"}
                               : std::vector<std::string>{});
        EXPECT_EQ(stored("file_c16_save"), c.after);
    }
}

TEST_F(DispatchTest, AStoredBlockOfAnotherSizeIsNotCopied)
{
    // The fake copies a block whole, so fetching these 8 bytes into a 4-byte value would write
    // past its end. The save then replaces the block with a 4-byte 0.
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    gimp_procedural_db_set_data("file_c16_save", block, sizeof block);
    Reply r = call(format, "file_c16_save", save_args(GIMP_RUN_INTERACTIVE, 1, 2, "/x/a.c16"));
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_TRUE(fake::state().data_gets.empty());
    EXPECT_EQ(stored("file_c16_save"), 0);
}

TEST(PluginHelpers, ProgressAboveOneIsSkipped)
{
    fake::reset();
    // 1.0000000000000002 is the next double above 1.0, so the limit is exact: 1.0 itself still
    // passes.
    for (double v : {0.0, 0.5, 1.0, 1.0000000000000002, 2.0})
        plugin_progress(v);
    EXPECT_EQ(fake::state().progress_values, (std::vector<double>{0.0, 0.5, 1.0}));
}

TEST(PluginHelpers, TileCacheHoldsTwoTilesPerRowOfTiles)
{
    fake::reset();
    for (guint width : {1u, 63u, 64u, 7424u})
        plugin_tile_cache_for_width(width);
    // Tiles are 64 wide and the count is twice (width / 64 + 1): 63 gives 2, 64 already gives 4,
    // and 7424 / 64 = 116 gives 2 * 117 = 234.
    EXPECT_EQ(fake::state().tile_cache, (std::vector<gulong>{2, 2, 4, 234}));
}

TEST(PluginHelpers, TheUserInterfaceStartsOnlyWhereAPersonCanAnswer)
{
    struct Case {
        gint32 run_mode;
        const char *display;
        bool ui;
    };
    static const Case cases[] = {
        {GIMP_RUN_INTERACTIVE, ":0", true},      {GIMP_RUN_WITH_LAST_VALS, ":0", true},
        {GIMP_RUN_NONINTERACTIVE, ":0", false},  {3, ":0", false},
        {GIMP_RUN_INTERACTIVE, nullptr, false},  {GIMP_RUN_WITH_LAST_VALS, nullptr, false},
        {GIMP_RUN_NONINTERACTIVE, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.run_mode) + (c.display ? " display" : " batch"));
        fake::reset();
        fake::state().display_name = c.display;
        // With this result the fake export returns right after recording the call, so no copy is
        // made.
        fake::state().export_result = GIMP_EXPORT_IGNORE;
        gint32 image = fake::new_image(1, 1, GIMP_GRAY);
        gint32 drawable = fake::add_layer(image, 1, 1, GIMP_GRAY_IMAGE);
        EXPECT_EQ(plugin_export(&image, &drawable, "prog", "C16", GIMP_EXPORT_CAN_HANDLE_RGB,
                                (GimpRunMode)c.run_mode),
                  GIMP_EXPORT_IGNORE);
        EXPECT_EQ(fake::state().ui_inits,
                  c.ui ? std::vector<std::string>{"prog"} : std::vector<std::string>{});
        ASSERT_EQ(fake::state().exports.size(), 1u);
        // ui_ready is noted at the moment of the export call, so this also proves that the
        // interface was started before the export and not after it.
        EXPECT_EQ(fake::state().exports[0].ui_ready, c.ui);
    }
}

} // namespace
