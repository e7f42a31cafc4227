#pragma once
// The matching's frames with the reference's sky: a slope and a broad glow differ from one picture to the
// next; each is fitted where its picture shows plain sky, and a frame's own is taken out and the
// reference's put in before it is compared with the reference.

#include <array>
#include <vector>

class CVelImage;

namespace matching {

// A picture's sky in one plane: a smooth surface (a plane, or one of the second order where the sky
// shows over most of the picture) fitted to the levels of the blocks that hold plain sky (no extended light
// above it); none where the picture is too small to hold enough blocks or its extended light fills it.
struct SkySurface {
    bool fitted = false;
    int width = 0, height = 0;            // the picture's
    std::array<double, 6> c{};            // of 1, x, y, x^2, xy, y^2, x and y scaled to [-1, 1] over it
    // Its value at pixel (x, y) less that at the picture's centre (0 where none was fitted).
    double At(int x, int y) const;
};
using SkySurfaces = std::vector<SkySurface>;
// Those of the first planes planes of image.
SkySurfaces FitSky(const CVelImage& image, int planes);

// The sky of image (32-bit samples; own, fitted on it) made the sky to: own taken out and to put in, pixel
// by pixel, the levels at the centres kept. A frame so compared with the reference differs from it by the
// light alone, and the reference stays as it was.
void TakeOutSky(CVelImage& image, const SkySurfaces& own, const SkySurfaces& to);

}  // namespace matching
