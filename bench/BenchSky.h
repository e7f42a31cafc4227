// The benchmarks' test frame: a smooth sky with fixed-seed noise, as a camera frame looks, with display
// levels set around it. The same samples in every benchmark, so their figures compare.
#pragma once

#include "VelImage.h"

inline void FillBenchSky(CVelImage& image, int size, int planes)
{
    unsigned state = 12345u;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < size; ++y) {
            float* row = image.GetRowAdr(y, p);
            for (int x = 0; x < size; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = 1000.0f + 0.05f * (x + y) + static_cast<float>(state >> 20) * 0.1f + 100.0f * p;
            }
        }
    for (int p = 0; p < planes; ++p) image.SetLevel(p, 1000.0 + 100 * p, 1600.0 + 100 * p);
}
