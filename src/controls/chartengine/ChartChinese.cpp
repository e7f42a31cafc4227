/*
 * Reads a file of sky figures into a ChineseSky and keeps one shared set for callers.
 * LoadChineseSky takes the points first, then the names, and last builds polylines and label
 * places; a refused file yields null with the reason in `why`. CurrentChineseSky loads on first
 * use and SetCurrentChineseSky swaps the set, both under g_lock.
 */
#include "ChartChinese.h"

#include "ChartDataFile.h"
#include "FwPaths.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace chart {

namespace {

constexpr std::uint32_t kMaxFigures = 65535;

std::mutex g_lock;
std::shared_ptr<const ChineseSky> g_current;

}  // namespace

std::shared_ptr<const ChineseSky> LoadChineseSky(const std::string& path, std::string& why)
{
    ChartDataFile r;
    if (!r.Open(path, "SDCHINA1", 12, why)) return nullptr;
    struct Raw {
        std::uint16_t figure;
        std::uint8_t flag;
        float ra, dec;
    };
    std::vector<Raw> raw(r.Count());
    for (Raw& p : raw) {
        p.figure = r.U16();
        p.flag = r.U8();
        // Skips the fourth byte, so a record fills the 12 bytes given to Open (2+1+1+4+4).
        r.U8();
        p.ra = r.F32();
        p.dec = r.F32();
        if (!PlaceOk(p.ra, p.dec) || p.flag > 1) return r.Fail(why, "bad point"), nullptr;
    }
    const std::uint32_t count = r.U32(), bytes = r.U32();
    // Checked before the resize and before `end` is formed, so neither rests on an unchecked
    // number.
    if (count > kMaxFigures || !r.Has(bytes)) return r.Fail(why, "bad name block"), nullptr;
    auto sky = std::make_shared<ChineseSky>();
    sky->figures.resize(count);
    // Two NUL-terminated names per figure, nothing after them.
    const char* at = r.Data().data() + r.Pos();
    const char* const end = at + bytes;
    for (ChineseFigure& f : sky->figures)
        for (std::string* name : {&f.name, &f.english}) {
            const void* nul = at < end ? std::memchr(at, '\0', size_t(end - at)) : nullptr;
            if (!nul) return r.Fail(why, "bad name block"), nullptr;
            name->assign(at, static_cast<const char*>(nul));
            at = static_cast<const char*>(nul) + 1;
        }
    if (at != end) return r.Fail(why, "bad name block"), nullptr;

    // The polylines, and each figure's label point at the middle of its points.
    std::vector<std::array<double, 3>> sums(count, {0.0, 0.0, 0.0});
    for (size_t i = 0; i < raw.size(); ++i) {
        const Raw& p = raw[i];
        // Waits until here because the figure count follows the points in the file.
        if (p.figure >= count) return r.Fail(why, "bad point"), nullptr;
        const bool begins = p.flag == 1 || i == 0 || raw[i - 1].figure != p.figure;
        sky->lines.push_back({0, begins, p.ra, p.dec});
        // Sums unit vectors, since plain averaging fails across 0h: 359 and 1 degrees would give
        // 180, not 0.
        const double a = p.ra * M_PI / 180.0, d = p.dec * M_PI / 180.0;
        auto& s = sums[p.figure];
        s[0] += std::cos(d) * std::cos(a), s[1] += std::cos(d) * std::sin(a), s[2] += std::sin(d);
    }
    for (size_t k = 0; k < count; ++k) {
        const auto& s = sums[k];
        const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // No points, or points that cancel out, leave no direction to normalise.
        if (len < 1e-9) continue;
        ChineseFigure& f = sky->figures[k];
        f.hasPlace = true;
        // atan2 gives -180..180; -90 becomes 270, while 90 becomes 450 and wraps to 90.
        f.raDeg = std::fmod(std::atan2(s[1], s[0]) * 180.0 / M_PI + 360.0, 360.0);
        f.decDeg = std::asin(std::clamp(s[2] / len, -1.0, 1.0)) * 180.0 / M_PI;
    }
    return sky;
}

std::shared_ptr<const ChineseSky> CurrentChineseSky()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_current) {
        std::string why;
        g_current = LoadChineseSky(std::string(AfxGetShareDir().GetString()) + "/chart/chinese.dat", why);
        // An empty set is cached after a failure, so the file isn't tried again on later calls.
        if (!g_current) g_current = std::make_shared<ChineseSky>();
    }
    return g_current;
}

void SetCurrentChineseSky(std::shared_ptr<const ChineseSky> sky)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Null makes the next CurrentChineseSky load again.
    g_current = std::move(sky);
}

}  // namespace chart
