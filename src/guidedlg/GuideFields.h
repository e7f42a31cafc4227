// The numeric fields of the guiding dialogs: each edit with its spin button, its member, range, step and
// format. A typed value outside its range is set to the nearer bound and written back; a spin step (up
// for a delta of 0 or less) moves the value by the step within the range.
#pragma once

#include <vector>

#include "FwString.h"
#include "WinTypes.h"

class CWnd;

// Enables or disables item id of dlg, when dlg has it.
void EnableGuideItem(CWnd* dlg, UINT id, BOOL enable);

struct CGuideField {
    UINT edit = 0;
    UINT spin = 0;          // 0: none
    double* real = nullptr; // exactly one of real and whole
    int* whole = nullptr;
    double low = 0.0, high = 0.0, step = 1.0;
    const char* format = "%d";
    bool clampTyped = true; // false: only the spin keeps the range
};

class CGuideFields {
public:
    void Add(UINT edit, UINT spin, double* value, double low, double high, double step, const char* format,
             bool clampTyped = true);
    void Add(UINT edit, UINT spin, int* value, int low, int high, int step = 1);

    const CGuideField* ByEdit(UINT edit) const;
    const CGuideField* BySpin(UINT spin) const;

    // Members into the fields (all, or one).
    void Write(CWnd* dlg);
    void Write(CWnd* dlg, const CGuideField& f);
    // Fields into the members. A field whose text is its member's own formatting was not edited and
    // leaves the member as it is, so a measured 3.1416 shown as "3.1" stays 3.1416.
    void Read(CWnd* dlg);
    void Read(CWnd* dlg, const CGuideField& f);

    // A typed change of edit: the member takes the text; out of range it is clamped and written back.
    // FALSE when edit is not one of the fields or the change came from Write.
    BOOL Typed(CWnd* dlg, UINT edit);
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

    std::vector<CGuideField> m_Fields;
    BOOL m_bWriting = FALSE;
};
