/*
 * Checks that a band of rows read from a FITS file holds bit for bit the floats that a read of the
 * whole file gives for those rows. WriteFits builds the file by hand from cards and StoredBytes,
 * CVelImageIO::ReadFile supplies the reference, and the band comes both from ReadImageRows and
 * from a CImageRowReader kept open. The two differ in their results: ReadImageRows gives 1 for
 * success and shows a box when the file is missing, while the reader gives 0 or an error code and
 * stays silent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FitsPlain.h"
#include "ImageRows.h"
#include "ImgioTestSupport.h"
#include "ReadParam.h"
#include "VelImageIO.h"

using namespace imgiotest;

namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 9;

struct Format {
    // As in BITPIX: positive for integers, negative for floats. The absolute value over 8 is the
    // sample size in bytes.
    int bits;
    double bscale, bzero;
    int planes;
    bool blank;  // integers: a BLANK card whose value some samples hold
};

// A stored sample of the format: spread over the type's whole range, negative ones included, and for
// floats one NaN.
std::string StoredBytes(const Format& f, int i)
{
    std::uint64_t u = 0;
    int bytes = std::abs(f.bits) / 8;
    // Scatters the index over -50001 to 50001, the same on each run: i = 1 leaves the remainder
    // 56132 and so gives 6131. The LL constant keeps the product out of int, which it would
    // overflow.
    const std::int64_t spread = (i * 2654435761LL) % 100003 - 50001;
    switch (f.bits) {
    case 8: u = static_cast<std::uint8_t>(i * 37); break;
    // The factor 655/1000 brings the largest spread to 32750, inside a signed 16-bit sample. With
    // blank set, samples 3, 14, 25 and so on hold the -7 that the BLANK card names.
    case 16: u = static_cast<std::uint16_t>(f.blank && i % 11 == 3 ? -7 : spread * 655 / 1000); break;
    case 32: u = static_cast<std::uint32_t>(static_cast<std::int32_t>(spread * 42949)); break;
    case -32: {
        const float v = i == 5 ? NAN : static_cast<float>(spread) / 7.0f;
        std::uint32_t w;
        std::memcpy(&w, &v, 4);
        u = w;
        break;
    }
    case -64: {
        // The tiny term adds digits a float cannot hold, so both ways of reading must round to the
        // same float.
        const double v = static_cast<double>(spread) / 3.0 + 1e-9 * i;
        std::memcpy(&u, &v, 8);
        break;
    }
    default: break;
    }
    std::string out;
    // FITS stores the highest byte first. A 16-bit -7 goes out as FF, then F9, whatever the byte
    // order of the machine.
    for (int s = (bytes - 1) * 8; s >= 0; s -= 8) out.push_back(static_cast<char>((u >> s) & 0xFF));
    return out;
}

std::string Card(const std::string& text)
{
    std::string card = text;
    card.resize(80, ' ');
    return card;
}

std::string Keyword(const char* key, const std::string& value)
{
    // A card's 80 characters and the terminating null. The format puts the equals sign in column 9
    // and right-aligns the value to column 30, the fixed FITS layout.
    char text[81];
    std::snprintf(text, sizeof(text), "%-8s= %20s", key, value.c_str());
    return Card(text);
}

std::string Number(double v)
{
    char text[32];
    // 17 significant digits bring a double back unchanged, so the scale in the file is exactly the
    // one in the table.
    std::snprintf(text, sizeof(text), "%.17g", v);
    return text;
}

void WriteFits(const std::string& path, const Format& f)
{
    std::string bytes = Keyword("SIMPLE", "T") + Keyword("BITPIX", std::to_string(f.bits)) +
                        Keyword("NAXIS", f.planes == 3 ? "3" : "2") + Keyword("NAXIS1", std::to_string(kWidth)) +
                        Keyword("NAXIS2", std::to_string(kHeight));
    if (f.planes == 3) bytes += Keyword("NAXIS3", "3");
    // Scale and zero cards are left out at their defaults, so the plain formats also cover a
    // header without them.
    if (f.bscale != 1.0) bytes += Keyword("BSCALE", Number(f.bscale));
    if (f.bzero != 0.0) bytes += Keyword("BZERO", Number(f.bzero));
    if (f.blank) bytes += Keyword("BLANK", "-7");
    bytes += Card("END");
    // FITS headers and data each fill whole blocks of 2880 bytes, the header padded with spaces
    // and the data with zeros. Six cards are 480 bytes and grow to 2880; 126 bytes of 16-bit
    // samples after them make 3006, which grows to 5760.
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, ' ');
    for (int i = 0; i < kWidth * kHeight * f.planes; ++i) bytes += StoredBytes(f, i);
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, '\0');
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares bytes, not values: a NaN is unequal to itself, so a comparison of floats would fail on
// the row that holds one.
bool SameRow(const float* a, const float* b) { return std::memcmp(a, b, sizeof(float) * kWidth) == 0; }

class ImageRows : public IoFolder {};

TEST_F(ImageRows, EveryRangeHasTheSamplesOfTheWholeRead)
{
    const Format formats[] = {
        {8, 1.0, 0.0, 1, false},           {8, 2.0, -100.0, 3, false},       {16, 1.0, 0.0, 1, false},
        {16, 1.0, 32768.0, 1, false},      {16, 0.5, 10.0, 3, true},         {32, 1.0, 0.0, 1, false},
        {32, 1.0, 2147483648.0, 1, false}, {32, 3.0, -5.0, 1, true},         {-32, 1.0, 0.0, 3, false},
        {-32, 2.0, 1.0, 1, false},         {-64, 1.0, 0.0, 1, false},        {-64, 0.25, 3.0, 1, false},
    };
    struct Range { int first, count; };
    // (two of one height after another: a reader's band keeps its store)
    const Range ranges[] = {{0, kHeight}, {0, 1}, {3, 4}, {5, 4}, {kHeight - 1, 1}};
    const std::string path = PathOf("rows.fts");
    for (const Format& f : formats) {
        WriteFits(path, f);
        for (bool blocks : {true, false}) {
            // The call hands back the earlier setting, which is put back once both types have been
            // read this way.
            const bool was = FitsSetBlockIo(blocks);
            for (int type : {IMGFILE_FITS, IMGFILE_FITS_UNSIGNED}) {
                SCOPED_TRACE(testing::Message() << "bits " << f.bits << " scale " << f.bscale << " zero " << f.bzero
                                                << " planes " << f.planes << " blocks " << blocks << " type " << type);
                CReadParam param;
                param.SetFileType(type);
                CVelImage whole;
                ASSERT_EQ(CVelImageIO::ReadFile(&whole, path.c_str(), &param, -32, nullptr), 1);
                // each range read on its own, and all of them in turn through one open reader into one band
                CImageRowReader reader;
                ASSERT_EQ(reader.Open(path.c_str(), &param), 0);
                EXPECT_EQ(reader.GetHeight(), kHeight);
                // Lives across the ranges, so each read has to fit it to a new row count, from 9
                // to 1 to 4, without leftovers of the last one.
                CVelImage kept;
                for (const Range& r : ranges) {
                    CVelImage alone;
                    ASSERT_EQ(ReadImageRows(&alone, path.c_str(), &param, -32, r.first, r.count), 1);
                    ASSERT_EQ(reader.Read(&kept, -32, r.first, r.count), 0);
                    // the same cards, the read's own notes not piling up from read to read
                    EXPECT_EQ(kept.GetFitsHeader().GetCount(), alone.GetFitsHeader().GetCount());
                    for (const CVelImage* band : {&alone, &kept}) {
                        ASSERT_EQ(band->GetWidth(), kWidth);
                        ASSERT_EQ(band->GetHeight(), r.count);
                        ASSERT_EQ(band->GetPlanes(), f.planes);
                        ASSERT_EQ(band->GetBitsPixel(), -32);
                        // Row y of the band is row first + y of the file: for the range {5, 4},
                        // band row 3 is checked against row 8, the last.
                        for (int p = 0; p < f.planes; ++p)
                            for (int y = 0; y < r.count; ++y)
                                EXPECT_TRUE(SameRow(band->GetRowAdr(y, p), whole.GetRowAdr(r.first + y, p)))
                                    << "row " << r.first + y << " plane " << p;
                    }
                }
            }
            FitsSetBlockIo(was);
        }
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ImageRows, RowsOutsideOrOtherTypesAreRefusedAndFailuresReported)
{
    const std::string path = PathOf("rows.fts");
    WriteFits(path, {16, 1.0, 0.0, 1, false});
    CReadParam fits;
    fits.SetFileType(IMGFILE_FITS);
    CVelImage band;
    // Rows 7 to 9 run one past the last row, 8; the others start before the first row or ask for
    // no rows. All give 0 without a box, as the check of m_boxes further down shows.
    for (auto [first, count] : {std::pair{kHeight - 2, 3}, std::pair{-1, 2}, std::pair{0, 0}})
        EXPECT_EQ(ReadImageRows(&band, path.c_str(), &fits, -32, first, count), 0) << first << " " << count;
    CReadParam tiff;
    tiff.SetFileType(IMGFILE_TIFF);
    EXPECT_FALSE(CanReadImageRows(&tiff));
    EXPECT_EQ(ReadImageRows(&band, path.c_str(), &tiff, -32, 0, 1), 0);
    // an open reader refuses the same ranges, keeps reading those inside, and reports nothing itself
    CImageRowReader reader;
    EXPECT_EQ(reader.Open(path.c_str(), &tiff), 11);
    ASSERT_EQ(reader.Open(path.c_str(), &fits), 0);
    for (auto [first, count] : {std::pair{kHeight - 2, 3}, std::pair{-1, 2}, std::pair{0, 0}})
        EXPECT_EQ(reader.Read(&band, -32, first, count), 11) << first << " " << count;
    EXPECT_EQ(reader.Read(&band, -32, kHeight - 2, 2), 0);
    EXPECT_TRUE(m_boxes.empty());

    const std::string missing = PathOf("missing.fts");
    // A failed Open also gives up the file that was open before: the reader is closed afterwards,
    // and Read repeats code 3 instead of serving rows of the old file.
    EXPECT_EQ(reader.Open(missing.c_str(), &fits), 3);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Read(&band, -32, 0, 1), 3);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(ReadImageRows(&band, missing.c_str(), &fits, -32, 0, 1), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], ErrorBox(3, missing));
}

}  // namespace
