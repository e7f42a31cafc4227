/*
 * Tests CJpeg::Write and CJpeg::Read against real files in a folder of their own. Images are made
 * from a pattern function, written, read back and compared within a small tolerance, as JPEG loses
 * some precision. A recording window collects the gauge messages, so their order and number can be
 * checked on success and on failure. For the error codes the tests set up missing folders, a
 * folder in the target's place, a file size limit and broken input, and check that the old file
 * survives and no temporary stays. The last test runs the reader over a corpus folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Jpeg.h"
#include "JpegFixtures.h"
#include "RecordingWnd.h"
#include "VelMessages.h"

using namespace jpegtest;

namespace {

// An 8-bit image whose sample (x, y, p) is pattern(x, y, p).
template <class Pattern>
CImage MakeImage(int width, int height, int planes, Pattern pattern)
{
    // The samples are filled in below, with the row address asked for anew for each row and plane,
    // so nothing is assumed about the distance between rows.
    CImage image(8, width, height, planes, 1.0, 0.0, 0);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y) {
            auto* row = static_cast<BYTE*>(image.GetImageAdr(0, y, p));
            // Values above 255 wrap: x + y = 300 is stored as 44.
            for (int x = 0; x < width; ++x) row[x] = static_cast<BYTE>(pattern(x, y, p));
        }
    return image;
}

// Only for 8-bit images, where one sample is one byte.
int Sample(const CImage& image, int x, int y, int p)
{
    return static_cast<const BYTE*>(image.GetImageAdr(x, y, p))[0];
}

class JpegFile : public TempFolder {};

}  // namespace

TEST_F(JpegFile, RoundTripKeepsColoursAndSetsTheReadFields)
{
    struct Case { int planes; int progressive; const char* format; };
    const Case cases[] = {{3, 0, "JPEG"}, {3, 1, "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)"}, {1, 0, "JPEG"}};
    for (const auto& c : cases) {
        // Flat colour blocks survive quality 100 almost exactly.
        CImage source = MakeImage(32, 16, c.planes, [](int x, int, int p) { return x < 16 ? 40 + 80 * p : 200 - 60 * p; });
        // The left half holds 40, 120, 200 in planes 0 to 2, the right half 200, 140, 80. The
        // samples compared below, at x = 3 and x = 28, lie well away from the edge at 16.
        const std::string path = PathOf("a.jpg");
        ASSERT_EQ(CJpeg::Write(&source, path.c_str(), 100, c.progressive, nullptr, nullptr), 0);
        CImage read;
        ASSERT_EQ(CJpeg::Read(&read, path.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(read.GetPlanes(), 3);
        EXPECT_EQ(read.GetBitsPixel(), 8);
        EXPECT_EQ(read.GetWidth(), 32);
        EXPECT_EQ(read.GetHeight(), 16);
        for (int p = 0; p < 3; ++p) {
            // A one-plane source is compared with all three planes of the result, which must be
            // equal to it.
            const int sp = c.planes == 1 ? 0 : p;
            EXPECT_NEAR(Sample(read, 3, 5, p), Sample(source, 3, 5, sp), 3) << c.format;
            EXPECT_NEAR(Sample(read, 28, 5, p), Sample(source, 28, 5, sp), 3) << c.format;
            EXPECT_EQ(read.GetLevelMin(p), 0.0);
            EXPECT_EQ(read.GetLevelMax(p), 255.0);
        }
        EXPECT_EQ(read.GetOwnLevel(), 1);
        EXPECT_STREQ(read.GetOrgFileFormat(), c.format);
        EXPECT_EQ(read.GetOrgBitsPixel(), 24);
        EXPECT_EQ(read.GetOrgPlanes(), 0);
        EXPECT_STREQ(read.GetOrgFileName(), path.c_str());
        EXPECT_EQ(read.GetSaveableFormat(), 1);
        EXPECT_EQ(read.GetSaveableFile(), 1);
        EXPECT_EQ(read.GetFitsHeader().GetCount(), 0) << "no Exif, no cards";
    }
}

TEST_F(JpegFile, GreyscaleFileReadsAsThreeEqualPlanes)
{
    Bytes grey(8 * 8);
    // Runs from 0 to 252, so no value wraps.
    for (int i = 0; i < 64; ++i) grey[i] = static_cast<std::uint8_t>(i * 4);
    const std::string path = Put("g.jpg", EncodeJpeg(8, 8, 1, grey));
    CImage image;
    ASSERT_EQ(CJpeg::Read(&image, path.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(image.GetPlanes(), 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The planes must match each other exactly, as they come from the same decoded sample;
            // only the comparison with the source needs a tolerance.
            EXPECT_EQ(Sample(image, x, y, 1), Sample(image, x, y, 0));
            EXPECT_EQ(Sample(image, x, y, 2), Sample(image, x, y, 0));
            EXPECT_NEAR(Sample(image, x, y, 0), grey[y * 8 + x], 2);
        }
}

TEST_F(JpegFile, ReadOnlyFileIsNotSaveableAsAFile)
{
    CImage source = MakeImage(4, 4, 3, [](int, int, int) { return 9; });
    const std::string path = PathOf("ro.jpg");
    ASSERT_EQ(CJpeg::Write(&source, path.c_str(), 90, 0, nullptr, nullptr), 0);
    ::chmod(path.c_str(), 0444);
    CImage image;
    ASSERT_EQ(CJpeg::Read(&image, path.c_str(), nullptr, nullptr), 0);
    // The format can still be written, but this file cannot: the two flags are separate.
    EXPECT_EQ(image.GetSaveableFormat(), 1);
    EXPECT_EQ(image.GetSaveableFile(), 0);
}

TEST_F(JpegFile, ProgressReachesHundredOnTheLastRowAndIsSentOnlyWhenItChanges)
{
    CRecordingWnd window;
    ASSERT_TRUE(window.CreateRecorder());
    // 300 rows: each percentage is reached by several rows and must be sent once.
    CImage source = MakeImage(8, 300, 1, [](int x, int y, int) { return x + y; });
    const std::string path = PathOf("p.jpg");
    // The write pass goes first because it makes the file that the read pass needs.
    for (int reading = 0; reading < 2; ++reading) {
        // Drops the messages of the pass before, which would otherwise be counted again.
        window.Clear();
        CImage read;
        const int code = reading ? CJpeg::Read(&read, path.c_str(), &window, "caption")
                                 : CJpeg::Write(&source, path.c_str(), 80, 0, &window, "caption");
        ASSERT_EQ(code, 0);
        const auto records = window.Messages(WM_STATUS_BAR_GAUGE);
        ASSERT_GE(records.size(), 3u);
        EXPECT_EQ(records.front().wParam, PROGRESS_INIT);
        EXPECT_EQ(records.back().wParam, PROGRESS_END);
        EXPECT_EQ(records.back().lParam, 0);
        std::vector<LPARAM> percents;
        for (const auto& r : records)
            if (r.wParam == PROGRESS_POS) percents.push_back(r.lParam);
        // Row 0 gives 100 / 300 = 0, row 2 gives 300 / 300 = 1 and row 299 gives 30000 / 300 =
        // 100, so with 300 rows no percentage is skipped.
        ASSERT_EQ(percents.size(), 101u) << "each of 0..100 once";
        for (std::size_t i = 0; i < percents.size(); ++i) EXPECT_EQ(percents[i], static_cast<LPARAM>(i));
    }
}

TEST_F(JpegFile, WriteErrorsGiveTheirCodesAndKeepTheOldFile)
{
    const std::string path = Put("old.jpg", Bytes{'o', 'l', 'd'});
    // Three images the encoder must refuse: 16-bit samples, two planes, and no image at all.
    CImage sixteen(16, 4, 4, 1, 1.0, 0.0, 0);
    CImage twoPlanes(8, 4, 4, 2, 1.0, 0.0, 0);
    CImage empty;
    EXPECT_EQ(CJpeg::Write(&sixteen, path.c_str(), 80, 0, nullptr, nullptr), 8);
    EXPECT_EQ(CJpeg::Write(&twoPlanes, path.c_str(), 80, 0, nullptr, nullptr), 8);
    EXPECT_EQ(CJpeg::Write(&empty, path.c_str(), 80, 0, nullptr, nullptr), 8);
    EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
    CImage fine = MakeImage(4, 4, 1, [](int, int, int) { return 1; });
    // The image is fine here, but the folder is missing, so creating the file fails.
    EXPECT_EQ(CJpeg::Write(&fine, PathOf("no/such/folder/a.jpg").c_str(), 80, 0, nullptr, nullptr), 2);
    // Only old.jpg may be in the folder; a temporary would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(JpegFile, FailedRenameGivesTheWriteErrorEndsTheGaugeOnceAndLeavesNoTemporary)
{
    CRecordingWnd window;
    ASSERT_TRUE(window.CreateRecorder());
    // A folder in the target's place: the whole file is encoded, then it cannot replace the folder.
    fs::create_directory(m_dir / "taken.jpg");
    CImage image = MakeImage(4, 4, 3, [](int, int, int) { return 7; });
    // Code 10 and not 2: the failure comes at the end, when the finished file is put in place.
    EXPECT_EQ(CJpeg::Write(&image, PathOf("taken.jpg").c_str(), 80, 0, &window, "x"), 10);
    const auto records = window.Messages(WM_STATUS_BAR_GAUGE);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().wParam, PROGRESS_INIT);
    EXPECT_EQ(records.back().wParam, PROGRESS_END);
    // Both the normal end and the error path could close the gauge, so the end message is counted.
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.wParam == PROGRESS_END; }), 1);
    // The one entry is the folder taken.jpg itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "no temporary left";
}

namespace {

// Files of this process may grow to `bytes` at most while it lives: a write past it fails as on a full
// disk (the signal the kernel would send is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The signal is ignored before the limit is lowered; its default action would end the
        // process at the first write past the limit.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit changes, as an ordinary process could not raise a lowered hard limit
        // again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so the signal is still ignored for as long as the small limit
        // holds.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    // The limit and signal handler found at construction, put back by the destructor. Both belong
    // to the whole process, so scopes should be short.
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

// What the process writes to its standard error while fn runs.
template <class Fn>
std::string StandardErrorOf(Fn fn)
{
    // Descriptor 2 itself is redirected, so text written past the C++ streams is caught as well.
    // The pipe is read only after fn has returned, so what fn prints has to fit in the pipe's
    // buffer.
    int ends[2];
    // fn does not run in this case; the text returned is not empty, so a test that expects silence
    // fails.
    if (pipe(ends) != 0) return "(no pipe)";
    // Text buffered earlier goes to the real standard error and not into the pipe.
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(ends[1], 2);
    fn();
    // What fn left in the buffer has to reach the pipe before descriptor 2 is restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The last write end must be closed before reading, or read would wait for more text and never
    // report the end.
    close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    return text;
}

}  // namespace

TEST_F(JpegFile, FullDiskGivesTheWriteErrorKeepsTheOldFileAndPrintsNothing)
{
    const std::string path = Put("old.jpg", Bytes{'o', 'l', 'd'});
    // Noise compresses badly: the file is far larger than the room on the "disk".
    CImage image = MakeImage(256, 256, 3, [](int x, int y, int p) { return (x * 7919 + y * 104729 + p * 31) * 2654435761u >> 24; });
    // Baseline data comes out while rows are written, progressive data only when the compression
    // finishes, so the disk fills up at different stages.
    for (int progressive : {0, 1}) {
        int code = -1;
        const std::string printed = StandardErrorOf([&] {
            // Lives only inside the lambda, so the limit is gone before the checks below run.
            FileSizeLimit full(4096);
            code = CJpeg::Write(&image, path.c_str(), 90, progressive, nullptr, nullptr);
        });
        EXPECT_EQ(code, 10) << "progressive " << progressive;
        EXPECT_EQ(printed, "") << "progressive " << progressive;
        EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "no temporary left";
    }
    // The same image and path without the limit, which shows that the limit caused the failures.
    EXPECT_EQ(CJpeg::Write(&image, path.c_str(), 90, 0, nullptr, nullptr), 0) << "with room it is written";
}

TEST_F(JpegFile, UnopenableFilesGiveThree)
{
    CImage image;
    EXPECT_EQ(CJpeg::Read(&image, PathOf("missing.jpg").c_str(), nullptr, nullptr), 3);
    // A folder exists but cannot be read as a file, and gives the same code as a missing one.
    EXPECT_EQ(CJpeg::Read(&image, m_dir.string().c_str(), nullptr, nullptr), 3);
    EXPECT_EQ(CJpeg::Read(&image, "/dev/null", nullptr, nullptr), 3) << "not a regular file";
}

TEST_F(JpegFile, DecoderErrorEndsTheGauge)
{
    CRecordingWnd window;
    ASSERT_TRUE(window.CreateRecorder());
    // A start marker, then a frame header whose length of 3 leaves no room for its fields, after
    // which the file ends. The decoder fails before any row.
    const std::string path = Put("bad.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03});
    CImage image;
    EXPECT_EQ(CJpeg::Read(&image, path.c_str(), &window, "x"), 9);
    const auto records = window.Messages(WM_STATUS_BAR_GAUGE);
    ASSERT_FALSE(records.empty());
    // The gauge has to be closed even when reading stops in the header, or the window would keep
    // showing it.
    EXPECT_EQ(records.back().wParam, PROGRESS_END);
}

TEST(JpegFormat, ProgressiveModeComesFromTheFormatText)
{
    struct Case { const char* format; int mode; };
    // The text is searched for anywhere in the format, so the last case matches with other text
    // around it; the Exif form lacks the blank after "JPEG" and does not.
    const Case cases[] = {{"JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)", 1}, {"JPEG(ﾌﾟﾛｸﾞﾚｯｼﾌﾞ,Exif)", 0}, {"JPEG", 0},
                          {"JPEG(Exif)", 0}, {"", 0}, {"x JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ) y", 1}};
    for (const auto& c : cases) EXPECT_EQ(CJpeg::GetProgressiveMode(c.format), c.mode) << c.format;
}

// Every file of the bad-input corpus gives the code its name starts with ("9-random.jpg" gives 9), with
// the image empty on failure and filled on success.
TEST(JpegCorpus, EveryFileGivesItsCode)
{
    int files = 0;
    for (const auto& entry : fs::directory_iterator(JPEGIO_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        // atoi stops at the first character that is not a digit; a name without a leading number
        // gives 0 and so expects success.
        const int expected = std::atoi(name.c_str());
        CImage image;
        const int code = CJpeg::Read(&image, entry.path().string().c_str(), nullptr, nullptr);
        EXPECT_EQ(code, expected) << name;
        if (code == 0) {
            EXPECT_FALSE(image.IsEmpty()) << name;
        }
        ++files;
    }
    // An empty corpus folder would pass the loop without checking anything, so at least one file
    // is required.
    EXPECT_GT(files, 0);
}
