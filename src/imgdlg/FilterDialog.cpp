#include "FilterDialog.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "Dc.h"
#include "ImgDlgValues.h"
#include "NumericDDX.h"

namespace {

constexpr UINT kChars = 7;

}  // namespace

BEGIN_MESSAGE_MAP(CFilterDialog, CPicPreviewDialog)
    ON_WM_PAINT()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CFilterDialog::CFilterDialog(UINT templateId, CWnd* parent) : CPicPreviewDialog(templateId, parent) {}

void CFilterDialog::AddValue(double* value, const CTrackedValue& track, BOOL allowNegative, bool clampTyped, int low,
                             int high, int ticks)
{
    m_Values.push_back({track, value, allowNegative, clampTyped, low, high, ticks});
}

void CFilterDialog::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    for (Value& v : m_Values) DDX_Double(dx, v.track.editId, *v.value, v.allowNegative, kChars);
}

BOOL CFilterDialog::OnInitDialog()
{
    // The base fills the edits one by one: their change handling waits until all of them hold values.
    m_bShowing = true;
    CPicPreviewDialog::OnInitDialog();
    m_bShowing = false;
    for (const Value& v : m_Values) v.track.InitTrackbar(this, v.low, v.high, v.ticks, *v.value);
    Show();
    MoveSliders();
    return TRUE;
}

void CFilterDialog::Show()
{
    const bool was = m_bShowing;
    m_bShowing = true;
    UpdateData(FALSE);
    m_bShowing = was;
}

void CFilterDialog::MoveSliders()
{
    for (const Value& v : m_Values) v.track.MoveTrackbar(this, *v.value);
}

void CFilterDialog::OnPaint()
{
    CPaintDC dc(this);
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        FirstPreview();
    }
}

void CFilterDialog::ValueChanged(int, Change) { StartPreView(); }

void CFilterDialog::OnChoice()
{
    UpdateData(TRUE);
    StartPreView();
}

BOOL CFilterDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE && !m_bShowing) {
        const int id = LOWORD(wParam);
        for (size_t i = 0; i < m_Values.size(); ++i) {
            Value& v = m_Values[i];
            if (v.track.editId != id) continue;
            UpdateData(TRUE);
            if (v.clampTyped) {
                const double held = ClampValue(*v.value, v.track.minimum, v.track.maximum);
                if (held != *v.value) {
                    *v.value = held;
                    Show();
                }
            }
            v.track.MoveTrackbar(this, *v.value);
            ValueChanged(static_cast<int>(i), Change::Edit);
            return TRUE;
        }
    }
    return CPicPreviewDialog::OnCommand(wParam, lParam);
}

BOOL CFilterDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == UDN_DELTAPOS) {
        for (size_t i = 0; i < m_Values.size(); ++i) {
            Value& v = m_Values[i];
            if (v.track.spinId != static_cast<int>(header->idFrom)) continue;
            UpdateData(TRUE);
            *v.value = SpinValue(*v.value, reinterpret_cast<const NMUPDOWN*>(header)->iDelta, v.track.step,
                                 v.track.minimum, v.track.maximum);
            Show();
            v.track.MoveTrackbar(this, *v.value);
            ValueChanged(static_cast<int>(i), Change::Spin);
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CPicPreviewDialog::OnNotify(wParam, lParam, result);
}

void CFilterDialog::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    for (size_t i = 0; i < m_Values.size(); ++i) {
        Value& v = m_Values[i];
        if (!v.track.trackId || v.track.trackId != id) continue;
        auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(id));
        if (!slider) return;
        *v.value = SliderValue(static_cast<int>(i), slider->GetPos());
        Show();
        ValueChanged(static_cast<int>(i), Change::Slider);
        return;
    }
}
