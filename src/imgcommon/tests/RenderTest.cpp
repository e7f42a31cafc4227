#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Dc.h"
#include "DisplayRender.h"
#include "Gamma.h"
#include "Keys.h"
#include "ProgressSend.h"
#include "RecordingWnd.h"
#include "MemoryDIB.h"
#include "VelImage.h"

namespace {

// planes x height x width samples, levels 0..1000 unless changed.
CVelImage MakeImage(int width, int height, const std::vector<float>& samples, int planes = 1)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    size_t i = 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, samples[i++], p);
    for (int p = 0; p < planes; ++p) image.CImage::SetLevel(p, 0.0, 1000.0);
    return image;
}

class RenderTest : public ::testing::Test {
protected:
    void TearDown() override { CMemoryDIB::SetScreenDepthForTest(0); }
    void MakeDib(int bits, int width, int height)
    {
        CMemoryDIB::SetScreenDepthForTest(bits);
        ASSERT_EQ(m_dib.Create(nullptr, width, height), 1);
        ASSERT_EQ(m_dib.GetBitCount(), bits);
    }
    // Blue, green, red of a 24- or 32-bit pixel.
    std::vector<int> Bgr(int x, int y)
    {
        const BYTE* p = m_dib.GetBitCount() == 24 ? m_dib.GetImageAdr24(x, y) : m_dib.GetImageAdr32(x, y);
        return {p[0], p[1], p[2]};
    }
    CMemoryDIB m_dib;
};

TEST_F(RenderTest, DirectMappingAtEveryDepth)
{
    // lower level, upper level, the middle (127.5 truncated), below, above, NaN
    CVelImage image = MakeImage(6, 1, {0.0f, 1000.0f, 500.0f, -7.0f, 1e6f, std::nanf("")});
    const int expected[6] = {0, 255, 127, 0, 255, 0};
    for (int bits : {8, 24, 32}) {
        MakeDib(bits, 6, 1);
        RenderDisplay(image, m_dib, nullptr, {});
        for (int x = 0; x < 6; ++x) {
            const int v = bits == 8 ? *m_dib.GetImageAdr8(x, 0) : Bgr(x, 0)[0];
            EXPECT_EQ(v, expected[x]) << bits << " bits, x " << x;
        }
    }
}

TEST_F(RenderTest, SixteenBitsDitherAlternatePixels)
{
    // 100 / 255 x 1000 maps to display value 100
    const float v = 100.0f * 1000.0f / 255.0f + 0.01f;
    CVelImage image = MakeImage(2, 2, {v, v, v, v});
    MakeDib(16, 2, 2);
    RenderDisplay(image, m_dib, nullptr, {});
    const WORD even = ((104 & 0xF8) << 7) | ((104 & 0xF8) << 2) | (104 >> 3);
    const WORD odd = ((100 & 0xF8) << 7) | ((100 & 0xF8) << 2) | (100 >> 3);
    EXPECT_EQ(*m_dib.GetImageAdr16(0, 0), even);
    EXPECT_EQ(*m_dib.GetImageAdr16(1, 0), odd);
    EXPECT_EQ(*m_dib.GetImageAdr16(0, 1), odd);
    EXPECT_EQ(*m_dib.GetImageAdr16(1, 1), even);
    EXPECT_EQ(odd >> 10, 96 >> 3);
}

