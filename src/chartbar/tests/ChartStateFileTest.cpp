/*
 * Checks how a saved chart state is filtered while it is copied, and how a text is shortened to a
 * drawing width. The filter is tried line by line, then through real files in a scratch folder,
 * where a failed copy must leave the earlier state as it was. The text fitting gets its width
 * function from the test, so its results do not depend on a font.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "ChartStateFile.h"
#include "ChartTextFit.h"
#include "ScratchFolder.h"

TEST(ChartStateFile, LineFilter)
{
    // Case is ignored, and a match needs more than the first letters: "time =" is dropped, while
    // "Time.Timezone" and "Timer.Visible" stay. An empty line is kept.
    const struct {
        const char* line;
        bool kept;
    } cases[] = {
        {"Init Velar", false},          {"SHOW VELAR", false},      {"time = UT(2024,1,1,0,0,0)", false},
        {"Animation.Step = 1", false},  {"init sky", false},        {"Motion.Visible = TRUE", false},
        {"Timer.Visible = TRUE", true}, {"Time.Timezone = 9", true}, {"Star.Name.Visible = TRUE", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartStateKeepsLine(c.line), c.kept) << c.line;
}

TEST(ChartStateFile, CopyKeepsTheRestAndFailureKeepsTheOldState)
{
    const auto dir = MakeScratchFolder("state");
    const QString scratch = QString::fromStdString((dir / "tmp.crs").string());
    const QString state = QString::fromStdString((dir / "Temp.crs").string());
    QFile s(scratch);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The file is written without text mode, so these line ends reach the disk as they stand. The
    // last line has none, and the copy must not add one.
    s.write("// chart state\r\nInit Velar\r\nTime = UT(2024,1,1,0,0,0)\r\nView.Angle = 60\r\nshow velar\r\nTimer = 1");
    s.close();
    QString reason;
    ASSERT_TRUE(ChartCopyStateFile(scratch, state, reason)) << reason.toStdString();
    QFile out(state);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("// chart state\r\nView.Angle = 60\r\nTimer = 1"));
    out.close();

    // With the source gone the copy has to fail before it touches the target, which still holds
    // the result of the first copy.
    QFile::remove(scratch);
    EXPECT_FALSE(ChartCopyStateFile(scratch, state, reason));
    EXPECT_FALSE(reason.isEmpty());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("// chart state\r\nView.Angle = 60\r\nTimer = 1"));
}

TEST(ChartTextFit, CutsAtLateBlanksOrCharacters)
{
    // Ten units for each character, not each byte: "ﾟ" takes three bytes in UTF-8 but counts once.
    auto width = [](const CString& s) { return int(QString::fromUtf8(s.GetString()).size()) * 10; };
    // In a field of 150 there is room for 11 letters and " ...". Four more are then dropped, which
    // leaves "abcdefg". The last row is 280 wide in a field of 280: an exact fit is still cut,
    // though the shortened text may fill the field.
    const struct {
        const char* text;
        int field;
        const char* fitted;
    } cases[] = {
        {"", 50, ""},
        {"short  ", 100, "short"},
        // Too wide: cut at the last blank at character 21 or later until text and " ..." fit.
        {"18h36.93m, +38ﾟ47.0' Vega 0.0等 and more", 300, "18h36.93m, +38ﾟ47.0' Vega..."},
        // No late blank: character by character; 5 to 20 characters left lose four more; " ..." after a period.
        {"abcdefghijklmnopqrstuvwxyz", 150, "abcdefg..."},
        {"Mr. Smith went to town", 110, "Mr. ..."},
        {"abcdefghijklmnopqrstuvw. xyz", 280, "abcdefghijklmnopqrstuvw. ..."},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartFitText(c.text, c.field, width), c.fitted) << c.text;
}
