// Element files: the record reader (short records, "+" sets, hostile bytes) and the comet list as the
// program drives it (file =, DataAdd, DataRemove renumbering), with a published comet position.
#include "ChartDefaultElements.h"
#include "ChartElements.h"
#include "ChartEngine.h"
#include "FwPaths.h"
#include "ScratchFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace chart;

namespace {

struct RecordFields {
    char kind;
    const char* english;
    const char* id;
    const char* japanese;
    const char* year;
    const char* month;
    const char* day;
    const char* e;
    const char* q;
    const char* peri;
    const char* node;
    const char* incl;
};

void Put(std::string& rec, size_t col, const std::string& text) { rec.replace(col, text.size(), text); }

std::string Record(const RecordFields& f, size_t columns = 415)
{
    std::string rec(415, ' ');
    rec[0] = f.kind;
    Put(rec, 20, f.english);
    Put(rec, 188, f.id);
    Put(rec, 252, f.japanese);
    Put(rec, 51, f.year);
    Put(rec, 55, f.month);
    Put(rec, 57, f.day);
    Put(rec, 67, f.e);
    Put(rec, 78, f.q);
    Put(rec, 90, f.peri);
    Put(rec, 101, f.node);
    Put(rec, 112, f.incl);
    Put(rec, 123, "2000.0");
    Put(rec, 130, "  9.8");
    Put(rec, 137, "10.0");
    rec.resize(columns);
    return rec + "\r\n";
}

const RecordFields kEncke{'C', "Encke", "2P", "エンケ彗星", "1990", "10", "28.54502", "0.8502196", " 0.3308859",
                          "186.23352", "334.75006", " 11.94524"};
const RecordFields kOther{'C', "Other", "9P", "", "2005", "07", "05.3", "0.5", " 1.5", "178.8", " 68.9", " 10.5"};
const RecordFields kThird{'C', "Third", "12P", "", "2024", "04", "21.1", "0.95", " 0.78", "199.0", "255.9", " 74.2"};
const RecordFields kPlus{'+', "Other", "9P", "", "2011", "01", "12.0", "0.51", " 1.5", "178.8", " 68.9", " 10.5"};

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = std::string(AfxGetUserDataDir().GetString()) + "/" + name;
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
}

}  // namespace

TEST(ChartElements, ReadsFullShortAndContinuationRecords)
{
    std::string why;
    const std::string bytes = Record(kEncke) + Record(kOther, 187) + Record(kPlus, 254) + Record(kThird, 203);
    auto file = ParseElementRecords(bytes, why);
    ASSERT_TRUE(file) << why;
    ASSERT_EQ(file->records.size(), 4u);
    ASSERT_EQ(file->objects.size(), 3u);
    EXPECT_EQ(file->objects[1].firstRecord, 1);
    EXPECT_EQ(file->objects[1].recordCount, 2);
    EXPECT_EQ(file->records[0].japanese, "エンケ彗星");
    EXPECT_EQ(file->records[0].id, "2P");
    EXPECT_NEAR(file->records[0].q, 0.3308859, 1e-9);
    // A short record keeps its fields before the cut and reads blanks after it (id at 188 is cut).
    EXPECT_EQ(file->records[1].id, "");
    EXPECT_TRUE(file->records[1].usable);
    // The element set whose validity or epoch is nearest is chosen; without dates, the nearest T.
    const double jd2011 = 2455573.5;
    EXPECT_NEAR(ChooseElementSet(*file, file->objects[1], jd2011).e, 0.51, 1e-12);

    for (const std::string& bad : {std::string("C"), Record(kEncke).substr(0, 300), std::string(500, '\0')}) {
        EXPECT_FALSE(ParseElementRecords(bad, why)) << bad.size();
        EXPECT_NE(why.find("element record 1 "), std::string::npos) << why;
    }
    // Hostile numbers are left unset, not trusted.
    RecordFields nan = kEncke;
    nan.e = "nan";
    auto odd = ParseElementRecords(Record(nan), why);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->records[0].usable);
}

