// Composites: the document's image with one other open image by one of ten methods, and a colour image
// from three images taken as cyan, magenta and yellow; each other image moved and turned into register by
// offsets typed, nudged, taken from the reference points or found by star matching.
#pragma once

#include <array>

#include "ComboImage.h"
#include "PicPreviewDialog.h"

class CDlgComposit : public CPicPreviewDialog {
public:
    enum { IDD = 8001 };
    explicit CDlgComposit(CWnd* parent = nullptr);

    CVelImage* m_pOther = nullptr;
    int m_nMethod = 0;
    double m_dRate = 50.0;  // percent
    double m_dX = 0.0, m_dY = 0.0, m_dRotation = 0.0;
    BOOL m_bUseLevel = TRUE;
    BOOL m_bCutMinus = TRUE;
    double m_dLevelNBR = 95.0;  // saturation, percent
    int m_nPixelNBR = 0;        // dark band, 0 .. 2
    double m_dRateWeight = 0.0;
    double m_dRateNBR = 100.0;
    std::array<double, 3> m_LevelMin{}, m_LevelMax{};  // the target's display levels at opening

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // The image a list entry stands for: the undo image for the target itself (the target holds the preview).
    CVelImage* Source(CVelImage* chosen) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnSelchangeImage();
    afx_msg void OnSelchangeMethod();
    afx_msg void OnChanged();
    afx_msg void OnChangeDarkBand();
    afx_msg void OnLevelCheck();
    afx_msg void OnDeltaposRate(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposRotation(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposSaturation(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposDarkBand(NMHDR* header, LRESULT* result);
    afx_msg void OnAutoLevel();
    afx_msg void OnMatching();
    afx_msg LRESULT OnDirection(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void EnableControls();
    void Show();
    CComboImage m_Image;
    bool m_bFirstCall = true;
    bool m_bWriting = false;
};

class CDlgCmyComposit : public CPicPreviewDialog {
public:
    enum { IDD = 8042 };
    explicit CDlgCmyComposit(CWnd* parent = nullptr);

    struct Group {
        CVelImage* image = nullptr;
        double x = 0.0, y = 0.0, rotation = 0.0;
    };
    std::array<Group, 3> m_Group;  // cyan, magenta, yellow
    BOOL m_bOk = FALSE;

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // Group k's register from the reference points of the other group whose image has more of them.
    void RegisterFromReference(int k);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg LRESULT OnDirection(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void Show();
    std::array<CComboImage, 3> m_Image;
    bool m_bWriting = false;
};
