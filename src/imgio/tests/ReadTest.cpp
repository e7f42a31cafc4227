/*
 * Reads files the way the program does, through CVelImageIO::ReadFile to 32-bit floats, and checks
 * samples, scale, header cards and the box shown on failure. The fixture's Read picks the type and
 * calls ReadFile, and WriteFits16 makes small inputs with known stored values. Mind the two
 * conventions side by side: CVelImageIO calls give 1 for success, CFits calls give 0. One test
 * runs over the bad-input files of the format libraries, and the last follows header cards through
 * a read and a save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Fits.h"
#include "ImgioTestSupport.h"
#include "Registry.h"
#include "VelImageIO.h"

using namespace imgiotest;

namespace {

class ImageRead : public IoFolder {
protected:
    // Reads path as the name gives (or as type) into image; the result of ReadFile.
    int Read(CVelImage* image, const std::string& path, int type = -1)
    {
        CReadParam param;
        // A negative type means going by the name. The defaulting setter turns some codes into 0,
        // the clipboard's among them, so a test that wants such a type has to pass it.
        if (type < 0) param.SetFileTypeDefaulted(path.c_str());
        else param.SetFileType(type);
        // Starts at a value that is neither off nor on, so a successful read that left it unset
        // would fail the comparison below.
        int autoLevel = -1;
        const int ok = CVelImageIO::ReadFile(image, path.c_str(), &param, -32, &autoLevel);
        if (ok) {
            EXPECT_EQ(autoLevel, CVelImageIO::GetAutoLevel());
        }
        return ok;
    }

    // A 16-bit FITS of the stored values with BSCALE and BZERO.
    std::string WriteFits16(const std::string& name, const std::vector<short>& stored, double bscale, double bzero)
    {
        CImage image(16, static_cast<int>(stored.size()), 1, 1, bscale, bzero, 1);
        // The stored integers go in directly, so the scale and zero given above describe them but
        // have not been applied.
        std::memcpy(image.GetImageAdr(0, 0, 0), stored.data(), stored.size() * sizeof(short));
        const std::string path = PathOf(name);
        EXPECT_EQ(CFits::Write(&image, path.c_str(), nullptr, nullptr), 0);
        return path;
    }
};

}  // namespace

TEST_F(ImageRead, ScaleAndZeroAreFoldedIntoTheSamples)
{
    // The first row folds 2 * stored + 32768 into the samples: 1 becomes 32770 and -1 becomes
    // 32766. The image must then report scale 1 and zero 0, or the scaling would be applied a
    // second time by whoever uses them.
    struct Case { double bscale, bzero; std::vector<float> expected; double keptScale, keptZero; };
    const Case cases[] = {
        {2.0, 32768.0, {32768.0f, 32770.0f, 32766.0f, 32768.0f + 2 * 32767.0f}, 1.0, 0.0},
        // Within 1e-6 of 1 and 0 after rounding to single precision: the samples stay as stored.
        {1.0000001, 0.0000005, {0.0f, 1.0f, -1.0f, 32767.0f}, 1.0000001, 0.0000005},
    };
    for (const auto& c : cases) {
        const std::string path = WriteFits16("s.fts", {0, 1, -1, 32767}, c.bscale, c.bzero);
        CVelImage image;
        ASSERT_EQ(Read(&image, path), 1);
        EXPECT_EQ(image.GetBitsPixel(), -32);
        EXPECT_EQ(Samples(image), c.expected) << c.bscale;
        EXPECT_NEAR(image.GetBscale(), c.keptScale, 1e-12);
        EXPECT_NEAR(image.GetBzero(), c.keptZero, 1e-12);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ImageRead, UnsignedFitsTypeReadsTheSameFileAsUnsigned)
{
    // The same 16 bits read both ways: -1 is FFFF, unsigned 65535, and -32768 is 8000, unsigned
    // 32768. Values from 0 to 32767 do not change.
    const std::string path = WriteFits16("u.fts", {-1, 0, 5, -32768}, 1.0, 0.0);
    CVelImage asSigned, asUnsigned;
    ASSERT_EQ(Read(&asSigned, path, IMGFILE_FITS), 1);
    ASSERT_EQ(Read(&asUnsigned, path, IMGFILE_FITS_UNSIGNED), 1);
    EXPECT_EQ(Samples(asSigned), (std::vector<float>{-1.0f, 0.0f, 5.0f, -32768.0f}));
    EXPECT_EQ(Samples(asUnsigned), (std::vector<float>{65535.0f, 0.0f, 5.0f, 32768.0f}));
}

TEST_F(ImageRead, FailuresAreReportedWithTheirCodes)
{
    struct Case { std::string path; int type; int code; };
    // Code 3 is a missing file, 12 a type that is not read. The file a.fts is never made here, yet
    // types 7 and 99 give 12 and not 3, so the type is judged before the file is looked for.
    // "CCD:" keeps its own type and fails with 4.
    const Case cases[] = {
        {PathOf("missing.fts"), -1, 3},
        {PathOf("a.gif"), -1, 12},
        {PathOf("a.fts"), 7, 12},
        {PathOf("a.fts"), 99, 12},
        {"CCD:", -1, 4},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        CVelImage image;
        EXPECT_EQ(Read(&image, c.path, c.type), 0) << c.path;
        ASSERT_EQ(m_boxes.size(), 1u) << c.path;
        EXPECT_EQ(m_boxes[0], ErrorBox(c.code, c.path)) << c.path;
    }
}

TEST_F(ImageRead, CancelledClipboardReadShowsNothing)
{
    CVelImage image;
    // The one failure here that stays silent: the result is 0 as for an error, but a cancel needs
    // no box. The message after the check is evaluated just when it fails, so front() is not
    // called on an empty list.
    EXPECT_EQ(Read(&image, "CLIPBOARD:", IMGFILE_CLIPBOARD), 0);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

TEST_F(ImageRead, AutoLevelComesFromTheRegistry)
{
    EXPECT_EQ(CVelImageIO::GetAutoLevel(), 1);
    CRegistry::Write("General", "AutoLevelOnOpen", 0, 0);
    EXPECT_EQ(CVelImageIO::GetAutoLevel(), 0);
    // The setting outlives this test, and the first check above expects 1.
    CRegistry::Write("General", "AutoLevelOnOpen", 1, 0);
}

TEST_F(ImageRead, AReusedImageKeepsNothingOfItsLastFile)
{
    CVelImage image;
    FillFloat(&image, 2, 1, 1, {1, 2});
    image.GetFitsHeader().Add("OBJECT  = 'old'");
    image.SetCameraMaker("old");
    // As many samples as the image already holds, so a read that kept the old ones would show in
    // the values and not in the size.
    const std::string path = WriteFits16("n.fts", {3, 4}, 1.0, 0.0);
    ASSERT_EQ(Read(&image, path), 1);
    EXPECT_EQ(image.GetFitsHeader().Find("OBJECT"), -1);
    EXPECT_STREQ(image.GetCameraMaker(), "");
    EXPECT_EQ(Samples(image), (std::vector<float>{3, 4}));
}

// Every bad-input corpus of the format libraries read through this layer: a reported code or an image,
// never a crash. The corpus file names start with the code their reader gives.
TEST_F(ImageRead, EveryCorpusFileGivesItsCodeThroughTheDispatch)
{
    const fs::path src = fs::path(IMGIO_SOURCE_DIR).parent_path();
    const fs::path corpora[] = {src / "jpegio/tests/corpus",      src / "outside/tiffio/tests/corpus",
                                src / "outside/pngio/tests/corpus", src / "outside/bmpio/tests/corpus",
                                src / "outside/sbigio/tests/corpus", src / "outside/bitrancam/tests/corpus",
                                src / "outside/fitsio/tests/corpus"};
    int files = 0;
    for (const auto& corpus : corpora) {
        // A corpus folder that is not there is passed over; the count at the end notices if too
        // few files were read.
        if (!fs::is_directory(corpus)) continue;
        for (const auto& entry : fs::directory_iterator(corpus)) {
            const std::string path = entry.path().string();
            // Files whose extension has no type, such as notes beside the samples, are left out.
            if (CVelImageIO::GetFileType(path.c_str()) == 0) continue;
            m_boxes.clear();
            // Takes the digits at the start of the name: "12-x.jpg" would expect code 12. A name
            // without leading digits gives 0, which means the file must read well.
            const int expected = std::atoi(entry.path().filename().string().c_str());
            CVelImage image;
            const int ok = Read(&image, path);
            EXPECT_EQ(ok, expected == 0 ? 1 : 0) << path;
            if (expected != 0) {
                ASSERT_EQ(m_boxes.size(), 1u) << path;
                EXPECT_EQ(m_boxes[0], ErrorBox(expected, path));
            } else {
                EXPECT_EQ(image.GetBitsPixel(), -32) << path;
            }
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}

// A card another program wrote keeps its text through the program's own read (to floats) and save.
TEST_F(ImageRead, CardTextSurvivesTheProgramsReadAndSave)
{
    CImage source(16, 2, 1, 1, 1.0, 0.0, 1);
    // The wide padding, the unit comment and the long fraction of DEC would not survive if the
    // cards were parsed into numbers and printed anew, so the texts are compared in full.
    source.GetFitsHeader().Add("RA      =                83.82 / [deg]");
    source.GetFitsHeader().Add("DEC     =   -5.391111111111111");
    const std::string in = PathOf("astro.fts");
    ASSERT_EQ(CFits::Write(&source, in.c_str(), nullptr, nullptr), 0);
    CVelImage image;
    ASSERT_EQ(Read(&image, in), 1);
    const std::string out = PathOf("saved.fts");
    ASSERT_EQ(CVelImageIO::WriteImageFile(&image, out.c_str(), 0), 1);
    CImage back;
    ASSERT_EQ(CFits::Read(&back, out.c_str(), 1, nullptr, nullptr), 0);
    const CFitsHeader& header = back.GetFitsHeader();
    // Find gives -1 for a missing card, so this must stop the test before GetAt uses the index.
    ASSERT_GE(header.Find("RA"), 0);
    EXPECT_EQ(header.GetAt(header.Find("RA")), CString("RA      =                83.82 / [deg]"));
    ASSERT_GE(header.Find("DEC"), 0);
    EXPECT_EQ(header.GetAt(header.Find("DEC")), CString("DEC     =   -5.391111111111111"));
}
