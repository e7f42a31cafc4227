// Star fields for the photometry tests: circular Gaussian stars of known flux, integrated over each pixel,
// on a flat sky of known level and Gaussian noise from a fixed seed.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "VelImage.h"

struct TestStar {
    double x, y, flux, sigma;
};

// The flux of the star that falls on pixel (px, py); the pixels of the whole plane add up to the flux.
inline double PixelShare(double px, double py, const TestStar& s)
{
    auto axis = [&](double p, double c) {
        const double k = 1.0 / (s.sigma * std::sqrt(2.0));
        return 0.5 * (std::erf((p + 0.5 - c) * k) - std::erf((p - 0.5 - c) * k));
    };
    return s.flux * axis(px, s.x) * axis(py, s.y);
}

inline void RenderField(CVelImage& image, double sky, double noise, const std::vector<TestStar>& stars, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            double v = sky + (noise > 0.0 ? gauss(random) : 0.0);
            for (const TestStar& s : stars) v += PixelShare(x, y, s);
            image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
        }
    image.CImage::SetLevel(0, sky - 3 * noise, sky + 200.0);
}
