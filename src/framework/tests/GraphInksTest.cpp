// The colours graphs draw their series with: the fixed colours in the ordinary look, a style colour that
// reads in a night style where a fixed colour does not, and series kept apart.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "GdiObject.h"
#include "IconStrip.h"
#include "NightLooks.h"
#include "SysColors.h"

namespace {

COLORREF RandomColour(std::mt19937& random)
{
    std::uniform_int_distribution<int> channel(0, 255);
    return RGB(channel(random), channel(random), channel(random));
}

}  // namespace

// Random series on every ground a style offers, in every look: each series reads where the style has a
// colour that reads; a fixed colour that reads is kept and one that does not becomes a colour of the style;
// two series share a colour only where the style has no further colour, the later one then with a pen of
// its own.
TEST(GraphInks, EverySeriesReadsAndStaysApartInEveryLook)
{
    OrdinaryLookAfter restore;
    std::mt19937 random(96);
    for (const TestLook& look : TestLooks()) {
        PutLookInForce(look);
        std::vector<COLORREF> grounds{GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE)};
        if (look.scheme >= 0)
            for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) grounds.push_back(AfxNightSchemeColor(look.scheme, i));
        std::set<COLORREF> scheme;
        for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) scheme.insert(GetSysColor(i) & 0xFFFFFF);
        for (int round = 0; round < 400; ++round) {
            const COLORREF ground = grounds[static_cast<size_t>(round) % grounds.size()] & 0xFFFFFF;
            std::vector<COLORREF> fixed(1 + round % 4);
            for (COLORREF& c : fixed) c = RandomColour(random);
            if (round % 5 == 0) fixed.back() = fixed.front();  // a graph that draws two series alike
            const std::vector<AfxGraphInk> inks = AfxGraphInks(fixed, ground);
            ASSERT_EQ(inks.size(), fixed.size());
            auto reads = [&](COLORREF c) { return AfxContrastRatio(TestRgb(c), TestRgb(ground)) >= AFX_GRAPH_MIN_CONTRAST; };
            int readable = 0;
            for (COLORREF c : scheme) readable += reads(c);
            for (size_t i = 0; i < fixed.size(); ++i) {
                SCOPED_TRACE(testing::Message() << look.name << " round " << round << " series " << i);
                if (look.scheme < 0 || reads(fixed[i])) {
                    EXPECT_EQ(inks[i].colour, fixed[i]) << "a colour that reads is kept";
                } else if (readable > 0) {
                    EXPECT_TRUE(scheme.count(inks[i].colour)) << "a colour of the style";
                    EXPECT_TRUE(reads(inks[i].colour));
                }
                for (size_t j = 0; j < i; ++j) {
                    if (inks[j].colour != inks[i].colour || fixed[j] == fixed[i]) continue;
                    EXPECT_TRUE(inks[i].shared);
                    EXPECT_NE(inks[i].penStyle, inks[j].penStyle) << "series " << j << " shares the colour";
                }
                if (!inks[i].shared) {
                    EXPECT_EQ(inks[i].penStyle, PS_SOLID);
                }
            }
        }
    }
}

// The guide history's X and Y on the red style's red face: only black reads there, so Y shares it and is
// told apart by its pen; on the black style's grey they keep two colours.
TEST(GraphInks, TheGuideColoursOnBothNightGrounds)
{
    OrdinaryLookAfter restore;
    const std::vector<COLORREF> guide{RGB(128, 0, 0), RGB(0, 0, 255)};
    PutLookInForce(TestLooks()[1]);
    std::vector<AfxGraphInk> inks = AfxGraphInks(guide, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(inks[0].colour, RGB(0, 0, 0));
    EXPECT_EQ(inks[1].colour, RGB(0, 0, 0));
    EXPECT_FALSE(inks[0].shared);
    EXPECT_TRUE(inks[1].shared);
    EXPECT_NE(inks[1].penStyle, PS_SOLID);
    PutLookInForce(TestLooks()[2]);
    inks = AfxGraphInks(guide, GetSysColor(COLOR_WINDOW));
    EXPECT_NE(inks[0].colour, inks[1].colour);
    EXPECT_FALSE(inks[1].shared);
    PutLookInForce(TestLooks()[0]);
    inks = AfxGraphInks(guide, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(inks[0].colour, guide[0]);
    EXPECT_EQ(inks[1].colour, guide[1]);
}
