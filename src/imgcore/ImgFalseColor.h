// False colour in display units (0..255 through the display levels).
#pragma once

#include "ImgOpClass.h"

// Palettes: 0 rainbow 1, 1 rainbow 2, 2 blue-white, 3 cyan-white, 4 red-white, 5 black body; others grey.
class CImgFalseColor : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgFalseColor);

    // low and high are raw sample values spanning the palette (through the source's plane-0 level);
    // cycles > 0 repeats the palette that many times. 0 and nothing written when this image is not
    // colour or low and high give no span.
    int Do(double low, double high, int palette, int cycles, const CVelImage* source, const CRect* rect,
           int final);

protected:
    // Writes the palette colour of value (display units) as red, green, blue in 0..255.
    static void GetFalseColor(double value, int palette, int cycles, float& red, float& green, float& blue);
};
