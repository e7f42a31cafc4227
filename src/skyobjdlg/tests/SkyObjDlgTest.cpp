// The sky-object display settings over the real engine, through the recording chart.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "DlgCons.h"
#include "DlgMw.h"
#include "DlgNbl.h"
#include "DlgSelCons.h"
#include "DlgStar.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "SkyObjTestUtil.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

using Texts = std::vector<std::string>;

// Runs dialog, lets step act on it, then presses button (unless step closed it). The message boxes shown
// meanwhile are collected and answered OK.
struct ModalRun {
    Texts boxes;
    int result = 0;
    ModalRun(CDialog& dialog, std::function<void(CWnd*)> step, int button)
    {
        // Lives only as long as the modal loop: it captures this object, so it is taken out again
        // after DoModal.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text.GetString());
            return IDOK;
        });
        AfxTestWhenModal([step, button](CWnd* d) {
            if (step) step(d);
            // The step may have ended the dialog itself, so the window is tested before each
            // command. The second command closes a dialog whose OK was refused, which makes the
            // result IDCANCEL instead of leaving the loop running.
            if (d->GetSafeHwnd() && d->IsWindowVisible()) d->SendMessage(WM_COMMAND, button, 0);
            if (d->GetSafeHwnd() && d->IsWindowVisible()) d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        result = static_cast<int>(dialog.DoModal());
        AfxSetMessageBoxResponder(nullptr);
    }
};

using skyobjtest::Text;

TEST(DlgCons, OpensInOrderAndSendsEveryStatementOnOk)
{
    RecordingChart chart;
    chart.Script("? Constellation.No5.Selection", "true");  // any case counts for a selection
    chart.Script("? Constellation.Line.Visible", "true");     // but not for a display flag
    chart.Script("? Constellation.Picture.Image.Visible", "FALSE");
    chart.Script("? Constellation.Picture.Outline.Visible", "FALSE");
    chart.Script("? Constellation.Picture.Visible", "FALSE");
    chart.Clear();
    CDlgCons dialog(&chart, nullptr);
    ModalRun run(dialog, [](CWnd* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(1092), 0u);
        EXPECT_FALSE(d->GetDlgItem(1026)->IsWindowEnabled());
        AfxTestClick(d, 1094);  // pictures on with no style: detailed is checked
        EXPECT_EQ(d->IsDlgButtonChecked(1026), 1u);
        // Replaces the detailed style, just checked automatically, by the outline one; the
        // statements below therefore have Image FALSE and Outline TRUE.
        AfxTestClick(d, 1027);
    }, IDOK);
    EXPECT_EQ(run.result, IDOK);
    const Texts queries = chart.Queries();
    // One selection query for each of the 88 constellations, then the 14 display flags. The
    // statements follow the same order, with the final Show Velar as one more.
    ASSERT_EQ(queries.size(), 88u + 14u);
    EXPECT_EQ(queries[0], "? Constellation.No1.Selection");
    EXPECT_EQ(queries[87], "? Constellation.No88.Selection");
    EXPECT_EQ(Texts(queries.begin() + 88, queries.end()),
              (Texts{"? Constellation.JapaneseName.Visible", "? Constellation.EnglishName.Visible",
                     "? Constellation.Abbreviation.Visible", "? Constellation.Line.Visible",
                     "? Constellation.Boundary.Visible", "? Constellation.Picture.Image.Visible",
                     "? Constellation.Picture.Outline.Visible", "? Constellation.Picture.Visible",
                     "? Asterism.Visible", "? Asterism.name.Visible", "? ChineseConstellation.Visible",
                     "? ChineseConstellation.Name.Visible", "? JapaneseCalendar.Visible",
                     "? JapaneseCalendar.Name.Visible"}));
    const Texts sent = chart.Statements();
    ASSERT_EQ(sent.size(), 88u + 14u + 1u);
    // Constellation n is at position n - 1. The lower-case scripted reply counted as selected and
    // goes back out in upper case.
    EXPECT_EQ(sent[4], "Constellation.No5.Selection = TRUE");
    // Position 91 is 88 + 3, the fourth display flag. The engine's reply was a lower-case "true",
    // which the dialog took as off, so OK sends FALSE.
    EXPECT_EQ(sent[91], "Constellation.Line.Visible = FALSE");
    EXPECT_EQ(sent[93], "Constellation.Picture.Image.Visible = FALSE");
    EXPECT_EQ(sent[94], "Constellation.Picture.Outline.Visible = TRUE");
    EXPECT_EQ(sent[95], "Constellation.Picture.Visible = TRUE");
    EXPECT_EQ(sent.back(), "Show Velar");
    CString pos;
    EXPECT_TRUE(CRegistry::Read("Dialog\\Cons", "WindowPos", "", &pos));
}

