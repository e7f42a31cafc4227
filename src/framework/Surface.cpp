/*
 * Converts between packed device-independent bitmaps and QImage surfaces, and answers what screen
 * depth display code should work to. Both readers pass the header through ReadLayout, which checks
 * it and computes sizes, and then let BuildImage copy the rows into a top-down image. They differ
 * in where the rows lie: AfxUnpackDib finds them behind the colour table and can check the total
 * length, while AfxImageFromDib gets a separate pointer without a length. AfxPackDib goes the
 * other way and writes the rows bottom-up. The one piece of shared state is the atomic depth
 * override for tests.
 */
#include "Surface.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <limits>

#include "GlobalMem.h"
#include "Wnd.h"

namespace {

// 0 means no override, so the real screen is asked.
std::atomic<int> g_testDepth{0};

// Filled by ReadLayout, which writes its result only after every check has passed; BuildImage
// relies on those checks and repeats none of them.
struct DibLayout {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bits = 0;
    int colours = 0;        // entries of the colour table
    std::size_t tableBytes = 0;  // table and bit-field masks
    long long stride = 0;
};

// Checks a header and computes where its parts lie; false for anything this program does not read.
bool ReadLayout(const BITMAPINFOHEADER& h, DibLayout* out)
{
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096) return false;
    // The smallest 32-bit height is refused because negating it below would overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min()) return false;
    if (h.biPlanes != 1) return false;
    DibLayout l;
    l.width = h.biWidth;
    // A negative height marks rows stored top-down: -3 gives three rows with the top one first.
    l.topDown = h.biHeight < 0;
    l.height = l.topDown ? -h.biHeight : h.biHeight;
    l.bits = h.biBitCount;
    if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) return false;
    std::size_t masks = 0;
    if (h.biCompression == BI_BITFIELDS) {
        if (l.bits != 32) return false;
        masks = 12;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    if (l.bits <= 8) {
        const unsigned most = 1u << l.bits;
        // A count of 0 stands for the full table, so a 4-bit header with biClrUsed 0 has 16
        // entries.
        l.colours = h.biClrUsed == 0 ? static_cast<int>(most) : static_cast<int>(std::min<std::uint32_t>(h.biClrUsed, most));
    } else {
        l.colours = 0;
    }
    l.tableBytes = masks + sizeof(RGBQUAD) * static_cast<std::size_t>(l.colours);
    l.stride = AfxDibStride(l.width, l.bits);
    // Divided, not multiplied: a wide row times a tall height overflows even 64 bits.
    if (l.stride < 0 || l.stride > 0x7fffffffLL / l.height) return false;
    *out = l;
    return true;
}

// These masks describe the same pixel layout as Format_RGB32, so rows that pass can be copied
// without conversion. The bytes are copied out first because the table may not be aligned for
// 32-bit reads.
bool StandardMasks(const BYTE* masks)
{
    std::uint32_t m[3];
    std::memcpy(m, masks, sizeof(m));
    return m[0] == 0x00ff0000u && m[1] == 0x0000ff00u && m[2] == 0x000000ffu;
}

QImage BuildImage(const DibLayout& l, const BYTE* table, const BYTE* rows)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (l.bits) {
    case 1: format = QImage::Format_Mono; break;
    // QImage has no 4-bit format, so those pixels are widened to one byte each.
    case 4:
    case 8: format = QImage::Format_Indexed8; break;
    default: format = AfxSurfaceFormat(l.bits); break;
    }
    QImage image(l.width, l.height, format);
    if (image.isNull()) return QImage();
    if (l.bits <= 8) {
        // A 4-bit pixel can hold any index up to 15, so its table gets 16 entries even when the
        // header supplies fewer.
        QVector<QRgb> colours(l.bits == 4 ? 16 : l.colours);
        for (int i = 0; i < l.colours && i < colours.size(); ++i) {
            RGBQUAD q;
            std::memcpy(&q, table + sizeof(RGBQUAD) * i, sizeof(q));
            colours[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        image.setColorTable(colours);
    }
    for (int y = 0; y < l.height; ++y) {
        // Bottom-up rows are read from the end: with height 3, image row 0 comes from stored row
        // 2.
        const BYTE* src = rows + l.stride * (l.topDown ? y : l.height - 1 - y);
        BYTE* dst = image.scanLine(y);
        if (l.bits == 4) {
            // The left pixel of a pair is in the high half: byte 0x5A yields indexes 5 and 10.
            for (int x = 0; x < l.width; ++x) dst[x] = (x & 1) ? (src[x / 2] & 0x0f) : (src[x / 2] >> 4);
        } else {
            std::memcpy(dst, src, static_cast<std::size_t>(std::min<long long>(l.stride, image.bytesPerLine())));
        }
    }
    return image;
}

}  // namespace

