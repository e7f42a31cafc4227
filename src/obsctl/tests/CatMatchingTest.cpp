// The matching facade and the sky queries: what reaches the chart and how its replies are read, the
// meridian test, the pointing after a drag on an image, and the plate-solving test frame.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CatTestSupport.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "TelSimMount.h"
#include "VelImage.h"

namespace {

// A chart that records every statement and answers from a queue of replies (then "").
class CatScriptedChart : public CCorVelEx {
public:
    // The statement is recorded before a reply is looked for, so it is listed even when the queue
    // is empty. A null command is recorded as an empty string.
    CString Doit(const char* command) override
    {
        sent.push_back(command ? command : "");
        if (replies.empty()) return CString();
        CString reply = replies.front();
        replies.erase(replies.begin());
        return reply;
    }
    std::vector<std::string> sent;
    std::vector<CString> replies;
};

}  // namespace

TEST_F(CatTest, ObjectPositionAsksTheChartOnlyForSolarBodies)
{
    double ra = 1.5, dec = 2.5;
    EXPECT_EQ(cat->GetObjectPosition(&ra, &dec, "Solar.Planet.Mars"), 0) << "no chart";

    // Each case starts from 1.5 and 2.5, so these values in the expectation mean that an output
    // was left alone. Right ascension is asked first and stored at once: replies of "4.0" and ""
    // give result 0 with ra already 4.0, while an empty first reply stops before declination is
    // asked. The "Solar." prefix is matched without regard to case, and a name outside it succeeds
    // with nothing sent.
    struct Case {
        const char* name;
        std::vector<CString> replies;
        int result;
        double ra, dec;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"DeepSky.M42", {}, 1, 1.5, 2.5, {}},
        {"Solar.Planet.Mars", {"12.5", "-3.25"}, 1, 12.5, -3.25,
         {"? Solar.Planet.Mars.Position.Ra", "? Solar.Planet.Mars.Position.Dec"}},
        {"sOLAR.Moon", {"3.0", "10.0"}, 1, 3.0, 10.0, {"? sOLAR.Moon.Position.Ra", "? sOLAR.Moon.Position.Dec"}},
        {"Solar.Comet.no3", {"", ""}, 0, 1.5, 2.5, {"? Solar.Comet.no3.Position.Ra"}},
        {"Solar.Comet.no3", {"4.0", ""}, 0, 4.0, 2.5,
         {"? Solar.Comet.no3.Position.Ra", "? Solar.Comet.no3.Position.Dec"}},
        // Names that could end the statement or add one are never sent.
        {"Solar.Sun; Save Velar,\"/tmp/x.crs\"", {"1", "2"}, 0, 1.5, 2.5, {}},
        {"Solar.Sun\nShow Velar", {"1", "2"}, 0, 1.5, 2.5, {}},
        {"Solar.Sun.Name = \"x\"", {"1", "2"}, 0, 1.5, 2.5, {}},
        {"Solar Sun", {"1", "2"}, 0, 1.5, 2.5, {}},
    };
    for (const Case& c : cases) {
        CatScriptedChart chart;
        chart.replies = c.replies;
        cat->SetCorVel(&chart);
        ra = 1.5, dec = 2.5;
        EXPECT_EQ(cat->GetObjectPosition(&ra, &dec, c.name), c.result) << c.name;
        EXPECT_EQ(ra, c.ra) << c.name;
        EXPECT_EQ(dec, c.dec) << c.name;
        EXPECT_EQ(chart.sent, c.sent) << c.name;
        // The chart lives only for this pass of the loop, so the controller must let go of it
        // before it is destroyed.
        cat->SetCorVel(nullptr);
    }
}

