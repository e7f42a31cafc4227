// The AO guide loop's machine: mirror tilts for the offsets it measures, the hand-over of offsets the
// mirror cannot take to the relays, the acquisition that narrows the read-out, and its attempts. The
// replay feeds it the guide boxes of a simulated AO guiding run.
#include <gtest/gtest.h>

#include <iterator>

#include "AOGuideLoop.h"
#include "GuideFixtures.h"
#include "GuideTestStars.h"

namespace {

using Verdict = CGuideVerdict;

// The AO calibration and settings of the camera worker's AO guiding test on the simulated sky: a tilt of
// 2047 units moves the star about 20.5 px.
CCcdAutoGuide Settings()
{
    CCcdAutoGuide g = SimTrackingGuideSettings();
    g.ExpTime = 0.05;
    g.AOMode = 1;
    g.AOPoint[0][0] = 20.759569533405838, g.AOPoint[0][1] = -0.39968725591560883;
    g.AOPoint[1][0] = -20.459868878484713, g.AOPoint[1][1] = -0.00063524177387819236;
    g.AOPoint[2][0] = 0.00014253575146483399, g.AOPoint[2][1] = 20.458010684038314;
    g.AOPoint[3][0] = 0.00027754740105478959, g.AOPoint[3][1] = -20.458646530418306;
    g.Aggressiveness = 0.7;
    g.RelayThreshold = 50;
    g.SlewRate = 100;
    g.FocalLength = 1000;
    g.TrackBox = 1;
    g.ReadRect = CRect(88, 75, 104, 91);
    g.PpsRAplus = g.PpsRAminus = g.PpsDECplus = g.PpsDECminus = 3.0;
    g.RefX = 96.300120738073645;
    g.RefY = 82.59904165593052;
    g.RefCount = 18000.0;
    g.TiltX = g.TiltY = 2048;
    return g;
}

CCcdCamera GuideChip()
{
    CCcdCamera c;
    c.m_dPixelWidth = c.m_dPixelHeight = 13.75;
    return c;
}

CGuideStar Star(double x, double y, double level = 18000.0) { return FoundStar(x, y, level); }

// Carries a verdict into the record as the camera worker does (the mirror takes every tilt).
void Apply(CAOGuideLoop& loop, CCcdAutoGuide& g, const Verdict& v)
{
    if (v.hasLevel) g.Count = v.level;
    if (v.tilt) g.TiltX = v.tiltX, g.TiltY = v.tiltY;
    if (v.hasPosition) g.CoordX = v.x, g.CoordY = v.y, g.CountPercent = v.countPercent;
    if (v.referenced) g.RefX = v.x, g.RefY = v.y;
    if (v.narrowed) g.ReadRect = v.readRect;
    g.GuideResult = v.result;
    if (v.measured && !v.referenced) loop.Refill(g.Retry);
}

// Guide boxes of the simulated run (star drifting 0.2 px/s in X): the star (framed, found, x, y, level),
// the AO rate the worker's statistics gave before the box, then next, result, measured, tilt, tilt X, Y.
struct RecordedBox {
    double star[5];
    double aoRate;
    int verdict[6];
};

const RecordedBox kAORun[] = {
    {{1, 1, 96.410198719729479, 80.601409376177003, 18089.419167644566}, 0, {0, 0, 1, 1, 2041, 2187}},
    {{1, 1, 96.343824093062153, 81.989228851131045, 19103.16805303307}, 16.666666666666668, {0, 0, 1, 1, 2038, 2229}},
    {{1, 1, 96.317437633637908, 82.409253830669115, 18181.780464240197}, 25, {0, 0, 1, 1, 2037, 2242}},
    {{1, 1, 96.311216369162011, 82.540102952313191, 18168.465988629254}, 30, {0, 0, 1, 1, 2037, 2246}},
    {{1, 1, 96.314444795607926, 82.581593267502171, 18172.466731424567}, 33.333333333333329, {0, 0, 1, 1, 2036, 2247}},
    {{1, 1, 96.307501978239458, 82.591557116444875, 18191.117464427305}, 35.714285714285708, {0, 0, 1, 1, 2036, 2247}},
    {{1, 1, 96.31289353961607, 82.590463732578996, 18190.952403233034}, 37.5, {0, 0, 1, 1, 2036, 2247}},
    {{1, 1, 96.316894281600071, 82.589697571210138, 18181.90286032376}, 38.888888888888893, {0, 0, 1, 1, 2035, 2247}},
    {{1, 1, 96.310816002116027, 82.590753773065458, 18173.067576555717}, 40, {0, 0, 1, 1, 2035, 2247}},
    {{1, 1, 96.315395558284365, 82.590527403553452, 18172.698504144813}, 40.909090909090907, {0, 0, 1, 1, 2034, 2247}},
    {{1, 1, 96.308534601189081, 82.590965150099393, 18188.841357646048}, 41.666666666666671, {0, 0, 1, 1, 2034, 2247}},
    {{1, 1, 96.312875793319265, 82.590356030889367, 18176.724030370304}, 42.307692307692314, {0, 0, 1, 1, 2034, 2247}},
    {{1, 1, 96.317340849694276, 82.590066784727156, 18179.718117374476}, 42.857142857142861, {0, 0, 1, 1, 2033, 2247}},
    {{1, 1, 96.310082812233787, 82.590116792851603, 18209.008368198862}, 43.333333333333336, {0, 0, 1, 1, 2033, 2247}},
    {{1, 1, 96.314703989187905, 82.59124250255428, 18183.690553565568}, 43.75, {0, 0, 1, 1, 2032, 2247}},
    {{1, 1, 96.308994600975822, 82.590114821873073, 18185.892993606612}, 44.117647058823529, {0, 0, 1, 1, 2032, 2247}},
    {{1, 1, 96.312070403700432, 82.591731202907354, 18181.157081052279}, 44.444444444444436, {0, 0, 1, 1, 2032, 2247}},
    {{1, 1, 96.317568731087817, 82.590890458679567, 18171.755306418905}, 44.736842105263143, {0, 0, 1, 1, 2031, 2247}},
    {{1, 1, 96.310103724415214, 82.589827100099853, 18197.04827318067}, 44.999999999999986, {0, 0, 1, 1, 2031, 2247}},
    {{1, 1, 96.315029877132787, 82.590106767053641, 18176.59328832708}, 45.238095238095219, {0, 0, 1, 1, 2030, 2247}},
    {{1, 1, 96.310022859231083, 82.590542399992401, 18180.127588834323}, 45.454545454545439, {0, 0, 1, 1, 2030, 2247}},
    {{1, 1, 96.312540733405328, 82.591715917683501, 18196.880821988234}, 45.652173913043463, {0, 0, 1, 1, 2030, 2247}},
    {{1, 1, 96.317409115836597, 82.591071236884076, 18174.894023629229}, 45.833333333333321, {0, 0, 1, 1, 2029, 2247}},
    {{1, 1, 96.309935879286598, 82.591382249477007, 18190.696090335663}, 45.999999999999993, {0, 0, 1, 1, 2029, 2247}},
    {{1, 1, 96.314662219338857, 82.591505377502443, 18187.42578802957}, 46.153846153846139, {0, 0, 1, 1, 2028, 2247}},
    {{1, 1, 96.308602534933684, 82.590795061355053, 18203.088226632142}, 46.296296296296283, {0, 0, 1, 1, 2028, 2247}},
    {{1, 1, 96.312803189704198, 82.59023100570144, 18197.774127646371}, 46.428571428571416, {0, 0, 1, 1, 2028, 2247}},
    {{1, 1, 96.316952042218446, 82.590505985866798, 18178.146960496633}, 46.551724137931018, {0, 0, 1, 1, 2027, 2247}},
    {{1, 1, 96.311476174604962, 82.589849540154134, 18193.629124377534}, 46.66666666666665, {0, 0, 1, 1, 2027, 2247}},
    {{1, 1, 96.31477174067949, 82.589946325669132, 18180.851429598275}, 46.774193548387082, {0, 0, 1, 1, 2026, 2247}},
};

}  // namespace

