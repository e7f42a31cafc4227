// The search bar above the chart: a name typed (or one of the last ten) is looked up by the chart and the
// first match is centred. Enter and the button search; the arrow keys stay in the box and every other key
// also reaches the program's shortcuts.
#pragma once

#include "DialogBar.h"
#include "VelButton.h"
#include "VelDialogBase.h"
#include "VelList.h"

class CCorVel;

class CBarSearch : public CDialogBar, public CVelDialogBase {
    DECLARE_DYNAMIC(CBarSearch)
public:
    enum : UINT { IDD = 2424, IDC_SEARCH_TEXT = 2038, IDC_SEARCH = 2039, IDS_TITLE = 2440, IDS_NOT_FOUND = 2446,
                  IDS_REFUSED = 2601 };
    static constexpr int kHistory = 10;
    static constexpr COLORREF kButtonBack = RGB(16, 16, 16);
    static constexpr COLORREF kButtonText = RGB(51, 220, 51);
    static constexpr COLORREF kButtonDisabled = RGB(127, 127, 127);
    static constexpr COLORREF kGripper = RGB(51, 51, 51);

    CBarSearch();
    ~CBarSearch() override;

    // Inside parent (the chart bar), talking to chart; FALSE when the bar cannot be made.
    BOOL Create(CWnd* parent, CCorVel* chart);
    // Looks the typed text up and centres the first match; afterwards GetFoundObject names it (empty when
    // nothing was centred).
    void Search();
    CString GetFoundObject() const { return m_strFound; }
    CVelComboBox& GetCombo() { return m_cbSearch; }
    // The remembered texts, newest first.
    static void LoadHistory(CComboBox& combo);
    static void SaveHistory(CComboBox& combo);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnUpdateSearch(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    CCorVel* m_pCorVel = nullptr;
    int m_nColorScheme = 0;
    CVelButton m_btnSearch;
    CVelComboBox m_cbSearch;
    CString m_strFound;
};
