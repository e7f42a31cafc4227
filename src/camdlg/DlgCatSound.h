// The event sounds: whether they play and which wave file belongs to each of the controller's sound
// events. The list, the files and the play flag are the controller's (its CSkdSound); OK saves the list,
// Cancel reads the saved list back. The play flag follows the check box at once.
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CCat;

class CDlgCatSound : public CDialog {
public:
    enum { IDD = 21232 };
    enum : UINT {
        IDC_SND_CHK_PLAY = 4242,
        IDC_SND_LST_EVENT = 4243,
        IDC_SND_EDT_FILE = 4244,
        IDC_SND_BTN_PLAY = 4245,
        IDC_SND_BTN_REF = 4246,
    };

    CDlgCatSound(CCat* cat, CWnd* parent = nullptr);

    int m_bPlay = 0;
    CString m_strFile;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSelchangeSndLstEvent();
    afx_msg void OnSndBtnPlay();
    afx_msg void OnSndBtnRef();
    afx_msg void OnSndChkPlay();
    afx_msg void OnChangeSndEdtFile();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateStatus();
    int SelectedEvent();
    void ReadControls();
    void WriteControls();

    CCat* m_pCat;      // borrowed
    int m_nQuiet = 0;  // > 0 while the dialog writes its own controls
};
