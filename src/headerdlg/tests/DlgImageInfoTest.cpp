/*
 * Checks the text that CDlgImageInfo builds for an image (file facts, size, levels, pixel
 * statistics, exposure) and the header editor opened from the dialog. Several tests build a small
 * image with Ramp, call InformationLines and compare whole lines, by index or by searching the
 * returned vector, so order and padding count. The fixture test instead sends real files through a
 * temporary directory, writing, reading and dating each before it asks for the lines. The last
 * test opens the dialog modeless and steers the modal header editor from a callback registered
 * beforehand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DlgEditHeader.h"
#include "DlgImageInfo.h"
#include "EphCalc.h"
#include "ProgressSend.h"
#include "ReadParam.h"
#include "RecordingWnd.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelImageIO.h"

namespace {

// The whole line must be equal, so a changed number of padding blanks fails the check as surely as
// a changed value.
bool Has(const std::vector<CString>& lines, const char* line)
{
    return std::find(lines.begin(), lines.end(), CString(line)) != lines.end();
}

// Find must return 0, so text further along a line does not count. The size line, for example,
// holds "ﾋﾟｸｾﾙ" after its numbers but is not counted as a statistics line.
int CountStarting(const std::vector<CString>& lines, const char* prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const CString& l) { return l.Find(prefix) == 0; }));
}

// A grey image of width x height with samples 0, 1, 2 ... in row order, levels 0 to 25.6 (0.1 steps).
CVelImage Ramp(int width, int height, int planes)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    // Each plane is raised by its index, so that a mix-up of planes shows in the statistics. For 4
    // x 3, plane 0 holds 0 to 11 (average 5.5) and plane 2 holds 2 to 13 (average 7.5).
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(y * width + x + p), p);
        image.SetLevel(p, 0.0, 25.6);
    }
    return image;
}

TEST(ImageInfoTest, FileSizesInBytesKilobytesAndMegabytes)
{
    struct Case {
        std::uint64_t size;
        const char* line;
    };
    // The cases sit on the borders where the text changes. Below 1,024 there is only the byte
    // count; from there the scaled value keeps three digits (1.00, 10.0, 100). Megabytes are the
    // largest unit expected: 5,000,000,000 / 1,048,576 is 4768.4, shown as 4768MB.
    const Case cases[] = {
        {0, "ﾌｧｲﾙｻｲｽﾞ 0(ﾊﾞｲﾄ)"},
        {1023, "ﾌｧｲﾙｻｲｽﾞ 1,023(ﾊﾞｲﾄ)"},
        {1024, "ﾌｧｲﾙｻｲｽﾞ 1.00KB (1,024 ﾊﾞｲﾄ)"},
        {10240, "ﾌｧｲﾙｻｲｽﾞ 10.0KB (10,240 ﾊﾞｲﾄ)"},
        {102400, "ﾌｧｲﾙｻｲｽﾞ 100KB (102,400 ﾊﾞｲﾄ)"},
        {1048576, "ﾌｧｲﾙｻｲｽﾞ 1.00MB (1,048,576 ﾊﾞｲﾄ)"},
        {5000000000ULL, "ﾌｧｲﾙｻｲｽﾞ 4768MB (5,000,000,000 ﾊﾞｲﾄ)"},  // past 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(CDlgImageInfo::GetFileSizeInfo(c.size), CString(c.line)) << c.size;
}

TEST(ImageInfoTest, BitCountAndCommaTexts)
{
    // The sign of the bit count chooses between real (negative) and integer (positive). A plane
    // count of 0 drops the plane part, and a bit count of 0 gives an empty text whatever the
    // planes are.
    EXPECT_EQ(CDlgImageInfo::GetBitCountString(-32, 3), CString("実数32ﾋﾞｯﾄ 3ﾌﾟﾚｰﾝ"));
    EXPECT_EQ(CDlgImageInfo::GetBitCountString(16, 1), CString("整数16ﾋﾞｯﾄ 1ﾌﾟﾚｰﾝ"));
    EXPECT_EQ(CDlgImageInfo::GetBitCountString(8, 0), CString("整数8ﾋﾞｯﾄ"));
    EXPECT_EQ(CDlgImageInfo::GetBitCountString(0, 3), CString());
    // Lengths of three and six digits are the edge cases, because a comma placed every three
    // digits from the right must not end up in front of the first digit.
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"", ""}, {"7", "7"}, {"999", "999"}, {"1000", "1,000"}, {"123456", "123,456"}, {"1234567", "1,234,567"}})
        EXPECT_EQ(CDlgImageInfo::InsertComma(in), CString(out)) << in;
}

TEST(ImageInfoTest, ImageWithoutFileShowsHeadingFormatAndSpacer)
{
    CVelImage image = Ramp(4, 3, 1);
    // A bit count of 0 makes GetBitCountString return nothing, which leaves the format line with
    // its label alone.
    image.SetOrgBitsPixel(0);
    const std::vector<CString> lines = CDlgImageInfo::InformationLines(image, nullptr);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], CString("■ﾌｧｲﾙ情報"));
    EXPECT_EQ(lines[1], CString("ﾌｧｲﾙ形式 ")) << "no bit count, no blank after the format";
    EXPECT_EQ(lines[2], CString(""));
    EXPECT_EQ(lines[3], CString("■画像情報"));

    // With no format name but a known bit count, two blanks stand in the line: the one that ends
    // the label and the one that separates the bit text.
    image.SetOrgBitsPixel(-32);
    image.SetOrgPlanes(3);
    EXPECT_EQ(CDlgImageInfo::InformationLines(image, nullptr)[1], CString("ﾌｧｲﾙ形式  実数32ﾋﾞｯﾄ 3ﾌﾟﾚｰﾝ"));
}

TEST(ImageInfoTest, SizeModeLevelsAndStatisticsPerPlane)
{
    CVelImage mono = Ramp(4, 3, 1);
    std::vector<CString> lines = CDlgImageInfo::InformationLines(mono, nullptr);
    EXPECT_TRUE(Has(lines, "画像ｻｲｽﾞ 4ﾋﾟｸｾﾙ(幅)×3ﾋﾟｸｾﾙ(高さ)"));
    EXPECT_TRUE(Has(lines, "ﾓｰﾄﾞ     ﾓﾉｸﾛｲﾒｰｼﾞ"));
    EXPECT_TRUE(Has(lines, "ﾚﾍﾞﾙ     最小:0.0 最大:25.6"));
    // The 12 samples are 0 to 11, so the average is 66 / 12 = 5.5. The levels in the line before
    // come from SetLevel and do not depend on the samples.
    EXPECT_TRUE(Has(lines, "ﾋﾟｸｾﾙ    最小:0.0 最大:11.0 平均:5.5"));

    CVelImage colour = Ramp(4, 3, 3);
    colour.SetStdPt(0, CfPoint(1.25, 2.0));
    colour.SetStdPt(1, CfPoint(3.0, 0.5));
    lines = CDlgImageInfo::InformationLines(colour, nullptr);
    EXPECT_TRUE(Has(lines, "ﾓｰﾄﾞ     ｶﾗｰｲﾒｰｼﾞ"));
    EXPECT_EQ(CountStarting(lines, "ﾚﾍﾞﾙ("), 3);
    // Plane 0 is labelled R and plane 2 is labelled B. Their different ranges show that each label
    // stands with its own plane's figures.
    EXPECT_TRUE(Has(lines, "ﾋﾟｸｾﾙ(R) 最小:0.0 最大:11.0 平均:5.5"));
    EXPECT_TRUE(Has(lines, "ﾋﾟｸｾﾙ(B) 最小:2.0 最大:13.0 平均:7.5"));
    // The reference points close the list, and the first one is marked as the centre of rotation.
    // 1.25 is an exact tie in binary, and rounding to even prints it as 1.2, not 1.3.
    EXPECT_EQ(lines[lines.size() - 2], CString("基準点   X=1.2, Y=2.0 (回転中心)"));
    EXPECT_EQ(lines.back(), CString("基準点   X=3.0, Y=0.5"));
}

TEST(ImageInfoTest, ProgressGoesToTheWindowOncePerPercent)
{
    CRecordingWnd gauge;
    ASSERT_TRUE(gauge.CreateRecorder());
    // Three planes of 200 rows make 600 rows in all, far more than there are percent steps, so a
    // message for every row would break the upper limit checked below.
    CVelImage colour = Ramp(3, 200, 3);
    CDlgImageInfo::InformationLines(colour, &gauge);
    const auto records = gauge.Messages(WM_STATUS_BAR_GAUGE);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().wParam, PROGRESS_INIT);
    EXPECT_EQ(records.back().wParam, PROGRESS_END);
    std::vector<LPARAM> percents;
    for (const auto& r : records)
        if (r.wParam == PROGRESS_POS) percents.push_back(r.lParam);
    // front and back need at least one entry, so an empty list has to end the test here.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);  // (100 x 1) / 200 / 3
    EXPECT_EQ(percents.back(), 99);  // 100 / 3 + 200 / 3, each division truncated
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Once per whole percent within a plane; a plane's first value may repeat the last of the one before.
    EXPECT_LE(percents.size(), 102u);
    // Each plane passes through 34 values (0 to 33, 33 to 66, 66 to 99), which makes 102 in all.
    // The lower limit catches a gauge that jumps over many of them.
    EXPECT_GT(percents.size(), 90u);
    gauge.DestroyWindow();
}

TEST(ImageInfoTest, ExposureBlockFromTheHeader)
{
    CVelImage image = Ramp(2, 2, 1);
    CFitsHeader& header = image.GetFitsHeader();
    // The start is given in UT and TIMEZONE is added for the local line: 12:00 + 9 h = 21:00. Half
    // of the 240 seconds gives the middle, 12:02, and 120 / 86,400 of a day turns .50000 into
    // .50139.
    header.Add("DATE-OBS= '2026-01-05T12:00:00'");
    header.Add("TIMEZONE=                  9.0");
    header.Add("EXPTIME =                240.0");
    header.Add("COADD   =                    4");
    header.Add("EXP1TIME=                 60.0");
    std::vector<CString> lines = CDlgImageInfo::InformationLines(image, nullptr);
    EXPECT_TRUE(Has(lines, "■撮像情報"));
    EXPECT_TRUE(Has(lines, "露出開始 2026年 01月 05日 月曜日 21:00:00"));
    EXPECT_TRUE(Has(lines, "         2026/01/05 12:00:00, 2026/01/05.50000 UT"));
    EXPECT_TRUE(Has(lines, "露出中央 2026年 01月 05日 月曜日 21:02:00"));
    EXPECT_TRUE(Has(lines, "         2026/01/05 12:02:00, 2026/01/05.50139 UT"));
    EXPECT_TRUE(Has(lines, "露出時間 240.00秒 (60.00秒 × 4枚)"));

    // With a single frame the bracket disappears, although EXP1TIME is still in the header.
    header.SetAt(header.Find("COADD"), "COADD   =                    1");
    lines = CDlgImageInfo::InformationLines(image, nullptr);
    EXPECT_TRUE(Has(lines, "露出時間 240.00秒"));

    // Camera data are set on the image while the header keeps its EXPTIME, so both sources are
    // present and the test shows which one wins.
    image.SetCameraMaker("Maker");
    image.SetCameraModel("Model 7");
    image.SetExposureShutterSpeed("1/250");
    image.SetExposureFNumber("F5.6");
    lines = CDlgImageInfo::InformationLines(image, nullptr);
    EXPECT_TRUE(Has(lines, "カメラ   Maker Model 7"));
    EXPECT_TRUE(Has(lines, "露出･F値 1/250 F5.6"));
    EXPECT_EQ(CountStarting(lines, "露出時間"), 0) << "a camera's own exposure stands instead";

    // With neither header cards nor camera data, even the heading of the exposure block is left
    // out.
    CVelImage plain = Ramp(2, 2, 1);
    EXPECT_EQ(CountStarting(CDlgImageInfo::InformationLines(plain, nullptr), "■撮像情報"), 0);
}

// Writes a ramp in the format the name gives, dates the file and reads it back as the program does.
struct Fixture {
    const char* name;
    int bits;
    const char* format;    // what the reader reports
    const char* bitsText;  // the bit-count text expected
};

TEST(ImageInfoTest, FixtureFilesOfEachFormat)
{
    QTemporaryDir dir;
    // A null format or bitsText means that this part of the format line is not compared for that
    // file.
    const Fixture fixtures[] = {
        {"ramp.fts", 16, "FITS", "整数16ﾋﾞｯﾄ 1ﾌﾟﾚｰﾝ"},
        {"ramp.tif", 16, nullptr, "整数16ﾋﾞｯﾄ 1ﾌﾟﾚｰﾝ"},
        {"ramp.png", 8, nullptr, "整数8ﾋﾞｯﾄ 1ﾌﾟﾚｰﾝ"},
        {"ramp.bmp", 8, nullptr, nullptr},
        {"ramp.jpg", 8, nullptr, nullptr},
    };
    std::tm when{};
    when.tm_year = 2024 - 1900;
    // Months count from 0 in std::tm, so 2 is March, as the expected lines say.
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 30;
    when.tm_sec = 15;
    // A negative value lets mktime work out whether summer time applies, so that 14:30:15 is local
    // time in whichever zone the test runs.
    when.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&when);
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        CVelImage source(-32, 20, 10, 1, 1.0, 0.0, 1, nullptr, nullptr);
        // Every row runs 0, 10 ... 190, which gives an average of 95 and stays inside the 0 to 255
        // that 8-bit formats can hold.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) source.SetPixelGrayRaw(x, y, static_cast<float>(x * 10), 0);
        source.SetLevel(0, 0.0, 255.0);
        source.SetOrgBitsPixel(f.bits);
        source.SetOrgPlanes(1);
        const std::string path = dir.path().toStdString() + "/" + f.name;
        ASSERT_EQ(CVelImageIO::WriteImageFile(&source, path.c_str(), FALSE), 1);
        CVelImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path.c_str());
        int autoLevel = 0;
        ASSERT_EQ(CVelImageIO::ReadFile(&image, path.c_str(), &param, -32, &autoLevel), 1);
        const utimbuf times{stamp, stamp};  // after the read, which moves the access time
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
        // Write permission is removed only once the file has been written, and this produces the
        // read-only attribute expected in lines[8].
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const std::vector<CString> lines = CDlgImageInfo::InformationLines(image, nullptr);
        EXPECT_EQ(lines[1], CString("ﾌｧｲﾙ名   ") + f.name);
        EXPECT_EQ(lines[2], CString("場所     ") + dir.path().toUtf8().constData());
        const CString format = lines[3];
        EXPECT_EQ(format.Find("ﾌｧｲﾙ形式 "), 0);
        if (f.format) {
            // The format name has to begin directly behind the label, so its position equals the
            // label's length.
            EXPECT_EQ(format.Find(f.format), CString("ﾌｧｲﾙ形式 ").GetLength()) << format.GetString();
        }
        if (f.bitsText) {
            EXPECT_NE(format.Find(f.bitsText), -1) << format.GetString();
        }
        // utime sets the access and modification times only, so the creation line is checked by
        // its label and not by its date.
        EXPECT_EQ(lines[4].Find("作成日時 "), 0);
        EXPECT_EQ(lines[5], CString("更新日時 2024年 03月 05日 火曜日 14:30:15"));
        // The access line carries the date without a time of day, unlike the modification line.
        EXPECT_EQ(lines[6], CString("ｱｸｾｽ日時 2024年 03月 05日 火曜日"));
        // The size of an encoded file depends on the encoder, so the expected text is made from
        // the size on disk.
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(lines[7], CDlgImageInfo::GetFileSizeInfo(static_cast<std::uint64_t>(st.st_size)));
        EXPECT_EQ(lines[8], CString("ﾌｧｲﾙ属性 読み取り専用"));
        EXPECT_TRUE(Has(lines, "画像ｻｲｽﾞ 20ﾋﾟｸｾﾙ(幅)×10ﾋﾟｸｾﾙ(高さ)"));
        // A file written from a grey image may be read back with colour planes; then there is one
        // statistics line for each of three planes.
        EXPECT_EQ(CountStarting(lines, "ﾋﾟｸｾﾙ"), image.GetDimension() <= 2 ? 1 : 3);
        // JPEG is lossy, so its samples need not come back within the tolerance of 1.
        if (std::string(f.name) != "ramp.jpg") {
            double minimum = 0, maximum = 0, average = 0;
            CDlgImageInfo::GetMinMaxAvg(image, 0, 1, nullptr, &minimum, &maximum, &average);
            EXPECT_NEAR(minimum, 0.0, 1.0);
            EXPECT_NEAR(maximum, 190.0, 1.0);
            EXPECT_NEAR(average, 95.0, 1.0);
        }
    }
}

// The dialog opened modeless, so a test can press its buttons.
class CTestInfo : public CDlgImageInfo {
public:
    using CDialog::Create;
};

TEST(ImageInfoTest, HeaderEditedFromTheDialogReplacesTheImageHeaderOnOk)
{
    CVelImage image = Ramp(2, 2, 1);
    // This is the only card in the header, so deleting one card in the editor must leave a count
    // of 0.
    image.GetFitsHeader().Add("OBJECT  = 'M31'");
    CTestInfo info;
    info.m_pImage = &image;
    info.m_strTitle = "m31.fts";
    // The image and title are set before Create because the caption checked below already contains
    // the title. DoModal would not return until the dialog closed, leaving no chance to press its
    // buttons from here.
    ASSERT_TRUE(info.Create(CDlgImageInfo::IDD, nullptr));
    auto* list = dynamic_cast<CListBox*>(info.GetDlgItem(CDlgImageInfo::kListId));
    const int shown = list->GetCount();
    CString caption;
    info.GetWindowText(caption);
    EXPECT_EQ(caption, CString("画像情報 [ m31.fts ]"));

    // The callback has to be registered before the header button is clicked, because that click
    // opens a modal editor and returns only after the callback has closed it.
    AfxTestWhenModal([](CWnd* editor) {
        CString title;
        editor->GetWindowText(title);
        EXPECT_EQ(title, CString("FITSﾍｯﾀﾞ [ m31.fts ]"));
        auto* cards = dynamic_cast<CListBox*>(editor->GetDlgItem(CDlgEditHeader::kListId));
        cards->SetSel(0, TRUE);
        // Windows sends no LBN_SELCHANGE for a selection made by code, so the test sends the
        // message that a user's click would cause.
        editor->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgEditHeader::kListId, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(cards));
        EXPECT_TRUE(AfxTestClick(editor, CDlgEditHeader::kDeleteId));
        EXPECT_TRUE(AfxTestClick(editor, IDOK));
    });
    AfxTestClick(&info, CDlgImageInfo::kHeaderId);
    EXPECT_EQ(image.GetFitsHeader().GetCount(), 0);
    EXPECT_EQ(list->GetCount(), shown) << "the lines stay as they were";
    info.DestroyWindow();
}

}  // namespace
