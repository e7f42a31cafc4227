/*
 * Neighbourhood filters over a source image of the same size: weighted mean, median, rank,
 * Laplacian and unsharp mask. A shape type picks a cross of 5, a square of 9 or a 5 x 5 without
 * corners. The per-pixel methods get an array of row pointers already standing at column x, and
 * Gather collects the samples from it. RunFilter drives such a method over a rectangle, while the
 * square median and the rank filters have faster row-wise paths giving the same values. MakeWork
 * builds copies with a filled border instead.
 */
#include "ImgFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "FilterWindow.h"
#include "ImgStrings.h"

namespace {

constexpr UINT IDS_MEDIAN = 6120;
constexpr UINT IDS_UNSHARP = 6122;
constexpr UINT IDS_DD_PREPARE = 6125;
constexpr UINT IDS_FILTER_PREPARE = 6126;
constexpr UINT IDS_LAPLACIAN = 6143;
constexpr UINT IDS_MINMAX = 6153;
constexpr UINT IDS_PREPARING = 6169;

// Column offset of neighbour d (-2..2) at column x: past an edge the neighbour on the other side is read.
inline int ColumnOffset(int d, int x, int width)
{
    // The offset is turned round at an edge: at column 0 neighbour -1 becomes +1, and at column 1
    // neighbour -2 becomes +2 and reads column 3. In an image one column wide the final clamp
    // brings the offset to 0, the pixel itself.
    int off = d;
    if (d == -1 && x < 1) off = 1;
    if (d == 1 && x >= width - 1) off = -1;
    if (d == -2 && x < 2) off = 2;
    if (d == 2 && x >= width - 2) off = -2;
    // Images narrower than the shape: stay inside the row.
    return std::clamp(x + off, 0, std::max(width - 1, 0)) - x;
}

// min and max by value (as std::min and std::max choose), so that loops of them become vector code.
inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }

// The 3 x 3 median of columns left .. right - 1 of one row. above, centre and below are the three source
// rows from column 0; columns past the image's edges are read as by Gather (the neighbour on the other
// side). Each column's three samples are sorted once and serve three outputs; the median of nine is then
// the median of (largest of the lows, median of the middles, smallest of the highs). Only min and max are
// used, so the value is one of the nine samples. The loops run over whole segments of fixed length, which
// the compiler turns into vector code; the last segment of a row computes a few values that are not kept.
void Median3x3Row(const float* above, const float* centre, const float* below, int width, int left, int right,
                  float* out)
{
    constexpr int kSegment = 256;
    constexpr int kSlots = kSegment + 8;  // columns x0 - 1 .. x0 + kSegment, rounded up to whole vectors
    float lo[kSlots], mid[kSlots], hi[kSlots], a[kSlots], b[kSlots], d[kSlots], result[kSegment];
    for (int x0 = left; x0 < right; x0 += kSegment) {
        // A whole segment is computed each time, but only n results belong to the requested range
        // and are copied out.
        const int n = std::min(kSegment, right - x0);
        // Slot j holds column x0 - 1 + j; slots past the image hold the mirrored neighbour, slots past
        // the segment any column of the row.
        if (x0 >= 1 && x0 - 1 + kSlots <= width) {
            // The plain copy needs all kSlots columns to exist in the row; near either edge the
            // slots are filled singly so that missing columns can be replaced.
            std::memcpy(a, above + x0 - 1, sizeof(a));
            std::memcpy(b, centre + x0 - 1, sizeof(b));
            std::memcpy(d, below + x0 - 1, sizeof(d));
        } else {
            for (int j = 0; j < kSlots; ++j) {
                int c = x0 - 1 + j;
                if (c < 0) c = std::min(1, width - 1);
                if (c >= width) c = std::max(width - 2, 0);
                a[j] = above[c], b[j] = centre[c], d[j] = below[c];
            }
        }
        // Sorts the three samples of a column without branches: 5, 2, 3 gives s0 = 2, s1 = 5, t =
        // 3, and so low 2, middle 3, high 5.
        for (int j = 0; j < kSlots; ++j) {
            const float s0 = Min(a[j], b[j]), s1 = Max(a[j], b[j]);
            const float t = Min(s1, d[j]);
            hi[j] = Max(s1, d[j]);
            lo[j] = Min(s0, t);
            mid[j] = Max(s0, t);
        }
        // Output j is centred on slot j + 1. Columns (1, 4, 9), (2, 5, 6) and (3, 7, 8) give l =
        // 3, m = 5 and h = 6, whose median 5 is also the median of the nine.
        for (int j = 0; j < kSegment; ++j) {
            const float l = Max(Max(lo[j], lo[j + 1]), lo[j + 2]);
            const float h = Min(Min(hi[j], hi[j + 1]), hi[j + 2]);
            const float m = Max(Min(mid[j], mid[j + 1]), Min(Max(mid[j], mid[j + 1]), mid[j + 2]));
            result[j] = Max(Min(l, m), Min(Max(l, m), h));
        }
        std::memcpy(out, result, sizeof(float) * n);
        out += n;
    }
}

}  // namespace

