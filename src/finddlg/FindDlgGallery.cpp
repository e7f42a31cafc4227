// The search and today's data in the gallery, over a chart of a summer evening in Tokyo.
#include "CorVel.h"
#include "DlgBelowHorizon.h"
#include "DlgToday.h"
#include "FindDlg.h"
#include "Registry.h"
#include "Gallery.h"

namespace {

// One chart for the gallery's run, set to a fixed time and site so the pictures stay the same.
CCorVel* GalleryChart()
{
    static CCorVel* chart = [] {
        auto* c = new CCorVel;  // lives as long as the gallery
        c->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,11,0,0);"
                "View.Coordinate = Horizon");
        return c;
    }();
    return chart;
}

}  // namespace

AFX_GALLERY_WINDOW("finddlg", CDlgToday::IDD, CDlgToday, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgToday dialog(GalleryChart(), nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("finddlg", CDlgBelowHorizon::IDD, CDlgBelowHorizon, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgBelowHorizon dialog(GalleryChart(), nullptr);
    dialog.m_strTarget = "Solar.Sun";
    dialog.m_strName = "太陽";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

// The search on the Sun, Moon and planets with the Moon chosen, and on the coordinate kind.
AFX_GALLERY_WINDOW("finddlg", CFindDlg::IDD, CFindDlg, AFX_GALLERY_TWO_LOOKS, []() {
    CRegistry::Write("Dialog\\Find", "ObjectType", 0);
    CRegistry::Write("Dialog\\Find", "SolarObject", 1);
    CFindDlg dialog(GalleryChart(), nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
AFX_GALLERY_WINDOW("finddlg", 15930, CFindDlg, AFX_GALLERY_TWO_LOOKS, []() {
    CRegistry::Write("Dialog\\Find", "ObjectType", 8);
    CFindDlg dialog(GalleryChart(), nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
