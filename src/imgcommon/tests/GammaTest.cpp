/*
 * Checks the lookup curves of CGamma, one for each of three channels, and how its settings are
 * stored in the registry. After the setters, Calc rebuilds the curves that Convert reads; Init
 * returns to the straight curves.
 */
#include <gtest/gtest.h>

#include "Gamma.h"
#include "Registry.h"

namespace {

class GammaTest : public ::testing::Test {
protected:
    // Settings saved by one test would otherwise be loaded by the next.
    void SetUp() override { CRegistry::DeleteSection(CRegistry::keyProduct, "Gamma"); }
};

TEST_F(GammaTest, CurvesFollowTheNumbers)
{
    CGamma g;
    EXPECT_EQ(g.GetState(), 1);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(g.Convert(i, c), i);

    g.SetGamma(2.0);
    g.Calc();
    EXPECT_EQ(g.Convert(128, 0), 64);  // trunc((128/255)^2 x 255)
    EXPECT_EQ(g.Convert(0, 1), 0);
    EXPECT_EQ(g.Convert(255, 2), 255);

    g.Init();
    g.SetBlack(10, 0, 0);
    g.SetWhite(200, 255, 255);
    g.Calc();
    EXPECT_EQ(g.Convert(0, 0), 10);
    EXPECT_EQ(g.Convert(255, 0), 200);
    EXPECT_EQ(g.Convert(255, 1), 255);
    // Input outside 0 to 255 takes the nearest end of the table.
    EXPECT_EQ(g.Convert(-3.0, 1), g.GetTable(1)[0]);
    EXPECT_EQ(g.Convert(300.0, 2), g.GetTable(2)[255]);

    // The copy has curves of its own: resetting g leaves its white at 200.
    CGamma copy(g);
    g.Init();
    EXPECT_EQ(copy.Convert(255, 0), 200);
    copy = g;
    EXPECT_EQ(copy.Convert(255, 0), 255);
}

TEST_F(GammaTest, RegistryRoundTripAndOffStateKeepsValues)
{
    CGamma g;
    g.Load();
    EXPECT_EQ(g.GetState(), 0);  // "ON" defaults to off
    EXPECT_EQ(g.GetGamma(), 1.0);

    g.SetState(1);
    g.SetGamma(1.8);
    g.SetColor(1.1, 1.2, 1.3);
    g.SetBlack(1, 2, 3);
    g.SetWhite(250, 251, 252);
    g.Save();

    CGamma h;
    h.Load();
    EXPECT_EQ(h.GetState(), 1);
    EXPECT_DOUBLE_EQ(h.GetGamma(), 1.8);
    double r, gr, b;
    h.GetColor(r, gr, b);
    EXPECT_DOUBLE_EQ(gr, 1.2);
    h.GetWhite(r, gr, b);
    EXPECT_DOUBLE_EQ(b, 252);

    // While off, Save stores only the state, so Gray keeps 1.8 and not 3.0.
    h.SetState(0);
    h.SetGamma(3.0);
    h.Save();
    double stored = 0;
    CRegistry::Read("Gamma", "Gray", 0.0, &stored);
    EXPECT_DOUBLE_EQ(stored, 1.8);
    // The default of 5 tells a stored 0 from a missing entry.
    EXPECT_EQ(CRegistry::Read("Gamma", "ON", 5), 0);
}

}  // namespace
