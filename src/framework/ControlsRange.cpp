// Controls with a range: sliders, scroll bars, spin buttons and progress bars.
#include "Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>
#include <algorithm>
#include <cstring>

#include "ControlsInternal.h"
#include "Cp932.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "UpDownWidget.h"
#include "WndInternal.h"

// Gives the range controls their Windows-style interface on top of Qt widgets. Methods that touch
// the widget look it up and cast it at each call; without a widget of the right type, setters
// change nothing and getters return a default. Slider and progress values live in the Qt widget
// itself, and spin button calls are forwarded to CUpDownWidget. A scroll bar also needs its
// Windows maximum and page, which Qt's position range cannot express, so RangeOf and ApplyRange
// read and write them as properties on the widget.
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

using namespace fw::ctl;

// --- CSliderCtrl

QSlider* CSliderCtrl::Slider() const { return qobject_cast<QSlider*>(GetWidget()); }

// Qt raises a maximum below the minimum to the minimum, and moves the current value into the new
// range. The redraw flag is unused because Qt schedules its own repaint.
void CSliderCtrl::SetRange(int minimum, int maximum, BOOL)
{
    if (QSlider* s = Slider()) s->setRange(minimum, maximum);
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const
{
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    QSlider* s = Slider();
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    QSlider* s = Slider();
    return s ? s->maximum() : 0;
}

// The other bound is read back from the widget, so the order of two calls matters: on 0..100,
// SetRangeMin(150) yields 150..150, and a later SetRangeMax(200) yields 150..200.
void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) { SetRange(minimum, GetRangeMax(), redraw); }
void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) { SetRange(GetRangeMin(), maximum, redraw); }

int CSliderCtrl::GetPos() const
{
    // While the user drags, the thumb's place is the position, as on Windows.
    QSlider* s = Slider();
    return s ? s->sliderPosition() : 0;
}

// setValue clamps to the current range, so set the range first.
void CSliderCtrl::SetPos(int pos)
{
    FW_UI_ONLY("CSliderCtrl::SetPos");
    if (QSlider* s = Slider()) s->setValue(pos);
}

void CSliderCtrl::SetTicFreq(int frequency)
{
    QSlider* s = Slider();
    if (!s) return;
    s->setTickInterval(std::max(frequency, 0));
    // Ticks become visible with the first positive frequency; a tick side already chosen is kept.
    if (s->tickPosition() == QSlider::NoTicks && frequency > 0) s->setTickPosition(QSlider::TicksBelow);
}

int CSliderCtrl::GetNumTics() const
{
    QSlider* s = Slider();
    // Without visible ticks the answer is 2, one for each end of the range.
    if (!s || s->tickPosition() == QSlider::NoTicks) return 2;
    // An interval of 0 falls back to the page step, held to at least 1 so that the division below
    // cannot be by zero. For 0..100 with interval 10 the result is 100 / 10 + 1 = 11.
    const int interval = s->tickInterval() > 0 ? s->tickInterval() : std::max(s->pageStep(), 1);
    return (s->maximum() - s->minimum()) / interval + 1;
}

void CSliderCtrl::ClearTics(BOOL)
{
    if (QSlider* s = Slider()) s->setTickInterval(0);
}

int CSliderCtrl::SetLineSize(int size)
{
    QSlider* s = Slider();
    if (!s) return 0;
    // Read before the new step is stored, since the caller gets the old one back.
    const int previous = s->singleStep();
    s->setSingleStep(size);
    return previous;
}

int CSliderCtrl::GetLineSize() const
{
    QSlider* s = Slider();
    return s ? s->singleStep() : 0;
}

int CSliderCtrl::SetPageSize(int size)
{
    QSlider* s = Slider();
    if (!s) return 0;
    const int previous = s->pageStep();
    s->setPageStep(size);
    return previous;
}

int CSliderCtrl::GetPageSize() const
{
    QSlider* s = Slider();
    return s ? s->pageStep() : 0;
}