// Rows above and below the centre that a shape needs. Unknown types give 0, so that a single row
// pointer is set up, the only one the fallback branches for those types read.
int CImgFilter::GetMeanR(int type)
{
    return type == 0 || type == 1 ? 1 : (type == 2 ? 2 : 0);
}

// Writes the shape's samples row by row and returns their number: 5, 9 or 21, or 1 for an unknown
// type. The order is relied on elsewhere, since GetMeanRaw finds the centre by its index. out
// needs room for 21 values, and the row pointers must already stand at column x.
int CImgFilter::Gather(const float* const* rows, int x, int type, float* out) const
{
    const int width = GetWidth();
    const int l1 = ColumnOffset(-1, x, width), r1 = ColumnOffset(1, x, width);
    int n = 0;
    switch (type) {
    case 0:
        out[n++] = rows[0][0];
        out[n++] = rows[1][l1];
        out[n++] = rows[1][0];
        out[n++] = rows[1][r1];
        out[n++] = rows[2][0];
        break;
    case 1:
        for (int i = 0; i < 3; ++i) {
            out[n++] = rows[i][l1];
            out[n++] = rows[i][0];
            out[n++] = rows[i][r1];
        }
        break;
    case 2: {
        const int off[5] = {ColumnOffset(-2, x, width), l1, 0, r1, ColumnOffset(2, x, width)};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                if ((i == 0 || i == 4) && (j == 0 || j == 4)) continue;
                out[n++] = rows[i][off[j]];
            }
        break;
    }
    default:
        out[n++] = rows[0][0];
        break;
    }
    return n;
}

float CImgFilter::GetMeanRaw(const float* const* rows, int x, int type, double weight, double* plain) const
{
    if (type < 0 || type > 2) return rows[0][0];
    float s[21];
    const int n = Gather(rows, x, type, s);
    // Position of the centre in Gather's order: the middle one of 5, 9 or 21 samples.
    const int centreIndex = type == 0 ? 2 : (type == 1 ? 4 : 10);
    const double c = s[centreIndex];
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        if (i != centreIndex) sum += s[i];
    // For an unknown type the method has returned earlier and plain is left untouched, so a caller
    // who reads it has to set it first.
    if (plain) {
        static const double inverse[3] = {0.2, 0.1111111111111111, 0.047619047619047616};
        *plain = (c + sum) * inverse[type];
    }
    // The centre counts 1 and each neighbour counts weight. For a cross with centre 10, four
    // neighbours of 20 and weight 0.5 this is (10 + 40) / 3 = 16.67, while the plain mean is 18.
    // Weight 0 returns the centre.
    return static_cast<float>((c + weight * sum) / (1.0 + (n - 1) * weight));
}

float CImgFilter::GetMeanRaw(int x, int y, int type, double weight, int plane) const
{
    const float* rows[5];
    SetFilterAdr(x, y, plane, GetMeanR(type), rows, 0);
    return GetMeanRaw(rows, x, type, weight, nullptr);
}

float CImgFilter::GetMedianRaw(const float* const* rows, int x, int type) const
{
    if (type < 0 || type > 2) return rows[0][0];
    float s[21];
    const int n = Gather(rows, x, type, s);
    // The sample counts are odd, so n / 2 is the exact middle; a partial ordering is enough to
    // place that one sample.
    std::nth_element(s, s + n / 2, s + n);
    return s[n / 2];
}

float CImgFilter::GetMedianRaw(int x, int y, int type, int plane) const
{
    const float* rows[5];
    SetFilterAdr(x, y, plane, GetMeanR(type), rows, 0);
    return GetMedianRaw(rows, x, type);
}

