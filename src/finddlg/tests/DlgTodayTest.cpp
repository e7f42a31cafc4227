// Today's data over the real engine: what it asks, what it shows, what it stores.
#include <gtest/gtest.h>

#include "DlgToday.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

// Opens the dialog over chart, closes it with the given button and returns it (the texts stay).
void RunToday(CDlgToday& dialog, int button)
{
    // The hook is set before DoModal because DoModal returns only once the dialog has closed, and
    // this button command is what closes it.
    AfxTestWhenModal([button](CWnd* d) { d->SendMessage(WM_COMMAND, button, 0); });
    dialog.DoModal();
}

}  // namespace

TEST(DlgToday, TokyoInAugustAsksOnlyQueriesAndShowsTheDay)
{
    RecordingChart chart;
    // 3h UT in zone +9 is local noon, so the UT date and the local date are both the 15th.
    chart.Doit("Location = location(139.7, 35.6833, 40); Time.Timezone = 9; Time = UT(2024,8,15,3,0,0)");
    // Drops the setup texts, so the exact list compared below holds only what the dialog sent.
    chart.Clear();
    CDlgToday dialog(&chart, nullptr);
    RunToday(dialog, IDOK);
    EXPECT_TRUE(chart.Statements().empty());
    EXPECT_EQ(chart.sent, (std::vector<std::string>{"? Time.Year", "? Time.Month", "? Time.Day", "? Time.TimeZone",
                                                      "? Location.Latitude", "? Location.Longitude",
                                                      "? Location.Height"}));
    EXPECT_STREQ(dialog.m_strDate, "西暦 2024年 8月15日(木)");
    // Julian days begin at noon, so 0h of the date ends in .5; the modified day is 2460537.5 -
    // 2400000.5 = 60537.0.
    EXPECT_STREQ(dialog.m_strJd, "2460537.5");
    EXPECT_STREQ(dialog.m_strMjd, "  60537.0");
    // 0.7 degrees are 42 minutes; for the latitude, 0.6833 * 60 = 40.998 rounds to 41.
    EXPECT_STREQ(dialog.m_strLongitude, "東経139ﾟ42'");
    EXPECT_STREQ(dialog.m_strLatitude, "北緯 35ﾟ41'");
    EXPECT_STREQ(dialog.m_strHeight, "40m");
    EXPECT_STREQ(dialog.m_strTimeZone, "+09:00");
    // Tokyo, 15 August 2024: sunrise about 05:00, transit 11:46, sunset 18:31 (to within two minutes)
    auto minutes = [](const CString& t) { return atoi(t.Left(2)) * 60 + atoi(t.Mid(3)); };
    EXPECT_NEAR(minutes(dialog.m_strSunRise), 5 * 60 + 0, 2);
    EXPECT_NEAR(minutes(dialog.m_strSunTransit), 11 * 60 + 46, 2);
    EXPECT_NEAR(minutes(dialog.m_strSunSet), 18 * 60 + 31, 2);
    EXPECT_LT(minutes(dialog.m_strTwilightBegin), minutes(dialog.m_strSunRise));
    EXPECT_GT(minutes(dialog.m_strTwilightEnd), minutes(dialog.m_strSunSet));
    EXPECT_NE(dialog.m_strMoonAge.Find("."), -1);
    CString pos;
    EXPECT_TRUE(CRegistry::Read("Dialog\\Today", "WindowPos", "", &pos));
}

TEST(DlgToday, NoTwilightAtMidsummerInTheNorthAndBcDates)
{
    RecordingChart chart;
    // At midnight the Sun is only about 90 - 59.9 - 23.4 = 6.7 degrees below the horizon, too
    // little for the twilight limit, so both times read as dashes.
    chart.Doit("Location = location(10.75, 59.9, 0); Time.Timezone = 1; Time = UT(2024,6,21,12,0,0)");
    CDlgToday oslo(&chart, nullptr);
    RunToday(oslo, IDCANCEL);
    EXPECT_STREQ(oslo.m_strTwilightBegin, "--:--");
    EXPECT_STREQ(oslo.m_strTwilightEnd, "--:--");

    // Only the year is scripted; year 0 must come out as 1 BC, padded to five places.
    chart.Script("? Time.Year", "0");
    CDlgToday bc(&chart, nullptr);
    RunToday(bc, IDCANCEL);
    EXPECT_NE(bc.m_strDate.Find("紀元前    1年"), -1);
}

TEST(DlgToday, WithoutAChartEverythingReadsAsZero)
{
    // A null chart is a valid argument: there is nothing to ask, and each number behind the texts
    // checked here counts as 0.
    CDlgToday dialog(nullptr);
    RunToday(dialog, IDOK);
    EXPECT_STREQ(dialog.m_strTimeZone, "+00:00");
    EXPECT_STREQ(dialog.m_strHeight, "0m");
}
