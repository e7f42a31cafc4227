// Small float images for tests: build one from a list of samples, read the samples back, wrap one in an
// operation.
#pragma once

#include <vector>

#include "VelImage.h"

// A -32-bit image of planes planes; samples are given plane after plane, row after row. Levels: 0..255
// unless set afterwards.
inline CVelImage MakeImage(int width, int height, const std::vector<float>& samples, int planes = 1)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    size_t i = 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, i < samples.size() ? samples[i++] : 0.0f, p);
    for (int p = 0; p < planes; ++p) image.CImage::SetLevel(p, 0.0, 255.0);
    return image;
}

// A constant image.
inline CVelImage MakeFlat(int width, int height, float value, int planes = 1)
{
    return MakeImage(width, height, std::vector<float>(static_cast<size_t>(width) * height * planes, value), planes);
}

// The samples of one plane, or of every plane in order when plane is -1.
inline std::vector<float> Samples(const CVelImage& image, int plane = -1)
{
    std::vector<float> out;
    const int first = plane < 0 ? 0 : plane;
    const int last = plane < 0 ? image.GetPlanes() : plane + 1;
    for (int p = first; p < last; ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, p));
    return out;
}

// The operation class T working on a copy of image.
template <typename T>
T As(const CVelImage& image)
{
    T op;
    static_cast<CVelImage&>(op) = image;
    return op;
}
