// Camera frames into float images, FITS writing of calibration frames, and display levels.
#include <cmath>
#include <memory>
#include <new>

#include "Busy.h"
#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "CcdFrame.h"
#include "App.h"
#include "FileioMsg.h"
#include "Fits.h"
#include "FitsSixteenBit.h"
#include "ImgAutoLevel.h"
#include "MsgBox.h"
#include "Registry.h"
#include "VelImage.h"

// Gets the geometry, sizes the image to it, then reads the frame. Returns 0 on success, 4 when the
// image is null or the camera fails and 6 when there is no memory for the words; other codes come
// from Prepare().
int CCcdCtrl::Read(CImage* image, CBitranParam* param, CCat* controller, HWND window, const char* text, int main)
{
    if (!image) return 4;
    CCcdImage transfer;
    {
        // Held for the geometry only and taken again in ReadWords(), so preparing the image does
        // not block the device.
        CCcdDeviceLock device(m_csDevice);
        if (!DoImage(IMAGE_GEOMETRY, &transfer, main, 1)) return 4;
    }
    int binningX = 0;
    {
        CCcdWorkerLock lock(this);
        // Taken from the exposure record because the transfer record shows binning 1 in colour
        // mode, whatever was set.
        binningX = m_Exposure[main ? 0 : 1].m_nBinningX;
    }
    const int planes = CCcdFrame::Planes(transfer, GetCcdVender(), binningX, param);
    if (const int result = CCcdFrame::Prepare(image, transfer, planes, window, text)) return result;
    if (const int result = ReadCCD(image, &transfer, controller, window, text, main)) return result;
    CCcdFrame::MarkRead(image, planes, 1);
    return 0;
}

int CCcdCtrl::ReadCCD(CImage* image, CCcdImage* transfer, CCat*, HWND, const char*, int main)
{
    return ReadWords(image, transfer, IMAGE_READ, main, true);
}

// DoImage() needs the device lock held, so pass false for lockDevice only if the caller already
// holds it. The image must have the size of the geometry that DoImage() will work out again, since
// the buffer is sized from the image.
int CCcdCtrl::ReadWords(CImage* image, CCcdImage* transfer, int sub, int main, bool lockDevice)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    // The cast comes before the product, which could overflow an int for a very large image. With
    // nothrow a failed allocation becomes code 6 instead of an exception.
    std::unique_ptr<WORD[]> buffer(new (std::nothrow) WORD[static_cast<size_t>(width) * height]);
    if (!buffer) return 6;
    transfer->m_pBuffer = buffer.get();
    int ok = 0;
    if (lockDevice) {
        CCcdDeviceLock device(m_csDevice);
        ok = DoImage(sub, transfer, main, 0);
    } else {
        ok = DoImage(sub, transfer, main, 0);
    }
    // The buffer dies with this function, so the pointer is cleared on success and failure alike.
    transfer->m_pBuffer = nullptr;
    if (!ok) return 4;
    CCcdFrame::WordsToSamples(image, buffer.get());
    return 0;
}

