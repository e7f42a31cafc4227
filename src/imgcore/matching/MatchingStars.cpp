#include "MatchingStars.h"

#include "MatchingProfile.h"
#include "MatchingStarParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace starparts {

// The cleaning's and the star fit's thresholds were judged on the first generator's nights and checked on
// the second's 600 by their table's tally with them in force, unless their own comment says more.
//
// A defect stands at least this many noise deviations above its surroundings.
constexpr double kDefectDeviations = 5.0;
// Its edge (the pixels next to its upper half) stays below this part of its height, plus the noise: a
// star's light falls off over more than a pixel, so even an undersampled star's neighbours hold a tenth
// or more of its peak; a hot pixel's hold none.
constexpr double kDefectEdge = 0.1;
constexpr double kDefectEdgeSingle = 0.05;
// A defect wider than a pixel stands at least this many noise deviations above its surroundings.
constexpr double kClusterDeviations = 10.0;
constexpr double kEdgeDeviations = 2.0;
// The widest defect, pixels either way (clusters of up to 3 x 3 that touch each other make wider ones).
constexpr int kDefectSide = 5;
// How far about a defect's peak its upper half is followed, and its surroundings' ring.
constexpr int kDefectReach = 4;
constexpr int kDefectRing = 5;
// Rows (columns) sampled for a column's (row's) level, at most.
constexpr int kLineSamples = 256;
// A column or row whose level stands off its neighbours' by more than this many deviations is corrected.
constexpr double kLineDeviations = 1.0;
// The residuals of a point star's fit scatter by no more than this many times the noise where it lies:
// stars on generated skies scatter by 0.8 - 1.4 times it (95 %; stars run together and saturated cores
// further), the relief of the Moon about its crater rims by 1 - 10 times (half of them above 3.4).
// (Judged on the first generator's gaussian stars. It does not hold on the second's 600 nights: of its
// lone stars found within 0.7 px of their place at 10 noise deviations or more, the residuals of 49 % of
// the Moffat, 38 % of the elongated, 11 % of the gaussian and 8 % of the undersampled stars scatter by
// more, and those stars are left out.)
constexpr double kStarRough = 2.0;
constexpr size_t kMostStars = 100;
// On blocks (MatchingProfile.h) the residuals may scatter by this part of the star's height more: an out
// of focus ring binned to a few blocks is flatter topped than a gaussian, and its brightest stars would
// else be left out. (Judged on the second generator's first 200 nights: 0 left its ring field #16 without
// the stars to place it, 0.08 its field #76, whose brighter rings then drew the pairs elsewhere, 0.04
// placed #16; checked on the first generator's 1,000 nights, none misplaced.)
constexpr double kBlockShape = 0.04;
// What a fit of a picture's light leaves out about its clipped pixels reaches down to this many noise
// deviations above the sky (LeftOutMask).
constexpr double kClippedWing = 20.0;

