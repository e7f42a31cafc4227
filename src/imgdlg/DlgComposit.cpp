/*
 * Runs two dialogs that combine open images into the document's image with a live preview. Control
 * messages copy the edits into members, adjust them and call StartPreView; ImageProc then rebuilds
 * the target from those members and the undo image, for previews as well as for the final run
 * behind OK. Since the target holds the preview, the undo image takes its place wherever the
 * target itself is picked as a source. A writing flag keeps text set by the code from being taken
 * for user input. Shifts and rotation come from typing, nudging or reference points, and in the
 * first dialog also from star matching.
 */
#include "DlgComposit.h"

#include <algorithm>

#include "App.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgMatching.h"
#include "EphCalc.h"
#include "FitsHeader.h"
#include "ImgCmyComposit.h"
#include "ImgComposit.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgMatching.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicStrings.h"
#include "PrcAutoLevel.h"
#include "PrcMatching.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8001_DlgComposit.h"
#include "ui_8042_DlgCmyComposit.h"

AFX_DIALOG_TEMPLATE(8001, Dlg8001)
AFX_DIALOG_TEMPLATE(8042, Dlg8042)

namespace {

constexpr int kImageId = 1031, kCompositMethodId = 1041, kRateId = 1178, kRateSpinId = 1459, kRateLabelId = 1180;
constexpr int kXId = 1225, kYId = 1226, kDirectionId = 1035, kRotationId = 1042, kRotationSpinId = 1038;
constexpr int kUseLevelId = 1167, kCutMinusId = 1179, kSaturationId = 1563, kSaturationSpinId = 1564;
constexpr int kDarkBandId = 1561, kDarkBandSpinId = 1562, kCompositAutoLevelId = 1227, kMatchingId = 1228;
constexpr UINT kCompositChars = 7;
// Listed in order of method number, because the selected combo index goes straight into m_nMethod
// and from there to CImgComposit. Moving an entry would change the meaning of a stored "Method"
// value and of the tests for 2, 3 and 9.
constexpr UINT kCompositMethodStrings[] = {8110, 8106, 8123, 8107, 8108, 8109, 8130, 8148, 8149, 8220};
constexpr UINT IDS_DARK_BAND_RANGE = 8187;

// The two methods for which the rate controls are enabled and the rate spin may climb to 500
// instead of 100 percent.
bool WideRate(int method) { return method == 2 || method == 9; }

// An instant of a header time as days, comparable across time zones.
double Days(const tagADATE& d)
{
    // Days from the civil date (proleptic Gregorian), then the time of day less the zone.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    // Years are counted from March, so a leap day falls at the end of its year, and are grouped in
    // 400-year eras of 146097 days. 29 February 2024 becomes year 2023 with era 5, yoe 23, mp 11,
    // doy 365 and doe 8765, giving day 739250; 1 March gives 739251. The y - 399 makes the
    // division round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (d.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const double days = era * 146097.0 + doe;
    // The zone, in hours, is subtracted to reach a common time: 21:00 in zone 9 and 12:00 in zone
    // 0 both add 0.5 day.
    return days + (d.hour + d.minute / 60.0 + d.second / 3600.0 - d.timezone) / 24.0;
}

}  // namespace

// ---- composite of two images

BEGIN_MESSAGE_MAP(CDlgComposit, CPicPreviewDialog)
    ON_CBN_SELCHANGE(kImageId, OnSelchangeImage)
    ON_CBN_SELCHANGE(kCompositMethodId, OnSelchangeMethod)
    ON_EN_CHANGE(kRateId, OnChanged)
    ON_EN_CHANGE(kXId, OnChanged)
    ON_EN_CHANGE(kYId, OnChanged)
    ON_EN_CHANGE(kRotationId, OnChanged)
    ON_EN_CHANGE(kSaturationId, OnChanged)
    ON_EN_CHANGE(kDarkBandId, OnChangeDarkBand)
    ON_BN_CLICKED(kUseLevelId, OnLevelCheck)
    ON_BN_CLICKED(kCutMinusId, OnChanged)
    ON_NOTIFY(UDN_DELTAPOS, kRateSpinId, OnDeltaposRate)
    ON_NOTIFY(UDN_DELTAPOS, kRotationSpinId, OnDeltaposRotation)
    ON_NOTIFY(UDN_DELTAPOS, kSaturationSpinId, OnDeltaposSaturation)
    ON_NOTIFY(UDN_DELTAPOS, kDarkBandSpinId, OnDeltaposDarkBand)
    ON_BN_CLICKED(kCompositAutoLevelId, OnAutoLevel)
    ON_BN_CLICKED(kMatchingId, OnMatching)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

