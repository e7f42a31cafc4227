// The measured figures of one star of a photometry list: its way of measuring and, for the star aperture
// and the sky annulus, radii, pixel count, sum, mean and standard deviation of the regions themselves.
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

class CPhotometryList;

class CDlgPhotometryDetail : public CDialog {
public:
    enum { IDD = 1024 };
    CDlgPhotometryDetail();

    CPhotometryList* m_pList = nullptr;  // not owned
    int m_nNumber = -1;                  // the star

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
