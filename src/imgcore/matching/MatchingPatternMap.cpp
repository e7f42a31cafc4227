#include "MatchingPatternMap.h"

#include <algorithm>
#include <cmath>

#include "MatchingPattern.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace {

// A frame's pixel stands out where it lies above the middle of its eight neighbours by this many times the
// noise there (the pair form's bound for each of its two pictures): by chance in about 3 of 1,000 pixels of
// one frame, so in more than half of three frames counted in about 3 of 100,000 (the map marks them and
// their neighbours: well under a thousandth of the chip), while a hot pixel of the dark current stands out
// in nearly every frame.
constexpr double kMapDeviations = 3.0;
// The neighbours' middle lies below this part of the point's height above the ring kEdgeRing pixels out:
// a hot pixel's, a small cluster's or a warm column's at about 0, a gaussian star's of FWHM 1.8 px at
// about 0.3 (the pair form's kPointEdge): a star unmoved through most of the list is no point of the chip.
constexpr float kMapEdge = 0.2f;
constexpr int kEdgeRing = kPatternRing;
// The counters' top: at it, every counter and the frames counted are halved.
constexpr int kCountTop = 254;

// The plane's pixel (x, y), at least kEdgeRing inside, as a point of the pattern (see StandingPoints); least:
// the bound above its neighbours' middle.
bool Standing(const CVelImage& frame, int plane, int x, int y, float least)
{
    const float v = frame.GetRowAdr(y, plane)[x];
    // (at least five of the eight below v - least: their middle is)
    const float below = v - least;
    float around[8];
    int n = 0, under = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const float* row = frame.GetRowAdr(y + dy, plane);
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                under += row[x + dx] < below;
                around[n++] = row[x + dx];
            }
    }
    if (under < 5) return false;
    std::nth_element(around, around + 4, around + 8);
    const float middle = around[4];
    const float level = RingLevel(frame, plane, x, y);
    return middle - level < kMapEdge * (v - level);
}

}  // namespace

std::vector<unsigned char> StandingPoints(const CVelImage& frame, int plane)
{
    const int w = frame.GetWidth(), h = frame.GetHeight();
    std::vector<unsigned char> points(static_cast<size_t>(w) * h, 0);
    if (plane < 0 || plane >= frame.GetPlanes() || w <= 2 * kEdgeRing || h <= 2 * kEdgeRing) return points;
    const NoiseMap noise = NoiseMapOf(frame, plane);
    if (noise.Empty()) return points;
    // (the bound of each block of the noise map)
    std::vector<float> least(noise.variance.size());
    for (size_t k = 0; k < least.size(); ++k) least[k] = static_cast<float>(kMapDeviations * std::sqrt(noise.variance[k]));
    PoolFor(kEdgeRing, h - kEdgeRing, 16, [&](int y) {
        const float* up = frame.GetRowAdr(y - 1, plane);
        const float* row = frame.GetRowAdr(y, plane);
        const float* down = frame.GetRowAdr(y + 1, plane);
        const float* bounds = least.data() + static_cast<size_t>(std::min(y / NoiseMap::kBlock, noise.rows - 1)) * noise.columns;
        unsigned char* out = points.data() + static_cast<size_t>(y) * w;
        for (int x = kEdgeRing; x < w - kEdgeRing; ++x) {
            const float bound = bounds[std::min(x / NoiseMap::kBlock, noise.columns - 1)];
            // (five of the eight neighbours below v - bound take one of the four beside it: most pixels
            // are passed over by these)
            const float nearest = std::min(std::min(row[x - 1], row[x + 1]), std::min(up[x], down[x]));
            if (!(row[x] - bound > nearest)) continue;
            out[x] = Standing(frame, plane, x, y, bound);
        }
    });
    return points;
}

PatternMap::PatternMap(const CVelImage& picture, const DefectBoxes& defects, int plane)
    : m_Picture(picture),
      m_Defects(defects),
      m_Plane(plane),
      m_Width(picture.GetWidth()),
      m_Height(picture.GetHeight()),
      m_Counts(static_cast<size_t>(m_Width) * m_Height, 0)
{
}

bool PatternMap::Add(const CVelImage& frame)
{
    if (frame.IsEmpty() || m_Counts.empty() || m_Plane >= frame.GetPlanes()) return false;
    ChipPlace place;
    if (frame.GetWidth() == m_Width && frame.GetHeight() == m_Height) {
        place = SameSizeChipPlace(m_Picture, m_Defects, frame, m_Plane);
    } else {
        // (a readout window: where the pattern's own points put it, found against its cleaning's defects)
        CVelImage cleaned;
        DefectBoxes own;
        CleanForMatching(frame, m_Plane + 1, cleaned, false, nullptr, &own);
        place = WindowChipPlace(m_Picture, m_Defects, frame, own, m_Plane);
    }
    if (!place.known) return false;
    const std::vector<unsigned char> standing = StandingPoints(frame, m_Plane);
    const std::lock_guard<std::mutex> held(m_Lock);
    Count(standing, frame.GetWidth(), frame.GetHeight(), place.x, place.y);
    return true;
}

void PatternMap::Count(const std::vector<unsigned char>& standing, int width, int height, int placeX, int placeY)
{
    if (m_Frames >= kCountTop) {
        for (std::uint8_t& c : m_Counts) c = static_cast<std::uint8_t>((c + 1) / 2);
        m_Frames = (m_Frames + 1) / 2;
    }
    ++m_Frames;
    // (the frame's pixel p at the chip's p + place)
    const int y0 = std::max(0, -placeY), y1 = std::min(height, m_Height - placeY);
    const int x0 = std::max(0, -placeX), x1 = std::min(width, m_Width - placeX);
    PoolFor(y0, y1, 16, [&](int y) {
        const unsigned char* in = standing.data() + static_cast<size_t>(y) * width;
        std::uint8_t* out = m_Counts.data() + static_cast<size_t>(y + placeY) * m_Width + placeX;
        for (int x = x0; x < x1; ++x) out[x] = static_cast<std::uint8_t>(out[x] + (in[x] && out[x] < kCountTop + 1));
    });
}

std::vector<unsigned char> PatternMap::Mask() const
{
    if (m_Frames < kMapLeastFrames) return {};
    std::vector<unsigned char> points(m_Counts.size(), 0);
    bool any = false;
    for (size_t k = 0; k < m_Counts.size(); ++k)
        if (2 * static_cast<int>(m_Counts[k]) > m_Frames) points[k] = 1, any = true;
    return any ? points : std::vector<unsigned char>{};
}

}  // namespace matching
