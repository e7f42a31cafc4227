#include "ColorEdit.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "Dc.h"
#include "IconStrip.h"
#include "OwnerDraw.h"
#include "PaletteMessages.h"
#include "SysColors.h"

BEGIN_MESSAGE_MAP(CColorEdit, CEdit)
    ON_WM_CTLCOLOR()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

namespace {

constexpr int kSwatchSide = 9;   // px, the square beside the value
constexpr int kSwatchGap = 3;    // px from the edit's right edge and from the text

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The square of a colour, framed in another so that it shows on any ground, even its own colour, at the right
// end of its edit (wherever the edit's layout puts it), the edit's text kept clear of it.
class ColourSwatch final : public QWidget {
public:
    explicit ColourSwatch(QLineEdit* edit) : QWidget(edit), m_edit(edit)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        edit->installEventFilter(this);
    }
    void SetColours(COLORREF fill, COLORREF frame)
    {
        m_fill = AfxToQColor(fill);
        m_frame = AfxToQColor(frame);
        update();
    }
    void Show(bool show)
    {
        setVisible(show);
        Place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::Resize) Place();
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_frame);
        p.fillRect(rect().adjusted(1, 1, -1, -1), m_fill);
    }

private:
    // The swatch's room is kept beside the text in every look, shown or not: an edit that asked for more room
    // only at night would lay its window out wider in a night look than in one switched into it.
    void Place()
    {
        const int side = std::min(kSwatchSide, std::max(m_edit->height() - 2 * kSwatchGap, 3));
        setGeometry(m_edit->width() - kSwatchGap - side, (m_edit->height() - side) / 2, side, side);
        m_edit->setTextMargins(0, 0, side + kSwatchGap, 0);
    }

    QLineEdit* m_edit;
    QColor m_fill, m_frame;
};

}  // namespace

BOOL CColorEdit::Attach(UINT id, CWnd* parent, int sysColour)
{
    m_nSysColour = sysColour;
    m_BackColour = GetSysColor(sysColour);
    m_TextColour = GetSysColor(COLOR_WINDOWTEXT);
    m_Brush.DeleteObject();
    m_Brush.CreateSolidBrush(m_BackColour);
    if (!SubclassDlgItem(id, parent)) return FALSE;
    AfxApplyControlColors(this);
    UpdateSwatch();
    return TRUE;
}

void CColorEdit::SetTextColour(COLORREF colour, BOOL repaint)
{
    m_TextColour = colour;
    if (repaint && GetWidget()) {
        AfxApplyControlColors(this);
        UpdateSwatch();
        Invalidate(TRUE);
    }
}

COLORREF CColorEdit::GetDrawnColour() const
{
    const COLORREF back = GetSysColor(m_nSysColour);
    if (!AfxSysColorsChanged() || AfxContrastRatio(Rgb(m_TextColour), Rgb(back)) >= AFX_GRAPH_MIN_CONTRAST)
        return m_TextColour;
    return AfxGraphColor(m_TextColour, back);
}

BOOL CColorEdit::IsSwatchShown() const { return m_pSwatch && !m_pSwatch->isHidden(); }

void CColorEdit::UpdateSwatch()
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit) return;
    const COLORREF drawn = GetDrawnColour();
    const bool show = drawn != m_TextColour;
    if (!m_pSwatch) m_pSwatch = new ColourSwatch(edit);
    auto* swatch = static_cast<ColourSwatch*>(m_pSwatch);
    swatch->SetColours(m_TextColour, drawn);
    swatch->Show(show);
}

void CColorEdit::OnSysColorChange() { UpdateSwatch(); }

CBrush* CColorEdit::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    (void)control;
    (void)kind;
    const COLORREF back = GetSysColor(m_nSysColour);
    if (back != m_BackColour || !m_Brush.IsCreated()) {
        m_BackColour = back;
        m_Brush.DeleteObject();
        m_Brush.CreateSolidBrush(back);
    }
    dc->SetTextColor(GetDrawnColour());
    dc->SetBkColor(m_BackColour);
    return &m_Brush;
}
