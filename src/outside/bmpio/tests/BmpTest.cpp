/*
 * Checks CBmp::Read and CBmp::Write against bitmap files assembled byte by byte. The Bmp struct
 * turns a handful of header fields, palette entries and raw pixel bytes into a complete file
 * image, which is written to disk and then read through the public functions. The reading tests
 * compare samples, plane count and result code with values worked out by hand; the writing tests
 * save a CImage and read it back, or look at the file bytes directly. The last test compares
 * reading and writing in blocks with handling the whole file at once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Bmp.h"
#include "ImageFileChecks.h"
#include "ImageFixtures.h"

// The fixtures name only the header fields they set; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

class BmpFiles : public ImageFileTest {
protected:
    BmpFiles() : ImageFileTest("bmp-") {}
};

// Writes the low byte first, as bitmap files require, and silently drops everything above 16 bits:
// 0x1234 becomes 34 12.
void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low byte first. Negative sizes arrive here already cast to unsigned, so a height of -1 is stored
// as FF FF FF FF, the two's complement form that marks a top-down bitmap.
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A bitmap file from its parts. palette entries are 0xRRGGBB; masks go after a 40-byte header or inside
// a larger one; infoSize 12 writes the old core header with 3-byte palette entries.
struct Bmp {
    int infoSize = 40;
    // A negative height means the rows in data are top-down. Build stores the sign as given and
    // does not reorder any rows.
    int width = 1, height = 1;
    int bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> palette;
    // With a 40-byte header every entry is written; a larger header has room for four, so missing
    // ones become 0 and extras are ignored. With infoSize 12 the masks are not written at all.
    std::vector<std::uint32_t> masks;
    // Raw pixel bytes exactly as they stand in the file: the caller supplies row padding, row
    // order and run-length codes. Build never checks them against width, height or bits, which is
    // what lets a test describe a damaged file.
    Bytes data;
    bool fileHeader = true;

    // Builds the info header, masks and palette first, because the file header in front of them
    // must hold their total length. For the 1-bit case below that part is 40 + 2 * 4 = 48 bytes,
    // so the pixels start at 62 and the file is 70 bytes long.
    Bytes Build() const
    {
        Bytes info;
        Put32(info, static_cast<std::uint32_t>(infoSize));
        if (infoSize == 12) {
            Put16(info, static_cast<std::uint32_t>(width));
            Put16(info, static_cast<std::uint32_t>(height));
            Put16(info, 1);
            Put16(info, static_cast<std::uint32_t>(bits));
        } else {
            Put32(info, static_cast<std::uint32_t>(width));
            Put32(info, static_cast<std::uint32_t>(height));
            Put16(info, 1);
            Put16(info, static_cast<std::uint32_t>(bits));
            Put32(info, compression);
            Put32(info, static_cast<std::uint32_t>(data.size()));
            Put32(info, 2835);
            Put32(info, 2835);
            // A count of 0 does not mean "no palette" at 8 bits or fewer: the format then takes
            // the full 2^bits entries. The "palette missing" case depends on this, since its
            // header promises 256 entries that the file does not hold.
            Put32(info, static_cast<std::uint32_t>(palette.size()));
            Put32(info, 0);
            if (infoSize > 40) {
                // The masks occupy bytes 40 to 55 of the header, in the order red, green, blue,
                // alpha.
                for (std::size_t i = 0; i < 4; ++i) Put32(info, i < masks.size() ? masks[i] : 0);
                // Pads with zeros up to the declared size, 56 to 124 for example. For a 52-byte
                // header it shortens instead, cutting off the fourth mask.
                info.resize(static_cast<std::size_t>(infoSize), 0);
            } else {
                // Here the masks lie outside the declared 40 bytes but still before the palette.
                // They count in info.size(), so the pixel offset below moves along with them.
                for (std::uint32_t m : masks) Put32(info, m);
            }
        }
        // Entries are stored blue, green, red, so 0xFF0000 becomes 00 00 FF. Bits above the low 24
        // are dropped. The fourth, reserved byte exists only outside the 12-byte header format.
        for (std::uint32_t c : palette) {
            info.push_back(static_cast<std::uint8_t>(c));
            info.push_back(static_cast<std::uint8_t>(c >> 8));
            info.push_back(static_cast<std::uint8_t>(c >> 16));
            if (infoSize != 12) info.push_back(0);
        }
        Bytes out;
        if (fileHeader) {
            out = {'B', 'M'};
            Put32(out, static_cast<std::uint32_t>(14 + info.size() + data.size()));
            Put32(out, 0);
            Put32(out, static_cast<std::uint32_t>(14 + info.size()));
        }
        out.insert(out.end(), info.begin(), info.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Evenly spaced greys from black to white. count must be at least 2, because the step divides by
// count - 1. Greys(16) goes up in steps of 17, so index 7 is 119; Greys(256) maps each index to
// itself.
std::vector<std::uint32_t> Greys(int count)
{
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(i * 255 / (count - 1));
        out.push_back(v << 16 | v << 8 | v);
    }
    return out;
}

}  // namespace

TEST_F(BmpFiles, ReadsHandMadeBitmaps)
{
    // samples lists one whole plane after another, red, green, blue, each with its top row first
    // whatever the row order in the file.
    struct Case { const char* name; Bmp bmp; int planes; std::vector<int> samples; const char* format; };
    std::vector<Case> cases;
    {  // 1-bit colour, bottom-up: rows are stored bottom first and padded to 4 bytes
        Bmp b{.width = 3, .height = 2, .bits = 1, .palette = {0x000000, 0xFF0000}};
        // 0x60 is 011 in its top three bits and belongs to the bottom row; 0xA0 is 101 and belongs
        // to the top row. The red plane therefore reads 255 0 255, then 0 255 255, and the other
        // two planes are all 0.
        b.data = {0x60, 0, 0, 0, 0xA0, 0, 0, 0};
        cases.push_back({"1-bit", b, 3, {255, 0, 255, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "BMP (無圧縮)"});
    }
    {  // 4-bit grey palette, top-down
        Bmp b{.width = 3, .height = -1, .bits = 4, .palette = Greys(16)};
        // Two pixels per byte, high half first: indexes 0, 15 and 7 give 0, 255 and 119. The low
        // half of 0x70 is already padding.
        b.data = {0x0F, 0x70, 0, 0};
        cases.push_back({"4-bit grey", b, 1, {0, 255, 119}, "BMP (無圧縮)"});
    }
    {  // 8-bit palette whose colour entry is never used: grey
        Bmp b{.width = 2, .height = 1, .bits = 8, .palette = {0x102030, 0x404040, 0x808080}};
        // The two padding bytes are 0, the index of the coloured entry. They must not count as
        // used pixels, or the image would come out with 3 planes instead of 1.
        b.data = {1, 2, 0, 0};
        cases.push_back({"8-bit used entries grey", b, 1, {64, 128}, "BMP (無圧縮)"});
    }
    {  // an index past the palette is black
        Bmp b{.width = 2, .height = 1, .bits = 8, .palette = {0x0000FF}};
        b.data = {0, 9, 0, 0};
        cases.push_back({"8-bit index past palette", b, 3, {0, 0, 0, 0, 255, 0}, "BMP (無圧縮)"});
    }
    {  // 24-bit BGR, bottom-up, odd width padded
        Bmp b{.width = 1, .height = 2, .bits = 24};
        // The first stored triple, 1 2 3, is the bottom pixel with red 3, green 2, blue 1. The top
        // pixel is 6, 5, 4, which gives the planes 6 3, 5 2 and 4 1.
        b.data = {1, 2, 3, 0, 4, 5, 6, 0};
        cases.push_back({"24-bit", b, 3, {6, 3, 5, 2, 4, 1}, "BMP (無圧縮)"});
    }
    {  // 16-bit 5-5-5 without masks
        Bmp b{.width = 3, .height = 1, .bits = 16};
        // The pixels are 0x7C00, 0x03E0 and 0x0010: full red, full green and blue 16 of 31.
        // Five-bit values are scaled to the full byte range and rounded, so 16 * 255 / 31 = 131.6
        // becomes 132.
        b.data = {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0, 0};
        cases.push_back({"16-bit 555", b, 3, {255, 0, 0, 0, 255, 0, 0, 0, 132}, "BMP (無圧縮)"});
    }
    {  // 16-bit 5-6-5 masks after a 40-byte header
        Bmp b{.width = 2, .height = 1, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
        // 0xF81F is full red and blue. 0x0841 holds red 1 of 31, green 2 of 63 and blue 1 of 31,
        // each of which scales to 8, so green has to be scaled by its own six-bit range.
        b.data = {0x1F, 0xF8, 0x41, 0x08};
        cases.push_back({"16-bit 565", b, 3, {255, 8, 0, 8, 255, 8}, "BMP (無圧縮)"});
    }
    {  // 32-bit without masks: B G R x
        Bmp b{.width = 1, .height = 1, .bits = 32};
        b.data = {10, 20, 30, 99};
        cases.push_back({"32-bit", b, 3, {30, 20, 10}, "BMP (無圧縮)"});
    }
    {  // 32-bit with masks inside a 124-byte header (red in the low byte)
        Bmp b{.infoSize = 124, .width = 1, .height = 1, .bits = 32, .compression = 3,
              .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
        // The same bytes as the case above, but the masks put red first, so the result is 10, 20,
        // 30. The fourth byte, covered by the alpha mask, adds no plane.
        b.data = {10, 20, 30, 99};
        cases.push_back({"32-bit V5 masks", b, 3, {10, 20, 30}, "BMP (無圧縮)"});
    }
    {  // RLE8: a run, end of line; a literal, end of line; a delta, a run, end of bitmap
        Bmp b{.width = 4, .height = 3, .bits = 8, .compression = 1, .palette = {0x000000, 0xFFFFFF, 0x808080}};
        // Rows fill from the bottom. 4,1 makes four white pixels; 0,3 copies indexes 2 1 2 plus
        // one pad byte to keep pairs aligned, leaving the fourth pixel black; 0,2,2,0 skips two
        // columns in the top row, and 2,1 fills the rest of it.
        b.data = {4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 2, 0, 2, 1, 0, 1};
        cases.push_back({"RLE8", b, 1, {0, 0, 255, 255, 128, 255, 128, 0, 255, 255, 255, 255}, "BMP (RLE)"});
    }
    {  // RLE4: a run alternating two indexes, runs past the row end are cut
        Bmp b{.width = 4, .height = 1, .bits = 4, .compression = 2, .palette = {0x000000, 0xFF0000, 0x00FF00}};
        // A run of 6 over 0x12 alternates indexes 1 and 2. Only four pixels fit in the row, so it
        // yields red, green, red, green and the last two are dropped rather than wrapped.
        b.data = {6, 0x12, 0, 1};
        cases.push_back({"RLE4", b, 3, {255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0}, "BMP (RLE)"});
    }
    {  // old core header with 3-byte palette entries
        Bmp b{.infoSize = 12, .width = 2, .height = 1, .bits = 8, .palette = {0x0000FF, 0x00FF00}};
        b.data = {1, 0, 0, 0};
        cases.push_back({"core header", b, 3, {0, 0, 255, 0, 0, 255}, "BMP (無圧縮)"});
    }
    {  // a packed bitmap without the file header
        Bmp b{.width = 2, .height = 1, .bits = 8, .palette = Greys(256), .fileHeader = false};
        b.data = {7, 200, 0, 0};
        cases.push_back({"packed DIB", b, 1, {7, 200}, "BMP (無圧縮)"});
    }
    for (const auto& c : cases) {
        const std::string path = WriteBytes("a.bmp", c.bmp.Build());
        CImage image;
        ASSERT_EQ(CBmp::Read(&image, path.c_str(), nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(image.GetBitsPixel(), 8) << c.name;
        EXPECT_EQ(image.GetPlanes(), c.planes) << c.name;
        EXPECT_EQ(ByteSamples(image), c.samples) << c.name;
        EXPECT_EQ(image.GetOrgFileFormat(), CString(c.format)) << c.name;
        // The file's own depth is remembered even though the image itself is always 8-bit here.
        EXPECT_EQ(image.GetOrgBitsPixel(), c.bmp.bits) << c.name;
        EXPECT_EQ(image.GetLevelMin(0), 0.0) << c.name;
        EXPECT_EQ(image.GetLevelMax(0), 255.0) << c.name;
        EXPECT_EQ(image.GetOwnLevel(), 1) << c.name;
    }
}

TEST_F(BmpFiles, RefusesDamagedFilesWithACode)
{
    // Starts from a good 2x2 file of 78 bytes (14 + 40 + 16 palette + 8 pixels) and applies one
    // change, so that each case fails for the reason in its name.
    auto make = [](auto change) {
        Bmp b{.width = 2, .height = 2, .bits = 8, .palette = Greys(4)};
        b.data = Bytes(8, 1);
        change(b);
        return b.Build();
    };
    Bytes cutInfo = make([](Bmp&) {});
    // Leaves 16 of the 40 info header bytes after the 14-byte file header.
    cutInfo.resize(30);
    Bytes farOffset = make([](Bmp&) {});
    // Bytes 10 to 13 hold the pixel offset. It changes from 70 to 65535, far beyond the 78-byte
    // file.
    farOffset[10] = 0xFF;
    farOffset[11] = 0xFF;
    Bytes hugeInfo = make([](Bmp&) {});
    // Byte 14 is the low byte of the info header size, which becomes 200, not one of the supported
    // sizes.
    hugeInfo[14] = 200;
    struct Case { const char* name; Bytes bytes; int code; };
    // Code 5 marks files that contradict themselves or end early, 11 layouts that are not
    // supported. "RLE lying size" claims 3.6 billion pixels in two bytes of data and must give 5,
    // not the out-of-memory code. INT32_MIN has no positive counterpart in 32 bits, so simply
    // negating the height would overflow. Cases that clear data as well as the palette do so to
    // keep pixel bytes from being taken for the missing entries.
    const Case cases[] = {
        {"empty", {}, 5},
        {"info header cut", cutInfo, 5},
        {"info header size unknown", hugeInfo, 5},
        {"not a bitmap", Bytes(64, 'x'), 11},
        {"zero width", make([](Bmp& b) { b.width = 0; }), 5},
        {"too wide", make([](Bmp& b) { b.width = 70000; }), 11},
        {"tallest negative height", make([](Bmp& b) { b.height = INT32_MIN; }), 11},
        {"rows short", make([](Bmp& b) { b.data.resize(7); }), 5},
        {"pixels past the end", farOffset, 5},
        {"palette missing", make([](Bmp& b) { b.palette.clear(); b.data.clear(); }), 5},
        {"odd depth", make([](Bmp& b) { b.bits = 7; }), 11},
        {"JPEG inside", make([](Bmp& b) { b.compression = 4; }), 11},
        {"RLE8 with 4 bits", make([](Bmp& b) { b.compression = 1; b.bits = 4; }), 5},
        {"RLE lying size", make([](Bmp& b) { b.compression = 1; b.width = b.height = 60000; b.data = {0, 1}; }), 5},
        {"RLE literal past the data", make([](Bmp& b) { b.compression = 1; b.data = {0, 9, 1, 1}; }), 5},
        {"RLE without end", make([](Bmp& b) { b.compression = 1; b.data = {2, 1, 0, 0}; }), 5},
        {"RLE top-down", make([](Bmp& b) { b.compression = 1; b.height = -2; b.data = {0, 1}; }), 5},
        {"bitfields masks missing", make([](Bmp& b) { b.bits = 16; b.compression = 3; b.palette.clear(); b.data.clear(); }), 5},
    };
    for (const auto& c : cases) {
        const std::string path = WriteBytes("bad.bmp", c.bytes);
        CImage image;
        EXPECT_EQ(CBmp::Read(&image, path.c_str(), nullptr, nullptr), c.code) << c.name;
        // A failed read must leave nothing half filled in the image.
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
    CImage image;
    EXPECT_EQ(CBmp::Read(&image, PathOf("missing.bmp").c_str(), nullptr, nullptr), 3);
    // A pipe nobody writes to must not make the reader wait.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    EXPECT_EQ(CBmp::Read(&image, PathOf("pipe").c_str(), nullptr, nullptr), 3);
}

// cut stops one byte short of the full length, so every file tried is incomplete, down to the
// empty one. Only a nonzero code is demanded, because which code applies depends on where the cut
// falls. Even losing the last byte must fail: in one file it ends the end-of-bitmap marker, in the
// other it is row padding.
TEST_F(BmpFiles, SurvivesEveryTruncationOfGoodFiles)
{
    Bmp rle{.width = 4, .height = 3, .bits = 8, .compression = 1, .palette = {0x000000, 0xFFFFFF, 0x808080}};
    rle.data = {4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 2, 0, 2, 1, 0, 1};
    Bmp plain{.width = 3, .height = 2, .bits = 4, .palette = Greys(16)};
    plain.data = Bytes(8, 0x12);
    for (const Bmp& b : {rle, plain}) {
        const Bytes whole = b.Build();
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const std::string path = WriteBytes("cut.bmp", Bytes(whole.begin(), whole.begin() + cut));
            CImage image;
            EXPECT_NE(CBmp::Read(&image, path.c_str(), nullptr, nullptr), 0) << cut;
        }
    }
}

TEST_F(BmpFiles, ReadsTheBadInputCorpus)
{
    ExpectCorpusCodes(BMPIO_CORPUS_DIR, CBmp::Read);
}

TEST_F(BmpFiles, WritesThroughTheDisplayLevels)
{
    // A float image: values below the minimum, between, above the maximum and NaN.
    CImage grey(-32, 3, 2, 1, 1.0, 0.0, 0);
    const float values[] = {-5.0f, 0.0f, 50.0f, 100.0f, 200.0f, NAN};
    std::memcpy(grey.GetImageAdr(0, 0, 0), values, sizeof values);
    grey.SetLevel(0, 0.0, 100.0);
    // The levels 0 to 100 stretch to 0 to 255: 50 gives 127.5, rounded up to 128. -5 and 200 are
    // clamped to the ends, and NaN becomes 0.
    const std::vector<int> mapped = {0, 0, 128, 255, 255, 0};

    struct Case { int bits; int fileBits; int planes; };
    // A bits value other than 8 is written as 24. The one-plane image then reads back as three
    // equal planes, since a 24-bit file is not reduced to grey; the 8-bit file has a grey palette
    // and comes back as one plane.
    const Case cases[] = {{24, 24, 3}, {8, 8, 1}, {16, 24, 3}, {-32, 24, 3}};
    for (const auto& c : cases) {
        const std::string path = PathOf("w.bmp");
        ASSERT_EQ(CBmp::Write(&grey, path.c_str(), c.bits, nullptr, nullptr), 0) << c.bits;
        const Bytes file = ReadBytes(path);
        ASSERT_GE(file.size(), 30u);
        // Byte 28 is the low byte of the bit count: 14 bytes of file header plus 14 for header
        // size, width, height and plane count.
        EXPECT_EQ(file[28], c.fileBits) << c.bits;
        CImage back;
        ASSERT_EQ(CBmp::Read(&back, path.c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(back.GetPlanes(), c.planes);
        std::vector<int> expected;
        for (int p = 0; p < c.planes; ++p) expected.insert(expected.end(), mapped.begin(), mapped.end());
        EXPECT_EQ(ByteSamples(back), expected) << c.bits;
    }
}

// Whole rows of values at and around every rounding point, infinities and NaN, stored as floats or as
// integers, scaled or not: each byte is the display-level mapping of its physical value.
TEST_F(BmpFiles, WideRowsMapEveryValueAsTheLevelFormula)
{
    // Not a multiple of 4, so each 8-bit row in the file needs three bytes of padding.
    constexpr int kWidth = 1021;
    // The reference mapping, kept deliberately plain. The test !(t > 0.0) also catches NaN, which
    // t <= 0.0 would let through to the integer cast. Infinities are settled by the two range
    // checks, and adding 0.5 before truncation rounds halves up: 0.5 gives 1.
    auto expected = [](double v, double lo, double hi) {
        const double t = (v - lo) / (hi - lo) * 255.0;
        if (!(t > 0.0)) return 0;
        if (t >= 255.0) return 255;
        return static_cast<int>(t + 0.5);
    };
    struct Case { int bits; double bscale, bzero, lo, hi; };
    const Case cases[] = {{-32, 1.0, 0.0, 0.0, 510.0}, {-32, 2.0, -3.0, -7.25, 1000.5}, {16, 1.0, 32768.0, 0.0, 510.0},
                          {16, 0.5, 0.0, 3.0, 400.0}};
    for (const Case& c : cases) {
        CImage image(c.bits, kWidth, 2, 1, c.bscale, c.bzero, 1);
        for (int x = 0; x < kWidth; ++x) {
            // odd stored values land halfway between two bytes for the levels 0..510
            const double v = x < kWidth - 8 ? x - 4 : (x % 2 ? 1e30 : -1e30);
            if (c.bits == -32) {
                static_cast<float*>(image.GetImageAdr(0, 0, 0))[x] = static_cast<float>(v);
                // The second row sits just under half a unit above the first, giving values near
                // the rounding points as well as on them.
                static_cast<float*>(image.GetImageAdr(0, 1, 0))[x] = static_cast<float>(v) + 0.49f;
            } else {
                // The last eight columns hold plus or minus 1e30. Converting a floating value
                // outside the integer's range is undefined, so it is clamped first and those
                // columns become the int16 limits.
                const auto s = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
                static_cast<std::int16_t*>(image.GetImageAdr(0, 0, 0))[x] = s;
                static_cast<std::int16_t*>(image.GetImageAdr(0, 1, 0))[x] = static_cast<std::int16_t>(s / 3);
            }
        }
        if (c.bits == -32) {
            auto* row = static_cast<float*>(image.GetImageAdr(0, 0, 0));
            // Set after the loop, which would otherwise overwrite them, and only for floats
            // because integers cannot hold these values.
            row[7] = NAN;
            row[8] = INFINITY;
            row[9] = -INFINITY;
        }
        image.SetLevel(0, c.lo, c.hi);
        const std::string path = PathOf("wide.bmp");
        ASSERT_EQ(CBmp::Write(&image, path.c_str(), 8, nullptr, nullptr), 0);
        CImage back;
        ASSERT_EQ(CBmp::Read(&back, path.c_str(), nullptr, nullptr), 0);
        int wrong = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int got = static_cast<const BYTE*>(back.GetImageAdr(x, y, 0))[0];
                // The expected byte is computed from GetPixel on the source image, so the same
                // check serves float and integer storage. ++wrong is reached only on a mismatch;
                // every mismatch is counted but only the first five are printed.
                if (got != expected(image.GetPixel(x, y, 0), c.lo, c.hi) && ++wrong <= 5)
                    ADD_FAILURE() << "bits " << c.bits << " at " << x << "," << y << ": " << got;
            }
        EXPECT_EQ(wrong, 0) << "bits " << c.bits;
    }
}

TEST_F(BmpFiles, EightBitColourUsesTheFixedPalette)
{
    CImage colour(8, 4, 1, 3, 1.0, 0.0, 0);
    const std::uint8_t planes[3][4] = {{255, 0, 0, 100}, {0, 255, 0, 150}, {0, 0, 255, 200}};
    for (int p = 0; p < 3; ++p) std::memcpy(colour.GetImageAdr(0, 0, p), planes[p], 4);
    // Levels 0 to 255 leave byte values unchanged, so the palette index depends on the sample
    // values alone.
    for (int p = 0; p < 3; ++p) colour.SetLevel(p, 0.0, 255.0);
    const std::string path = PathOf("c.bmp");
    ASSERT_EQ(CBmp::Write(&colour, path.c_str(), 8, nullptr, nullptr), 0);
    const Bytes file = ReadBytes(path);
    // File header, info header and 256 palette entries of 4 bytes: the pixels start at 1078.
    const std::size_t pixels = 14 + 40 + 1024;
    ASSERT_GE(file.size(), pixels + 4);
    // index = (r >> 5) + 8 (g >> 5) + 64 (b >> 6)
    EXPECT_EQ(Bytes(file.begin() + pixels, file.begin() + pixels + 4), (Bytes{7, 56, 192, 3 + 32 + 192}));
    CImage back;
    ASSERT_EQ(CBmp::Read(&back, path.c_str(), nullptr, nullptr), 0);
    // The fourth pixel, 100 150 200, has index 3 + 32 + 192 = 227. Its palette entry is 3 * 255 /
    // 7 = 109, 4 * 255 / 7 = 145 (145.7 cut down, not rounded) and 3 * 255 / 3 = 255. Only the
    // pure colours survive the round trip unchanged.
    EXPECT_EQ(ByteSamples(back), (std::vector<int>{255, 0, 0, 109, 0, 255, 0, 145, 0, 0, 255, 255}));
}

TEST_F(BmpFiles, WriterRefusesWhatItCannotWrite)
{
    CImage empty;
    EXPECT_EQ(CBmp::Write(&empty, PathOf("e.bmp").c_str(), 24, nullptr, nullptr), 11);
    CImage image(8, 2, 2, 1, 1.0, 0.0, 0);
    EXPECT_EQ(CBmp::Write(&image, PathOf("no/such/dir/a.bmp").c_str(), 24, nullptr, nullptr), 2);
    EXPECT_EQ(CBmp::Write(&image, PathOf("a.bmp").c_str(), 24, nullptr, nullptr), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    // Neither refused write may leave a file behind, and the successful one must not leave a
    // temporary file next to its result.
    EXPECT_EQ(names, std::vector<std::string>{"a.bmp"});
}

// Plain 24-bit and 8-bit palette rows are read in blocks exactly as from the whole file: bottom-up and
// top-down, padded rows, grey and colour palettes, short palettes with indexes past their end, the old
// core header, images larger than a block piece. Other codings go through the whole file. Writing in
// blocks makes the same file, for 8 and 24 bits, one plane and three.
TEST_F(BmpFiles, BlockPathReadsAndWritesAsTheWholeFile)
{
    // Repeatable noise for whole rows, each rounded up to a multiple of 4 bytes: 5 pixels of 24
    // bits take 15 bytes, stored as 16. The padding is filled with noise too, so a reader that
    // lets it into the image is noticed.
    auto pixels = [](int width, int height, int bits) {
        const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        Bytes data(stride * static_cast<std::size_t>(height < 0 ? -height : height));
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        return data;
    };
    std::vector<std::uint32_t> colours;
    // The products for the highest indexes exceed 24 bits; Build keeps just the low three bytes of
    // each.
    for (int i = 0; i < 256; ++i) colours.push_back(static_cast<std::uint32_t>(i * 0x010305u));
    // indexes 0 and 1 are grey entries of a colour palette, index 3 a colour
    colours[1] = 0x808080;
    Bytes greyOnly = pixels(1500, 900, 8);
    for (std::size_t i = 0; i < greyOnly.size(); ++i) greyOnly[i] = static_cast<std::uint8_t>(greyOnly[i] & 1);
    Bytes colourLate = greyOnly;
    // At 1500 bytes per row this lands in stored row 898 of 900. Nearly all of the file looks
    // grey, so the plane count cannot be settled before the last rows have been examined.
    colourLate[colourLate.size() - 2000] = 3;
    // inBlocks says whether the block path is expected to take the file. It is false for other
    // depths and codings, and for the 24-bit file that holds two rows of the three it declares.
    struct Case { const char* name; Bmp bmp; bool inBlocks; };
    const Case cases[] = {
        {"24-bit bottom-up", {.width = 5, .height = 3, .bits = 24, .data = pixels(5, 3, 24)}, true},
        {"24-bit top-down", {.width = 6, .height = -4, .bits = 24, .data = pixels(6, 4, 24)}, true},
        {"24-bit core header", {.infoSize = 12, .width = 3, .height = 2, .bits = 24, .data = pixels(3, 2, 24)}, true},
        {"24-bit large", {.width = 701, .height = 600, .bits = 24, .data = pixels(701, 600, 24)}, true},
        {"8-bit grey", {.width = 7, .height = 3, .bits = 8, .palette = Greys(256), .data = pixels(7, 3, 8)}, true},
        {"8-bit colour", {.width = 9, .height = -2, .bits = 8, .palette = colours, .data = pixels(9, 2, 8)}, true},
        {"8-bit short palette", {.width = 4, .height = 2, .bits = 8, .palette = Greys(5), .data = pixels(4, 2, 8)}, true},
        {"8-bit large colour", {.width = 1500, .height = 900, .bits = 8, .palette = colours, .data = pixels(1500, 900, 8)}, true},
        {"8-bit colour palette, grey entries used", {.width = 1500, .height = 900, .bits = 8, .palette = colours, .data = greyOnly}, true},
        {"8-bit colour palette, one colour pixel late", {.width = 1500, .height = 900, .bits = 8, .palette = colours, .data = colourLate}, true},
        {"32-bit", {.width = 3, .height = 2, .bits = 32, .data = pixels(3, 2, 32)}, false},
        {"4-bit", {.width = 3, .height = 2, .bits = 4, .palette = Greys(16), .data = pixels(3, 2, 4)}, false},
        {"RLE8", {.width = 4, .height = 1, .bits = 8, .compression = 1, .palette = Greys(3), .data = {4, 1, 0, 1}}, false},
        {"24-bit short", {.width = 5, .height = 3, .bits = 24, .data = pixels(5, 2, 24)}, false},
    };
    for (const auto& c : cases)
        ExpectSameReadEitherWay(CBmp::Read, WriteBytes(std::string(c.name) + ".bmp", c.bmp.Build()), c.inBlocks, c.name);

    for (int planes : {1, 3}) {
        // With 333 pixels, rows need padding at both depths: 3 bytes at 8 bits and 1 byte at 24
        // bits.
        CImage image(-32, 333, 517, planes, 1.0, 0.0, 0);
        auto* v = static_cast<float*>(image.GetImageAdr(0, 0, 0));
        // One pointer runs from plane 0 through all the planes, which relies on rows and planes
        // lying back to back in memory. The values span -100.5 to 1098.5, beyond both ends of the
        // levels set below, so clamping is exercised too.
        for (std::size_t i = 0; i < std::size_t(333) * 517 * planes; ++i)
            v[i] = static_cast<float>((i * 2654435761u >> 12) % 1200) - 100.5f;
        v[5] = NAN;
        // Each plane gets its own range, so using one plane's levels for another would change the
        // output.
        for (int p = 0; p < planes; ++p) image.SetLevel(p, 10.0 * p, 900.0 + p);
        for (int bits : {8, 24}) {
            // Fixes the image and depth so that the check can run the same write to either path.
            auto write = [&](const std::string& path) { return CBmp::Write(&image, path.c_str(), bits, nullptr, nullptr); };
            ExpectSameWriteEitherWay(write, PathOf("fast.bmp"), PathOf("own.bmp"), true,
                                     std::to_string(planes) + " planes, " + std::to_string(bits) + " bits");
        }
    }
}
