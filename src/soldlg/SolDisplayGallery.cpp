// The planet, moon and Sun-and-Moon settings in the gallery, over a chart made for it (sky view, a fixed
// evening in Tokyo) and, for the planets, the solar-system view as well.
#include "CorVel.h"
#include "DlgPlanet.h"
#include "DlgSat.h"
#include "DlgSun.h"
#include "Gallery.h"

namespace {

CCorVel* GalleryChart()
{
    static CCorVel* chart = [] {
        auto* c = new CCorVel;  // lives as long as the gallery
        c->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,11,0,0)");
        return c;
    }();
    return chart;
}

}  // namespace

AFX_GALLERY_WINDOW("soldlg", CDlgPlanet::IDD, CDlgPlanet, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgPlanet dialog(GalleryChart(), nullptr, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("soldlg", CDlgSat::IDD, CDlgSat, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgSat dialog(GalleryChart(), nullptr, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("soldlg", CDlgSun::IDD, CDlgSun, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgSun dialog(GalleryChart(), nullptr, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
