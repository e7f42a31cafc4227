// Buttons and statics.
#include "Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>
#include <algorithm>
#include <cstring>

#include "ControlsInternal.h"
#include "Cp932.h"
#include "FwCheck.h"
#include "IconStrip.h"
#include "GdiObject.h"
#include "UiInbox.h"
#include "UpDownWidget.h"
#include "WndInternal.h"

// Wraps Qt buttons, check boxes, group boxes and labels behind Windows-style calls. Check, pressed
// and style state lives in the Qt widget and is read back from it on demand, while the picture
// handles are kept in the wrapper. Messages reaching DefWindowProc are turned into calls to the
// same methods, so sending BM_SETCHECK and calling SetCheck have one effect. A push button's
// picture is painted by an event filter that SetBitmap attaches to the widget.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)

using namespace fw::ctl;

// --- CButton

QAbstractButton* CButton::Button() const { return qobject_cast<QAbstractButton*>(GetWidget()); }

// The check box goes first because it alone has a third state. A QGroupBox is no QAbstractButton,
// so Button() would give null for it and it needs its own cast. Anything not checkable reads as
// BST_UNCHECKED.
int CButton::GetCheck() const
{
    if (auto* cb = qobject_cast<QCheckBox*>(GetWidget())) {
        switch (cb->checkState()) {
        case Qt::Checked: return BST_CHECKED;
        case Qt::PartiallyChecked: return BST_INDETERMINATE;
        default: return BST_UNCHECKED;
        }
    }
    if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) return g->isCheckable() && g->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    QAbstractButton* b = Button();
    return b && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    FW_UI_ONLY("CButton::SetCheck");
    if (auto* cb = qobject_cast<QCheckBox*>(GetWidget())) {
        // The box stays tristate afterwards, so GetButtonStyle reports BS_AUTO3STATE from then on.
        if (check == BST_INDETERMINATE) cb->setTristate(true);
        cb->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) {
        if (g->isCheckable()) g->setChecked(check == BST_CHECKED);
        return;
    }
    QAbstractButton* b = Button();
    if (!b || !b->isCheckable()) return;
    // Only clearing a button that is checked goes past this point. BST_INDETERMINATE counts as
    // clearing here, since these buttons have two states.
    if (check == BST_CHECKED || b->isChecked() == false) {
        b->setChecked(check == BST_CHECKED);
        return;
    }
    // Windows lets a program clear a radio button; Qt keeps one of an exclusive set checked.
    QButtonGroup* group = b->group();
    // Exclusivity can come from a button group or from autoExclusive among siblings, and either
    // makes Qt ignore setChecked(false). Both are lifted for the one call and then put back as
    // they were, which leaves the set with nothing checked.
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = b->autoExclusive();
    if (groupExclusive) group->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
}

// The check value takes the low two bits, so the flags can be added to it: a checked button that
// is held down and has the focus gives 1 | 4 | 8 = 13.
UINT CButton::GetState() const
{
    UINT state = static_cast<UINT>(GetCheck());
    if (QAbstractButton* b = Button(); b && b->isDown()) state |= BST_PUSHED;
    if (QWidget* w = GetWidget(); w && w->hasFocus()) state |= BST_FOCUS;
    return state;
}

void CButton::SetState(BOOL pushed)
{
    if (QAbstractButton* b = Button()) b->setDown(pushed != FALSE);
}

UINT CButton::GetButtonStyle() const
{
    QWidget* w = GetWidget();
    if (!w) return 0;
    // Tested before the widget classes, because the property can be set on any of them and would
    // otherwise be hidden by the class.
    if (w->property("ownerDraw").toBool()) return BS_OWNERDRAW;
    if (qobject_cast<QGroupBox*>(w)) return BS_GROUPBOX;
    if (qobject_cast<QRadioButton*>(w)) return BS_AUTORADIOBUTTON;
    if (auto* cb = qobject_cast<QCheckBox*>(w)) return cb->isTristate() ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    if (auto* pb = qobject_cast<QPushButton*>(w)) return pb->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    return BS_PUSHBUTTON;
}

// Only the owner-draw property and a push button's default flag can change; the widget's class
// stays. Any type other than BS_OWNERDRAW turns owner drawing off.
void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    QWidget* w = GetWidget();
    if (!w) return;
    const UINT type = style & BS_TYPEMASK;
    w->setProperty("ownerDraw", type == BS_OWNERDRAW);
    if (auto* pb = qobject_cast<QPushButton*>(w)) {
        if (type == BS_DEFPUSHBUTTON) pb->setDefault(true);
        if (type == BS_PUSHBUTTON) pb->setDefault(false);
    }
    if (redraw) w->update();
}

