// Device contexts: a QPainter on a paint device plus the drawing state the program sets (selected pen,
// brush, font, bitmap and palette, colours, modes, clip, current position). Kinds:
//   CPaintDC(wnd)          inside a paint handler only, on the window's widget;
//   memory DC              CreateCompatibleDC + SelectObject(CBitmap*), or AttachImage over a surface;
//   printer DC             over a QPrinter (Print.h);
//   CClientDC / CWindowDC  measuring only: text extents and device caps. Qt paints only inside paint
//                          events, so what the code drew through a window DC outside painting is state
//                          plus a repaint (Overlay.h); drawing on these DCs does nothing.
// Lines, rectangles and ellipses follow the GDI pixel rules the program's arithmetic assumes: a line does
// not set its last pixel; Rectangle and Ellipse cover left .. right - 1 and top .. bottom - 1.
#pragma once

#include <QPointer>
#include <functional>

#include <QBrush>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>
#include <memory>
#include <vector>

#include "Font.h"
#include "FwString.h"
#include "GdiObject.h"
#include "Geometry.h"
#include "Surface.h"
#include "WinTypes.h"

class CPalette;
class CWnd;
class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

class CDC;
using HDC = CDC*;

// background modes
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// line drawing modes (honoured on image-backed DCs; elsewhere lines are drawn with the pen's colour)
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// raster operations of BitBlt, StretchBlt and PatBlt
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// stretch modes: HALFTONE scales smoothly, the others take the nearest pixel
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// DrawText flags
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// TextOut alignment
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// GetDeviceCaps
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int RC_PALETTE = 0x0100;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr UINT DIB_PAL_COLORS = 1;  // the colour table holds indices into the selected palette

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
using LPTEXTMETRIC = TEXTMETRIC*;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

class CDC : public CObject {
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;  // this while the DC has a device, null otherwise
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC dc) { return dc; }

    // A memory DC: it draws into the bitmap selected into it (or the surface attached with AttachImage).
    BOOL CreateCompatibleDC(CDC* dc);
    // Ends the DC: the painter is closed and the selections are forgotten.
    BOOL DeleteDC();
    // A memory DC over image, which the caller keeps alive (and does not replace) until DeleteDC or
    // another attachment. The surface formats of Surface.h; an 8-bit surface takes no drawing, but is
    // a BitBlt source and takes a palette (SelectPalette + RealizePalette set its colour table).
    BOOL AttachImage(QImage* image);
    // A DC over a painter someone else opened (an item delegate, a print preview page); the painter's
    // clip is kept as the outer limit. Detach before the painter ends.
    BOOL AttachPainter(QPainter* painter, QPaintDevice* device = nullptr);
    void Detach();
    // A printer DC on a paged device (a printer or a PDF writer) whose page has begun; device caps answer
    // from the device's resolution and page. A printer DC's origin is the page's paintable area.
    BOOL AttachPrinter(QPagedPaintDevice* device);
    // A printer DC for asking only (device caps, text extents), over a device it keeps alive.
    BOOL CreatePrinterInfoDC(std::shared_ptr<QPagedPaintDevice> device);

    BOOL IsPrinting() const { return m_bPrinting; }
    BOOL m_bPrinting = FALSE;

    // selection: each returns what was selected before (null when nothing was)
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // A pen, brush, bitmap or the font slot returned by SelectStockObject; returns the previous one.
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_s.pen; }
    CBrush* GetCurrentBrush() const { return m_s.brush; }
    CFont* GetCurrentFont() const { return m_s.font; }
    CBitmap* GetCurrentBitmap() const { return m_s.bitmap; }

    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // Attaches the selected palette's entries to an 8-bit surface; the number of entries set (0 elsewhere).
    UINT RealizePalette();

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_s.textColour; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_s.bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_s.bkMode; }
    int SetROP2(int mode);
    int GetROP2() const { return m_s.rop2; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_s.stretchMode; }
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const { return m_s.textAlign; }

    // lines and shapes
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_s.position; }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF SetPixel(POINT p, COLORREF colour) { return SetPixel(p.x, p.y, colour); }
    // Image-backed DCs only; CLR_INVALID elsewhere or outside the surface.
    COLORREF GetPixel(int x, int y) const;

    // fills and frames
    void FillRect(const RECT* rect, CBrush* brush);
    // Also makes colour the background colour, as the program's code expects.
    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FrameRect(const RECT* rect, CBrush* brush);
    // Top and left edges in topLeft, bottom and right in bottomRight.
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // A 1-pixel dotted outline: inverted on image-backed DCs (drawing it twice restores them), black
    // elsewhere.
    void DrawFocusRect(const RECT* rect);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    // text: the selected font (the application font when none), the text colour, and in OPAQUE mode the
    // background colour behind the text
    int DrawText(const CString& text, RECT* rect, UINT format);
    int DrawText(LPCSTR text, int count, RECT* rect, UINT format);
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, LPCSTR text, int count);
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCSTR text, int count) const;
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;

    // clipping, in device coordinates
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    // Null removes the clip.
    int SelectClipRgn(CRgn* region);
    int GetClipBox(RECT* rect) const;
    BOOL PtVisible(int x, int y) const;

    // A level to return to with RestoreDC (or -1 for the last saved); 0 on failure.
    int SaveDC();
    BOOL RestoreDC(int savedDC);

    // copies from an image-backed DC
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    // From a packed bitmap's header and rows; ySrc counts from the bottom row of a bottom-up bitmap, as
    // on Windows. Returns the lines copied (0 on failure).
    int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

    int GetDeviceCaps(int index) const;

    // Qt-direct access: the painter (opened on demand; null when the DC cannot draw) and the surface.
    QPainter* GetPainter();
    QImage* GetImage() const { return m_image; }

