// A packed device-independent bitmap into the image: header, optional masks and colour table, then rows
// bottom-up (top-down for a negative height), each padded to 4 bytes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "DiskRecords.h"
#include "GlobalMem.h"
#include "Image.h"

namespace {

// One colour channel of a bitmap whose pixels are packed by bit masks. A zero mask leaves max at
// 0, and such a channel reads as 0.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // mask >> shift

    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        // Without this return the loop below would never find a set bit to stop at.
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        max = m >> shift;
    }
    BYTE Get(std::uint32_t v) const
    {
        if (!max) return 0;
        // 64 bits, because a wide mask times 255 would overflow 32.
        const std::uint64_t c = (v & mask) >> shift;
        // Scales 0..max to 0..255, rounded to nearest. With mask 0x7C00, shift is 10 and max 31,
        // so v = 0x4000 gives c = 16 and (4080 + 15) / 31 = 132.
        return static_cast<BYTE>((c * 255 + max / 2) / max);
    }
};

std::uint32_t ReadU32(const BYTE* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Holds a block's lock for the time of the read.
class BlockLock {
public:
    explicit BlockLock(HGLOBAL block) : m_block(block), m_data(static_cast<const BYTE*>(GlobalLock(block))) {}
    ~BlockLock()
    {
        if (m_data) GlobalUnlock(m_block);
    }
    // A copy would unlock the same block a second time.
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    const BYTE* data() const { return m_data; }

private:
    HGLOBAL m_block;
    const BYTE* m_data;
};

}  // namespace

// Checks the header, locates masks, colour table and rows, then decodes into a separate store. The
// members change only after the last possible failure, so every return of 0 leaves the image as it
// was.
int CImage::AttachDIB(HDIB dib)
{
    if (!dib) return 0;
    const std::int64_t blockSize = static_cast<std::int64_t>(GlobalSize(dib));
    BlockLock lock(dib);
    const BYTE* block = lock.data();
    if (!block || blockSize < static_cast<std::int64_t>(sizeof(BITMAPINFOHEADER))) return 0;

    BITMAPINFOHEADER bih;
    std::memcpy(&bih, block, sizeof(bih));
    const int bitCount = bih.biBitCount;
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biSize > blockSize) return 0;
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (bih.biWidth <= 0 || bih.biHeight == 0 || bih.biHeight == INT32_MIN) return 0;
    const bool bitfields = bih.biCompression == BI_BITFIELDS;
    if (bih.biCompression != BI_RGB && !bitfields) return 0;
    if (bitfields ? (bitCount != 16 && bitCount != 32)
                  : (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
                     bitCount != 32))
        return 0;

    const int width = bih.biWidth;
    const int height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    const bool topDown = bih.biHeight < 0;

    // Masks follow a 40-byte header; larger headers carry them inside.
    std::int64_t offset = bih.biSize;
    Channel red, green, blue;
    if (bitfields) {
        // The masks start at byte 40 in both layouts; only with a 40-byte header do they add 12
        // bytes before the colour table.
        const std::int64_t maskAt = sizeof(BITMAPINFOHEADER);
        if (maskAt + 12 > blockSize) return 0;
        red = Channel(ReadU32(block + maskAt));
        green = Channel(ReadU32(block + maskAt + 4));
        blue = Channel(ReadU32(block + maskAt + 8));
        if (bih.biSize == sizeof(BITMAPINFOHEADER)) offset += 12;
    } else if (bitCount == 16) {
        // 16-bit pixels without masks hold five bits per channel, red highest.
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    }

    // Above 8 bits a colour table is not used for decoding, but its entries still have to be
    // skipped to reach the rows.
    std::int64_t colours = bih.biClrUsed;
    if (bitCount <= 8) {
        const std::int64_t full = std::int64_t(1) << bitCount;
        if (colours == 0 || colours > full) colours = full;
    }
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(block + offset);
    offset += colours * 4;
    // Row length in bytes, rounded up to a multiple of 4: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 = 4, so 16 bytes.
    const std::int64_t stride = ((std::int64_t(width) * bitCount + 31) / 32) * 4;
    // Dividing the remaining bytes avoids the overflow that stride * height could cause. The
    // stride is at least 4 because width is positive.
    if (offset > blockSize || height > (blockSize - offset) / stride) return 0;
    const BYTE* bits = block + offset;

    auto rowOf = [&](int y) { return bits + stride * (topDown ? y : height - 1 - y); };
    // A pixel may hold an index beyond a short table; it reads as black instead of reaching into
    // the rows.
    auto entry = [&](std::uint32_t index) {
        static const RGBQUAD black = {0, 0, 0, 0};
        return index < colours ? table[index] : black;
    };
    // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted right by 5.
    auto paletteIndex = [&](const BYTE* row, int x) -> std::uint32_t {
        switch (bitCount) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        default: return row[x];
        }
    };

    // A palette bitmap whose used entries are all grey becomes one plane.
    int planes = 3;
    if (bitCount <= 8) {
        bool grey = true;
        for (int y = 0; y < height && grey; ++y) {
            const BYTE* row = rowOf(y);
            for (int x = 0; x < width; ++x) {
                // Looks up pixels rather than table entries, so a coloured entry that no pixel
                // uses does not force three planes.
                const RGBQUAD c = entry(paletteIndex(row, x));
                if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue) {
                    grey = false;
                    break;
                }
            }
        }
        if (grey) planes = 1;
    }

    auto store = std::make_unique<CVmImage>();
    if (!store->Alloc(width, height, planes, 1)) return 0;
    BYTE* out = store->GetData();
    const std::int64_t planeBytes = std::int64_t(width) * height;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = rowOf(y);
        BYTE* r = out + std::int64_t(y) * width;
        // With one plane, g and b point past the store and must not be written.
        BYTE* g = r + planeBytes;
        BYTE* b = g + planeBytes;
        for (int x = 0; x < width; ++x) {
            BYTE cr, cg, cb;
            if (bitCount <= 8) {
                const RGBQUAD c = entry(paletteIndex(row, x));
                cr = c.rgbRed;
                cg = c.rgbGreen;
                cb = c.rgbBlue;
            } else if (bitCount == 24) {
                // Bytes are stored blue, green, red.
                cb = row[x * 3];
                cg = row[x * 3 + 1];
                cr = row[x * 3 + 2];
            } else if (bitCount == 32 && !bitfields) {
                cb = row[x * 4];
                cg = row[x * 4 + 1];
                cr = row[x * 4 + 2];
            } else {
                const std::uint32_t v = bitCount == 16 ? std::uint32_t(row[x * 2]) | (std::uint32_t(row[x * 2 + 1]) << 8)
                                                       : ReadU32(row + x * 4);
                cr = red.Get(v);
                cg = green.Get(v);
                cb = blue.Get(v);
            }
            r[x] = cr;
            if (planes == 3) {
                g[x] = cg;
                b[x] = cb;
            }
        }
    }

    // Nothing from here on can fail, so the old store can go.
    delete m_pVmImage;
    m_pVmImage = store.release();
    m_nBitsPixel = 8;
    m_nSigned = 0;
    m_nWidth = width;
    m_nHeight = height;
    SetPlanes(planes);
    m_dBscale = 1.0;
    m_dBzero = 0.0;
    for (int p = 0; p < kMaxPlanes; ++p) SetLevel(p, 0.0, 255.0);
    return 1;
}
