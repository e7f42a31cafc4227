// Extension star catalogues: the header and zone index checks on damaged files, and a small Tycho-2
// catalogue chosen through Star.Catalog, answering, drawn and picked.
#include "ChartCxs.h"
#include "ChartEngine.h"
#include "ChartFixtureFile.h"
#include "ChartSnapshot.h"
#include "FxConv.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace chart;

namespace {

struct FixtureStar {
    double ra, dec;  // degrees
    int v, bt, vt;   // thousandths, kCxsNoMagnitude = none
    std::uint8_t classes;
    std::uint32_t id;
};

void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}
void Put16(std::string& out, int v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

// A catalogue file in zone order, brightest first within each zone.
std::string CxsBytes(CxsKind kind, std::vector<FixtureStar> stars, int faintest)
{
    std::stable_sort(stars.begin(), stars.end(), [](const FixtureStar& a, const FixtureStar& b) {
        const int za = CxsZoneOf(a.ra, a.dec), zb = CxsZoneOf(b.ra, b.dec);
        return za != zb ? za < zb : a.v < b.v;
    });
    std::string out = "CXS1";
    Put32(out, std::uint32_t(kind));
    Put32(out, std::uint32_t(stars.size()));
    Put32(out, std::uint32_t(faintest));
    Put32(out, kCxsZones);
    std::vector<std::uint32_t> count(kCxsZones, 0);
    for (const FixtureStar& s : stars) ++count[size_t(CxsZoneOf(s.ra, s.dec))];
    std::uint32_t first = 0;
    for (int z = 0; z < kCxsZones; ++z) {
        Put32(out, first);
        Put32(out, count[size_t(z)]);
        first += count[size_t(z)];
    }
    for (const FixtureStar& s : stars) {
        unsigned char pos[12];
        const tagAD ad{s.ra, s.dec};
        AdToFx(&ad, pos);
        out.append(reinterpret_cast<const char*>(pos), 12);
        Put16(out, s.v);
        Put16(out, s.bt);
        Put16(out, s.vt);
        out += char(s.classes);
        out += char(0);
        Put32(out, s.id);
    }
    return out;
}

std::uint32_t Tyc(unsigned a, unsigned b, unsigned c) { return (a << 18) | (b << 3) | c; }

// Around the Pleiades (RA 56.75, Dec 24.12) and one far away.
const std::vector<FixtureStar> kStars = {
    {56.70, 24.10, 11200, 11900, 11260, 0, Tyc(1800, 1234, 1)},
    {56.90, 24.20, 10900, 11300, 10950, 0, Tyc(1800, 77, 2)},
    {56.50, 23.90, 12100, kCxsNoMagnitude, 12100, 0, Tyc(1799, 5, 1)},
    {61.00, 24.60, 11700, 12200, 11750, 0, Tyc(1800, 900, 1)},  // the next column of zones
    {200.0, -40.0, 11000, 11500, 11050, 0, Tyc(7777, 12, 1)},
};


}  // namespace

