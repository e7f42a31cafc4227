/*
 * Restores a blurred image by one of three methods, and lets the user pick camera values from a
 * list. Restore is the common core: OnShow runs it on the dialog's sample, ImageProc on the real
 * target, and both first copy the untouched picture back and ask ValuesValid. m_nMethod selects
 * the algorithm, the values that count and the controls that are enabled; m_nMag drives the
 * sample's zoom. CDlgAdu runs as a modal dialog from OnCamera and hands its two numbers back
 * through its members.
 */
#include "DlgDeconv.h"

#include <algorithm>

#include "App.h"
#include "Ccdlist.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgLucy.h"
#include "ImgMem.h"
#include "ImgWiener.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PrcAutoLevel.h"
#include "SampleZoomKeys.h"
#include "VelImage.h"
#include "ui_8064_DlgAdu.h"
#include "ui_8071_DlgDeconv.h"

AFX_DIALOG_TEMPLATE(8071, Dlg8071)
AFX_DIALOG_TEMPLATE(8064, Dlg8064)

namespace {

constexpr int kDeconvMethodId = 1609;
constexpr int kSigmaId = 1611, kGammaId = 1615, kVarianceId = 1616, kIterationId = 1617;
constexpr int kAduId = 1420, kNoiseId = 1421, kDeconvAutoLevelId = 1618;
constexpr int kZoomInId = 1031, kZoomOutId = 1032, kMagTextId = 1021;
constexpr int kShowId = 1623, kUndoId = 1624, kCameraId = 1622;
constexpr int kListId = 1528;
constexpr UINT kDeconvChars = 7;
// In the order of m_nMethod: the combo box index is the method number, so a change of order here
// must be matched in ValuesValid, Restore and EnableControls.
constexpr UINT kDeconvMethodStrings[] = {8196, 8197, 8198};
constexpr UINT IDS_RADIUS_GAMMA = 8132, IDS_NOISE = 8150, IDS_ITERATIONS = 8151, IDS_CAMERA_VALUES = 8144;
constexpr UINT IDS_MAKING_UNDO = 8191;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDeconv, CPicSampleDialog)
    ON_CBN_SELCHANGE(kDeconvMethodId, OnSelchangeMethod)
    ON_BN_CLICKED(kShowId, OnShow)
    ON_BN_CLICKED(kUndoId, OnUndo)
    ON_BN_CLICKED(kZoomInId, OnZoomIn)
    ON_BN_CLICKED(kZoomOutId, OnZoomOut)
    ON_BN_CLICKED(kCameraId, OnCamera)
END_MESSAGE_MAP()

CDlgDeconv::CDlgDeconv(CWnd* parent) : CPicSampleDialog(IDD, parent) {}

void CDlgDeconv::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgDeconv";
    CPicSampleDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Method", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(section, "Sigma", 1.0, m_dSigma, save);
    UpdateReg(section, "Gamma", 0.001, m_dGamma, save);
    UpdateReg(section, "Variance", 0.1, m_dVariance, save);
    UpdateReg(section, "Iteration", 20, m_nIteration, CRegistry::integer, save);
    UpdateReg(section, "Adu", 1.0, m_dAdu, save);
    UpdateReg(section, "Noise", 20.0, m_dNoise, save);
    UpdateReg(section, "AutoLevel", 1, m_bAutoLevel, CRegistry::flag, save);
}

void CDlgDeconv::DoDataExchange(CDataExchange* dx)
{
    CPicSampleDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kDeconvMethodId, m_nMethod);
    DDX_Double(dx, kSigmaId, m_dSigma, FALSE, kDeconvChars);
    DDX_Double(dx, kGammaId, m_dGamma, FALSE, kDeconvChars);
    DDX_Double(dx, kVarianceId, m_dVariance, FALSE, kDeconvChars);
    DDX_Int(dx, kIterationId, m_nIteration, FALSE, 4);
    DDX_Double(dx, kAduId, m_dAdu, FALSE, kDeconvChars);
    DDX_Double(dx, kNoiseId, m_dNoise, FALSE, kDeconvChars);
    DDX_Check(dx, kDeconvAutoLevelId, m_bAutoLevel);
}

// Stricter than ValuesValid: the values of all methods must be above 0, even those the chosen
// method does not use. Only the first failing group is reported.
BOOL CDlgDeconv::CheckValue()
{
    UpdateData(TRUE);
    UINT message = 0;
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!(m_dSigma > 0) || !(m_dGamma > 0))
        message = IDS_RADIUS_GAMMA;
    else if (!(m_dVariance > 0))
        message = IDS_NOISE;
    else if (m_nIteration <= 0)
        message = IDS_ITERATIONS;
    else if (!(m_dAdu > 0) || !(m_dNoise > 0))
        message = IDS_CAMERA_VALUES;
    if (!message) return TRUE;
    AfxMessageBox(ImgDlgString(message), MB_OK);
    return FALSE;
}

