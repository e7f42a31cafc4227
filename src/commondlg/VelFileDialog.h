// Themed file dialogs of the chart side: CVelFileDialog is the framework's file dialog with the themed
// mix-in and no context-help button in its caption; the open and save dialogs below remember the folder
// of the last file chosen in either of them (registry "Dialog\FileOpen"/"Path").
//
// The image library has open and save dialogs of its own (CDlgFileOpen, CDlgFileSave); the chart side's
// two are named CVelDlgFileOpen and CVelDlgFileSave so both can live in one program.
#pragma once

#include "CommonDialogs.h"
#include "FwString.h"
#include "VelDialogBase.h"

class CCorVel;
class CDataExchange;

class CVelFileDialog : public CFileDialog, public CVelDialogBase {
public:
    CVelFileDialog(BOOL open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                   DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                   CWnd* parent = nullptr);

protected:
    // The base initialisation, then the dialog's frame loses the context-help button; returns 1.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

class CVelDlgFileOpen : public CVelFileDialog {
public:
    CVelDlgFileOpen(BOOL open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                    DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                    CWnd* parent = nullptr);
    const CString& GetStoredFolder() const { return m_strFolder; }

protected:
    // Stores the chosen file's folder; returns 0 (the name is accepted).
    BOOL OnFileNameOK() override;
    void OnFileNameChange() {}

    CString m_strSection;
    CString m_strValue;
    CString m_strFolder;
};

class CVelDlgFileSave : public CVelFileDialog {
public:
    CVelDlgFileSave(CCorVel* chart, BOOL open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                    DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                    CWnd* parent = nullptr);
    const CString& GetStoredFolder() const { return m_strFolder; }

protected:
    BOOL OnFileNameOK() override;

    CCorVel* m_pCorVel;  // kept, not used
    CString m_strSection;
    CString m_strValue;
    CString m_strFolder;
};
