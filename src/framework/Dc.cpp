/*
 * Implements GDI-style device contexts on top of QPainter. A CDC serves one kind of device at a
 * time (an image, a widget, a borrowed painter, a printer, or a window it only measures for), and
 * DeleteDC returns it to none. Selected objects, colours, modes and the clip are kept in m_s,
 * which SaveDC and RestoreDC copy. Drawing methods ask Prepared for the painter, which applies
 * clip and mode afresh, and then set the pen, brush or font they need. An image's painter is
 * opened on first use and must be ended before another image takes its place. Two optional
 * observers are told about text and strokes.
 */
#include "Dc.h"

#include <map>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Palette.h"
#include "Wnd.h"

namespace {

// The slot SelectStockObject hands back when the previous selection was a CFont.
class FontSlot final : public CGdiObject {
public:
    FontSlot() : CGdiObject(Kind::Font) { SetCreated(true); }
    // The slot is owned by the CDC that handed it out, so deleting it through the returned pointer
    // is refused.
    BOOL DeleteObject() override { return FALSE; }
};

// COLORREF keeps red in the low byte and QRgb keeps it high, so the channels are passed one by
// one: 0x0000FF is red here.
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Cosmetic pen patterns as GDI draws them: on, off, on, off ... in pixels.
const std::vector<int>& Pattern(int style)
{
    static const std::vector<int> solid{};
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
    }
}

// Walks the run lengths; even positions are drawn, odd ones are gaps. For the dash {18, 6}, step
// 20 leaves 2 after the first run and falls in the gap, while step 24 wraps to 0 and is drawn
// again.
bool PatternOn(const std::vector<int>& pattern, int step)
{
    if (pattern.empty()) return true;
    int total = 0;
    for (int n : pattern) total += n;
    int at = step % total;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (at < pattern[i]) return (i % 2) == 0;
        at -= pattern[i];
    }
    return true;
}

Qt::BrushStyle HatchStyle(int hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

// SRCCOPY and codes not listed here both end as a plain copy that replaces the destination.
QPainter::CompositionMode BltMode(DWORD rop)
{
    switch (rop) {
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_Source;
    }
}

// QPainter cannot draw on an Indexed8 image. Such surfaces are written index by index instead, in
// SetPixel and CopyIndices.
bool Paintable(const QImage* image)
{
    if (!image || image->isNull()) return false;
    const QImage::Format f = image->format();
    return f != QImage::Format_Indexed8 && f != QImage::Format_Mono && f != QImage::Format_MonoLSB &&
           f != QImage::Format_Invalid;
}

int TextFlags(UINT format)
{
    int f = 0;
    f |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical centring and bottom alignment count only for single-line text, as in GDI;
    // multi-line text starts at the top.
    if (format & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        f |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) f |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) f |= Qt::TextExpandTabs;
    // Prefix handling is the default: "&File" underlines the F unless DT_NOPREFIX is given.
    if (!(format & DT_NOPREFIX)) f |= Qt::TextShowMnemonic;
    if (format & DT_NOCLIP) f |= Qt::TextDontClip;
    return f;
}

}  // namespace

CDC::CDC() = default;

// For a borrowed painter this restores its saved state, so that painter must still exist here
// unless Detach was called before.
CDC::~CDC() { DeleteDC(); }

// Gives a freshly attached device its starting state. Saved levels are dropped because they
// describe the previous device.
void CDC::SelectDefaults()
{
    m_s = State{};
    m_s.pen = static_cast<CPen*>(CGdiObject::FromStock(BLACK_PEN));
    m_s.brush = static_cast<CBrush*>(CGdiObject::FromStock(WHITE_BRUSH));
    m_s.font = CGdiObject::FromStock(SYSTEM_FONT)->m_pFont;
    m_saved.clear();
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // The window is looked up before DeleteDC because dc may be this very object, whose target and
    // window DeleteDC clears.
    QWidget* window = nullptr;
    if (dc && dc->m_pMeasureWnd && IsWindow(dc->m_pMeasureWnd)) window = dc->m_pMeasureWnd->GetWidget();
    else if (dc && dc->m_device == Device::Widget) window = dynamic_cast<QWidget*>(dc->m_target);
    DeleteDC();
    m_device = Device::Image;
    m_hDC = this;
    // This ends up as the window named in the text and stroke reports. No image is attached yet,
    // so drawing has no effect until a bitmap is selected or AttachImage is called.
    m_pCompatibleWith = window;
    SelectDefaults();
    return TRUE;
}

namespace {
std::function<void(const AfxSurfaceText&)>& SurfaceTextObserver()
{
    // A function-local static is built on first use, so an observer can be installed even during
    // static initialisation. An empty function switches the reports off.
    static std::function<void(const AfxSurfaceText&)> observer;
    return observer;
}
}  // namespace

void AfxSetSurfaceTextObserver(std::function<void(const AfxSurfaceText&)> observer)
{
    SurfaceTextObserver() = std::move(observer);
}

// Has to run before the text is painted: with a transparent background it reads the pixels beneath
// to find the ground colour.
void CDC::ReportSurfaceText(const QString& text, const QRect& rect) const
{
    if (!SurfaceTextObserver() || m_device != Device::Image || !m_image || text.trimmed().isEmpty()) return;
    AfxSurfaceText t;
    t.text = text;
    t.colour = m_s.textColour;
    // Cut to the image so that the pixel reads below stay in range; text wholly outside is not
    // reported.
    t.rect = rect & m_image->rect();
    t.window = m_pCompatibleWith.data();
    if (t.rect.isEmpty()) return;
    if (m_s.bkMode == OPAQUE) {
        t.ground = Colour(m_s.bkColour).rgb();
    } else {
        // The most frequent colour counts as the ground: 70 white and 30 grey pixels give white.
        // Alpha is forced to opaque so that pixels differing only in alpha are counted together.
        // On a tie the lowest colour value wins, as the map is sorted.
        std::map<QRgb, int> counts;
        for (int y = t.rect.top(); y <= t.rect.bottom(); ++y)
            for (int x = t.rect.left(); x <= t.rect.right(); ++x) ++counts[m_image->pixel(x, y) | 0xFF000000u];
        t.ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                       ->first;
    }
    SurfaceTextObserver()(t);
}

