/*
 * Shows a scrollable, magnifiable sample of the image inside a frame control of the dialog. Setup
 * copies the selection, or the whole image, into a working sample and a second copy, and sizes a
 * bitmap to it. Painting renders the part that reaches the frame into that bitmap and copies or
 * stretches it to the dialog. The parts share one rule: m_rcSample, in dialog coordinates, lies at
 * the frame's corner minus the scroll positions m_nHPos and m_nVPos. Code that moves the frame or
 * the positions must keep it. InitSample has to run before MakeSampleImage and InitScroll, which
 * use its sizes, samples and positions.
 */
#include "PicSampleDialog.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DisplayRender.h"
#include "Gamma.h"
#include "MsgBox.h"
#include "SysColors.h"
#include "SystemMetrics.h"
#include "VelImage.h"

IMPLEMENT_DYNAMIC(CPicSampleDialog, CPicDialog)

BEGIN_MESSAGE_MAP(CPicSampleDialog, CPicDialog)
    ON_WM_PAINT()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

constexpr int kPageStep = 5;  // scroll positions per page, whatever the frame's size
// That is 131072 pixels; a 400 x 300 part has 120000 and stays on the calling thread.
constexpr long long kOneThreadPixels = 1 << 17;  // parts up to this many pixels render on the calling thread

}  // namespace

CPicSampleDialog::CPicSampleDialog(UINT templateId, CWnd* parent) : CPicDialog(templateId, parent) {}

CPicSampleDialog::~CPicSampleDialog()
{
    DeleteSamples();
}

void CPicSampleDialog::DeleteSamples()
{
    delete m_pSample;
    delete m_pSampleOrg;
    // Cleared so that InitSample and the destructor can both come here without deleting twice.
    m_pSample = nullptr;
    m_pSampleOrg = nullptr;
}

void CPicSampleDialog::RefreshFrameRect()
{
    CWnd* frame = GetDlgItem(kFrameId);
    if (!frame) return;
    CRect rect;
    frame->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Painting calls this each time, so an unmoved frame must cost little.
    if (rect == m_rcFrame) return;
    m_rcFrame = rect;
    m_rcFrameSize = CRect(0, 0, rect.Width(), rect.Height());
    // The sample follows the frame while the scroll positions stay. If the frame's left edge goes
    // from 10 to 30 at m_nHPos 50, the sample's goes from -40 to -20.
    m_rcSample = CRect(CPoint(m_rcFrame.left - m_nHPos, m_rcFrame.top - m_nVPos),
                       CSize(m_rcSample.Width(), m_rcSample.Height()));
}

BOOL CPicSampleDialog::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    // The frame's place is known once the template's layout has placed it.
    if (QWidget* widget = GetWidget(); widget && widget->layout()) widget->layout()->activate();
    CWnd* frame = GetDlgItem(kFrameId);
    if (frame) {
        frame->GetWindowRect(&m_rcFrame);
        ScreenToClient(&m_rcFrame);
        m_rcFrameSize = CRect(0, 0, m_rcFrame.Width(), m_rcFrame.Height());
    }
    m_pSource = m_pImage;
    if (m_pSource) {
        // The order is fixed: InitSample creates the samples that MakeSampleImage fills, and
        // centres the positions that InitScroll shows in the bars.
        InitSample();
        MakeSampleImage(TRUE);
        InitScroll();
    }
    return TRUE;
}

void CPicSampleDialog::InitSample()
{
    if (!m_pSource) {
        AfxMessageBox("CPicSampleDialog::InitSample(): No current image.", MB_OK);
        return;
    }
    m_nReserved1 = m_nReserved2 = 0;
    m_nImageWidth = m_pSource->GetWidth();
    m_nImageHeight = m_pSource->GetHeight();
    m_rcSelection.NormalizeRect();
    // An empty selection stands for the whole image.
    const BOOL whole = m_rcSelection.IsRectEmpty();
    m_nSampleWidth = whole ? m_nImageWidth : m_rcSelection.Width();
    m_nSampleHeight = whole ? m_nImageHeight : m_rcSelection.Height();
    m_rcSample = CRect(0, 0, m_nSampleWidth, m_nSampleHeight);
    DeleteSamples();
    const int bits = m_pSource->GetBitsPixel();
    const int planes = m_pSource->GetPlanes();
    // Both samples take the source's depth, planes and scaling, so their values mean the same as
    // in the source.
    m_pSample = new CVelImage(bits, m_nSampleWidth, m_nSampleHeight, planes, m_pSource->GetBscale(),
                              m_pSource->GetBzero(), m_pSource->GetSigned(), nullptr, nullptr);
    m_pSampleOrg = new CVelImage(bits, m_nSampleWidth, m_nSampleHeight, planes, m_pSource->GetBscale(),
                                 m_pSource->GetBzero(), m_pSource->GetSigned(), nullptr, nullptr);
    ScrollToCenter();
}

