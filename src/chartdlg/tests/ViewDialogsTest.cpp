/*
 * Runs the view mode, view angle and trace dialogs against a RecordingChart, which answers
 * property queries and records what the dialogs send. A test sets the chart's state with Ask, or
 * fixes a reply with Script, opens the dialog through RunModal, checks the controls and compares
 * the outgoing text. Where the opening queries would get in the way, the record is cleared before
 * OK or Cancel is clicked. BoxAnswers collects the text of message boxes and supplies the buttons
 * that answer them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartReply.h"
#include "DialogTestHelpers.h"
#include "DlgMode.h"
#include "DlgTrace.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "ViewDlg.h"

namespace {

// Not in numeric order. The first, 1005, is the Zenithal radio, the one an unknown projection
// falls back to.
constexpr int kProjectionIds[] = {1005, 1058, 1054, 1055, 1056, 1057, 1059, 1012};
// In order: Horizon, EquatorialDateMean, Ecliptic, Galactic. Case::coordinateAfter below is an
// index into this array, so the order matters.
constexpr int kCoordinateIds[] = {1001, 1002, 1003, 1004};

TEST(DlgMode, OpensWithTheChartStateAndSendsOneStatementOnOk)
{
    RecordingChart chart;
    chart.Ask("View.Projection = Gnomonic; View.Coordinate = Ecliptic; View.Flip.Horizontal = TRUE; "
              "View.Flip.Vertical = FALSE; View.AtmosphericRefraction = TRUE");
    // Marker values: they show after OK that the dialog wrote both strings through the pointers.
    // The strings must outlive the modal run.
    CString projection = "unset", coordinate = "unset";
    CDlgMode dialog(&chart, nullptr);
    dialog.SetViewModeInfoPtr(&projection, &coordinate);
    const INT_PTR result = RunModal(dialog, [&](CDialog* d) {
        EXPECT_TRUE(d->IsDlgButtonChecked(1058)) << "Gnomonic";
        EXPECT_TRUE(d->IsDlgButtonChecked(1003)) << "Ecliptic";
        EXPECT_TRUE(d->IsDlgButtonChecked(1053)) << "mirrored left to right";
        EXPECT_TRUE(d->IsDlgButtonChecked(1075));
        EXPECT_TRUE(Enabled(d, 1052)) << "rotation is open to the gnomonic projection";
        // The comparison covers number, order and spelling, so a new query on opening has to be
        // added here.
        EXPECT_EQ(chart.Queries(), (std::vector<std::string>{"? View.Projection", "? View.Coordinate",
                                                              "? View.Flip.Horizontal", "? View.Flip.Vertical",
                                                              "? View.AtmosphericRefraction"}));
        // Drops the five opening queries; otherwise the record checked after OK would start with
        // them.
        chart.Clear();
        // A rotation by 180 degrees is both flips at once. The chart began with horizontal TRUE
        // and vertical FALSE, shown as 1053, and this choice makes OK send TRUE for both.
        AfxTestClick(d, 1052);  // 180 degrees
        AfxTestClick(d, 1075);
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(chart.sent, std::vector<std::string>{"View.Projection = Gnomonic; View.Coordinate = Ecliptic; "
                                                   "View.Flip.Horizontal = TRUE; View.Flip.Vertical = TRUE; "
                                                   "View.AtmosphericRefraction = FALSE"});
    EXPECT_EQ(projection, "Gnomonic");
    EXPECT_EQ(coordinate, "Ecliptic");

    // Opened again, the dialog shows what the engine now holds.
    CDlgMode again(&chart, nullptr);
    RunModal(again, [&](CDialog* d) {
        EXPECT_TRUE(d->IsDlgButtonChecked(1052));
        EXPECT_FALSE(d->IsDlgButtonChecked(1075));
        // Cleared after opening, so the emptiness check below concerns Cancel alone.
        chart.Clear();
        AfxTestClick(d, IDCANCEL);
    });
    EXPECT_TRUE(chart.sent.empty()) << "Cancel sends nothing";
}

TEST(DlgMode, ProjectionsLimitTheCoordinateSystems)
{
    // One projection click and its effect. The two radio fields before the index are control ids,
    // coordinateAfter is an index into kCoordinateIds, and the flags are the expected enabled
    // states: others stands for 1003 and 1004 together, rotation for 1065 and 1060.
    struct Case {
        int projection;          // radio clicked
        int coordinateBefore;    // radio chosen before
        int coordinateAfter;     // index chosen after
        bool group, horizon, equatorial, others, rotation;
        const char* sent;
    };
    // A choice the new projection does not offer is moved: Aitof closes Horizon, so index 0
    // becomes 1, and CelestialGlobe closes Galactic, so 3 becomes 0. SolarSystem and Planisphere
    // force one system and close the group, while HemisphereGlobe closes the group but keeps
    // Galactic.
    const Case cases[] = {
        {1056, 1001, 1, true, false, true, true, false, "View.Projection = Aitof; View.Coordinate = EquatorialDateMean"},
        {1055, 1003, 2, true, false, true, true, false, "View.Projection = Equirectangle; View.Coordinate = Ecliptic"},
        {1059, 1004, 0, true, true, true, false, false, "View.Projection = CelestialGlobe; View.Coordinate = Horizon"},
        {1057, 1001, 2, false, false, false, false, false, "View.Projection = SolarSystem; View.Coordinate = Ecliptic"},
        {1054, 1002, 1, false, false, false, false, false, "View.Projection = Planisphere; View.Coordinate = EquatorialDateMean"},
        {1012, 1004, 3, false, false, false, false, false, "View.Projection = HemisphereGlobe; View.Coordinate = Galactic"},
        {1005, 1004, 3, true, true, true, true, true, "View.Projection = Zenithal; View.Coordinate = Galactic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        RecordingChart chart;
        chart.Ask("View.Projection = Zenithal; View.Coordinate = Horizon");
        CDlgMode dialog(&chart, nullptr);
        RunModal(dialog, [&](CDialog* d) {
            // The coordinate system goes first, while Zenithal still leaves all four open. After
            // the projection click the wanted radio could be disabled.
            AfxTestClick(d, c.coordinateBefore);
            AfxTestClick(d, c.projection);
            // Checks all four radios, so a second one left on would fail as well as a wrong one.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(d->IsDlgButtonChecked(kCoordinateIds[i]) != 0, i == c.coordinateAfter) << i;
            EXPECT_EQ(Enabled(d, 130), c.group);
            EXPECT_EQ(Enabled(d, 1001), c.horizon);
            EXPECT_EQ(Enabled(d, 1002), c.equatorial);
            EXPECT_EQ(Enabled(d, 1003), c.others);
            EXPECT_EQ(Enabled(d, 1004), c.others);
            EXPECT_EQ(Enabled(d, 1065), c.rotation);
            EXPECT_EQ(Enabled(d, 1060), c.rotation);
            chart.Clear();
            AfxTestClick(d, IDOK);
        });
        // ASSERT rather than EXPECT, because the next line reads the first element.
        ASSERT_EQ(chart.sent.size(), 1u);
        // rfind with start 0 matches at the beginning or not at all, so this is a prefix test. The
        // flip and refraction parts that follow are not compared here.
        EXPECT_EQ(chart.sent[0].rfind(c.sent, 0), 0u) << chart.sent[0];
    }
}

TEST(DlgMode, UnknownRepliesAreReportedAndTakenAsTheFirstChoice)
{
    RecordingChart chart;
    chart.Script("? View.Projection", "Mercator");
    chart.Script("? View.Coordinate", "Supergalactic");
    chart.Script("? View.Flip.Horizontal", "maybe");
    chart.Script("? View.AtmosphericRefraction", "true");  // only a capital T counts
    // Must exist before the dialog runs, because the boxes appear while its controls are being
    // initialised.
    BoxAnswers boxes;
    CDlgMode dialog(&chart, nullptr);
    RunModal(dialog, [&](CDialog* d) {
        EXPECT_TRUE(d->IsDlgButtonChecked(kProjectionIds[0]));
        EXPECT_TRUE(d->IsDlgButtonChecked(kCoordinateIds[0]));
        EXPECT_TRUE(d->IsDlgButtonChecked(1051));
        EXPECT_FALSE(d->IsDlgButtonChecked(1075));
        AfxTestClick(d, IDCANCEL);
    });
    // Three boxes for four odd replies: the lower-case "true" for refraction simply reads as off,
    // without a message.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "CDlgMode::InitControls(): Unknown return value. View.Projection = Mercator",
                               "CDlgMode::InitControls(): Unknown return value. View.Coordinate = Supergalactic",
                               "CDlgMode::InitControls(): Unknown return value. View.Flip"}));
}

TEST(ViewDlg, SliderScaleAndTheLargestAngle)
{
    // The scale has two parts. From 180 down to 1 degree it covers positions 0 to 180; below 1
    // degree it goes on at 50 positions per degree, so 0.5 is 180 + 0.5 x 50 = 205 and 0.1 is 225.
    const struct {
        double angle;
        int position;
    } scale[] = {{180, 0}, {1, 180}, {0.1, 225}, {0.5, 205}};
    for (const auto& s : scale) {
        EXPECT_EQ(CViewDlg::AngleToSlider(s.angle), s.position) << s.angle;
        EXPECT_NEAR(CViewDlg::SliderToAngle(s.position), s.angle, 1e-9) << s.position;
    }
    // 59 x 180 / 179 is 59.33, cut to 59, which gives 121.
    EXPECT_EQ(CViewDlg::AngleToSlider(60), 121) << "180 - trunc(59 x 180 / 179)";

    for (const double largest : {180.0, 100.0}) {
        SCOPED_TRACE(largest);
        RecordingChart chart;
        chart.Script("? View.Angle.Maximum", std::to_string(largest));
        chart.Ask("View.Angle = 60");
        CViewDlg dialog(&chart);
        RunModal(dialog, [&](CDialog* d) {
            auto* view = static_cast<CViewDlg*>(d);
            // Position 0 is the widest angle, so a limit on the angle shows up as a smallest
            // position.
            EXPECT_EQ(view->m_nMinSlider, largest == 180.0 ? 0 : 80);
            EXPECT_EQ(AfxTestText(d, 1072).Trim(), "60.0");
            auto* slider = dynamic_cast<CSliderCtrl*>(d->GetDlgItem(1071));
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->GetPos(), 121);
            // Dragged to the left end: at 180 the whole range is usable, at 100 it snaps back to 80.
            slider->SetPos(0);
            // Setting the position is not a drag, so the scroll message a trackbar would send is
            // sent by hand, with the slider in lParam.
            d->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(slider));
            EXPECT_EQ(slider->GetPos(), largest == 180.0 ? 0 : 80);
            // With the limit at 100 the slider is pushed back to its stop, but the text keeps the
            // 60.0 it had.
            EXPECT_EQ(AfxTestText(d, 1072).Trim(), largest == 180.0 ? "180.0" : "60.0");
            AfxTestClick(d, IDCANCEL);
        });
    }
}

TEST(ViewDlg, SpinSteps)
{
    // A positive delta lowers the angle. The step is 0.1 when going down from 1.0 or less and 1
    // otherwise: 1.5 goes to 0.5, while 1.0 goes to 0.9. Results stay within 0.1 and 180, so 179.5
    // plus 1 stops at 180.0.
    const struct {
        const char* typed;
        int delta;  // the spin's own delta: up is -1 with its default range
        const char* shown;
    } cases[] = {{"1.0", 1, "0.9"}, {"1.0", -1, "2.0"}, {"1.5", 1, "0.5"}, {"0.1", 1, "0.1"},
                 {"0.3", 1, "0.2"}, {"179.5", -1, "180.0"}};
    RecordingChart chart;
    chart.Script("? View.Angle.Maximum", "180");
    CViewDlg dialog(&chart);
    RunModal(dialog, [&](CDialog* d) {
        for (const auto& c : cases) {
            // Each case types its own start value, so none depends on the result of the one
            // before.
            AfxTestSetText(d, 1072, c.typed);
            NMUPDOWN change{};
            change.hdr.hwndFrom = d->GetDlgItem(1073);
            change.hdr.idFrom = 1073;
            change.hdr.code = UDN_DELTAPOS;
            change.iDelta = c.delta;
            d->SendMessage(WM_NOTIFY, 1073, reinterpret_cast<LPARAM>(&change));
            EXPECT_EQ(AfxTestText(d, 1072).Trim(), c.shown) << c.typed << " " << c.delta;
        }
        AfxTestClick(d, IDCANCEL);
    });
}

TEST(ViewDlg, OkChecksTheRangeAndSendsTheAngle)
{
    RecordingChart chart;
    chart.Script("? View.Angle.Maximum", "100");
    BoxAnswers boxes;
    // The first two answers dismiss the range messages and the third cancels the too-wide
    // question. The fourth box finds the list used up and is answered with OK.
    boxes.next = {IDOK, IDOK, IDCANCEL};  // the too-wide box: first Cancel, then OK
    CViewDlg dialog(&chart);
    const INT_PTR result = RunModal(dialog, [&](CDialog* d) {
        chart.Clear();
        AfxTestSetText(d, 1072, "200");
        AfxTestClick(d, IDOK);  // refused: 0.1 to 180
        AfxTestSetText(d, 1072, "0.05");
        AfxTestClick(d, IDOK);  // refused
        AfxTestSetText(d, 1072, "150");
        AfxTestClick(d, IDOK);  // too wide, Cancel: stays
        // Checked while the dialog is still open: three clicks on OK have failed and the chart
        // must not have been touched.
        EXPECT_TRUE(chart.Statements().empty());
        // The text is still 150. Accepting the question replaces it with the chart's largest
        // angle, 100, and closes the dialog.
        AfxTestClick(d, IDOK);  // too wide, OK: the largest angle
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.texts.size(), 4u);
    EXPECT_EQ(boxes.texts[0], "表示範囲の角度には 0.1 以上 180.0 以下の値を入力してください。");
    EXPECT_EQ(boxes.texts[1], boxes.texts[0]);
    EXPECT_EQ(boxes.texts[2].rfind("現在の星図のサイズでは、表示範囲の最大値は 100.0 度です。", 0), 0u);
    // The mask strips the icon and default-button bits, leaving the button set.
    EXPECT_EQ(boxes.types[2] & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(chart.Statements(), std::vector<std::string>{"View.Angle = 100.000000 ; Show Velar"});
    EXPECT_DOUBLE_EQ(dialog.m_dAngle, 100.0);
    // The recording chart also carries out what it is sent, so the new angle can be queried back.
    EXPECT_NEAR(ReplyNumber(chart.Ask("? View.Angle")), 100.0, 1e-6);
}

TEST(DlgTrace, ReadsTheFlagsAndSendsThemOnOk)
{
    // The two replies are read differently. Trace is on just for the exact "TRUE"; the choice is 0
    // just for the exact "FALSE", so "false" and an empty reply both give 1, the animation-only
    // radio 1022.
    const struct {
        const char* trace;
        const char* animation;
        bool on;
        int choice;
    } replies[] = {{"TRUE", "FALSE", true, 0}, {"true", "FALSE", false, 0}, {"TRUE", "false", true, 1},
                   {"FALSE", "", false, 1}};
    for (const auto& r : replies) {
        SCOPED_TRACE(std::string(r.trace) + " " + r.animation);
        RecordingChart chart;
        chart.Script("? View.Trace", r.trace);
        chart.Script("? View.Trace.InTheAnimationOnly", r.animation);
        CDlgTrace dialog(&chart, nullptr);
        RunModal(dialog, [&](CDialog* d) {
            EXPECT_EQ(d->IsDlgButtonChecked(1044) != 0, r.on);
            EXPECT_EQ(d->IsDlgButtonChecked(1022) != 0, r.choice == 1);
            EXPECT_EQ(d->IsDlgButtonChecked(1023) != 0, r.choice == 0);
            // The radios open and close with the check box, but keep showing the choice read from
            // the chart even while disabled.
            EXPECT_EQ(Enabled(d, 1022), r.on);
            EXPECT_EQ(Enabled(d, 1023), r.on);
            AfxTestClick(d, IDCANCEL);
        });
        EXPECT_TRUE(chart.Statements().empty());
    }

    RecordingChart chart;
    // State set through Ask is not listed by Statements(), so the comparison below sees the
    // dialog's own statement without a Clear.
    chart.Ask("View.Trace = FALSE; View.Trace.InTheAnimationOnly = FALSE");
    CDlgTrace dialog(&chart, nullptr);
    RunModal(dialog, [&](CDialog* d) {
        AfxTestClick(d, 1044);
        EXPECT_TRUE(Enabled(d, 1022)) << "the choice opens with the check box";
        AfxTestClick(d, 1022);
        AfxTestClick(d, IDOK);
    });
    // An exact text comparison: this dialog writes no space after its semicolons.
    EXPECT_EQ(chart.Statements(),
              std::vector<std::string>{"View.Trace = TRUE;View.Trace.InTheAnimationOnly = TRUE;Show Velar"});
    EXPECT_EQ(chart.Ask("? View.Trace"), "TRUE");
    EXPECT_EQ(chart.Ask("? View.Trace.InTheAnimationOnly"), "TRUE");
}

}  // namespace
