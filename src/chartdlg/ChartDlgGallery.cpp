// The gallery's pictures of the chart dialogs, each over a chart at a fixed instant and place.
#include <memory>

#include "CorVel.h"
#include "DlgDate.h"
#include "DlgMode.h"
#include "DlgToolBar.h"
#include "DlgTrace.h"
#include "Gallery.h"
#include "ViewDlg.h"

namespace {

// One chart for all the pictures: 2024-03-15 21:00 at +9, 35.5 N 139.5 E; it lives as long as the gallery.
CCorVelEx* GalleryChart()
{
    static CCorVelEx* chart = [] {
        auto* c = new CCorVelEx;
        c->Doit("Time.Timezone = 9; Time = UT(2024,3,15,12,0,0); location.Longitude = 139.5; "
                "location.Latitude = 35.5; location.Altitude = 0; View.Angle = 60");
        return c;
    }();
    return chart;
}

}  // namespace

AFX_GALLERY_WINDOW("chartdlg", CDlgDate::IDD, CDlgDate, AFX_GALLERY_TWO_LOOKS, []() {
    static int realTime = 0, system = 0, open = 0;
    static double zone = 9.0;
    // made as the chart bar makes it, so its calendar has the colours a user sees
    auto dialog = std::make_unique<CDlgDate>(static_cast<CWnd*>(nullptr));
    dialog->SetRealTime(&realTime);
    dialog->SetTimeSys(&system, &zone);
    dialog->SetBarDate(&open);
    if (!dialog->Create(GalleryChart())) return std::unique_ptr<CWnd>();
    dialog->ShowWindow(SW_SHOW);
    return std::unique_ptr<CWnd>(dialog.release());
})

AFX_GALLERY_WINDOW("chartdlg", CDlgMode::IDD, CDlgMode, AFX_GALLERY_TWO_LOOKS, []() {
    CString projection, coordinate;
    CDlgMode dialog(GalleryChart(), nullptr);
    dialog.SetViewModeInfoPtr(&projection, &coordinate);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("chartdlg", CViewDlg::IDD, CViewDlg, AFX_GALLERY_TWO_LOOKS, []() {
    CViewDlg dialog(GalleryChart());
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("chartdlg", CDlgTrace::IDD, CDlgTrace, AFX_GALLERY_TWO_LOOKS, []() {
    GalleryChart()->Doit("View.Trace = TRUE; View.Trace.InTheAnimationOnly = FALSE");
    CDlgTrace dialog(GalleryChart(), nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("chartdlg", CDlgToolBar::IDD, CDlgToolBar, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgToolBar dialog;
    dialog.AddToolBar(CChkToolBar("標準", 1, 1, 1));
    dialog.AddToolBar(CChkToolBar("星図の表示", 1, 0, 1));
    dialog.AddToolBar(CChkToolBar("天体の検索", 0, 1, 1));
    dialog.AddToolBar(CChkToolBar("時刻", 1, 0, 0));
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
