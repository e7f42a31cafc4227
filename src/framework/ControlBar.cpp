/*
 * Ties a control bar to the Qt widget its frame lays out, and reads stored bar layouts into plain
 * records. A bar is attached either to a frame that lays it out or inside another window whose
 * frame it merely refers to. Both ways record the bar widget, style and dock site, on which
 * docking, visibility and teardown then rely. Teardown can start from the C++ object, a destroy
 * message or Qt deleting the widget. CDockState touches no live bar.
 */
#include "ControlBar.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QStringList>
#include <QToolBar>

#include "MDIFrame.h"
#include "Profile.h"
#include "FrameInternal.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

namespace {

// Translates the alignment bits one by one. A style without such bits gives an empty set, so the
// bar may dock nowhere.
Qt::ToolBarAreas ToolBarAreas(DWORD style)
{
    Qt::ToolBarAreas a;
    if (style & CBRS_ALIGN_LEFT) a |= Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_TOP) a |= Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_RIGHT) a |= Qt::RightToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM) a |= Qt::BottomToolBarArea;
    return a;
}

Qt::DockWidgetAreas DockAreas(DWORD style)
{
    Qt::DockWidgetAreas a;
    if (style & CBRS_ALIGN_LEFT) a |= Qt::LeftDockWidgetArea;
    if (style & CBRS_ALIGN_TOP) a |= Qt::TopDockWidgetArea;
    if (style & CBRS_ALIGN_RIGHT) a |= Qt::RightDockWidgetArea;
    if (style & CBRS_ALIGN_BOTTOM) a |= Qt::BottomDockWidgetArea;
    return a;
}

}  // namespace

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    // The frame may have gone first, so the stored pointer is tested with IsWindow before it is
    // used.
    if (m_pDockSite && ::IsWindow(m_pDockSite)) m_pDockSite->RemoveControlBar(this);
}

QWidget* CControlBar::GetBarWidget() const { return m_barWidget.data(); }

BOOL CControlBar::AttachToFrame(CWnd* parent, QWidget* barWidget, QWidget* window, UINT id, DWORD style)
{
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame) frame = AfxGetParentFrame(parent);
    if (!frame || !frame->GetBarHost() || !barWidget) return FALSE;
    barWidget->setObjectName(QString::number(id));
    if (window) {
        if (!AdoptWidget(window, id, false)) return FALSE;
        // A bar widget deleted by Qt (its frame went) ends the bar's window with it: this incarnation's only
        // (Qt may delete the widget after the C++ bar is gone and another window lives at its address).
        const std::uint64_t serial = fw::WindowSerial(this);
        QObject::connect(window, &QObject::destroyed, window, [this, serial] {
            if (fw::IsLiveWindow(this, serial)) fw::WidgetGone(this);
        });
    }
    m_barWidget = barWidget;
    m_dwStyle = style;
    m_pDockSite = frame;
    SetOwner(frame);
    // Comes last, when widget, style and dock site are set, so the frame receives a bar whose
    // accessors already answer.
    frame->AddControlBar(this);
    return TRUE;
}

BOOL CControlBar::AttachInside(CWnd* parent, QWidget* barWidget, UINT id, DWORD style)
{
    CFrameWnd* frame = nullptr;
    // Climbs to the nearest window that leads to a frame: a bar gives its own dock site, a frame
    // gives itself. A bar without a dock site does not stop the climb.
    for (CWnd* w = parent; w && !frame; w = w->GetParent()) {
        if (auto* bar = dynamic_cast<CControlBar*>(w)) frame = bar->m_pDockSite;
        else frame = dynamic_cast<CFrameWnd*>(w);
    }
    if (!frame || !barWidget) return FALSE;
    barWidget->setObjectName(QString::number(id));
    if (!AdoptWidget(barWidget, id, false)) return FALSE;
    const std::uint64_t serial = fw::WindowSerial(this);
    QObject::connect(barWidget, &QObject::destroyed, barWidget, [this, serial] {
        if (fw::IsLiveWindow(this, serial)) fw::WidgetGone(this);
    });
    m_barWidget = barWidget;
    m_dwStyle = style;
    m_pDockSite = frame;
    SetOwner(frame);
    return TRUE;
}

