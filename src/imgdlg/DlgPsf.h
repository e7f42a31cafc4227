// The result of measuring the point-spread function on the marked stars: the number of valid
// measurements, their median and their mean, either of which can be made the "Sigma" setting of the
// restoration dialogs.
#pragma once

#include "Dialog.h"
#include "FwString.h"

class CDlgPsf : public CDialog {
public:
    enum { IDD = 8059 };
    explicit CDlgPsf(CWnd* parent = nullptr);

    CString m_strCount;   // filled by the caller, a whole number
    CString m_strMedian;  // "%.3f"
    CString m_strMean;    // "%.3f"

    // Makes the value "Sigma" of the four restoration dialogs' sections and says so. The value is stored
    // as the number the text shows, since the dialogs read it back as a number.
    void UpdatePsfRegistry(const CString& value);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    afx_msg void OnApplyMedian();
    afx_msg void OnApplyMean();
    DECLARE_MESSAGE_MAP()
};