protected:
    struct State {
        CPen* pen = nullptr;
        CBrush* brush = nullptr;
        CFont* font = nullptr;
        CBitmap* bitmap = nullptr;
        CPalette* palette = nullptr;
        COLORREF textColour = 0;
        COLORREF bkColour = 0xFFFFFF;
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int stretchMode = BLACKONWHITE;
        UINT textAlign = 0;
        CPoint position;
        QRegion clip;
        bool clipped = false;
    };
    enum class Device { None, Measure, Image, Widget, Painter, Printer };

    // Opens a painter on the widget (CPaintDC) or a printer; the DC owns it.
    BOOL BeginOn(QPaintDevice* device, Device kind);
    void SetMeasuring(CWnd* wnd);
    CWnd* m_pMeasureWnd = nullptr;
    QPointer<QWidget> m_pCompatibleWith;  // the window a memory DC was made compatible with

private:
    QPainter* Prepared(bool forLine);
    void EndPainter();
    void SelectDefaults();
    QRect DeviceBounds() const;
    QFont CurrentQFont() const;
    QFontMetrics Metrics() const;
    QBrush CurrentQBrush() const;
    void PlotLine(QPainter* p, const CPoint& a, const CPoint& b);
    void ReportSurfaceText(const QString& text, const QRect& rect) const;
    void ReportStroke(QPainter* p, const QColor& colour, const QVector<QPoint>& pixels, bool mark) const;
    void FillPixels(QPainter* p, const QRect& r, const QColor& c);
    void FillWithBrush(QPainter* p, const QRect& r, const CBrush* brush);
    BOOL DrawImagePart(const QImage& src, QRect dst, QRect from, DWORD rop);

    Device m_device = Device::None;
    State m_s;
    std::vector<State> m_saved;
    QImage* m_image = nullptr;          // image-backed DCs
    QPaintDevice* m_target = nullptr;   // what the painter paints on
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    std::shared_ptr<QPagedPaintDevice> m_infoDevice;  // the device of an information-only printer DC
    QRegion m_outerClip;                // the attached painter's own clip
    bool m_hasOuterClip = false;
    int m_styleStep = 0;                // position in the pen's dash pattern along the current path
    bool m_shapeOutline = false;        // the lines drawn are a shape's outline (told as a mark)
    bool m_strokeQuiet = false;         // the lines drawn edge a filled shape: not told as strokes
    bool HollowBrush() const;
    std::unique_ptr<CGdiObject> m_fontSlotStore;
};

// What a memory DC writes as text, for the gallery's check of what a window shows: the text, its colour,
// where it stands on the surface, the colour most of that place had before, and the window whose context the
// surface was made compatible with (null when none), on which such a surface is usually shown 1:1.
struct AfxSurfaceText {
    QString text;
    COLORREF colour = 0;
    QRect rect;
    QRgb ground = 0;
    QWidget* window = nullptr;
};
// Installs (or, with an empty function, removes) the observer of every text a memory DC writes.
void AfxSetSurfaceTextObserver(std::function<void(const AfxSurfaceText&)> observer);

// A line, a curve or a mark's outline a DC draws with its pen, for the gallery's check of what a window shows:
// its colour and pixels, in the coordinates of the window it is drawn on (a window's own DC) or of the
// surface (a memory DC); on a surface also the colour most of those pixels had before (its ground there) and
// the window the surface was made compatible with (null when none). Rubber bands drawn by XOR are not told.
struct AfxDrawnStroke {
    COLORREF colour = 0;
    QVector<QPoint> pixels;
    bool onSurface = false;
    QRgb ground = 0;          // on a surface only
    QWidget* window = nullptr;
    bool mark = false;        // the outline of a shape (a rectangle, an ellipse, a polygon), not a line
};
// Installs (or, with an empty function, removes) the observer of every stroke a DC draws.
void AfxSetStrokeObserver(std::function<void(const AfxDrawnStroke&)> observer);

// Drawing on a window's widget inside its paint handler.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
    HWND m_hWnd = nullptr;
};

// Measuring only (text extents, device caps); see the top of this file.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};