TEST(AOGuideLoop, ReplayOfASimulatedRunTiltsTheMirrorAsRecorded)
{
    CCcdAutoGuide g = Settings();
    CRelayDirection map;
    map.SetDirection(0);
    CAOGuideLoop loop;
    loop.Start(g, GuideChip(), g.Retry);
    for (size_t i = 0; i < std::size(kAORun); ++i) {
        SCOPED_TRACE(i);
        const RecordedBox& b = kAORun[i];
        g.AORate = b.aoRate;
        const Verdict v = loop.Feed(RecordedStar(b.star), g, map);
        EXPECT_EQ(v.next, b.verdict[0]);
        EXPECT_EQ(v.result, b.verdict[1]);
        EXPECT_EQ(v.measured, b.verdict[2]);
        EXPECT_EQ(v.tilt, b.verdict[3]);
        EXPECT_EQ(v.tiltX, b.verdict[4]);
        EXPECT_EQ(v.tiltY, b.verdict[5]);
        EXPECT_EQ(v.pulse, 0);
        Apply(loop, g, v);
    }
    EXPECT_EQ(loop.GetStatus().outOfBand, 0);
}

TEST(AOGuideLoop, EveryEighthTiltOutsideTheBandGoesToTheRelays)
{
    CCcdAutoGuide g = Settings();
    CRelayDirection map;
    map.SetDirection(0);
    // Relay limits wide enough for the offsets the mirror cannot take.
    g.MaxSenseX = g.MaxSenseY = g.TMaxMoveX = g.TMaxMoveY = 1000.0;
    CAOGuideLoop loop;
    loop.Start(g, GuideChip(), g.Retry);
    // 300 px off: far more than the mirror's band allows.
    for (int i = 1; i <= CAOGuideLoop::kHandOverCount; ++i) {
        SCOPED_TRACE(i);
        const Verdict v = loop.Feed(Star(g.RefX + 300.0, g.RefY), g, map);
        EXPECT_EQ(v.tilt, 0);
        EXPECT_EQ(v.measured, 1);
        EXPECT_EQ(v.pulse, i == CAOGuideLoop::kHandOverCount ? 1 : 0);
        Apply(loop, g, v);
    }
    EXPECT_EQ(loop.GetStatus().outOfBand, 0);
}

