#include "BatchCalibration.h"

#include <algorithm>
#include <set>
#include <string>

#include "AtomicFile.h"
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

namespace {
BatchCalibrationSeries* g_series = nullptr;

// The image's own dark and flat arithmetic, (L - D) / F x mean(F) with the flat divided in where it is above
// 0, but without its floor at 0: a sky below the dark stays below.
void CalibrateRowsUnclipped(CVelImage& image, const CVelImage* dark, const CVelImage* flat, float flatMean)
{
    const int width = image.GetWidth();
    const auto plane = [](const CVelImage* frame, int p) {
        return frame->IsColor() ? std::min(p, frame->GetPlanes() - 1) : 0;
    };
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            float* row = image.GetRowAdr(y, p);
            const float* d = dark ? dark->GetRowAdr(y, plane(dark, p)) : nullptr;
            const float* f = flat ? flat->GetRowAdr(y, plane(flat, p)) : nullptr;
            for (int x = 0; x < width; ++x) {
                const float v = d ? row[x] - d[x] : row[x];
                row[x] = f && f[x] > 0.0f ? flatMean * v / f[x] : v;
            }
        }
}
}  // namespace

BatchCalibrationSeries::BatchCalibrationSeries(const CVelImage* dark, const CVelImage* flat)
    : m_pDark(dark), m_pFlat(flat), m_pOuter(g_series)
{
    if (dark && !dark->IsEmpty()) m_dDarkMean = dark->GetAvrGrayRaw(0);
    if (flat && !flat->IsEmpty()) m_fFlatMean = static_cast<float>(flat->GetAvrGrayRaw(0));
    g_series = this;
}

BatchCalibrationSeries::~BatchCalibrationSeries() { g_series = m_pOuter; }

bool CalibrateBatchImage(CVelImage& image, const CVelImage* dark, const CVelImage* flat, bool keepNegative)
{
    if (CheckBatchFrames(image, dark, flat) != BatchFrameFit::Fits) return false;
    if (!dark && !flat) return true;
    // The frames' means, from the series they belong to when one is running. An image that is itself the
    // series' dark or flat changes it: from then on the means are worked out anew.
    BatchCalibrationSeries* series = g_series;
    if (series && (&image == series->Dark() || &image == series->Flat())) series->Forget();
    const bool darkKnown = series && dark && series->Dark() == dark;
    const bool flatKnown = series && flat && series->Flat() == flat;
    const float flatMean = !flat ? 0.0f : flatKnown ? series->FlatMean() : static_cast<float>(flat->GetAvrGrayRaw(0));
    // Dark and flat in one pass: the same values as the dark's subtraction followed by the flat's division.
    if (keepNegative)
        CalibrateRowsUnclipped(image, dark, flat, flatMean);
    else
        image.DarkFlatClbrtn(dark, flat, flatMean, 1);
    if (dark) {
        const double mean = darkKnown ? series->DarkMean() : dark->GetAvrGrayRaw(0);
        image.SetLevel(0, image.GetLevelMin(0) - mean, image.GetLevelMax(0) - mean);
    }
    return true;
}

void RemoveStaleTemporariesBeside(const std::vector<CString>& paths)
{
    std::set<std::string> folders;
    for (const CString& path : paths) {
        const std::string local = AfxLocalPath(path);
        const std::size_t slash = local.rfind('/');
        folders.insert(slash == std::string::npos ? std::string(".") : local.substr(0, slash));
    }
    for (const std::string& folder : folders) AfxRemoveStaleTemporaries(folder.empty() ? "/" : folder);
}
