/*
 * Exercises CVelImageIO::WriteImageFile from in-memory image to file and back, checking the
 * samples, the depth and format fields recorded on the image, and the messages gathered in
 * m_boxes. Most round trips read back through the fixture's Read, while the source files of the
 * 16-bit test come straight from the format libraries, so reading is proved before the save is
 * judged. The last test reads with cfitsio instead, to see the stored form itself. Loops that
 * expect a refusal empty m_boxes first, so that the count of one belongs to the current case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Fits.h"
#include "ImgioTestSupport.h"
#include "Jpeg.h"
#include "Png.h"
#include "Registry.h"
#include "Sbig.h"
#include "Tiff.h"
#include "VelImageIO.h"

// The program's own LONGLONG stands; cfitsio takes it.
#define LONGLONG_TYPE
#include <fitsio.h>

using namespace imgiotest;

namespace {

// The 16-bit values every round trip must keep: both ends, the signed boundary and a few between.
const std::vector<unsigned short> kValues16 = {0, 1, 255, 256, 32767, 32768, 32769, 40000, 65534, 65535, 12345, 7};

class ImageWrite : public IoFolder {
protected:
    // Loads path with float samples (-32), so tests can compare values without regard to the depth
    // in the file. Returns ReadFile's code, 1 on success.
    int Read(CVelImage* image, const std::string& path)
    {
        CReadParam param;
        param.SetFileTypeDefaulted(path.c_str());
        int autoLevel = 0;
        return CVelImageIO::ReadFile(image, path.c_str(), &param, -32, &autoLevel);
    }

    // A 16-bit unsigned 6 x 2 image of kValues16, written by the format library itself.
    std::string WriteSource16(const std::string& name)
    {
        // Width 6, height 2 and one plane hold exactly the twelve entries of kValues16. The single
        // copy below fills both rows at once, so it relies on rows of 6 x 2 = 12 bytes lying back
        // to back; another width must keep that true.
        CImage image(16, 6, 2, 1, 1.0, 0.0, 0);
        std::memcpy(image.GetImageAdr(0, 0, 0), kValues16.data(), kValues16.size() * 2);
        image.SetDefaultLevel();
        const std::string path = PathOf(name);
        const int type = CVelImageIO::GetFileType(path.c_str());
        // Stays -1 when the extension matches no branch below, so an unsupported name fails the
        // check at the end instead of passing unnoticed.
        int code = -1;
        if (type == IMGFILE_FITS) {
            CImage fits(16, 6, 2, 1, 1.0, 0.0, 1);
            EXPECT_NE(fits.ChangeBits(&image, 16, 1, 0), 0);  // BZERO 32768 keeps the upper half
            code = CFits::Write(&fits, path.c_str(), nullptr, nullptr);
        } else if (type == IMGFILE_TIFF) {
            code = CTiff::Write(&image, path.c_str(), 0, 0, nullptr, nullptr);
        } else if (type == IMGFILE_PNG) {
            code = CPng::Write(&image, path.c_str(), 5, 0, 16, nullptr, nullptr);
        } else if (type == IMGFILE_SBIG) {
            image.SetOrgFileFormat("SBIG ST-7");
            image.SetOrgBitsPixel(16);
            code = CSbig::Write(&image, path.c_str(), kSbigTypeST7, nullptr, nullptr);
        }
        // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. The
        // path is returned even after a failure.
        EXPECT_EQ(code, 0) << name;
        return path;
    }
};

}  // namespace

TEST_F(ImageWrite, SixteenBitDataRoundTripExactly)
{
    // Every 16-bit integer is exact in a float, so the comparisons need no tolerance.
    const std::vector<float> expected(kValues16.begin(), kValues16.end());
    for (const char* ext : {"fts", "tif", "png", "st7"}) {
        CVelImage image;
        ASSERT_EQ(Read(&image, WriteSource16(std::string("src.") + ext)), 1) << ext;
        ASSERT_EQ(Samples(image), expected) << ext;
        // Display levels are for viewing: a narrowed view must not change what is saved.
        image.SetLevel(0, 1000.0, 2000.0);
        const std::string copy = PathOf(std::string("copy.") + ext);
        ASSERT_EQ(CVelImageIO::WriteImageFile(&image, copy.c_str(), 0), 1) << ext;
        CVelImage back;
        ASSERT_EQ(Read(&back, copy), 1) << ext;
        EXPECT_EQ(Samples(back), expected) << ext;
        // The samples are held as floats after reading, yet the save must go back to the 16 bits
        // of the source file.
        EXPECT_EQ(back.GetOrgBitsPixel(), 16) << ext;
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

TEST_F(ImageWrite, FloatFitsRoundTripsWithoutConversion)
{
    CVelImage image;
    // None of these would survive an integer depth: one is negative, two have fractions and 1e6 is
    // above 65535. All three are exact in a float.
    FillFloat(&image, 3, 1, 1, {-1.5f, 0.25f, 1e6f});
    image.SetOrgBitsPixel(-32);
    const std::string path = PathOf("f.fts");
    ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1);
    // A successful save also updates the source image, which now describes the file just written.
    EXPECT_STREQ(image.GetOrgFileFormat(), "FITS");
    EXPECT_EQ(image.GetOrgBitsPixel(), -32);
    EXPECT_EQ(image.GetOrgPlanes(), 1);
    CVelImage back;
    ASSERT_EQ(Read(&back, path), 1);
    EXPECT_EQ(Samples(back), (std::vector<float>{-1.5f, 0.25f, 1e6f}));
}

// An image read from one format and saved without the dialog in another takes a depth the target holds.
TEST_F(ImageWrite, DepthFromAnotherFormatBecomesOneTheTargetHolds)
{
    // readBits is the depth the image claims to come from, writtenBits the depth expected in the
    // new file.
    struct Case { int readBits; const char* ext; int writtenBits; };
    const Case cases[] = {
        {24, "fts", 8},   // a JPEG saved as FITS
        {-32, "png", 8},  // a float FITS saved as PNG
        {-32, "tif", -32},
        {24, "tif", 8},
        {32, "png", 8},
        {0, "fts", -32},  // never read from a file
        {16, "bmp", 24},
    };
    for (const auto& c : cases) {
        CVelImage image;
        // With levels 0 to 255, whole numbers in that range map to themselves at 8 bits, so one
        // expected list serves both the 8-bit and the float targets.
        FillFloat(&image, 4, 1, 1, {0.0f, 10.0f, 100.0f, 255.0f});
        image.SetLevel(0, 0.0, 255.0);
        image.SetOrgBitsPixel(c.readBits);
        // Cases sharing an extension share a file name, so the later one saves over the earlier:
        // the 0-bit FITS case replaces the file of the 24-bit one.
        const std::string path = PathOf(std::string("d.") + c.ext);
        ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1) << c.readBits << " " << c.ext;
        EXPECT_STREQ(image.GetOrgFileName(), path.c_str());
        CVelImage back;
        ASSERT_EQ(Read(&back, path), 1) << c.ext;
        if (std::string(c.ext) == "bmp") continue;  // a bitmap file keeps no depth of its own
        EXPECT_EQ(back.GetOrgBitsPixel(), c.writtenBits) << c.readBits << " " << c.ext;
        EXPECT_EQ(Samples(back), (std::vector<float>{0.0f, 10.0f, 100.0f, 255.0f})) << c.readBits << " " << c.ext;
    }
    EXPECT_TRUE(m_boxes.empty());
}

// The format text is the input that selects progressive coding. Samples are not compared, since
// JPEG is lossy.
TEST_F(ImageWrite, JpegSaveRecordsItsFieldsAndKeepsTheProgressiveChoice)
{
    CVelImage image;
    FillFloat(&image, 8, 8, 3, std::vector<float>(192, 100.0f));
    image.SetOrgFileFormat("JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)");
    const std::string path = PathOf("j.jpg");
    ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1);
    EXPECT_EQ(image.GetOrgBitsPixel(), 24);
    EXPECT_EQ(image.GetOrgPlanes(), 0);
    // STREQ compares bytes, so this literal must stay in the same encoding as the library's own
    // text.
    EXPECT_STREQ(image.GetOrgFileFormat(), "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)");
    EXPECT_STREQ(image.GetOrgFileName(), path.c_str());
    CVelImage back;
    ASSERT_EQ(Read(&back, path), 1);
    EXPECT_STREQ(back.GetOrgFileFormat(), "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)") << "written progressive";
    // This is the depth in memory, asked for by Read, as opposed to the 24 bits recorded for the
    // file.
    EXPECT_EQ(back.GetBitsPixel(), -32);
}

TEST_F(ImageWrite, TiffSaveKeepsCompressionAndByteOrderFromTheFormatText)
{
    CVelImage image;
    FillFloat(&image, 4, 1, 1, {1, 2, 3, 4});
    image.SetOrgBitsPixel(16);
    // 0x4D4D is the TIFF byte-order mark "MM", big-endian. The choice travels only inside the
    // format text.
    image.SetOrgFileFormat(CTiff::GetFileFormatString(5, 0x4D4D));
    const std::string path = PathOf("t.tif");
    ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1);
    EXPECT_STREQ(image.GetOrgFileFormat(), CTiff::GetFileFormatString(5, 0x4D4D));
    CVelImage back;
    ASSERT_EQ(Read(&back, path), 1);
    // The text is made from 5 and 0x4D4D but parsed back as 1 and 1: the two getters use a
    // numbering of their own, not the values passed to GetFileFormatString.
    EXPECT_EQ(CTiff::GetCompressionType(back.GetOrgFileFormat()), 1);
    EXPECT_EQ(CTiff::GetByteOrderType(back.GetOrgFileFormat()), 1);
    EXPECT_EQ(Samples(back), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ImageWrite, TargetsWithoutAWriterAreReported)
{
    struct Case { const char* name; int code; };
    const Case cases[] = {{"a.ccd", 17}, {"a.drk", 17}, {"a.gif", 12}, {"noext", 12}, {"CCD:", 12}};
    for (const auto& c : cases) {
        m_boxes.clear();
        CVelImage image;
        FillFloat(&image, 1, 1, 1, {1});
        // "CCD:" names the camera pseudo file, so it must go in bare; behind a folder it would be
        // an ordinary path.
        const std::string path = std::string(c.name) == "CCD:" ? "CCD:" : PathOf(c.name);
        EXPECT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 0) << c.name;
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_boxes[0], ErrorBox(c.code, path)) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
}

// The folder does not exist, so the writer cannot create the file. The recorded file name must
// change only after a successful save, hence "before" has to survive.
TEST_F(ImageWrite, FormatLibraryFailureIsReportedAndRecordsNothing)
{
    CVelImage image;
    FillFloat(&image, 1, 1, 1, {1});
    image.SetOrgFileName("before");
    const std::string path = PathOf("no/such/folder/a.fts");
    EXPECT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(path), std::string::npos);
    EXPECT_STREQ(image.GetOrgFileName(), "before");
}

TEST_F(ImageWrite, SbigRefusalsInOrder)
{
    struct Case { const char* format; int planes; const char* ext; int textId; };
    // Each row gets past the checks of the rows above it. "FITS" is no SBIG text at all, "SBIG
    // ST-8" is one but does not match the st7 extension, and "SBIG ST-7" matches but has three
    // planes.
    const Case cases[] = {
        {"FITS", 1, "st7", 3128},
        {"SBIG ST-8", 1, "st7", 3129},
        {"SBIG ST-7", 3, "st7", 3130},  // colour is no longer what was read
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        CVelImage image;
        FillFloat(&image, 2, 1, c.planes, std::vector<float>(2 * c.planes, 5.0f));
        image.SetOrgFileFormat(c.format);
        image.SetOrgBitsPixel(16);
        image.SetOrgPlanes(c.planes);
        const std::string path = PathOf(std::string("s.") + c.ext);
        EXPECT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 0) << c.format;
        CString text;
        text.LoadString(c.textId);
        ASSERT_EQ(m_boxes.size(), 1u) << c.format;
        EXPECT_EQ(m_boxes[0], std::string(text.GetString())) << c.format;
        EXPECT_FALSE(fs::exists(path));
    }
}

// Levels of 0 to 255 on all three planes let the samples come back unchanged. The read names its
// type directly, where the fixture's Read derives it from a path.
TEST_F(ImageWrite, ClipboardTakesTheImageAndGivesItBack)
{
    CVelImage image;
    FillFloat(&image, 2, 1, 3, {0, 255, 255, 0, 0, 0});
    image.SetLevel(0, 0.0, 255.0);
    image.SetLevel(1, 0.0, 255.0);
    image.SetLevel(2, 0.0, 255.0);
    ASSERT_EQ(CVelImageIO::WriteImageFile(&image, "CLIPBOARD:", 0), 1);
    CVelImage back;
    CReadParam param;
    param.SetFileType(IMGFILE_CLIPBOARD);
    int autoLevel = 0;
    ASSERT_EQ(CVelImageIO::ReadFile(&back, "CLIPBOARD:", &param, -32, &autoLevel), 1);
    EXPECT_EQ(Samples(back), (std::vector<float>{0, 255, 255, 0, 0, 0}));
    EXPECT_TRUE(m_boxes.empty());
}

// Frames read as unsigned 16-bit words are written in the unsigned form (BZERO 32768) whatever their values,
// so a dim frame is written as a bright one is; data that need the signed range keep it. Read by cfitsio.
TEST_F(ImageWrite, UnsignedSixteenBitFramesKeepTheUnsignedFormWhateverTheirValues)
{
    struct Case { std::vector<float> samples; int isSigned; double bzero; };
    // FITS 16-bit data are signed, so the unsigned form stores value minus 32768: 799 becomes
    // -31969 and 65535 becomes 32767. A sample of -12 would need -32780, below the limit of
    // -32768, so that frame must use the plain signed form.
    const Case cases[] = {
        {{799.0f, 828.0f, 800.0f}, 0, 32768.0},   // a dim camera frame
        {{799.0f, 65535.0f, 0.0f}, 0, 32768.0},   // a bright one
        {{-12.0f, 828.0f, 800.0f}, 0, 0.0},       // below zero after a dark: the signed form holds it
        {{799.0f, 828.0f, 800.0f}, 1, 0.0},       // signed data stay signed
    };
    for (const Case& c : cases) {
        CVelImage image;
        FillFloat(&image, 3, 1, 1, c.samples);
        image.SetSigned(c.isSigned);
        image.SetOrgBitsPixel(16);
        const std::string path = PathOf("frame.fts");
        ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1);
        fitsfile* file = nullptr;
        int status = 0, bitpix = 0;
        double bzero = 0.0;
        ASSERT_EQ(fits_open_file(&file, path.c_str(), READONLY, &status), 0);
        // Gives the raw BITPIX, so 16 is expected with or without the offset.
        fits_get_img_type(file, &bitpix, &status);
        // A missing BZERO counts as 0. The status must be cleared, because cfitsio calls return at
        // once when handed an earlier error, and the samples below would stay unread.
        if (fits_read_key(file, TDOUBLE, "BZERO", &bzero, nullptr, &status) == KEY_NO_EXIST) {
            status = 0;
            bzero = 0.0;
        }
        std::vector<double> read(3);
        int nulls = 0;
        // cfitsio applies BZERO here, so the values are the real ones in both forms.
        fits_read_img(file, TDOUBLE, 1, 3, nullptr, read.data(), &nulls, &status);
        fits_close_file(file, &status);
        // An error stays in status through the later calls, so this one check covers them all.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(bitpix, 16);
        EXPECT_EQ(bzero, c.bzero) << c.samples[0] << " signed " << c.isSigned;
        EXPECT_EQ(read, std::vector<double>(c.samples.begin(), c.samples.end()));
    }
}
