// Element files: the record reader (short records, "+" sets, hostile bytes) and the comet list as the
// program drives it (file =, DataAdd, DataRemove renumbering), with a published comet position.
#include "ChartElements.h"
#include "ChartEngine.h"
#include "FwPaths.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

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

    for (const std::string& bad : {std::string("C"), Record(kEncke).substr(0, 300), std::string(500, '\0'),
                                   Record(kEncke).substr(0, 415) + "\n"}) {
        EXPECT_FALSE(ParseElementRecords(bad, why)) << bad.size();
    }
    // Hostile numbers are left unset, not trusted.
    RecordFields nan = kEncke;
    nan.e = "nan";
    auto odd = ParseElementRecords(Record(nan), why);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->records[0].usable);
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
    EXPECT_FALSE(engine.GetTables()->ElementTable(false));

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