CDlgComposit::CDlgComposit(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgComposit::UpdateRegistry(BOOL save, const char*)
{
    // The caller's section name is ignored, so the base settings and these are stored together
    // under one fixed name. The offsets and the rotation are not stored, as they belong to one
    // pair of images.
    const char* section = "DlgComposit";
    CPicPreviewDialog::UpdateRegistry(save, section);
    UpdateReg(section, "CutMinus", 1, m_bCutMinus, CRegistry::flag, save);
    UpdateReg(section, "UseLevel", 1, m_bUseLevel, CRegistry::flag, save);
    UpdateReg(section, "RateWeight", 0.0, m_dRateWeight, save);
    UpdateReg(section, "RateNBR", 100.0, m_dRateNBR, save);
    UpdateReg(section, "LevelNBR", 95.0, m_dLevelNBR, save);
    UpdateReg(section, "PixelNBR", 0, m_nPixelNBR, CRegistry::integer, save);
    UpdateReg(section, "Method", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(section, "Rate", 50.0, m_dRate, save);
}

void CDlgComposit::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kCompositMethodId, m_nMethod);
    DDX_Double(dx, kRateId, m_dRate, FALSE, kCompositChars);
    DDX_Double(dx, kXId, m_dX, TRUE, kCompositChars);
    DDX_Double(dx, kYId, m_dY, TRUE, kCompositChars);
    DDX_Double(dx, kRotationId, m_dRotation, TRUE, kCompositChars);
    DDX_Check(dx, kUseLevelId, m_bUseLevel);
    DDX_Check(dx, kCutMinusId, m_bCutMinus);
    DDX_Double(dx, kSaturationId, m_dLevelNBR, FALSE, kCompositChars);
    DDX_Int(dx, kDarkBandId, m_nPixelNBR, FALSE, kCompositChars);
}

// Maps no choice, or the target itself, to the undo image. Reading the target instead would feed
// the last preview back into the next one.
CVelImage* CDlgComposit::Source(CVelImage* chosen) const { return !chosen || chosen == m_pImage ? m_pUndo : chosen; }

// Writes the members to the controls. Setting an edit's text raises EN_CHANGE at once, and without
// the flag OnChanged would read back a half-filled dialog and start a preview for each field.
void CDlgComposit::Show()
{
    m_bWriting = true;
    UpdateData(FALSE);
    m_bWriting = false;
}

BOOL CDlgComposit::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    CVelImage* other = Source(m_pOther);
    // The undo image is still empty when the dialog opens, so its minimum and maximum are computed
    // on the first run rather than in OnInitDialog, and once only, since its pixels stay the same
    // between previews.
    if (m_bFirstCall) {
        m_bFirstCall = false;
        m_pUndo->CalcMinMax();
    }
    // The level arrays hold three entries, so further planes are left alone.
    const int planes = std::min(m_pImage->GetPlanes(), 3);
    std::array<double, 3> savedMin{}, savedMax{};
    for (int p = 0; p < planes; ++p) {
        savedMin[p] = m_pImage->GetLevelMin(p);
        savedMax[p] = m_pImage->GetLevelMax(p);
        // The operation sees the display levels the target had at opening, whatever has been set
        // since. The result therefore does not depend on levels changed between two previews.
        m_pImage->SetLevel(p, m_LevelMin[p], m_LevelMax[p]);
    }
    // Rate and saturation are kept in percent and passed as fractions, so a rate of 50 becomes
    // 0.5. The source is the undo image and the target only receives the result, which lets each
    // run start afresh.
    const int done = ImgApply<CImgComposit>(*m_pImage, [&](CImgComposit& op) {
        return op.Do(m_pUndo, other, m_dX, m_dY, m_dRotation, m_nMethod, m_dRate / 100.0, m_bUseLevel, m_bCutMinus,
                     m_dLevelNBR / 100.0, m_nPixelNBR, rect, final, -1);
    });
    // Puts back the levels found on entry, so a display range set through OnAutoLevel survives the
    // preview.
    for (int p = 0; p < planes; ++p) m_pImage->SetLevel(p, savedMin[p], savedMax[p]);
    return done ? TRUE : FALSE;
}

