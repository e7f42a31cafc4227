/*
 * Checks what reading a JPEG with an Exif block leaves in the image: FITS cards, camera fields and
 * the format text. Each test but the last builds a small grey JPEG in memory, splices Exif entries
 * into it with WithExif, stores it in the test's own folder and reads it back through CJpeg::Read.
 * The last test calls CExif directly on files that hold no Exif. The two tests that expect time
 * cards fix the process time zone first, because the conversion to UTC depends on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Exif.h"
#include "Jpeg.h"
#include "JpegFixtures.h"

using namespace jpegtest;

namespace {

// Runs the test in a fixed time zone and puts the old one back.
class ZoneScope {
public:
    // zone is a POSIX TZ text, whose sign counts westward: "JST-9" is nine hours ahead of UTC. The
    // C library takes the new value up through tzset.
    explicit ZoneScope(const char* zone)
    {
        // The old value is copied before setenv runs, since that call may invalidate the pointer
        // from getenv.
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (m_old) ::setenv("TZ", m_old->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all; the destructor then removes the variable, which is not the
    // same as setting it to an empty text.
    std::optional<std::string> m_old;
};

Bytes SmallJpeg(bool progressive = false)
{
    // Every sample is 128, as these tests look only at header data; the size 16 x 8 comes back in
    // NAXIS1 and NAXIS2.
    return EncodeJpeg(16, 8, 3, Bytes(16 * 8 * 3, 128), progressive);
}

// The value of the first card of key, or "-" when there is none.
std::string CardOf(const CImage& image, const char* key)
{
    const int i = image.GetFitsHeader().Find(key);
    return i < 0 ? "-" : std::string(CFitsHeader::CardValue(image.GetFitsHeader().GetAt(i)).GetString());
}

// Compares whole cards, trailing blanks included, so a match also proves the padding.
bool HasCard(const CImage& image, const std::string& card)
{
    for (int i = 0; i < image.GetFitsHeader().GetCount(); ++i)
        if (std::string(image.GetFitsHeader().GetAt(i).GetString()) == card) return true;
    return false;
}

class ExifFile : public TempFolder {};

}  // namespace

TEST_F(ExifFile, DateAndExposureBecomeUtcCards)
{
    // Local time is nine hours ahead of UTC here, so 22:15:00 must become 13:15:00 on the same
    // day.
    ZoneScope zone("JST-9");
    const std::string path =
        Put("e.jpg", WithExif(SmallJpeg(), {{EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2005:03:10 22:15:00"}},
                              {{EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 1, 250}}));
    CImage image;
    ASSERT_EQ(CJpeg::Read(&image, path.c_str(), nullptr, nullptr), 0);
    EXPECT_STREQ(image.GetOrgFileFormat(), "JPEG(Exif)");
    const CFitsHeader& h = image.GetFitsHeader();
    ASSERT_GE(h.GetCount(), 9);
    const std::string simple = "SIMPLE  =                    T";
    EXPECT_EQ(std::string(h.GetAt(0).GetString()), simple + std::string(80 - simple.size(), ' '));
    EXPECT_EQ(h.GetAt(0).GetLength(), 80);
    EXPECT_EQ(CardOf(image, "BITPIX"), "8");
    EXPECT_EQ(CardOf(image, "NAXIS1"), "16");
    EXPECT_EQ(CardOf(image, "NAXIS2"), "8");
    EXPECT_EQ(CardOf(image, "DATE-OBS"), "'2005-03-10'");
    EXPECT_EQ(CardOf(image, "UT"), "'13:15:00.000'");
    EXPECT_EQ(CardOf(image, "TIMESYS"), "'UTC     '");
    // 1/250 s keeps its value: two decimals would write 0.00.
    EXPECT_EQ(CardOf(image, "EXPTIME"), "0.004");
    tagADATE start{};
    EXPECT_NE(h.GetDateTime(&start), 0);
}

TEST_F(ExifFile, ExposureTable)
{
    ZoneScope zone("UTC0");
    struct Case { std::uint32_t numerator, denominator; const char* expected; };
    // Two decimals are enough for 2, 1.5 and 30 seconds; finer values get as many as they need,
    // and 1/3, which never ends, stops at nine.
    const Case cases[] = {{2, 1, "2.00"}, {3, 2, "1.50"}, {1, 250, "0.004"}, {1, 3, "0.333333333"},
                          {30, 1, "30.00"}, {1, 8000, "0.000125"}};
    for (const auto& c : cases) {
        const std::string path =
            Put("x.jpg", WithExif(SmallJpeg(), {{EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2010:01:01 00:00:00"}},
                                  {{EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, c.numerator, c.denominator}}));
        CImage image;
        ASSERT_EQ(CJpeg::Read(&image, path.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(CardOf(image, "EXPTIME"), c.expected) << c.numerator << "/" << c.denominator;
        double seconds = 0;
        EXPECT_NE(image.GetFitsHeader().GetExposureTime(&seconds), 0);
        // The nine-decimal text of 1/3 is off by about 3.3e-10, which stays inside this tolerance.
        EXPECT_NEAR(seconds, double(c.numerator) / c.denominator, 1e-9);
    }
}

TEST_F(ExifFile, NoTimeCardsBefore1970OrWithoutExposure)
{
    struct Case { const char* date; bool exposure; };
    // In turn: a date before 1970, no exposure, an unreadable date, and no date entry. DATE-OBS
    // and EXPTIME go together, so a good exposure of 1/60 alone gives neither.
    const Case cases[] = {{"1969:12:31 23:59:59", true}, {"2005:03:10 22:15:00", false}, {"garbage", true},
                          {"", true}};
    for (const auto& c : cases) {
        std::vector<ExifText> texts;
        // An empty date leaves the tag out altogether instead of storing an empty text.
        if (*c.date) texts.push_back({EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, c.date});
        std::vector<ExifRationalValue> rationals;
        if (c.exposure) rationals.push_back({EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 1, 60});
        const std::string path = Put("n.jpg", WithExif(SmallJpeg(), texts, rationals));
        CImage image;
        ASSERT_EQ(CJpeg::Read(&image, path.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(CardOf(image, "DATE-OBS"), "-") << c.date;
        EXPECT_EQ(CardOf(image, "EXPTIME"), "-") << c.date;
        EXPECT_EQ(CardOf(image, "SIMPLE"), "T") << "the Exif block was still found";
    }
}

TEST_F(ExifFile, TagsBecomeAsciiCommentCardsAndCameraFields)
{
    // FNumber goes in ahead of ExposureTime, so the card order checked below cannot simply be the
    // order of insertion.
    const std::string path = Put(
        "t.jpg", WithExif(SmallJpeg(true),
                          {{EXIF_IFD_0, EXIF_TAG_MAKE, "  Maker  "},
                           {EXIF_IFD_0, EXIF_TAG_MODEL, "Cam 'X' \xE6\x98\x9F\tII"},
                           {EXIF_IFD_0, EXIF_TAG_ARTIST, "   "}},
                          {{EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, 28, 10}, {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, 1, 125}}));
    CImage image;
    ASSERT_EQ(CJpeg::Read(&image, path.c_str(), nullptr, nullptr), 0);
    EXPECT_STREQ(image.GetOrgFileFormat(), "JPEG(ﾌﾟﾛｸﾞﾚｯｼﾌﾞ,Exif)");
    // The file is progressive, but its text has no blank after "JPEG" and so does not contain the
    // text that is searched for.
    EXPECT_EQ(CJpeg::GetProgressiveMode(image.GetOrgFileFormat()), 0);

    EXPECT_TRUE(HasCard(image, "COMMENT [Exif]Make                        = Maker                              "));
    // The UTF-8 character is one '?', the tab a blank, quotes doubled.
    EXPECT_TRUE(HasCard(image, "COMMENT [Exif]Model                       = Cam ''X'' ? II                     "));
    bool artist = false, exposureBeforeFNumber = false;
    int exposureAt = -1;
    const CFitsHeader& h = image.GetFitsHeader();
    for (int i = 0; i < h.GetCount(); ++i) {
        const std::string card = h.GetAt(i).GetString();
        // The bytes are taken as unsigned, so a UTF-8 byte such as 0xE6 compares as 230 and fails
        // the upper bound.
        for (unsigned char ch : card) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << card;
        if (card.find("Artist") != std::string::npos) artist = true;
        if (card.rfind("COMMENT [Exif]ExposureTime", 0) == 0) exposureAt = i;
        // True only if ExposureTime was met at a lower index; it stays false when either card is
        // missing.
        if (card.rfind("COMMENT [Exif]FNumber", 0) == 0) exposureBeforeFNumber = exposureAt >= 0 && exposureAt < i;
    }
    EXPECT_FALSE(artist) << "a blank value gives no card";
    EXPECT_TRUE(exposureBeforeFNumber) << "cards follow the tag list order";

    EXPECT_STREQ(image.GetCameraMaker(), "Maker");
    EXPECT_STREQ(image.GetCameraModel(), "Cam 'X' \xE6\x98\x9F\tII") << "fields keep the text";
    EXPECT_STREQ(image.GetExposureShutterSpeed(), "1/125 sec.");
    EXPECT_STREQ(image.GetExposureFNumber(), "f/2.8");
}

TEST_F(ExifFile, FileWithoutExifGivesZero)
{
    const std::string path = Put("plain.jpg", SmallJpeg());
    CImage image;
    CExif exif;
    // A file without Exif and a missing file give the same 0, and neither call may add a card.
    EXPECT_EQ(exif.FitsWriteHeader(&image, path.c_str()), 0);
    EXPECT_EQ(exif.ReadHeader(&image, path.c_str()), 0);
    EXPECT_EQ(exif.ReadHeader(&image, PathOf("missing.jpg").c_str()), 0);
    EXPECT_EQ(image.GetFitsHeader().GetCount(), 0);
}
