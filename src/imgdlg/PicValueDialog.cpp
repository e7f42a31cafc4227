/*
 * Carries a change made in one control over to the number and to its other controls. The edit,
 * spin and slider handlers look up the entry by control ID, set the number through its pointer,
 * refresh the other controls and end in ValueChanged; an unregistered ID goes on to the base class
 * or is ignored. m_bWriting ties them together: writing an edit raises EN_CHANGE, which OnCommand
 * would take for typing if the flag were not set.
 */
#include "PicValueDialog.h"

#include "CtrlNotify.h"

BEGIN_MESSAGE_MAP(CPicValueDialog, CPicPreviewDialog)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CPicValueDialog::CPicValueDialog(UINT templateId, CWnd* parent) : CPicPreviewDialog(templateId, parent) {}

void CPicValueDialog::AddValue(const CTrackedValue& controls, double* value, BOOL clampTyped)
{
    // The pointer is stored, so the variable must live as long as the dialog uses it.
    m_Values.push_back({controls, value, clampTyped});
}

void CPicValueDialog::InitTrackbars(int first, int last, int tick)
{
    for (const Entry& e : m_Values) e.controls.InitTrackbar(this, first, last, tick, *e.value);
}

void CPicValueDialog::MoveTrackbars()
{
    for (const Entry& e : m_Values) e.controls.MoveTrackbar(this, *e.value);
}

void CPicValueDialog::ValueChanged(int, Change) { StartPreView(); }

BOOL CPicValueDialog::OnInitDialog()
{
    m_bWriting = TRUE;
    CPicPreviewDialog::OnInitDialog();
    m_bWriting = FALSE;
    return TRUE;
}

void CPicValueDialog::WriteControls()
{
    // The earlier state is put back rather than FALSE, so a call made during OnInitDialog leaves
    // the flag set for the rest of the opening.
    const BOOL before = m_bWriting;
    m_bWriting = TRUE;
    UpdateData(FALSE);
    m_bWriting = before;
}

BOOL CPicValueDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam && HIWORD(wParam) == EN_CHANGE && !m_bWriting) {
        for (size_t i = 0; i < m_Values.size(); ++i) {
            Entry& e = m_Values[i];
            if (e.controls.editId != LOWORD(wParam)) continue;
            UpdateData(TRUE);
            if (e.clampTyped) {
                const double clamped = e.controls.Clamp(*e.value);
                // Text in range is left as typed; rewriting it could reformat it while the user is
                // still typing.
                if (clamped != *e.value) {
                    *e.value = clamped;
                    WriteControls();
                }
            }
            e.controls.MoveTrackbar(this, *e.value);
            ValueChanged(static_cast<int>(i), Change::Edit);
            return TRUE;
        }
    }
    return CPicPreviewDialog::OnCommand(wParam, lParam);
}

BOOL CPicValueDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == UDN_DELTAPOS) {
        for (size_t i = 0; i < m_Values.size(); ++i) {
            Entry& e = m_Values[i];
            if (e.controls.spinId != static_cast<int>(header->idFrom)) continue;
            // Takes in typed text first, so the step starts from the number shown and
            // WriteControls does not overwrite another edit with an older number.
            UpdateData(TRUE);
            *e.value = e.controls.Spin(*e.value, reinterpret_cast<const NMUPDOWN*>(header)->iDelta);
            WriteControls();
            e.controls.MoveTrackbar(this, *e.value);
            ValueChanged(static_cast<int>(i), Change::Spin);
            if (result) *result = 0;  // the control's own position is not used
            return TRUE;
        }
    }
    return CPicPreviewDialog::OnNotify(wParam, lParam, result);
}

void CPicValueDialog::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    const CWnd* control = reinterpret_cast<CWnd*>(bar);
    if (!control) return;
    for (size_t i = 0; i < m_Values.size(); ++i) {
        Entry& e = m_Values[i];
        if (e.controls.trackId != control->GetDlgCtrlID()) continue;
        *e.value = e.controls.FromTrackbar(this);
        WriteControls();
        ValueChanged(static_cast<int>(i), Change::Slider);
        return;
    }
}
