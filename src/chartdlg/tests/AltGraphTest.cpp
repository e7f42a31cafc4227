/*
 * Tests the off-screen surface and the altitude graph by drawing into small windows and comparing
 * single pixels, times and rounded altitudes with values worked out by hand. A RecordingChart
 * stands in for the chart: tests script the positions it answers and then look at the commands it
 * was sent. Most graph tests follow one order: SetState, an optional SetTarget, then Draw or Calc,
 * and last the picture. Pixel positions rest on the 400 x 60 strip, so a change of its default
 * size means working them out again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <string>

#include "AltGraph.h"
#include "ChartReply.h"
#include "MemoryDC.h"
#include "NightLooks.h"
#include "OwnerDraw.h"
#include "RecordingChart.h"
#include "WindowPicture.h"
#include "Wnd.h"

namespace {

// Converts to a COLORREF so that pixels can be compared directly with RGB values.
COLORREF Pixel(const QImage& image, int x, int y) { return AfxFromQColor(image.pixelColor(x, y)); }

// A frame with one child window of the strip's size to draw into.
struct StripWindow {
    StripWindow(int width = 400, int height = 60)
    {
        // The frame comes first because the strip needs it as parent; it is 40 pixels larger each
        // way, and the strip sits at (10, 10) inside it.
        frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPED, CRect(0, 0, width + 40, height + 40), nullptr, 0);
        strip.CreateEx(0, nullptr, "strip", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 10 + height), &frame,
                       1033);
    }
    // Declared before strip, so it is destroyed after its child.
    CWnd frame;
    CWnd strip;
};

// The fields after the minute are the seconds, here 0, and the time zone in hours.
tagADATE Date(int year, int month, int day, int hour, int minute = 0, double zone = 9.0)
{
    return tagADATE{year, month, day, hour, minute, 0.0, zone};
}

// At latitude 35.5 an object at the north celestial pole stands 35.5 degrees high at every hour,
// which rounds to the 36 expected below.
tagOBS Tokyo() { return tagOBS{35.5, 139.5, 0.0, 0.0}; }

// Places an object of the chart at a fixed equatorial position for every query of the series.
void Place(RecordingChart& chart, const std::string& path, double raHours, double decDegrees)
{
    // One fixed answer per path makes the object's altitude depend on time and place alone;
    // std::to_string writes six decimals, enough for the values used here.
    chart.Script("? " + path + ".position.RightAscension", std::to_string(raHours));
    chart.Script("? " + path + ".position.Declination", std::to_string(decDegrees));
}

// How often part was sent, counting each statement of a call of several.
int Occurrences(const RecordingChart& chart, const std::string& part)
{
    // A statement must match as a whole, so a longer path that merely contains the text is not
    // counted.
    int n = 0;
    for (const std::string& command : chart.sent)
        for (const std::string& statement : RecordingChart::Parts(command))
            if (statement == part) ++n;
    return n;
}

// One surface is carried through success, change of depth and failure, so each step starts from
// the state the step before left behind.
TEST(MemoryDC, CreatesCopiesAndRefusesWhatItCannotMake)
{
    StripWindow window;
    CMemoryDC empty;
    EXPECT_FALSE(empty.IsReady());
    EXPECT_EQ(empty.Create(&window.strip, 0, 30), 1) << "no area: nothing made, no failure";
    EXPECT_FALSE(empty.IsReady());
    EXPECT_EQ(empty.Create(5, 5, 32, 1), 0) << "the depth form makes no context of its own";

    CMemoryDC surface;
    ASSERT_EQ(surface.Create(&window.strip, 40, 30), 1);
    EXPECT_EQ(surface.GetWidth(), 40);
    EXPECT_EQ(surface.GetHeight(), 30);
    surface.FillSolidRect(0, 0, 40, 30, RGB(10, 20, 30));
    // A single marked pixel in the last corner shows that a copy reaches the full width and height
    // and not only the origin.
    surface.FillSolidRect(39, 29, 1, 1, RGB(200, 0, 0));

    CMemoryDC copy(&surface);
    ASSERT_TRUE(copy.IsReady());
    EXPECT_EQ(copy.GetPixel(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(copy.GetPixel(39, 29), RGB(200, 0, 0));

    // Larger than the surface and filled with white, so that pixels beyond the copied area can be
    // told apart.
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&target);
    EXPECT_TRUE(copy.FullBlt(&dc));
    dc.DeleteDC();
    EXPECT_EQ(Pixel(target, 39, 29), RGB(200, 0, 0));
    EXPECT_EQ(Pixel(target, 40, 30), RGB(255, 255, 255)) << "only width x height is copied";

    // This form succeeds here because the surface still has the context made by the window form
    // above.
    EXPECT_EQ(surface.Create(24, 16, 24, 1), 1);
    EXPECT_EQ(surface.GetPicture().format(), QImage::Format_BGR888);
    EXPECT_EQ(surface.Create(24, 16, 32, 2), 0) << "one plane only";
    EXPECT_FALSE(surface.IsReady());
    // The first size is too wide, the second is 400 million pixels though each side is allowed,
    // and the third is negative.
    for (const CSize size : {CSize(40000, 10), CSize(20000, 20000), CSize(-5, 10)}) {
        EXPECT_EQ(surface.Create(&window.strip, size.cx, size.cy), 0) << size.cx << " x " << size.cy;
        EXPECT_FALSE(surface.IsReady());
        // The failed call above has emptied the surface, so this one returns 0 for want of a
        // context before it looks at the size.
        EXPECT_EQ(surface.Create(size.cx, size.cy, 32, 1), 0);
    }

    // A source that was never created has width 0, so the copy constructor returns early and does
    // not throw.
    CMemoryDC fresh;
    CMemoryDC none(&fresh);
    EXPECT_FALSE(none.IsReady());
    // The last refused size left width -5 and height 10 without a context, so the copy gets past
    // the zero-size exit and throws.
    EXPECT_ANY_THROW(CMemoryDC broken(&surface)) << "a source that has its size but no pixels";
}

TEST(AltGraph, TimeAxisSpanAndStepCount)
{
    // The count is four steps an hour plus the closing one: 12 x 4 + 1 = 49 and 24 x 4 + 1 = 97.
    // With midnight set the span is centred on a midnight, so 12 hours start at 18:00 and 24 hours
    // at 12:00.
    const struct {
        int span, midnight, hour;
        tagADATE start;
        int count;
    } cases[] = {
        {12, 1, 3, Date(2024, 3, 14, 18), 49},   // before noon: the previous evening
        {12, 1, 15, Date(2024, 3, 15, 18), 49},  // after noon: this evening
        {24, 0, 15, Date(2024, 3, 15, 0), 97},   // the date dialog's day strip
        {24, 1, 2, Date(2024, 3, 14, 12), 97},
    };
    const tagOBS site = Tokyo();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "span " << c.span << " midnight " << c.midnight << " hour " << c.hour);
        CAltGraph graph;
        graph.SetState(c.span, c.midnight, 1.0, 0.0);
        // The half hour keeps the current time off the start of the axis, so the two checks below
        // cannot be met by one value.
        tagADATE date = Date(2024, 3, 15, c.hour, 30);
        tagOBS place = site;
        graph.SetAtime(&date, &place);
        EXPECT_EQ(graph.GetCount(), c.count);
        // The tolerance of 1e-9 day is less than a tenth of a millisecond.
        EXPECT_NEAR(graph.GetStartJD(), GetJd(&c.start), 1e-9);
        EXPECT_NEAR(graph.GetNowJD(), GetJd(&date), 1e-9);
    }
    CAltGraph graph;
    graph.SetState(12, 1, 2.0, 0.0);
    EXPECT_DOUBLE_EQ(graph.GetInterval(), 1.0 / 96.0) << "0 keeps the 15-minute step";
    graph.SetState(12, 1, 2.0, 1.0 / 48.0);
    EXPECT_DOUBLE_EQ(graph.GetInterval(), 1.0 / 48.0);
    EXPECT_EQ(graph.GetAltMag(), 2.0);
}

TEST(AltGraph, SkyColourAndWholeAltitudes)
{
    // These values fit adding 0.5 and cutting towards zero: -1.2 becomes -0.7 and then 0, while
    // -1.6 becomes -1.1 and then -1.
    EXPECT_EQ(CAltSeries::Whole(-1.2), 0.0);
    EXPECT_EQ(CAltSeries::Whole(-1.6), -1.0);
    EXPECT_EQ(CAltSeries::Whole(35.5), 36.0);
    // Only the green part changes, falling from 192 with the Sun at the horizon to 0 from -18
    // degrees down; -15 and -17 share one band.
    const struct {
        double a;
        COLORREF colour;
    } cases[] = {
        {0, RGB(0, 192, 255)},    {-1, RGB(0, 160, 255)},  {-3, RGB(0, 128, 255)}, {-6, RGB(0, 96, 255)},
        {-9, RGB(0, 64, 255)},    {-12, RGB(0, 32, 255)},  {-15, RGB(0, 16, 255)}, {-17, RGB(0, 16, 255)},
        {-18, RGB(0, 0, 255)},    {-90, RGB(0, 0, 255)},
    };
    for (const auto& c : cases) EXPECT_EQ(CAltGraph::SkyColour(c.a), c.colour) << c.a;
}

// The date dialog's strip: 24 hours from 00:00 at 400 x 60, drawn at 06:00 local time.
TEST(AltGraph, DayStripPicture)
{
    StripWindow window;
    RecordingChart chart;
    Place(chart, "solar.moon", 0.0, 90.0);  // at the pole: always up at 35.5 N
    CAltGraph graph;
    graph.SetState(24, 0, 1.0, 0.0);
    tagADATE date = Date(2024, 6, 21, 6);
    tagOBS site = Tokyo();
    ASSERT_TRUE(graph.Draw(&window.strip, &chart, &date, &site));
    EXPECT_EQ(graph.GetCount(), 97);

    const QImage picture = graph.GetPicture();
    ASSERT_EQ(picture.size(), QSize(400, 60));
    EXPECT_EQ(GetWindowPicture(&window.strip), picture) << "the picture is shown on the window";

    // Sky: night at midnight, day at noon (June, 35.5 N).
    const int noon = 200 + 2, midnight = 2;
    // Both columns lie 2 pixels right of their hour, clear of the lines drawn at the hour itself.
    EXPECT_EQ(Pixel(picture, midnight, 56), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(picture, noon, 56), RGB(0, 192, 255));
    // Each column has the colour of its step's Sun altitude.
    const CAltSeries& sun = graph.GetSunSeries();
    // The series has 97 values but the picture 96 columns of steps: the last value would start at
    // x = 400, just outside.
    for (int i = 0; i < 96; ++i) {
        const int x = static_cast<int>(400.0 / 96 * i);
        if (i % 4 == 0) continue;  // hour lines (the current-time line at 06:00 among them)
        EXPECT_EQ(Pixel(picture, x, 50), CAltGraph::SkyColour(sun.GetAt(i))) << "step " << i;
    }
    // The Moon's bar across the middle in every column, 8 rows high.
    for (int x : {3, 120, 397}) {
        // Rows 26 to 33 are the eight rows around the middle, 60 / 2 = 30; the rows on either side
        // must not have the bar's colour.
        EXPECT_EQ(Pixel(picture, x, 26), RGB(192, 192, 0)) << x;
        EXPECT_EQ(Pixel(picture, x, 33), RGB(192, 192, 0)) << x;
        EXPECT_NE(Pixel(picture, x, 25), RGB(192, 192, 0)) << x;
        EXPECT_NE(Pixel(picture, x, 34), RGB(192, 192, 0)) << x;
    }
    // Hour lines at trunc(400 / 24 x K), green below the labels; the current-time line at 06:00.
    for (int k = 1; k < 24; ++k) {
        const int x = static_cast<int>(400.0 / 24 * k);
        if (k == 6) continue;
        EXPECT_EQ(Pixel(picture, x, 50), RGB(0, 192, 0)) << "hour " << k;
    }
    // 06:00 falls at 400 / 24 x 6 = 100. Step 24 also starts there, so its sky colour at 101 shows
    // that the line is one pixel wide.
    EXPECT_EQ(Pixel(picture, 100, 50), RGB(192, 0, 0));
    EXPECT_EQ(Pixel(picture, 101, 50), CAltGraph::SkyColour(sun.GetAt(24)));

    // Labels only on even hours for a span of 13 hours or more: black glyph pixels near the top.
    auto hasText = [&](int x) {
        // Eight columns each side cover 208 to 224 for hour 13, which keeps clear of the
        // neighbouring label centres at 200 and 233.
        for (int y = 0; y < 20; ++y)
            for (int dx = -8; dx <= 8; ++dx)
                if (Pixel(picture, x + dx, y) == RGB(0, 0, 0)) return true;
        return false;
    };
    EXPECT_TRUE(hasText(static_cast<int>(400.0 / 24 * 12)));
    EXPECT_FALSE(hasText(static_cast<int>(400.0 / 24 * 13)));
}

TEST(AltGraph, TargetBarsAndMoonBelowTheHorizon)
{
    StripWindow window;
    RecordingChart chart;
    Place(chart, "solar.moon", 0.0, -90.0);   // never up
    Place(chart, "solar.mars", 0.0, 90.0);    // always 36 degrees up
    CAltGraph graph;
    graph.SetState(24, 1, 1.0, 0.0);
    // The target has to be set before Draw, which computes its series.
    ASSERT_TRUE(graph.SetTarget("solar.mars"));
    tagADATE date = Date(2024, 6, 21, 22);
    tagOBS site = Tokyo();
    ASSERT_TRUE(graph.Draw(&window.strip, &chart, &date, &site));
    const QImage picture = graph.GetPicture();
    // 36 / 90 x 42 = 16.8 is cut to 16 rows, so the bar runs from row 39 to row 54 and the
    // baseline lies on row 55.
    const int base = 60 - 5, top = base - static_cast<int>(36.0 / 90 * (60 - 18));  // 55 and 39
    for (int x : {3, 150, 396}) {
        // Row 30 would be inside the Moon's bar and lies above the target's, so it shows the
        // absence of the first without touching the second.
        EXPECT_NE(Pixel(picture, x, 30), RGB(192, 192, 0)) << "no Moon bar";
        EXPECT_EQ(Pixel(picture, x, top), RGB(255, 0, 0)) << x;
        EXPECT_EQ(Pixel(picture, x, base - 1), RGB(255, 0, 0)) << x;
        EXPECT_NE(Pixel(picture, x, top - 1), RGB(255, 0, 0)) << x;
        EXPECT_EQ(Pixel(picture, x, base), RGB(255, 0, 0)) << "the baseline";
        EXPECT_NE(Pixel(picture, x, base + 1), RGB(255, 0, 0)) << x;
    }
    EXPECT_EQ(graph.GetTargetSeries().GetAt(0), 36.0);

    // A refused target path sends nothing and keeps the one before.
    EXPECT_FALSE(graph.SetTarget("solar.mars; Quit"));
    EXPECT_FALSE(graph.SetTarget("Solar \"Sun\""));
}

// The target's bars in every look: red in the ordinary one; in both night styles, column by column, a colour
// of the style that reads on the sky behind it (red reads on neither the day's nor the night's blue).
TEST(AltGraph, TargetBarsReadOnTheSkyBehindThemInEveryLook)
{
    // Declared outside the loop, so it lasts through all looks and is destroyed even when an
    // ASSERT leaves the test early.
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        // The look is chosen before the window and the graph are made, so both come into being
        // under it.
        PutLookInForce(look);
        StripWindow window;
        RecordingChart chart;
        Place(chart, "solar.moon", 0.0, -90.0);
        Place(chart, "solar.mars", 0.0, 90.0);  // always 36 degrees up
        CAltGraph graph;
        graph.SetState(24, 1, 1.0, 0.0);
        ASSERT_TRUE(graph.SetTarget("solar.mars"));
        tagADATE date = Date(2024, 6, 21, 22);
        tagOBS site = Tokyo();
        ASSERT_TRUE(graph.Draw(&window.strip, &chart, &date, &site));
        const QImage picture = graph.GetPicture();
        // Columns from noon through midnight to noon (clear of the hour lines): the bar against the sky just
        // above its top, and the baseline against the sky below it.
        for (int x : {3, 100, 158, 205, 300, 395}) {
            // Row 50 is inside the bar, row 36 is above its top at 39, and row 55 is the baseline.
            const COLORREF bar = Pixel(picture, x, 50), sky = Pixel(picture, x, 36), line = Pixel(picture, x, 55);
            // A negative scheme marks the ordinary look, the one case with a fixed colour; the
            // night looks are held only to a minimum contrast.
            if (look.scheme < 0) {
                EXPECT_EQ(bar, RGB(255, 0, 0)) << x;
                EXPECT_EQ(line, RGB(255, 0, 0)) << x;
            } else {
                EXPECT_GE(AfxContrastRatio(TestRgb(bar), TestRgb(sky)), AFX_GRAPH_MIN_CONTRAST) << x;
                EXPECT_GE(AfxContrastRatio(TestRgb(line), TestRgb(Pixel(picture, x, 57))), AFX_GRAPH_MIN_CONTRAST) << x;
            }
        }
    }
}

TEST(AltGraph, QueriesPerSeriesAndTheChartTimeComesBack)
{
    RecordingChart chart;
    // Read before the first Clear, so these questions do not enter the counts below.
    const CString before = chart.Ask("? LST(Time)");
    const CString zoneBefore = chart.Ask("? Time.Timezone");
    tagOBS site = Tokyo();
    // perStep is 1 for an object whose position is asked anew at each of the 97 steps and 0 for
    // one asked once per series.
    const struct {
        const char* name;
        int perStep;
    } cases[] = {
        {"solar.jupiter", 0},
        {"ArtificialSatellite", 0},  // no satellite after the word: a fixed object
        {"ArtificialSatellite.No1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart.Clear();
        CAltSeries series;
        ASSERT_TRUE(series.Calc(&chart, c.name, 2460476.0, 97, 1.0 / 96, 5.5, &site));
        EXPECT_EQ(series.GetSize(), 97);
        const int asked = Occurrences(chart, std::string("? ") + c.name + ".position.RightAscension");
        EXPECT_EQ(asked, c.perStep ? 97 : 1);
        EXPECT_EQ(Occurrences(chart, std::string("? ") + c.name + ".position.Declination"), asked);
        // The limit allows two calls besides the position queries: 97 + 2 = 99, or 1 + 2 = 3.
        EXPECT_LE(chart.sent.size(), static_cast<size_t>(c.perStep ? 99 : 3)) << "few calls for a series";
        // Asked after the counting, so that these queries cannot add to it.
        EXPECT_EQ(chart.Ask("? LST(Time)"), before);
        EXPECT_EQ(chart.Ask("? Time.Timezone"), zoneBefore);
    }
    // A fixed object's steps are those of the full conversion at every step.
    Place(chart, "solar.mars", 7.25, 23.5);
    CAltSeries mars;
    ASSERT_TRUE(mars.Calc(&chart, "solar.mars", 2460476.0, 97, 1.0 / 96, 9.0, &site));
    int differ = 0;
    for (int i = 0; i < 97; ++i) {
        // The right ascension is passed in degrees here, 7.25 hours x 15 = 108.75, while the
        // chart's scripted answer is in hours.
        const double exact = CAltSeries::ExactAltitude(2460476.0 + i / 96.0, 9.0, &site, 7.25 * 15, 23.5);
        EXPECT_NEAR(mars.GetAt(i), exact, 1.0) << i;
        if (mars.GetAt(i) != exact) ++differ;
    }
    EXPECT_LE(differ, 2) << "only a value on a whole degree's edge may round the other way";

    chart.Clear();
    CAltSeries refused;
    EXPECT_FALSE(refused.Calc(&chart, "solar.sun;Quit", 2460476.0, 5, 1.0 / 96, 9.0, &site));
    EXPECT_TRUE(chart.sent.empty());
    // A refused series still has the number of steps asked for.
    EXPECT_EQ(refused.GetSize(), 5);
}

TEST(AltGraph, ClickTurnsIntoTheTimeUnderIt)
{
    StripWindow window;
    RecordingChart chart;
    CAltGraph graph;
    graph.SetState(24, 0, 1.0, 0.0);
    tagADATE date = Date(2024, 3, 15, 21);
    tagOBS site = Tokyo();
    ASSERT_TRUE(graph.Draw(&window.strip, &chart, &date, &site));

    // The time is x / 400 of the day: 250 gives 15:00, and 399 gives 1436.4 minutes, cut to 23:56.
    // Column 400, row 60 and column -1 are the first positions outside.
    const struct {
        int x, y, hit, hour, minute;
    } cases[] = {
        {100, 30, 1, 6, 0}, {0, 0, 1, 0, 0}, {250, 59, 1, 15, 0}, {399, 10, 1, 23, 56},
        {400, 10, 0, 0, 0}, {10, 60, 0, 0, 0}, {-1, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        CPoint point(c.x, c.y);
        // OnLButtonDown is given screen coordinates and turns the point into client coordinates in
        // place.
        window.strip.ClientToScreen(&point);
        // Starts from a date far from the expected one, so that a year, month or day left
        // unwritten is noticed.
        tagADATE clicked = Date(1, 1, 1, 0);
        EXPECT_EQ(graph.OnLButtonDown(&window.strip, &point, &clicked), c.hit);
        EXPECT_EQ(point, CPoint(c.x, c.y)) << "the point comes back in client coordinates";
        if (!c.hit) continue;
        EXPECT_EQ(clicked.year, 2024);
        EXPECT_EQ(clicked.month, 3);
        EXPECT_EQ(clicked.day, 15);
        EXPECT_EQ(clicked.hour, c.hour);
        EXPECT_EQ(clicked.minute, c.minute);
        EXPECT_EQ(clicked.timezone, 9.0);
    }
}

TEST(AltGraph, BackgroundAndCurrentTimeLineWithoutAskingTheChart)
{
    StripWindow window;
    RecordingChart chart;
    CAltGraph graph;
    graph.SetState(24, 1, 1.0, 0.0);
    tagADATE date = Date(2024, 3, 15, 21);
    tagOBS site = Tokyo();
    ASSERT_TRUE(graph.Calc(&window.strip, &chart, &date, &site));
    EXPECT_TRUE(GetWindowPicture(&window.strip).isNull()) << "Calc leaves the window alone";
    const QImage background = graph.GetBackground();
    ASSERT_FALSE(background.isNull());

    // Forgets what Calc asked, so the check below covers DrawOnDlg alone.
    chart.Clear();
    // A time other than the one given to Calc, so the line can only be in the right column if
    // DrawOnDlg uses its own date.
    tagADATE later = Date(2024, 3, 15, 23, 30);
    ASSERT_TRUE(graph.DrawOnDlg(&window.strip, &later, &site));
    EXPECT_TRUE(chart.sent.empty());
    // Midnight-centred from 12:00: 23:30 is 11.5/24 of the width.
    const int x = static_cast<int>(11.5 / 24 * 400);
    const QImage shown = GetWindowPicture(&window.strip);
    EXPECT_EQ(Pixel(shown, x, 50), RGB(192, 0, 0));
    EXPECT_NE(Pixel(background, x, 50), RGB(192, 0, 0)) << "the background has no line";
    // The column beside the line still equals the background, so only the line was added.
    EXPECT_EQ(Pixel(shown, x + 1, 50), Pixel(background, x + 1, 50));
}

TEST(AltGraph, ASurfaceThatCannotBeMadeKeepsTheLastPicture)
{
    StripWindow window;
    RecordingChart chart;
    CAltGraph graph;
    graph.SetState(24, 0, 1.0, 0.0);
    tagADATE date = Date(2024, 3, 15, 21);
    tagOBS site = Tokyo();
    ASSERT_TRUE(graph.Draw(&window.strip, &chart, &date, &site));
    // Draw and Calc both succeed first, so that there is a picture and a background for the
    // failures below to leave untouched.
    ASSERT_TRUE(graph.Calc(&window.strip, &chart, &date, &site));
    const QImage picture = graph.GetPicture();
    const QImage background = graph.GetBackground();

    // The first width is beyond the surface's limit. For width 0 CMemoryDC::Create returns 1
    // without making anything, so its result alone does not tell that there is a surface.
    for (const CSize size : {CSize(40000, 60), CSize(0, 60)}) {
        SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
        window.strip.MoveWindow(10, 10, size.cx, size.cy, FALSE);
        chart.Clear();
        EXPECT_FALSE(graph.Draw(&window.strip, &chart, &date, &site));
        EXPECT_FALSE(graph.Calc(&window.strip, &chart, &date, &site));
        EXPECT_FALSE(graph.DrawOnDlg(&window.strip, &date, &site));
        EXPECT_TRUE(chart.Statements().empty()) << "nothing is computed for a picture that cannot be";
        EXPECT_EQ(graph.GetPicture(), picture);
        EXPECT_EQ(graph.GetBackground(), background);
        // The window keeps its picture until another is shown, so equality here means that the
        // failed calls showed nothing.
        EXPECT_EQ(GetWindowPicture(&window.strip), picture);
    }
}

}  // namespace
