// The night's images read back as a person measures them: the first plane of a saved FITS file, the stars
// picked on it, their width and the copies a stack out of place would show.
#pragma once

#include <QPoint>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "SavedFrameCheck.h"
#include "VelImage.h"

namespace night {

// The first plane of a FITS file as floats; empty when cfitsio cannot read it.
struct Plane {
    long width = 0, height = 0;
    std::vector<float> pixels;
    float At(long x, long y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    double Mean() const
    {
        double sum = 0;
        for (float v : pixels) sum += v;
        return pixels.empty() ? 0.0 : sum / static_cast<double>(pixels.size());
    }
};

inline Plane ReadPlane(const QString& path)
{
    Plane plane;
    int status = 0;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.toUtf8().constData(), READONLY, &status)) return plane;
    long axes[2] = {0, 0};
    fits_get_img_size(file, 2, axes, &status);
    if (!status && axes[0] > 0 && axes[1] > 0) {
        plane.pixels.resize(static_cast<size_t>(axes[0] * axes[1]));
        long first[2] = {1, 1};
        fits_read_pix(file, TFLOAT, first, axes[0] * axes[1], nullptr, plane.pixels.data(), nullptr, &status);
    }
    fits_close_file(file, &status);
    if (status) plane.pixels.clear();
    else plane.width = axes[0], plane.height = axes[1];
    return plane;
}

// The first plane of an image the program shows, as floats.
inline Plane PlaneOf(const CVelImage& image)
{
    Plane plane;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w <= 0 || h <= 0) return plane;
    plane.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const float* row = image.GetRowAdr(y, 0);
        if (!row) return Plane();
        std::copy(row, row + w, plane.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    plane.width = w, plane.height = h;
    return plane;
}

// The brightest pixel within radius of (x, y).
inline QPoint PeakNear(const Plane& p, QPoint at, int radius)
{
    QPoint best = at;
    for (int y = std::max(0, at.y() - radius); y <= std::min<int>(p.height - 1, at.y() + radius); ++y)
        for (int x = std::max(0, at.x() - radius); x <= std::min<int>(p.width - 1, at.x() + radius); ++x)
            if (p.At(x, y) > p.At(best.x(), best.y())) best = QPoint(x, y);
    return best;
}

// The median of the edge of the box of side 2 half + 1 around at: the sky beside a star.
inline float SkyAround(const Plane& p, QPoint at, int half)
{
    std::vector<float> edge;
    for (int d = -half; d <= half; ++d)
        for (QPoint q : {QPoint(at.x() + d, at.y() - half), QPoint(at.x() + d, at.y() + half),
                         QPoint(at.x() - half, at.y() + d), QPoint(at.x() + half, at.y() + d)})
            if (q.x() >= 0 && q.y() >= 0 && q.x() < p.width && q.y() < p.height) edge.push_back(p.At(q.x(), q.y()));
    if (edge.empty()) return 0;
    std::nth_element(edge.begin(), edge.begin() + static_cast<long>(edge.size() / 2), edge.end());
    return edge[edge.size() / 2];
}

// The width of a star from the pixels above half its height over the local background (the median of the
// box's edge): the diameter of a disc of that area.
inline double Fwhm(const Plane& p, QPoint at, int half = 10)
{
    const float sky = SkyAround(p, at, half);
    const float halfHeight = sky + (p.At(at.x(), at.y()) - sky) / 2;
    int above = 0;
    for (int y = std::max(0, at.y() - half); y <= std::min<int>(p.height - 1, at.y() + half); ++y)
        for (int x = std::max(0, at.x() - half); x <= std::min<int>(p.width - 1, at.x() + half); ++x)
            if (p.At(x, y) > halfHeight) ++above;
    return 2.0 * std::sqrt(above / M_PI);
}

// The peaks within radius of a star (its own core of three pixels left out) that rise above a share (a
// third unless told) of its height over the sky: a fainter copy of the star where frames were stacked out
// of place, or a neighbour of its own.
inline std::vector<QPoint> SecondPeaks(const Plane& p, QPoint star, int radius, float share = 1.0f / 3)
{
    const float sky = SkyAround(p, star, radius + 2);
    const float third = sky + (p.At(star.x(), star.y()) - sky) * share;
    std::vector<QPoint> peaks;
    for (int y = std::max(1, star.y() - radius); y <= std::min<int>(p.height - 2, star.y() + radius); ++y)
        for (int x = std::max(1, star.x() - radius); x <= std::min<int>(p.width - 2, star.x() + radius); ++x) {
            if (std::abs(x - star.x()) <= 3 && std::abs(y - star.y()) <= 3) continue;
            const float v = p.At(x, y);
            bool top = v > third;
            for (int dy = -1; dy <= 1 && top; ++dy)
                for (int dx = -1; dx <= 1 && top; ++dx)
                    if ((dx || dy) && p.At(x + dx, y + dy) > v) top = false;
            if (top) peaks.push_back(QPoint(x, y));
        }
    return peaks;
}

// A star no neighbour within radius rivals (none above half its height): a search for its peak in another
// frame finds this star, not the other one of a close pair, whose peaks change places with the noise. A
// copy of a stack's star out of place stays below half its height unless most frames were moved wrongly,
// and then every star has its rival and none is picked.
inline bool StandsAlone(const Plane& p, QPoint star, int radius)
{
    return SecondPeaks(p, star, radius, 0.5f).empty();
}

// Up to count stars as a person picks them on the picture: bright, unsaturated, apart from each other and
// from the edges, where the window shows them.
inline std::vector<QPoint> PickStars(const Plane& p, int count, const std::function<bool(QPoint)>& shown)
{
    std::vector<std::pair<float, QPoint>> peaks;
    const int margin = 20;
    for (long y = margin; y < p.height - margin; ++y)
        for (long x = margin; x < p.width - margin; ++x) {
            const float v = p.At(x, y);
            if (v >= 60000.0f) continue;
            bool top = true;
            for (int dy = -2; dy <= 2 && top; ++dy)
                for (int dx = -2; dx <= 2 && top; ++dx)
                    if ((dx || dy) && p.At(x + dx, y + dy) >= v) top = false;
            if (top && shown(QPoint(int(x), int(y)))) peaks.push_back({v, QPoint(int(x), int(y))});
        }
    std::sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<QPoint> stars;
    for (const auto& [v, at] : peaks) {
        if (static_cast<int>(stars.size()) == count) break;
        bool apart = true;
        for (QPoint s : stars)
            if ((s - at).manhattanLength() < 40) apart = false;
        if (apart) stars.push_back(at);
    }
    return stars;
}

}  // namespace night
