/*
 * Runs the view toolbar and the combo box placed inside it. A choice in the box is sent to the
 * frame as a command, and the current angle or distance comes back through OnUpdateAngle or
 * OnUpdateAU. Those two rebuild the list when its kind changes, then let SelectOrAddExtra select
 * the value. The list holds m_nEntryCount fixed entries, followed by at most one extra, and the
 * methods rely on that layout.
 */
#include "BarView.h"

#include <cstdlib>

#include "ChartCommandIds.h"
#include "ChildControls.h"
#include "CmdTarget.h"
#include "CtrlNotify.h"
#include "GdiObject.h"
#include "MDIFrame.h"
#include "FwNumbers.h"

IMPLEMENT_DYNAMIC(CBarView, CVelToolBar)

namespace {

const char* const kAngles[] = {"120", "90", "60", "30", "10", "5", "2", "1", "0.5", "0.1"};
const char* const kDistances[] = {"200", "150", "100", "70", "50", "20", "10", "5", "3", "1"};

}  // namespace

BEGIN_MESSAGE_MAP(CBarView, CVelToolBar)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_ZOOM_UP, OnUpdateZoom)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_ZOOM_DOWN, OnUpdateZoom)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CORVEL_LOOK_EAST, ID_CORVEL_LOOK_ZENITH, OnUpdateZoom)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_LOOK_HRZ, OnUpdateLookHRZ)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CORVEL_MIRROR_NORMAL, ID_CORVEL_MIRROR_FLIP, OnUpdateMirror)
    ON_CBN_SELCHANGE(ID_CORVEL_ZOOM_STEP, OnSelChangeCombo)
END_MESSAGE_MAP()

CBarView::CBarView() = default;
CBarView::~CBarView() = default;

BOOL CBarView::Create(CFrameWnd* frame)
{
    if (!CreateFrameBar(frame, IDR_BARVIEW, IDS_TITLE)) return FALSE;
    m_pFrame = frame;
    const int index = CommandToIndex(ID_CORVEL_ZOOM_STEP);
    if (index < 0) return FALSE;
    // The button becomes a separator as wide as the box, which reserves the space the box is laid
    // over.
    SetButtonInfo(index, ID_CORVEL_ZOOM_STEP, TBBS_SEPARATOR, kComboWidth);
    CRect place;
    GetItemRect(index, &place);
    place.right = place.left + kComboWidth;
    // The list drops down kComboDropHeight pixels; the closed box is as high as a button.
    if (!AfxCreateComboBox(m_wndCombo, WS_CHILD | WS_VISIBLE | WS_VSCROLL, place, this, ID_CORVEL_ZOOM_STEP)) return FALSE;
    if (HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT); font && font->m_pFont) m_wndCombo.SetFont(font->m_pFont);
    m_strDegree.LoadString(IDS_DEGREE);
    m_strAU.LoadString(IDS_AU);
    for (const char* a : kAngles) m_wndCombo.AddString(CString(a) + m_strDegree);
    // Index 1 is 90 degrees. The list mode is still LIST_NONE here, so the first OnUpdateAngle or
    // OnUpdateAU rebuilds this list and counts its entries.
    m_wndCombo.SetCurSel(1);
    SetLabelCommand(ID_CORVEL_ZOOM_STEP);
    return TRUE;
}

namespace {

// The update request of the view-range box: enabling applies to the box.
class ComboCmdUI final : public CCmdUI {
public:
    explicit ComboCmdUI(CComboBox& combo) : m_combo(combo) {}
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        if (m_combo.GetSafeHwnd()) m_combo.EnableWindow(on);
    }

private:
    CComboBox& m_combo;
};

}  // namespace

// The base class updates the buttons; the box is a window of its own and needs a separate request
// under its command id.
void CBarView::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler)
{
    CVelToolBar::OnUpdateCmdUI(target, disableIfNoHndler);
    if (!m_wndCombo.GetSafeHwnd() || !target) return;
    ComboCmdUI ui(m_wndCombo);
    ui.m_nID = ID_CORVEL_ZOOM_STEP;
    // FALSE leaves the box as it is when no handler answers for its id.
    ui.DoUpdate(target, FALSE);
}

BOOL CBarView::GetDroppedState() const { return m_wndCombo.GetSafeHwnd() && m_wndCombo.GetDroppedState(); }

