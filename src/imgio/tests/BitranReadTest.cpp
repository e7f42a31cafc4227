/*
 * Checks how CVelImageIO::ReadFile reads raw Bitran frames and applies the dark and flat frames
 * named in their headers. Each test writes small frames with BitranFile into the fixture's folder,
 * reads the light frame as floats and compares its samples and the error boxes. A calibration
 * frame that cannot be used costs one box, while the light frame is still read uncalibrated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImgioTestSupport.h"
#include "Registry.h"
#include "VelImageIO.h"

using namespace imgiotest;

namespace {

// A raw frame file: the text header with its key=value lines, END, then 16-bit little-endian samples.
std::string BitranFile(int width, int height, const std::vector<std::string>& lines, const std::vector<int>& samples)
{
    std::string bytes = "BITRAN-RAW 1\nwidth=" + std::to_string(width) + "\nheight=" + std::to_string(height) + "\n";
    for (const auto& line : lines) bytes += line + "\n";
    bytes += "END\n";
    // The low byte goes first: 310 is 0x0136 and becomes 36 01.
    for (int s : samples) {
        bytes += static_cast<char>(s & 0xFF);
        bytes += static_cast<char>((s >> 8) & 0xFF);
    }
    return bytes;
}

class BitranRead : public IoFolder {
protected:
    int Read(CVelImage* image, const std::string& name)
    {
        CReadParam param;
        // The type is taken from the name's extension, so the light frames must be called .ccd.
        param.SetFileTypeDefaulted(name.c_str());
        int autoLevel = 0;
        return CVelImageIO::ReadFile(image, PathOf(name).c_str(), &param, -32, &autoLevel);
    }
};

}  // namespace

TEST_F(BitranRead, DarkAndFlatBesideTheFrameCalibrateIt)
{
    Put("d.drk", BitranFile(4, 1, {}, {10, 10, 10, 10}));
    Put("f.flt", BitranFile(4, 1, {}, {100, 200, 100, 200}));
    // First pixel: (110 - 10) x 150 / 100 = 150. Last pixel: (310 - 10) x 150 / 200 = 225.
    Put("light.ccd", BitranFile(4, 1, {"dark=d.drk", "flat=f.flt"}, {110, 110, 60, 310}));
    CVelImage image;
    ASSERT_EQ(Read(&image, "light.ccd"), 1);
    // (light - dark) x mean(flat) / flat, mean 150.
    EXPECT_EQ(Samples(image), (std::vector<float>{150.0f, 75.0f, 75.0f, 225.0f}));
    EXPECT_EQ(image.GetOwnLevel(), 0) << "flat-corrected with automatic levels on";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(BitranRead, CalibrationFramesOutsideTheFolderOrUnreadableAreReportedNotTrusted)
{
    fs::create_directories(m_dir / "sub");
    Put("sub/d.drk", BitranFile(2, 1, {}, {1, 1}));
    Put("../outside.drk", BitranFile(2, 1, {}, {1, 1}));
    struct Case { std::string dark; std::string reported; int code; };
    // A path that leaves the frame's own folder, downwards too, gives the same code 3 as a missing
    // file. Code 11 stands for a file that is there but is no frame or has another size.
    const Case cases[] = {
        {"sub/d.drk", PathOf("sub/d.drk"), 3},
        {"../outside.drk", PathOf("../outside.drk"), 3},
        {"/dev/zero", "/dev/zero", 3},
        {"missing.drk", PathOf("missing.drk"), 3},
        {"bad.drk", PathOf("bad.drk"), 11},
        {"small.drk", PathOf("small.drk"), 11},
    };
    Put("bad.drk", "not a frame");
    Put("small.drk", BitranFile(1, 1, {}, {1}));
    for (const auto& c : cases) {
        m_boxes.clear();
        Put("light.ccd", BitranFile(2, 1, {"dark=" + c.dark}, {50, 60}));
        CVelImage image;
        ASSERT_EQ(Read(&image, "light.ccd"), 1) << c.dark << ": the light frame is still read";
        EXPECT_EQ(Samples(image), (std::vector<float>{50.0f, 60.0f})) << c.dark << ": not calibrated";
        ASSERT_EQ(m_boxes.size(), 1u) << c.dark;
        EXPECT_EQ(m_boxes[0], ErrorBox(c.code, c.reported)) << c.dark;
    }
    // This file lies above m_dir, so the test removes it itself.
    fs::remove(PathOf("../outside.drk"));
}

TEST_F(BitranRead, FlatWhoseDarkIsMissingIsLeftOut)
{
    Put("f.flt", BitranFile(2, 1, {}, {100, 300}));
    // Had the flat been applied without its dark, the first pixel would be 40 x 200 / 100 = 80; it
    // has to stay 40.
    Put("light.ccd", BitranFile(2, 1, {"flat=f.flt", "flatdark=gone.fdk"}, {40, 40}));
    CRegistry::Write("General", "AutoLevelOnOpen", 1, 0);
    CVelImage image;
    ASSERT_EQ(Read(&image, "light.ccd"), 1);
    EXPECT_EQ(Samples(image), (std::vector<float>{40.0f, 40.0f}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], ErrorBox(3, PathOf("gone.fdk")));
}

TEST_F(BitranRead, BitranFileWithoutCalibrationIsConverted)
{
    // mirror=1 reverses the row.
    Put("light.ccd", BitranFile(3, 1, {"mirror=1"}, {1, 2, 3}));
    CVelImage image;
    ASSERT_EQ(Read(&image, "light.ccd"), 1);
    EXPECT_EQ(Samples(image), (std::vector<float>{3.0f, 2.0f, 1.0f}));
    EXPECT_TRUE(m_boxes.empty());
}