float CImgFilter::GetMinMaxRaw(const float* const* rows, int x, int type, int rank) const
{
    if (type < 0 || type > 2) return rows[0][0];
    float s[21];
    const int n = Gather(rows, x, type, s);
    // Rank 0 is the minimum and n - 1 the maximum; anything larger is cut to the maximum, whatever
    // the shape.
    rank = std::clamp(rank, 0, n - 1);
    std::nth_element(s, s + rank, s + n);
    return s[rank];
}

float CImgFilter::GetLaplacianRaw(const float* const* rows, int x, int type, int plane) const
{
    const int width = GetWidth();
    const int l = ColumnOffset(-1, x, width), r = ColumnOffset(1, x, width);
    const double c = rows[1][0];
    double v;
    // Each kernel's coefficients sum to 0, so a flat area yields the level minimum. The magnitude
    // is added to that minimum, which makes rising and falling edges equally bright: a cross with
    // centre 12 and neighbours of 10 gives 48 - 40 = 8 above it.
    switch (type) {
    case 0:
        v = 4.0 * c - (rows[1][l] + rows[1][r] + rows[0][0] + rows[2][0]);
        break;
    case 1:
        v = 8.0 * c - (rows[0][l] + rows[0][0] + rows[0][r] + rows[1][l] + rows[1][r] + rows[2][l] + rows[2][0] +
                       rows[2][r]);
        break;
    case 2:
        v = 4.0 * c - 2.0 * (rows[1][l] + rows[1][r] + rows[0][0] + rows[2][0]) +
            (rows[0][l] + rows[0][r] + rows[2][l] + rows[2][r]);
        break;
    default:
        return static_cast<float>(GetLevelMin(plane) + std::fabs(static_cast<double>(rows[0][0])));
    }
    return static_cast<float>(GetLevelMin(plane) + std::fabs(v));
}

float CImgFilter::GetMeanGray(const float* const* rows, int x, int type, double weight, double* plain,
                              int plane) const
{
    // The Gray variants return the distance above the plane's level minimum.
    return static_cast<float>(GetMeanRaw(rows, x, type, weight, plain) - GetLevelMin(plane));
}

float CImgFilter::GetMedianGray(const float* const* rows, int x, int type, int plane) const
{
    return static_cast<float>(GetMedianRaw(rows, x, type) - GetLevelMin(plane));
}

float CImgFilter::GetLaplacianGray(const float* const* rows, int x, int type, int plane) const
{
    return static_cast<float>(GetLaplacianRaw(rows, x, type, plane) - GetLevelMin(plane));
}

float CImgFilter::GetMean256f(const float* const* rows, int x, int type, double weight, double* plain,
                              int plane) const
{
    // The 256f variants return display units: the level minimum becomes 0 and the maximum 255,
    // without clamping values beyond them.
    return static_cast<float>((GetMeanRaw(rows, x, type, weight, plain) - GetLevelMin(plane)) /
                              GetLevelRange(plane) * 255.0);
}

float CImgFilter::GetMedian256f(const float* const* rows, int x, int type, int plane) const
{
    return static_cast<float>((GetMedianRaw(rows, x, type) - GetLevelMin(plane)) / GetLevelRange(plane) * 255.0);
}

float CImgFilter::GetLaplacian256f(const float* const* rows, int x, int type, int plane) const
{
    return static_cast<float>((GetLaplacianRaw(rows, x, type, plane) - GetLevelMin(plane)) / GetLevelRange(plane) *
                              255.0);
}

float CImgFilter::HighPassRaw(int x, int y, int plane) const
{
    const int w = GetWidth(), h = GetHeight();
    auto at = [&](int cx, int cy) {
        // Coordinates are held at the border here, so an edge pixel is repeated, unlike the column
        // offsets used by Gather. No level minimum is added to the result.
        return static_cast<double>(GetPixelGrayRaw(std::clamp(cx, 0, w - 1), std::clamp(cy, 0, h - 1), plane));
    };
    double sum = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) sum += at(x + dx, y + dy);
    return static_cast<float>(std::fabs(8.0 * at(x, y) - sum));
}

void CImgFilter::CalcRect(int& left, int& top, int& right, int& bottom, const CRect* rect) const
{
    NormalizeRect(rect, left, top, right, bottom);
}

