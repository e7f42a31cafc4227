// The toolbar choice: one row per chart toolbar with two check boxes, "shown" and "text labels", and the
// toolbar's name. The owner fills the records before the dialog opens and reads them back after OK; the
// dialog changes only their shown and text flags.
#pragma once

#include "ChkToolBar.h"
#include "Collections.h"
#include "Controls.h"
#include "OwnerDraw.h"
#include "VelDialog.h"

class CDlgToolBar;

// The list of the dialog: a press on a check box toggles its flag instead of selecting the row.
class CToolBarListBox : public CListBox {
public:
    // Also starts watching the list's presses (call after the list is subclassed).
    void SetOwnerDialog(CDlgToolBar* owner, CArray<CChkToolBar, const CChkToolBar&>* records, int baseUnit);
    // The check box of item in column 0 ("shown") or 1 ("text"), in list coordinates.
    CRect GetCheckBoxRect(int item, int column) const;
    // Whether the last press hit a check box.
    bool HitCheckBox() const { return m_bHit; }

    // A left press at point (list coordinates); true when it hit a check box and is not to go on to the
    // list, so the selection stays.
    bool OnLButtonDown(UINT flags, CPoint point);

private:
    class Presses;
    CDlgToolBar* m_pOwner = nullptr;
    CArray<CChkToolBar, const CChkToolBar&>* m_pRecords = nullptr;
    int m_nBaseUnit = 8;
    CPoint m_ptPressed;
    bool m_bHit = false;
};

class CDlgToolBar : public CVelDialog {
public:
    enum { IDD = 11012 };
    explicit CDlgToolBar(CWnd* parent = nullptr);

    // Appends a record (the array grows beyond its first 20 as needed).
    void AddToolBar(const CChkToolBar& record);
    int GetCount() const { return m_nCount; }
    const CChkToolBar& GetToolBar(int i) const { return m_arrChk.GetAt(i); }

    CArray<CChkToolBar, const CChkToolBar&> m_arrChk;  // 20 records when constructed
    int m_nCount = 0;

    // Owner drawing of list 1291.
    void DrawCheckBoxItem(CDC& dc, int column, DRAWITEMSTRUCT* dis, int ticked, int greyed);
    void DrawEntire(DRAWITEMSTRUCT* dis);
    void HandleSelectionState(DRAWITEMSTRUCT* dis);
    void HandleFocusState(DRAWITEMSTRUCT* dis);

    // Column centre of heading 1055 (column 0) or 1056 (column 1) and the right edge of 1056, in list
    // coordinates.
    int ColumnCentre(int column) const;
    int TextLeft() const;
    int GetBaseUnit() const { return m_nBaseUnit; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    afx_msg void OnSysColorChange();
    void ChooseColours();
    // A help request is answered as handled; the dialog has no help of its own.
    BOOL OnHelpInfo(void*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    CToolBarListBox m_lstToolBar;
    int m_nBaseUnit = 8;
    COLORREF m_crText = 0;
    COLORREF m_crBackground = 0;
    COLORREF m_crHighlight = 0;
    COLORREF m_crHighlightText = 0;
    COLORREF m_crCheckFill = 0;
    COLORREF m_crCurrentText = 0;
    COLORREF m_crCurrentBackground = 0;
};
