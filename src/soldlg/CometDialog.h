// The comet or minor-planet list: which objects of the engine's element file the chart shows and with
// which display items, the motion vectors and orbital-plane aids of the kind, and the element-file
// operations (new, edit, delete, import, switching the file). Display settings are sent on OK as the
// differences to the engine's state at open; file operations take effect at once.
#pragma once

#include <memory>

#include "CometListRows.h"
#include "VelButton.h"
#include "VelDialog.h"

class CCometDialog : public CVelDialog {
public:
    enum { IDD_COMET = 13001, IDD_MINOR_PLANET = 13002 };
    // kind > 0: comets, otherwise minor planets.
    CCometDialog(int kind, CCorVel* chart, CCorVel* secondChart, CWnd* parent);
    explicit CCometDialog(CWnd* parent);
    ~CCometDialog() override;

    // A click at point of the display list: true when it fell inside a tick box and toggled it.
    bool ClickCell(CPoint point);
    // A key pressed in the display list: true when it was a column key and acted.
    bool ColumnKey(UINT key);

    // For tests and the gallery: the rows as they stand.
    CCometModeTable* ModeTable() { return m_pModes.get(); }
    CCometListBox& HiddenList() { return m_HiddenList; }
    CCometDispListBox& DisplayList() { return m_DispList; }
    CCometRowPainter& Painter() { return m_Painter; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The element-file operations (tests replace them).
    virtual BOOL AddNewObject();
    virtual BOOL EditObject(int index);
    virtual BOOL DeleteObject(int index);

    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
    afx_msg void OnDestroy();
    // The rows' colours follow the system colours when they change (a night style switched).
    afx_msg void OnSysColorChange();
    afx_msg void OnHiddenSelChange();
    afx_msg void OnDisplaySelChange();
    afx_msg void OnColumnButton(UINT id);
    afx_msg void OnJapanese() { OnLanguage(1); }
    afx_msg void OnEnglish() { OnLanguage(0); }
    DECLARE_MESSAGE_MAP()

private:
    CString Ask(const char* format, int number = 0);
    void SendBoth(const CString& statement);
    bool Initialize();
    bool InitListBoxes();
    void UpdateObjectCount(bool withTotal);
    int DefaultMode() const { return m_nKind ? kCometDefaultMode : kMinorPlanetDefaultMode; }
    void ReadMode(int index);
    // Marks index as edited, its word filled first when not yet known.
    void MarkEdited(int index);
    void UpdateColumnCentres();
    void ApplyColumn(int column, bool fromButton);
    void EnableEditDelete(CListBox& list);
    afx_msg void OnCometSelect();
    afx_msg void OnCometDeselect();
    afx_msg void OnCometSelallDisp();
    void Search(bool forward);
    afx_msg void OnSearchForward() { Search(true); }
    afx_msg void OnSearchBackward() { Search(false); }
    void OnLanguage(int japanese);
    afx_msg void OnCometNew();
    afx_msg void OnCometEdit();
    afx_msg void OnCometDel();
    afx_msg void OnCometImport();
    afx_msg void OnCometElmfile();
    afx_msg void OnCometFont();
    afx_msg void OnCometVector();
    void DoSetup();
    void SaveLanguageAndSearch();
    bool SearchHasFocus() const;
    CComboBox* SearchCombo() const;

    int m_nKind = 1;
    int m_bSolarView = 0;
    int m_nLanguage = 1;
    int m_nLanguageAtOpen = 1;
    CString m_strKind;
    CString m_strSection;
    std::unique_ptr<CCometModeTable> m_pModes;
    CCometDispListBox m_DispList;
    CCometListBox m_HiddenList;
    CCometRowPainter m_Painter;
    int m_nVectorVisible = 0;
    int m_nVectorSpan = 1;
    int m_nVectorMultiplier = 1;
    HWND m_hMainWnd = nullptr;
    CVelButton m_Buttons[25];
    int m_nButtons = 0;
};
