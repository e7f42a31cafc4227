// The planet, moon and Sun-and-Moon settings and the focus-frame button, over the real engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "Dialog.h"
#include "DlgPlanet.h"
#include "DlgSat.h"
#include "DlgSun.h"
#include "FocusButton.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "SystemMetrics.h"
#include "TestControls.h"

namespace {

using Strings = std::vector<std::string>;

// Records every message box and answers it with OK.
struct Boxes {
    std::vector<std::string> texts;
    Boxes()
    {
        // The responder keeps a pointer to this object, so a Boxes has to stay in place for as
        // long as message boxes may appear; the destructor takes the responder out again.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            texts.push_back(call.text.GetString());
            return IDOK;
        });
    }
    ~Boxes() { AfxSetMessageBoxResponder({}); }
};

// Only the state 1 counts as ticked; an undetermined box reads as not checked.
bool Checked(CWnd* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id))->GetCheck() == 1; }
bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled(); }

// Whether a statement (not a query) holding part was sent.
bool Stated(const RecordingChart& chart, const std::string& part)
{
    // Queries are left out on purpose: the dialogs ask about many items they must not set, and
    // those names would match as well.
    for (const auto& s : chart.Statements())
        if (s.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(FocusButton, FrameMarginComesFromTheDialogUnits)
{
    const CRect client(0, 0, 40, 20);
    // The margin is one dialog unit: a quarter of the base width in the low word and an eighth of
    // the base height in the high word, in whole pixels. 8 and 16 give 2 and 2; 6 and 12 give 1.5
    // each, cut to 1; 3 and 6 give 0.
    EXPECT_EQ(CFocusButton::FocusFrameRect(client, MAKELONG(8, 16)), CRect(-2, -2, 42, 22));
    EXPECT_EQ(CFocusButton::FocusFrameRect(client, MAKELONG(6, 12)), CRect(-1, -1, 41, 21));
    EXPECT_EQ(CFocusButton::FocusFrameRect(client, MAKELONG(3, 6)), client);  // below one pixel: no margin
}

TEST(FocusButton, ColoursFollowTheLookReadAtConstruction)
{
    CRegistry::Write("General", "ColorScheme", 1);
    CFocusButton dark;
    // Colours are held as blue, green, red from the high byte down. This one reads the same both
    // ways, red 0x33, green 0xDC, blue 0x33, and is the colour looked for on screen in the next
    // test.
    EXPECT_EQ(dark.GetFrameText(), 0x33DC33u);
    EXPECT_EQ(dark.GetFrameBackground(), 0x333333u);
    // The scheme is read when a button is constructed, so the second button has to be made after
    // this write. Writing 0 also leaves the plain look for the tests that follow.
    CRegistry::Write("General", "ColorScheme", 0);
    CFocusButton plain;
    EXPECT_EQ(plain.GetFrameText(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(plain.GetFrameBackground(), GetSysColor(COLOR_WINDOW));
}

TEST(FocusButton, TabbingInAndOutLeavesNothingBehind)
{
    CRegistry::Write("General", "ColorScheme", 1);
    RecordingChart chart;
    CDlgPlanet dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        auto* tick = dynamic_cast<CFocusButton*>(d->GetDlgItem(1126));
        ASSERT_NE(tick, nullptr);
        QWidget* root = d->GetWidget();
        // Taken before the tick gets the focus, as the reference for what has to be back once the
        // frame is gone.
        const QImage before = root->grab().toImage();
        tick->SetFocus();
        // Focus changes and repaints wait in Qt's event queue; without this the picture could
        // still show the state before.
        QApplication::processEvents();
        ASSERT_TRUE(tick->IsFocusFrameShown());
        // The frame lies outside the tick: its top-left corner is a text-coloured dot.
        CRect r;
        tick->GetWindowRect(&r);
        // The window rectangle is in screen coordinates while the grabbed picture starts at the
        // dialog's own corner.
        d->ScreenToClient(&r);
        const CRect frame = CFocusButton::FocusFrameRect(r, GetDialogBaseUnits());
        const QImage focused = root->grab().toImage();
        EXPECT_EQ(focused.pixelColor(frame.left, frame.top), QColor(0x33, 0xDC, 0x33));
        d->GetDlgItem(1127)->SetFocus();
        QApplication::processEvents();
        EXPECT_FALSE(tick->IsFocusFrameShown());
        const QImage after = root->grab().toImage();
        // Goes along the top and bottom edges of the frame. The rectangle's right and bottom lie
        // just outside it, hence the x < right and the bottom - 1.
        for (int x = frame.left; x < frame.right; ++x)
            for (int y : {static_cast<int>(frame.top), static_cast<int>(frame.bottom) - 1})
                EXPECT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
    }, IDCANCEL);
    // The registry value outlives this test, so the plain look is put back.
    CRegistry::Write("General", "ColorScheme", 0);
}

TEST(DlgPlanet, SkyViewAsksInOrderAndSendsEveryPlanetThenTheMagnification)
{
    RecordingChart chart;
    chart.Clear();
    CDlgPlanet dialog(&chart, nullptr);
    // Without steps RunModal simply accepts the dialog. What is sent below is therefore what the
    // dialog read from the engine, untouched by a user.
    ASSERT_EQ(RunModal(dialog, nullptr), IDOK);
    const Strings queries = chart.Queries();
    ASSERT_GE(queries.size(), 12u);
    EXPECT_EQ(Strings(queries.begin(), queries.begin() + 3),
              (Strings{"? View.Projection", "? solar.planet.mercury.visible", "? solar.planet.mercury.englishname.visible"}));
    // The closing queries take the vector settings from Mercury, while the statements set them
    // through solar.planet.vector, without naming a planet.
    EXPECT_EQ(Strings(queries.end() - 4, queries.end()),
              (Strings{"? solar.planet.disk.multiplier", "? solar.planet.mercury.vector.visible",
                       "? solar.planet.mercury.vector.span", "? solar.planet.mercury.vector.multiplier"}));
    const Strings sent = chart.Statements();
    // 8 * 7 + 5 = 61. The exact count matters because the checks below look at the two ends of the
    // list.
    ASSERT_EQ(sent.size(), 8u * 7 + 5);  // seven per planet, no Earth, four sky statements, the redraw
    EXPECT_EQ(sent[0], "solar.planet.mercury.visible = TRUE");
    EXPECT_EQ(Strings(sent.begin() + 1, sent.begin() + 7),
              (Strings{"solar.planet.mercury.japanesename.visible = TRUE", "solar.planet.mercury.englishname.visible = FALSE",
                       "solar.planet.mercury.date.visible = FALSE", "solar.planet.mercury.magnitude.visible = FALSE",
                       "solar.planet.mercury.orbit.InTheSky.Visible = FALSE",
                       "solar.planet.mercury.Orbit.Perpendicular.visible = FALSE"}));
    EXPECT_FALSE(Stated(chart, "earth"));
    EXPECT_EQ(sent.back(), "Show Velar");
    // rfind from position 0 tests for a beginning: the order of the statements is fixed here,
    // while the values are left open.
    EXPECT_EQ(sent[sent.size() - 5].rfind("solar.planet.disk.multiplier = ", 0), 0u);
    EXPECT_EQ(sent[sent.size() - 4].rfind("solar.planet.vector.visible = ", 0), 0u);
}

TEST(DlgPlanet, SolarSystemViewSendsOrbitsAndTheEarthButNoSkyItems)
{
    RecordingChart chart;
    // A scripted answer takes the place of the engine's own, which puts the dialog into the other
    // view without changing the chart.
    chart.Script("? View.Projection", "solarsystem");
    CDlgPlanet dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        // The two views close opposite sets of controls: the sky items are off here, while the
        // Earth's row 1099, closed in the sky view, is open.
        EXPECT_FALSE(Enabled(d, 1151));
        EXPECT_FALSE(Enabled(d, 1153));
        EXPECT_FALSE(Enabled(d, 1020));
        EXPECT_TRUE(Enabled(d, 1017));
        EXPECT_TRUE(Enabled(d, 1099));
    });
    EXPECT_FALSE(Stated(chart, "InTheSky"));
    EXPECT_FALSE(Stated(chart, "multiplier"));
    EXPECT_FALSE(Stated(chart, "vector"));
    // The two counts are added because the value does not matter, only that the Earth's visibility
    // was sent once.
    EXPECT_EQ(chart.Count("solar.planet.earth.visible = TRUE") + chart.Count("solar.planet.earth.visible = FALSE"), 1);
    EXPECT_TRUE(chart.Sent("solar.planet.saturn.EclipticPlane.visible = "));
    EXPECT_EQ(chart.Statements().back(), "Show Velar");
}

