/*
 * Checks the reader, the writer and the type queries of CSbig against files made byte by byte and
 * against each other. Hand-made files come from MakeFile and fix the layout independently of the
 * writer; round trips then show that a written image reads back with the same samples, cards and
 * levels. Damaged and cut files must give an error code. The last test compares reading and
 * writing in blocks with the row-by-row way. The file tests share a fixture that gives them paths
 * to work in, while the type test needs no file.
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

#include "Sbig.h"
#include "ImageFileChecks.h"
#include "ImageFixtures.h"

namespace fs = std::filesystem;

namespace {

class SbigFiles : public ImageFileTest {
protected:
    SbigFiles() : ImageFileTest("sbig-") {}
};

// A file as the cameras write it: header lines, "End", zero padding to 2048, then the row bytes.
std::vector<std::uint8_t> MakeFile(const std::vector<std::string>& lines, const std::vector<std::uint8_t>& rows)
{
    std::string header;
    for (const auto& l : lines) header += l + "\r\n";
    // The vector starts as zeros, so what the header text leaves free is the padding. The End line
    // is there only when the caller lists it, which one damaged case uses to leave it out.
    std::vector<std::uint8_t> bytes(2048 + rows.size(), 0);
    std::memcpy(bytes.data(), header.data(), std::min<std::size_t>(header.size(), 2048));
    if (!rows.empty()) std::memcpy(bytes.data() + 2048, rows.data(), rows.size());
    return bytes;
}

// Kept apart from the library's own, so a wrong byte order there would show in the hand-made
// files. 300 goes out as 0x2C 0x01.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Reads width x height samples in one run from the first, so it fits only 16-bit images of one
// plane.
std::vector<std::uint16_t> Samples(const CImage& image)
{
    const auto* p = static_cast<const std::uint16_t*>(image.GetImageAdr(0, 0, 0));
    return std::vector<std::uint16_t>(p, p + image.GetWidth() * image.GetHeight());
}

CImage MakeImage16(int width, int height, const std::vector<std::uint16_t>& values)
{
    CImage image(16, width, height, 1, 1.0, 0.0, 0);
    std::memcpy(image.GetImageAdr(0, 0, 0), values.data(), values.size() * 2);
    return image;
}

}  // namespace

TEST_F(SbigFiles, RoundTripsSixteenBitsExactly)
{
    // Steps inside and outside a signed byte, the extremes and a flat run: every row coding is used.
    const std::vector<std::uint16_t> values = {0,     127,   0,     65535, 65535 - 127, 65535 - 255, 1000, 1000,
                                               1001,  873,   1000,  40000, 0,           65535,       5,    5,
                                               32768, 32767, 32895, 32767, 9,           9,           9,    9};
    // Row 0 packs into 15 bytes against 16 raw, its step from 65408 to 65280 being -128 and so
    // escaped. Row 1 would need 19 and is stored raw. Row 2 packs into 15 again, with +128 and
    // -128 as escapes. The first pass writes the same samples unpacked.
    for (const int compressed : {0, 1}) {
        CImage source = MakeImage16(8, 3, values);
        source.SetOrgFileFormat(compressed ? "SBIG ST-7 (圧縮)" : "SBIG ST-7");
        source.SetOrgBitsPixel(16);
        source.GetFitsHeader().Add("COMMENT [SBIG]ST-7 Image");
        source.GetFitsHeader().Add("COMMENT [SBIG]Exposure = 3000");
        // A width that is not true for this image: the writer has to put 8 in this line, in its
        // old place.
        source.GetFitsHeader().Add("COMMENT [SBIG]Width = 99");
        source.GetFitsHeader().Add("COMMENT [SBIG]Observer = M. Ito");
        source.SetLevel(0, 100.0, 2100.0);
        const int type = CSbig::GetSbigType(&source);
        EXPECT_EQ(type, kSbigTypeST7 + (compressed ? kSbigTypeCompressed : 0));

        const std::string path = PathOf("a.st7");
        ASSERT_EQ(CSbig::Write(&source, path.c_str(), type, nullptr, nullptr), 0);
        CImage back;
        ASSERT_EQ(CSbig::Read(&back, path.c_str(), nullptr, nullptr), 0) << compressed;
        EXPECT_EQ(back.GetBitsPixel(), 16);
        EXPECT_EQ(back.GetSigned(), 0);
        EXPECT_EQ(back.GetWidth(), 8);
        EXPECT_EQ(back.GetHeight(), 3);
        EXPECT_EQ(Samples(back), values);
        EXPECT_EQ(back.GetOrgFileFormat(), CString(compressed ? "SBIG ST-7 (圧縮)" : "SBIG ST-7"));
        EXPECT_EQ(CSbig::GetSbigType(&back), type);
        EXPECT_EQ(back.GetLevelMin(0), 100.0);
        EXPECT_EQ(back.GetLevelMax(0), 2100.0);
        EXPECT_EQ(back.GetOwnLevel(), 1);

        std::vector<std::string> cards;
        for (int i = 0; i < back.GetFitsHeader().GetCount(); ++i) cards.push_back(back.GetFitsHeader().GetAt(i).GetString());
        // The kept lines hold their order, with Width corrected where it stood; the values the
        // image had no line for follow. Version lines go only into a header made from nothing.
        const std::vector<std::string> expected = {
            compressed ? "COMMENT [SBIG]ST-7 Compressed Image" : "COMMENT [SBIG]ST-7 Image",
            "COMMENT [SBIG]Exposure = 3000", "COMMENT [SBIG]Width = 8", "COMMENT [SBIG]Observer = M. Ito",
            "COMMENT [SBIG]Height = 3", "COMMENT [SBIG]Background = 100", "COMMENT [SBIG]Range = 2000"};
        EXPECT_EQ(cards, expected);
    }
}

TEST_F(SbigFiles, DecodesHandMadeCompressedRows)
{
    std::vector<std::uint8_t> rows;
    // Row 0 stored raw: its count is 2 x width.
    Put16(rows, 8);
    for (std::uint16_t v : {7, 65535, 0, 300}) Put16(rows, v);
    // Row 1: first sample, +5, -127, escape with a full sample, +127.
    Put16(rows, 2 + 1 + 1 + 3);
    // The count is 7, not the 8 of a raw row, so the reader takes steps: 1000, 1000 + 5 = 1005,
    // 1005 - 127 = 878, then 60000 in full.
    Put16(rows, 1000);
    rows.push_back(5);
    rows.push_back(0x81);
    rows.push_back(0x80);
    Put16(rows, 60000);
    // Row 2: a count that covers one byte more than the samples need; the extra byte is skipped.
    std::vector<std::uint8_t> row2;
    Put16(row2, 2 + 3 + 1);
    Put16(row2, 10);
    // The steps are +127, +1 and -1, giving 137, 138 and 137 from the first sample 10. The count
    // of 6 takes in the 0x00 left over.
    row2.insert(row2.end(), {0x7F, 0x01, 0xFF, 0x00});
    rows.insert(rows.end(), row2.begin(), row2.end());
    const std::string path =
        WriteBytes("c.st8", MakeFile({"ST-8 Compressed Image", "Width = 4", "Height = 3", "End"}, rows));
    CImage image;
    ASSERT_EQ(CSbig::Read(&image, path.c_str(), nullptr, nullptr), 0);
    const std::vector<std::uint16_t> expected = {7, 65535, 0, 300, 1000, 1005, 878, 60000, 10, 137, 138, 137};
    EXPECT_EQ(Samples(image), expected);
    EXPECT_EQ(CSbig::GetSbigType(&image), kSbigTypeST8 | kSbigTypeCompressed);
    EXPECT_EQ(image.GetOwnLevel(), 0);  // no Background/Range: default levels
    EXPECT_EQ(image.GetLevelMin(0), 0.0);
    EXPECT_EQ(image.GetLevelMax(0), 65535.0);
}

TEST_F(SbigFiles, RefusesDamagedFilesWithACode)
{
    auto raw = [](int samples) {
        std::vector<std::uint8_t> rows;
        for (int i = 0; i < samples; ++i) Put16(rows, static_cast<std::uint16_t>(i));
        return rows;
    };
    auto compressedRow = [](std::uint16_t count, std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> rows;
        Put16(rows, count);
        rows.insert(rows.end(), body.begin(), body.end());
        return rows;
    };
    struct Case { const char* name; std::vector<std::uint8_t> bytes; int code; };
    // The case with 11 has its End line but no "<model> Image" line. For "rows short" 2 x 2
    // samples need 8 bytes and 6 are there. The lying sizes must fail before anything is
    // allocated: 65535 x 65535 samples would ask for about 8.6 GB.
    const Case cases[] = {
        {"empty", {}, 5},
        {"short header", std::vector<std::uint8_t>(100, 'A'), 5},
        {"not such a file", MakeFile({"SIMPLE  =                    T", "End"}, raw(4)), 11},
        {"no End line", MakeFile({"ST-7 Image", "Width = 2", "Height = 2"}, raw(4)), 5},
        {"no height", MakeFile({"ST-7 Image", "Width = 2", "End"}, raw(4)), 5},
        {"zero width", MakeFile({"ST-7 Image", "Width = 0", "Height = 2", "End"}, raw(4)), 5},
        {"width not a number", MakeFile({"ST-7 Image", "Width = 2x", "Height = 2", "End"}, raw(4)), 5},
        {"width too large", MakeFile({"ST-7 Image", "Width = 70000", "Height = 1", "End"}, raw(4)), 5},
        {"rows short", MakeFile({"ST-7 Image", "Width = 2", "Height = 2", "End"}, raw(3)), 5},
        {"lying size", MakeFile({"ST-7 Image", "Width = 65535", "Height = 65535", "End"}, raw(4)), 5},
        {"compressed lying size",
         MakeFile({"ST-7 Compressed Image", "Width = 60000", "Height = 60000", "End"}, raw(40)), 5},
        {"deltas run past the row",
         MakeFile({"ST-7 Compressed Image", "Width = 4", "Height = 1", "End"}, compressedRow(3, {1, 0, 5, 5, 5})), 5},
        {"escape cut by the row end",
         MakeFile({"ST-7 Compressed Image", "Width = 2", "Height = 1", "End"}, compressedRow(3, {1, 0, 0x80, 0, 0})), 5},
        {"count past the file",
         MakeFile({"ST-7 Compressed Image", "Width = 4", "Height = 1", "End"}, compressedRow(900, {1, 0, 1, 1, 1})), 5},
    };
    // The last three cases pass the size test and fail in the decoder. With width 4 the least row
    // is 2 + 5 = 7 bytes, which is what the file has, but a count of 3 covers only the first
    // sample and one step, leaving two samples without data.
    for (const auto& c : cases) {
        const std::string path = WriteBytes("bad.st7", c.bytes);
        CImage image;
        EXPECT_EQ(CSbig::Read(&image, path.c_str(), nullptr, nullptr), c.code) << c.name;
        // Some cases fail after the samples were allocated, so this also checks that a half-read
        // image is not left behind.
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
    CImage image;
    EXPECT_EQ(CSbig::Read(&image, PathOf("missing.st7").c_str(), nullptr, nullptr), 3);
    EXPECT_EQ(CSbig::Read(&image, m_dir.string().c_str(), nullptr, nullptr), 3);
    // A pipe nobody writes to must not make the reader wait.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    EXPECT_EQ(CSbig::Read(&image, PathOf("pipe").c_str(), nullptr, nullptr), 3);
}

TEST_F(SbigFiles, SurvivesEveryTruncationOfAGoodFile)
{
    // Rows 0 and 2 have mostly large steps and end up raw at 12 bytes with their count, rows 1 and
    // 3 take 8 packed, so the file is 2048 + 40 = 2088 bytes and both row kinds get cut.
    CImage source = MakeImage16(5, 4, {0, 1, 300, 2, 65535, 9, 9, 9, 9, 9, 1, 200, 1, 200, 1, 5, 4, 3, 2, 1});
    source.SetOrgFileFormat("SBIG ST-9 (圧縮)");
    source.SetOrgBitsPixel(16);
    const std::string path = PathOf("t.st9");
    ASSERT_EQ(CSbig::Write(&source, path.c_str(), kSbigTypeST9 | kSbigTypeCompressed, nullptr, nullptr), 0);
    const std::vector<std::uint8_t> whole = ReadBytes(path);
    // Starting at 2040 takes in a few cuts inside the header block. Up to 2079 the file is below
    // the 2048 + 4 x 8 bytes that four compressed rows need at the least, so the size test refuses
    // it; from 2080 on the last row is incomplete and the decoder has to notice.
    for (std::size_t cut = 2040; cut < whole.size(); ++cut) {
        const std::string part = WriteBytes("cut.st9", std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
        CImage image;
        EXPECT_EQ(CSbig::Read(&image, part.c_str(), nullptr, nullptr), 5) << cut;
    }
}

TEST_F(SbigFiles, ReadsTheBadInputCorpus)
{
    ExpectCorpusCodes(SBIGIO_CORPUS_DIR, CSbig::Read);
}

TEST_F(SbigFiles, WritesOtherSampleFormatsRoundedAndClipped)
{
    struct Case { int type; std::vector<std::uint16_t> expected; };
    // Halves round up (254.5 to 255), values below 0 and NaN become 0, and 70000 stops at 65535.
    const std::vector<float> values = {-3.0f, 1.4f, 1.6f, 254.5f, 300.0f, 70000.0f, NAN, 65535.0f};
    // With the 8-bit flag only the ceiling changes, so 300, 70000 and 65535 all become 255.
    const Case cases[] = {
        {kSbigTypeST6, {0, 1, 2, 255, 300, 65535, 0, 65535}},
        {kSbigTypeST6 | kSbigType8Bit, {0, 1, 2, 255, 255, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        CImage source(-32, 8, 1, 1, 1.0, 0.0, 0);
        std::memcpy(source.GetImageAdr(0, 0, 0), values.data(), values.size() * sizeof(float));
        source.SetOrgFileFormat("SBIG ST-6");
        const std::string path = PathOf("f.st6");
        ASSERT_EQ(CSbig::Write(&source, path.c_str(), c.type, nullptr, nullptr), 0);
        CImage back;
        ASSERT_EQ(CSbig::Read(&back, path.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(Samples(back), c.expected) << c.type;
    }
}

TEST_F(SbigFiles, WriterRefusesWhatTheFormatCannotHold)
{
    CImage colour(16, 2, 2, 3, 1.0, 0.0, 0);
    EXPECT_EQ(CSbig::Write(&colour, PathOf("c.st7").c_str(), kSbigTypeST7, nullptr, nullptr), 11);
    CImage empty;
    EXPECT_EQ(CSbig::Write(&empty, PathOf("e.st7").c_str(), kSbigTypeST7, nullptr, nullptr), 11);
    // A raw row would have the count 2 x 40000 = 80000, more than 16 bits hold, so the compressed
    // type is refused before the file is created.
    CImage wide(16, 40000, 1, 1, 1.0, 0.0, 0);
    EXPECT_EQ(CSbig::Write(&wide, PathOf("w.st7").c_str(), kSbigTypeST7 | kSbigTypeCompressed, nullptr, nullptr), 11);
    CImage image = MakeImage16(2, 1, {1, 2});
    EXPECT_EQ(CSbig::Write(&image, PathOf("no/such/dir/a.st7").c_str(), kSbigTypeST7, nullptr, nullptr), 2);
}

TEST_F(SbigFiles, FailedWriteLeavesNoTemporaryAndReplacesOnlyOnSuccess)
{
    CImage image = MakeImage16(2, 1, {1, 2});
    // The rename over a folder fails after the data was written: the folder stays, the temporary goes.
    fs::create_directory(PathOf("folder.st7"));
    // 10 and not 2: creating and writing the temporary works, and Commit is what fails.
    EXPECT_EQ(CSbig::Write(&image, PathOf("folder.st7").c_str(), kSbigTypeST7, nullptr, nullptr), 10);
    EXPECT_TRUE(fs::is_directory(PathOf("folder.st7")));

    const std::string path = PathOf("keep.st7");
    ASSERT_EQ(CSbig::Write(&image, path.c_str(), kSbigTypeST7, nullptr, nullptr), 0);
    CImage wider = MakeImage16(3, 1, {4, 5, 6});
    ASSERT_EQ(CSbig::Write(&wider, path.c_str(), kSbigTypeST7, nullptr, nullptr), 0);
    CImage back;
    ASSERT_EQ(CSbig::Read(&back, path.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(Samples(back), (std::vector<std::uint16_t>{4, 5, 6}));
    std::vector<std::string> names;
    // The listing shows that no temporary was left behind. Folder entries come in no fixed order,
    // hence the sort.
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.st7", "keep.st7"}));
}

TEST_F(SbigFiles, LongHeadersAreCutToTheBlockKeepingTheSize)
{
    CImage source = MakeImage16(3, 2, {1, 2, 3, 4, 5, 6});
    source.SetOrgFileFormat("SBIG ST-7");
    // These lines come to over 3000 bytes, more than the 2048-byte block. Width and Height have no
    // card and are added behind them, where the cutting starts, so they survive only because the
    // writer passes over them.
    for (int i = 0; i < 60; ++i)
        source.GetFitsHeader().Add(("COMMENT [SBIG]History = a long line of processing steps number " + std::to_string(i)).c_str());
    source.GetFitsHeader().Add("COMMENT [SBIG]Note = line\rbreak");
    const std::string path = PathOf("h.st7");
    ASSERT_EQ(CSbig::Write(&source, path.c_str(), kSbigTypeST7, nullptr, nullptr), 0);
    EXPECT_EQ(fs::file_size(path), 2048u + 12u);
    CImage back;
    ASSERT_EQ(CSbig::Read(&back, path.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(back.GetHeight(), 2);
    EXPECT_EQ(Samples(back), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
}

TEST(Sbig, TypeTests)
{
    // Flags and letter case make no difference, a listed extension must fit the camera, and one
    // outside the list (SBIG, R, 001) goes with any camera. Type 0 fails with both kinds.
    struct ExtCase { int type; const char* extension; int expected; };
    const ExtCase cases[] = {
        {kSbigTypeST7, "ST7", 1},
        {kSbigTypeST7 | kSbigTypeCompressed, "st7", 1},
        {kSbigTypeST7, "ST8", 0},
        {kSbigTypeST4X | kSbigType8Bit, "ST4", 1},
        {kSbigTypeST10, "STX", 1},
        {kSbigTypeST5C, "255", 1},
        {kSbigTypeST237, "237", 1},
        {kSbigTypeST2K, "2K", 1},
        {kSbigTypeST2K, "1K", 0},
        {kSbigTypeSTV, "STV", 1},
        {kSbigTypeST8, "SBIG", 1},
        {kSbigTypeST8, "R", 1},
        {kSbigTypeST8, "001", 1},
        {0, "ST7", 0},
        {0, "SBIG", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSbig::IsSbigType(c.type, c.extension), c.expected) << c.type << " " << c.extension;

    // Only the start of the name counts, so XME or A at its end is ignored. ST-2000XM starts like
    // none of the known names and gets the general code.
    struct FormatCase { const char* format; int bits; int type; };
    const FormatCase formats[] = {
        {"SBIG ST-7", 16, kSbigTypeST7},
        {"SBIG ST-7 (圧縮)", 16, kSbigTypeST7 | kSbigTypeCompressed},
        {"SBIG ST-4X", 8, kSbigTypeST4X | kSbigType8Bit},
        {"SBIG ST-10XME", 16, kSbigTypeST10},
        {"SBIG ST-237A", 16, kSbigTypeST237},
        {"SBIG STV", 16, kSbigTypeSTV},
        {"SBIG ST-2000XM", 16, kSbigTypeSBIG},
        {"FITS", 16, 0},
        {"TIFF", 16, 0},
    };
    for (const auto& f : formats) {
        CImage image;
        image.SetOrgFileFormat(f.format);
        image.SetOrgBitsPixel(f.bits);
        EXPECT_EQ(CSbig::GetSbigType(&image), f.type) << f.format;
    }

    EXPECT_EQ(CSbig::GetSbigCompression("SBIG ST-7 (圧縮)"), 1);
    EXPECT_EQ(CSbig::GetSbigCompression("SBIG ST-7"), 0);
    EXPECT_EQ(CSbig::GetSbigCompression(nullptr), 0);

    // The image holds floating point throughout; the read-with bits set in the loop decide, not
    // the present ones.
    CImage image(-32, 2, 2, 1, 1.0, 0.0, 0);
    image.SetOrgFileFormat("SBIG ST-7");
    for (const int bits : {8, 16, -32, 24}) {
        image.SetOrgBitsPixel(bits);
        EXPECT_EQ(CSbig::IsWritable(&image, kSbigTypeST7), bits == 8 || bits == 16 ? 1 : 0) << bits;
    }
    image.SetOrgBitsPixel(16);
    image.SetOrgFileFormat("FITS");
    EXPECT_EQ(CSbig::IsWritable(&image, kSbigTypeST7), 0);
    CImage colour(-32, 2, 2, 3, 1.0, 0.0, 0);
    colour.SetOrgFileFormat("SBIG ST-7");
    colour.SetOrgBitsPixel(16);
    EXPECT_EQ(CSbig::IsWritable(&colour, kSbigTypeST7), 0);
}

// Raw rows are read and written in blocks exactly as row by row: small and odd widths, an image larger
// than a block piece, the 16-bit samples copied as they are and samples that go through their physical
// values. Compressed files, short files and damaged headers go the row-by-row way.
TEST_F(SbigFiles, BlockPathReadsAndWritesAsRowByRow)
{
    struct Size { int width, height; };
    for (const Size s : {Size{1, 1}, Size{37, 5}, Size{1031, 700}}) {
        std::vector<std::uint8_t> rows;
        // The multiplication wraps at 32 bits and the top 16 are kept, which spreads the samples
        // over the 16-bit range: 0 first, then 40503.
        for (int i = 0; i < s.width * s.height; ++i) Put16(rows, static_cast<std::uint16_t>(i * 2654435761u >> 16));
        const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
        const std::string raw = WriteBytes(name + ".st7", MakeFile({"ST-7 Image", "Width = " + std::to_string(s.width),
                                                                     "Height = " + std::to_string(s.height),
                                                                     "Background = 10", "Range = 900", "End"},
                                                                    rows));
        ExpectSameReadEitherWay(CSbig::Read, raw, true, name);

        CImage image;
        ASSERT_EQ(CSbig::Read(&image, raw.c_str(), nullptr, nullptr), 0);
        for (int type : {int(kSbigTypeST7), kSbigTypeST7 + kSbigType8Bit, kSbigTypeST7 + kSbigTypeCompressed}) {
            // The 8-bit type is raw as well, but its ceiling of 255 keeps FillRawRows from
            // copying, so its blocks go through LoadRow.
            const bool blocks = (type & kSbigTypeCompressed) == 0;
            auto write = [&](const std::string& path) { return CSbig::Write(&image, path.c_str(), type, nullptr, nullptr); };
            ExpectSameWriteEitherWay(write, PathOf("fast.st7"), PathOf("own.st7"), blocks, name + " type " + std::to_string(type));
        }
        CImage scaled(image);  // physical values, rounded and clipped
        // The first sample, 0, becomes -300.5 and is written as 0; the second, 40503, becomes
        // about 68554.6 and is written as 65535, so both ends of the clipping are used.
        scaled.SetBscale(1.7);
        scaled.SetBzero(-300.5);
        auto write = [&](const std::string& path) { return CSbig::Write(&scaled, path.c_str(), kSbigTypeST7, nullptr, nullptr); };
        ExpectSameWriteEitherWay(write, PathOf("fast.st7"), PathOf("own.st7"), true, name + " scaled");
    }

    std::vector<std::uint8_t> rows;
    for (int i = 0; i < 12; ++i) Put16(rows, static_cast<std::uint16_t>(i));
    const std::vector<std::string> head = {"ST-7 Image", "Width = 4", "Height = 3", "End"};
    // One byte of the 24 is missing: the header is good, so the refusal comes from the size test.
    ExpectSameReadEitherWay(CSbig::Read, WriteBytes("short.st7", MakeFile(head, {rows.begin(), rows.end() - 1})), false, "short");
    ExpectSameReadEitherWay(CSbig::Read, WriteBytes("tiny.st7", {'S', 'T'}), false, "tiny");
    ExpectSameReadEitherWay(CSbig::Read, WriteBytes("nowidth.st7", MakeFile({"ST-7 Image", "Height = 3", "End"}, rows)),
                            false, "no width");
    CImage image;
    ASSERT_EQ(CSbig::Read(&image, WriteBytes("raw.st7", MakeFile(head, rows)).c_str(), nullptr, nullptr), 0);
    // Steps of 1 pack each row of four into 5 bytes, so the file really holds packed rows, which
    // the block path leaves to the decoder.
    ASSERT_EQ(CSbig::Write(&image, PathOf("packed.st7").c_str(), kSbigTypeST7 + kSbigTypeCompressed, nullptr, nullptr), 0);
    ExpectSameReadEitherWay(CSbig::Read, PathOf("packed.st7"), false, "compressed");
}