TEST_F(RenderTest, ColourPlanesAndThePaletteIndex)
{
    CVelImage image = MakeImage(2, 1, {1000, 0, 1000, 0, 500, 0}, 3);
    image.CImage::SetLevel(2, 0.0, 500.0);
    MakeDib(24, 2, 1);
    RenderDisplay(image, m_dib, nullptr, {});
    EXPECT_EQ(Bgr(0, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Bgr(1, 0), (std::vector<int>{0, 0, 0}));

    MakeDib(8, 2, 1);
    RenderDisplay(image, m_dib, nullptr, {});
    EXPECT_EQ(*m_dib.GetImageAdr8(0, 0), 255);
    EXPECT_EQ(*m_dib.GetImageAdr8(1, 0), 0);
}

TEST_F(RenderTest, GammaOnDeepBitmapsOnly)
{
    CVelImage image = MakeImage(2, 1, {500.0f, 1000.0f});
    CGamma gamma;
    gamma.SetGamma(2.0);
    gamma.SetBlack(0, 10, 0);
    gamma.SetWhite(255, 200, 255);
    gamma.Calc();
    RenderOptions options;
    options.gamma = &gamma;
    // t = 500 / 1000 x 255 + 0.5 = 128: red trunc((128/255)^2 x 255) = 64
    for (int bits : {24, 32}) {
        MakeDib(bits, 2, 1);
        RenderDisplay(image, m_dib, nullptr, options);
        const int red = static_cast<int>(gamma.Convert(128, 0) + 0.5);
        const int green = static_cast<int>(gamma.Convert(128, 1) + 0.5);
        EXPECT_EQ(red, 64);
        EXPECT_EQ(Bgr(0, 0), (std::vector<int>{red, green, red})) << bits;
        EXPECT_EQ(Bgr(1, 0), (std::vector<int>{255, 200, 255})) << bits;  // a grey image is tinted
    }
    MakeDib(16, 2, 1);
    RenderDisplay(image, m_dib, nullptr, options);
    EXPECT_EQ(*m_dib.GetImageAdr16(1, 0), ((200 & 0xF8) << 2) | (0xF8 << 7) | (255 >> 3));
    MakeDib(8, 2, 1);
    RenderDisplay(image, m_dib, nullptr, options);
    EXPECT_EQ(*m_dib.GetImageAdr8(0, 0), 127);  // 8 bits ignore the gamma

    gamma.SetState(0);
    MakeDib(32, 2, 1);
    RenderDisplay(image, m_dib, nullptr, options);
    EXPECT_EQ(Bgr(0, 0)[2], 127);
}

TEST_F(RenderTest, RectanglesAreClampedToBitmapAndImage)
{
    struct Case {
        CRect in, area;
    } cases[] = {
        {CRect(-5, -5, 2, 2), CRect(0, 0, 2, 2)},
        {CRect(9, 1, 12, 9), CRect(3, 1, 4, 3)},  // left beyond the image: the last column
        {CRect(1, 1, 3, 2), CRect(1, 1, 3, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderArea(&c.in, 4, 3), c.area);

    CVelImage image = MakeImage(4, 3, std::vector<float>(12, 1000.0f));
    MakeDib(32, 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) m_dib.SetPixel32(x, y, RGB(1, 1, 1));
    const CRect rect(9, 1, 12, 9);
    RenderDisplay(image, m_dib, &rect, {});
    EXPECT_EQ(Bgr(3, 1)[0], 255);
    EXPECT_EQ(Bgr(3, 2)[0], 255);
    EXPECT_EQ(Bgr(2, 1)[0], 1);
    EXPECT_EQ(Bgr(3, 0)[0], 1);

    // A bitmap larger than the image reads nothing outside the image.
    CMemoryDIB big;
    CMemoryDIB::SetScreenDepthForTest(32);
    ASSERT_EQ(big.Create(nullptr, 64, 64), 1);
    RenderDisplay(image, big, nullptr, {});
    EXPECT_EQ(big.GetImageAdr32(3, 2)[0], 255);
}

}  // namespace

TEST_F(RenderTest, ProgressShowsFinishedBandsInOrderWithTheSameBytes)
{
    // Large enough for the workers; the area starts and ends off the band grid.
    const int width = 300, height = 700;
    std::vector<float> samples(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 1237);
    CVelImage image = MakeImage(width, height, samples, 3);
    MakeDib(32, width, height);
    const CRect area(5, 37, 290, 690);
    const size_t rowBytes = static_cast<size_t>(area.Width()) * 4;

    // The reference: one row at a time, each too small to be shared out.
    std::vector<std::vector<BYTE>> reference(height);
    for (int y = area.top; y < area.bottom; ++y) {
        const CRect r(area.left, y, area.right, y + 1);
        RenderDisplay(image, m_dib, &r, {});
        const BYTE* p = m_dib.GetImageAdr32(area.left, y);
        reference[y].assign(p, p + rowBytes);
    }
    for (int y = 0; y < height; ++y) std::memset(m_dib.GetImageAdr32(0, y), 0, static_cast<size_t>(width) * 4);

    // At every step the rows it counts are finished, whatever the workers are doing; an Esc changes nothing.
    CRecordingWnd gauge;
    gauge.CreateRecorder();
    std::vector<LPARAM> percents;
    int badRows = 0;
    const auto uiThread = std::this_thread::get_id();
    gauge.SetHandler([&](UINT message, WPARAM code, LPARAM value) -> LRESULT {
        if (message != WM_STATUS_BAR_GAUGE || code != PROGRESS_POS) return 0;
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        percents.push_back(value);
        const int finished = static_cast<int>(value * area.Height() / 100);
        for (int y = area.top; y < area.top + finished; ++y)
            if (std::memcmp(m_dib.GetImageAdr32(area.left, y), reference[y].data(), rowBytes) != 0) ++badRows;
        AfxTestSetKeyState(VK_ESCAPE, TRUE);
        return 0;
    });
    image.SetProgressHandle(&gauge);
    RenderOptions options;
    options.showProgress = 1;
    options.caption = "render";
    RenderDisplay(image, m_dib, &area, options);
    AfxTestClearKeyStates();
    gauge.DestroyWindow();

    EXPECT_EQ(badRows, 0);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    for (int y = area.top; y < area.bottom; ++y)
        ASSERT_EQ(std::memcmp(m_dib.GetImageAdr32(area.left, y), reference[y].data(), rowBytes), 0) << "row " << y;
    EXPECT_EQ(m_dib.GetImageAdr32(area.left - 1, area.top)[0], 0) << "nothing outside the area";
}