QImage::Format AfxSurfaceFormat(int bits)
{
    switch (bits) {
    case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB555;
    case 24: return QImage::Format_BGR888;
    case 32: return QImage::Format_RGB32;
    default: return QImage::Format_Invalid;
    }
}

int AfxSurfaceDepth(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_RGB555: return 16;
    case QImage::Format_BGR888: return 24;
    case QImage::Format_RGB32: return 32;
    default: return 0;
    }
}

int AfxGetScreenDepth(CWnd* window)
{
    if (const int bits = g_testDepth.load()) return bits;
    QScreen* screen = nullptr;
    if (window && IsWindow(window) && window->GetWidget()) screen = window->GetWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 32;
    // Deeper screens count as 32, so a depth of 30 gives 32 while 24 stays 24.
    return depth > 24 ? 32 : depth;
}

void AfxSetScreenDepthForTest(int bits)
{
    // Any unsupported value is stored as 0 and so also restores the real depth.
    g_testDepth.store(bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits : 0);
}

long long AfxDibStride(int width, int bits)
{
    if (width < 0 || bits <= 0) return -1;
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which
    // gives 4 words or 16 bytes, one of them padding. Widening before the multiplication keeps a
    // large width from overflowing int.
    return ((static_cast<long long>(width) * bits + 31) / 32) * 4;
}

HGLOBAL AfxPackDib(const QImage& source)
{
    if (source.isNull()) return nullptr;
    int bits = AfxSurfaceDepth(source.format());
    const QImage image = bits ? source : source.convertToFormat(QImage::Format_RGB32);
    if (!bits) bits = 32;
    const long long stride = AfxDibStride(image.width(), bits);
    if (stride < 0 || stride * image.height() > 0x7fffffffLL) return nullptr;
    const int colours = bits == 8 ? 256 : 0;
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * colours;
    const std::size_t imageBytes = static_cast<std::size_t>(stride) * image.height();
    // GHND asks for movable memory filled with zeros, which the row padding relies on.
    HGLOBAL block = GlobalAlloc(GHND, headerBytes + imageBytes);
    if (!block) return nullptr;
    auto* out = static_cast<BYTE*>(GlobalLock(block));
    if (!out) {
        GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = image.width();
    h.biHeight = image.height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<std::uint32_t>(imageBytes);
    std::memcpy(out, &h, sizeof(h));
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < colours; ++i) {
        // A shorter palette is filled up with black, since the header leaves biClrUsed at 0 and so
        // promises 256 entries.
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        const RGBQUAD q{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qRed(c)), 0};
        std::memcpy(out + sizeof(h) + sizeof(RGBQUAD) * i, &q, sizeof(q));
    }
    // Only the pixels: padding bytes stay zero whatever the surface holds past the row's end.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * bits / 8;
    BYTE* rows = out + headerBytes;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rows + static_cast<std::size_t>(stride) * (image.height() - 1 - y), image.constScanLine(y), rowBytes);
    GlobalUnlock(block);
    return block;
}

QImage AfxUnpackDib(const void* packed, std::size_t size)
{
    if (!packed || size < sizeof(BITMAPINFOHEADER)) return QImage();
    BITMAPINFOHEADER h;
    std::memcpy(&h, packed, sizeof(h));
    DibLayout l;
    if (!ReadLayout(h, &l)) return QImage();
    const BYTE* base = static_cast<const BYTE*>(packed);
    // Checked before the masks, table or rows are touched; up to here only the fixed-size header
    // has been read.
    const std::size_t need = h.biSize + l.tableBytes + static_cast<std::size_t>(l.stride) * l.height;
    if (size < need) return QImage();
    const BYTE* table = base + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (!StandardMasks(table)) return QImage();
        table += 12;
    }
    return BuildImage(l, table, table + sizeof(RGBQUAD) * l.colours);
}

// Nothing here can verify lengths: the caller must supply the masks and colour table behind the
// header, and stride times height bytes of rows.
QImage AfxImageFromDib(const BITMAPINFO* info, const void* bits)
{
    if (!info || !bits) return QImage();
    DibLayout l;
    if (!ReadLayout(info->bmiHeader, &l)) return QImage();
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
    if (info->bmiHeader.biCompression == BI_BITFIELDS) {
        if (!StandardMasks(table)) return QImage();
        table += 12;
    }
    return BuildImage(l, table, static_cast<const BYTE*>(bits));
}
