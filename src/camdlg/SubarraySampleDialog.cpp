#include "SubarraySampleDialog.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Controls.h"
#include "DataExchange.h"
#include "RowClones.h"
#include "WorkPool.h"
#include "VelImage.h"
#include "Gallery.h"

CSubarraySampleDialog::CSubarraySampleDialog(UINT templateId, CWnd* parent) : CPicSampleDialog(templateId, parent) {}

void CSubarraySampleDialog::DoDataExchange(CDataExchange* dx) { CPicSampleDialog::DoDataExchange(dx); }

BOOL CSubarraySampleDialog::OnInitDialog()
{
    // The base takes its source from the dialog's target, which this dialog does not have.
    CVelImage* source = m_pSource;
    CPicSampleDialog::OnInitDialog();
    m_pSource = source;
    AfxMarkLiveContent(GetDlgItem(kFrameId));  // the camera's picture, new with every frame
    if (m_pSource) {
        SetSelectionRect(m_rcSampleRect);
        NewSample();
        MakeSampleImage(TRUE);
        InitScroll();
    }
    return TRUE;
}

void CSubarraySampleDialog::SetCurrentImage(CVelImage* image, BOOL init, BOOL useOffset, int x, int y)
{
    CPicSampleDialog::SetCurrentImage(image);
    m_bUseOffset = useOffset;
    if (useOffset) {
        m_nOffsetX = x;
        m_nOffsetY = y;
    }
    if (init && image) {
        SetSelectionRect(m_rcSampleRect);
        if (KeepsWholeFrameSample(*image))
            RestartSample();
        else
            NewSample();
    }
}

BOOL CSubarraySampleDialog::KeepsWholeFrameSample(const CVelImage& image) const
{
    CRect rect = m_rcSampleRect;
    rect.NormalizeRect();
    if (m_bUseOffset || !rect.IsRectEmpty() || !m_pSample) return FALSE;
    return !m_pSample->IsEmpty() && m_pSample->GetBitsPixel() == image.GetBitsPixel() &&
           m_pSample->GetWidth() == image.GetWidth() && m_pSample->GetHeight() == image.GetHeight() &&
           m_pSample->GetPlanes() == image.GetPlanes();
}

void CSubarraySampleDialog::RestartSample()
{
    // What InitSample does for a whole frame, keeping the image: the next rebuild writes every sample.
    m_nReserved1 = m_nReserved2 = 0;
    m_nImageWidth = m_nSampleWidth = m_pSource->GetWidth();
    m_nImageHeight = m_nSampleHeight = m_pSource->GetHeight();
    m_rcSelection.NormalizeRect();
    m_rcSample = CRect(0, 0, m_nSampleWidth, m_nSampleHeight);
    ScrollToCenter();
}

void CSubarraySampleDialog::NewSample()
{
    InitSample();
    delete m_pSampleOrg;
    m_pSampleOrg = nullptr;
}

namespace {

typedef float Floats8U __attribute__((vector_size(32), aligned(4), may_alias));

// Turns a row of n floats left to right where it lies: eight from each end are swapped at a time, each
// group turned round; an odd middle sample stays.
SKYDECK_ROW_CLONES void MirrorFloats(float* f, int n)
{
    const int half = n / 2;
    int k = 0;
    for (; k + 8 <= half; k += 8) {
        Floats8U* a = reinterpret_cast<Floats8U*>(f + k);  // spelled out: auto would lose the alignment of 4
        Floats8U* b = reinterpret_cast<Floats8U*>(f + n - k - 8);
        const Floats8U front = *a, back = *b;
        *a = __builtin_shufflevector(back, back, 7, 6, 5, 4, 3, 2, 1, 0);
        *b = __builtin_shufflevector(front, front, 7, 6, 5, 4, 3, 2, 1, 0);
    }
    for (; k < half; ++k) std::swap(f[k], f[n - 1 - k]);
}

// Turns a row of n samples of `bytes` bytes each left to right where it lies.
void MirrorRow(BYTE* row, int n, int bytes)
{
    if (bytes == 4) {
        MirrorFloats(reinterpret_cast<float*>(row), n);
        return;
    }
    const int half = n / 2;
    for (int k = 0; k < half; ++k)
        std::swap_ranges(row + static_cast<size_t>(k) * bytes, row + static_cast<size_t>(k + 1) * bytes,
                         row + static_cast<size_t>(n - 1 - k) * bytes);
}

constexpr long long kPooledSamples = 1 << 19;  // frames of more samples are taken on the work pool

// Where the rows of a source land in the sample: source row y goes to sample row y + shift for rows
// first .. last-1, its samples from .. from+count-1 to sample columns to .. to+count-1.
struct RowPlacing {
    int first = 0, last = 0, shift = 0;
    int from = 0, to = 0, count = 0;
};

}  // namespace