TEST(DlgPlanet, RoundTripAndTheNameOffSendsBothNamesFalse)
{
    RecordingChart chart;
    {
        CDlgPlanet dialog(&chart, nullptr);
        RunModal(dialog, [](CWnd* d) {
            EXPECT_FALSE(Enabled(d, 1099));  // the Earth row is off in the sky view
            AfxTestCheck(d, 1127, 1);          // Mars shown
            AfxTestCheck(d, 1137, 1);          // with its name
            AfxTestClick(d, 1034);             // in English
            AfxTestClick(d, 1010);             // magnitudes for all planets
            AfxTestCheck(d, 1160, 1);          // Mars' orbit in the sky
            AfxTestCheck(d, 1168, 1);          // and its perpendicular
            AfxTestCheck(d, 1136, 0);          // Venus without a name
            AfxTestSetText(d, 1151, "7");
        });
    }
    EXPECT_EQ(chart.Count("solar.planet.mars.englishname.visible = TRUE"), 1);
    // Switching a name off has to clear both languages. If just the chosen one were cleared, a
    // name shown earlier in the other language would stay on the chart.
    EXPECT_EQ(chart.Count("solar.planet.venus.japanesename.visible = FALSE"), 1);
    EXPECT_EQ(chart.Count("solar.planet.venus.englishname.visible = FALSE"), 1);
    EXPECT_EQ(chart.Count("solar.planet.disk.multiplier = 7"), 1);
    // Clears the list of what was sent, not the engine's settings: the second dialog still has to
    // read back what the first one set.
    chart.Clear();
    CDlgPlanet again(&chart, nullptr);
    RunModal(again, [](CWnd* d) {
        EXPECT_TRUE(Checked(d, 1034));
        EXPECT_FALSE(Checked(d, 1052));
        EXPECT_TRUE(Checked(d, 1144));
        EXPECT_TRUE(Checked(d, 1160));
        EXPECT_TRUE(Checked(d, 1168));
        EXPECT_TRUE(Enabled(d, 1168));
        AfxTestCheck(d, 1160, 0);  // without the sky orbit the perpendicular goes grey but stays ticked
        EXPECT_FALSE(Enabled(d, 1168));
        EXPECT_TRUE(Checked(d, 1168));
        CString text;
        d->GetDlgItemText(1151, text);
        EXPECT_STREQ(text, "7");
    }, IDCANCEL);
    // The change made in the second dialog was cancelled, so nothing may have reached the engine.
    EXPECT_TRUE(chart.Statements().empty());
}