namespace {
std::function<void(const AfxDrawnStroke&)>& StrokeObserver()
{
    static std::function<void(const AfxDrawnStroke&)> observer;
    return observer;
}

// The pixels of GDI's cosmetic line from a up to, not including, b.
QVector<QPoint> LinePixels(QPoint a, QPoint b)
{
    QVector<QPoint> pixels;
    const int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    // Bresenham's error term, with dy held negative. From (0,0) to (3,1) it starts at 3 - 1 = 2
    // and yields (0,0), (1,0) and (2,1); the loop ends on reaching (3,1) without adding it.
    int err = dx + dy;
    int x = a.x(), y = a.y();
    while (x != b.x() || y != b.y()) {
        pixels.append(QPoint(x, y));
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pixels;
}
}  // namespace

void AfxSetStrokeObserver(std::function<void(const AfxDrawnStroke&)> observer) { StrokeObserver() = std::move(observer); }

// A null, uncreated or BS_NULL brush paints nothing. These are the cases FillWithBrush and
// CurrentQBrush also treat as empty.
bool CDC::HollowBrush() const
{
    const CBrush* b = m_s.brush;
    return !b || !b->IsCreated() || b->Style() == BS_NULL;
}

// Call it before painting the stroke, since on an image the ground colour is sampled from the
// pixels about to be covered.
void CDC::ReportStroke(QPainter* p, const QColor& colour, const QVector<QPoint>& pixels, bool mark) const
{
    // With other drawing modes the pen colour is not what ends up on the surface, so those strokes
    // are not reported.
    if (!StrokeObserver() || pixels.isEmpty() || m_s.rop2 != R2_COPYPEN) return;
    AfxDrawnStroke s;
    s.colour = RGB(colour.red(), colour.green(), colour.blue());
    s.mark = mark;
    // The points arrive in logical coordinates; the painter's transform turns them into the device
    // positions the report carries.
    const QTransform t = p->worldTransform();
    if (m_device == Device::Image && m_image) {
        s.onSurface = true;
        s.window = m_pCompatibleWith.data();
        std::map<QRgb, int> counts;
        for (const QPoint& at : pixels) {
            const QPoint d = t.map(at);
            if (!m_image->rect().contains(d)) continue;
            s.pixels.append(d);
            ++counts[m_image->pixel(d) | 0xFF000000u];
        }
        if (s.pixels.isEmpty()) return;
        s.ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                       ->first;
    } else if (m_device == Device::Widget || m_device == Device::Painter) {
        // A borrowed painter may draw on something that is not a widget. Without a window to name,
        // the stroke is not reported, and no ground colour is sampled on this branch.
        auto* widget = dynamic_cast<QWidget*>(m_target);
        if (!widget && m_pMeasureWnd && IsWindow(m_pMeasureWnd)) widget = m_pMeasureWnd->GetWidget();
        if (!widget) return;
        s.window = widget;
        for (const QPoint& at : pixels) s.pixels.append(t.map(at));
    } else {
        return;
    }
    StrokeObserver()(s);
}

// The image is borrowed: the caller keeps it alive until another is attached or the DC is deleted.
// Null detaches the current one and returns FALSE.
BOOL CDC::AttachImage(QImage* image)
{
    if (m_device != Device::Image) CreateCompatibleDC(nullptr);
    // The open painter still refers to the old image and must end before m_image changes.
    EndPainter();
    m_s.bitmap = nullptr;
    m_image = image;
    return image != nullptr;
}

BOOL CDC::AttachPainter(QPainter* painter, QPaintDevice* device)
{
    DeleteDC();
    if (!painter || !painter->isActive()) return FALSE;
    m_device = Device::Painter;
    m_painter = painter;
    m_target = device ? device : painter->device();
    // Paired with the restore in Detach, so the owner gets the painter back as it was.
    painter->save();
    // The painter's own clip is noted now because Prepared overwrites it. From here on it is the
    // outer limit that a clip set on this DC cannot exceed.
    m_hasOuterClip = painter->hasClipping();
    if (m_hasOuterClip) m_outerClip = painter->clipRegion();
    m_hDC = this;
    SelectDefaults();
    return TRUE;
}

void CDC::Detach()
{
    // Only the state is restored; the painter stays active because its owner ends it.
    if (m_device == Device::Painter && m_painter) m_painter->restore();
    m_painter = nullptr;
    m_device = Device::None;
    m_target = nullptr;
    m_hasOuterClip = false;
    m_hDC = nullptr;
}

BOOL CDC::AttachPrinter(QPagedPaintDevice* device)
{
    if (!BeginOn(device, Device::Printer)) return FALSE;
    // Set after BeginOn, whose DeleteDC would clear it again.
    m_bPrinting = TRUE;
    return TRUE;
}

// Keeps the device without beginning a painter on it, so no print job is started. Metrics and
// GetDeviceCaps work, while drawing calls find no painter. The device is taken by value, so
// DeleteDC releasing the old one cannot destroy it.
BOOL CDC::CreatePrinterInfoDC(std::shared_ptr<QPagedPaintDevice> device)
{
    DeleteDC();
    if (!device) return FALSE;
    m_infoDevice = std::move(device);
    m_target = m_infoDevice.get();
    m_device = Device::Printer;
    m_bPrinting = TRUE;
    m_hDC = this;
    SelectDefaults();
    return TRUE;
}

BOOL CDC::BeginOn(QPaintDevice* device, Device kind)
{
    DeleteDC();
    if (!device) return FALSE;
    // The painter stays local until begin succeeds, so a failure leaves the DC with no device.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device)) return FALSE;
    m_ownPainter = std::move(painter);
    m_painter = m_ownPainter.get();
    m_target = device;
    m_device = kind;
    m_hDC = this;
    SelectDefaults();
    return TRUE;
}

// Sets no painter, so drawing calls have no effect, while text extents, clip boxes and device caps
// still give answers.
void CDC::SetMeasuring(CWnd* wnd)
{
    DeleteDC();
    m_device = Device::Measure;
    m_pMeasureWnd = wnd;
    m_hDC = this;
    SelectDefaults();
}

// Ends only a painter created here, never a borrowed one. Clearing m_painter lets GetPainter open
// a new one on the current image.
void CDC::EndPainter()
{
    if (m_ownPainter) {
        if (m_ownPainter->isActive()) m_ownPainter->end();
        m_ownPainter.reset();
        m_painter = nullptr;
    }
}

BOOL CDC::DeleteDC()
{
    if (m_device == Device::None) return FALSE;
    // Detach comes first because it needs m_painter. The own painter is then ended while its
    // device is still held, before the pointers are cleared and m_infoDevice is released.
    if (m_device == Device::Painter) Detach();
    EndPainter();
    m_device = Device::None;
    m_image = nullptr;
    m_target = nullptr;
    m_painter = nullptr;
    m_hDC = nullptr;
    m_pMeasureWnd = nullptr;
    m_infoDevice.reset();
    m_bPrinting = FALSE;
    m_saved.clear();
    m_s = State{};
    return TRUE;
}

QPainter* CDC::GetPainter()
{
    if (m_device == Device::Image) {
        if (!Paintable(m_image)) return nullptr;
        // The painter stays open between calls so that a run of drawing operations does not reopen
        // it. m_target is set along with it, so that text is measured for this image.
        if (!m_painter) {
            auto painter = std::make_unique<QPainter>();
            if (!painter->begin(m_image)) return nullptr;
            m_ownPainter = std::move(painter);
            m_painter = m_ownPainter.get();
            m_target = m_image;
        }
    }
    return m_painter;
}

// The painter with the clip and the drawing mode applied; null when this DC cannot draw.
QPainter* CDC::Prepared(bool withRop2)
{
    QPainter* p = GetPainter();
    if (!p) return nullptr;
    // The clip is applied again on every call because SelectClipRgn and RestoreDC change only m_s.
    // Inside a borrowed painter the result is cut to the outer clip, which stays in force even
    // after SelectClipRgn(nullptr).
    if (m_s.clipped || m_hasOuterClip) {
        QRegion clip = m_s.clipped ? m_s.clip : m_outerClip;
        if (m_s.clipped && m_hasOuterClip) clip &= m_outerClip;
        p->setClipRegion(clip);
    } else {
        p->setClipping(false);
    }
    p->setRenderHint(QPainter::Antialiasing, false);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Raster modes are applied on images only. On other devices R2_NOT is drawn as plain white,
    // the colour PlotLine substitutes.
    if (withRop2 && m_device == Device::Image) {
        if (m_s.rop2 == R2_XORPEN) mode = QPainter::RasterOp_SourceXorDestination;
        else if (m_s.rop2 == R2_NOT) mode = QPainter::RasterOp_NotDestination;
        else if (m_s.rop2 == R2_NOTXORPEN) mode = QPainter::RasterOp_NotSourceXorDestination;
    }
    p->setCompositionMode(mode);
    return p;
}

QRect CDC::DeviceBounds() const
{
    if (m_device == Device::Image) return m_image ? m_image->rect() : QRect();
    if (m_device == Device::Printer) {
        // The cast holds because the Printer kind is set only by AttachPrinter and
        // CreatePrinterInfoDC, both of which take a QPagedPaintDevice.
        auto* paged = static_cast<QPagedPaintDevice*>(m_target);
        return paged->pageLayout().paintRectPixels(paged->logicalDpiX());
    }
    if (m_target) return QRect(0, 0, m_target->width(), m_target->height());
    if (m_pMeasureWnd && IsWindow(m_pMeasureWnd) && m_pMeasureWnd->GetWidget())
        return m_pMeasureWnd->GetWidget()->rect();
    return QRect();
}

// --- selection

CPen* CDC::SelectObject(CPen* pen)
{
    // Null changes nothing and returns the current pen. Only the pointer is stored, so a pen must
    // outlive its selection; brushes and fonts work the same way.
    CPen* old = m_s.pen;
    if (pen) m_s.pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_s.brush;
    if (brush) m_s.brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_s.font;
    if (font) m_s.font = font;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Bitmaps go into image DCs only. The first selection returns null, and passing that null back
    // later leaves the present bitmap selected.
    if (m_device != Device::Image || !bitmap) return nullptr;
    CBitmap* old = m_s.bitmap;
    EndPainter();
    m_s.bitmap = bitmap;
    // Points into the bitmap object, which must therefore stay alive while selected.
    m_image = &bitmap->GetImage();
    return old;
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object) return nullptr;
    switch (object->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(object));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(object));
    case CGdiObject::Kind::Bitmap: return SelectObject(static_cast<CBitmap*>(object));
    case CGdiObject::Kind::Font: {
        CFont* old = SelectObject(object->m_pFont);
        // One slot per DC is reused: after selecting font A and then B, the pointer returned both
        // times stands for A. Restore a font before relying on an older result.
        if (!m_fontSlotStore) m_fontSlotStore = std::make_unique<FontSlot>();
        m_fontSlotStore->m_pFont = old;
        return m_fontSlotStore.get();
    }
    // The clip has no previous object to give back, so null here does not mean failure.
    case CGdiObject::Kind::Region: SelectClipRgn(static_cast<CRgn*>(object)); return nullptr;
    default: return nullptr;
    }
}

CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(CGdiObject::FromStock(index)); }

// Unlike a pen or brush, a null palette is stored and so deselects the current one.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL)
{
    CPalette* old = m_s.palette;
    m_s.palette = palette;
    return old;
}

// Recolours an indexed image by replacing its colour table; the pixel indices stay as they are. A
// palette of 16 entries changes slots 0 to 15 and returns 16, and entries beyond 256 are ignored.
UINT CDC::RealizePalette()
{
    CPalette* pal = m_s.palette;
    if (!pal || !pal->IsCreated() || m_device != Device::Image || !m_image ||
        m_image->format() != QImage::Format_Indexed8)
        return 0;
    QVector<QRgb> table = m_image->colorTable();
    if (table.size() < 256) table.resize(256);
    const auto& entries = pal->Entries();
    for (size_t i = 0; i < entries.size() && i < 256; ++i)
        table[static_cast<int>(i)] = qRgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    m_image->setColorTable(table);
    return static_cast<UINT>(std::min<size_t>(entries.size(), 256));
}

// --- state

COLORREF CDC::SetTextColor(COLORREF colour) { return std::exchange(m_s.textColour, colour & 0xFFFFFF); }
// The high byte is dropped, so 0x02FFFFFF is stored as 0x00FFFFFF.
COLORREF CDC::SetBkColor(COLORREF colour) { return std::exchange(m_s.bkColour, colour & 0xFFFFFF); }

int CDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(m_s.bkMode, mode);
}

int CDC::SetROP2(int mode)
{
    // 0 can signal a refused mode because the valid ones begin at 1.
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(m_s.rop2, mode);
}

int CDC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(m_s.stretchMode, mode);
}

UINT CDC::SetTextAlign(UINT flags) { return std::exchange(m_s.textAlign, flags); }

