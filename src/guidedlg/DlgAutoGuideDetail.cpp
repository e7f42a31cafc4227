/*
 * Lets the user edit autoguider settings in members that the owner fills before the modal run and
 * reads afterwards. Opening the dialog derives each move in the unit not in use, then writes the
 * members into the controls. Typing, leaving a field and spinning pass through m_Fields into the
 * members, and MoveChanged then converts the partner field. The option buttons are read into
 * members first, and UpdateEnabling works from those members. OK rereads every control before the
 * base closes the dialog.
 */
#include "DlgAutoGuideDetail.h"

#include <cmath>

#include "Cat.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "DlgSelectDir.h"
#include "Gallery.h"
#include "GuideDlgStrings.h"
#include "Resources.h"
#include "ui_1771_DlgAutoGuideDetail.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1771, Dlg1771)

namespace {

constexpr const char* kDetailSection = "DlgAutoGuideDetail";

// The folder chooser with this library's texts; it lists folders only.
class CGuideSelectDir : public CDlgSelectDir {
public:
    explicit CGuideSelectDir(CWnd* parent)
        : CDlgSelectDir(TRUE, nullptr, kDummyName, OFN_HIDEREADONLY, "dummy|*.___||", parent)
    {
        m_ofn.nFilterIndex = 0;
    }

protected:
    BOOL OnInitDialog() override
    {
        // The base goes first, so that the texts set below are the ones that stay.
        CDlgSelectDir::OnInitDialog();
        if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(GuideDlgString(IDS_GUIDEDLG_SELECT_FOLDER));
        if (CWnd* label = GetDlgItem(1091)) label->SetWindowText(GuideDlgString(IDS_GUIDEDLG_FOLDER_PLACE));
        return TRUE;
    }
};

// Both kinds of slash count, so a path ending in a backslash does not get a second separator.
bool EndsWithSeparator(const CString& path)
{
    return !path.IsEmpty() && (path.Right(1) == "/" || path.Right(1) == "\\");
}

}  // namespace

