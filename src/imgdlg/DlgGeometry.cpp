/*
 * Control values become arguments for one image operation per dialog. DoDataExchange moves values
 * between controls and members, the spin handlers read the controls before stepping a number and
 * then write it back, and ImageProc runs the operation on m_pImage with m_pUndo and the final flag
 * handed through. ImageProc gives up with FALSE if either image is absent. The resolution dialog
 * adds a chain of its own: an edit goes to WidthChanged or HeightChanged, then to FollowOtherUnit,
 * which keeps pixels and percentages in step while m_bUpdating holds off the edits' own change
 * messages.
 */
#include "DlgGeometry.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "ImgDlgGallery.h"
#include "ImgDlgColors.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgOpClass.h"
#include "ImgResize.h"
#include "ImgResolution.h"
#include "ImgRotate.h"
#include "ImgScroll.h"
#include "ImgSoftBinning.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8007_DlgResolution.h"
#include "ui_8009_DlgResize.h"
#include "ui_8016_DlgRotate.h"
#include "ui_8024_DlgSoftBinning.h"
#include "ui_8049_DlgScroll.h"

// The numbers are the IDD values that the constructors hand to CPicDialog, so a template and its
// dialog class must be renumbered together.
AFX_DIALOG_TEMPLATE(8009, Dlg8009)
AFX_DIALOG_TEMPLATE(8007, Dlg8007)
AFX_DIALOG_TEMPLATE(8016, Dlg8016)
AFX_DIALOG_TEMPLATE(8049, Dlg8049)
AFX_DIALOG_TEMPLATE(8024, Dlg8024)

namespace {

constexpr UINT kGeometryChars = 7;
// The ST6 aspect makes the height 1.174 times what the image's own proportions give. kSt6Inverse
// is 1 / 1.174 and serves the way back from height to width, so the two constants must be changed
// as a pair.
constexpr double kSt6Factor = 1.174;
constexpr double kSt6Inverse = 0.8517887563884157;

// Only the sign of iDelta counts, not its size: zero or negative steps up by one, positive steps
// down by one. The result is then held to the limits, so with a minimum of 1 a step down from 1
// stays at 1, and a typed -20 comes back as 1 after one click.
int SpinInt(NMHDR* header, int value, int minimum, int maximum)
{
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    return std::clamp(delta <= 0 ? value + 1 : value - 1, minimum, maximum);
}

// Writes a number straight into a control that no DDX call covers, so a later UpdateData neither
// refreshes nor reads it. The resize and resolution dialogs use it for the size of the image at
// opening.
void ShowSize(CWnd* dlg, int id, int value)
{
    CString text;
    text.Format("%5d", value);
    dlg->SetDlgItemText(id, text);
}

// Fills a combo box with string ids and the values they stand for. The value is attached at the
// index AddString returns, so it stays with its text even if the list box puts the entries in
// another order. The first entry ends up selected, and a dialog without the control is left alone.
void FillCombo(CWnd* dlg, int id, std::initializer_list<std::pair<UINT, int>> entries)
{
    auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
    if (!combo) return;
    combo->ResetContent();
    for (const auto& [text, data] : entries) combo->SetItemData(combo->AddString(ImgDlgString(text)), data);
    combo->SetCurSel(0);
}

// Value attached to the selected entry. A missing control or an empty selection gives 0, which
// callers cannot tell from a real 0: it reads as UNIT_PIXEL, ASPECT_FIXED or the bicubic method.
int ComboData(CWnd* dlg, int id)
{
    auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
    const int sel = combo ? combo->GetCurSel() : -1;
    return sel >= 0 ? static_cast<int>(combo->GetItemData(sel)) : 0;
}

}  // namespace

// ---- canvas size

BEGIN_MESSAGE_MAP(CDlgResize, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, 1075, OnSpinWidth)
    ON_NOTIFY(UDN_DELTAPOS, 1077, OnSpinHeight)
END_MESSAGE_MAP()

CDlgResize::CDlgResize(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgResize::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Int(dx, 1074, m_nWidth, FALSE, kGeometryChars);
    DDX_Int(dx, 1076, m_nHeight, FALSE, kGeometryChars);
}