BOOL CDlgComposit::OnInitDialog()
{
    // The image list is subclassed before the base initialises, and the flag is set before it too,
    // because the base's first data exchange already fills the edits.
    m_Image.SubclassDlgItem(kImageId, this);
    m_bWriting = true;
    CPicPreviewDialog::OnInitDialog();
    for (int p = 0; m_pImage && p < std::min(m_pImage->GetPlanes(), 3); ++p) {
        m_LevelMin[p] = m_pImage->GetLevelMin(p);
        m_LevelMax[p] = m_pImage->GetLevelMax(p);
    }
    // Cleared on each opening; the first partner is the undo image, so the dialog starts by
    // combining the picture with itself in register.
    m_dX = m_dY = m_dRotation = 0.0;
    m_Image.CollectImage(m_pDoc);
    m_pOther = m_pUndo;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kCompositMethodId));
    combo->ResetContent();
    for (UINT id : kCompositMethodStrings) combo->AddString(ImgDlgString(id));
    // A stored method outside the ten entries is pulled into 0 .. 9. The second UpdateData is
    // needed because the base ran its exchange before the combo had any strings to select.
    m_nMethod = std::clamp(m_nMethod, 0, 9);
    UpdateData(FALSE);
    m_bWriting = false;
    EnableControls();
    m_bFirstCall = true;
    m_nBandFactor = 40;
    return TRUE;
}

void CDlgComposit::EnableControls()
{
    GetDlgItem(kUseLevelId)->EnableWindow(m_nMethod >= 0);
    GetDlgItem(kCutMinusId)->EnableWindow(m_nMethod == 3);
    for (int id : {kRateId, kRateSpinId, kRateLabelId}) GetDlgItem(id)->EnableWindow(WideRate(m_nMethod));
    // The ids from 1561 to 1568 include the dark band and saturation edits with their spins. Ids
    // without a control are skipped.
    for (int id = 1561; id <= 1568; ++id)
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(m_nMethod == 9);
}

// Starts the register anew for the chosen image. The offsets are zeroed first, so values fitted to
// the previous image cannot carry over, and GetFitPrm then receives them by name to fill from the
// reference points.
void CDlgComposit::OnSelchangeImage()
{
    m_dX = m_dY = m_dRotation = 0.0;
    m_pOther = Source(m_Image.GetImage(FALSE));
    if (m_pOther) {
        m_pOther->CalcMinMax();
        m_pImage->GetFitPrm(m_pOther, m_dX, m_dY, m_dRotation);
    }
    Show();
    StartPreView();
}

void CDlgComposit::OnSelchangeMethod()
{
    UpdateData(TRUE);
    Show();
    EnableControls();
    // The controls are enabled for the new method before the preview starts, as UpdateData has
    // just brought m_nMethod up to date.
    StartPreView();
}

void CDlgComposit::OnChanged()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    StartPreView();
}

void CDlgComposit::OnLevelCheck()
{
    UpdateData(TRUE);
    EnableControls();
    StartPreView();
}

// A typed value outside 0 .. 2 is reported and then clamped, so 5 becomes 2 and -1 becomes 0. Show
// writes the corrected text under the writing flag, so the correction does not enter this handler
// again.
void CDlgComposit::OnChangeDarkBand()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    if (m_nPixelNBR < 0 || m_nPixelNBR > 2) {
        AfxMessageBox(ImgDlgString(IDS_DARK_BAND_RANGE), MB_OK);
        m_nPixelNBR = std::clamp(m_nPixelNBR, 0, 2);
        Show();
    }
    StartPreView();
}

