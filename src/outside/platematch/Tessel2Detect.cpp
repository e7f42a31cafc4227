/*
 * Finds stars in a float image. MeasureTiles takes a background and a noise value per tile,
 * Interpolate spreads both to every pixel, and Tessel2DetectStars marks the pixels above the
 * threshold and floods each group of marked neighbours once, using state to tell marked from
 * visited pixels. Centre and flux are then summed in a small window around the brightest pixel,
 * not over the blob itself, so flux is the light inside that window.
 */
#include "Tessel2Detect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kTile = 64;                 // pixels
constexpr double kThresholdSigma = 5.0;
// For Gaussian noise the median absolute deviation times this factor is the standard deviation.
constexpr double kMadToSigma = 1.4826;
constexpr int kCentroidHalf = 3;          // pixels around the peak
constexpr int kMinBlobPixels = 2;

struct TileStats {
    int nx = 0, ny = 0, tw = 0, th = 0;
    std::vector<float> bg, sigma;
};

TileStats MeasureTiles(const std::vector<float>& v, int w, int h)
{
    TileStats t;
    t.tw = std::min(kTile, w);
    t.th = std::min(kTile, h);
    // The count is rounded down and the tiles are stretched to cover the image: a width of 150
    // gives two tiles of 75, not a narrow rest of 22.
    t.nx = std::max(1, w / t.tw);
    t.ny = std::max(1, h / t.th);
    t.bg.resize(static_cast<size_t>(t.nx) * t.ny);
    t.sigma.resize(t.bg.size());
    std::vector<float> s;
    for (int ty = 0; ty < t.ny; ++ty)
        for (int tx = 0; tx < t.nx; ++tx) {
            const int x0 = tx * w / t.nx, x1 = (tx + 1) * w / t.nx;
            const int y0 = ty * h / t.ny, y1 = (ty + 1) * h / t.ny;
            s.clear();
            // Every second row and column is sampled, with the columns shifted by one on alternate
            // sampled rows, so about a quarter of the pixels is used.
            for (int y = y0; y < y1; y += 2)
                for (int x = x0 + (y & 2 ? 1 : 0); x < x1; x += 2) s.push_back(v[static_cast<size_t>(y) * w + x]);
            if (s.empty()) s.push_back(v[static_cast<size_t>(y0) * w + x0]);
            const size_t mid = s.size() / 2;
            // nth_element puts just the middle value in its place, which is cheaper than a full
            // sort. s is then overwritten with the deviations, so the median must be taken first.
            std::nth_element(s.begin(), s.begin() + mid, s.end());
            const float median = s[mid];
            for (float& x : s) x = std::fabs(x - median);
            std::nth_element(s.begin(), s.begin() + mid, s.end());
            const size_t i = static_cast<size_t>(ty) * t.nx + tx;
            t.bg[i] = median;
            // The floor keeps the noise above zero in a flat tile, where otherwise the smallest
            // step above the background would pass the threshold.
            t.sigma[i] = std::max(1e-3f, static_cast<float>(s[mid] * kMadToSigma));
        }
    return t;
}