TEST_F(CatTest, AboveTheHorizonNeedsAPositiveAltitude)
{
    EXPECT_EQ(cat->AboveTheHorizon(5.5, -20.0), 0) << "no chart";
    struct Case {
        const char* reply;
        int result;
    };
    // Exactly 0.0 counts as not above the horizon, and an empty reply is treated the same way.
    for (const Case c : {Case{"45.0", 1}, Case{"0.001", 1}, Case{"0.0", 0}, Case{"-12.5", 0}, Case{"", 0}}) {
        CatScriptedChart chart;
        chart.replies = {c.reply};
        cat->SetCorVel(&chart);
        EXPECT_EQ(cat->AboveTheHorizon(5.5, -20.0), c.result) << c.reply;
        // The hours and degrees are sent as given, with six decimals: 5.5 becomes 5.500000.
        EXPECT_EQ(chart.sent, std::vector<std::string>{"? eqt(5.500000,-20.000000).Position.Altitude"});
        cat->SetCorVel(nullptr);
    }
}

TEST_F(CatTest, TheRealChartAnswersPositionsAndAltitudes)
{
    CCorVelEx chart;
    cat->SetCorVel(&chart);
    // Both start values lie outside the ranges checked below, so the checks also prove that both
    // were written.
    double ra = -1.0, dec = -100.0;
    ASSERT_EQ(cat->GetObjectPosition(&ra, &dec, "Solar.Planet.Jupiter"), 1);
    EXPECT_GE(ra, 0.0);
    EXPECT_LT(ra, 24.0);
    // Jupiter keeps close to the ecliptic, which reaches about 23.4 degrees from the equator, so
    // 30 degrees holds at any date.
    EXPECT_GE(dec, -30.0);
    EXPECT_LE(dec, 30.0);
    // The chart's site lies in the north: the north pole of the sky stands above its horizon, the south
    // pole below.
    EXPECT_EQ(cat->AboveTheHorizon(0.0, 89.9), 1);
    // This close to a pole the altitude stays within 0.1 degrees of the site's latitude, or of its
    // negative in the south, so the time of the run does not matter.
    EXPECT_EQ(cat->AboveTheHorizon(0.0, -89.9), 0);
    cat->SetCorVel(nullptr);
}

TEST_F(CatTest, ObjectInEastComparesWithTheSiderealTime)
{
    AfxSetTestClock(1.7e9, 9 * 60);
    // GetLst gives degrees, and dividing by 15 makes hours that can be added to a right ascension.
    // The test clock makes this value and the one inside ObjectInEast refer to the same time.
    const double lst = GetLst(cat->GetNowJd(), cat->GetCurrentObsLng()) / 15.0;
    struct Case {
        double hoursFromLst;
        int east;
    };
    // The difference is wrapped to the nearer side of the meridian: -13 hours is the same as +11
    // and so east, while +13 is -11 and so not. The sums may fall outside 0 to 24 hours and are
    // passed on as they are.
    for (const Case c : {Case{1.0, 1}, Case{-1.0, 0}, Case{-13.0, 1}, Case{13.0, 0}, Case{11.5, 1}, Case{-11.5, 0}}) {
        const double ra = lst + c.hoursFromLst;
        EXPECT_EQ(cat->ObjectInEast(ra, 0.0), c.east) << c.hoursFromLst;
    }
    AfxClearTestClock();
}