void CControlBar::OnDestroy()
{
    if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
    // A bar widget that is also the bar's window goes with that window; only a separate one has to
    // be deleted here.
    if (m_barWidget && m_barWidget != GetWidget()) m_barWidget->deleteLater();
    Default();
}

void CControlBar::EnableDocking(DWORD dockStyle)
{
    // Only the alignment bits are kept. CBRS_FLOAT_MULTI is read from the argument below, since a
    // toolbar that may dock nowhere can still be movable.
    m_dwDockStyle = dockStyle & CBRS_ALIGN_ANY;
    if (auto* tb = qobject_cast<QToolBar*>(m_barWidget.data())) {
        tb->setAllowedAreas(ToolBarAreas(m_dwDockStyle));
        tb->setMovable(m_dwDockStyle != 0 || (dockStyle & CBRS_FLOAT_MULTI));
    } else if (auto* dock = qobject_cast<QDockWidget*>(m_barWidget.data())) {
        dock->setAllowedAreas(DockAreas(m_dwDockStyle));
    }
}

void CControlBar::SetBarStyle(DWORD style) { m_dwStyle = style; }

BOOL CControlBar::IsFloating() const
{
    if (auto* tb = qobject_cast<QToolBar*>(m_barWidget.data())) return tb->isFloating() || tb->isWindow();
    if (auto* dock = qobject_cast<QDockWidget*>(m_barWidget.data())) return dock->isFloating();
    return FALSE;
}

// Unlike isVisible, isHidden does not depend on the ancestors, so a bar counts as visible while
// its frame is still hidden.
BOOL CControlBar::IsVisible() const { return m_barWidget && !m_barWidget->isHidden(); }

void CControlBar::SetWindowText(LPCSTR text)
{
    CWnd::SetWindowText(text);
    if (m_barWidget) m_barWidget->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// --- CDockState

void CDockState::Clear()
{
    for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) delete static_cast<CControlBarInfo*>(m_arrBarInfo[i]);
    m_arrBarInfo.RemoveAll();
}

void CDockState::LoadState(LPCSTR profileName)
{
    // Records gather in a local list and reach the state only when both strings were read in full.
    // A malformed entry frees the list and leaves the state empty, because it was cleared first.
    Clear();
    std::vector<CControlBarInfo*> infos;
    auto fail = [&infos] {
        for (CControlBarInfo* i : infos) delete i;
    };
    const CAppProfile& profile = AfxGetAppProfile();
    const QString bars = QString::fromUtf8(profile.GetProfileString(profileName, fw::kBarStateBarsEntry, "").GetString());
    const QString sides = QString::fromUtf8(profile.GetProfileString(profileName, fw::kBarStateSidesEntry, "").GetString());
    // An entry is id, visible, floating, x and y: "59392,1,0,0,28" is a visible, docked bar at (0,
    // 28).
    for (const QString& entry : bars.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(QLatin1Char(','));
        bool ok[5] = {false, false, false, false, false};
        if (f.size() != 5) return fail();
        auto* info = new CControlBarInfo;
        infos.push_back(info);
        info->m_nBarID = f[0].toUInt(&ok[0]);
        info->m_bVisible = f[1].toInt(&ok[1]) ? TRUE : FALSE;
        info->m_bFloating = f[2].toInt(&ok[2]) ? TRUE : FALSE;
        info->m_pointPos = CPoint(f[3].toInt(&ok[3]), f[4].toInt(&ok[4]));
        info->m_bDocking = !info->m_bFloating;
        for (bool b : ok)
            if (!b) return fail();
    }
    // An entry is the side's id, a colon and bar ids: "59419:59392,0" gives side 59419 with bar
    // 59392 and a row break.
    for (const QString& entry : sides.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        bool ok = false;
        const UINT side = entry.left(colon).toUInt(&ok);
        if (colon < 0 || !ok) return fail();
        auto* info = new CControlBarInfo;
        infos.push_back(info);
        info->m_nBarID = side;
        info->m_bVisible = TRUE;
        for (const QString& id : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const UINT v = id.toUInt(&ok);
            if (!ok) return fail();
            info->m_arrBarID.Add(reinterpret_cast<void*>(static_cast<UINT_PTR>(v)));
        }
    }
    for (CControlBarInfo* i : infos) m_arrBarInfo.Add(i);
}
