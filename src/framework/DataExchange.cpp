/*
 * Moves values between dialog controls and variables, in the direction given by
 * m_bSaveAndValidate. UpdateData builds a CDataExchange on the stack and hands it to
 * DoDataExchange, where the DDX_ value calls find their control through PrepareCtrl or
 * PrepareEditCtrl, which also record it for the failure path. Numbers pass through the Parse
 * helpers, and a rejected text makes FailWith show a message and throw past the remaining calls
 * back to UpdateData. Variables read before the failure keep their new values, since nothing is
 * rolled back. A control that is absent or of another class is skipped without failing.
 */
#include "DataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "Controls.h"
#include "MsgBox.h"
#include "Resources.h"

namespace {

// Thrown by Fail, caught by UpdateData; never leaves the framework's exchange.
struct DataExchangeFailure {};

// Strips blanks and tabs only, so a line break stays and makes the number parsers refuse the text.
// All-blank input becomes empty, which they refuse as well.
std::string Trimmed(const CString& text)
{
    std::string s(text.GetString());
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Writes out only on success. With the limits of a short, "32767" passes, while "40000" parses but
// is above hi and returns false.
bool ParseSigned(const CString& text, long long lo, long long hi, long long& out)
{
    std::string s = Trimmed(text);
    // from_chars accepts a minus but no leading plus, so one plus is removed first.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty()) return false;
    long long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text: "12a" stops at the letter and is refused.
    // The error code covers text without digits and numbers too large for long long.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Refuses values outside the range instead of wrapping them: with hi = 255 both "256" and "-1"
// return false and leave out untouched.
bool ParseUnsigned(const CString& text, unsigned long long hi, unsigned long long& out)
{
    std::string s = Trimmed(text);
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty() || s[0] == '-') return false;
    unsigned long long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v > hi) return false;
    out = v;
    return true;
}

bool ParseReal(const CString& text, double& out)
{
    std::string s = Trimmed(text);
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty()) return false;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also understands "inf" and "nan", hence the isfinite test. "1e3" is accepted as
    // 1000, while "1,5" stops at the comma and fails.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// digits counts significant digits, not decimals, and trailing zeros are dropped. The 64
// characters are ample for the 6 and 15 digits the callers ask for.
CString RealText(double v, int digits)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return CString(std::string(buf, r.ptr));
}

