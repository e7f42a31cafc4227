#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PhotometryFixture.h"
#include "PhotometryList.h"
#include "Registry.h"
#include "ViewSiteFixture.h"

namespace {

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

double Net(CPhotometryList& list, int star)
{
    list.Compute();
    int count = 0;
    double net = 0.0;
    list.GetResultValue(3 * star + 2, &count, &net);
    return net;
}

TEST(PhotometryList, WorkedPixelCountsAndResultOrder)
{
    FakeDocument doc(60, 60, 10.0f);
    FakeView& view = doc.AddView(200, 200, 1);
    CPhotometryList list;
    list.SetSettings(0, 5, 10, 2, 0, 3);  // semi-automatic defaults, no centroid search
    ASSERT_EQ(list.Measure(&view, 0, 30, 30, &doc.image), CPhotometryList::Measured);
    ASSERT_EQ(list.GetApertureCount(), 2);
    const CPhotometryAperture* star = list.GetAperture(0);
    const CPhotometryAperture* sky = list.GetAperture(1);
    EXPECT_EQ(star->m_nCount, 97);
    EXPECT_EQ(sky->m_nCount, 140);
    EXPECT_EQ(star->m_OuterRows, (std::vector<int>{5, 5, 5, 4, 3, 2}));
    // Row widths from the centre row outwards: 11, 11, 11, 9, 7, 5 pixels.
    int widths = 0;
    for (int dy = -5; dy <= 5; ++dy) widths += 2 * star->m_OuterRows[std::abs(dy)] + 1;
    EXPECT_EQ(widths, 97);
    EXPECT_DOUBLE_EQ(star->m_dSum, 970.0);
    EXPECT_EQ(star->m_nNumber, 1);
    EXPECT_EQ(sky->m_nNumber, 1);
    EXPECT_EQ(star->m_nMode, 1);
    EXPECT_EQ(list.GetNextNumber(), 2);
    EXPECT_EQ(list.GetSelected(), 1);
    ASSERT_FALSE(view.invalidated.empty());
    EXPECT_FALSE(view.invalidated.back().second);  // repainted without erasing

    list.Compute();
    ASSERT_EQ(list.GetResultCount(), 3);
    EXPECT_EQ(list.GetResultKind(0), 0);
    EXPECT_EQ(list.GetResultKind(1), 1);
    EXPECT_EQ(list.GetResultKind(2), 2);
    EXPECT_EQ(list.GetResultNumber(2), 1);
    EXPECT_TRUE(list.IsResultSelected(1));
    EXPECT_NEAR(Net(list, 0), 0.0, 1e-9);  // flat sky: nothing above it
    EXPECT_FALSE(list.IsResultMeasurable(2));
    EXPECT_EQ(list.GetResultKind(3), -1);
    EXPECT_EQ(list.GetMagnitude(7), CPhotometryAperture::kNoMagnitude);
}

// The reference check: net counts of rendered stars match their fluxes within the noise, and magnitude
// differences match -2.5 log10 of the flux ratios, for each way of measuring.
TEST(PhotometryList, ReferenceStarsMeasureTheirFluxWithinTheNoise)
{
    const double sky = 1000.0, noise = 4.0;
    const std::vector<TestStar> stars = {{30, 30, 40000, 1.2}, {80, 35, 10000, 1.2}, {45, 80, 2500, 1.3},
                                     {90, 90, 25000, 1.1}};
    CVelImage image(-32, 120, 120, 1, 1.0, 0.0, 1, nullptr, nullptr);
    RenderField(image, sky, noise, stars, 20261215u);

    struct Method {
        const char* name;
        int method, searchG;
        int mode;
    };
    const Method methods[] = {{"semi-automatic", 0, 0, 1}, {"semi-automatic, centroid", 0, 1, 2},
                              {"automatic", 1, 0, 0}};
    for (const Method& m : methods) {
        CPhotometryList list;
        list.SetSettings(m.method, 5, 10, 2, m.searchG, 3);
        // Clicks one pixel off the star: the centroid search (automatic, or asked for) finds it again.
        const int offset = m.method == 1 || m.searchG ? 1 : 0;
        for (const TestStar& s : stars)
            ASSERT_EQ(list.Measure(nullptr, 0, static_cast<int>(s.x) + offset, static_cast<int>(s.y) - offset, &image),
                      CPhotometryList::Measured)
                << m.name;
        list.Compute();
        for (size_t i = 0; i < stars.size(); ++i) {
            const CPhotometryAperture* star = list.GetAperture(2 * static_cast<int>(i));
            const CPhotometryAperture* annulus = list.GetAperture(2 * static_cast<int>(i) + 1);
            EXPECT_EQ(star->m_nMode, m.mode) << m.name;
            // The noise of a net count: the aperture's pixels plus the sky mean scaled to them.
            const double n = star->m_nCount, k = annulus->m_nCount;
            const double sigma = noise * std::sqrt(n + n * n / k);
            double net = 0.0;
            int count = 0;
            list.GetResultValue(3 * static_cast<int>(i) + 2, &count, &net);
            EXPECT_NEAR(net, stars[i].flux, 4.0 * sigma + 0.01 * stars[i].flux) << m.name << " star " << i;
            EXPECT_TRUE(list.IsResultMeasurable(3 * static_cast<int>(i) + 2));
            if (m.method == 1) {
                // Automatic radii follow the star's width: 1.5 FWHM + 0.5 and 3 FWHM - 0.5.
                const double fwhm = 2.354820045829508 * stars[i].sigma;
                EXPECT_NEAR(star->m_dOuterRx, 1.5 * fwhm + 0.5, 0.5) << "star " << i;
                EXPECT_NEAR(annulus->m_dInnerRx, 3.0 * fwhm - 0.5, 1.0) << "star " << i;
            } else {
                EXPECT_EQ(star->m_nCount, 97);
            }
        }
        double net0 = 0.0, net1 = 0.0;
        int c = 0;
        list.GetResultValue(2, &c, &net0);
        for (size_t i = 1; i < stars.size(); ++i) {
            list.GetResultValue(3 * static_cast<int>(i) + 2, &c, &net1);
            const double expected = -2.5 * std::log10(stars[i].flux / stars[0].flux);
            EXPECT_NEAR(-2.5 * std::log10(net1 / net0), expected, 0.03) << m.name << " star " << i;
        }
    }
}

TEST(PhotometryList, FractionalValuesAreSummedAsTheyAre)
{
    // A normalised image: sky 0.5, one star of flux 12.75. Truncated sums would see nothing at all.
    CVelImage image(-32, 40, 40, 1, 1.0, 0.0, 1, nullptr, nullptr);
    RenderField(image, 0.5, 0.0, {{20, 20, 12.75, 1.0}}, 1u);
    image.CImage::SetLevel(0, 0.5, 3.0);
    CPhotometryList list;
    list.SetSettings(0, 5, 10, 2, 1, 3);
    ASSERT_EQ(list.Measure(nullptr, 0, 20, 20, &image), CPhotometryList::Measured);
    EXPECT_NEAR(Net(list, 0), 12.75, 0.01);
    int count = 0;
    double sum = 0.0, mean = 0.0, sd = 0.0;
    ASSERT_EQ(list.GetResultStats(1, &count, &sum, &mean, &sd), 1);
    EXPECT_EQ(count, 140);
    EXPECT_NEAR(mean, 0.5, 1e-4);
}

TEST(PhotometryList, WhatCannotBeMeasuredIsSaidAndDividesByNothing)
{
    // A flat square has no brightness centre: nothing is appended.
    FakeDocument flat(40, 40, 7.0f);
    CPhotometryList list;
    list.SetSettings(0, 5, 10, 2, 1, 3);
    EXPECT_EQ(list.Measure(nullptr, 0, 20, 20, &flat.image), CPhotometryList::NoCentre);
    EXPECT_EQ(list.Measure(nullptr, 0, 40, 3, &flat.image), CPhotometryList::NotInImage);
    EXPECT_EQ(list.GetApertureCount(), 0);
    // Automatic mode on a flat image: no star width, dropped silently.
    list.SetSettings(1, 5, 10, 2, 0, 0);
    EXPECT_EQ(list.Measure(nullptr, 0, 20, 20, &flat.image), CPhotometryList::NoWidth);
    EXPECT_EQ(list.GetApertureCount(), 0);

    // An annulus wholly outside a small image: the star is kept, its total cannot be measured.
    CVelImage small(-32, 9, 9, 1, 1.0, 0.0, 1, nullptr, nullptr);
    RenderField(small, 100.0, 0.0, {{4, 4, 500, 1.0}}, 1u);
    list.RemoveAll();
    list.SetSettings(0, 3, 20, 2, 0, 3);
    ASSERT_EQ(list.Measure(nullptr, 0, 4, 4, &small), CPhotometryList::Measured);
    list.Compute();
    EXPECT_EQ(list.GetAperture(1)->m_nCount, 0);
    int count = -1;
    double sum = 0.0, mean = -1.0;
    list.GetResultStats(1, &count, &sum, &mean, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mean, 0.0);
    EXPECT_FALSE(list.IsResultMeasurable(2));
    EXPECT_EQ(Net(list, 0), 0.0);
    // The result file keeps the number of a star that could not be measured, in the same columns.
    auto netField = [&](BOOL csv) {
        CString text;
        list.WriteResults(&text, csv, FALSE);
        std::string last = text.GetString();
        last.pop_back();  // the line break that ends the row
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last.find("測定不能"), std::string::npos) << last;
        EXPECT_EQ(std::count(last.begin(), last.end(), ','), csv ? 17 : 0) << last;
        char expected[64];
        std::snprintf(expected, sizeof expected, csv ? " %13.2f, SEMI    " : " %13.2f SEMI    ", Net(list, 0));
        EXPECT_TRUE(EndsWith(last, expected)) << last;
        return last;
    };
    netField(FALSE);
    EXPECT_TRUE(EndsWith(netField(TRUE), "          0.00, SEMI    "));