TEST(ChartElements, LfLineEndsAndCutRecordsKeepTheGoodRecords)
{
    auto lf = [](std::string record) { return record.erase(record.size() - 2, 1); };
    const std::string full = Record(kEncke) + Record(kOther, 187) + Record(kPlus) + Record(kThird, 254);
    struct Case {
        const char* what;
        std::string bytes;
        size_t records;
        const char* dropped;  // what the reason names, "" = nothing dropped
    };
    const Case cases[] = {
        {"LF", lf(Record(kEncke)) + lf(Record(kOther, 187)) + lf(Record(kPlus)) + lf(Record(kThird, 254)), 4, ""},
        {"LF and CR LF mixed", Record(kEncke) + lf(Record(kOther, 203)) + Record(kPlus) + lf(Record(kThird)), 4, ""},
        {"no line end after the last full record", full + Record(kEncke).substr(0, 415), 5, ""},
        {"blank lines at the end", full + "\r\n\n \x1a", 4, ""},
        {"cut inside the last record", full + Record(kEncke).substr(0, 300), 4, "element record 5 "},
        {"cut in LF file", lf(Record(kEncke)) + lf(Record(kOther)).substr(0, 100), 1, "element record 2 "},
        {"damage in the middle", Record(kEncke) + Record(kOther).substr(0, 200) + Record(kThird), 1, "element record 2 "},
    };
    for (const Case& c : cases) {
        std::string why;
        auto file = ParseElementRecords(c.bytes, why);
        ASSERT_TRUE(file) << c.what << ": " << why;
        EXPECT_EQ(file->records.size(), c.records) << c.what;
        if (*c.dropped) EXPECT_NE(file->dropped.find(c.dropped), std::string::npos) << c.what << ": " << file->dropped;
        else EXPECT_EQ(file->dropped, "") << c.what;
        if (c.records >= 2) {
            EXPECT_EQ(file->records[0].id, "2P") << c.what;
            EXPECT_NEAR(file->records[1].q, 1.5, 1e-12) << c.what;
        }
    }
}

TEST(ChartElements, AnElementFileReadInPartIsToldOnceAndLeftAlone)
{
    static std::vector<std::string> logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && std::string(context.category) == "chart.data") logged.push_back(text.toStdString());
    });
    ChartEngine engine;
    engine.TakeDataNotices();
    logged.clear();

    // Saved by a Linux editor: every record is there, nothing to tell.
    std::string lfBytes = Record(kEncke) + Record(kOther) + Record(kThird);
    for (size_t at; (at = lfBytes.find("\r\n")) != std::string::npos;) lfBytes.erase(at, 1);
    const std::string lfPath = WriteFile("lf.eld", lfBytes);
    engine.Doit("solar.comet.file = " + lfPath);
    EXPECT_EQ(engine.Doit("? solar.comet.count;? Solar.Comet.no3.id"), "3;12P");
    EXPECT_TRUE(engine.TakeDataNotices().empty());

    // Cut inside its last record: the good ones stay, the reason is kept, logged and told once.
    const std::string cutBytes = Record(kEncke) + Record(kOther) + Record(kThird).substr(0, 250);
    const std::string cutPath = WriteFile("cut.eld", cutBytes);
    engine.Doit("solar.comet.file = " + cutPath);
    EXPECT_EQ(engine.Doit("? solar.comet.count;? solar.comet.file"), "2;" + cutPath);
    const std::string error = engine.Doit("? Engine.LastError");
    EXPECT_EQ(error.rfind(cutPath + ": element record 3 ", 0), 0u) << error;
    engine.Doit("solar.comet.no1.DataUpdate = TRUE");  // the program re-reads the file after an edit
    EXPECT_EQ(engine.Doit("? solar.comet.count"), "2");
    EXPECT_EQ(engine.TakeDataNotices(), std::vector<std::string>{error});
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.empty() ? std::string() : logged[0], "");

    // A file with no good record is refused with its name; the list keeps what it had.
    const std::string badPath = WriteFile("bad.eld", std::string(300, 'x'));
    engine.Doit("solar.comet.file = " + badPath);
    EXPECT_EQ(engine.Doit("? solar.comet.count;? solar.comet.file"), "2;" + cutPath);
    const auto notices = engine.TakeDataNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(badPath + ": element record 1 ", 0), 0u) << notices[0];
    EXPECT_EQ(engine.Doit("? Engine.LastError"), notices[0]);
    qInstallMessageHandler(previous);

    // The files themselves are never written.
    for (const auto& [path, bytes] : {std::pair{lfPath, lfBytes}, std::pair{cutPath, cutBytes}}) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), bytes);
    }
}