TEST(AOGuideLoop, AcquisitionNarrowsTheReadOutAndFailedBoxesAreRetried)
{
    CCcdAutoGuide g = Settings();
    g.ReadRect = CRect(0, 0, 192, 164);
    CRelayDirection map;
    map.SetDirection(0);
    CAOGuideLoop loop;
    loop.Start(g, GuideChip(), 2);
    loop.Reacquire();
    Verdict v = loop.Feed(Star(3.2, 100.4), g, map);
    EXPECT_EQ(v.referenced, 1);
    ASSERT_EQ(v.narrowed, 1);
    // TrackBox 1: 4 px each way around the star, cut at the chip's edge.
    EXPECT_EQ(v.readRect, CRect(0, 96, 7, 104));
    Apply(loop, g, v);
    EXPECT_EQ(loop.Acquiring(), 0);

    CGuideStar none;
    none.framed = 0;
    v = loop.Feed(none, g, map);
    EXPECT_EQ(v.next, Verdict::RETRY);
    Apply(loop, g, v);
    v = loop.Feed(Star(3.2, 100.4, 100.0), g, map);  // too faint
    EXPECT_EQ(v.next, Verdict::STOP);
    EXPECT_EQ(v.result, CGuideLoopBase::RESULT_LOST);

    // An acquisition frame without a star ends guiding at once.
    loop.Reacquire();
    v = loop.Feed(CGuideStar{}, g, map);
    EXPECT_EQ(v.next, Verdict::STOP);
    EXPECT_EQ(v.result, CGuideLoopBase::RESULT_LOST);
}
