/*
 * Renders a simulated star field at a fixed pointing, copies its samples into an image and levels
 * it, then picks a star the caller can mark.
 */
#include "GalleryGuideFrame.h"

#include <cmath>
#include <vector>

#include "ImgOpClass.h"
#include "PrcAutoLevel.h"
#include "SimStarSky.h"
#include "VelImage.h"

std::unique_ptr<CVelImage> GalleryGuideFrame(CPoint* star)
{
    constexpr int kWidth = 512, kHeight = 384;  // a guide chip
    SimSkyPointing pointing;
    pointing.raDeg = 84.05;  // the belt of Orion: bright guide stars in any build
    pointing.decDeg = -1.2;
    pointing.focalMm = 500.0;
    const double pixel[2] = {7.4, 7.4};
    CSimSkyFrame sky;
    sky.Prepare(pointing, kWidth, kHeight, pixel, 1.0, SimSkyGetLook(), 75u);
    std::vector<std::uint16_t> samples(static_cast<size_t>(kWidth) * kHeight);
    sky.Render(0, 0, kWidth, kHeight, 1, false, samples.data());
    auto frame = std::make_unique<CVelImage>(-32, kWidth, kHeight, 1, 1.0, 0.0, 1, nullptr, nullptr);
    // The samples lie row by row, so pixel (x, y) is at y * 512 + x.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame->SetPixelGrayRaw(x, y, static_cast<float>(samples[static_cast<size_t>(y) * kWidth + x]), 0);
    frame->SetOrgBitsPixel(16);  // read off the chip in 16-bit words, as a camera's frame is
    ImgApply<CPrcAutoLevel>(*frame, [](CPrcAutoLevel& level) { level.Do(1, nullptr); });
    // The search covers the middle half of each side, x from 128 to below 384 and y from 96 to
    // below 288, and skips peaks of 40000 or more. With no match, star keeps the centre (256,
    // 192).
    double peak = -1.0;
    if (star) *star = CPoint(kWidth / 2, kHeight / 2);
    for (const CSimSkyFrame::Placed& p : sky.Stars())
        if (p.x >= kWidth / 4 && p.y >= kHeight / 4 && p.x < kWidth * 3 / 4 && p.y < kHeight * 3 / 4 && p.peak > peak && p.peak < 40000.0) {
            peak = p.peak;
            if (star) *star = CPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
        }
    return frame;
}
