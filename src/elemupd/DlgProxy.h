// The network settings of the element update: whether to go through an HTTP proxy, and its address and
// port. The values are taken as typed; the update dialog stores them.
#pragma once

#include "VelDialog.h"

class CDlgProxy : public CVelDialog {
public:
    enum { IDD = 30101 };
    CDlgProxy();

    int m_nUseProxy = 0;
    CString m_strProxyAddress;
    int m_nProxyPort = 3128;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnUseProxy();
    DECLARE_MESSAGE_MAP()
};