void CDlgComposit::OnDeltaposRate(NMHDR* header, LRESULT* result)
{
    // Typed text is read first so that the step starts from what the edit shows. The other spin
    // handlers follow the same order: read, step within bounds, show, preview.
    UpdateData(TRUE);
    m_dRate = SpinValue(m_dRate, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 0.0, WideRate(m_nMethod) ? 500.0 : 100.0);
    Show();
    StartPreView();
    *result = 0;
}

void CDlgComposit::OnDeltaposRotation(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dRotation = SpinValue(m_dRotation, reinterpret_cast<NMUPDOWN*>(header)->iDelta, ModifierStep(), -360.0, 360.0);
    Show();
    StartPreView();
    *result = 0;
}

void CDlgComposit::OnDeltaposSaturation(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dLevelNBR = SpinValue(m_dLevelNBR, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 0.0, 100.0);
    Show();
    StartPreView();
    *result = 0;
}

void CDlgComposit::OnDeltaposDarkBand(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // SpinValue works in doubles; the step of 1 and the bounds 0 and 2 keep the result whole, so
    // the cast loses nothing.
    m_nPixelNBR = static_cast<int>(SpinValue(m_nPixelNBR, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 0.0, 2.0));
    Show();
    StartPreView();
    *result = 0;
}

LRESULT CDlgComposit::OnDirection(WPARAM wParam, LPARAM)
{
    UpdateData(TRUE);
    // The low word holds the direction. The offsets are changed in place, by a step that depends
    // on the modifier keys.
    MoveByDirection(static_cast<int>(LOWORD(wParam)), ModifierStep(), m_dX, m_dY);
    Show();
    StartPreView();
    return 0;
}