BOOL CDlgResize::OnInitDialog()
{
    // The fields start at the present image size. Without an image they keep what the caller or
    // the constructor left in them.
    if (m_pImage) {
        m_nWidth = m_pImage->GetWidth();
        m_nHeight = m_pImage->GetHeight();
    }
    CPicDialog::OnInitDialog();
    // These two show the size at opening for comparison; they stay as they are while the edits
    // change.
    ShowSize(this, 1079, m_nWidth);
    ShowSize(this, 1080, m_nHeight);
    CustomSetArrangeBoxPos(GetDlgItem(1078), 4);
    UpdateData(FALSE);
    return TRUE;
}

// The section passed in is ignored: each dialog here names its own, so its settings stay apart
// from those of the others.
void CDlgResize::UpdateRegistry(BOOL save, const char*) { CPicDialog::UpdateRegistry(save, "DlgResize"); }

// Reads the edits first, so that the members tested here are also the ones ImageProc uses. A width
// or height below 1 brings up the message and FALSE.
BOOL CDlgResize::CheckValue()
{
    UpdateData(TRUE);
    if (m_nWidth < 1 || m_nHeight < 1) {
        AfxMessageBox(ImgDlgString(8122), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgResize::ImageProc(CRect*, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    // The placement is read from the control itself at each run; it has no member and no DDX line,
    // so ImageProc needs the dialog's window to exist.
    const int placement = CustomGetArrangeBoxPos(GetDlgItem(1078));
    float fill[3];
    // The background colour is converted with m_pUndo as the reference, not m_pImage, which is the
    // image being resized.
    BackgroundFill256(m_crBackground, *m_pUndo, fill);
    const int done = ImgApply<CImgResize>(*m_pImage, [&](CImgResize& op) {
        return op.Do(m_nWidth, m_nHeight, placement, fill, m_pUndo, final);
    });
    // The reference points are reset only after the operation reports success; a failed resize
    // leaves them as they were.
    if (!done) return FALSE;
    m_pImage->InitStdPt();
    return TRUE;
}

void CDlgResize::OnSpinWidth(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_nWidth = SpinInt(header, m_nWidth, 1, INT_MAX);
    UpdateData(FALSE);
    *result = 0;
}

void CDlgResize::OnSpinHeight(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_nHeight = SpinInt(header, m_nHeight, 1, INT_MAX);
    UpdateData(FALSE);
    *result = 0;
}

// ---- resolution

BEGIN_MESSAGE_MAP(CDlgResolution, CPicDialog)
    ON_EN_CHANGE(1006, OnChangeWidth)
    ON_EN_CHANGE(1007, OnChangeWidth)
    ON_EN_CHANGE(1047, OnChangeHeight)
    ON_EN_CHANGE(1052, OnChangeHeight)
    ON_NOTIFY(UDN_DELTAPOS, 1046, OnSpinWidth)
    ON_NOTIFY(UDN_DELTAPOS, 1048, OnSpinHeight)
    ON_CBN_SELCHANGE(1471, OnUnit)
    ON_CBN_SELCHANGE(1051, OnAspect)
    ON_CBN_SELCHANGE(1572, OnMethod)
END_MESSAGE_MAP()

CDlgResolution::CDlgResolution(CWnd* parent) : CPicDialog(IDD, parent) {}

// The pixel and percent fields are all exchanged whatever the unit, including the hidden ones.
// FollowOtherUnit must therefore have written both pairs before the next UpdateData(TRUE), or
// stale text would overwrite the members.
void CDlgResolution::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Int(dx, 1006, m_nWidth, FALSE, kGeometryChars);
    DDX_Int(dx, 1047, m_nHeight, FALSE, kGeometryChars);
    DDX_Double(dx, 1007, m_dWidthPercent, FALSE, kGeometryChars);
    DDX_Double(dx, 1052, m_dHeightPercent, FALSE, kGeometryChars);
}

BOOL CDlgResolution::OnInitDialog()
{
    // Writing the edits sends change messages. The flag is raised before the base class fills them
    // and dropped at the very end, so that none of those messages recomputes the size during
    // opening.
    m_bUpdating = TRUE;
    if (m_pImage && m_pImage->GetWidth() > 0) {
        m_nWidth = m_pImage->GetWidth();
        m_nHeight = m_pImage->GetHeight();
        // Height per width, 0.75 for an 800 by 600 image. WidthChanged multiplies by it and
        // HeightChanged divides by it; with no image it keeps its default of 1.
        m_dRatio = static_cast<double>(m_nHeight) / m_nWidth;
    }
    m_dWidthPercent = m_dHeightPercent = 100.0;
    CPicDialog::OnInitDialog();
    ShowSize(this, 1049, m_nWidth);
    ShowSize(this, 1050, m_nHeight);
    FillCombo(this, 1471, {{8164, UNIT_PIXEL}, {8165, UNIT_PERCENT}});
    FillCombo(this, 1051, {{8102, ASPECT_FIXED}, {8103, ASPECT_FREE}, {8104, ASPECT_ST6}});
    FillCombo(this, 1572, {{8209, 1}, {8208, 0}});
    // FillCombo has selected its first entry, bilinear, so the stored method has to be looked up
    // by its value, since list order and method numbers differ. A value that matches no entry
    // leaves the first one selected.
    if (auto* method = static_cast<CComboBox*>(GetDlgItem(1572)))
        for (int i = 0; i < method->GetCount(); ++i)
            if (static_cast<int>(method->GetItemData(i)) == m_nMethod) method->SetCurSel(i);
    // Unit and aspect are not stored: they start at the values of the first entries, which
    // FillCombo has just selected. ShowUnit then hides the percent edits.
    m_nUnit = UNIT_PIXEL;
    m_nAspect = ASPECT_FIXED;
    ShowUnit();
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    return TRUE;
}

void CDlgResolution::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgResolution");
    // The stored placement says where the dialog opens. Its size is left to be taken when it is shown, from
    // its filled controls: given now, before the lists are filled, it would be held to the minimum of the
    // empty lists and open wider at every later opening than at the first.
    if (QWidget* w = save ? nullptr : GetWidget(); w && !w->isVisible()) w->setAttribute(Qt::WA_Resized, false);
    UpdateReg("DlgResolution", "Method", 1, m_nMethod, CRegistry::integer, save);
}

// The limit is on pixels even when percentages are in use, since FollowOtherUnit has turned them
// into pixels. For an image 800 wide, 0.1 percent gives 0.8, cut to 0, and is refused.
BOOL CDlgResolution::CheckValue()
{
    UpdateData(TRUE);
    if (m_nWidth < 1 || m_nHeight < 1) {
        AfxMessageBox(ImgDlgString(8122), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgResolution::ImageProc(CRect*, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    // Only methods 0 and 1 run an operation. With another number done stays 0, so the result is
    // FALSE and the reference points are kept.
    int done = 0;
    if (m_nMethod == 0)
        done = ImgApply<CImgResolution>(*m_pImage, [&](CImgResolution& op) {
            return op.ByCubic(m_pUndo, m_nWidth, m_nHeight, final);
        });
    else if (m_nMethod == 1)
        done = ImgApply<CImgResolution>(*m_pImage, [&](CImgResolution& op) {
            return op.ByLinear(m_pUndo, m_nWidth, m_nHeight, final);
        });
    if (!done) return FALSE;
    m_pImage->InitStdPt();
    return TRUE;
}

// Shows the controls of the unit in use and hides the others. The spin buttons go with the pixel
// edits. No value changes here.
void CDlgResolution::ShowUnit()
{
    const BOOL pixels = m_nUnit == UNIT_PIXEL;
    for (int id : {1006, 1047, 1046, 1048})
        if (CWnd* item = GetDlgItem(id)) item->ShowWindow(pixels ? SW_SHOW : SW_HIDE);
    for (int id : {1007, 1052})
        if (CWnd* item = GetDlgItem(id)) item->ShowWindow(pixels ? SW_HIDE : SW_SHOW);
}

// The width leads and the height follows by the aspect rule; ASPECT_FREE leaves the height alone.
// Pixel results are cut, not rounded: for an 800 by 600 image a width of 400 gives 300 with the
// fixed aspect and 352 with ST6 (352.2). Negative input becomes 0 here and is left for CheckValue
// to refuse.
void CDlgResolution::WidthChanged()
{
    if (m_nUnit == UNIT_PERCENT) {
        if (m_dWidthPercent < 0) m_dWidthPercent = 0;
        if (m_nAspect == ASPECT_FIXED) m_dHeightPercent = m_dWidthPercent;
        if (m_nAspect == ASPECT_ST6) m_dHeightPercent = m_dWidthPercent * kSt6Factor;
    } else {
        if (m_nWidth < 0) m_nWidth = 0;
        if (m_nAspect == ASPECT_FIXED) m_nHeight = static_cast<int>(m_nWidth * m_dRatio);
        if (m_nAspect == ASPECT_ST6) m_nHeight = static_cast<int>(m_nWidth * m_dRatio * kSt6Factor);
    }
    FollowOtherUnit();
}

// The mirror of WidthChanged, with the height leading. Because both ways cut the fraction, they
// need not return to the same pair: in the 800 by 600 image a height of 352 with ST6 gives 399.77,
// so a width of 399 and not 400.
void CDlgResolution::HeightChanged()
{
    if (m_nUnit == UNIT_PERCENT) {
        if (m_dHeightPercent < 0) m_dHeightPercent = 0;
        if (m_nAspect == ASPECT_FIXED) m_dWidthPercent = m_dHeightPercent;
        if (m_nAspect == ASPECT_ST6) m_dWidthPercent = m_dHeightPercent * kSt6Inverse;
    } else {
        if (m_nHeight < 0) m_nHeight = 0;
        if (m_nAspect == ASPECT_FIXED) m_nWidth = static_cast<int>(m_nHeight / m_dRatio);
        if (m_nAspect == ASPECT_ST6) m_nWidth = static_cast<int>(m_nHeight / m_dRatio * kSt6Inverse);
    }
    FollowOtherUnit();
}

void CDlgResolution::FollowOtherUnit()
{
    const int imageWidth = m_pImage ? m_pImage->GetWidth() : 0;
    const int imageHeight = m_pImage ? m_pImage->GetHeight() : 0;
    if (m_nUnit == UNIT_PERCENT) {
        // ImageProc knows only pixels, so the percentages must be turned into a size here. 31.3
        // percent of 800 is 250.4, cut to 250; without an image both sizes become 0.
        m_nWidth = static_cast<int>(imageWidth * m_dWidthPercent * 0.01);
        m_nHeight = static_cast<int>(imageHeight * m_dHeightPercent * 0.01);
    } else if (imageWidth > 0 && imageHeight > 0) {
        // Rounds to one decimal: 250 of 800 is 31.25 percent, times ten plus a half gives 313,
        // shown as 31.3. The image size is tested above because it is the divisor.
        m_dWidthPercent = std::floor(static_cast<double>(m_nWidth) / imageWidth * 100.0 * 10.0 + 0.5) * 0.1;
        m_dHeightPercent = std::floor(static_cast<double>(m_nHeight) / imageHeight * 100.0 * 10.0 + 0.5) * 0.1;
    }
    // Without the flag, writing the edits would call OnChangeWidth and OnChangeHeight, which would
    // compute and write again from half-updated controls.
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
}

// Serves both the pixel and the percent edit; WidthChanged decides by m_nUnit which of them leads.
void CDlgResolution::OnChangeWidth()
{
    if (m_bUpdating) return;
    UpdateData(TRUE);
    WidthChanged();
}

void CDlgResolution::OnChangeHeight()
{
    if (m_bUpdating) return;
    UpdateData(TRUE);
    HeightChanged();
}

void CDlgResolution::OnSpinWidth(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    if (m_nUnit == UNIT_PERCENT)
        m_dWidthPercent = SpinValue(m_dWidthPercent, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 1.0, 1e9);
    else
        m_nWidth = SpinInt(header, m_nWidth, 1, INT_MAX);
    WidthChanged();
    *result = 0;
}

void CDlgResolution::OnSpinHeight(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    if (m_nUnit == UNIT_PERCENT)
        m_dHeightPercent = SpinValue(m_dHeightPercent, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 1.0, 1e9);
    else
        m_nHeight = SpinInt(header, m_nHeight, 1, INT_MAX);
    HeightChanged();
    *result = 0;
}

void CDlgResolution::OnUnit()
{
    const int unit = ComboData(this, 1471);
    // Both units are already in step, so a switch only changes what is visible and nothing is
    // recomputed.
    if (unit == m_nUnit) return;
    m_nUnit = unit;
    ShowUnit();
}

// The new aspect is applied from the width, so the height is the side that gives way. Going to
// ASPECT_FREE changes neither side.
void CDlgResolution::OnAspect()
{
    m_nAspect = ComboData(this, 1051);
    UpdateData(TRUE);
    WidthChanged();
}

// Only noted here; ImageProc picks the operation from it at its next run.
void CDlgResolution::OnMethod() { m_nMethod = ComboData(this, 1572); }

// ---- rotation

BEGIN_MESSAGE_MAP(CDlgRotate, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, 1117, OnSpinAngle)
END_MESSAGE_MAP()

CDlgRotate::CDlgRotate(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgRotate::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, 1116, m_dAngle, TRUE, kGeometryChars);
    DDX_Radio(dx, 1118, m_nClock);
    DDX_Check(dx, 1224, m_bSizeFixed);
}

void CDlgRotate::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgRotate");
    UpdateReg("DlgRotate", "Angle", 0.0, m_dAngle, save);
    UpdateReg("DlgRotate", "Clock", 0, m_nClock, CRegistry::integer, save);
    UpdateReg("DlgRotate", "SizeFixed", 0, m_bSizeFixed, CRegistry::flag, save);
}

BOOL CDlgRotate::ImageProc(CRect*, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    // The operation gets one signed angle: 30 with the second radio button chosen is passed as
    // -30.
    const double angle = m_nClock == 1 ? -m_dAngle : m_dAngle;
    const int bytes[3] = {GetRValue(m_crBackground), GetGValue(m_crBackground), GetBValue(m_crBackground)};
    double fill[3];
    // The fill is needed in the image's own values, so each byte is placed on the level range of
    // its plane: with a minimum of 100 and a range of 1000, byte 51 gives 100 + 0.2 * 1000 = 300.
    if (m_pUndo->GetPlanes() >= 3) {
        for (int k = 0; k < 3; ++k)
            fill[k] = m_pUndo->GetLevelMin(k) + bytes[k] / 255.0 * m_pUndo->GetLevelRange(k);
    } else {
        // With fewer than three planes the colour is reduced to one weighted grey, cut to an
        // integer, and placed on the range of plane 0. Pure red gives 76. All three entries are
        // set to it.
        const int grey = static_cast<int>(0.299 * bytes[0] + 0.587 * bytes[1] + 0.114 * bytes[2]);
        fill[0] = fill[1] = fill[2] = m_pUndo->GetLevelMin(0) + grey / 255.0 * m_pUndo->GetLevelRange(0);
    }
    // Here the reset comes before the rotation and does not depend on its result.
    m_pImage->InitStdPt();
    return ImgApply<CImgRotate>(*m_pImage, [&](CImgRotate& op) {
        // The check box is passed inverted: a fixed size is 0, otherwise 1.
        return op.Do(angle, fill, m_pUndo, m_bSizeFixed ? 0 : 1, final);
    });
}

void CDlgRotate::OnSpinAngle(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dAngle = SpinValue(m_dAngle, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, -360.0, 360.0);
    UpdateData(FALSE);
    *result = 0;
}

// ---- scroll

namespace {
// The direction radios in the order of their values: up, down, right, left.
constexpr int kScrollIds[4] = {1422, 1423, 1420, 1421};
}  // namespace

BEGIN_MESSAGE_MAP(CDlgScroll, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, 1419, OnSpinShift)
END_MESSAGE_MAP()

CDlgScroll::CDlgScroll(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgScroll::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    // The ids do not run in the order of the direction values, so the buttons are matched through
    // kScrollIds instead of DDX_Radio. If none is checked, m_nDirection keeps its last value.
    if (dx->m_bSaveAndValidate) {
        for (int i = 0; i < 4; ++i)
            if (IsDlgButtonChecked(kScrollIds[i])) m_nDirection = i;
    } else {
        for (int i = 0; i < 4; ++i) CheckDlgButton(kScrollIds[i], i == m_nDirection ? BST_CHECKED : BST_UNCHECKED);
    }
    DDX_Int(dx, 1418, m_nShift, FALSE, kGeometryChars);
}

void CDlgScroll::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgScroll");
    UpdateReg("DlgScroll", "Direction", 0, m_nDirection, CRegistry::integer, save);
    UpdateReg("DlgScroll", "Shift", 0, m_nShift, CRegistry::integer, save);
}

BOOL CDlgScroll::ImageProc(CRect*, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    // Direction is split into a sign and an axis. A shift of 10 becomes 10 vertical for up, -10
    // vertical for down, 10 horizontal for right and -10 horizontal for left.
    const int amount = (m_nDirection == 1 || m_nDirection == 3) ? -m_nShift : m_nShift;
    const int horizontal = (m_nDirection == 2 || m_nDirection == 3) ? 1 : 0;
    const int done = ImgApply<CImgScroll>(*m_pImage, [&](CImgScroll& op) {
        return op.Do(amount, horizontal, m_pUndo, final);
    });
    m_pImage->InitStdPt();
    return done ? TRUE : FALSE;
}

void CDlgScroll::OnSpinShift(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // Unlike the sizes, a shift may be 0, which is also its stored default.
    m_nShift = SpinInt(header, m_nShift, 0, INT_MAX);
    UpdateData(FALSE);
    *result = 0;
}

// ---- soft binning (settings of its own: the composite dialog keeps its values apart)

BEGIN_MESSAGE_MAP(CDlgSoftBinning, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, 1217, OnSpinX)
    ON_NOTIFY(UDN_DELTAPOS, 1218, OnSpinY)
END_MESSAGE_MAP()

CDlgSoftBinning::CDlgSoftBinning(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgSoftBinning::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Int(dx, 1212, m_nBinX, FALSE, kGeometryChars);
    DDX_Int(dx, 1213, m_nBinY, FALSE, kGeometryChars);
    DDX_Check(dx, 1215, m_bLevel);
}

void CDlgSoftBinning::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgSoftBinning");
    UpdateReg("DlgSoftBinning", "BX", 1, m_nBinX, CRegistry::integer, save);
    UpdateReg("DlgSoftBinning", "BY", 1, m_nBinY, CRegistry::integer, save);
    UpdateReg("DlgSoftBinning", "LEVEL", 1, m_bLevel, CRegistry::flag, save);
}