// --- lines

void CDC::FillPixels(QPainter* p, const QRect& r, const QColor& c)
{
    if (r.isEmpty()) return;
    p->fillRect(r, c);
}

// GDI's cosmetic line: every pixel from a up to, not including, b. Wider pens are Qt's, with round ends.
void CDC::PlotLine(QPainter* p, const CPoint& a, const CPoint& b)
{
    const CPen* pen = m_s.pen;
    // A missing or uncreated pen draws as a solid line.
    const int style = pen && pen->IsCreated() ? pen->Style() : PS_SOLID;
    if (style == PS_NULL || a == b) return;
    QColor colour = Colour(pen ? pen->Colour() : 0);
    // R2_BLACK and R2_WHITE ignore the pen colour. For R2_NOT on an image the mode set in Prepared
    // inverts the destination whatever the colour is.
    if (m_s.rop2 == R2_BLACK) colour = Qt::black;
    if (m_s.rop2 == R2_WHITE || m_s.rop2 == R2_NOT) colour = Qt::white;
    if (StrokeObserver() && !m_strokeQuiet) {
        QVector<QPoint> pixels = LinePixels(AfxToQPoint(a), AfxToQPoint(b));
        // A wide pen covers its width round the line.
        if (const int w = pen ? pen->Width() : 1; w > 1) {
            // Stamps a square on each point of the line. The offsets run from -1 to 1 for w = 3
            // and from -2 to 2 for w = 4, so an even width is reported one pixel wider.
            QVector<QPoint> wide;
            for (const QPoint& at : pixels)
                for (int dy = -(w / 2); dy <= (w - 1) / 2 + (w % 2 == 0); ++dy)
                    for (int dx = -(w / 2); dx <= (w - 1) / 2 + (w % 2 == 0); ++dx) wide.append(at + QPoint(dx, dy));
            // Neighbouring squares overlap; sorting puts equal points side by side so that unique
            // can drop the repeats.
            std::sort(wide.begin(), wide.end(), [](const QPoint& l, const QPoint& r) { return l.y() != r.y() ? l.y() < r.y() : l.x() < r.x(); });
            wide.erase(std::unique(wide.begin(), wide.end()), wide.end());
            pixels = wide;
        }
        ReportStroke(p, colour, pixels, m_shapeOutline);
    }
    if (pen && pen->Width() > 1) {
        // Pens wider than one pixel are drawn solid, whatever their style.
        QPen qpen(colour, pen->Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(qpen);
        p->drawLine(AfxToQPoint(a), AfxToQPoint(b));
        return;
    }
    const std::vector<int>& pattern = Pattern(style);
    QVector<QPoint> on, off;
    // The step counter runs on from one segment to the next, so a dash bends round a corner. If
    // the first segment has 10 pixels, the 18 pixel dash goes on for 8 more in the second.
    for (const QPoint& at : LinePixels(AfxToQPoint(a), AfxToQPoint(b)))
        (PatternOn(pattern, m_styleStep++) ? on : off).append(at);
    p->setBrush(Qt::NoBrush);
    if (!on.isEmpty()) {
        p->setPen(QPen(colour, 1));
        p->drawPoints(on.constData(), static_cast<int>(on.size()));
    }
    // The gaps of a dashed line are painted in the background colour only in OPAQUE mode;
    // otherwise what lies beneath shows through.
    if (!off.isEmpty() && m_s.bkMode == OPAQUE) {
        p->setPen(QPen(Colour(m_s.bkColour), 1));
        p->drawPoints(off.constData(), static_cast<int>(off.size()));
    }
}

CPoint CDC::MoveTo(int x, int y)
{
    // A new starting point also restarts the dash pattern.
    m_styleStep = 0;
    return std::exchange(m_s.position, CPoint(x, y));
}

BOOL CDC::LineTo(int x, int y)
{
    const CPoint from = m_s.position;
    // The position advances even when the DC cannot draw, so a later LineTo starts where the
    // caller expects.
    m_s.position = CPoint(x, y);
    if (QPainter* p = Prepared(true)) PlotLine(p, from, m_s.position);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    m_styleStep = 0;
    // Inner corners are plotted once, since each segment leaves out its end point; the last point
    // of the whole line is not drawn. The current position is neither used nor moved.
    if (QPainter* p = Prepared(true))
        for (int i = 1; i < count; ++i) PlotLine(p, CPoint(points[i - 1]), CPoint(points[i]));
    return TRUE;
}

// --- shapes

void CDC::FillWithBrush(QPainter* p, const QRect& r, const CBrush* brush)
{
    if (!brush || !brush->IsCreated() || brush->Style() == BS_NULL || r.isEmpty()) return;
    if (brush->Style() == BS_HATCHED) {
        // In OPAQUE mode the background colour goes under the hatch; in TRANSPARENT mode only the
        // hatch lines are painted.
        if (m_s.bkMode == OPAQUE) p->fillRect(r, Colour(m_s.bkColour));
        p->fillRect(r, QBrush(Colour(brush->Colour()), HatchStyle(brush->Hatch())));
        return;
    }
    p->fillRect(r, Colour(brush->Colour()));
}

QBrush CDC::CurrentQBrush() const
{
    const CBrush* b = m_s.brush;
    if (!b || !b->IsCreated() || b->Style() == BS_NULL) return Qt::NoBrush;
    if (b->Style() == BS_HATCHED) return QBrush(Colour(b->Colour()), HatchStyle(b->Hatch()));
    return QBrush(Colour(b->Colour()));
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    QPainter* p = Prepared(true);
    if (!p) return TRUE;
    const CPen* pen = m_s.pen;
    const bool noPen = !pen || (pen->IsCreated() && pen->Style() == PS_NULL);
    if (noPen) {
        // Without an outline GDI fills one pixel less to the right and below.
        FillWithBrush(p, AfxToQRect(CRect(r.left, r.top, r.right - 1, r.bottom - 1)), m_s.brush);
        return TRUE;
    }
    // The fill is shrunk by the pen width on each side, so it does not lie under the outline.
    const int w = std::max(1, pen->Width());
    FillWithBrush(p, AfxToQRect(CRect(r.left + w, r.top + w, r.right - w, r.bottom - w)), m_s.brush);
    if (w == 1) {
        m_styleStep = 0;
        // right and bottom are exclusive. Rectangle(0, 0, 4, 3) has its corners at x 0 and 3 and y
        // 0 and 2, and the four lines plot 3 + 2 + 3 + 2 = 10 pixels, each corner once because a
        // line omits its end.
        const CPoint tl(r.left, r.top), tr(r.right - 1, r.top), br(r.right - 1, r.bottom - 1), bl(r.left, r.bottom - 1);
        const bool wasOutline = std::exchange(m_shapeOutline, true);
        // An outline round a filled shape is not reported; only a hollow one counts as a mark.
        // Both flags are put back afterwards.
        const bool wasQuiet = std::exchange(m_strokeQuiet, !HollowBrush());
        // A shape one pixel thick is drawn as a single line, since going round would pass over the
        // same pixels twice. For width 1 and height 5 the end moves one down, so that the excluded
        // end point lies just outside.
        if (r.Width() == 1 || r.Height() == 1) {
            PlotLine(p, tl, br + CSize(r.Width() == 1 ? 0 : 1, r.Height() == 1 ? 0 : 1));
        } else {
            PlotLine(p, tl, tr);
            PlotLine(p, tr, br);
            PlotLine(p, br, bl);
            PlotLine(p, bl, tl);
        }
        m_shapeOutline = wasOutline;
        m_strokeQuiet = wasQuiet;
        return TRUE;
    }
    const QColor c = Colour(pen->Colour());
    // A wide frame is built from four bars inside the bounds. Top and bottom take the corners and
    // the sides fill the height between; min and max keep a bar from leaving a rectangle thinner
    // than the pen.
    FillPixels(p, AfxToQRect(CRect(r.left, r.top, r.right, std::min(r.bottom, r.top + w))), c);
    FillPixels(p, AfxToQRect(CRect(r.left, std::max(r.top, r.bottom - w), r.right, r.bottom)), c);
    FillPixels(p, AfxToQRect(CRect(r.left, r.top + w, std::min(r.right, r.left + w), r.bottom - w)), c);
    FillPixels(p, AfxToQRect(CRect(std::max(r.left, r.right - w), r.top + w, r.right, r.bottom - w)), c);
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    if (r.IsRectEmpty()) return TRUE;
    QPainter* p = Prepared(true);
    if (!p) return TRUE;
    const CPen* pen = m_s.pen;
    const bool noPen = !pen || (pen->IsCreated() && pen->Style() == PS_NULL);
    const int w = noPen ? 0 : std::max(1, pen->Width());
    p->setBrush(CurrentQBrush());
    if (noPen) {
        p->setPen(Qt::NoPen);
        // One less in each direction because an outline from 0 to 9 already covers ten pixels.
        p->drawEllipse(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1));
        return TRUE;
    }
    p->setPen(QPen(Colour(pen->Colour()), w));
    if (StrokeObserver() && HollowBrush()) {
        QVector<QPoint> outline;
        const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
        const double rx = (r.Width() - 1) / 2.0, ry = (r.Height() - 1) / 2.0;
        // The outline is sampled rather than traced: 101 by 101 pixels gives radii of 50 and 200
        // steps. Repeated neighbours are dropped, and the minimum of 8 covers tiny shapes.
        const int steps = std::max(8, static_cast<int>(2 * (rx + ry)));
        for (int i = 0; i < steps; ++i) {
            const double a = 6.283185307179586 * i / steps;
            const QPoint at(static_cast<int>(std::lround(cx + rx * std::cos(a))), static_cast<int>(std::lround(cy + ry * std::sin(a))));
            if (outline.isEmpty() || outline.back() != at) outline.append(at);
        }
        ReportStroke(p, Colour(pen->Colour()), outline, true);
    }
    // An aliased outline of width w around a rectangle covers w / 2 on each side of its edges.
    const double inset = (w - 1) / 2.0;
    // With w = 3 and a width of 10 the inset is 1, so the centre of the stroke runs from 1 to 8
    // and the stroke stays within columns 0 to 9.
    p->drawEllipse(QRectF(r.left + inset, r.top + inset, r.Width() - 1 - 2 * inset, r.Height() - 1 - 2 * inset));
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    QPainter* p = Prepared(true);
    if (!p) return TRUE;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    const CPen* pen = m_s.pen;
    const bool noPen = !pen || (pen->IsCreated() && pen->Style() == PS_NULL);
    // The area is filled without a pen first; PlotLine then adds the outline, so that its pixels
    // and dashes match those of LineTo.
    p->setPen(Qt::NoPen);
    p->setBrush(CurrentQBrush());
    p->drawPolygon(poly, Qt::OddEvenFill);
    if (!noPen) {
        m_styleStep = 0;
        const bool wasOutline = std::exchange(m_shapeOutline, true);
        const bool wasQuiet = std::exchange(m_strokeQuiet, !HollowBrush());
        // The modulo joins the last point to the first, closing the shape.
        for (int i = 0; i < count; ++i) PlotLine(p, CPoint(points[i]), CPoint(points[(i + 1) % count]));
        m_shapeOutline = wasOutline;
        m_strokeQuiet = wasQuiet;
    }
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    colour &= 0xFFFFFF;
    if (m_device == Device::Image && m_image && m_image->format() == QImage::Format_Indexed8) {
        if (!m_image->rect().contains(x, y)) return CLR_INVALID;
        const QVector<QRgb> table = m_image->colorTable();
        // Finds the palette entry nearest in squared RGB distance; the first one wins a tie. The
        // start value is above the largest possible distance of 3 * 255 * 255 = 195075, so entry 0
        // is always taken at first.
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < table.size(); ++i) {
            const int dr = qRed(table[i]) - GetRValue(colour), dg = qGreen(table[i]) - GetGValue(colour),
                      db = qBlue(table[i]) - GetBValue(colour);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = i;
        }
        m_image->scanLine(y)[x] = static_cast<uchar>(best);
        // Returns the colour really stored, which may differ from the one asked for.
        const QRgb c = table.value(best);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }
    QPainter* p = Prepared(false);
    if (!p) return CLR_INVALID;
    p->fillRect(QRect(x, y, 1, 1), Colour(colour));
    return colour;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // Pixels can be read back from images only; other devices and points outside give CLR_INVALID.
    if (m_device != Device::Image || !m_image || !m_image->rect().contains(x, y)) return CLR_INVALID;
    const QRgb c = m_image->pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// --- fills and frames

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (!rect) return;
    if (QPainter* p = Prepared(false)) FillWithBrush(p, AfxToQRect(CRect(*rect)), brush);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    if (!rect) return;
    // The background colour stays changed after the call and affects later opaque text and
    // hatches. It is set even when nothing can be drawn.
    SetBkColor(colour);
    if (QPainter* p = Prepared(false)) FillPixels(p, AfxToQRect(CRect(*rect)), Colour(colour));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    CRect r(x, y, x + cx, y + cy);
    // Negative extents are allowed and grow to the left or upwards; Draw3dRect depends on this.
    r.NormalizeRect();
    FillSolidRect(&r, colour);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (!rect || !brush) return;
    const CRect r(*rect);
    if (r.IsRectEmpty()) return;
    QPainter* p = Prepared(false);
    if (!p) return;
    // The frame is one pixel thick whatever pen is selected. The side bars begin below the top bar
    // and end above the bottom one.
    FillWithBrush(p, AfxToQRect(CRect(r.left, r.top, r.right, r.top + 1)), brush);
    FillWithBrush(p, AfxToQRect(CRect(r.left, r.bottom - 1, r.right, r.bottom)), brush);
    FillWithBrush(p, AfxToQRect(CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1)), brush);
    FillWithBrush(p, AfxToQRect(CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1)), brush);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (!rect) return;
    const CRect r(*rect);
    Draw3dRect(r.left, r.top, r.Width(), r.Height(), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // Top and left stop one pixel short, leaving the top right and bottom left corners to the
    // second colour. For x = 10 and cx = 20 the right edge starts at 30 with width -1, which is
    // column 29.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    if (!rect) return;
    const CRect r(*rect);
    if (r.IsRectEmpty()) return;
    QPainter* p = Prepared(false);
    if (!p) return;
    QVector<QPoint> dots;
    for (int x = r.left; x < r.right; x += 2) {
        dots << QPoint(x, r.top);
        if (r.Height() > 1) dots << QPoint(x, r.bottom - 1);
    }
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        dots << QPoint(r.left, y);
        if (r.Width() > 1) dots << QPoint(r.right - 1, y);
    }
    // On an image the dots are XORed, so a second identical call removes them. Elsewhere black
    // dots are drawn, and repeating the call does not erase them.
    const bool invert = m_device == Device::Image;
    if (invert) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(invert ? QColor(Qt::white) : QColor(Qt::black), 1));
    p->drawPoints(dots.constData(), static_cast<int>(dots.size()));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    CRect r(x, y, x + width, y + height);
    r.NormalizeRect();
    QPainter* p = Prepared(false);
    if (!p) return FALSE;
    const QRect q = AfxToQRect(r);
    switch (rop) {
    // With an empty brush this paints nothing, yet the call still returns TRUE.
    case PATCOPY: FillWithBrush(p, q, m_s.brush); break;
    case BLACKNESS: p->fillRect(q, Qt::black); break;
    case WHITENESS: p->fillRect(q, Qt::white); break;
    case DSTINVERT:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(q, Qt::white);
        break;
    case PATINVERT:
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        FillWithBrush(p, q, m_s.brush);
        break;
    default: return FALSE;
    }
    // The painter may be kept for later calls, so the raster mode is not left on it.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
}

