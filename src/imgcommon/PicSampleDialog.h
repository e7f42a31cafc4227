// The base of the image dialogs that show a sample of their image inside the dialog: the selected part of
// the image (or the whole image) is copied into a sample image, rendered through the image's display
// levels and the display gamma, and painted magnified or reduced into the frame control 124, moved by
// the scroll bars 122 (horizontal) and 123 (vertical). A derived dialog processes m_pSample (from
// m_pSampleOrg) to show the effect of its values and converts points with DialogToImage and
// ImageToSampleArea.
#pragma once

#include "Geometry.h"
#include "MemoryDIB.h"
#include "PicDialog.h"

class CDC;
class CGamma;
class CScrollBar;

class CPicSampleDialog : public CPicDialog {
    DECLARE_DYNAMIC(CPicSampleDialog)
public:
    CPicSampleDialog(UINT templateId, CWnd* parent = nullptr);
    ~CPicSampleDialog() override;

    // The part of the source to sample (image coordinates; empty: the whole image), before opening.
    void SetSelectionRect(CRect selection) { m_rcSelection = selection; }
    void SetGammaPtr(CGamma* gamma) { m_pGamma = gamma; }
    // The part of the sample visible in the frame, sample coordinates; empty without a sample.
    CRect GetDisplayImageRect();
    // Moves the sample to a scroll position (the bars stay and nothing is redrawn).
    void SetHPos(int position);
    void SetVPos(int position);

    static constexpr int kFrameId = 124;
    static constexpr int kHScrollId = 122;
    static constexpr int kVScrollId = 123;

protected:
    // refill: copy the selection from the source again; then levels, the original copy and the bitmap.
    virtual void MakeSampleImage(BOOL refill);
    void InitSample();
    void InitScroll();
    void SetCurrentImage(CVelImage* image) { m_pSource = image; }
    void SetMag(double mag) { m_dMag = mag; }
    void UpdateImageBuffer(CMemoryDIB* dib, CRect* rect, int unused);
    BOOL DrawSampleImage(CDC* dc);
    static void MagnifyRect(CPoint centre, CRect* rect, double factor);
    void UpdateHPos(int oldPos, int newPos);
    void UpdateVPos(int oldPos, int newPos);
    void ScrollToCenter();
    CPoint DialogToImage(const CPoint& point);
    CPoint ImageToSampleArea(const CPoint& point);

    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    DECLARE_MESSAGE_MAP()

    CRect m_rcSample;             // the sample at magnification 1, dialog client coordinates
    CRect m_rcFrameSize;          // 0, 0, frame width, frame height
    double m_dMag = 1.0;
    int m_nImageHeight = 0;
    int m_nImageWidth = 0;
    int m_nSampleHeight = 0;
    int m_nSampleWidth = 0;
    int m_nReserved1 = 0;
    int m_nReserved2 = 0;
    CRect m_rcSelection;
    CGamma* m_pGamma = nullptr;   // borrowed
    int m_nVPos = 0;              // sample row at the frame's top edge at magnification 1
    int m_nHPos = 0;              // sample column at the frame's left edge
    CRect m_rcFrame;              // control 124, dialog client coordinates
    BOOL m_bDibReady = FALSE;
    CVelImage* m_pSource = nullptr;     // borrowed: the dialog's target
    CVelImage* m_pSample = nullptr;     // owned
    CVelImage* m_pSampleOrg = nullptr;  // owned
    CMemoryDIB m_dib;

private:
    void DeleteSamples();
    // The frame's place after the dialog's layout settled; the sample keeps its scroll positions.
    void RefreshFrameRect();
    // New position of a bar for a scroll code, held inside its range; the old one when nothing moves.
    static int ScrollTarget(CScrollBar* bar, UINT code, UINT pos, int current);
    // One scroll message of the horizontal or the vertical bar.
    void ScrollAxis(bool horizontal, UINT code, UINT pos, CScrollBar* scrollBar);
    // The picture inside the frame (DrawSampleImage under the frame's clip).
    BOOL DrawSampleInFrame(CDC* dc, CDC* source);
    // The rendered part `from` (dialog coordinates of the sample) blown up to `to` at a whole
    // magnification through m_dibZoom; FALSE when the magnification or the bitmap does not allow it.
    BOOL BlitMagnified(CDC* dc, const CRect& from, const CRect& to);

    CMemoryDIB m_dibZoom;  // the magnified picture, for whole magnifications
};
