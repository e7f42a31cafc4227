// An off-screen drawing surface: a device context that owns its bitmap, for pictures drawn in full and
// then copied to a window or another DC in one block transfer.
#pragma once

#include "Dc.h"
#include "GdiObject.h"

class CWnd;

class CMemoryDC : public CDC {
public:
    CMemoryDC();
    // A copy of source's pixels (an empty surface when source has no area). Throws the framework's memory
    // exception when the copy cannot be made.
    explicit CMemoryDC(CMemoryDC* source);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    // Deletes the device context and the bitmap.
    void Empty();
    // A surface of width x height for drawing to wnd. A size of 0 creates nothing and returns 1; 0 when
    // the bitmap or the context cannot be made (nothing is kept then), a negative size, or one beyond
    // 32767 pixels a side or 256 M pixels in all.
    int Create(CWnd* wnd, int width, int height);
    // A bitmap of the given depth selected into the surface's existing context (this form makes none):
    // 0 when there is no context or the bitmap cannot be made. A size of 0 creates nothing and returns 1.
    int Create(int width, int height, UINT bitCount, UINT planes);
    // Copies the whole surface to target's origin; the block transfer's result.
    int FullBlt(CDC* target);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Whether the surface holds a picture to draw on (a context with a bitmap of nonzero area).
    bool IsReady() const;
    // The surface's pixels (a null image when there are none).
    QImage GetPicture() const;

private:
    // Selects the bitmap; whether it now is the surface.
    bool Select();

    CBitmap m_Bitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