// --- text

QFont CDC::CurrentQFont() const
{
    if (m_s.font && m_s.font->IsCreated()) return m_s.font->GetQFont();
    return QApplication::font();
}

QFontMetrics CDC::Metrics() const
{
    // Measuring against the target makes font sizes given in points follow that device's
    // resolution, which matters on printers.
    return m_target ? QFontMetrics(CurrentQFont(), m_target) : QFontMetrics(CurrentQFont());
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format) { return DrawText(text.GetString(), -1, rect, format); }

int CDC::DrawText(LPCSTR text, int count, RECT* rect, UINT format)
{
    if (!text || !rect) return 0;
    // count is in bytes of UTF-8, not characters; a negative count reads up to the terminating
    // zero.
    QString s = QString::fromUtf8(text, count < 0 ? -1 : count);
    const QFontMetrics fm = Metrics();
    const int flags = TextFlags(format);
    CRect r(*rect);
    // Shortening applies to single-line text only. DT_PATH_ELLIPSIS takes characters from the
    // middle and wins if both flags are given.
    if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) && (format & DT_SINGLELINE))
        s = fm.elidedText(s, (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight, std::max(0, r.Width()));
    const QRect layout(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    const QRect bound = fm.boundingRect(layout, flags, s);
    // Calculation only: right and bottom are rewritten from the measured size, and nothing is
    // painted.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + bound.width();
        rect->bottom = rect->top + bound.height();
        return bound.height();
    }
    QPainter* p = Prepared(false);
    // The height is returned even without a painter, so layout code works on a measuring DC.
    if (!p) return bound.height();
    // Comes before the background fill and the text, which would otherwise hide the pixels it
    // samples.
    ReportSurfaceText(s, (format & DT_NOCLIP) ? bound : bound.intersected(layout));
    if (m_s.bkMode == OPAQUE) p->fillRect((format & DT_NOCLIP) ? bound : bound.intersected(layout), Colour(m_s.bkColour));
    p->setFont(CurrentQFont());
    p->setPen(Colour(m_s.textColour));
    p->drawText(layout, flags, s);
    return bound.height();
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }

