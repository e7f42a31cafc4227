// Save Velar and Play Script: the state round trip, the program's line filter, and the folder policy.
#include "ChartEngine.h"
#include "FwPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace chart;

namespace {

std::string DataDir() { return AfxGetUserDataDir().GetString(); }

std::string ReadAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void WriteAll(const std::string& path, const std::string& text)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
}

// What the chart bar keeps of a saved state: lines cut at 255 characters, without the lines it drops.
std::string ProgramFilter(const std::string& text)
{
    static const char* const kDropped[] = {"init velar", "time =", "animation", "show velar", "init sky", "show sky", "motion"};
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, std::min<size_t>(end - start, 255));
        start = end + 1;
        std::string lower = QString::fromStdString(line).toLower().toStdString();
        bool drop = false;
        for (const char* d : kDropped) drop = drop || lower.rfind(d, 0) == 0;
        if (!drop) out += line + "\n";
    }
    return out;
}

std::string State(ChartEngine& e)
{
    return e.WithLock([](ChartExecutor& x) { return x.StateScript(); });
}

}  // namespace

TEST(ChartScripts, SaveInitializePlayRestoresTheState)
{
    ChartEngine engine;
    const std::string tmp = DataDir() + "/tmp.crs";
    const std::string kept = DataDir() + "/Temp.crs";
    engine.Doit("View.Projection = Gnomonic; View.Coordinate = EquatorialDateMean; View.Angle = 12.5; "
                "View.Center = EQT(5.5,-5.25); Star.AutoMagnitudeLimit = FALSE; Star.FixedMagnitudeLimit.Minimum = 9.4;"
                "DeepSky.Mark.Visible = FALSE; DeepSky.NGC.Mark.Visible = TRUE; Constellation.No17.Selection = FALSE;"
                "AngleOfField.Camera = \"ST-7 日本\"; TelescopePos = EQT(1,2); TelescopePos.Color = RGB(253,0,0);"
                "Skylight.Visible = TRUE; Location = location(-70.5, -30.25, 2400); Time.Timezone = -4;"
                "Default Star.Name.Size = 20; Star.Name.Size = 14; ADF.#3.Visible = TRUE; CoordinatesLine.EquatorialGrid.Interval = 2");
    const std::string before = State(engine);
    EXPECT_EQ(engine.Doit("Save Velar,\"" + tmp + "\""), "");
    const std::string saved = ReadAll(tmp);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, before);
    EXPECT_EQ(saved.find("Skylight"), std::string::npos);  // the daylight flag is never saved on
    EXPECT_LT(saved.find("DeepSky.Mark.Visible = FALSE"), saved.find("DeepSky.NGC.Mark.Visible = TRUE"));

    WriteAll(kept, ProgramFilter(saved));
    // The chart bar's start-up: reset, then play the kept state.
    engine.Doit("View.Angle = 77; Star.Visible = FALSE; Initialize Velar");
    engine.Doit("Play Script(" + kept + ")");
    EXPECT_EQ(engine.Doit("? View.Angle;? Star.Visible;? Star.FixedMagnitudeLimit;? AngleOfField.Camera;? View.Center;"
                          "? DeepSky.Galaxy.Mark.Visible;? DeepSky.NGC.Mark.Visible;? Location.Longitude;? Star.Name.Size"),
              "12.5;TRUE;TRUE;ST-7 日本;EQT(5.500000,-5.250000);FALSE;TRUE;-70.5;14");
    // Everything but the clock-driven lines comes back.
    const auto withoutTime = [](std::string s) { return s.substr(s.find('\n', s.find("Time =")) + 1); };
    engine.Doit("Skylight.Visible = TRUE");  // the saved state had it off, and so does its replay
    EXPECT_EQ(withoutTime(State(engine)), withoutTime(before));
}

TEST(ChartScripts, PlayRunsSynchronouslyAndRaisesEndOfScript)
{
    struct Sink : IChartEventSink {
        int ends = 0;
        void OnEndOfScript() override { ++ends; }
    } sink;
    ChartEngine engine;
    engine.AddEventSink(&sink);
    const std::string path = DataDir() + "/chart/macro.crs";
    WriteAll(path, "\xEF\xBB\xBFView.Angle = 33\r\n\r\n// comment\r\nStar.Visible = FALSE; FieldOfView.Angle = 2\r\n" +
                       std::string(5000, 'x') + "\r\n? View.Angle\r\n");
    EXPECT_EQ(engine.Doit("Play Script(" + path + "); ? View.Angle; ? Star.Visible; ? FieldOfView.Angle"), "33;FALSE;2");
    engine.Doit("Play Script(\"" + DataDir() + "/chart/missing.crs\")");
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.ends, 2);  // also for a file that could not be read
    engine.RemoveEventSink(&sink);
}