// Works on the target, which holds the preview, and not on the undo image. The inner block ends
// the wait cursor before the preview is started.
void CDlgComposit::OnAutoLevel()
{
    if (!m_pImage) return;
    {
        CWaitCursor wait;
        ImgApply<CPrcAutoLevel>(*m_pImage, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    }
    StartPreView();
}

// Looks for the shift between the two images by their stars. Cancelling the settings, or an empty
// partner, leaves the offsets as they are.
void CDlgComposit::OnMatching()
{
    // The matching settings dialog, filled from the stored settings.
    CPrcMatching matching;
    CDlgMatching settings;
    settings.m_nMaxGap = matching.GetMaxGap();
    settings.m_bSubPixel = matching.GetSubpixel();
    if (settings.DoModal() != IDOK) return;
    matching.SetMaxGap(settings.m_nMaxGap);
    matching.SetSubpixel(settings.m_bSubPixel);
    CVelImage* other = Source(m_pOther);
    // Until a preview has run the target still holds its own pixels and the undo image is empty.
    CVelImage* reference = m_pUndo && !m_pUndo->IsEmpty() ? m_pUndo : m_pImage;
    if (!reference || !other || other->IsEmpty()) return;
    // Copies are passed in, starting from the present offsets, so a failed search cannot spoil the
    // members.
    double x = m_dX, y = m_dY;
    BOOL found;
    MatchOutcome why = MatchOutcome::kPlaced;
    {
        CWaitCursor wait;
        found = matching.Calc(reference, other, &x, &y, 1, &why);
    }
    if (!found) {
        // The offsets stay; the user learns why nothing moved and what to change.
        const UINT text = why == MatchOutcome::kBeyondReach ? IDS_PIC_MATCHING_BEYOND
                          : why == MatchOutcome::kFixedPattern ? IDS_PIC_MATCHING_PATTERN
                                                               : IDS_PIC_MATCHING_UNPLACED;
        AfxMessageBox(PicLoadString(text), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_dX = x;
    m_dY = y;
    // The search yields a shift only, so a rotation left from an earlier fit would no longer
    // belong to it.
    m_dRotation = 0.0;
    Show();
    StartPreView();
}

void CDlgComposit::OnOK()
{
    UpdateData(TRUE);
    // The accepted rate is also kept per method for 2 and 9, and must be set before the base's
    // OnOK runs.
    if (m_nMethod == 2) m_dRateWeight = m_dRate;
    if (m_nMethod == 9) m_dRateNBR = m_dRate;
    // The span of the two exposures, read before the final run; written to the result after it, since the
    // undo preparation gives the target a new image.
    bool span = false;
    tagADATE start{}, end{};
    double sum = 0.0;
    CVelImage* other = Source(m_pOther);
    // A picture combined with itself has no second exposure, so its times are left alone.
    if (m_pImage && other && other != m_pUndo && other != m_pImage) {
        const CFitsHeader& a = m_pImage->GetFitsHeader();
        const CFitsHeader& b = other->GetFitsHeader();
        tagADATE startA{}, endA{}, startB{}, endB{};
        double exposureA = 0.0, exposureB = 0.0;
        // All six values must be readable, or the header keeps its own times. The span runs from
        // the earlier start to the later end, compared through Days so that zones may differ.
        // Exposures of 120 and 180 give a sum of 300 and a mean of 150.
        if (a.GetDateTime(&startA) && a.GetEndDateTime(&endA) && a.GetExposureTime(&exposureA) &&
            b.GetDateTime(&startB) && b.GetEndDateTime(&endB) && b.GetExposureTime(&exposureB)) {
            start = Days(startA) <= Days(startB) ? startA : startB;
            end = Days(endA) >= Days(endB) ? endA : endB;
            sum = exposureA + exposureB;
            span = true;
        }
    }
    CPicPreviewDialog::OnOK();
    if (span && !m_bError) m_pImage->GetFitsHeader().SetMidDateTime(&start, &end, sum, 2, sum / 2.0);
}

IMGDLG_GALLERY(CDlgComposit, 3)

// ---- CMY composite

namespace {

constexpr int kGroupBase[3] = {1272, 1279, 1286};  // image list; +1 direction, +2 x, +3 y, +4 rotation, +5 spin

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCmyComposit, CPicPreviewDialog)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

CDlgCmyComposit::CDlgCmyComposit(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgCmyComposit::UpdateRegistry(BOOL save, const char*) { CPicPreviewDialog::UpdateRegistry(save, "DlgRMYCmpst"); }

void CDlgCmyComposit::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    for (int k = 0; k < 3; ++k) {
        DDX_Double(dx, kGroupBase[k] + 2, m_Group[k].x, TRUE, kCompositChars);
        DDX_Double(dx, kGroupBase[k] + 3, m_Group[k].y, TRUE, kCompositChars);
        DDX_Double(dx, kGroupBase[k] + 4, m_Group[k].rotation, TRUE, kCompositChars);
    }
}

void CDlgCmyComposit::Show()
{
    m_bWriting = true;
    UpdateData(FALSE);
    m_bWriting = false;
}

// Builds the colour image from the three groups. The target is made colour first because it may
// have been a single plane, and m_bOk tells the operation whether OK has been pressed.
BOOL CDlgCmyComposit::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage) return FALSE;
    const Group &c = m_Group[0], &m = m_Group[1], &y = m_Group[2];
    if (!c.image || !m.image || !y.image) return TRUE;  // nothing to do without three images
    m_pImage->ToColor();
    ImgApply<CImgCmyComposit>(*m_pImage, [&](CImgCmyComposit& op) {
        return op.Do(c.image, c.x, c.y, c.rotation, m.image, m.x, m.y, m.rotation, y.image, y.x, y.y, y.rotation, rect,
                     m_bOk, final);
    });
    return TRUE;
}

BOOL CDlgCmyComposit::OnInitDialog()
{
    for (int k = 0; k < 3; ++k) m_Image[k].SubclassDlgItem(kGroupBase[k], this);
    m_bWriting = true;
    CPicPreviewDialog::OnInitDialog();
    // Cleared on opening, so previews run with FALSE until OnOK sets it.
    m_bOk = FALSE;
    for (int k = 0; k < 3; ++k) {
        m_Group[k] = {m_pUndo, 0.0, 0.0, 0.0};
        m_Image[k].CollectImage(m_pDoc);
    }
    UpdateData(FALSE);
    m_bWriting = false;
    m_nBandFactor = 40;
    return TRUE;
}

// Places group k against whichever other group has more reference points. For cyan and magenta a
// tie goes to yellow; for yellow it goes to magenta. With 3 points in magenta and 2 in yellow,
// cyan is fitted to magenta. If neither has points, the group stays at zero shift and rotation.
void CDlgCmyComposit::RegisterFromReference(int k)
{
    Group& g = m_Group[k];
    g.x = g.y = g.rotation = 0.0;
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    auto points = [&](int i) { return m_Group[i].image ? m_Group[i].image->GetStdPtNum() : 0; };
    if (points(a) == 0 && points(b) == 0) return;
    int reference;
    switch (k) {
    case 0: reference = points(2) < points(1) ? 1 : 2; break;   // magenta when yellow has fewer
    case 1: reference = points(2) < points(0) ? 0 : 2; break;   // cyan when yellow has fewer
    default: reference = points(1) >= points(0) ? 1 : 0; break;  // magenta when it has at least as many
    }
    const Group& r = m_Group[reference];
    // The reference's own shift and rotation go in as well, since that image may itself have been
    // moved. Groups fitted earlier are not fitted again when their reference changes.
    if (r.image && g.image) r.image->GetFitPrm(g.image, g.x, g.y, g.rotation, r.x, r.y, r.rotation);
}

// Serves the three like groups in one loop instead of separate map entries. For magenta, with base
// 1279, the edits are 1281, 1282 and 1283.
BOOL CDlgCmyComposit::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    for (int k = 0; k < 3; ++k) {
        if (id == kGroupBase[k] && code == CBN_SELCHANGE) {
            CVelImage* chosen = m_Image[k].GetImage(FALSE);
            m_Group[k].image = !chosen || chosen == m_pImage ? m_pUndo : chosen;
            RegisterFromReference(k);
            Show();
            StartPreView();
            return TRUE;
        }
        if (code == EN_CHANGE && id >= kGroupBase[k] + 2 && id <= kGroupBase[k] + 4) {
            // Changes made by Show are swallowed without a preview, yet still reported as handled.
            if (!m_bWriting) {
                UpdateData(TRUE);
                StartPreView();
            }
            return TRUE;
        }
    }
    return CPicPreviewDialog::OnCommand(wParam, lParam);
}

