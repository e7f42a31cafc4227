// The five chart toolbars and the search bar in the gallery, each alone in a small frame, in the state the
// chart bar leaves them on a clear evening: horizontal mode, a few layers on, the horizon level; and the view
// bar's list of field angles dropped down.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "App.h"
#include "BarMacro.h"
#include "BarObj.h"
#include "BarSearch.h"
#include "BarSet.h"
#include "BarTool.h"
#include "BarView.h"
#include "Gallery.h"
#include "MDIFrame.h"
#include "Registry.h"
#include "ProgramName.h"

namespace {

template <class Bar>
class CToolBarHost : public CFrameWnd {
public:
    Bar m_wndBar;
    void PostNcDestroy() override {}  // the gallery owns the window
};

// Shows the frame as wide as its toolbar's buttons in one row.
void FitHost(CFrameWnd* host, CToolBar* bar, int minWidth)
{
    host->MoveWindow(0, 0, 640, 80);
    host->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    CRect rect;
    bar->GetWindowRect(&rect);
    host->ScreenToClient(&rect);
    host->MoveWindow(0, 0, std::max<LONG>(bar->CalcFixedLayout().cx + 24, minWidth), rect.bottom);
    QCoreApplication::processEvents();
}

template <class Bar, class Setup>
std::unique_ptr<CWnd> OpenToolBar(Setup setup)
{
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    auto host = std::make_unique<CToolBarHost<Bar>>();
    if (!host->LoadFrame(0, WS_OVERLAPPEDWINDOW) || !host->m_wndBar.Create(host.get())) return nullptr;
    CString title;
    host->m_wndBar.GetWindowText(title);
    host->SetWindowText(title);
    setup(host->m_wndBar);
    FitHost(host.get(), &host->m_wndBar, 160);
    host->m_wndBar.OnUpdateCmdUI(host.get(), FALSE);
    QCoreApplication::processEvents();
    return std::unique_ptr<CWnd>(host.release());
}

}  // namespace

AFX_GALLERY_WINDOW("chartbar", CBarSet::IDR_BARSET, CBarSet, AFX_GALLERY_TWO_LOOKS, []() {
    return OpenToolBar<CBarSet>([](CBarSet& bar) { bar.SetMode(CBarSet::MODE_HORIZON); });
})

AFX_GALLERY_WINDOW("chartbar", CBarView::IDR_BARVIEW, CBarView, AFX_GALLERY_TWO_LOOKS, []() {
    return OpenToolBar<CBarView>([](CBarView& bar) {
        bar.SetLookHRZ(1);
        bar.OnUpdateAngle(60.0, 180.0);
    });
})

// The view bar's list of field angles dropped down from its box.
AFX_GALLERY_WINDOW("chartbar", CBarView::IDR_BARVIEW, QComboBox, AFX_GALLERY_TWO_LOOKS, []() {
    std::unique_ptr<CWnd> host = OpenToolBar<CBarView>([](CBarView& bar) {
        bar.SetLookHRZ(1);
        bar.OnUpdateAngle(60.0, 180.0);
    });
    auto* bar = host ? &static_cast<CToolBarHost<CBarView>*>(host.get())->m_wndBar : nullptr;
    auto* combo = bar ? qobject_cast<QComboBox*>(bar->GetCombo().GetWidget()) : nullptr;
    if (!combo) {
        AfxGalleryFail("the view bar has no box of field angles");
        return std::unique_ptr<CWnd>();
    }
    combo->showPopup();
    QCoreApplication::processEvents();
    return AfxGalleryPopup(combo->view()->window(), false, std::move(host));
})

AFX_GALLERY_WINDOW("chartbar", CBarObj::IDR_BAROBJ, CBarObj, AFX_GALLERY_TWO_LOOKS, []() {
    return OpenToolBar<CBarObj>([](CBarObj& bar) {
        bar.SetConstellationLine(1);
        bar.SetConstellationName(1);
        bar.SetNebula(1);
        bar.SetPhotoField(1);
    });
})

AFX_GALLERY_WINDOW("chartbar", CBarMacro::IDR_BARMACRO, CBarMacro, AFX_GALLERY_TWO_LOOKS, []() {
    return OpenToolBar<CBarMacro>([](CBarMacro&) {});
})

AFX_GALLERY_WINDOW("chartbar", CBarTool::IDR_BARTOOL, CBarTool, AFX_GALLERY_TWO_LOOKS, []() {
    return OpenToolBar<CBarTool>([](CBarTool&) {});
})

AFX_GALLERY_WINDOW("chartbar", CBarSearch::IDD, CBarSearch, AFX_GALLERY_TWO_LOOKS, []() {
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    CRegistry::Write("Dialog\\DirectSearch", "SearchString1", "M42");
    CRegistry::Write("Dialog\\DirectSearch", "SearchString2", "ｼﾘｳｽ");
    auto host = std::make_unique<CToolBarHost<CBarSearch>>();
    if (!host->LoadFrame(0, WS_OVERLAPPEDWINDOW) || !host->m_wndBar.Create(host.get(), nullptr))
        return std::unique_ptr<CWnd>();
    CString title;
    host->m_wndBar.GetWindowText(title);
    host->SetWindowText(title);
    const CSize size = host->m_wndBar.CalcFixedLayout();
    host->m_wndBar.MoveWindow(0, 0, size.cx, size.cy);
    host->MoveWindow(0, 0, std::max<LONG>(size.cx, 160), size.cy);
    host->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    return std::unique_ptr<CWnd>(host.release());
})
