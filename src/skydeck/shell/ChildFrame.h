// The image window: the MDI child frame around one image view. Its caption carries the image's title
// (with ":n" for the second and further windows of one document), whether the image is colour or
// monochrome, and the view's zoom in percent: "M42.fts:2 ｶﾗｰ (66.7%)".
#pragma once

#include "MDIFrame.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();
    ~CChildFrame() override;

    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // The caption of a window of a document titled title: window number (0: the only window), colour
    // image or not, and the view's zoom index.
    static CString MakeCaption(const CString& title, int window, BOOL colour, int zoomIndex);
    // "(100%)", "(66.7%)", "(4%)": 100 x the zoom index's factor, one decimal at most.
    static CString ZoomText(int zoomIndex);

protected:
    DECLARE_MESSAGE_MAP()
};