void CImgFilter::CalcShift(int& dx, int& dy, int unused, const CVelImage* image) const
{
    (void)unused;
    if (!image) return;
    // dx and dy are written only when the given image is larger in at least one direction;
    // otherwise they keep the caller's values, so they need to be set beforehand. A 100 x 80 image
    // inside one of 120 x 100 gives 10 and 10.
    if (GetWidth() < image->GetWidth() || GetHeight() < image->GetHeight()) {
        dx = (image->GetWidth() - GetWidth()) / 2;
        dy = (image->GetHeight() - GetHeight()) / 2;
    }
}

void CImgFilter::SetFilterAdr(int x, int y, int plane, int half, const float** rows, int flags) const
{
    (void)flags;
    const int height = GetHeight();
    // Fills 2 * half + 1 pointers, so the array needs 5 entries for the largest shape. Row numbers
    // past the top or bottom are redirected by FilterMirror; columns are left to ColumnOffset when
    // the samples are read.
    for (int i = 0; i <= 2 * half; ++i) rows[i] = GetImageAdr(x, FilterMirror(y - half + i, height), plane, 1, nullptr);
}

template <typename ValueFn>
void CImgFilter::RunFilter(const CVelImage* source, const CRect* rect, int final, UINT textId, int half,
                           int firstPlane, int lastPlane, ValueFn value)
{
    // A source of another size or with fewer planes is refused silently, before progress starts
    // and without writing. Results go straight into this image while neighbouring rows still read
    // the source, so the source has to be a different image.
    if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight() || source->GetPlanes() < GetPlanes())
        return;
    int left, top, right, bottom;
    CalcRect(left, top, right, bottom, rect);
    ShowProgressInit(final, textId, std::max(bottom - top, 0) * GetPlanes());
    const int height = GetHeight();
    for (int p = firstPlane; p < lastPlane; ++p) {
        ForEachRow(top, bottom, [&](int y) {
            if (right <= left) return;
            const float* rows[5];
            // The pointers are local to the row and advance together with x, so value sees
            // rows[i][0] as the sample in its own column.
            for (int i = 0; i <= 2 * half; ++i)
                rows[i] = source->GetImageAdr(left, FilterMirror(y - half + i, height), p, 1, nullptr);
            float* out = GetImageAdr(left, y, p, 0, nullptr);
            for (int x = left; x < right; ++x) {
                *out++ = value(rows, x, p);
                for (int i = 0; i <= 2 * half; ++i) ++rows[i];
            }
        });
    }
    ShowProgressEnd(static_cast<const char*>(nullptr));
}

void CImgFilter::MedianFilter(int type, const CVelImage* source, const CRect* rect, int final)
{
    if (type == 1) {
        // The square: whole rows at a time (the same values as GetMedianRaw).
        if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() != GetWidth() ||
            source->GetHeight() != GetHeight() || source->GetPlanes() < GetPlanes())
            return;
        int left, top, right, bottom;
        CalcRect(left, top, right, bottom, rect);
        ShowProgressInit(final, IDS_MEDIAN, std::max(bottom - top, 0) * GetPlanes());
        const int width = GetWidth(), height = GetHeight();
        for (int p = 0; p < GetPlanes(); ++p) {
            ForEachRow(top, bottom, [&](int y) {
                if (right <= left) return;
                // These pointers start at column 0, not at left, because Median3x3Row works with
                // absolute columns; its output pointer starts at left.
                const float* above = source->GetImageAdr(0, FilterMirror(y - 1, height), p, 1, nullptr);
                const float* centre = source->GetImageAdr(0, FilterMirror(y, height), p, 1, nullptr);
                const float* below = source->GetImageAdr(0, FilterMirror(y + 1, height), p, 1, nullptr);
                Median3x3Row(above, centre, below, width, left, right, GetImageAdr(left, y, p, 0, nullptr));
            });
        }
        ShowProgressEnd(static_cast<const char*>(nullptr));
        return;
    }
    RankFilter(type, -1, source, rect, final, IDS_MEDIAN);
}

void CImgFilter::MinMaxFilter(int type, int rank, const CVelImage* source, const CRect* rect, int final)
{
    // A negative rank means the median inside RankFilter.
    RankFilter(type, rank, source, rect, final, IDS_MINMAX);
}

