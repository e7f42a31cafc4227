#include "SubarraySampleDialog.h"

#include <algorithm>

#include "Controls.h"
#include "DataExchange.h"
#include "ImgFlip.h"
#include "ImgOpClass.h"
#include "VelImage.h"

CSubarraySampleDialog::CSubarraySampleDialog(UINT templateId, CWnd* parent) : CPicSampleDialog(templateId, parent) {}

void CSubarraySampleDialog::DoDataExchange(CDataExchange* dx) { CPicSampleDialog::DoDataExchange(dx); }

BOOL CSubarraySampleDialog::OnInitDialog()
{
    // The base takes its source from the dialog's target, which this dialog does not have.
    CVelImage* source = m_pSource;
    CPicSampleDialog::OnInitDialog();
    m_pSource = source;
    if (m_pSource) {
        SetSelectionRect(m_rcSampleRect);
        InitSample();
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
            InitSample();
        m_bSampleStale = TRUE;
    }
}

BOOL CSubarraySampleDialog::KeepsWholeFrameSample(const CVelImage& image) const
{
    CRect rect = m_rcSampleRect;
    rect.NormalizeRect();
    if (m_bUseOffset || !rect.IsRectEmpty() || !m_pSample || !m_pSampleOrg) return FALSE;
    for (const CVelImage* sample : {m_pSample, m_pSampleOrg})
        if (sample->IsEmpty() || sample->GetBitsPixel() != image.GetBitsPixel() ||
            sample->GetWidth() != image.GetWidth() || sample->GetHeight() != image.GetHeight() ||
            sample->GetPlanes() != image.GetPlanes())
            return FALSE;
    return TRUE;
}

void CSubarraySampleDialog::RestartSample()
{
    // What InitSample does for a whole frame, keeping the two images: the next rebuild writes every sample.
    m_nReserved1 = m_nReserved2 = 0;
    m_nImageWidth = m_nSampleWidth = m_pSource->GetWidth();
    m_nImageHeight = m_nSampleHeight = m_pSource->GetHeight();
    m_rcSelection.NormalizeRect();
    m_rcSample = CRect(0, 0, m_nSampleWidth, m_nSampleHeight);
    ScrollToCenter();
}

void CSubarraySampleDialog::MakeSampleImage(BOOL rebuild)
{
    if (!m_pSource || !m_pSample || !m_pSampleOrg) return;
    if (rebuild) {
        m_rcSampleRect.NormalizeRect();
        if (m_rcSampleRect.IsRectEmpty()) {
            if (m_bUseOffset) m_pSampleOrg->Copy(*m_pSource, m_nOffsetX, m_nOffsetY);
            else m_pSampleOrg->CopyImage(*m_pSource, nullptr, nullptr);
        } else {
            // Rows top .. bottom-1 and columns left .. right-1, kept inside both images.
            const CRect& r = m_rcSampleRect;
            for (int plane = 0; plane < std::min(m_pSource->GetPlanes(), m_pSampleOrg->GetPlanes()); ++plane)
                for (int y = r.top; y < r.bottom; ++y) {
                    const int to = y - r.top;
                    if (y < 0 || y >= m_pSource->GetHeight() || to >= m_pSampleOrg->GetHeight()) continue;
                    const float* from = m_pSource->GetRowAdr(y, plane);
                    float* row = m_pSampleOrg->GetRowAdr(to, plane);
                    for (int x = std::max(r.left, 0); x < std::min<int>(r.right, m_pSource->GetWidth()); ++x)
                        if (x - r.left < m_pSampleOrg->GetWidth()) row[x - r.left] = from[x];
                }
        }
        m_bSampleStale = TRUE;
    }
    const int planes = std::min(m_pSource->GetPlanes(), 3);
    for (int plane = 0; plane < planes; ++plane)
        m_pSampleOrg->SetLevel(plane, m_pSource->GetLevelMin(plane), m_pSource->GetLevelMax(plane));
    if (m_bSampleStale) {
        m_pSample->CopyImage(*m_pSampleOrg, nullptr, nullptr);
        m_bSampleStale = FALSE;
    } else {
        // The shown image already holds the samples: only the levels change.
        for (int plane = 0; plane < planes; ++plane)
            m_pSample->SetLevel(plane, m_pSampleOrg->GetLevelMin(plane), m_pSampleOrg->GetLevelMax(plane));
    }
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
    m_bSampleStale = TRUE;
    if (CWnd* frame = GetDlgItem(kFrameId)) frame->Invalidate();
    Invalidate();
}

void CSubarraySampleDialog::FlipSampleImage()
{
    if (!m_pSampleOrg) return;
    const CVelImage original(*m_pSampleOrg);
    ImgApply<CImgFlip>(*m_pSampleOrg, [&](CImgFlip& flip) { return flip.Do(1, &original, 0); });
    m_bSampleStale = TRUE;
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
