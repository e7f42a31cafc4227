// The sky data the chart answers from: the built-in minimum (bright stars, Messier objects, the 88
// constellations), the typed tables against the per-object queries, designations, deep-sky objects and
// the converted files' reader against damaged input.
#include "ChartCatalogs.h"
#include "ChartData.h"
#include "ChartFigures.h"
#include "ChartEngine.h"
#include "ChartRenderer.h"
#include "ChartSnapshot.h"
#include "FwPaths.h"
#include "FxConv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace chart;

namespace {

// Every test here runs on the built-in minimum, whatever is installed.
class ChartData : public ::testing::Test {
protected:
    // Runs before each test body, so an engine made in the body finds the built-in set current. A
    // test may install its own set over it, as the Milky Way test does.
    void SetUp() override { SetCurrentCatalogs(BuiltInCatalogs()); }
    // gtest calls this even after a failed ASSERT, so a set installed in a test body does not
    // carry over into the next test.
    void TearDown() override { SetCurrentCatalogs(nullptr); }
};

// Both values come back in degrees. The queries answer right ascension in hours, so callers divide
// the first by 15 before comparing.
std::pair<double, double> Decode(const ChartFixedPos& p)
{
    tagAD ad{};
    FxToAd(p.bytes, &ad);
    return {ad.a, ad.b};
}

}  // namespace

TEST_F(ChartData, BuiltInMinimumHasTheBrightStarsMessierAndConstellations)
{
    const auto cat = CurrentCatalogs();
    EXPECT_FALSE(cat->fromFiles);
    EXPECT_EQ(cat->stars.size(), 300u);
    EXPECT_EQ(cat->messierCount, 109);  // M102 is not a distinct object
    EXPECT_EQ(cat->named.size(), 224u);
    // The list must run brightest first. Equal magnitudes may follow each other, and the ASSERT
    // stops at the first pair out of order.
    for (size_t i = 1; i < cat->stars.size(); ++i) ASSERT_LE(cat->stars[i - 1].mag, cat->stars[i].mag);

    ChartEngine engine;
    // CatalogNumber keeps the designation the object was asked by: M42 and NGC1976 are one object,
    // yet each answers with its own form, and M42 gives the NGC form as its sub-number.
    EXPECT_EQ(engine.Doit("? DeepSky.M42.CatalogNumber;? DeepSky.M42.SubCatalogNumber;? DeepSky.M42.Type.Name;"
                          "? DeepSky.NGC1976.CatalogNumber;? Deepsky.M31.Magnitude;? DeepSkyObject.M31.Size"),
              "deepskyobject.M42;deepskyobject.NGC1976;散光星雲;deepskyobject.NGC1976;4.36;177.83");
    EXPECT_EQ(engine.Doit("? DeepSky.M1.Type.Name;? DeepSky.M13.Type.Name;? DeepSky.M57.Type.Name;? DeepSky.M45.Type.Name"),
              "超新星残骸;球状星団;惑星状星雲;散開星団");
    // A number that names no object answers an empty text rather than an error text, so the last
    // two fields are blank.
    EXPECT_EQ(engine.Doit("? DeepSky.M42.Name;? DeepSky.No42.CatalogNumber;? DeepSky.M102.Name;? DeepSky.NGC9999.Name"),
              "Great Orion Nebula;deepskyobject.M42;;");
    // M42 sits in Orion; its place answers in hours and degrees.
    EXPECT_EQ(engine.Doit("? DeepSky.M42.Position.Constellation"), "Ori");
    EXPECT_NEAR(std::stod(engine.Doit("? DeepSky.M42.Position.RA")), 5.588, 0.001);
    EXPECT_EQ(engine.Doit("? Deepsky.Name.Count"), std::to_string(cat->deepSkyNamed.size()));
    // The inner query runs first and its answer is spliced into the outer one. It yields an entry
    // number counted from 1, while deepSkyNamed holds indexes counted from 0; both must reach the
    // same name.
    EXPECT_EQ(engine.Doit("? Deepsky.No" + engine.Doit("? Deepsky.NameNo1.No") + ".Name"),
              cat->deepSky[size_t(cat->deepSkyNamed[0])].name);

    // Stars known by designation, in every form the search dialog and the program send.
    EXPECT_EQ(engine.Doit("? Star.α1ケンタウルス.EnglishName;? Star.αCMa.EnglishName;? star.AlphaCMa.Name;"
                          "? Star.αこと.HipparcosNumber;? Star.61Cyg.FlamsteedNumber;? Star.βOri.BayerLetter"),
              "Rigel Kentaurus;Sirius;シリウス;91262;;β");
    EXPECT_EQ(engine.Doit("? Star.NoH32349.SpectralType;? Star.NoH32349.Magnitude.BV;? Star.NoH32349.Propermotion.DEC"),
              "A0;0.01;-1223.1");
    // A star without a Hipparcos number is referred to by its catalogue entry.
    const auto noHip = std::find_if(cat->stars.begin(), cat->stars.end(), [](const CatalogStar& s) { return s.hip == 0; });
    // The rest of the test needs such a star, and the position below is computed from this
    // iterator, so it must not be the end.
    ASSERT_NE(noHip, cat->stars.end());
    // Star.No counts entries from 1, so index 0 is Star.No1. Star.NoH takes a Hipparcos number
    // instead, which this star lacks.
    const std::string ref = "Star.No" + std::to_string(noHip - cat->stars.begin() + 1);
    engine.Doit("ClickData.Object = " + ref);
    EXPECT_EQ(engine.Doit("? ClickData.Object"), ref);
}

