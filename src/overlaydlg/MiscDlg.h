// The user object files: files of objects the chart draws in its 40 numbered slots, each with a display
// name, kept as a list in the settings ("General\ADF", "ADF1".."ADF40": full path, comma, name). The list
// can be added to, removed from (optionally deleting the file, after a question) and reordered; OK
// re-initialises every slot and loads each ticked file into the slot of its place in the list.
#pragma once

#include <vector>

#include "VelButton.h"
#include "VelDialog.h"
#include "VelFileDialog.h"
#include "VelList.h"

class CMiscDlg : public CVelDialog {
public:
    enum { IDD = 14002, kSlots = 40 };
    explicit CMiscDlg(CWnd* parent = nullptr);
    CMiscDlg(CCorVel* full, CCorVel* sub, CWnd* parent = nullptr);

    struct Entry {
        CString path, name;
    };

    // Reads the stored list into the entries; returns the count.
    int GetAdfFileList();
    // The index of the entry whose path equals path (letter case aside), or -1.
    int GetIndexInList(const CString& path) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

    int m_nNames = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    afx_msg void OnSelect();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnUp();
    afx_msg void OnDown();
    DECLARE_MESSAGE_MAP()

private:
    void Move(int from, int to);
    void EnableMoves();
    bool WriteList();

    std::vector<Entry> m_entries;
    std::vector<CString> m_deleteList;
    BOOL m_bModified = FALSE;
    CString m_strSection = "Dialog\\Adf";
    CVelCheckListBox m_list;
    CVelButton m_buttons[2];  // add and delete; the arrows carry the header editor's bitmaps
    CBitmap m_bmpUp;
    CBitmap m_bmpDown;
};

// The open-file dialog of an added file, with the choice of its display name.
class CMiscAddDialog : public CVelFileDialog {
public:
    enum { IDD = 14003 };
    CMiscAddDialog(BOOL open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                   DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                   CWnd* parent = nullptr);
    ~CMiscAddDialog() override;

    CString m_strName;       // the display name chosen; typed in 1015 or preset
    int m_nUseFileName = 0;  // read from the settings when constructed

protected:
    BOOL OnInitDialog() override;
    BOOL OnFileNameOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableName();
    CString m_strSection = "Dialog\\AdfAdd";
};

// Removing one file from the list, and whether the file itself goes too.
class CMiscDelDialog : public CVelDialog {
public:
    enum { IDD = 14014 };
    CMiscDelDialog();

    CString m_strName, m_strPath;
    int m_nDeleteFile = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CVelGroupBox m_group;
    CString m_strSection = "Dialog\\AdfDel";
};