// The range runs from the lowest spin id, 263 + 1000 = 1263 (retry), to the highest, 3134 + 1000 =
// 4134 (lost dimming). A new field whose edit id lies outside 263 to 3134 needs a wider range, or
// its spin never reaches OnSpin.
BEGIN_MESSAGE_MAP(CDlgAutoGuideDetail, CPicDialog)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 263 + CDlgAutoGuideDetail::kSpinOffset, 3134 + CDlgAutoGuideDetail::kSpinOffset,
                    OnSpin)
    ON_BN_CLICKED(IDC_XONLY, OnRefresh)
    ON_BN_CLICKED(IDC_LOG, OnRefresh)
    ON_BN_CLICKED(IDC_BACKLASH, OnRefresh)
    ON_BN_CLICKED(IDC_MIN_IN_SEC, OnRefresh)
    ON_BN_CLICKED(IDC_MIN_IN_PX, OnRefresh)
    ON_BN_CLICKED(IDC_MAX_IN_SEC, OnRefresh)
    ON_BN_CLICKED(IDC_MAX_IN_PX, OnRefresh)
    ON_BN_CLICKED(IDC_LOG_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CDlgAutoGuideDetail::CDlgAutoGuideDetail(CCat* cat, CWnd* parent) : CPicDialog(IDD, parent), m_pCat(cat)
{
    // Each row ties an edit and its spin to a member, with the lowest and highest value and, for
    // decimals, the step and format. The table keeps the members' addresses, so it belongs to this
    // one object and must not be copied to another.
    constexpr UINT s = kSpinOffset;
    m_Fields.Add(IDC_RANGE, IDC_RANGE + s, &m_nRange, 0, 100);
    m_Fields.Add(IDC_MIN_SEC_RA, IDC_MIN_SEC_RA + s, &m_dTMinMoveX, 0.0, 10.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MIN_SEC_DEC, IDC_MIN_SEC_DEC + s, &m_dTMinMoveY, 0.0, 10.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MIN_PX_RA, IDC_MIN_PX_RA + s, &m_dSenseX, 0.0, 10.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MIN_PX_DEC, IDC_MIN_PX_DEC + s, &m_dSenseY, 0.0, 10.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MAX_SEC_RA, IDC_MAX_SEC_RA + s, &m_dTMaxMoveX, 0.0, 60.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MAX_SEC_DEC, IDC_MAX_SEC_DEC + s, &m_dTMaxMoveY, 0.0, 60.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MAX_PX_RA, IDC_MAX_PX_RA + s, &m_dMaxSenseX, 0.0, 10.0, 0.1, "%.1f");
    m_Fields.Add(IDC_MAX_PX_DEC, IDC_MAX_PX_DEC + s, &m_dMaxSenseY, 0.0, 10.0, 0.1, "%.1f");
    m_Fields.Add(IDC_LOST_DIMMING, IDC_LOST_DIMMING + s, &m_nLostDimming, 0, 100);
    m_Fields.Add(IDC_RETRY, IDC_RETRY + s, &m_nRetry, 0, 10);
    m_Fields.Add(IDC_AGGRESSIVE_RA, IDC_AGGRESSIVE_RA + s, &m_dAggressiveX, 0.0, 1.0, 0.1, "%.1f");
    m_Fields.Add(IDC_AGGRESSIVE_DEC, IDC_AGGRESSIVE_DEC + s, &m_dAggressiveY, 0.0, 1.0, 0.1, "%.1f");
    m_Fields.Add(IDC_BACKLASH_RA, IDC_BACKLASH_RA + s, &m_dBacklashAggressiveX, 0.0, 1.0, 0.1, "%.1f");
    m_Fields.Add(IDC_BACKLASH_DEC, IDC_BACKLASH_DEC + s, &m_dBacklashAggressiveY, 0.0, 1.0, 0.1, "%.1f");
    m_Fields.Add(IDC_CALIB_RA, IDC_CALIB_RA + s, &m_dTCalibX, 0.0, 99.9, 0.1, "%.1f");
    m_Fields.Add(IDC_CALIB_DEC, IDC_CALIB_DEC + s, &m_dTCalibY, 0.0, 99.9, 0.1, "%.1f");
    m_Fields.Add(IDC_THRESHOLD, IDC_THRESHOLD + s, &m_nThreshold, 0, 100);
}

int CDlgAutoGuideDetail::DimmingFromCountLimit(double countLimit)
{
    // Truncated as shown, but a limit of 0.9 stored as 0.8999... still shows 10, not 9.
    return static_cast<int>((1.0 - countLimit) * 100.0 + 1.0e-6);
}

// Halves go towards plus infinity: 0.25 gives floor(3.0) / 10 = 0.3, and -0.25 gives floor(-2.0) /
// 10 = -0.2.
double CDlgAutoGuideDetail::Round1(double v) { return std::floor(v * 10.0 + 0.5) / 10.0; }

// Only the section name is settled here, with a default for null. The guide settings themselves
// are not stored by this class; they travel through the public members.
void CDlgAutoGuideDetail::UpdateRegistry(BOOL save, const char* section)
{
    CPicDialog::UpdateRegistry(save, section ? section : kDetailSection);
}

BOOL CDlgAutoGuideDetail::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    UpdateRegistry(FALSE, nullptr);
    SetDlgItemText(IDC_LOG_PATH, m_strLogPath);
    // The unit in use gives the other one; a speed of 0 leaves the derived value as it was.
    auto derive = [](int inPixels, double& seconds, double& pixels, double speed) {
        // With seconds in use, 0.1 s at 4 px/s gives 0.4 px. With pixels in use, 2.0 px at 4 px/s
        // gives 0.5 s, and that division needs a positive, finite speed.
        if (!inPixels)
            pixels = seconds * speed;
        else if (speed > 0.0 && std::isfinite(speed))
            seconds = pixels / speed;
    };
    // The plus speeds stand for both directions of an axis; the minus speeds take no part in the
    // conversion.
    derive(m_nMinUnit, m_dTMinMoveX, m_dSenseX, m_dPpsRAplus);
    derive(m_nMinUnit, m_dTMinMoveY, m_dSenseY, m_dPpsDECplus);
    derive(m_nMaxUnit, m_dTMaxMoveX, m_dMaxSenseX, m_dPpsRAplus);
    derive(m_nMaxUnit, m_dTMaxMoveY, m_dMaxSenseY, m_dPpsDECplus);
    // Rounding changes the members, not just the display, so a move below 0.05 becomes 0.0. It
    // comes before the write so that fields and members agree.
    RoundMoves();
    m_Fields.Write(this);
    CheckDlgButton(IDC_XONLY, m_bXOnly ? 1 : 0);
    CheckDlgButton(IDC_BACKLASH, m_bBacklashComp ? 1 : 0);
    CheckDlgButton(IDC_LOG, m_bOutputLog ? 1 : 0);
    // CheckRadioButton clears every id from the first to the last given, so the two buttons of a
    // pair must keep neighbouring ids.
    CheckRadioButton(IDC_MIN_IN_SEC, IDC_MIN_IN_PX, m_nMinUnit ? IDC_MIN_IN_PX : IDC_MIN_IN_SEC);
    CheckRadioButton(IDC_MAX_IN_SEC, IDC_MAX_IN_PX, m_nMaxUnit ? IDC_MAX_IN_PX : IDC_MAX_IN_SEC);
    CheckDlgButton(IDC_MSG_SHOW, m_nMessage ? 0 : 1);
    CheckDlgButton(IDC_MSG_NONE, m_nMessage ? 1 : 0);
    // Comes last because it works from the members and may force the backlash box on, over the
    // state set above.
    UpdateEnabling();
    return TRUE;
}