namespace {

// Describes the slider's present state to the style, because QSlider's own initStyleOption is
// protected. The thumb and channel rectangles both depend on it, so a field left at its default
// would shift them away from what is painted.
QStyleOptionSlider SliderOption(const QSlider* s)
{
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.tickPosition = static_cast<QSlider::TickPosition>(s->tickPosition());
    opt.tickInterval = s->tickInterval();
    // Must run while opt.direction still holds the widget's layout direction from initFrom. A
    // horizontal right-to-left slider without inverted appearance gives false != true, so it is
    // upside down, with its minimum on the right.
    opt.upsideDown = s->orientation() == Qt::Horizontal ? (s->invertedAppearance() != (opt.direction == Qt::RightToLeft))
                                                        : !s->invertedAppearance();
    // The mirroring is already contained in upsideDown; leaving right-to-left here could apply it
    // twice.
    opt.direction = Qt::LeftToRight;
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return opt;
}

}  // namespace

// The rectangle is in the slider's own coordinates. Without a slider, *rect is left as it was.
void CSliderCtrl::GetThumbRect(LPRECT rect) const
{
    QSlider* s = Slider();
    if (!s || !rect) return;
    const QStyleOptionSlider opt = SliderOption(s);
    *rect = AfxFromQRect(s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s));
}

void CSliderCtrl::GetChannelRect(LPRECT rect) const
{
    QSlider* s = Slider();
    if (!s || !rect) return;
    const QStyleOptionSlider opt = SliderOption(s);
    *rect = AfxFromQRect(s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, s));
}

// --- CScrollBar: the Windows range (inclusive nMax, page) is kept beside Qt's position range.

namespace {

// The defaults are also what GetScrollRange reports when there is no widget.
struct BarRange {
    int nMin = 0, nMax = 100;
    UINT nPage = 0;
};

BarRange RangeOf(const QScrollBar* b)
{
    BarRange r;
    r.nMin = b->minimum();
    // Until ApplyRange has stored the property, Qt's maximum is the only one known. Afterwards it
    // must not be used: with 0..100 and page 10 Qt holds 91, and taking that as nMax would shrink
    // the range again on each update.
    const QVariant max = b->property("fwMax");
    r.nMax = max.isValid() ? max.toInt() : b->maximum();
    r.nPage = b->property("fwPage").toUInt();
    return r;
}

// Highest position the thumb can reach. With 0..100 and page 10 it is 100 - 10 + 1 = 91, so the
// last page shows 91..100; with page 0 it is 100. A page larger than the range gives nMin.
int MaxPos(const BarRange& r)
{
    return r.nPage ? std::max(r.nMin, r.nMax - static_cast<int>(r.nPage) + 1) : std::max(r.nMin, r.nMax);
}

void ApplyRange(QScrollBar* b, const BarRange& r)
{
    b->setProperty("fwMax", r.nMax);
    b->setProperty("fwPage", r.nPage);
    // Changing the range can move the value; the blocker keeps that from being signalled as if the
    // user had scrolled. It lasts to the end of the function.
    const QSignalBlocker block(b);
    b->setRange(r.nMin, MaxPos(r));
    // A page of 0 keeps the former page step, so clicks in the channel still move the bar.
    if (r.nPage) b->setPageStep(static_cast<int>(r.nPage));
}

}  // namespace

QScrollBar* CScrollBar::Bar() const { return qobject_cast<QScrollBar*>(GetWidget()); }

void CScrollBar::EndPress()
{
    QScrollBar* b = Bar();
    if (!b) return;
    // The scroll bar forgets its pressed part and stops its repeat on a release of the button.
    const QPointF outside(-1.0, -1.0);
    // Left is the button released and none remains held, which makes this a completed release. The
    // point lies outside the widget, so it hits no part of the bar.
    QMouseEvent release(QEvent::MouseButtonRelease, outside, b->mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(b, &release);
}

void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL)
{
    QScrollBar* b = Bar();
    if (!b) return;
    BarRange r = RangeOf(b);
    r.nMin = minimum;
    r.nMax = maximum;
    ApplyRange(b, r);
}

