/*
 * Edits the matching settings through DoDataExchange, which moves both members to and from the
 * controls. The spin handler makes a full round trip through it: controls to members, step, limit,
 * members to controls.
 */
#include "DlgMatching.h"

#include <algorithm>

#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Keys.h"
#include "NumericDDX.h"
#include "PicStrings.h"
#include "ui_7310_DlgMatching.h"

AFX_DIALOG_TEMPLATE(7310, Dlg7310)

namespace {

constexpr int kGapId = 1460;
constexpr int kGapSpinId = 1461;
constexpr int kSubPixelId = 1462;
constexpr int kMaxGap = 3000;
constexpr int kShiftStep = 10;
constexpr UINT kGapChars = 7;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMatching, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, kGapSpinId, OnDeltaposGap)
END_MESSAGE_MAP()

CDlgMatching::CDlgMatching(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgMatching::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, kSubPixelId, m_bSubPixel);
    DDX_Int(dx, kGapId, m_nMaxGap, FALSE, kGapChars);
}

void CDlgMatching::OnDeltaposGap(NMHDR* header, LRESULT* result)
{
    // Takes in what the user has typed, so the step starts from the visible number and the refresh
    // below doesn't undo a changed check box.
    UpdateData(TRUE);
    const int step = GetKeyState(VK_SHIFT) < 0 ? kShiftStep : 1;
    // A delta of 0 or less adds: from 20, a delta of -1 gives 21, or 30 with Shift. 2995 plus 10
    // is then cut to 3000.
    m_nMaxGap += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? step : -step;
    m_nMaxGap = std::clamp(m_nMaxGap, 0, kMaxGap);
    UpdateData(FALSE);
    *result = 0;
}

BOOL CDlgMatching::CheckValue()
{
    if (m_nMaxGap >= 0 && m_nMaxGap <= kMaxGap) return TRUE;
    // The range the check holds, not the narrower one the older text named.
    AfxMessageBox(IDS_PIC_RANGE_0_3000, MB_OK);
    return FALSE;
}

// The caller's section name is ignored in favour of this fixed one.
void CDlgMatching::UpdateRegistry(BOOL save, const char*) { CPicDialog::UpdateRegistry(save, "DlgMatching"); }

AFX_GALLERY_WINDOW("imgcommon", CDlgMatching::IDD, CDlgMatching, AFX_GALLERY_ONE_LOOK, []() {
    CDlgMatching dialog;
    dialog.m_nMaxGap = 20;
    dialog.m_bSubPixel = 1;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
