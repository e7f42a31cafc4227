// The display level of an image: the values shown as black and white, for the whole colour image or for
// one of its planes, chosen over the image's histogram. It changes no pixel: its only operation is
// CVelImage::SetLevel on the document's image, and it keeps no undo image.
#pragma once

#include "PicHstDialog.h"

class CDlgLevel : public CPicHstDialog {
public:
    enum { IDD = 8004 };
    explicit CDlgLevel(CWnd* parent = nullptr);

    int m_nChannel = 0;      // 0 RGB (all planes), 1 .. 3 red, green, blue; always 0 for one plane
    double m_dMax = 0.0;
    double m_dShown = 0.0;   // edit 1003: the maximum, or the range while m_bUseRange is on
    double m_dMin = 0.0;
    int m_bUseRange = 0;
    CString m_strCaption;    // of edit 1003
    double m_dGap = 0.0;     // minimum and maximum stay this far apart through the slider and the spins

    struct Channel {
        double min = 0.0, max = 0.0, low = 0.0, high = 0.0;  // level, and the histogram's ends
    };
    Channel m_Channels[4];

    // The plane of the current channel: channel - 1 for a colour image (-1 all), channel for one plane.
    int GetPlane() const;

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    int HistogramPlane() override { return GetPlane(); }
    void ShowThumbs() override;
    void ThumbMoved(int thumb, int position) override;
    afx_msg void OnChangeMin();
    afx_msg void OnChangeShown();
    afx_msg void OnSpinMin(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinMax(NMHDR* header, LRESULT* result);
    afx_msg void OnUseRange();
    afx_msg void OnEnlarge();
    afx_msg void OnShrink();
    afx_msg void OnAutoLevel();
    afx_msg void OnChannel();
    afx_msg void OnPreviewCheck();
    DECLARE_MESSAGE_MAP()

private:
    // After every change: the channel's entries, the controls, the histogram's ends, the thumbs, the gap,
    // the range buttons and (with preview) the preview.
    void Refresh(BOOL preview);
    void ShowCaption();
    // The entries from the image's levels (entry 0 from plane 0, 1 .. 3 from the planes of a colour image).
    void TakeLevels();
    // Every plane back to the level it had when the dialog opened, and the views redrawn.
    void RestoreLevels();
    // Carries the RGB channel's change over to the three planes' entries.
    void SpreadToPlanes();

    double m_dOpenMin[3] = {};
    double m_dOpenMax[3] = {};
    Channel m_OpenChannels[4];
    int m_nCurrent = 0;  // the channel whose values the controls show
};
