// Drawing objects a device context selects: pens, brushes, bitmaps and regions. They are plain values
// (no handles); a DC remembers which object is selected, so an object must outlive its selection, as on
// Windows. Fonts are CFont (Font.h); palettes CPalette (Palette.h).
#pragma once

#include <QImage>
#include <QRegion>

#include "FwObject.h"
#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CFont;

// pen styles
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;        // 18 on, 6 off
constexpr int PS_DOT = 2;         // 3 on, 3 off
constexpr int PS_DASHDOT = 3;     // 9 on, 6 off, 3 on, 6 off
constexpr int PS_DASHDOTDOT = 4;  // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// brush styles and hatches
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// region kinds and combinations
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    UINT_PTR lbHatch;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

class CGdiObject : public CObject {
public:
    enum class Kind { None, Pen, Brush, Bitmap, Region, Font, Palette };
    Kind GetKind() const { return m_kind; }
    BOOL IsCreated() const { return m_kind != Kind::None; }
    virtual BOOL DeleteObject();
    // A stock object (GetStockObject's numbers); null for an unknown number. The objects live forever.
    static CGdiObject* FromStock(int index);

    // The font of a stock font object or of the font slot a DC hands out for CFont selections.
    CFont* m_pFont = nullptr;

protected:
    explicit CGdiObject(Kind kind) : m_created(kind) {}
    void SetCreated(bool on) { m_kind = on ? m_created : Kind::None; }

private:
    Kind m_created;
    Kind m_kind = Kind::None;
};
using HGDIOBJ = CGdiObject*;
HGDIOBJ GetStockObject(int index);

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int style, int width, COLORREF colour) : CPen() { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    BOOL CreatePenIndirect(const LOGPEN* pen);
    int GetLogPen(LOGPEN* pen) const;

    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Colour() const { return m_colour; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_colour = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF colour) : CBrush() { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour);
    BOOL CreateHatchBrush(int hatch, COLORREF colour);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    int GetLogBrush(LOGBRUSH* brush) const;

    UINT Style() const { return m_style; }
    int Hatch() const { return m_hatch; }
    COLORREF Colour() const { return m_colour; }

private:
    UINT m_style = BS_SOLID;
    int m_hatch = 0;
    COLORREF m_colour = 0;
};

// A bitmap memory DCs draw into: an RGB32 image (8-bit pictures are surfaces of their own, Surface.h).
class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(Kind::Bitmap) {}
    // A bitmap for drawing on dc's device (black); FALSE for a size of 0 or below.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // A bitmap from the resource registry: bitmaps/<id>.png, or bitmaps/<name>.png. A PNG with an alpha
    // channel keeps it (premultiplied ARGB32); any other is RGB32.
    BOOL LoadBitmap(UINT resourceId);
    BOOL LoadBitmap(LPCSTR resourceName);
    int GetBitmap(BITMAP* info) const;
    CSize GetBitmapDimension() const;
    BOOL DeleteObject() override;

    // The pixels, for Qt-direct code and for the DCs it is selected into.
    QImage& GetImage() { return m_image; }
    const QImage& GetImage() const { return m_image; }
    BOOL SetImage(const QImage& image);

private:
    QImage m_image;
};

class CRgn : public CGdiObject {
public:
    CRgn() : CGdiObject(Kind::Region) {}
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    void SetRectRgn(int left, int top, int right, int bottom);
    // NULLREGION, SIMPLEREGION, COMPLEXREGION, or ERROR when a source is not created.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    BOOL PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* rect) const;
    BOOL DeleteObject() override;

    const QRegion& GetRegion() const { return m_region; }
    int Complexity() const;

private:
    QRegion m_region;
};