void CBarView::OnSelChangeCombo()
{
    // The choice reaches the chart bar through the frame like a button's command.
    if (m_pFrame && ::IsWindow(m_pFrame)) m_pFrame->SendMessage(WM_COMMAND, ID_CORVEL_ZOOM_STEP, 0);
}

// Selects value among the fixed entries or shows it as the extra one. With nine fixed entries and
// no 45 among them, 45 is added at index 9. extra tells whether that entry exists and must match
// the list, because the entry is deleted by position.
void CBarView::SelectOrAddExtra(double value, BOOL& extra, double* extraValue, const CString& unit, BOOL whole)
{
    int found = -1;
    for (int i = 0; i < m_nEntryCount; ++i) {
        CString text;
        m_wndCombo.GetLBText(i, text);
        if (FwAtof(text) == value) found = i;
    }
    if (found >= 0) {
        m_wndCombo.SetCurSel(found);
        if (extra) {
            // A fixed entry now shows the value, so the extra one behind the fixed entries goes.
            m_wndCombo.DeleteString(m_nEntryCount);
            extra = FALSE;
        }
        return;
    }
    if (extra) {
        if (extraValue) {
            // The exact value is compared, not the text, because the text is rounded or cut.
            if (*extraValue == value) return;
        } else {
            CString text;
            m_wndCombo.GetLBText(m_nEntryCount, text);
            // Without a stored value, the number is read back from the entry's text.
            if (FwAtof(text) == value) return;
        }
        m_wndCombo.DeleteString(m_nEntryCount);
        extra = FALSE;
    }
    CString text;
    // From 1 upwards, and for distances in general, the fraction is cut off: 45.7 is shown as 45.
    // Smaller angles keep one decimal.
    if (whole || value >= 1.0) text.Format("%d%s", static_cast<int>(value), unit.GetString());
    else text.Format("%3.1f%s", value, unit.GetString());
    const int index = m_wndCombo.AddString(text);
    extra = TRUE;
    if (extraValue) *extraValue = value;
    m_wndCombo.SetCurSel(index);
}

void CBarView::OnUpdateAngle(double angle, double maximum)
{
    if (!::IsWindow(&m_wndCombo)) return;
    // A maximum of 0 means unknown and keeps the old one; a different maximum changes which angles
    // fit and forces a rebuild.
    const BOOL newMaximum = maximum != 0.0 && maximum != m_dMaximum;
    if (newMaximum) m_dMaximum = maximum;
    if (m_nListMode != LIST_ANGLE || newMaximum) {
        // ResetContent removes the extra entry too, so both flags are cleared with it.
        m_bExtraAngle = m_bExtraAU = FALSE;
        m_nListMode = LIST_ANGLE;
        m_wndCombo.ResetContent();
        m_nEntryCount = 0;
        for (const char* a : kAngles) {
            // An angle equal to the maximum is left out as well: with 120 the list starts at 90,
            // and a view of exactly 120 appears as the extra entry.
            if (FwAtof(a) >= m_dMaximum) continue;
            m_wndCombo.AddString(CString(a) + m_strDegree);
            ++m_nEntryCount;
        }
    }
    SelectOrAddExtra(angle, m_bExtraAngle, &m_dExtraAngle, m_strDegree, FALSE);
}

void CBarView::OnUpdateAU(double au)
{
    if (!::IsWindow(&m_wndCombo)) return;
    if (m_nListMode != LIST_AU) {
        m_bExtraAngle = m_bExtraAU = FALSE;
        m_nListMode = LIST_AU;
        m_wndCombo.ResetContent();
        m_nEntryCount = 0;
        for (const char* d : kDistances) {
            m_wndCombo.AddString(CString(d) + m_strAU);
            ++m_nEntryCount;
        }
    }
    SelectOrAddExtra(au, m_bExtraAU, nullptr, m_strAU, TRUE);
}

void CBarView::OnUpdateZoom(CCmdUI* ui) { ui->Enable(m_nEnable); }

// The button is off while the horizon is already level.
void CBarView::OnUpdateLookHRZ(CCmdUI* ui) { ui->Enable(m_nEnable && !m_nLookHRZ); }

void CBarView::OnUpdateMirror(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    // The state is the id's distance from the first mirror command, so the mirror ids must stay
    // consecutive and in the order of SetMirror's values.
    ui->SetCheck(m_nMirror == static_cast<int>(ui->m_nID - ID_CORVEL_MIRROR_NORMAL));
}