BOOL CDC::TextOut(int x, int y, LPCSTR text, int count)
{
    if (!text) return FALSE;
    const QString s = QString::fromUtf8(text, count);
    const QFontMetrics fm = Metrics();
    const int width = fm.horizontalAdvance(s);
    // The alignment values overlap in their bits, so TA_CENTER and TA_BASELINE serve as masks.
    // With a text width of 40 and x = 100, centring starts at 80 and right alignment at 60.
    const UINT horizontal = m_s.textAlign & TA_CENTER;
    const UINT vertical = m_s.textAlign & TA_BASELINE;
    const int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
    // Qt places text by its baseline. With ascent 12 and descent 3, y = 50 gives a baseline of 62
    // for top alignment and 47 for bottom alignment.
    const int baseline = vertical == TA_BASELINE ? y : vertical == TA_BOTTOM ? y - fm.descent() : y + fm.ascent();
    QPainter* p = Prepared(false);
    if (!p) return TRUE;
    ReportSurfaceText(s, QRect(left, baseline - fm.ascent(), width, fm.height()));
    if (m_s.bkMode == OPAQUE) p->fillRect(QRect(left, baseline - fm.ascent(), width, fm.height()), Colour(m_s.bkColour));
    p->setFont(CurrentQFont());
    p->setPen(Colour(m_s.textColour));
    p->drawText(QPoint(left, baseline), s);
    return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    const QFontMetrics fm = Metrics();
    // Null text has width 0 but still the height of a line.
    return CSize(text ? fm.horizontalAdvance(QString::fromUtf8(text, count)) : 0, fm.height());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const
{
    if (!tm) return FALSE;
    const QFont font = CurrentQFont();
    const QFontMetrics fm = Metrics();
    // A font sized in points reports no pixel size; the full height then stands in and the
    // internal leading becomes 0. With height 16 and pixel size 13 it is 3.
    const int em = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
    *tm = TEXTMETRIC{fm.height(), fm.ascent(), fm.descent(), std::max(0, fm.height() - em), std::max(0, fm.leading()),
                     fm.averageCharWidth(), fm.maxWidth(), font.weight()};
    return TRUE;
}

// --- clipping

namespace {
int RegionKind(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    // Without a clip of its own the DC starts from the whole device area.
    const QRegion base = m_s.clipped ? m_s.clip : QRegion(DeviceBounds());
    // An empty rectangle leaves an empty clip with clipped still set, so nothing is drawn until
    // the clip is replaced or restored.
    m_s.clip = r.IsRectEmpty() ? QRegion() : base.intersected(AfxToQRect(r));
    m_s.clipped = true;
    return RegionKind(m_s.clip);
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    const QRegion base = m_s.clipped ? m_s.clip : QRegion(DeviceBounds());
    m_s.clip = r.IsRectEmpty() ? base : base.subtracted(AfxToQRect(r));
    m_s.clipped = true;
    return RegionKind(m_s.clip);
}

int CDC::SelectClipRgn(CRgn* region)
{
    // Null removes the DC's own clip. A given region replaces the old clip rather than narrowing
    // it, and is copied.
    if (!region) {
        m_s.clipped = false;
        m_s.clip = QRegion();
        return RegionKind(QRegion(DeviceBounds()));
    }
    if (!region->IsCreated()) return ERROR;
    m_s.clip = region->GetRegion();
    m_s.clipped = true;
    return RegionKind(m_s.clip);
}

int CDC::GetClipBox(RECT* rect) const
{
    if (!rect) return ERROR;
    QRegion visible = m_s.clipped ? m_s.clip : QRegion(DeviceBounds());
    // Reports what can really be painted, so the clip of a borrowed painter counts too.
    if (m_hasOuterClip) visible &= m_outerClip;
    *rect = visible.isEmpty() ? CRect() : AfxFromQRect(visible.boundingRect());
    return RegionKind(visible);
}

BOOL CDC::PtVisible(int x, int y) const
{
    QRegion visible = m_s.clipped ? m_s.clip : QRegion(DeviceBounds());
    if (m_hasOuterClip) visible &= m_outerClip;
    return visible.contains(QPoint(x, y));
}

int CDC::SaveDC()
{
    if (m_device == Device::None) return 0;
    // Copies the pointers to the selected objects, not the objects, so these must live until the
    // matching RestoreDC. The result is the level, counted from 1.
    m_saved.push_back(m_s);
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int savedDC)
{
    const int levels = static_cast<int>(m_saved.size());
    // Negative values count back from the newest: with three levels saved, -1 means level 3 and -3
    // level 1. Restoring a level also discards those above it.
    const int level = savedDC < 0 ? levels + 1 + savedDC : savedDC;
    if (level < 1 || level > levels) return FALSE;
    // Copied out first because the resize below destroys the stored entry.
    const State restored = m_saved[static_cast<size_t>(level - 1)];
    m_saved.resize(static_cast<size_t>(level - 1));
    // A different bitmap means a different image, so the painter has to end first. If the saved
    // state held no bitmap, the present image stays attached.
    if (restored.bitmap != m_s.bitmap && m_device == Device::Image) {
        EndPainter();
        m_image = restored.bitmap ? &restored.bitmap->GetImage() : m_image;
    }
    m_s = restored;
    return TRUE;
}

// --- copies

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    // These operations need no source, so source may be null for them.
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATINVERT)
        return PatBlt(x, y, width, height, rop);
    return StretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

namespace {

// 8-bit surface to 8-bit surface: the indices are copied, as between two DIB sections of one palette.
bool CopyIndices(QImage& dst, const QImage& src, QRect d, QPoint s)
{
    // Clips against the source, then the destination, moving the other side along. Copying 10
    // columns from x = -2 to 0 leaves 8, read from column 0 and written from column 2. Without an
    // overlap no row is copied and the result is still true.
    QRect from(s, d.size());
    const QRect inSrc = from.intersected(src.rect());
    d.translate(inSrc.topLeft() - from.topLeft());
    d.setSize(inSrc.size());
    const QRect inDst = d.intersected(dst.rect());
    const QPoint shift = inDst.topLeft() - d.topLeft();
    for (int row = 0; row < inDst.height(); ++row)
        std::memcpy(dst.scanLine(inDst.top() + row) + inDst.left(),
                    src.constScanLine(inSrc.top() + shift.y() + row) + inSrc.left() + shift.x(),
                    static_cast<size_t>(inDst.width()));
    return true;
}

}  // namespace

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop)
{
    if (!source || source->m_device != Device::Image || !source->m_image || source->m_image->isNull()) return FALSE;
    const QImage& src = *source->m_image;
    if (m_device == Device::Image && m_image && m_image->format() == QImage::Format_Indexed8) {
        // Indices can only be copied one to one: stretching, mirroring, raster operations and
        // true-colour sources are refused on an indexed destination.
        if (src.format() != QImage::Format_Indexed8 || rop != SRCCOPY || width != srcWidth || height != srcHeight ||
            width <= 0 || height <= 0)
            return FALSE;
        return CopyIndices(*m_image, src, QRect(x, y, width, height), QPoint(xSrc, ySrc));
    }
    return DrawImagePart(src, QRect(x, y, width, height), QRect(xSrc, ySrc, srcWidth, srcHeight), rop);
}