TEST(ChartCxs, DamagedHeadersAndZoneIndexesAreRefused)
{
    const std::string good = CxsBytes(CxsKind::Tycho2, kStars, 12100);
    std::string why;
    auto h = ValidateCxs(reinterpret_cast<const unsigned char*>(good.data()), good.size(), why);
    ASSERT_TRUE(h) << why;
    EXPECT_EQ(h->records, 5u);
    EXPECT_EQ(h->kind, CxsKind::Tycho2);
    EXPECT_DOUBLE_EQ(h->faintest, 12.1);

    auto patched = [&good](size_t at, std::uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    const size_t zone0 = kCxsHeaderBytes;
    const int pleiades = CxsZoneOf(56.7, 24.1);
    const size_t zoneP = kCxsHeaderBytes + size_t(pleiades) * kCxsZoneBytes;
    struct Case {
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"", "CXS1"},
        {"CXS2" + good.substr(4), "CXS1"},
        {patched(4, 4), "kind"},
        {patched(8, 6), "size"},
        {patched(8, 0xffffffffu), "size"},
        {patched(12, 99000), "faintest"},
        {patched(16, 1151), "zone count"},
        {good.substr(0, good.size() - 1), "size"},
        {good + std::string(24, '\0'), "size"},
        {patched(zone0, 1), "gap"},
        {patched(zoneP + 4, 2), "gap"},          // the zone after it no longer starts where this one ends
        {patched(zoneP + 4, 0xfffffff0u), "past"},
        {good.substr(0, kCxsHeaderBytes + 100), "size"},
    };
    for (const Case& c : cases) {
        why.clear();
        EXPECT_FALSE(ValidateCxs(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.reason << ": " << why;
    }
}

TEST(ChartCxs, IdentifiersAndZones)
{
    EXPECT_EQ(CxsIdText(CxsKind::Tycho2, Tyc(9537, 12121, 4)), "TYC 9537-12121-4");
    EXPECT_EQ(CxsIdText(CxsKind::Tycho, Tyc(1, 8, 1)), "TYC 1-8-1");
    EXPECT_EQ(CxsIdText(CxsKind::GscAct, (1234u << 18) | 567u), "GSC 1234-00567");
    EXPECT_EQ(CxsZoneOf(0.0, -90.0), 0);
    EXPECT_EQ(CxsZoneOf(359.99, 90.0), kCxsZones - 1);
    EXPECT_EQ(CxsZoneOf(-7.5, 0.0), CxsZoneOf(352.5, 0.0));
    EXPECT_EQ(CxsZoneOf(7.5, -82.4), kCxsColumns + 1);
}

TEST(ChartCxs, ChosenCatalogueAnswersDrawsAndPicks)
{
    QTemporaryDir dir;
    const std::string path = WriteFixtureFile(dir, "Tycho-2.cxs", CxsBytes(CxsKind::Tycho2, kStars, 12100));
    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum.Default"), "10.5");
    engine.Doit("Star.Catalog.Tycho2.File = \"" + path + "\"; Star.Catalog = TYCHO-2");
    EXPECT_EQ(engine.Doit("? Star.Catalog; ? Star.Catalog.Tycho2.File"), "TYCHO2;" + path);
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum.Default"), "12.1");

    // Records in zone order (the southern star first), brightest first: the Pleiades zone holds 10.9, 11.2
    // and 12.1.
    EXPECT_EQ(engine.Doit("? Star.Xno1.Id; ? Star.Xno2.Id"), "TYC 7777-12-1;TYC 1800-77-2");
    EXPECT_EQ(engine.Doit("? Star.Xno2.Magnitude; ? Star.Xno2.Magnitude.BT; ? Star.Xno2.Magnitude.VT"), "10.9;11.3;10.95");
    EXPECT_EQ(engine.Doit("? Star.Xno4.Magnitude.BT; ? Star.Xno4.Magnitude.BV; ? Star.Xno3.Magnitude.BV"), "*;*;0.544");
    EXPECT_EQ(engine.Doit("? Star.Xno3.TychoNumber; ? Star.Xno3.HipparcosNumber; ? Star.Xno3.Name"), "1800-1234-1;;");
    EXPECT_NEAR(std::stod(engine.Doit("? Star.Xno3.Position.RA")), 56.70 / 15.0, 1e-6);
    EXPECT_NEAR(std::stod(engine.Doit("? Star.Xno3.Position.Dec")), 24.10, 1e-6);
    EXPECT_EQ(engine.Doit("? Star.Xno3.Position.Constellation; ? Star.Xno3.Constellation.Abbreviation"), "Tau;Tau");
    EXPECT_EQ(engine.Doit("? Star.Xno3"), "Star.Xno3");
    EXPECT_EQ(engine.Doit("? Star.Xno6.Id; ? Star.Xno0.Id"), ";");

    // Drawn in a narrow field down to the limit, and picked by their references.
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(3.7833, 24.1); View.Angle = 2;"
                "Star.AutoMagnitudeLimit = FALSE; Star.FixedMagnitudeLimit.Minimum = 11.5");
    RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 640, 480); });
    std::vector<std::string> refs;
    for (const RenderMark& m : snap.marks)
        if (m.reference.rfind("Star.Xno", 0) == 0) refs.push_back(m.reference);
    std::sort(refs.begin(), refs.end());
    EXPECT_EQ(refs, (std::vector<std::string>{"Star.Xno2", "Star.Xno3"}));  // 12.1 and the far zones are not drawn
    const RenderMark* xno3 = nullptr;
    for (const RenderMark& m : snap.marks)
        if (m.reference == "Star.Xno3") xno3 = &m;
    ASSERT_TRUE(xno3);
    const RenderMark* picked = PickMark(snap, xno3->at.x + 1, xno3->at.y);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->reference, "Star.Xno3");

    // Back to the standard data: no extension stars, and their references no longer resolve.
    engine.Doit("Star.Catalog = Hipparcos");
    snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 640, 480); });
    for (const RenderMark& m : snap.marks) EXPECT_NE(m.reference.rfind("Star.Xno", 0), 0u);
    EXPECT_EQ(engine.Doit("? Star.Xno1.Id"), "");
    // The switch catalogue takes over at 10 degrees and narrower.
    engine.Doit("Star.Catalog.Switch = TRUE; Star.Catalog.Switch.Catalog = TYCHO2");
    EXPECT_EQ(engine.Doit("? Star.Xno2.Id"), "TYC 1800-77-2");
    engine.Doit("View.Angle = 30");
    EXPECT_EQ(engine.Doit("? Star.Xno1.Id"), "");
}

