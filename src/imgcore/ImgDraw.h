// Lines and text burnt into an image in a Windows colour value, mapped into samples through the image's
// display levels (white lands on the level maximum). Neither reports progress.
#pragma once

#include "Font.h"
#include "FwString.h"
#include "ImgOpClass.h"

class CImgDrawLine : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgDrawLine);

    // Both end pixels included. Pixels that fall outside the image are skipped.
    void Do(CPoint from, CPoint to, COLORREF colour);

private:
    void DoColor(CPoint from, CPoint to, COLORREF colour);
    void DoMono(CPoint from, CPoint to, COLORREF colour);
    // Walks the line and calls plot for every pixel on it.
    template <typename Plot>
    static void Walk(CPoint from, CPoint to, Plot plot);
    static int ContinueLoop(int value, int end, int step) { return step < 0 ? value >= end : end >= value; }
    void DrawPixel(int x, int y, float red, float green, float blue);
    void DrawPixel(int x, int y, float value);
};

class CImgDrawText : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgDrawText);

    // This image becomes source with text drawn in font, its top-left corner at position; antialias
    // blends the edges by quarters. 1 on success, 0 when the font, the drawing surface or a temporary
    // image cannot be had.
    int Do(const CVelImage* source, CPoint position, const CString& text, const LOGFONT& font, COLORREF colour,
           int antialias);
};
