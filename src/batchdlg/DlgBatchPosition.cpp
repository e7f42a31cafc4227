/*
 * Gives the listed images reference points derived from those of m_pImage. OK turns each valid
 * point of m_pImage into a search box, then sets the same point in each listed image to the centre
 * of gravity found inside that box. The image the points come from can be listed too, but it
 * cannot be removed while SelectedIsReference recognises it. Failures are counted in m_Run and
 * keep the dialog open; a run without them closes it.
 */
#include "DlgBatchPosition.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "BatchDocuments.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "Keys.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_11081_DlgBatchPosition.h"

AFX_DIALOG_TEMPLATE(11081, Dlg11081)

namespace {
constexpr const char* kPositionSection = "DlgBatchPosition";
}

BEGIN_MESSAGE_MAP(CDlgBatchPosition, CPicDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_DEL, OnBtnDel)
    ON_BN_CLICKED(IDC_ADD, OnBtnAdd)
    ON_LBN_SELCHANGE(IDC_LIST, OnSelchangeList)
    ON_EN_CHANGE(IDC_PIXEL, OnChangePixel)
    ON_NOTIFY(UDN_DELTAPOS, IDC_PIXEL_SPIN, OnDeltaposSpnPixel)
END_MESSAGE_MAP()

CDlgBatchPosition::CDlgBatchPosition(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgBatchPosition::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Int(dx, IDC_PIXEL, m_nPixel, FALSE, 7);
}

BOOL CDlgBatchPosition::OnInitDialog()
{
    m_Lists.Attach(this, {IDC_LIST, IDC_SPARE, IDC_COUNT, IDC_DEL, IDC_ADD, 0});
    CPicDialog::OnInitDialog();
    m_Lists.Fill();
    UpdateData(FALSE);
    UpdateStatus();
    return TRUE;
}

void CDlgBatchPosition::UpdateRegistry(BOOL save, const char* /*section*/)
{
    UpdateReg(kPositionSection, "Pixel", 10, m_nPixel, CRegistry::integer, save);
    CPicDialog::UpdateRegistry(save, kPositionSection);
}

void CDlgBatchPosition::OnDestroy()
{
    UpdateRegistry(TRUE, kPositionSection);
    CDialog::OnDestroy();
}

// Compares image pointers, so another document showing the same picture does not count. With
// nothing selected or no m_pImage the answer is FALSE.
BOOL CDlgBatchPosition::SelectedIsReference()
{
    const int index = m_Lists.m_List.GetCurSel();
    if (index < 0) return FALSE;
    return m_pImage && m_Lists.m_List.GetImage(index, FALSE, nullptr) == m_pImage;
}

void CDlgBatchPosition::UpdateStatus() { m_Lists.UpdateStatus(this, !SelectedIsReference()); }

// The status depends on which entry is selected, so it is worked out again at each change.
void CDlgBatchPosition::OnSelchangeList() { UpdateStatus(); }

void CDlgBatchPosition::OnBtnDel()
{
    // Checked here as well as in UpdateStatus, so removal is refused whatever state the button is
    // in.
    if (SelectedIsReference()) return;  // the image the points come from stays listed
    m_Lists.Remove();
    UpdateStatus();
}

void CDlgBatchPosition::OnBtnAdd()
{
    m_Lists.AddFromSpare(this, TRUE);
    UpdateStatus();
}

void CDlgBatchPosition::OnChangePixel() { UpdateData(TRUE); }

void CDlgBatchPosition::OnDeltaposSpnPixel(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // Shift makes the step ten pixels. The clamp after it keeps the range within 0 to kMaxRange:
    // 2995 with Shift becomes 3005 and then 3000.
    const int step = GetKeyState(VK_SHIFT) < 0 ? 10 : 1;
    m_nPixel += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? step : -step;
    m_nPixel = std::clamp(m_nPixel, 0, kMaxRange);
    UpdateData(FALSE);
    *result = 1;
}

CRect CDlgBatchPosition::SearchBox(const CVelImage& reference, int point, int range)
{
    const CfPoint p = reference.GetStdPt(point);
    const int x = static_cast<int>(p.fx);  // toward zero
    const int y = static_cast<int>(p.fy);
    // Whole-number halving: a range of 11 reaches 5 pixels each way, the same as 10. A point at
    // (120.8, 64.2) with range 10 is cut to (120, 64) and gives the box 115, 59, 125, 69.
    const int h = range / 2;
    return CRect(x - h, y - h, x + h, y + h);
}

void CDlgBatchPosition::OnOK()
{
    if (m_Run.RequestAbort()) return;
    UpdateData(TRUE);
    m_bError = FALSE;
    m_Run.Begin(this);

    // The boxes are all taken before the loop because m_pImage may itself be listed. Its points
    // move when its turn comes, and boxes worked out later would then follow the moved points.
    std::vector<std::pair<int, CRect>> boxes;  // reference point, its search box
    if (m_pImage)
        for (int j = 0; j < 2; ++j)
            if (m_pImage->IsValidStdPt(j)) boxes.emplace_back(j, SearchBox(*m_pImage, j, m_nPixel));
    for (int i = 0; i < m_Lists.GetCount(); ++i) {
        auto* doc = static_cast<CDocument*>(m_Lists.m_List.GetItemDataPtr(i));
        CVelImage* image = m_Lists.EntryImage(i, FALSE, nullptr);
        // Without valid reference points there is nothing to write, so no undo is prepared and a
        // readable image counts as neither done nor failed.
        if (!image || (!boxes.empty() && !PrepareBatchDocumentUndo(doc))) {
            ++m_Run.m_nFailed;
        } else if (!boxes.empty()) {
            for (const auto& [point, box] : boxes) {
                double x = 0.0, y = 0.0;
                // The same box is used in each image, in that image's own pixel coordinates, so
                // the object must lie within the search range of its place in m_pImage.
                image->GetCenterOfGravity(x, y, &box);
                image->SetStdPt(point, CfPoint(x, y));
            }
            FinishBatchDocumentChange(doc);
            ++m_Run.m_nDone;
        }
        // A stop leaves the dialog open and does not undo the images already handled.
        if (m_Run.Abort()) {
            m_Run.End(this);
            UpdateStatus();
            return;
        }
    }
    m_Run.m_bRunning = FALSE;
    // One failure is enough to keep the dialog open with the summary shown; with none it closes
    // without a summary.
    if (m_Run.m_nFailed) {
        m_Run.Summary();
        m_bError = TRUE;
        m_Run.End(this);
        UpdateStatus();
        return;
    }
    EndDialog(IDOK);
}

void CDlgBatchPosition::OnCancel()
{
    if (m_Run.RequestAbort()) return;
    CPicDialog::OnCancel();
}

AFX_GALLERY_DIALOG("batchdlg", CDlgBatchPosition)
