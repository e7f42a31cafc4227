// The sky-object display settings in the gallery, over a chart made for it.
#include "CorVel.h"
#include "DlgCons.h"
#include "DlgMw.h"
#include "DlgNbl.h"
#include "DlgSelCons.h"
#include "DlgStar.h"
#include "Gallery.h"

namespace {

// Builds the chart on the first call and returns the same one afterwards, so settings sent to it
// by one dialog are still there when the next one opens.
CCorVel* GalleryChart()
{
    static CCorVel* chart = [] {
        auto* c = new CCorVel;  // lives as long as the gallery
        // A fixed place and time give each gallery run the same start: 11:00 UT in time zone 9 is
        // 20:00 local time.
        c->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,11,0,0)");
        c->Doit("Milkyway.Visible = TRUE; Milkyway.Image.Visible = TRUE; Milkyway.Outline.Visible = FALSE; "
                "DeepSky.Name.Visible = TRUE; DeepSky.NGC.Number.Visible = TRUE");
        return c;
    }();
    return chart;
}

// DoModal returns only after the dialog has closed, so no window is left to hand over and the
// pointer is empty.
template <class Dialog>
std::unique_ptr<CWnd> RunOnChart()
{
    Dialog dialog(GalleryChart(), nullptr, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
}

}  // namespace

AFX_GALLERY_WINDOW("skyobjdlg", CDlgCons::IDD, CDlgCons, AFX_GALLERY_TWO_LOOKS, RunOnChart<CDlgCons>)
AFX_GALLERY_WINDOW("skyobjdlg", CDlgMw::IDD, CDlgMw, AFX_GALLERY_TWO_LOOKS, RunOnChart<CDlgMw>)
AFX_GALLERY_WINDOW("skyobjdlg", CDlgStar::IDD, CDlgStar, AFX_GALLERY_TWO_LOOKS, RunOnChart<CDlgStar>)
AFX_GALLERY_WINDOW("skyobjdlg", CDlgNbl::IDD, CDlgNbl, AFX_GALLERY_TWO_LOOKS, RunOnChart<CDlgNbl>)
AFX_GALLERY_WINDOW("skyobjdlg", CDlgSelCons::IDD, CDlgSelCons, AFX_GALLERY_TWO_LOOKS, []() {
    // Static flags keep an accepted choice for the next run, where preset 7 is added again.
    static int flags[88] = {};
    for (int n : CDlgSelCons::PresetNumbers(7)) flags[n - 1] = 1;
    CDlgSelCons dialog(GalleryChart(), nullptr, nullptr);
    dialog.SetSelConsPtr(flags);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
