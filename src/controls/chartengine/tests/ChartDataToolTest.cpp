// The setup tool's conversion end to end, on small source folders in the data packages' formats: the
// stars' cross-identifications and variable designations, the Milky Way's areas and the Chinese figures,
// as the engine reads, answers, finds and draws them; and the same without the second package.
#include "ChartCatalogs.h"
#include "ChartChinese.h"
#include "ChartElements.h"
#include "ChartEngine.h"
#include "ChartFixtureFile.h"
#include "ChartSnapshot.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

using namespace chart;

namespace {

const QString kRoot = CHART_SOURCE_ROOT;

// Runs a python script of the source tree; its standard error when it fails.
std::string RunPython(const QStringList& args)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("python3"), args);
    if (!p.waitForFinished(60000)) return "did not finish";
    return p.exitCode() == 0 ? std::string() : p.readAllStandardError().toStdString();
}

class ChartDataTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "no python3 for tools/chart-data";
        m_main = m_dir.filePath("main");
        m_extras = m_dir.filePath("extras");
        m_out = m_dir.filePath("out");
        ASSERT_EQ(RunPython({kRoot + "/src/controls/chartengine/tests/data/make_chart_sources.py", m_main, m_extras}), "");
    }
    void TearDown() override
    {
        SetCurrentCatalogs(nullptr);
        SetCurrentChineseSky(nullptr);
    }
    // Converts with the extras folder given; loads the result as the set in use.
    void Convert(const QString& extras)
    {
        ASSERT_EQ(RunPython({kRoot + "/tools/chart-data", "--source", m_main, "--extras", extras, "--out", m_out}), "");
        auto cat = LoadCatalogs(m_out.toStdString());
        ASSERT_TRUE(cat);
        ASSERT_EQ(cat->refused, std::vector<std::string>());
        SetCurrentCatalogs(cat);
    }
    std::string Find(ChartEngine& engine, const std::string& text)
    {
        engine.Doit("Lookup = \"" + text + "\"");
        return engine.Doit("? Lookup.No1.Object");
    }

    QTemporaryDir m_dir;
    QString m_main, m_extras, m_out;
};

}  // namespace

TEST_F(ChartDataTool, StarsCarryTheCrossIdentificationsAndVariableDesignations)
{
    Convert(m_extras);
    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? Star.NoH32349.SAONumber; ? Star.NoH32349.HDNumber; ? Star.NoH32349.VariableName"), "151881;48915;");
    EXPECT_EQ(engine.Doit("? Star.NoH92862.VariableName; ? Star.NoH92862.FlamsteedNumber"), "R;13");
    // A variable known by its Greek letter only in the variable table gets it as its Bayer letter.
    EXPECT_EQ(engine.Doit("? Star.NoH110991.BayerLetter; ? Star.NoH110991.VariableName"), "δ;");
    // Two components of one HIP star: the brighter keeps the HIP number, both their own SAO numbers.
    EXPECT_EQ(engine.Doit("? Star.NoH3885.SAONumber; ? Star.NoH3885.Magnitude"), "74296;5.2");
    EXPECT_EQ(engine.Doit("? Star.No5.SAONumber; ? Star.No5.HipparcosNumber"), "74295;");
    EXPECT_EQ(engine.Doit("? Star.No6.SAONumber; ? Star.No6.HDNumber"), ";");

    for (const auto& [text, want] : std::vector<std::pair<std::string, std::string>>{
             {"SAO 151881", "Star.NoH32349"}, {"HR 2491", "Star.NoH32349"}, {"hip32349", "Star.NoH32349"},
             {"HD 213306", "Star.NoH110991"}, {"R Lyr", "Star.NoH92862"}, {"δ Cep", "Star.NoH110991"},
             {"delta Cep", "Star.NoH110991"}, {"13 Lyr", "Star.NoH92862"}, {"SAO 74295", "Star.No5"},
             {"SAO 1", ""}, {"S Lyr", ""}}) {
        EXPECT_EQ(Find(engine, text), want) << text;
    }
    engine.Doit("Lookup = \"SAO 151881\"");
    EXPECT_EQ(engine.Doit("? Lookup.Count"), "1");  // the star once, not again as a named star
}

