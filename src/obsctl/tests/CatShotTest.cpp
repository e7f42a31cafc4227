/*
 * Exercises the text form of a shot and of an observing site: settings go out through
 * GetSaveString or MakeRegString, come back through Set or SetData, and the members or the
 * rewritten text are compared. FakeCameras stands in for the controller that GetSaveString and Set
 * may be handed; with a null pointer the camera-dependent keys are neither written nor read. Its
 * two switches, filters and centre, are changed between calls, so one shot can be seen under
 * several cameras. The last shot test covers file size, exposure time, Init and copying, none of
 * which need a camera.
 */
#include "CatShot.h"
#include "CatObsItem.h"

#include <gtest/gtest.h>

namespace {

// A controller's camera answers: a 1024 x 768 chip, optionally with centred read-out and a filter wheel.
class FakeCameras : public CCatCameraQuery {
public:
    int CcdIsFilterInstalled(int) override { return filters; }
    void CcdGetCameraInfo(CCcdCamera* out, int) override
    {
        out->m_nImageWidth = 1024;
        out->m_nImageHeight = 768;
        // Decides which read-out key a shot uses: zero selects SubArray, nonzero selects Center.
        out->m_bNilInterface = centre;
    }
    int CcdGetActive() override { return 0; }
    // Shots count filters from 1, so filter 2 is m_Filters[1], "Green", and 0 stands for no
    // filter.
    int CcdGetFturretInfo(CCcdFturret* out, int) override
    {
        out->m_Filters.resize(2);
        out->m_Filters[0].m_strName = "Red";
        out->m_Filters[0].m_strLabel = "R";
        out->m_Filters[1].m_strName = "Green";
        out->m_Filters[1].m_strLabel = "G";
        return 1;
    }
    int filters = 0;
    int centre = 0;
};

}  // namespace

TEST(CatShot, WritesTheTextForm)
{
    CCatShot shot;
    shot.m_Exposure.m_dExpTime = 30;
    shot.m_Exposure.m_nRepeat = 5;
    shot.m_Exposure.m_nBinningX = shot.m_Exposure.m_nBinningY = 2;
    // Every pair ends in a comma and a space, the last one too. With a null camera query no
    // Filter, SubArray or Center key appears.
    EXPECT_EQ(shot.GetSaveString(nullptr),
              "ExposureTime = 30.000000, Frame = Light, AutoDark = false, Mode = Gray, Binning = 2, Repeat = 5, ");

    FakeCameras cams;
    cams.filters = 1;
    shot.m_Exposure.m_nFilterNo = 2;
    shot.m_Exposure.m_rcImage = CRect(1, 2, 30, 40);
    shot.m_Exposure.m_byCenterRead = 3;
    const CString tail = "Repeat = 5, Filter = 2, SubArray = 1,2,30,40, ";
    // Only the end of the text is compared. As SubArray is the last pair, this also shows that the
    // centre level of 3 set above is not written for this camera.
    EXPECT_EQ(shot.GetSaveString(&cams).Right(tail.GetLength()), tail);
    cams.centre = 1;
    const CString centre = "Repeat = 5, Filter = 2, Center = 3, ";
    // The rectangle is still set in the shot, yet Center now takes the place of SubArray.
    EXPECT_EQ(shot.GetSaveString(&cams).Right(centre.GetLength()), centre);
    shot.m_Exposure.m_nFrameType = 7;  // unknown types and modes are left out
    shot.m_Exposure.m_nColorMode = 4;
    EXPECT_EQ(shot.GetSaveString(nullptr), "ExposureTime = 30.000000, AutoDark = false, Binning = 2, Repeat = 5, ");
}

