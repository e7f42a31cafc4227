/*
 * Pens, brushes, bitmaps and regions keep their attributes in ordinary members, with pixels in a
 * QImage and areas in a QRegion, and share one created flag from the base class. The create
 * functions check their input first and set that flag last, so a rejected call leaves the object
 * as it was. The functions that read an object back test the flag and answer 0, FALSE, ERROR or an
 * empty size when it is clear. Stock objects are built once, on the first request, and shared by
 * later callers.
 */
#include "GdiObject.h"

#include <QApplication>

#include "Font.h"
#include "Resources.h"

namespace {

// A stock font as a selectable object.
class StockFont final : public CGdiObject {
public:
    explicit StockFont(CFont* font) : CGdiObject(Kind::Font)
    {
        m_pFont = font;
        SetCreated(true);
    }
    // Refuses, because the one stock font is handed to everybody who asks for it.
    BOOL DeleteObject() override { return FALSE; }
};

// Reads the application font on the first call only; a font set on QApplication afterwards is not
// fetched again here.
CFont* AppFont()
{
    static CFont* font = [] {
        auto* f = new CFont;
        f->SetFromQFont(QApplication::font());
        return f;
    }();
    return font;
}

}  // namespace

// Clears the flag only, so a second call returns FALSE. The bitmap and region overrides drop their
// Qt data first and then end here.
BOOL CGdiObject::DeleteObject()
{
    if (!IsCreated()) return FALSE;
    SetCreated(false);
    return TRUE;
}

CGdiObject* CGdiObject::FromStock(int index)
{
    auto pen = [](int style, COLORREF c) {
        auto* p = new CPen;
        p->CreatePen(style, 1, c);
        return p;
    };
    auto brush = [](UINT style, COLORREF c) {
        auto* b = new CBrush;
        LOGBRUSH lb{style, c, 0};
        b->CreateBrushIndirect(&lb);
        return b;
    };
    // Never deleted: DCs keep pointers to them until the end.
    static CGdiObject* const stock[] = {
        brush(BS_SOLID, RGB(255, 255, 255)), brush(BS_SOLID, RGB(192, 192, 192)),
        brush(BS_SOLID, RGB(128, 128, 128)), brush(BS_SOLID, RGB(64, 64, 64)),
        brush(BS_SOLID, RGB(0, 0, 0)),       brush(BS_NULL, 0),
        pen(PS_SOLID, RGB(255, 255, 255)),   pen(PS_SOLID, 0),
        pen(PS_NULL, 0)};
    // The index goes straight into the table, so the table's order must follow the stock
    // constants: 0 is the white brush, 5 the null brush and NULL_PEN (8) the last entry.
    if (index >= 0 && index <= NULL_PEN) return stock[index];
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) {
        static CGdiObject* const font = new StockFont(AppFont());
        return font;
    }
    return nullptr;
}

HGDIOBJ GetStockObject(int index) { return CGdiObject::FromStock(index); }

// --- pens and brushes

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return FALSE;
    m_style = style;
    // A negative width becomes 0 instead of failing the call.
    m_width = width < 0 ? 0 : width;
    // Keeps the three colour bytes and drops the top one: 0x02112233 is stored as 0x112233.
    m_colour = colour & 0xFFFFFF;
    SetCreated(true);
    return TRUE;
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : FALSE;
}

int CPen::GetLogPen(LOGPEN* pen) const
{
    if (!pen || !IsCreated()) return 0;
    *pen = LOGPEN{static_cast<UINT>(m_style), POINT{m_width, 0}, m_colour};
    return static_cast<int>(sizeof(LOGPEN));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    LOGBRUSH lb{BS_SOLID, colour, 0};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF colour)
{
    // The cast turns a negative hatch into a huge unsigned number, so the upper bound check in
    // CreateBrushIndirect rejects it too.
    LOGBRUSH lb{BS_HATCHED, colour, static_cast<UINT_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush || brush->lbStyle > BS_HATCHED) return FALSE;
    // The hatch is checked for hatched brushes only; other styles store whatever it holds.
    if (brush->lbStyle == BS_HATCHED && brush->lbHatch > static_cast<UINT_PTR>(HS_DIAGCROSS)) return FALSE;
    m_style = brush->lbStyle;
    m_colour = brush->lbColor & 0xFFFFFF;
    m_hatch = static_cast<int>(brush->lbHatch);
    SetCreated(true);
    return TRUE;
}

