/*
 * Runs the Bitran reader and converter on small inputs and compares return codes, geometry and
 * samples with values worked out by hand. Read turns a frame file into a raw image and a
 * CBitranParam. Conversion then takes that pair and crops, mirrors and splits the colours in
 * place, so a test that needs both calls them in this order. Both return 0 for success, while
 * ReadHeadInfo returns 1 for a match and 0 for none. Tests on BitranFiles work in a scratch
 * folder; those on the plain Bitran suite build their images in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Bitran.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Gives a test a folder that exists only while it runs. gtest builds a new fixture object for each
// test, so files written by one test are not there for the next.
class BitranFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeScratchFolder("bitran-");
    }
    // Removes the whole tree, so tests may leave files, and even a named pipe, behind in the
    // folder.
    void TearDown() override { fs::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    std::string WriteBytes(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = PathOf(name);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the caller hands the path to Read. Opening it also truncates,
        // which lets loops reuse one name for shorter and longer contents.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path m_dir;
};

// The fixture writer: a raw frame file from its header lines and its samples (rows top first).
Bytes Frame(const std::vector<std::string>& lines, const std::vector<std::uint16_t>& samples)
{
    std::string head = "BITRAN-RAW 1\n";
    for (const auto& l : lines) head += l + "\n";
    head += "END\n";
    Bytes out(head.begin(), head.end());
    // Samples go out low byte first whatever the host's byte order: 300 (0x012C) becomes 2C 01.
    for (std::uint16_t v : samples) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

// Collects one plane row by row from the top as doubles, so 16-bit raw frames and float results
// can be compared with the same kind of list.
std::vector<double> Plane(const CImage& image, int plane)
{
    std::vector<double> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixel(x, y, plane));
    return out;
}

}  // namespace

TEST_F(BitranFiles, ReadsTheFrameAndItsParameters)
{
    // The values differ from one another where they could be mixed up (left 4, top 5, binning 2 x
    // 3), and 65535 among the samples would come back negative if they were taken as signed. The
    // unknown key must not make the read fail.
    const std::string path = WriteBytes("a.ccd", Frame({"width=3", "height=2", "dark=darks\\d1.drk", "flat=/data/f.flt",
                                                        "flatdark=fd.fdk", "darkconvert=1", "flatconvert=0",
                                                        "flatdarkconvert=1", "sky=1", "skyvalue=12.5", "convert=std",
                                                        "planes=3", "highres=1", "left=4", "top=5", "binx=2",
                                                        "biny=3", "greenpixel=1", "mirror=1", "version=7",
                                                        "disusewidth=1", "disuseheight=0", "unknown=kept"},
                                                       {0, 1, 65535, 300, 400, 500}));
    CImage image;
    CBitranParam param;
    ASSERT_EQ(CBitran::Read(&image, path.c_str(), &param, nullptr, nullptr), 0);
    EXPECT_EQ(image.GetBitsPixel(), 16);
    EXPECT_EQ(image.GetSigned(), 0);
    EXPECT_EQ(Plane(image, 0), (std::vector<double>{0, 1, 65535, 300, 400, 500}));
    EXPECT_EQ(image.GetOrgFileFormat(), CString("Bitran"));
    // A relative calibration name is resolved against the folder of the frame, with its backslash
    // turned into a slash; the absolute flat name below must come through unchanged.
    EXPECT_EQ(param.GetDrkFileName(), CString(PathOf("darks/d1.drk").c_str()));
    EXPECT_EQ(param.GetFltFileName(), CString("/data/f.flt"));
    EXPECT_EQ(param.GetFdkFileName(), CString(PathOf("fd.fdk").c_str()));
    EXPECT_EQ(param.GetDrkConvert(), 1);
    EXPECT_EQ(param.GetFltConvert(), 0);
    EXPECT_EQ(param.GetFdkConvert(), 1);
    EXPECT_EQ(param.IsSky(), 1);
    EXPECT_EQ(param.GetSky(), 12.5);
    EXPECT_EQ(param.GetConvert(), CString("std"));
    EXPECT_TRUE(param.IsColor());
    EXPECT_EQ(param.GetHighRes(), 1);
    EXPECT_EQ(param.GetLeft(), 4);
    EXPECT_EQ(param.GetTop(), 5);
    EXPECT_EQ(param.GetBinning(), CSize(2, 3));
    EXPECT_EQ(param.GetGreenPixel(), 1);
    EXPECT_EQ(param.GetMirror(), 1);
    EXPECT_EQ(param.GetVersion(), 7);
    EXPECT_EQ(param.GetDisuseWidth(), 1);

    // The calibration form reads the same samples and leaves no parameters behind.
    CImage dark;
    ASSERT_EQ(CBitran::Read(&dark, path.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(Plane(dark, 0), Plane(image, 0));
}

TEST_F(BitranFiles, RefusesDamagedFilesWithACode)
{
    Bytes noEnd = Frame({"width=1", "height=1"}, {5});
    const std::string text(noEnd.begin(), noEnd.end());
    // Cuts just before the END line, so the header lines are whole but the header never finishes
    // and no samples follow.
    noEnd.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find("END")));
    struct Case { const char* name; Bytes bytes; int code; };
    // Code 11 stands for a file that is not in this format at all, 5 for one that starts correctly
    // but is damaged. "samples short" needs 2 x 2 x 2 = 8 bytes and has 6; "lying size" promises
    // 7.2 GB of samples and holds 6 bytes.
    const Case cases[] = {
        {"empty", {}, 11},
        {"another format", Bytes(40, 'x'), 11},
        {"no END", noEnd, 5},
        {"no width", Frame({"height=1"}, {1}), 5},
        {"zero height", Frame({"width=1", "height=0"}, {1}), 5},
        {"width too large", Frame({"width=70000", "height=1"}, {1}), 5},
        {"samples short", Frame({"width=2", "height=2"}, {1, 2, 3}), 5},
        {"lying size", Frame({"width=60000", "height=60000"}, {1, 2, 3}), 5},
        {"parameter not a number", Frame({"width=1", "height=1", "mirror=yes"}, {1}), 5},
    };
    for (const auto& c : cases) {
        const std::string path = WriteBytes("bad.ccd", c.bytes);
        CImage image;
        CBitranParam param;
        EXPECT_EQ(CBitran::Read(&image, path.c_str(), &param, nullptr, nullptr), c.code) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
    CImage image;
    EXPECT_EQ(CBitran::Read(&image, PathOf("missing.drk").c_str(), nullptr, nullptr), 3);
    // A pipe with no writer blocks a plain open for reading, so a reader that did not check the
    // file type first would hang here instead of returning 3.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    EXPECT_EQ(CBitran::Read(&image, PathOf("pipe").c_str(), nullptr, nullptr), 3);

    const Bytes whole = Frame({"width=3", "height=2", "mirror=1"}, {1, 2, 3, 4, 5, 6});
    // Tries each proper prefix of a good file, from 0 bytes up to one byte short of the last
    // sample. Only "not 0" is asked because the code depends on where the cut falls: nothing at
    // all gives 11, a header without END gives 5.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string path = WriteBytes("cut.ccd", Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_NE(CBitran::Read(&image, path.c_str(), nullptr, nullptr), 0) << cut;
    }
}

TEST_F(BitranFiles, ReadsTheBadInputCorpus)
{
    int files = 0;
    for (const auto& entry : fs::directory_iterator(BITRANCAM_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        // atoi stops at the first character that is not a digit, so the rest of the name is free
        // to describe the case.
        const int expected = std::atoi(name.c_str());  // names begin with the expected code
        CImage image;
        CBitranParam param;
        EXPECT_EQ(CBitran::Read(&image, entry.path().string().c_str(), &param, nullptr, nullptr), expected) << name;
        EXPECT_TRUE(image.IsEmpty()) << name;
        ++files;
    }
    // Without this an empty corpus folder would let the test pass having checked nothing.
    EXPECT_GT(files, 0);
}

TEST(Bitran, MonoConversionCropsThenMirrors)
{
    struct Case { int mirror, disuseWidth, disuseHeight; int width; std::vector<double> out; };
    // The third case fixes the order: row 1 2 3 4 loses its right column to give 1 2 3, then
    // mirrors to 3 2 1. Mirroring first would leave 4 3 2. The last case drops two columns on the
    // right and the bottom row, leaving 1 2.
    const Case cases[] = {
        {0, 0, 0, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
        {1, 0, 0, 4, {4, 3, 2, 1, 8, 7, 6, 5}},
        {1, 1, 0, 3, {3, 2, 1, 7, 6, 5}},
        {0, 2, 1, 2, {1, 2}},
    };
    for (const auto& c : cases) {
        CImage image(16, 4, 2, 1, 1.0, 0.0, 0);
        const std::uint16_t raw[] = {1, 2, 3, 4, 5, 6, 7, 8};
        // One copy fills both rows, which relies on the rows lying one after another without
        // padding.
        std::memcpy(image.GetImageAdr(0, 0, 0), raw, sizeof raw);
        CBitranParam param;
        param.SetMirror(c.mirror);
        param.SetDisuseWidth(c.disuseWidth);
        param.SetDisuseHeight(c.disuseHeight);
        ASSERT_EQ(CBitran::Conversion(&image, &param, nullptr, nullptr), 0);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetPlanes(), 1);
        EXPECT_EQ(Plane(image, 0), c.out) << c.mirror << " " << c.disuseWidth << " " << c.disuseHeight;
    }
}

TEST(Bitran, ColourConversionFollowsTheMosaicPhase)
{
    // 4 x 2 raw: with green 0 the first row is G R G R and the second B G B G.
    const std::uint16_t raw[] = {10, 20, 30, 40, 50, 60, 70, 80};
    struct Case { int green; std::vector<double> r, g, b; };
    // Each 2 x 2 cell becomes one pixel, its green being the mean of two samples. With green 0 the
    // first cell is G 10, R 20, B 50, G 60, giving red 20, green (10 + 60) / 2 = 35 and blue 50.
    // With green 1 it is R 10, G 20, G 50, B 60: green is 35 again, but red is 10 and blue 60.
    const Case cells[] = {{0, {20, 40}, {35, 55}, {50, 70}}, {1, {10, 30}, {35, 55}, {60, 80}}};
    for (const auto& c : cells) {
        CImage image(16, 4, 2, 1, 1.0, 0.0, 0);
        std::memcpy(image.GetImageAdr(0, 0, 0), raw, sizeof raw);
        CBitranParam param;
        param.SetPlanes(3);
        param.SetGreenPixel(c.green);
        ASSERT_EQ(CBitran::Conversion(&image, &param, nullptr, nullptr), 0);
        EXPECT_EQ(image.GetBitsPixel(), -32);
        EXPECT_EQ(image.GetPlanes(), 3);
        EXPECT_EQ(Plane(image, 0), c.r) << c.green;
        EXPECT_EQ(Plane(image, 1), c.g) << c.green;
        EXPECT_EQ(Plane(image, 2), c.b) << c.green;
    }

    // Full resolution: a mosaic of constant colours gives constant planes, also when a mirror of an
    // even width moves the phase.
    for (const int mirror : {0, 1}) {
        // Mirroring sends column x to width - 1 - x. For width 4 that turns even columns into odd
        // ones and the green sites move; for width 3 the parity stays. A converter that ignored
        // this would mix 50 into the red and blue planes.
        for (const int width : {3, 4}) {
            CImage image(16, width, 3, 1, 1.0, 0.0, 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    // Green lies where x + y is even, red on the other sites of even rows and blue
                    // on those of odd rows, which matches the default green pixel 0.
                    const bool green = ((x + y) & 1) == 0;
                    const std::uint16_t v = green ? 50 : (y & 1 ? 10 : 100);
                    *static_cast<std::uint16_t*>(image.GetImageAdr(x, y, 0)) = v;
                }
            CBitranParam param;
            param.SetPlanes(3);
            param.SetHighRes(1);
            param.SetMirror(mirror);
            ASSERT_EQ(CBitran::Conversion(&image, &param, nullptr, nullptr), 0);
            ASSERT_EQ(image.GetWidth(), width);
            const std::size_t n = static_cast<std::size_t>(width) * 3;
            EXPECT_EQ(Plane(image, 0), std::vector<double>(n, 100.0)) << mirror << " " << width;
            EXPECT_EQ(Plane(image, 1), std::vector<double>(n, 50.0)) << mirror << " " << width;
            EXPECT_EQ(Plane(image, 2), std::vector<double>(n, 10.0)) << mirror << " " << width;
        }
    }
}

TEST_F(BitranFiles, CalibrationCorrectionIsNotAppliedTwice)
{
    // Cropping and mirroring are both asked for, and the samples all differ, so doing either step
    // twice would show in the width or in the order of the pixels.
    const std::vector<std::string> lines = {"width=4", "height=2", "mirror=1", "disusewidth=1", "planes=3", "highres=1"};
    const std::string path = WriteBytes("l.ccd", Frame(lines, {10, 20, 30, 40, 50, 60, 70, 80}));
    CImage plain, corrected;
    CBitranParam plainParam, correctedParam;
    ASSERT_EQ(CBitran::Read(&plain, path.c_str(), &plainParam, nullptr, nullptr), 0);
    ASSERT_EQ(CBitran::Read(&corrected, path.c_str(), &correctedParam, nullptr, nullptr), 0);

    // The correction gets the image but not correctedParam, which Read filled earlier.
    EXPECT_EQ(CBitran::DlkFltCorrection(&corrected, 0, nullptr, nullptr), 0);
    EXPECT_EQ(corrected.GetWidth(), 4);  // flag 0: nothing
    ASSERT_EQ(CBitran::DlkFltCorrection(&corrected, 1, nullptr, nullptr), 0);
    EXPECT_EQ(corrected.GetWidth(), 3);  // the converted dark's geometry
    ASSERT_EQ(CBitran::DlkFltCorrection(&corrected, 1, nullptr, nullptr), 0);
    EXPECT_EQ(corrected.GetWidth(), 3);  // a second calibration frame does not cut again

    ASSERT_EQ(CBitran::Conversion(&plain, &plainParam, nullptr, nullptr), 0);
    // The parameters given here still ask for disuse 1 and mirror 1, although the image is already
    // 3 wide. Conversion must not cut it to 2 or mirror it back, and has to end with the same
    // planes as the frame that skipped the correction.
    ASSERT_EQ(CBitran::Conversion(&corrected, &correctedParam, nullptr, nullptr), 0);
    ASSERT_EQ(corrected.GetWidth(), plain.GetWidth());
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Plane(corrected, p), Plane(plain, p)) << p;
}

TEST(Bitran, ConversionRefusesParametersItCannotUse)
{
    struct Case { const char* name; int planes, binX, disuseWidth, highRes, width; };
    // Each row has one unusable setting: a disuse of 4 leaves 4 - 4 = 0 columns, and a width of 1
    // holds no 2 x 2 cell when high resolution is off.
    const Case cases[] = {
        {"two planes", 2, 1, 0, 0, 4},
        {"binning 0", 1, 0, 0, 0, 4},
        {"disuse covers the frame", 1, 1, 4, 0, 4},
        {"no whole 2 x 2 cell", 3, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        CImage image(16, c.width, 2, 1, 1.0, 0.0, 0);
        CBitranParam param;
        param.SetPlanes(c.planes);
        param.SetBinning(c.binX, 1);
        param.SetDisuseWidth(c.disuseWidth);
        param.SetHighRes(c.highRes);
        EXPECT_EQ(CBitran::Conversion(&image, &param, nullptr, nullptr), 11) << c.name;
    }
    // An image without samples is refused with the same code, even with default parameters.
    CImage empty;
    CBitranParam param;
    EXPECT_EQ(CBitran::Conversion(&empty, &param, nullptr, nullptr), 11);
}

TEST_F(BitranFiles, HeadInfoComesFromTheShippedTable)
{
    const char* old = std::getenv("SKYDECK_SHARE_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned. The checks below are
    // EXPECT and not ASSERT, so a failed one still reaches the lines that restore the variable for
    // the rest of the process.
    const std::string saved = old ? old : "";
    setenv("SKYDECK_SHARE_DIR", m_dir.string().c_str(), 1);
    int value = -1;
    CString text;
    EXPECT_EQ(CBitran::ReadHeadInfo("BJ-42", "A", &value, &text), 0);  // no table: the normal case
    // Four fields separated by tabs: two keys, a number and a text. The wanted row comes second
    // and ends in CR LF, so the CR must not end up in the text, and the line without tabs must do
    // no harm. The same lookup gave 0 before the file existed, so that result must not be
    // remembered.
    std::ofstream(PathOf("bitranhead.txt")) << "BJ-41\tA\t3\tx\nBJ-42\tA\t17\t12,40 13,41\r\nbroken line\n";
    EXPECT_EQ(CBitran::ReadHeadInfo("BJ-42", "A", &value, &text), 1);
    EXPECT_EQ(value, 17);
    EXPECT_EQ(text, CString("12,40 13,41"));
    // The first key matches but the second does not, so both are needed for a hit.
    EXPECT_EQ(CBitran::ReadHeadInfo("BJ-42", "B", &value, &text), 0);
    // A variable that was not set before is removed again, not left as an empty string.
    if (old) setenv("SKYDECK_SHARE_DIR", saved.c_str(), 1);
    else unsetenv("SKYDECK_SHARE_DIR");
}
