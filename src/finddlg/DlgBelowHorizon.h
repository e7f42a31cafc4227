// Tells the user that an object is below the horizon at the chart's time and shows its altitude over the
// day around midnight; a click on the graph picks a new time, which the caller sends after OK.
#pragma once

#include "AltGraph.h"
#include "VelDialog.h"

class CDlgBelowHorizon : public CVelDialog {
public:
    enum { IDD = 15010 };
    CDlgBelowHorizon(CCorVel* engine, CWnd* parent);

    CString m_strName;         // display name
    CString m_strTarget;       // the object's chart path
    CString m_strTimeCommand;  // "Time = LST(...)" after a click on the graph, else empty
    CAltGraph m_Graph;
    tagADATE m_Date{};
    tagOBS m_Site{};
    tagADATE m_ShownDate{};  // the date the graph's day was laid out for

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()
};
