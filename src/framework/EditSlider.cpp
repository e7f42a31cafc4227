/*
 * Keeps an edit box and a slider on the same whole number. Attach binds the pair and shows the
 * first value; after that OnEditChange carries typed text to the slider and OnScroll carries the
 * slider's position to the edit. The accepted number is kept in m_value, and m_writing is set
 * around each position or text write so that the notification it causes is ignored.
 */
#include "EditSlider.h"

#include <cctype>

BOOL CEditSlider::ParseWhole(const CString& text, int* value)
{
    int i = 0;
    const bool negative = text.GetLength() > 0 && text[0] == '-';
    if (negative) i = 1;
    const int digits = text.GetLength() - i;
    // Nine digits at most keep number inside an int: 999999999 fits, while ten digits could
    // overflow it.
    if (digits < 1 || digits > 9) return FALSE;
    int number = 0;
    for (; i < text.GetLength(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return FALSE;
        number = number * 10 + (text[i] - '0');
    }
    *value = negative ? -number : number;
    return TRUE;
}

BOOL CEditSlider::Attach(CWnd* dialog, int editId, int sliderId, int lowest, int highest, int value, BOOL ticks)
{
    if (!dialog) return FALSE;
    auto* edit = dynamic_cast<CEdit*>(dialog->GetDlgItem(editId));
    auto* slider = dynamic_cast<CSliderCtrl*>(dialog->GetDlgItem(sliderId));
    if (!edit || !slider) return FALSE;
    m_edit = edit;
    m_slider = slider;
    m_lowest = lowest;
    m_highest = highest;
    slider->SetRange(lowest, highest);
    if (ticks) slider->SetTicFreq(1);
    // Comes after SetRange, because the slider clamps its position to the range in force.
    SetValue(value);
    return TRUE;
}

void CEditSlider::SetValue(int value)
{
    if (!m_edit || !m_slider) return;
    m_value = value;
    m_writing = true;
    m_slider->SetPos(value);
    CString text;
    text.Format("%d", value);
    m_edit->SetWindowText(text);
    m_writing = false;
}

BOOL CEditSlider::OnEditChange()
{
    if (m_writing || !m_edit) return FALSE;
    CString text;
    m_edit->GetWindowText(text);
    int value = 0;
    if (!m_parse(text, &value) || value < m_lowest || value > m_highest) return FALSE;
    m_value = value;
    m_writing = true;
    m_slider->SetPos(value);
    m_writing = false;
    return TRUE;
}

BOOL CEditSlider::OnScroll(CScrollBar* bar)
{
    if (m_writing || !m_slider || reinterpret_cast<CWnd*>(bar) != m_slider) return FALSE;
    m_value = m_slider->GetPos();
    m_writing = true;
    CString text;
    text.Format("%d", m_value);
    m_edit->SetWindowText(text);
    m_writing = false;
    return TRUE;
}
