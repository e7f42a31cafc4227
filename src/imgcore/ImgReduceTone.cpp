/*
 * Quantises samples plane by plane, using this image's display levels rather than the source's. A
 * pixel depends only on the source sample at its own position, so the source may be this image
 * itself.
 */
#include "ImgReduceTone.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_REDUCE_TONE = 6144;

}  // namespace

void CImgReduceTone::Do(int steps, const CVelImage* source, const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    // With a single step every sample becomes the level minimum.
    const int n = steps < 2 ? 1 : std::min(steps, 256);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_REDUCE_TONE, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        const double minimum = GetLevelMin(p), range = GetLevelRange(p);
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                const double g = std::clamp((in[x] - minimum) / range * 255.0, 0.0, 255.0);
                // The clamp to 255 keeps q at n - 1 or below, so the level maximum itself is not
                // produced. With n = 4, g = 200 gives 3.125, q = 3 and an output of minimum + 0.75
                // x range.
                const double q = std::floor(g * n / 256.0);
                out[x] = static_cast<float>(minimum + range * q / n);
            }
        });
    }
    ShowProgressEnd(nullptr);
}
