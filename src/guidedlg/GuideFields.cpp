/*
 * Moves numbers between a dialog's edit controls and the variables bound to them. Add builds a
 * table of pointers to the caller's variables, which must outlive the table. Typing, leaving and
 * spinning each turn the edit's text into the variable, bring it into range as the field's keep
 * mode says, and write the text back where needed. Write raises m_bWriting while it sets a text,
 * so the change notification this causes is turned away by Typed.
 */
#include "GuideFields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FwString.h"
#include "NumericDDX.h"
#include "Wnd.h"
#include "FwNumbers.h"

void CGuideFields::Add(UINT edit, UINT spin, double* value, double low, double high, double step, const char* format,
                       CGuideField::Keep keep)
{
    CGuideField f;
    f.edit = edit;
    f.spin = spin;
    f.real = value;
    f.low = low;
    f.high = high;
    f.step = step;
    f.format = format;
    f.keep = keep;
    m_Fields.push_back(f);
}

// The format stays the default "%d", and the int bounds are held as doubles, which represent them
// exactly, so Clamp serves both kinds of field.
void CGuideFields::Add(UINT edit, UINT spin, int* value, int low, int high, int step, CGuideField::Keep keep)
{
    CGuideField f;
    f.edit = edit;
    f.spin = spin;
    f.whole = value;
    f.low = low;
    f.high = high;
    f.step = step;
    f.keep = keep;
    m_Fields.push_back(f);
}

// Changes the fields added so far; a later Add brings its own keep.
void CGuideFields::KeepAll(CGuideField::Keep keep)
{
    for (CGuideField& f : m_Fields) f.keep = keep;
}

const CGuideField* CGuideFields::ByEdit(UINT edit) const
{
    for (const CGuideField& f : m_Fields)
        if (f.edit == edit) return &f;
    return nullptr;
}

const CGuideField* CGuideFields::BySpin(UINT spin) const
{
    // A spin id of 0 means "none", so it must not match the fields that have no spin.
    for (const CGuideField& f : m_Fields)
        if (spin && f.spin == spin) return &f;
    return nullptr;
}

CString CGuideFields::TextOf(CWnd* dlg, const CGuideField& f)
{
    CString text;
    dlg->GetDlgItemText(static_cast<int>(f.edit), text);
    return text;
}

double CGuideFields::Clamp(const CGuideField& f, double v)
{
    // NaN would pass through std::clamp unchanged because its comparisons are false. It becomes
    // the low bound, and so does an infinity of either sign.
    if (!std::isfinite(v)) v = f.low;
    return std::clamp(v, f.low, f.high);
}

void CGuideFields::Write(CWnd* dlg)
{
    for (const CGuideField& f : m_Fields) Write(dlg, f);
}

CString CGuideFields::Shown(const CGuideField& f)
{
    CString text;
    if (f.real)
        text.Format(f.format, *f.real);
    else
        text.Format(f.format, *f.whole);
    return text;
}

void CGuideFields::Write(CWnd* dlg, const CGuideField& f)
{
    const CString text = Shown(f);
    CString now;
    dlg->GetDlgItemText(static_cast<int>(f.edit), now);
    // An unchanged text is not set again, which would disturb the caret and send a needless change
    // notification.
    if (now == text) return;
    // The former state is put back afterwards, not plain FALSE, so a nested Write does not lower
    // the flag for the outer one.
    const BOOL was = m_bWriting;
    m_bWriting = TRUE;
    dlg->SetDlgItemText(static_cast<int>(f.edit), text);
    m_bWriting = was;
}

void CGuideFields::Read(CWnd* dlg)
{
    for (const CGuideField& f : m_Fields) Read(dlg, f);
}

void CGuideFields::Read(CWnd* dlg, const CGuideField& f)
{
    CString text;
    dlg->GetDlgItemText(static_cast<int>(f.edit), text);
    // A field showing its member's own text was not edited: the member keeps its full precision.
    if (text == Shown(f)) return;
    TakeWithin(f, text);
}

