// The FITS header cards of camera frames, as texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CcdFrameCards.h"

namespace {

// The baseline exposure. It asks for 120 s but records 119.5 s as the actual time, and its start
// and end temperatures differ, so a test can tell from a card which of two similar values was
// written. Binning of 2 makes the window and scale figures differ from unbinned ones.
CCcdExposure Exposure()
{
    CCcdExposure e;
    e.m_tmStart = CTime(2024, 1, 15, 21, 5, 9);
    e.m_dExpTime = 120.0;
    e.m_dActualExpTime = 119.5;
    e.m_dTempStart = -10.0;
    e.m_dTempEnd = -12.0;
    e.m_nBinningX = e.m_nBinningY = 2;
    return e;
}

// Wraps the finished card list for look-up by the start of a card's text.
struct Cards {
    std::vector<CString> list;
    // The card whose text starts with key (an 8-column keyword or "COMMENT [..]Name"), empty when absent.
    CString Find(const char* key) const
    {
        // The first match in list order wins, so a key has to be long enough to be distinct. "RA
        // " keeps its blanks because "RA" alone would also match RADECSYS.
        for (const CString& c : list)
            if (c.Left(static_cast<int>(std::strlen(key))) == key) return c;
        return CString();
    }
    // Absence is an empty string, so one prefix look-up serves both for comparing a card and for
    // asking whether it exists.
    bool Has(const char* key) const { return !Find(key).IsEmpty(); }
};

// The exposure comes in by non-const reference because the card maker gets a pointer to it and can
// change it: the centring test reads the window back from the same object.
Cards Make(CCcdExposure& e, const CCcdCamera& camera = CCcdCamera(), int focal = 800, double fRatio = 5.6,
           const char* observer = "")
{
    CcdFrameCardSources s;
    s.exposure = &e;
    s.camera = camera;
    s.focalLength = focal;
    s.fRatio = fRatio;
    s.observer = observer;
    s.width = 256;
    s.height = 256;
    // The fractions tell cutting from rounding: the SBIG lines must show 100 and 900, while
    // rounding 100.7 would give 101.
    s.levelLow = 100.7;
    s.levelRange = 900.2;
    // Differs from both temperatures of the exposure, so the SBIG Temperature line and the DET-TMP
    // card can be traced to separate sources.
    s.chipTemperature = -15.25;
    return {MakeCcdFrameCards(s)};
}

TEST(CcdFrameCards, CoordinatesRoundWithCarry)
{
    EXPECT_EQ(FormatCardRa(0.0), CString("00:00:00.000"));
    // 101.286525 / 15 = 6.752435 h, which is 6 h 45.1461 min, and 0.1461 min is 8.766 s.
    EXPECT_EQ(FormatCardRa(101.286525), CString("06:45:08.766"));
    // 59.99996 s rounds to 60.000 at three decimals, so the carry has to run through the minutes
    // into the hour instead of printing 60.
    EXPECT_EQ(FormatCardRa(15.0 * (59.0 / 60.0 + 59.99996 / 3600.0)), CString("01:00:00.000"));
    // The whole degrees are zero here, so the sign must come from the full value and not from the
    // degree field.
    EXPECT_EQ(FormatCardDec(-0.5), CString("-00:30:00.00"));
    EXPECT_EQ(FormatCardDec(89.999), CString("+89:59:56.40"));
    // 59.996 arc seconds round to 60.00 at two decimals and carry up to 11 degrees.
    EXPECT_EQ(FormatCardDec(10.0 + 59.0 / 60.0 + 59.996 / 3600.0), CString("+11:00:00.00"));
}

// Every whole second of right ascension and every whole arc second of declination, as degrees: the text is
// the one the whole number of seconds spells (rounding must not count a carried minute twice).
TEST(CcdFrameCards, WholeSecondsSpellTheirOwnTotal)
{
    char expected[32];
    // 24 hours are 86400 s over 360 degrees, so one degree is 240 s of time.
    for (int total = 0; total < 24 * 3600; ++total) {
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d.000", total / 3600, total / 60 % 60, total % 60);
        // ASSERT ends the test at the first wrong text; EXPECT could report tens of thousands of
        // them.
        ASSERT_EQ(FormatCardRa(total / 240.0), CString(expected)) << total;
    }
    for (int total = -90 * 3600; total <= 90 * 3600; ++total) {
        // The fields are taken from the absolute value because % on a negative total gives
        // negative remainders. The sign is printed on its own, with + for zero.
        const int v = std::abs(total);
        std::snprintf(expected, sizeof expected, "%c%02d:%02d:%02d.00", total < 0 ? '-' : '+', v / 3600, v / 60 % 60,
                      v % 60);
        ASSERT_EQ(FormatCardDec(total / 3600.0), CString(expected)) << total;
    }
    // 16.25 * 240 = 3900 s, or 1 h 5 min exactly.
    EXPECT_EQ(FormatCardRa(16.25), CString("01:05:00.000"));
    EXPECT_EQ(FormatCardDec(1.0 + 5.0 / 60.0), CString("+01:05:00.00"));
}

TEST(CcdFrameCards, FrameTypesTargetsAndFilters)
{
    CCcdCamera camera;
    camera.m_bFilterWheel = 1;
    camera.m_strDisplayName = "Emulated camera with a long name";
    camera.m_dGain = -1.0;

    CCcdExposure dark = Exposure();
    dark.m_nFrameType = CCD_FRAME_DARK;
    dark.m_strFilterName = "R";
    dark.m_nFilterNo = 3;
    Cards c = Make(dark, camera);
    EXPECT_EQ(c.Find("DATA_TYP"), CString("DATA_TYP= 'DARK    '           / Type / Characteristics of this data"));
    // The filter is set on the dark and the camera has a wheel, yet the frame type keeps the card
    // out.
    EXPECT_FALSE(c.Has("FILTER"));
    EXPECT_FALSE(c.Has("GAIN"));
    EXPECT_FALSE(c.Has("OBJECT") || c.Has("RADECSYS") || c.Has("RA  ") || c.Has("DEC ") || c.Has("EQUINOX"));
    // The display name is cut to its first 20 characters.
    EXPECT_EQ(c.Find("DETECTOR"), CString("DETECTOR= 'Emulated camera with' / Name of the detector or CCD"));
    // The mean of -10 and -12 is -11 degrees C, and 273.15 - 11 = 262.15 K.
    EXPECT_EQ(c.Find("DET-TMP"), CString("DET-TMP =               262.15 / Detector temperature (K)"));
    EXPECT_EQ(c.Find("EXPTIME"), CString("EXPTIME =               119.50 / Exposure time (sec)"));

    CCcdExposure light = Exposure();
    light.m_strFilterName = "R";
    light.m_nFilterNo = 3;
    light.m_bTelescope = 1;
    c = Make(light, camera);
    // The filter number becomes part of the keyword, padded to two digits.
    EXPECT_EQ(c.Find("FILTER03"), CString("FILTER03= 'R       '           / Filter name/ID"));
    EXPECT_FALSE(c.Has("OBJECT"));  // a target without name
    // The exposure sets no position, so the telescope flag alone brings the pointing cards, here
    // with zeros.
    EXPECT_EQ(c.Find("RA  "), CString("RA      = '00:00:00.000'       / RA of pointing (HH:MM:SS.SSS)"));
    EXPECT_TRUE(c.Has("RADECSYS") && c.Has("DEC ") && c.Has("EQUINOX"));

    light.m_strObject = "M42";
    c = Make(light, camera, 800, 5.6, "O'Neil");
    EXPECT_EQ(c.Find("OBJECT"), CString("OBJECT  = 'M42                           ' / Target Description"));
    CString observer;
    // A quote inside a FITS text is written twice, and the value is padded to 50 columns.
    observer.Format("OBSERVER= '%-50s'", "O''Neil");
    EXPECT_EQ(c.Find("OBSERVER"), observer);
    EXPECT_EQ(c.list.front().Left(8), CString("OBSERVER"));
}

TEST(CcdFrameCards, ReadOutWindowInUnbinnedChipPixels)
{
    CCcdCamera camera;
    camera.m_nImageWidth = 2048;
    camera.m_nImageHeight = 1536;
    CCcdExposure e = Exposure();
    Cards c = Make(e, camera);
    // No window has been set on the exposure, so the cards describe the whole chip, counted from
    // 1.
    EXPECT_EQ(c.Find("PRD-MIN1"), CString("PRD-MIN1=                    1 / Start X pos. of partical readout (pix)"));
    EXPECT_EQ(c.Find("PRD-RNG2"), CString("PRD-RNG2=                 1536 / Y Range of the patical readout (pix)"));

    // The rectangle is in binned pixels. With binning 2 the start is 100 * 2 + 1 = 201 and 50 * 2
    // + 1 = 101, and both ranges are 200 * 2 = 400.
    e.m_rcImage = CRect(100, 50, 300, 250);
    c = Make(e, camera);
    // The blank before the number and the slash after it keep 201 from matching inside a longer
    // number.
    EXPECT_NE(c.Find("PRD-MIN1").Find(" 201 /"), -1);
    EXPECT_NE(c.Find("PRD-MIN2").Find(" 101 /"), -1);
    EXPECT_NE(c.Find("PRD-RNG1").Find(" 400 /"), -1);
    EXPECT_NE(c.Find("PRD-RNG2").Find(" 400 /"), -1);

    // Centring in force: the window is the frame's size on the middle of the binned chip.
    camera.m_nImageHeight = 2048;
    camera.m_bNilInterface = 1;
    e.m_byCenterRead = 1;
    c = Make(e, camera);
    // The binned chip is 1024 pixels a side and the frame 256, so the window starts at (1024 -
    // 256) / 2 = 384. It replaces the rectangle in the exposure itself, and the cards follow: 384
    // * 2 + 1 = 769 and 256 * 2 = 512.
    EXPECT_EQ(e.m_rcImage, CRect(384, 384, 640, 640));
    EXPECT_NE(c.Find("PRD-MIN1").Find(" 769 /"), -1);
    EXPECT_NE(c.Find("PRD-RNG2").Find(" 512 /"), -1);
}

TEST(CcdFrameCards, ScaleAndOpticsCardsNeedTheirValues)
{
    CCcdCamera camera;
    camera.m_dPixelWidth = 9.0;
    camera.m_dPixelHeight = 9.0;
    camera.m_strModel = "SBIG ST-7";
    CCcdExposure e = Exposure();
    Cards c = Make(e, camera);
    // Two binned 9 micron pixels are 0.018 mm; over 800 mm that is 0.0000225 rad, or 0.00128916
    // degrees.
    EXPECT_EQ(c.Find("CDELT1"), CString("CDELT1  =           0.00128916 / X Scale projected on detector (#/pix)"));
    EXPECT_EQ(c.Find("FOC-LEN"), CString("FOC-LEN =              800.000 / Focal length of telescope (mm)"));
    // The figure is the squared diameter in inches: 800 / 5.6 = 142.857 mm = 5.6243 in, squared
    // 31.6327.
    EXPECT_EQ(c.Find("COMMENT [ST7]Aparture"), CString("COMMENT [ST7]Aparture = 31.6327"));

    c = Make(e, camera, 0, 0.0);
    for (const char* absent : {"CDELT1", "CDELT2", "FOC-LEN", "F-RATIO", "COMMENT [ST7]Aparture", "COMMENT [ST7]Focal"})
        EXPECT_FALSE(c.Has(absent)) << absent;
    // The scale needs only the focal length, while the aperture line also needs the focal ratio to
    // divide by.
    c = Make(e, camera, 800, 0.0);
    EXPECT_TRUE(c.Has("CDELT1"));
    EXPECT_FALSE(c.Has("COMMENT [ST7]Aparture"));
}

TEST(CcdFrameCards, SbigBlockTagsTheModelAndCarriesTheImageHeaderLines)
{
    CCcdCamera camera;
    camera.m_strModel = "SBIG ST-7 Dual CCD";
    camera.m_dPixelWidth = camera.m_dPixelHeight = 9.0;
    camera.m_dGain = -1.0;
    CCcdExposure e = Exposure();
    Cards c = Make(e, camera, 800, 5.6, "O'Neil");
    const auto first = std::find_if(c.list.begin(), c.list.end(), [](const CString& s) { return s.Left(7) == "COMMENT"; });
    ASSERT_NE(first, c.list.end());
    EXPECT_EQ(*first, CString("COMMENT [ST7]ST-7 Image"));
    EXPECT_EQ(*(first + 1), CString("COMMENT [ST7]File_version = 3"));
    // Exposure counts hundredths of a second of the requested time: 120 s gives 12000, where the
    // actual 119.5 s would give 11950. The observer's quote stays single because a COMMENT card
    // holds free text. Focal_length is in inches, 800 / 25.4 = 31.496.
    for (const char* line : {"COMMENT [ST7]Exposure = 12000", "COMMENT [ST7]Each_exposure = 12000",
                             "COMMENT [ST7]Background = 100", "COMMENT [ST7]Range = 900",
                             "COMMENT [ST7]Date = 01/15/24", "COMMENT [ST7]Time = 21:05:09",
                             "COMMENT [ST7]Temperature = -15.25", "COMMENT [ST7]Observer = O'Neil",
                             "COMMENT [ST7]E_gain = -1.00", "COMMENT [ST7]Focal_length = 31.496"})
        EXPECT_NE(std::find(c.list.begin(), c.list.end(), CString(line)), c.list.end()) << line;
    EXPECT_EQ(c.list.back(), CString("COMMENT [ST7]E_gain = -1.00"));

    // Each row pairs a model name with the first COMMENT card it must produce. ST-10 and ST-4X
    // share a tag but not the image line; STL-11000 gets neither tag nor image line, so its block
    // opens with the file version.
    struct Tag {
        const char* maker;
        const char* firstLine;
    } tags[] = {
        {"SBIG ST-1001E", "COMMENT [ST1K]ST-1K Image"},
        {"SBIG ST-5C", "COMMENT [255]PixCel255 Image"},
        {"SBIG ST-10XME", "COMMENT [STX]ST-10 Image"},
        {"SBIG ST-4X", "COMMENT [STX]ST-4X Image"},
        {"SBIG STL-11000", "COMMENT File_version = 3"},
    };
    for (const Tag& t : tags) {
        camera.m_strModel = t.maker;
        c = Make(e, camera);
        const auto it = std::find_if(c.list.begin(), c.list.end(), [](const CString& s) { return s.Left(7) == "COMMENT"; });
        ASSERT_NE(it, c.list.end()) << t.maker;
        EXPECT_EQ(*it, CString(t.firstLine)) << t.maker;
    }
    camera.m_strModel = "Emulated";
    c = Make(e, camera);
    // The look-up goes by prefix, so this rules out a COMMENT card of any kind for a model outside
    // the SBIG family.
    EXPECT_FALSE(c.Has("COMMENT"));
}

}  // namespace
