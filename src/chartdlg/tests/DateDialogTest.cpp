#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChartReply.h"
#include "Controls.h"
#include "DialogTestHelpers.h"
#include "DlgDate.h"
#include "NightLooks.h"
#include "RecordingChart.h"
#include "RecordingWnd.h"
#include "VelMessages.h"
#include "WindowPicture.h"

namespace {

// The chart bar's side of the dialog: its variables, its date display, and the window that hears the dialog.
struct DateDialog : testing::Test {
    DateDialog()
    {
        owner.CreateRecorder();
        display.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 200, 20), &owner, 100);
    }
    ~DateDialog() override
    {
        if (dialog && dialog->GetSafeHwnd()) dialog->DestroyWindow();
    }
    // As the chart bar makes it (by its owner) or made with the charts.
    void Open(bool byOwner = false)
    {
        dialog = byOwner ? std::make_unique<CDlgDate>(&owner) : std::make_unique<CDlgDate>(&chart, nullptr, &owner);
        dialog->SetRealTime(&realTime);
        dialog->SetstcDate(&display);
        dialog->SetTimeSys(&system, &zone);
        open = 1;
        dialog->SetBarDate(&open);
        ASSERT_TRUE(dialog->Create(&chart));
        dialog->ShowWindow(SW_SHOW);
        Settle();
    }
    // The time statements sent since the last Clear.
    std::vector<std::string> TimeStatements() const
    {
        std::vector<std::string> out;
        for (const std::string& s : chart.Statements())
            if (s.rfind("Time.Lock = ", 0) == 0) out.push_back(s);
        return out;
    }
    CString Field(int id) { return AfxTestText(dialog.get(), id); }

    RecordingChart chart;  // 2024-03-15 21:00 at +9, 35.5 N 139.5 E
    CRecordingWnd owner;
    CStatic display;
    int realTime = 1, system = 0, open = 0;
    double zone = 9.0;
    std::unique_ptr<CDlgDate> dialog;
};

TEST_F(DateDialog, OpensWithTheChartTimeAndItsMonthAndSendsNothing)
{
    Open();
    EXPECT_EQ(Field(1000), "2024");
    EXPECT_EQ(Field(1002), "3");
    EXPECT_EQ(Field(1001), "15");
    EXPECT_EQ(Field(1083), "21");
    EXPECT_EQ(Field(1014), "9");
    EXPECT_TRUE(dialog->IsDlgButtonChecked(1077));
    EXPECT_TRUE(dialog->IsDlgButtonChecked(1089));
    EXPECT_TRUE(dialog->IsDlgButtonChecked(1090));
    EXPECT_FALSE(dialog->IsDlgButtonChecked(1088));
    EXPECT_EQ(dialog->GetCalendarTitle(), "AD2024/3");
    // March 2024 begins on a Friday; new moon on the 10th, full moon on the 25th (in +9).
    const int* cells = dialog->GetCells();
    EXPECT_EQ(cells[4], -1);
    EXPECT_EQ(cells[5], 1);
    EXPECT_EQ(cells[5 + 9], 10 | 0x40);
    EXPECT_EQ(cells[5 + 14], 15 | 0x100);
    EXPECT_EQ(cells[5 + 24], 25 | 0x80);
    EXPECT_EQ(cells[5 + 30], 31);
    EXPECT_EQ(cells[5 + 31], -1);
    EXPECT_TRUE(TimeStatements().empty());
    EXPECT_EQ(chart.Queries()[0], "? Time.Timezone");
    EXPECT_EQ(chart.Queries()[1], "? LST(Time)");
    EXPECT_EQ(realTime, 1);
    EXPECT_FALSE(GetWindowPicture(dialog->GetDlgItem(1033)).isNull()) << "the day strip is drawn";
    // Showing the strip's picture does not paint the dialog again (which would draw the strip again).
    chart.Clear();
    Settle();
    EXPECT_TRUE(chart.sent.empty());
}

