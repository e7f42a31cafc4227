// Themed lists, combo boxes, edits, trees and headers. The two owner-drawn lists draw their rows in the
// colours of the look (system colours in the ordinary look); the combo box and the edit keep the
// platform's drawing and add the dark bevel; the list and tree controls only take the look's colours.
#pragma once

#include "Controls.h"
#include "TreeListCtrl.h"
#include "VelDialogBase.h"

// The row colours of the owner-drawn lists.
struct VelListColours {
    COLORREF text, background, disabledText, selectedText, selectedBackground, checkFill;
    static VelListColours ForLook(bool dark);
};

class CVelListBox : public CListBox, public CVelDialogBase {
public:
    CVelListBox();
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

protected:
    void DrawEntire(LPDRAWITEMSTRUCT dis);
    void HandleSelectionState(LPDRAWITEMSTRUCT dis);
    void HandleEnableState(LPDRAWITEMSTRUCT dis);
    void HandleFocusState(LPDRAWITEMSTRUCT dis);

    afx_msg void OnNcPaint();
    // The rows' colours follow the system colours when they change (a night style switched).
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

    VelListColours m_colours;
    COLORREF m_crCurrentText;
    COLORREF m_crCurrentBack;
};

class CVelCheckListBox : public CCheckListBox {
public:
    CVelCheckListBox();
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    // The plain two-state check box is the only one drawn.
    void SetCheckStyle(UINT) {}
    BOOL IsDarkLook() const { return m_nColorScheme == VEL_LOOK_DARK; }

protected:
    void DrawEntire(LPDRAWITEMSTRUCT dis);
    void HandleSelectionState(LPDRAWITEMSTRUCT dis);
    void HandleEnableState(LPDRAWITEMSTRUCT dis);
    void HandleFocusState(LPDRAWITEMSTRUCT dis);
    void DrawCheckBoxItem(CDC* dc, LPDRAWITEMSTRUCT dis, int check, BOOL disabled);
    // The rows' colours follow the system colours when they change (a night style switched).
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

    VelListColours m_colours;
    COLORREF m_crCurrentText;
    COLORREF m_crCurrentBack;
    int m_nColorScheme = VEL_LOOK_ORDINARY;

private:
    int ClientLeft() const { return 0; }
};

class CVelComboBox : public CComboBox, public CVelDialogBase {
public:
    // In the ordinary look the owner-draw bits of the item are cleared.
    BOOL Attach(UINT id, CWnd* parent);

protected:
    afx_msg void OnNcPaint();
    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

class CVelEdit : public CEdit, public CVelDialogBase {
public:
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }

protected:
    afx_msg void OnNcPaint();
    DECLARE_MESSAGE_MAP()
};

class CVelListCtrl : public CListCtrl, public CVelDialogBase {
public:
    // Subclasses the item and gives it the look's background and text colours.
    BOOL Attach(UINT id, CWnd* parent);

protected:
    void ApplyLookColours();
    // The look's colours again when the system colours change (a night style switched).
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()
};

class CVelTreeCtrl : public CTreeCtrl, public CVelDialogBase {
public:
    BOOL Attach(UINT id, CWnd* parent);

protected:
    void ApplyLookColours();
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()
};

class CVelHeaderCtrl : public CWnd, public CVelDialogBase {
public:
    CVelHeaderCtrl() = default;
    ~CVelHeaderCtrl() override = default;
};
