/*
 * Restores a rectangle of the image by dividing its spectrum by that of a Gaussian. The Gaussian
 * is transformed once and shared by all planes; each plane is then loaded, transformed, divided,
 * transformed back and stored in a working copy. The pool splits loading and storing into batches
 * of rows.
 */
#include "ImgWiener.h"

#include <algorithm>
#include <memory>

#include "Fft2D.h"
#include "FftLines.h"
#include "ImgStrings.h"

namespace {

constexpr UINT IDS_WIENER = 6104;
constexpr UINT IDS_PREPARING = 6169;

constexpr int kRowBatch = 16;

// Planes below 256 x 256 are not worth waking the worker threads for.
int RowThreads(int width, int height)
{
    // Widened before multiplying, so that a large plane does not overflow int.
    return static_cast<long long>(width) * height >= 65536 ? PoolThreads() : 1;
}

// Display units of one plane into the real parts of the plane, mirrored out to W x H.
void LoadPlane(const CVelImage& image, int plane, CFft2D& fft)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    const int bigW = fft.GetWidth(), bigH = fft.GetHeight();
    float* data = fft.Data();
    const double minimum = image.GetLevelMin(plane), range = image.GetLevelRange(plane);
    auto mirror = [](int i, int n) {
        // Past the edge the picture runs backwards, which avoids a hard step there: with n 5,
        // index 5 reads 4 and 9 reads 0. From 10 on the clamp holds it at 0.
        int k = i;
        if (k >= n) k = n - 1 - (k - n);
        return std::clamp(k, 0, n - 1);
    };
    PoolRun(bigH, kRowBatch, RowThreads(bigW, bigH), [&](int first, int count, int) {
        for (int y = first; y < first + count; ++y) {
            const float* row = image.GetImageAdr(0, mirror(y, h), plane, 1, nullptr);
            float* out = data + 2 * static_cast<size_t>(y) * bigW;
            for (int x = 0; x < bigW; ++x) {
                // Real and imaginary parts alternate, so pixel x sits at 2 * x with a zero beside
                // it.
                out[2 * x] = static_cast<float>((row[mirror(x, w)] - minimum) / range * 255.0);
                out[2 * x + 1] = 0.0f;
            }
        }
    });
}

// Undoes LoadPlane's scaling (the factor is 1 / 255) using the same level bounds. Only the real
// parts of the first w x h values are taken; the mirrored margin is dropped.
void StorePlane(CVelImage& image, int plane, const CFft2D& fft)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    const int bigW = fft.GetWidth();
    const float* data = fft.Data();
    const double minimum = image.GetLevelMin(plane), range = image.GetLevelRange(plane);
    PoolRun(h, kRowBatch, RowThreads(w, h), [&](int first, int count, int) {
        for (int y = first; y < first + count; ++y) {
            float* row = image.GetImageAdr(0, y, plane, 0, nullptr);
            const float* in = data + 2 * static_cast<size_t>(y) * bigW;
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<float>(minimum + range * in[2 * x] * 0.00392156862745098);
        }
    });
}

}  // namespace

int CImgWiener::Do(double sigma, double gamma, const CRect* rect, int final)
{
    if (IsEmpty()) return 0;
    int left = 0, top = 0, right = GetWidth(), bottom = GetHeight();
    if (rect) NormalizeRect(rect, left, top, right, bottom);
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return 0;
    const int planes = GetPlanes();

    // The area is restored in a copy and written back only when every plane is done, so a failure leaves
    // the image as it was.
    std::unique_ptr<CVelImage> work;
    try {
        const CString text = ImgLoadString(IDS_PREPARING);
        work = std::make_unique<CVelImage>(-32, width, height, planes, 1.0, 0.0, 1, final ? GetProgressHandle() : nullptr,
                                           final ? static_cast<const char*>(text) : nullptr);
    } catch (...) {
        return 0;
    }
    // LoadPlane and StorePlane scale by the working copy's bounds, so it needs this image's.
    for (int p = 0; p < planes; ++p) work->CImage::SetLevel(p, GetLevelMin(p), GetLevelMax(p));
    work->PixelBlt(0, 0, width, height, this, left, top, 0);

    CFft2D image, psf;
    // Both planes are created from one size because the division pairs their spectra.
    if (!image.Create(width, height) || !psf.Create(width, height)) {
        ShowProgressEnd(static_cast<const char*>(nullptr));
        return 0;
    }
    ShowProgressInit(final, IDS_WIENER, planes * 100);
    psf.SetGaussianPsf(sigma * 0.707106781373095);
    if (final) ShowProgress(5);
    if (!psf.Transform(0)) {
        ShowProgressEnd(static_cast<const char*>(nullptr));
        return 0;
    }
    if (final) ShowProgress(10);
    double low = 0.0, high = 0.0;
    // Needs the transformed PSF. The noise term is taken relative to its highest power: gamma 0.01
    // with high 4 passes 0.04 to the division.
    psf.GetPowerRange(low, high);
    ShowProgress(10);
    for (int p = 0; p < planes; ++p) {
        LoadPlane(*work, p, image);
        ShowProgress(5);
        // Leaving here, even after earlier planes are finished, loses only the working copy.
        if (!image.Transform(0)) {
            ShowProgressEnd(static_cast<const char*>(nullptr));
            return 0;
        }
        ShowProgress(25);
        image.WienerDivide(psf, gamma * high);
        ShowProgress(25);
        if (!image.Transform(1)) {
            ShowProgressEnd(static_cast<const char*>(nullptr));
            return 0;
        }
        ShowProgress(25);
        StorePlane(*work, p, image);
        ShowProgress(10);
    }
    // The first write to this image's samples, reached once all planes have succeeded; it puts the
    // area back at its own left and top.
    PixelBlt(left, top, width, height, work.get(), 0, 0, 0);
    ShowProgressEnd(static_cast<const char*>(nullptr));
    return 1;
}