TEST_F(DateDialog, EditsApplyAtOnceWithTheirEdgeCases)
{
    Open();
    const CString utBefore = chart.Ask("? UT(Time)");
    chart.Clear();
    AfxTestSetText(dialog.get(), 1083, "25");  // hour 25 is sent as typed
    EXPECT_EQ(TimeStatements(), std::vector<std::string>{"Time.Lock = FALSE; Time = LST(2024,3,15,25,0,0,9.000000)"});
    EXPECT_EQ(dialog->GetCalendarDate().hour, 1) << "the calendar takes hour 1 of the same date";
    EXPECT_EQ(dialog->GetCalendarDate().day, 15);
    EXPECT_EQ(realTime, 0) << "an edit stops real time";
    CString text;
    display.GetWindowText(text);
    EXPECT_EQ(text.Left(25), " 2024/03/15 25:00:00 JST ");
    EXPECT_EQ(system, 0);
    Settle();
    ASSERT_GE(owner.Count(WM_CHART_TARGETUPDATE), 1);

    AfxTestSetText(dialog.get(), 1083, "21");
    chart.Clear();
    AfxTestSetText(dialog.get(), 1014, "10");  // zone +9 -> +10: the same instant one hour later
    EXPECT_EQ(Field(1083), "22");
    EXPECT_EQ(TimeStatements().back(), "Time.Lock = FALSE; Time = LST(2024,3,15,22,0,0,10.000000)");
    EXPECT_EQ(chart.Ask("? UT(Time)"), utBefore);
    EXPECT_EQ(zone, 10.0);

    chart.Clear();
    AfxTestSetText(dialog.get(), 1000, "1");
    AfxTestClick(dialog.get(), 1076);  // 1 BC is year 0
    EXPECT_EQ(TimeStatements().back(), "Time.Lock = FALSE; Time = LST(0,3,15,22,0,0,10.000000)");
    EXPECT_EQ(dialog->GetCalendarTitle(), "BC1/3");
}

TEST_F(DateDialog, RangeChecksCorrectTheFieldAndSendNothingWrong)
{
    BoxAnswers boxes;
    Open();
    const struct {
        int id;
        const char* typed;
        const char* message;
        const char* shown;
    } cases[] = {
        {1083, "30", "0時から29時までの値を指定して下さい。", "29"},
        {1009, "60", "0分から59分までの値を指定して下さい。", "59"},
        {1011, "-1", "0秒から59秒までの値を指定して下さい。", "0"},
        {1002, "13", "1月から12月までの値を指定して下さい。", "12"},
        {1001, "32", "1日から31日までの値を指定して下さい。", "31"},
        {1000, "100000", "1年から99999年までの値を指定して下さい。", "99999"},
        {1014, "15", "タイムゾーンは0時から14時までの値を指定して下さい。", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.texts.clear();
        chart.Clear();
        AfxTestSetText(dialog.get(), c.id, c.typed);
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_EQ(boxes.texts[0], c.message);
        EXPECT_EQ(Field(c.id), c.shown);
        for (const std::string& s : TimeStatements()) EXPECT_EQ(s.find(std::string(",") + c.typed), std::string::npos) << s;
    }
    // February of a leap year, then a day that is no number.
    AfxTestSetText(dialog.get(), 1000, "2024");
    AfxTestSetText(dialog.get(), 1002, "2");
    EXPECT_EQ(Field(1001), "29") << "the day is lowered to the month's length";
    AfxTestSetText(dialog.get(), 1001, "x");
    EXPECT_EQ(Field(1001), "29");
}

TEST_F(DateDialog, SpinsStopAtTheirLimits)
{
    BoxAnswers boxes;
    Open();
    const struct {
        int edit, spin;
        const char* start;
        int presses;
        const char* shown;
        bool message;
    } cases[] = {
        {1083, 1084, "29", 1, "29", true},    // the hour spin reaches 30, which the field refuses
        {1009, 1010, "58", 3, "59", false},
        {1011, 1081, "1", -3, "0", false},
        {1002, 1079, "12", 2, "12", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        AfxTestSetText(dialog.get(), c.edit, c.start);
        boxes.texts.clear();
        AfxTestSpin(dialog.get(), c.spin, c.presses);
        EXPECT_EQ(Field(c.edit), c.shown);
        EXPECT_EQ(!boxes.texts.empty(), c.message);
    }
    AfxTestClick(dialog.get(), 1088);  // the lock opens the minutes offset
    AfxTestSetText(dialog.get(), 1026, "119");
    AfxTestSpin(dialog.get(), 1027, 3);
    EXPECT_EQ(Field(1026), "120");
    EXPECT_TRUE(chart.Sent("Time.Lock.Offset = -120"));
}

TEST_F(DateDialog, October1582LosesTenDays)
{
    BoxAnswers boxes;
    Open();
    AfxTestSetText(dialog.get(), 1000, "1582");
    AfxTestSetText(dialog.get(), 1002, "10");
    AfxTestSetText(dialog.get(), 1001, "4");
    boxes.texts.clear();
    for (const char* day : {"5", "14"}) {
        AfxTestSetText(dialog.get(), 1001, day);
        EXPECT_EQ(Field(1001), "4") << day;
    }
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"正しい日時を入力して下さい。", "正しい日時を入力して下さい。"}));
    chart.Clear();
    AfxTestSetText(dialog.get(), 1001, "15");
    EXPECT_EQ(Field(1001), "15");
    EXPECT_EQ(TimeStatements().back(), "Time.Lock = FALSE; Time = LST(1582,10,15,21,0,0,9.000000)");
    // The calendar of that month jumps from the 4th to the 15th.
    const int* cells = dialog->GetCells();
    int first = 0;
    while (cells[first] == -1) ++first;
    EXPECT_EQ(cells[first + 3] & 0x3F, 4);
    EXPECT_EQ(cells[first + 4] & 0x3F, 15);
}

