/*
 * Saves images through WriteImageFile with its dialogs answered by scripted steps, then checks
 * three things: which dialogs came up, what the registry kept, and what the file holds. Save
 * queues the steps and records the template ids in m_seen; the files are read back through the
 * library's own reader or through libtiff. The choices made in a dialog are stored under "IO" in
 * the registry and preset the next one, so the fixture clears that section before each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "ImgioTestSupport.h"
#include "Registry.h"
#include "Tiff.h"
#include "TestControls.h"
#include "VelImageIO.h"

#include <tiffio.h>

using namespace imgiotest;

namespace {

using Step = std::function<void(CDialog*)>;

// Answers the modal dialogs that come up, in order, each with its step; the template ids seen are kept.
void WhenModals(std::vector<Step> steps, std::vector<UINT>* seen)
{
    // Each call arms one callback for the first step, and that callback arms the next with the
    // steps left. With two steps, the first dialog is answered by step one after step two has been
    // armed for the question it may raise. seen must outlive the whole save; Save passes its own
    // member.
    if (steps.empty()) return;
    Step first = steps.front();
    steps.erase(steps.begin());
    AfxTestWhenModal([first, rest = std::move(steps), seen](CWnd* w) {
        auto* d = static_cast<CDialog*>(w);
        seen->push_back(d->GetTemplateId());
        WhenModals(rest, seen);  // the next dialog may open as soon as this one ends
        first(d);
    });
}

Step Cancel() { return [](CDialog* d) { AfxTestClick(d, IDCANCEL); }; }

class WriteWithDialog : public IoFolder {
protected:
    void SetUp() override
    {
        IoFolder::SetUp();
        // Clears stored presets and answers, so that each test sees only the values it writes
        // itself.
        CRegistry::DeleteSection(CRegistry::keyProduct, "IO");
    }
    // Reads with -32 as the requested depth, so the tests compare float samples. The depth of the
    // file itself remains available from GetOrgBitsPixel, for example 16 for a 16-bit FITS file.
    int Read(CVelImage* image, const std::string& path)
    {
        CReadParam param;
        param.SetFileTypeDefaulted(path.c_str());
        int autoLevel = 0;
        return CVelImageIO::ReadFile(image, path.c_str(), &param, -32, &autoLevel);
    }
    // Returns 1 when the file was written and 0 after a cancel. m_seen is emptied first, so it
    // describes the latest save only.
    int Save(CVelImage* image, const std::string& name, std::vector<Step> steps)
    {
        m_seen.clear();
        WhenModals(std::move(steps), &m_seen);
        return CVelImageIO::WriteImageFile(image, PathOf(name).c_str(), 1);
    }
    // The default -99 is none of the values the tests expect, so an entry that was never written
    // cannot pass for a stored one.
    static int IoInt(const char* name) { return CRegistry::Read("IO", name, -99); }

    std::vector<UINT> m_seen;
};

}  // namespace

TEST_F(WriteWithDialog, JpegTakesTheChosenQualityAndProgressiveMode)
{
    CVelImage image;
    FillFloat(&image, 8, 8, 3, std::vector<float>(192, 100.0f));
    // The preset 6 differs from the 3 typed below, so the same entry shows both that the dialog
    // reads it and that OK overwrites it.
    CRegistry::Write("IO", "SaveJpegQuality", 6);
    CString shown;
    ASSERT_EQ(Save(&image, "a.jpg", {[&](CDialog* d) {
                  d->GetDlgItemText(1004, shown);
                  AfxTestSetText(d, 1004, "3");
                  AfxTestCheck(d, 1003);
                  AfxTestClick(d, IDOK);
              }}),
              1);
    EXPECT_EQ(m_seen, (std::vector<UINT>{3000}));
    EXPECT_EQ(shown, "6") << "preset from the registry";
    EXPECT_EQ(IoInt("SaveJpegQuality"), 3);
    EXPECT_EQ(IoInt("SaveJpegProgressive"), 1);
    CVelImage back;
    ASSERT_EQ(Read(&back, PathOf("a.jpg")), 1);
    EXPECT_STREQ(back.GetOrgFileFormat(), "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)") << "written progressive";

    // Cancel writes nothing and leaves the registry alone
    ASSERT_EQ(Save(&image, "b.jpg", {[](CDialog* d) {
                  // The 9 is typed but not confirmed; the registry must still hold the 3 of the
                  // first save.
                  AfxTestSetText(d, 1004, "9");
                  AfxTestClick(d, IDCANCEL);
              }}),
              0);
    EXPECT_FALSE(fs::exists(PathOf("b.jpg")));
    EXPECT_EQ(IoInt("SaveJpegQuality"), 3);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WriteWithDialog, FitsAsksWhatToDoWithValuesOutsideTheDepth)
{
    // Neither 16-bit form holds these: -100 is below the unsigned range and 70000 above both. That
    // is what brings up the question.
    const std::vector<float> values = {-100.0f, 0.0f, 70000.0f, 1000.0f};
    auto sixteenBits = [](CDialog* d) {
        AfxTestClick(d, 1013);
        AfxTestClick(d, 1011);
        AfxTestClick(d, IDOK);
    };
    struct Case { int remembered; int answerId; int stored; };
    // Each case remembers the opposite of what it then answers, so the stored value has to change.
    // Button 1048 clips and is stored as 0, button 1049 compresses and is stored as 1.
    const Case cases[] = {{1, 1048, 0}, {0, 1049, 1}};
    for (const Case& c : cases) {
        CVelImage image;
        FillFloat(&image, 4, 1, 1, values);
        CRegistry::Write("IO", "ChangeBitsMode", c.remembered);
        int presetChecked = -1;
        ASSERT_EQ(Save(&image, "q.fts", {sixteenBits, [&](CDialog* d) {
                           // Looks for the button of the remembered answer before the step clicks
                           // the other: 1 presets 1049, 0 presets 1048.
                           presetChecked = d->IsDlgButtonChecked(c.remembered ? 1049 : 1048);
                           AfxTestClick(d, c.answerId);
                           AfxTestClick(d, IDOK);
                       }}),
                  1);
        EXPECT_EQ(m_seen, (std::vector<UINT>{3002, 3011}));
        EXPECT_EQ(presetChecked, 1) << "preset to the last answer";
        EXPECT_EQ(IoInt("ChangeBitsMode"), c.stored);
        EXPECT_EQ(IoInt("SaveFitsBitsPixel"), 16);
        CVelImage back;
        ASSERT_EQ(Read(&back, PathOf("q.fts")), 1);
        EXPECT_EQ(back.GetOrgBitsPixel(), 16);
        const std::vector<float> got = Samples(back);
        if (c.stored == 0) {
            EXPECT_EQ(got, (std::vector<float>{0.0f, 0.0f, 65535.0f, 1000.0f})) << "clipped to the unsigned form";
        } else {
            // The samples are -100, 0, 70000 and 1000, so ascending order is index 0, 1, 3, 2. The
            // exact levels are left open; a span of 70100 has to be squeezed into 16 bits, yet
            // keep more than 60000 of them.
            EXPECT_TRUE(got[0] < got[1] && got[1] < got[3] && got[3] < got[2]) << "compressed, order kept";
            EXPECT_GT(got[2] - got[0], 60000.0f) << "the whole range is used";
        }
    }

    // A stored level expansion answers without asking; Cancel in the question writes nothing.
    CVelImage image;
    FillFloat(&image, 4, 1, 1, values);
    // With 0 stored here only the options dialog comes up. The -1 written afterwards brings the
    // question back.
    CRegistry::Write("IO", "SaveFitsLevelExpansion", 0);
    ASSERT_EQ(Save(&image, "r.fts", {sixteenBits}), 1);
    EXPECT_EQ(m_seen, (std::vector<UINT>{3002}));
    CRegistry::Write("IO", "SaveFitsLevelExpansion", -1);
    CRegistry::Write("IO", "ChangeBitsMode", 1);
    // The first dialog is confirmed and only the question is cancelled; even so no file may
    // appear, and the remembered answer stays 1.
    ASSERT_EQ(Save(&image, "s.fts", {sixteenBits, Cancel()}), 0);
    EXPECT_FALSE(fs::exists(PathOf("s.fts")));
    EXPECT_EQ(IoInt("ChangeBitsMode"), 1);

    // values that fit are converted without a question
    CVelImage small;
    // From -100 to 7000 everything fits the signed form, -32768 to 32767, so one step is enough
    // although a value is negative.
    FillFloat(&small, 4, 1, 1, {-100.0f, 0.0f, 7000.0f, 1000.0f});
    ASSERT_EQ(Save(&small, "t.fts", {sixteenBits}), 1);
    EXPECT_EQ(m_seen, (std::vector<UINT>{3002}));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WriteWithDialog, TiffPngAndBmpWriteWhatWasChosen)
{
    CVelImage image;
    FillFloat(&image, 4, 1, 1, {0.0f, 10.0f, 100.0f, 255.0f});
    image.SetLevel(0, 0.0, 255.0);

    // Picks 16 bits, byte order 1 and compression 1. Each choice is checked twice: in the
    // registry, and in the file, where the format text yields compression and byte order.
    ASSERT_EQ(Save(&image, "a.tif", {[](CDialog* d) {
                  AfxTestClick(d, 1009);
                  AfxTestClick(d, 1007);
                  AfxTestSelect(d, 1005, 1);
                  AfxTestClick(d, IDOK);
              }}),
              1);
    EXPECT_EQ(IoInt("SaveTiffBitsPixel"), 16);
    EXPECT_EQ(IoInt("SaveTiffCompress"), 1);
    EXPECT_EQ(IoInt("SaveTiffByteOrder"), 1);
    CVelImage tiff;
    ASSERT_EQ(Read(&tiff, PathOf("a.tif")), 1);
    EXPECT_EQ(tiff.GetOrgBitsPixel(), 16);
    EXPECT_EQ(CTiff::GetCompressionType(tiff.GetOrgFileFormat()), 1);
    EXPECT_EQ(CTiff::GetByteOrderType(tiff.GetOrgFileFormat()), 1);

    ASSERT_EQ(Save(&image, "a.png", {[](CDialog* d) {
                  AfxTestSetText(d, 1051, "9");
                  AfxTestClick(d, 1054);
                  AfxTestClick(d, IDOK);
              }}),
              1);
    EXPECT_EQ(IoInt("SavePngCompression"), 9);
    EXPECT_EQ(IoInt("SavePngBitDepth"), 1);
    CVelImage png;
    ASSERT_EQ(Read(&png, PathOf("a.png")), 1);
    EXPECT_EQ(png.GetOrgBitsPixel(), 16);

    ASSERT_EQ(Save(&image, "a.dib", {[](CDialog* d) {
                  AfxTestClick(d, 1017);
                  AfxTestClick(d, IDOK);
              }}),
              1);
    EXPECT_EQ(m_seen, (std::vector<UINT>{3005})) << "a DIB name goes through the BMP writer";
    EXPECT_EQ(IoInt("SaveBmpBits"), 8);
    // Asked of the source image and not of a file read back: after the save it reports the depth
    // chosen in the dialog.
    EXPECT_EQ(image.GetOrgBitsPixel(), 8);
    EXPECT_TRUE(m_boxes.empty());
}

// A float image (a stack) saved as a 16-bit TIFF holds its values, rounded and clipped only outside
// 0..65535, whatever the display stretch: read back through libtiff.
TEST_F(WriteWithDialog, SixteenBitTiffOfAFloatImageHoldsItsValues)
{
    // Covers both ends and the rounding: -3.2 and 0.4 become 0, 2900.6 becomes 2901, 40000.49 goes
    // down to 40000, the halves 12345.5 and 799.5 go up to 12346 and 800, and 65535.2 and 70000
    // end at 65535.
    const std::vector<float> data = {-3.2f, 0.4f, 2900.6f, 12345.5f, 40000.49f, 65535.2f, 70000.0f, 799.5f};
    CVelImage image;
    FillFloat(&image, 4, 2, 1, data);
    image.SetOrgBitsPixel(-32);
    image.SetLevel(0, 799.0, 3000.0);  // a stretch under which every bright value would be white
    ASSERT_EQ(Save(&image, "stack.tif", {[](CDialog* d) {
                  AfxTestClick(d, 1009);  // 16 bits
                  AfxTestClick(d, IDOK);
              }}),
              1);

    TIFF* tiff = TIFFOpen(PathOf("stack.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // A missing depth tag would leave bits at 0 and fail the check. A missing sample format is
    // valid TIFF and means unsigned, which is why that tag is read with its default.
    uint16_t bits = 0, format = SAMPLEFORMAT_UINT;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(format, SAMPLEFORMAT_UINT);
    // These stop the test on a wrong size, before the loop below copies width samples out of each
    // row.
    ASSERT_EQ(width, 4u);
    ASSERT_EQ(height, 2u);
    std::vector<uint16_t> read;
    // The scanline size is in bytes, and a 16-bit sample takes two of them.
    std::vector<uint16_t> row(TIFFScanlineSize(tiff) / 2);
    for (uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), y, 0), 1);
        read.insert(read.end(), row.begin(), row.begin() + width);
    }
    TIFFClose(tiff);
    EXPECT_EQ(read, (std::vector<uint16_t>{0, 0, 2901, 12346, 40000, 65535, 65535, 800}));
}