    // A dark spot below the sky: a negative net count is not a measurement.
    CVelImage dark(-32, 40, 40, 1, 1.0, 0.0, 1, nullptr, nullptr);
    RenderField(dark, 100.0, 0.0, {{20, 20, -300, 1.0}}, 1u);
    list.RemoveAll();
    list.SetSettings(0, 5, 10, 2, 0, 3);
    ASSERT_EQ(list.Measure(nullptr, 0, 20, 20, &dark), CPhotometryList::Measured);
    list.Compute();
    EXPECT_LT(Net(list, 0), 0.0);
    EXPECT_FALSE(list.IsResultMeasurable(2));
    for (BOOL csv : {FALSE, TRUE}) netField(csv);  // the negative count as it is
}

TEST(PhotometryList, OverlapLeavesTheNetCountButStaysInTheSkyColumns)
{
    FakeDocument doc(60, 60, 10.0f);
    doc.image.SetPixelGrayRaw(30, 30, 110.0f, 0);
    CPhotometryList list;
    list.SetSettings(0, 5, 3, 4, 0, 3);  // annulus 3..7 reaches into the star aperture of radius 5
    ASSERT_EQ(list.Measure(nullptr, 0, 30, 30, &doc.image), CPhotometryList::Measured);
    const CPhotometryAperture* sky = list.GetAperture(1);
    EXPECT_GT(sky->m_nSharedCount, 0);
    // The sky mean of the pixels outside the star aperture is 10, so the net count is the peak's 100.
    EXPECT_NEAR(Net(list, 0), 100.0, 1e-9);
    int count = 0;
    list.GetResultStats(1, &count, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, sky->m_nCount);  // the region itself, shared pixels included
    EXPECT_GT(count, 140 - 97);
}

