// The blink comparator: shows the open images one after another in the views of one image document, so
// that whatever differs between them flickers. Each image can first be aligned to the document's own
// image (reference points, centres of gravity, or image matching); each becomes a frame the views render
// once and keep, and blinking only shows the frames in turn, one step per tick of a window timer.
//
// The document's displayed image is the canvas on which the frames are composed; it holds the document's
// own pixels again after Stop and when the dialog closes. The caller reads m_bImageChanged after DoModal.
#pragma once

#include "BlinkTarget.h"
#include "ListTarget.h"
#include "PicDialog.h"

constexpr UINT WM_BLINK_NEXT = WM_USER + 17;

class CDlgBlink : public CPicDialog {
public:
    enum { IDD = 10081 };
    enum : UINT {
        IDC_COUNT = 1000, IDC_LIST = 1001, IDC_ASIDE = 1002, IDC_REMOVE = 1235, IDC_ALIGN = 1236,
        IDC_BY_POINTS = 1237, IDC_BY_GRAVITY = 1238, IDC_BY_MATCHING = 1464, IDC_MATCHING_SETUP = 1465,
        IDC_INTERVAL = 1418, IDC_INTERVAL_SPIN = 1474, IDC_START = 1411, IDC_ADD = 1578,
    };
    static constexpr int kMinInterval = 100;
    static constexpr int kMaxInterval = 5000;
    static constexpr UINT_PTR kStepTimer = 1;

    explicit CDlgBlink(CWnd* parent = nullptr);

    BOOL m_bImageChanged = FALSE;

    void UpdateRegistry(BOOL save, const char* section) override;

    // For tests and the gallery.
    BOOL IsBlinking() const { return m_bBlinking; }
    int GetInterval() const { return m_nInterval; }
    CBlinkTarget& GetBlinkTarget() { return m_BlinkTarget; }
    // How many times the frames were prepared.
    int GetPreparations() const { return m_nPreparations; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnBtnStart();
    afx_msg void OnSelchangeLstImg();
    afx_msg void OnChangeBcpEdtT();
    afx_msg void OnDeltaposBcpSpnT(NMHDR* header, LRESULT* result);
    afx_msg void OnBtnAddImg();
    afx_msg void OnBtnDelImg();
    afx_msg void OnBcpChkPos();
    afx_msg void OnBcpBtnPosMatching();
    afx_msg LRESULT OnBlink(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void InitBlink();
    void SetBlinkTarget();
    void UpdateStatus();
    // Composes one frame per image into the displayed image and has the views keep it.
    void PrepareFrames();
    // The shift and angle that bring item onto the displayed image by the chosen method.
    void Align(CVelImage* item, double& x, double& y, double& angle);

    int m_nInterval = 300;
    BOOL m_bAlign = FALSE;
    int m_nMethod = 0;
    BOOL m_bStopped = FALSE;
    BOOL m_bStepRunning = FALSE;
    BOOL m_bBlinking = FALSE;
    CBlinkTarget m_BlinkTarget;
    BOOL m_bListChanged = TRUE;
    CListTarget m_List;
    CListTarget m_Aside;

private:
    int m_nPreparations = 0;
    bool m_bInExchange = false;
};