void CScrollBar::GetScrollRange(LPINT minimum, LPINT maximum) const
{
    QScrollBar* b = Bar();
    const BarRange r = b ? RangeOf(b) : BarRange{};
    if (minimum) *minimum = r.nMin;
    if (maximum) *maximum = r.nMax;
}

int CScrollBar::SetScrollPos(int pos, BOOL)
{
    FW_UI_ONLY("CScrollBar::SetScrollPos");
    QScrollBar* b = Bar();
    if (!b) return 0;
    const int previous = b->value();
    b->setValue(pos);  // Qt clamps to the range, as Windows does
    return previous;
}

int CScrollBar::GetScrollPos() const
{
    QScrollBar* b = Bar();
    return b ? b->value() : 0;
}

// Only the parts named in fMask change; the rest keeps the values read by RangeOf.
BOOL CScrollBar::SetScrollInfo(LPCSCROLLINFO info, BOOL)
{
    QScrollBar* b = Bar();
    if (!b || !info) return FALSE;
    BarRange r = RangeOf(b);
    if (info->fMask & SIF_RANGE) {
        r.nMin = info->nMin;
        r.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) r.nPage = info->nPage;
    ApplyRange(b, r);
    // Comes after ApplyRange because setValue clamps to the range in force. It is also outside the
    // signal blocker, so a changed position is signalled.
    if (info->fMask & SIF_POS) b->setValue(info->nPos);
    if (info->fMask & SIF_DISABLENOSCROLL) {
        // For 0..9, page 10 shows everything (10 <= 9 fails) and the bar is disabled, while page 9
        // leaves one step. The wide type keeps the subtraction from overflowing.
        const bool scrolls = r.nMax > r.nMin && (r.nPage == 0 || static_cast<long long>(r.nPage) <= static_cast<long long>(r.nMax) - r.nMin);
        b->setEnabled(scrolls);
    }
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    QScrollBar* b = Bar();
    if (!b || !info) return FALSE;
    const BarRange r = RangeOf(b);
    // The mask argument decides what is filled in; whatever the caller had in fMask is
    // overwritten.
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = r.nMin;
        info->nMax = r.nMax;
    }
    if (mask & SIF_PAGE) info->nPage = r.nPage;
    if (mask & SIF_POS) info->nPos = b->value();
    if (mask & SIF_TRACKPOS) info->nTrackPos = b->sliderPosition();
    return TRUE;
}

int CScrollBar::GetScrollLimit() const
{
    QScrollBar* b = Bar();
    return b ? MaxPos(RangeOf(b)) : 0;
}

BOOL CScrollBar::EnableScrollBar(UINT arrows)
{
    QScrollBar* b = Bar();
    if (!b) return FALSE;
    // Qt enables or disables the bar as a whole, so any value other than ESB_DISABLE_BOTH enables
    // all of it.
    b->setEnabled(arrows != ESB_DISABLE_BOTH);
    return TRUE;
}

void CScrollBar::ShowScrollBar(BOOL show)
{
    if (QScrollBar* b = Bar()) b->setVisible(show != FALSE);
}

// --- CSpinButtonCtrl

CUpDownWidget* CSpinButtonCtrl::UpDown() const { return dynamic_cast<CUpDownWidget*>(GetWidget()); }

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    if (CUpDownWidget* u = UpDown()) u->SetRange32(lower, upper);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    lower = upper = 0;
    if (CUpDownWidget* u = UpDown()) u->GetRange32(lower, upper);
}

DWORD CSpinButtonCtrl::GetRange() const
{
    int lower = 0, upper = 0;
    GetRange32(lower, upper);
    // Upper bound in the low word, lower in the high word: -1..10 packs as 0xFFFF000A. Bounds
    // beyond 16 bits are cut, so GetRange32 is the one to use for them.
    return MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower));
}