TEST_F(ChartData, TypedTablesAgreeWithTheQueries)
{
    ChartEngine engine;
    const IChartTables* tables = engine.GetTables();
    auto names = tables->ConstellationTable();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->records.size(), 88u);
    // Record i of the table and Constellation.No(i + 1) must be the same constellation, because
    // the designation records below refer to this table by index.
    for (size_t i = 0; i < names->records.size(); ++i) {
        const auto& r = names->records[i];
        const std::string n = "Constellation.No" + std::to_string(i + 1);
        // The record holds offsets into one shared block of text. Each name ends at its own NUL,
        // so building a string from the offset reads just that name.
        EXPECT_EQ(std::string(names->names.c_str() + r.japanese), engine.Doit("? " + n + ".JapaneseName"));
        EXPECT_EQ(std::string(names->names.c_str() + r.abbr), engine.Doit("? " + n + ".Abbreviation"));
        // The limit is in bytes, not characters, and a kana or kanji takes more than one byte.
        EXPECT_LE(std::string(names->names.c_str() + r.japanese).size(), 31u);
        // The label point lies inside its own constellation.
        const auto [ra, dec] = Decode(r.pos);
        EXPECT_EQ(engine.Doit("? Equatorial(" + FormatFixed6(ra / 15.0) + "," + FormatFixed6(dec) + ").Position.Constellation"),
                  engine.Doit("? " + n + ".Abbreviation"));
    }

    // Each designation record, decoded as the search dialog does, names a star whose designation it is.
    auto designations = tables->StarDesignations();
    ASSERT_TRUE(designations);
    EXPECT_EQ(engine.Doit("? Star.NameTblAmount"), std::to_string(designations->size()));
    EXPECT_GT(designations->size(), 250u);
    const char* const greek[] = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ",
                                 "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
    for (const ChartStarDesignation& d : *designations) {
        // Three bytes are unpacked: the top five bits of b0 are the Greek letter (0 for none), its
        // low three bits with the top bit of b1 make a four-bit superscript, the low seven bits of
        // b1 are the constellation index, and b2 is the Flamsteed number. For example b0 = 0x08
        // and b1 = 0x8A give letter 1 (α), superscript 1 and constellation 10.
        const int letter = d.b0 >> 3, sup = (d.b0 & 7) * 2 + (d.b1 >> 7), con = d.b1 & 0x7F, flamsteed = d.b2;
        // Seven bits can hold up to 127, so the index is checked before it is used on the 88
        // records.
        ASSERT_LT(con, 88);
        const std::string japanese(names->names.c_str() + names->records[size_t(con)].japanese);
        const std::string abbr(names->names.c_str() + names->records[size_t(con)].abbr);
        // The letter counts from 1, hence the minus one. A superscript of 0 is left out of the
        // text, and a record without a letter is named by its Flamsteed number.
        const std::string text = letter ? std::string(greek[letter - 1]) + (sup ? std::to_string(sup) : "")
                                        : std::to_string(flamsteed);
        // The designation is tried with the Japanese constellation name here and with the
        // abbreviation below, since both spellings have to find a star. The altitude query only
        // has to answer something.
        const std::string byName = engine.Doit("? Star." + text + japanese + ".Constellation.Abbreviation");
        EXPECT_EQ(byName, abbr) << text << japanese;
        EXPECT_FALSE(engine.Doit("? Star." + text + abbr + ".position.altitude").empty()) << text << abbr;
    }

    // The deep-sky table: Messier objects first, then NGC and IC; positions and numbers as the queries say.
    auto deep = tables->DeepSkyTable();
    ASSERT_TRUE(deep);
    // The two arrays run in parallel: entry i of one describes the same object as entry i of the
    // other.
    ASSERT_EQ(deep->positions.size(), deep->index.size());
    EXPECT_EQ(deep->messierCount, 109);
    // These are running ends, not sizes of groups. NGC objects lie from messierCount up to ngcEnd
    // and IC objects from there to icEnd; two equal ends mean an empty group.
    EXPECT_LE(deep->messierCount, deep->ngcEnd);
    EXPECT_LE(deep->ngcEnd, deep->icEnd);
    EXPECT_EQ(deep->icEnd, int(deep->index.size()));
    for (int i = 0; i < deep->icEnd; ++i) {
        const std::string n = "DeepSky.No" + std::to_string(i + 1);
        const char* prefix = i < deep->messierCount ? "M" : i < deep->ngcEnd ? "NGC" : "IC";
        const auto& ix = deep->index[size_t(i)];
        // The low 13 bits of word1 hold the number within its catalogue, so up to 8191 fits. The
        // catalogue itself is not read from the word but follows from where the entry lies.
        EXPECT_EQ(engine.Doit("? " + n + ".CatalogNumber"),
                  std::string("deepskyobject.") + prefix + std::to_string(ix.word1 & 0x1FFF));
        static const char* const kinds[] = {"惑星状星雲", "散光星雲", "散開星団", "球状星団", "銀河", "星雲＋星団", "超新星残骸"};
        // Bits 16 to 19 of word0 are the kind, used as an index into the list above. The 42nd
        // entry, M42, is a diffuse nebula and so has kind 1 there.
        EXPECT_EQ(engine.Doit("? " + n + ".Type.Name"), kinds[(ix.word0 >> 16) & 0xF]);
        const auto [ra, dec] = Decode(deep->positions[size_t(i)]);
        EXPECT_NEAR(ra / 15.0, std::stod(engine.Doit("? " + n + ".Position.RA")), 1e-5);
        EXPECT_NEAR(dec, std::stod(engine.Doit("? " + n + ".Position.Dec")), 1e-5);
    }
    // The pointer queries answer a plain 0x1, which is no address to read from; the contents come
    // through GetTables as above.
    EXPECT_EQ(engine.Doit("? Constellation.NameTblPtr;? Constellation.NameDataPtr;? DeepSky.DataPtr"), "0x1;0x1;0x1");
}

