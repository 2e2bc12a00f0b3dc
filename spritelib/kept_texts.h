/* The words of check lines that are no longer the code's own spelling.
 * Private to spritelib.
 *
 * Callers match a failed check's source file, function and condition (see
 * check.h).  Many conditions were first written against getters the code
 * has since stopped calling ("index < c16_sprite_get_count(self)"), and a
 * few failures have always been reported as a getter's own refusal of NULL;
 * those words are kept here, in one place, and the checks name them.
 */
#ifndef SPRITELIB_KEPT_TEXTS_H
#define SPRITELIB_KEPT_TEXTS_H

#include <stdint.h>

#include "general.h"

/* Conditions, as the checks that use them log them. */
#define KEPT_RUN_INDEX "index < c16_run_get_length(self)"
#define KEPT_RUN_PIXELS "c16_run_get_pixels(self) != NULL"
#define KEPT_HEADER_INDEX "index < c16_header_get_height(self)"
#define KEPT_HEADER_OFFSETS "c16_header_get_offsets(self) != NULL"
#define KEPT_IMAGE_INDEX "index < c16_image_get_height(self)"
#define KEPT_IMAGE_RUN_NUMS "c16_image_get_run_nums(self) != NULL"
#define KEPT_IMAGE_RUNS "c16_image_get_lines_as_runs(self) != NULL"
#define KEPT_SPRITE_INDEX "index < c16_sprite_get_count(self)"
#define KEPT_SPRITE_HEADERS "c16_sprite_get_headers(self) != NULL"
#define KEPT_SPRITE_IMAGES "c16_sprite_get_images(self) != NULL"
#define KEPT_BAND_INDEX "band < c16_sprite_get_blk_height(self)"
#define KEPT_TILE_SIZE                                                                        \
    "tile != NULL && c16_image_get_width(tile) == C16_BLK_TILE && "                           \
    "c16_image_get_height(tile) == C16_BLK_TILE"
#define KEPT_WRITE_RUN_NUMS "c16_image_get_run_nums(image) != NULL"
#define KEPT_WRITE_RUNS "c16_image_get_lines_as_runs(image) != NULL"
#define KEPT_WRITE_WIDTH "c16_header_get_width(header) == width"
#define KEPT_WRITE_HEIGHT "c16_header_get_height(header) == height"
#define KEPT_WRITE_OFFSETS "c16_header_get_offsets(header) != NULL"
#define KEPT_WRITE_PIXELS "n == c16_run_get_length(runs[j])"

/* Whole lines: a failure reported as the refusal of a getter or
 * constructor (its file, its name, its condition, its code), as the
 * operation has always reported it. */
typedef struct KeptLine {
    const char *file;
    const char *func;
    const char *cond;
    int32_t code;
} KeptLine;

static const KeptLine KEPT_NO_RUN_TYPE = {"run.cpp", "c16_run_get_type", "self != NULL",
                                          C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_RUN_LENGTH = {"run.cpp", "c16_run_get_length", "self != NULL",
                                            C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_RUN_PIXELS = {"run.cpp", "c16_run_get_pixels", "self != NULL",
                                            C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_RGB_ROW = {"run.cpp", "c16_run_new_from_rgb", "rgb != NULL",
                                         C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_PIXEL_ROW = {"run.cpp", "c16_run_new_from_pixels",
                                           "pixels != NULL", C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_IMAGE_WIDTH = {"image.cpp", "c16_image_get_width", "self != NULL",
                                             C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_IMAGE_HEIGHT = {"image.cpp", "c16_image_get_height",
                                              "self != NULL", C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_TILE = {"image.cpp", "c16_image_get_lines_as_rgb", "self != NULL",
                                      C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_RUN_NUMS = {"image.cpp", "c16_image_get_run_num_nth",
                                          KEPT_IMAGE_RUN_NUMS, C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_LINES = {"image.cpp", "c16_image_get_line_nth_runs",
                                       KEPT_IMAGE_RUNS, C16_ERR_NULL_ARG};
static const KeptLine KEPT_NO_SPRITE_IMAGE = {"sprite.cpp", "c16_sprite_get_image_nth",
                                              KEPT_SPRITE_INDEX, C16_ERR_RANGE};
static const KeptLine KEPT_NO_SPRITE_IMAGES = {"sprite.cpp", "c16_sprite_get_image_nth",
                                               KEPT_SPRITE_IMAGES, C16_ERR_NULL_ARG};

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the CRITICAL line of kept (line: where the check is) and stores
 * its code. */
void c16_fail_kept(const KeptLine *kept, int line);

#define c16_fail_as(kept) c16_fail_kept(&(kept), __LINE__)

#ifdef __cplusplus
}
#endif

#endif
