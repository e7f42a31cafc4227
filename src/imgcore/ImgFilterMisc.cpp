/*
 * Computes rank, noise-cut, custom-kernel, background-smoothing and contour filters from a source
 * image into this one. Rank, noise cut and custom build one mask or kernel for all planes and let
 * RunWindowFilter drive the rows. Background smoothing and contour derive a pixel's result from
 * several planes together, so they check sizes, normalise the rectangle and open and close the
 * progress display themselves. The noise cut first finds a row of medians by one of three routes,
 * chosen by mask shape and size, then compares the source row with it. Scratch memory is kept per
 * thread and reused from row to row.
 */
#include "ImgFilterMisc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FilterRun.h"

namespace {

constexpr UINT IDS_BKG_SMOOTH = 6123;
constexpr UINT IDS_NOISE_CUT = 6164;
constexpr UINT IDS_CONTOUR = 6171;
constexpr UINT IDS_CUSTOM = 6175;
constexpr UINT IDS_MINMAX_FILTER = 6153;

// The noise cut's rank selection works on order keys: a bijection from float bits onto signed integers
// that keeps the float order (and puts -0 just below +0), so the k-th smallest key gives back exactly the
// sample a sort of the floats in that order would pick. Flipping the magnitude bits of negative samples
// is its own inverse.
inline int32_t SampleKey(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // For a negative sample the shift yields all ones, so the mask flips the 31 magnitude bits and
    // leaves the sign; for a positive one it yields 0 and nothing changes. So -0 (0x80000000)
    // becomes -1, while +0 stays 0.
    return bits ^ ((bits >> 31) & 0x7fffffff);
}

inline float KeySample(int32_t key)
{
    const int32_t bits = key ^ ((key >> 31) & 0x7fffffff);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The keys of columns first..first + count - 1 of one source row, columns clamped into the image.
void KeyRow(const float* row, int width, int first, int count, int32_t* keys)
{
    int i = 0;
    for (; i < count && first + i < 0; ++i) keys[i] = SampleKey(row[0]);
    // Splitting the run in three keeps the clamping out of the middle loop, which can then be
    // vectorised. With width 10, first 8 and count 5, inside is 2: two keys come from columns 8
    // and 9, and the other three repeat column 9.
    const int inside = std::min(count, width - first);
#pragma omp simd
    for (int j = i; j < inside; ++j) keys[j] = SampleKey(row[first + j]);
    // When the run starts beyond the right edge, inside is negative; the maximum keeps i from
    // going below 0 and the last loop fills the whole run.
    i = std::max(i, inside);
    for (; i < count; ++i) keys[i] = SampleKey(row[width - 1]);
}

// Scratch storage that grows but does not shrink. Old contents stay in place, so a user must write
// a key before reading it, and a later Get that has to grow invalidates the earlier pointer.
struct KeyBuffers {
    std::vector<int32_t> keys;
    int32_t* Get(size_t size)
    {
        if (keys.size() < size) keys.resize(size);
        return keys.data();
    }
};

// One buffer per thread, so rows running in parallel do not overwrite each other. Two Get calls on
// the same thread return the same memory, which is why each row function asks once and divides the
// block itself.
KeyBuffers& RowBuffers()
{
    thread_local KeyBuffers buffers;
    return buffers;
}

// Median (rank 2) of the five-point cross for columns left..right - 1 of row y: rows mirrored, columns
// clamped. A min/max network on the keys, branch-free along the row.
void CrossMedianRow(const CVelImage& image, int plane, int y, int left, int right, float* median)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int count = right - left;
    // Two rows of count keys plus the middle row, which needs one more column on each side for the
    // left and right neighbours.
    int32_t* buf = RowBuffers().Get(static_cast<size_t>(count) * 3 + 2);
    int32_t* up = buf;
    int32_t* down = up + count;
    int32_t* mid = down + count;  // columns left - 1 .. right
    KeyRow(image.GetRowAdr(FilterMirror(y - 1, height), plane), width, left, count, up);
    KeyRow(image.GetRowAdr(FilterMirror(y + 1, height), plane), width, left, count, down);
    KeyRow(image.GetRowAdr(FilterMirror(y, height), plane), width, left - 1, count + 2, mid);
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        // Up, left, centre, right, down. With 1, 9, 4, 7, 3: f = max(1, 3) = 3, g = min(9, 7) = 7,
        // and the median of 4, 3 and 7 is 4, as in the sorted 1, 3, 4, 7, 9. f can exceed g, so
        // the last step must not assume their order.
        const int32_t a = up[i], b = mid[i], c = mid[i + 1], d = mid[i + 2], e = down[i];
        // The lowest of the four outer keys cannot be the median, nor can the highest: what is left is
        // the median of three.
        const int32_t f = std::max(std::min(a, b), std::min(d, e));
        const int32_t g = std::min(std::max(a, b), std::max(d, e));
        const int32_t m = std::max(std::min(c, f), std::min(std::max(c, f), g));
        median[i] = KeySample(m);
    }
}