void CDlgAutoGuideDetail::RoundMoves()
{
    for (double* v : {&m_dTMinMoveX, &m_dTMinMoveY, &m_dSenseX, &m_dSenseY, &m_dTMaxMoveX, &m_dTMaxMoveY,
                      &m_dMaxSenseX, &m_dMaxSenseY})
        *v = Round1(*v);
}

BOOL CDlgAutoGuideDetail::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE) {
        const UINT id = LOWORD(wParam);
        // The log path is text and has no row in m_Fields, so it is followed by hand.
        if (id == IDC_LOG_PATH) {
            CString text;
            GetDlgItemText(IDC_LOG_PATH, text);
            SetLogPath(text);
            return TRUE;
        }
        if (m_Fields.Typed(this, id)) {
            MoveChanged(id);
            return TRUE;
        }
    }
    // Any numeric field may arrive here; MoveChanged does nothing for an id that is not one of the
    // eight moves.
    if (HIWORD(wParam) == EN_KILLFOCUS && m_Fields.Left(this, LOWORD(wParam))) {
        MoveChanged(LOWORD(wParam));
        return TRUE;
    }
    return CPicDialog::OnCommand(wParam, lParam);
}

// Only the member gets the closing slash, so the text being typed is left alone: "/home/log" is
// kept as "/home/log/". An empty path stays empty, since adding a slash would turn it into the
// root folder.
void CDlgAutoGuideDetail::SetLogPath(const CString& text)
{
    m_strLogPath = text;
    if (!m_strLogPath.IsEmpty() && !EndsWithSeparator(m_strLogPath)) m_strLogPath += "/";
}

// A nonzero result to UDN_DELTAPOS stops the up-down control from moving its own position; the
// value is changed through m_Fields instead.
void CDlgAutoGuideDetail::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    const UINT spin = static_cast<UINT>(header->idFrom);
    if (m_Fields.Spun(this, spin, reinterpret_cast<NMUPDOWN*>(header)->iDelta)) {
        // MoveChanged expects the edit's id, so the offset comes off again: 1265 becomes 265.
        MoveChanged(spin - kSpinOffset);
        // MoveChanged leaves out the field it is called for. After a spin nobody is typing there,
        // so its rounded value is written as well.
        if (const CGuideField* f = m_Fields.BySpin(spin)) m_Fields.Write(this, *f);
    }
}

