// Arithmetic with a constant: add, subtract (optionally no result below 0), multiply, divide.
#pragma once

#include "ImgOpClass.h"

class CImgCalculation : public CVelImage {
public:
    CImgCalculation() = default;
    CImgCalculation(const CImgCalculation& source) : CVelImage(source, nullptr, nullptr) {}
    CImgCalculation& operator=(const CImgCalculation& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgCalculation() override = default;

    // operation 0: s + value; 1: s - value (0 for a negative result with clampNegative); 2: s x value;
    // 3: s / value (s unchanged for value 0); others copy s. Esc does not stop it.
    void Do(double value, int operation, int clampNegative, const CVelImage* source, const CRect* rect, int final);
};
