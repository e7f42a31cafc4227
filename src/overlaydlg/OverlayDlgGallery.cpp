// The overlay settings in the gallery, over a chart made for it: a fixed evening in Tokyo with the
// satellites of the user's element file (none without it), the chart's own grids and fields of view.
#include "CorVel.h"
#include "DlgASat.h"
#include "DlgEtc.h"
#include "DlgGrid.h"
#include "DlgVcircle.h"
#include "Gallery.h"
#include "MiscDlg.h"
#include "Registry.h"

namespace {

CCorVel* GalleryChart()
{
    static CCorVel* chart = [] {
        auto* c = new CCorVel;  // lives as long as the gallery
        c->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,11,0,0);"
                "CoordinatesLine.AltAzimuthGrid.Visible = TRUE; CoordinatesLine.Ecliptic.Visible = TRUE;"
                "FieldOfView.Visible = TRUE; FieldOfView.Angle = 1.5; AngleOfField.Visible = TRUE;"
                "AngleOfField.FocalLength = 500; MosaicOfField.Visible = TRUE; MosaicOfField.Row = 2;"
                "MosaicOfField.Column = 2; MosaicOfField.Overlap = 0.1");
        return c;
    }();
    return chart;
}

template <class Dialog>
std::unique_ptr<CWnd> RunOverChart()
{
    Dialog dialog(GalleryChart(), nullptr, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
}

}  // namespace

AFX_GALLERY_WINDOW("overlaydlg", CDlgASat::IDD, CDlgASat, AFX_GALLERY_TWO_LOOKS, RunOverChart<CDlgASat>)
AFX_GALLERY_WINDOW("overlaydlg", CDlgEtc::IDD, CDlgEtc, AFX_GALLERY_TWO_LOOKS, RunOverChart<CDlgEtc>)
AFX_GALLERY_WINDOW("overlaydlg", CDlgGrid::IDD, CDlgGrid, AFX_GALLERY_TWO_LOOKS, RunOverChart<CDlgGrid>)
AFX_GALLERY_WINDOW("overlaydlg", CDlgVcircle::IDD, CDlgVcircle, AFX_GALLERY_TWO_LOOKS, RunOverChart<CDlgVcircle>)

// The user object files with two entries, one of them drawn, and the removal of one.
AFX_GALLERY_WINDOW("overlaydlg", CMiscDlg::IDD, CMiscDlg, AFX_GALLERY_TWO_LOOKS, []() {
    CRegistry::Write("General\\ADF", "ADF1", "/home/user/星図/変光星.adf,変光星, 観測中");
    CRegistry::Write("General\\ADF", "ADF2", "/home/user/my objects/comets 2024.adf,comets 2024.adf");
    return RunOverChart<CMiscDlg>();
})
AFX_GALLERY_WINDOW("overlaydlg", CMiscDelDialog::IDD, CMiscDelDialog, AFX_GALLERY_TWO_LOOKS, []() {
    CMiscDelDialog dialog;
    dialog.m_strName = "変光星, 観測中";
    dialog.m_strPath = "/home/user/星図/変光星.adf";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

// Adding a user object file: the file dialog with the name field and its check box below the list.
AFX_GALLERY_WINDOW("overlaydlg", CMiscAddDialog::IDD, CMiscAddDialog, AFX_GALLERY_TWO_LOOKS, []() {
    CMiscAddDialog dialog(TRUE, "adf", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "追加天体ﾌｧｲﾙ(*.adf)|*.adf||");
    dialog.m_strName = "変光星";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