TEST_F(CatTest, DragOnAnImageMovesThePointing)
{
    AfxSetTestClock(1.7e9, 9 * 60);
    // The options are set on the class, not on one mount, so values from another test could
    // otherwise carry over.
    CTelSimMount::SetOptions(CTelSimOptions());
    CVelImage image(-32, 400, 300, 1, 1.0, 0.0, 1, nullptr, nullptr);
    double ra = 0.0, dec = 0.0;
    EXPECT_EQ(cat->ImageDragPosToSky(0, &image, CPoint(10, 10), CPoint(20, 20), &ra, &dec), 0)
        << "no camera: the field is not known";

    UseCatEmulation();
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    cat->CorrectCcdInfo(TRUE);
    double fieldW = 0.0, fieldH = 0.0;
    // The field size reported here is the scale for the expected movements below, which keeps them
    // free of fixed numbers for the emulated chip.
    ASSERT_EQ(cat->CcdGetChipAngle(0, &fieldW, &fieldH), 1);
    EXPECT_EQ(cat->ImageDragPosToSky(0, &image, CPoint(10, 10), CPoint(20, 20), &ra, &dec), 0)
        << "no telescope: the pointing is not known";

    ASSERT_EQ(cat->TelConnect(), 1);
    const double lst = GetLst(cat->GetNowJd(), cat->GetCurrentObsLng()) / 15.0;
    ASSERT_EQ(cat->TelSync(lst, 30.0, 0), 1);
    // The pointing is read back after the sync, and the expectations build on this reading instead
    // of on the values that were requested.
    double telRa = 0.0, telDec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&telRa, &telDec), 1);
    cat->CcdSetCameraRoll(0.0);  // north up on this side of the pier

    // Start and end are equal but away from the centre, which shows that only the difference
    // between the two points moves the pointing.
    ASSERT_EQ(cat->ImageDragPosToSky(0, &image, CPoint(123, 45), CPoint(123, 45), &ra, &dec), 1);
    EXPECT_DOUBLE_EQ(ra, telRa);
    EXPECT_DOUBLE_EQ(dec, telDec);

    // What stood at the centre is dragged a quarter of the width to the right (west, with north up):
    // the telescope turns east by that much.
    ASSERT_EQ(cat->ImageDragPosToSky(0, &image, CPoint(200, 150), CPoint(300, 150), &ra, &dec), 1);
    const double eastDeg = fieldW / 4.0;
    // A step in right ascension shrinks with the cosine of the declination, so hours x 15 x
    // cos(dec) gives the angle on the sky. The drag covers 100 of 400 pixels, a quarter of the
    // field width.
    EXPECT_NEAR((ra - telRa) * 15.0 * std::cos(telDec * M_PI / 180.0), eastDeg, eastDeg * 1e-3);
    // Moving straight east in the image plane does not follow the circle of equal declination
    // exactly, so a little more room is left here.
    EXPECT_NEAR(dec, telDec, eastDeg * 0.01);
    // Dragged up by a quarter of the height: the telescope goes south.
    ASSERT_EQ(cat->ImageDragPosToSky(0, &image, CPoint(200, 150), CPoint(200, 75), &ra, &dec), 1);
    // Rows count downwards, so going from 150 to 75 is a drag up by 75 of 300 pixels.
    EXPECT_NEAR(dec, telDec - fieldH / 4.0, fieldH * 1e-3);
    EXPECT_NEAR(ra, telRa, 1e-6);

    // Half a turn of the camera turns the drag round.
    cat->CcdSetCameraRoll(180.0);
    ASSERT_EQ(cat->ImageDragPosToSky(0, &image, CPoint(200, 150), CPoint(200, 75), &ra, &dec), 1);
    // The same drag as before now raises the declination, because image up points south after the
    // half turn.
    EXPECT_NEAR(dec, telDec + fieldH / 4.0, fieldH * 1e-3);
    AfxClearTestClock();
}

TEST_F(CatTest, PlateSolvingTestFrameIsALightFrameKeptForTheController)
{
    cat->SetAutoImgMatchExposure(7.5);
    const CCatShot shot = cat->GetAutoImgMatchCatShot();
    EXPECT_EQ(shot.m_Exposure.m_dExpTime, 7.5);
    EXPECT_EQ(shot.m_Exposure.m_bAutoDark, 1);
    EXPECT_EQ(shot.m_Exposure.m_nFrameType, CCD_FRAME_LIGHT);
    EXPECT_EQ(shot.m_Exposure.m_nRepeat, 1);
    EXPECT_EQ(shot.m_bDeliver, 0);
    ASSERT_NE(shot.m_pLight, nullptr);
    // Separate calls return separate shots that point to one and the same image, so a caller must
    // not treat it as its own copy.
    EXPECT_EQ(cat->GetAutoImgMatchCatShot().m_pLight, shot.m_pLight) << "always the controller's own image";
}

