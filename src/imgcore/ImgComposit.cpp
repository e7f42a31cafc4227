/*
 * Combines two images pixel by pixel, the second displaced and turned while the first is read in
 * place. Do checks the images, samples the second one and passes both values to Combine, either
 * raw or, with useLevel, in display units that are scaled back through the destination level. Mode
 * 9 goes to Abr instead, which mainly takes minima but looks at a neighbourhood to treat saturated
 * spots differently. Abr compares with pixels it has already written, so it runs its rows strictly
 * in order, while Do can use ForEachRow.
 */
#include "ImgComposit.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_COMPOSITE = 6107;

// Works in whatever units the caller uses; useLevel tells it that 255 stands for full scale, which
// matters for the product and the quotient. An unknown mode returns the first value unchanged.
inline double Combine(int mode, double a, double b, double rate, int useLevel, int cutMinus)
{
    switch (mode) {
    case 0:
        return (a + b) / 2.0;
    case 1:
        return a + b;
    case 2:
        // With rate 0.25, values 100 and 200 give 125; rate 0 keeps the first image.
        return a * (1.0 - rate) + b * rate;
    case 3: {
        const double d = a - b;
        return cutMinus && d < 0.0 ? 0.0 : d;
    }
    case 4:
        // In display units b acts as a factor from 0 to 1, so b = 51 scales a by 0.2; raw values
        // are multiplied directly.
        return useLevel ? a * (std::clamp(b, 0.0, 255.0) / 255.0) : a * b;
    case 5:
        if (useLevel) {
            // The divisor is held between 0.001/255 and 1, so b = 0 cannot divide by zero and b
            // above 255 does not darken a. For b = 51, a = 20 becomes 100.
            const double f = b <= 0.001 ? 0.001 / 255.0 : (b >= 255.0 ? 1.0 : b / 255.0);
            return a / f;
        }
        // A raw zero divisor leaves a as it is.
        return a / (b == 0.0 ? 1.0 : b);
    case 6:
        return std::fabs(a - b);
    case 7:
        return std::max(a, b);
    case 8:
        return std::min(a, b);
    default:
        return a;
    }
}

// The first image must supply every pixel of the destination it is read at.
bool Covers(const CVelImage& dst, const CVelImage* first)
{
    // A colour destination reads planes 0 to 2 of the first image, a mono one just plane 0. The
    // second image needs no such check on size, as positions outside it are given a fill value.
    return first && !first->IsEmpty() && first->GetWidth() >= dst.GetWidth() &&
           first->GetHeight() >= dst.GetHeight() && first->GetPlanes() >= (dst.IsColor() ? 3 : 1);
}

}  // namespace

