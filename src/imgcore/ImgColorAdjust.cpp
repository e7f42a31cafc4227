/*
 * Point operations that read a source and write the same position in this image. Most follow one
 * path: reject empty images, normalise the rectangle, clip it to the source, then run a row
 * callback for each plane. Samples are turned into display units or fractions through a level
 * minimum and range, changed, and turned back into raw values; whose level is used differs between
 * the operations. The two separation classes share one helper instead, which works on whole images
 * and also sets the destination level.
 */
#include "ImgColorAdjust.h"

#include <algorithm>
#include <cmath>

#include "Color.h"
#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_COLOR_BALANCE = 6118;
constexpr UINT IDS_LAB_ENHANCE = 6134;
constexpr UINT IDS_INVERT = 6124;
constexpr UINT IDS_REDUCE_TONE = 6144;
constexpr UINT IDS_SEPARATION_RGB = 6137;
constexpr UINT IDS_SEPARATION_CMY = 6138;

// Writes one component of a colour source into a mono destination; sums or means for the mixed ones.
void Separate(CVelImage& dst, const CVelImage* src, int component, int final, bool sums,
              const std::function<int(int, int, const std::function<void(int)>&)>& rows)
{
    // Rows are later read and written over the full width and height without clipping, which is
    // why both sizes must match exactly.
    if (!src || src->IsEmpty() || dst.IsEmpty() || dst.GetPlanes() != 1 || src->GetPlanes() != 3 ||
        src->GetWidth() != dst.GetWidth() || src->GetHeight() != dst.GetHeight())
        return;
    // The component indexes kPlanes directly, so this check has to come before the lookup.
    if (component < 0 || component > 5) return;
    // Planes mixed for each component; a single plane repeats its index.
    static const int kPlanes[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const int a = kPlanes[component][0];
    const int b = kPlanes[component][1];
    // Sums of components 3 to 5 get their own caption; single planes and means share the other
    // one.
    const UINT caption = sums && component > 2 ? IDS_SEPARATION_CMY : IDS_SEPARATION_RGB;
    const int height = dst.GetHeight();
    const int width = dst.GetWidth();
    dst.ShowProgressInit(final, caption, height);
    // Equal indices mean a pure component, whose samples and level are copied unchanged.
    if (a == b) {
        dst.CImage::SetLevel(0, src->GetLevelMin(a), src->GetLevelMax(a));
    } else {
        // The level gets the same factor as the samples, so the mix keeps its place in the display
        // range. Levels 0..1000 and 200..800 become 200..1800 as sums and 100..900 as means.
        const double k = sums ? 1.0 : 0.5;
        dst.CImage::SetLevel(0, (src->GetLevelMin(a) + src->GetLevelMin(b)) * k,
                             (src->GetLevelMax(a) + src->GetLevelMax(b)) * k);
    }
    // The row loop comes in from the caller, which wraps its own ForEachRow; this free function
    // supplies just the work for one row.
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

void CImgColorBalance::Do(double red, double green, double blue, const CVelImage* source, const CRect* rect,
                          int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const double offsets[3] = {red, green, blue};
    // The level is read once from plane 0 and used for all planes, so equal offsets shift them by
    // equal raw amounts.
    const double minimum = GetLevelMin(0);
    const double range = GetLevelRange(0);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_COLOR_BALANCE, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        const double offset = offsets[p];
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            // With level 0..1000 and offset 51, a sample of 500 becomes 127.5, then 178.5, then
            // 700 raw. Nothing is clamped, so results may leave the level range.
            for (int x = left; x < right; ++x)
                out[x] = static_cast<float>(minimum + range * ((in[x] - minimum) / range * 255.0 + offset) / 255.0);
        });
    }
    ShowProgressEnd(nullptr);
}

void CImgLabColorEnhance::Do(const CVelImage* labSource, double aPositive, double aNegative, double bPositive,
                             double bNegative, const CRect* rect, int final)
{
    if (!labSource || labSource->IsEmpty() || labSource->GetPlanes() < 3 || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*labSource, left, top, right, bottom);
    // Three source planes are needed in any case, but a mono destination receives just the red
    // result.
    const int planes = std::min(GetPlanes(), 3);
    double minimum[3], range[3];
    for (int k = 0; k < planes; ++k) {
        minimum[k] = GetLevelMin(k);
        range[k] = GetLevelRange(k);
    }
    ShowProgressInit(final, IDS_LAB_ENHANCE, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        const float* pl = labSource->GetRowAdr(y, 0);
        const float* pa = labSource->GetRowAdr(y, 1);
        const float* pb = labSource->GetRowAdr(y, 2);
        float* out[3];
        for (int k = 0; k < planes; ++k) out[k] = GetRowAdr(y, k);
        // Each row callback has its own converter, because LabToRgb leaves its result inside the
        // object for the getters to fetch.
        CColor colour;
        for (int x = left; x < right; ++x) {
            // The sign picks the factor, so the two directions of an axis can be stretched
            // separately: with factors 2 and 0.5, a = 10 becomes 20 and a = -10 becomes -5.
            const double a = pa[x] >= 0 ? pa[x] * aPositive : pa[x] * aNegative;
            const double b = pb[x] >= 0 ? pb[x] * bPositive : pb[x] * bNegative;
            colour.LabToRgb(pl[x], a, b);
            const double value[3] = {colour.GetR(), colour.GetG(), colour.GetB()};
            // The colour components are treated as fractions of the level range: 0 lands on the
            // minimum and 1 on the maximum.
            for (int k = 0; k < planes; ++k) out[k][x] = static_cast<float>(minimum[k] + range[k] * value[k]);
        }
    });
    ShowProgressEnd(nullptr);
}

void CImgInvert::Do(const CVelImage* source, const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_INVERT, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        // Source and destination levels are kept apart, since the sample is read through one and
        // written through the other.
        const double sMin = source->GetLevelMin(p), sRange = source->GetLevelRange(p);
        const double dMin = GetLevelMin(p), dRange = GetLevelRange(p);
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            // A sample of 250 in a source level 0..1000 is 63.75, its negative 191.25, and in a
            // destination level 0..500 that is 375. A sample above the source maximum comes out
            // below the destination minimum.
            for (int x = left; x < right; ++x)
                out[x] = static_cast<float>((255.0 - (in[x] - sMin) / sRange * 255.0) * dRange / 255.0 + dMin);
        });
    }
    ShowProgressEnd(nullptr);
}

void CImgReduceTone::Do(int steps, const CVelImage* source, const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    // Values below 2, including zero and negatives, give one step, which sets every sample in the
    // rectangle to the level minimum.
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
                // Clamping keeps the step index within 0..n-1 for samples outside the level.
                const double g = std::clamp((in[x] - minimum) / range * 255.0, 0.0, 255.0);
                // Dividing by 256 rather than 255 keeps the top value below n. With n = 4, g = 100
                // gives step 1 and g = 255 gives step 3, stored at 1/4 and 3/4 of the range, so
                // the level maximum itself is not produced.
                const double q = std::floor(g * n / 256.0);
                out[x] = static_cast<float>(minimum + range * q / n);
            }
        });
    }
    ShowProgressEnd(nullptr);
}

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