double Median(std::vector<double>& v)
{
    if (v.empty()) return 0.0;
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// The median of the ring of pixels at Chebyshev distance r about (x, y), which lies within the picture.
double RingMedian(const float* plane, int width, int x, int y, int r)
{
    std::array<double, 96> ring{};
    int n = 0;
    const float* top = plane + static_cast<std::ptrdiff_t>(y - r) * width;
    const float* bottom = plane + static_cast<std::ptrdiff_t>(y + r) * width;
    for (int dx = -r; dx <= r; ++dx) {
        ring[static_cast<size_t>(n++)] = top[x + dx];
        ring[static_cast<size_t>(n++)] = bottom[x + dx];
    }
    for (int dy = -r + 1; dy <= r - 1; ++dy) {
        const float* row = plane + static_cast<std::ptrdiff_t>(y + dy) * width;
        ring[static_cast<size_t>(n++)] = row[x - r];
        ring[static_cast<size_t>(n++)] = row[x + r];
    }
    const auto middle = ring.begin() + n / 2;
    std::nth_element(ring.begin(), middle, ring.begin() + n);
    return *middle;
}

// The slopes of the plane through the medians of the four sides of that ring (per pixel along x and y),
// and the ring's robust scatter about the plane through its median (level): the noise and the relief of
// what lies about the pixel.
void RingPlane(const float* plane, int width, int x, int y, int r, double level, double& slopeX, double& slopeY,
               double& scatter)
{
    std::array<float, 24> left{}, right{}, top{}, bottom{};
    const int n = 2 * r + 1;
    for (int d = -r; d <= r; ++d) {
        const float* row = plane + static_cast<std::ptrdiff_t>(y + d) * width;
        left[static_cast<size_t>(d + r)] = row[x - r];
        right[static_cast<size_t>(d + r)] = row[x + r];
        top[static_cast<size_t>(d + r)] = plane[static_cast<std::ptrdiff_t>(y - r) * width + x + d];
        bottom[static_cast<size_t>(d + r)] = plane[static_cast<std::ptrdiff_t>(y + r) * width + x + d];
    }
    std::array<float, 96> off{};
    int m = 0;
    const auto middle = [n](std::array<float, 24> v) {
        std::nth_element(v.begin(), v.begin() + n / 2, v.begin() + n);
        return static_cast<double>(v[static_cast<size_t>(n / 2)]);
    };
    slopeX = (middle(right) - middle(left)) / (2.0 * r);
    slopeY = (middle(bottom) - middle(top)) / (2.0 * r);
    for (int d = -r; d <= r; ++d) {
        const size_t i = static_cast<size_t>(d + r);
        off[static_cast<size_t>(m++)] = static_cast<float>(std::fabs(left[i] - (level - slopeX * r + slopeY * d)));
        off[static_cast<size_t>(m++)] = static_cast<float>(std::fabs(right[i] - (level + slopeX * r + slopeY * d)));
        off[static_cast<size_t>(m++)] = static_cast<float>(std::fabs(top[i] - (level + slopeX * d - slopeY * r)));
        off[static_cast<size_t>(m++)] = static_cast<float>(std::fabs(bottom[i] - (level + slopeX * d + slopeY * r)));
    }
    std::nth_element(off.begin(), off.begin() + m / 2, off.begin() + m);
    scatter = 1.4826 * off[static_cast<size_t>(m / 2)];
}

// The sample of rank n / 2 of s (the one std::nth_element puts there), s reordered. Most samples are
// told apart from it by two bounds taken from a few of them, in one pass without branches; only those
// between the bounds are ordered.
template <typename T>
T MiddleOf(T* s, int n)
{
    // (a few picked of a few hundred samples; more of many, the bounds as near as their scatter allows)
    const int picked = n >= 16384 ? 512 : 32, reach = n >= 16384 ? 48 : 5;
    if (n < 4 * picked) {
        std::nth_element(s, s + n / 2, s + n);
        return s[n / 2];
    }
    thread_local std::vector<T> pick, between;
    pick.resize(static_cast<size_t>(picked));
    for (int i = 0; i < picked; ++i) pick[static_cast<size_t>(i)] = s[static_cast<size_t>(i) * n / picked];
    std::sort(pick.begin(), pick.end());
    const T lo = pick[static_cast<size_t>(picked / 2 - reach)], hi = pick[static_cast<size_t>(picked / 2 + reach - 1)];
    between.resize(static_cast<size_t>(n));
    T* b = between.data();
    int below = 0, m = 0;
    for (int i = 0; i < n; ++i) {
        const T v = s[i];
        b[m] = v;
        m += (v >= lo) & (v <= hi);
        below += v < lo;
    }
    const int k = n / 2 - below;
    if (k < 0 || k >= m) {
        std::nth_element(s, s + n / 2, s + n);
        return s[n / 2];
    }
    std::nth_element(b, b + k, b + m);
    return b[k];
}

// A plane's pixels, contiguous, row after row: a picture's own plane, or a block the thread keeps from one
// picture to the next.
struct PlanePixels {
    float* at;
    PlanePixels(std::vector<float>& v) : at(v.data()) {}
    explicit PlanePixels(float* pixels) : at(pixels) {}
    float* data() const { return at; }
    float& operator[](size_t i) const { return at[i]; }
};

struct Plane {
    PlanePixels v;
    int w = 0, h = 0;
    float At(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
    float& At(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};

// The level a plane's samples clipped at: its most, where at least kClippedLeast samples hold it (a
// saturated core, a bloom); else beyond every sample.
constexpr long kClippedLeast = 4;

// The clipped level (as ClippedLevel) from the most of each part of the samples and how many hold it.
float MostHeld(const std::vector<std::pair<float, long>>& parts)
{
    float most = -std::numeric_limits<float>::infinity();
    long count = 0;
    for (const auto& [m, k] : parts) {
        if (m > most) {
            most = m;
            count = 0;
        }
        count += m == most ? k : 0;
    }
    return count >= kClippedLeast ? most : std::numeric_limits<float>::infinity();
}

float ClippedLevel(const float* v, size_t n)
{
    // (the most and how many hold it, chunk by chunk, then of the chunks')
    constexpr size_t kChunk = size_t(1) << 16;
    const int chunks = static_cast<int>((n + kChunk - 1) / kChunk);
    std::vector<std::pair<float, long>> parts(static_cast<size_t>(chunks), {-std::numeric_limits<float>::infinity(), 0});
    PoolFor(0, chunks, 1, [&](int c) {
        const size_t i0 = static_cast<size_t>(c) * kChunk, i1 = std::min(n, i0 + kChunk);
        float most = -std::numeric_limits<float>::infinity();
        for (size_t i = i0; i < i1; ++i) most = std::max(most, v[i]);
        long count = 0;
        for (size_t i = i0; i < i1; ++i) count += v[i] == most;
        parts[static_cast<size_t>(c)] = {most, count};
    });
    return MostHeld(parts);
}

// The median of the n (at most 6) values v (reordered): the mean of the middle two of an even count.
inline float SmallMedian(float* v, int n)
{
    for (int i = 1; i < n; ++i)
        for (int k = i; k > 0 && v[k] < v[k - 1]; --k) std::swap(v[k], v[k - 1]);
    return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

// Columns (rows = false) or rows standing off their neighbours: each line's offset is the median, over
// its sampled samples, of how far each stands off the median of the six lines about it there (three
// either way); a line more than the tolerance off is moved back by it. (Judged sample by sample, the
// extended light's own course stays: where the Moon's limb crosses half a column, the column's whole
// level jumps, its samples' offsets do not.) Samples at clipped or above (or beside such) are left out.
// The rows' samples (LineSamples) are taken from packed where given, as PackRowSamples packed them;
// moved, where given, receives each line's move (0 where it stays).
struct LineSamples {
    int step = 1, samples = 0;
    static LineSamples Of(int length)
    {
        LineSamples l;
        l.step = std::max(1, length / kLineSamples);
        l.samples = (length + l.step - 1) / l.step;
        return l;
    }
};

// A sample where any of the lines clipped tells nothing of how far a line stands off.
constexpr float kNoOffset = std::numeric_limits<float>::quiet_NaN();

// How far line l (of lines) stands off the lines about it at one sample, from that sample's values of
// every line (series); a sample where any of them clipped tells nothing (a saturated star's bloom runs
// along its column).
float LineOffsetAt(const float* series, int l, int lines, float clipped)
{
    float about[6];
    int n = 0;
    const float own = series[l];
    if (own >= clipped) return kNoOffset;
    for (int k = std::max(0, l - 3); k <= std::min(lines - 1, l + 3); ++k)
        if (k != l) {
            about[n] = series[k];
            if (about[n++] >= clipped) return kNoOffset;
        }
    return own - SmallMedian(about, n);
}

// The offsets of n samples of a line with three either way, the seven lines' samples at lines[0 .. 6]
// (the line itself at 3), by a sorting network of the six about it (the same median, in a loop the
// compiler runs over several samples at once).
void LineOffsetsAt(const float* const* at, float* to, int n, float clipped)
{
    const auto order = [](float& a, float& b) {
        const float lo = std::min(a, b), hi = std::max(a, b);
        a = lo;
        b = hi;
    };
    for (int i = 0; i < n; ++i) {
        float x0 = at[0][i], x1 = at[1][i], x2 = at[2][i], x3 = at[4][i], x4 = at[5][i], x5 = at[6][i];
        const float own = at[3][i];
        const float most = std::max(std::max(std::max(x0, x1), std::max(x2, x3)), std::max(std::max(x4, x5), own));
        order(x0, x5);
        order(x1, x3);
        order(x2, x4);
        order(x1, x2);
        order(x3, x4);
        order(x0, x3);
        order(x2, x5);
        order(x0, x1);
        order(x2, x3);
        order(x4, x5);
        order(x1, x2);
        order(x3, x4);
        const float value = own - 0.5f * (x2 + x3);
        to[i] = most >= clipped ? kNoOffset : value;
    }
}

// The median of a line's offsets, those that tell something.
double MiddleOfOffsets(float* v, int n)
{
    const int kept = static_cast<int>(std::remove_if(v, v + n, [](float f) { return std::isnan(f); }) - v);
    return kept > 0 ? static_cast<double>(MiddleOf(v, kept)) : 0.0;
}

// Each line's offsets at its samples into gathered: for rows, line after line (from the rows' samples
// given, or packed here); for columns, each sampled row's offsets of all columns to the sample's own
// stretch (a column's offsets lie lines apart there).
void GatherLineOffsets(const Plane& p, bool rows, const LineSamples& along, int lines, float clipped,
                       const std::vector<float>* given, std::vector<float>& gathered)
{
    const int step = along.step, samples = along.samples;
    // (kept by the thread for the next picture: fresh memory is cleared page by page; the thread's own,
    // named here: the pool's threads see it through this name, not their own)
    thread_local std::vector<float> packedKept;
    std::vector<float>& packed = packedKept;
    const auto edge = [&](int l) { return l < 3 || l >= lines - 3; };
    if (rows) {
        // (the rows' samples packed, row after row, as the picture is read; each row's offsets then from
        // its own and its six neighbours' packed samples)
        if (!given) {
            packed.resize(static_cast<size_t>(lines) * samples);
            PoolFor(0, lines, 64, [&](int l) {
                const float* row = p.v.data() + static_cast<size_t>(l) * p.w;
                float* to = packed.data() + static_cast<size_t>(l) * samples;
                for (int i = 0; i < samples; ++i) to[i] = row[i * step];
            });
        }
        const float* const rowSamples = given ? given->data() : packed.data();
        PoolFor(0, lines, 16, [&](int l) {
            float* to = gathered.data() + static_cast<size_t>(l) * samples;
            if (edge(l)) {
                thread_local std::vector<float> series;
                series.resize(static_cast<size_t>(lines));
                for (int i = 0; i < samples; ++i) {
                    for (int k = std::max(0, l - 3); k <= std::min(lines - 1, l + 3); ++k)
                        series[static_cast<size_t>(k)] = rowSamples[static_cast<size_t>(k) * samples + i];
                    to[i] = LineOffsetAt(series.data(), l, lines, clipped);
                }
                return;
            }
            const float* at[7];
            for (int j = 0; j < 7; ++j) at[j] = rowSamples + static_cast<size_t>(l + j - 3) * samples;
            LineOffsetsAt(at, to, samples, clipped);
        });
    } else {
        // (each sampled row's offsets of all columns, along the row as the picture is read, to the sample's
        // own stretch of gathered: a column's offsets lie lines apart there)
        PoolFor(0, samples, 4, [&](int i) {
            float* to = gathered.data() + static_cast<size_t>(i) * lines;
            const float* row = p.v.data() + static_cast<size_t>(i) * step * p.w;
            for (int l = 0; l < lines; ++l)
                if (edge(l)) to[l] = LineOffsetAt(row, l, lines, clipped);
            if (lines > 6) {
                const float* at[7];
                for (int j = 0; j < 7; ++j) at[j] = row + j;
                LineOffsetsAt(at, to + 3, lines - 6, clipped);
            }
        });
    }
}

// Each line's median offset into offset, where it lies beyond the tolerance (else left 0), from the
// offsets gathered (GatherLineOffsets).
void MedianLineOffsets(std::vector<float>& gathered, bool rows, int lines, int samples, double tolerance,
                       std::vector<double>& offset)
{
    // (the median, of rank kept / 2, lies beyond the tolerance only where that many offsets do: most lines
    // are told by counting, without ordering any)
    const auto beyond = [](int kept, int above, int below) { return above >= kept - kept / 2 || below >= kept / 2 + 1; };
    if (rows) {
        PoolFor(0, lines, 16, [&](int l) {
            float* v = gathered.data() + static_cast<size_t>(l) * samples;
            int kept = 0, above = 0, below = 0;
            for (int i = 0; i < samples; ++i) {
                kept += !std::isnan(v[i]);
                above += v[i] > tolerance;
                below += v[i] < -tolerance;
            }
            if (beyond(kept, above, below)) offset[static_cast<size_t>(l)] = MiddleOfOffsets(v, samples);
        });
    } else {
        // (counted sample after sample over a run of columns, each sample's offsets read as they lie; a
        // column's own offsets gathered only where its median is needed)
        constexpr int kRun = 512;
        PoolFor(0, (lines + kRun - 1) / kRun, 1, [&](int r) {
            const int l0 = r * kRun, n = std::min(kRun, lines - l0);
            int kept[kRun] = {}, above[kRun] = {}, below[kRun] = {};
            for (int i = 0; i < samples; ++i) {
                const float* v = gathered.data() + static_cast<size_t>(i) * lines + l0;
                for (int k = 0; k < n; ++k) {
                    kept[k] += !std::isnan(v[k]);
                    above[k] += v[k] > tolerance;
                    below[k] += v[k] < -tolerance;
                }
            }
            thread_local std::vector<float> column;
            for (int k = 0; k < n; ++k) {
                if (!beyond(kept[k], above[k], below[k])) continue;
                column.resize(static_cast<size_t>(samples));
                for (int i = 0; i < samples; ++i)
                    column[static_cast<size_t>(i)] = gathered[static_cast<size_t>(i) * lines + l0 + k];
                offset[static_cast<size_t>(l0 + k)] = MiddleOfOffsets(column.data(), samples);
            }
        });
    }
}

void LevelLines(Plane& p, double sigma, bool rows, float clipped, const std::vector<float>* given = nullptr,
                std::vector<float>* moved = nullptr)
{
    const int lines = rows ? p.h : p.w, length = rows ? p.w : p.h;
    if (moved) moved->assign(static_cast<size_t>(std::max(lines, 0)), 0.0f);
    if (lines < 7 || length < 8) return;
    const LineSamples along = LineSamples::Of(length);
    const int samples = along.samples;
    std::vector<double> offset(static_cast<size_t>(lines), 0.0);
    // each line's offsets at its samples (gathered, line after line), then each line's median
    // (kept by the thread for the next picture: fresh memory is cleared page by page)
    // (the thread's own, named here: the pool's threads see it through this name, not their own)
    thread_local std::vector<float> gatheredKept;
    std::vector<float>& gathered = gatheredKept;
    gathered.resize(static_cast<size_t>(lines) * samples);
    GatherLineOffsets(p, rows, along, lines, clipped, given, gathered);
    const double tolerance = std::max(kLineDeviations * sigma, 0.0);
    MedianLineOffsets(gathered, rows, lines, samples, tolerance, offset);
    for (int l = 0; l < lines; ++l) {
        const double o = offset[static_cast<size_t>(l)];
        if (!(std::fabs(o) > tolerance)) continue;
        const float shift = static_cast<float>(o);
        if (moved) (*moved)[static_cast<size_t>(l)] = shift;
        if (rows)
            for (int x = 0; x < p.w; ++x) p.At(x, l) -= shift;
        else
            for (int y = 0; y < p.h; ++y) p.At(l, y) -= shift;
    }
}

struct Fill {
    int x0, y0, x1, y1;  // inclusive
    float value;             // at the defect's peak (cx, cy)
    int cx, cy;
    float slopeX, slopeY;    // the surroundings' slopes about it
    float At(int x, int y) const { return value + slopeX * static_cast<float>(x - cx) + slopeY * static_cast<float>(y - cy); }
};

// The median of the ring of pixels at Chebyshev distance r about (x, y), those within the picture.
double RingMedianNearEdge(const Plane& p, int x, int y, int r)
{
    std::array<double, 96> ring{};
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < p.w && v < p.h) ring[static_cast<size_t>(n++)] = p.At(u, v);
        }
    if (n == 0) return p.At(x, y);
    const auto middle = ring.begin() + n / 2;
    std::nth_element(ring.begin(), middle, ring.begin() + n);
    return *middle;
}

// Whether the local maximum at (x, y) is a defect; its fill when it is.
bool Defect(const Plane& p, int x, int y, double sigma, Fill& fill)
{
    constexpr int R = kDefectReach, S = 2 * kDefectReach + 1;
    const bool inside = x >= kDefectRing && y >= kDefectRing && x < p.w - kDefectRing && y < p.h - kDefectRing;
    const double bg = inside ? RingMedian(p.v.data(), p.w, x, y, kDefectRing) : RingMedianNearEdge(p, x, y, kDefectRing);
    const double height = p.At(x, y) - bg;
    if (!(height > 0.0) || height < kDefectDeviations * sigma) return false;
    // (the surroundings as a plane: a hot pixel on the slope of a planet's band or the Moon's limb has
    // neighbours above its surroundings' median on the uphill side)
    double slopeX = 0.0, slopeY = 0.0, scatter = 0.0;
    if (inside) RingPlane(p.v.data(), p.w, x, y, kDefectRing, bg, slopeX, slopeY, scatter);
    const auto on = [&](int dx, int dy) { return x + dx >= 0 && y + dy >= 0 && x + dx < p.w && y + dy < p.h; };
    const auto above = [&](int dx, int dy) { return p.At(x + dx, y + dy) - (bg + slopeX * dx + slopeY * dy); };
    // The upper half connected to the peak, within kDefectReach pixels of it.
    bool core[S][S] = {};
    const auto inCore = [&](int dx, int dy) { return dx >= -R && dx <= R && dy >= -R && dy <= R && core[dy + R][dx + R]; };
    int stack[S * S][2];
    int n = 0;
    core[R][R] = true;
    stack[n][0] = 0;
    stack[n][1] = 0;
    ++n;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    while (n > 0) {
        --n;
        const int cx = stack[n][0], cy = stack[n][1];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = cx + dx, ny = cy + dy;
                if (nx < -R || nx > R || ny < -R || ny > R || core[ny + R][nx + R] || !on(nx, ny)) continue;
                if (above(nx, ny) < 0.5 * height) continue;
                core[ny + R][nx + R] = true;
                stack[n][0] = nx;
                stack[n][1] = ny;
                ++n;
                minX = std::min(minX, nx);
                maxX = std::max(maxX, nx);
                minY = std::min(minY, ny);
                maxY = std::max(maxY, ny);
            }
    }
    if (maxX - minX >= kDefectSide || maxY - minY >= kDefectSide) return false;
    const auto nextToCore = [&](int dx, int dy) {
        for (int ey = -1; ey <= 1; ++ey)
            for (int ex = -1; ex <= 1; ++ex)
                if (inCore(dx + ex, dy + ey)) return true;
        return false;
    };
    // The edge: every pixel next to the upper half, outside it, stays low, unless it rises away from the
    // upper half (the wing of another star the defect lies by).
    // (a single pixel's: a star centred on a pixel keeps less of its light in its neighbours than one
    // lying between pixels, whose upper half is wider)
    const bool single = minX == maxX && minY == maxY;
    // (a wider one only far above the noise: a faint star's edge is as low as the noise lets it look)
    if (!single && height < kClusterDeviations * sigma) return false;
    // (on a bright surface, a planet's or the Moon's, its own noise and relief about the defect as well)
    const double edgeMost = (single ? kDefectEdgeSingle : kDefectEdge) * height + kEdgeDeviations * std::max(sigma, scatter);
    for (int dy = minY - 1; dy <= maxY + 1; ++dy)
        for (int dx = minX - 1; dx <= maxX + 1; ++dx) {
            if (inCore(dx, dy) || !on(dx, dy) || !nextToCore(dx, dy)) continue;
            const double e = above(dx, dy);
            if (e < edgeMost) continue;
            bool rising = false;
            for (int ey = -1; ey <= 1 && !rising; ++ey)
                for (int ex = -1; ex <= 1 && !rising; ++ex) {
                    const int ox = dx + ex, oy = dy + ey;
                    rising = on(ox, oy) && !inCore(ox, oy) && !nextToCore(ox, oy) && above(ox, oy) >= e;
                }
            if (!rising) return false;
        }
    fill = {x + minX - 1, y + minY - 1, x + maxX + 1, y + maxY + 1, static_cast<float>(bg), x, y,
            static_cast<float>(slopeX), static_cast<float>(slopeY)};
    return true;
}

// The single pixels and small clusters standing far above their surroundings with a sharp edge, replaced
// by their surroundings' level. Where given, only the pixels within the areas (each row's column ranges,
// ends included) are looked at; areas receives where defects were replaced, widened by what their
// surroundings reach, for the next pass.
using Areas = std::vector<std::vector<std::pair<int, int>>>;

// The defects found (fills, by row) replaced by their surroundings' level, their boxes added to boxes and
// where they lie, widened by what their surroundings reach, to found (each row's ranges merged, so that
// no pixel is looked at twice); whether there was any.
bool ApplyFills(Plane& p, const std::vector<std::vector<Fill>>& fills, Areas* found, std::vector<DefectBox>* boxes)
{
    bool any = false;
    if (found) found->assign(static_cast<size_t>(p.h), {});
    constexpr int around = kDefectRing + 2;
    for (const auto& row : fills)
        for (const Fill& f : row) {
            any = true;
            if (boxes) boxes->push_back({f.x0, f.y0, f.x1, f.y1});
            for (int y = std::max(f.y0, 0); y <= std::min(f.y1, p.h - 1); ++y)
                for (int x = std::max(f.x0, 0); x <= std::min(f.x1, p.w - 1); ++x) p.At(x, y) = f.At(x, y);
            if (found)
                for (int y = std::max(f.y0 - around, 0); y <= std::min(f.y1 + around, p.h - 1); ++y)
                    (*found)[static_cast<size_t>(y)].push_back({f.x0 - around, f.x1 + around});
        }
    if (found)
        for (auto& ranges : *found) {
            // merged, so that no pixel is looked at twice
            std::sort(ranges.begin(), ranges.end());
            std::vector<std::pair<int, int>> merged;
            for (const auto& r : ranges)
                if (!merged.empty() && r.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, r.second);
                else merged.push_back(r);
            ranges.swap(merged);
        }
    return any;
}

bool RemoveDefects(Plane& p, double sigma, const Areas* within, Areas* found, std::vector<DefectBox>* boxes)
{
    if (p.w < 3 || p.h < 3) return false;
    const double least = kDefectDeviations * sigma;
    std::vector<std::vector<Fill>> fills(static_cast<size_t>(p.h));
    const auto at = [&](int x, int y) { return p.At(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1)); };
    PoolFor(0, p.h, 16, [&](int y) {
        const bool innerRow = y >= 3 && y < p.h - 3;
        const float* row = p.v.data() + static_cast<size_t>(y) * p.w;
        const auto visit = [&](int x) {
            const float v = row[x];
            if (innerRow && x >= 3 && x < p.w - 3) {
                const float* up = row - p.w;
                const float* down = row + p.w;
                // (a quick test first: something standing above the pixels two away)
                const float low = std::min(std::min(row[x - 2], row[x + 2]), std::min(up[x - p.w], down[x + p.w]));
                if (!(v - low > least) || v - low <= 0.0f) return;
                if (v < row[x - 1] || v < row[x + 1] || v < up[x - 1] || v < up[x] || v < up[x + 1] || v < down[x - 1] ||
                    v < down[x] || v < down[x + 1])
                    return;
            } else {
                // near the picture's edge: the pixels there are (the clamped ones repeat them)
                const float low = std::min(std::min(at(x - 2, y), at(x + 2, y)), std::min(at(x, y - 2), at(x, y + 2)));
                if (!(v - low > least) && !(x - 2 < 0 || y - 2 < 0 || x + 2 >= p.w || y + 2 >= p.h)) return;
                bool top = true;
                for (int dy = -1; dy <= 1 && top; ++dy)
                    for (int dx = -1; dx <= 1 && top; ++dx) top = at(x + dx, y + dy) <= v;
                if (!top) return;
            }
            Fill fill{};
            if (Defect(p, x, y, sigma, fill)) fills[static_cast<size_t>(y)].push_back(fill);
        };
        if (!within) {
            if (!innerRow || p.w < 8) {
                for (int x = 0; x < p.w; ++x) visit(x);
                return;
            }
            for (int x = 0; x < 3; ++x) visit(x);
            // the quick test for the whole row first, in a loop the compiler runs in vector registers
            thread_local std::vector<int> standing;
            standing.resize(static_cast<size_t>(p.w));
            int* stand = standing.data();
            const float* up2 = row - 2 * p.w;
            const float* down2 = row + 2 * p.w;
            const float bar = static_cast<float>(least);
#pragma omp simd
            for (int x = 3; x < p.w - 3; ++x) {
                const float a = row[x - 2] < row[x + 2] ? row[x - 2] : row[x + 2];
                const float b = up2[x] < down2[x] ? up2[x] : down2[x];
                stand[x] = row[x] - (a < b ? a : b) > bar;
            }
            for (int x = 3; x < p.w - 3; ++x)
                if (stand[x]) visit(x);
            for (int x = std::max(p.w - 3, 3); x < p.w; ++x) visit(x);
            return;
        }
        for (const auto& [x0, x1] : (*within)[static_cast<size_t>(y)])
            for (int x = std::max(x0, 0); x <= std::min(x1, p.w - 1); ++x) visit(x);
    });
    return ApplyFills(p, fills, found, boxes);
}

