// The small dialogs that ask where an image goes: a title for a new image window (CDlgNewImage), a title
// with a size (CDlgNewImageWithSize), and the active window or a new one (CDlgNewImageOrActive). The caller
// sets the members before DoModal and reads them after IDOK.
#pragma once

#include "FwString.h"
#include "PicDialog.h"

struct NMHDR;

class CDlgNewImage : public CPicDialog {
public:
    enum { IDD = 7305 };
    explicit CDlgNewImage(CWnd* parent = nullptr);
    CDlgNewImage(int templateId, CWnd* parent);

    CString m_strNewTitle;  // the new window's title
    CString m_strCaption;   // replaces the window text when not empty

    // Refuses a title an image window already has.
    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};

class CDlgNewImageWithSize : public CDlgNewImage {
public:
    enum { IDD = 7306 };
    explicit CDlgNewImageWithSize(CWnd* parent = nullptr);

    int m_nWidth = 0;
    int m_nHeight = 0;

    // Both sizes above 0; the title is not checked.
    BOOL CheckValue() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDeltaposWidth(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposHeight(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void Step(int& value, NMHDR* header);
};

class CDlgNewImageOrActive : public CPicDialog {
public:
    enum { IDD = 7307 };
    explicit CDlgNewImageOrActive(CWnd* parent = nullptr);

    int m_nChoice = -1;        // 0 the active window, 1 a new image
    CString m_strNewTitle;     // the new image's title (choice 1)
    CString m_strCaptionPrefix;

    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;
    // The title and its label are enabled only for a new image.
    void UpdateStatus();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChoice();
    DECLARE_MESSAGE_MAP()
};