void CPicSampleDialog::ScrollToCenter()
{
    const CPoint centre(m_rcFrame.left + m_rcFrame.Width() / 2, m_rcFrame.top + m_rcFrame.Height() / 2);
    const int width = m_rcSample.Width();
    const int height = m_rcSample.Height();
    // A frame at 10, 200 wide, has its centre at 110. A sample 1000 wide then starts at -390,
    // which makes m_nHPos 400. One 100 wide starts at 60 and gives -50, so negative positions are
    // normal.
    m_rcSample = CRect(CPoint(centre.x - width / 2, centre.y - height / 2), CSize(width, height));
    m_nHPos = m_rcFrame.left - m_rcSample.left;
    m_nVPos = m_rcFrame.top - m_rcSample.top;
}

void CPicSampleDialog::MakeSampleImage(BOOL refill)
{
    if (!m_pSource || !m_pSample || !m_pSampleOrg) return;
    // Without refill the pixels now in m_pSample are kept and copied to m_pSampleOrg below; the
    // levels and the bitmap are renewed either way.
    if (refill) {
        CRect selection = m_rcSelection;
        selection.NormalizeRect();
        if (selection.IsRectEmpty()) {
            m_pSample->CopyImage(*m_pSource, nullptr, nullptr);
        } else {
            // The sample keeps the size it had in InitSample. If the selection has grown since,
            // the extra columns are cut off here.
            const int width = std::min(selection.Width(), m_pSample->GetWidth());
            for (int plane = 0; plane < m_pSource->GetPlanes(); ++plane)
                for (int y = 0; y < m_pSample->GetHeight(); ++y) {
                    const int sy = selection.top + y;
                    if (sy < 0 || sy >= m_pSource->GetHeight()) continue;
                    const float* from = m_pSource->GetRowAdr(sy, plane);
                    float* to = m_pSample->GetRowAdr(y, plane);
                    for (int x = 0; x < width; ++x) {
                        const int sx = selection.left + x;
                        // Columns outside the source become 0.0: with selection.left at -2, to[0]
                        // and to[1] are 0.0 and to[2] takes from[0].
                        to[x] = (sx >= 0 && sx < m_pSource->GetWidth()) ? from[sx] : 0.0f;
                    }
                }
        }
    }
    // At most the first three planes get display levels, though the pixels of all planes are
    // copied.
    for (int plane = 0; plane < m_pSource->GetPlanes() && plane < 3; ++plane)
        m_pSample->SetLevel(plane, m_pSource->GetLevelMin(plane), m_pSource->GetLevelMax(plane));
    m_pSampleOrg->CopyImage(*m_pSample, nullptr, nullptr);
    // If the bitmap cannot be made, m_bDibReady stays FALSE and the paint functions draw nothing.
    m_bDibReady = m_dib.Create(this, m_pSample->GetWidth(), m_pSample->GetHeight()) ? TRUE : FALSE;
}

void CPicSampleDialog::InitScroll()
{
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kHScrollId))) {
        // The range lets either edge of the image reach the middle of the frame. A frame 200 wide
        // over an image 1000 wide gives -100 to 900: at -100 the left edge is in the middle, at
        // 900 the right edge.
        bar->SetScrollRange(-m_rcFrame.Width() / 2, m_nImageWidth - m_rcFrame.Width() / 2, FALSE);
        bar->SetScrollPos(m_nHPos, TRUE);
    }
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kVScrollId))) {
        bar->SetScrollRange(-m_rcFrame.Height() / 2, m_nImageHeight - m_rcFrame.Height() / 2, FALSE);
        bar->SetScrollPos(m_nVPos, TRUE);
    }
}

// ---- coordinates