// The defects another picture of the same chip showed (boxes of a defect and the ring about it), taken
// out at the same places: each box's inside replaced by the median of its ring here. A defect beside a
// star keeps the star's light about it, which hides it from RemoveDefects; in the other picture the
// star lay elsewhere and the defect stood on the sky. standing, where given, receives the boxes whose
// insides stood above their ring here as a defect stands (kDefectDeviations times sigma): the chip's
// fixed pattern, which both pictures show (a cosmic hit or what else lies in one picture alone is not
// there).
void RemoveKnownDefects(Plane& p, const std::vector<DefectBox>& boxes, double sigma, std::vector<DefectBox>* standing)
{
    for (const DefectBox& b : boxes) {
        const int x0 = std::max(b.x0, 0), y0 = std::max(b.y0, 0), x1 = std::min(b.x1, p.w - 1), y1 = std::min(b.y1, p.h - 1);
        std::array<float, 96> ring{};
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if ((x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1) && n < static_cast<int>(ring.size()))
                    ring[static_cast<size_t>(n++)] = p.At(x, y);
        if (n == 0) continue;
        std::nth_element(ring.begin(), ring.begin() + n / 2, ring.begin() + n);
        const float value = ring[static_cast<size_t>(n / 2)];
        // (the ring's own scatter: on the Moon's surface its light's noise and relief stand there too)
        std::array<float, 96> off{};
        for (int k = 0; k < n; ++k) off[static_cast<size_t>(k)] = std::fabs(ring[static_cast<size_t>(k)] - value);
        std::nth_element(off.begin(), off.begin() + n / 2, off.begin() + n);
        const double scatter = 1.4826 * off[static_cast<size_t>(n / 2)];
        float most = value;
        for (int y = std::max(b.y0 + 1, 0); y <= std::min(b.y1 - 1, p.h - 1); ++y)
            for (int x = std::max(b.x0 + 1, 0); x <= std::min(b.x1 - 1, p.w - 1); ++x) {
                most = std::max(most, p.At(x, y));
                p.At(x, y) = value;
            }
        if (standing && most - value > kDefectDeviations * std::max(sigma, scatter)) standing->push_back(b);
    }
}

