/*
 * Tests the path from an in-memory QImage to a packed DIB block and back, and the drawing contexts
 * that paint on or copy from such images. Packed blocks hold a 40-byte header, a colour table for
 * 8-bit images, then rows padded to four bytes with the bottom row first. The later tests attach
 * images to memory contexts and copy between them, checking palette colours and that direct writes
 * to the pixels are seen. One test switches the process-wide screen depth and has to put it back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "Dc.h"
#include "GlobalMem.h"
#include "Palette.h"
#include "Surface.h"

namespace {

// Copies the block out while it is locked, so the checks hold no lock. The block itself stays with
// the caller, who must free it.
std::vector<BYTE> Bytes(HGLOBAL block)
{
    std::vector<BYTE> out(GlobalSize(block));
    const void* p = GlobalLock(block);
    if (p) std::memcpy(out.data(), p, out.size());
    GlobalUnlock(block);
    return out;
}

// Needs at least 40 bytes. Copying avoids treating a plain byte buffer as a header object.
BITMAPINFOHEADER HeaderOf(const std::vector<BYTE>& bytes)
{
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    return h;
}

TEST(Surface, EachDepthPacksItsPixelBytesBottomUp)
{
    // Pixel (2, 0) of a 3 x 2 surface is orange (R 255, G 128, B 0); everything else black.
    struct Case { int bits; std::vector<BYTE> pixel; long long stride; };
    const Case cases[] = {
        {8, {7}, 4},
        {16, {0x00, 0x7E}, 8},  // (31 << 10) | (16 << 5) | 0 = 0x7E00, little-endian
        {24, {0x00, 0x80, 0xFF}, 12},
        {32, {0x00, 0x80, 0xFF}, 12},
    };
    for (const auto& c : cases) {
        QImage image(3, 2, AfxSurfaceFormat(c.bits));
        ASSERT_FALSE(image.isNull()) << c.bits;
        if (c.bits == 8) {
            QVector<QRgb> grey(256);
            // With a grey table, index 7 stands for the colour (7, 7, 7), which makes the stored
            // table entry easy to check.
            for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
            image.setColorTable(grey);
        }
        // A new QImage has undefined contents, and the check of the other row needs zeros.
        std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
        // The offset of pixel 2 in bytes: 2, 4, 6 or 8 for the four depths.
        std::memcpy(image.scanLine(0) + 2 * c.bits / 8, c.pixel.data(), c.pixel.size());

        EXPECT_EQ(AfxDibStride(3, c.bits), c.stride);
        HGLOBAL block = AfxPackDib(image);
        ASSERT_NE(block, nullptr);
        const std::vector<BYTE> bytes = Bytes(block);
        const BITMAPINFOHEADER h = HeaderOf(bytes);
        // 256 table entries of four bytes each, present at 8 bits alone; the rows start after
        // them.
        const size_t table = c.bits == 8 ? 1024 : 0;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 3);
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biSizeImage, static_cast<std::uint32_t>(c.stride * 2));
        ASSERT_EQ(bytes.size(), 40 + table + c.stride * 2);
        // image row 0 is the second stored row
        const BYTE* row0 = bytes.data() + 40 + table + c.stride;
        EXPECT_EQ(std::vector<BYTE>(row0 + 2 * c.bits / 8, row0 + 2 * c.bits / 8 + c.pixel.size()), c.pixel) << c.bits;
        // Image row 1 is stored first. The loop covers the padding at its end as well.
        const BYTE* row1 = bytes.data() + 40 + table;
        for (long long i = 0; i < c.stride; ++i) EXPECT_EQ(row1[i], 0) << c.bits << " byte " << i;
        if (c.bits == 8) {
            // Entries are stored blue first, so entry 7 starts at byte 40 + 28 = 68.
            EXPECT_EQ(bytes[40 + 4 * 7], 7);  // table entry 7: blue 7
        }

        const QImage back = AfxUnpackDib(bytes.data(), bytes.size());
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.format(), image.format());
        EXPECT_EQ(back.pixel(2, 0), image.pixel(2, 0)) << c.bits;
        EXPECT_EQ(back.pixel(0, 1), image.pixel(0, 1));
        GlobalFree(block);
    }
}

TEST(Surface, UnpacksHandMadeBytesAndRefusesBadHeaders)
{
    // 3 x 2, 24 bits: stride 12; stored first is the bottom row.
    std::vector<BYTE> dib(40 + 24, 0);
    // The image size field is 24, two rows of 12 bytes.
    BITMAPINFOHEADER h{40, 3, 2, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, sizeof(h));
    // Pixel bytes run blue, green, red, so 10 20 30 reads back as qRgb(0x30, 0x20, 0x10).
    dib[40 + 0] = 0x10, dib[40 + 1] = 0x20, dib[40 + 2] = 0x30;           // bottom-left
    // 12 skips the bottom row and 6 skips two pixels of three bytes.
    dib[40 + 12 + 6] = 0x01, dib[40 + 12 + 7] = 0x02, dib[40 + 12 + 8] = 0x03;  // top-right
    const QImage image = AfxUnpackDib(dib.data(), dib.size());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 1), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0x03, 0x02, 0x01));

    // A top-down header reads its first stored row as the top.
    std::vector<BYTE> topDown = dib;
    BITMAPINFOHEADER t = h;
    // The negative height changes how the same bytes are read: the pixel that was at (0, 1) is now
    // at (0, 0).
    t.biHeight = -2;
    std::memcpy(topDown.data(), &t, sizeof(t));
    EXPECT_EQ(AfxUnpackDib(topDown.data(), topDown.size()).pixel(0, 0), qRgb(0x30, 0x20, 0x10));

    // The size is handed to the unpacker separately, so a short input can be claimed without
    // shrinking the buffer.
    struct Bad { const char* what; void (*spoil)(BITMAPINFOHEADER&); size_t size; };
    // Intact data needs 40 + 24 = 64 bytes, so one byte less must be refused. The "huge" header
    // would need about 1.4e19 bytes, more than a signed 64-bit number can hold.
    const Bad bad[] = {
        {"truncated rows", [](BITMAPINFOHEADER&) {}, dib.size() - 1},
        {"zero width", [](BITMAPINFOHEADER& x) { x.biWidth = 0; }, dib.size()},
        {"run-length compressed", [](BITMAPINFOHEADER& x) { x.biCompression = 1; }, dib.size()},
        {"two planes", [](BITMAPINFOHEADER& x) { x.biPlanes = 2; }, dib.size()},
        {"huge", [](BITMAPINFOHEADER& x) { x.biWidth = 0x7fffffff; x.biHeight = 0x7fffffff; }, dib.size()},
        {"short header", [](BITMAPINFOHEADER&) {}, 20},
    };
    for (const auto& b : bad) {
        // A fresh copy for each case keeps one spoiled field from hiding the next.
        std::vector<BYTE> copy = dib;
        BITMAPINFOHEADER x = h;
        b.spoil(x);
        std::memcpy(copy.data(), &x, sizeof(x));
        EXPECT_TRUE(AfxUnpackDib(copy.data(), b.size).isNull()) << b.what;
    }
    EXPECT_EQ(AfxPackDib(QImage()), nullptr);
}

TEST(Surface, EightBitSurfaceShowsItsPaletteColours)
{
    QImage indices(4, 1, QImage::Format_Indexed8);
    // The image's own table is all black, so the greys seen after the copy must come from the
    // selected palette.
    indices.setColorTable(QVector<QRgb>(256, qRgb(0, 0, 0)));
    for (int x = 0; x < 4; ++x) indices.scanLine(0)[x] = static_cast<uchar>(x * 80);

    // LOGPALETTE already contains one entry; 255 more make 256.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) log->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
    CPalette grey;
    ASSERT_TRUE(grey.CreatePalette(log));
    // Entry 100 differs by 0, 2 and 2 (squares sum to 8); its neighbours 99 and 101 both give 11.
    EXPECT_EQ(grey.GetNearestPaletteIndex(RGB(100, 102, 98)), 100u);

    CDC surface;
    surface.CreateCompatibleDC(nullptr);
    surface.AttachImage(&indices);
    EXPECT_EQ(surface.SelectPalette(&grey, FALSE), nullptr);
    EXPECT_EQ(surface.RealizePalette(), 256u);

    QImage screen(4, 1, QImage::Format_RGB32);
    // Red occurs nowhere in the source, so a copy that did nothing would show. The last test uses
    // the same trick.
    screen.fill(Qt::red);
    CDC window;
    window.CreateCompatibleDC(nullptr);
    window.AttachImage(&screen);
    ASSERT_TRUE(window.BitBlt(0, 0, 4, 1, &surface, 0, 0, SRCCOPY));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(window.GetPixel(x, 0), RGB(x * 80, x * 80, x * 80)) << x;

    // An 8-bit surface takes no drawing, and refuses a palette larger than 256.
    surface.FillSolidRect(0, 0, 4, 1, RGB(255, 255, 255));
    // Index 1 still holds its 80.
    EXPECT_EQ(indices.scanLine(0)[1], 80);
    // Just the count is raised; the storage still ends after 256 entries, so the refusal must come
    // before the entries are read.
    log->palNumEntries = 300;
    CPalette tooBig;
    EXPECT_FALSE(tooBig.CreatePalette(log));
}

TEST(Surface, ScreenDepthSwitchForTests)
{
    CClientDC screen(nullptr);
    const int real = screen.GetDeviceCaps(BITSPIXEL);
    EXPECT_EQ(real, AfxGetScreenDepth());
    for (int bits : {8, 16, 24}) {
        AfxSetScreenDepthForTest(bits);
        // The context was opened before the switch, so the depth has to be looked up at each call.
        EXPECT_EQ(screen.GetDeviceCaps(BITSPIXEL), bits);
        EXPECT_EQ((screen.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0, bits == 8);
    }
    // Zero returns to the real depth; without it the forced value would carry over into later
    // tests.
    AfxSetScreenDepthForTest(0);
    EXPECT_EQ(screen.GetDeviceCaps(BITSPIXEL), real);
}

}  // namespace

namespace {

// The owner of a surface writes its bytes while a memory DC over it is open (and has drawn): the DC must
// see those bytes, not a copy taken when it started painting.
TEST(Surface, BytesWrittenWhileTheDcIsOpenAreWhatItCopies)
{
    for (int bits : {16, 24, 32}) {
        QImage surface(4, 2, AfxSurfaceFormat(bits));
        surface.fill(Qt::black);
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        ASSERT_TRUE(memory.AttachImage(&surface));
        memory.FillSolidRect(0, 0, 1, 1, RGB(0, 0, 255));  // opens the painter
        // constBits does not detach, so this is the address of the pixels the open painter works
        // on.
        const uchar* before = surface.constBits();
        // Bytes of 0xFF are white at 16, 24 and 32 bits alike. The non-const scanLine would move
        // the pixels to a new buffer if they were shared.
        std::memset(surface.scanLine(1), 0xFF, static_cast<size_t>(surface.bytesPerLine()));
        EXPECT_EQ(surface.constBits(), before) << bits;  // no detach while painting

        QImage screen(4, 2, QImage::Format_RGB32);
        screen.fill(Qt::red);
        CDC window;
        window.CreateCompatibleDC(nullptr);
        window.AttachImage(&screen);
        ASSERT_TRUE(window.BitBlt(0, 0, 4, 2, &memory, 0, 0, SRCCOPY));
        EXPECT_EQ(window.GetPixel(0, 0), RGB(0, 0, 255)) << bits;
        EXPECT_EQ(window.GetPixel(3, 1), RGB(255, 255, 255)) << bits;
        // Neither the fill nor the direct write touched this pixel, so the initial black must
        // survive.
        EXPECT_EQ(window.GetPixel(3, 0), RGB(0, 0, 0)) << bits;
        // Closes the context while its image still exists, since a painter must end before its
        // device goes.
        memory.DeleteDC();
    }
}

}  // namespace