// Judges the members only, so callers exchange the controls first. Values of the other methods do
// not matter: method 0 passes with an iteration count of 0. A method number outside 0 to 2 is
// refused.
bool CDlgDeconv::ValuesValid() const
{
    switch (m_nMethod) {
    case 0: return m_dSigma > 0 && m_dGamma > 0;
    case 1: return m_dVariance > 0 && m_dSigma > 0 && m_nIteration > 0;
    case 2: return m_dAdu > 0 && m_dNoise > 0 && m_dSigma > 0 && m_nIteration > 0;
    default: return false;
    }
}

int CDlgDeconv::Restore(CVelImage& image, CRect* rect, BOOL final) const
{
    switch (m_nMethod) {
    case 0:
        return ImgApply<CImgWiener>(image, [&](CImgWiener& op) { return op.Do(m_dSigma, m_dGamma, rect, final); });
    case 1:
        return ImgApply<CImgMem>(image, [&](CImgMem& op) {
            return op.Do(m_dSigma, m_dVariance, m_nIteration, rect, final);
        });
    // Takes every number other than 0 and 1; ValuesValid has already turned away those that are
    // not 2.
    default:
        return ImgApply<CImgLucy>(image, [&](CImgLucy& op) {
            return op.Do(m_dSigma, m_dAdu, m_dNoise, m_nIteration, rect, final);
        });
    }
}

BOOL CDlgDeconv::ImageProc(CRect* rect, BOOL final)
{
    UpdateData(TRUE);
    // Checked before the copy, so unusable values leave the target untouched.
    if (!m_pImage || !m_pUndo || !ValuesValid()) return FALSE;
    // Each run starts from the unprocessed picture; otherwise a second one would restore an
    // already restored image.
    m_pImage->CopyImage(*m_pUndo, AfxGetMainWnd(), ImgDlgString(IDS_MAKING_UNDO));
    // A run that ran out of memory or was stopped with Esc is no success: the base brings the picture back.
    if (!Restore(*m_pImage, rect, final)) return FALSE;
    if (m_bAutoLevel) ImgApply<CPrcAutoLevel>(*m_pImage, [&](CPrcAutoLevel& op) { op.Do(rect); });
    return TRUE;
}

BOOL CDlgDeconv::OnInitDialog()
{
    CPicSampleDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kDeconvMethodId));
    combo->ResetContent();
    for (UINT id : kDeconvMethodStrings) combo->AddString(ImgDlgString(id));
    // A stored number outside the three methods would match no combo entry and be refused by
    // ValuesValid.
    m_nMethod = std::clamp(m_nMethod, 0, 2);
    // The zoom is not among the stored settings, so the sample opens at 100%.
    m_nMag = 0;
    SetMag(kMags[m_nMag]);
    EnableControls();
    // Repeated after the strings were added, because a combo box can only select an entry it
    // already holds.
    UpdateData(FALSE);
    return TRUE;
}

// Brings the controls in line with m_nMethod and the zoom. It reads members only, so they must be
// current; Zoom and OnInitDialog call SetMag before it. The sigma edit is left alone because all
// three methods use it.
void CDlgDeconv::EnableControls()
{
    const bool wiener = m_nMethod == 0, entropy = m_nMethod == 1, lucy = m_nMethod == 2;
    for (int id : {1612, kGammaId}) GetDlgItem(id)->EnableWindow(wiener);
    for (int id : {1613, kVarianceId}) GetDlgItem(id)->EnableWindow(entropy);
    for (int id : {1614, kIterationId}) GetDlgItem(id)->EnableWindow(entropy || lucy);
    for (int id : {1619, 1620, 1621, kAduId, kNoiseId, kCameraId}) GetDlgItem(id)->EnableWindow(lucy);
    // The bars are of use only when the magnified sample exceeds the frame in one direction: a
    // sample 200 wide at 2.0 needs 400 and scrolls in a frame of 300.
    const bool scroll = m_nSampleWidth * m_dMag > m_rcFrameSize.Width() || m_nSampleHeight * m_dMag > m_rcFrameSize.Height();
    for (int id : {kHScrollId, kVScrollId})
        if (CWnd* bar = GetDlgItem(id)) bar->EnableWindow(scroll);
    // 3 is the last index of kMags; a longer table needs this limit and the one in Zoom changed
    // together.
    GetDlgItem(kZoomInId)->EnableWindow(m_nMag < 3);
    GetDlgItem(kZoomOutId)->EnableWindow(m_nMag > 0);
    CString text;
    text.Format("%d%%", static_cast<int>(kMags[m_nMag] * 100.0));
    SetDlgItemText(kMagTextId, text);
}

void CDlgDeconv::OnSelchangeMethod()
{
    UpdateData(TRUE);
    EnableControls();
    // The sample may still show a result of the method just left, so it goes back to the original.
    OnUndo();
}