// The sky's smooth light taken out (a gradient, the amplifier's glow, which the frames share at the same
// chip places), the picture's level kept: each block of kBlock x kBlock pixels has the median of the
// means of runs of kGroupRun pixels along every other row as its level, the levels are blended bilinearly
// between the blocks' centres, and the blocks' median is kept. The result goes to the rows of plane pl of
// out (which may be where p's pixels lie: each pixel is read before its own place is written).
constexpr int kBlock = 32;
constexpr int kGroupRun = 8;

// Each block's level (bx x by blocks, row after row): the median of the means of its runs.
std::vector<double> BlockRunLevels(const Plane& p, int bx, int by)
{
    std::vector<double> level(static_cast<size_t>(bx) * by);
    PoolFor(0, bx * by, 16, [&](int b) {
        const int x0 = (b % bx) * kBlock, y0 = (b / bx) * kBlock;
        const int x1 = std::min(x0 + kBlock, p.w), y1 = std::min(y0 + kBlock, p.h);
        float means[kBlock];
        int n = 0;
        for (int y = y0, k = 0; y < y1; y += 2, ++k) {
            const float* row = p.v.data() + static_cast<size_t>(y) * p.w;
            // (the runs staggered from one row to the next)
            for (int xs = x0 + (k % 2) * kGroupRun; xs < x1; xs += 2 * kGroupRun) {
                const int xe = std::min(xs + kGroupRun, x1);
                float sum = 0.0f;
                for (int x = xs; x < xe; ++x) sum += row[x];
                means[n++] = sum / static_cast<float>(xe - xs);
            }
        }
        if (n == 0) return;
        std::nth_element(means, means + n / 2, means + n);
        level[static_cast<size_t>(b)] = means[n / 2];
    });
    return level;
}

void Flatten(const Plane& p, CVelImage& out, int pl)
{
    const int bx = std::max(1, (p.w + kBlock - 1) / kBlock), by = std::max(1, (p.h + kBlock - 1) / kBlock);
    if (bx < 2 && by < 2) {
        if (p.v.data() != out.GetRowAdr(0, pl))
            PoolFor(0, p.h, 64, [&](int y) { std::copy_n(p.v.data() + static_cast<size_t>(y) * p.w, p.w, out.GetRowAdr(y, pl)); });
        return;
    }
    const std::vector<double> level = BlockRunLevels(p, bx, by);
    std::vector<double> all(level);
    const double keep = Median(all);
    // block b's centre at the middle of what it holds
    const auto centre = [](int b, int size) {
        const int lo = b * kBlock, hi = std::min(lo + kBlock, size);
        return (lo + hi - 1) / 2.0;
    };
    std::vector<double> cx(static_cast<size_t>(bx)), cy(static_cast<size_t>(by));
    for (int i = 0; i < bx; ++i) cx[static_cast<size_t>(i)] = centre(i, p.w);
    for (int j = 0; j < by; ++j) cy[static_cast<size_t>(j)] = centre(j, p.h);
    // where a pixel lies between the centres: the lower block and the weight of the upper one
    const auto between = [](const std::vector<double>& c, double v, int& lo, double& t) {
        const int n = static_cast<int>(c.size());
        if (n == 1 || v <= c[0]) {
            lo = 0;
            t = 0.0;
            return;
        }
        if (v >= c[static_cast<size_t>(n - 1)]) {
            lo = n - 1;
            t = 0.0;
            return;
        }
        lo = std::min(static_cast<int>((v + 0.5) / kBlock - 0.5), n - 2);
        while (lo > 0 && c[static_cast<size_t>(lo)] > v) --lo;
        while (lo < n - 2 && c[static_cast<size_t>(lo + 1)] <= v) ++lo;
        t = (v - c[static_cast<size_t>(lo)]) / (c[static_cast<size_t>(lo + 1)] - c[static_cast<size_t>(lo)]);
    };
    std::vector<int> xl(static_cast<size_t>(p.w)), xh(static_cast<size_t>(p.w));
    std::vector<float> xt(static_cast<size_t>(p.w));
    for (int x = 0; x < p.w; ++x) {
        double t = 0.0;
        between(cx, x, xl[static_cast<size_t>(x)], t);
        xh[static_cast<size_t>(x)] = std::min(xl[static_cast<size_t>(x)] + 1, bx - 1);
        xt[static_cast<size_t>(x)] = static_cast<float>(t);
    }
    PoolFor(0, p.h, 16, [&](int y) {
        int yl = 0;
        double yt = 0.0;
        between(cy, y, yl, yt);
        const int yh = std::min(yl + 1, by - 1);
        const double* top = level.data() + static_cast<size_t>(yl) * bx;
        const double* bottom = level.data() + static_cast<size_t>(yh) * bx;
        // the row's level at each block's centre column, less what is kept
        thread_local std::vector<float> across;
        across.resize(static_cast<size_t>(bx));
        for (int b = 0; b < bx; ++b) across[static_cast<size_t>(b)] = static_cast<float>(top[b] + yt * (bottom[b] - top[b]) - keep);
        const float* row = p.v.data() + static_cast<size_t>(y) * p.w;
        float* to = out.GetRowAdr(y, pl);
        for (int x = 0; x < p.w; ++x) {
            const float a = across[static_cast<size_t>(xl[static_cast<size_t>(x)])];
            const float b = across[static_cast<size_t>(xh[static_cast<size_t>(x)])];
            to[x] = row[x] - (a + xt[static_cast<size_t>(x)] * (b - a));
        }
    });
}

// The sky about a star (see Sky).
Sky SkyAbout(const CVelImage& image, int plane, int x, int y, int r)
{
    std::vector<double> left, right, top, bottom, all;
    for (int d = -r; d <= r; ++d) {
        left.push_back(image.GetRowAdr(y + d, plane)[x - r]);
        right.push_back(image.GetRowAdr(y + d, plane)[x + r]);
        top.push_back(image.GetRowAdr(y - r, plane)[x + d]);
        bottom.push_back(image.GetRowAdr(y + r, plane)[x + d]);
    }
    all.insert(all.end(), left.begin(), left.end());
    all.insert(all.end(), right.begin(), right.end());
    all.insert(all.end(), top.begin(), top.end());
    all.insert(all.end(), bottom.begin(), bottom.end());
    Sky sky;
    sky.level = Median(all);
    sky.slopeX = (Median(right) - Median(left)) / (2.0 * r);
    sky.slopeY = (Median(bottom) - Median(top)) / (2.0 * r);
    std::vector<double> off;
    for (int d = -r; d <= r; ++d) {
        off.push_back(std::fabs(left[static_cast<size_t>(d + r)] - sky.At(-r, d)));
        off.push_back(std::fabs(right[static_cast<size_t>(d + r)] - sky.At(r, d)));
        off.push_back(std::fabs(top[static_cast<size_t>(d + r)] - sky.At(d, -r)));
        off.push_back(std::fabs(bottom[static_cast<size_t>(d + r)] - sky.At(d, r)));
    }
    sky.scatter = 1.4826 * Median(off);
    return sky;
}

// The windowed centroid of the light above the sky about (x, y): each pixel within kWindow of it
// weighed by a gaussian about the centroid found so far, until it settles (a plain centroid of a window
// fixed on the peak's pixel leans toward the pixel's centre by what the window cuts off). sky is the
// sky's plane about (sx, sy).
constexpr int kWindow = 4;
constexpr double kWindowSigma = 1.5;