struct MaskTap {
    int dx;
    int dy;
};

// Size of the stack array in TapRankRow, which does not check it; the caller must send larger
// masks another way, as NoiseCut does.
constexpr int kMaxDirectTaps = 64;

// The value of the given rank among the mask's taps for columns left..right - 1 of row y (rows mirrored,
// columns clamped), by selection on keys read from rows keyed once per output row.
void TapRankRow(const CVelImage& image, int plane, const std::vector<MaskTap>& taps, int h, int y, int left,
                int right, int rank, float* out)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int count = right - left;
    // Each keyed row starts h columns before left and ends h columns after the last output column,
    // so all horizontal taps stay inside it without a clamp in the inner loop.
    const int span = count + 2 * h;
    const int side = 2 * h + 1;
    int32_t* keys = RowBuffers().Get(static_cast<size_t>(span) * side);
    std::vector<char> used(static_cast<size_t>(side), 0);
    // Rows without a tap are not keyed and hold leftovers from earlier calls. That is harmless
    // because the offsets are built from the same taps and cannot point into them.
    for (const MaskTap& t : taps) used[t.dy + h] = 1;
    for (int r = 0; r < side; ++r)
        if (used[r])
            KeyRow(image.GetRowAdr(FilterMirror(y - h + r, height), plane), width, left - h, span,
                   keys + static_cast<size_t>(r) * span);
    std::vector<int> offsets(taps.size());
    // Turns a tap into a distance from the key block's start for output column 0. With h = 2 and
    // count = 100, span is 104 and the tap dx = -1, dy = 1 gives 3 x 104 - 1 + 2 = 313: row 3,
    // index 1, which is column left - 1.
    for (size_t t = 0; t < taps.size(); ++t) offsets[t] = (taps[t].dy + h) * span + taps[t].dx + h;
    const int n = static_cast<int>(taps.size());
    int32_t picked[kMaxDirectTaps];
    for (int i = 0; i < count; ++i) {
        const int32_t* at = keys + i;
        // nth_element reorders its input, so it works on a copy; the keyed rows are needed again
        // for the next columns.
        for (int t = 0; t < n; ++t) picked[t] = at[offsets[t]];
        std::nth_element(picked, picked + rank, picked + n);
        out[i] = KeySample(picked[rank]);
    }
}