bool CGuideFields::TakeWithin(const CGuideField& f, const CString& text)
{
    // The variable takes the raw value first and is then corrected: "25" in 0.1 .. 10 stores 25,
    // then 10, and returns true. With BySpin the raw value stays, even out of range, until the
    // next spin step.
    Take(f, text);
    if (f.keep == CGuideField::BySpin) return false;
    const double v = f.real ? *f.real : *f.whole;
    const double c = Clamp(f, v);
    if (c == v) return false;
    if (f.real)
        *f.real = c;
    else
        *f.whole = static_cast<int>(c);
    return true;
}

void CGuideFields::Take(const CGuideField& f, const CString& text)
{
    // A text without a number gives 0, which TakeWithin may then raise to the low bound. For a
    // whole field strtol stops at the first character that is no digit, so "12.7" gives 12.
    if (f.real) {
        const double v = FwStrtod(text.GetString(), nullptr);
        *f.real = std::isfinite(v) ? v : 0.0;
    } else {
        *f.whole = static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
    }
}

BOOL CGuideFields::Typed(CWnd* dlg, UINT edit)
{
    if (m_bWriting) return FALSE;
    const CGuideField* f = ByEdit(edit);
    if (!f) return FALSE;
    const CString text = TextOf(dlg, *f);
    // Only a WhileTyped field whose value had to be moved goes on. The variable is already in
    // range even if the text is left alone: "0" in 0.1 .. 10 stays visible while the variable
    // holds 0.1.
    if (!TakeWithin(*f, text) || f->keep != CGuideField::WhileTyped) return TRUE;
    // The beginning of a value in range stays as typed: each key of "0.5" typed into 0.1 .. 10 stands.
    if (!NumericTextCanReach(text, f->low, f->high, f->whole != nullptr)) Write(dlg, *f);
    return TRUE;
}

BOOL CGuideFields::Left(CWnd* dlg, UINT edit)
{
    const CGuideField* f = ByEdit(edit);
    if (!f) return FALSE;
    // The field is known, hence TRUE, but leaving it neither reads nor corrects it.
    if (f->keep == CGuideField::BySpin) return TRUE;
    const CString text = TextOf(dlg, *f);
    // Parsing the shown text again would cut the variable down to the displayed precision.
    if (text == Shown(*f)) return TRUE;
    const bool moved = TakeWithin(*f, text);
    // A text that is no whole number ("", "-", "0.") shows the value it stands for.
    CString trimmed = text;
    trimmed.Trim();
    char* end = nullptr;
    FwStrtod(trimmed.GetString(), &end);
    // The number must use up the whole text, so "12abc" is rewritten. A final point is tested
    // apart because strtod accepts "5." completely.
    const bool whole = !trimmed.IsEmpty() && end && *end == '\0' && trimmed.Right(1) != ".";
    if (moved || !whole) Write(dlg, *f);
    return TRUE;
}

BOOL CGuideFields::Spun(CWnd* dlg, UINT spin, int delta)
{
    const CGuideField* f = BySpin(spin);
    if (!f) return FALSE;
    // A spin steps from what the field shows.
    Take(*f, TextOf(dlg, *f));
    // The clamp below comes after the step and also catches a typed value out of range: 50 in 1 ..
    // 10 steps to 51 or 49 and becomes 10 either way.
    const double step = delta <= 0 ? f->step : -f->step;
    if (f->real) {
        // Whole steps of the shown precision, so 0.1 + 0.2 shows 0.3.
        *f->real = Clamp(*f, std::round((*f->real + step) * 1.0e6) / 1.0e6);
    } else {
        *f->whole = static_cast<int>(Clamp(*f, *f->whole + step));
    }
    Write(dlg, *f);
    return TRUE;
}

void EnableGuideItem(CWnd* dlg, UINT id, BOOL enable)
{
    if (CWnd* w = dlg->GetDlgItem(static_cast<int>(id))) w->EnableWindow(enable);
}

void CGuideFields::Enable(CWnd* dlg, UINT edit, BOOL enable) const
{
    EnableGuideItem(dlg, edit, enable);
    if (const CGuideField* f = ByEdit(edit); f && f->spin) EnableGuideItem(dlg, f->spin, enable);
}
