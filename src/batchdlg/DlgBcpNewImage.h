// Asks the title of the new image that the batch composite makes; a title an open image already has is
// refused.
#pragma once

#include "PicDialog.h"

class CDlgBcpNewImage : public CPicDialog {
public:
    enum { IDD = 11083 };
    enum : UINT { IDC_TITLE = 1591 };

    explicit CDlgBcpNewImage(CWnd* parent = nullptr);
    CDlgBcpNewImage(UINT templateId, CWnd* parent);

    CString m_strTitle;
    CString m_strCaption;

    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