TEST_F(ChartData, LookupFindsDesignationsAndNames)
{
    ChartEngine engine;
    // The pairs cover a plain number, lower case with a space, the NGC number of the same object,
    // an English name, full-width characters, an HD number and a Japanese name. Whatever the
    // spelling, the answer is the one reference the object has.
    for (const auto& [text, want] : std::vector<std::pair<std::string, std::string>>{
             {"M42", "DeepSky.No42"}, {"m 42", "DeepSky.No42"}, {"NGC1976", "DeepSky.No42"},
             {"Great Orion Nebula", "DeepSky.No42"}, {"ＨＩＰ３２３４９", "Star.NoH32349"}, {"HD172167", "Star.NoH91262"},
             {"アルデバラン", "Star.NoH21421"}}) {
        // Assigning Lookup runs the search, and the hits are then read as numbered results. The
        // two steps share the engine's state, so the query must follow its own assignment.
        engine.Doit("Lookup = \"" + text + "\"");
        EXPECT_EQ(engine.Doit("? Lookup.No1.Object"), want) << text;
    }
}

TEST_F(ChartData, ProperMotionMovesStarsWithTheChartDate)
{
    // Arcturus moves about 2.3 arcminutes a century, mostly south.
    ChartEngine engine;
    engine.Doit("Time = UT(2000,1,1,12,0,0)");
    const double dec2000 = std::stod(engine.Doit("? Star.NoH69673.Position.Dec"));
    engine.Doit("Time = UT(2100,1,1,12,0,0)");
    const double dec2100 = std::stod(engine.Doit("? Star.NoH69673.Position.Dec"));
    // The motion is -1999.4 thousandths of an arcsecond a year: over 100 years -199.94 arcseconds,
    // or about -3.33 arcminutes. The left side turns degrees into arcminutes to match.
    EXPECT_NEAR((dec2100 - dec2000) * 60.0, -1999.4e-3 * 100.0 / 60.0, 0.01);
    engine.Doit("Star.ProperMotion = FALSE");
    // The chart date is still 2100 here. With the motion off the star must return to its place of
    // 2000, which shows that the date changes this declination through proper motion alone.
    EXPECT_NEAR(std::stod(engine.Doit("? Star.NoH69673.Position.Dec")), dec2000, 1e-6);
}

