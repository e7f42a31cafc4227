/*
 * Checks the element editor from its arithmetic up to the whole dialog, together with the small
 * progress and vector dialogs. The arithmetic runs on MapForm, an in-memory page, so no window is
 * needed to derive a, q, T, M or the period. The dialog tests put records into m_records, let
 * RunEditor play a session of clicks and typing, and look at m_records again once the dialog has
 * closed. The closing test repeats the file and number work under the user locales and compares
 * the results with those of the starting locale.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ChartDefaultElements.h"
#include "ChartElements.h"
#include "Controls.h"
#include "ElementRecord.h"
#include "ElementEditing.h"
#include "ElementFixture.h"
#include "ElmDialog.h"
#include "MsgBox.h"
#include "TestControls.h"
#include "UserLocales.h"

namespace {

// Stands in for the dialog page. Reading an id that was not set gives an empty text, just as an
// empty control would, and also adds that id to the map.
struct MapForm : CElementForm {
    std::map<int, CString> texts;
    CString Get(int id) override { return texts[id]; }
    void Set(int id, const CString& text) override { texts[id] = text; }
};

// A page of a minor planet with an epoch (Ceres-like numbers).
MapForm EpochPage()
{
    MapForm f;
    f.texts = {{1008, "0.0785"}, {1057, "2.55350000"}, {1015, "2024"}, {1010, "10"}, {1009, "17.0"},
               {1020, "1"}, {1040, "0.0"}};
    return f;
}

TEST(ElmEditing, QAndAFollowEachOtherWithTheDecimalsTyped)
{
    MapForm f;
    f.texts = {{1008, "0.5"}, {1057, "1.25"}};
    ElmDeriveA(f);
    // a = q / (1 - e), here 1.25 / 0.5 = 2.5, written with the two decimals that q was typed with.
    // The way back, q = a * (1 - e), takes its decimals from a in the same manner, so 30.000 gives
    // 15.000.
    EXPECT_STREQ(f.texts[IDC_ELM_A].GetString(), "2.50");
    f.texts[IDC_ELM_A] = "30.000";
    ElmDeriveQ(f);
    EXPECT_STREQ(f.texts[1057].GetString(), "15.000");
    f.texts[IDC_ELM_A] = "3";
    // 3 * 0.5 is 1.5, which rounds to 2 because the typed a has no decimals to pass on.
    ElmDeriveQ(f);
    EXPECT_STREQ(f.texts[1057].GetString(), "2");  // no point: "%.0f"
    f.texts[1008] = "1";                            // a parabola has no a and no period
    // With e = 1 the divisor 1 - e is zero, so both results have to be emptied; the a left over
    // from the step before must not stay on the page.
    ElmDeriveA(f);
    ElmShowPeriod(f, 1);
    EXPECT_STREQ(f.texts[IDC_ELM_A].GetString(), "");
    EXPECT_STREQ(f.texts[IDC_ELM_PERIOD].GetString(), "");

    struct {
        const char* a;
        const char* period;
    } periods[] = {{"1.0", "1.00"}, {"0.3", "0.160"}, {"5.2", "11.9"}, {"30", "164"}, {"99.9", "998"}, {"100", ""}};
    // The period in years is a to the power 1.5: 5.2 gives about 11.86, shown as 11.9, and 30
    // gives about 164.3, shown as 164. Decimals drop from three to none as the period grows. At a
    // = 100 the period would reach 1000 years and the field stays empty.
    for (const auto& c : periods) {
        f.texts = {{1008, "0.1"}, {IDC_ELM_A, c.a}};
        // The form holds no q here, so mode 0 has to work from a itself.
        ElmShowPeriod(f, 0);
        EXPECT_STREQ(f.texts[IDC_ELM_PERIOD].GetString(), c.period) << c.a;
    }
}

TEST(ElmEditing, PerihelionTimeAndMeanAnomalyRoundTrip)
{
    MapForm f = EpochPage();
    f.texts[1040] = "12.3";
    // The derivations return 0 on success and otherwise the id of the message to show.
    ASSERT_EQ(ElmTFromEpochM(f), 0);
    const CString day = f.texts[1068];
    EXPECT_EQ(day.Find('.'), day.GetLength() - 2) << day.GetString();  // one decimal, as M was typed
    // M is emptied first, so the value checked below can only come from the way back and not from
    // the text typed before.
    f.texts[1040] = "";
    ASSERT_EQ(ElmMFromTEpoch(f), 0);
    // With a near 2.77 the period is about 4.6 years and M grows by some 0.21 degrees a day.
    // Keeping T to a tenth of a day therefore costs about 0.02 degrees at most, well inside the
    // tolerance.
    EXPECT_NEAR(std::atof(f.texts[1040]), 12.3, 0.05);

    f.texts[1040] = "12";
    ASSERT_EQ(ElmTFromEpochM(f), 0);
    // a whole day in a width that counts the point not printed: " 5" or " 17"
    EXPECT_EQ(f.texts[1068].GetLength(), std::atof(f.texts[1068]) < 10 ? 2 : 3) << f.texts[1068].GetString();
    EXPECT_EQ(f.texts[1068][0], ' ');

    // 0.95 is the largest eccentricity for which T is worked out from M; the slightest step above
    // it is refused.
    f.texts[1008] = "0.95";
    EXPECT_EQ(ElmTFromEpochM(f), 0);
    f.texts[1008] = "0.9500001";
    EXPECT_EQ(ElmTFromEpochM(f), 13230);
    f = EpochPage();
    f.texts[1009] = "";
    EXPECT_EQ(ElmTFromEpochM(f), 13241);
    f = EpochPage();
    f.texts[IDC_ELM_A] = "9.0";  // q and a disagree
    EXPECT_EQ(ElmTFromEpochM(f), 13230);
}

TEST(ElmEditing, PageChecks)
{
    // The middle entry serves the " ceres-b " case: neither the blanks around an identifier nor
    // its letter case make it a different one.
    const std::vector<std::string> ids = {"1", "Ceres-B", "2"};
    struct Case {
        std::map<int, CString> change;
        int message, focus;
    } cases[] = {
        {{}, 0, 0},
        {{{1036, "2020"}}, 13236, 1036},
        {{{1036, "2020"}, {1035, "1"}, {1034, "1"}, {1039, "2020"}, {1038, "1"}, {1037, "1"}}, 13245, 1036},
        {{{1036, "2020"}, {1035, "2"}, {1034, "30"}}, 13228, 1036},
        {{{1020, " ceres-b "}}, 13232, 1020},
        {{{1020, "  "}}, 13233, 1020},
        {{{1008, "0.97"}}, 13230, IDC_ELM_M},
    };
    // A date is taken as a whole: a year alone is incomplete (13236), and 30 February does not
    // exist (13228). Two complete dates on the same day are refused as well (13245). The focus
    // goes to the first field of the date at fault, 1036.
    for (const Case& c : cases) {
        MapForm f = EpochPage();
        // a is derived before the change is applied, so the case without a change has q, e and a
        // in agreement and passes.
        ElmDeriveA(f);
        for (const auto& [id, text] : c.change) f.texts[id] = text;
        const ElmCheckResult r = ElmCheckPage(f, 0, 0, ids, 0);  // its own id "1" is skipped
        EXPECT_EQ(r.messageId, c.message);
        if (c.message) {
            EXPECT_EQ(r.focusId, c.focus);
        }
    }
    MapForm q = EpochPage();
    // Above zero, yet still too small to be accepted as a distance.
    q.texts[1057] = "0.0000001";
    EXPECT_EQ(ElmCheckPage(q, 1, 1, ids, 0).messageId, 13240);
}

// Runs the editor on records with a scripted session; the messages shown are collected.
struct EditorRun {
    std::vector<CString> messages;
    int result = 0;
};
// The session runs while DoModal is active and has to close the dialog itself, so the sessions
// here end with a click on 1 or 2. Message boxes are answered with OK and do not stop the run,
// which is why callers check the collected messages.
EditorRun RunEditor(CElmDialog& dialog, std::function<void(CElmDialog&)> session)
{
    EditorRun run;
    AfxSetMessageBoxResponder([&run](const AfxMessageBoxCall& call) {
        run.messages.push_back(call.text);
        return IDOK;
    });
    AfxTestWhenModal([&](CWnd*) { session(dialog); });
    run.result = int(dialog.DoModal());
    // The responder refers to the local run, so it has to go before this function returns.
    AfxSetMessageBoxResponder({});
    return run;
}

TEST(ElmDialog, PagesAreStoredAddedAndDeleted)
{
    CElmDialog dialog;
    // One comet with three pages: the '+' records carry further elements for the object that the
    // 'C' record opens. The distances 2.0 and 3.0 tell the pages apart later.
    dialog.m_records = {TestRecord('C', "7P", "Pons"), TestRecord('+', "7P", "Pons", 2.0),
                        TestRecord('+', "7P", "Pons", 3.0)};
    const EditorRun run = RunEditor(dialog, [](CElmDialog& d) {
        EXPECT_EQ(d.GetTimeMode(), 1);
        EXPECT_EQ(d.GetDistanceMode(), 1);
        EXPECT_TRUE(AfxTestSetText(&d, 1020, "7P-x"));  // editable on the first page
        AfxTestSetText(&d, 1047, "Pons-Winnecke");
        AfxTestClick(&d, 1006);  // deletes the first page: the former second shows as "1"
        EXPECT_EQ(d.GetCurrentPage(), 0);
        EXPECT_STREQ(AfxTestText(&d, 1057).GetString(), "2.00000000");
        // Two pages are left; this moves to the second, the one with distance 3.0, so that the
        // next click deletes at the end of the list.
        AfxTestSelect(&d, 1053, 1);
        AfxTestClick(&d, 1006);  // the last page: the one before it becomes current
        EXPECT_EQ(d.GetCurrentPage(), 0);
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(1053))->GetCount(), 1);
        EXPECT_FALSE(d.GetDlgItem(1006)->IsWindowEnabled());  // the only page cannot go
        AfxTestSetText(&d, 1030, "ポンス・ビネッケ彗星");
        AfxTestClick(&d, 1002);  // adding keeps the shown page's edits
        EXPECT_EQ(d.GetCurrentPage(), 1);
        EXPECT_FALSE(AfxTestSetText(&d, 1020, "other"));  // read-only after the first page
        // The "7P-x" typed at the start went away with the deleted page; the added page takes its
        // identifier from the remaining one.
        EXPECT_STREQ(AfxTestText(&d, 1020).GetString(), "7P");
        AfxTestClick(&d, 1);
    });
    EXPECT_EQ(run.result, IDOK);
    ASSERT_EQ(dialog.m_records.size(), 2u);
    EXPECT_TRUE(run.messages.empty());
    // The former '+' record now opens the list and the added page follows it, and both come back
    // as 'C'. The sixty columns from 252 have to be filled in and equal on the two pages.
    for (const std::string& r : dialog.m_records) {
        EXPECT_EQ(r[0], 'C');
        EXPECT_EQ(r.substr(415), "\r\n");
        EXPECT_EQ(ElementColumns(r, 252, 60), ElementColumns(dialog.m_records[0], 252, 60));
        EXPECT_NE(ElementColumns(r, 252, 60), "");
    }
    EXPECT_EQ(ElementTrimmed(ElementColumns(dialog.m_records[1], 188, 15)), "7P");
}

// What the user did not change is written back exactly as it was read: T and q are shown as they stand
// (not derived again from the M and a shown for them), and an unchanged record is accepted as it is.
TEST(ElmDialog, FieldsTheUserDidNotChangeStayAsRead)
{
    std::string ceres = TestRecord('M', "1", "Ceres");
    // Each replacement is as wide as its field, so the record keeps its length. Perihelion lies
    // 1.5 days before the epoch set below, about 0.32 degrees of M. With M shown as 0.3, working
    // back would give 1.4 days and a T of 15.6, so a needless derivation would show up as a
    // changed day.
    ceres.replace(51, 15, "20241015.5     ");  // T day 15.5
    ceres.replace(67, 10, "0.0785    ");
    ceres.replace(78, 11, "2.5535     ");
    ceres.replace(130, 6, "  3.34");
    ceres.replace(204, 15, "20241017.0     ");
    struct Case {
        const char* what;
        int control;  // changed, 0 none
        const char* text;
        const char* columns;  // the changed field's bytes, as written
    } cases[] = {{"unchanged", 0, "", ""}, {"H only", 1041, "3.40", "  3.40"}, {"name only", 1047, "Ceres (1)", "Ceres (1)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CElmDialog dialog;
        dialog.m_records = {ceres};
        CString shownDay, shownQ;
        const EditorRun run = RunEditor(dialog, [&](CElmDialog& d) {
            shownDay = AfxTestText(&d, 1068);
            shownQ = AfxTestText(&d, 1057);
            if (c.control) EXPECT_TRUE(AfxTestSetText(&d, c.control, c.text));
            AfxTestClick(&d, 1);
        });
        EXPECT_STREQ(shownDay.Trim().GetString(), "15.5");
        EXPECT_STREQ(shownQ.Trim().GetString(), "2.5535");
        EXPECT_EQ(run.result, IDOK);
        EXPECT_TRUE(run.messages.empty()) << (run.messages.empty() ? "" : run.messages[0].GetString());
        ASSERT_EQ(dialog.m_records.size(), 1u);
        std::string expected = ceres;
        if (c.control) {
            const RECFIELD* f = FindElementField(c.control);
            // The whole field is blanked before the new text goes in at its first column, as the
            // editor is expected to write it. For H the text "  3.40" brings its own leading
            // blanks and fills all six columns.
            expected.replace(size_t(f->firstColumn), size_t(f->width), std::string(size_t(f->width), ' '));
            expected.replace(size_t(f->firstColumn), std::strlen(c.columns), c.columns);
        }
        // The whole record is compared, so a field rewritten with the same value but other blanks
        // or decimals fails too.
        EXPECT_EQ(dialog.m_records[0], expected);
    }
    // Changing M still moves T (and q and a agree within the rounding of their texts).
    CElmDialog moved;
    moved.m_records = {ceres};
    const EditorRun run = RunEditor(moved, [](CElmDialog& d) {
        EXPECT_TRUE(AfxTestSetText(&d, 1040, "10.0"));
        AfxTestClick(&d, 1);
    });
    EXPECT_EQ(run.result, IDOK);
    EXPECT_TRUE(run.messages.empty());
    // Ten degrees of M put perihelion some 47 days before the epoch, so year, month and day at
    // column 51 have to change while the distance at column 78 keeps its bytes.
    EXPECT_NE(moved.m_records[0].substr(51, 15), ceres.substr(51, 15));
    EXPECT_EQ(moved.m_records[0].substr(78, 11), ceres.substr(78, 11));
}

TEST(ElmDialog, AMinorPlanetOpensInEpochAndAModeAndAPlusRecordIsRefused)
{
    CElmDialog planet;
    std::string r = TestRecord('M', "1", "Ceres", 2.5535);
    r.replace(67, 10, "0.0785    ");
    r.replace(204, 15, "20241017.0     ");
    planet.m_records = {r};
    const EditorRun run = RunEditor(planet, [](CElmDialog& d) {
        EXPECT_EQ(d.GetTimeMode(), 0);
        EXPECT_EQ(d.GetDistanceMode(), 0);
        // In this mode a is what the user types and q follows from it, so the q field is closed to
        // input.
        EXPECT_FALSE(d.GetDlgItem(1057)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(1029)->IsWindowEnabled());  // no tails
        EXPECT_NEAR(std::atof(AfxTestText(&d, 1001)), 2.5535 / (1 - 0.0785), 1e-6);
        AfxTestClick(&d, 2);
    });
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(planet.m_nResult, 0);

    CElmDialog plus;
    // A '+' record continues an object, and here there is none before it. DoModal returns without
    // a session to close it.
    plus.m_records = {TestRecord('+', "1")};
    EXPECT_EQ(plus.DoModal(), IDCANCEL);
}

}  // namespace

#include "DlgProgress.h"

namespace {

TEST(DlgProgress, GoesOnUntilStopped)
{
    CDlgProgress progress(13518, nullptr);
    ASSERT_TRUE(progress.Create(static_cast<CCorVel*>(nullptr)));
    CString title;
    progress.GetWindowText(title);
    EXPECT_STREQ(title.GetString(), "選択中");
    // SetPos doubles as the question whether to go on: 1 until the button 1032 is clicked, 0
    // afterwards. A long loop has to look at the result to notice the stop.
    EXPECT_EQ(progress.SetPos(10), 1);
    AfxTestClick(&progress, 1032);
    EXPECT_EQ(progress.SetPos(20), 0);
    progress.DestroyWindow();
}

}  // namespace

#include "DlgVector.h"

namespace {

TEST(DlgVector, SpanAndMultiplierAreCheckedInTurn)
{
    struct Case {
        const char* span;
        const char* multiplier;
        int result;
        const char* message;
    } cases[] = {
        {"0", "101", IDCANCEL, "計算期間は1から100の間で入力してください。"},
        {"100", "101", IDCANCEL, "表示倍率は1から100の間で入力してください。"},
        {"100", "100", IDOK, ""},
    };
    for (const Case& c : cases) {
        CDlgVector dialog;
        // Differs from the 100 expected at the end, so that value must have come from the typed
        // text.
        dialog.m_nSpan = 5;
        std::vector<CString> messages;
        AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
            messages.push_back(call.text);
            return IDOK;
        });
        AfxTestWhenModal([&](CWnd*) {
            EXPECT_FALSE(dialog.GetDlgItem(11015)->IsWindowEnabled());  // not shown: the values rest
            AfxTestClick(&dialog, 11014);
            EXPECT_TRUE(dialog.GetDlgItem(11019)->IsWindowEnabled());
            AfxTestSetText(&dialog, 11015, c.span);
            AfxTestSetText(&dialog, 11017, c.multiplier);
            AfxTestClick(&dialog, 1);
            // A refused OK leaves the dialog open. It is cancelled here, hence the IDCANCEL
            // expected for those cases.
            if (!messages.empty()) AfxTestClick(&dialog, 2);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        AfxSetMessageBoxResponder({});
        if (*c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_STREQ(messages[0].GetString(), c.message);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dialog.m_nSpan, 100);
            EXPECT_EQ(dialog.m_nVisible, 1);
        }
    }
}

}  // namespace

// The element files and the editor's numbers read and write the same in every locale the program runs
// under, a comma-decimal one included: the default files as written, their records as read, a record
// built from typed texts, and the values the editor works out from them.
TEST(ElmEditing, ElementFilesAndTheEditorsNumbersAreTheSameInEveryLocale)
{
    struct Outcome {
        std::string comets, minorPlanets, built;
        std::vector<double> read;
        std::map<int, CString> derived;
    };
    // Does the whole round of work once and keeps what came out, so that it can be repeated
    // unchanged under another locale.
    auto outcome = [] {
        Outcome o;
        o.comets = chart::BuiltInElementBytes(true);
        o.minorPlanets = chart::BuiltInElementBytes(false);
        std::string why;
        const auto file = chart::ParseElementRecords(o.comets + o.minorPlanets, why);
        if (file)
            for (const chart::ElementRecord& r : file->records)
                o.read.insert(o.read.end(), {r.perihelionJd, r.e, r.q, r.peri, r.node, r.incl, r.equinox, r.h, r.k});
        std::map<int, CString> texts = ReadElementFields(MakeNewElementRecord('C', 2024));
        texts[1020] = "1P";
        texts[1008] = "0.9671429";
        texts[1057] = "0.5859781";
        texts[1068] = "9.4589";
        ElementFieldError error;
        BuildElementRecord('C', [&](int id) { return texts[id]; }, o.built, error);
        MapForm page = EpochPage();
        page.texts[1040] = "12.3";
        ElmDeriveA(page);
        ElmShowPeriod(page, 1);
        ElmTFromEpochM(page);
        // Takes the whole page, so a derived text that differs in a single character, such as a
        // comma for the decimal point, is noticed.
        o.derived = page.texts;
        return o;
    };
    const Outcome c = outcome();
    // Two empty results would compare equal, so the reference has to hold something before the
    // locales are tried.
    ASSERT_FALSE(c.read.empty());
    ASSERT_FALSE(c.built.empty());
    for (const char* name : kUserLocales) {
        const ScopedUserLocale locale(name);
        ASSERT_USER_LOCALE(locale, name);
        const Outcome o = outcome();
        EXPECT_EQ(o.comets, c.comets) << name;
        EXPECT_EQ(o.minorPlanets, c.minorPlanets) << name;
        // Exact equality is meant: the same bytes have to give the same doubles, and a tolerance
        // could hide a number cut off at its decimal point.
        EXPECT_EQ(o.read, c.read) << name;
        EXPECT_EQ(o.built, c.built) << name;
        EXPECT_EQ(o.derived, c.derived) << name;
    }
}
