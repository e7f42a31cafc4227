/*
 * Rank sharpening and digital development compute each output row straight from the source through
 * RunWindowFilter. Star enhancement and nebula smoothing instead fill one-plane scratch images for
 * the whole area first, because their output rows read neighbouring rows of intermediate results.
 * The scratch is refilled for each plane, so planes must run one after another, and a pass has to
 * finish before the next one reads it. These two return without writing anything when the scratch
 * cannot be allocated or the area is empty.
 */
#include "ImgFilterSpecial.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "FilterRun.h"

namespace {

constexpr UINT IDS_DIGITAL_DEVELOPMENT = 6116;
constexpr UINT IDS_STAR_SHARP = 6165;
constexpr UINT IDS_STAR_ENHANCE = 6173;
constexpr UINT IDS_NEBULA_SMOOTH = 6174;

// Eight times the centre less its eight neighbours. The entries sum to 0, so a flat area gives 0,
// while a lone pixel 10 above its surroundings gives 80.
const float kLaplacianTable[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
// Takes the place of a sample in the scratch to flag an edge pixel. It is recognised by exact
// comparison, so real samples must stay below FLT_MAX.
constexpr float kMark = FLT_MAX;

// Plane counts are not compared here, which is why the callers loop over the smaller count of the
// two images.
bool SameSize(const CVelImage& dst, const CVelImage* source)
{
    return source && !dst.IsEmpty() && !source->IsEmpty() && source->GetWidth() == dst.GetWidth() &&
           source->GetHeight() == dst.GetHeight();
}

// A one-plane float scratch image, or none when memory runs out.
std::unique_ptr<CVelImage> MakeScratch(int width, int height)
{
    try {
        return std::make_unique<CVelImage>(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

#define FILTER_ROWS [this](int a, int b, const std::function<void(int)>& fn) { return ForEachRow(a, b, fn); }

// Builds the same mask as StarSharpFilter, so the result less 1 is the highest position that
// filter accepts before clamping.
int CImgFilterSpecial::GetStarSharpFilterNum(double size)
{
    CFilterKernel mask;
    return mask.MakeDiscMask(DiscHalf(size), size);
}

void CImgFilterSpecial::StarSharpFilter(double size, double position, double threshold, int leaveCenter,
                                        const CVelImage* source, const CRect* rect, int final)
{
    CFilterKernel mask;
    const int n = mask.MakeDiscMask(DiscHalf(size), size);
    // The position splits into a whole rank m and a fraction t: 3.25 reads ranks 3 and 4 with t =
    // 0.25. The second rank is capped at n - 1 so that the last position does not ask beyond the
    // disc. The third, n - 1, is the reference for leaveCenter and the threshold.
    position = std::clamp(position, 0.0, static_cast<double>(n - 1));
    const int m = static_cast<int>(std::floor(position));
    const double t = position - m;
    const int ranks[3] = {m, std::min(m + 1, n - 1), n - 1};
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_STAR_SHARP, GetPlanes(), [](int) {},
        [&](int p, int y, int left, int right, float* out) {
            const int count = right - left;
            // One local buffer holds the three rank rows back to back; with count = 100 they start
            // at 0, 100 and 200.
            std::vector<float> q(3 * static_cast<size_t>(count));
            float* outs[3] = {q.data(), q.data() + count, q.data() + 2 * count};
            FilterRankQuery query;
            query.ranks = ranks;
            query.count = 3;
            FilterRankRow(*source, p, mask, y, left, right, query, false, outs);
            const float* c = source->GetImageAdr(left, y, p, 1, nullptr);
            for (int i = 0; i < count; ++i) {
                const double qm = outs[0][i], qm1 = outs[1][i], top = outs[2][i];
                if (leaveCenter && top == c[i]) {
                    out[i] = c[i];
                    continue;
                }
                // Linear interpolation between the two ranks: 40 and 48 with t = 0.25 give 42. At
                // the last rank there is no next one, so its value is taken as it is.
                const double l = m == n - 1 ? qm : qm + t * (qm1 - qm);
                // The sample stays when the ranked value is close to the reference: l = 95 and top
                // = 100 differ by 0.05, which is below a threshold of 0.1. A threshold of 0 skips
                // the test and with it the division by top.
                if (threshold != 0.0 && std::fabs(l / top - 1.0) < threshold)
                    out[i] = c[i];
                else
                    out[i] = static_cast<float>(l);
            }
        });
}

// Works in three passes per plane: the smoothed source goes to five, its thresholded edge response
// to three, and the source plus gain times a 3 by 3 Gaussian of three to this image. Each of the
// last two passes reads one row beyond its own on either side, hence the 4 and 2 extra rows.
void CImgFilterSpecial::StarEnhanceFilter(double size, double gain, double threshold, const CVelImage* source,
                                          const CRect* rect, int final)
{
    if (!SameSize(*this, source)) return;
    const int h = DiscHalf(size);
    CFilterKernel gauss, laplacian(1, kLaplacianTable, 9), g1;
    gauss.MakeGaussian(h, size);
    g1.MakeGaussian(1, 1.0);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const int rows = std::max(bottom - top, 0);
    const int width = GetWidth();
    // Whole-area scratch planes in place of rolling row buffers: the same values, computed in parallel.
    // five: row j is smoothed source row top - 2 + j; three: row j is the edge response of row top - 1 + j.
    auto five = MakeScratch(width, rows + 4);
    auto three = MakeScratch(width, rows + 2);
    if (!five || !three || rows == 0 || right <= left) return;
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_STAR_ENHANCE, rows * planes);
    // Columns are widened like the rows but held inside the image, and both bounds are inclusive:
    // left = 10 and right = 20 give 8 to 22 and 9 to 21. The scratch has the full image width, so
    // column numbers stay those of the source.
    const int c5a = std::max(0, left - 2), c5b = std::min(width - 1, right + 2);
    const int c3a = std::max(0, left - 1), c3b = std::min(width - 1, right + 1);
    for (int p = 0; p < planes; ++p) {
        const double low = source->GetLevelMin(p), high = source->GetLevelMax(p);
        // Turns the threshold, a fraction of the source's level range, into the units of the edge
        // response: range 1000 and threshold 0.02 give about 20.08.
        const double limit = source->GetLevelRange(p) * threshold * 1.003921568627451;
#pragma omp parallel for schedule(static)
        for (int j = 0; j < rows + 4; ++j) {
            CFilterWindow window(source, 2, 0, top - 2 + j, p, 2);
            float* out = five->GetImageAdr(0, j, 0, 0, nullptr);
            for (int x = c5a; x <= c5b; ++x)
                out[x] = static_cast<float>(std::fabs(window.ConvolveClamped(gauss, x, low, high)));
        }
#pragma omp parallel for schedule(static)
        for (int j = 0; j < rows + 2; ++j) {
            // Row j + 1 of five and row j of three both stand for source row top - 1 + j.
            CFilterWindow window(five.get(), 1, 0, j + 1, 0, 2);
            float* out = three->GetImageAdr(0, j, 0, 0, nullptr);
            for (int x = c3a; x <= c3b; ++x) {
                // The absolute value lets dips count like peaks. Responses below the limit become
                // 0, and the others keep their full value rather than the excess over the limit.
                const double v = std::fabs(window.Convolve(laplacian, x));
                out[x] = v < limit ? 0.0f : static_cast<float>(v);
            }
        }
        ForEachRow(top, bottom, [&](int y) {
            // Source row top is row 1 of three, which leaves row 0 as its upper neighbour.
            CFilterWindow window(three.get(), 1, 0, y - top + 1, 0, 2);
            const float* src = source->GetImageAdr(0, y, p, 1, nullptr);
            float* out = GetImageAdr(0, y, p, 0, nullptr);
            for (int x = left; x < right; ++x) out[x] = static_cast<float>(src[x] + gain * window.Convolve(g1, x));
        });
    }
    ShowProgressEnd(static_cast<const char*>(nullptr));
}

// A pixel with a mark on it or within the disc around it is copied. Any other pixel becomes the
// Gaussian mean of the unmarked samples near it, so bright edges do not bleed into the smoothed
// background.
void CImgFilterSpecial::NebularSmootherFilter(double sigma, double threshold, double radius, const CVelImage* source,
                                              const CRect* rect, int final)
{
    if (!SameSize(*this, source)) return;
    // d is both the half width of the Gaussian and the number of extra scratch rows above and
    // below: sigma 2.5 gives d = 3 and a 7 by 7 window.
    const int d = static_cast<int>(sigma) + 1;
    CFilterKernel gauss, laplacian(1, kLaplacianTable, 9), mask;
    gauss.MakeGaussian(d, sigma);
    const int e = DiscHalf(radius);
    mask.MakeDiscMask(e, radius);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const int rows = std::max(bottom - top, 0);
    const int width = GetWidth(), height = GetHeight();
    // Row j of the scratch stands for source row top - d + j: the mark where the edge response reaches the
    // threshold, else the sample.
    auto scratch = MakeScratch(width, rows + 2 * d);
    if (!scratch || rows == 0 || right <= left) return;
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_NEBULA_SMOOTH, rows * planes);
    // The Gaussian reaches d columns past the rectangle, so these are filled too; cb is exclusive.
    const int ca = std::max(0, left - d), cb = std::min(width, right + d);
    const int side = 2 * d + 1;
    for (int p = 0; p < planes; ++p) {
        const double limit = source->GetLevelRange(p) * threshold * 1.003921568627451;
#pragma omp parallel for schedule(static)
        for (int j = 0; j < rows + 2 * d; ++j) {
            CFilterWindow window(source, 1, 0, top - d + j, p, 2);
            const float* centre = window.Row(1);
            float* out = scratch->GetImageAdr(0, j, 0, 0, nullptr);
            for (int x = ca; x < cb; ++x) out[x] = std::fabs(window.Convolve(laplacian, x)) >= limit ? kMark : centre[x];
        }
        ForEachRow(top, bottom, [&](int y) {
            const int base = y - top;  // scratch row of source row y - d
            const float* src = source->GetImageAdr(0, y, p, 1, nullptr);
            float* out = GetImageAdr(0, y, p, 0, nullptr);
            // r counts scratch rows from base, and r = d is row y itself. The disc's rows d - e to
            // d + e are cut to the 2 d + 1 rows around y: d = 3 and e = 1 search rows 2 to 4.
            const int r0 = std::max(0, d - e), r1 = std::min({d + e, height - 1, 2 * d});
            for (int x = left; x < right; ++x) {
                const float c = src[x];
                // Testing the pixel itself first saves the disc search when it is marked. Further
                // down, the break leaves only the column loop, and the !marked condition then ends
                // the row loop.
                bool marked = scratch->GetImageAdr(0, base + d, 0, 1, nullptr)[x] == kMark;
                for (int r = r0; r <= r1 && !marked; ++r) {
                    const float* row = scratch->GetImageAdr(0, base + r, 0, 1, nullptr);
                    for (int col = std::max(0, x - e); col <= std::min(x + e, width - 1); ++col)
                        if (mask.Coef(col - x, r - d) == 1.0f && row[col] == kMark) {
                            marked = true;
                            break;
                        }
                }
                if (marked) {
                    out[x] = c;
                    continue;
                }
                double sum = 0.0, weight = 0.0;
                for (int r = 0; r < side; ++r) {
                    const float* row = scratch->GetImageAdr(0, base + r, 0, 1, nullptr);
                    for (int dx = -d; dx <= d; ++dx) {
                        // Columns past the border repeat the edge column, so x = 0 with dx = -2
                        // reads column 0. Rows need no clamp because the scratch has d spare rows
                        // at either end.
                        const float v = row[std::clamp(x + dx, 0, width - 1)];
                        // A mark must not enter the sum, since FLT_MAX would swamp the real
                        // samples.
                        if (v == kMark) continue;
                        const double g = gauss.Coef(dx, r - d);
                        sum += g * v;
                        weight += g;
                    }
                }
                // Dividing by the weight actually used keeps the brightness when marked samples
                // drop out: 10 and 20 with weights 0.3 and 0.1 give 5 / 0.4 = 12.5.
                out[x] = weight != 0.0 ? static_cast<float>(sum / weight) : c;
            }
        });
    }
    ShowProgressEnd(static_cast<const char*>(nullptr));
}

// On a 0 to 255 scale each sample w becomes w / (e + b) * k, where b is the blurred mask and k the
// source average plus e. Where b equals the average the sample is unchanged; brighter surroundings
// are compressed and darker ones lifted. With e = 20 and average 60, k is 80: w = 100 with b = 140
// gives 50, and w = 10 with b = 12 gives 25.
void CImgFilterSpecial::DigitalDvlp(double level, double edge, const CVelImage* source, const int* planeMap,
                                   const CRect* rect, int final)
{
    if (!SameSize(*this, source) || !planeMap) return;
    const double m0 = GetLevelMin(0), r0 = GetLevelRange(0);
    const double e = (level - m0) / r0 * 255.0;
    const double k = (source->GetAvrGrayRaw(0) - m0) / r0 * 255.0 + e;
    CFilterKernel mask;
    mask.MakeDisc(1, 1.0, edge);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    // Without three destination planes only plane 0 is blurred, and it then serves as the mask
    // whatever planeMap says.
    const int blurPlanes = GetPlanes() == 3 ? std::min(3, source->GetPlanes()) : 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_DIGITAL_DEVELOPMENT, planes, [](int) {},
        [&](int p, int y, int left, int right, float* out) {
            const int n = right - left;
            std::vector<double> blur[3];
            for (int j = 0; j < blurPlanes; ++j) {
                CFilterWindow window(source, 1, 0, y, j, 2);
                blur[j].resize(n);
                window.ConvolveRow(mask, left, right, blur[j].data());
                for (double& b : blur[j]) b = (b - source->GetLevelMin(j)) / source->GetLevelRange(j) * 255.0;
            }
            const float* src = source->GetImageAdr(left, y, p, 1, nullptr);
            const double sm = source->GetLevelMin(p), sr = source->GetLevelRange(p);
            const double dm = GetLevelMin(p), dr = GetLevelRange(p);
            // Planes mapped to the same mask share one factor k / (e + b) at a pixel, which keeps
            // the ratios between them.
            const int j = std::clamp(planeMap[p], 0, 3);
            for (int i = 0; i < n; ++i) {
                const double w = (src[i] - sm) / sr * 255.0;
                if (w > 0.0) {
                    double b;
                    if (j <= 2)
                        b = blur[std::min(j, blurPlanes - 1)][i];
                    else if (blurPlanes == 3)
                        b = (blur[0][i] + blur[1][i] + blur[2][i]) / 3.0;
                    else
                        b = blur[0][i];
                    out[i] = static_cast<float>(dm + w / (e + b) * k * dr * 0.00392156862745098);
                } else {
                    // Samples at or below the black level skip the division and are only carried
                    // from the source's level range to the destination's; the last factor is 1/255
                    // and undoes the scaling of w.
                    out[i] = static_cast<float>(dm + dr * w * 0.00392156862745098);
                }
            }
        });
}