void CImgFilter::RankFilter(int type, int rank, const CVelImage* source, const CRect* rect, int final, UINT textId)
{
    const bool median = rank < 0;
    auto value = [&](const float* const* rows, int x) {
        return median ? GetMedianRaw(rows, x, type) : GetMinMaxRaw(rows, x, type, rank);
    };
    // Unknown types have no shape to build; the generic runner hands their single row to the
    // fallback, which copies the sample.
    if (type < 0 || type > 2) {
        RunFilter(source, rect, final, textId, GetMeanR(type), 0, GetPlanes(),
                  [&](const float* const* rows, int x, int) { return value(rows, x); });
        return;
    }
    if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight() || source->GetPlanes() < GetPlanes())
        return;
    int left, top, right, bottom;
    CalcRect(left, top, right, bottom, rect);
    ShowProgressInit(final, textId, std::max(bottom - top, 0) * GetPlanes());
    const int width = GetWidth(), height = GetHeight();
    const int half = GetMeanR(type);
    // The shape's positions as (row, column offset), in Gather's order.
    std::vector<std::pair<int, int>> shape;
    for (int i = 0; i <= 2 * half; ++i)
        for (int d = -half; d <= half; ++d) {
            // Type 1 keeps the full square, type 0 the middle row and middle column, and type 2
            // drops the four corners, which leaves 25 - 4 = 21 positions.
            const bool corner = (i == 0 || i == 2 * half) && (d == -half || d == half);
            const bool keep = type == 1 || (type == 0 ? (i == 1 || d == 0) : !corner);
            if (keep) shape.push_back({i, d});
        }
    const int count = static_cast<int>(shape.size());
    // Same middle index and same clamping as in the per-pixel methods, so the column-wise and the
    // scalar results agree.
    const int fixedRank = median ? count / 2 : std::clamp(rank, 0, count - 1);
    // Columns whose whole shape lies inside the row.
    const int first = std::clamp(half, left, std::max(left, right));
    // With width 100, half 2 and a full rectangle the range is columns 2 to 97; a rectangle from
    // 10 to 50 is used whole. The clamps keep the range empty rather than reversed in narrow
    // images.
    const int last = std::clamp(width - half, first, std::max(first, right));
    for (int p = 0; p < GetPlanes(); ++p) {
        ForEachRow(top, bottom, [&](int y) {
            if (right <= left) return;
            const float* starts[5];
            for (int i = 0; i <= 2 * half; ++i) starts[i] = source->GetImageAdr(0, FilterMirror(y - half + i, height), p, 1, nullptr);
            float* out = GetImageAdr(left, y, p, 0, nullptr);
            // Handles one column through Gather, which redirects neighbours past the edges; out
            // begins at left, hence the shifted index.
            auto scalar = [&](int x) {
                const float* rows[5];
                for (int i = 0; i <= 2 * half; ++i) rows[i] = starts[i] + x;
                out[x - left] = value(rows, x);
            };
            RankTap taps[21];
            for (int t = 0; t < count; ++t) taps[t] = {starts[shape[static_cast<size_t>(t)].first], shape[static_cast<size_t>(t)].second};
            thread_local std::vector<int> redo;
            // The list is kept per thread to reuse its memory from row to row; without clearing
            // it, entries of an earlier row would be worked through again.
            redo.clear();
            float* outs[1] = {out};
            // The fixed offsets in taps have no edge handling, so this covers just the inner
            // columns. The loops after it complete the row one pixel at a time: the left edge, the
            // blocks of 8 listed in redo, and the columns from done onwards.
            const int done = RankColumns(taps, count, first, last, &fixedRank, 1, 0.0f, true, outs, left, &redo);
            for (int x = left; x < first; ++x) scalar(x);
            for (const int x0 : redo)
                for (int x = x0; x < x0 + 8; ++x) scalar(x);
            for (int x = done; x < right; ++x) scalar(x);
        });
    }
    ShowProgressEnd(static_cast<const char*>(nullptr));
}

void CImgFilter::LaplacianFilter(int type, const CVelImage* source, const CRect* rect, int final)
{
    RunFilter(source, rect, final, IDS_LAPLACIAN, 1, 0, GetPlanes(),
              [&](const float* const* rows, int x, int) { return GetLaplacianRaw(rows, x, type, 0); });
}

void CImgFilter::UnSharpMask(double amount, int type, double weight, double threshold, const CVelImage* source,
                             const CRect* rect, int final)
{
    // Plane -1 stands for all planes.
    UnSharpMask(amount, type, weight, threshold, source, -1, rect, final);
}