void CSubarraySampleDialog::MakeSample(BOOL rebuild, BOOL mirrorSource)
{
    if (!m_pSource) return;
    if (rebuild && (m_pSample || mirrorSource)) {
        CVelImage& source = *m_pSource;
        CVelImage empty;
        CVelImage& sample = m_pSample ? *m_pSample : empty;
        const int width = source.GetWidth(), height = source.GetHeight();
        const int bytes = source.GetBytesPixel();
        RowPlacing place;
        m_rcSampleRect.NormalizeRect();
        const bool sameFormat = sample.GetBytesPixel() == bytes && bytes > 0;
        if (!sameFormat || source.IsEmpty() || sample.IsEmpty()) {
            // nothing to place
        } else if (!m_rcSampleRect.IsRectEmpty()) {
            // Rows top .. bottom-1 and columns left .. right-1, kept inside both images.
            const CRect& r = m_rcSampleRect;
            place.shift = -r.top;
            place.first = std::max(r.top, 0);
            place.last = std::min({r.bottom, height, r.top + sample.GetHeight()});
            place.from = std::max(r.left, 0);
            place.to = place.from - r.left;
            place.count = std::min({r.right, width, r.left + sample.GetWidth()}) - place.from;
        } else if (m_bUseOffset) {
            // A read-out window at its place on the chip, cut at the sample's edges.
            if (sample.GetPlanes() == source.GetPlanes()) {
                const int x = std::max(m_nOffsetX, 0), y = std::max(m_nOffsetY, 0);
                const int x0 = std::min(x, sample.GetWidth() - 1), x1 = std::min(x + width, sample.GetWidth());
                const int y0 = std::min(y, sample.GetHeight() - 1), y1 = std::min(y + height, sample.GetHeight());
                place.shift = y0;
                place.first = 0;
                place.last = y1 - y0;
                place.to = x0;
                place.count = x1 - x0;
            }
        } else {
            place.last = std::min(height, sample.GetHeight());
            place.count = std::min(width, sample.GetWidth());
        }
        const bool copies = place.count > 0 && place.last > place.first;
        const int planes = std::min(source.GetPlanes(), sample.GetPlanes());
        if (copies || mirrorSource) {
            // Each source row is read once: turned where it lies when mirroring, and its part copied out
            // while it is still in the cache. Large frames share the rows among the work pool's threads;
            // up to 512 x 512 the calling thread alone is sooner (no threads to wake) and leaves the sample
            // in its own cache for the render that follows.
            const int rows = height * source.GetPlanes();
            const long long moved = static_cast<long long>(width) * rows;
            const size_t rowBytes = static_cast<size_t>(place.count) * bytes;
            PoolFor(
                0, rows, 16,
                [&](int i) {
                    const int y = i % height, plane = i / height;
                    auto* row = reinterpret_cast<BYTE*>(source.GetImageAdr(0, y, plane));
                    if (!row) return;
                    if (mirrorSource && width > 1) MirrorRow(row, width, bytes);
                    if (!copies || plane >= planes || y < place.first || y >= place.last) return;
                    auto* to = reinterpret_cast<BYTE*>(sample.GetImageAdr(place.to, y + place.shift, plane));
                    if (to) std::memcpy(to, row + static_cast<size_t>(place.from) * bytes, rowBytes);
                },
                moved >= kPooledSamples);
        }
    }
    if (!m_pSample) return;
    const int planes = std::min(m_pSource->GetPlanes(), 3);
    for (int plane = 0; plane < planes; ++plane)
        m_pSample->SetLevel(plane, m_pSource->GetLevelMin(plane), m_pSource->GetLevelMax(plane));
    // The bitmap is drawn anew from the sample before each paint: one of the same size is kept.
    if (!m_bDibReady || m_dib.IsEmpty() || m_dib.GetWidth() != m_pSample->GetWidth() ||
        m_dib.GetHeight() != m_pSample->GetHeight())
        m_bDibReady = m_dib.Create(this, m_pSample->GetWidth(), m_pSample->GetHeight()) ? TRUE : FALSE;
}

void CSubarraySampleDialog::InitAllImages()
{
    delete m_pSampleOrg;
    m_pSampleOrg = nullptr;
    delete m_pSample;
    m_pSample = nullptr;
    CPicSampleDialog::SetCurrentImage(nullptr);
    m_dib.Empty();
    m_bDibReady = FALSE;
    if (CWnd* frame = GetDlgItem(kFrameId)) frame->Invalidate();
    Invalidate();
}

void CSubarraySampleDialog::FlipSampleImage()
{
    if (!m_pSample || m_pSample->IsEmpty()) return;
    CVelImage& sample = *m_pSample;
    const int width = sample.GetWidth(), bytes = sample.GetBytesPixel();
    for (int plane = 0; plane < sample.GetPlanes(); ++plane)
        for (int y = 0; y < sample.GetHeight(); ++y)
            if (auto* row = reinterpret_cast<BYTE*>(sample.GetImageAdr(0, y, plane))) MirrorRow(row, width, bytes);
}

void CSubarraySampleDialog::FlipScroll()
{
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(kHScrollId));
    if (!bar) return;
    int minimum = 0, maximum = 0;
    bar->GetScrollRange(&minimum, &maximum);
    const int old = m_nHPos;
    const int mirrored = std::clamp(minimum + maximum - old, std::min(minimum, maximum), std::max(minimum, maximum));
    if (mirrored == old) return;
    bar->SetScrollPos(mirrored, TRUE);
    UpdateHPos(old, mirrored);
    Invalidate();
}

void CSubarraySampleDialog::ResetScrollToCenter()
{
    ScrollToCenter();
    InitScroll();
    Invalidate();
}