// The direction of the conversion follows the field edited, not the unit chosen by the radio
// buttons. For example, 2.0 typed as the declination minimum in pixels at 3 px/s gives 0.667 s,
// which is rounded to 0.7.
void CDlgAutoGuideDetail::MoveChanged(UINT edit)
{
    struct Pair {
        UINT seconds, pixels;
        double *sec, *px;
        bool ra;
    };
    const Pair pairs[] = {
        {IDC_MIN_SEC_RA, IDC_MIN_PX_RA, &m_dTMinMoveX, &m_dSenseX, true},
        {IDC_MIN_SEC_DEC, IDC_MIN_PX_DEC, &m_dTMinMoveY, &m_dSenseY, false},
        {IDC_MAX_SEC_RA, IDC_MAX_PX_RA, &m_dTMaxMoveX, &m_dMaxSenseX, true},
        {IDC_MAX_SEC_DEC, IDC_MAX_PX_DEC, &m_dTMaxMoveY, &m_dMaxSenseY, false},
    };
    for (const Pair& p : pairs) {
        if (edit != p.seconds && edit != p.pixels) continue;
        const double speed = p.ra ? m_dPpsRAplus : m_dPpsDECplus;
        UINT other = 0;
        if (edit == p.seconds) {
            *p.px = *p.sec * speed;
            other = p.pixels;
        } else if (speed > 0.0 && std::isfinite(speed)) {
            *p.sec = *p.px / speed;
            other = p.seconds;
        }
        // The field being typed keeps its text; the others show the rounded values.
        RoundMoves();
        // All four pairs are written again, because RoundMoves may have changed moves other than
        // the edited pair.
        for (const Pair& q : pairs)
            for (UINT id : {q.seconds, q.pixels})
                if (id != edit || id == other)
                    if (const CGuideField* f = m_Fields.ByEdit(id)) m_Fields.Write(this, *f);
        return;
    }
}

void CDlgAutoGuideDetail::ReadChoices()
{
    m_bXOnly = IsDlgButtonChecked(IDC_XONLY) ? TRUE : FALSE;
    m_bBacklashComp = IsDlgButtonChecked(IDC_BACKLASH) ? TRUE : FALSE;
    m_bOutputLog = IsDlgButtonChecked(IDC_LOG) ? TRUE : FALSE;
    m_nMinUnit = IsDlgButtonChecked(IDC_MIN_IN_PX) ? 1 : 0;
    m_nMaxUnit = IsDlgButtonChecked(IDC_MAX_IN_PX) ? 1 : 0;
    m_nMessage = IsDlgButtonChecked(IDC_MSG_NONE) ? 1 : 0;
}

void CDlgAutoGuideDetail::ReadAll()
{
    // The fields are taken as they stand, without another conversion, so both units keep the
    // values shown.
    m_Fields.Read(this);
    ReadChoices();
    CString text;
    GetDlgItemText(IDC_LOG_PATH, text);
    SetLogPath(text);
}

void CDlgAutoGuideDetail::OnRefresh()
{
    // The members must be up to date first, because UpdateEnabling looks at them and not at the
    // buttons.
    ReadChoices();
    UpdateEnabling();
}

