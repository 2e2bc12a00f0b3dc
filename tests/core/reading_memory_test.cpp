/* Opening and previewing with the heap running out at each allocation in
 * turn: std::string and std::vector throw std::bad_alloc there, and none
 * may leave the core; the call fails with a reason, or works. */
#include <gtest/gtest.h>

#include <string>

#include "general.h"
#include "spritecore/preview.h"
#include "spritecore/reading.h"
#include "support/alloc_count.h"
#include "support/sprite_files.h"

// Runs open, preview and free again and again, failing allocation n and moving to the next n until
// a run meets no failure, so the loop finds the number of allocations itself.
TEST(ReadingMemory, NoFailedAllocationLeavesTheCore)
{
    const Bytes files[] = {c16_example(0x1234, 0x5678), blk_example()};
    const C16FileType kinds[] = {C16_FILE_C16, C16_FILE_BLK};
    c16_log_set_quiet(1);
    for (int k = 0; k < 2; k++) {
        long n = 0;
        for (bool met = true; met; n++) {
            SCOPED_TRACE(std::to_string(k) + ", allocation " + std::to_string(n));
            std::string reason;
            // Begins empty because picture_free runs even when the preview fails.
            Picture picture{0, 0, 0, NULL};
            bool opened = false, shown = false;
            // Counting starts after the trace and its strings are built, so that their allocations
            // do not use up n.
            alloc_count_begin();
            alloc_fail_at(n);
            EXPECT_NO_THROW({
                C16Sprite *s = sprite_open_memory(files[k].data(), files[k].size(), kinds[k],
                                                  "walk", &reason);
                opened = s != NULL;
                if (opened) {
                    shown = kinds[k] == C16_FILE_BLK ? preview_background(s, 16, &picture, &reason)
                                                     : preview_frame(s, 0, 16, &picture, &reason);
                    picture_free(&picture);
                    c16_sprite_free(s);
                }
            });
            met = alloc_failed();
            const AllocCount count = alloc_count_end();
            EXPECT_EQ(count.held, 0) << "bytes left behind";
            if (!opened || !shown) {
                // Holds for the last run too, where nothing failed: a refusal for another reason
                // fails here.
                EXPECT_NE(reason.find("memory"), std::string::npos) << reason;
            }
        }
        // n counts the clean run as well: 3 means two failed allocations and one clean run.
        EXPECT_GT(n, 2);
    }
    c16_log_set_quiet(0);
}