TEST_F(DateDialog, TimeSystemsAndTheNowButton)
{
    Open();
    chart.Clear();
    AfxTestClick(dialog.get(), 1032);  // universal time
    EXPECT_EQ(Field(1083), "12");
    EXPECT_FALSE(Enabled(dialog.get(), 1014));
    EXPECT_EQ(TimeStatements().back(), "Time.Lock = FALSE; Time = UT(2024,3,15,12,0,0,0.0)");
    EXPECT_EQ(system, 1);
    AfxTestClick(dialog.get(), 1031);  // local mean time: 139.5 E is +9.3 hours
    EXPECT_EQ(Field(1083), "21");
    EXPECT_EQ(Field(1009), "18");
    EXPECT_EQ(TimeStatements().back(), "Time.Lock = FALSE; Time = LMT(2024,3,15,21,18,0)");
    AfxTestClick(dialog.get(), 1089);  // back to the standard zone
    EXPECT_EQ(Field(1083), "21");
    EXPECT_EQ(Field(1014), "9");
    EXPECT_TRUE(Enabled(dialog.get(), 1014));

    chart.Clear();
    AfxTestClick(dialog.get(), 1082);
    ASSERT_EQ(TimeStatements().size(), 1u);
    EXPECT_EQ(TimeStatements()[0].rfind("Time.Lock = FALSE; Time = LST(", 0), 0u);
}

TEST_F(DateDialog, TimeLockStatementsAndALowerCaseReply)
{
    Open();
    chart.Clear();
    AfxTestClick(dialog.get(), 1088);
    EXPECT_FALSE(Enabled(dialog.get(), 1083)) << "the time follows the lock";
    const std::vector<std::string> sent = chart.Statements();
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "Time.Lock = TRUE; Time.Lock.Rise = TRUE; Time.Lock.Offset.ByTheMinute = TRUE; "
                        "Time.Lock.Offset = -60"),
              sent.end());
    AfxTestClick(dialog.get(), 1048);  // by the Sun's altitude
    AfxTestClick(dialog.get(), 1086);  // after sunset
    EXPECT_EQ(chart.Statements().back(), "Show Velar");
    EXPECT_TRUE(chart.Sent("Time.Lock = TRUE; Time.Lock.Set = TRUE; Time.Lock.Offset.ByTheDegree = TRUE; "
                           "Time.Lock.Offset = -18"));
    EXPECT_EQ(dialog->GetLockMode(), 4);

    // Opened again over a chart that answers "true" for the sunrise lock: that is sunset.
    dialog->DestroyWindow();
    chart.Script("? Time.Lock", "TRUE");
    chart.Script("? Time.Lock.Rise", "true");
    chart.Script("? Time.Lock.Offset.ByTheMinute", "TRUE");
    chart.Script("? Time.Lock.Offset", "30");
    Open();
    EXPECT_EQ(dialog->GetLockMode(), 2);
    EXPECT_TRUE(dialog->IsDlgButtonChecked(1086));
    EXPECT_EQ(Field(1026), "30");
    EXPECT_EQ(Field(1007), "分後");
}

