// Sample-by-sample colour and tone adjustments: colour balance, Lab colour enhancement, negative, tone
// reduction and the extraction of one colour component. All work in display units (0..255 through a
// plane's display level) unless they say otherwise.
#pragma once

#include "ImgOpClass.h"

class CImgColorBalance : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgColorBalance);

    // Adds an offset in display units to each plane, through this image's plane-0 level for every plane;
    // a mono image takes the red offset.
    void Do(double red, double green, double blue, const CVelImage* source, const CRect* rect, int final);
};

class CImgLabColorEnhance : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgLabColorEnhance);

    // labSource holds L, a, b (MakeLabPlane); a and b are scaled by the positive or negative factor by
    // their sign and turned back to RGB into this colour image through its own levels.
    void Do(const CVelImage* labSource, double aPositive, double aNegative, double bPositive, double bNegative,
            const CRect* rect, int final);
    void Do(const CVelImage* labSource, double aFactor, double bFactor, const CRect* rect, int final)
    {
        Do(labSource, aFactor, aFactor, bFactor, bFactor, rect, final);
    }
};

class CImgInvert : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgInvert);

    // 255 - value in display units: the level minimum and maximum change places.
    void Do(const CVelImage* source, const CRect* rect, int final);
};

class CImgReduceTone : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgReduceTone);

    // Posterises each plane to steps values (1 to 256) from the level minimum upward.
    void Do(int steps, const CVelImage* source, const CRect* rect, int final);
};

// One component of a colour source into this mono image: 0 red, 1 green, 2 blue, 3 cyan (mean of green
// and blue), 4 magenta (red and blue), 5 yellow (red and green), with the matching mean levels. Nothing
// is done unless this image is mono, the source colour and both of one size.
class CImgSeparation : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgSeparation);
    void Do(const CVelImage* colourSource, int component, int final);
};

// As CImgSeparation with sums instead of means for the mixed components and their levels.
class CImgSepatation : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgSepatation);
    void Do(const CVelImage* colourSource, int component, int final);
};
