/*
 * Checks the chart window through its text interface: replies with and without a window, stored
 * defaults, the exact camera statements, click data, locking between threads and event delivery.
 * RecordingCorVel overrides the virtual Doit, so it sees what the camera setters send before the
 * real engine gets it. Settings are read in the constructors, so a test writes them before it
 * builds its chart, and puts them back because they are shared with the other tests.
 */
#include "CorVel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ChartWidget.h"
#include "Registry.h"
#include "Watchdog.h"

namespace {

// Takes a fixed number of passes, so events queued by other handlers get a turn without the test
// waiting for more to come.
void Pump()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Records every statement that reaches the serialised Doit, in order.
class RecordingCorVel : public CCorVelEx {
public:
    // command must not be null, since a std::string is made from it before CCorVel::Doit can
    // replace it. The list is filled outside m_Section, so only one thread at a time may come
    // through here.
    CString Doit(const char* command) override
    {
        sent.push_back(command);
        return CCorVelEx::Doit(command);
    }
    // Opens the protected section to a test, which can then hold it as if a command were running.
    CCriticalSection& Section() { return m_Section; }
    std::vector<std::string> sent;
};

struct RecordingSink : chart::IChartEventSink {
    void OnReDraw() override { events.push_back("ReDraw"); }
    void OnClickData(const std::string& reference) override { events.push_back("Click " + reference); }
    std::vector<std::string> events;
};

}  // namespace

TEST(CorVel, DoitRoundTripWithAndWithoutWindow)
{
    CCorVelEx chart;
    EXPECT_EQ(chart.Doit("AngleOfField.FocalLength = 1200"), "");
    EXPECT_EQ(chart.Doit("? AngleOfField.FocalLength"), "1200");
    // A plain CCorVel pointer reaches the same engine through the virtual call.
    CCorVel* plain = &chart;
    EXPECT_EQ(plain->Doit("? AngleOfField.FocalLength"), "1200");
    EXPECT_EQ(chart.GetAutoDraw(), 0);
    chart.SetAutoDraw(1);
    EXPECT_NE(chart.GetAutoDraw(), 0);
    EXPECT_NE(chart.GetTables(), nullptr);

    CWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(chart.Create("chart", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 100));
    ASSERT_NE(chart.GetChartWidget(), nullptr);
    EXPECT_EQ(chart.GetDlgCtrlID(), 100);
    EXPECT_EQ(chart.Doit("? AngleOfField.FocalLength"), "1200");
    // The engine belongs to the object and not to the window, so the focal length set before
    // Create can still be read afterwards.
    chart.DestroyWindow();
    EXPECT_EQ(chart.GetChartWidget(), nullptr);
    EXPECT_EQ(chart.Doit("? AngleOfField.FocalLength"), "1200");
}

TEST(CorVel, StoredDefaultsComeFromTheDefaultSection)
{
    // Both values must be stored before chart is built, because its constructor reads the section.
    CRegistry::Write("Default", "Milkyway.Image.Brightness", "2.5");
    CRegistry::Write("Default", "location", "location(10.000000, 20.000000, 30.000000)");
    CCorVelEx chart;
    // Only the two queries add to the reply, joined by a semicolon; the latitude is the second
    // argument of the stored location, 20.
    EXPECT_EQ(chart.Doit("Initialize Velar; ? Milkyway.Image.Brightness;? Location.Latitude"), "2.5;20");
    // Without this, charts built by later tests would start with these defaults.
    CRegistry::DeleteSection(CRegistry::keyProduct, "Default");
}