TEST_F(ChartData, FrameDrawsDeepSkyMarksThatClicksPick)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,12,1,15,0,0); View.Mode = Mode(EQT); View.Center = DeepSky.M42; View.Angle = 10");
    // The snapshot is built while the engine's lock is held and returned by value, so the checks
    // below can read it after the lock is gone.
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 800, 600); });
    const auto m42 = std::find_if(snap.marks.begin(), snap.marks.end(), [](const RenderMark& m) { return m.reference == "DeepSky.No42"; });
    ASSERT_NE(m42, snap.marks.end());
    EXPECT_EQ(m42->shape, RenderMark::DeepSky);
    // The view is centred on M42, so its mark must fall in the middle of the 800 by 600 picture,
    // at 400, 300.
    EXPECT_NEAR(m42->at.x, 400, 1.0);
    EXPECT_NEAR(m42->at.y, 300, 1.0);
    EXPECT_EQ(m42->label, "M42");
    // Switching the kind off removes it.
    engine.Doit("DeepSky.DiffuseNebula.Mark.Visible = FALSE");
    // The first snapshot does not follow later settings, so a new one has to be built to see the
    // change.
    const RenderSnapshot off = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 800, 600); });
    EXPECT_EQ(std::count_if(off.marks.begin(), off.marks.end(), [](const RenderMark& m) { return m.reference == "DeepSky.No42"; }), 0);
}

TEST_F(ChartData, BuiltInFiguresJoinTheStarsOfEveryConstellation)
{
    const auto cat = CurrentCatalogs();
    // Every constellation has a figure and every star of it has a place.
    EXPECT_EQ(ConstellationFigureTexts().size(), 88u);
    // One counter for each constellation; a point's group counts from 0.
    std::vector<int> points(88);
    for (const SkyPolyPoint& p : cat->figures) ++points[p.group];
    size_t words = 0;
    for (const FigureText& f : ConstellationFigureTexts()) {
        const int n = ConstellationByAbbreviation(f.constellation);
        // The lookup counts from 1, so anything below that is an unknown abbreviation. This has to
        // stop the test before n - 1 is used as an index.
        ASSERT_GT(n, 0) << f.constellation;
        // Two points are the fewest that can make a line.
        EXPECT_GE(points[size_t(n - 1)], 2) << f.constellation;
        for (size_t at = 0; at < f.lines.size();) {
            const size_t end = std::min(f.lines.find_first_of(" ;", at), f.lines.size());
            // Names are separated by spaces and semicolons, and a separator next to another gives
            // an empty piece that is not counted. For "a b; c" the pieces end at 1, 3, 4 and 6;
            // the one at 4 is empty, so three words are counted. The min turns "not found" into
            // the end of the text, which also ends the loop.
            words += end > at;
            at = end + 1;
        }
    }
    // Each name in the texts must have become exactly one point. A designation that found no star
    // would leave the total short.
    EXPECT_EQ(cat->figures.size(), words);
    // No figure line crosses the sky (a wrong designation would).
    for (size_t i = 0; i < cat->figures.size(); ++i) {
        const SkyPolyPoint& p = cat->figures[i];
        // A point with move set starts a new stroke, so there is no line from the point before it
        // to measure.
        if (i > 0 && !p.move) {
            const SkyPolyPoint& q = cat->figures[i - 1];
            // The cosine of the angle between the two points, by the spherical law of cosines.
            // Right ascension enters only through a cosine, so a line across 0 degrees needs no
            // special case.
            const double cosD = std::sin(p.dec * M_PI / 180) * std::sin(q.dec * M_PI / 180) +
                                std::cos(p.dec * M_PI / 180) * std::cos(q.dec * M_PI / 180) * std::cos((p.ra - q.ra) * M_PI / 180);
            // The cosine falls as the angle grows, so being greater than cos 40° means that the
            // line is shorter than 40 degrees.
            EXPECT_GT(cosD, std::cos(40.0 * M_PI / 180.0)) << Constellations()[p.group].abbreviation << " point " << i;
        }
    }
    // Orion's figure is drawn in the line colour.
    ChartEngine engine;
    // An unusual colour serves as a tag: the check below finds the figure lines among the others
    // by it.
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(5.6, 3); View.Angle = 40; Constellation.Line.Color = RGB(1,2,3)");
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 400, 300); });
    EXPECT_TRUE(std::any_of(snap.lines.begin(), snap.lines.end(), [](const RenderLine& l) {
        return l.color.r == 1 && l.color.g == 2 && l.color.b == 3 && l.points.size() >= 2;
    }));
}

