// The chart's angle of view, by slider, edit field and spin button. The slider's left part runs from 180
// to 1 degree in 180 positions, its right part from 1 to 0.1 degree in 45; the chart's largest angle
// (which depends on the chart's shape) bounds it on the left. OK sends the angle; the caller reads it.
#pragma once

#include "VelDialog.h"
#include "VelList.h"
#include "VelScroll.h"

struct NMHDR;
class CScrollBar;

class CViewDlg : public CVelDialog {
public:
    enum { IDD = 11015 };
    CViewDlg(CCorVel* chart, CWnd* parent = nullptr);
    explicit CViewDlg(CWnd* parent = nullptr);

    double m_dAngle = 0.0;     // degrees; read by the caller after OK
    int m_nSlider = 0;         // slider position, 0 to 225
    double m_dMaxAngle = 180;  // the largest angle the chart allows
    int m_nMinSlider = 0;      // the smallest slider position allowed

    // The slider position of the angle (limited to the largest angle); the angle itself stays.
    void ValToSldVal();
    // The angle of the slider position; a position left of the smallest one goes back to it.
    void SldValToVal();
    // Reads the controls, takes the angle from the slider and shows both.
    void UpdateSliderView();

    // The scale: the angle of slider position p, and the position of an angle.
    static double SliderToAngle(int position);
    static int AngleToSlider(double angle);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg void OnDeltaposSetAngleSpinView(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeSetAngleEditView();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

    // Writes the fields into the controls without reacting to the edit's change.
    void ShowFields();

    CVelSlider m_sldAngle;
    CVelEdit m_edAngle;
    bool m_bWriting = false;
};
