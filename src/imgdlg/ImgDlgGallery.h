// The picture the window gallery opens the image dialogs on: a sky with a gradient and a few stars, one
// plane or three, its display levels set.
#pragma once

#include <cmath>

#include "VelImage.h"

inline CVelImage GalleryImage(int planes, int width = 160, int height = 120)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    const double stars[][3] = {{40, 30, 30000}, {110, 80, 18000}, {70, 95, 9000}, {130, 20, 12000}};
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double v = 1000.0 + 8.0 * x + 5.0 * y + 400.0 * p;
                for (const auto& s : stars)
                    v += s[2] * std::exp(-((x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1])) / 6.0);
                *image.GetImageAdr(x, y, p) = static_cast<float>(v);
            }
    for (int p = 0; p < planes; ++p) image.SetLevel(p, 900.0, 12000.0);
    return image;
}