BOOL CDC::DrawImagePart(const QImage& src, QRect dst, QRect from, DWORD rop)
{
    if (dst.width() == 0 || dst.height() == 0 || from.width() == 0 || from.height() == 0) return FALSE;
    QPainter* p = Prepared(false);
    if (!p) return FALSE;
    // A negative extent on one side only mirrors the picture.
    const bool mirrorX = (dst.width() < 0) != (from.width() < 0);
    const bool mirrorY = (dst.height() < 0) != (from.height() < 0);
    // Turns a negative extent into the same area with a positive one: x = 100 with width -40
    // becomes x = 60 with width 40. The mirror flags must be worked out before this, as the signs
    // are lost here.
    auto positive = [](const QRect& r) {
        const int x = r.width() < 0 ? r.x() + r.width() : r.x();
        const int y = r.height() < 0 ? r.y() + r.height() : r.y();
        return QRect(x, y, std::abs(r.width()), std::abs(r.height()));
    };
    dst = positive(dst);
    from = positive(from);
    // Only HALFTONE interpolates; the other stretch modes pick the nearest pixel.
    p->setRenderHint(QPainter::SmoothPixmapTransform, m_s.stretchMode == HALFTONE);
    p->setCompositionMode(BltMode(rop));
    if (mirrorX || mirrorY) {
        const QImage part = src.copy(from).mirrored(mirrorX, mirrorY);
        p->drawImage(dst, part);
    } else {
        p->drawImage(dst, src, from);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Prepared does not reset this hint, and an image's painter is kept between calls, so it is
    // switched off here.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    return TRUE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    QImage image = AfxImageFromDib(info, bits);
    if (image.isNull()) return 0;
    if (usage == DIB_PAL_COLORS && image.format() == QImage::Format_Indexed8) {
        // The table holds indices into the selected palette.
        if (!m_s.palette || !m_s.palette->IsCreated()) return 0;
        // With DIB_PAL_COLORS the header is followed by 16-bit palette indices instead of colours,
        // starting biSize bytes in. An index beyond the palette becomes black.
        const auto* indices = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize);
        QVector<QRgb> table = image.colorTable();
        const auto& entries = m_s.palette->Entries();
        for (int i = 0; i < table.size(); ++i) {
            const PALETTEENTRY e = indices[i] < entries.size() ? entries[indices[i]] : PALETTEENTRY{0, 0, 0, 0};
            table[i] = qRgb(e.peRed, e.peGreen, e.peBlue);
        }
        image.setColorTable(table);
    }
    // A positive biHeight means rows stored bottom up, with ySrc counted from the bottom. For a
    // height of 100, ySrc = 10 and srcHeight = 20 the part begins at row 70 of the image.
    const int top = info->bmiHeader.biHeight > 0 ? image.height() - ySrc - srcHeight : ySrc;
    if (!DrawImagePart(image, QRect(x, y, width, height), QRect(xSrc, top, srcWidth, srcHeight), rop)) return 0;
    // Success returns the number of source rows, failure 0.
    return std::abs(srcHeight);
}

