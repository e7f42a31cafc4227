// The chart's view toolbar: the view-range combo box, zoom, the levelled horizon, the compass directions
// and the zenith, and two mirror states. The combo box offers the view angles below the chart's widest
// view, with one extra entry for an angle that is not in the list.
#pragma once

#include "Controls.h"
#include "VelDialogBase.h"
#include "VelToolBar.h"

class CCmdUI;
class CFrameWnd;

class CBarView : public CVelToolBar, public CVelDialogBase {
    DECLARE_DYNAMIC(CBarView)
public:
    enum : UINT { IDR_BARVIEW = 2405, IDS_TITLE = 2438, IDS_DEGREE = 2441, IDS_AU = 2442 };
    enum { LIST_NONE = -1, LIST_ANGLE = 0, LIST_AU = 1 };
    static constexpr int kComboWidth = 60;
    static constexpr int kComboDropHeight = 200;

    CBarView();
    ~CBarView() override;

    BOOL Create(CFrameWnd* frame);

    void SetLookHRZ(int level) { m_nLookHRZ = level; }
    // 0 normal, 1 turned 180 degrees, 2 mirrored left-right, 3 upside down.
    void SetMirror(int mirror) { m_nMirror = mirror; }
    int GetLookHRZ() const { return m_nLookHRZ; }
    int GetMirror() const { return m_nMirror; }
    BOOL GetDroppedState() const;
    // The buttons, then the view-range box: the frame's rule of its id enables it and refreshes its list.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;

    // Shows angle (degrees) in the combo box; the list holds the angles below maximum (0 keeps the one
    // known).
    void OnUpdateAngle(double angle, double maximum);
    // The same with distances in AU.
    void OnUpdateAU(double au);

    CComboBox& GetCombo() { return m_wndCombo; }
    int GetListMode() const { return m_nListMode; }
    int GetEntryCount() const { return m_nEntryCount; }
    BOOL HasExtraAngle() const { return m_bExtraAngle; }
    double GetExtraAngle() const { return m_dExtraAngle; }
    double GetMaximum() const { return m_dMaximum; }

    int m_nEnable = 1;

protected:
    afx_msg void OnUpdateZoom(CCmdUI* ui);
    afx_msg void OnUpdateLookHRZ(CCmdUI* ui);
    afx_msg void OnUpdateMirror(CCmdUI* ui);
    afx_msg void OnSelChangeCombo();
    DECLARE_MESSAGE_MAP()

private:
    void SelectOrAddExtra(double value, BOOL& extra, double* extraValue, const CString& unit, BOOL whole);

    CComboBox m_wndCombo;
    CFrameWnd* m_pFrame = nullptr;
    int m_nLookHRZ = 0;
    int m_nMirror = 0;
    int m_nListMode = LIST_NONE;
    BOOL m_bExtraAngle = FALSE;
    BOOL m_bExtraAU = FALSE;
    double m_dExtraAngle = 0.0;
    double m_dExtraAU = 0.0;
    int m_nEntryCount = 0;
    double m_dMaximum = 180.0;
    CString m_strDegree;
    CString m_strAU;
};