TEST(DlgCons, CancelSendsNothingAndKeepsThePlacement)
{
    // A marker that no real placement would produce: if Cancel stored the window position, the
    // marker would be gone.
    CRegistry::Write("Dialog\\Cons", "WindowPos", "kept");
    RecordingChart chart;
    chart.Clear();
    CDlgCons dialog(&chart, nullptr);
    ModalRun run(dialog, [](CWnd* d) { AfxTestClick(d, 1092); }, IDCANCEL);
    EXPECT_TRUE(chart.Statements().empty());
    CString pos;
    CRegistry::Read("Dialog\\Cons", "WindowPos", "", &pos);
    EXPECT_STREQ(pos, "kept");
}

TEST(DlgSelCons, AllSelectedOpensEmptyPresetsAddUpAndNoneMeansAll)
{
    RecordingChart chart;
    int flags[88];
    // All 88 flags set stands for no restriction. The list then opens with no row selected, and OK
    // on an empty selection writes all ones again.
    std::fill(std::begin(flags), std::end(flags), 1);
    {
        CDlgSelCons dialog(&chart, nullptr);
        dialog.SetSelConsPtr(flags);
        ModalRun run(dialog, [](CWnd* d) {
            auto* list = static_cast<CListBox*>(d->GetDlgItem(1238));
            EXPECT_EQ(list->GetCount(), 88);
            EXPECT_EQ(list->GetSelCount(), 0);
        }, IDOK);
        for (int f : flags) EXPECT_EQ(f, 1);
    }
    {
        CDlgSelCons dialog(&chart, nullptr);
        dialog.SetSelConsPtr(flags);
        ModalRun run(dialog, [](CWnd* d) {
            // The two presets have 17 and 16 members. A sum of 33 shows that the second click adds
            // to the first and that the two share no constellation.
            AfxTestClick(d, 3);
            AfxTestClick(d, 5);
        }, IDOK);
        int selected = 0;
        // The flags are 0 or 1, so their sum is the number of selected constellations.
        for (int f : flags) selected += f;
        EXPECT_EQ(selected, 17 + 16);
        EXPECT_EQ(flags[8 - 1], 1);   // spring
        EXPECT_EQ(flags[79 - 1], 1);  // autumn
        EXPECT_EQ(flags[2 - 1], 0);   // winter
    }
    {
        int before[88];
        std::copy(std::begin(flags), std::end(flags), before);
        CDlgSelCons dialog(&chart, nullptr);
        dialog.SetSelConsPtr(flags);
        // The click changes the list selection only; the caller's array is written on OK, so after
        // Cancel it must equal the copy taken before.
        ModalRun run(dialog, [](CWnd* d) { AfxTestClick(d, 8); }, IDCANCEL);
        EXPECT_TRUE(std::equal(std::begin(flags), std::end(flags), before));
    }
    // The engine's names fill the list.
    EXPECT_FALSE(std::string(chart.Ask("? Constellation.No1.JapaneseName").GetString()).empty());
}

