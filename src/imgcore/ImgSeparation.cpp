/*
 * Fills a one-plane image from a three-plane one, either by copying a plane or by blending two,
 * and sets its level bounds to match. Both classes call the same Separate and differ only in the
 * flag that picks sums or means. Each passes its own ForEachRow as a callback, so the rows run
 * through the object being written.
 */
#include "ImgSeparation.h"

#include <algorithm>
#include <functional>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_SEPARATION_RGB = 6137;
constexpr UINT IDS_SEPARATION_CMY = 6138;

// Writes one component of a colour source into a mono destination; sums or means for the mixed ones.
void Separate(CVelImage& dst, const CVelImage* src, int component, int final, bool sums,
              const std::function<int(int, int, const std::function<void(int)>&)>& rows)
{
    if (!src || src->IsEmpty() || dst.IsEmpty() || dst.GetPlanes() != 1 || src->GetPlanes() != 3 ||
        src->GetWidth() != dst.GetWidth() || src->GetHeight() != dst.GetHeight())
        return;
    // Must precede the table lookup, which has six entries.
    if (component < 0 || component > 5) return;
    // Planes mixed for each component; a single plane repeats its index.
    static const int kPlanes[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    // Component 4, for instance, takes planes 0 and 2, while component 1 gives plane 1 twice and
    // so becomes a plain copy.
    const int a = kPlanes[component][0];
    const int b = kPlanes[component][1];
    const UINT caption = sums && component > 2 ? IDS_SEPARATION_CMY : IDS_SEPARATION_RGB;
    const int height = dst.GetHeight();
    const int width = dst.GetWidth();
    dst.ShowProgressInit(final, caption, height);
    if (a == b) {
        dst.CImage::SetLevel(0, src->GetLevelMin(a), src->GetLevelMax(a));
    } else {
        // The bounds get the same arithmetic as the samples, so the picture keeps its place within
        // them: 0..1000 and 100..3000 become 100..4000 as sums, 50..2000 as means.
        const double k = sums ? 1.0 : 0.5;
        dst.CImage::SetLevel(0, (src->GetLevelMin(a) + src->GetLevelMin(b)) * k,
                             (src->GetLevelMax(a) + src->GetLevelMax(b)) * k);
    }
    rows(0, height, [&](int y) {
        const float* pa = src->GetRowAdr(y, a);
        const float* pb = src->GetRowAdr(y, b);
        float* out = dst.GetRowAdr(y, 0);
        if (a == b) {
            std::copy(pa, pa + width, out);
        } else if (sums) {
            for (int x = 0; x < width; ++x) out[x] = pa[x] + pb[x];
        } else {
            for (int x = 0; x < width; ++x) out[x] = (pa[x] + pb[x]) / 2.0f;
        }
    });
    dst.ShowProgressEnd(nullptr);
}

}  // namespace

void CImgSeparation::Do(const CVelImage* colourSource, int component, int final)
{
    Separate(*this, colourSource, component, final, false,
             [this](int a, int b, const std::function<void(int)>& fn) { return ForEachRow(a, b, fn); });
}

void CImgSepatation::Do(const CVelImage* colourSource, int component, int final)
{
    Separate(*this, colourSource, component, final, true,
             [this](int a, int b, const std::function<void(int)>& fn) { return ForEachRow(a, b, fn); });
}
