/*
 * Tests CVelClipboard against the real Qt clipboard: colour and grey reads, a clipboard without a
 * picture, writes of packed bitmaps, refused bitmaps and calls from a worker thread. The clipboard
 * is shared state, so each test first puts its own content there. MakeDib builds the bitmaps, and
 * Write takes them over, which is why no test frees one.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "DiskRecords.h"
#include "ImageFileChecks.h"
#include "GlobalMem.h"
#include "UiInbox.h"
#include "VelClipboard.h"

namespace {

// A packed 24-bit bitmap, rows bottom-up and padded to 4 bytes; pixels given top row first as 0xRRGGBB.
// height below 0 stores the rows top-down.
HDIB MakeDib(int width, int height, const std::vector<std::uint32_t>& pixels, int claimedHeight = 0)
{
    const int rows = height < 0 ? -height : height;
    const int stride = (width * 3 + 3) / 4 * 4;
    // The block is sized from height, while claimedHeight goes into the header alone, so a header
    // can promise more rows than are stored. GHND memory starts zeroed, which leaves the padding
    // bytes 0.
    HDIB dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(stride) * rows);
    auto* block = static_cast<std::uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = claimedHeight ? claimedHeight : height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    std::memcpy(block, &h, sizeof h);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = block + sizeof h + static_cast<std::size_t>(height < 0 ? y : rows - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixels[static_cast<std::size_t>(y * width + x)];
            // The low byte goes first: 0x102030 is stored as 30 20 10, that is blue, green, red.
            row[x * 3] = static_cast<std::uint8_t>(c);
            row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    GlobalUnlock(dib);
    return dib;
}

}  // namespace

TEST(VelClipboard, ReadsColourAndGreyImages)
{
    QImage colour(2, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(10, 20, 30));
    colour.setPixel(1, 0, qRgb(255, 0, 128));
    QGuiApplication::clipboard()->setImage(colour);
    ASSERT_TRUE(CVelClipboard::IsReadable());
    CImage image;
    ASSERT_EQ(CVelClipboard::Read(&image, nullptr, nullptr), 0);
    EXPECT_EQ(image.GetBitsPixel(), 8);
    EXPECT_EQ(image.GetPlanes(), 3);
    // The samples come plane by plane: reds 10 and 255, greens 20 and 0, blues 30 and 128.
    EXPECT_EQ(ByteSamples(image), (std::vector<int>{10, 255, 20, 0, 30, 128}));
    EXPECT_EQ(image.GetOrgFileFormat(), CString("Clipboard"));
    EXPECT_EQ(image.GetLevelMax(2), 255.0);
    EXPECT_EQ(image.GetOwnLevel(), 1);

    QImage grey(3, 1, QImage::Format_RGB32);
    for (int x = 0; x < 3; ++x) grey.setPixel(x, 0, qRgb(x * 100, x * 100, x * 100));
    QGuiApplication::clipboard()->setImage(grey);
    // Reads into the same CImage again, so going from three planes down to one is covered too.
    ASSERT_EQ(CVelClipboard::Read(&image, nullptr, nullptr), 0);
    EXPECT_EQ(image.GetPlanes(), 1);
    EXPECT_EQ(ByteSamples(image), (std::vector<int>{0, 100, 200}));
}

TEST(VelClipboard, NoImageIsTheQuietCode)
{
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(CVelClipboard::IsReadable());
    // Starts with a filled image, so that the check below can tell whether Read emptied it.
    CImage image(8, 1, 1, 1, 1.0, 0.0, 0);
    EXPECT_EQ(CVelClipboard::Read(&image, nullptr, nullptr), 22);
    EXPECT_FALSE(image.IsEmpty());  // nothing read, nothing touched
    // Text gives mime data that is present but holds no picture, a different path from the cleared
    // clipboard.
    QGuiApplication::clipboard()->setText("not an image");
    EXPECT_FALSE(CVelClipboard::IsReadable());
    EXPECT_EQ(CVelClipboard::Read(&image, nullptr, nullptr), 22);
}

TEST(VelClipboard, WritesPackedBitmaps)
{
    // Pixels with unequal channels show up a swap of red and blue, and unequal rows show up a
    // flip. Width 3 forces three padding bytes on each row.
    const std::vector<std::uint32_t> pixels = {0x102030, 0xFF0080, 0x000000, 0x0A0B0C, 0xFFFFFF, 0x7F7F7F};
    for (const int height : {2, -2}) {
        QGuiApplication::clipboard()->clear();
        ASSERT_EQ(CVelClipboard::Write(nullptr, MakeDib(3, height, pixels), nullptr, nullptr), 0) << height;
        const QImage back = QGuiApplication::clipboard()->image();
        ASSERT_EQ(back.width(), 3);
        ASSERT_EQ(back.height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(back.pixel(x, y) & 0xFFFFFF, pixels[static_cast<std::size_t>(y * 3 + x)]) << x << "," << y;
    }
}

TEST(VelClipboard, RefusesBitmapsThatDoNotHoldTheirHeader)
{
    QGuiApplication::clipboard()->setText("kept");
    // The header claims 500 rows, which need 40 + 500 * 12 = 6040 bytes, but only 40 + 2 * 12 = 64
    // were asked for.
    EXPECT_EQ(CVelClipboard::Write(nullptr, MakeDib(3, 2, std::vector<std::uint32_t>(6, 0), 500), nullptr, nullptr), 11);
    EXPECT_EQ(CVelClipboard::Write(nullptr, nullptr, nullptr, nullptr), 6);
    HDIB eight = MakeDib(1, 1, {0});
    // Only the bit count is altered, so the depth is what gets refused here and not the size.
    static_cast<BITMAPINFOHEADER*>(GlobalLock(eight))->biBitCount = 8;
    GlobalUnlock(eight);
    EXPECT_EQ(CVelClipboard::Write(nullptr, eight, nullptr, nullptr), 11);
    // The text put there at the start survives, which shows that a refused write leaves the
    // clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("kept"));
}

TEST(VelClipboard, WorkerThreadCallsRunOnTheUiThread)
{
    QImage colour(1, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(colour);
    CImage image;
    std::atomic<bool> done{false};
    int code = -1;
    BOOL readable = FALSE;
    std::thread worker([&] {
        readable = CVelClipboard::IsReadable();
        code = CVelClipboard::Read(&image, nullptr, nullptr);
        // Set last, once both results are stored, so the loop below does not stop while a call is
        // still waiting.
        done = true;
    });
    while (!done) fw::DrainUiInbox();
    // The test thread plays the user-interface thread, so joining before the inbox loop has
    // finished would leave both threads waiting for each other.
    worker.join();
    EXPECT_TRUE(readable);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ByteSamples(image), (std::vector<int>{1, 2, 3}));
}
