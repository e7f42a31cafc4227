// Star detection for the matcher: background and noise per tile (median and median absolute deviation),
// interpolated between tile centres; pixels above background + 5 sigma grouped into 8-connected blobs;
// each blob's centre from the background-subtracted light around its brightest pixel.
#pragma once

#include <functional>
#include <vector>

struct Tessel2ImageStar {
    double x, y;  // pixels, x right, y down
    double flux;  // background-subtracted sum
};

// values: width x height, row by row. Blobs touching the image edge and single hot pixels are dropped.
// check is called between bands of rows (it may throw to stop). Brightest first.
std::vector<Tessel2ImageStar> Tessel2DetectStars(const std::vector<float>& values, int width, int height,
                                                 const std::function<void()>& check);
