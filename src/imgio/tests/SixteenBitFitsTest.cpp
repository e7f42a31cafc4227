// 16-bit FITS files hold what fits 0..65535 whenever the data reach above 32767: a sample below zero clips
// alone and never turns the file signed, through the quiet writer (camera frames, auto-save, batches) and
// through the save dialog answered "clip". Files are read back with cfitsio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Dialog.h"
#include "ImgioTestSupport.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImageIO.h"

// The program's own LONGLONG stands; cfitsio takes it.
#define LONGLONG_TYPE
#include <fitsio.h>

using namespace imgiotest;

namespace {

struct Written {
    int status = 0;
    int bitpix = 0;
    double bzero = 0.0;
    std::vector<double> samples;
};

Written ReadBack(const std::string& path, size_t count)
{
    Written w;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.c_str(), READONLY, &w.status)) return w;
    fits_get_img_type(file, &w.bitpix, &w.status);
    if (fits_read_key(file, TDOUBLE, "BZERO", &w.bzero, nullptr, &w.status) == KEY_NO_EXIST) {
        w.status = 0;
        w.bzero = 0.0;
    }
    w.samples.resize(count);
    int nulls = 0;
    fits_read_img(file, TDOUBLE, 1, static_cast<LONGLONG>(count), nullptr, w.samples.data(), &nulls, &w.status);
    fits_close_file(file, &w.status);
    return w;
}

// One image of the generated class: its samples and what the image says of where they came from.
struct Frame {
    std::vector<float> samples;
    int orgBits = 16;
    int isSigned = 0;
};

// What a 16-bit file must hold: data reaching above 32767 are unsigned (only samples beyond 0..65535
// clip); unsigned camera words that are not negative stay unsigned; the signed form holds everything else.
struct Expected {
    bool isUnsigned = false;
    std::vector<double> samples;
};

Expected Rule(const Frame& f)
{
    double low = f.samples[0], high = f.samples[0];
    for (float v : f.samples) low = std::min<double>(low, v), high = std::max<double>(high, v);
    Expected e;
    e.isUnsigned = std::round(high) > 32767.0 || (std::round(low) >= 0.0 && f.orgBits == 16 && !f.isSigned);
    const double lo = e.isUnsigned ? 0.0 : -32768.0, hi = e.isUnsigned ? 65535.0 : 32767.0;
    for (float v : f.samples) e.samples.push_back(std::clamp(std::round(static_cast<double>(v)), lo, hi));
    return e;
}

// Frames of every kind the writers meet, seeded: camera words with a few samples pushed below zero by a
// dark (-0.6, -5, -300) and star cores up to 65535, signed data, float results, values beyond both ends.
std::vector<Frame> Frames()
{
    std::mt19937 random(93);
    const double lows[] = {-70000.0, -40000.0, -300.0, -5.0, -0.6, 0.0, 12.0};
    const double highs[] = {200.0, 32767.0, 32768.0, 40000.0, 65535.0, 70000.0};
    const int origins[][2] = {{16, 0}, {16, 1}, {-32, 0}, {8, 0}, {0, 0}};
    std::vector<Frame> frames;
    for (double low : lows)
        for (double high : highs)
            for (const auto& origin : origins) {
                Frame f;
                f.orgBits = origin[0];
                f.isSigned = origin[1];
                std::uniform_int_distribution<int> between(static_cast<int>(std::ceil(low)), static_cast<int>(high));
                f.samples = {static_cast<float>(low), static_cast<float>(high)};
                while (f.samples.size() < 12) f.samples.push_back(static_cast<float>(between(random)));
                std::shuffle(f.samples.begin(), f.samples.end(), random);
                frames.push_back(f);
            }
    return frames;
}

class SixteenBitFits : public IoFolder {
protected:
    void SetUp() override
    {
        IoFolder::SetUp();
        CRegistry::DeleteSection(CRegistry::keyProduct, "IO");
    }
    void TearDown() override
    {
        CRegistry::DeleteSection(CRegistry::keyProduct, "IO");
        IoFolder::TearDown();
    }
    static void Make(CVelImage* image, const Frame& f)
    {
        FillFloat(image, 4, 3, 1, f.samples);
        image->SetSigned(f.isSigned);
        image->SetOrgBitsPixel(f.orgBits);
    }
    void Check(const Frame& f, const std::string& path)
    {
        const Expected e = Rule(f);
        const Written w = ReadBack(path, f.samples.size());
        ASSERT_EQ(w.status, 0);
        EXPECT_EQ(w.bitpix, 16);
        EXPECT_EQ(w.bzero, e.isUnsigned ? 32768.0 : 0.0);
        EXPECT_EQ(w.samples, e.samples);
    }
};

std::string Describe(const Frame& f)
{
    std::string text = "from " + std::to_string(f.orgBits) + (f.isSigned ? " signed:" : ":");
    for (float v : f.samples) text += " " + std::to_string(v);
    return text;
}

}  // namespace

// The quiet writer: camera frames, their auto-save and the batch results go through it.
TEST_F(SixteenBitFits, TheQuietWriterClipsOnlyWhatLiesBeyondTheFormTheDataNeed)
{
    for (const Frame& f : Frames()) {
        SCOPED_TRACE(Describe(f));
        if (f.orgBits != 16) continue;  // only 16-bit data are written 16-bit without a dialog
        CVelImage image;
        Make(&image, f);
        const std::string path = PathOf("quiet.fts");
        int code = -1;
        ASSERT_EQ(CVelImageIO::WriteImageFileQuiet(&image, path.c_str(), &code), 1) << code;
        Check(f, path);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// The save dialog with 16 bits chosen: data that fit one of the forms go without a question; the others
// ask what to do with the values outside, and "clip" loses only those.
TEST_F(SixteenBitFits, TheSaveDialogsClipLosesOnlyTheSamplesBeyondTheForm)
{
    for (const Frame& f : Frames()) {
        SCOPED_TRACE(Describe(f));
        double low = f.samples[0], high = f.samples[0];
        for (float v : f.samples) low = std::min<double>(low, v), high = std::max<double>(high, v);
        low = std::round(low);
        high = std::round(high);
        const bool asks = !((low >= 0 && high <= 65535) || (low >= -32768 && high <= 32767));
        CVelImage image;
        Make(&image, f);
        std::vector<UINT> seen;
        AfxTestWhenModal([&seen, asks](CWnd* w) {
            auto* d = static_cast<CDialog*>(w);
            seen.push_back(d->GetTemplateId());
            if (asks)
                AfxTestWhenModal([&seen](CWnd* q) {
                    auto* question = static_cast<CDialog*>(q);
                    seen.push_back(question->GetTemplateId());
                    AfxTestClick(question, 1048);  // clip
                    AfxTestClick(question, IDOK);
                });
            AfxTestClick(d, 1013);  // integers
            AfxTestClick(d, 1011);  // of 16 bits
            AfxTestClick(d, IDOK);
        });
        const std::string path = PathOf("dialog.fts");
        ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 1), 1);
        const std::vector<UINT> dialogs = asks ? std::vector<UINT>{3002, 3011} : std::vector<UINT>{3002};
        EXPECT_EQ(seen, dialogs);
        Check(f, path);
    }
    EXPECT_TRUE(m_boxes.empty());
}
