/*
 * Wraps a QDockWidget as a control bar that handles its own close box and sizes. Create builds the
 * dock, attaches it to the frame, and only then makes the bar's window and puts it in the dock;
 * LoadState can afterwards replace the default sizes with stored ones. One size each is kept for
 * horizontal docking, vertical docking and floating, and the dock's present state picks the one
 * RememberSize updates and ApplySize uses. CloseBoxFilter turns the dock's close event into a call
 * of OnCloseBox.
 */
#include "SizingControlBar.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMainWindow>

#include "MDIFrame.h"
#include "Profile.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CSizingControlBar, CControlBar)
IMPLEMENT_DYNAMIC(CSizingControlBarG, CSizingControlBar)

namespace {

// The dock's close box goes to the bar instead of closing the dock.
class CloseBoxFilter final : public QObject {
public:
    CloseBoxFilter(CSizingControlBar* bar, QObject* parent) : QObject(parent), m_bar(bar) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Once the bar's window is gone the event passes through, so the dock closes in Qt's usual
        // way and OnCloseBox is not called.
        if (e->type() != QEvent::Close || !::IsWindow(m_bar)) return false;
        e->ignore();
        m_bar->OnCloseBox();
        return true;
    }

private:
    CSizingControlBar* m_bar;
};

// The profile section for one bar: "Main" with id 120 gives "Main-SCBar-120", and a null profile
// gives "-SCBar-120". Changing the format would orphan sizes already stored.
CString Section(LPCSTR profile, UINT id)
{
    CString s;
    s.Format("%s-SCBar-%d", profile ? profile : "", static_cast<int>(id));
    return s;
}

}  // namespace

CSizingControlBar::CSizingControlBar() = default;
CSizingControlBar::~CSizingControlBar() = default;

QDockWidget* CSizingControlBar::GetDockWidget() const { return qobject_cast<QDockWidget*>(GetBarWidget()); }

BOOL CSizingControlBar::Create(LPCSTR title, CWnd* parentFrame, CSize defaultSize, BOOL, UINT id, DWORD style)
{
    FW_UI_ONLY("CSizingControlBar::Create");
    if (m_hWnd) return FALSE;
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(parentFrame);
    QMainWindow* host = frame ? frame->GetBarHost() : nullptr;
    if (!host) return FALSE;
    m_szHorz = m_szVert = m_szFloat = defaultSize;
    auto* dock = new QDockWidget(QString::fromUtf8(title ? title : ""), host);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    // The dock is the filter's parent, so deleting the dock, as the failure path below does, frees
    // the filter too.
    dock->installEventFilter(new CloseBoxFilter(this, dock));
    // The bar's window exists before it is handed to the dock, so the derived OnCreate already sees the
    // bar's frame and dock.
    if (!AttachToFrame(frame, dock, nullptr, id, style) ||
        !CWnd::CreateEx(0, nullptr, title, WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), defaultSize), frame, id)) {
        if (frame) frame->RemoveControlBar(this);
        delete dock;
        return FALSE;
    }
    dock->setWidget(GetWidget());
    // Left wins over bottom and bottom over top; top counts only when the right bit is not set as
    // well, and a style with no side docks right.
    Qt::DockWidgetArea area = Qt::RightDockWidgetArea;
    if (style & CBRS_ALIGN_LEFT) area = Qt::LeftDockWidgetArea;
    else if (style & CBRS_ALIGN_BOTTOM) area = Qt::BottomDockWidgetArea;
    else if ((style & CBRS_ALIGN_TOP) && !(style & CBRS_ALIGN_RIGHT)) area = Qt::TopDockWidgetArea;
    host->addDockWidget(area, dock);
    dock->setVisible((style & WS_VISIBLE) != 0);
    ApplySize();
    return TRUE;
}

