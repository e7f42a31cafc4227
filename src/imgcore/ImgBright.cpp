/*
 * Maps samples to a 0..255 display scale, adjusts them there and maps them back; each result needs
 * just the source sample at the same position.
 */
#include "ImgBright.h"

#include <algorithm>

namespace {
constexpr UINT IDS_BRIGHT = 6115;
}

void CImgBright::Do(double brightness, double contrast, double centre, const CVelImage* source, const CRect* rect,
                    int final)
{
    // A larger source is accepted and read from its top left corner.
    if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() < GetWidth() ||
        source->GetHeight() < GetHeight())
        return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    // Planes the source lacks stay unchanged.
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    const double minimum = GetLevelMin(0);
    const double range = GetLevelRange(0);
    ShowProgressInit(final, IDS_BRIGHT, std::max(bottom - top, 0) * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                const double v = (in[x] - minimum) / range * 255.0;
                // With centre 128, contrast 64 and brightness 10, v = 100 gives 100 - 7 + 10 =
                // 103.
                const double w = v + (v - centre) * contrast / 256.0 + brightness;
                out[x] = static_cast<float>(minimum + range * w / 255.0);
            }
        });
    }
    ShowProgressEnd(nullptr);
}