// The message comes first because Fail throws. Callers rely on this never returning: their
// assignment after it must not run with an unparsed value.
void FailWith(CDataExchange* pDX, UINT stringId)
{
    AfxMessageBox(stringId, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// The text of the edit, or writes it; false when the id does not exist.
bool ExchangeText(CDataExchange* pDX, int id, CString& text)
{
    HWND ctrl = pDX->PrepareEditCtrl(id);
    if (!ctrl) return false;
    if (pDX->m_bSaveAndValidate)
        ctrl->GetWindowText(text);
    else
        ctrl->SetWindowText(text);
    return true;
}

// The limits of T serve as the accepted range. The variable keeps its old value when the control
// is missing or the text is refused.
template <typename T>
void ExchangeSigned(CDataExchange* pDX, int id, T& value)
{
    CString text;
    if (!pDX->m_bSaveAndValidate) {
        text = CString(std::to_string(static_cast<long long>(value)));
        ExchangeText(pDX, id, text);
        return;
    }
    // Without this exit a missing control would leave text empty, and the parse below would report
    // an error for a field that is not there.
    if (!ExchangeText(pDX, id, text)) return;
    long long v = 0;
    if (!ParseSigned(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
        FailWith(pDX, AFX_IDP_PARSE_INT);
    value = static_cast<T>(v);
}

template <typename T>
void ExchangeUnsigned(CDataExchange* pDX, int id, T& value, UINT messageId)
{
    CString text;
    if (!pDX->m_bSaveAndValidate) {
        // Widening before to_string makes a BYTE come out as a number: 65 is shown as "65", not as
        // a letter.
        text = CString(std::to_string(static_cast<unsigned long long>(value)));
        ExchangeText(pDX, id, text);
        return;
    }
    if (!ExchangeText(pDX, id, text)) return;
    unsigned long long v = 0;
    if (!ParseUnsigned(text, std::numeric_limits<T>::max(), v)) FailWith(pDX, messageId);
    value = static_cast<T>(v);
}

// Null for a null control, for a widget that is not a button, and for a button outside a group;
// RadioSet treats these alike.
QButtonGroup* GroupOf(HWND radio)
{
    auto* b = radio ? qobject_cast<QAbstractButton*>(radio->GetWidget()) : nullptr;
    return b ? b->group() : nullptr;
}

// The radio buttons of the group in ascending id order (only the button itself without a group).
std::vector<CButton*> RadioSet(CWnd* dlg, HWND first)
{
    std::vector<CButton*> set;
    QButtonGroup* group = GroupOf(first);
    if (!group) {
        if (auto* b = dynamic_cast<CButton*>(first)) set.push_back(b);
        return set;
    }
    // A button is kept only if the dialog's own lookup of its id yields the same object, so
    // members of the group that belong elsewhere do not shift the indices.
    for (QAbstractButton* qb : group->buttons())
        if (auto* b = dynamic_cast<CButton*>(CWnd::FromWidget(qb)); b && dlg->GetDlgItem(b->GetDlgCtrlID()) == b)
            set.push_back(b);
    // The order fixes what a DDX_Radio value means: buttons with ids 1003, 1001 and 1002 get the
    // indices 2, 0 and 1.
    std::sort(set.begin(), set.end(), [](CButton* a, CButton* b) { return a->GetDlgCtrlID() < b->GetDlgCtrlID(); });
    return set;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND ctrl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!ctrl) return nullptr;
    // Recorded only after a successful lookup, so a missing control leaves the earlier one in
    // place. The edit mark is cleared here so that it does not carry over from a previous edit
    // field.
    m_hWndLastControl = ctrl;
    m_bEditLastControl = FALSE;
    return ctrl;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND ctrl = PrepareCtrl(id);
    // Must follow PrepareCtrl, which clears the mark.
    if (ctrl) m_bEditLastControl = TRUE;
    return ctrl;
}

// The exception unwinds through the dialog's DoDataExchange, so statements after the failing DDX_
// call there are not run.
void CDataExchange::Fail() { throw DataExchangeFailure{}; }

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd) return FALSE;
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        // The message box has already run by now, so the control is checked again before it gets
        // the focus.
        if (HWND ctrl = dx.m_hWndLastControl; ctrl && ::IsWindow(ctrl)) {
            ctrl->SetFocus();
            if (dx.m_bEditLastControl)
                if (auto* edit = qobject_cast<QLineEdit*>(ctrl->GetWidget())) edit->selectAll();
        }
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    ExchangeText(pDX, id, value);
}

void DDX_Text(CDataExchange* pDX, int id, BYTE& value) { ExchangeUnsigned(pDX, id, value, AFX_IDP_PARSE_BYTE); }
void DDX_Text(CDataExchange* pDX, int id, short& value) { ExchangeSigned(pDX, id, value); }
void DDX_Text(CDataExchange* pDX, int id, int& value) { ExchangeSigned(pDX, id, value); }
void DDX_Text(CDataExchange* pDX, int id, UINT& value) { ExchangeUnsigned(pDX, id, value, AFX_IDP_PARSE_UINT); }
void DDX_Text(CDataExchange* pDX, int id, long& value) { ExchangeSigned(pDX, id, value); }
void DDX_Text(CDataExchange* pDX, int id, unsigned long& value) { ExchangeUnsigned(pDX, id, value, AFX_IDP_PARSE_UINT); }

// The text is parsed as a double and compared with FLT_MAX before narrowing: "1e39" is a valid
// double but too large for a float, so it gets the parse message. Six digits are written, so
// 1234567 appears as "1.23457e+06".
void DDX_Text(CDataExchange* pDX, int id, float& value)
{
    CString text;
    if (!pDX->m_bSaveAndValidate) {
        text = RealText(value, FLT_DIG);
        ExchangeText(pDX, id, text);
        return;
    }
    if (!ExchangeText(pDX, id, text)) return;
    double v = 0;
    if (!ParseReal(text, v) || std::fabs(v) > FLT_MAX) FailWith(pDX, AFX_IDP_PARSE_REAL);
    value = static_cast<float>(v);
}

void DDX_Text(CDataExchange* pDX, int id, double& value)
{
    CString text;
    if (!pDX->m_bSaveAndValidate) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is shown as "0.3".
        text = RealText(value, DBL_DIG);
        ExchangeText(pDX, id, text);
        return;
    }
    if (!ExchangeText(pDX, id, text)) return;
    double v = 0;
    if (!ParseReal(text, v)) FailWith(pDX, AFX_IDP_PARSE_REAL);
    value = v;
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    // The cast gives null both for a missing control and for one that is not a CButton, so one
    // test covers both.
    auto* b = dynamic_cast<CButton*>(pDX->PrepareCtrl(id));
    if (!b) return;
    if (pDX->m_bSaveAndValidate)
        value = b->GetCheck();
    else
        b->SetCheck(std::clamp(value, 0, 2));
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    HWND first = pDX->PrepareCtrl(id);
    if (!first) return;
    const std::vector<CButton*> set = RadioSet(pDX->m_pDlgWnd, first);
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked; if several are, the highest index wins.
        value = -1;
        for (size_t i = 0; i < set.size(); ++i)
            if (set[i]->GetCheck() == BST_CHECKED) value = static_cast<int>(i);
        return;
    }
    // The other buttons are cleared before the chosen one is set. A value outside the set, such as
    // 5 with three buttons, checks none.
    for (size_t i = 0; i < set.size(); ++i)
        if (static_cast<int>(i) != value) set[i]->SetCheck(BST_UNCHECKED);
    if (value >= 0 && value < static_cast<int>(set.size())) set[static_cast<size_t>(value)]->SetCheck(BST_CHECKED);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        index = c->GetCurSel();
    else
        c->SetCurSel(index);
}

