#include "MatchingStars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace starparts {

// A defect stands at least this many noise deviations above its surroundings.
constexpr double kDefectDeviations = 5.0;
// Its edge (the pixels next to its upper half) stays below this part of its height, plus the noise: a
// star's light falls off over more than a pixel, so even an undersampled star's neighbours hold a tenth
// or more of its peak; a hot pixel's hold none.
constexpr double kDefectEdge = 0.05;
constexpr double kEdgeDeviations = 2.0;
// The widest defect, pixels either way.
constexpr int kDefectSide = 3;
// A column or row whose level stands off its neighbours' by more than this many deviations is corrected.
constexpr double kLineDeviations = 1.0;
// Rows (columns) sampled for a column's (row's) level, at most.
constexpr int kLineSamples = 256;
// A star for the check peaks at least this many noise deviations above its sky.
constexpr double kStarDeviations = 10.0;
constexpr size_t kMostStars = 100;
// Stars looked for in a frame, at most.
constexpr int kStarsCompared = 30;
// Where a frame's star is looked for: this many pixels about the place the offset gives.
constexpr int kStarSearch = 3;
// A star lies where the fit puts it within this many pixels.
constexpr double kStarAgrees = 0.75;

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
    std::array<double, 64> ring{};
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

// One plane's samples, contiguous, row after row.
struct Plane {
    std::vector<float> v;
    int w = 0, h = 0;
    float At(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
    float& At(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};

// Columns (along = false) or rows standing off their neighbours: each line's level is the median of its
// sampled samples; a line more than the tolerance off the median of the seven lines about it is moved
// onto it.
void LevelLines(Plane& p, double sigma, bool rows)
{
    const int lines = rows ? p.h : p.w, length = rows ? p.w : p.h;
    if (lines < 7 || length < 8) return;
    const int step = std::max(1, length / kLineSamples);
    const int samples = (length + step - 1) / step;
    std::vector<double> level(static_cast<size_t>(lines));
    PoolFor(0, lines, 64, [&](int l) {
        std::vector<double> s(static_cast<size_t>(samples));
        for (int i = 0; i < samples; ++i) s[static_cast<size_t>(i)] = rows ? p.At(i * step, l) : p.At(l, i * step);
        level[static_cast<size_t>(l)] = Median(s);
    });
    const double tolerance = std::max(kLineDeviations * sigma, 0.0);
    std::vector<double> shift(static_cast<size_t>(lines), 0.0);
    bool any = false;
    for (int l = 0; l < lines; ++l) {
        std::vector<double> around;
        for (int k = std::max(0, l - 3); k <= std::min(lines - 1, l + 3); ++k) around.push_back(level[static_cast<size_t>(k)]);
        const double off = level[static_cast<size_t>(l)] - Median(around);
        if (std::fabs(off) > tolerance && off != 0.0) {
            shift[static_cast<size_t>(l)] = off;
            any = true;
        }
    }
    if (!any) return;
    for (int l = 0; l < lines; ++l) {
        const float s = static_cast<float>(shift[static_cast<size_t>(l)]);
        if (s == 0.0f) continue;
        if (rows)
            for (int x = 0; x < p.w; ++x) p.At(x, l) -= s;
        else
            for (int y = 0; y < p.h; ++y) p.At(l, y) -= s;
    }
}

struct Fill {
    int x0, y0, x1, y1;  // inclusive
    float value;
};

// Whether the local maximum at (x, y) is a defect; its fill when it is.
bool Defect(const Plane& p, int x, int y, double sigma, Fill& fill)
{
    const double bg = RingMedian(p.v.data(), p.w, x, y, 3);
    const double height = p.At(x, y) - bg;
    if (!(height > 0.0) || height < kDefectDeviations * sigma) return false;
    // The upper half connected to the peak, within 5 x 5 about it.
    bool core[5][5] = {};
    int stack[25][2];
    int n = 0;
    core[2][2] = true;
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
                if (nx < -2 || nx > 2 || ny < -2 || ny > 2 || core[ny + 2][nx + 2]) continue;
                if (p.At(x + nx, y + ny) - bg < 0.5 * height) continue;
                core[ny + 2][nx + 2] = true;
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
    // The edge: every pixel next to the upper half, outside it.
    const double edgeMost = kDefectEdge * height + kEdgeDeviations * sigma;
    for (int dy = minY - 1; dy <= maxY + 1; ++dy)
        for (int dx = minX - 1; dx <= maxX + 1; ++dx) {
            if (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 && core[dy + 2][dx + 2]) continue;
            bool next = false;
            for (int ey = -1; ey <= 1 && !next; ++ey)
                for (int ex = -1; ex <= 1 && !next; ++ex) {
                    const int cx = dx + ex, cy = dy + ey;
                    next = cx >= -2 && cx <= 2 && cy >= -2 && cy <= 2 && core[cy + 2][cx + 2];
                }
            if (next && p.At(x + dx, y + dy) - bg >= edgeMost) return false;
        }
    fill = {x + minX - 1, y + minY - 1, x + maxX + 1, y + maxY + 1, static_cast<float>(bg)};
    return true;
}

// The single pixels and small clusters standing far above their surroundings with a sharp edge, replaced
// by their surroundings' level.
void RemoveDefects(Plane& p, double sigma)
{
    constexpr int m = 3;  // the surroundings' ring lies this far out
    if (p.w < 2 * m + 1 || p.h < 2 * m + 1) return;
    const double least = kDefectDeviations * sigma;
    std::vector<std::vector<Fill>> fills(static_cast<size_t>(p.h));
    PoolFor(m, p.h - m, 16, [&](int y) {
        const float* row = p.v.data() + static_cast<size_t>(y) * p.w;
        const float* up = row - p.w;
        const float* down = row + p.w;
        const float* up2 = up - p.w;
        const float* down2 = down + p.w;
        for (int x = m; x < p.w - m; ++x) {
            const float v = row[x];
            // (a quick test first: something standing above the pixels two away)
            const float low = std::min(std::min(row[x - 2], row[x + 2]), std::min(up2[x], down2[x]));
            if (!(v - low > least) || v - low <= 0.0f) continue;
            if (v < row[x - 1] || v < row[x + 1] || v < up[x - 1] || v < up[x] || v < up[x + 1] || v < down[x - 1] ||
                v < down[x] || v < down[x + 1])
                continue;
            Fill fill{};
            if (Defect(p, x, y, sigma, fill)) fills[static_cast<size_t>(y)].push_back(fill);
        }
    });
    for (const auto& row : fills)
        for (const Fill& f : row)
            for (int y = std::max(f.y0, 0); y <= std::min(f.y1, p.h - 1); ++y)
                for (int x = std::max(f.x0, 0); x <= std::min(f.x1, p.w - 1); ++x) p.At(x, y) = f.value;
}

// The centroid of the light above bg in the 7 x 7 pixels about (x, y), which lie within the picture.
void Centroid(const CVelImage& image, int plane, int x, int y, double bg, double& cx, double& cy)
{
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int dy = -3; dy <= 3; ++dy) {
        const float* row = image.GetRowAdr(y + dy, plane);
        for (int dx = -3; dx <= 3; ++dx) {
            const double w = std::max(row[x + dx] - bg, 0.0);
            sum += w;
            sx += w * dx;
            sy += w * dy;
        }
    }
    cx = x + (sum > 0.0 ? sx / sum : 0.0);
    cy = y + (sum > 0.0 ? sy / sum : 0.0);
}

// The star about the pixel (x, y): its sky, height and centroid, the window centred again once on the
// centroid's pixel. Needs 8 pixels of room either way.
void MeasureStar(const CVelImage& image, int plane, int x, int y, double& bg, double& height, double& cx, double& cy)
{
    const int w = image.GetWidth();
    const float* base = image.GetRowAdr(0, plane);
    bg = RingMedian(base, w, x, y, 4);
    height = base[static_cast<size_t>(y) * w + x] - bg;
    Centroid(image, plane, x, y, bg, cx, cy);
    const int rx = static_cast<int>(std::lround(cx)), ry = static_cast<int>(std::lround(cy));
    if ((rx != x || ry != y) && std::abs(rx - x) <= 1 && std::abs(ry - y) <= 1) Centroid(image, plane, rx, ry, bg, cx, cy);
}

}  // namespace starparts