TEST_F(ChartData, MilkyWayImageFillsTheBandAsBrightAsAsked)
{
    // A band piece around the view centre (5h, +20) and a cloud piece far outside the view.
    auto cat = std::make_shared<SkyCatalogs>(*BuiltInCatalogs());
    // The fields are group, move, right ascension and declination, the last two in degrees. Only
    // the first point may start a stroke, and the test for an empty list relies on the built-in
    // set having no Milky Way points of its own.
    for (auto [ra, dec] : {std::pair{70.0, 15.0}, {80.0, 15.0}, {80.0, 25.0}, {70.0, 25.0}})
        cat->milkyWay.push_back({0, cat->milkyWay.empty(), float(ra), float(dec)});
    for (auto [ra, dec] : {std::pair{80.0, -70.0}, {85.0, -70.0}, {85.0, -66.0}})
        cat->milkyWay.push_back({1, cat->milkyWay.size() == 4, float(ra), float(dec)});
    // Both lists get the same pieces, so the image and the outline are tested on one shape.
    cat->milkyWayAreas = cat->milkyWay;
    SetCurrentCatalogs(cat);
    ChartEngine engine;
    // Stars, figures, names and deep-sky marks are switched off so that the pixels measured below
    // show only the Milky Way over the sky, and the outline gets a colour of its own to be found
    // by.
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(5, 20); View.Angle = 40; Star.Visible = FALSE;"
                "Constellation.Line.Visible = FALSE; Constellation.JapaneseName.Visible = FALSE; DeepSky.Mark.Visible = FALSE;"
                "Milkyway.Image.Visible = TRUE; Milkyway.Outline.Visible = FALSE; MagellanicCloud.Image.Visible = TRUE;"
                "Milkyway.Outline.Color = RGB(7,8,9)");
    auto frame = [&engine] { return engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 400, 300); }); };
    // Paints the snapshot into an image off screen and returns the grey level, 0 to 255, of one
    // pixel. This tests what is really seen, not just the values stored in the snapshot.
    auto brightness = [](const RenderSnapshot& snap, int x, int y) {
        QImage image(snap.width, snap.height, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintSnapshot(painter, snap);
        painter.end();
        return qGray(image.pixel(x, y));
    };
    RenderSnapshot snap = frame();
    ASSERT_EQ(snap.areas.size(), 1u);  // the cloud lies outside the chart
    ASSERT_EQ(snap.areas[0].polygons.size(), 1u);
    EXPECT_EQ(snap.areas[0].polygons[0].size(), 4u);
    auto outlined = [](const RenderSnapshot& s) {
        return std::any_of(s.lines.begin(), s.lines.end(), [](const RenderLine& l) { return l.color.r == 7 && l.color.b == 9; });
    };
    EXPECT_FALSE(outlined(snap));
    // The middle of the 400 by 300 picture is right ascension 75, declination 20, which is the
    // middle of the band piece. This value is the yardstick for the brighter frame below.
    const int dim = brightness(snap, 200, 150);
    EXPECT_GT(dim, 10);
    EXPECT_EQ(brightness(snap, 5, 5), 0);  // outside the band: the sky

    engine.Doit("Milkyway.Image.Brightness = 3");
    snap = frame();
    // Brightness 3 must give an opacity of 0.66.
    EXPECT_NEAR(snap.areas[0].opacity, 3 * 0.22, 1e-9);
    EXPECT_GT(brightness(snap, 200, 150), 2 * dim);

    // The outline alone draws lines and no image; the band switched off draws neither.
    engine.Doit("Milkyway.Image.Visible = FALSE; Milkyway.Outline.Visible = TRUE");
    snap = frame();
    EXPECT_TRUE(snap.areas.empty());
    EXPECT_TRUE(outlined(snap));
    engine.Doit("Milkyway.Visible = FALSE");
    // The outline's own switch is still on here, so this shows that Milkyway.Visible overrides it.
    EXPECT_FALSE(outlined(frame()));
}