TEST_F(ChartDataTool, StarLabelsSayTheKindsAskedForUpToTheirLimits)
{
    Convert(m_extras);
    ChartEngine engine;
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(18.92, 43.9); View.Angle = 10; Star.JapaneseName.Visible = FALSE;"
                "Star.AutoMagnitudeLimit = FALSE; Star.FixedMagnitudeLimit.Minimum = 8");
    auto label = [&engine](const std::string& reference) {
        const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 400, 300); });
        for (const RenderMark& m : snap.marks)
            if (m.reference == reference) return m.label;
        return std::string("(not drawn)");
    };
    EXPECT_EQ(label("Star.NoH92862"), "");
    engine.Doit("Star.VariableName.Visible = TRUE; Star.FlamsteedNumber.Visible = TRUE; Star.Magnitude.Visible = TRUE");
    EXPECT_EQ(label("Star.NoH92862"), "13 R 3.9");
    engine.Doit("Star.FlamsteedNumber.MagnitudeLimit = TRUE; Star.FlamsteedNumber.MagnitudeLimit.Minimum = 3.5");
    EXPECT_EQ(label("Star.NoH92862"), "R 3.9");  // fainter than the Flamsteed numbers' limit
    engine.Doit("Star.Name.Visible = FALSE");
    EXPECT_EQ(label("Star.NoH92862"), "");
}

TEST_F(ChartDataTool, MilkyWayAreasCloseAlongTheirSeamsAndTheOutlineSkipsThem)
{
    Convert(m_extras);
    const auto cat = CurrentCatalogs();
    auto pieces = [](const std::vector<SkyPolyPoint>& pts, int group) {
        std::vector<size_t> sizes;
        for (const SkyPolyPoint& p : pts) {
            if (p.group != group) continue;
            if (p.move || sizes.empty()) sizes.push_back(0);
            ++sizes.back();
        }
        return sizes;
    };
    // The band: one area of four corners; its outline the three drawn points, the seam point apart.
    EXPECT_EQ(pieces(cat->milkyWayAreas, 0), std::vector<size_t>{4});
    EXPECT_EQ(pieces(cat->milkyWay, 0), (std::vector<size_t>{3, 1}));
    // A cloud's piece begins its own area even without a move of its own in the next group.
    EXPECT_EQ(pieces(cat->milkyWayAreas, 1), std::vector<size_t>{3});

    ChartEngine engine;
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(5.25, 22.5); View.Angle = 30; Milkyway.Image.Visible = TRUE;"
                "Milkyway.Outline.Visible = FALSE");
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 400, 300); });
    ASSERT_FALSE(snap.areas.empty());
    EXPECT_EQ(snap.areas[0].polygons.size(), 1u);
    EXPECT_EQ(snap.areas[0].polygons[0].size(), 4u);
}

TEST_F(ChartDataTool, ChineseFiguresAreConvertedAndDrawnWhenAsked)
{
    Convert(m_extras);
    std::string why;
    const auto sky = LoadChineseSky(m_out.toStdString() + "/chinese.dat", why);
    ASSERT_TRUE(sky) << why;
    ASSERT_EQ(sky->figures.size(), 2u);
    EXPECT_EQ(sky->figures[0].name, "天狼");
    EXPECT_EQ(sky->figures[0].english, "Tian Lang (Wolf)");
    EXPECT_EQ(sky->figures[1].name, "車府");  // in the form Japanese fonts carry
    EXPECT_EQ(sky->figures[1].english, "Zao Fu");
    // The first figure's second segment reaches a star the data lacks: only its first segment is kept.
    ASSERT_EQ(sky->lines.size(), 4u);
    EXPECT_TRUE(sky->lines[0].move && !sky->lines[1].move && sky->lines[2].move && !sky->lines[3].move);
    EXPECT_NEAR(sky->lines[1].ra, 283.8555, 1e-3);
    SetCurrentChineseSky(sky);

    ChartEngine engine;
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(12.8, 14); View.Angle = 180; Star.Visible = FALSE;"
                "Constellation.Line.Visible = TRUE; Milkyway.Visible = FALSE");
    auto frame = [&engine] { return engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 600, 600); }); };
    auto chinese = [](const RenderSnapshot& s) {
        return std::count_if(s.lines.begin(), s.lines.end(), [](const RenderLine& l) { return l.color.r == 150 && l.color.g == 105; });
    };
    auto named = [](const RenderSnapshot& s, const std::string& name) {
        return std::any_of(s.marks.begin(), s.marks.end(), [&](const RenderMark& m) { return m.label == name; });
    };
    const RenderSnapshot before = frame();
    EXPECT_EQ(chinese(before), 0);
    engine.Doit("ChineseConstellation.Visible = TRUE");
    RenderSnapshot snap = frame();
    EXPECT_GE(chinese(snap), 1);
    EXPECT_FALSE(named(snap, "天狼"));
    EXPECT_EQ(snap.lines.size() - size_t(chinese(snap)), before.lines.size());  // the western figures stay
    engine.Doit("ChineseConstellation.Name.Visible = TRUE");
    EXPECT_TRUE(named(frame(), "天狼"));
}