TEST(CatShot, ReadsTheTextForm)
{
    CCatShot shot;
    shot.m_Exposure.m_nFrameType = CCD_FRAME_FLAT;
    shot.m_Exposure.m_nColorMode = 1;
    shot.m_Exposure.m_nFilterNo = 3;
    // Keys match in any letter case. Leaving a key out does not mean the same for every member:
    // the filter drops from 3 to 0, while the frame type and colour mode keep their values.
    ASSERT_EQ(shot.Set("exposuretime = 5, repeat = 3", nullptr), 1);
    EXPECT_EQ(shot.m_Exposure.m_dExpTime, 5.0);
    EXPECT_EQ(shot.m_Exposure.m_nRepeat, 3);
    EXPECT_EQ(shot.m_Exposure.m_nBinningX, 1);
    EXPECT_EQ(shot.m_Exposure.m_bAutoDark, 0);
    EXPECT_EQ(shot.m_Exposure.m_nFilterNo, 0);
    EXPECT_EQ(shot.m_Exposure.m_nFrameType, CCD_FRAME_FLAT);  // absent: unchanged
    EXPECT_EQ(shot.m_Exposure.m_nColorMode, 1);

    // The spelling "Binig" is accepted as a binning key, and its one number sets both axes. The
    // words True and dark are matched without regard to case.
    ASSERT_EQ(shot.Set("ExposureTime = 2, Binig = 4, AutoDark = True, Frame = dark", nullptr), 1);
    EXPECT_EQ(shot.m_Exposure.m_nBinningX, 4);
    EXPECT_EQ(shot.m_Exposure.m_nBinningY, 4);
    EXPECT_EQ(shot.m_Exposure.m_bAutoDark, 1);
    EXPECT_EQ(shot.m_Exposure.m_nFrameType, CCD_FRAME_DARK);

    // Nothing changes without an exposure time, with nothing behind its "=", or with only a separator
    // there (the next pair is not its value).
    for (const char* text : {"Repeat = 9", "Repeat = 9, ExposureTime =", "ExposureTime = , Frame = Dark",
                             "ExposureTime =\t, Repeat = 9"}) {
        // A copy taken before each call gives the text to compare with, so a Set that returns 0
        // after changing a written member is caught. Repeat = 9 stands before the missing time in
        // two of the texts, so pairs must not be applied as they are met.
        CCatShot before = shot;
        EXPECT_EQ(shot.Set(text, nullptr), 0) << text;
        EXPECT_EQ(shot.GetSaveString(nullptr), before.GetSaveString(nullptr)) << text;
    }
    // A binning that is not a number cannot become a zero divisor.
    ASSERT_EQ(shot.Set("ExposureTime = 1, Binning = x", nullptr), 1);
    EXPECT_EQ(shot.m_Exposure.m_nBinningX, 1);
}

