// An off-screen bitmap in the screen's format that its owner fills pixel by pixel and then draws. The
// pixels live in a top-down QImage of 8 (indexed), 16 (5-5-5), 24 (bytes B, G, R) or 32 (B, G, R, X) bits;
// X is 255 from the start, so that Qt sees the picture opaque. Reach a row through the pixel-address
// members, never by bottom-up arithmetic. CreateHDIB packs it as a device-independent bitmap (header,
// colour table, rows bottom-up) in a movable block the caller frees.
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "FwObject.h"
#include "VmImage.h"
#include "WinTypes.h"

class CDC;
class CPalette;

class CMemoryDIB : public CObject {
public:
    CMemoryDIB() = default;
    ~CMemoryDIB() override;
    CMemoryDIB(const CMemoryDIB&) = delete;
    CMemoryDIB& operator=(const CMemoryDIB&) = delete;

    // A bitmap of the screen's depth as seen by window (or the primary screen). 0 for a width or height
    // of 0 or below, leaving the current bitmap as it was; 0 and empty after any later failure.
    int Create(CWnd* window, int width, int height);
    // The same with a colour table from 256 Windows colour values (palette entry i: red, green, blue).
    int Create(CWnd* window, int width, int height, const COLORREF* paletteEntries);
    void Empty();
    BOOL IsEmpty() const { return m_Image.isNull(); }

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitCount() const { return m_nBitCount; }
    int GetStride() const { return m_nStride; }
    // The surface, for drawing it; for 8 bits it carries the colour table.
    const QImage& GetImage() const { return m_Image; }

    // A memory device context over the surface, for drawing into it and as a BitBlt source; null while empty.
    CDC* GetDC();
    // Selects and realises palette on the surface's context (8-bit surfaces take its colours); the previous one.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // Copies the whole surface to (x, y) of dest.
    BOOL BitBlt(CDC* dest, int x, int y);

    // A zero-initialised movable block holding the header, the colour table and the rows bottom-up.
    HGLOBAL CreateHDIB() const;

    BYTE* GetImageAdr8(int x, int y) { return m_Image.scanLine(y) + x; }
    WORD* GetImageAdr16(int x, int y) { return reinterpret_cast<WORD*>(m_Image.scanLine(y)) + x; }
    BYTE* GetImageAdr24(int x, int y) { return m_Image.scanLine(y) + 3 * x; }
    BYTE* GetImageAdr32(int x, int y) { return m_Image.scanLine(y) + 4 * x; }

    static void SetPixel8(BYTE* adr, int value) { *adr = static_cast<BYTE>(value & 0xff); }
    void SetPixel8(int x, int y, int value) { SetPixel8(GetImageAdr8(x, y), value); }
    static void SetPixel16(WORD* adr, COLORREF colour)
    {
        SetPixel16(adr, GetRValue(colour), GetGValue(colour), GetBValue(colour));
    }
    static void SetPixel16(WORD* adr, int red, int green, int blue)
    {
        *adr = static_cast<WORD>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
    }
    // With a 2 x 2 ordered dither: where x + y is even each channel is raised by 4 first.
    static void SetPixel16(WORD* adr, int x, int y, int red, int green, int blue);
    void SetPixel16(int x, int y, COLORREF colour) { SetPixel16(GetImageAdr16(x, y), colour); }
    static void SetPixel24(BYTE* adr, COLORREF colour)
    {
        adr[0] = GetBValue(colour);
        adr[1] = GetGValue(colour);
        adr[2] = GetRValue(colour);
    }
    void SetPixel24(int x, int y, COLORREF colour) { SetPixel24(GetImageAdr24(x, y), colour); }
    // The fourth byte is left as it is.
    static void SetPixel32(BYTE* adr, COLORREF colour) { SetPixel24(adr, colour); }
    void SetPixel32(int x, int y, COLORREF colour) { SetPixel32(GetImageAdr32(x, y), colour); }
    // The writer of the bitmap's own depth; other depths write nothing.
    void SetPixel(int x, int y, COLORREF colour);
    void SetPixel(void* adr, COLORREF colour);

    // The depth Create uses instead of the screen's (8, 16, 24 or 32), so tests reach every path;
    // 0 returns to the screen's depth.
    static void SetScreenDepthForTest(int bits);

private:
    int CreateSurface(CWnd* window, int width, int height, const COLORREF* paletteEntries);

    std::vector<BYTE> m_Header;  // the bitmap header and its colour table
    // The pixels: a zero-filled image store (large ones on huge pages, kept for reuse when released, so a
    // new bitmap of a size seen before costs a fill instead of fresh pages); m_Image draws on it.
    CVmImage m_Store;
    QImage m_Image;
    std::unique_ptr<CDC> m_pDC;  // attached to m_Image; released before m_Image changes
    int m_nBitCount = 0;
    int m_nUsage = 0;   // 0 RGB values, 1 palette indices
    int m_nColors = 0;  // entries in the colour table
    int m_nStride = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