CPoint CPicSampleDialog::DialogToImage(const CPoint& point)
{
    // Magnification works about the middle of the frame. With the frame at 10, 200 wide, m_nHPos
    // 400 and m_dMag 2, the point 130 is 20 right of the middle, so 10 image columns, and gives
    // 400 + 100 + 10 = 510.
    const int halfWidth = m_rcFrame.Width() / 2;
    const int halfHeight = m_rcFrame.Height() / 2;
    return CPoint(m_nHPos + halfWidth + static_cast<int>((point.x - m_rcFrame.left - halfWidth) / m_dMag),
                  m_nVPos + halfHeight + static_cast<int>((point.y - m_rcFrame.top - halfHeight) / m_dMag));
}

CPoint CPicSampleDialog::ImageToSampleArea(const CPoint& point)
{
    // The inverse of DialogToImage, except that the result counts from the frame's corner and not
    // the dialog's. Column 510 of the example there gives 100 + 10 * 2 = 120, which is 130 less
    // the frame's 10.
    const int halfWidth = m_rcFrame.Width() / 2;
    const int halfHeight = m_rcFrame.Height() / 2;
    return CPoint(halfWidth + static_cast<int>((point.x - m_nHPos - halfWidth) * m_dMag),
                  halfHeight + static_cast<int>((point.y - m_nVPos - halfHeight) * m_dMag));
}

CRect CPicSampleDialog::GetDisplayImageRect()
{
    if (!m_pSample) return CRect(0, 0, 0, 0);
    // The frame's corners are turned into sample coordinates and cut to the sample. At m_nHPos -50
    // and magnification 1, a frame 200 wide spans -50 to 150; of a sample 100 wide that leaves 0
    // to 100.
    const CPoint topLeft = DialogToImage(m_rcFrame.TopLeft());
    const CPoint bottomRight = DialogToImage(m_rcFrame.BottomRight());
    return CRect(std::max(topLeft.x, 0), std::max(topLeft.y, 0), std::min(bottomRight.x, m_pSample->GetWidth()),
                 std::min(bottomRight.y, m_pSample->GetHeight()));
}

void CPicSampleDialog::MagnifyRect(CPoint centre, CRect* rect, double factor)
{
    // Each edge's distance from the centre is scaled and cut toward zero. With centre 110 and
    // factor 0.5, the edges 10 and 210 become 60 and 160.
    rect->left = centre.x + static_cast<int>(factor * (rect->left - centre.x));
    rect->right = centre.x + static_cast<int>(factor * (rect->right - centre.x));
    rect->top = centre.y + static_cast<int>(factor * (rect->top - centre.y));
    rect->bottom = centre.y + static_cast<int>(factor * (rect->bottom - centre.y));
}

// ---- scrolling

void CPicSampleDialog::SetHPos(int position)
{
    // Moves the sample alone: the scroll bar, the limits of its range and the repaint are left to
    // the caller.
    UpdateHPos(m_nHPos, position);
}

void CPicSampleDialog::SetVPos(int position)
{
    UpdateVPos(m_nVPos, position);
}

void CPicSampleDialog::UpdateHPos(int oldPos, int newPos)
{
    // A growing position moves the sample the opposite way: from 400 to 405 it shifts 5 to the
    // left, which keeps m_rcSample in step with m_nHPos.
    m_rcSample.OffsetRect(oldPos - newPos, 0);
    m_nHPos = newPos;
}

void CPicSampleDialog::UpdateVPos(int oldPos, int newPos)
{
    m_rcSample.OffsetRect(0, oldPos - newPos);
    m_nVPos = newPos;
}

int CPicSampleDialog::ScrollTarget(CScrollBar* bar, UINT code, UINT pos, int current)
{
    int minimum = 0, maximum = 0;
    bar->GetScrollRange(&minimum, &maximum);
    int target = current;
    switch (code) {
    case SB_LINELEFT: target = current - 1; break;
    case SB_LINERIGHT: target = current + 1; break;
    case SB_PAGELEFT: target = current - kPageStep; break;
    case SB_PAGERIGHT: target = current + kPageStep; break;
    case SB_THUMBPOSITION:
    // The position arrives as an unsigned 16-bit value, while the range starts below zero. The
    // cast to short restores the sign: 65486 becomes -50.
    case SB_THUMBTRACK: target = static_cast<int>(static_cast<short>(pos)); break;
    case SB_LEFT: target = minimum; break;
    case SB_RIGHT: target = maximum; break;
    default: break;
    }
    // std::clamp requires an upper limit no lower than the lower one; the inner max ensures that
    // even for a reversed range.
    return std::clamp(target, minimum, std::max(minimum, maximum));
}

