// Logical palettes. A palette is never realised on a screen (8-bit screens do not exist here); selecting
// and realising one in a DC only attaches its entries to an 8-bit surface, so that the surface shows its
// indices in those colours.
//
// The palette messages and their map entries are in PaletteMessages.h.
#pragma once

#include <vector>

#include "GdiObject.h"
#include "WinTypes.h"


constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A header followed by palNumEntries entries (the array continues past the record).
struct LOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
constexpr COLORREF PALETTERGB(int r, int g, int b) { return 0x02000000u | RGB(r, g, b); }

class CPalette : public CGdiObject {
public:
    CPalette();
    // FALSE for null, no entries or more than 256 (the palettes the program builds are at most 256).
    BOOL CreatePalette(const LOGPALETTE* logPalette);
    BOOL DeleteObject() override;

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // Entries copied out / in from start (cut to the palette's size); the number copied.
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries);
    // Grows (black entries) or shrinks the palette.
    BOOL ResizePalette(UINT count);
    // The index of the entry nearest to colour (squared distance, first on ties); CLR_INVALID-like
    // 0xFFFFFFFF for an empty palette.
    UINT GetNearestPaletteIndex(COLORREF colour) const;

    const std::vector<PALETTEENTRY>& Entries() const { return m_entries; }

private:
    std::vector<PALETTEENTRY> m_entries;
};
