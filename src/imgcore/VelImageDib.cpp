// Packed bitmaps of 8 or 24 bits through the display levels, with the 256-colour reduction for 8-bit
// colour.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "DiskRecords.h"
#include "GlobalMem.h"
#include "HugePages.h"
#include "LaneSort.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace {

constexpr int kCells = 32768;  // 5 bits per channel
constexpr int kCountLimit = 32000;

// Display byte of a sample: 0 at or below the level minimum, 255 at or above the maximum.
struct LevelMap {
    double minimum, maximum, range;
    // The same in single precision, used where it cannot give another byte: samples at or below low are at or
    // below the minimum, at or above high at or above the maximum; (s - offset) x scale is within band of the
    // double-precision value, so a result farther than band from every whole number has the same whole part.
    bool fast = false;
    float low = 0, high = 0, offset = 0, scale = 0, band = 0;
};

LevelMap MakeLevelMap(double minimum, double maximum, double range)
{
    LevelMap map{minimum, maximum, range};
    const double scale = 255.0 / range;
    const double largest = std::max(std::fabs(minimum), std::fabs(maximum));
    const double band = scale * largest * std::ldexp(1.0, -21) + std::ldexp(1.0, -13);
    if (!(range > 0.0) || !std::isfinite(scale) || !std::isfinite(band) || band > 0.01 || largest > 1e30) return map;
    map.low = static_cast<float>(minimum);
    if (map.low > minimum) map.low = std::nextafter(map.low, -HUGE_VALF);
    map.high = static_cast<float>(maximum);
    if (map.high < maximum) map.high = std::nextafter(map.high, HUGE_VALF);
    map.offset = static_cast<float>(minimum);
    map.scale = static_cast<float>(scale);
    map.band = static_cast<float>(band);
    map.fast = true;
    return map;
}

// The byte in double precision, as CVelImage::GetPixelGray256 gives it.
[[gnu::always_inline]] inline BYTE MapOne(float sample, const LevelMap& map)
{
    const double s = sample;
    double v = (s - map.minimum) / map.range * 255.0;
    v = v > 0.0 ? v : 0.0;  // (not a number too: it reads as black)
    v = v > 255.0 ? 255.0 : v;
    v = s <= map.minimum ? 0.0 : v;
    v = s >= map.maximum ? 255.0 : v;
    return static_cast<BYTE>(static_cast<int>(v));
}

typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats8U __attribute__((vector_size(32), aligned(4), may_alias));
typedef int Ints8 __attribute__((vector_size(32)));

// Eight samples at a time in single precision; a group with a sample near a step between two bytes (or not
// a number) is done in double precision.
[[gnu::always_inline]] inline void MapSpan(const float* in, BYTE* out, int width, const LevelMap& map)
{
    int x = 0;
    if (map.fast) {
        const float upper = 1.0f - map.band;
        for (; x + 8 <= width; x += 8) {
            const Floats8 s = *reinterpret_cast<const Floats8U*>(in + x);
            // Held within -1..256 before the conversion to whole numbers (not a number becomes -1): far
            // samples are below or above anyway, and the floor's step below must not pass the smallest int.
            Floats8 v = (s - map.offset) * map.scale;
            v = v > -1.0f ? v : -1.0f;
            v = v < 256.0f ? v : 256.0f;
            Ints8 whole = __builtin_convertvector(v, Ints8);
            whole += __builtin_convertvector(whole, Floats8) > v;  // truncation to the floor
            const Floats8 fraction = v - __builtin_convertvector(whole, Floats8);
            const Ints8 below = s <= map.low, above = s >= map.high;
            const Ints8 clear = (fraction > map.band) & (fraction < upper);
            const Ints8 near = ~(below | above | clear);
            int any = 0;
            for (int j = 0; j < 8; ++j) any |= near[j];
            if (any) {
                for (int j = 0; j < 8; ++j) out[x + j] = MapOne(in[x + j], map);
                continue;
            }
            whole = whole < 0 ? 0 : whole;
            whole = whole > 255 ? 255 : whole;
            whole = below ? 0 : whole;
            whole = above ? 255 : whole;
            for (int j = 0; j < 8; ++j) out[x + j] = static_cast<BYTE>(whole[j]);
        }
    }
    for (; x < width; ++x) out[x] = MapOne(in[x], map);
}

SKYDECK_ROW_CLONES void MapRow(const float* in, BYTE* out, int width, const LevelMap& map)
{
    MapSpan(in, out, width, map);
}

