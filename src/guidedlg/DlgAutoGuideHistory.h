// The guide history: a small modeless window that plots the guide star's deviation from its reference,
// X and Y as two coloured lines, one point per guide measurement, against plus and minus three times the
// larger minimum move. The guide status bar feeds it one sample per measurement.
#pragma once

#include "AGDataList.h"
#include "HistoryDialog.h"
#include "WinTypes.h"

#include <vector>

struct AfxGraphInk;

class CDlgAutoGuideHistory : public CHistoryDialog {
public:
    enum { IDD = 1773 };
    enum : UINT { IDC_GRAPH = 4182, IDC_SCROLL = 3032, IDC_FCH_BTN_CLEAR = 4184 };
    static constexpr COLORREF kColorX = RGB(128, 0, 0);
    static constexpr COLORREF kColorY = RGB(0, 0, 255);
    // The plot's smallest half-range scale in pixels, so that scales of 0 still give a graph.
    static constexpr double kMinScale = 0.01;

    explicit CDlgAutoGuideHistory(CWnd* parent = nullptr);

    // Template 1773; FALSE for a null parent.
    BOOL Create(CWnd* parent);
    // A non-null parent becomes the parent; show creates the window when needed and shows it, hide hides
    // an existing window. FALSE only when the window could not be created.
    BOOL Show(CWnd* parent, BOOL show);
    BOOL Show(BOOL show) { return Show(nullptr, show); }
    // Stores the minimum moves of both axes (pixels) as the scales first.
    BOOL Show(BOOL show, double scaleX, double scaleY);

    // Appends one sample (a full store starts a fresh run) and follows the newest when the window exists.
    void Add(const CAGData& data);
    // Removes all samples; an existing window scrolls to the end.
    void Clear();

    const CAGDataList& GetData() const { return m_Data; }
    // Half the plotted range's third: the larger scale, at least kMinScale.
    double PlotScale() const;
    // The vertical pixel of value v in a graph of that height.
    static int ValueToY(double v, double scale, int height);

    void UpdateRegistry(BOOL save, const char* section) override;
    int GetItemCount() override { return m_Data.GetCount(); }
    void DrawItems(CDC* dc) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnFchBtnClear();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void DrawAxes(CDC* dc);
    // The colours of X and Y (and, under a scheme with one readable colour, Y's hollow marks).
    static std::vector<AfxGraphInk> Inks();
    static void DrawMark(CDC* dc, int x, int y, const AfxGraphInk& ink);

    CAGDataList m_Data;
    CWnd* m_pParent = nullptr;
};
