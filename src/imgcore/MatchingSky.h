#pragma once
// The matching's pictures without their own sky: a slope and a broad glow that differ from one picture to
// the next, fitted where the picture shows plain sky and taken out, its level kept.

class CVelImage;

namespace matching {

// Takes each of the first planes planes' sky out of image (32-bit samples): a smooth surface (a plane, or
// one of the second order where the sky shows over most of the picture) fitted to the levels of the
// blocks that hold plain sky (no extended light above it), less its value at the picture's centre.
// A picture too small to hold enough blocks is left as it is.
void TakeOutSky(CVelImage& image, int planes);

}  // namespace matching
