/*
 * Writes star lists out as catalogues of magnitude layers and reads them back, so that the index
 * tables, the writer and the reader are checked against one another. Most tests build a temporary
 * folder through Catalogue, point a fresh reader at it with SetPaths, and ask for the stars around
 * a point down to a limit. The expected result comes from the list itself, measured by distance,
 * and not from the reader's own choice of regions. The last two tests run the gscwrite program as
 * a separate process and read its folder the same way. Readers load from disk, so the folder has
 * to exist for as long as searches run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "AngleMath.h"
#include "CatGscIndex.h"
#include "CatGscReader.h"
#include "CatGscWriter.h"
#include "FxConv.h"
#include "SimStarSky.h"

namespace {

// Separation on the sky in degrees. Deg2Point hands the distance back through the first pointer;
// its second output is not wanted here and gets a null pointer.
double Dist(double ra1, double dec1, double ra2, double dec2)
{
    double d = 0;
    Deg2Point(ra1, dec1, ra2, dec2, &d, nullptr);
    return d;
}

// A catalogue folder written from a star list.
struct Catalogue {
    // QTemporaryDir deletes the folder when this object goes, so a Catalogue must outlive the
    // searches made on it.
    QTemporaryDir dir;
    // Kept after writing, so that a test can work out by plain comparison which stars a search
    // owes it.
    std::vector<CCatGscWriterStar> stars;

    explicit Catalogue(std::vector<CCatGscWriterStar> list) : stars(std::move(list))
    {
        CCatGscWriter writer;
        // Write returns 0 on failure. EXPECT is used because gtest's fatal ASSERT needs a function
        // that returns void and cannot stand in a constructor; a failed write is therefore
        // recorded while the test body still runs.
        EXPECT_NE(writer.Write(Path().c_str(), stars), 0) << writer.GetErrorText().str();
    }
    std::string Path() const { return dir.path().toStdString(); }
    std::string File(const char* name) const { return Path() + "/" + name; }
};

// Turns the reader's pointer and count into a vector of its own, so that results can be compared
// after further searches. The default classMask of 1 asks for records whose class flags hold bit
// 1.
std::vector<CCatGscStar> Search(CCatGscReader& reader, double ra, double dec, double radius, double limit,
                                int classMask = 1, int* result = nullptr)
{
    CCatGscStar* stars = nullptr;
    // Starts below zero so that a search reporting success without setting a count fails the check
    // below; max() then turns the negative count into an empty range.
    int count = -1;
    const int r = reader.Search(&stars, &count, ra, dec, radius, classMask, limit);
    if (result) *result = r;
    EXPECT_TRUE(r == 0 || count >= 0);
    return std::vector<CCatGscStar>(stars, stars + std::max(count, 0));
}

// Compares by distance and not by coordinates, so 359.999999 and 0 degrees count as neighbours,
// and at a pole right ascension does not matter. The tolerance of 1e-5 degrees, 0.036 arc seconds,
// absorbs rounding in storage yet separates entries 1e-4 degrees apart.
bool Holds(const std::vector<CCatGscStar>& found, double ra, double dec)
{
    return std::any_of(found.begin(), found.end(),
                       [&](const CCatGscStar& s) { return Dist(s.ra, s.dec, ra, dec) < 1e-5; });
}

TEST(CatGscIndex, TablesAddUpAndCornersEncloseTheirRegion)
{
    const CatGscLarge& last = CatGscLargeAt(GSC_LARGE_REGIONS - 1);
    // firstSmall counts from 1 and a large region is split into side times side small ones, so the
    // last large region must end exactly on the total: no small region is left over or counted
    // twice at the end.
    EXPECT_EQ(last.firstSmall - 1 + last.side * last.side, GSC_SMALL_REGIONS);
    for (int z = 0; z < GSC_ZONES; ++z) {
        const CatGscZone& zone = CatGscZoneAt(z);
        // firstLarge counts from 1 while CatGscLargeAt counts from 0, hence the -1. The zone's
        // last region lies largeCount - 1 further on.
        const CatGscLarge& first = CatGscLargeAt(zone.firstLarge - 1);
        EXPECT_EQ(first.zone, z);
        EXPECT_EQ(first.indexInZone, 0);
        EXPECT_EQ(CatGscLargeAt(zone.firstLarge - 1 + zone.largeCount - 1).indexInZone, zone.largeCount - 1);
    }
    std::size_t size = 0;
    const unsigned char* index = CatGscIndexData(&size);
    // 9537 records of 56 bytes each. The loop below steps through this data by m * 56, so a wrong
    // size has to end the test before any record is read.
    ASSERT_EQ(size, 9537u * 56u);
    // A point inside a region maps back to it, and the region's corners bracket the point.
    std::mt19937 rng(7);
    // udec is the sine of the declination. Taking its arcsine spreads the points evenly over the
    // sphere; uniform degrees would crowd them at the poles.
    std::uniform_real_distribution<double> ura(0, 360), udec(-1, 1);
    for (int i = 0; i < 2000; ++i) {
        const double ra = ura(rng), dec = std::asin(udec(rng)) * 180 / M_PI;
        const int m = CatGscSmallRegionOf(ra, dec);
        ASSERT_GE(m, 0);
        ASSERT_LT(m, GSC_SMALL_REGIONS);
        tagAD c1, c3;
        // Two opposite corners of the record are read: the one at byte 0 has the lower right
        // ascension (a) and declination (b), the one at byte 24 the upper ones.
        FxToAd(index + m * 56, &c1);
        FxToAd(index + m * 56 + 24, &c3);
        EXPECT_LE(c1.b, dec + 1e-6);
        EXPECT_GE(c3.b, dec - 1e-6);
        EXPECT_LE(c1.a, ra + 1e-6);
        // An upper right ascension of 0 cannot bound a point from above, and at a pole right
        // ascension has no meaning. Both cases leave out this one comparison; the other three
        // still hold.
        if (c3.a > 1e-6 && std::fabs(c3.b) < 89.99) {
            EXPECT_GE(c3.a, ra - 1e-6) << m;
        }
    }
}

TEST(CatGscReader, LimitPicksLayersAndStopsAtFirstFainterStar)
{
    // One region, stars of every layer; the ones at 8.00 and beyond sit in later layers.
    Catalogue cat({{100.0, 20.0, 7.2}, {100.01, 20.0, 7.9}, {100.02, 20.0, 8.0}, {100.03, 20.0, 8.5},
                   {100.04, 20.0, 9.5}, {100.05, 20.0, 14.6}});
    // The stars lie within 0.05 degrees of the search centre and the radius is 0.5, so only the
    // limit decides which come back. The limit is inclusive: 7.99 leaves out the star of 8.00,
    // while 8.0 takes it.
    struct Case {
        double limit;
        std::vector<float> mags;
    };
    const Case cases[] = {{7.5, {7.2f}}, {7.99, {7.2f, 7.9f}}, {8.0, {7.2f, 7.9f, 8.0f}},
                          {9.0, {7.2f, 7.9f, 8.0f, 8.5f}}, {20.0, {7.2f, 7.9f, 8.0f, 8.5f, 9.5f, 14.6f}}};
    for (const Case& c : cases) {
        CCatGscReader reader;
        // One path is given without and one with a trailing slash; both spellings have to work.
        ASSERT_NE(reader.SetPaths(cat.Path().c_str(), (cat.Path() + "/").c_str()), 0);
        int result = 0;
        const auto found = Search(reader, 100.0, 20.0, 0.5, c.limit, 1, &result);
        EXPECT_EQ(result, 1);
        std::vector<float> mags;
        for (const auto& s : found) mags.push_back(s.mag);
        // The test does not depend on the order in which the reader delivers stars, so both sides
        // are compared in ascending magnitude.
        std::sort(mags.begin(), mags.end());
        ASSERT_EQ(mags.size(), c.mags.size()) << "limit " << c.limit;
        for (size_t i = 0; i < mags.size(); ++i) EXPECT_NEAR(mags[i], c.mags[i], 1e-4);
    }
}

TEST(CatGscReader, ClassMaskSkipsRecordsButKeepsReadingTheRegion)
{
    // The fourth value is the class flags. Mask 1 matches flags 1, 3 and 1, giving 6.0, 7.0 and
    // 7.5; mask 2 matches flags 2 and 3, giving two stars. The record of 6.5 is passed over with
    // mask 1, yet the fainter ones after it must still arrive.
    Catalogue cat({{50.0, -10.0, 6.0, 1}, {50.01, -10.0, 6.5, 2}, {50.02, -10.0, 7.0, 3}, {50.03, -10.0, 7.5, 1}});
    CCatGscReader reader;
    ASSERT_NE(reader.SetPaths(cat.Path().c_str(), cat.Path().c_str()), 0);
    std::vector<float> mags;
    for (const auto& s : Search(reader, 50.0, -10.0, 0.2, 7.9, 1)) mags.push_back(s.mag);
    std::sort(mags.begin(), mags.end());
    EXPECT_EQ(mags, (std::vector<float>{6.0f, 7.0f, 7.5f}));
    EXPECT_EQ(Search(reader, 50.0, -10.0, 0.2, 7.9, 2).size(), 2u);
}

// Every star within the radius is found, wherever the point lies: across right ascension 0, at and near
// both poles, on zone and region borders.
TEST(CatGscReader, FindsEveryStarWithinTheRadiusAcrossRaZeroAndThePoles)
{
    // A fixed seed gives the same sky in each run, so a missing star can be looked into again.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ura(0, 360), unit(-1, 1), umag(3, 11);
    std::vector<CCatGscWriterStar> list;
    // Sky-wide stars plus dense patches at the places that break naive searches.
    for (int i = 0; i < 20000; ++i) list.push_back({ura(rng), std::asin(unit(rng)) * 180 / M_PI, umag(rng)});
    const double spots[][2] = {{0.1, 0}, {359.9, 30}, {0.0, 89.5}, {200, -89.7}, {180, 89.99}, {0.2, -60}};
    for (const auto& p : spots)
        for (int i = 0; i < 300; ++i) {
            // Near a pole the scatter of 1.5 degrees can overshoot, as 89.99 + 1.5 would, so the
            // declination is held at 90.
            const double dec = std::clamp(p[1] + unit(rng) * 1.5, -90.0, 90.0);
            // Dividing by the cosine of the declination keeps a patch equally wide on the sky. The
            // floor of 0.05 stops the division from blowing up near a pole, where the offset is
            // then at most 1.5 / 0.05 = 30 degrees. The sum can fall below 0 or pass 360, which is
            // why it goes through degmal.
            const double ra = degmal(p[0] + unit(rng) * 1.5 / std::max(0.05, std::cos(dec * M_PI / 180)));
            list.push_back({ra, dec, umag(rng)});
        }
    list.push_back({0.0, 90.0, 5.0});
    list.push_back({123.0, -90.0, 5.0});
    Catalogue cat(list);

    struct Case {
        double ra, dec, radius;
    };
    const Case cases[] = {{0.2, 0.0, 1.0},  {359.8, 0.5, 1.0},  {0.0, 30.0, 2.0},  {359.95, 30.0, 0.7},
                          {10.0, 89.5, 1.0}, {250.0, 88.8, 2.0}, {200.0, -89.9, 0.5}, {20.0, -88.5, 2.0},
                          {0.5, -60.0, 1.5}, {359.9, -60.2, 2.7}, {45.0, 7.5, 1.0},   {180.0, 89.999, 0.3}};
    for (const Case& c : cases) {
        CCatGscReader reader;
        ASSERT_NE(reader.SetPaths(cat.Path().c_str(), cat.Path().c_str()), 0);
        int result = 0;
        // The limit of 12 is fainter than the faintest star made, 11, so no star can be missing
        // for its brightness.
        const auto found = Search(reader, c.ra, c.dec, c.radius, 12.0, 1, &result);
        ASSERT_EQ(result, 1);
        // Counted over the whole list without using regions, so a mistake in the region selection
        // cannot hide itself in the expected number.
        int expected = 0;
        for (const auto& s : cat.stars) {
            if (Dist(s.ra, s.dec, c.ra, c.dec) > c.radius) continue;
            ++expected;
            EXPECT_TRUE(Holds(found, s.ra, s.dec))
                << "star " << s.ra << " " << s.dec << " missing around " << c.ra << " " << c.dec;
        }
        // A case whose circle holds no star would pass without testing anything.
        EXPECT_GT(expected, 0) << c.ra << " " << c.dec;
        EXPECT_LT(reader.GetSelectedCount(), GSC_SMALL_REGIONS / 4) << "regions far away are skipped";
    }
}

TEST(CatGscReader, RepeatedSearchReusesSelectionOnlyForSmallerRadius)
{
    // At declination 10 the 3 degrees of right ascension make about 2.95 degrees on the sky: the
    // second star is inside a radius of 4.0 and outside 0.5.
    Catalogue cat({{10.0, 10.0, 5.0}, {13.0, 10.0, 5.0}});
    CCatGscReader reader;
    ASSERT_NE(reader.SetPaths(cat.Path().c_str(), cat.Path().c_str()), 0);
    EXPECT_EQ(Search(reader, 10.0, 10.0, 4.0, 9.0).size(), 2u);
    const int wide = reader.GetSelectedCount();
    EXPECT_EQ(Search(reader, 10.0, 10.0, 0.5, 9.0).size(), 1u);
    const int narrow = reader.GetSelectedCount();
    // The second search narrows the selection left by the first. Widening again must not start
    // from the narrowed set, or the star 2.95 degrees away would be lost.
    EXPECT_LT(narrow, wide);
    EXPECT_EQ(Search(reader, 10.0, 10.0, 4.0, 9.0).size(), 2u) << "a larger radius starts from all regions";
    EXPECT_EQ(reader.GetSelectedCount(), wide);
    reader.Clear();
    // After Clear no region is ruled out, so the count is the total again until the next search
    // narrows it.
    EXPECT_EQ(reader.GetSelectedCount(), GSC_SMALL_REGIONS);
    EXPECT_EQ(Search(reader, 10.0, 10.0, 0.5, 9.0).size(), 1u);
}

TEST(CatGscReader, MissingOrDamagedLayerIsReported)
{
    // The limit of 14.0 used in the cases reaches every file they spoil; the limit of 11.0 further
    // down stays short of layer 6.
    const std::vector<CCatGscWriterStar> list = {{80.0, 40.0, 7.0}, {80.1, 40.0, 12.5}};
    struct Case {
        const char* what;
        std::function<void(const Catalogue&)> spoil;
        int error;
        const char* file;
    };
    const Case cases[] = {
        {"missing index", [](const Catalogue& c) { std::remove(c.File("VELGSC6.IDX").c_str()); },
         CCatGscReader::errLayerMissing, "VELGSC6.IDX"},
        {"missing stars", [](const Catalogue& c) { std::remove(c.File("VELGSC3.DAT").c_str()); },
         CCatGscReader::errLayerMissing, "VELGSC3.DAT"},
        {"short index", [](const Catalogue& c) { std::filesystem::resize_file(c.File("VELGSC1.IDX"), 1000); },
         CCatGscReader::errLayerDamaged, "VELGSC1.IDX"},
        {"short stars", [](const Catalogue& c) { std::filesystem::resize_file(c.File("VELGSC6.DAT"), 10); },
         CCatGscReader::errLayerDamaged, "VELGSC6.DAT"},
    };
    for (const Case& c : cases) {
        // Written anew for each case, since spoil removes or cuts files in the folder.
        Catalogue cat(list);
        c.spoil(cat);
        CCatGscReader reader;
        ASSERT_NE(reader.SetPaths(cat.Path().c_str(), cat.Path().c_str()), 0);
        int result = -1;
        const auto found = Search(reader, 80.0, 40.0, 1.0, 14.0, 1, &result);
        EXPECT_EQ(result, 0) << c.what;
        // A search that fails over one layer hands out no stars at all, not even the bright one
        // from a layer that is intact.
        EXPECT_TRUE(found.empty()) << c.what;
        EXPECT_EQ(reader.GetLastError(), c.error) << c.what;
        // Only the file name is looked for, so the reported text may hold the folder as well.
        EXPECT_NE(reader.GetLastErrorFile().str().find(c.file), std::string::npos) << c.what;
    }
    // A limit that never needs the spoilt layer still reads.
    Catalogue cat(list);
    std::remove(cat.File("VELGSC6.DAT").c_str());
    CCatGscReader reader;
    ASSERT_NE(reader.SetPaths(cat.Path().c_str(), cat.Path().c_str()), 0);
    int result = 0;
    // Of the two stars only the one of magnitude 7.0 is within the limit, and layer 6 is not
    // opened for it.
    EXPECT_EQ(Search(reader, 80.0, 40.0, 1.0, 11.0, 1, &result).size(), 1u);
    EXPECT_EQ(result, 1);
}

TEST(CatGscWriter, StarListIsReadAndBadLinesNamed)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/stars.txt";
    // The comment line and the empty line yield no star, and the class column is optional. The
    // temporary stream is destroyed at the end of the statement, which closes the file before
    // ReadList opens it.
    std::ofstream(path) << "# ra dec mag\n10.5 -20.25 7.5\n\n11 -20 9.1 2\n";
    CCatGscWriter writer;
    std::vector<CCatGscWriterStar> stars;
    ASSERT_NE(writer.ReadList(path.c_str(), &stars), 0);
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_EQ(stars[1].classFlags, 2);
    std::ofstream(path) << "10 20 5\n10 95 5\n";
    stars.clear();
    EXPECT_EQ(writer.ReadList(path.c_str(), &stars), 0);
    // Declination 95 is out of range and stands on the second line, so the message has to carry
    // that line number between colons.
    EXPECT_NE(writer.GetErrorText().str().find(":2:"), std::string::npos) << writer.GetErrorText().str();
}

// Runs program with args; its exit code and what it said on stderr.
std::pair<int, std::string> RunProgram(const QString& program, const QStringList& args)
{
    QProcess run;
    run.start(program, args);
    // After two minutes the caller gets -1, which can never pass for the 0 of a successful run.
    // Leaving the function then destroys the QProcess, which kills a program still running.
    if (!run.waitForFinished(120000)) return {-1, "timed out"};
    return {run.exitCode(), run.readAllStandardError().toStdString()};
}

// The catalogue a user with a real camera makes from the GSC 1.x text files, as the README says: the star list
// from tools/cxs-build, the layers from gscwrite. The image matching reads the stars back (its class mask
// keeps the stars; an object measured on two plates is there once, from its better entry).
TEST(CatGscWrite, RealSkyCatalogueFromGscTextFiles)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "no python3 for tools/cxs-build";
    QTemporaryDir dir;
    // The folder name contains a space on purpose. QProcess receives the arguments as a list, so
    // the path arrives as one argument without quoting.
    const QString list = dir.filePath("stars.txt"), folder = dir.filePath("gsc catalogue");
    const QString root = QStringLiteral(OBSCTL_SOURCE_ROOT);
    auto [code, said] = RunProgram(python, {root + "/tools/cxs-build", "gsc",
                                            root + "/src/controls/chartengine/tests/data/gsc-sample.dat", list});
    ASSERT_EQ(code, 0) << said;
    std::tie(code, said) = RunProgram(QStringLiteral(GSCWRITE_PROGRAM), {list, folder});
    ASSERT_EQ(code, 0) << said;
    CCatGscReader reader;
    ASSERT_TRUE(reader.SetPaths(folder.toUtf8().constData(), folder.toUtf8().constData()));
    const auto pleiades = Search(reader, 56.7, 24.1, 0.5, 14.0);
    EXPECT_EQ(pleiades.size(), 2u) << "the stars of the region, not its galaxy or non-star";
    EXPECT_TRUE(Holds(pleiades, 56.7, 24.1));
    EXPECT_TRUE(Holds(pleiades, 56.6001, 24.0001)) << "the twice-measured star from its better entry";
    // The two entries of this star differ by 1e-4 degrees in each coordinate, more than Holds
    // allows, so finding the one and not the other tells which was kept.
    EXPECT_FALSE(Holds(pleiades, 56.6, 24.0));
    EXPECT_EQ(Search(reader, 56.7, 24.1, 0.5, 14.0, 2).size(), 1u) << "the galaxy under its own class";
    CCatGscReader south;
    ASSERT_TRUE(south.SetPaths(folder.toUtf8().constData(), folder.toUtf8().constData()));
    EXPECT_TRUE(Holds(Search(south, 200.0, -40.0, 0.2, 14.0), 200.0, -40.0));
}

// The catalogue of the simulated sky that gscwrite makes for the image matching holds, wherever the mount
// points, every star the simulated cameras draw there down to its limit: across zero right ascension, at the
// poles, in the north and the south.
TEST(CatGscWrite, SimulatedSkyCatalogueHoldsTheCamerasStarsEverywhere)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("sky");
    const auto [code, said] = RunProgram(QStringLiteral(GSCWRITE_PROGRAM), {"--simulated-sky", "--limit", "9.5", folder});
    ASSERT_EQ(code, 0) << said;
    const struct {
        double ra, dec;
    } places[] = {{83.82, -5.39}, {0.1, 30.0}, {359.9, -60.0}, {150.0, 89.5}, {10.0, -89.6}, {200.0, 5.0}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.ra) + " " + std::to_string(p.dec));
        CCatGscReader reader;
        ASSERT_TRUE(reader.SetPaths(folder.toUtf8().constData(), folder.toUtf8().constData()));
        const auto found = Search(reader, p.ra, p.dec, 1.0, 9.5);
        // Asked with the same centre, radius and limit as the catalogue search, so every star
        // drawn should be in found.
        const std::vector<SimSkyStar> drawn = SimSkyStars(p.ra, p.dec, 1.0, 9.5);
        ASSERT_FALSE(drawn.empty());
        int missing = 0;
        // Counted and checked once per place, so a fault shows as one number instead of a message
        // for each star.
        for (const SimSkyStar& s : drawn) missing += !Holds(found, s.ra, s.dec);
        EXPECT_EQ(missing, 0) << "of " << drawn.size() << " stars";
    }
    // Made again, the same catalogue.
    const QString again = dir.filePath("again");
    ASSERT_EQ(RunProgram(QStringLiteral(GSCWRITE_PROGRAM), {"--simulated-sky", "--limit", "9.5", again}).first, 0);
    for (int layer = 1; layer <= 8; ++layer) {
        const QString name = QString("/VELGSC%1.DAT").arg(layer);
        QFile a(folder + name), b(again + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << layer;
        // Compared inside EXPECT_TRUE so that a difference does not print the contents of both
        // files.
        EXPECT_TRUE(a.readAll() == b.readAll()) << "layer " << layer;
    }
    EXPECT_NE(RunProgram(QStringLiteral(GSCWRITE_PROGRAM), {"--simulated-sky", "--limit", "20", folder}).first, 0)
        << "a limit past the simulated sky's faintest stars is refused";
}

}  // namespace
