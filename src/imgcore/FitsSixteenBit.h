// The form of a 16-bit FITS file written from an image: signed words, or unsigned words through BZERO 32768.
#pragma once

#include <algorithm>
#include <cmath>

#include "Image.h"

// Nonzero when a 16-bit FITS file of image is written signed. Data whose top lies above 32767 are written
// unsigned, so only samples beyond 0..65535 are clipped: a few samples below zero (a dark frame taken away, a
// smoothing overshoot) must not cut every star core at 32767 as the signed form would. Data that came as
// unsigned 16-bit words (a camera frame) keep that form while they are not negative, so every frame of a
// camera is written alike. Otherwise the signed form, which holds them, is taken.
inline int FitsSixteenBitSigned(const CImage& image)
{
    double low = 0.0, high = 0.0;
    bool any = false;
    for (int p = 0; p < image.GetPlanes() && p < CImage::kMaxPlanes; ++p) {
        double minimum = 0.0, maximum = 0.0;
        if (!image.GetMinMax(p, &minimum, &maximum)) return 1;
        low = any ? std::min(low, minimum) : minimum;
        high = any ? std::max(high, maximum) : maximum;
        any = true;
    }
    if (!any) return 1;
    if (std::round(high) > 32767.0) return 0;
    if (std::round(low) < 0.0) return 1;
    return image.GetOrgBitsPixel() == 16 && !image.GetSigned() ? 0 : 1;
}
