#include "ImgHstEql.h"

#include <algorithm>
#include <random>

namespace {

constexpr UINT IDS_HIST_EQUALIZE = 6177;
constexpr int kBins = 258;  // 256 bins over the range, one for the maximum, one spare

// Fresh keys for every list; the order of equal values is meant to differ from run to run.
float RandomKey()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<float>(generator() & 0x7fff);
}

// The bin of a value; the same formula serves the count and the scan, so a pixel always lands in the
// bin that was sized for it.
inline int BinOf(double v, double mn, double range)
{
    const double t = (v - mn) / range * 256.0;
    if (!(t >= 0.0)) return 0;
    return static_cast<int>(std::min(t, static_cast<double>(kBins - 1)));
}

}  // namespace

void CHstEqlPixelList::Reserve(int capacity)
{
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_Entries.reserve(static_cast<size_t>(std::max(capacity, 0)));
    m_nCapacity = std::max(capacity, 0);
    m_nCount = 0;
}

int CHstEqlPixelList::Append(int x, int y, float value)
{
    if (m_nCount >= m_nCapacity) return 0;
    m_Entries.push_back({x, y, value, RandomKey()});
    ++m_nCount;
    return 1;
}

void CHstEqlPixelList::Sort()
{
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) {
        if (a.value != b.value) return a.value < b.value;
        return a.key < b.key;
    });
}

int CHstEqlPixelList::GetAt(int index, Entry& entry) const
{
    if (index < 0 || index >= m_nCount) return 0;
    entry = m_Entries[static_cast<size_t>(index)];
    return 1;
}

int CImgHstEql::Do(CVelImage* source)
{
    if (!source || source->IsEmpty() || IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight() || source->GetPlanes() != GetPlanes())
        return 0;
    const int width = GetWidth();
    const int height = GetHeight();
    const double pixels = static_cast<double>(width) * height;
    int result = 1;
    source->CalcMinMax();
    for (int p = 0; p < GetPlanes(); ++p) {
        const double mn = source->GetMinPixel(p);
        const double mx = source->GetMaxPixel(p);
        source->SetLevel(p, mn, mx);
        const double range = mx - mn;
        if (!(range > 0.0)) {
            // One value throughout: no ranks to spread; the plane keeps that value.
            for (int y = 0; y < height; ++y) std::fill(GetRowAdr(y, p), GetRowAdr(y, p) + width, static_cast<float>(mn));
            result = 0;
            continue;
        }
        std::vector<int> histogram(kBins, 0);
        for (int y = 0; y < height; ++y) {
            const float* in = source->GetRowAdr(y, p);
            for (int x = 0; x < width; ++x) ++histogram[BinOf(in[x], mn, range)];
        }
        ShowProgressInit(1, IDS_HIST_EQUALIZE, kBins);
        double rank = 0.0;
        CHstEqlPixelList list;
        for (int k = 0; k < kBins; ++k) {
            if (histogram[k] == 0) continue;
            list.Reserve(histogram[k] + 100);
            for (int y = 0; y < height; ++y) {
                const float* in = source->GetRowAdr(y, p);
                for (int x = 0; x < width; ++x)
                    if (BinOf(in[x], mn, range) == k) list.Append(x, y, in[x]);
            }
            list.Sort();
            CHstEqlPixelList::Entry e;
            for (int i = 0; list.GetAt(i, e); ++i) {
                GetRowAdr(e.y, p)[e.x] = static_cast<float>(rank * range / pixels + mn);
                rank += 1.0;
            }
            ShowProgress(1);
        }
        ShowProgressEnd(nullptr);
    }
    return result;
}