TEST(CatShot, CameraKeysNeedTheController)
{
    FakeCameras cams;
    CCatShot shot;
    // Limits are in binned pixels: binning 2 turns 1024 x 768 into 512 x 384, so -5 is raised to
    // 0, 10 stays, and the two 5000s are cut to 511 and 383.
    ASSERT_EQ(shot.Set("ExposureTime = 1, Binning = 2, SubArray = -5,10,5000,5000, Filter = 2", &cams), 1);
    EXPECT_EQ(shot.m_Exposure.m_rcImage, CRect(0, 10, 511, 383));
    EXPECT_EQ(shot.m_Exposure.m_nFilterNo, 0);  // present but no wheel: unchanged

    cams.filters = 1;
    // With a wheel present, the filter number also brings in that filter's name and label. The
    // rectangle left by the previous Set is emptied, not kept, when SubArray is incomplete.
    ASSERT_EQ(shot.Set("ExposureTime = 1, Filter = 2, SubArray = 1,2,3", &cams), 1);
    EXPECT_EQ(shot.m_Exposure.m_nFilterNo, 2);
    EXPECT_EQ(shot.m_Exposure.m_strFilterName, "Green");
    EXPECT_EQ(shot.m_Exposure.m_strFilterLabel, "G");
    EXPECT_TRUE(shot.m_Exposure.m_rcImage.IsRectEmpty());  // fewer than four numbers: the whole chip

    cams.centre = 1;
    struct Case { const char* text; int level; };
    // The accepted levels end at 4. 260 gives 4, which is 260 modulo 256, whereas 5 gives 0, as
    // does a missing key.
    const Case cases[] = {{"Center = 3", 3}, {"Center = 260", 4}, {"Center = 5", 0}, {"", 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(shot.Set(CString("ExposureTime = 1, SubArray = 1,2,30,40, ") + c.text, &cams), 1);
        EXPECT_EQ(shot.m_Exposure.m_byCenterRead, c.level) << c.text;
        // A complete, valid SubArray is ignored while the camera reads out centred.
        EXPECT_TRUE(shot.m_Exposure.m_rcImage.IsRectEmpty());
    }
    // Without a camera query both keys are passed over even though they are well formed, leaving
    // level 0 and the whole chip.
    ASSERT_EQ(shot.Set("ExposureTime = 1, SubArray = 1,2,30,40, Center = 2", nullptr), 1);
    EXPECT_EQ(shot.m_Exposure.m_byCenterRead, 0);
    EXPECT_TRUE(shot.m_Exposure.m_rcImage.IsRectEmpty());
}

TEST(CatShot, RoundTripKeepsTheColourMode)
{
    FakeCameras cams;
    cams.filters = 1;
    CCatShot shot;
    shot.m_Exposure.m_dExpTime = 0.25;
    shot.m_Exposure.m_nColorMode = 1;
    shot.m_Exposure.m_nFrameType = CCD_FRAME_FLAT;
    shot.m_Exposure.m_bAutoDark = 1;
    shot.m_Exposure.m_nBinningX = shot.m_Exposure.m_nBinningY = 3;
    shot.m_Exposure.m_nRepeat = 7;
    shot.m_Exposure.m_nFilterNo = 1;
    // Binned by 3 the chip is 341 x 256, so this rectangle fits and comes back without being cut.
    shot.m_Exposure.m_rcImage = CRect(4, 5, 100, 200);
    CCatShot back;
    // Both directions need the same camera: without it the filter and the rectangle would be lost
    // on writing or on reading.
    ASSERT_EQ(back.Set(shot.GetSaveString(&cams), &cams), 1);
    EXPECT_EQ(back.GetSaveString(&cams), shot.GetSaveString(&cams));
    EXPECT_EQ(back.m_Exposure.m_nColorMode, 1);
    // The older mode words are read too.
    ASSERT_EQ(back.Set("ExposureTime = 1, Mode = graymode", nullptr), 1);
    EXPECT_EQ(back.m_Exposure.m_nColorMode, 0);
    ASSERT_EQ(back.Set("ExposureTime = 1, Mode = RGBMODE", nullptr), 1);
    EXPECT_EQ(back.m_Exposure.m_nColorMode, 1);
}

TEST(CatShot, SizesTimesAndCopies)
{
    CCatShot shot;
    shot.m_Exposure.m_nBinningX = shot.m_Exposure.m_nBinningY = 2;
    shot.m_Exposure.m_nRepeat = 3;
    shot.m_Exposure.m_nColorMode = 1;
    // 512 x 384 binned pixels x 2 bytes x 3 repeats x 3 colour planes = 3538944. Colour mode 1
    // brings the last factor.
    EXPECT_EQ(shot.GetFileSize(1024, 768), 3538944);
    shot.m_Exposure.m_nBinningX = shot.m_Exposure.m_nBinningY = 1;
    shot.m_Exposure.m_nRepeat = 1000;
    // The product is 402653184000, far beyond 32 bits; the LL suffix on the first factor makes the
    // expected value 64-bit from the start.
    EXPECT_EQ(shot.GetFileSize(8192, 8192), 8192LL * 8192 * 2 * 1000 * 3);  // no 32-bit overflow
    shot.m_Exposure.m_dExpTime = 0.5;
    // The exposure time is held in seconds and returned in milliseconds.
    EXPECT_EQ(shot.GetExposureTime(), 500.0);
    EXPECT_EQ(shot.IsIncludeDark(), 0);
    shot.m_Exposure.m_nFrameType = CCD_FRAME_DARK;
    EXPECT_NE(shot.IsIncludeDark(), 0);

    shot.m_strProgress = "読み出し中";
    shot.m_tmStart = CTime(2020, 5, 6, 7, 8, 9);
    shot.m_nReserved12[1] = 4;
    shot.m_nCamera = 1;
    shot.m_nLevelMax = 100;
    // Init puts the camera, the level limit and the exposure back to their defaults but spares the
    // members checked first below.
    shot.Init();  // the progress text, the timed start and the tail stay
    EXPECT_EQ(shot.m_strProgress, "読み出し中");
    EXPECT_EQ(shot.m_tmStart, CTime(2020, 5, 6, 7, 8, 9));
    EXPECT_EQ(shot.m_nReserved12[1], 4);
    EXPECT_EQ(shot.m_nCamera, 0);
    EXPECT_EQ(shot.m_nLevelMax, 255);
    EXPECT_EQ(shot.m_Exposure.m_nRepeat, 1);
    CCatShot copy(shot);
    EXPECT_EQ(copy.m_strProgress, "読み出し中");
    EXPECT_EQ(copy.m_nReserved12[1], 4);
}

TEST(CatObsItem, TextForm)
{
    CCatObsItem site;
    site.m_strName = "場所";
    // A new site already holds these four numbers, in the order longitude, latitude, altitude,
    // time zone, with the name last.
    EXPECT_EQ(site.MakeRegString(), "135.000000,35.000000,0.000000,9.000000,場所");

    CCatObsItem builtIn("135.0, 35.0, 0, 9.0, 場所");
    EXPECT_EQ(builtIn.m_strName, "場所");
    EXPECT_EQ(builtIn.m_dTimezone, 9.0);

    // The name is everything after the fourth comma, so it may contain commas itself. Blanks in
    // front of it are dropped, as the site above shows.
    CCatObsItem named("139.5,35.25,40,9,Mt. A, north");
    EXPECT_EQ(named.m_strName, "Mt. A, north");
    CCatObsItem back(named.MakeRegString());
    EXPECT_EQ(back.MakeRegString(), named.MakeRegString());

    CCatObsItem partial;
    // Failure does not undo what was read: 10 and 20 are stored, but the final 30, which has no
    // comma after it, is not, and altitude and time zone keep their defaults.
    EXPECT_EQ(partial.SetData("10,20,30"), 0);
    EXPECT_EQ(partial.m_dLongitude, 10.0);
    EXPECT_EQ(partial.m_dLatitude, 20.0);
    EXPECT_EQ(partial.m_dAltitude, 0.0);
    EXPECT_EQ(partial.m_dTimezone, 9.0);

    CCatObsItem leading;
    // An empty first field stops the reading at once, so the later numbers change nothing.
    EXPECT_EQ(leading.SetData(",1,2,3,x"), 0);
    EXPECT_EQ(leading.MakeRegString(), CCatObsItem().MakeRegString());
}