double NoiseOf(const CVelImage& image, int plane)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 2 || h < 1) return 0.0;
    std::vector<double> d;
    const int rowStep = std::max(1, h / 128), colStep = std::max(1, (w - 1) / 512);
    for (int y = 0; y < h; y += rowStep) {
        const float* row = image.GetRowAdr(y, plane);
        for (int x = 0; x + 1 < w; x += colStep) d.push_back(std::fabs(static_cast<double>(row[x + 1]) - row[x]));
    }
    // median of |a - b| for two independent normal samples is 0.954 sigma
    return starparts::Median(d) / 0.9539;
}

void CleanForMatching(const CVelImage& image, int planes, CVelImage& out)
{
    using namespace starparts;
    const int w = image.GetWidth(), h = image.GetHeight();
    planes = std::max(1, std::min(planes, image.GetPlanes()));
    out = CVelImage(-32, w, h, planes, 1.0, 0.0, 1, nullptr, nullptr);
    for (int pl = 0; pl < planes; ++pl) {
        Plane p;
        p.w = w;
        p.h = h;
        p.v.resize(static_cast<size_t>(w) * h);
        PoolFor(0, h, 64, [&](int y) {
            std::copy_n(image.GetRowAdr(y, pl), w, p.v.data() + static_cast<size_t>(y) * w);
        });
        const double sigma = NoiseOf(image, pl);
        LevelLines(p, sigma, false);
        LevelLines(p, sigma, true);
        RemoveDefects(p, sigma);
        PoolFor(0, h, 64, [&](int y) { std::copy_n(p.v.data() + static_cast<size_t>(y) * w, w, out.GetRowAdr(y, pl)); });
    }
}

