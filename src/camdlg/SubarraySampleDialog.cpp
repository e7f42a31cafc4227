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
        InitSample();
    }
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
    }
    for (int plane = 0; plane < std::min(m_pSource->GetPlanes(), 3); ++plane)
        m_pSampleOrg->SetLevel(plane, m_pSource->GetLevelMin(plane), m_pSource->GetLevelMax(plane));
    m_pSample->CopyImage(*m_pSampleOrg, nullptr, nullptr);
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
    if (!m_pSampleOrg) return;
    const CVelImage original(*m_pSampleOrg);
    ImgApply<CImgFlip>(*m_pSampleOrg, [&](CImgFlip& flip) { return flip.Do(1, &original, 0); });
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