namespace {

// Paints a push button's face with a picture in place of its text (the text stays the window text).
class BitmapFacePainter : public QObject {
public:
    // The button is the parent, so the painter dies with it at the latest. The image is converted
    // here, so later changes to the bitmap show only after another SetBitmap.
    BitmapFacePainter(QAbstractButton* button, const QImage& image) : QObject(button), m_button(button)
    {
        m_icon.addPixmap(QPixmap::fromImage(image));
        m_size = image.size();
    }

protected:
    // Returning true for a paint event keeps the button's own painting, and with it the text, from
    // running. Other events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::Paint) return false;
        QStylePainter painter(m_button);
        QStyleOptionButton option;
        option.initFrom(m_button);
        if (auto* pb = qobject_cast<QPushButton*>(m_button)) {
            if (pb->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
            if (pb->isFlat()) option.features |= QStyleOptionButton::Flat;
        }
        if (m_button->isDown()) option.state |= QStyle::State_Sunken;
        else if (m_button->isCheckable() && m_button->isChecked()) option.state |= QStyle::State_On;
        else option.state |= QStyle::State_Raised;
        // On a dark face the picture's dark strokes are lifted so that it reads there.
        const QColor face = m_button->palette().color(QPalette::Active, QPalette::Button);
        // m_face starts as an invalid colour, so the first paint always fills m_shown; later
        // paints redo it only when the face colour changes. A face of (60, 60, 60) has grey 60,
        // below 100, and gets the adapted picture; (240, 240, 240) gets the original.
        if (face != m_face) {
            m_face = face;
            m_shown = qGray(face.rgb()) < 100 ? AfxIconOnDarkGround(m_icon, m_size, face) : m_icon;
        }
        option.icon = m_shown;
        // Limits the picture to the button: 48x48 on a 40x24 button is given at most 40x24.
        option.iconSize = m_size.boundedTo(m_button->size());
        painter.drawControl(QStyle::CE_PushButton, option);
        return true;
    }

private:
    QAbstractButton* m_button;
    QIcon m_icon;
    QIcon m_shown;  // as drawn on the face m_face
    QColor m_face;
    QSize m_size;
};

constexpr const char* kBitmapFaceProperty = "fwBitmapFace";

}  // namespace

HBITMAP CButton::SetBitmap(HBITMAP bitmap)
{
    FW_UI_ONLY("CButton::SetBitmap");
    HBITMAP previous = m_bitmap;
    m_bitmap = bitmap;
    QAbstractButton* b = Button();
    if (!b) return previous;
    // The old painter must go first, or two filters would compete for the same paint event. The
    // property is cleared because it would still hold the deleted object's address.
    if (auto* old = b->property(kBitmapFaceProperty).value<QObject*>()) {
        b->removeEventFilter(old);
        delete old;
        b->setProperty(kBitmapFaceProperty, QVariant());
    }
    const auto* picture = reinterpret_cast<const CBitmap*>(bitmap);
    // With a null handle, an empty image or another kind of button no filter is installed, and the
    // widget paints itself as usual.
    if (picture && !picture->GetImage().isNull() && qobject_cast<QPushButton*>(b)) {
        auto* face = new BitmapFacePainter(b, picture->GetImage());
        b->installEventFilter(face);
        b->setProperty(kBitmapFaceProperty, QVariant::fromValue<QObject*>(face));
    }
    b->update();
    return previous;
}

HICON CButton::SetIcon(HICON icon)
{
    HICON previous = m_icon;
    m_icon = icon;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}

void CButton::Click()
{
    FW_UI_ONLY("CButton::Click");
    if (QAbstractButton* b = Button()) b->click();
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_GETCHECK:
        return GetCheck();
    case BM_SETCHECK:
        SetCheck(static_cast<int>(wParam));
        return 0;
    case BM_GETSTATE:
        return static_cast<LRESULT>(GetState());
    case BM_SETSTATE:
        SetState(static_cast<BOOL>(wParam));
        return 0;
    case BM_CLICK:
        Click();
        return 0;
    case BM_SETIMAGE:
        // Any image type other than IMAGE_ICON is taken as a bitmap.
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(SetIcon(reinterpret_cast<HICON>(lParam)))
                                    : reinterpret_cast<LRESULT>(SetBitmap(reinterpret_cast<HBITMAP>(lParam)));
    case WM_LBUTTONDOWN:
        // A program presses the button by sending the mouse messages.
        if (!fw::InTranslatedEvent()) SetState(TRUE);
        return 0;
    case WM_LBUTTONUP:
        // Clicks only if the button is down, so a sent WM_LBUTTONDOWN and WM_LBUTTONUP make one
        // click and a lone WM_LBUTTONUP makes none.
        if (!fw::InTranslatedEvent()) {
            QAbstractButton* b = Button();
            if (b && b->isDown()) {
                b->setDown(false);
                b->click();
            }
        }
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- CStatic

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    // The handle is stored even without a widget. The replaced one is returned, not deleted, so it
    // stays the caller's to dispose of.
    HBITMAP previous = m_bitmap;
    m_bitmap = bitmap;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}

HICON CStatic::SetIcon(HICON icon)
{
    HICON previous = m_icon;
    m_icon = icon;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}