typedef BYTE Bytes16 __attribute__((vector_size(16), aligned(1)));

// n pixels of blue, green and red bytes as triplets, sixteen at a time.
[[gnu::always_inline]] inline void Interleave(const BYTE* b, const BYTE* g, const BYTE* r, BYTE* out, int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const Bytes16 vb = *reinterpret_cast<const Bytes16*>(b + x);
        const Bytes16 vg = *reinterpret_cast<const Bytes16*>(g + x);
        const Bytes16 vr = *reinterpret_cast<const Bytes16*>(r + x);
        // bg: b0 g0 b1 g1 ... (32 bytes); rr: r0 .. r15 twice
        const auto bg = __builtin_shufflevector(vb, vg, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23, 8, 24, 9,
                                                25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const auto rr = __builtin_shufflevector(vr, vr, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4,
                                                5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        Bytes16* o = reinterpret_cast<Bytes16*>(out + 3 * x);
        o[0] = __builtin_shufflevector(bg, rr, 0, 1, 32, 2, 3, 33, 4, 5, 34, 6, 7, 35, 8, 9, 36, 10);
        o[1] = __builtin_shufflevector(bg, rr, 11, 37, 12, 13, 38, 14, 15, 39, 16, 17, 40, 18, 19, 41, 20, 21);
        o[2] = __builtin_shufflevector(bg, rr, 42, 22, 23, 43, 24, 25, 44, 26, 27, 45, 28, 29, 46, 30, 31, 47);
    }
    for (; x < n; ++x) {
        out[3 * x] = b[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = r[x];
    }
}

// A row of blue, green, red triplets from the planes in[0..2] (red, green, blue; one plane three times for
// grey), through a span of bytes per channel that stays in cache.
SKYDECK_ROW_CLONES void MapRowBgr(const float* const* in, const LevelMap* map, bool grey, BYTE* out, int width)
{
    constexpr int kSpan = 512;
    BYTE channel[3][kSpan];
    for (int x0 = 0; x0 < width; x0 += kSpan) {
        const int n = std::min(kSpan, width - x0);
        for (int p = 0; p < (grey ? 1 : 3); ++p) MapSpan(in[p] + x0, channel[p], n, map[p]);
        const BYTE* r = channel[0];
        const BYTE* g = grey ? r : channel[1];
        const BYTE* b = grey ? r : channel[2];
        Interleave(b, g, r, out + 3 * static_cast<size_t>(x0), n);
    }
}

inline int CellOf(int r, int g, int b)
{
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

inline int CellCentre(int cell, int shift)
{
    return ((cell >> shift) & 31) * 8 + 4;
}

struct Rgb {
    int r, g, b;
};

inline Rgb CentreOf(int cell)
{
    return {CellCentre(cell, 10), CellCentre(cell, 5), CellCentre(cell, 0)};
}

inline int Distance(const Rgb& a, const Rgb& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The 256-entry palette for a colour census, and the entry of every cell that has pixels.
struct Reduction {
    std::array<Rgb, 256> palette{};
    std::vector<int> entryOf = std::vector<int>(kCells, 0);
};

Reduction ReducePalette(const std::vector<int>& count)
{
    static const double kWeight[8] = {20, 28, 37, 48, 45, 32, 20, 10};
    constexpr int kReserve = 16;
    Reduction out;
    std::vector<int> lightness(kCells);
    double bandSum[8] = {0};
    int bandCells[8] = {0};
    for (int c = 0; c < kCells; ++c) {
        const Rgb centre = CentreOf(c);
        const int hi = std::max({centre.r, centre.g, centre.b});
        const int lo = std::min({centre.r, centre.g, centre.b});
        lightness[c] = (hi + lo) / 2;
        if (count[c] > 0) {
            const int band = (255 - lightness[c]) / 32;
            bandSum[band] += count[c];
            bandCells[band]++;
        }
    }

    // Band budgets: more entries for bands with more pixels, within each band's own bounds, then scaled
    // to fill 240 entries.
    double s = 0;
    for (double sum : bandSum) s += std::sqrt(sum);
    double budget[8];
    double total = 0;
    for (int k = 0; k < 8; ++k) {
        double b = s > 0 ? 8.0 * kWeight[k] * std::sqrt(bandSum[k]) / s : 0.0;
        b = std::max(b, 8.0);
        b = std::min(b, static_cast<double>(bandCells[k]));
        b = std::min(b, 1.5 * kWeight[k]);
        budget[k] = b;
        total += b;
    }
    int start[9];
    double acc = 0;
    for (int k = 0; k < 8; ++k) {
        if (total > 0) budget[k] = budget[k] * (256 - kReserve) / total;
        start[k] = static_cast<int>(acc + 0.5);
        acc += budget[k];
    }
    start[8] = total > 0 ? static_cast<int>(acc + 0.5) : 0;
    start[8] = std::clamp(start[8], 0, 256);

    std::vector<int> chosen(kCells, -1);  // entry of a chosen cell
    int entry = 0;
    // Band filling: the most populated cells of each lightness range (higher index first on equal counts).
    for (int k = 0; k < 8; ++k) {
        const int lo = 224 - 32 * k, hi = 256 - 32 * k;
        std::vector<int> cells;
        for (int c = 0; c < kCells; ++c)
            if (lightness[c] >= lo && lightness[c] <= hi) cells.push_back(c);
        std::sort(cells.begin(), cells.end(), [&](int a, int b) {
            return count[a] != count[b] ? count[a] > count[b] : a > b;
        });
        size_t next = 0;
        for (; entry < start[k + 1] && entry < 256; ++entry) {
            while (next < cells.size() && chosen[cells[next]] >= 0) ++next;
            if (next < cells.size()) {
                out.palette[entry] = CentreOf(cells[next]);
                chosen[cells[next]] = entry;
            } else {
                out.palette[entry] = CentreOf(0);
                if (chosen[0] < 0) chosen[0] = entry;
            }
        }
    }
    entry = start[8];

    // Completion: each further entry is the populated cell farthest from the entries so far.
    std::vector<int> dist(kCells, 0);
    std::vector<int> open;
    for (int c = 0; c < kCells; ++c)
        if (count[c] > 0 && chosen[c] < 0) open.push_back(c);
    for (int c : open) {
        const Rgb centre = CentreOf(c);
        int d = 3 * 255 * 255;
        for (int e = 0; e < start[8] - 1; ++e) d = std::min(d, Distance(centre, out.palette[e]));
        dist[c] = std::min(d, 65536);
    }
    for (; entry < 256; ++entry) {
        if (entry > 0) {
            const Rgb last = out.palette[entry - 1];
            for (int c : open)
                if (chosen[c] < 0) dist[c] = std::min(dist[c], Distance(CentreOf(c), last));
        }
        int best = -1;
        for (int c : open)
            if (chosen[c] < 0 && (best < 0 || dist[c] > dist[best])) best = c;
        if (best < 0) best = 0;
        out.palette[entry] = CentreOf(best);
        if (chosen[best] < 0) chosen[best] = entry;
    }

    // Mapping: a chosen cell to its own entry, any other populated cell to the nearest entry.
    for (int c = 0; c < kCells; ++c) {
        if (chosen[c] >= 0) {
            out.entryOf[c] = chosen[c];
        } else if (count[c] > 0) {
            const Rgb centre = CentreOf(c);
            int best = 0, bestD = Distance(centre, out.palette[0]);
            for (int e = 1; e < 256; ++e) {
                const int d = Distance(centre, out.palette[e]);
                if (d < bestD) best = e, bestD = d;
            }
            out.entryOf[c] = best;
        }
    }
    return out;
}

}  // namespace

HGLOBAL CVelImage::GetDib(int bits) const
{
    if ((bits != 8 && bits != 24) || IsEmpty()) return nullptr;
    const int width = GetWidth();
    const int height = GetHeight();
    const bool colour = GetPlanes() == 3;
    const long long stride = (static_cast<long long>(width) * (bits / 8) + 3) & ~3LL;
    const long long tableBytes = bits == 8 ? 256 * static_cast<long long>(sizeof(RGBQUAD)) : 0;
    const long long imageBytes = stride * height;
    const long long total = static_cast<long long>(sizeof(BITMAPINFOHEADER)) + tableBytes + imageBytes;
    if (imageBytes > 0x7fffffffLL) return nullptr;
    // Every byte is written below (the row ends too), so the block need not be zeroed first.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(total));
    if (!handle) return nullptr;
    BYTE* block = static_cast<BYTE*>(GlobalLock(handle));
    if (!block) {
        GlobalFree(handle);
        return nullptr;
    }
    AdviseHugePages(block, static_cast<size_t>(total));

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    std::memcpy(block, &header, sizeof(header));
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(block + sizeof(header));
    BYTE* rows = block + sizeof(header) + tableBytes;
    // Image row y is stored at block row height - 1 - y.
    auto rowOut = [&](int y) {
        BYTE* row = rows + stride * (height - 1 - y);
        std::memset(row + static_cast<long long>(width) * (bits / 8), 0, stride - static_cast<long long>(width) * (bits / 8));
        return row;
    };

    LevelMap map[3];
    for (int p = 0; p < (colour ? 3 : 1); ++p) map[p] = MakeLevelMap(GetLevelMin(p), GetLevelMax(p), GetLevelRange(p));

    if (!colour) {
        if (bits == 8) {
            for (int j = 0; j < 256; ++j)
                table[j] = RGBQUAD{static_cast<BYTE>(j), static_cast<BYTE>(j), static_cast<BYTE>(j), 0};
            PoolFor(0, height, 16, [&](int y) { MapRow(GetRowAdr(y, 0), rowOut(y), width, map[0]); });
        } else {
            PoolFor(0, height, 16, [&](int y) {
                const float* in[3] = {GetRowAdr(y, 0), nullptr, nullptr};
                MapRowBgr(in, map, true, rowOut(y), width);
            });
        }
    } else if (bits == 24) {
        PoolFor(0, height, 16, [&](int y) {
            const float* in[3] = {GetRowAdr(y, 0), GetRowAdr(y, 1), GetRowAdr(y, 2)};
            MapRowBgr(in, map, false, rowOut(y), width);
        });
    } else {
        // 8-bit colour: census of 15-bit cells, palette reduction, then each pixel's entry. The pixels
        // are read once; each pixel's cell is kept for the mapping. Each thread counts in a table of its
        // own and maps rows through a buffer of its own; the tables are added up at the end.
        // The cells go into a store left unfilled (every one is written), which reuses memory this process
        // has touched before instead of fresh pages.
        const int threads = PoolThreads();
        CVmImage cellStore;
        std::vector<int> count;
        std::vector<std::vector<int>> local;
        std::vector<std::vector<BYTE>> channels;
        try {
            if (!cellStore.Alloc(width, height, 1, sizeof(std::uint16_t), false)) throw std::bad_alloc();
            count.assign(kCells, 0);
            local.assign(static_cast<size_t>(threads), std::vector<int>(kCells, 0));
            channels.assign(static_cast<size_t>(threads), std::vector<BYTE>(static_cast<size_t>(width) * 3));
        } catch (const std::bad_alloc&) {
            GlobalUnlock(handle);
            GlobalFree(handle);
            return nullptr;
        }
        auto* cells = reinterpret_cast<std::uint16_t*>(cellStore.GetData());
        PoolRun(height, 16, threads, [&](int first, int rows, int thread) {
            int* counts = local[static_cast<size_t>(thread)].data();
            BYTE* r = channels[static_cast<size_t>(thread)].data();
            BYTE* g = r + width;
            BYTE* b = g + width;
            for (int y = first; y < first + rows; ++y) {
                MapRow(GetRowAdr(y, 0), r, width, map[0]);
                MapRow(GetRowAdr(y, 1), g, width, map[1]);
                MapRow(GetRowAdr(y, 2), b, width, map[2]);
                std::uint16_t* rowCells = cells + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) {
                    rowCells[x] = static_cast<std::uint16_t>(CellOf(r[x], g[x], b[x]));
                    counts[rowCells[x]]++;
                }
            }
        });
        for (const std::vector<int>& table : local)
            for (int c = 0; c < kCells; ++c) count[c] += table[static_cast<size_t>(c)];
        for (int& c : count) c = std::min(c, kCountLimit);
        const Reduction reduction = ReducePalette(count);
        for (int j = 0; j < 256; ++j) {
            const Rgb& e = reduction.palette[j];
            table[j] = RGBQUAD{static_cast<BYTE>(e.b), static_cast<BYTE>(e.g), static_cast<BYTE>(e.r), 0};
        }
        PoolFor(0, height, 16, [&](int y) {
            const std::uint16_t* rowCells = cells + static_cast<size_t>(y) * width;
            BYTE* out = rowOut(y);
            for (int x = 0; x < width; ++x) out[x] = static_cast<BYTE>(reduction.entryOf[rowCells[x]]);
        });
    }
    GlobalUnlock(handle);
    return handle;
}