TEST(ChartCxs, UnusableFilesLeaveTheCatalogueUnavailable)
{
    QTemporaryDir dir;
    std::string damaged = CxsBytes(CxsKind::Tycho2, kStars, 12100);
    damaged.resize(damaged.size() - 10);
    const std::string cases[] = {
        WriteFixtureFile(dir, "damaged.cxs", damaged),
        WriteFixtureFile(dir, "gsc.cxs", CxsBytes(CxsKind::GscAct, kStars, 12100)),  // another kind of catalogue
        dir.filePath("missing.cxs").toStdString(),
        dir.path().toStdString(),
    };
    for (const std::string& path : cases) {
        ChartEngine engine;
        engine.Doit("Star.Catalog.Tycho2.File = \"" + path + "\"; Star.Catalog = TYCHO2");
        EXPECT_EQ(engine.Doit("? Star.Catalog.Tycho2.File"), path);  // kept, as the program sent it
        EXPECT_EQ(engine.Doit("? Star.Xno1.Id; ? Star.AutoMagnitudeLimit.Minimum.Default"), ";10.5") << path;
        EXPECT_FALSE(engine.Doit("? Engine.LastError").empty()) << path;
    }
    // A GSC-ACT file filters its entries by class.
    const std::string gsc = WriteFixtureFile(dir, "GSC-ACT.cxs",
                                      CxsBytes(CxsKind::GscAct,
                                               {{56.70, 24.10, 11000, kCxsNoMagnitude, kCxsNoMagnitude, 1, (1800u << 18) | 12u},
                                                {56.80, 24.15, 11100, kCxsNoMagnitude, kCxsNoMagnitude, 2, (1800u << 18) | 13u}},
                                               11100));
    ChartEngine engine;
    engine.Doit("Star.Catalog.Gsc.File = \"" + gsc + "\"; Star.Catalog = GSC-ACT; Star.Catalog.Gsc.Galaxy.Visible = FALSE;"
                "View.Mode = Mode(EQT); View.Center = EQT(3.7833, 24.1); View.Angle = 2;"
                "Star.AutoMagnitudeLimit = FALSE; Star.FixedMagnitudeLimit.Minimum = 12");
    EXPECT_EQ(engine.Doit("? Star.Xno1.Id; ? Star.Xno1.Type; ? Star.Xno2.Type"), "GSC 1800-00012;Star;Galaxy");
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 640, 480); });
    int drawn = 0;
    for (const RenderMark& m : snap.marks) drawn += m.reference == "Star.Xno1" ? 1 : m.reference == "Star.Xno2" ? 100 : 0;
    EXPECT_EQ(drawn, 1);
}

namespace {

// Runs tools/cxs-build; its exit code and what it said on stderr.
std::pair<int, std::string> RunBuilder(const QString& python, const QStringList& args)
{
    QProcess build;
    build.start(python, QStringList{QString(CHART_SOURCE_ROOT) + "/tools/cxs-build"} + args);
    if (!build.waitForFinished(60000)) return {-1, "timed out"};
    return {build.exitCode(), build.readAllStandardError().toStdString()};
}

QString Sample(const char* name) { return QString(CHART_SOURCE_ROOT) + "/src/controls/chartengine/tests/data/" + name; }

// Builds a sample catalogue with the tool and makes it the engine's chosen one (`slot`: Tycho2 or Gsc).
void BuildAndChoose(ChartEngine& engine, const QString& python, const QTemporaryDir& dir, const char* kind,
                    const char* sample, const std::string& slot, const std::string& catalog)
{
    const QString out = dir.filePath(QString(kind) + ".cxs");
    const auto [code, said] = RunBuilder(python, {kind, Sample(sample), out});
    ASSERT_EQ(code, 0) << said;
    engine.Doit("Star.Catalog." + slot + ".File = \"" + out.toStdString() + "\"; Star.Catalog = " + catalog);
}

}  // namespace