namespace {

// Little-endian bytes of the converted files' fields.
struct FileBytes {
    std::string bytes;
    // The header is 16 bytes: eight of magic without a closing NUL, the number of records and the
    // size of one record. The count and size are only written, not checked against what is
    // appended, which lets the tests build headers that lie.
    FileBytes(const char* magic, std::uint32_t count, std::uint32_t size) : bytes(magic, 8) { U32(count), U32(size); }
    FileBytes& U8(std::uint8_t v) { return bytes.push_back(char(v)), *this; }
    // Wider fields are built from single bytes, lowest first, so the result does not depend on the
    // machine's byte order: 0x1234 is written as 34 12. Each call returns the object so that a
    // record can be written as one chain.
    FileBytes& U16(std::uint16_t v) { return U8(std::uint8_t(v)), U8(std::uint8_t(v >> 8)); }
    FileBytes& U32(std::uint32_t v) { return U16(std::uint16_t(v)), U16(std::uint16_t(v >> 16)); }
    // The bits of the number are copied with memcpy, as reading a float through an integer pointer
    // is undefined behaviour.
    FileBytes& F32(float f)
    {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    FileBytes& F64(double d)
    {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        return U32(std::uint32_t(u)), U32(std::uint32_t(u >> 32));
    }
    FileBytes& Zeros(size_t n) { return bytes.append(n, '\0'), *this; }
};

// A small but whole set of converted files: 2 stars, 1 deep-sky object, 2 figure and 2 boundary points,
// 3 Milky Way points.
void WriteSmallChartData(const std::string& dir)
{
    // Each star record must come to the 68 bytes the header states. The magnitude lies after two
    // doubles and two floats, at byte 24 of the record; the damaged star in the test below depends
    // on that offset.
    FileBytes stars("SDSTARS2", 2, 68);
    for (float mag : {1.0f, 2.0f})
        stars.F64(10.0 * mag).F64(5.0).F32(0).F32(0).F32(mag).F32(0.5f).U32(0).U32(0).Zeros(4).U8(0).U8(0).U8(255).U8(0)
            .U16(0).U16(0).U32(0).U16(0).U16(0).Zeros(8);
    FileBytes deep("SDDEEP01", 1, 52);
    deep.U8('N').U8(0).U8(4).U8(0).U32(224).U32(0).F64(10.7).F64(41.3).F32(3.4f).F32(178).F32(63).F32(35).U32(0).U32(3);
    // The text follows the 52-byte record with its own length in front, and the header's record
    // size does not include it.
    deep.U32(3).bytes += "Big";
    // A point takes 12 bytes: group, move flag, two bytes of zero and two floats. Only the first
    // point has the move flag, so all of them form one stroke.
    auto lines = [](int count) {
        FileBytes f("SDLINES1", std::uint32_t(count), 12);
        for (int i = 0; i < count; ++i) f.U8(0).U8(i == 0).U16(0).F32(float(i)).F32(float(i));
        return f.bytes;
    };
    const std::pair<const char*, std::string> files[] = {{"stars.dat", stars.bytes}, {"deepsky.dat", deep.bytes},
                                                         {"figures.dat", lines(2)}, {"boundaries.dat", lines(2)},
                                                         {"milkyway.dat", lines(3)}};
    // Binary mode keeps the bytes as they are. The stream is a temporary, so each file is closed
    // at the end of its statement and is complete before anything loads it; an existing file is
    // replaced.
    for (const auto& [name, bytes] : files) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

}  // namespace

TEST(ChartDataFiles, EachDamagedFileCostsOnlyItsOwnPart)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    // An empty folder gives null, unlike a folder with a damaged file, which gives a set with the
    // reason listed in refused.
    EXPECT_FALSE(LoadCatalogs(d)) << "no data installed: the built-in minimum, nothing to tell";
    WriteSmallChartData(d);
    auto whole = LoadCatalogs(d);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->refused, std::vector<std::string>());
    EXPECT_TRUE(whole->fromFiles);

    const auto builtIn = BuiltInCatalogs();
    struct Sizes {
        size_t stars, deepSky, figures, boundaries, milkyWay;
    };
    auto sizes = [](const SkyCatalogs& c) {
        return Sizes{c.stars.size(), c.deepSky.size(), c.figures.size(), c.boundaries.size(), c.milkyWay.size()};
    };
    const Sizes files = sizes(*whole), fallback = sizes(*builtIn);
    ASSERT_EQ(files.stars, 2u);
    ASSERT_EQ(files.milkyWay, 3u);

    FileBytes badStar("SDSTARS2", 1, 68);
    badStar.Zeros(68);
    // The offset is 16 bytes of header plus 24 into the record. The rest of the record stays zero,
    // so the magnitude is what the loader refuses.
    badStar.bytes.replace(16 + 24, 4, "\xff\xff\xff\xff");  // a NaN magnitude
    struct Case {
        const char* file;
        std::string bytes;  // "" = the file is missing
        const char* reason;
        // A pointer to a member names the part that the damage should cost, so one loop can work
        // out the expected sizes for every case.
        size_t Sizes::*part;
    };
    // The damage varies: a header promising 1000 records with none behind it, a wrong record size,
    // a group of 200 where only 88 constellations exist, and a wrong magic before a body of the
    // right length.
    const Case cases[] = {
        {"stars.dat", badStar.bytes, "bad star record", &Sizes::stars},
        {"stars.dat", FileBytes("SDSTARS2", 1000, 68).bytes, "damaged header", &Sizes::stars},
        {"stars.dat", "", "missing", &Sizes::stars},
        {"deepsky.dat", "junk", "not a chart data file", &Sizes::deepSky},
        {"figures.dat", FileBytes("SDLINES1", 1, 40).Zeros(40).bytes, "damaged header", &Sizes::figures},
        {"boundaries.dat", FileBytes("SDLINES1", 1, 12).U8(200).Zeros(11).bytes, "bad point", &Sizes::boundaries},
        {"milkyway.dat", FileBytes("SDSTARS1", 1, 12).Zeros(12).bytes, "not a chart data file", &Sizes::milkyWay},
    };
    for (const Case& c : cases) {
        // All the files are written anew, which undoes the damage of the case before and leaves
        // exactly one bad file.
        WriteSmallChartData(d);
        const std::string path = d + "/" + c.file;
        if (c.bytes.empty()) std::filesystem::remove(path);
        else std::ofstream(path, std::ios::binary) << c.bytes;
        const auto cat = LoadCatalogs(d);
        ASSERT_TRUE(cat) << c.file;
        EXPECT_EQ(cat->refused, std::vector<std::string>{path + ": " + c.reason}) << c.file;
        Sizes want = files;
        // Only the damaged part takes the built-in size. With a junk deepsky.dat, the stars stay
        // at the 2 from the file while the deep-sky list has the built-in length.
        want.*c.part = fallback.*c.part;
        const Sizes got = sizes(*cat);
        EXPECT_EQ(got.stars, want.stars) << c.file;
        EXPECT_EQ(got.deepSky, want.deepSky) << c.file;
        EXPECT_EQ(got.figures, want.figures) << c.file;
        EXPECT_EQ(got.boundaries, want.boundaries) << c.file;
        EXPECT_EQ(got.milkyWay, want.milkyWay) << c.file;
        // fromFiles follows the star file alone: it turns false when the stars fall back and stays
        // true when another part does.
        EXPECT_EQ(cat->fromFiles, c.part != &Sizes::stars) << c.file;
        if (!c.bytes.empty()) {  // the file itself is left as it was
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.file;
        }
    }

