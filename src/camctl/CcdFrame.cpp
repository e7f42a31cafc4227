/*
 * Turns a camera transfer into a float image in steps that build on each other: the plane count is
 * worked out first, the image is sized and allocated from it, the words are copied in and the
 * marks go on last. The transfer itself is the caller's. WordsToSamples takes its size from the
 * image, so it needs a Prepare that returned 0.
 */
#include "CcdFrame.h"

#include <cstddef>

#include "BitranParamSeam.h"
#include "CcdCtrl.h"
#include "CcdRecords.h"
#include "Image.h"

int CCcdFrame::Planes(const CCcdImage& info, int vendor, int binningX, CBitranParam* param)
{
    if (vendor != CCcdCtrl::VENDOR_BITRAN) return 1;
    const int planes = info.m_nColorMode == 1 ? 3 : 1;
    const int highRes = planes == 3 && binningX == 1 ? 1 : 0;
    CcdFillBitranParam(param, info.m_nBinningX, info.m_nBinningY, planes, highRes);
    return planes;
}

int CCcdFrame::Prepare(CImage* image, const CCcdImage& info, int planes, HWND window, const char* text)
{
    // A new frame: the cards an earlier frame read into the same image described that frame, not this one.
    image->GetFitsHeader().RemoveAll();
    image->SetPlanes(planes);
    image->SetWidth(info.m_rcImage.Width());
    image->SetHeight(info.m_rcImage.Height());
    image->SetBitsPixel(-32);
    image->SetSigned(0);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    return image->AllocImage(window, text) ? 0 : 6;
}

void CCcdFrame::WordsToSamples(CImage* image, const WORD* words)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<float*>(image->GetImageAdr(0, y, 0));
        // The row offset is widened to size_t before the multiplication, so a large frame cannot
        // overflow int.
        const WORD* from = words + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) row[x] = static_cast<float>(from[x]);
    }
}

void CCcdFrame::MarkRead(CImage* image, int planes, int saveable)
{
    image->SetDefaultLevel();
    image->SetSaveableFormat(saveable);
    image->SetSaveableFile(0);
    image->SetOrgFileName(kFileName);
    image->SetOrgFileFormat(kFormat);
    image->SetOrgBitsPixel(16);
    image->SetOrgPlanes(planes);
}