void CDlgDeconv::OnShow()
{
    if (!m_pSample || !m_pSampleOrg) return;
    CWaitCursor wait;
    UpdateData(TRUE);
    // Pressing the button again must not restore the previous result once more. With unusable
    // values this copy is also what remains on show.
    m_pSample->CopyImage(*m_pSampleOrg, nullptr, nullptr);
    CRect whole(0, 0, m_pSample->GetWidth(), m_pSample->GetHeight());
    // Wiener runs on the sample with final FALSE, the two iterative methods with TRUE. The order
    // of the conditions matters: levels are adjusted only after a restoration that succeeded.
    if (ValuesValid() && Restore(*m_pSample, &whole, m_nMethod == 0 ? FALSE : TRUE) && m_bAutoLevel)
        ImgApply<CPrcAutoLevel>(*m_pSample, [&](CPrcAutoLevel& op) { op.Do(&whole); });
    Invalidate(FALSE);
}

void CDlgDeconv::OnUndo()
{
    if (!m_pSample || !m_pSampleOrg) return;
    m_pSample->CopyImage(*m_pSampleOrg, nullptr, nullptr);
    Invalidate(FALSE);
}

void CDlgDeconv::Zoom(int step)
{
    // At either end the clamped index equals the current one, so a further step returns without a
    // repaint.
    const int index = std::clamp(m_nMag + step, 0, 3);
    if (index == m_nMag) return;
    m_nMag = index;
    SetMag(kMags[m_nMag]);
    Invalidate(FALSE);
    EnableControls();
}

void CDlgDeconv::OnZoomIn() { Zoom(1); }

void CDlgDeconv::OnZoomOut() { Zoom(-1); }

BOOL CDlgDeconv::PreTranslateMessage(MSG* msg)
{
    int step = 0;
    if (!SampleZoomKey(msg, &step)) return CPicSampleDialog::PreTranslateMessage(msg);
    // A recognised key with step 0 changes nothing but is still swallowed, so the dialog does not
    // handle it a second time.
    if (step != 0) Zoom(step);
    return TRUE;
}

void CDlgDeconv::OnCamera()
{
    CDlgAdu dialog;
    dialog.m_dAdu = m_dAdu;
    dialog.m_dNoise = m_dNoise;
    // Cancel leaves both values alone. After OK the members hold the chosen camera's values, or
    // the ones passed in if no camera was selected.
    if (dialog.DoModal() != IDOK) return;
    m_dAdu = dialog.m_dAdu;
    m_dNoise = dialog.m_dNoise;
    UpdateData(FALSE);
}

IMGDLG_GALLERY(CDlgDeconv, 1)

// ---- camera list

BEGIN_MESSAGE_MAP(CDlgAdu, CPicDialog)
    ON_LBN_DBLCLK(kListId, OnDblclkList)
END_MESSAGE_MAP()

CDlgAdu::CDlgAdu(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgAdu::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgAdu";
    CPicDialog::UpdateRegistry(save, section);
    UpdateReg(section, "List", 0, m_nList, CRegistry::integer, save);
}

// Fills the list box and m_Cameras in step, so that a line's index also finds its values. This
// needs an unsorted list box: in a sorted one AddString would put lines elsewhere than push_back
// puts the values.
BOOL CDlgAdu::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    m_Cameras.clear();
    CCcdlist cameras;
    // If the list cannot be opened the box stays empty, and OK then returns the caller's values.
    if (cameras.Open()) {
        while (cameras.ReadNext()) {
            CString line;
            // Binning is named only from 2 upwards, where 2 adds "<2x2>" to the line.
            if (cameras.GetBinning() < 2)
                line.Format("%s %s", cameras.GetMaker().GetString(), cameras.GetModel().GetString());
            else
                line.Format("%s %s <%dx%d>", cameras.GetMaker().GetString(), cameras.GetModel().GetString(),
                            cameras.GetBinning(), cameras.GetBinning());
            list->AddString(line);
            m_Cameras.push_back({cameras.GetAdu(), cameras.GetNoise()});
        }
        cameras.Close();
    }
    // An index beyond the end of the list selects nothing, which OnOK meets as a negative
    // selection.
    list->SetCurSel(m_nList);
    return TRUE;
}

void CDlgAdu::OnOK()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    const int selection = list->GetCurSel();
    // The members are set before the base class handles OK, so it already finds the new choice.
    // Without a selection the remembered index is kept.
    if (selection >= 0) m_nList = selection;
    if (selection >= 0 && selection < static_cast<int>(m_Cameras.size())) {
        m_dAdu = m_Cameras[selection].adu;
        m_dNoise = m_Cameras[selection].noise;
    }
    CPicDialog::OnOK();
}

void CDlgAdu::OnDblclkList() { OnOK(); }

AFX_GALLERY_DIALOG("imgdlg", CDlgAdu)