    // The engine keeps the reason as its last error and tells it once.
    WriteSmallChartData(d);
    std::ofstream(d + "/deepsky.dat", std::ios::binary) << "junk";
    // The set is made current before the engine below is created, so that the engine starts with
    // the refusal to report.
    SetCurrentCatalogs(LoadCatalogs(d));
    {
        ChartEngine engine;
        EXPECT_EQ(engine.Doit("? Engine.LastError"), d + "/deepsky.dat: not a chart data file");
        EXPECT_EQ(engine.TakeDataNotices(), std::vector<std::string>{d + "/deepsky.dat: not a chart data file"});
        // Taking the notices empties the list, so a second call finds nothing.
        EXPECT_TRUE(engine.TakeDataNotices().empty());
        EXPECT_EQ(engine.Doit("? DeepSky.M31.CatalogNumber"), "deepskyobject.M31");  // from the built-in list
    }
    // This test has no fixture to clean up after it, so it resets the current set itself.
    SetCurrentCatalogs(nullptr);
}

TEST_F(ChartData, EveryProjectionDrawsTheSkyAndPicksWhatItShows)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,12,1,15,0,0); Constellation.Boundary.Visible = FALSE");
    // Every projection of the sky (the solar-system views draw space, ChartView's test).
    for (const char* mode : {"Zenithal", "Gnomonic", "Planisphere", "Equirectangle", "Aitof", "CelestialGlobe",
                             "HemisphereGlobe"}) {
        engine.Doit(std::string("View.Projection = ") + mode + "; View.Coordinate = EquatorialDateMean; View.Center = Star.NoH24436");
        // The widest angle is asked for after the projection is set, as it is read anew for each
        // one, and is then applied so that the whole range of the projection is drawn.
        const std::string angle = engine.Doit("? View.Angle.Maximum");
        engine.Doit("View.Angle = " + angle);
        const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 640, 480); });
        int stars = 0, names = 0;
        for (const RenderMark& m : snap.marks) {
            stars += m.shape == RenderMark::Disc && m.reference.compare(0, 5, "Star.") == 0;
            names += m.reference.compare(0, 14, "Constellation.") == 0;
            // A place that a projection cannot show must not reach the marks as an infinite or
            // undefined coordinate.
            ASSERT_TRUE(std::isfinite(m.at.x) && std::isfinite(m.at.y)) << mode;
        }
        EXPECT_GT(stars, 40) << mode;
        EXPECT_GT(names, 5) << mode;
        // A click on a drawn star picks it; its place read back agrees with the reference's.
        const RenderMark* star = nullptr;
        // Takes the first star at least 50 pixels inside every edge of the 640 by 480 picture; the
        // test on star keeps later ones from replacing it.
        for (const RenderMark& m : snap.marks)
            if (m.shape == RenderMark::Disc && m.reference.compare(0, 5, "Star.") == 0 && m.at.x > 50 && m.at.x < 590 &&
                m.at.y > 50 && m.at.y < 430 && !star)
                star = &m;
        ASSERT_TRUE(star) << mode;
        const RenderMark* picked = PickMark(snap, star->at.x + 1, star->at.y);
        ASSERT_TRUE(picked) << mode;
        // Only the shape is compared. At the widest angle the stars lie close together, and
        // another one may win the click.
        EXPECT_EQ(picked->shape, RenderMark::Disc) << mode;
    }
}

