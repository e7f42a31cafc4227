/*
 * Checks CTiff by writing files, reading them back and comparing pixels, properties and return
 * codes. Input for the reader comes from CTiff::Write, from WriteTiff, which drives libtiff with
 * the tags held in a Spec, or from raw bytes that are damaged or no TIFF at all. Expected pixels
 * are stored bytes in host order, plane after plane, so a comparison also covers byte swapping and
 * the split of interleaved samples. The last two tests pass reads and writes to helpers together
 * with a flag saying whether the block path is expected to take the file. Files are made under the
 * fixture's directory through PathOf or WriteBytes, and names are reused within a test, so a file
 * must be closed before it is read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Tiff.h"
#include "ImageFileChecks.h"
#include "ImageFixtures.h"

// The fixtures name only the tags they set; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

class TiffFiles : public ImageFileTest {
protected:
    TiffFiles() : ImageFileTest("tiff-") {}
};

// A TIFF written with libtiff itself: rows are the file's own scanlines (all samples of a row for
// contiguous files, sample planes one after the other for separate ones), handed over as bytes.
struct Spec {
    // The defaults describe one 8-bit grey pixel in an uncompressed, contiguous file, so a test
    // case names only what differs from that.
    std::uint32_t width = 1, height = 1;
    std::uint16_t spp = 1, bps = 8, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    // Zero selects strips. A tiled file must be contiguous with whole-byte samples, because
    // WriteTiff copies it pixel by pixel.
    std::uint32_t tile = 0;  // tile side (multiple of 16) for tiled files
    // Holds three runs of equal length, one per colour, each with 2^bps entries: 48 values for a
    // 4-bit palette. Empty means that no colour map tag is written.
    std::vector<std::uint16_t> colormap;  // r..., g..., b...
    // Works as a switch: a nonzero value declares exactly one extra sample, which spp must already
    // count.
    std::uint16_t extra = 0;
    // Samples wider than a byte are in host order. The size must cover height times the scanline
    // size, and times spp for separate planes, since WriteTiff indexes it without checking.
    Bytes data;
    bool bigEndian = false;
};

// Returns false when the file cannot be opened or a tile or scanline is refused. The layout tags
// are set before the first size query, because libtiff derives scanline and tile sizes from them.
bool WriteTiff(const std::string& path, const Spec& s)
{
    // The mode letter fixes the byte order of the file, b for big-endian and l for little-endian,
    // whatever the host uses. libtiff swaps the samples itself, so Spec data stays the same for
    // both.
    TIFF* t = TIFFOpen(path.c_str(), s.bigEndian ? "wb" : "wl");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bps);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, s.format);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    if (s.extra) {
        const std::uint16_t kinds[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    if (!s.colormap.empty()) {
        // libtiff takes three separate pointers and reads 2^bps entries from each, so the one
        // vector is cut into thirds: 48 values give n = 16, with green starting at 16 and blue at
        // 32.
        const std::size_t n = s.colormap.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n, s.colormap.data() + 2 * n);
    }
    bool ok = true;
    // For contiguous files this covers all samples of a row, for separate ones a single plane.
    // Rows are padded to whole bytes: ten 1-bit pixels take 2 bytes, two 12-bit pixels take 3.
    const std::size_t line = static_cast<std::size_t>(TIFFScanlineSize(t));
    if (s.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
        // Bytes per pixel with its samples together: a 17-pixel RGB row has 51 bytes, which gives
        // 3. The division only makes sense when a pixel fills whole bytes.
        const std::size_t pixel = line / s.width;
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(t)));
        // Steps over tile origins. An image of 20 by 18 with 16-pixel tiles gives origins 0 and 16
        // both ways, so four tiles, the last holding only 4 by 2 real pixels.
        for (std::uint32_t ty = 0; ty < s.height; ty += s.tile)
            for (std::uint32_t tx = 0; tx < s.width; tx += s.tile) {
                // The buffer is reused, so without clearing, the padding of an edge tile would
                // carry pixels of the tile before it.
                std::fill(tile.begin(), tile.end(), 0);
                // Both loops stop at the tile side or the image edge, whichever comes first. The
                // target offset counts in full tile rows, while the source offset counts in image
                // rows.
                for (std::uint32_t r = 0; r < s.tile && ty + r < s.height; ++r)
                    for (std::uint32_t c = 0; c < s.tile && tx + c < s.width; ++c)
                        std::memcpy(&tile[(r * s.tile + c) * pixel], &s.data[(ty + r) * line + (tx + c) * pixel], pixel);
                // After one failure the short circuit skips the remaining writes and ok stays
                // false.
                ok = ok && TIFFWriteTile(t, tile.data(), tx, ty, 0, 0) >= 0;
            }
    } else {
        // Two rows per strip make several strips out of small images and leave a short last one
        // for odd heights: 5 rows become strips of 2, 2 and 1. TIFFSetField is variadic, so the
        // literal has to be unsigned to match the 32-bit tag.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2u);
        const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.spp : 1;
        // libtiff may swap bytes in the buffer it is given, so it gets a copy of the row and the
        // Spec stays unchanged.
        Bytes row(line);
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t y = 0; y < s.height; ++y) {
                // Planes follow one another in data. For separate 16-bit RGB of width 2 and height
                // 1, line is 4, so plane 2 starts at byte 8.
                std::memcpy(row.data(), &s.data[(p * s.height + y) * line], line);
                ok = ok && TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(p)) >= 0;
            }
    }
    // Closing writes out the pending data and the directory, so the file is complete only after
    // this call.
    TIFFClose(t);
    return ok;
}

}  // namespace

// Crosses three depths, two plane counts, three compressions and two byte orders, 36 files in
// total. The same stored bytes must come back from each, so neither compression nor byte order may
// leave a trace in the pixels.
TEST_F(TiffFiles, RoundTripsEveryWritableLayoutExactly)
{
    const int width = 5, height = 3;
    // A negative bit count stands for floating point, so -32 is a 32-bit float and 16 a 16-bit
    // integer.
    for (const int bits : {8, 16, -32}) {
        for (const int planes : {1, 3}) {
            const int n = width * height * planes;
            Bytes stored;
            if (bits == 8) {
                // Mixes the maximum 255 with values that wrap at 256: index 44 gives 308, stored
                // as 52.
                for (int i = 0; i < n; ++i) stored.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 7));
            } else if (bits == 16) {
                std::vector<std::uint16_t> v;
                // Starts with the largest value. The others use both bytes, so a missing or
                // doubled swap changes them, and the product wraps from index 16 on: 65584 becomes
                // 48.
                for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint16_t>(i == 0 ? 65535 : i * 4099));
                stored = AsBytes(v);
            } else {
                std::vector<float> v;
                // A NaN is unequal to itself, so it can be tested only because the later
                // comparison is on bytes. The rest run from large negative to large positive
                // values, with 0.1 at index 7.
                for (int i = 0; i < n; ++i) v.push_back(i == 1 ? NAN : (i - 7) * 1.25e5f + 0.1f);
                stored = AsBytes(v);
            }
            for (const int compression : {0, 1, 2}) {
                for (const int byteOrder : {0, 1}) {
                    const std::string what = std::to_string(bits) + "/" + std::to_string(planes) + "/" +
                                             std::to_string(compression) + "/" + std::to_string(byteOrder);
                    CImage source = MakeImage(bits, width, height, planes, stored);
                    const std::string path = PathOf("r.tif");
                    ASSERT_EQ(CTiff::Write(&source, path.c_str(), compression, byteOrder, nullptr, nullptr), 0) << what;
                    const Bytes file = ReadBytes(path);
                    ASSERT_GE(file.size(), 2u);
                    // The first byte of the header names the byte order, which shows that the
                    // option reached the file and was not merely undone on reading.
                    EXPECT_EQ(file[0], byteOrder ? 'M' : 'I') << what;

                    CImage back;
                    ASSERT_EQ(CTiff::Read(&back, path.c_str(), nullptr, nullptr), 0) << what;
                    EXPECT_EQ(back.GetBitsPixel(), bits) << what;
                    EXPECT_EQ(back.GetPlanes(), planes) << what;
                    EXPECT_EQ(back.GetSigned(), 0) << what;
                    EXPECT_EQ(Stored(back), stored) << what;
                    // The reader leaves its format text in the image, and both parsers must
                    // recover from it the options that the file was written with.
                    const CString format = back.GetOrgFileFormat();
                    EXPECT_EQ(CTiff::GetCompressionType(format), compression) << what << " " << format.GetString();
                    EXPECT_EQ(CTiff::GetByteOrderType(format), byteOrder) << what << " " << format.GetString();
                    EXPECT_EQ(back.GetOrgBitsPixel(), bits) << what;
                    EXPECT_EQ(back.GetOrgPlanes(), planes) << what;
                    // The own level is 1 for 8-bit images and 0 for the deeper ones.
                    EXPECT_EQ(back.GetOwnLevel(), bits == 8 ? 1 : 0) << what;
                }
            }
        }
    }
}

TEST_F(TiffFiles, SignedImageInTheUnsignedConventionIsWrittenAsItsValues)
{
    // Signed storage with an offset of 32768 expresses unsigned values: stored -32768, 0 and 32767
    // mean 0, 32768 and 65535. The file must hold those values, and reading gives an unsigned
    // image, so the stored bytes differ but the pixels agree.
    CImage source(16, 3, 1, 1, 1.0, 32768.0, 1);
    const std::int16_t stored[] = {-32768, 0, 32767};
    std::memcpy(source.GetImageAdr(0, 0, 0), stored, sizeof stored);
    const std::string path = PathOf("u.tif");
    ASSERT_EQ(CTiff::Write(&source, path.c_str(), 1, 0, nullptr, nullptr), 0);
    CImage back;
    ASSERT_EQ(CTiff::Read(&back, path.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(back.GetSigned(), 0);
    EXPECT_EQ(back.GetPixel(0, 0), 0.0);
    EXPECT_EQ(back.GetPixel(1, 0), 32768.0);
    EXPECT_EQ(back.GetPixel(2, 0), 65535.0);
}

TEST(Tiff, FormatTexts)
{
    struct Case { int compressionTag, byteOrderTag; const char* text; int compression, byteOrder; };
    // 0x4949 and 0x4D4D are the characters II and MM. Deflate has no name in the text, so it gives
    // the same text as no compression and parses back as 0.
    const Case cases[] = {
        {COMPRESSION_NONE, 0x4949, "TIFF", 0, 0},
        {COMPRESSION_LZW, 0x4949, "TIFF (LZW)", 1, 0},
        {COMPRESSION_PACKBITS, 0x4D4D, "TIFF (PackBits) MM", 2, 1},
        {COMPRESSION_ADOBE_DEFLATE, 0x4D4D, "TIFF MM", 0, 1},
    };
    for (const auto& c : cases) {
        const CString text = CTiff::GetFileFormatString(c.compressionTag, c.byteOrderTag);
        EXPECT_EQ(text, CString(c.text));
        EXPECT_EQ(CTiff::GetCompressionType(text), c.compression) << c.text;
        EXPECT_EQ(CTiff::GetByteOrderType(text), c.byteOrder) << c.text;
    }
    struct Parse { const char* text; int compression, byteOrder; };
    // Parsing ignores case and accepts MM only as a whole word, so MMX counts as little-endian.
    // Foreign, empty and null texts fall back to 0 for both.
    const Parse parses[] = {{"tiff (lzw) mm", 1, 1}, {"JPEG", 0, 0}, {"TIFF MMX", 0, 0}, {"", 0, 0}, {nullptr, 0, 0}};
    for (const auto& p : parses) {
        EXPECT_EQ(CTiff::GetCompressionType(p.text), p.compression) << (p.text ? p.text : "null");
        EXPECT_EQ(CTiff::GetByteOrderType(p.text), p.byteOrder) << (p.text ? p.text : "null");
    }
}

TEST_F(TiffFiles, ReadsLayoutsOtherProgramsWrite)
{
    // A 4-bit map with red in entries 0 to 15, green left at zero and blue from 32. Red reaches 15
    // * 4369 = 65535, and blue stays so close to full that it must become 255 throughout.
    std::vector<std::uint16_t> colourMap(3 * 16, 0);
    for (int i = 0; i < 16; ++i) {
        colourMap[i] = static_cast<std::uint16_t>(i * 4369);       // red ramp
        colourMap[32 + i] = static_cast<std::uint16_t>(65535 - i); // blue nearly full
    }
    std::vector<std::uint16_t> greyMap(3 * 256);
    // Multiplying by 257 repeats the byte in both halves, so entry 250 is 64250 and reduces to
    // 250. The three colours are equal, which must make the reader return one plane instead of
    // three.
    for (int i = 0; i < 256; ++i) greyMap[i] = greyMap[256 + i] = greyMap[512 + i] = static_cast<std::uint16_t>(i * 257);
    // No entry exceeds 255, which must make the reader take the values as they are. Scaled down
    // from 16 bits, 200 would vanish to 0.
    std::vector<std::uint16_t> byteScaleMap(3 * 4, 0);
    byteScaleMap[1] = 200;  // entry 1 red, on the 0..255 scale some writers use
    byteScaleMap[4 + 2] = 100;

    std::vector<std::uint16_t> tiled16;
    // The largest value is 359 * 181 = 64979, so nothing wraps and the pixels all differ. A tile
    // put in the wrong place therefore shows.
    for (int i = 0; i < 20 * 18; ++i) tiled16.push_back(static_cast<std::uint16_t>(i * 181));
    Bytes tiledRgb;
    for (int i = 0; i < 17 * 17 * 3; ++i) tiledRgb.push_back(static_cast<std::uint8_t>(i));

    struct Case {
        const char* name;
        Spec spec;
        int bits, isSigned, planes;
        // Expected samples plane by plane, even where the file interleaves them.
        Bytes stored;
    };
    // In the first case 0xA0 0x40 holds the bits 1010000001, and with white as zero a set bit
    // becomes 0 and a clear one 255. The byte 0x1B holds 0, 1, 2, 3, which spread to 0, 85, 170,
    // 255. In the byte-scale palette 0x60 selects entries 1 and 2, giving red 200, 0 and green 0,
    // 100. The RGBA case loses its fourth samples 99 and 98, and signed bytes widen to 16 bits
    // with their values kept.
    const Case cases[] = {
        {"1-bit MinIsWhite", {.width = 10, .bps = 1, .photometric = PHOTOMETRIC_MINISWHITE, .data = {0xA0, 0x40}},
         8, 0, 1, {0, 255, 0, 255, 255, 255, 255, 255, 255, 0}},
        {"2-bit grey", {.width = 4, .bps = 2, .data = {0x1B}}, 8, 0, 1, {0, 85, 170, 255}},
        {"4-bit colour palette",
         {.width = 2, .bps = 4, .photometric = PHOTOMETRIC_PALETTE, .colormap = colourMap, .data = {0x0F}},
         8, 0, 3, {0, 255, 0, 0, 255, 255}},
        {"8-bit grey palette",
         {.width = 2, .photometric = PHOTOMETRIC_PALETTE, .colormap = greyMap, .data = {3, 250}},
         8, 0, 1, {3, 250}},
        {"palette on the byte scale",
         {.width = 2, .bps = 2, .photometric = PHOTOMETRIC_PALETTE, .colormap = byteScaleMap, .data = {0x60}},
         8, 0, 3, {200, 0, 0, 100, 0, 0}},
        {"RGBA contiguous",
         {.width = 2, .spp = 4, .photometric = PHOTOMETRIC_RGB, .extra = 1, .data = {1, 2, 3, 99, 4, 5, 6, 98}},
         8, 0, 3, {1, 4, 2, 5, 3, 6}},
        {"RGB separate 16-bit",
         {.width = 2, .spp = 3, .bps = 16, .photometric = PHOTOMETRIC_RGB, .planar = PLANARCONFIG_SEPARATE,
          .data = AsBytes(std::vector<std::uint16_t>{1, 2, 300, 400, 65535, 0})},
         16, 0, 3, AsBytes(std::vector<std::uint16_t>{1, 2, 300, 400, 65535, 0})},
        {"tiled 16-bit with edge tiles", {.width = 20, .height = 18, .bps = 16, .tile = 16, .data = AsBytes(tiled16)},
         16, 0, 1, AsBytes(tiled16)},
        {"signed bytes", {.width = 3, .format = SAMPLEFORMAT_INT, .data = {0x80, 0xFF, 0x7F}},
         16, 1, 1, AsBytes(std::vector<std::int16_t>{-128, -1, 127})},
        {"signed 16-bit", {.width = 2, .bps = 16, .format = SAMPLEFORMAT_INT,
                           .data = AsBytes(std::vector<std::int16_t>{-32768, 5})},
         16, 1, 1, AsBytes(std::vector<std::int16_t>{-32768, 5})},
        {"unsigned 32-bit", {.width = 1, .bps = 32, .data = AsBytes(std::vector<std::uint32_t>{4000000000u})},
         32, 0, 1, AsBytes(std::vector<std::uint32_t>{4000000000u})},
        {"double", {.width = 1, .bps = 64, .format = SAMPLEFORMAT_IEEEFP, .data = AsBytes(std::vector<double>{-2.5e100})},
         -64, 0, 1, AsBytes(std::vector<double>{-2.5e100})},
        {"deflate", {.width = 3, .compression = COMPRESSION_ADOBE_DEFLATE, .data = {9, 8, 7}}, 8, 0, 1, {9, 8, 7}},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf("h.tif");
        ASSERT_TRUE(WriteTiff(path, c.spec)) << c.name;
        CImage image;
        ASSERT_EQ(CTiff::Read(&image, path.c_str(), nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(image.GetBitsPixel(), c.bits) << c.name;
        EXPECT_EQ(image.GetSigned(), c.isSigned) << c.name;
        EXPECT_EQ(image.GetPlanes(), c.planes) << c.name;
        EXPECT_EQ(Stored(image), c.stored) << c.name;
    }

    // Tiled RGB: compare against the planar form of the interleaved source.
    Spec rgb{.width = 17, .height = 17, .spp = 3, .photometric = PHOTOMETRIC_RGB, .tile = 16, .data = tiledRgb};
    ASSERT_TRUE(WriteTiff(PathOf("t.tif"), rgb));
    CImage image;
    ASSERT_EQ(CTiff::Read(&image, PathOf("t.tif").c_str(), nullptr, nullptr), 0);
    // Sample p of pixel x, y lies at (y * 17 + x) * 3 + p in the source; the last one is 288 * 3 +
    // 2 = 866. A side of 17 is one more than the tile, so the right and bottom tiles carry a
    // single column or row.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(image.GetPixel(x, y, p), tiledRgb[(y * 17 + x) * 3 + p]) << p << "," << x << "," << y;
}

TEST_F(TiffFiles, RefusesWhatItCannotReadWithACode)
{
    struct Case { const char* name; Spec spec; int code; };
    // These are well-formed files that libtiff itself writes, so the reader has to answer 11 for
    // the layout, not a code for damage.
    const Case cases[] = {
        {"CMYK", {.width = 1, .spp = 4, .photometric = PHOTOMETRIC_SEPARATED, .data = {1, 2, 3, 4}}, 11},
        {"12-bit", {.width = 2, .bps = 12, .data = {1, 2, 3}}, 11},
        {"RGB with two samples", {.width = 1, .spp = 2, .photometric = PHOTOMETRIC_RGB, .data = {1, 2}}, 11},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf("n.tif");
        ASSERT_TRUE(WriteTiff(path, c.spec)) << c.name;
        CImage image;
        EXPECT_EQ(CTiff::Read(&image, path.c_str(), nullptr, nullptr), c.code) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
    CImage image;
    // A missing path and a directory both count as a file that cannot be opened.
    EXPECT_EQ(CTiff::Read(&image, PathOf("missing.tif").c_str(), nullptr, nullptr), 3);
    EXPECT_EQ(CTiff::Read(&image, m_dir.string().c_str(), nullptr, nullptr), 3);
    // A pipe nobody writes to must not make the reader wait.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that simply
    // opened it would hang the test here.
    EXPECT_EQ(CTiff::Read(&image, PathOf("pipe").c_str(), nullptr, nullptr), 3);
    // An empty file is reported as short, while 300 bytes without a TIFF header are long enough to
    // reach the decoder and fail there.
    EXPECT_EQ(CTiff::Read(&image, WriteBytes("e.tif", {}).c_str(), nullptr, nullptr), 5);
    EXPECT_EQ(CTiff::Read(&image, WriteBytes("x.tif", Bytes(300, 'x')).c_str(), nullptr, nullptr), 9);
}

// Cuts the file at each length from 0 to one byte less than the whole, uncompressed and with LZW.
// Success is allowed only with the exact pixels, so a partly filled image can never pass as a good
// read.
TEST_F(TiffFiles, SurvivesEveryTruncationOfAGoodFile)
{
    Bytes stored;
    for (int i = 0; i < 12 * 10 * 3; ++i) stored.push_back(static_cast<std::uint8_t>(i * 37));
    for (const int compression : {0, 1}) {
        CImage source = MakeImage(8, 12, 10, 3, stored);
        const std::string path = PathOf("g.tif");
        ASSERT_EQ(CTiff::Write(&source, path.c_str(), compression, 1, nullptr, nullptr), 0);
        const Bytes whole = ReadBytes(path);
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            // Keeps the first cut bytes; at cut 0 the file is empty.
            const std::string part = WriteBytes("cut.tif", Bytes(whole.begin(), whole.begin() + cut));
            CImage image;
            const int code = CTiff::Read(&image, part.c_str(), nullptr, nullptr);
            // A cut inside trailing tag data may leave a readable image; otherwise a code and no image.
            if (code) EXPECT_TRUE(image.IsEmpty()) << cut;
            else EXPECT_EQ(Stored(image), stored) << cut;
        }
    }
}

TEST_F(TiffFiles, ReadsTheBadInputCorpus)
{
    ExpectCorpusCodes(TIFFIO_CORPUS_DIR, CTiff::Read);
}

TEST_F(TiffFiles, WriterRefusesWhatItCannotWrite)
{
    struct Case { int bits, planes; };
    // One case per limit: 64-bit floats, 32-bit integers and a plane count other than 1 or 3.
    const Case cases[] = {{-64, 1}, {32, 1}, {8, 2}};
    for (const auto& c : cases) {
        CImage image(c.bits, 2, 2, c.planes, 1.0, 0.0, 0);
        EXPECT_EQ(CTiff::Write(&image, PathOf("w.tif").c_str(), 0, 0, nullptr, nullptr), 11) << c.bits;
    }
    CImage empty;
    EXPECT_EQ(CTiff::Write(&empty, PathOf("w.tif").c_str(), 0, 0, nullptr, nullptr), 11);
    CImage image(8, 2, 2, 1, 1.0, 0.0, 0);
    // The directory does not exist, so nothing can be created there and the code is 2.
    EXPECT_EQ(CTiff::Write(&image, PathOf("no/such/dir/w.tif").c_str(), 0, 0, nullptr, nullptr), 2);
    fs::create_directory(PathOf("folder.tif"));
    // A folder already holds the target name. This must be reported as a failed write, 10, and the
    // folder has to stay.
    EXPECT_EQ(CTiff::Write(&image, PathOf("folder.tif").c_str(), 0, 0, nullptr, nullptr), 10);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    // The listing proves that none of the refused calls left a partial or temporary file behind.
    EXPECT_EQ(names, std::vector<std::string>{"folder.tif"});
}

// Uncompressed strips of whole-byte samples, one plane per sample, are read in blocks exactly as libtiff
// hands them over: every depth and sample format, grey and RGB, both byte orders, an image larger than a
// block piece. Whatever else libtiff must decode or rearrange goes through it.
TEST_F(TiffFiles, BlockPathReadsAsLibtiff)
{
    // Gives the same scattered bytes on each run, so a failure can be repeated. Byte 1, for
    // example, is 2654435761 shifted right by 11, which is 1296111, cut to its low 8 bits: 239.
    auto bytes = [](std::size_t n) {
        Bytes data(n);
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 11);
        return data;
    };
    // inBlocks states whether the block path is expected to take the file, so a layout that
    // silently changes paths fails even if its pixels are right.
    struct Case { const char* name; Spec spec; bool inBlocks; };
    std::vector<Case> cases;
    for (bool big : {false, true}) {
        const std::string order = big ? " MM" : " II";
        auto add = [&](const char* name, Spec s, bool inBlocks) {
            s.bigEndian = big;
            // Depths below 8 bits would divide to 0, so they count as one byte per sample.
            const std::size_t sample = s.bps / 8 ? s.bps / 8 : 1;
            // Only cases without data of their own are filled. The 4-bit case brings 6 bytes, two
            // rows of 3, since its samples are packed.
            if (s.data.empty()) s.data = bytes(std::size_t(s.width) * s.height * s.spp * sample);
            cases.push_back({name, s, inBlocks});
        };
        add("8-bit", {.width = 5, .height = 3}, true);
        add("16-bit", {.width = 7, .height = 5, .bps = 16}, true);
        add("signed 16-bit", {.width = 3, .height = 4, .bps = 16, .format = SAMPLEFORMAT_INT}, true);
        add("32-bit", {.width = 3, .height = 3, .bps = 32}, true);
        add("signed 32-bit", {.width = 2, .height = 3, .bps = 32, .format = SAMPLEFORMAT_INT}, true);
        add("float", {.width = 4, .height = 3, .bps = 32, .format = SAMPLEFORMAT_IEEEFP}, true);
        add("double", {.width = 3, .height = 2, .bps = 64, .format = SAMPLEFORMAT_IEEEFP}, true);
        add("RGB 8-bit", {.width = 5, .height = 3, .spp = 3, .photometric = PHOTOMETRIC_RGB}, true);
        add("RGB 16-bit", {.width = 3, .height = 5, .spp = 3, .bps = 16, .photometric = PHOTOMETRIC_RGB}, true);
        // 1031 * 700 * 2 is 1443400 bytes, and the odd width keeps rows from lining up with round
        // sizes.
        add("large 16-bit", {.width = 1031, .height = 700, .bps = 16}, true);
        add("large RGB", {.width = 600, .height = 700, .spp = 3, .photometric = PHOTOMETRIC_RGB}, true);
        // From here on the bytes in the file are not the bytes of the image: samples are inverted,
        // widened, dropped, rearranged, unpacked or decompressed.
        add("MinIsWhite", {.width = 3, .height = 2, .photometric = PHOTOMETRIC_MINISWHITE}, false);
        add("signed bytes", {.width = 3, .height = 2, .format = SAMPLEFORMAT_INT}, false);
        add("RGBA", {.width = 3, .height = 2, .spp = 4, .photometric = PHOTOMETRIC_RGB, .extra = 1}, false);
        add("RGB separate", {.width = 3, .height = 2, .spp = 3, .photometric = PHOTOMETRIC_RGB,
                             .planar = PLANARCONFIG_SEPARATE}, false);
        add("tiled", {.width = 20, .height = 18, .bps = 16, .tile = 16}, false);
        add("LZW", {.width = 9, .height = 4, .compression = COMPRESSION_LZW}, false);
        add("4-bit", {.width = 6, .height = 2, .bps = 4, .data = bytes(6)}, false);
    }
    // Numbers the files so that no case overwrites another.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = PathOf("b" + std::to_string(n++) + ".tif");
        ASSERT_TRUE(WriteTiff(path, c.spec)) << c.name;
        ExpectSameReadEitherWay(CTiff::Read, path, c.inBlocks, std::string(c.name) + (c.spec.bigEndian ? " MM" : " II"));
    }
    // strips that do not follow one another are left to libtiff
    Spec apart{.width = 4, .height = 4, .data = bytes(16)};
    const std::string path = PathOf("apart.tif");
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2u);
        // Strip 1 holds rows 2 and 3, bytes 8 to 15, and lands in the file ahead of strip 0.
        // Reading straight through from the first strip would give the wrong rows.
        ASSERT_GE(TIFFWriteEncodedStrip(t, 1, apart.data.data() + 8, 8), 0);  // the second strip first
        ASSERT_GE(TIFFWriteEncodedStrip(t, 0, apart.data.data(), 8), 0);
        TIFFClose(t);
    }
    ExpectSameReadEitherWay(CTiff::Read, path, false, "strips out of order");
}

// Uncompressed files are written in blocks byte for byte as libtiff's own scanline writer makes them: every
// depth the writer takes, grey and RGB, both byte orders, the unsigned 16-bit convention, a last strip that
// is not full and an image larger than a block piece. Compressed files go through libtiff.
TEST_F(TiffFiles, BlockPathWritesAsLibtiff)
{
    struct Size { int width, height; };
    for (const Size s : {Size{1, 1}, Size{5, 3}, Size{1031, 700}}) {
        for (const int bits : {8, 16, -32}) {
            for (const int planes : {1, 3}) {
                const int n = s.width * s.height * planes;
                Bytes stored;
                // The bound counts bytes: 1, 2 or 4 per sample for 8-bit, 16-bit and float images.
                for (int i = 0; i < n * (bits == 8 ? 1 : bits == 16 ? 2 : 4); ++i)
                    stored.push_back(static_cast<std::uint8_t>(i * 2654435761u >> 13));
                // On a little-endian host the fourth byte of a float holds the sign and the upper
                // exponent bits. Masking it with 0x3f clears the sign and the top exponent bit,
                // which leaves a finite value below 2.
                if (bits == -32)  // finite values, a NaN among them
                    for (int i = 3; i < static_cast<int>(stored.size()); i += 4) stored[i] = i == 7 ? 0x7f : stored[i] & 0x3f;
                CImage image = MakeImage(bits, s.width, s.height, planes, stored);
                // The plain convention must come first: the second pass changes the image itself
                // and nothing sets it back before the next plane count builds a new one.
                for (const bool unsigned16 : {false, true}) {
                    if (unsigned16 && bits != 16) continue;
                    // Only the meaning of the samples changes, not their bytes: a stored -32768
                    // now stands for 0, so the writer has to add the offset on its way to the
                    // file.
                    if (unsigned16) {
                        image.SetSigned(1);
                        image.SetBzero(32768.0);
                    }
                    for (const int compression : {0, 1}) {
                        for (const int byteOrder : {0, 1}) {
                            const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                                                     std::to_string(bits) + "/" + std::to_string(planes) + "/" +
                                                     std::to_string(compression) + "/" + std::to_string(byteOrder) +
                                                     (unsigned16 ? " unsigned" : "");
                            // Takes only the path, so the helper can repeat the same write to
                            // different files. It captures by reference and is used within this
                            // pass of the loop.
                            auto write = [&](const std::string& path) {
                                return CTiff::Write(&image, path.c_str(), compression, byteOrder, nullptr, nullptr);
                            };
                            // Only uncompressed output is expected to go through the block path,
                            // hence the flag compression == 0.
                            ExpectSameWriteEitherWay(write, PathOf("fast.tif"), PathOf("own.tif"), compression == 0, what);
                        }
                    }
                }
            }
        }
    }
}