// Writes the median where the sample is a cool or hot outlier against it, the sample itself elsewhere.
// Branch-free: whether the median lies above or below the sample is a coin toss on noisy data.
void CutRow(const float* c, const float* median, int count, int cool, double coolThreshold, int hot,
            double hotThreshold, float* out)
{
    const bool useCool = cool != 0, useHot = hot != 0;
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float cf = c[i], mf = median[i];
        const double cv = cf, d = mf;
        // The deviation is relative to the sample, not to the median: sample 80 under median 100
        // gives 0.25, sample 125 over median 100 gives 0.2. A sample of 0 under a positive median
        // gives infinity and passes any finite cool threshold; 0 against 0 gives NaN, fails the
        // comparisons and keeps the sample.
        const double r = std::fabs(d / cv - 1.0);
        const bool replace = (useCool & (d > cv) & (r > coolThreshold)) | (useHot & (d < cv) & (r > hotThreshold));
        out[i] = replace ? mf : cf;
    }
}

}  // namespace

#define FILTER_ROWS [this](int a, int b, const std::function<void(int)>& fn) { return ForEachRow(a, b, fn); }

// Number of samples in the mask that MinMaxFilter builds for the same size; a rank, counted from
// 0, has to lie below it.
int CImgFilterMisc::GetMinMaxFilterNmax(double size)
{
    CFilterKernel mask;
    return mask.MakeDiscMask(DiscHalf(size), size);
}

void CImgFilterMisc::MinMaxFilter(double size, int rank, const CVelImage* source, const CRect* rect, int final)
{
    CFilterKernel mask;
    mask.MakeDiscMask(DiscHalf(size), size);
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_MINMAX_FILTER, GetPlanes(), [](int) {},
        [&](int p, int y, int left, int right, float* out) {
            FilterRankQuery query;
            // The query keeps a pointer to the parameter, which stays alive until RunWindowFilter
            // returns.
            query.ranks = &rank;
            query.count = 1;
            float* outs[1] = {out};
            FilterRankRow(*source, p, mask, y, left, right, query, false, outs);
        });
}

void CImgFilterMisc::NoiseCut(double size, int cool, double coolThreshold, int hot, double hotThreshold,
                              const CVelImage* source, const CRect* rect, int final)
{
    CFilterKernel mask;
    const int n = mask.MakeDiscMask(DiscHalf(size), size);
    // Middle index of the sorted samples, for instance 2 of 5 or 10 of 21; an even count takes the
    // upper of the two middle ones.
    const int rank = n / 2;
    const int h = mask.GetHalf();
    std::vector<MaskTap> taps;
    for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx)
            if (mask.Coef(dx, dy) == 1.0f) taps.push_back({dx, dy});
    // CrossMedianRow has its five positions and rank 2 built in, so the mask is checked tap by tap
    // before that route is taken; 5 / 2 gives the same rank.
    const bool cross = h == 1 && n == 5 && mask.Coef(0, -1) == 1.0f && mask.Coef(-1, 0) == 1.0f &&
                       mask.Coef(1, 0) == 1.0f && mask.Coef(0, 1) == 1.0f;
    const bool direct = n <= kMaxDirectTaps;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_NOISE_CUT, GetPlanes(), [](int) {},
        [&](int p, int y, int left, int right, float* out) {
            const int count = right - left;
            // Kept per thread to avoid an allocation for each row. It may be longer than this row,
            // so count, not its size, tells how many entries are valid.
            thread_local std::vector<float> median;
            if (static_cast<int>(median.size()) < count) median.resize(static_cast<size_t>(count));
            if (cross)
                CrossMedianRow(*source, p, y, left, right, median.data());
            else if (direct)
                TapRankRow(*source, p, taps, h, y, left, right, rank, median.data());
            else {
                FilterRankQuery query;
                query.ranks = &rank;
                query.count = 1;
                float* outs[1] = {median.data()};
                FilterRankRow(*source, p, mask, y, left, right, query, false, outs);
            }
            CutRow(source->GetImageAdr(left, y, p, 1, nullptr), median.data(), count, cool, coolThreshold, hot,
                   hotThreshold, out);
        });
}