TEST(DlgPlanet, MagnificationIsClampedBySpinAndRefusedOutsideOneTo500)
{
    RecordingChart chart;
    chart.Script("? solar.planet.mercury.vector.span", "0");
    Boxes boxes;
    CDlgPlanet dialog(&chart, nullptr);
    RunModal(dialog, [&](CWnd* d) {
        CString text;
        AfxTestSetText(d, 1151, "499");
        // 499 + 3 would be 502 and stops at 500; further down 2 - 3 would be -1 and stops at 1.
        AfxTestSpin(d, 1152, 3);
        d->GetDlgItemText(1151, text);
        EXPECT_STREQ(text, "500");
        AfxTestSetText(d, 1151, "2");
        AfxTestSpin(d, 1152, -3);
        d->GetDlgItemText(1151, text);
        EXPECT_STREQ(text, "1");
        // The values just outside the range at either end. The chart is cleared on each round, so
        // a statement sent despite the refusal would be seen.
        for (const char* bad : {"0", "501"}) {
            chart.Clear();
            AfxTestSetText(d, 1151, bad);
            // Sends OK directly while the steps are still running. The refused dialog stays open,
            // so the next value can be tried in it.
            d->SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(chart.Statements().empty());
        }
        // RunModal presses OK after the steps, and an invalid value left in the field would be
        // refused again.
        AfxTestSetText(d, 1151, "1");
    });
    // One box for each refused value; the final OK with 1 adds none.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "表示倍率には 1 以上 500 以下の値を入力してください。");
    EXPECT_EQ(chart.Count("solar.planet.vector.span = 1"), 1);  // a span of 0 reads as 1
}

