/* The two workloads of the benchmarks, drawn the same way on every run:
 * a background of whole 128 x 128 tiles, and a strip of small frames whose
 * borders are black (transparent once saved as sprite frames). */
#ifndef BENCH_PICTURES_H
#define BENCH_PICTURES_H

#include <stddef.h>
#include <stdint.h>

enum { FRAME_W = 64, FRAME_H = 96 };

/* RGB rows, one heap block per row plus the array (free with rows_free). */
uint8_t **background_rgb(int width, int height);
/* One frame as RGB rows of FRAME_W pixels; black outside an ellipse. */
uint8_t **frame_rgb(int index);
void rows_free(uint8_t **rows, int height);

#endif