int CBrush::GetLogBrush(LOGBRUSH* brush) const
{
    if (!brush || !IsCreated()) return 0;
    *brush = LOGBRUSH{m_style, m_colour, static_cast<UINT_PTR>(m_hatch)};
    return static_cast<int>(sizeof(LOGBRUSH));
}

// --- bitmaps

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (width <= 0 || height <= 0) return FALSE;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return FALSE;
    // A new QImage has uninitialised pixels, so the fill gives the bitmap a defined start.
    image.fill(Qt::black);
    return SetImage(image);
}

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    CString name;
    name.Format("%u", resourceId);
    // The number becomes a file name: id 128 looks for bitmaps/128.png.
    return LoadBitmap(name.GetString());
}

BOOL CBitmap::LoadBitmap(LPCSTR resourceName)
{
    if (!resourceName || !*resourceName) return FALSE;
    const CString path = CResourceRegistry::Instance().FindFile((CString("bitmaps/") + resourceName + ".png").GetString());
    if (path.IsEmpty()) return FALSE;
    QImage image(QString::fromUtf8(path.GetString()));
    if (image.isNull()) return FALSE;
    // A picture with an alpha channel keeps it, so that its transparent ground stays transparent wherever it
    // is drawn; an opaque one becomes the usual RGB32 bitmap.
    return SetImage(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32));
}

BOOL CBitmap::SetImage(const QImage& image)
{
    if (image.isNull()) return FALSE;
    // QImage shares its pixels until one side writes, so this assignment is cheap even for a large
    // picture.
    m_image = image;
    SetCreated(true);
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!info || !IsCreated()) return 0;
    *info = BITMAP{0, m_image.width(), m_image.height(), static_cast<LONG>(m_image.bytesPerLine()), 1,
                   static_cast<WORD>(m_image.depth()), nullptr};
    return static_cast<int>(sizeof(BITMAP));
}

CSize CBitmap::GetBitmapDimension() const { return IsCreated() ? CSize(m_image.width(), m_image.height()) : CSize(); }

BOOL CBitmap::DeleteObject()
{
    m_image = QImage();
    return CGdiObject::DeleteObject();
}

// --- regions

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    SetRectRgn(left, top, right, bottom);
    SetCreated(true);
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    // Swapped corners are put in order first: (10, 10, 0, 0) gives the same region as (0, 0, 10,
    // 10).
    r.NormalizeRect();
    m_region = r.IsRectEmpty() ? QRegion() : QRegion(AfxToQRect(r));
}

int CRgn::Complexity() const
{
    if (m_region.isEmpty()) return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The result is computed before it is assigned, so either source may be this region itself. This
// region need not have been created before, but the sources must be; on ERROR it stays unchanged.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (!a || !a->IsCreated()) return ERROR;
    // A copy uses the first source alone, so the second may be null here.
    if (mode == RGN_COPY) {
        m_region = a->m_region;
    } else {
        if (!b || !b->IsCreated()) return ERROR;
        switch (mode) {
        case RGN_AND: m_region = a->m_region.intersected(b->m_region); break;
        case RGN_OR: m_region = a->m_region.united(b->m_region); break;
        case RGN_XOR: m_region = a->m_region.xored(b->m_region); break;
        case RGN_DIFF: m_region = a->m_region.subtracted(b->m_region); break;
        default: return ERROR;
        }
    }
    SetCreated(true);
    return Complexity();
}

int CRgn::OffsetRgn(int dx, int dy)
{
    if (!IsCreated()) return ERROR;
    m_region.translate(dx, dy);
    return Complexity();
}

BOOL CRgn::PtInRegion(int x, int y) const { return IsCreated() && m_region.contains(QPoint(x, y)); }

int CRgn::GetRgnBox(RECT* rect) const
{
    if (!rect || !IsCreated()) return ERROR;
    *rect = m_region.isEmpty() ? CRect() : AfxFromQRect(m_region.boundingRect());
    // An empty region still succeeds and reports NULLREGION, which callers can tell from ERROR.
    return Complexity();
}

BOOL CRgn::DeleteObject()
{
    m_region = QRegion();
    return CGdiObject::DeleteObject();
}
