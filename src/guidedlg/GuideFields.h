// The numeric fields of the guiding dialogs: each edit with its spin button, its member, range, step and
// format. A field keeps its range in one of three ways (CGuideField::Keep): while it is typed in, a value
// outside its range is set to the nearer bound and written back, except a text that keys at its end can
// still make a value in range ("0." on the way to 0.5 in 0.1 .. 10), left as typed until the field is left
// or read; or only when it is left or read, never while it is typed in; or only by its spin. A spin step
// (up for a delta of 0 or less) moves the value by the step within the range.
#pragma once

#include <vector>

#include "FwString.h"
#include "WinTypes.h"

class CWnd;

// Enables or disables item id of dlg, when dlg has it.
void EnableGuideItem(CWnd* dlg, UINT id, BOOL enable);

struct CGuideField {
    enum Keep { WhileTyped, WhenLeft, BySpin };
    UINT edit = 0;
    UINT spin = 0;          // 0: none
    double* real = nullptr; // exactly one of real and whole
    int* whole = nullptr;
    double low = 0.0, high = 0.0, step = 1.0;
    const char* format = "%d";
    Keep keep = WhileTyped;
};

class CGuideFields {
public:
    void Add(UINT edit, UINT spin, double* value, double low, double high, double step, const char* format,
             CGuideField::Keep keep = CGuideField::WhileTyped);
    void Add(UINT edit, UINT spin, int* value, int low, int high, int step = 1,
             CGuideField::Keep keep = CGuideField::WhileTyped);
    // Every field from now on keeps its range as keep says.
    void KeepAll(CGuideField::Keep keep);

    const CGuideField* ByEdit(UINT edit) const;
    const CGuideField* BySpin(UINT spin) const;

    // Members into the fields (all, or one).
    void Write(CWnd* dlg);
    void Write(CWnd* dlg, const CGuideField& f);
    // Fields into the members, within their ranges. A field whose text is its member's own formatting was
    // not edited and leaves the member as it is, so a measured 3.1416 shown as "3.1" stays 3.1416.
    void Read(CWnd* dlg);
    void Read(CWnd* dlg, const CGuideField& f);

    // A typed change of edit: the member takes the text, within its range; the text is written back as
    // the field keeps its range (see above). FALSE when edit is not one of the fields or the change came
    // from Write.
    BOOL Typed(CWnd* dlg, UINT edit);
    // The focus leaves edit: the member takes the text within its range, and a text out of range or not
    // a whole number shows the member. FALSE when edit is not one of the fields.
    BOOL Left(CWnd* dlg, UINT edit);
    // A spin notification: the member steps, is clamped and written. FALSE for another control.
    BOOL Spun(CWnd* dlg, UINT spin, int delta);
    BOOL Writing() const { return m_bWriting; }
    // Enables or disables the edit and its spin.
    void Enable(CWnd* dlg, UINT edit, BOOL enable) const;

    static double Clamp(const CGuideField& f, double v);

private:
    static CString Shown(const CGuideField& f);
    static CString TextOf(CWnd* dlg, const CGuideField& f);
    static void Take(const CGuideField& f, const CString& text);
    // Take, then the member within its range unless only the spin keeps it; whether it had to be moved.
    static bool TakeWithin(const CGuideField& f, const CString& text);

    std::vector<CGuideField> m_Fields;
    BOOL m_bWriting = FALSE;
};