TEST(DlgSat, MoonsOfAHiddenPlanetAreGreyAndLabelsFollowTheFirstLabelledMoon)
{
    RecordingChart chart;
    chart.Script("? solar.planet.jupiter.visible", "FALSE");
    // The answers here and below come as true, TRUE and True: letter case must not matter when a
    // setting is read.
    chart.Script("? solar.planet.jupiter.satellite.io.visible", "true");
    chart.Script("? solar.planet.jupiter.satellite.io.japanesename.visible", "FALSE");
    chart.Script("? solar.planet.jupiter.satellite.io.englishname.visible", "True");
    // The two moons of Mars stand before Io in the list. With their names off, Io is the first
    // labelled moon, and its English name decides the label choice for the dialog.
    chart.Script("? solar.planet.mars.satellite.phobos.japanesename.visible", "FALSE");
    chart.Script("? solar.planet.mars.satellite.phobos.englishname.visible", "FALSE");
    chart.Script("? solar.planet.mars.satellite.deimos.japanesename.visible", "FALSE");
    chart.Script("? solar.planet.mars.satellite.deimos.englishname.visible", "FALSE");
    CDlgSat dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(11004));
        ASSERT_EQ(list->GetCount(), 23);
        CString text;
        list->GetText(2, text);
        EXPECT_STREQ(text, " イオ　(木星I)");
        EXPECT_EQ(list->GetCheck(2), 1);
        // Hiding the planet closes the row but leaves its tick, so the moon's own setting is not
        // lost.
        EXPECT_FALSE(list->IsEnabled(2));
        EXPECT_TRUE(Checked(d, 1167));
        EXPECT_TRUE(Checked(d, 1223));
    });
    // A grey row is still sent with its tick, so Io is shown again as soon as Jupiter is.
    EXPECT_EQ(chart.Count("solar.planet.jupiter.satellite.io.visible = TRUE"), 1);
    EXPECT_EQ(chart.Count("solar.planet.jupiter.satellite.io.englishname.visible = TRUE"), 1);
    EXPECT_EQ(chart.Statements().back(), "Show Velar");
    // Every ticked moon got English labels; an unticked one only its visibility.
    for (int i = 0; i < CDlgSat::kMoons; ++i) {
        const std::string p = CDlgSat::MoonPath(i);
        // Which moons were ticked is worked out from what was sent, so the loop does not depend on
        // the engine's initial settings.
        const bool ticked = chart.Count(p + ".visible = TRUE") == 1;
        EXPECT_EQ(chart.Count(p + ".englishname.visible = TRUE"), ticked ? 1 : 0) << p;
        if (!ticked) {
            EXPECT_FALSE(Stated(chart, p + ".japanesename")) << p;
        }
    }
}

TEST(DlgSat, RoundTripThroughTheEngine)
{
    RecordingChart chart;
    {
        CDlgSat dialog(&chart, nullptr);
        RunModal(dialog, [](CWnd* d) {
            auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(11004));
            // Sets each row explicitly, so the outcome does not depend on which moons the engine
            // showed before.
            for (int i = 0; i < list->GetCount(); ++i) list->SetCheck(i, i == 12);  // Titan only
            AfxTestCheck(d, 1167, 1);
            AfxTestClick(d, 1222);
            AfxTestCheck(d, 1169, 1);
        });
    }
    // A new dialog starts without the first one's state, so what it shows has to come from the
    // engine.
    CDlgSat again(&chart, nullptr);
    RunModal(again, [](CWnd* d) {
        auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(11004));
        for (int i = 0; i < list->GetCount(); ++i) EXPECT_EQ(list->GetCheck(i), i == 12 ? 1 : 0) << i;
        EXPECT_TRUE(Checked(d, 1167));
        EXPECT_TRUE(Checked(d, 1222));
        EXPECT_TRUE(Checked(d, 1169));
    }, IDCANCEL);
}