TEST_F(DateDialog, CalendarButtonsAndAClickBesideTheStrip)
{
    Open();
    chart.Clear();
    AfxTestClick(dialog.get(), 2000 + 5 + 19);  // the 20th
    EXPECT_EQ(Field(1001), "20");
    EXPECT_EQ(TimeStatements().back(), "Time.Lock = FALSE; Time = LST(2024,3,20,21,0,0,9.000000)");
    AfxTestClick(dialog.get(), 2000 + 5 + 9);  // the 10th, a new moon
    EXPECT_EQ(Field(1001), "10");
    AfxTestClick(dialog.get(), 2043);  // next month
    EXPECT_EQ(dialog->GetCalendarTitle(), "AD2024/4");
    EXPECT_EQ(Field(1002), "4");
    AfxTestClick(dialog.get(), 2045);  // next year
    EXPECT_EQ(Field(1000), "2025");

    // A click on the strip takes the time under it (a day across the strip's width); the date stays.
    CWnd* strip = dialog->GetDlgItem(1033);
    CRect area;
    strip->GetWindowRect(&area);
    dialog->ScreenToClient(&area);
    chart.Clear();
    const int x = area.Width() / 4;
    dialog->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(area.left + x, area.top + 5));
    const int minutes = std::atoi(Field(1083)) * 60 + std::atoi(Field(1009));
    EXPECT_NEAR(minutes, x * 1440.0 / area.Width(), 1.0);
    EXPECT_EQ(Field(1011), "0");
    CString expected;
    expected.Format("Time.Lock = FALSE; Time = LST(2025,4,10,%d,%d,0,9.000000)", minutes / 60, minutes % 60);
    EXPECT_EQ(TimeStatements().back(), expected.str());

    chart.Clear();
    dialog->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));  // beside the strip
    EXPECT_EQ(TimeStatements().size(), 1u) << "the time is sent again";
}

// The calendar in every look: the new-moon day's number reads on its disc in both night styles, and the
// selected day's frame shows on the calendar's background in every look (red, or where red does not show
// there, a colour of the style that does).
TEST_F(DateDialog, NewMoonNumberAndSelectedDayShowInEveryLook)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks())
    for (bool byOwner : {true, false}) {
        SCOPED_TRACE(testing::Message() << look.name << (byOwner ? ", made by the chart bar" : ", made with the charts"));
        PutLookInForce(look);
        Open(byOwner);
        auto picture = [&](int day) {
            return dialog->GetDlgItem(2000 + 5 + day - 1)->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // March 2024: new moon on the 10th, the 15th selected.
        const QImage moon = picture(10), selected = picture(15);
        const int cx = moon.width() / 2, cy = moon.height() / 2 - 1;
        const int r = std::min(moon.width() / 2 - 2, moon.height() / 2);
        const QRgb disc = moon.pixel(cx - r + 3, cy + r / 2);  // inside the disc, beside the number
        double number = 1.0;
        for (int y = cy - r / 2; y <= cy + r / 2; ++y)
            for (int x = cx - r / 2; x <= cx + r / 2; ++x) number = std::max(number, AfxContrastRatio(moon.pixel(x, y), disc));
        if (look.scheme >= 0) EXPECT_GE(number, AFX_GRAPH_MIN_CONTRAST) << "the new moon's number on its disc";
        const QRgb background = selected.pixel(selected.width() / 2, 3), frame = selected.pixel(0, selected.height() / 2);
        EXPECT_GE(AfxContrastRatio(frame, background), AFX_GRAPH_MIN_CONTRAST) << "the selected day's frame";
        dialog->DestroyWindow();
        dialog.reset();
    }
}

TEST_F(DateDialog, CloseTellsTheOwner)
{
    Open();
    owner.Clear();
    AfxTestClick(dialog.get(), 8);
    Settle();
    EXPECT_EQ(open, 0);
    EXPECT_FALSE(dialog->IsFilled());
    const auto closed = owner.Messages(WM_CHARTDLG_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].lParam, 11016);
}

}  // namespace