int CCcdCtrl::WriteFitsFile(CImage* image, const char* path, int)
{
    if (!image || !path) return 0;
    // (the calibration and the AO log write their frames from the worker thread, where it shows nothing)
    CWaitCursor wait;
    std::unique_ptr<CImage> copy;
    CImage* written = image;
    // A float image is written as it is. Any other is first converted to its original depth in a
    // temporary copy, which leaves the caller's samples unchanged.
    if (image->GetOrgBitsPixel() != -32) {
        copy = std::make_unique<CImage>();
        const int bits = image->GetOrgBitsPixel();
        if (!copy->ChangeBits(image, bits, bits == 16 ? FitsSixteenBitSigned(*image) : 1, 0)) {
            // Frees the copy before the message box, which may stay open for long.
            copy.reset();
            wait.Restore();
            FileioMsgBox(AfxGetMainWnd(), 6, AfxGetAppName(), "", MB_ICONEXCLAMATION);
            return 0;
        }
        written = copy.get();
    }
    const int code = CFits::Write(written, path, nullptr, nullptr);
    if (code == 0) {
        // The image takes on the name, format and depth of the new file only after a successful
        // write.
        image->SetSaveableFormat(1);
        image->SetSaveableFile(1);
        image->SetOrgFileName(path);
        image->SetOrgFileFormat("FITS");
        // Has to come before copy.reset(), since written may point to the copy.
        image->SetOrgBitsPixel(written->GetBitsPixel());
        image->SetOrgPlanes(written->GetPlanes());
    }
    copy.reset();
    if (code) {
        FileioMsgBox(AfxGetMainWnd(), code, AfxGetAppName(), path, MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

void CCcdCtrl::GetMaxPixel(CVelImage* image, CRect* area, int* x, int* y, double* value)
{
    if (!image) return;
    CRect r(0, 0, image->GetWidth(), image->GetHeight());
    // The area is cut to the image, so it may reach beyond the edges; without one the whole image
    // is searched.
    if (area) {
        r.left = std::max<LONG>(area->left, 0);
        r.top = std::max<LONG>(area->top, 0);
        r.right = std::min<LONG>(area->right, image->GetWidth());
        r.bottom = std::min<LONG>(area->bottom, image->GetHeight());
    }
    double maximum = image->GetPixel(r.left, r.top, 0);
    int px = 0, py = 0;
    for (int row = r.top; row < r.bottom; ++row) {
        for (int col = r.left; col < r.right; ++col) {
            const double v = image->GetPixel(col, row, 0);
            if (v > maximum) maximum = v;
            // Also true for later equal values, so the last maximum in row order wins: in a row of
            // 5, 9, 9 the reported column is 2.
            if (v == maximum) {
                px = col;
                py = row;
            }
        }
    }
    if (x) *x = px;
    if (y) *y = py;
    if (value) *value = maximum;
}

void CCcdCtrl::ReadReg(double* low, double* high, int* perPlane)
{
    CRegistry::Read("PrcAutoLevel", "Min", 0.0005, low);
    CRegistry::Read("PrcAutoLevel", "Max", 0.9995, high);
    CRegistry::Read("PrcAutoLevel", "Plane", 0, perPlane);
}

// Gives the number of decimals worth showing for a step: 0.02 gives 1, 0.004 gives 2, and a step
// above 1 gives 0. A step of zero or less also gives 0, which keeps it out of the logarithm.
int CCcdCtrl::GetFig(double step)
{
    if (step <= 0.0) return 0;
    const int n = static_cast<int>(std::floor(std::log10(1.0 / step)));
    return n < 0 ? 0 : n;
}

// Cuts downwards to those decimals: 12.345 with step 0.02 becomes 12.3, and -1.25 becomes -1.3.
double CCcdCtrl::V(double value, double step)
{
    const double scale = std::pow(10.0, GetFig(step));
    return std::floor(value * scale) / scale;
}

void CCcdCtrl::DoAutoLevel(CVelImage* image, CRect* area)
{
    if (!image) return;
    double low = 0.0005, high = 0.9995;
    int perPlane = 0;
    ReadReg(&low, &high, &perPlane);
    ImgApply<CImgAutoLevel>(*image, [&](CImgAutoLevel& level) { level.Do(low, high, perPlane, area); });
    const int planes = image->GetDimension() <= 2 ? 1 : 3;
    for (int p = 0; p < planes; ++p) {
        // The step is 1/1024 of the level range. A range of 4096 gives step 4 and whole numbers; a
        // range of 1 gives three decimals.
        const double step = image->GetLevelRange(p) * 0.0009765625;
        image->SetLevel(p, V(image->GetLevelMin(p), step), V(image->GetLevelMax(p), step));
    }
}