TEST(PhotometryList, RemovingRenumbersAndRadiiAreCut)
{
    CVelImage image(-32, 100, 40, 1, 1.0, 0.0, 1, nullptr, nullptr);
    RenderField(image, 10.0, 0.0, {{20, 20, 900, 1}, {50, 20, 900, 1}, {80, 20, 900, 1}}, 1u);
    CPhotometryList list;
    list.SetSettings(0, 5, 10, 2, 0, 3);
    for (int x : {20, 50, 80}) list.Measure(nullptr, 0, x, 20, &image);
    list.Compute();
    EXPECT_EQ(list.RemoveByNumber(3), 1);  // result 3 is star 2's aperture
    ASSERT_EQ(list.GetApertureCount(), 4);
    std::vector<int> numbers;
    for (int i = 0; i < 4; ++i) numbers.push_back(list.GetAperture(i)->m_nNumber);
    EXPECT_EQ(numbers, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(list.GetNextNumber(), 3);
    EXPECT_NEAR(list.GetAperture(2)->m_dX, 80.0, 1e-9);
    EXPECT_EQ(list.RemoveByNumber(99), 0);
    list.Compute();
    EXPECT_EQ(list.RemoveByNumber(0), 1);
    list.Compute();
    EXPECT_EQ(list.RemoveByNumber(0), 0);  // the last star: nothing left, numbering starts again
    EXPECT_EQ(list.GetNextNumber(), 1);

    list.SetSettings(0, 400, 350, 5, 0, 3);
    list.Measure(nullptr, 0, 20, 20, &image);
    EXPECT_EQ(list.GetAperture(0)->m_dOuterRx, 302.0);
    EXPECT_EQ(list.GetAperture(1)->m_dOuterRx, 302.0);
    EXPECT_EQ(list.GetAperture(1)->m_dInnerRx, 297.0);  // the width of 5 is kept
}

TEST(PhotometryList, ResultLinesInTextAndCsv)
{
    CVelImage image(-32, 40, 40, 1, 1.0, 0.0, 1, nullptr, nullptr);
    RenderField(image, 10.0, 0.0, {{20, 20, 1000, 1}}, 1u);
    CPhotometryList list;
    list.SetSettings(0, 5, 10, 2, 0, 3);
    list.Measure(nullptr, 0, 20, 20, &image);
    list.Compute();
    list.SetMagnitude(2, 11.5);
    auto lines = [&](BOOL csv, BOOL mags) {
        CString text;
        EXPECT_EQ(list.WriteResults(&text, csv, mags), 1);
        std::vector<std::string> out;
        std::istringstream in(text.GetString());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const auto text = lines(FALSE, FALSE);
    ASSERT_EQ(text.size(), 3u);
    EXPECT_TRUE(StartsWith(text[1], "---- ------- ------- ")) << text[1];
    EXPECT_TRUE(StartsWith(text[2], "   1   20.00   20.00    5.00     97 ")) << text[2];
    EXPECT_TRUE(EndsWith(text[2], "SEMI    ")) << text[2];
    const auto csv = lines(TRUE, TRUE);
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_TRUE(StartsWith(csv[0], "\"番号\",\"ObjX\",\"ObjY\",")) << csv[0];
    EXPECT_EQ(csv[1], "\"光度\"");
    EXPECT_TRUE(StartsWith(csv[2], "   1,   20.00,   20.00,    5.00,     97, ")) << csv[2];
    EXPECT_TRUE(EndsWith(csv[2], "SEMI    , 11.500")) << csv[2];
    EXPECT_EQ(lines(TRUE, FALSE)[1], "");  // an empty line after the names
    EXPECT_EQ(list.WriteResults(nullptr, FALSE, FALSE), 0);

    // High precision widens the mean to six decimals.
    CRegistry::Write("Photometry", "HighPrecision", 1, CRegistry::flag);
    const auto high = lines(FALSE, FALSE);
    CRegistry::Write("Photometry", "HighPrecision", 0, CRegistry::flag);
    ASSERT_EQ(high.size(), 3u);
    EXPECT_NE(high[2].find(" 10.000000 "), std::string::npos) << high[2];
    EXPECT_EQ(high[1].size(), text[1].size() + 8);
}

}  // namespace