void CDlgAutoGuideDetail::UpdateEnabling()
{
    // With a CCat whose call returns 0 here, backlash compensation is forced on and its box
    // locked, while its strengths stay editable. Both the box and the member are set, so that a
    // later ReadChoices finds the same state. Without a CCat nothing is forced.
    const bool bitran = m_pCat && m_pCat->CcdGetCcdVender(1) == 0;
    if (bitran) {
        CheckDlgButton(IDC_BACKLASH, 1);
        m_bBacklashComp = TRUE;
    }
    // Numeric fields are switched through m_Fields, other controls directly; an id without a
    // window is passed over.
    auto enable = [this](UINT id, bool on) {
        if (m_Fields.ByEdit(id))
            m_Fields.Enable(this, id, on ? TRUE : FALSE);
        else if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            w->EnableWindow(on ? TRUE : FALSE);
    };
    // A declination field needs its own condition and also that X-only is off. Disabled fields
    // keep their values and still follow conversions.
    const bool dec = !m_bXOnly;
    const bool minSec = m_nMinUnit == 0, maxSec = m_nMaxUnit == 0;
    enable(IDC_DEC_LABEL, dec);
    enable(IDC_MIN_SEC_RA, minSec);
    enable(IDC_MIN_SEC_DEC, minSec && dec);
    enable(IDC_MIN_SEC_LABEL, minSec);
    enable(IDC_MIN_PX_RA, !minSec);
    enable(IDC_MIN_PX_DEC, !minSec && dec);
    enable(IDC_MIN_PX_LABEL, !minSec);
    enable(IDC_MAX_SEC_RA, maxSec);
    enable(IDC_MAX_SEC_DEC, maxSec && dec);
    enable(IDC_MAX_SEC_LABEL, maxSec);
    enable(IDC_MAX_PX_RA, !maxSec);
    enable(IDC_MAX_PX_DEC, !maxSec && dec);
    enable(IDC_MAX_PX_LABEL, !maxSec);
    enable(IDC_AGGRESSIVE_DEC, dec);
    enable(IDC_CALIB_DEC, dec);
    enable(IDC_BACKLASH_LABEL, m_bBacklashComp);
    enable(IDC_BACKLASH_RA, m_bBacklashComp);
    enable(IDC_BACKLASH_DEC, m_bBacklashComp && dec);
    enable(IDC_BACKLASH, !bitran);
    enable(IDC_LOG_PATH, m_bOutputLog);
    enable(IDC_LOG_BROWSE, m_bOutputLog);
}

void CDlgAutoGuideDetail::OnBrowse()
{
    CGuideSelectDir dialog(this);
    CString folder;
    GetDlgItemText(IDC_LOG_PATH, folder);
    dialog.m_ofn.lpstrTitle = nullptr;
    // m_ofn holds bare pointers, so title and folder must stay alive and unchanged until DoModal
    // returns.
    const CString title = GuideDlgString(IDS_GUIDEDLG_SELECT_FOLDER);
    dialog.m_ofn.lpstrTitle = title.GetString();
    if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (dialog.DoModal() != IDOK) return;
    CString chosen = dialog.GetFolderOfChoice();
    // Cancelling or an empty choice leaves the old path in place.
    if (chosen.IsEmpty()) return;
    if (!EndsWithSeparator(chosen)) chosen += "/";
    SetDlgItemText(IDC_LOG_PATH, chosen);
    SetLogPath(chosen);
}

// The controls have to be read while they still exist and before the owner takes the members back.
void CDlgAutoGuideDetail::OnOK()
{
    ReadAll();
    CPicDialog::OnOK();
}

// Sample values for the gallery. The units stay at seconds, so the pixel fields are derived: 0.1 s
// gives 0.4 and 0.3 px, and 2.0 s gives 8.0 and 6.0 px. The dialog is modal and finished when the
// function returns, hence the empty pointer.
AFX_GALLERY_WINDOW("guidedlg", CDlgAutoGuideDetail::IDD, CDlgAutoGuideDetail, AFX_GALLERY_ONE_LOOK, []() {
    CDlgAutoGuideDetail dialog;
    dialog.m_nRange = 8;
    dialog.m_dPpsRAplus = dialog.m_dPpsRAminus = 4.0;
    dialog.m_dPpsDECplus = dialog.m_dPpsDECminus = 3.0;
    dialog.m_dTMinMoveX = dialog.m_dTMinMoveY = 0.1;
    dialog.m_dTMaxMoveX = dialog.m_dTMaxMoveY = 2.0;
    dialog.m_nLostDimming = 70;
    dialog.m_nRetry = 3;
    dialog.m_dAggressiveX = dialog.m_dAggressiveY = 0.8;
    dialog.m_dBacklashAggressiveX = dialog.m_dBacklashAggressiveY = 0.5;
    dialog.m_dTCalibX = dialog.m_dTCalibY = 5.0;
    dialog.m_nThreshold = 20;
    dialog.m_bOutputLog = TRUE;
    dialog.m_strLogPath = "/home/observer/guide/";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
