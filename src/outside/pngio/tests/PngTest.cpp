/*
 * Runs CPng on files it wrote itself, on files written straight through libpng in layouts
 * CPng::Write does not produce, and on damaged ones built or cut byte by byte. WritePng turns a
 * Spec into a file, while PngHead and Chunk build headers that may claim more than the file holds.
 * Good files are judged by their stored samples, plane after plane, bad ones by the code: 3 not
 * opened, 5 short, 9 decoder error, 11 refused. The files go into the fixture's own directory,
 * which one test lists afterwards to find leftovers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Png.h"
#include "ImageFileChecks.h"
#include "ImageFixtures.h"
#include "PeakMemory.h"

// The fixtures name only the fields they set; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

class PngFiles : public ImageFileTest {
protected:
    PngFiles() : ImageFileTest("png-") {}
};

// A PNG written with libpng itself from rows in the file's own packing (16-bit samples big-endian).
struct Spec {
    // The defaults describe a 1 x 1 grey 8-bit file, so a case states only what differs.
    std::uint32_t width = 1, height = 1;
    int depth = 8;
    int colorType = PNG_COLOR_TYPE_GRAY;
    int interlace = PNG_INTERLACE_NONE;
    std::vector<png_color> palette;
    Bytes transparency;
    bool ancillary = false;  // text, compressed text, a suggested palette, gamma, resolution and time
    // Must hold height times the packed row size; WritePng reads that much without checking. Two
    // 4-bit pixels 1 and 15 are the single byte 0x1F.
    Bytes rows;
};

// Takes a plain pointer and keeps no object with a destructor in this frame, because a libpng
// error jumps back into it.
bool WritePng(const char* path, const Spec* s)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null, so the test stops before png_jmpbuf would use it. The three
    // pointers are not changed after setjmp and are still valid for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, s->width, s->height, s->depth, s->colorType, s->interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s->palette.empty()) png_set_PLTE(png, info, s->palette.data(), static_cast<int>(s->palette.size()));
    if (!s->transparency.empty())
        png_set_tRNS(png, info, s->transparency.data(), static_cast<int>(s->transparency.size()), nullptr);
    png_text texts[2] = {};
    png_sPLT_entry entries[2] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    png_sPLT_t suggested = {};
    png_time stamp = {2026, 12, 14, 21, 0, 0};
    // These are chunks the reader is told to skip; the case that sets this expects its pixels to
    // come through unchanged.
    if (s->ancillary) {
        texts[0] = {.compression = PNG_TEXT_COMPRESSION_NONE, .key = const_cast<char*>("Comment"),
                    .text = const_cast<char*>("plain")};
        texts[1] = {.compression = PNG_TEXT_COMPRESSION_zTXt, .key = const_cast<char*>("Description"),
                    .text = const_cast<char*>("squeezed squeezed squeezed")};
        png_set_text(png, info, texts, 2);
        suggested = {.name = const_cast<char*>("few"), .depth = 8, .entries = entries, .nentries = 2};
        png_set_sPLT(png, info, &suggested, 1);
        png_set_gAMA(png, info, 0.45455);
        png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
        png_set_tIME(png, info, &stamp);
    }
    png_write_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Gives 7 passes for Adam7 and 1 otherwise, so one loop serves both; each pass is handed all
    // the rows.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < s->height; ++y) png_write_row(png, s->rows.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail to reach the disk only now, so the result of fclose decides whether
    // the file is good.
    return std::fclose(f) == 0;
}

Bytes BigEndian16(const std::vector<std::uint16_t>& values)
{
    Bytes out;
    for (std::uint16_t v : values) {
        // High byte first, as PNG stores it: 300 becomes 0x01, 0x2C.
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones or all zeros, so the polynomial is applied only when the bit
        // shifted out is 1. With the all-ones start and the final inversion this is the CRC-32
        // that PNG chunks carry.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(Bytes* out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk as it lies in a file; length is what its header claims, the data what follows it.
Bytes Chunk(const char* type, const Bytes& data, std::uint32_t length)
{
    Bytes out;
    PutBig32(&out, length);
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers type and data but not the length, as in a real chunk, so it fits the
    // bytes present even when the length is false.
    PutBig32(&out, Crc32(body.data(), body.size()));
    return out;
}

// The signature and the header chunk of a grey 8-bit image.
Bytes PngHead(std::uint32_t width, std::uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBig32(&ihdr, width);
    PutBig32(&ihdr, height);
    // Depth 8, then grey, and the standard compression, filter and no interlace. With width and
    // height that makes the 13 bytes the header chunk announces; its checksum is right, so only
    // the sides can be at fault.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    const Bytes chunk = Chunk("IHDR", ihdr, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

}  // namespace

TEST_F(PngFiles, RoundTripsEightAndSixteenBitsExactly)
{
    const int width = 9, height = 7;  // larger than an Adam7 block, so every pass holds pixels
    for (const int bits : {8, 16}) {
        for (const int planes : {1, 3}) {
            const int n = width * height * planes;
            Bytes stored;
            if (bits == 8) {
                // The cast wraps on purpose: i = 5 gives 55 + 255 = 310, stored as 54. Together
                // with 255 at i = 0 this spreads the values over the byte range.
                for (int i = 0; i < n; ++i) stored.push_back(static_cast<std::uint8_t>(i * 11 + (i % 5 == 0 ? 255 : 0)));
            } else {
                std::vector<std::uint16_t> v;
                // Both bytes of a sample vary, so swapped bytes would show. The product wraps from
                // i = 64 on, where 65984 becomes 448, and i = 3 holds the largest value.
                for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint16_t>(i == 3 ? 65535 : i * 1031));
                stored = AsBytes(v);
            }
            for (const int interlace : {0, 1}) {
                const std::string what = std::to_string(bits) + "/" + std::to_string(planes) + "/" + std::to_string(interlace);
                CImage source = MakeImage(bits, width, height, planes, stored);
                const std::string path = PathOf("r.png");
                // The depth equals that of the image, so the samples should be copied as they
                // stand and the comparison below can be exact.
                ASSERT_EQ(CPng::Write(&source, path.c_str(), 6, interlace, bits, nullptr, nullptr), 0) << what;
                CImage back;
                ASSERT_EQ(CPng::Read(&back, path.c_str(), nullptr, nullptr), 0) << what;
                EXPECT_EQ(back.GetBitsPixel(), bits) << what;
                EXPECT_EQ(back.GetSigned(), 0) << what;
                EXPECT_EQ(back.GetPlanes(), planes) << what;
                EXPECT_EQ(Stored(back), stored) << what;
                EXPECT_EQ(back.GetOrgFileFormat(), CString(interlace ? "PNG (インターレース)" : "PNG")) << what;
                EXPECT_EQ(CPng::GetInterlaceMode(back.GetOrgFileFormat()), interlace) << what;
                EXPECT_EQ(back.GetOrgBitsPixel(), bits) << what;
                EXPECT_EQ(back.GetOwnLevel(), bits == 8 ? 1 : 0) << what;
            }
        }
    }
}

TEST_F(PngFiles, OtherImagesGoThroughTheDisplayLevels)
{
    CImage grey(-32, 6, 1, 1, 1.0, 0.0, 0);
    // Below the range, on its low end, in the middle, on its high end, above it, and NaN. With
    // levels 0..100 the middle gives 127.5, stored as 128, in 8 bits and 32767.5, stored as 32768,
    // in 16.
    const float values[] = {-5.0f, 0.0f, 50.0f, 100.0f, 200.0f, NAN};
    std::memcpy(grey.GetImageAdr(0, 0, 0), values, sizeof values);
    grey.SetLevel(0, 0.0, 100.0);
    CImage bytes = MakeImage(8, 2, 1, 1, {0, 255});
    // Writing these bytes at depth 16 goes through the levels, so the range must be set for 255 to
    // become 65535.
    bytes.SetLevel(0, 0.0, 255.0);
    CImage folded(16, 3, 1, 1, 1.0, 32768.0, 1);  // the FITS unsigned convention is taken exactly
    // Expected in the file as 0, 32768 and 65535, each value raised by 32768. No levels are set
    // here, because this path does not use them.
    const std::int16_t foldedStored[] = {-32768, 0, 32767};
    std::memcpy(folded.GetImageAdr(0, 0, 0), foldedStored, sizeof foldedStored);

    struct Case { const char* name; CImage* image; int depth, level; int bits; Bytes stored; };
    const Case cases[] = {
        {"float to 8", &grey, 8, 6, 8, {0, 0, 128, 255, 255, 0}},
        {"float to 16", &grey, 16, 6, 16, AsBytes(std::vector<std::uint16_t>{0, 0, 32768, 65535, 65535, 0})},
        {"float at a depth PNG lacks", &grey, -32, 6, 8, {0, 0, 128, 255, 255, 0}},
        {"bytes widened", &bytes, 16, 6, 16, AsBytes(std::vector<std::uint16_t>{0, 65535})},
        {"level below range", &bytes, 8, -1, 8, {0, 255}},
        {"level above range", &bytes, 8, 99, 8, {0, 255}},
        {"unsigned convention", &folded, 16, 6, 16, AsBytes(std::vector<std::uint16_t>{0, 32768, 65535})},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf("l.png");
        ASSERT_EQ(CPng::Write(c.image, path.c_str(), c.level, 0, c.depth, nullptr, nullptr), 0) << c.name;
        CImage back;
        ASSERT_EQ(CPng::Read(&back, path.c_str(), nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(back.GetBitsPixel(), c.bits) << c.name;
        EXPECT_EQ(Stored(back), c.stored) << c.name;
    }
}

TEST_F(PngFiles, ReadsLayoutsOtherProgramsWrite)
{
    // The coloured entries force three planes; the 256 greys below must collapse to one.
    const std::vector<png_color> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {1, 2, 3}};
    std::vector<png_color> greys;
    for (int i = 0; i < 256; ++i) greys.push_back({static_cast<png_byte>(i), static_cast<png_byte>(i), static_cast<png_byte>(i)});
    struct Case { const char* name; Spec spec; int bits, planes; Bytes stored; };
    // Expected bytes run plane by plane. For the 2-bit palette case 0x1B holds the indices 0, 1,
    // 2, 3, so red is 0, 255, 0, 1, green 0, 0, 255, 2 and blue 0, 0, 0, 3. Transparent pixels
    // keep their colour: the RGBA pixel with alpha 0 still gives 1, 2, 3.
    const Case cases[] = {
        {"1-bit grey", {.width = 3, .depth = 1, .rows = {0xA0}}, 8, 1, {255, 0, 255}},
        {"4-bit grey", {.width = 2, .depth = 4, .rows = {0x1F}}, 8, 1, {17, 255}},
        {"2-bit colour palette",
         {.width = 4, .depth = 2, .colorType = PNG_COLOR_TYPE_PALETTE, .palette = colours, .rows = {0x1B}},
         8, 3, {0, 255, 0, 1, 0, 0, 255, 2, 0, 0, 0, 3}},
        {"grey palette", {.width = 2, .colorType = PNG_COLOR_TYPE_PALETTE, .palette = greys, .rows = {9, 200}},
         8, 1, {9, 200}},
        {"palette with transparency",
         {.width = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .palette = colours, .transparency = {0, 0}, .rows = {1}},
         8, 3, {255, 0, 0}},
        {"grey and alpha 16-bit",
         {.width = 2, .depth = 16, .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = BigEndian16({300, 7, 65535, 0})},
         16, 1, AsBytes(std::vector<std::uint16_t>{300, 65535})},
        {"RGBA", {.width = 2, .colorType = PNG_COLOR_TYPE_RGBA, .rows = {1, 2, 3, 0, 4, 5, 6, 255}}, 8, 3,
         {1, 4, 2, 5, 3, 6}},
        {"with text, a suggested palette, gamma, resolution and time",
         {.width = 2, .ancillary = true, .rows = {5, 250}}, 8, 1, {5, 250}},
        {"RGB 16-bit interlaced",
         {.width = 2, .depth = 16, .colorType = PNG_COLOR_TYPE_RGB, .interlace = PNG_INTERLACE_ADAM7,
          .rows = BigEndian16({1, 2, 3, 4, 5, 60000})},
         16, 3, AsBytes(std::vector<std::uint16_t>{1, 4, 2, 5, 3, 60000})},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf("h.png");
        ASSERT_TRUE(WritePng(path.c_str(), &c.spec)) << c.name;
        CImage image;
        ASSERT_EQ(CPng::Read(&image, path.c_str(), nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(image.GetBitsPixel(), c.bits) << c.name;
        EXPECT_EQ(image.GetPlanes(), c.planes) << c.name;
        EXPECT_EQ(Stored(image), c.stored) << c.name;
    }
}

TEST_F(PngFiles, RefusesDamagedFilesWithACode)
{
    CImage image;
    EXPECT_EQ(CPng::Read(&image, PathOf("missing.png").c_str(), nullptr, nullptr), 3);
    EXPECT_EQ(CPng::Read(&image, m_dir.string().c_str(), nullptr, nullptr), 3);
    // A pipe nobody writes to must not make the reader wait.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    EXPECT_EQ(CPng::Read(&image, PathOf("pipe").c_str(), nullptr, nullptr), 3);
    // An empty file and one with a wrong signature both count as damaged, before libpng is
    // involved.
    EXPECT_EQ(CPng::Read(&image, WriteBytes("e.png", {}).c_str(), nullptr, nullptr), 5);
    EXPECT_EQ(CPng::Read(&image, WriteBytes("x.png", Bytes(100, 'x')).c_str(), nullptr, nullptr), 5);

    Bytes stored;
    for (int i = 0; i < 10 * 6 * 3; ++i) stored.push_back(static_cast<std::uint8_t>(i * 29));
    for (const int interlace : {0, 1}) {
        CImage source = MakeImage(8, 10, 6, 3, stored);
        const std::string path = PathOf("g.png");
        ASSERT_EQ(CPng::Write(&source, path.c_str(), 0, interlace, 8, nullptr, nullptr), 0);
        const Bytes whole = ReadBytes(path);
        // Tries every length from 0 to one byte short of the whole, so the end of the file falls
        // once on each byte of the signature, the chunk headers, the data and the checksums.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const std::string part = WriteBytes("cut.png", Bytes(whole.begin(), whole.begin() + cut));
            CImage cutImage;
            const int code = CPng::Read(&cutImage, part.c_str(), nullptr, nullptr);
            // Only the closing chunk may be missing from a file that still reads.
            if (code) {
                // A failed read must not leave a half-decoded image behind.
                EXPECT_TRUE(cutImage.IsEmpty()) << cut;
            } else {
                EXPECT_EQ(Stored(cutImage), stored) << cut;
            }
            // The closing chunk takes 12 bytes: length, type and checksum without data. A cut that
            // reaches further back has to fail; one inside those 12 may go either way.
            if (cut + 12 < whole.size()) {
                EXPECT_NE(code, 0) << cut;
            }
        }
        // A flipped bit inside the image data fails the checksum: a decoder error, not a crash.
        Bytes flipped = whole;
        // Counted from the end there are 12 bytes of closing chunk and 4 of the image chunk's
        // checksum, so this is the first of the last four data bytes.
        flipped[whole.size() - 20] ^= 0x10;
        EXPECT_EQ(CPng::Read(&image, WriteBytes("f.png", flipped).c_str(), nullptr, nullptr), 9);
    }
}

TEST_F(PngFiles, ChunksClaimingMoreThanTheFileCostNeitherMemoryNorTime)
{
    // Each claims 2 GB in a file of a few dozen bytes: libpng would allocate the claim and fill it from
    // the file before finding the file short.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "prVt"}) {
        Bytes file = PngHead(1, 1);
        // 0x7FFFFFFF is the largest length PNG allows, so the number itself is legal and only the
        // end of the file proves it false. The last type, prVt, is unknown to libpng and tests the
        // general skip rule instead of the list.
        const Bytes chunk = Chunk(type, {'k', 0, 0, 'a', 'b', 'c'}, 0x7FFFFFFFu);
        file.insert(file.end(), chunk.begin(), chunk.end());
        const std::string path = WriteBytes("claim.png", file);
        CImage image;
        PeakMemory peak;
        EXPECT_EQ(CPng::Read(&image, path.c_str(), nullptr, nullptr), 5) << type;
        EXPECT_LT(peak.AddedKb(), 64 * 1024) << type;
        // A negative figure would slip through the upper limit, so it is ruled out as well.
        EXPECT_GE(peak.AddedKb(), 0) << type;
        EXPECT_TRUE(image.IsEmpty()) << type;
    }
    // Sides beyond what the reader takes are refused before libpng sizes its row buffers for them; a side
    // past 2^31 is damage.
    struct Case { std::uint32_t width, height; int code; };
    // The files end right after the header chunk. The first two are stopped by the reader's own
    // side check with 11; the third lies above PNG_UINT_31_MAX, passes that check and is refused
    // by libpng with 9.
    for (const Case c : {Case{70000, 1, 11}, Case{1, 1000000, 11}, Case{0x80000000u, 1, 9}}) {
        CImage image;
        EXPECT_EQ(CPng::Read(&image, WriteBytes("side.png", PngHead(c.width, c.height)).c_str(), nullptr, nullptr),
                  c.code)
            << c.width << " x " << c.height;
    }
}

TEST_F(PngFiles, ReadsTheBadInputCorpus)
{
    ExpectCorpusCodes(PNGIO_CORPUS_DIR, CPng::Read);
}

TEST_F(PngFiles, WriterRefusesWhatItCannotWrite)
{
    CImage empty;
    EXPECT_EQ(CPng::Write(&empty, PathOf("e.png").c_str(), 5, 0, 8, nullptr, nullptr), 11);
    CImage image(8, 2, 2, 1, 1.0, 0.0, 0);
    // The temporary file cannot be created in a directory that does not exist, hence 2 and not 10.
    EXPECT_EQ(CPng::Write(&image, PathOf("no/such/dir/a.png").c_str(), 5, 0, 8, nullptr, nullptr), 2);
    fs::create_directory(PathOf("folder.png"));
    // Here the temporary file can be written, but it cannot take the place of a directory, so the
    // failure shows only at the commit.
    EXPECT_EQ(CPng::Write(&image, PathOf("folder.png").c_str(), 5, 0, 8, nullptr, nullptr), 10);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    // The folder alone may remain: a temporary file left by either failed write would appear in
    // the list.
    EXPECT_EQ(names, std::vector<std::string>{"folder.png"});
}

TEST(Png, InterlaceModeFromTheFormatText)
{
    struct Case { const char* text; int mode; };
    // The Japanese word is the one the reader writes, the English one counts in either case and
    // inside a longer word, and a null text is taken as not interlaced.
    const Case cases[] = {{"PNG", 0}, {"PNG (インターレース)", 1}, {"PNG (Interlace)", 1}, {"png interlaced", 1},
                          {"JPEG", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(CPng::GetInterlaceMode(c.text), c.mode) << (c.text ? c.text : "null");
}
