/*
 * Mirrors an image row by row in each plane, either from another image of equal width and height
 * or within the image itself. Only planes that both images have are handled, so extra planes of
 * the destination keep their samples.
 */
#include "ImgFlip.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr UINT IDS_FLIP_VERTICAL = 6127;  // the left-to-right caption is the next id
}

int CImgFlip::Do(int mode, const CVelImage* source, int final)
{
    if (mode != 0 && mode != 1) return 0;
    if (!source || source->IsEmpty() || IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight())
        return 0;
    const int width = GetWidth();
    const int height = GetHeight();
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_FLIP_VERTICAL + mode, height * planes);
    for (int p = 0; p < planes; ++p) {
        if (source == this) {
            // In place: swap row pairs (or mirror each row) so nothing is read after it was written.
            ForEachRow(0, height, [&](int y) {
                if (mode == 1) {
                    float* row = GetRowAdr(y, p);
                    std::reverse(row, row + width);
                } else if (y < height - 1 - y) {
                    // Each pair is swapped once, from its upper row: with height 5, rows 0 and 1
                    // trade with 4 and 3, row 2 stays, and y of 3 or 4 does nothing, since a
                    // second swap would undo the first.
                    std::swap_ranges(GetRowAdr(y, p), GetRowAdr(y, p) + width, GetRowAdr(height - 1 - y, p));
                }
            });
            continue;
        }
        ForEachRow(0, height, [&](int y) {
            float* out = GetRowAdr(y, p);
            if (mode == 0) {
                std::memcpy(out, source->GetRowAdr(height - 1 - y, p), sizeof(float) * width);
            } else {
                const float* in = source->GetRowAdr(y, p);
                for (int x = 0; x < width; ++x) out[x] = in[width - 1 - x];
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
