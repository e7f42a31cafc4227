/*
 * Lets the user choose the pen's type, strength and neighbourhood sizes, with DoDataExchange as
 * the route between controls and members. A click on a type button or the spin control first pulls
 * the controls into the members. The type then decides which controls are enabled, while the spin
 * control changes the strength and writes it back.
 */
#include "DlgSetPen.h"

#include <algorithm>

#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "ui_7311_DlgSetPen.h"

AFX_DIALOG_TEMPLATE(7311, Dlg7311)

namespace {

constexpr int kTypeFirstId = 1394;  // 1394 .. 1397
constexpr int kTypeLastId = 1397;
constexpr int kStrengthId = 1398;
constexpr int kStrengthSpinId = 1399;
constexpr int kStrengthLabelId = 1400;
constexpr int kMeanGroupId = 1402;
constexpr int kMeanFirstId = 1403;  // 1403 .. 1405
constexpr int kMedianGroupId = 1406;
constexpr int kMedianFirstId = 1407;  // 1407 .. 1409
constexpr int kTypeMean = 2;
constexpr int kTypeMedian = 3;
constexpr double kStrengthStep = 0.1;
constexpr double kMaxStrength = 2.0;
constexpr UINT kStrengthChars = 7;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSetPen, CPicDialog)
    ON_BN_CLICKED(kTypeFirstId, OnType)
    ON_BN_CLICKED(kTypeFirstId + 1, OnType)
    ON_BN_CLICKED(kTypeFirstId + 2, OnType)
    ON_BN_CLICKED(kTypeLastId, OnType)
    ON_NOTIFY(UDN_DELTAPOS, kStrengthSpinId, OnDeltaposStrength)
END_MESSAGE_MAP()

CDlgSetPen::CDlgSetPen(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgSetPen::DoDataExchange(CDataExchange* dx)
{
    // Each radio group becomes an index counted from its first button, so type 2 stands for
    // control 1396; -1 means that no button is chosen.
    DDX_Radio(dx, kTypeFirstId, m_nType);
    DDX_Radio(dx, kMeanFirstId, m_nMeanSize);
    DDX_Radio(dx, kMedianFirstId, m_nMedianSize);
    DDX_Double(dx, kStrengthId, m_dStrength, FALSE, kStrengthChars);
}

BOOL CDlgSetPen::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    UpdateStatus();
    return TRUE;
}

void CDlgSetPen::UpdateStatus()
{
    // A click changes only the control, so m_nType must be refreshed before it is compared. Types
    // 0 and 1 leave both groups disabled.
    UpdateData(TRUE);
    const BOOL mean = m_nType == kTypeMean ? TRUE : FALSE;
    const BOOL median = m_nType == kTypeMedian ? TRUE : FALSE;
    for (int id : {kStrengthLabelId, kStrengthId, kStrengthSpinId, kMeanGroupId, kMeanFirstId, kMeanFirstId + 1,
                   kMeanFirstId + 2})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(mean);
    for (int id : {kMedianGroupId, kMedianFirstId, kMedianFirstId + 1, kMedianFirstId + 2})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(median);
}

void CDlgSetPen::OnType() { UpdateStatus(); }

void CDlgSetPen::OnDeltaposStrength(NMHDR* header, LRESULT* result)
{
    // Typed text and radio choices are taken in first, or the UpdateData(FALSE) below would
    // overwrite them with older member values.
    UpdateData(TRUE);
    // Only the sign of iDelta counts. From 0.5 a step up gives 0.6; from 1.95 it gives 2.05, which
    // is then clamped to 2.
    m_dStrength += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? kStrengthStep : -kStrengthStep;
    m_dStrength = std::clamp(m_dStrength, 0.0, kMaxStrength);
    UpdateData(FALSE);
    *result = 0;
}

// The caller's section is ignored in favour of this dialog's own.
void CDlgSetPen::UpdateRegistry(BOOL save, const char*) { CPicDialog::UpdateRegistry(save, "DlgSetPen"); }

AFX_GALLERY_WINDOW("imgcommon", CDlgSetPen::IDD, CDlgSetPen, AFX_GALLERY_ONE_LOOK, []() {
    CDlgSetPen dialog;
    dialog.m_nType = 2;
    dialog.m_nMeanSize = 1;
    dialog.m_nMedianSize = 0;
    dialog.m_dStrength = 0.5;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
