/*
 * Runs one noise cut setting over a list of documents and keeps the edit, spin and slider in step
 * on one percentage. Spin and slider moves change m_dThreshold and write it back through
 * UpdateThreshold, while typing is read into it directly. OK hands ImageProc to m_Run; it changes
 * the listed images in place and counts the results in m_Run. The dialog closes when the run
 * reports success, otherwise it stays open with m_bError set. The settings are also stored when
 * the window is destroyed, so cancelling keeps them too.
 */
#include "DlgBatchNoiseCut.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "BatchDocuments.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "ImgFilterMisc.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_11082_DlgBatchNoiseCut.h"

AFX_DIALOG_TEMPLATE(11082, Dlg11082)

namespace {
constexpr const char* kNoiseCutSection = "DlgBatchNoiseCut";
constexpr double kMaxThreshold = 100.0;  // percent
}  // namespace

BEGIN_MESSAGE_MAP(CDlgBatchNoiseCut, CPicDialog)
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_BN_CLICKED(IDC_DEL, OnBtnDel)
    ON_BN_CLICKED(IDC_ADD, OnBtnAdd)
    ON_BN_CLICKED(IDC_COOL, OnCheck)
    ON_BN_CLICKED(IDC_HOT, OnCheck)
    ON_EN_CHANGE(IDC_THRESHOLD, OnChangeEdtThreshold)
    ON_NOTIFY(UDN_DELTAPOS, IDC_THRESHOLD_SPIN, OnDeltaposSpnThreshold)
END_MESSAGE_MAP()

CDlgBatchNoiseCut::CDlgBatchNoiseCut(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgBatchNoiseCut::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, IDC_THRESHOLD, m_dThreshold, TRUE, 7);
    DDX_Check(dx, IDC_COOL, m_bCool);
    DDX_Check(dx, IDC_HOT, m_bHot);
}

BOOL CDlgBatchNoiseCut::OnInitDialog()
{
    m_Lists.Attach(this, {IDC_LIST, IDC_SPARE, IDC_COUNT, IDC_DEL, IDC_ADD, 0});
    // While this is set, OnChangeEdtThreshold returns at once, so text put into the edit during
    // start-up is not taken for typing.
    m_bWriting = true;  // the values are written into the controls, not read from them
    CPicDialog::OnInitDialog();
    m_nRadius = 1;
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_THRESHOLD_SLIDER))) slider->SetRange(0, kSliderMax);
    m_Lists.Fill();
    m_bWriting = false;
    UpdateThreshold();
    UpdateStatus();
    return TRUE;
}

void CDlgBatchNoiseCut::UpdateRegistry(BOOL save, const char* /*section*/)
{
    CPicDialog::UpdateRegistry(save, kNoiseCutSection);
    UpdateReg(kNoiseCutSection, "Threshold", 10.0, m_dThreshold, save);
    UpdateReg(kNoiseCutSection, "CoolPixel", 1, m_bCool, CRegistry::flag, save);
    // The value named CoolHot holds the hot switch alone; renaming it would lose the choice
    // already stored.
    UpdateReg(kNoiseCutSection, "CoolHot", 1, m_bHot, CRegistry::flag, save);
}

void CDlgBatchNoiseCut::OnDestroy()
{
    UpdateRegistry(TRUE, kNoiseCutSection);
    CDialog::OnDestroy();
}

void CDlgBatchNoiseCut::UpdateThreshold()
{
    m_bWriting = true;
    UpdateData(FALSE);
    m_bWriting = false;
    // The slider holds whole percents and ends at kSliderMax, so 12.7 puts it at 12 and 45 at 30,
    // while m_dThreshold keeps the exact value.
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_THRESHOLD_SLIDER)))
        slider->SetPos(static_cast<int>(std::floor(m_dThreshold)));
}

void CDlgBatchNoiseCut::OnHScroll(UINT /*code*/, UINT /*pos*/, CScrollBar* bar)
{
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_THRESHOLD_SLIDER));
    if (!slider || reinterpret_cast<CWnd*>(bar) != slider) return;
    m_dThreshold = slider->GetPos();
    UpdateThreshold();
}

// Only the slider follows typing; the edit is not rewritten, which would disturb the text while
// the user is still entering it.
void CDlgBatchNoiseCut::OnChangeEdtThreshold()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_THRESHOLD_SLIDER)))
        slider->SetPos(static_cast<int>(std::floor(m_dThreshold)));
}

// Reads the edit first so that the step starts from what is shown. A delta of zero or less raises
// the value: 99.5 becomes 100.5 and is clamped to 100. The result of 1 stops the spin control from
// moving its own position as well.
void CDlgBatchNoiseCut::OnDeltaposSpnThreshold(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dThreshold += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    m_dThreshold = std::clamp(m_dThreshold, 0.0, kMaxThreshold);
    UpdateThreshold();
    *result = 1;
}

// Keeps both switches current at each click, so OnDestroy stores them even when the dialog is
// cancelled.
void CDlgBatchNoiseCut::OnCheck() { UpdateData(TRUE); }

void CDlgBatchNoiseCut::OnBtnDel()
{
    m_Lists.Remove();
    UpdateStatus();
}

void CDlgBatchNoiseCut::OnBtnAdd()
{
    m_Lists.AddFromSpare(this, TRUE);
    UpdateStatus();
}

void CDlgBatchNoiseCut::OnOK()
{
    // During a run this press can be taken as a request to stop, and returning here keeps a second
    // run from starting.
    if (m_Run.RequestAbort()) return;
    UpdateData(TRUE);
    m_bError = FALSE;
    if (m_Run.Execute(this, [this] { return ImageProc(nullptr, TRUE); })) {
        UpdateRegistry(TRUE, kNoiseCutSection);
        EndDialog(IDOK);
        return;
    }
    m_bError = TRUE;
    UpdateStatus();
}

void CDlgBatchNoiseCut::OnCancel()
{
    if (m_Run.RequestAbort()) return;
    CPicDialog::OnCancel();
}

BOOL CDlgBatchNoiseCut::ImageProc(CRect* rect, BOOL final)
{
    // Percent to fraction, so 10 becomes 0.1; the cool and hot tests share it.
    const double threshold = m_dThreshold * 0.01;
    for (int i = 0; i < m_Lists.GetCount(); ++i) {
        auto* doc = static_cast<CDocument*>(m_Lists.m_List.GetItemDataPtr(i));
        CVelImage* image = m_Lists.EntryImage(i, FALSE, nullptr);
        // The undo is prepared before any pixel changes. An entry that fails here is counted and
        // left alone, and the loop goes on to the next.
        if (!image || !PrepareBatchDocumentUndo(doc)) {
            ++m_Run.m_nFailed;
        } else {
            image->SetProgressHandle(AfxGetMainWnd());
            // Built before the filter runs, so NoiseCut has a source object apart from the image
            // it writes to.
            const CVelImage source(*image, nullptr, nullptr);
            ImgApply<CImgFilterMisc>(*image, [&](CImgFilterMisc& op) {
                op.NoiseCut(m_nRadius, m_bCool, threshold, m_bHot, threshold, &source, rect, final);
            });
            FinishBatchDocumentChange(doc);
            ++m_Run.m_nDone;
        }
        // Stopping skips the summary; documents already finished stay changed.
        if (m_Run.Abort()) return FALSE;
    }
    m_Run.Summary();
    return m_Run.m_nFailed == 0;
}

AFX_GALLERY_DIALOG("batchdlg", CDlgBatchNoiseCut)