void CImgFilterMisc::Custom(int half, const double* coefficients, const CVelImage* source, const CRect* rect,
                            int final)
{
    if (half < 0 || !coefficients) return;
    CFilterKernel kernel;
    // The caller supplies a full square of coefficients: half 1 needs 9 of them, half 2 needs 25.
    kernel.FromDoubles(half, coefficients, (2 * half + 1) * (2 * half + 1));
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_CUSTOM, GetPlanes(), [](int) {},
        [&](int p, int y, int left, int right, float* out) {
            CFilterWindow window(source, half, 0, y, p, 2);
            std::vector<double> v(right - left);
            window.ConvolveRow(kernel, left, right, v.data());
            for (int i = 0; i < right - left; ++i) out[i] = static_cast<float>(v[i]);
        });
}

void CImgFilterMisc::BkgSmooth(double level, int half, double strength, const CVelImage* source, const CRect* rect,
                               int final)
{
    // Leaves before the progress display is opened, so an early return needs no matching end call.
    if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight())
        return;
    half = std::max(half, 0);
    CFilterKernel kernel;
    // A ring weight of 1 equals that of the centre, which makes this the plain mean over the disc.
    kernel.MakeDisc(half, half, 1.0);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    ShowProgressInit(final, IDS_BKG_SMOOTH, std::max(bottom - top, 0));
    const int n = std::max(right - left, 0);
    if (GetDimension() < 3) {
        // Width of the transition below level, 5 % of the source range, in raw sample units.
        const double e = 0.05 * source->GetLevelRange(0);
        ForEachRow(top, bottom, [&](int y) {
            if (n == 0) return;
            CFilterWindow window(source, half, 0, y, 0, 2);
            std::vector<double> mean(n);
            window.ConvolveRow(kernel, left, right, mean.data());
            const float* src = source->GetImageAdr(left, y, 0, 1, nullptr);
            float* out = GetImageAdr(left, y, 0, 0, nullptr);
            for (int i = 0; i < n; ++i) {
                const double o = src[i];
                if (o > level) {
                    out[i] = src[i];
                    continue;
                }
                // Full strength up to level - e, then a linear fall to 0 at level, so no step
                // shows where smoothing stops. With level 1000 and e 200, a sample of 900 gets
                // half the strength. A strength above 1 is capped after the ramp, which moves the
                // start of the fall closer to level.
                double u = o <= level - e ? strength : (1.0 - (o - (level - e)) / e) * strength;
                if (u > 1.0) u = 1.0;
                out[i] = static_cast<float>(u * mean[i] + (1.0 - u) * o);
            }
        });
    } else {
        // The colour branch compares on a 0 to 255 brightness scale, so the raw level is converted
        // once: level 1000 with minimum 0 and range 4000 becomes 63.75.
        const double f = (level - GetLevelMin(0)) / GetLevelRange(0) * 255.0;
        const int srcPlanes = source->GetPlanes();
        const bool srcColour = source->IsColor() != 0;
        ForEachRow(top, bottom, [&](int y) {
            if (n == 0) return;
            std::vector<double> mean[3];
            const float* src[3];
            for (int k = 0; k < 3; ++k) {
                // A source with fewer than three planes repeats its last one, so a single grey
                // plane feeds all three outputs.
                const int sp = std::min(k, srcPlanes - 1);
                CFilterWindow window(source, half, 0, y, sp, 2);
                mean[k].resize(n);
                window.ConvolveRow(kernel, left, right, mean[k].data());
                src[k] = source->GetImageAdr(left, y, sp, 1, nullptr);
            }
            float* out[3];
            for (int k = 0; k < 3; ++k) out[k] = GetImageAdr(left, y, k, 0, nullptr);
            for (int i = 0; i < n; ++i) {
                double bright;
                if (srcColour)
                    bright = 0.299 * source->To256(static_cast<double>(src[0][i]), 0) +
                             0.587 * source->To256(static_cast<double>(src[1][i]), 1) +
                             0.114 * source->To256(static_cast<double>(src[2][i]), 2);
                else
                    bright = source->To256(static_cast<double>(src[0][i]), 0);
                if (bright > f) {
                    for (int k = 0; k < 3; ++k) out[k][i] = src[k][i];
                    continue;
                }
                // Same ramp as in the grey branch, 16 brightness steps wide (0.0625 is 1/16): with
                // f = 80, a brightness of 72 gets half the strength. All three planes use this one
                // u, so they are blended to the same degree.
                double u = bright <= f - 16.0 ? strength : (1.0 - (bright - (f - 16.0)) * 0.0625) * strength;
                if (u > 1.0) u = 1.0;
                for (int k = 0; k < 3; ++k) out[k][i] = static_cast<float>(u * mean[k][i] + (1.0 - u) * src[k][i]);
            }
        });
    }
    ShowProgressEnd(static_cast<const char*>(nullptr));
}