int CSpinButtonCtrl::SetPos(int pos)
{
    CUpDownWidget* u = UpDown();
    return u ? u->SetPos(pos) : 0;
}

int CSpinButtonCtrl::GetPos() const
{
    CUpDownWidget* u = UpDown();
    if (!u) return 0;
    bool error = false;
    const int pos = u->GetPos(&error);
    // Low word is the position, high word the error flag: 5 with an error returns 0x00010005. A
    // position of -1 comes back as 65535; GetPos32 keeps the sign.
    return static_cast<int>(MAKELONG(static_cast<WORD>(pos), error ? 1 : 0));
}

int CSpinButtonCtrl::GetPos32(LPBOOL error) const
{
    CUpDownWidget* u = UpDown();
    bool e = false;
    const int pos = u ? u->GetPos(&e) : 0;
    if (error) *error = e ? TRUE : FALSE;
    return pos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    CUpDownWidget* u = UpDown();
    if (!u) return nullptr;
    // Fetched before SetBuddy replaces it.
    CWnd* previous = CWnd::FromWidget(u->Buddy());
    u->SetBuddy(buddy ? buddy->GetWidget() : nullptr);
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    CUpDownWidget* u = UpDown();
    return u ? CWnd::FromWidget(u->Buddy()) : nullptr;
}

// --- CProgressCtrl

QProgressBar* CProgressCtrl::Bar() const { return qobject_cast<QProgressBar*>(GetWidget()); }

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (QProgressBar* b = Bar()) b->setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    QProgressBar* b = Bar();
    lower = b ? b->minimum() : 0;
    upper = b ? b->maximum() : 0;
}

int CProgressCtrl::SetPos(int pos)
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    // After a reset QProgressBar holds a value below its minimum; callers see the minimum instead.
    const int previous = std::max(b->value(), b->minimum());
    // QProgressBar ignores a value outside its range, so without the clamp SetPos(150) on 0..100
    // would leave the bar where it was instead of filling it.
    b->setValue(std::clamp(pos, b->minimum(), b->maximum()));
    return previous;
}

int CProgressCtrl::GetPos() const
{
    QProgressBar* b = Bar();
    return b ? std::max(b->value(), b->minimum()) : 0;
}

int CProgressCtrl::OffsetPos(int offset) { return SetPos(GetPos() + offset); }

// The step is kept in the object, not in the widget, so it can be set before a widget exists.
int CProgressCtrl::SetStep(int step)
{
    const int previous = m_step;
    m_step = step;
    return previous;
}

int CProgressCtrl::StepIt()
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    const int previous = GetPos();
    int next = previous + m_step;
    // Passing the end restarts at the minimum and drops the excess: on 0..100 with step 10, 95
    // goes to 0, not 5. Landing exactly on 100 stays there until the next step.
    if (next > b->maximum()) next = b->minimum();
    b->setValue(next);
    return previous;
}

COLORREF CProgressCtrl::SetBarColor(COLORREF color)
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    QPalette p = b->palette();
    // The palette is a copy, so the old colour is read from it first and the change takes effect
    // only through setPalette.
    const COLORREF previous = AfxFromQColor(p.color(QPalette::Highlight));
    p.setColor(QPalette::Highlight, AfxToQColor(color));
    b->setPalette(p);
    return previous;
}

COLORREF CProgressCtrl::SetBkColor(COLORREF color)
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    QPalette p = b->palette();
    const COLORREF previous = AfxFromQColor(p.color(QPalette::Base));
    p.setColor(QPalette::Base, AfxToQColor(color));
    // Both roles are set because styles differ in which one they paint the background with; the
    // returned colour is the old Base.
    p.setColor(QPalette::Window, AfxToQColor(color));
    b->setPalette(p);
    return previous;
}