TEST(DlgCons, SelectionRoundTripsThroughTheEngine)
{
    RecordingChart chart;
    CDlgCons first(&chart, nullptr);
    ModalRun a(first, [](CWnd* d) {
        // Registered before the click on 1099, because that click opens the inner dialog and
        // returns only once it has closed. ModalRun presses the button of the outer dialog alone,
        // so the inner callback has to send its own IDOK.
        AfxTestWhenModal([](CWnd* sel) {
            AfxTestClick(sel, 8);
            AfxTestClick(sel, 7);
            sel->SendMessage(WM_COMMAND, IDOK, 0);
        });
        AfxTestClick(d, 1099);
    }, IDOK);
    EXPECT_STREQ(chart.Ask("? Constellation.No16.Selection"), "TRUE");
    EXPECT_STREQ(chart.Ask("? Constellation.No1.Selection"), "FALSE");
    // Opened afresh to prove that the selection comes back from the engine and not from the first
    // dialog's members.
    CDlgCons again(&chart, nullptr);
    ModalRun b(again, nullptr, IDCANCEL);
    EXPECT_EQ(again.m_nSelCons[16 - 1], 1);
    EXPECT_EQ(again.m_nSelCons[1 - 1], 0);
}

TEST(DlgMw, BrightnessRangeStepperAndJoinedCommand)
{
    RecordingChart chart;
    chart.Doit("Milkyway.Visible = FALSE; Milkyway.Image.Brightness = 1.0");
    chart.Clear();
    CDlgMw hidden(&chart, nullptr);
    ModalRun r1(hidden, [](CWnd* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(1004), 1u);  // detailed while hidden
        AfxTestClick(d, 1003);
        // Just under the lower limit of 0.1. The message box appears, OK is refused and nothing
        // reaches the chart.
        AfxTestSetText(d, 10024, "0.09");
    }, IDOK);
    EXPECT_EQ(chart.Queries(), (Texts{"? Milkyway.Visible", "? Milkyway.Image.Brightness"}));
    ASSERT_EQ(r1.boxes, Texts{"明るさは0.1から5.0の間で指定してください。"});
    EXPECT_TRUE(chart.Statements().empty());

    chart.Clear();
    CDlgMw dialog(&chart, nullptr);
    ModalRun r2(dialog, [](CWnd* d) {
        AfxTestClick(d, 1003);
        AfxTestSetText(d, 10024, "3.0");
        AfxTestSpin(d, 10025, 1);  // counts on from the engine's 1.0
        EXPECT_EQ(Text(d, 10024), "1.1");
        // Goes out as 5.0, with one decimal, and is stored in the registry in the same form.
        AfxTestSetText(d, 10024, "5.04");
    }, IDOK);
    // Three calls in all: two single statements and one joined command, compared as one string, so
    // its spacing and order count as well.
    EXPECT_EQ(chart.Statements(),
              (Texts{"Milkyway.Visible = TRUE", "MagellanicCloud.Visible = TRUE",
                     "Milkyway.Image.Visible = TRUE ; Milkyway.Outline.Visible = FALSE ; "
                     "MagellanicCloud.Image.Visible = TRUE ; MagellanicCloud.Outline.Visible = FALSE ; "
                     "Milkyway.Image.Brightness = 5.0 ; MagellanicCloud.Image.Brightness = 1.3 ;Show Velar"}));
    CString stored;
    CRegistry::Read("Default", "Milkyway.Image.Brightness", "", &stored);
    EXPECT_STREQ(stored, "5.0");
    EXPECT_STREQ(chart.Ask("? Milkyway.Visible"), "TRUE");

    chart.Clear();
    // Outline mode has no brightness to send. The marker shows that the stored value is not
    // rewritten either.
    CRegistry::Write("Default", "Milkyway.Image.Brightness", "untouched");
    CDlgMw outline(&chart, nullptr);
    ModalRun r3(outline, [](CWnd* d) {
        EXPECT_EQ(Text(d, 10024), "5.0");  // the round trip
        AfxTestClick(d, 1005);
        // Sixty steps of 0.1 down from 5.0 would end at -1.0, far below the limit, yet OK still
        // goes through and the joined command carries no brightness.
        for (int i = 0; i < 60; ++i) AfxTestSpin(d, 10025, -1);
    }, IDOK);
    EXPECT_EQ(chart.Statements().back(),
              "Milkyway.Image.Visible = FALSE ; Milkyway.Outline.Visible = TRUE ; MagellanicCloud.Image.Visible = "
              "FALSE ; MagellanicCloud.Outline.Visible = TRUE ; Show Velar");
    CRegistry::Read("Default", "Milkyway.Image.Brightness", "", &stored);
    EXPECT_STREQ(stored, "untouched");
}

