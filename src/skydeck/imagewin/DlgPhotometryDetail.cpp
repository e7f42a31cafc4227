/*
 * Shows the figures of a single star in a modal window. The caller sets m_pList and m_nNumber
 * before opening it; OnInitDialog then has the list compute its results and spreads those bearing
 * the star's number over the controls according to their kind. Nothing is read back from the
 * controls, and only the window's position is kept between uses, in the registry.
 */
#include "DlgPhotometryDetail.h"

#include "DialogTemplates.h"
#include "Gallery.h"
#include "PhotometryList.h"
#include "Registry.h"
#include "Resources.h"
#include "VelImage.h"
#include "ui_1024_DlgPhotometryDetail.h"

AFX_DIALOG_TEMPLATE(1024, Dlg1024)

BEGIN_MESSAGE_MAP(CDlgPhotometryDetail, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const char* kDetailSection = "DlgPhotometry";
}  // namespace

CDlgPhotometryDetail::CDlgPhotometryDetail() : CDialog(IDD, nullptr)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

BOOL CDlgPhotometryDetail::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kDetailSection, "PositionDetail", this);
    int high = 0;
    // The flag affects the two means only: 1234.5678 shows as 1234.567800 with it and as 1234.6
    // without.
    CRegistry::Read("Photometry", "HighPrecision", 0, &high, CRegistry::flag);
    const char* meanFormat = high ? "%.6f" : "%.1f";
    // The format has to fit the type of the value passed, %d for the int counts and %.1f or %.6f
    // for the doubles.
    auto show = [this](UINT id, const char* format, auto value) {
        CString text;
        text.Format(format, value);
        SetDlgItemText(id, text);
    };
    if (m_pList) {
        m_pList->Compute();
        for (int i = 0; i < m_pList->GetResultCount(); ++i) {
            // The search goes on after a match, because one star can have a result of each kind
            // and each fills different controls.
            if (m_pList->GetResultNumber(i) != m_nNumber) continue;
            int count = 0;
            double sum = 0.0, mean = 0.0, sd = 0.0, x = 0.0, y = 0.0, outer = 0.0, inner = 0.0;
            m_pList->GetResultStats(i, &count, &sum, &mean, &sd);
            m_pList->GetResultGeometry(i, &x, &y, &outer, nullptr, &inner, nullptr);
            switch (m_pList->GetResultKind(i)) {
            case 2: {
                const char* const modes[] = {"自動", "半自動", "半自動(重心検出)"};
                // Star numbers start at 1 and each star takes two steps of the index: star 1 reads
                // 0, star 3 reads 4. Mode 0 is automatic here, unlike Method in the settings
                // dialog, where 0 is semi-automatic.
                const int mode = m_pList->GetMode(2 * m_nNumber - 2);
                SetDlgItemText(11200, mode >= 0 && mode <= 2 ? modes[mode] : "");
                break;
            }
            case 0:
                show(11209, "%.1f", outer);
                show(11208, "%d", count);
                show(11211, "%.1f", sum);
                show(11207, meanFormat, mean);
                show(11210, "%.1f", sd);
                break;
            case 1:
                show(11202, "%.1f", inner);
                show(11204, "%.1f", outer);
                show(11203, "%d", count);
                show(11206, "%.1f", sum);
                show(11201, meanFormat, mean);
                show(11205, "%.1f", sd);
                break;
            default: break;
            }
        }
    }
    if (CWnd* close = GetDlgItem(IDCANCEL)) GotoDlgCtrl(close);
    // FALSE tells the framework that the focus has been placed already, so it stays on the close
    // button.
    return FALSE;
}

void CDlgPhotometryDetail::OnDestroy()
{
    CRegistry::Write(kDetailSection, "PositionDetail", this);
    CDialog::OnDestroy();
}

AFX_GALLERY_WINDOW("imagewin", CDlgPhotometryDetail::IDD, CDlgPhotometryDetail, AFX_GALLERY_ONE_LOOK, []() {
    static CVelImage image(-32, 60, 60, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            image.SetPixelGrayRaw(x, y, static_cast<float>(1000 + ((x - 30) * (x - 30) + (y - 30) * (y - 30) < 9 ? 800 : 0)), 0);
    static CPhotometryList list;
    list.RemoveAll();
    list.SetSettings(0, 5, 10, 2, 1, 3);
    list.Measure(nullptr, 0, 30, 30, &image);
    CDlgPhotometryDetail dialog;
    dialog.m_pList = &list;
    dialog.m_nNumber = 1;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
