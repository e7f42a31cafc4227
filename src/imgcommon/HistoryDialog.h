// The base of the dialogs that show a growing series of measurements as a strip chart scrolling
// sideways (the focus and guide histories): one item per measurement, four pixels wide. The derived
// dialog gives the item count and draws all items into a bitmap as high as the graph control (item i in
// columns 4i .. 4i+3); the base shows the part under the scroll bar's position and calls ScrollToEnd's
// redraw when a measurement arrives.
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

class CDC;
class CScrollBar;

class CHistoryDialog : public CDialog {
public:
    CHistoryDialog(UINT templateId, UINT graphControl, UINT scrollBar, CWnd* parent = nullptr);

    // Stores or restores the placement as "Position" of section; nothing for a null section (the
    // derived dialog calls it with its own).
    virtual void UpdateRegistry(BOOL save, const char* section);
    virtual int GetItemCount() = 0;
    virtual void DrawItems(CDC* dc) = 0;

    static constexpr int kItemWidth = 4;  // pixels per item

protected:
    // Shows the newest items.
    void ScrollToEnd();
    // Redraws the strip now (outside a paint message).
    void OnPaintImpl();
    // The first item shown at the left edge.
    int GetFirstItem() const { return m_nFirstItem; }
    int ItemsPerPage();
    int LastFirstItem();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void SetScrollInfo();
    CRect GraphRect();
    void DrawStrip(CDC* dc);

    UINT m_nGraphControl;
    UINT m_nScrollBar;
    int m_nFirstItem = 0;
};