TEST(CorVel, CameraFrameStatementsFollowAdjustAoF)
{
    struct Case {
        int adjust;
        std::vector<std::string> size, hidden, roll, focal;
    };
    const Case cases[] = {
        {0,
         {"TelescopePos.AngleOfField.HorizontalSize = 15.000000", "TelescopePos.AngleOfField.VerticalSize = 10.000000"},
         {"TelescopePos.AngleOfField.Guider.Visible = FALSE"},
         {"TelescopePos.AngleOfField.Roll = 12.500000"},
         {"TelescopePos.AngleOfField.FocalLength = 800"}},
        {1,
         {"AngleOfField.HorizontalSize = 15.000000", "AngleOfField.VerticalSize = 10.000000",
          "MosaicOfField.HorizontalSize = 15.000000", "MosaicOfField.VerticalSize = 10.000000",
          "TelescopePos.AngleOfField.HorizontalSize = 15.000000", "TelescopePos.AngleOfField.VerticalSize = 10.000000"},
         {"AngleOfField.Guider.Visible = FALSE", "TelescopePos.AngleOfField.Guider.Visible = FALSE"},
         {"AngleOfField.Roll = 12.500000", "MosaicOfField.Roll = 12.500000", "TelescopePos.AngleOfField.Roll = 12.500000"},
         {"AngleOfField.FocalLength = 800", "MosaicOfField.FocalLength = 800",
          "TelescopePos.AngleOfField.FocalLength = 800"}},
    };
    for (const Case& c : cases) {
        // Written before the chart is built, as m_nAdjustAoF is read only in the constructor; each
        // case therefore needs a new chart.
        CRegistry::Write("Ccd", "AdjustAoF", c.adjust);
        RecordingCorVel chart;
        chart.SetCameraSize(10, 15);
        EXPECT_EQ(chart.sent, c.size) << "adjust " << c.adjust;
        // Each triple has one bad value in a different place (zero, negative, NaN), so each of the
        // three comparisons has to hide the guider by itself.
        const std::array<double, 3> hiding[] = {{0, 5, 5}, {5, -1, 5}, {5, 5, NAN}};
        for (const auto& args : hiding) {
            chart.sent.clear();
            chart.SetSubCameraSize(args[0], args[1], args[2]);
            EXPECT_EQ(chart.sent, c.hidden) << "adjust " << c.adjust;
        }
        chart.sent.clear();
        chart.SetCameraRoll(12.5);
        EXPECT_EQ(chart.sent, c.roll);
        chart.sent.clear();
        chart.SetTelescopeFocalLen(800);
        EXPECT_EQ(chart.sent, c.focal);
    }
    // Puts the setting back to 0, which the chart below relies on to send statements for the
    // TelescopePos frame alone.
    CRegistry::Write("Ccd", "AdjustAoF", 0);

    RecordingCorVel chart;
    // The first argument is the vertical size. 6.25 lies exactly halfway between two one-decimal
    // values and is expected as 6.2, not 6.3.
    chart.SetSubCameraSize(4.5, 6.25, 12.04);
    EXPECT_EQ(chart.sent, (std::vector<std::string>{"TelescopePos.AngleOfField.Guider.Visible = TRUE",
                                                    "TelescopePos.AngleOfField.Guider.HorizontalSize = 6.2",
                                                    "TelescopePos.AngleOfField.Guider.VerticalSize = 4.5",
                                                    "TelescopePos.AngleOfField.Guider.Distance = 12.0"}));
    chart.sent.clear();
    chart.Redraw();
    EXPECT_EQ(chart.sent, (std::vector<std::string>{"Show Velar"}));
}

TEST(CorVel, ClickDataReaders)
{
    CCorVelEx chart;
    EXPECT_EQ(chart.GetClickDataRA(), 0.0);  // nothing clicked: empty reply
    EXPECT_EQ(chart.GetClickDataDec(), 0.0);
    EXPECT_EQ(chart.GetClickDataObject(), "");
    // Sets the click by text, so no window or mouse is needed. 5.5 and -5.25 are exact in binary
    // and survive the trip through six-decimal text unchanged.
    chart.Doit("ClickData.Object = Equatorial(5.5,-5.25)");
    EXPECT_DOUBLE_EQ(chart.GetClickDataRA(), 5.5);
    EXPECT_DOUBLE_EQ(chart.GetClickDataDec(), -5.25);
    EXPECT_EQ(chart.GetClickDataObject(), "Equatorial(5.500000,-5.250000)");
}

TEST(CorVel, DoitWaitsForTheCallInTheEngine)
{
    Watchdog dog;
    RecordingCorVel chart;
    std::atomic<bool> returned{false};
    // This thread stands for a caller whose command is in the engine: it holds the section.
    chart.Section().Lock();
    // The call has to come from a second thread, as the one holding the section could not show
    // that others wait.
    std::thread worker([&] {
        CCorVel* plain = &chart;
        plain->Doit("AngleOfField.Roll = 30");
        returned = true;
    });
    // Gives the worker time to reach the lock. A slow start cannot fail the check below, because
    // returned is still false then.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned.load());
    // Must come before join, or the worker would wait for the section and this thread for the
    // worker.
    chart.Section().Unlock();
    dog.Step("worker's Doit after the section is free");
    worker.join();
    EXPECT_TRUE(returned.load());

    // Many callers at once: every text's statements see no other caller in between.
    std::vector<std::thread> callers;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The ranges of the threads do not overlap: t = 2, i = 5 gives 2105, and t = 3
                // starts at 3100. A value set by another caller therefore shows up as a mismatch.
                const int value = 100 + t * 1000 + i;
                const std::string text = "AngleOfField.FocalLength = " + std::to_string(value) +
                                         "; ? AngleOfField.FocalLength";
                // The qualified call passes by the recording override, whose list has no lock.
                // Setting and query share one text and so one hold of the section; as two calls,
                // another thread could change the value in between.
                if (std::string(chart.CCorVelEx::Doit(text.c_str()).GetString()) != std::to_string(value)) ++mismatches;
            }
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(CorVel, EventsReachTheRegisteredSink)
{
    CCorVelEx chart;
    RecordingSink sink;
    chart.AddEventSink(&sink);
    chart.Doit("Show Velar");
    EXPECT_TRUE(sink.events.empty());  // never inside Doit
    Pump();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"ReDraw"}));
    // sink is declared after chart and destroyed before it, so it is taken off while both exist.
    // The count staying at 1 shows that the second redraw no longer reaches it.
    chart.RemoveEventSink(&sink);
    chart.Doit("Show Velar");
    Pump();
    EXPECT_EQ(sink.events.size(), 1u);
}