// Bilinear between tile centres, constant beyond the outer centres.
void Interpolate(const TileStats& t, int w, int h, std::vector<float>* bg, std::vector<float>* sigma)
{
    bg->resize(static_cast<size_t>(w) * h);
    sigma->resize(bg->size());
    const double cw = static_cast<double>(w) / t.nx, ch = static_cast<double>(h) / t.ny;
    std::vector<int> cx0(w), cx1(w);
    std::vector<float> ax(w);
    for (int x = 0; x < w; ++x) {
        // Tile i has its centre at (i + 0.5) * cw. With two tiles of 64, pixel 64 gives 64.5 / 64
        // - 0.5 = 0.51, about half of each tile, and pixel 10 is clamped to 0.
        const double fx = std::clamp((x + 0.5) / cw - 0.5, 0.0, t.nx - 1.0);
        cx0[x] = std::min(static_cast<int>(fx), t.nx - 1);
        cx1[x] = std::min(cx0[x] + 1, t.nx - 1);
        ax[x] = static_cast<float>(fx - cx0[x]);
    }
    // The blend between tile rows is the same along an image row, so it is done once per tile
    // column and only the blend in x runs per pixel.
    std::vector<float> lineBg(t.nx), lineSigma(t.nx);
    for (int y = 0; y < h; ++y) {
        const double fy = std::clamp((y + 0.5) / ch - 0.5, 0.0, t.ny - 1.0);
        const int y0 = std::min(static_cast<int>(fy), t.ny - 1), y1 = std::min(y0 + 1, t.ny - 1);
        const float ay = static_cast<float>(fy - y0);
        for (int i = 0; i < t.nx; ++i) {
            lineBg[i] = t.bg[y0 * t.nx + i] * (1 - ay) + t.bg[y1 * t.nx + i] * ay;
            lineSigma[i] = t.sigma[y0 * t.nx + i] * (1 - ay) + t.sigma[y1 * t.nx + i] * ay;
        }
        float* rowBg = bg->data() + static_cast<size_t>(y) * w;
        float* rowSigma = sigma->data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            rowBg[x] = lineBg[cx0[x]] * (1 - ax[x]) + lineBg[cx1[x]] * ax[x];
            rowSigma[x] = lineSigma[cx0[x]] * (1 - ax[x]) + lineSigma[cx1[x]] * ax[x];
        }
    }
}

}  // namespace

std::vector<Tessel2ImageStar> Tessel2DetectStars(const std::vector<float>& v, int w, int h,
                                                 const std::function<void()>& check)
{
    std::vector<Tessel2ImageStar> stars;
    if (w < 3 || h < 3 || v.size() < static_cast<size_t>(w) * h) return stars;
    std::vector<float> bg, sigma;
    Interpolate(MeasureTiles(v, w, h), w, h, &bg, &sigma);
    if (check) check();

    std::vector<std::uint8_t> state(static_cast<size_t>(w) * h, 0);  // 1 above threshold, 2 visited
    for (size_t i = 0; i < state.size(); ++i)
        if (v[i] > bg[i] + kThresholdSigma * sigma[i]) state[i] = 1;

    std::vector<int> stack;
    for (int y = 0; y < h; ++y) {
        if (check && (y & 63) == 0) check();
        for (int x = 0; x < w; ++x) {
            const size_t start = static_cast<size_t>(y) * w + x;
            if (state[start] != 1) continue;
            // Flood the blob, noting its brightest pixel and whether it touches the edge.
            int pixels = 0, peak = static_cast<int>(start);
            bool edge = false;
            stack.assign(1, static_cast<int>(start));
            // Marked when pushed, not when popped, so that no pixel gets on the stack or is
            // counted twice.
            state[start] = 2;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                ++pixels;
                const int px = p % w, py = p / w;
                // The flood goes on after the edge is met; stopping would leave marked pixels to
                // be taken later for a blob of their own.
                if (px == 0 || py == 0 || px == w - 1 || py == h - 1) edge = true;
                if (v[p] - bg[p] > v[peak] - bg[peak]) peak = p;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const size_t q = static_cast<size_t>(ny) * w + nx;
                        if (state[q] == 1) {
                            state[q] = 2;
                            stack.push_back(static_cast<int>(q));
                        }
                    }
            }
            if (edge || pixels < kMinBlobPixels) continue;
            const int cx = peak % w, cy = peak / w;
            double sum = 0, sx = 0, sy = 0;
            for (int yy = std::max(0, cy - kCentroidHalf); yy <= std::min(h - 1, cy + kCentroidHalf); ++yy)
                for (int xx = std::max(0, cx - kCentroidHalf); xx <= std::min(w - 1, cx + kCentroidHalf); ++xx) {
                    const size_t q = static_cast<size_t>(yy) * w + xx;
                    const double f = v[q] - bg[q];
                    if (f <= sigma[q]) continue;  // noise would pull the centre to the window's middle
                    sum += f;
                    sx += f * xx;
                    sy += f * yy;
                }
            // The centre is the mean weighted by light: 30 at x 10 and 10 at x 11 give 410 / 40 =
            // 10.25.
            if (sum > 0) stars.push_back({sx / sum, sy / sum, sum});
        }
    }
    std::sort(stars.begin(), stars.end(),
              [](const Tessel2ImageStar& a, const Tessel2ImageStar& b) { return a.flux > b.flux; });
    return stars;
}
