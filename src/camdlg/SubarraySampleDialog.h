// The picture base of the camera windows: a part of a camera frame shown as a zoomable, scrollable sample
// in the frame control of CPicSampleDialog. The source frame is borrowed; a frame that is itself a
// read-out window is placed at its offset on the chip. The shown sample is the only copy: it holds the
// samples as taken (mirrored when asked), so no second, original copy is kept.
#pragma once

#include "Geometry.h"
#include "PicSampleDialog.h"

class CVelImage;

class CSubarraySampleDialog : public CPicSampleDialog {
public:
    CSubarraySampleDialog(UINT templateId, CWnd* parent);

    // Sets the source; with useOffset the frame's place (x, y) on the chip is kept for the sample; with
    // init the sample's size and place are made afresh.
    void SetCurrentImage(CVelImage* image, BOOL init, BOOL useOffset, int x, int y);
    // The part of the source to sample (source pixels; empty: the whole frame).
    void SetSampleRect(const CRect& rect) { m_rcSampleRect = rect; }

    // rebuild: take the sample from the source again; then levels, display image and bitmap.
    void MakeSampleImage(BOOL rebuild) override { MakeSample(rebuild, FALSE); }
    // As MakeSampleImage; with mirrorSource a rebuild also turns every row of the source left to right
    // where it lies (the source itself ends mirrored, and so does the sample), in the same pass that
    // copies the rows.
    void MakeSample(BOOL rebuild, BOOL mirrorSource);
    // Drops the sample and the source and shows an empty picture.
    virtual void InitAllImages();
    // Mirrors the sample left to right.
    void FlipSampleImage();
    // Mirrors the horizontal scroll position within the bar's range.
    void FlipScroll();
    void ResetScrollToCenter();

protected:
    // Whether a new whole frame fits the sample images as they are (same format and size, no offset and
    // no part), so that they are kept instead of made afresh.
    BOOL KeepsWholeFrameSample(const CVelImage& image) const;
    void RestartSample();
    // A new sample image of the source's format (InitSample without the original copy).
    void NewSample();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CRect m_rcSampleRect;  // source pixels; empty for the whole frame
    BOOL m_bUseOffset = FALSE;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
};
