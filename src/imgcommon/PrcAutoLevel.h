// Automatic display levels with the user's settings ("PrcAutoLevel"): mean - Min x deviation to mean +
// Max x deviation, each level then cut to the decimals of a 1/1024 step of the plane's new range. An
// operation class: callers treat the image itself as a CPrcAutoLevel.
#pragma once

#include "ImgAutoLevel.h"

class CPrcAutoLevel : public CImgAutoLevel {
public:
    static void ReadReg(double* low, double* high, int* separate);
    static void WriteReg(double low, double high);
    static void WriteReg(double low, double high, int separate);

    // Over rect (null: the whole image) with the stored per-plane choice, or with the caller's.
    void Do(CRect* rect);
    void Do(int separate, CRect* rect);
};

// Automatic levels spread around the sky's spread and may reach past what a camera can give: for frames of
// 8 or 16-bit words they are kept within the words' range (at least one step apart); other frames keep
// them as they are.
void KeepLevelsWithinSamples(int orgBitsPixel, double* low, double* high);
