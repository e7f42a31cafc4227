/*
 * Draws a dotted frame around a button while it has the focus. The frame reaches past the button's
 * edges, so it is a separate widget in the button's parent, created on first use and kept for
 * later. Both focus handlers run the default handling and then call FocusStateChanged, which works
 * as a toggle on the frame's visibility.
 */
#include "FocusButton.h"

#include <QPainter>
#include <QWidget>

#include "Dialog.h"
#include "Registry.h"
#include "SystemMetrics.h"

namespace {

constexpr COLORREF kDarkBackground = 0x333333, kDarkText = 0x33DC33;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The dotted frame: alternate pixels in the text and background colours, one pixel wide, over nothing
// else (the widget is transparent inside and lets the mouse through).
class FocusFrame : public QWidget {
public:
    FocusFrame(QWidget* parent, QColor text, QColor background) : QWidget(parent), m_text(text), m_back(background)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width(), h = height();
        // The parity of x + y picks the colour, so the dots go on alternating round the corners:
        // (0,0) has the text colour, (1,0) and (0,1) the background.
        auto dot = [&](int x, int y) { p.setPen((x + y) % 2 == 0 ? m_text : m_back); p.drawPoint(x, y); };
        for (int x = 0; x < w; ++x) {
            dot(x, 0);
            dot(x, h - 1);
        }
        for (int y = 1; y < h - 1; ++y) {
            dot(0, y);
            dot(w - 1, y);
        }
    }

private:
    QColor m_text, m_back;
};

}  // namespace

BEGIN_MESSAGE_MAP(CFocusButton, CButton)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CFocusButton::CFocusButton()
{
    CRegistry::Read("General", "ColorScheme", 0, &m_nColorScheme, 0);
    const bool dark = m_nColorScheme == 1;
    m_crBackground = dark ? kDarkBackground : GetSysColor(COLOR_WINDOW);
    m_crText = dark ? kDarkText : GetSysColor(COLOR_WINDOWTEXT);
}

CFocusButton::~CFocusButton()
{
    delete m_pFrame.data();  // null when the dialog's widgets went first
}

// Widens the button by three tenths of a size taken from the base units, in whole pixels. Units of
// 8 and 16 give sizes of 8 and 8, so dx and dy are 24 / 10 = 2, and a client area of 75 by 23
// becomes 79 by 27.
CRect CFocusButton::FocusFrameRect(const CRect& client, LONG baseUnits)
{
    const int bx = LOWORD(static_cast<DWORD>(baseUnits)), by = HIWORD(static_cast<DWORD>(baseUnits));
    const int sizeX = 4 * bx / 4, sizeY = 4 * by / 8;
    const int dx = 3 * sizeX / 10, dy = 3 * sizeY / 10;
    CRect r = client;
    r.InflateRect(dx, dy);
    return r;
}

BOOL CFocusButton::IsFocusFrameShown() const { return m_pFrame && m_pFrame->isVisible(); }

void CFocusButton::FocusStateChanged(CWnd* window)
{
    QWidget* target = window ? window->GetWidget() : nullptr;
    if (!target || !target->parentWidget()) return;
    if (IsFocusFrameShown()) {
        m_pFrame->hide();  // the parent repaints what lay under it
        return;
    }
    QWidget* parent = target->parentWidget();
    // A frame left in a former parent would be placed in the wrong coordinates, so it is replaced.
    if (!m_pFrame || m_pFrame->parentWidget() != parent) {
        delete m_pFrame.data();
        m_pFrame = new FocusFrame(parent, ToQColor(m_crText), ToQColor(m_crBackground));
    }
    CRect client;
    window->GetClientRect(&client);
    const CRect r = FocusFrameRect(client, GetDialogBaseUnits());
    // The rectangle is relative to the button, but the frame is placed in the parent, so the
    // button's origin is added.
    const QPoint origin = target->mapTo(parent, QPoint(0, 0));
    m_pFrame->setGeometry(origin.x() + r.left, origin.y() + r.top, r.Width(), r.Height());
    m_pFrame->show();
    m_pFrame->raise();
}

void CFocusButton::OnSetFocus(CWnd*)
{
    Default();
    FocusStateChanged(this);
}

void CFocusButton::OnKillFocus(CWnd*)
{
    Default();
    FocusStateChanged(this);
}
