// The visibility check in horizontal coordinates: never-rising objects, the below-horizon graph and the
// time it sends after a click.
#include <gtest/gtest.h>

#include "DlgBelowHorizon.h"
#include "MsgBox.h"
#include "OrrLookCheck.h"
#include "RecordingChart.h"
#include "TestControls.h"
#include "WindowPicture.h"

namespace {

// Drives COrrLookCheck against a scripted chart and checks its return value, the message boxes it
// raises and the statements the chart receives. Each test scripts the chart's answers first, then
// registers a handler with AfxTestWhenModal if a dialog is expected, because DoModal blocks until
// that handler closes it. Message boxes never wait for a user: the responder records their text in
// boxes and returns answer.
struct OrrLookCheckTest : ::testing::Test {
    void SetUp() override
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back((const char*)call.text);
            return answer;
        });
        chart.Doit("View.Coordinate = Horizon");
        // Drops the set-up statement, so a test can compare chart.sent with an exact list.
        chart.Clear();
    }
    // The responder captures this, so it must be gone before the fixture is destroyed.
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    RecordingChart chart;
    std::vector<std::string> boxes;
    int answer = IDOK;
};

}  // namespace

TEST_F(OrrLookCheckTest, OutsideHorizontalCoordinatesEveryObjectPasses)
{
    chart.Script("? view.coordinate", "Equatorial");
    EXPECT_EQ(COrrLookCheck().DoModal(nullptr, &chart, "Solar.Sun", "太陽"), IDOK);
    EXPECT_EQ(chart.sent, (std::vector<std::string>{"? view.coordinate"}));
}

TEST_F(OrrLookCheckTest, NeverRisingObjectsAreReportedWithTheUsersAnswer)
{
    struct Case {
        const char* latitude;
        const char* declination;
        // An object's greatest altitude is 90 - |latitude - declination|. For 35 and -60 that is
        // 90 - 95 = -5, so it never rises; for 35 and -55 it is exactly 0, and this limit counts
        // as rising.
        bool neverRises;
    } cases[] = {{"35", "-60", true}, {"-35", "60", true}, {"35", "-55", false}};
    chart.Script("? view.coordinate", "horizon");  // compared without regard to case
    chart.Script("? Deepsky.No1.position.rightascension", "6");
    for (const Case& c : cases) {
        boxes.clear();
        chart.Script("? location.latitude", c.latitude);
        chart.Script("? Deepsky.No1.position.declination", c.declination);
        // Both routes end in IDCANCEL, from the box or from the graph, so the box count and
        // graphOpened tell them apart.
        answer = IDCANCEL;
        bool graphOpened = false;
        if (!c.neverRises)
            AfxTestWhenModal([&](CWnd* d) {
                graphOpened = true;
                d->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
        EXPECT_EQ(COrrLookCheck().DoModal(nullptr, &chart, "Deepsky.No1", "M42"), IDCANCEL) << c.declination;
        EXPECT_EQ(boxes.size(), c.neverRises ? 1u : 0u) << c.declination;
        EXPECT_EQ(graphOpened, !c.neverRises) << "below the horizon at the chart's time: the graph opens";
        if (c.neverRises) {
            EXPECT_EQ(boxes[0], "M42 は、現在設定されている緯度では見ることができません。");
        }
    }
}

TEST_F(OrrLookCheckTest, SatelliteAlwaysOpensTheGraphAndAClickMovesTheTimeAfterOk)
{
    // Well above the horizon, yet the graph must still open.
    chart.Script("? ArtificialSatellite.no1.Position.Altitude", "45");
    int step = 0;
    bool shown = false;
    AfxTestWhenModal([&](CWnd* d) {
        auto* dialog = static_cast<CDlgBelowHorizon*>(d);
        // Five minutes are 5 / 1440 = 0.00347 of a day. A step of -1 means a wrong interval, while
        // 0 means the dialog never opened.
        step = dialog->m_Graph.GetInterval() > 0.0034 && dialog->m_Graph.GetInterval() < 0.0035 ? 1 : -1;
        CWnd* area = d->GetDlgItem(8001);
        shown = !GetWindowPicture(area).isNull();
        CRect r;
        area->GetWindowRect(&r);
        CPoint p(r.left + r.Width() / 2, r.top + r.Height() / 2);  // the middle of the strip: midnight
        // The click goes to the dialog, not to the graph area, so the point must be in the
        // dialog's client coordinates.
        d->ScreenToClient(&p);
        d->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(COrrLookCheck().DoModal(nullptr, &chart, "ArtificialSatellite.no1", nullptr), IDOK);
    EXPECT_EQ(step, 1) << "satellites are sampled every five minutes";
    EXPECT_TRUE(shown) << "the graph area shows the graph when the dialog opens";
    // the graph puts the chart's time back after sampling; the chosen time is the last statement
    const std::vector<std::string> statements = chart.Statements();
    // Stops the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.back().rfind("Time = LST(2024,3,1", 0), 0u) << statements.back();
    const int hour = atoi(chart.Ask("? LST(Time.Hour)"));
    // Rounding to a pixel may land just before or just after midnight, so both hours pass.
    EXPECT_TRUE(hour == 23 || hour == 0) << "the middle of the strip is about midnight, not " << hour;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OrrLookCheckTest, CancelInTheGraphLeavesTheChartsTime)
{
    AfxTestWhenModal([&](CWnd* d) { d->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    // Read before the dialog opens, because sampling the graph moves the chart's time.
    const CString before = chart.Ask("? Time.JD");
    EXPECT_EQ(COrrLookCheck().DoModal(nullptr, &chart, "ArtificialSatellite.no1", "ISS"), IDCANCEL);
    EXPECT_STREQ(chart.Ask("? Time.JD"), before) << "the chart keeps its time";
}