TEST(ChartPick, ClassesWinInTheirOrderAndNamesOnlyOnTheirLabel)
{
    RenderSnapshot snap;
    snap.width = 400, snap.height = 300;
    auto mark = [&](RenderMark::Shape shape, double x, double y, const char* ref, int rank, double radius = 2.0) {
        RenderMark m;
        m.shape = shape, m.at = {x, y}, m.reference = ref, m.pickRank = rank, m.radius = radius;
        m.halfHeight = radius;
        snap.marks.push_back(m);
        return &snap.marks.back();
    };
    // The lambda returns a pointer into the vector. Room for eight is reserved and six marks are
    // added, so the vector does not move and the pointer stays valid.
    snap.marks.reserve(8);
    mark(RenderMark::Frame, 200, 150, "AngleOfField", 50, 60.0);
    mark(RenderMark::Disc, 100, 100, "Star.NoH1", 20);
    mark(RenderMark::Disc, 104, 100, "Star.NoH2", 20);  // fainter, drawn after
    mark(RenderMark::DeepSky, 98, 100, "DeepSky.No1", 30, 6.0);
    mark(RenderMark::Disc, 300, 100, "Solar.Planet.Mars", 3);
    RenderMark* name = mark(RenderMark::Circle, 302, 104, "Constellation.Ori", 90, 0.0);
    name->label = "Orion", name->labelSize = 12;
    struct Case { double x, y; const char* want; };
    // A lower rank wins over a higher one. At 103, 100 the star NoH2 is 1 pixel away and NoH1 3,
    // yet NoH1 wins: between equal ranks the mark drawn first counts, not the nearest. At 300, 103
    // the name's anchor is close, but a name is picked only on its label, as at 318, 96. At 20, 20
    // nothing is hit.
    for (const Case& c : {Case{103, 100, "Star.NoH1"}, Case{300, 103, "Solar.Planet.Mars"}, Case{318, 96, "Constellation.Ori"},
                          Case{200, 160, "AngleOfField"}, Case{20, 20, ""}}) {
        const RenderMark* m = PickMark(snap, c.x, c.y);
        EXPECT_EQ(m ? m->reference : std::string(), c.want) << c.x << "," << c.y;
    }
}

TEST(ChartDataFiles, ConvertedDataLoadsAndAgreesWithTheBoundaries)
{
    const std::string dir = std::string(AfxGetShareDir().GetString()) + "/chart";
    if (!QFileInfo::exists(QString::fromStdString(dir + "/stars.dat")))
        GTEST_SKIP() << "the converted chart data is not installed (tools/chart-data); the built-in minimum is tested";
    if (std::ifstream f(dir + "/stars.dat", std::ios::binary); f) {
        char magic[8] = {};
        f.read(magic, 8);
        // Data of an older format skips the test instead of failing it. The eight bytes have no
        // closing NUL, so the length is given.
        if (std::string(magic, 8) != "SDSTARS2")
            GTEST_SKIP() << "the converted chart data is of an older format: run tools/chart-data again";
    }
    auto cat = LoadCatalogs(dir);
    ASSERT_TRUE(cat);
    ASSERT_EQ(cat->refused, std::vector<std::string>());
    // These are lower bounds, not exact counts, so a somewhat different build of the data still
    // passes.
    EXPECT_GT(cat->stars.size(), 100000u);
    EXPECT_GT(cat->deepSky.size(), 10000u);
    EXPECT_EQ(cat->messierCount, 109);
    EXPECT_GT(cat->figures.size(), 700u);
    EXPECT_GT(cat->milkyWay.size(), 1000u);
    // A negative index stands for a named star that was not found.
    for (int n : cat->named) EXPECT_GE(n, 0);  // every named star is in the data

    // The constellation of a place: the engine (libnova's IAU boundaries) against the package's
    // boundary polygons on a grid of 1,000 points spread evenly over the sphere.
    SetCurrentCatalogs(cat);
    ChartEngine engine;
    int disagree = 0;
    const auto cons = chart::Constellations();
    for (int i = 0; i < 1000; ++i) {
        // Equal steps in z cover equal areas of the sphere. The half-step offset keeps the points
        // off the poles: z runs from 0.999 to -0.999, so the first declination is about 87.4
        // degrees.
        const double z = 1.0 - (2.0 * i + 1.0) / 1000.0;  // Fibonacci lattice
        const double dec = std::asin(z) * 180.0 / M_PI, ra = std::fmod(i * 137.50776405, 360.0);
        const int at = ConstellationAt(*cat, ra, dec);
        const std::string engineSays = engine.Doit("? Equatorial(" + FormatFixed6(ra / 15.0) + "," + FormatFixed6(dec) + ").Position.Constellation");
        // A negative result means that no polygon holds the place; it is tested first because it
        // cannot be used as an index.
        if (at < 0 || engineSays != cons[size_t(at)].abbreviation) {
            ++disagree;
            // ADD_FAILURE lets the loop go on, so one run lists every place where the two
            // disagree.
            ADD_FAILURE() << ra << "," << dec << ": " << engineSays << " / " << (at < 0 ? "none" : cons[size_t(at)].abbreviation);
        }
    }
    EXPECT_EQ(disagree, 0);
    SetCurrentCatalogs(nullptr);
}