TEST(ChartElements, CometListFollowsTheFileAndAnswersPositions)
{
    ChartEngine engine;
    const std::string path = WriteFile("comet.eld", Record(kEncke) + Record(kOther) + Record(kPlus) + Record(kThird));
    engine.Doit("solar.comet.file = " + path);
    EXPECT_EQ(engine.Doit("? solar.comet.count;? Solar.COMET.DataPtr;? solar.comet.file"), "3;4,0x1,3,0x1;" + path);
    EXPECT_EQ(engine.Doit("? Solar.Comet.no1.id;? Solar.Comet.no1.name;? Solar.Comet.no1.englishname;? Solar.Comet.no2.name"),
              "2P;エンケ彗星;Encke;Other");

    // Comet Encke, 1990-10-06: J2000 place 10h34m14s +19 09' 30" (a published worked example).
    engine.Doit("Time = UT(1990,10,6,0,0,0)");
    const double ra = std::stod(engine.Doit("? Solar.Comet.no1.Position.RA"));
    const double dec = std::stod(engine.Doit("? Solar.Comet.no1.Position.Dec"));
    EXPECT_NEAR(ra * 15.0, 158.558965, 1.0 / 60.0);
    EXPECT_NEAR(dec, 19.158496, 1.0 / 60.0);
    EXPECT_EQ(engine.Doit("? Solar.Comet.no1.Eccentricity;? Solar.Comet.no1.PerihelionDistance"), "0.85022;0.330886");  // replies carry 6 decimals
    EXPECT_NEAR(std::stod(engine.Doit("? Solar.Comet.no1.RevolutionPeriod")), 3.28, 0.01);
    EXPECT_EQ(engine.Doit("? Solar.Comet.no3.RevolutionPeriod"), "61.615063");  // (q / (1 - e))^1.5 years
    EXPECT_FALSE(engine.Doit("? Solar.Comet.no1.Magnitude").empty());

    // The typed element table agrees with the per-object queries.
    auto table = engine.GetTables()->ElementTable(true);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->recordCount, 4);
    EXPECT_EQ(table->firstRecord, (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(table->ids[size_t(table->firstRecord[2])], engine.Doit("? Solar.Comet.no3.id"));
    // The minor planets still come from their default file.
    auto minor = engine.GetTables()->ElementTable(false);
    ASSERT_TRUE(minor);
    EXPECT_EQ(int(minor->firstRecord.size()), std::stoi(engine.Doit("? solar.minorplanet.count")));

    // The program shows objects, removes object 2 from the file, then says so: flags move down with them.
    engine.Doit("Solar.Comet.no2.visible = TRUE; Solar.Comet.no3.visible = TRUE; Solar.Comet.no3.dusttail.visible = FALSE");
    EXPECT_EQ(engine.Doit("? solar.comet.countOfVisible;? Solar.Comet.vno1.no;? Solar.Comet.vno2.no"), "2;2;3");
    WriteFile("comet.eld", Record(kEncke) + Record(kThird));
    engine.Doit("solar.comet.no2.DataRemove = TRUE");
    EXPECT_EQ(engine.Doit("? solar.comet.count;? Solar.Comet.no2.id;? Solar.Comet.no2.visible;? Solar.Comet.no2.dusttail.visible;"
                          "? Solar.Comet.no1.visible;? Solar.Comet.no3.visible"),
              "2;12P;TRUE;FALSE;FALSE;");
    // One appended: the new object gets the default flags, the others keep theirs.
    WriteFile("comet.eld", Record(kEncke) + Record(kThird) + Record(kOther));
    engine.Doit("solar.comet.DataAdd = TRUE");
    EXPECT_EQ(engine.Doit("? solar.comet.count;? Solar.Comet.no2.visible;? Solar.Comet.no3.visible"), "3;TRUE;FALSE");

    // Saved state: the file comes before the flags of its objects.
    const std::string state = engine.WithLock([](ChartExecutor& e) { return e.StateScript(); });
    EXPECT_LT(state.find("Solar.Comet.File"), state.find("Solar.Comet.no2.Visible = TRUE"));

    // A missing file or a bad one leaves the list as it was.
    engine.Doit("solar.comet.file = /nonexistent/x.eld");
    WriteFile("bad.eld", "C garbage\r\n");
    engine.Doit("solar.comet.file = \"" + std::string(AfxGetUserDataDir().GetString()) + "/bad.eld\"");
    EXPECT_EQ(engine.Doit("? solar.comet.count;? solar.comet.file"), "3;" + path);
}

namespace {

// Points the shipped chart data at a scratch folder (holding `comets`, when given, as its comet file) and
// removes the user's copies, as on a first start; the old data folder comes back at the end.
class FirstStart {
public:
    explicit FirstStart(const std::string& comets = {})
    {
        if (const char* old = std::getenv("SKYDECK_SHARE_DIR")) m_old = old;
        const std::filesystem::path share = MakeScratchFolder("share");
        std::filesystem::create_directories(share / "chart");
        if (!comets.empty()) {
            QFile f(QString::fromStdString((share / "chart" / "comets.eld").string()));
            f.open(QIODevice::WriteOnly);
            f.write(comets.data(), qint64(comets.size()));
        }
        setenv("SKYDECK_SHARE_DIR", share.c_str(), 1);
        for (const char* name : {"comets.eld", "minorplanets.eld"}) std::filesystem::remove(UserFile(name));
    }
    ~FirstStart()
    {
        if (m_old) setenv("SKYDECK_SHARE_DIR", m_old->c_str(), 1);
        else unsetenv("SKYDECK_SHARE_DIR");
    }
    static std::string UserFile(const char* name) { return std::string(AfxGetUserDataDir().GetString()) + "/" + name; }
    static std::string Bytes(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }

private:
    std::optional<std::string> m_old;
};

}  // namespace

TEST(ChartElements, WithoutChartDataTheBuiltInFilesAreCopiedAndResolve)
{
    FirstStart start;
    ChartEngine engine;
    const std::string comets = FirstStart::UserFile("comets.eld"), minor = FirstStart::UserFile("minorplanets.eld");
    EXPECT_EQ(engine.Doit("? solar.comet.file;? solar.minorplanet.file"), comets + ";" + minor);
    EXPECT_EQ(FirstStart::Bytes(comets), BuiltInElementBytes(true));
    EXPECT_EQ(FirstStart::Bytes(minor), BuiltInElementBytes(false));
    EXPECT_GE(std::stoi(engine.Doit("? solar.comet.count")), 15);
    EXPECT_GE(std::stoi(engine.Doit("? solar.minorplanet.count")), 10);

    // Every record reads back whole: ids, names and an orbit that gives the body's known period.
    EXPECT_EQ(engine.Doit("? Solar.Comet.no1.id;? Solar.Comet.no1.name;? Solar.Comet.no1.englishname;"
                          "? Solar.MinorPlanet.no4.id;? Solar.MinorPlanet.no4.name"),
              "1P;ハレー彗星;Halley;4;ベスタ");
    struct Period {
        const char* object;
        double years, tolerance;
    };
    for (const Period& p : {Period{"Comet.no1", 75.3, 0.5}, Period{"Comet.no2", 3.30, 0.02},
                            Period{"MinorPlanet.no1", 4.60, 0.02}, Period{"MinorPlanet.no4", 3.63, 0.02}})
        EXPECT_NEAR(std::stod(engine.Doit(std::string("? Solar.") + p.object + ".RevolutionPeriod")), p.years, p.tolerance)
            << p.object;
    std::string why;
    auto parsed = ParseElementRecords(BuiltInElementBytes(true) + BuiltInElementBytes(false), why);
    ASSERT_TRUE(parsed) << why;
    for (const ElementRecord& r : parsed->records) {
        EXPECT_TRUE(r.usable && r.epochJd > 0 && !r.japanese.empty() && !r.id.empty()) << r.english;
    }

    // A target of the list has a place at once.
    engine.Doit("Time = UT(2024,4,21,0,0,0)");
    EXPECT_FALSE(engine.Doit("? Solar.MinorPlanet.no1.position.altitude").empty());
    EXPECT_FALSE(engine.Doit("? Solar.Comet.no4.position.altitude").empty());
}

TEST(ChartElements, TheShippedFileIsCopiedOnceAndTheUsersCopyKept)
{
    const std::string shipped = Record(kEncke) + Record(kThird);
    {
        FirstStart start(shipped);
        ChartEngine engine;
        EXPECT_EQ(FirstStart::Bytes(FirstStart::UserFile("comets.eld")), shipped);
        EXPECT_EQ(engine.Doit("? solar.comet.count;? Solar.Comet.no2.id"), "2;12P");
        // The program edits its copy; a new engine reads the edited copy, not the shipped file again.
        WriteFile("comets.eld", Record(kOther));
        ChartEngine again;
        EXPECT_EQ(again.Doit("? solar.comet.count;? Solar.Comet.no1.id"), "1;9P");
    }
    // A damaged shipped file is not copied: the built-in one is.
    FirstStart start("C garbage\r\n");
    ChartEngine engine;
    EXPECT_EQ(FirstStart::Bytes(FirstStart::UserFile("comets.eld")), BuiltInElementBytes(true));
}

// A start without the chart data writes the built-in files as stand-ins; the first start after the data was
// converted takes the converted files, except where the user has changed a stand-in meanwhile.
TEST(ChartElements, TheBuiltInStandInsGiveWayToTheConvertedData)
{
    FirstStart start;
    const std::string comets = FirstStart::UserFile("comets.eld"), minor = FirstStart::UserFile("minorplanets.eld");
    std::string builtInCounts;
    {
        ChartEngine engine;
        builtInCounts = engine.Doit("? solar.comet.count;? solar.minorplanet.count");
    }
    std::string why;
    const auto builtIn = ParseElementRecords(BuiltInElementBytes(true), why);
    const auto builtInMinor = ParseElementRecords(BuiltInElementBytes(false), why);
    ASSERT_TRUE(builtIn && builtInMinor);
    EXPECT_EQ(builtInCounts, std::to_string(builtIn->objects.size()) + ";" + std::to_string(builtInMinor->objects.size()));

    // The user adds an object of their own to the minor planets, then the data is converted.
    const RecordFields vesta{'M', "Vesta", "4", "ベスタ", "2021", "12", "26.62", "0.0884", " 2.1532", "151.26", "103.80", "  7.14"};
    const RecordFields eros{'M', "Eros", "433", "エロス", "2022", "08", "11.11", "0.2227", " 1.1334", "178.93", "304.29", " 10.83"};
    const std::string edited = FirstStart::Bytes(minor) + Record(eros);
    WriteFile("minorplanets.eld", edited);
    const std::string convertedComets = Record(kEncke) + Record(kThird) + Record(kOther);
    const std::filesystem::path chartData = std::filesystem::path(AfxGetShareDir().GetString()) / "chart";
    for (const auto& [name, bytes] : {std::pair{"comets.eld", convertedComets}, std::pair{"minorplanets.eld", Record(vesta)}}) {
        QFile f(QString::fromStdString((chartData / name).string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? solar.comet.count;? Solar.Comet.no3.id;? solar.comet.file"), "3;9P;" + comets);
    EXPECT_EQ(FirstStart::Bytes(comets), convertedComets);
    EXPECT_EQ(FirstStart::Bytes(minor), edited);
    EXPECT_EQ(engine.Doit("? solar.minorplanet.count"), std::to_string(builtInMinor->objects.size() + 1));
}

namespace {

// The element file's bytes with every full record's K columns (138-142) set to `k`.
std::string WithK(std::string bytes, const char* k)
{
    for (size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
        if (bytes.find('\n', at) - at >= 415) bytes.replace(at + 137, 5, k);
        if (bytes.find('\n', at) == std::string::npos) break;
    }
    return bytes;
}

}  // namespace

// K is the coefficient of log r as the record holds it (H + 5 log D + K log r). Copies made by earlier
// versions hold K 4.00 for our comets; records with that K also reach the file by an update, an import or a
// text editor, meaning it. A start leaves the user's file byte for byte as it was, whatever its records, and
// the magnitudes follow the K written.
TEST(ChartElements, AStartLeavesTheUsersCometFileAsWritten)
{
    const std::string comets = FirstStart::UserFile("comets.eld");
    const RecordFields mine{'C', "Mine", "C/2026 A1", "", "2026", "05", "01.5", "0.99", " 0.50", " 10.0", " 20.0", " 30.0"};
    std::string edited = WithK(Record(kThird), " 4.00");
    edited.replace(130, 6, "  7.50");
    auto lf = [](std::string s) {
        for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
        return s;
    };
    struct Case {
        const char* what;
        std::string shipped;  // the converted default file, empty for none
        std::string user;
    };
    const std::string ours = WithK(Record(kEncke) + Record(kThird) + Record(kOther), "10.00");
    const std::string earlier = WithK(Record(kEncke), " 4.00") + edited + WithK(Record(kOther), " 4.00") + WithK(Record(mine), " 4.00");
    const Case cases[] = {
        {"an old stand-in of the built-in list, no converted data", "", WithK(BuiltInElementBytes(true), " 4.00")},
        {"an old stand-in of the built-in list, converted data present", ours, WithK(BuiltInElementBytes(true), " 4.00")},
        {"an old copy of the converted file, one comet edited, one added", ours, earlier},
        {"the same with LF line ends", ours, lf(earlier)},
        {"records of the present default with K 4.00 of an update or import", ours, WithK(ours, " 4.00")},
    };
    for (const Case& c : cases) {
        FirstStart start(c.shipped);
        WriteFile("comets.eld", c.user);
        for (int run = 0; run < 2; ++run) {
            ChartEngine engine;
            EXPECT_EQ(FirstStart::Bytes(comets), c.user) << c.what << ", start " << run + 1;
            engine.Doit("Time = UT(2025,1,15,0,0,0)");
            std::string why;
            const auto file = ParseElementRecords(c.user, why);
            ASSERT_TRUE(file && !file->records.empty()) << why;
            ASSERT_EQ(file->records.front().k, 4.0) << c.what;
            const double h = file->records.front().h;
            const double delta = std::stod(engine.Doit("? Solar.Comet.no1.TopocentricDistance"));
            const double r = std::stod(engine.Doit("? Solar.Comet.no1.HelioCentricDistance"));
            EXPECT_NEAR(std::stod(engine.Doit("? Solar.Comet.no1.Magnitude")), h + 5.0 * std::log10(delta) + 4.0 * std::log10(r), 1e-3)
                << c.what;
        }
    }
}

TEST(ChartElements, TheFuzzSeedsAreWholeFilesOfBothKinds)
{
    const std::filesystem::path seeds = std::filesystem::path(CHART_SOURCE_ROOT) / "src/controls/chartengine/fuzz/corpus-eld";
    std::string kinds;
    for (const char* name : {"comets.eld", "minorplanets.eld", "mixed-lf.eld"}) {
        std::string why;
        auto file = ReadElementFile((seeds / name).string(), why);
        ASSERT_TRUE(file) << name << ": " << why;
        EXPECT_EQ(file->dropped, "") << name;
        EXPECT_GE(file->objects.size(), 2u) << name;
        for (const ElementRecord& r : file->records) {
            EXPECT_TRUE(r.usable) << name << " " << r.id;
            kinds += r.kind;
        }
    }
    for (char kind : {'C', 'M', '+', 'N'}) EXPECT_NE(kinds.find(kind), std::string::npos) << kind;
}