// Handles the rotation spins by id, base + 5; the loop is skipped for a null header or another
// code, which then goes to the base.
BOOL CDlgCmyComposit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    for (int k = 0; header && header->code == UDN_DELTAPOS && k < 3; ++k) {
        if (static_cast<int>(header->idFrom) != kGroupBase[k] + 5) continue;
        UpdateData(TRUE);
        m_Group[k].rotation = SpinValue(m_Group[k].rotation, reinterpret_cast<const NMUPDOWN*>(header)->iDelta,
                                        ModifierStep(), -360.0, 360.0);
        Show();
        StartPreView();
        if (result) *result = 0;
        return TRUE;
    }
    return CPicPreviewDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDlgCmyComposit::OnDirection(WPARAM wParam, LPARAM lParam)
{
    for (int k = 0; k < 3; ++k) {
        // One message serves three direction buttons, and lParam carries the id of the sender.
        if (static_cast<int>(lParam) != kGroupBase[k] + 1) continue;
        UpdateData(TRUE);
        MoveByDirection(static_cast<int>(LOWORD(wParam)), ModifierStep(), m_Group[k].x, m_Group[k].y);
        Show();
        StartPreView();
    }
    return 0;
}

void CDlgCmyComposit::OnOK()
{
    // Set before the base's OnOK, because the final ImageProc run there passes it on.
    m_bOk = TRUE;
    CPicPreviewDialog::OnOK();
}

IMGDLG_GALLERY(CDlgCmyComposit, 1)