void Centroid(const CVelImage& image, int plane, int x, int y, const Sky& sky, int sx, int sy, bool wide, double spike,
              double& cx, double& cy)
{
    double light[2 * kWindow + 1][2 * kWindow + 1];
    for (int dy = -kWindow; dy <= kWindow; ++dy) {
        const float* row = image.GetRowAdr(y + dy, plane);
        for (int dx = -kWindow; dx <= kWindow; ++dx) {
            double v = row[x + dx];
            if (wide) {
                // a wide star's light rises and falls over pixels: a pixel standing above all four of its
                // neighbours by more than the steepest of them rises is no part of it (a hot pixel or a
                // hit by it) and is taken at its neighbours' highest
                const float* up = image.GetRowAdr(y + dy - 1, plane);
                const float* down = image.GetRowAdr(y + dy + 1, plane);
                const double high = std::max(std::max(row[x + dx - 1], row[x + dx + 1]), std::max(up[x + dx], down[x + dx]));
                const double base = sky.At(x + dx - sx, y + dy - sy);
                if (v - base > 2.0 * (high - base) + spike) v = high;
            }
            light[dy + kWindow][dx + kWindow] = std::max(v - sky.At(x + dx - sx, y + dy - sy), 0.0);
        }
    }
    double ux = 0.0, uy = 0.0;  // from (x, y)
    for (int round = 0; round < 12; ++round) {
        double sum = 0.0, mx = 0.0, my = 0.0;
        for (int dy = -kWindow; dy <= kWindow; ++dy)
            for (int dx = -kWindow; dx <= kWindow; ++dx) {
                const double rx = dx - ux, ry = dy - uy;
                const double w = light[dy + kWindow][dx + kWindow] *
                                 std::exp(-(rx * rx + ry * ry) / (2.0 * kWindowSigma * kWindowSigma));
                sum += w;
                mx += w * dx;
                my += w * dy;
            }
        if (!(sum > 0.0)) break;
        const double nx = std::clamp(mx / sum, -1.5, 1.5), ny = std::clamp(my / sum, -1.5, 1.5);
        const bool settled = std::fabs(nx - ux) < 1e-3 && std::fabs(ny - uy) < 1e-3;
        ux = nx;
        uy = ny;
        if (settled) break;
    }
    cx = x + ux;
    cy = y + uy;
}

// The star about the pixel (x, y): its sky, height and centroid. Needs 8 pixels of room either way.
// wide: the star's light spreads over more than a few pixels (see PointStar::wide); sigma: the noise.
void MeasureStar(const CVelImage& image, int plane, int x, int y, bool wide, double sigma, double& bg, double& height,
                 double& cx, double& cy)
{
    const Sky sky = SkyAbout(image, plane, x, y, 4);
    bg = sky.level;
    height = image.GetRowAdr(y, plane)[x] - bg;
    Centroid(image, plane, x, y, sky, x, y, wide, 5.0 * sigma, cx, cy);
}

// Whether the star peaking at (x, y) over the sky bg is wide: its four neighbours hold more than half
// its peak on average (a FWHM above about 2.5 pixels).
bool Wide(const CVelImage& image, int plane, int x, int y, double bg)
{
    const double peak = image.GetRowAdr(y, plane)[x] - bg;
    const double sides = image.GetRowAdr(y, plane)[x - 1] + image.GetRowAdr(y, plane)[x + 1] +
                         image.GetRowAdr(y - 1, plane)[x] + image.GetRowAdr(y + 1, plane)[x] - 4.0 * bg;
    return peak > 0.0 && sides > 2.0 * peak;
}


// A star's light fitted as a round gaussian over a flat sky, b + a exp(-r^2 / (2 s^2)), by damped least
// squares over the pixels within kFitReach (kFitReachWide for a wide star) of its peak pixel: the pixels
// the mask marks are left out, and after each fit those off it by more than kFitOutlier times the
// residuals' robust scatter (a hot pixel or a cosmic hit the cleaning left by the star), until none more
// goes. A star's centre comes from the whole shape of its light, so what is left of a defect on one side
// pulls it little, unlike a centroid's.
constexpr int kFitReach = 4;
constexpr int kFitReachWide = 5;
constexpr double kFitOutlier = 4.0;
// (the part of the star's light the scatter allows for: a real star's shape is not quite a gaussian)
constexpr double kFitShape = 0.1;

// What is a star: no narrower than a star's light falls on the pixels (a FWHM of one pixel), and no pixel
// near its centre standing above the fit by more than kStarExcess of its height (a hot pixel beside a
// hot pixel, a cluster's flat top and sharp edge).
constexpr double kLeastStarWidth = 1.0 / 2.3548;
constexpr double kStarExcess = 0.25;
constexpr double kStarCentre = 2.5;

struct StarFitResult {
    double x = 0.0, y = 0.0, height = 0.0, error = 1.0, width = 0.0;
    double rough = 0.0;  // the residuals' robust scatter about the fit
    bool star = false;  // the light has a star's shape (see above)
};

// The pixels a star is fitted on: those within R of its peak pixel, at [dy + R][dx + R]; those usable
// (not masked, finite) and those the fit uses (usable and not off it).
struct StarStamp {
    static constexpr int kSide = 2 * kFitReachWide + 1;
    int R = 0;
    double value[kSide][kSide];
    bool usable[kSide][kSide];
    bool use[kSide][kSide];
};

// The round gaussian over a flat sky with parameters q (sky, height, centre from the stamp's middle pixel,
// width) at the stamp's pixel (dx, dy); its gradient by the parameters into grad where given.
double StarModel(const double* q, int dx, int dy, double* grad)
{
    const double rx = dx - q[2], ry = dy - q[3], s2 = q[4] * q[4];
    const double r2 = rx * rx + ry * ry;
    const double e = std::exp(-r2 / (2.0 * s2));
    if (grad) {
        grad[0] = 1.0;
        grad[1] = e;
        grad[2] = q[1] * e * rx / s2;
        grad[3] = q[1] * e * ry / s2;
        grad[4] = q[1] * e * r2 / (s2 * q[4]);
    }
    return q[0] + q[1] * e;
}

// The robust scatter of the usable pixels about the fit at p.
double StampScatter(const StarStamp& st, const double* p)
{
    const int R = st.R;
    double residual[StarStamp::kSide * StarStamp::kSide];
    int n = 0;
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx)
            if (st.usable[dy + R][dx + R]) residual[n++] = std::fabs(st.value[dy + R][dx + R] - StarModel(p, dx, dy, nullptr));
    std::nth_element(residual, residual + n / 2, residual + n);
    return 1.4826 * residual[n / 2];
}

// The normal equations of the pixels used at q (a, g); the sum of their squared residuals.
double StampNormal(const StarStamp& st, const double* q, double a[5][5], double g[5])
{
    const int R = st.R;
    double c2 = 0.0;
    for (int i = 0; i < 5; ++i) {
        g[i] = 0.0;
        for (int j = 0; j < 5; ++j) a[i][j] = 0.0;
    }
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx) {
            if (!st.use[dy + R][dx + R]) continue;
            double grad[5];
            const double r = st.value[dy + R][dx + R] - StarModel(q, dx, dy, grad);
            c2 += r * r;
            for (int i = 0; i < 5; ++i) {
                g[i] += grad[i] * r;
                for (int j = i; j < 5; ++j) a[i][j] += grad[i] * grad[j];
            }
        }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
    return c2;
}

// One round's damped least squares from p over the pixels used: p, chi2 and the normal equations (jtj,
// jtr) at the fit; false where the steps fail or the centre leaves the stamp.
bool DampedStarFit(const StarStamp& st, double (&p)[5], double& chi2, double (&jtj)[5][5], double (&jtr)[5])
{
    const int R = st.R;
    double lambda = 1e-3;
    chi2 = StampNormal(st, p, jtj, jtr);
    for (int iter = 0; iter < 30; ++iter) {
        double a[5][5], step[5];
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) a[i][j] = jtj[i][j];
            a[i][i] *= 1.0 + lambda;
            step[i] = jtr[i];
        }
        if (!SolveSystem<5>(a, step)) return false;
        double q[5];
        for (int i = 0; i < 5; ++i) q[i] = p[i] + step[i];
        q[4] = std::clamp(std::fabs(q[4]), 0.3, 6.0);
        double qa[5][5], qg[5];
        const double c2 = StampNormal(st, q, qa, qg);
        if (c2 <= chi2) {
            std::copy_n(q, 5, p);
            chi2 = c2;
            std::copy_n(&qa[0][0], 25, &jtj[0][0]);
            std::copy_n(qg, 5, jtr);
            lambda = std::max(lambda / 4.0, 1e-7);
            if (std::fabs(step[2]) < 1e-3 && std::fabs(step[3]) < 1e-3) break;
        } else {
            lambda *= 8.0;
            if (lambda > 1e6) break;
        }
        if (std::fabs(p[2]) > R - 1.0 || std::fabs(p[3]) > R - 1.0) return false;
    }
    return true;
}

// The pixels far off the fit at p (beyond kFitOutlier times the residuals' robust scatter, at least the
// noise) left out, the others used again; how many are used, and whether any changed.
int LeaveOutOffFit(StarStamp& st, const double* p, double noise, bool& changed)
{
    const int R = st.R;
    const double scatter = std::max(noise, StampScatter(st, p));
    changed = false;
    int used = 0;
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx) {
            if (!st.usable[dy + R][dx + R]) continue;
            const double m = StarModel(p, dx, dy, nullptr);
            const double allowed = kFitOutlier * std::hypot(scatter, kFitShape * (m - p[0]));
            const bool keep = std::fabs(st.value[dy + R][dx + R] - m) <= allowed;
            changed |= keep != st.use[dy + R][dx + R];
            st.use[dy + R][dx + R] = keep;
            used += keep;
        }
    return used;
}

