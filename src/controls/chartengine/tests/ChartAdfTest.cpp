// User object files: the reader's formats and limits, the slots as the user object dialog drives them.
#include "ChartAdf.h"
#include "ChartEngine.h"
#include "FwPaths.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace chart;

// One text mixes good lines with lines broken in different ways, so a single parse shows what is
// kept and what is counted as skipped.
TEST(ChartAdf, ReadsBothNotationsAndSkipsBadLines)
{
    const std::string text =
        "# my targets\r\n; another comment\r\nTitle=春の銀河\r\n"
        "M101, 14:03:12.6, +54:20:57, 7.9, 28.8, pinwheel\r\n"
        "NGC 4565, 12.606, 25.987\r\n"
        "no dec, 12.0\r\n"
        "bad ra, 25.0, 10\r\n"
        "bad dec, 1:00:00, -95\r\n"
        "bad minutes, 1:61:00, 10\r\n"
        ", 1, 2\r\n" +
        std::string(1100, 'x') + "\r\n";
    // The second argument is a fallback title: the Title= line wins over it here, while the parse
    // of "x" below has none and keeps "default".
    const AdfFile f = ParseAdf(text, "file");
    EXPECT_EQ(f.title, "春の銀河");
    ASSERT_EQ(f.objects.size(), 2u);
    EXPECT_EQ(f.objects[0].name, "M101");
    // 14 + 3/60 + 12.6/3600 = 14.0535 hours; 54 + 20/60 + 57/3600 = 54.349167 degrees.
    EXPECT_NEAR(f.objects[0].raHours, 14.0535, 1e-4);
    EXPECT_NEAR(f.objects[0].decDeg, 54.349167, 1e-5);
    EXPECT_EQ(f.objects[0].magnitude, 7.9);
    EXPECT_EQ(f.objects[0].comment, "pinwheel");
    EXPECT_FALSE(f.objects[1].magnitude);
    // The missing declination, RA 25, declination -95, minute 61, the empty name and the
    // 1100-character line; comments and the title do not count.
    EXPECT_EQ(f.skippedLines, 6);
    EXPECT_EQ(ParseAdf("a, 1:30:00, -0:30:00\n", "t").objects.at(0).decDeg, -0.5);  // the sign covers the whole value
    EXPECT_EQ(ParseAdf("x", "default").title, "default");
}

TEST(ChartAdf, SlotsLoadAnswerAndEmpty)
{
    const std::string path = std::string(AfxGetUserDataDir().GetString()) + "/targets.adf";
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Title=Tonight\nM101, 14:03:12.6, +54:20:57, 7.9\n");
    // Closing flushes the buffered text, so the engine finds the whole file.
    f.close();
    ChartEngine engine;
    engine.Doit("ADF.#3.File = \"" + path + "\"; ADF.#3.Visible = TRUE");
    EXPECT_EQ(engine.Doit("? ADF.#3.File;? Adf.#3.No1.Name;? Adf.#3.No1.Title;? Adf.#3.No1.Magnitude;? Adf.#3.No1.Visible"),
              path + ";M101;Tonight;7.9;TRUE");
    EXPECT_NEAR(std::stod(engine.Doit("? AdfSystem.#3.No1.Position.RA")), 14.0535, 1e-4);
    engine.Doit("ClickData.Object = Adf.#3.No1");
    EXPECT_EQ(engine.Doit("? ClickData.Object"), "Adf.#3.No1");
    // Refused: a missing file, a directory; the slot keeps its file.
    engine.Doit("ADF.#3.File = \"/nonexistent.adf\"; ADF.#3.File = \"" + std::string(AfxGetUserDataDir().GetString()) + "\"");
    EXPECT_EQ(engine.Doit("? ADF.#3.File"), path);
    // Init empties the slot, so the three joined answers are nothing, FALSE and nothing.
    engine.Doit("Init ADF.#3");
    EXPECT_EQ(engine.Doit("? ADF.#3.File;? ADF.#3.Visible;? Adf.#3.No1.Name"), ";FALSE;");
}
