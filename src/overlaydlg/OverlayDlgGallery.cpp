// The overlay settings in the gallery, over a chart made for it: a fixed evening in Tokyo with three
// satellites of published element sets, the chart's own grids and fields of view.
#include "CorVel.h"
#include "DlgASat.h"
#include "DlgEtc.h"
#include "DlgGrid.h"
#include "DlgVcircle.h"
#include "Gallery.h"
#include "MiscDlg.h"
#include "Registry.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class COverlayGalleryChart : public CCorVel {
public:
    using CCorVel::Engine;  // to point the engine at the gallery's own element file
};

CCorVel* GalleryChart()
{
    static CCorVel* chart = [] {
        auto* c = new COverlayGalleryChart;  // lives as long as the gallery, and so does its element file
        static QTemporaryDir folder;
        QFile tle(folder.filePath("satellites.tle"));
        if (tle.open(QIODevice::WriteOnly)) {
            tle.write("ISS (ZARYA)\n"
                      "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
                      "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n"
                      "CBERS 2\n"
                      "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n"
                      "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n"
                      "EUTELSAT 1-F1\n"
                      "1 14128U 83058A   06176.02844893 -.00000158  00000-0  10000-3 0  9627\n"
                      "2 14128  11.4384  35.2134 0011562  26.4582 333.5652  0.98870114 46093\n");
            tle.close();
            c->Engine().WithLock([&](chart::ChartExecutor& e) { e.SetSatelliteFile(tle.fileName().toStdString()); });
        }
        c->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,11,0,0);"
                "CoordinatesLine.AltAzimuthGrid.Visible = TRUE; CoordinatesLine.Ecliptic.Visible = TRUE;"
                "FieldOfView.Visible = TRUE; FieldOfView.Angle = 1.5; AngleOfField.Visible = TRUE;"
                "AngleOfField.FocalLength = 500; MosaicOfField.Visible = TRUE; MosaicOfField.Row = 2;"
                "MosaicOfField.Column = 2; MosaicOfField.Overlap = 0.1; ArtificialSatellite.No1.Visible = TRUE;"
                "ArtificialSatellite.Name.Visible = TRUE");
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
