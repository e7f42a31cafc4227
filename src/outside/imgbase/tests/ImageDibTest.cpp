/*
 * Checks that packed bitmaps in a global memory block become planar 8-bit samples in a CImage, and
 * that malformed ones are refused. MakeDib assembles the block from a header, a table and raw
 * rows, AttachDIB reads it, and Samples flattens the result so that it can be compared with a
 * literal list. The block belongs to the test throughout: AttachDIB neither keeps nor frees it, so
 * each case releases its own handle once the checks are done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DiskRecords.h"
#include "GlobalMem.h"
#include "Image.h"

namespace {

// A packed bitmap: header, extra bytes (masks or colour table), then the rows as given (already padded).
HGLOBAL MakeDib(int width, int height, int bitCount, std::uint32_t compression, std::uint32_t clrUsed,
                const std::vector<BYTE>& extra, const std::vector<BYTE>& rows, size_t cut = 0)
{
    // Fields not set below stay zero, so biSizeImage gives no row size and a reader has to work it
    // out from width, depth and height.
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    std::vector<BYTE> bytes(sizeof(h));
    std::memcpy(bytes.data(), &h, sizeof(h));
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    // Trims the tail of the finished block, so a cut shortens the rows first. It must not exceed
    // the total size, or the subtraction wraps round.
    bytes.resize(bytes.size() - cut);
    // GHND gives a movable, zero-filled block. The handle is not an address, hence the lock around
    // the copy. The caller has to free it.
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Lists the samples plane by plane, top row first and left to right, the order in which the
// expected lists are written.
std::vector<double> Samples(const CImage& img)
{
    std::vector<double> out;
    for (int p = 0; p < img.GetPlanes(); ++p)
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) out.push_back(img.GetPixel(x, y, p));
    return out;
}

}  // namespace

TEST(ImageDib, FormatsBecomeEightBitPlanes)
{
    struct Case {
        const char* what; int width; int height; int bitCount; std::uint32_t compression; std::uint32_t clrUsed;
        std::vector<BYTE> extra; std::vector<BYTE> rows; int planes; std::vector<double> samples;
    };
    // Colour tables and pixels are stored blue, green, red, while the planes come out red, green,
    // blue. In the 4-bit case the bytes 0x01 0x00 hold indexes 0, 1, 0, and entry 1 is {10, 20,
    // 30}, so the red plane reads 0, 30, 0. In the 1-bit case the top bit of each byte is set,
    // which lights pixels 0 and 8. The 16-bit value 0x7C00 has all five red bits set and widens to
    // 255.
    const Case cases[] = {
        // grey palette, bottom-up: the first stored row is the bottom row
        {"8-bit grey", 2, 2, 8, BI_RGB, 2, {0, 0, 0, 0, 9, 9, 9, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, 1, {0, 9, 9, 0}},
        // a colour entry in the table that no pixel uses keeps the image grey
        {"unused colour entry", 1, 1, 8, BI_RGB, 2, {5, 5, 5, 0, 1, 2, 3, 0}, {0, 0, 0, 0}, 1, {5}},
        {"4-bit colour", 3, 1, 4, BI_RGB, 2, {0, 0, 0, 0, 10, 20, 30, 0}, {0x01, 0x00, 0, 0}, 3,
         {0, 30, 0, 0, 20, 0, 0, 10, 0}},
        {"1-bit top-down", 9, -1, 1, BI_RGB, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0x80, 0x80, 0, 0}, 1,
         {255, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"24-bit", 1, 2, 24, BI_RGB, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}, 3, {6, 3, 5, 2, 4, 1}},
        {"32-bit", 1, 1, 32, BI_RGB, 0, {}, {7, 8, 9, 0}, 3, {9, 8, 7}},
        {"16-bit 5-5-5", 1, 1, 16, BI_RGB, 0, {}, {0x00, 0x7C, 0, 0}, 3, {255, 0, 0}},
        {"16-bit 5-6-5 masks", 1, 1, 16, BI_BITFIELDS, 0,
         {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0xE0, 0x07, 0, 0}, 3, {0, 255, 0}},
    };
    for (const auto& c : cases) {
        HGLOBAL dib = MakeDib(c.width, c.height, c.bitCount, c.compression, c.clrUsed, c.extra, c.rows);
        CImage img;
        ASSERT_EQ(img.AttachDIB(dib), 1) << c.what;
        EXPECT_EQ(img.GetBitsPixel(), 8) << c.what;
        EXPECT_EQ(img.GetPlanes(), c.planes) << c.what;
        // A negative height only marks top-down storage; the image itself reports the positive
        // number of rows.
        EXPECT_EQ(img.GetHeight(), c.height < 0 ? -c.height : c.height);
        EXPECT_EQ(Samples(img), c.samples) << c.what;
        EXPECT_EQ(img.GetLevelMax(0), 255.0);
        EXPECT_NE(GlobalLock(dib), nullptr);  // still the caller's block
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
}

TEST(ImageDib, DamagedBitmapsAreRefusedAndChangeNothing)
{
    struct Case { const char* what; int width; int height; int bitCount; std::uint32_t compression;
                  std::uint32_t clrUsed; size_t cut; };
    // A 4x4 bitmap of 24 bits needs 4 rows of 12 bytes, 48 in all; the first case leaves 47. The
    // last two need 64-bit size sums: 0x40000000 table entries of 4 bytes are 2^32 bytes, which
    // would wrap to 0 in 32 bits and make the table look absent.
    const Case cases[] = {
        {"rows cut short", 4, 4, 24, BI_RGB, 0, 4 * 16 * 3 - 47},  // 47 of 48 bytes
        {"RLE", 4, 4, 8, 1, 0, 0},
        {"bad depth", 4, 4, 12, BI_RGB, 0, 0},
        {"zero width", 0, 4, 24, BI_RGB, 0, 0},
        {"huge height", 4, 0x7fffffff, 24, BI_RGB, 0, 0},
        {"huge colour table", 4, 4, 24, BI_RGB, 0x40000000, 0},
    };
    for (const auto& c : cases) {
        HGLOBAL dib = MakeDib(c.width, c.height, c.bitCount, c.compression, c.clrUsed, {},
                              std::vector<BYTE>(4 * 16 * 3, 1), c.cut);
        // Starts from a float image of 2x2, a format no bitmap yields, so a refusal that had
        // already altered a field would show in the checks below.
        CImage img(-32, 2, 2, 1, 1.0, 0.0, 0);
        EXPECT_EQ(img.AttachDIB(dib), 0) << c.what;
        EXPECT_EQ(img.GetBitsPixel(), -32) << c.what;
        EXPECT_EQ(img.GetWidth(), 2) << c.what;
        GlobalFree(dib);
    }
    CImage img;
    EXPECT_EQ(img.AttachDIB(nullptr), 0);
    // Ten bytes are fewer than the 40 of the header, so the block's size has to be checked before
    // any header field is read.
    HGLOBAL tiny = GlobalAlloc(GHND, 10);
    EXPECT_EQ(img.AttachDIB(tiny), 0);
    GlobalFree(tiny);
}