TEST(DlgNbl, LabelsOffKeepStartValuesAndMessierSendsItsFourFalse)
{
    RecordingChart chart;
    chart.Doit("DeepSky.Mark.Visible = FALSE; DeepSky.Name.Visible = FALSE; DeepSky.Number.Visible = FALSE; "
               "DeepSky.Magnitude.Visible = FALSE");
    chart.Clear();
    CDlgNbl dialog(&chart, nullptr);
    ModalRun run(dialog, [](CWnd* d) {
        // With the labels off in the engine, the Messier box is disabled but keeps its start
        // value, checked. Clicking 1201 first turns a label on, so that the next click can uncheck
        // Messier.
        EXPECT_FALSE(d->GetDlgItem(1203)->IsWindowEnabled());
        EXPECT_EQ(d->IsDlgButtonChecked(1203), 1u);
        EXPECT_EQ(d->IsDlgButtonChecked(1205), 0u);
        EXPECT_EQ(d->IsDlgButtonChecked(1039), 1u);
        AfxTestClick(d, 1201);
        AfxTestClick(d, 1203);  // Messier off
    }, IDOK);
    // Seven queries only: while the four labels are off, the dialog does not ask for the settings
    // that depend on them.
    EXPECT_EQ(chart.Queries().size(), 4u + 3u);  // the labels, then outline, image, brightness
    EXPECT_EQ(chart.Statements(),
              (Texts{"DeepSky.Mark.Visible = FALSE", "DeepSky.Name.Visible = TRUE", "DeepSky.Number.Visible = FALSE",
                     "DeepSky.Magnitude.Visible = FALSE", "DeepSky.Messier.Mark.Visible = FALSE",
                     "DeepSky.Messier.Name.Visible = FALSE", "DeepSky.Messier.Number.Visible = FALSE",
                     "DeepSky.Messier.Magnitude.Visible = FALSE", "DeepSky.VisibleByBinocular = FALSE",
                     "DeepSky.VisibleByTelescope = FALSE", "DeepSky.FixedMagnitudeLimit = TRUE",
                     "DeepSky.FixedMagnitudeLimit.Minimum = 12.5 ; DeepSky.FixedMagnitudeLimit.Maximum = 0.0",
                     "DeepSky.Outline.Visible = FALSE", "DeepSky.Image.Visible = FALSE", "Show Velar"}));

    // The engine cascades a global label: Messier comes back once a label is switched on again.
    CDlgNbl again(&chart, nullptr);
    ModalRun r2(again, nullptr, IDCANCEL);
    EXPECT_EQ(again.m_nMessier, 0);
    EXPECT_EQ(again.m_nName, 1);
    // Sent straight to the engine, as another part of the program might do. The next dialog then
    // reads Messier as on, although the first one had switched it off.
    chart.Doit("DeepSky.Name.Visible = TRUE");
    CDlgNbl cascaded(&chart, nullptr);
    ModalRun r3(cascaded, nullptr, IDCANCEL);
    EXPECT_EQ(cascaded.m_nMessier, 1);
}