void CPicSampleDialog::ScrollAxis(bool horizontal, UINT code, UINT pos, CScrollBar* scrollBar)
{
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(horizontal ? kHScrollId : kVScrollId));
    // Messages from other scroll bars of the dialog are ignored here, though the handlers still
    // pass them to the base class. A null scrollBar is accepted.
    if (!m_pSample || !bar || (scrollBar && scrollBar->GetSafeHwnd() != bar->GetSafeHwnd())) return;
    const int current = horizontal ? m_nHPos : m_nVPos;
    const int target = ScrollTarget(bar, code, pos, current);
    if (target == current) return;
    bar->SetScrollPos(target, TRUE);
    if (horizontal)
        UpdateHPos(current, target);
    else
        UpdateVPos(current, target);
    // No erase is asked for, since the drawing code fills whatever part of the frame the sample
    // leaves free; erasing first would flicker.
    InvalidateRect(&m_rcFrame, FALSE);
}

void CPicSampleDialog::OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar)
{
    ScrollAxis(true, code, pos, scrollBar);
    CPicDialog::OnHScroll(code, pos, scrollBar);
}

void CPicSampleDialog::OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar)
{
    ScrollAxis(false, code, pos, scrollBar);
    CPicDialog::OnVScroll(code, pos, scrollBar);
}

// ---- painting

void CPicSampleDialog::UpdateImageBuffer(CMemoryDIB* dib, CRect* rect, int /*unused*/)
{
    if (!m_bDibReady || !dib || !m_pSample) return;
    RenderOptions options;
    options.gamma = m_pGamma;
    // The part a frame shows at a magnification of 1 or more is small and its sample was just written on
    // this thread: rendered here alone it is done sooner than by the work pool (measured about twice as
    // fast at 400 x 300). Reduced views take many more samples and keep the pool.
    if (rect && static_cast<long long>(rect->right - rect->left) * (rect->bottom - rect->top) <= kOneThreadPixels)
        options.threads = 1;
    RenderDisplay(*m_pSample, *dib, rect, options);
}

BOOL CPicSampleDialog::DrawSampleImage(CDC* dc)
{
    CWnd* frame = GetDlgItem(kFrameId);
    // A disabled frame control switches the drawing off, as does a bitmap that could not be made.
    if (!frame || !frame->IsWindowEnabled() || !m_bDibReady || !m_pSample) return FALSE;
    // Done before anything is drawn, because the layout may have moved the frame since the last
    // paint.
    RefreshFrameRect();
    CDC* source = m_dib.GetDC();
    if (!source) return FALSE;
    // Everything drawn lies inside the frame. The clip to it also keeps the blit fast when other parts of
    // the dialog are painted in the same pass (a label whose text changed): under a clip of several
    // rectangles the painter copies pixels many times more slowly.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&m_rcFrame);
    const BOOL drawn = DrawSampleInFrame(dc, source);
    if (saved) dc->RestoreDC(saved);
    return drawn;
}