TEST(ChartScripts, OnlyCrsFilesInTheScriptFoldersAreTouched)
{
    ChartEngine engine;
    QTemporaryDir outside;
    const std::string data = DataDir();
    QFile::link(QString::fromStdString(data + "/Temp.crs"), QString::fromStdString(data + "/link.crs"));
    QDir().mkpath(QString::fromStdString(data + "/chart/deeper"));
    const std::string refused[] = {
        outside.path().toStdString() + "/x.crs",  // outside the folders
        data + "/chart/../../x.crs",              // climbing out
        data + "/chart/deeper/x.crs",             // below the folders
        data + "/state.txt",                      // not a script
        data + "/.crs",                           // no name
        data + "/link.crs",                       // a symbolic link
        "relative/x.crs",
        data + "/" + std::string(300, 'a') + ".crs",
    };
    for (const std::string& path : refused) {
        engine.Doit("Save Velar,\"" + path + "\"");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)) && !QFileInfo(QString::fromStdString(path)).isSymLink())
            << path;
    }
    EXPECT_FALSE(QFileInfo::exists(outside.path() + "/x.crs"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data + "/../x.crs")));
    // A readable file outside the folders is not played.
    WriteAll(outside.path().toStdString() + "/evil.crs", "View.Angle = 5\n");
    engine.Doit("Play Script(" + outside.path().toStdString() + "/evil.crs)");
    EXPECT_EQ(engine.Doit("? View.Angle"), "120");
    // Allowed: the macro folder, case-insensitive extension.
    engine.Doit("Save Velar,\"" + data + "/macro/macro1.CRS\"");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data + "/macro/macro1.CRS")));
}

TEST(ChartScripts, ScriptsCannotSaveAndNestAtMostFourDeep)
{
    ChartEngine engine;
    const std::string data = DataDir() + "/chart/";
    WriteAll(data + "saver.crs", "Save Velar,\"" + data + "fromscript.crs\"\nView.Angle = 44\n");
    engine.Doit("Play Script(" + data + "saver.crs)");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data + "fromscript.crs")));
    EXPECT_EQ(engine.Doit("? View.Angle"), "44");

    // Each level adds one to the angle and plays the next; a script that plays itself stops at depth 4.
    WriteAll(data + "self.crs", "View.Angle += 1\nPlay Script(" + data + "self.crs)\n");
    engine.Doit("View.Angle = 10; Play Script(" + data + "self.crs)");
    EXPECT_EQ(engine.Doit("? View.Angle"), "14");
}

TEST(ChartScripts, ElementFileObjectsComeBackAndTheSameFileIsReadAgainWhenChanged)
{
    ChartEngine engine;
    const std::string comets = DataDir() + "/comets.eld";
    const std::string original = ReadAll(comets);
    ASSERT_FALSE(original.empty());  // the default element file, copied on first use
    const std::string state = DataDir() + "/elements.crs";
    const std::string firstName = engine.Doit("? Solar.Comet.no1.name");
    // an object's flag survives the save and the replay after Initialize Velar
    engine.Doit("Solar.Comet.no2.Visible = TRUE");
    engine.Doit("Save Velar,\"" + state + "\"");
    EXPECT_NE(ReadAll(state).find("Solar.Comet.no2.Visible = TRUE"), std::string::npos) << ReadAll(state);
    engine.Doit("Initialize Velar");
    EXPECT_EQ(engine.Doit("? Solar.Comet.no2.Visible"), "FALSE");
    engine.Doit("Play Script(" + state + ")");
    EXPECT_EQ(engine.Doit("? Solar.Comet.no2.Visible;? Solar.Comet.no1.name"), "TRUE;" + firstName);
    // the same file assigned again starts every object with the default flags
    engine.Doit("Solar.Comet.File = \"" + comets + "\"");
    EXPECT_EQ(engine.Doit("? Solar.Comet.no2.Visible"), "FALSE");
    // a state with every object at its defaults says nothing of them
    engine.Doit("Save Velar,\"" + state + "\"");
    EXPECT_EQ(ReadAll(state).find("Solar.Comet.no"), std::string::npos);
    // the file changed under the same name (its second record first) is read again
    const size_t secondLine = original.find('\n') + 1;
    WriteAll(comets, original.substr(secondLine) + original.substr(0, secondLine));
    engine.Doit("Initialize Velar; Play Script(" + state + ")");
    EXPECT_NE(engine.Doit("? Solar.Comet.no1.name"), firstName);
    WriteAll(comets, original);
}