TEST(DlgSun, SkyViewRoundTripWithRealSizeAndOutline)
{
    RecordingChart chart;
    chart.Script("? solar.sun.disk.minimumSize", "0.5");
    {
        CDlgSun dialog(&chart, nullptr);
        // Cleared after construction, so the projection query found first below is one the dialog
        // sends when it opens. The view has to be known before the other items can be asked for.
        chart.Clear();
        RunModal(dialog, [](CWnd* d) {
            EXPECT_TRUE(Checked(d, 1108));
            AfxTestCheck(d, 1102, 1);
            AfxTestCheck(d, 1105, 1);
            AfxTestClick(d, 1121);
            AfxTestCheck(d, 1107, 1);
            AfxTestCheck(d, 1112, 1);
            AfxTestClick(d, 1113);  // the Moon as its outline
            AfxTestCheck(d, 1117, 1);
            AfxTestCheck(d, 1110, 0);
            AfxTestCheck(d, 1115, 0);  // the Moon without its name
        });
        EXPECT_EQ(chart.Queries().front(), "? View.Projection");
        // The complete list is compared: the order counts, the Sun comes before the Moon, and the
        // redraw closes it. An additional or missing statement fails the test too.
        EXPECT_EQ(chart.Statements(),
                  (Strings{"solar.sun.surface.visible = TRUE", "solar.sun.outline.visible = FALSE",
                           "solar.sun.japanesename.visible = FALSE", "solar.sun.englishname.visible = TRUE",
                           "solar.sun.date.visible = FALSE", "solar.sun.halo.visible = TRUE",
                           "solar.sun.disk.minimumSize = 0",
                           "solar.planet.earth.satellite.moon.surface.visible = FALSE",
                           "solar.planet.earth.satellite.moon.outline.visible = TRUE",
                           "solar.planet.earth.satellite.moon.japanesename.visible = FALSE",
                           "solar.planet.earth.satellite.moon.englishname.visible = FALSE",
                           "solar.planet.earth.satellite.moon.date.visible = FALSE",
                           "solar.planet.earth.umbra.outline.visible = TRUE",
                           "solar.planet.earth.penumbra.outline.visible = TRUE",
                           "solar.planet.earth.satellite.moon.disk.minimumSize = 10", "Show Velar"}));
    }
    // A scripted answer would win over the 0 the first dialog has just set. With the script gone,
    // the second dialog reads what was really stored.
    chart.Unscript("? solar.sun.disk.minimumSize");
    CDlgSun again(&chart, nullptr);
    RunModal(again, [](CWnd* d) {
        EXPECT_TRUE(Checked(d, 1121));
        EXPECT_TRUE(Checked(d, 1107));
        EXPECT_TRUE(Checked(d, 1113));
        EXPECT_TRUE(Checked(d, 1117));
        EXPECT_TRUE(Checked(d, 1108));
        EXPECT_FALSE(Checked(d, 1110));
    }, IDCANCEL);
}

TEST(DlgSun, SolarSystemViewSendsNoMoonAndTheSunAsSurface)
{
    RecordingChart chart;
    // Written with capitals here and in small letters in the planet test; both have to be
    // recognised as the same view.
    chart.Script("? View.Projection", "SolarSystem");
    chart.Script("? solar.sun.outline.visible", "TRUE");
    chart.Script("? solar.sun.surface.visible", "FALSE");
    CDlgSun dialog(&chart, nullptr);
    chart.Clear();
    RunModal(dialog, [](CWnd* d) {
        EXPECT_FALSE(Enabled(d, 1112));
        EXPECT_FALSE(Enabled(d, 1256));
        EXPECT_FALSE(Enabled(d, 1103));
        // The button shows the engine's setting, the outline, although it cannot be changed in
        // this view. The statements sent on OK still set the surface and switch the outline off.
        EXPECT_TRUE(Checked(d, 1103));
    });
    EXPECT_FALSE(Stated(chart, "moon"));
    EXPECT_EQ(chart.Count("solar.sun.surface.visible = TRUE"), 1);
    EXPECT_EQ(chart.Count("solar.sun.outline.visible = FALSE"), 1);
}

TEST(SolDisplayDialogs, CancelSendsNothingAndKeepsThePlacement)
{
    RecordingChart chart;
    // "keep" is no window position, so a placement saved on Cancel would replace it and be
    // noticed.
    CRegistry::Write("Dialog\\Planet", "WindowPos", "keep");
    CDlgPlanet planet(&chart, nullptr);
    CDlgSat moons(&chart, nullptr);
    CDlgSun sun(&chart, nullptr);
    // Cleared after the three constructors, so that just what happens between opening and
    // cancelling is counted.
    chart.Clear();
    // A control is changed in each dialog before the Cancel; there is then something to send, and
    // sending nothing is a real result.
    RunModal(planet, [](CWnd* d) { AfxTestClick(d, 1220); }, IDCANCEL);
    RunModal(moons, [](CWnd* d) { AfxTestClick(d, 1167); }, IDCANCEL);
    RunModal(sun, [](CWnd* d) { AfxTestClick(d, 1102); }, IDCANCEL);
    EXPECT_TRUE(chart.Statements().empty());
    CString pos;
    CRegistry::Read("Dialog\\Planet", "WindowPos", "", &pos);
    EXPECT_STREQ(pos, "keep");
}