BOOL CSizingControlBar::IsHorzDocked() const
{
    QDockWidget* dock = GetDockWidget();
    auto* host = m_pDockSite ? m_pDockSite->GetBarHost() : nullptr;
    if (!dock || !host || dock->isFloating()) return FALSE;
    const Qt::DockWidgetArea a = host->dockWidgetArea(dock);
    return a == Qt::TopDockWidgetArea || a == Qt::BottomDockWidgetArea;
}

// Also TRUE for a dock that is not floating but lies in no dock area yet, since this only rules
// out floating and horizontal docking.
BOOL CSizingControlBar::IsVertDocked() const
{
    QDockWidget* dock = GetDockWidget();
    return dock && !dock->isFloating() && !IsHorzDocked();
}

void CSizingControlBar::RememberSize()
{
    QDockWidget* dock = GetDockWidget();
    // An empty size says nothing about what the user chose, so the last one is kept.
    if (!dock || dock->size().isEmpty()) return;
    const CSize size(dock->width(), dock->height());
    if (dock->isFloating()) m_szFloat = size;
    else if (IsHorzDocked()) m_szHorz = size;
    else m_szVert = size;
}

void CSizingControlBar::ApplySize()
{
    QDockWidget* dock = GetDockWidget();
    auto* host = m_pDockSite ? m_pDockSite->GetBarHost() : nullptr;
    if (!dock || !host) return;
    if (dock->isFloating()) {
        dock->resize(m_szFloat.cx, m_szFloat.cy);
    } else if (host->dockWidgetArea(dock) == Qt::NoDockWidgetArea) {
        return;  // Qt sizes a dock only once it is in the layout
    } else if (IsHorzDocked()) {
        // Only the thickness across the dock area is set: m_szHorz of 300 by 120 at the bottom
        // asks for a height of 120, and the layout decides the width.
        host->resizeDocks({dock}, {m_szHorz.cy}, Qt::Vertical);
    } else {
        host->resizeDocks({dock}, {m_szVert.cx}, Qt::Horizontal);
    }
}

// Call after Create: the section name needs the bar's id, and the sizes Create set are the
// fallbacks for missing entries. A stored 0 or -5 keeps the fallback too.
void CSizingControlBar::LoadState(LPCSTR profileName)
{
    const CString section = Section(profileName, static_cast<UINT>(GetDlgCtrlID()));
    const CAppProfile& p = AfxGetAppProfile();
    auto read = [&](LPCSTR entry, LONG fallback) {
        const int v = static_cast<int>(p.GetProfileInt(section, entry, fallback));
        return v > 0 ? v : fallback;  // a damaged size keeps the default
    };
    m_szHorz = CSize(read("sizeHorzCX", m_szHorz.cx), read("sizeHorzCY", m_szHorz.cy));
    m_szVert = CSize(read("sizeVertCX", m_szVert.cx), read("sizeVertCY", m_szVert.cy));
    m_szFloat = CSize(read("sizeFloatCX", m_szFloat.cx), read("sizeFloatCY", m_szFloat.cy));
    ApplySize();
}

void CSizingControlBar::SaveState(LPCSTR profileName)
{
    // Refreshes only the size for the state the dock is in now; the other two are written with the
    // values they already hold.
    RememberSize();
    const CString section = Section(profileName, static_cast<UINT>(GetDlgCtrlID()));
    CAppProfile& p = AfxGetAppProfile();
    p.WriteProfileInt(section, "sizeHorzCX", m_szHorz.cx);
    p.WriteProfileInt(section, "sizeHorzCY", m_szHorz.cy);
    p.WriteProfileInt(section, "sizeVertCX", m_szVert.cx);
    p.WriteProfileInt(section, "sizeVertCY", m_szVert.cy);
    p.WriteProfileInt(section, "sizeFloatCX", m_szFloat.cx);
    p.WriteProfileInt(section, "sizeFloatCY", m_szFloat.cy);
}

void CSizingControlBar::OnCloseBox()
{
    // Hiding goes through the frame rather than the dock; a bar attached to no frame stays as it
    // is.
    if (m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE, FALSE);
}