TEST_F(CatTest, MatchingSettingsPassThroughToTheWorker)
{
    struct Case {
        const char* name;
        // Getters that return integers are converted to double, so that one table can hold all the
        // settings.
        std::function<void(CCat&)> set;
        std::function<double(CCat&)> get;
        double value;
    };
    const Case cases[] = {
        {"LimitMag", [](CCat& c) { c.ImageMatchingSetLimitMag(11.25); }, [](CCat& c) { return c.ImageMatchingGetLimitMag(); }, 11.25},
        {"Remove", [](CCat& c) { c.ImageMatchingSetStarCountToRemove(4); }, [](CCat& c) { return double(c.ImageMatchingGetStarCountToRemove()); }, 4},
        {"Pairing", [](CCat& c) { c.ImageMatchingSetPairing(2); }, [](CCat& c) { return double(c.ImageMatchingGetPairing()); }, 2},
        {"Radius", [](CCat& c) { c.ImageMatchingSetSearchRadius(1.75); }, [](CCat& c) { return c.ImageMatchingGetSearchRadius(); }, 1.75},
        {"CutNoise", [](CCat& c) { c.ImageMatchingSetCutNoise(0); }, [](CCat& c) { return double(c.ImageMatchingGetCutNoise()); }, 0},
        {"CutCool", [](CCat& c) { c.ImageMatchingSetCutCoolPix(0); }, [](CCat& c) { return double(c.ImageMatchingGetCutCoolPix()); }, 0},
        {"CoolThreshold", [](CCat& c) { c.ImageMatchingSetCutCoolPixThreshold(0.3); }, [](CCat& c) { return c.ImageMatchingGetCutCoolPixThreshold(); }, 0.3},
        {"CutHot", [](CCat& c) { c.ImageMatchingSetCutHotPix(0); }, [](CCat& c) { return double(c.ImageMatchingGetCutHotPix()); }, 0},
        {"HotThreshold", [](CCat& c) { c.ImageMatchingSetCutHotPixThreshold(0.4); }, [](CCat& c) { return c.ImageMatchingGetCutHotPixThreshold(); }, 0.4},
    };
    for (const Case& c : cases) {
        // Each value is read straight after it is set, so this loop alone would not notice a later
        // setter overwriting an earlier field. The threshold checks after it cover that for the
        // cool and hot pair, which have different values for this reason.
        c.set(*cat);
        // The comparison is exact, so a value may not pass through a narrower type on its way: 0.3
        // kept as a float would come back as about 0.30000001.
        EXPECT_EQ(c.get(*cat), c.value) << c.name;
    }
    // Each setting landed in its own field.
    EXPECT_EQ(cat->ImageMatchingGetCutCoolPixThreshold(), 0.3);
    EXPECT_EQ(cat->ImageMatchingGetCutHotPixThreshold(), 0.4);
    cat->ImageMatchingSetGscPath("/data/gsc/GSC.cxs");
    // The path comes back without its extension, so a caller cannot expect to read the same text
    // it set.
    EXPECT_EQ(cat->ImageMatchingGetGscPath(), CString("/data/gsc/GSC"));
    cat->ImageMatchingSetCenterPos(5.5, -20.0);
    double ra = 0.0, dec = 0.0;
    cat->ImageMatchingGetPos(&ra, &dec);
    // Before any solve the position read back is the centre that was set, in hours and degrees.
    EXPECT_EQ(ra, 5.5);
    EXPECT_EQ(dec, -20.0);
    // Changing settings starts no work; the matcher is still idle after all of them.
    EXPECT_EQ(cat->ImageMatchingIsBusy(), 0);
}