// width: the gaussian's sigma to start from (another picture's fit of the star), 0 where none is known.
bool FitStar(const CVelImage& image, int plane, const unsigned char* mask, double noise, double x0, double y0,
             double bg, double height, bool wide, double width, StarFitResult& out)
{
    const int R = wide ? kFitReachWide : kFitReach, S = 2 * R + 1;
    const int w = image.GetWidth(), h = image.GetHeight();
    const int ix = static_cast<int>(std::lround(x0)), iy = static_cast<int>(std::lround(y0));
    if (ix - R < 0 || iy - R < 0 || ix + R >= w || iy + R >= h || !(height > 0.0)) return false;
    StarStamp st;
    st.R = R;
    int usableCount = 0;
    for (int dy = -R; dy <= R; ++dy) {
        const float* row = image.GetRowAdr(iy + dy, plane);
        const size_t at = static_cast<size_t>(iy + dy) * w + ix;
        for (int dx = -R; dx <= R; ++dx) {
            st.value[dy + R][dx + R] = row[ix + dx];
            const size_t k = at + dx;
            const bool masked = mask && (mask[k >> 3] >> (k & 7) & 1);
            st.usable[dy + R][dx + R] = st.use[dy + R][dx + R] = !masked && std::isfinite(row[ix + dx]);
            usableCount += st.usable[dy + R][dx + R];
        }
    }
    if (usableCount < S * S / 2) return false;
    // parameters: sky, height, centre (from the stamp's middle pixel), width
    double p[5] = {bg, height, x0 - ix, y0 - iy, width > 0.0 ? width : wide ? 1.6 : 1.0};
    double cov[2] = {1.0, 1.0};
    double chi2 = 0.0;
    for (int round = 0; round < 4; ++round) {
        // the normal equations at p
        double jtj[5][5], jtr[5];
        if (!DampedStarFit(st, p, chi2, jtj, jtr)) return false;
        // the residuals' robust scatter, and the pixels far off the fit
        bool changed = false;
        const int used = LeaveOutOffFit(st, p, noise, changed);
        if (used < 8) return false;
        if (!changed) {
            // the centre's variance from the normal equations, with the fit's own scatter
            const double variance = chi2 / std::max(used - 5, 1);
            for (int k = 0; k < 2; ++k) {
                double a[5][5], e[5] = {0, 0, 0, 0, 0};
                std::copy_n(&jtj[0][0], 25, &a[0][0]);
                e[2 + k] = 1.0;
                if (!SolveSystem<5>(a, e)) return false;
                cov[k] = variance * e[2 + k];
            }
            break;
        }
    }
    if (!(p[1] > 0.0) || !(cov[0] >= 0.0) || !(cov[1] >= 0.0)) return false;
    out.x = ix + p[2];
    out.y = iy + p[3];
    out.height = p[1];
    out.error = std::sqrt((cov[0] + cov[1]) / 2.0);
    double excess = 0.0;
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx)
            if (st.usable[dy + R][dx + R] && !st.use[dy + R][dx + R] && std::hypot(dx - p[2], dy - p[3]) <= kStarCentre)
                excess = std::max(excess, st.value[dy + R][dx + R] - StarModel(p, dx, dy, nullptr));
    out.star = p[4] >= kLeastStarWidth && excess <= kStarExcess * p[1];
    out.width = p[4];
    out.rough = StampScatter(st, p);
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.error);
}

// (x, y) moved to the brightest pixel within reach of it (the first of equals, rows then columns), which
// lies within the picture.
void BrightestAbout(const CVelImage& image, int plane, int reach, int& x, int& y)
{
    const int cx = x, cy = y;
    float best = image.GetRowAdr(cy, plane)[cx];
    for (int dy = -reach; dy <= reach; ++dy) {
        const float* row = image.GetRowAdr(cy + dy, plane);
        for (int dx = -reach; dx <= reach; ++dx)
            if (row[cx + dx] > best) {
                best = row[cx + dx];
                x = cx + dx;
                y = cy + dy;
            }
    }
}


// width: in, the sigma to start from (0: none known); out, the fit's.
Measured MeasureFitted(const StarPicture& picture, int bx, int by, bool wide, double& cx, double& cy, double& height,
                       double& error, double& width, double* rough)
{
    double bg = 0.0;
    MeasureStar(picture.cleaned, picture.plane, bx, by, wide, picture.noise, bg, height, cx, cy);
    error = 1.0;
    StarFitResult fit;
    const unsigned char* mask = picture.mask.empty() ? nullptr : picture.mask.data();
    if (!FitStar(picture.cleaned, picture.plane, mask, picture.noise, cx, cy, bg, height, wide, width, fit) ||
        std::hypot(fit.x - cx, fit.y - cy) > 1.5)
        return Measured::kUnfitted;
    if (fit.rough > kStarRough * picture.noise) {
        // (a fit that settled off the light from the usual start is tried again from its own place and the
        // other start's width; the smoother stands)
        StarFitResult again;
        if (FitStar(picture.cleaned, picture.plane, mask, picture.noise, fit.x, fit.y, bg, height, wide,
                    width > 0.0 ? 0.0 : (wide ? 1.0 : 1.6), again) &&
            std::hypot(again.x - cx, again.y - cy) <= 1.5 && again.rough < fit.rough)
            fit = again;
    }
    if (!fit.star) return Measured::kNoStar;
    if (rough) *rough = fit.rough;
    cx = fit.x;
    cy = fit.y;
    height = fit.height;
    error = fit.error;
    width = fit.width;
    return Measured::kFitted;
}

}  // namespace starparts

double NoiseOf(const CVelImage& image, int plane)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 3 || h < 1) return 0.0;
    // From second differences along the rows, which a smooth sky (a gradient, a nebula) leaves at
    // about 0: for independent noise their standard deviation is sqrt(6) sigma.
    const int rowStep = std::max(1, h / 128), colStep = std::max(1, (w - 2) / 512);
    const int rows = (h + rowStep - 1) / rowStep, perRow = (w - 2 + colStep - 1) / colStep;
    std::vector<double> d(static_cast<size_t>(rows) * perRow);
    PoolFor(0, rows, 8, [&](int r) {
        const float* row = image.GetRowAdr(r * rowStep, plane);
        double* to = d.data() + static_cast<size_t>(r) * perRow;
        for (int i = 0, x = 1; i < perRow; ++i, x += colStep)
            to[i] = std::fabs(static_cast<double>(row[x - 1]) - 2.0 * row[x] + row[x + 1]);
    });
    if (d.empty()) return 0.0;
    return starparts::MiddleOf(d.data(), static_cast<int>(d.size())) / (0.6745 * std::sqrt(6.0));
}

NoiseMap NoiseMapOf(const CVelImage& image, int plane)
{
    NoiseMap map;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 3 || h < 1) return map;
    constexpr int B = NoiseMap::kBlock;
    map.columns = (w + B - 1) / B;
    map.rows = (h + B - 1) / B;
    map.variance.assign(static_cast<size_t>(map.columns) * map.rows, 0.0f);
    PoolFor(0, map.columns * map.rows, 4, [&](int b) {
        const int x0 = (b % map.columns) * B, y0 = (b / map.columns) * B;
        const int x1 = std::min(x0 + B, w - 1), y1 = std::min(y0 + B, h);
        thread_local std::vector<float> d;
        d.clear();
        for (int y = y0; y < y1; ++y) {
            const float* row = image.GetRowAdr(y, plane);
            for (int x = std::max(x0, 1); x < x1; ++x) d.push_back(std::fabs(row[x - 1] - 2.0f * row[x] + row[x + 1]));
        }
        if (d.empty()) return;
        const double sigma = starparts::MiddleOf(d.data(), static_cast<int>(d.size())) / (0.6745 * std::sqrt(6.0));
        map.variance[static_cast<size_t>(b)] = static_cast<float>(sigma * sigma);
    });
    return map;
}

namespace {

// The variance of the darkest tenth of a noise map's blocks: the sky's.
double SkyVariance(const NoiseMap& map)
{
    std::vector<float> sorted(map.variance);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10), sorted.end());
    return sorted[sorted.size() / 10];
}

}  // namespace

bool StarsOnLight(const NoiseMap& map, const std::vector<PointStar>& stars)
{
    if (map.Empty() || stars.size() < static_cast<size_t>(kLeastStars)) return false;
    const double sky = SkyVariance(map);
    if (!(sky > 0.0)) return false;
    const auto onLight = std::count_if(stars.begin(), stars.end(), [&](const PointStar& s) {
        return map.At(static_cast<int>(s.x), static_cast<int>(s.y)) >= kBrightNoise * sky;
    });
    return 2 * static_cast<size_t>(onLight) > stars.size();
}

int BrightBlocks(const NoiseMap& map)
{
    if (map.Empty()) return 0;
    const double sky = SkyVariance(map);
    if (!(sky > 0.0)) return 0;
    return static_cast<int>(std::count_if(map.variance.begin(), map.variance.end(), [&](float v) { return v >= kBrightNoise * sky; }));
}