namespace {

// exact matters only when writing: with the items "Redwood" and "Red", the value "Red" selects the
// first by prefix but the second by exact match. Reading takes the text shown, whether or not it
// is an item.
void ExchangeComboString(CDataExchange* pDX, int id, CString& value, bool exact)
{
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        c->GetWindowText(value);
        return;
    }
    const int i = exact ? c->FindStringExact(-1, value) : c->FindString(-1, value);
    if (i >= 0)
        c->SetCurSel(i);
    else
        c->SetWindowText(value);  // an editable combo takes the text; a drop-down list keeps its selection
}

}  // namespace

void DDX_CBString(CDataExchange* pDX, int id, CString& value) { ExchangeComboString(pDX, id, value, false); }
void DDX_CBStringExact(CDataExchange* pDX, int id, CString& value) { ExchangeComboString(pDX, id, value, true); }

void DDX_LBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* l = dynamic_cast<CListBox*>(pDX->PrepareCtrl(id));
    if (!l) return;
    if (pDX->m_bSaveAndValidate)
        index = l->GetCurSel();
    else
        l->SetCurSel(index);
}

void DDX_LBString(CDataExchange* pDX, int id, CString& value)
{
    auto* l = dynamic_cast<CListBox*>(pDX->PrepareCtrl(id));
    if (!l) return;
    if (pDX->m_bSaveAndValidate) {
        const int i = l->GetCurSel();
        if (i >= 0)
            l->GetText(i, value);
        else
            value.Empty();
        return;
    }
    const int i = l->FindString(-1, value);
    l->SetCurSel(i);
}

void DDX_Slider(CDataExchange* pDX, int id, int& value)
{
    auto* s = dynamic_cast<CSliderCtrl*>(pDX->PrepareCtrl(id));
    if (!s) return;
    if (pDX->m_bSaveAndValidate)
        value = s->GetPos();
    else
        s->SetPos(value);
}

void DDX_Scroll(CDataExchange* pDX, int id, int& value)
{
    auto* s = dynamic_cast<CScrollBar*>(pDX->PrepareCtrl(id));
    if (!s) return;
    if (pDX->m_bSaveAndValidate)
        value = s->GetScrollPos();
    else
        s->SetScrollPos(value);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // Makes repeated exchanges harmless, since UpdateData runs this call in both directions. The
    // control is not recorded as the one to focus on failure.
    if (control.m_hWnd) return;
    if (!pDX->m_pDlgWnd) return;
    control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}
