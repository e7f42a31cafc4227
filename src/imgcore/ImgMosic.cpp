/*
 * Builds the canvas by inverse mapping: for every pixel of the work area it samples both inputs at
 * that position, picks or averages the two values and stores the result. With useLevel the
 * comparison runs in display units (0..255) and the result is turned back into raw counts by the
 * canvas's own level; without it raw samples pass straight through. The out-of-image flags from
 * the two reads are tested before the method, so a method decides only where both images cover the
 * pixel.
 */
#include "ImgMosic.h"

#include <cmath>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_MOSAIC = 6135;
}

void CImgMosic::Do(const CVelImage* first, int firstX, int firstY, const CVelImage* second, double dx, double dy,
                   double angle, int method, const float* transparent, const float* background, int useLevel,
                   int averageView, const CRect* rect, int final)
{
    if (IsEmpty() || !first || first->IsEmpty() || !second || second->IsEmpty()) return;
    const bool colour = IsColor() != 0;
    double minimum[3], range[3];
    // A mono canvas has one level, so its plane 0 values fill all three entries.
    for (int k = 0; k < 3; ++k) {
        minimum[k] = GetLevelMin(colour ? k : 0);
        range[k] = GetLevelRange(colour ? k : 0);
    }
    double clear[3] = {0.0, 0.0, 0.0};
    // The transparent colour arrives raw and must be in the same units as the samples it is
    // compared with. With minimum 100 and range 1000, a raw 600 becomes 127.5 under useLevel.
    for (int k = 0; k < (colour ? 3 : 1); ++k) {
        const double t = transparent ? transparent[k] : 0.0;
        clear[k] = useLevel ? (t - minimum[k]) / range[k] * 255.0 : t;
    }
    // One display step in either unit: 1 on the 0..255 scale, or 1/256 of plane 0's range for raw
    // samples, so a range of 4096 gives 16.
    const double tolerance = useLevel ? 1.0 : GetLevelRange(0) / 256.0;
    const float back = background ? background[0] : 0.0f;
    // The first image's fill is what shows where neither image covers the canvas, because the
    // choice below falls back to the first.
    const float fillFirst = useLevel && !colour ? back : 0.0f;
    // This fill can reach the canvas only in the average view; otherwise a pixel outside the
    // second image takes the first image's value.
    const float fillSecond = useLevel ? back : 0.0f;
    const double fx = firstX, fy = firstY;
    // The second displacement is added to the first's offset, so shifting the first image carries
    // the second along and their alignment holds.
    const double sx = firstX + dx, sy = firstY + dy;
    const double radians = angle * imgop::kDegToRad;
    const double s = std::sin(radians), c = std::cos(radians);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    ShowProgressInit(final, IDS_MOSAIC, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        if (colour) {
            float* out[3] = {GetRowAdr(y, 0), GetRowAdr(y, 1), GetRowAdr(y, 2)};
            for (int x = left; x < right; ++x) {
                float a[3], b[3];
                int outA = 0, outB = 0;
                if (useLevel) {
                    first->GetPixelRgb256f(x, y, fx, fy, 0.0, 1.0, 1.0, a[0], a[1], a[2], fillFirst, &outA);
                    second->GetPixelRgb256f(x, y, sx, sy, s, c, 1.0, b[0], b[1], b[2], fillSecond, &outB);
                } else {
                    first->GetPixelRgbRaw(x, y, fx, fy, 0.0, 1.0, 1.0, a[0], a[1], a[2], fillFirst, &outA);
                    second->GetPixelRgbRaw(x, y, sx, sy, s, c, 1.0, b[0], b[1], b[2], fillSecond, &outB);
                }
                double v[3];
                bool useB = false;
                // The average ignores the flags: where one image is missing, its fill value goes
                // into the mean at half weight.
                if (averageView) {
                    for (int k = 0; k < 3; ++k) v[k] = (a[k] + b[k]) / 2.0;
                } else {
                    // The second image's flag comes first, so a pixel outside both takes the first
                    // image's fill.
                    if (outB) {
                        useB = false;
                    } else if (outA) {
                        useB = true;
                    } else if (method == 0) {
                        useB = true;
                    } else if (method == 1) {
                        // The three channel differences are summed against a single tolerance. In
                        // display units, a sample 0.4 off in each channel gives 1.2 and counts as
                        // picture, not as transparent.
                        const double d = std::fabs(clear[0] - b[0]) + std::fabs(clear[1] - b[1]) +
                                         std::fabs(clear[2] - b[2]);
                        useB = d >= tolerance;
                    } else if (method == 2 || method == 3) {
                        const double ba = CalcBright(static_cast<double>(a[0]), static_cast<double>(a[1]), static_cast<double>(a[2]));
                        const double bb = CalcBright(static_cast<double>(b[0]), static_cast<double>(b[1]), static_cast<double>(b[2]));
                        useB = method == 2 ? bb >= ba : bb <= ba;
                    }
                    for (int k = 0; k < 3; ++k) v[k] = useB ? b[k] : a[k];
                }
                // Inverse of the conversion used for the transparent colour: 127.5 with minimum
                // 100 and range 1000 goes back to 600.
                for (int k = 0; k < 3; ++k)
                    out[k][x] = static_cast<float>(useLevel ? v[k] * range[k] / 255.0 + minimum[k] : v[k]);
            }
            // Ends this row only; the mono path below must not run for a colour canvas.
            return;
        }
        float* out = GetRowAdr(y, 0);
        for (int x = left; x < right; ++x) {
            int outA = 0, outB = 0;
            const double a = useLevel ? first->GetPixelGray256f(x, y, fx, fy, 0.0, 1.0, 1.0, -1, fillFirst, 0, &outA)
                                      : first->GetPixelGrayRaw(x, y, fx, fy, 0.0, 1.0, 1.0, -1, fillFirst, 0, &outA);
            const double b = useLevel ? second->GetPixelGray256f(x, y, sx, sy, s, c, 1.0, -1, fillSecond, 0, &outB)
                                      : second->GetPixelGrayRaw(x, y, sx, sy, s, c, 1.0, -1, fillSecond, 0, &outB);
            double v;
            if (averageView) {
                v = (a + b) / 2.0;
            } else if (outB) {
                v = a;
            } else if (outA) {
                v = b;
            } else {
                switch (method) {
                case 0:
                    v = b;
                    break;
                case 1:
                    v = std::fabs(clear[0] - b) >= tolerance ? b : a;
                    break;
                case 2:
                    v = b > a ? b : a;
                    break;
                case 3:
                    v = b < a ? b : a;
                    break;
                // An unknown method keeps the first image, as in the colour branch, where useB
                // stays false.
                default:
                    v = a;
                    break;
                }
            }
            out[x] = static_cast<float>(useLevel ? v * range[0] / 255.0 + minimum[0] : v);
        }
    });
    ShowProgressEnd(nullptr);
}