TEST(DlgNbl, RangeMessagesAndSteppers)
{
    RecordingChart chart;
    chart.Doit("DeepSky.Name.Visible = TRUE; DeepSky.FixedMagnitudeLimit = TRUE");
    // Values typed into the fields and the box expected. Here 1034 takes the bright end and 1032
    // the faint one, whereas in the star dialog 1032 is the bright end.
    struct Case {
        const char *bright, *faint, *image;
        bool imageOn;
        std::string box;  // empty: accepted
    };
    // 18.1 passes the upper limit by one step, 5.0 to 4.9 is reversed, 5.0 to 5.0 is still
    // accepted, and 0.1 is below the 0.2 that the image brightness needs while the image is on.
    const Case cases[] = {
        {"0.0", "18.1", "1.0", false, "等級には -2.0 以上 18.0 以下の値を入力してください。"},
        {"5.0", "4.9", "1.0", false, "等級範囲は、上限等級より下限等級を大きくしてください。"},
        {"5.0", "5.0", "1.0", false, ""},
        {"5.0", "6.0", "0.1", true, "星雲星団画像の明るさには 0.2 以上 1.3 以下の値を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bright) + " " + c.faint + " " + c.image);
        CDlgNbl dialog(&chart, nullptr);
        chart.Clear();
        ModalRun run(dialog, [&c](CWnd* d) {
            AfxTestCheck(d, 1039, 1);
            AfxTestCheck(d, 10006, c.imageOn ? 1 : 0);
            AfxTestSetText(d, 1034, c.bright);
            AfxTestSetText(d, 1032, c.faint);
            AfxTestSetText(d, 10028, c.image);
        }, IDOK);
        EXPECT_EQ(run.boxes, c.box.empty() ? Texts{} : Texts{c.box});
        // Either a box or statements, never both: a refusal must come before the first statement.
        EXPECT_EQ(chart.Statements().empty(), !c.box.empty());
    }
    CDlgNbl dialog(&chart, nullptr);
    ModalRun run(dialog, [](CWnd* d) {
        AfxTestCheck(d, 10006, 1);
        AfxTestSetText(d, 10028, "1.2");
        // Three steps from 1.2 would give 1.5 and five from 17.9 would give 18.4; both steppers
        // stop at the limit that OK accepts.
        AfxTestSpin(d, 10030, 3);
        EXPECT_EQ(Text(d, 10028), "1.3");
        AfxTestSetText(d, 1032, "17.9");
        AfxTestSpin(d, 1033, 5);
        EXPECT_EQ(Text(d, 1032), "18.0");
    }, IDCANCEL);
}

// Display flags read "TRUE" exactly: a lower-case reply leaves the box unchecked (the selection flags of the
// constellation dialog, which take any case, are checked above).
TEST(SkyObjDialogs, LowerCaseTrueLeavesDisplayBoxesUnchecked)
{
    RecordingChart chart;
    chart.Script("? Milkyway.Visible", "true");
    chart.Script("? DeepSky.Mark.Visible", "true");
    chart.Script("? Star.Visible", "true");
    // The engine's own flags are now on, so a box left unchecked below can only be due to the
    // scripted lower-case reply.
    chart.Doit("Milkyway.Visible = TRUE; DeepSky.Mark.Visible = TRUE; Star.Visible = TRUE");
    CDlgMw mw(&chart, nullptr);
    ModalRun a(mw, nullptr, IDCANCEL);
    EXPECT_EQ(mw.m_nShow, 0);
    CDlgNbl nbl(&chart, nullptr);
    ModalRun b(nbl, nullptr, IDCANCEL);
    EXPECT_EQ(nbl.m_nMark, 0);
    CDlgStar star(&chart, nullptr);
    ModalRun c(star, nullptr, IDCANCEL);
    EXPECT_EQ(star.m_nVisible, 0);
    // With the script removed, the engine answers for itself and the same flag is read as on.
    chart.Unscript("? Star.Visible");
    CDlgStar shown(&chart, nullptr);
    ModalRun d(shown, nullptr, IDCANCEL);
    EXPECT_EQ(shown.m_nVisible, 1);
}

}  // namespace