std::vector<unsigned char> ClippedMask(const CVelImage& image, int plane)
{
    // (a softened copy's pixel reads two pixels about it, a slope one more, a blend one more)
    constexpr int kClippedReach = 5;
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<unsigned char> mask;
    if (w < 1 || h < 1 || plane >= image.GetPlanes()) return mask;
    const auto mark = [&](int x0, int y0, int x1, int y1) {
        if (mask.empty()) mask.assign(static_cast<size_t>(w) * h, 0);
        x0 = std::max(x0, 0);
        x1 = std::min(x1, w - 1);
        if (x1 < x0) return;
        for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
            std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * w + x0, x1 - x0 + 1, 1);
    };
    std::vector<float> samples(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) std::copy_n(image.GetRowAdr(y, plane), w, samples.begin() + static_cast<std::ptrdiff_t>(y) * w);
    const float clipped = starparts::ClippedLevel(samples.data(), samples.size());
    if (std::isfinite(clipped)) {
        // the clipped pixels and the light about them down to kClippedWing noise deviations above the sky
        // (a saturated star's steep wings, where a mask's edge would cut them): grown pixel by pixel
        std::vector<float> sorted(samples);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const float wing = sorted[sorted.size() / 2] + static_cast<float>(starparts::kClippedWing * NoiseOf(image, plane));
        std::vector<unsigned char> grown(samples.size(), 0);
        std::vector<int> stack;
        for (size_t k = 0; k < samples.size(); ++k)
            if (samples[k] >= clipped) {
                grown[k] = 1;
                stack.push_back(static_cast<int>(k));
            }
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            const int x = k % w, y = k / w;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= w || v >= h) continue;
                const size_t n = static_cast<size_t>(v) * w + u;
                if (grown[n] || samples[n] < wing) continue;
                grown[n] = 1;
                stack.push_back(static_cast<int>(n));
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (grown[static_cast<size_t>(y) * w + x]) mark(x - kClippedReach, y - kClippedReach, x + kClippedReach, y + kClippedReach);
    }
    return mask;
}

CVelImage Flattened(const CVelImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    CVelImage out(-32, w, h, image.GetPlanes(), 1.0, 0.0, 1, nullptr, nullptr);
    std::vector<float> samples(static_cast<size_t>(w) * h);
    for (int pl = 0; pl < image.GetPlanes(); ++pl) {
        for (int y = 0; y < h; ++y) std::copy_n(image.GetRowAdr(y, pl), w, samples.begin() + static_cast<std::ptrdiff_t>(y) * w);
        starparts::Plane p{samples};
        p.w = w;
        p.h = h;
        starparts::Flatten(p, out, pl);
    }
    return out;
}

float AboveNeighbours(const CVelImage& image, int x, int y, float* middle)
{
    float around[8];
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const float* row = image.GetRowAdr(y + dy, 0);
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) around[n++] = row[x + dx];
    }
    std::nth_element(around, around + 4, around + 8);
    if (middle) *middle = around[4];
    return image.GetRowAdr(y, 0)[x] - around[4];
}

std::vector<unsigned char> Widened(const std::vector<unsigned char>& points, int w, int h, int reach)
{
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (points[static_cast<size_t>(y) * w + x])
                for (int v = std::max(y - reach, 0); v <= std::min(y + reach, h - 1); ++v)
                    std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(v) * w + std::max(x - reach, 0),
                                std::min(x + reach, w - 1) - std::max(x - reach, 0) + 1, 1);
    return mask;
}

std::vector<unsigned char> StillPointsShifted(const CVelImage& a, const CVelImage& b, const NoiseMaps& aNoise,
                                              const NoiseMaps& bNoise, int dx, int dy)
{
    constexpr int kReach = 2;
    const int w = a.GetWidth(), h = a.GetHeight();
    if (w < 3 || h < 3 || aNoise.empty() || bNoise.empty()) return std::vector<unsigned char>(static_cast<size_t>(w) * h, 0);
    const auto sharp = [](const CVelImage& image, const NoiseMap& noise, int x, int y) {
        if (x < 1 || y < 1 || x >= image.GetWidth() - 1 || y >= image.GetHeight() - 1) return false;
        return AboveNeighbours(image, x, y) > kStillDeviations * std::sqrt(noise.At(x, y));
    };
    std::vector<unsigned char> points(static_cast<size_t>(w) * h, 0);
    PoolFor(1, h - 1, 16, [&](int y) {
        for (int x = 1; x < w - 1; ++x)
            points[static_cast<size_t>(y) * w + x] = sharp(b, bNoise[0], x - dx, y - dy) && sharp(a, aNoise[0], x, y);
    });
    return Widened(points, w, h, kReach);
}

std::vector<unsigned char> StillPoints(const CVelImage& a, const CVelImage& b, const NoiseMaps& aNoise,
                                       const NoiseMaps& bNoise)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return std::vector<unsigned char>(static_cast<size_t>(a.GetWidth()) * a.GetHeight(), 0);
    return StillPointsShifted(a, b, aNoise, bNoise, 0, 0);
}

NoiseMaps NoiseMapsOf(const CVelImage& image, int planes)
{
    NoiseMaps maps;
    for (int p = 0; p < std::min(image.GetPlanes(), planes); ++p) maps.push_back(NoiseMapOf(image, p));
    return maps;
}

void CleanForMatching(const CVelImage& image, int planes, CVelImage& out, bool flatten, const DefectBoxes* known,
                      DefectBoxes* found, DefectBoxes* standing)
{
    if (standing) standing->assign(static_cast<size_t>(std::max(1, std::min(planes, image.GetPlanes()))), {});
    using namespace starparts;
    const int w = image.GetWidth(), h = image.GetHeight();
    planes = std::max(1, std::min(planes, image.GetPlanes()));
    CVelImage fresh(-32, w, h, planes, 1.0, 0.0, 1, nullptr, nullptr);
    out.Swap(fresh);
    for (int pl = 0; pl < planes; ++pl) {
        // (cleaned where the copy's plane lies, its rows one after another as a fresh picture's are; else
        // in a block the thread keeps for the next frame: a new block's pages would be cleared first, each
        // time)
        float* const own = out.GetRowAdr(0, pl);
        const bool inPlace = h < 2 || out.GetRowAdr(h - 1, pl) == own + static_cast<size_t>(h - 1) * w;
        thread_local std::vector<float> kept;
        if (!inPlace && kept.size() != static_cast<size_t>(w) * h) {
            kept.clear();
            kept.shrink_to_fit();
            kept.resize(static_cast<size_t>(w) * h);
        }
        Plane p{inPlace ? PlanePixels(own) : PlanePixels(kept)};
        p.w = w;
        p.h = h;
        // (each row's most and how many hold it, as ClippedLevel finds them, while it is copied)
        std::vector<std::pair<float, long>> rowMost(static_cast<size_t>(h));
        // (and the rows' samples for their levelling, packed as the rows are copied: the columns'
        // levelling moves them with their columns)
        const LineSamples along = LineSamples::Of(w);
        thread_local std::vector<float> rowSamplesKept;
        std::vector<float>& rowSamples = rowSamplesKept;
        rowSamples.resize(static_cast<size_t>(h) * along.samples);
        PoolFor(0, h, 64, [&](int y) {
            const float* from = image.GetRowAdr(y, pl);
            std::copy_n(from, w, p.v.data() + static_cast<size_t>(y) * w);
            float* packed = rowSamples.data() + static_cast<size_t>(y) * along.samples;
            for (int i = 0; i < along.samples; ++i) packed[i] = from[i * along.step];
            float most = -std::numeric_limits<float>::infinity();
            for (int x = 0; x < w; ++x) most = std::max(most, from[x]);
            long count = 0;
            for (int x = 0; x < w; ++x) count += from[x] == most;
            rowMost[static_cast<size_t>(y)] = {most, count};
        });
        const double sigma = NoiseOf(image, pl);
        const float clipped = MostHeld(rowMost);
        thread_local std::vector<float> movedKept;
        std::vector<float>& moved = movedKept;
        LevelLines(p, sigma, false, clipped, nullptr, &moved);
        for (int i = 0; i < along.samples; ++i) {
            const float shift = moved[static_cast<size_t>(i) * along.step];
            if (shift != 0.0f)
                for (int y = 0; y < h; ++y) rowSamples[static_cast<size_t>(y) * along.samples + i] -= shift;
        }
        LevelLines(p, sigma, true, clipped, &rowSamples);
        if (known && pl < static_cast<int>(known->size()))
            RemoveKnownDefects(p, (*known)[static_cast<size_t>(pl)], sigma,
                               standing ? &(*standing)[static_cast<size_t>(pl)] : nullptr);
        std::vector<DefectBox>* boxes = nullptr;
        if (found) {
            found->resize(static_cast<size_t>(planes));
            boxes = &(*found)[static_cast<size_t>(pl)];
            boxes->clear();
        }
        // (again where the first pass left something: a hot pixel on a cluster goes first, the cluster
        // then)
        Areas areas, next;
        for (int pass = 0; pass < 3 && RemoveDefects(p, sigma, pass ? &areas : nullptr, &next, boxes); ++pass)
            areas.swap(next);
        if (flatten)
            Flatten(p, out, pl);
        else if (!inPlace)
            PoolFor(0, h, 64, [&](int y) { std::copy_n(p.v.data() + static_cast<size_t>(y) * w, w, out.GetRowAdr(y, pl)); });
    }
}