TEST_F(ChartDataTool, WithoutTheSecondPackageTheseAreAbsentAndNothingFails)
{
    Convert(m_extras);
    ASSERT_TRUE(QFileInfo::exists(m_out + "/chinese.dat"));
    Convert(m_dir.filePath("no-such-folder"));
    // An earlier conversion's Chinese figures go: their stars' numbers are gone with the new star file.
    EXPECT_FALSE(QFileInfo::exists(m_out + "/chinese.dat"));
    std::string why;
    EXPECT_FALSE(LoadChineseSky(m_out.toStdString() + "/chinese.dat", why));
    SetCurrentChineseSky(std::make_shared<ChineseSky>());  // what the engine uses without the file

    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? Star.No1.SAONumber; ? Star.No1.HDNumber; ? Star.No2.VariableName"), ";48915;");
    EXPECT_EQ(Find(engine, "SAO 151881"), "");
    engine.Doit("View.Mode = Mode(EQT); View.Center = EQT(6.75, -16.7); View.Angle = 60;"
                "ChineseConstellation.Visible = TRUE; ChineseConstellation.Name.Visible = TRUE");
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, 400, 300); });
    EXPECT_FALSE(snap.lines.empty());  // the western figure
}

TEST(ChartChineseFile, DamagedFilesAreRefused)
{
    QTemporaryDir dir;
    auto header = [](std::uint32_t count) {
        std::string h("SDCHINA1", 8);
        for (std::uint32_t v : {count, 12u})
            for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xFF));
        return h;
    };
    auto u32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
        return s;
    };
    auto point = [&](std::uint16_t figure, float ra, float dec) {
        std::string s{char(figure & 0xFF), char(figure >> 8), 1, 0};
        s.append(reinterpret_cast<const char*>(&ra), 4).append(reinterpret_cast<const char*>(&dec), 4);
        return s;
    };
    const std::string names("A\0a\0", 4);
    const std::string good = header(1) + point(0, 10.0f, 20.0f) + u32(1) + u32(4) + names;
    std::string why;
    ASSERT_TRUE(LoadChineseSky(WriteFixtureFile(dir, "good.dat", good), why)) << why;
    for (const std::string& bad : {
             header(1) + point(1, 10.0f, 20.0f) + u32(1) + u32(4) + names,      // a figure without a name
             header(1) + point(0, 400.0f, 20.0f) + u32(1) + u32(4) + names,     // a place off the sky
             header(1) + point(0, 10.0f, 20.0f) + u32(1) + u32(3) + "A\0a",    // a name without its end
             header(1) + point(0, 10.0f, 20.0f) + u32(1) + u32(5) + names + "x",  // text after the names
             header(1) + point(0, 10.0f, 20.0f) + u32(1) + u32(400) + names,    // a block past the end
             header(2) + point(0, 10.0f, 20.0f)}) {
        EXPECT_FALSE(LoadChineseSky(WriteFixtureFile(dir, "bad.dat", bad), why));
    }
}

// The fragments of a comet, named after it with their letters, are objects of their own: each keeps an
// identification of its own beside its parent's, so that no merge takes one for another. The list gives
// no K: every comet gets the usual law, H + 5 log D + 10 log r.
TEST_F(ChartDataTool, CometFragmentsKeepIdentificationsOfTheirOwn)
{
    Convert(m_extras);
    std::string why;
    const auto comets = ReadElementFile((m_out + "/comets.eld").toStdString(), why);
    ASSERT_TRUE(comets) << why;
    std::vector<std::pair<std::string, std::string>> ids;
    for (const ElementRecord& r : comets->records) {
        ids.emplace_back(r.id, r.english);
        EXPECT_EQ(r.k, 10.0) << r.id;
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1P", "Halley"},
        {"73P", "Schwassmann-Wachmann 3"},
        {"73P-B", "Schwassmann-Wachmann 3-B"},
        {"73P-BT", "Schwassmann-Wachmann 3-BT"},
        {"332P-A", "Ikeya-Murakami-A"},
        {"C/2020 P4-A", "C/2020 P4-A"},
    };
    EXPECT_EQ(ids, expected);
}
