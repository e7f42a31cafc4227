/*
 * Checks CMemoryDIB, an off-screen bitmap whose pixels can be reached by direct writes, a device
 * context, a Qt image and a packed copy. Tests that call Create first pin the screen depth with
 * DepthScope, because Create with a null context takes its bit count from that setting. Pixels are
 * then written by one route and read back by another, which shows that the routes share a surface.
 * Packed blocks go through TakeBlock, which also frees them.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DiskRecords.h"
#include "GlobalMem.h"
#include "Dc.h"
#include "MemoryDIB.h"

namespace {

// The destructor sets 0 also when a failed ASSERT leaves the test early, so a pinned depth does
// not carry over into the next test.
struct DepthScope {
    explicit DepthScope(int bits) { CMemoryDIB::SetScreenDepthForTest(bits); }
    ~DepthScope() { CMemoryDIB::SetScreenDepthForTest(0); }
};

// Takes over the block: after the copy it is freed and the handle is dead. A null handle gives an
// empty vector, so a caller's size check fails instead of reading through null.
std::vector<BYTE> TakeBlock(HGLOBAL handle)
{
    std::vector<BYTE> bytes;
    if (!handle) return bytes;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(handle));
    bytes.assign(p, p + GlobalSize(handle));
    GlobalUnlock(handle);
    GlobalFree(handle);
    return bytes;
}

}  // namespace

TEST(MemoryDIB, ZeroSizeKeepsTheCurrentBitmap)
{
    const DepthScope depth(24);
    CMemoryDIB dib;
    EXPECT_EQ(dib.Create(nullptr, 0, 5), 0);
    EXPECT_TRUE(dib.IsEmpty());
    ASSERT_EQ(dib.Create(nullptr, 3, 2), 1);
    EXPECT_EQ(dib.Create(nullptr, 4, 0), 0);
    EXPECT_EQ(dib.GetWidth(), 3);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetBitCount(), 24);
    // Three pixels of 3 bytes make 9, rounded up to the next multiple of 4.
    EXPECT_EQ(dib.GetStride(), 12);
    dib.Empty();
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.GetWidth(), 0);
}

TEST(MemoryDIB, EachDepthWritesItsPixelBytes)
{
    // In 16 bits the channels become 25, 12 and 6 after >> 3, packed as 0x6586, so the bytes are
    // 0x86 and then 0x65.
    const COLORREF colour = RGB(200, 100, 50);
    struct Case {
        int bits;
        std::vector<BYTE> bytes;  // of pixel (1, 1)
    };
    const Case cases[] = {
        {8, {200}},  // the low byte (red): a palette index
        {16, {static_cast<BYTE>(((100 >> 3) << 5 | (50 >> 3)) & 0xff), static_cast<BYTE>(((200 >> 3) << 10 | (100 >> 3) << 5) >> 8)}},
        {24, {50, 100, 200}},
        {32, {50, 100, 200}},
    };
    for (const auto& c : cases) {
        const DepthScope depth(c.bits);
        CMemoryDIB dib;
        ASSERT_EQ(dib.Create(nullptr, 3, 2), 1) << c.bits;
        EXPECT_EQ(dib.GetBitCount(), c.bits);
        dib.SetPixel(1, 1, colour);
        // bits / 8 is the size of a pixel, so the sum points at pixel 1 of the row. For 32 bits
        // the three colour bytes are compared and the fourth is left out.
        const BYTE* p = dib.GetImage().constScanLine(1) + c.bits / 8;
        EXPECT_EQ(std::vector<BYTE>(p, p + c.bytes.size()), c.bytes) << c.bits << " bits";
        EXPECT_EQ(dib.GetImage().constScanLine(0)[0], 0) << "untouched pixels stay black";
    }
}

TEST(MemoryDIB, SixteenBitDither)
{
    struct Case {
        int x, y, red;
        int field;
    };
    // Red 4 is 0 after a plain >> 3; the dither lifts it to 1 at (0, 0) and (1, 1) but not at (1,
    // 0). Red 255 lifted the same way would reach 32, which does not fit in 5 bits, so 31 is
    // expected.
    const Case cases[] = {{0, 0, 250, 31}, {1, 0, 250, 31}, {0, 0, 4, 1}, {1, 0, 4, 0}, {1, 1, 4, 1}, {0, 0, 255, 31}};
    for (const auto& c : cases) {
        WORD pixel = 0;
        CMemoryDIB::SetPixel16(&pixel, c.x, c.y, c.red, 0, 0);
        EXPECT_EQ(pixel >> 10, c.field) << c.x << "," << c.y << " red " << c.red;
    }
    WORD pixel = 0;
    CMemoryDIB::SetPixel16(&pixel, 0, 0, 0, 0, 255);
    EXPECT_EQ(pixel & 31, 31) << "blue limited after the shift";
    CMemoryDIB::SetPixel16(&pixel, 0, 0, 0, 250, 0);
    EXPECT_EQ((pixel >> 5) & 31, 31);
}

TEST(MemoryDIB, PackedBitmapIsBottomUpWithItsColourTable)
{
    const DepthScope depth(8);
    CMemoryDIB dib;
    COLORREF palette[256];
    // Red rises while green falls, so entry 10 is (10, 245, 7) and lies in the table as 7, 245,
    // 10, 0.
    for (int i = 0; i < 256; ++i) palette[i] = RGB(i, 255 - i, 7);
    ASSERT_EQ(dib.Create(nullptr, 3, 2, palette), 1);
    dib.SetPixel8(0, 0, 9);  // top row
    dib.SetPixel8(2, 1, 4);  // bottom row
    const std::vector<BYTE> block = TakeBlock(dib.CreateHDIB());
    ASSERT_EQ(block.size(), 40u + 1024u + 8u);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, block.data(), sizeof(h));
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biSizeImage, 8u);
    EXPECT_EQ(h.biClrUsed, 256u);
    const BYTE* entry = block.data() + 40 + 4 * 10;
    EXPECT_EQ(std::vector<BYTE>(entry, entry + 4), (std::vector<BYTE>{7, 245, 10, 0}));
    const BYTE* rows = block.data() + 40 + 1024;
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 4), (std::vector<BYTE>{0, 0, 4, 0})) << "bottom row first";
    EXPECT_EQ(std::vector<BYTE>(rows + 4, rows + 8), (std::vector<BYTE>{9, 0, 0, 0}));
    // The surface draws with the palette.
    EXPECT_EQ(dib.GetImage().pixel(0, 0), qRgb(9, 246, 7));
}

TEST(MemoryDIB, DrawsThroughItsContextAndBlitsTheSurface)
{
    const DepthScope depth(24);
    CMemoryDIB source, target;
    ASSERT_EQ(source.Create(nullptr, 3, 2), 1);
    ASSERT_EQ(target.Create(nullptr, 5, 4), 1);
    source.SetPixel(2, 1, RGB(10, 20, 30));  // written straight into the surface
    ASSERT_NE(source.GetDC(), nullptr);
    EXPECT_EQ(source.GetDC()->GetPixel(2, 1), RGB(10, 20, 30));
    // Source pixel (2, 1) lands at (2 + 1, 1 + 1) = (3, 2); target pixel (0, 0) lies outside the
    // copied area and stays black.
    EXPECT_TRUE(source.BitBlt(target.GetDC(), 1, 1));
    EXPECT_EQ(target.GetDC()->GetPixel(3, 2), RGB(10, 20, 30));
    EXPECT_EQ(target.GetDC()->GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_FALSE(source.BitBlt(nullptr, 0, 0));
    source.Empty();
    EXPECT_EQ(source.GetDC(), nullptr);
}

// A 32-bit surface is opaque black from the start, also in a reused large block that held other pixels:
// drawn onto a picture with an alpha channel (a window grab) it shows its pixels, not a transparent hole.
TEST(MemoryDIB, ThirtyTwoBitSurfaceIsOpaque)
{
    const DepthScope depth(32);
    for (int round = 0; round < 2; ++round) {
        // Declared inside the loop so that its 2 MiB of pixels are released before the next round
        // creates the same size.
        CMemoryDIB dib;
        ASSERT_EQ(dib.Create(nullptr, 1024, 512), 1);
        const QImage& surface = dib.GetImage();
        bool opaque = true;
        for (int y = 0; y < surface.height() && opaque; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface.constScanLine(y));
            for (int x = 0; x < surface.width(); ++x)
                if (row[x] != 0xFF000000u) opaque = false;
        }
        EXPECT_TRUE(opaque) << "round " << round;
        // The next round's block may be this one: leave bytes a fresh surface must not show.
        std::memset(dib.GetImageAdr32(0, 0), 0x11, static_cast<size_t>(dib.GetStride()) * dib.GetHeight());
    }
    CMemoryDIB dib;
    ASSERT_EQ(dib.Create(nullptr, 4, 3), 1);
    dib.SetPixel(1, 1, RGB(10, 20, 30));
    QImage grab(4, 3, QImage::Format_ARGB32);
    grab.fill(Qt::transparent);
    // The painter is a temporary: it ends with this statement, so the drawing is finished before
    // grab is read.
    QPainter(&grab).drawImage(0, 0, dib.GetImage());
    EXPECT_EQ(grab.pixel(1, 1), qRgba(10, 20, 30, 255));
    EXPECT_EQ(grab.pixel(0, 0), qRgba(0, 0, 0, 255));
}
