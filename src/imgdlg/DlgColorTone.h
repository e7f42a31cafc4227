// Colour and tone dialogs: Lab colour enhancement and tone reduction with live preview, the confirmation
// of a histogram equalisation, and the separation of a colour image into three new one-plane images.
#pragma once

#include "Dialog.h"
#include "PicPreviewDialog.h"
#include "PicValueDialog.h"

struct NMHDR;

class CDlgLabColorEnhance : public CPicValueDialog {
public:
    enum { IDD = 8025 };
    explicit CDlgLabColorEnhance(CWnd* parent = nullptr);
    ~CDlgLabColorEnhance() override;
    double m_dRed = 1.0;     // positive a
    double m_dGreen = 1.0;   // negative a
    double m_dYellow = 1.0;  // positive b
    double m_dBlue = 1.0;    // negative b
    CVelImage* m_pLab = nullptr;  // L, a, b of the unprocessed picture (owned unless it is the undo image)
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void FreeLab();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CDlgReduceTone : public CPicPreviewDialog {
public:
    enum { IDD = 8035 };
    explicit CDlgReduceTone(CWnd* parent = nullptr);
    int m_nTone = 256;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChangeTone();
    afx_msg void OnSpinTone(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
};

class CDlgHistEql : public CDialog {
public:
    enum { IDD = 8085 };
    explicit CDlgHistEql(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};

class CDlgSeparation : public CPicDialog {
public:
    enum { IDD = 8028 };
    explicit CDlgSeparation(CWnd* parent = nullptr);
    int m_nMode = 1;  // 1 red, green, blue; 0 cyan, magenta, yellow
    CString m_strTitle1, m_strTitle2, m_strTitle3;
    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
