// The focus history: a small modeless window that draws the peak value of every focus frame as a line,
// newest at the right, scaled between the lowest and highest peak since the last clearing.
#pragma once

#include "FocusHistory.h"
#include "HistoryDialog.h"

class CDlgCcdFocusHistory : public CHistoryDialog {
public:
    enum { IDD = 21220 };
    enum : UINT { IDC_GRAPH = 4182, IDC_SCROLL = 4274, IDC_FCH_BTN_CLEAR = 4184 };
    static constexpr COLORREF kLineColor = RGB(128, 0, 0);

    explicit CDlgCcdFocusHistory(CWnd* parent = nullptr);

    // FALSE for a null parent.
    BOOL Create(CWnd* parent);
    // A non-null parent is kept; show creates the window when needed (FALSE when it cannot) and shows it.
    BOOL Show(CWnd* parent, BOOL show);
    BOOL Show(BOOL show) { return Show(nullptr, show); }
    void Add(CFocusData value);
    int GetDataSize() const { return m_History.GetDataSize(); }
    const CFocusHistory& GetHistory() const { return m_History; }
    // The vertical pixel of a value in a graph of that height, between minimum - 10 and maximum + 10.
    static int ValueToY(int value, int minimum, int maximum, int height);

    void UpdateRegistry(BOOL save, const char* section) override;
    int GetItemCount() override { return GetDataSize(); }
    void DrawItems(CDC* dc) override { DrawGraph(dc); }
    void DrawGraph(CDC* dc);
    afx_msg void OnFchBtnClear();

protected:
    // Close hides the modeless window; its values stay.
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    DECLARE_MESSAGE_MAP()

private:
    CFocusHistory m_History;
    CWnd* m_pParent = nullptr;
};
