// What the parts of the image matching share (see ImgMatching.h): the mark of an offset without overlap
// and the direct evaluation of one offset's mean squared difference.
#pragma once

class CVelImage;

namespace matching {

constexpr double kNoOverlap = 3.402823466e38;  // the largest float: never wins
constexpr int kPlanesMost = 3;                 // the planes a match compares at most

struct Offset {
    double x, y;
};

// Mean squared difference of reference and gain x template with the template's top-left pixel at whole
// offset (x, y); parallel: its rows on all threads. kNoOverlap where nothing overlaps.
double WholeValue(const CVelImage& ref, const CVelImage& templ, int x, int y, const double* gains, bool parallel);
// The same at a fractional offset, the template read bilinearly.
double FractionalValue(const CVelImage& ref, const CVelImage& templ, double x, double y, const double* gains,
                       bool parallel);

}  // namespace matching