void CImgFilter::UnSharpMask(double amount, int type, double weight, double threshold, const CVelImage* source,
                             int plane, const CRect* rect, int final)
{
    const int first = plane < 0 ? 0 : plane;
    // A plane number beyond the last one gives an empty range, so nothing is written.
    const int last = plane < 0 ? GetPlanes() : std::min(plane + 1, GetPlanes());
    RunFilter(source, rect, final, IDS_UNSHARP, GetMeanR(type), first, last,
              [&](const float* const* rows, int x, int) {
                  const int centre = GetMeanR(type);
                  const double c = rows[centre][0];
                  double plain = c;
                  const double m = GetMeanRaw(rows, x, type, weight, &plain);
                  // The plain mean decides, the weighted mean sharpens. With c = 100, plain = 110,
                  // m = 112, threshold 0.05 and amount 0.5 the deviation is 0.1 and the result 100
                  // - 6 = 94. For c = 0 a nonzero mean gives an infinite ratio and is sharpened; 0
                  // / 0 fails the comparison and leaves the sample as it is.
                  if (std::fabs(plain / c - 1.0) >= threshold) return static_cast<float>(c + amount * (c - m));
                  return static_cast<float>(c);
              });
}

CVelImage* CImgFilter::MakeFilterWork(int border, int final)
{
    return MakeWork(border, final, false);
}

CVelImage* CImgFilter::MakeDDWork(int border, int final)
{
    return MakeWork(border, final, true);
}

// Returns a new image, owned by the caller, that holds this one with a border on all four sides,
// or null when this image is empty or the work image cannot be made. A border of 0 is taken as 2,
// so callers must count with that when they address the result.
CVelImage* CImgFilter::MakeWork(int border, int final, bool development)
{
    if (IsEmpty()) return nullptr;
    if (border == 0) border = 2;
    const int width = GetWidth(), height = GetHeight();
    const int newWidth = width + 2 * border, newHeight = height + 2 * border;
    const bool colour = IsColor() != 0;
    // The development work image of a colour picture needs a fourth (brightness) plane, which the image
    // store cannot hold: refused like a failed allocation.
    if (development && colour) return nullptr;
    const int planes = development ? 1 : GetPlanes();
    CVelImage* work = nullptr;
    try {
        const CString text = ImgLoadString(IDS_PREPARING);
        work = new CVelImage(-32, newWidth, newHeight, planes, 1.0, 0.0, 1,
                             final ? GetProgressHandle() : nullptr, final ? static_cast<const char*>(text) : nullptr);
    } catch (...) {
        return nullptr;
    }
    if (final) work->SetProgressHandle(GetProgressHandle());
    const int workPlanes = work->GetPlanes();
    // The levels come along so that display units mean the same in the work image as here.
    for (int p = 0; p < workPlanes; ++p) work->CImage::SetLevel(p, GetLevelMin(p), GetLevelMax(p));
    ShowProgressInit(final, development ? IDS_DD_PREPARE : IDS_FILTER_PREPARE,
                     workPlanes * newHeight * 2);
    for (int p = 0; p < workPlanes; ++p) {
        // The picture itself is copied first: sample (x, y) lands at (x + border, y + border). The
        // second pass then fills what lies around it.
        for (int y = 0; y < height; ++y) {
            std::memcpy(work->GetImageAdr(border, border + y, p, 0, nullptr), GetImageAdr(0, y, p, 1, nullptr),
                        sizeof(float) * static_cast<size_t>(width));
            ShowProgress(1);
        }
        for (int y = 0; y < newHeight; ++y) {
            // Work coordinates are shifted back by the border before mirroring: with a border of
            // 2, work row 0 stands for source row -2, which FilterMirror maps to an existing one.
            const int u = FilterMirror(y - border, height);
            float* out = work->GetImageAdr(0, y, p, 0, nullptr);
            const float* in = GetImageAdr(0, u, p, 1, nullptr);
            const bool inside = y >= border && y < border + height;
            for (int x = 0; x < newWidth; ++x) {
                // Skips the samples copied in the first pass; rows above and below the picture are
                // filled over their full width, corners included.
                if (inside && x >= border && x < border + width) continue;
                out[x] = in[FilterMirror(x - border, width)];
            }
            ShowProgress(1);
        }
    }
    ShowProgressEnd(static_cast<const char*>(nullptr));
    return work;
}
