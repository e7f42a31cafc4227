#include "ImgScroll.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr UINT IDS_SCROLL = 6146;
}

int CImgScroll::Do(int amount, int horizontal, const CVelImage* source, int final)
{
    if (!source || source->IsEmpty() || IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight())
        return 0;
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    const int width = GetWidth();
    const int height = GetHeight();
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    // The remainder keeps the sign of amount, so (size + index - amount) stays positive.
    const int shift = horizontal ? amount % width : amount % height;
    InitStdPt();
    ShowProgressInit(final, IDS_SCROLL, height * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(0, height, [&](int y) {
            float* out = GetRowAdr(y, p);
            if (horizontal) {
                const float* in = from->GetRowAdr(y, p);
                for (int x = 0; x < width; ++x) out[x] = in[(width + x - shift) % width];
            } else {
                // Destination row y holds source row y + shift (mod height): the picture moves up.
                std::memcpy(out, from->GetRowAdr((height + y + shift) % height, p), sizeof(float) * width);
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
