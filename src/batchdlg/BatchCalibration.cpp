#include "BatchCalibration.h"

#include "VelImage.h"

namespace {
bool SameSize(const CVelImage& a, const CVelImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}
}  // namespace

BatchFrameFit CheckBatchFrames(const CVelImage& image, const CVelImage* dark, const CVelImage* flat)
{
    if (dark && !SameSize(image, *dark)) return BatchFrameFit::DarkMisfit;
    if (flat && !SameSize(image, *flat)) return BatchFrameFit::FlatMisfit;
    return BatchFrameFit::Fits;
}

void SubtractBatchDark(CVelImage& image, const CVelImage& dark)
{
    image.DarkClbrtn(&dark, 1);
    const double mean = dark.GetAvrGrayRaw(0);
    image.SetLevel(0, image.GetLevelMin(0) - mean, image.GetLevelMax(0) - mean);
}

bool CalibrateBatchImage(CVelImage& image, const CVelImage* dark, const CVelImage* flat)
{
    if (CheckBatchFrames(image, dark, flat) != BatchFrameFit::Fits) return false;
    if (dark) SubtractBatchDark(image, *dark);
    if (flat) image.FlatClbrtn(flat, 1);
    return true;
}
