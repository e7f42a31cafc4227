// The chart's settings toolbar: the chart window switch and the three display modes. It keeps the flags
// that tick its buttons (and the date, site and click-mode buttons the frame may add); the chart bar writes
// them from its commands and its idle pass, so no button asks the chart itself.
#pragma once

#include "VelToolBar.h"

class CCmdUI;
class CFrameWnd;

class CBarSet : public CVelToolBar {
    DECLARE_DYNAMIC(CBarSet)
public:
    enum : UINT { IDR_BARSET = 2412, IDS_TITLE = 2435 };
    // Display modes of the mode buttons.
    enum { MODE_HORIZON = 0, MODE_EQUATORIAL = 1, MODE_PLANISPHERE = 2, MODE_OTHER = 3 };

    CBarSet() = default;
    ~CBarSet() override = default;

    BOOL Create(CFrameWnd* frame);

    void SetDate(int open) { m_nDate = open; }
    void SetObs(int open) { m_nObs = open; }
    // 1 a click shows object information, 0 a click measures.
    void SetCur(int normal) { m_nCur = normal; }
    void SetMode(int mode) { m_nMode = mode; }
    int GetCur() const { return m_nCur; }
    int GetMode() const { return m_nMode; }
    int* GetDate() { return &m_nDate; }
    int GetObs() const { return m_nObs; }

    int m_nEnable = 1;

protected:
    afx_msg void OnUpdateSetDate(CCmdUI* ui);
    afx_msg void OnUpdateSetNow(CCmdUI* ui);
    afx_msg void OnUpdateSetObs(CCmdUI* ui);
    afx_msg void OnUpdateCurNormal(CCmdUI* ui);
    afx_msg void OnUpdateCurMeasure(CCmdUI* ui);
    afx_msg void OnUpdateModeHRZ(CCmdUI* ui);
    afx_msg void OnUpdateModeEQT(CCmdUI* ui);
    afx_msg void OnUpdateModePLNS(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    int m_nDate = 0;
    int m_nObs = 0;
    int m_nCur = 1;
    int m_nMode = MODE_HORIZON;
};