TEST(ChartCxs, BuilderToolMakesACatalogueTheEngineReads)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "no python3 for tools/cxs-build";
    QTemporaryDir dir;
    ChartEngine engine;
    ASSERT_NO_FATAL_FAILURE(BuildAndChoose(engine, python, dir, "tycho2", "tycho2-sample.dat", "Tycho2", "TYCHO2"));
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum.Default"), "12.1");
    // The southern star's zone first, then the Pleiades' brightest first; V from BT and VT, or VT alone.
    EXPECT_EQ(engine.Doit("? Star.Xno1.Id; ? Star.Xno2.Id; ? Star.Xno3.Id; ? Star.Xno4.Id"),
              "TYC 7777-12-1;TYC 1800-77-2;TYC 1800-1234-1;TYC 1799-5-1");
    EXPECT_EQ(engine.Doit("? Star.Xno2.Magnitude; ? Star.Xno4.Magnitude; ? Star.Xno4.Magnitude.BT"), "10.918;12.1;*");
    // The mean place, or the observed one for a star without it.
    EXPECT_NEAR(std::stod(engine.Doit("? Star.Xno3.Position.Dec")), 24.1, 1e-6);
    EXPECT_NEAR(std::stod(engine.Doit("? Star.Xno4.Position.RA")), 56.5 / 15.0, 1e-6);
}

TEST(ChartCxs, BuilderToolReadsGscRecordsByTheirBytes)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "no python3 for tools/cxs-build";
    QTemporaryDir dir;
    // Region 1800's records as the catalogue's decoder writes them, with its heading and a line of the
    // query program; GSC 1800-14 was measured on two plates.
    ChartEngine engine;
    ASSERT_NO_FATAL_FAILURE(BuildAndChoose(engine, python, dir, "gsc", "gsc-sample.dat", "Gsc", "GSC-ACT"));
    EXPECT_EQ(engine.Doit("? Star.AutoMagnitudeLimit.Minimum.Default"), "13.3");
    // The southern star's zone first; within the Pleiades' zone brightest first; the twice-measured
    // object once, from its entry with the smaller position error.
    EXPECT_EQ(engine.Doit("? Star.Xno1.Id; ? Star.Xno2.Id; ? Star.Xno3.Id; ? Star.Xno4.Id; ? Star.Xno5.Id; ? Star.Xno6.Id"),
              "GSC 7737-00012;GSC 1800-00012;GSC 1800-00013;GSC 1800-00014;GSC 1800-00015;");
    EXPECT_EQ(engine.Doit("? Star.Xno2.Type; ? Star.Xno3.Type; ? Star.Xno5.Type"), "Star;Galaxy;Nonstar");
    EXPECT_EQ(engine.Doit("? Star.Xno4.Magnitude"), "12.1");
    EXPECT_NEAR(std::stod(engine.Doit("? Star.Xno4.Position.Dec")), 24.0001, 1e-6);
    EXPECT_NEAR(std::stod(engine.Doit("? Star.Xno1.Position.RA")), 200.0 / 15.0, 1e-6);

    // A record out of its columns, a class the catalogue does not have, a Tycho-2 supplement line: the
    // run stops naming the file and line, and leaves no file behind.
    const std::string good = "0180000012 056.70000 +24.10000   0.2 11.00 0.40  1 0 03D1 F\n";
    const struct {
        const char *kind, *text;
    } bad[] = {
        {"gsc", "0180000012 056.70000  +24.10000   0.2 11.00 0.40  1 0 03D1 F\n"},
        {"gsc", "0180000012 056.70000 +24.10000   0.2 11.00 0.40  1 7 03D1 F\n"},
        {"gsc", "0180000012 056.70000 +94.10000   0.2 11.00 0.40  1 0 03D1 F\n"},
        {"tycho2", "0001 00008 1|H|  1.00000000|  2.00000000|    1.0|    1.0|  1.0|  1.0|  1.0|  1.0|B| 9.000|0.010|"
                   "10.000|0.010|999| |   1234 \n"},
    };
    for (const auto& b : bad) {
        const std::string input = WriteFixtureFile(dir, "input.dat", b.kind == std::string("gsc") ? good + b.text : b.text);
        const QString broken = dir.filePath("broken.cxs");
        const auto [failed, why] = RunBuilder(python, {b.kind, QString::fromStdString(input), broken});
        EXPECT_NE(failed, 0) << b.text;
        EXPECT_NE(why.find(b.kind == std::string("gsc") ? "input.dat:2:" : "input.dat:1:"), std::string::npos) << why;
        EXPECT_FALSE(QFile::exists(broken));
        EXPECT_FALSE(QFile::exists(broken + ".tmp"));
    }
}