// Typed values must lie in 1 to 10 in both directions, the same limits the spin handlers clamp to.
// Change them in all three places.
BOOL CDlgSoftBinning::CheckValue()
{
    UpdateData(TRUE);
    if (m_nBinX < 1 || m_nBinX > 10 || m_nBinY < 1 || m_nBinY > 10) {
        AfxMessageBox(ImgDlgString(8133), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgSoftBinning::ImageProc(CRect*, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    // As in the rotation, the reference points are reset before the operation and whatever it
    // returns.
    m_pImage->InitStdPt();
    return ImgApply<CImgSoftBinning>(*m_pImage, [&](CImgSoftBinning& op) {
        return op.Do(m_nBinX, m_nBinY, 0, m_bLevel, m_pUndo, final);
    });
}

void CDlgSoftBinning::OnSpinX(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_nBinX = SpinInt(header, m_nBinX, 1, 10);
    UpdateData(FALSE);
    *result = 0;
}

void CDlgSoftBinning::OnSpinY(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_nBinY = SpinInt(header, m_nBinY, 1, 10);
    UpdateData(FALSE);
    *result = 0;
}

IMGDLG_GALLERY(CDlgResize, 1)
IMGDLG_GALLERY(CDlgResolution, 1)
IMGDLG_GALLERY(CDlgRotate, 1)
IMGDLG_GALLERY(CDlgScroll, 1)
IMGDLG_GALLERY(CDlgSoftBinning, 1)