std::vector<PointStar> PointStars(const StarPicture& picture)
{
    using namespace starparts;
    const CVelImage& cleaned = picture.cleaned;
    const int plane = picture.plane;
    std::vector<PointStar> stars;
    const int w = cleaned.GetWidth(), h = cleaned.GetHeight();
    constexpr int m = 8;
    if (w < 2 * m + 1 || h < 2 * m + 1) return stars;
    const double sigma = picture.noise;
    const double least = std::max(kStarDeviations * sigma, 0.0);
    std::vector<std::vector<PointStar>> found(static_cast<size_t>(h));
    PoolFor(m, h - m, 16, [&](int y) {
        const float* row = cleaned.GetRowAdr(y, plane);
        for (int x = m; x < w - m; ++x) {
            const float v = row[x];
            const float low = std::min(std::min(row[x - 3], row[x + 3]),
                                       std::min(cleaned.GetRowAdr(y - 3, plane)[x], cleaned.GetRowAdr(y + 3, plane)[x]));
            if (!(v - low > least)) continue;
            // the brightest within 9 x 9, the first of equals (a saturated core is one star)
            bool top = true;
            for (int dy = -4; dy <= 4 && top; ++dy) {
                const float* r = cleaned.GetRowAdr(y + dy, plane);
                for (int dx = -4; dx <= 4 && top; ++dx) {
                    const bool before = dy < 0 || (dy == 0 && dx < 0);
                    if (r[x + dx] > v || (before && r[x + dx] == v)) top = false;
                }
            }
            if (!top) continue;
            const Sky sky = SkyAbout(cleaned, plane, x, y, 4);
            const bool wide = Wide(cleaned, plane, x, y, sky.level);
            double bg = 0.0, height = 0.0, cx = 0.0, cy = 0.0;
            MeasureStar(cleaned, plane, x, y, wide, sigma, bg, height, cx, cy);
            // (on a bright surface the peaks of its own noise and relief stand above the sky's noise: a star
            // stands as far above what lies about it)
            if (!(height > least) || height <= 0.0 || height <= kStarDeviations * sky.scatter) continue;
            // a point of light wider than one pixel: some of it in the pixels next to the peak (above the
            // sky's plane there)
            const double side = std::max(std::max(row[x - 1] - sky.At(-1, 0), row[x + 1] - sky.At(1, 0)),
                                         std::max(cleaned.GetRowAdr(y - 1, plane)[x] - sky.At(0, -1),
                                                  cleaned.GetRowAdr(y + 1, plane)[x] - sky.At(0, 1))) +
                                sky.level - bg;
            // (and above what the relief of a bright surface about it leaves off the plane, beyond the noise)
            const double relief = std::sqrt(std::max(sky.scatter * sky.scatter - sigma * sigma, 0.0));
            if (side < kDefectEdge * height + kEdgeDeviations * relief) continue;
            // its place from a fit of its light, where that has a star's shape
            double error = 1.0, width = 0.0, rough = -1.0;
            const Measured measured = MeasureFitted(picture, x, y, wide, cx, cy, height, error, width, &rough);
            // (a point star's light is a star's shape over a smooth sky: where the fit cannot follow it, or
            // the light about it stands off the fit by more than the noise there, it is relief, a crater of
            // the Moon or a planet's band, or stars run together)
            if (measured != Measured::kFitted) continue;
            const double local = picture.noiseMap ? std::sqrt(picture.noiseMap->At(x, y)) : sigma;
            // (on blocks, a star's light is its profile binned, which a gaussian follows only so far)
            const double shape = picture.bin > 1 ? kBlockShape * height : 0.0;
            if (rough > kStarRough * local + shape) continue;
            found[static_cast<size_t>(y)].push_back({cx, cy, height, wide, error, width});
        }
    });
    for (const auto& row : found) stars.insert(stars.end(), row.begin(), row.end());
    std::stable_sort(stars.begin(), stars.end(), [](const PointStar& a, const PointStar& b) { return a.height > b.height; });
    if (stars.size() > kMostStars) stars.resize(kMostStars);
    return picture.bin > 1 ? FromBlocks(stars, picture.bin) : stars;
}

double Cover(const DefectBoxes& boxes, int width, int height)
{
    double most = 0.0;
    for (const std::vector<DefectBox>& plane : boxes) {
        double pixels = 0.0;
        for (const DefectBox& b : plane)
            pixels += static_cast<double>(std::max(std::min(b.x1 - 1, width - 1) - std::max(b.x0 + 1, 0) + 1, 0)) *
                      std::max(std::min(b.y1 - 1, height - 1) - std::max(b.y0 + 1, 0) + 1, 0);
        most = std::max(most, pixels / (static_cast<double>(width) * height));
    }
    return most;
}

bool OnPixelGrid(const std::vector<PointStar>& stars)
{
    const auto near = [](double v) {
        const double twice = 2.0 * v;
        return std::fabs(twice - std::round(twice)) <= 2.0 * kGridNear;
    };
    const auto on = std::count_if(stars.begin(), stars.end(), [&](const PointStar& s) { return near(s.x) && near(s.y); });
    return !stars.empty() && 2 * static_cast<size_t>(on) > stars.size();
}

std::vector<unsigned char> DefectMask(int width, int height, const DefectBoxes& boxes, int plane, const DefectBoxes* other)
{
    std::vector<unsigned char> mask;
    const auto mark = [&](const DefectBoxes* all) {
        if (!all || plane >= static_cast<int>(all->size())) return;
        for (const DefectBox& b : (*all)[static_cast<size_t>(plane)]) {
            if (mask.empty()) mask.assign((static_cast<size_t>(width) * height + 7) / 8, 0);
            // (the box's inside: the defect; its edge is the ring its fill came from)
            for (int y = std::max(b.y0 + 1, 0); y <= std::min(b.y1 - 1, height - 1); ++y)
                for (int x = std::max(b.x0 + 1, 0); x <= std::min(b.x1 - 1, width - 1); ++x)
                {
                    const size_t k = static_cast<size_t>(y) * width + x;
                    mask[k >> 3] = static_cast<unsigned char>(mask[k >> 3] | 1u << (k & 7));
                }
        }
    };
    mark(&boxes);
    mark(other);
    return mask;
}


namespace {

// FitStars of the stars where refit says so (all where it is empty).
std::vector<PointStar> Refitted(const std::vector<PointStar>& stars, const StarPicture& picture, const std::vector<bool>& refit)
{
    if (picture.bin > 1) {
        StarPicture own = picture;
        own.bin = 1;
        return FromBlocks(Refitted(ToBlocks(stars, picture.bin), own, refit), picture.bin);
    }
    std::vector<PointStar> fitted(stars);
    const int w = picture.cleaned.GetWidth(), h = picture.cleaned.GetHeight();
    PoolFor(0, static_cast<int>(fitted.size()), 4, [&](int i) {
        if (!refit.empty() && !refit[static_cast<size_t>(i)]) return;
        PointStar& s = fitted[static_cast<size_t>(i)];
        const int bx = static_cast<int>(std::lround(s.x)), by = static_cast<int>(std::lround(s.y));
        if (bx < 8 || by < 8 || bx >= w - 8 || by >= h - 8) return;
        // (from the brightest pixel about the centroid: the measure starts where PointStars' did)
        int px = bx, py = by;
        starparts::BrightestAbout(picture.cleaned, picture.plane, 1, px, py);
        double cx = 0.0, cy = 0.0, height = 0.0, error = 1.0, width = s.width;
        if (starparts::MeasureFitted(picture, px, py, s.wide, cx, cy, height, error, width) == starparts::Measured::kFitted) {
            s.x = cx;
            s.y = cy;
            s.error = error;
            s.width = width;
        }
    });
    return fitted;
}

}  // namespace

std::vector<PointStar> FitStars(const std::vector<PointStar>& stars, const StarPicture& picture)
{
    return Refitted(stars, picture, {});
}

std::vector<PointStar> FitStarsBy(const std::vector<PointStar>& stars, const StarPicture& picture,
                                  const DefectBoxes& defects, int plane)
{
    std::vector<bool> refit(stars.size(), false);
    if (plane < static_cast<int>(defects.size()) && !stars.empty()) {
        // (the stars by cells of kCell pixels, each defect's box looked up among those about it)
        constexpr int kCell = 16, kReach = starparts::kFitReachWide + 1;
        const int w = picture.cleaned.GetWidth(), h = picture.cleaned.GetHeight();
        const int cw = w / kCell + 1, ch = h / kCell + 1;
        std::vector<std::vector<int>> cells(static_cast<size_t>(cw) * ch);
        for (size_t i = 0; i < stars.size(); ++i) {
            const int cx = std::clamp(static_cast<int>(stars[i].x) / kCell, 0, cw - 1);
            const int cy = std::clamp(static_cast<int>(stars[i].y) / kCell, 0, ch - 1);
            cells[static_cast<size_t>(cy) * cw + cx].push_back(static_cast<int>(i));
        }
        for (const DefectBox& b : defects[static_cast<size_t>(plane)])
            for (int cy = std::max((b.y0 - kReach) / kCell, 0); cy <= std::min((b.y1 + kReach) / kCell, ch - 1); ++cy)
                for (int cx = std::max((b.x0 - kReach) / kCell, 0); cx <= std::min((b.x1 + kReach) / kCell, cw - 1); ++cx)
                    for (const int i : cells[static_cast<size_t>(cy) * cw + cx]) {
                        const PointStar& s = stars[static_cast<size_t>(i)];
                        if (s.x >= b.x0 - kReach && s.x <= b.x1 + kReach && s.y >= b.y0 - kReach && s.y <= b.y1 + kReach)
                            refit[static_cast<size_t>(i)] = true;
                    }
    }
    return Refitted(stars, picture, refit);
}

std::vector<PointStar> MovingStars(const std::vector<PointStar>& given, const StarPicture& frame, double gain)
{
    using namespace starparts;
    const std::vector<PointStar> stars = frame.bin > 1 ? ToBlocks(given, frame.bin) : given;
    const int w = frame.cleaned.GetWidth(), h = frame.cleaned.GetHeight();
    std::vector<char> still(stars.size(), 0);
    const double scale = std::isfinite(gain) && gain > 0.0 ? gain : 1.0;
    PoolFor(0, static_cast<int>(stars.size()), 4, [&](int i) {
        const PointStar& s = stars[static_cast<size_t>(i)];
        int bx = static_cast<int>(std::lround(s.x)), by = static_cast<int>(std::lround(s.y));
        if (bx < 9 || by < 9 || bx >= w - 9 || by >= h - 9) return;
        BrightestAbout(frame.cleaned, frame.plane, 1, bx, by);
        double cx = 0.0, cy = 0.0, height = 0.0, error = 1.0, width = s.width;
        if (MeasureFitted(frame, bx, by, s.wide, cx, cy, height, error, width) != Measured::kFitted) return;
        // (as bright as there, within a factor two: a fainter star that the sky brought there is no pattern)
        still[static_cast<size_t>(i)] = std::hypot(cx - s.x, cy - s.y) <= kStarStill && height * scale >= 0.5 * s.height &&
                                        height * scale <= 2.0 * s.height;
    });
    std::vector<PointStar> moving;
    for (size_t i = 0; i < stars.size(); ++i)
        if (!still[i]) moving.push_back(given[i]);
    return moving;
}

}  // namespace matching
