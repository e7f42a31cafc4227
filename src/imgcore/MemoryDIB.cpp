/*
 * Builds an off-screen bitmap at the screen's depth, lets callers draw on it or write single
 * pixels, and packs it as a device-independent bitmap. Both Create overloads go through
 * CreateSurface, which allocates the pixel store, wraps an image round it and attaches a device
 * context to that image. The three share one block of memory, so they are built in that order and
 * Empty takes them down in reverse. The pixel writers choose their format from the stored bit
 * count, which is 0 while the bitmap is empty.
 */
#include "MemoryDIB.h"

#include <algorithm>
#include <cstring>

#include "Dc.h"
#include "DiskRecords.h"
#include "GlobalMem.h"
#include "Palette.h"
#include "Surface.h"
#include "Wnd.h"

namespace {

constexpr int kUsageRgb = 0;
constexpr int kUsagePalette = 1;

}  // namespace

void CMemoryDIB::SetScreenDepthForTest(int bits)
{
    AfxSetScreenDepthForTest(bits);
}

CMemoryDIB::~CMemoryDIB()
{
    Empty();
}

void CMemoryDIB::Empty()
{
    // The context is attached to m_Image, and m_Image only wraps the memory of m_Store, so the
    // context goes first and the store last. Freeing the store earlier would leave the image
    // pointing at released memory.
    if (m_pDC) {
        m_pDC->DeleteDC();
        m_pDC.reset();
    }
    m_Image = QImage();
    m_Store.Free();
    m_Header.clear();
    m_nBitCount = m_nUsage = m_nColors = m_nStride = m_nWidth = m_nHeight = 0;
}

int CMemoryDIB::Create(CWnd* window, int width, int height)
{
    return CreateSurface(window, width, height, nullptr);
}

int CMemoryDIB::Create(CWnd* window, int width, int height, const COLORREF* paletteEntries)
{
    return CreateSurface(window, width, height, paletteEntries);
}

int CMemoryDIB::CreateSurface(CWnd* window, int width, int height, const COLORREF* paletteEntries)
{
    if (width <= 0 || height <= 0) return 0;
    Empty();
    const int bits = AfxGetScreenDepth(window);
    const QImage::Format format = AfxSurfaceFormat(bits);
    if (format == QImage::Format_Invalid) return 0;
    // Rows are padded to a multiple of 4 bytes, as the packed bitmap needs: 5 pixels at 24 bits
    // take 15 bytes, and (15 + 3) & ~3 gives 16. The 64-bit product cannot overflow for a large
    // width.
    const long long stride = (static_cast<long long>(width) * bits / 8 + 3) & ~3LL;
    // Keeps the whole pixel size within a signed 32-bit value, so the later casts of the stride
    // and of biSizeImage lose nothing.
    if (stride * height > 0x7fffffffLL) return 0;
    // Zero bytes are black (or colour 0) at 8, 16 and 24 bits. A 32-bit surface is opaque black instead:
    // Qt takes the fourth byte of its pixels as alpha wherever the picture meets a surface with an alpha
    // channel (a grab, a translucent window), and our writers leave that byte as it is.
    const bool opaque = bits == 32;
    if (!m_Store.Alloc(static_cast<int>(stride), height, 1, 1, !opaque)) return 0;
    // At 32 bits a row has no padding, so stride / 4 is the width and the fill covers each pixel
    // exactly once.
    if (opaque)
        std::fill_n(reinterpret_cast<std::uint32_t*>(m_Store.GetData()), stride / 4 * height, 0xFF000000u);
    // This QImage constructor does not copy the buffer, so m_Store must outlive the image and all
    // that draws on it.
    QImage image(m_Store.GetData(), width, height, static_cast<qsizetype>(stride), format);
    if (image.isNull()) {
        m_Store.Free();
        return 0;
    }
    const int colours = bits == 8 ? 256 : 0;
    if (bits == 8) {
        // Without palette entries the table is a grey ramp, where index i shows as grey level i.
        QVector<QRgb> table(256);
        for (int i = 0; i < 256; ++i)
            table[i] = paletteEntries ? qRgb(GetRValue(paletteEntries[i]), GetGValue(paletteEntries[i]),
                                             GetBValue(paletteEntries[i]))
                                      : qRgb(i, i, i);
        image.setColorTable(table);
    }

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(stride * height);
    header.biClrUsed = static_cast<std::uint32_t>(colours);
    std::vector<BYTE> block(sizeof(header) + sizeof(RGBQUAD) * colours);
    std::memcpy(block.data(), &header, sizeof(header));
    for (int i = 0; i < colours; ++i) {
        // The table is read back from the image, so the packed bitmap carries the same colours as
        // the surface. RGBQUAD stores blue first, hence the reordering.
        const QRgb c = image.color(i);
        const RGBQUAD q{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qRed(c)), 0};
        std::memcpy(block.data() + sizeof(header) + sizeof(RGBQUAD) * i, &q, sizeof(q));
    }

    m_Header = std::move(block);
    // The image must reach its member before AttachImage below takes its address; moving it leaves
    // the pixels where they are in m_Store.
    m_Image = std::move(image);
    m_nBitCount = bits;
    m_nUsage = (bits >= 16 || paletteEntries) ? kUsageRgb : kUsagePalette;
    m_nColors = colours;
    m_nStride = static_cast<int>(stride);
    m_nWidth = width;
    m_nHeight = height;
    auto dc = std::make_unique<CDC>();
    if (!dc->CreateCompatibleDC(nullptr) || !dc->AttachImage(&m_Image)) {
        // The members are already filled in here, so a failed context has to undo them all.
        Empty();
        return 0;
    }
    m_pDC = std::move(dc);
    return 1;
}

