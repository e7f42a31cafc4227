#include "MemoryDC.h"

#include "FwException.h"
#include "Surface.h"
#include "Wnd.h"

namespace {

// The largest surface made: 32767 pixels a side and 256 M pixels in all. Beyond that a picture is refused
// as one that cannot be made, before any memory is taken for it.
bool PossibleSize(long long width, long long height)
{
    return width > 0 && height > 0 && width <= 32767 && height <= 32767 && width * height <= (1LL << 28);
}

}  // namespace

CMemoryDC::CMemoryDC() = default;

CMemoryDC::CMemoryDC(CMemoryDC* source)
{
    if (!source) return;
    m_nWidth = source->m_nWidth;
    m_nHeight = source->m_nHeight;
    if (m_nWidth == 0 || m_nHeight == 0) return;
    if (!source->IsReady() || !PossibleSize(m_nWidth, m_nHeight) || !CreateCompatibleDC(source) ||
        !m_Bitmap.CreateCompatibleBitmap(source, m_nWidth, m_nHeight) || !Select() ||
        !BitBlt(0, 0, m_nWidth, m_nHeight, source, 0, 0, SRCCOPY)) {
        Empty();
        AfxThrowMemoryException();
    }
}

CMemoryDC::~CMemoryDC() { Empty(); }

bool CMemoryDC::Select()
{
    SelectObject(&m_Bitmap);  // returns what was selected before, nothing here
    return GetCurrentBitmap() == &m_Bitmap && GetImage() != nullptr;
}

void CMemoryDC::Empty()
{
    if (m_hDC) DeleteDC();
    if (m_Bitmap.IsCreated()) m_Bitmap.DeleteObject();
}

int CMemoryDC::Create(CWnd* wnd, int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    if (width == 0 || height == 0) return 1;
    Empty();
    // The window's context is only a reference for the format; drawing on windows happens in their paint.
    CClientDC reference(wnd);
    if (!PossibleSize(width, height) || !CreateCompatibleDC(&reference) || !m_Bitmap.CreateCompatibleBitmap(&reference, width, height) ||
        !Select()) {
        Empty();
        return 0;
    }
    return 1;
}

int CMemoryDC::Create(int width, int height, UINT bitCount, UINT planes)
{
    m_nWidth = width;
    m_nHeight = height;
    if (width == 0 || height == 0) return 1;
    const bool hadContext = m_hDC != nullptr;
    Empty();
    if (!hadContext) return 0;
    // Emptying ended the context; the same context is taken up again, without a bitmap of its own.
    CreateCompatibleDC(nullptr);
    const QImage::Format format = AfxSurfaceFormat(static_cast<int>(bitCount));
    if (planes != 1 || format == QImage::Format_Invalid || !PossibleSize(width, height)) {
        Empty();
        return 0;
    }
    QImage image(width, height, format);
    if (image.isNull() || !m_Bitmap.SetImage(image) || !Select()) {
        Empty();
        return 0;
    }
    return 1;
}

int CMemoryDC::FullBlt(CDC* target)
{
    if (!target) return 0;
    return target->BitBlt(0, 0, m_nWidth, m_nHeight, this, 0, 0, SRCCOPY);
}

bool CMemoryDC::IsReady() const
{
    return m_hDC != nullptr && GetImage() != nullptr && !GetImage()->isNull() && m_nWidth > 0 && m_nHeight > 0;
}

QImage CMemoryDC::GetPicture() const { return IsReady() ? *GetImage() : QImage(); }