std::vector<PointStar> PointStars(const CVelImage& cleaned, int plane)
{
    using namespace starparts;
    std::vector<PointStar> stars;
    const int w = cleaned.GetWidth(), h = cleaned.GetHeight();
    constexpr int m = 8;
    if (w < 2 * m + 1 || h < 2 * m + 1) return stars;
    const double sigma = NoiseOf(cleaned, plane);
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
            double bg = 0.0, height = 0.0, cx = 0.0, cy = 0.0;
            MeasureStar(cleaned, plane, x, y, bg, height, cx, cy);
            if (!(height > least) || height <= 0.0) continue;
            // a point of light wider than one pixel: some of it in the pixels next to the peak
            const double side = std::max(std::max(row[x - 1], row[x + 1]),
                                         std::max(cleaned.GetRowAdr(y - 1, plane)[x], cleaned.GetRowAdr(y + 1, plane)[x])) -
                                bg;
            if (side < kDefectEdge * height) continue;
            found[static_cast<size_t>(y)].push_back({cx, cy, height});
        }
    });
    for (const auto& row : found) stars.insert(stars.end(), row.begin(), row.end());
    std::stable_sort(stars.begin(), stars.end(), [](const PointStar& a, const PointStar& b) { return a.height > b.height; });
    if (stars.size() > kMostStars) stars.resize(kMostStars);
    return stars;
}

StarCheck CheckStars(const std::vector<PointStar>& stars, const CVelImage& frame, int plane, double x, double y,
                     double gain)
{
    using namespace starparts;
    StarCheck check;
    const int w = frame.GetWidth(), h = frame.GetHeight();
    constexpr int room = kStarSearch + 5;
    struct Pair {
        double qx, qy;  // where the offset puts the star, from the frame's centre
        double dx, dy;  // where it lies from there
        bool found;
    };
    std::vector<Pair> pairs;
    const double scale = std::isfinite(gain) && gain > 0.0 ? gain : 1.0;
    for (const PointStar& s : stars) {
        if (static_cast<int>(pairs.size()) >= kStarsCompared) break;
        const double px = s.x - x, py = s.y - y;
        if (px < room || py < room || px > w - 1 - room || py > h - 1 - room) continue;
        const int rx = static_cast<int>(std::lround(px)), ry = static_cast<int>(std::lround(py));
        int bx = rx, by = ry;
        float best = frame.GetRowAdr(ry, plane)[rx];
        for (int dy = -kStarSearch; dy <= kStarSearch; ++dy) {
            const float* row = frame.GetRowAdr(ry + dy, plane);
            for (int dx = -kStarSearch; dx <= kStarSearch; ++dx)
                if (row[rx + dx] > best) {
                    best = row[rx + dx];
                    bx = rx + dx;
                    by = ry + dy;
                }
        }
        double bg = 0.0, height = 0.0, cx = 0.0, cy = 0.0;
        MeasureStar(frame, plane, bx, by, bg, height, cx, cy);
        const bool found = height * scale >= 0.25 * s.height;
        pairs.push_back({px - w / 2.0, py - h / 2.0, cx - px, cy - py, found});
    }
    check.compared = static_cast<int>(pairs.size());
    if (check.compared < kLeastStars) return check;
    check.judged = true;
    // A shift and a small turn about the frame's centre fitted to the stars found, those far off the fit
    // left out and the rest fitted again.
    std::vector<bool> use(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) use[i] = pairs[i].found;
    double tx = 0.0, ty = 0.0, turn = 0.0;
    for (int round = 0; round < 4; ++round) {
        // first the shift alone (a median, robust), then the turn and shift by least squares
        std::vector<double> mx, my;
        for (size_t i = 0; i < pairs.size(); ++i)
            if (use[i]) {
                mx.push_back(pairs[i].dx);
                my.push_back(pairs[i].dy);
            }
        if (mx.empty()) break;
        if (round == 0) {
            tx = Median(mx);
            ty = Median(my);
            turn = 0.0;
        } else {
            // dx = tx - turn qy, dy = ty + turn qx
            double n = 0, sdx = 0, sdy = 0, sqx = 0, sqy = 0, sq2 = 0, sturn = 0;
            for (size_t i = 0; i < pairs.size(); ++i)
                if (use[i]) {
                    const Pair& p = pairs[i];
                    n += 1;
                    sdx += p.dx;
                    sdy += p.dy;
                    sqx += p.qx;
                    sqy += p.qy;
                    sq2 += p.qx * p.qx + p.qy * p.qy;
                    sturn += p.qx * p.dy - p.qy * p.dx;
                }
            const double det = n * sq2 - (sqx * sqx + sqy * sqy);
            if (n >= 3 && det > 1e-9) {
                turn = (n * sturn - (sqx * sdy - sqy * sdx)) / det;
                tx = (sdx + turn * sqy) / n;
                ty = (sdy - turn * sqx) / n;
            }
        }
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            use[i] = p.found && std::hypot(p.dx - (tx - turn * p.qy), p.dy - (ty + turn * p.qx)) <= kStarAgrees;
        }
    }
    check.agreeing = static_cast<int>(std::count(use.begin(), use.end(), true));
    check.dx = tx;
    check.dy = ty;
    return check;
}

}  // namespace matching
