// CStatusBar: panes of text along the bottom of a frame, over a QStatusBar with one pane widget each. Pane 0
// (or any pane with SBPS_STRETCH) takes the width left over and shows the frame's message line; the other
// panes have the width they were given. A pane paints from state: its text, and over it whatever the
// pane's drawer paints (the progress gauge of long work), so nothing is drawn into the bar from outside.
#pragma once

#include <functional>
#include <vector>

#include "ControlBar.h"

class CDC;
class QStatusBar;

// pane styles
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_OWNERDRAW = 0x1000;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;
    using CWnd::Create;
    using CWnd::CreateEx;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id; an id other than ID_SEPARATOR shows its string (the indicator text) and is sized to
    // it. FALSE when an indicator's string does not exist.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(UINT id) const;  // -1 when no pane has it
    UINT GetItemID(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    // update: repaint the pane now rather than at the next paint.
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
    // The pane's rectangle in the status bar's client coordinates.
    void GetItemRect(int index, LPRECT rect) const;

    // Paints over the pane's text every time the pane paints; rect is the pane in the status bar's client
    // coordinates, as GetItemRect gives it. An empty function removes the drawer.
    using PaneDrawer = std::function<void(CDC* dc, const CRect& rect)>;
    void SetPaneDrawer(int index, PaneDrawer drawer);
    // Repaints the pane: now when update is set, else at the next paint.
    void InvalidatePane(int index, BOOL update);

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;

    QStatusBar* GetStatusBarCtrl() const;
    QWidget* GetPaneWidget(int index) const;

private:
    struct Pane {
        UINT id = ID_SEPARATOR;
        UINT style = SBPS_NORMAL;
        int width = 0;
        QWidget* widget = nullptr;
    };
    void ApplyPaneLayout(size_t index);
    std::vector<Pane> m_panes;
};