BOOL CPicSampleDialog::DrawSampleInFrame(CDC* dc, CDC* source)
{
    // Only the part of the bitmap that reaches the frame is drawn from the sample.
    const auto render = [&](CRect part) {
        // Turns dialog coordinates into bitmap coordinates. The rectangle is passed by value, so
        // the caller's own, still needed for the copy, is unchanged.
        part.OffsetRect(-m_rcSample.left, -m_rcSample.top);
        UpdateImageBuffer(&m_dib, &part, 0);
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (m_dMag == 1.0) {
        CRect shown;
        if (!shown.IntersectRect(&m_rcSample, &m_rcFrame)) {
            dc->FillSolidRect(&m_rcFrame, face);
            return TRUE;
        }
        render(shown);
        // The fill comes before the copy, or it would cover the picture. FillSolidRect also
        // changes the background colour of the device context, which is why it is put back.
        if (shown != m_rcFrame) {
            const COLORREF background = dc->GetBkColor();
            dc->FillSolidRect(&m_rcFrame, face);
            dc->SetBkColor(background);
        }
        return dc->BitBlt(shown.left, shown.top, shown.Width(), shown.Height(), source, shown.left - m_rcSample.left,
                          shown.top - m_rcSample.top, SRCCOPY);
    }
    const CPoint centre(m_rcFrame.left + m_rcFrame.Width() / 2, m_rcFrame.top + m_rcFrame.Height() / 2);
    CRect area = m_rcFrame;
    // Shrinking the frame by 1 / m_dMag gives the part of the sample that it can show. At
    // magnification 2 a frame from 10 to 210 needs 60 to 160.
    MagnifyRect(centre, &area, 1.0 / m_dMag);
    CRect from;
    if (!from.IntersectRect(&area, &m_rcSample)) {
        dc->FillSolidRect(&m_rcFrame, face);
        return TRUE;
    }
    render(from);
    // Enlarging the visible part about the same centre gives its place on screen: 60 to 160 goes
    // back to 10 to 210. Where the sample ends earlier, the rest of the frame is filled below.
    CRect to = from;
    MagnifyRect(centre, &to, m_dMag);
    if (to != m_rcFrame) {
        const COLORREF background = dc->GetBkColor();
        dc->FillSolidRect(&m_rcFrame, face);
        dc->SetBkColor(background);
    }
    if (BlitMagnified(dc, from, to)) return TRUE;
    // Reached for fractional or reduced magnifications, or when the zoom bitmap could not be used.
    dc->SetStretchBltMode(m_dMag >= 1.0 ? WHITEONBLACK : COLORONCOLOR);
    return dc->StretchBlt(to.left, to.top, to.Width(), to.Height(), source, from.left - m_rcSample.left,
                          from.top - m_rcSample.top, from.Width(), from.Height(), SRCCOPY);
}

BOOL CPicSampleDialog::BlitMagnified(CDC* dc, const CRect& from, const CRect& to)
{
    // A whole magnification of 2 or more shows each sample as a k x k block, as the unsmoothed stretch does;
    // the blocks are written into a bitmap of their own and copied unscaled, which takes a fraction of the
    // time of the stretch.
    const int k = static_cast<int>(m_dMag);
    // k is m_dMag cut to a whole number, so 2.5 gives 2, differs and is refused. The size tests
    // make sure that the blocks fill the target exactly. FALSE here means that nothing was drawn
    // and the caller must stretch instead.
    if (k < 2 || k != m_dMag || m_dib.GetBitCount() != 32 || to.Width() != k * from.Width() ||
        to.Height() != k * from.Height() || from.Width() <= 0 || from.Height() <= 0)
        return FALSE;
    // A bitmap that is large enough is kept from paint to paint. A new one is made at least as
    // large as the frame, so scrolling a partly visible sample into full view needs no further
    // one.
    if (m_dibZoom.IsEmpty() || m_dibZoom.GetBitCount() != 32 || m_dibZoom.GetWidth() < to.Width() ||
        m_dibZoom.GetHeight() < to.Height()) {
        m_dibZoom.Empty();
        if (!m_dibZoom.Create(this, std::max(to.Width(), m_rcFrame.Width()), std::max(to.Height(), m_rcFrame.Height())) ||
            m_dibZoom.GetBitCount() != 32)
            return FALSE;
    }
    CDC* zoom = m_dibZoom.GetDC();
    if (!zoom) return FALSE;
    const int x0 = from.left - m_rcSample.left, y0 = from.top - m_rcSample.top;
    const size_t rowBytes = static_cast<size_t>(to.Width()) * 4;
    for (int j = 0; j < from.Height(); ++j) {
        const BYTE* in = m_dib.GetImageAdr32(x0, y0 + j);
        BYTE* out = m_dibZoom.GetImageAdr32(0, j * k);
        for (int i = 0; i < from.Width(); ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, in + 4 * i, 4);
            // Sample i fills k pixels in a row: for k = 3, sample 2 goes to pixels 6, 7 and 8.
            for (int c = 0; c < k; ++c) std::memcpy(out + 4 * (i * k + c), &pixel, 4);
        }
        // Row 0 of the block is finished by now, so the other k - 1 rows are plain copies of it.
        for (int r = 1; r < k; ++r) std::memcpy(m_dibZoom.GetImageAdr32(0, j * k + r), out, rowBytes);
    }
    // The bitmap may be larger than the target and hold older pixels beyond it, so the copy is
    // limited to the size of to.
    return dc->BitBlt(to.left, to.top, to.Width(), to.Height(), zoom, 0, 0, SRCCOPY);
}

void CPicSampleDialog::OnPaint()
{
    // Constructing this object marks the window as painted. It is needed even when nothing is
    // drawn, or the system would keep sending paint messages.
    CPaintDC dc(this);
    DrawSampleImage(&dc);
}