int CImgComposit::Do(const CVelImage* first, const CVelImage* second, double dx, double dy, double angle, int mode,
                     double rate, int useLevel, int cutMinus, double saturation, int darkBand, const CRect* rect,
                     int final, int textId)
{
    // Handled before the checks below because Abr makes the same ones itself.
    if (mode == 9)
        return Abr(first, second, dx, dy, angle, mode, rate, useLevel, cutMinus, saturation, darkBand, rect, final,
                   textId);
    if (IsEmpty() || !Covers(*this, first) || !second || second->IsEmpty()) return 0;
    // A moved second image that is this image would be read where it was already written.
    const CVelImage secondCopy = second == this ? CVelImage(*second) : CVelImage();
    if (second == this) second = &secondCopy;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const double radians = angle * imgop::kDegToRad;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    const UINT caption = textId == -1 ? IDS_COMPOSITE : static_cast<UINT>(textId);
    ShowProgressInit(final, caption, bottom - top);
    // In raw units the fill is 0, so beyond the second image a sum keeps the first value and a
    // product gives 0.
    const float fill = useLevel ? GetOutsideValue(mode) : 0.0f;
    if (IsColor()) {
        double aMin[3], aRange[3], dMin[3], dRange[3];
        for (int k = 0; k < 3; ++k) {
            aMin[k] = first->GetLevelMin(k);
            aRange[k] = first->GetLevelRange(k);
            dMin[k] = GetLevelMin(k);
            dRange[k] = GetLevelRange(k);
        }
        ForEachRow(top, bottom, [&](int y) {
            const float* in[3];
            float* out[3];
            for (int k = 0; k < 3; ++k) {
                // The first image may be this image: each sample is read just before its own
                // position is overwritten, and no neighbour is needed.
                in[k] = first->GetRowAdr(y, k);
                out[k] = GetRowAdr(y, k);
            }
            for (int x = left; x < right; ++x) {
                float b[3];
                if (useLevel)
                    second->GetPixelRgb256f(x, y, dx, dy, s, c, 1.0, b[0], b[1], b[2], fill);
                else
                    second->GetPixelRgbRaw(x, y, dx, dy, s, c, 1.0, b[0], b[1], b[2], fill);
                for (int k = 0; k < 3; ++k) {
                    // With level 200..1000, a raw 600 becomes 127.5.
                    const double a = useLevel ? (in[k][x] - aMin[k]) / aRange[k] * 255.0 : in[k][x];
                    const double v = Combine(mode, a, b[k], rate, useLevel, cutMinus);
                    // Display results go back through the destination level, which may differ from
                    // the first image's: 127.5 in level 0..500 is stored as 250. Raw results are
                    // stored directly, with no clamp in either case.
                    out[k][x] = static_cast<float>(useLevel ? v * dRange[k] / 255.0 + dMin[k] : v);
                }
            }
        });
    } else {
        const double aMin = first->GetLevelMin(0), aRange = first->GetLevelRange(0);
        const double dMin = GetLevelMin(0), dRange = GetLevelRange(0);
        ForEachRow(top, bottom, [&](int y) {
            const float* in = first->GetRowAdr(y, 0);
            float* out = GetRowAdr(y, 0);
            for (int x = left; x < right; ++x) {
                const double b = useLevel ? second->GetPixelGray256f(x, y, dx, dy, s, c, 1.0, -1, fill, 0)
                                          : second->GetPixelGrayRaw(x, y, dx, dy, s, c, 1.0, -1, fill, 0);
                const double a = useLevel ? (in[x] - aMin) / aRange * 255.0 : in[x];
                const double v = Combine(mode, a, b, rate, useLevel, cutMinus);
                out[x] = static_cast<float>(useLevel ? v * dRange / 255.0 + dMin : v);
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}

int CImgComposit::Abr(const CVelImage* first, const CVelImage* second, double dx, double dy, double angle,
                      int /*mode*/, double rate, int useLevel, int /*cutMinus*/, double saturation, int darkBand,
                      const CRect* rect, int final, int textId)
{
    if (IsEmpty() || !Covers(*this, first) || !second || second->IsEmpty()) return 0;
    // Saturation in raw units is measured against the extremes of the images as given (copies would not
    // carry them).
    const double maxA = first->GetMaxPixel(0);
    // Both extremes come from plane 0 and serve for all planes below.
    const double maxB = second->GetMaxPixel(0);
    // The first and second images are read around each pixel, so neither may be this image.
    const CVelImage firstCopy = first == this ? CVelImage(*first) : CVelImage();
    if (first == this) first = &firstCopy;
    const CVelImage secondCopy = second == this ? CVelImage(*second) : CVelImage();
    if (second == this) second = &secondCopy;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const double radians = angle * imgop::kDegToRad;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    const int width = GetWidth();
    const int height = GetHeight();
    const int sw = second->GetWidth();
    const int sh = second->GetHeight();
    // The window reaches at most two pixels to each side, 5 by 5 samples; zero or less turns the
    // neighbourhood test off.
    const int band = std::min(darkBand, 2);
    const UINT caption = textId == -1 ? IDS_COMPOSITE : static_cast<UINT>(textId);
    const int planes = GetPlanes();
    ShowProgressInit(final, caption, bottom - top);
    for (int p = 0; p < planes; ++p) {
        // A mono second image supplies its one plane to every plane of the result.
        const int bp = second->IsColor() ? p : 0;
        const double aMin = first->GetLevelMin(p), aRange = first->GetLevelRange(p);
        const double bMin = second->GetLevelMin(bp), bRange = second->GetLevelRange(bp);
        const double dMin = GetLevelMin(p), dRange = GetLevelRange(p);
        // The threshold is a fraction: 0.9 means 229.5 in display units, or 3600 raw when the
        // maximum is 4000.
        const double satA = useLevel ? saturation * 255.0 : saturation * maxA;
        const double satB = useLevel ? saturation * 255.0 : saturation * maxB;
        auto firstAt = [&](int x, int y) {
            const float v = first->GetRowAdr(y, p)[x];
            return useLevel ? (v - aMin) / aRange * 255.0 : static_cast<double>(v);
        };
        auto secondAt = [&](int x, int y) {
            const float v = second->GetRowAdr(y, bp)[x];
            return useLevel ? (v - bMin) / bRange * 255.0 : static_cast<double>(v);
        };
        // The destination's already computed neighbours, in the units in use.
        auto doneAt = [&](int x, int y) {
            // Coordinates of -1 are held at 0, so the first row and column do not read outside the
            // image.
            const float v = GetRowAdr(std::max(y, 0), p)[std::max(x, 0)];
            return useLevel ? (v - dMin) / dRange * 255.0 : static_cast<double>(v);
        };
        // The raw test includes the threshold, so with saturation 1.0 the brightest pixel still
        // counts as saturated; in display units a value must exceed it.
        auto saturatedA = [&](double v) { return useLevel ? v > satA : v >= satA; };
        auto saturatedB = [&](double v) { return useLevel ? v > satB : v >= satB; };
        // Rows run in order: the tie-break reads the row above as this run wrote it.
        for (int y = top; y < bottom; ++y) {
            float* out = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                const double sv = firstAt(x, y);
                int outside = 0;
                double sx = 0.0, sy = 0.0;
                const double b = useLevel
                                     ? second->GetPixelGray256f(x, y, dx, dy, s, c, 1.0, p, 0.0f, 0, &outside, &sx, &sy)
                                     : second->GetPixelGrayRaw(x, y, dx, dy, s, c, 1.0, p, 0.0f, 0, &outside, &sx, &sy);
                double result;
                // The sampled position must lie at least one pixel inside the second image; nearer
                // the edge or outside, the first image's value is kept.
                if (outside || !(sx >= 1.0 && sx < sw - 1 && sy >= 1.0 && sy < sh - 1)) {
                    result = sv;
                } else {
                    const double rb = b * rate;
                    if (band <= 0) {
                        result = std::min(sv, rb);
                    } else {
                        // S and B start at the pixel's own values and grow to the brightest sample
                        // around it in each image.
                        double S = sv, B = b;
                        for (int wy = std::max(y - band, 0); wy <= std::min(y + band, height - 1); ++wy) {
                            for (int wx = std::max(x - band, 0); wx <= std::min(x + band, width - 1); ++wx) {
                                S = std::max(S, firstAt(wx, wy));
                                // The window is carried over to the second image by the pixel's
                                // own displacement and rounded: for x = 10, sx = 12.3 and wx = 11
                                // the position 13.3 gives column 13. Clamping keeps it inside the
                                // image.
                                const int bx = std::clamp(static_cast<int>(wx + sx - x + 0.5), 0, sw - 1);
                                const int by = std::clamp(static_cast<int>(wy + sy - y + 0.5), 0, sh - 1);
                                B = std::max(B, secondAt(bx, by));
                            }
                        }
                        // These flags ask whether there is saturation near the pixel, not whether
                        // the pixel itself is saturated.
                        const bool satS = saturatedA(S);
                        const bool satBig = saturatedB(B);
                        if (!satS && !satBig) {
                            result = std::min(sv, rb);
                        } else if (!satS) {
                            // Beside a saturated spot of the second image its maximum replaces the
                            // local value, so a dark rim there cannot win the minimum: with sv =
                            // 100, rb = 40 and B * rate = 250 the result is 100.
                            result = std::min(sv, B * rate);
                        } else if (!satBig) {
                            // The mirrored case: the first image's maximum replaces its local
                            // value, which favours the second image.
                            result = std::min(S, rb);
                        } else if (saturatedA(sv) && saturatedB(b)) {
                            // Where both pixels are themselves saturated, the plain minimum is
                            // enough and no neighbours are consulted.
                            result = std::min(sv, rb);
                        } else {
                            const double l = doneAt(x - 1, y), u = doneAt(x, y - 1), ul = doneAt(x - 1, y - 1);
                            // Both are saturated nearby, so the value closer to the three finished
                            // neighbours is taken. With neighbours of 50, sv = 60 and rb = 90 the
                            // sums are 30 and 120, and sv is chosen; equal sums choose rb.
                            const double ds = std::fabs(sv - l) + std::fabs(sv - u) + std::fabs(sv - ul);
                            const double db = std::fabs(rb - l) + std::fabs(rb - u) + std::fabs(rb - ul);
                            result = ds < db ? sv : rb;
                        }
                    }
                }
                out[x] = static_cast<float>(useLevel ? result * dRange / 255.0 + dMin : result);
            }
            ShowProgress(1);
        }
    }
    ShowProgressEnd(nullptr);
    return 1;
}
