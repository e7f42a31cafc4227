/*
 * Drives the chart bar inside a real frame window, with a scripted chart standing behind it that
 * records the statements it is sent and can be given fixed replies. Most checks follow one
 * pattern: note how many statements have been sent, act on the bar, then search what was added.
 * Work the bar puts off, such as the first paint or a question to the user, happens when Deliver
 * is called, so the place of that call matters. The last tests leave the shared fixture and
 * compare drawn pictures of the bar and of the chart toolbars in different looks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "BarCorVel.h"
#include "ChartFixture.h"
#include "ChartTargetText.h"
#include "FwClock.h"
#include "FwPaths.h"
#include "Gallery.h"
#include "GalleryCheck.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "Profile.h"
#include "Registry.h"
#include "VelMessages.h"

namespace {

// The scripted chart with the engine's click and mouse reports reachable.
class EventChart : public ScriptedChart {
public:
    using CCorVel::Engine;
};

// The main frame's side: counts what the bar sends it.
class CTestMainFrame : public CMDIFrameWnd {
public:
    int clickData = 0;
    int barClosed = 0;
    LRESULT OnClickData(WPARAM, LPARAM)
    {
        ++clickData;
        return 0;
    }
    LRESULT OnBarClose(WPARAM, LPARAM)
    {
        ++barClosed;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
    ON_MESSAGE(WM_CHART_CLICKDATA, OnClickData)
    ON_MESSAGE(WM_CHARTBAR_CLOSE, OnBarClose)
END_MESSAGE_MAP()

CString Text(CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return s;
}

// Starts a test with a bar that is created, shown and painted once, and with no saved chart state.
// The bar is given the chart in its constructor; the chart pointer here is just a way to reach it,
// and Close clears it together with the bar.
class ChartBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before Open: a bar that finds a state file plays it instead of sending the
        // program's defaults, so one test's chart settings would leak into the next.
        QFile::remove(QString::fromUtf8(CBarCorVel::GetStateFilePath().GetString()));
        app = std::make_unique<CWinApp>("Skytest");
        frame = new CTestMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW));
        app->m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 1000, 800);
        frame->ShowWindow(SW_SHOW);
        Open();
    }
    void TearDown() override
    {
        // Responders capture locals of the test body by reference, and those are gone by now.
        // Clearing the responder first keeps a message box raised during Close from calling into
        // them.
        AfxSetMessageBoxResponder({});
        AfxClearTestClock();
        Close();
        // The frame goes after the bar docked in it, and the application last, so that whatever
        // the destruction leaves to deliver still finds an application.
        if (IsWindow(frame)) frame->DestroyWindow();
        Deliver();
        app.reset();
    }
    // A bar as the frame makes it: id 1001, docked, then the frame's flags.
    void Open()
    {
        chart = new EventChart;
        bar = std::make_unique<CBarCorVel>(chart);
        ASSERT_TRUE(bar->Create("星図ｳｨﾝﾄﾞｳ", frame, CSize(900, 700), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        // The bar keeps the addresses of these two fields. A test changes realTime to steer the
        // bar, and the bar writes shown when its close box is used.
        bar->SetRealTime(&realTime);
        bar->SetShowCorVel(&shown);
        Deliver();
    }
    void Close()
    {
        // The window is destroyed before the object because the placement, the clock series and
        // the chart state are saved on that path. A bar whose window was never made or is already
        // gone is just released.
        if (bar && IsWindow(bar.get())) bar->DestroyWindow();
        bar.reset();
        chart = nullptr;
        Deliver();
    }
    // The statements sent after a mark, where from is an earlier chart->sent.size(). With nothing
    // new the result is empty. The mark must come from the same chart, since Open makes a new one
    // with its own list.
    std::vector<std::string> SentSince(size_t from) const
    {
        return std::vector<std::string>(chart->sent.begin() + long(from), chart->sent.end());
    }
    // Matches a part of a statement, so an expectation may leave out what comes before or after
    // it.
    static bool Has(const std::vector<std::string>& sent, const std::string& part)
    {
        for (const std::string& s : sent)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<CWinApp> app;
    CTestMainFrame* frame = nullptr;
    std::unique_ptr<CBarCorVel> bar;
    EventChart* chart = nullptr;
    // 1 while the chart follows the present time; with 0 the clock sends no time to the engine.
    int realTime = 1;
    int shown = 1;
};

TEST_F(ChartBar, CreatedWithFieldsAboveTheChartAndInitialisedOnFirstPaint)
{
    EXPECT_EQ(bar->GetDlgCtrlID(), 1001);
    EXPECT_EQ(chart->GetDlgCtrlID(), 1001);
    EXPECT_EQ(Text(bar->m_wndTelescopeLabel), "望遠鏡：");
    EXPECT_EQ(Text(bar->m_wndTargetLabel), "ﾀｰｹﾞｯﾄ：");
    // Open has already delivered the first paint, so the set-up is finished before the test body
    // starts.
    EXPECT_TRUE(bar->IsCorVelInitialized());
    EXPECT_TRUE(chart->Sent("Initialize Velar"));
    EXPECT_NE(Text(bar->m_wndStatus).Find("月齢"), -1);

    // Target and telescope rows, then the status line, then the chart with its scroll bars.
    auto place = [&](CWnd& w) {
        // Window rectangles are in screen coordinates; converting them to the bar's client area
        // makes them comparable with each other and with client.
        CRect r;
        w.GetWindowRect(&r);
        bar->ScreenToClient(&r);
        return r;
    };
    CRect client;
    bar->GetClientRect(&client);
    const CRect target = place(bar->m_wndTarget), scope = place(bar->m_wndTelescope), status = place(bar->m_wndStatus);
    const CRect view = place(*chart), vbar = place(bar->m_wndVScroll), hbar = place(bar->m_wndHScroll);
    // The rows may touch or leave a gap but not overlap, hence the inequalities. The scroll bars
    // must meet the chart and the client edge exactly.
    EXPECT_LE(target.bottom, scope.top);
    EXPECT_LE(scope.bottom, status.top);
    EXPECT_LE(status.bottom, view.top);
    EXPECT_GT(view.Height(), 300);
    EXPECT_EQ(vbar.left, view.right);
    EXPECT_EQ(vbar.right, client.right);
    EXPECT_EQ(hbar.top, view.bottom);
    EXPECT_EQ(hbar.bottom, client.bottom);
    // The labels are not clipped.
    for (CStatic* label : {&bar->m_wndTargetLabel, &bar->m_wndTelescopeLabel}) {
        auto* w = qobject_cast<QLabel*>(label->GetWidget());
        ASSERT_NE(w, nullptr);
        // The text is measured in the label's own font, so a wider font or a narrower label shows
        // up here as clipping.
        EXPECT_LE(w->fontMetrics().horizontalAdvance(w->text()), w->contentsRect().width()) << w->text().toStdString();
    }
}

TEST_F(ChartBar, PlacementAndClockSeriesKeptOnDestroy)
{
    bar->ChangeTimeSeries(TRUE);  // JST -> UT at +9 h
    Close();
    // The default of -1 is no valid result, so an entry that was not written fails the check.
    // Series 2 is UT.
    EXPECT_EQ(CRegistry::Read("BarCorVel", "TimeSeries", -1), 2);
    EXPECT_EQ(CRegistry::Read("BarCorVel", "Floating", -1), 0);
    // The docking size is kept in a section named after the bar's id, here 1001.
    EXPECT_GT(AfxGetAppProfile().GetProfileInt("BarCorVel-SCBar-1001", "sizeHorzCY", 0), 0);
    // A new bar object is made, so the series can come only from the stored setting.
    Open();
    EXPECT_EQ(bar->m_nTimeSeries, 2);
}

TEST_F(ChartBar, ClickGivesTheTargetLineAndTellsTheFrame)
{
    // Find gives the engine's reference for the star, which is what a click on the chart reports.
    const std::string vega = chart->Find("Vega");
    ASSERT_FALSE(vega.empty());
    chart->Engine().NotifyClick(vega);
    Deliver();
    EXPECT_EQ(frame->clickData, 1);
    EXPECT_EQ(bar->GetClickDataObject(), vega.c_str());
    // Right ascension is in hours and declination in degrees: 18.6156 h is 18h 36.9m, which is why
    // the target field below begins with 18h.
    EXPECT_NEAR(bar->GetClickDataRA(), 18.6156, 0.01);
    EXPECT_NEAR(bar->GetClickDataDec(), 38.78, 0.05);
    const CString line = bar->GetClickDataStr();
    // Position 0 means that the line starts with the coordinates; the magnitude comes later in the
    // line.
    EXPECT_EQ(line.Find(ChartTargetRa(bar->GetClickDataRA()) + ", " + ChartTargetDec(bar->GetClickDataDec())), 0)
        << line.GetString();
    EXPECT_NE(line.Find("等"), -1) << line.GetString();
    // The target field shows the line with one blank in front of it.
    EXPECT_EQ(Text(bar->m_wndTarget).Find(" 18h"), 0);
}

TEST_F(ChartBar, TargetLineCases)
{
    // The first two cases use -0.5 degrees because the whole degrees are then zero and the sign
    // has to survive on its own: 0.5 * 60 gives 30.0 minutes and the text must read -00, not +00.
    // In the third, 1.04 is rounded to 1.0.
    const std::string star = chart->Find("Vega");
    const struct {
        const char* dec;
        const char* magnitude;
        const char* expectEnd;  // the line ends so
        const char* decText;
    } cases[] = {
        {"-0.5", "", " ", "-00ﾟ30.0' "},         // no magnitude: ends in the blank before it
        {"-0.5", "*", " ", "-00ﾟ30.0' "},        // the engine's "no value" too
        {"45.0", "1.04", "1.0等", "+45ﾟ00.0' "},
    };
    for (const auto& c : cases) {
        chart->Reply(star, ".Position.Dec", c.dec);
        chart->Reply(star, ".Magnitude", c.magnitude);
        // The click handler is called directly, so it asks for the replies just set and the line
        // is ready without a Deliver.
        bar->OnCorVelClickData(star.c_str());
        const std::string line = bar->GetClickDataStr().str();
        EXPECT_NE(line.find(c.decText), std::string::npos) << line;
        // Compares the last bytes, not characters: strlen counts the bytes of the multi-byte
        // magnitude sign as well. The line has to be at least as long as the expected ending, or
        // the subtraction wraps round and substr throws.
        EXPECT_EQ(line.substr(line.size() - strlen(c.expectEnd)), c.expectEnd) << line;
    }
}

TEST_F(ChartBar, ReferenceThatCouldCarryAStatementIsRefused)
{
    // A semicolon separates statements, so a reference containing one would run a second statement
    // of its own when the bar builds its text around it.
    const size_t before = chart->sent.size();
    bar->OnCorVelClickData("Star.HR#7001; Initialize Velar");
    bar->ToCenter("DeepSky.M42.Position; Initialize Velar");
    EXPECT_FALSE(bar->IsVisible("Star; Initialize Velar; Star"));
    // The refusal comes before the engine is reached: not even a query goes out, and the frame is
    // not told of a click.
    EXPECT_TRUE(SentSince(before).empty());
    EXPECT_EQ(frame->clickData, 0);
    bar->ToCenter("DeepSky.M42");
    // A plain reference is sent as three joined statements: stick the object to the screen, draw,
    // and let go again, so the object does not stay tied to the centre.
    EXPECT_TRUE(Has(SentSince(before), "DeepSky.M42.StickOnScreen = true; show velar; DeepSky.M42.StickOnScreen = false"));
}

TEST_F(ChartBar, CameraNameWithAQuoteIsNotSent)
{
    // The camera name is sent inside double quotes, so a quote within it would end the string
    // early. Just the name is held back; the chip size still goes out.
    CRegistry::Write("Ccd", "Camera", "ST-7 \"XME\"");
    CRegistry::Write("Ccd", "ChipWidth", 6.9);
    const size_t before = chart->sent.size();
    bar->UpdateAngleOfField();
    const auto sent = SentSince(before);
    EXPECT_FALSE(Has(sent, "AngleOfField.Camera"));
    EXPECT_TRUE(Has(sent, "AngleOfField.HorizontalSize = 6.9"));
    CRegistry::Write("Ccd", "Camera", "ST-7XME");
    // With a name free of quotes the same call sends it.
    bar->UpdateAngleOfField();
    EXPECT_TRUE(chart->Sent("AngleOfField.Camera = \"ST-7XME\""));
}

TEST_F(ChartBar, ScrollingMovesTheCentreAndDrawingMovesTheBars)
{
    chart->Doit("View.Mode = Mode(HRZ); View.Center = Hrz(0, 30); Show Velar");
    Deliver();  // Drawing: the bars follow the centre
    // The thumbs move because the drawn chart reports back to the bar. Altitude 30 puts the
    // vertical thumb at 60, which is 90 - 30.
    EXPECT_EQ(bar->m_wndHScroll.GetScrollPos(), 179);
    EXPECT_EQ(bar->m_wndVScroll.GetScrollPos(), 60);

    chart->replies["? View.Zooming"] = "FALSE";  // fixed 12-degree steps
    chart->replies["? View.AtmosphericRefraction"] = "FALSE";
    chart->replies["? View.Center.Position.Altitude"] = "30";
    // The bar works from values it has read earlier, so changed replies count for scrolling once
    // this call has read them again.
    bar->OnUpdateCorVel();
    size_t before = chart->sent.size();
    // Line down lowers the altitude by one step, 30 - 12 = 18, and the star in the statement
    // leaves the azimuth as it is.
    bar->ScrollWindow(3);  // line down: 12 degrees
    EXPECT_TRUE(Has(SentSince(before), "View.Center = Hrz(*, 18.000000); Show Velar"));
    before = chart->sent.size();
    // This scroll code moves nothing, so no statement may go out.
    bar->ScrollWindow(4);
    EXPECT_TRUE(SentSince(before).empty());

    // With the centre tracking an object the user is asked first, once the scroll notification is over;
    // Cancel changes nothing.
    chart->replies["? View.Center.Track"] = "TRUE";
    int asked = 0;
    int answer = IDCANCEL;
    // The responder reads answer by reference, so assigning IDOK further down changes the reply
    // without installing a new responder.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        ++asked;
        EXPECT_NE(box.text.Find("常時画面中央"), -1);
        return answer;
    });
    before = chart->sent.size();
    bar->ScrollWindow(1);
    // Still 0 right after the scroll: asking inside the notification would open a message box
    // while the scroll bar is in the middle of its own handling.
    EXPECT_EQ(asked, 0);
    Deliver();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Has(SentSince(before), "View.Center ="));
    answer = IDOK;
    bar->ScrollWindow(1);
    Deliver();
    // The mark was taken before the cancelled scroll, which the check above showed to have sent no
    // new centre, so the move found here comes from the confirmed scroll.
    EXPECT_TRUE(Has(SentSince(before), "View.Center.Track = FALSE"));
    EXPECT_TRUE(Has(SentSince(before), "View.Center = Hrz("));
}

// Second 20 is a multiple of ten and sends the time, 21 and 29 do not, and second 20 with realTime
// at 0 does not either.
TEST_F(ChartBar, ClockSendsTheTimeOnlyEveryTenSecondsWhileRealTime)
{
    const double at20 = 1710504020.0;  // 2024-03-15 12:00:20 UTC
    const struct {
        double time;
        int realTime;
        bool sent;
    } cases[] = {{at20, 1, true}, {at20 + 1, 1, false}, {at20 + 9, 1, false}, {at20, 0, false}};
    for (const auto& c : cases) {
        AfxSetTestClock(c.time, 0);
        // The bar holds the address of this field, so the assignment takes effect without another
        // call.
        realTime = c.realTime;
        const size_t before = chart->sent.size();
        bar->UpdateCorVel();
        // The searched text stops before the seconds, so a time sent at second 21 or 29 would be
        // found too and fail the cases that expect none.
        EXPECT_EQ(Has(SentSince(before), "Time = UT(2024,3,15,12,0,"), c.sent) << c.time << " " << c.realTime;
    }
    AfxSetTestClock(at20, 0);
    bar->UpdateCorVel();
    EXPECT_TRUE(chart->Sent("Time = UT(2024,3,15,12,0,20) ; Show Velar"));
}

// Follows one fixed moment through the zone time, UT and local mean time, then changes the zone.
// The status line is refreshed by UpdateCorVel even at second 21, when no time is sent to the
// engine.
TEST_F(ChartBar, StatusLineInEachTimeSeries)
{
    AfxSetTestClock(1710504021.0, 0);  // 12:00:21 UTC
    chart->replies["? Location.Longitude"] = "135";
    chart->replies["? Solar.Moon.Age"] = "5.4";
    bar->m_dTimeZone = 9.0;
    bar->m_nTimeSeries = 0;
    // With FALSE the line stays on the zone time, as the check below shows; TRUE steps to the next
    // series.
    bar->ChangeTimeSeries(FALSE);
    bar->UpdateCorVel();
    EXPECT_NE(Text(bar->m_wndStatus).Find("2024/03/15 21:00:21 JST"), -1) << Text(bar->m_wndStatus).GetString();
    // At +9 h a right click goes JST -> UT -> LMT -> JST; LMT at 135 degrees east runs 9 h ahead of UT.
    const char* const expected[] = {"12:00:21  UT", "21:00:21 LMT", "21:00:21 JST"};
    for (const char* e : expected) {
        bar->ChangeTimeSeries(TRUE);
        bar->UpdateCorVel();
        EXPECT_NE(Text(bar->m_wndStatus).Find(e), -1) << Text(bar->m_wndStatus).GetString();
    }
    // Elsewhere the zone time is "LST", never "JST".
    bar->m_dTimeZone = -5.0;
    // The line is back on zone time after the loop, and 12:00:21 UT less 5 hours is 07:00:21.
    bar->ChangeTimeSeries(FALSE);
    bar->UpdateCorVel();
    EXPECT_NE(Text(bar->m_wndStatus).Find("2024/03/15 07:00:21 LST"), -1) << Text(bar->m_wndStatus).GetString();
    // The moon age is read at minute 0 only.
    EXPECT_NE(Text(bar->m_wndStatus).Find("月齢 5"), -1);
    // The clock moves to 12:01:21, so the new age of 9.0 is not asked for and the line keeps the 5
    // taken from 5.4.
    chart->replies["? Solar.Moon.Age"] = "9.0";
    AfxSetTestClock(1710504021.0 + 60, 0);
    bar->UpdateCorVel();
    EXPECT_NE(Text(bar->m_wndStatus).Find("月齢 5"), -1);
}

TEST_F(ChartBar, ExactAndLooseTrueReplies)
{
    chart->replies["? Star.AutoMagnitudelimit"] = "true";  // exact comparison: not automatic
    chart->replies["? Star.AutoMagnitudelimit.Minimum"] = "11";
    chart->replies["? Star.FixedMagnitudelimit.Minimum"] = "6.5";
    bar->UpdateStarMag();
    // The reply "true" does not equal the exact word the bar looks for, so it takes the fixed
    // limit of 6.5 and not the automatic 11.
    EXPECT_DOUBLE_EQ(bar->m_dStarLimit, 6.5);
    chart->replies["? View.Projection"] = "Planisphere";
    chart->replies["? View.Coordinate"] = "Horizon";
    chart->replies["? Milkyway.Visible"] = "true";
    chart->replies["? View.Center.Track"] = "True";
    bar->OnUpdateCorVel();
    EXPECT_EQ(bar->m_strProjection, "Planisphere");
    EXPECT_EQ(bar->m_strCoordinate, "Horizon");
    // These flags ignore case: both "true" and "True" set them.
    EXPECT_TRUE(bar->m_bMilkyWay);
    EXPECT_TRUE(bar->m_bCenterTrack);
    chart->replies["? FieldOfView.Visible"] = "false";
    bar->OnUpdateCorVel();
    EXPECT_FALSE(bar->m_bFieldOfView);
}

TEST_F(ChartBar, StateSavedAndPlayedAfterARestart)
{
    const QString state = QString::fromUtf8(CBarCorVel::GetStateFilePath().GetString());
    // First run: no state file, so the program's defaults.
    EXPECT_TRUE(chart->Sent("Solar.Comet.Vector.Visible = TRUE"));
    EXPECT_FALSE(chart->Sent("Play Script"));
    // A setting changed in the engine, not through the bar, so the file must be written from the
    // engine's own state.
    chart->Doit("Constellation.Boundary.Visible = TRUE");
    Close();
    QFile f(state);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lower-cased so that the searches do not depend on how the engine spells its keywords.
    const QByteArray text = f.readAll().toLower();
    f.close();
    EXPECT_NE(text.indexOf("constellation.boundary.visible = true"), -1);
    // Playing these back at the next start would reset the chart, set an old time or bring back an
    // animation, so they must not be in the file.
    for (const char* dropped : {"init velar", "time =", "animation"}) EXPECT_EQ(text.indexOf(dropped), -1) << dropped;
    // The engine saves into a scratch file first, and that file must be gone once the state file
    // is in place.
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(CBarCorVel::GetScratchFilePath().GetString())));

    // The next run plays it and leaves the defaults out.
    Open();
    EXPECT_TRUE(chart->Sent("Play Script(\"" + CBarCorVel::GetStateFilePath().str() + "\")"));
    // This is a new chart with an empty record, so the statement seen in the first run does not
    // count.
    EXPECT_FALSE(chart->Sent("Solar.Comet.Vector.Visible = TRUE"));
    EXPECT_TRUE(bar->IsVisible("Constellation.Boundary"));

    // A save that the engine did not write keeps the previous state.
    chart->replies["Save Velar,\"" + CBarCorVel::GetScratchFilePath().str() + "\""] = "";
    chart->Doit("Constellation.Boundary.Visible = FALSE");
    bar->SaveVelar();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The chart now has FALSE but the file still says TRUE, which shows that the old state was not
    // overwritten.
    EXPECT_NE(f.readAll().toLower().indexOf("constellation.boundary.visible = true"), -1);
}

TEST_F(ChartBar, CloseBoxClearsTheShownFlagAndTellsTheFrame)
{
    bar->OnCloseBox();
    // Written by the bar through the address it got from SetShowCorVel.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(frame->barClosed, 1);
    // The bar is hidden, not destroyed, so its dock widget can still be asked.
    EXPECT_FALSE(bar->GetDockWidget()->isVisible());
}

TEST_F(ChartBar, MacroNames)
{
    bar->SetMacroFileName(2, "/home/user/macros/evening.crs");
    // The directory and the extension are dropped; a number without a file name gives an empty
    // text, as the next two checks show.
    EXPECT_EQ(bar->GetMacroFileName(2), "evening");
    EXPECT_EQ(bar->GetMacroFileName(1), "");
    EXPECT_EQ(bar->GetMacroFileName(4), "");
}

}  // namespace

namespace {

TEST_F(ChartBar, ThumbOfTheDeclinationBarKeepsItsSign)
{
    chart->Doit("View.Mode = Mode(EQT)");
    bar->OnUpdateCorVel();
    const size_t before = chart->sent.size();
    // The thumb position travels in the high word as 16 unsigned bits, so -30 arrives as 65506 and
    // has to be read back as a signed value. The bar runs downwards, so position -30 means
    // declination +30.
    bar->SendMessage(WM_VSCROLL, MAKEWPARAM(kScrollThumbTrack, static_cast<WORD>(-30)),
                     reinterpret_cast<LPARAM>(&bar->m_wndVScroll));
    EXPECT_TRUE(Has(SentSince(before), "View.Center = EQT_DATE(*, 30.000000); Show Velar"));
}

TEST_F(ChartBar, InitialiseCopiesTheCameraFieldIntoTheSettings)
{
    bar->InitFullCorVel(FALSE);
    double width = 0, offset = 0;
    // The default of -5.0 cannot be mistaken for a result, not even for the -1.0 that stands for a
    // hidden guider field.
    CRegistry::Read("Ccd", "ChipWidth", -5.0, &width);
    CRegistry::Read("Ccd", "TrkCcdOffset", -5.0, &offset);
    EXPECT_DOUBLE_EQ(width, bar->CorVelDouble("? AngleOfField.HorizontalSize"));
    // The expected offset depends on what the engine answers: -1.0 with the guider field hidden,
    // otherwise its distance.
    if (chart->Doit("? AngleOfField.Guider.Visible").CompareNoCase("FALSE") == 0) EXPECT_DOUBLE_EQ(offset, -1.0);
    else EXPECT_DOUBLE_EQ(offset, bar->CorVelDouble("? AngleOfField.Guider.Distance"));
}

TEST_F(ChartBar, WithoutAnEngineCreationFailsWithAMessage)
{
    CString said;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        said = box.text;
        return IDOK;
    });
    // A null chart makes Create fail with a message instead of leaving a bar without an engine.
    CBarCorVel broken(nullptr);
    EXPECT_FALSE(broken.Create("星図ｳｨﾝﾄﾞｳ", frame, CSize(400, 300), TRUE, 1002, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    EXPECT_EQ(said, "CorVel を生成できませんでした。");
    // Nothing to do without a chart.
    broken.UpdateCorVel();
    broken.OnUpdateCorVel();
    broken.ScrollWindow(0);
    // Without a chart a query counts as false.
    EXPECT_FALSE(broken.CorVelBool("? View.Zooming"));
}

}  // namespace

namespace {

TEST_F(ChartBar, RightClickOnTheStatusLineAdvancesTheClock)
{
    // Started from a known series, so that the single step to 2 can be checked.
    bar->m_nTimeSeries = 0;
    CRect status;
    bar->m_wndStatus.GetWindowRect(&status);
    bar->ScreenToClient(&status);
    auto rightClick = [&](QPoint at) {
        // The event goes to the child under the point, as with a real mouse, or to the bar itself
        // where no child lies; the position is converted to that widget's own coordinates.
        QWidget* target = bar->GetWidget()->childAt(at);
        if (!target) target = bar->GetWidget();
        const QPoint local = target->mapFrom(bar->GetWidget(), at);
        const QPointF global = target->mapToGlobal(QPointF(local));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // sendEvent returns after the handling, so the series can be checked straight away.
        QApplication::sendEvent(target, &release);
    };
    rightClick(QPoint(status.left + 40, status.top + 5));
    EXPECT_EQ(bar->m_nTimeSeries, 2);
    // Elsewhere (the target label) nothing changes.
    CRect label;
    bar->m_wndTargetLabel.GetWindowRect(&label);
    bar->ScreenToClient(&label);
    rightClick(QPoint(label.left + 5, label.top + 5));
    EXPECT_EQ(bar->m_nTimeSeries, 2);
}

}  // namespace

namespace {

// Goes through Qt's own scroll bar, so it covers the link from the widget's action to the bar,
// which a direct ScrollWindow call bypasses.
TEST_F(ChartBar, TheScrollBarControlReachesTheBar)
{
    chart->Doit("View.Mode = Mode(HRZ)");
    bar->OnUpdateCorVel();
    const size_t before = chart->sent.size();
    auto* h = qobject_cast<QScrollBar*>(bar->m_wndHScroll.GetWidget());
    ASSERT_NE(h, nullptr);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_TRUE(Has(SentSince(before), "View.Center = Hrz("));
}

}  // namespace

namespace {

TEST_F(ChartBar, PageUpAndPageDownZoomWithinTheLimits)
{
    // Page Up multiplies the angle by 0.8 and Page Down divides by it: 60 gives 48 and 48 gives
    // 60. The results are held between 0.1 and the maximum: 0.12 would give 0.096 and becomes 0.1,
    // 170 would give 212.5 and becomes 180. An unreadable angle counts as 0 and also ends at 0.1.
    const struct {
        const char* angle;
        const char* maximum;
        UINT key;
        const char* sent;
    } cases[] = {
        {"60", "180", VK_PRIOR, "View.Angle = 48.000000; Show Velar"},
        {"0.12", "180", VK_PRIOR, "View.Angle = 0.100000; Show Velar"},
        {"abc", "180", VK_PRIOR, "View.Angle = 0.100000; Show Velar"},
        {"48", "180", VK_NEXT, "View.Angle = 60.000000; Show Velar"},
        {"170", "180", VK_NEXT, "View.Angle = 180.000000; Show Velar"},
    };
    for (const auto& c : cases) {
        chart->replies["? View.Angle"] = c.angle;
        chart->replies["? View.Angle.Maximum"] = c.maximum;
        // Puts the bar in the state before it knows the maximum, so the key itself has to obtain
        // it from the engine.
        bar->m_dViewAngleMax = 0.0;  // not yet re-read by an idle pass
        const size_t from = chart->sent.size();
        MSG msg{};
        msg.hwnd = chart;
        msg.message = WM_KEYDOWN;
        msg.wParam = c.key;
        EXPECT_TRUE(bar->PreTranslateMessage(&msg)) << "the key is used up";
        EXPECT_TRUE(Has(SentSince(from), c.sent)) << c.angle << " " << c.sent;
        // "View.Angle = " is 13 characters long, so atof starts at the number and stops at the
        // semicolon.
        EXPECT_DOUBLE_EQ(bar->m_dViewAngle, std::atof(c.sent + 13)) << "the status line shows the new angle";
    }
    // A real key press in the chart reaches the bar.
    chart->replies["? View.Angle"] = "60";
    const size_t from = chart->sent.size();
    QWidget* top = chart->GetWidget()->window();
    // The key is sent to the window and not to the chart, so it arrives there only if the window
    // is active and the chart has the focus.
    top->activateWindow();
    chart->GetWidget()->setFocus();
    QTest::keyClick(top->windowHandle(), Qt::Key_PageUp);
    EXPECT_TRUE(Has(SentSince(from), "View.Angle = 48.000000; Show Velar"));

    MSG other{};
    other.hwnd = chart;
    other.message = WM_KEYDOWN;
    other.wParam = VK_HOME;
    // A key the bar does not use must come back as FALSE, so that it goes on to its normal
    // handling.
    EXPECT_FALSE(bar->PreTranslateMessage(&other));
}

TEST_F(ChartBar, TheClickDataToolBarSitsBesideTheTelescopeLine)
{
    CClickDataToolBar& tb = bar->m_wndClickData;
    ASSERT_TRUE(IsWindow(&tb));
    // Order matters as well as content, since the buttons are compared by position. The separator
    // takes a place of its own.
    const std::vector<UINT> ids = {2471, 2472, 2487, ID_SEPARATOR, 23104, 23106, 23107};
    ASSERT_EQ(tb.GetCount(), int(ids.size()));
    for (int i = 0; i < tb.GetCount(); ++i) EXPECT_EQ(tb.GetItemID(i), ids[size_t(i)]) << i;
    EXPECT_EQ(Text(tb), "ｸﾘｯｸﾃﾞｰﾀ");
    EXPECT_EQ(tb.GetParent(), bar.get());
    CRect client, r, scope, status;
    bar->GetClientRect(&client);
    tb.GetWindowRect(&r);
    bar->ScreenToClient(&r);
    bar->m_wndTelescope.GetWindowRect(&scope);
    bar->ScreenToClient(&scope);
    bar->m_wndStatus.GetWindowRect(&status);
    bar->ScreenToClient(&status);
    EXPECT_EQ(r.right, client.right);
    EXPECT_LE(scope.right, r.left) << "the telescope line ends before the buttons";
    EXPECT_LE(r.bottom, status.top);
    // Six buttons, the separator not counted, of at least 16 pixels: 96 in all.
    EXPECT_GE(r.Width(), 6 * 16);

    // Its telescope buttons stay off without a telescope, whatever the frame says.
    auto enabled = [&](UINT id) {
        // TRUE also disables the commands for which the frame has no handler.
        tb.OnUpdateCmdUI(frame, TRUE);
        return tb.GetButtonAction(tb.CommandToIndex(id))->isEnabled();
    };
    for (UINT id : {2487u, 23104u, 23106u}) EXPECT_FALSE(enabled(id)) << id;
    bar->SetTelescopeConnected(TRUE);
    // The buttons are disabled before and after connecting, for different reasons, so this flag is
    // what shows that the connection reached the toolbar.
    EXPECT_TRUE(tb.IsTelescopeConnected());
    // Connected: the frame decides; this test frame handles none of them.
    for (UINT id : {2487u, 23104u, 23106u}) EXPECT_FALSE(enabled(id)) << id;
}

// A frame holding only the chart bar, at the size the gallery draws it.
class CChartBarHost : public CFrameWnd {
public:
    CBarCorVel m_wndChart;
    int m_nRealTime = 1;  // the chart shows the present time
    int m_nShown = 1;
    void PostNcDestroy() override {}  // the test owns the window
};

// The bar following the present time with Vega held in the centre, as a user keeps it, drawn through the
// gallery's switch comparison: the bar made in the red look, then a minute later (its clock ticking as the main
// frame's timer makes it) the bar made in the ordinary look and switched to red. On the running clock Vega has
// moved on meanwhile and the scroll bar's thumb shows it, a difference that says nothing of the switch; with the
// wall time held, as the gallery holds it, both bars draw one moment and the comparison finds nothing.
TEST(ChartBarInTheGallery, TheSwitchComparisonAcrossAChangeOfTheMinuteSeesNothingWhileTheWallTimeIsHeld)
{
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>("Skytest");
    OrdinaryLookAfter ordinaryAfter;
    // Restores the clocks when the test ends, also when the ASSERT below returns early. Declared
    // after app, it runs while the application still exists.
    struct ClocksAfter {
        ~ClocksAfter()
        {
            AfxReleaseWallTime();
            AfxClearTestClock();
        }
    } clocksAfter;
    const TestLook& ordinary = TestLooks()[0];
    const TestLook& red = TestLooks()[1];
    const double start = 1710504050.0;  // 2024-03-15 12:00:50 UTC; Vega low in the north at 21:00 JST
    struct Drawn {
        QImage picture;
        int thumb = 0;
    };
    // Makes a bar, centres Vega and returns its picture and thumb position. The host is handed
    // back through the reference so that the window outlives the call and can be compared later.
    // The checks inside are EXPECTs because an ASSERT cannot be used in a function that returns a
    // value.
    const auto draw = [&](bool switched, std::unique_ptr<CChartBarHost>& host) {
        // Each bar starts as the first one did, not from the look the last one kept.
        QFile::remove(QString::fromUtf8(CBarCorVel::GetStateFilePath().GetString()));
        // The look has to be in force before the host is made: the second bar is built in the
        // ordinary look and turned red later.
        PutLookInForce(switched ? ordinary : red);
        host = std::make_unique<CChartBarHost>();
        EXPECT_TRUE(host->LoadFrame(0, WS_OVERLAPPEDWINDOW));
        host->MoveWindow(0, 0, 900, 720);
        CBarCorVel& bar = host->m_wndChart;
        EXPECT_TRUE(bar.Create("星図ｳｨﾝﾄﾞｳ", host.get(), CSize(900, 680), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        bar.SetRealTime(&host->m_nRealTime);
        bar.SetShowCorVel(&host->m_nShown);
        host->ShowWindow(SW_SHOW);
        Deliver();  // the first paint sets the chart up at the present time
        bar.m_pCorVel->Doit("Lookup = \"Vega\"");
        // The first hit of the lookup is treated like a click, since the tracking call below works
        // on the object clicked last.
        bar.OnCorVelClickData(bar.m_pCorVel->Doit("? Lookup.No1.Object"));
        bar.OnCorVelClickDataTrack();
        bar.UpdateCorVel();
        if (switched) {
            // Switched after the bar has been set up and painted, so colours fixed at creation
            // would show in the comparison.
            PutLookInForce(red);
            bar.UpdateCorVel();
        }
        // The chart is drawn, then tells the bar, whose scroll bars follow the centre.
        for (int i = 0; i < 3; ++i) Deliver();
        return Drawn{host->GetWidget()->grab().toImage(), bar.m_wndHScroll.GetScrollPos()};
    };
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "wall time held" : "running clock");
        AfxSetTestClock(start, 9 * 60);
        // Holds the present time at the start of the pass; the test clock can still be advanced
        // below.
        if (held) AfxHoldWallTime(AfxGetUnixTime(), 9 * 60);
        std::unique_ptr<CChartBarHost> made, standing;
        // The reference picture is taken before the minute changes and its window is closed, so
        // the two bars do not stand side by side.
        const Drawn fresh = draw(false, made);
        made->DestroyWindow();
        AfxAdvanceTestClock(60 * 1000);  // 12:01:50: the present minute has changed
        const Drawn switched = draw(true, standing);
        const QStringList faults = AfxGallerySwitchFaults(standing->GetWidget(), switched.picture, fresh.picture);
        standing->DestroyWindow();
        Deliver();
        AfxReleaseWallTime();
        if (held) {
            EXPECT_EQ(switched.thumb, fresh.thumb);
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        } else {
            // This pass is the control: it proves that the comparison does notice a moved thumb,
            // so an empty list in the held pass means something.
            EXPECT_NE(switched.thumb, fresh.thumb);
            ASSERT_FALSE(faults.isEmpty());
            // The scroll bar must be the sole difference; a fault reported for another widget
            // would come from the switch itself.
            for (const QString& f : faults) EXPECT_TRUE(f.startsWith("QScrollBar id1012")) << f.toStdString();
        }
    }
}

TEST(VelToolBarLook, TheDarkLookIsReadWhenTheToolBarIsMade)
{
    // Neither toolbar gets a window: constructing them is enough to read the setting, and dark
    // keeps its look after the setting goes back to 0.
    CRegistry::Write("General", "ColorScheme", 1);
    CVelToolBar dark;
    CRegistry::Write("General", "ColorScheme", 0);
    CVelToolBar plain;
    EXPECT_TRUE(dark.IsDarkLook());
    EXPECT_NE(dark.GetDitherBrush(), nullptr);
    EXPECT_FALSE(plain.IsDarkLook());
    EXPECT_EQ(plain.GetDitherBrush(), nullptr);
}

TEST(VelToolBarLook, EveryChartToolBarPictogramReadsOnBothFaces)
{
    // The gallery's hosts would make an application that outlives the test: this one goes with it.
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>("Skytest");
    int seen = 0;
    for (const AfxGalleryEntry& entry : AfxGalleryEntries()) {
        const std::string name = entry.className;
        if (name != "CBarSet" && name != "CBarView" && name != "CBarObj" && name != "CBarMacro" && name != "CBarTool")
            continue;
        ++seen;
        for (int look : {0, 1}) {
            // Written before the host is opened, because the toolbar reads the setting in its
            // constructor.
            CRegistry::Write("General", "ColorScheme", look);
            std::unique_ptr<CWnd> host = entry.open();
            ASSERT_TRUE(host && host->GetWidget()) << name;
            QWidget* w = host->GetWidget();
            const QStringList faults = AfxGalleryReadingFaults(w, w->grab().toImage());
            EXPECT_TRUE(faults.isEmpty()) << name << " look " << look << ": " << faults.join('\n').toStdString();
            host->DestroyWindow();
        }
    }
    // Leaves the ordinary look in the settings for the tests that follow.
    CRegistry::Write("General", "ColorScheme", 0);
    // Without this count the test would pass even if a renamed class made the loop skip its
    // toolbar.
    EXPECT_EQ(seen, 5);
}

}  // namespace
