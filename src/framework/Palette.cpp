/*
 * Holds a colour table of 1 to 256 entries once created; range copies are clipped to its current
 * size, and colour matching scans it from start to end.
 */
#include "Palette.h"

#include <algorithm>
#include <limits>

namespace {
constexpr UINT kMostEntries = 256;
}

CPalette::CPalette() : CGdiObject(Kind::Palette) {}

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette)
{
    // Checked before anything is assigned, so a refused call leaves the present entries as they
    // were.
    if (!logPalette || logPalette->palNumEntries == 0 || logPalette->palNumEntries > kMostEntries) return FALSE;
    m_entries.assign(logPalette->palPalEntry, logPalette->palPalEntry + logPalette->palNumEntries);
    SetCreated(true);
    return TRUE;
}

BOOL CPalette::DeleteObject()
{
    m_entries.clear();
    return CGdiObject::DeleteObject();
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const
{
    // Rejecting a start at or past the end keeps the unsigned subtraction below from wrapping.
    // With 16 entries, start 10 and count 20 copy 6.
    if (!entries || start >= m_entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(m_entries.size()) - start);
    std::copy_n(m_entries.begin() + start, n, entries);
    return n;
}

// Overwrites existing entries only; growing the table takes ResizePalette.
UINT CPalette::SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries)
{
    if (!entries || start >= m_entries.size()) return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(m_entries.size()) - start);
    std::copy_n(entries, n, m_entries.begin() + start);
    return n;
}

BOOL CPalette::ResizePalette(UINT count)
{
    if (!IsCreated() || count == 0 || count > kMostEntries) return FALSE;
    // Shrinking drops the tail; growing keeps the old entries and appends zeroed ones.
    m_entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT CPalette::GetNearestPaletteIndex(COLORREF colour) const
{
    // An empty table yields the largest UINT, which is never a valid index here.
    if (m_entries.empty()) return std::numeric_limits<UINT>::max();
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    UINT best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (UINT i = 0; i < m_entries.size(); ++i) {
        const int dr = m_entries[i].peRed - r, dg = m_entries[i].peGreen - g, db = m_entries[i].peBlue - b;
        // Squared distance orders colours as the true distance would, and its maximum, 3 * 255 *
        // 255 = 195075, fits an int.
        const int d = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins among equally near entries.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