CDC* CMemoryDIB::GetDC()
{
    return IsEmpty() ? nullptr : m_pDC.get();
}

CPalette* CMemoryDIB::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    if (!m_pDC) return nullptr;
    CPalette* old = m_pDC->SelectPalette(palette, forceBackground);
    // Selecting alone does not put the palette into effect; realising it does.
    m_pDC->RealizePalette();
    return old;
}

BOOL CMemoryDIB::BitBlt(CDC* dest, int x, int y)
{
    return dest && m_pDC && dest->BitBlt(x, y, m_nWidth, m_nHeight, m_pDC.get(), 0, 0, SRCCOPY);
}

HGLOBAL CMemoryDIB::CreateHDIB() const
{
    if (IsEmpty()) return nullptr;
    const size_t imageBytes = static_cast<size_t>(m_nStride) * m_nHeight;
    HGLOBAL handle = GlobalAlloc(GHND, m_Header.size() + imageBytes);
    if (!handle) return nullptr;
    BYTE* out = static_cast<BYTE*>(GlobalLock(handle));
    if (!out) {
        GlobalFree(handle);
        return nullptr;
    }
    std::memcpy(out, m_Header.data(), m_Header.size());
    BYTE* rows = out + m_Header.size();
    // Only the pixels: the padding of the packed rows stays zero whatever the surface holds there.
    const size_t rowBytes = static_cast<size_t>(m_nWidth) * m_nBitCount / 8;
    // The surface is top-down and the packed rows are bottom-up: with a height of 3, surface row 0
    // goes to packed row 2 and row 2 to packed row 0.
    for (int y = 0; y < m_nHeight; ++y)
        std::memcpy(rows + static_cast<size_t>(m_nStride) * (m_nHeight - 1 - y), m_Image.constScanLine(y), rowBytes);
    GlobalUnlock(handle);
    return handle;
}

void CMemoryDIB::SetPixel16(WORD* adr, int x, int y, int red, int green, int blue)
{
    int b5;
    // A red of 100 becomes 104 >> 3 = 13 where x + y is even and 100 >> 3 = 12 elsewhere, so
    // neighbouring pixels average out between two levels. The cap of 248 keeps the shifted value
    // at 31 or less; 255 + 4 would give 32 and spill into the next channel's bits.
    if (((x + y) & 1) == 0) {
        red = std::min(red + 4, 248);
        green = std::min(green + 4, 248);
        b5 = std::min((blue + 4) >> 3, 31);
    } else {
        b5 = blue >> 3;
    }
    *adr = static_cast<WORD>(((red >> 3) << 10) | ((green >> 3) << 5) | b5);
}

void CMemoryDIB::SetPixel(int x, int y, COLORREF colour)
{
    if (IsEmpty()) return;
    switch (m_nBitCount) {
    case 8:
        // At 8 bits the value is a colour table index, not a colour; just its low byte is stored.
        SetPixel8(x, y, static_cast<int>(colour));
        break;
    case 16:
        SetPixel16(x, y, colour);
        break;
    case 24:
        SetPixel24(x, y, colour);
        break;
    case 32:
        SetPixel32(x, y, colour);
        break;
    default:
        break;
    }
}

void CMemoryDIB::SetPixel(void* adr, COLORREF colour)
{
    // No check for an empty bitmap is needed, as a bit count of 0 falls to the default. The caller
    // must pass an address inside a row of this bitmap, since nothing checks it.
    switch (m_nBitCount) {
    case 8:
        SetPixel8(static_cast<BYTE*>(adr), static_cast<int>(colour));
        break;
    case 16:
        SetPixel16(static_cast<WORD*>(adr), colour);
        break;
    case 24:
        SetPixel24(static_cast<BYTE*>(adr), colour);
        break;
    case 32:
        SetPixel32(static_cast<BYTE*>(adr), colour);
        break;
    default:
        break;
    }
}