void CImgFilterMisc::ContourFilter(int steps, int outOfLevel, const CVelImage* source, const CRect* rect, int final)
{
    if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight())
        return;
    const int levels = std::max(steps, 2);
    // Maps brightness 0 to 255 onto 0 to levels; the constant is 1/255. With 10 steps, a
    // brightness of 128 becomes 5.02 and falls into level 5.
    const float scale = static_cast<float>(levels * 0.003921569);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const int planes = GetPlanes();
    ShowProgressInit(final, IDS_CONTOUR, std::max(bottom - top, 0));
    const bool colour = source->IsColor() != 0;
    auto level = [&](int col, int row) {
        float v = colour ? source->GetPixelBright256f(col, row) : source->GetPixelGray256f(col, row, 0);
        v *= scale;
        // Without this clamp, brightness outside 0 to 255 forms further levels and so draws
        // contours of its own.
        if (!outOfLevel) v = std::clamp(v, 0.0f, static_cast<float>(levels));
        return static_cast<int>(v);
    };
    // Each pixel also reads the column before it and the row above, so the source must not share
    // its samples with this image; otherwise finished output would be read back as input.
    ForEachRow(top, bottom, [&](int y) {
        int rowsAt[4];
        // Four positions a third of a pixel apart, from y - 0.67 to y + 0.33, so no row below y is
        // read. In row 0 the negative positions truncate towards zero and give row 0 again, so
        // nothing above the image is read either. Columns work the same way.
        double py = y - 0.666666;
        for (int j = 0; j < 4; ++j, py += 0.333333) rowsAt[j] = static_cast<int>(py);
        for (int x = left; x < right; ++x) {
            int colsAt[4];
            double px = x - 0.666666;
            for (int i = 0; i < 4; ++i, px += 0.333333) colsAt[i] = static_cast<int>(px);
            int g[4][4];
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) g[j][i] = level(colsAt[i], rowsAt[j]);
            int score = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const int tl = g[j][i], tr = g[j][i + 1], bl = g[j + 1][i], br = g[j + 1][i + 1];
                    // Each of the nine cells compares its top and bottom pairs and both diagonals.
                    // If only the row above lies in another level, three cells cross the boundary
                    // and only their diagonals differ: 6 x 255 = 1530, and a ninth of that is s =
                    // 170, two thirds of the level range.
                    score += 255 * ((tl != tr) + (bl != br) + (tr != bl) + (tl != br));
                }
            const float s = static_cast<float>(score) * 0.11111111f;
            if (!colour && planes == 1) {
                SetPixelGrayRaw(x, y, static_cast<float>(GetLevelMin(0) + GetLevelRange(0) * s * 0.00392156862745098), 0);
            } else {
                // Every plane receives the same share of its own level range.
                for (int p = 0; p < planes; ++p)
                    SetPixelGrayRaw(x, y,
                                    static_cast<float>(GetLevelMin(p) + GetLevelRange(p) * s * 0.00392156862745098), p);
            }
        }
    });
    ShowProgressEnd(static_cast<const char*>(nullptr));
}