// --- device caps

int CDC::GetDeviceCaps(int index) const
{
    if (m_device == Device::Printer) {
        auto* paged = static_cast<QPagedPaintDevice*>(m_target);
        // Printer pixel sizes are derived from the page layout at the horizontal resolution; the
        // offsets give the distance from the paper edge to the printable area.
        const int dpi = paged->logicalDpiX();
        const QPageLayout layout = paged->pageLayout();
        const QRect paint = layout.paintRectPixels(dpi);
        const QRect full = layout.fullRectPixels(dpi);
        switch (index) {
        case HORZRES: return paint.width();
        case VERTRES: return paint.height();
        case LOGPIXELSX: return dpi;
        case LOGPIXELSY: return paged->logicalDpiY();
        case HORZSIZE: return static_cast<int>(layout.paintRect(QPageLayout::Millimeter).width());
        case VERTSIZE: return static_cast<int>(layout.paintRect(QPageLayout::Millimeter).height());
        case PHYSICALWIDTH: return full.width();
        case PHYSICALHEIGHT: return full.height();
        case PHYSICALOFFSETX: return paint.left() - full.left();
        case PHYSICALOFFSETY: return paint.top() - full.top();
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        default: return 0;
        }
    }
    // Image DCs have no measuring window and so describe the primary screen. The fixed size below
    // serves only when there is no screen at all.
    CWnd* wnd = m_pMeasureWnd;
    QScreen* screen = nullptr;
    if (wnd && IsWindow(wnd) && wnd->GetWidget()) screen = wnd->GetWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
    const int depth = AfxGetScreenDepth(wnd);
    switch (index) {
    case HORZRES: return size.width();
    case VERTRES: return size.height();
    case LOGPIXELSX:
    case LOGPIXELSY: return AFX_FONT_DPI;
    // An inch is 254 tenths of a millimetre, hence the factor of 10 in the divisor. At 96 dots per
    // inch, 1920 pixels would give 508 mm.
    case HORZSIZE: return MulDiv(size.width(), 254, AFX_FONT_DPI * 10);
    case VERTSIZE: return MulDiv(size.height(), 254, AFX_FONT_DPI * 10);
    case BITSPIXEL: return depth;
    case PLANES: return 1;
    case NUMCOLORS: return depth <= 8 ? 20 : -1;
    case SIZEPALETTE: return depth <= 8 ? 256 : 0;
    case RASTERCAPS: return depth <= 8 ? RC_PALETTE : 0;
    default: return 0;
    }
}

// --- the DC kinds

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd)
{
    m_ps.hdc = this;
    m_ps.fErase = TRUE;
    QWidget* widget = wnd && IsWindow(wnd) ? wnd->GetWidget() : nullptr;
    // If no painter can be started, the DC falls back to measuring, so the caller's paint code
    // still runs but draws nothing.
    if (!widget || !BeginOn(widget, Device::Widget)) {
        SetMeasuring(wnd);
        return;
    }
    // The area being painted: the engine's system clip is in the coordinates of the top-level backing store.
    QPaintEngine* engine = GetPainter() ? GetPainter()->paintEngine() : nullptr;
    QRegion region = engine ? engine->systemClip() : QRegion();
    // For a widget at (30, 40) in its window, a clip starting at (30, 40) is moved to (0, 0).
    region.translate(-widget->mapTo(widget->window(), QPoint(0, 0)));
    region &= widget->rect();
    // An empty region is taken as a request to paint the whole widget.
    m_ps.rcPaint = region.isEmpty() ? AfxFromQRect(widget->rect()) : AfxFromQRect(region.boundingRect());
}

// Qt wants the painter on a widget ended before its paint event returns, so this object must not
// outlive the paint handler.
CPaintDC::~CPaintDC() { DeleteDC(); }

// Qt allows painting on a widget only during its paint event, so a client DC measures and answers
// queries but does not draw.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd) { SetMeasuring(wnd); }
