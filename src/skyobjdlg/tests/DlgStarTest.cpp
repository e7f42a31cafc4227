// The star dialog over the real engine, through the recording chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DlgStar.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "SkyObjTestUtil.h"
#include "TestControls.h"

namespace {

using Texts = std::vector<std::string>;

// Drives one modal run: the step acts on the open dialog, then the button is sent. The closing
// IDCANCEL reaches only a dialog that is still visible, so after IDOK a result of IDCANCEL means
// that OK was refused. The message responder captures this object and is therefore removed as soon
// as DoModal returns.
struct StarRun {
    Texts boxes;
    int result = 0;
    StarRun(CDlgStar& dialog, std::function<void(CWnd*)> step, int button = IDOK)
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text.GetString());
            return IDOK;
        });
        AfxTestWhenModal([step, button](CWnd* d) {
            if (step) step(d);
            if (d->IsWindowVisible()) d->SendMessage(WM_COMMAND, button, 0);
            if (d->IsWindowVisible()) d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        result = static_cast<int>(dialog.DoModal());
        AfxSetMessageBoxResponder(nullptr);
    }
};

using skyobjtest::Text;

bool Has(const Texts& texts, const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); }

TEST(DlgStar, StandardDataOpensInOrderSendsEveryStatementAndRoundTrips)
{
    RecordingChart chart;
    chart.Doit("Star.JapaneseName.Visible = FALSE; Star.EnglishName.Visible = FALSE; Star.Catalog.Switch = FALSE; "
               "Star.Catalog = Hipparcos; Star.AutoMagnitudeLimit = TRUE");
    chart.Clear();
    // Starts at -1, a value that neither test expects back, so the 0 checked below must have been
    // written by the dialog.
    int extInfo = -1;
    CDlgStar dialog(&chart, nullptr);
    dialog.SetExtDataInfoPtr(&extInfo);
    StarRun run(dialog, [](CWnd* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(1012), 0u);
        EXPECT_EQ(d->IsDlgButtonChecked(1013), 1u);  // Japanese preselected
        EXPECT_EQ(d->IsDlgButtonChecked(1047), 1u);
        EXPECT_FALSE(d->GetDlgItem(10004)->IsWindowEnabled());
        AfxTestCheck(d, 1027, 1);  // fixed
        AfxTestSetText(d, 1032, "7.9");
        AfxTestSpin(d, 1033, 3);  // the standard stepper stops at 8.0
        EXPECT_EQ(Text(d, 1032), "8.0");
        // Field 1032 holds the bright end, sent as Maximum, and 1030 the faint end, sent as
        // Minimum: a brighter star has the smaller magnitude, so 1.0 and 12.0 are in the right
        // order.
        AfxTestSetText(d, 1032, "1.0");
        AfxTestSetText(d, 1030, "12.0");  // but OK takes up to 17.0
        AfxTestSetText(d, 10018, "1.5");
    });
    EXPECT_EQ(run.result, IDOK);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(extInfo, 0);
    const Texts queries = chart.Queries();
    ASSERT_GE(queries.size(), 8u);
    // Compares just the first eight queries, in order; what the dialog asks after them may change
    // without breaking this test.
    EXPECT_EQ(Texts(queries.begin(), queries.begin() + 8),
              (Texts{"? Star.Visible", "? Star.ProperMotion", "? Star.ProperMotion.MagnitudeLimit.Minimum",
                     "? Star.AutoMagnitudeLimit", "? Star.AutoMagnitudeLimit.Minimum",
                     "? Star.FixedMagnitudeLimit.Maximum", "? Star.FixedMagnitudeLimit.Minimum", "? Star.Brightness"}));
    EXPECT_FALSE(Has(queries, "? ClickData.Object"));  // the catalogue did not change
    const Texts sent = chart.Statements();
    EXPECT_TRUE(Has(sent, "Star.FixedMagnitudeLimit = TRUE"));
    EXPECT_TRUE(Has(sent, "Star.FixedMagnitudeLimit.Maximum = 1.0"));
    EXPECT_TRUE(Has(sent, "Star.FixedMagnitudeLimit.Minimum = 12.0"));
    EXPECT_TRUE(Has(sent, "Star.Brightness = 1.5"));
    EXPECT_TRUE(Has(sent, "Star.JapaneseName.Visible = FALSE"));
    EXPECT_TRUE(Has(sent, "Star.EnglishName.Visible = FALSE"));
    for (const std::string& s : sent) EXPECT_EQ(s.find("Gsc"), std::string::npos) << s;  // not with standard data
    EXPECT_EQ(sent.back(), "Show Velar");

    // A second dialog on the same chart shows that the engine kept the values. It has no step and
    // is cancelled, so it only reads.
    CDlgStar again(&chart, nullptr);
    StarRun back(again, nullptr, IDCANCEL);
    EXPECT_EQ(again.m_nMagMode, 1);
    EXPECT_DOUBLE_EQ(again.m_dFixedMin, 12.0);
    EXPECT_DOUBLE_EQ(again.m_dSize, 1.5);
    EXPECT_EQ(again.m_nData, CDlgStar::kStandard);
}

TEST(DlgStar, ChangingCatalogueMovesTheBoundAndClearsAnExtendedClick)
{
    RecordingChart chart;
    chart.Script("? Star.Catalog", "Hipparcos");
    chart.Script("? Star.Catalog.Switch", "FALSE");
    chart.Script("? Star.Catalog.Switch.Catalog", "gsc-act");
    chart.Script("? Star.AutoMagnitudeLimit", "TRUE");
    chart.Script("? Star.AutoMagnitudeLimit.Minimum", "6.0");
    // The scripted default of 30 lies above what the field may show: the click on 1049 below is
    // expected to give 17.2, not 30.
    chart.Script("? Star.AutoMagnitudeLimit.Minimum.Default", "30");
    chart.Script("? ClickData.Object", "STAR.XNO123");
    int extInfo = -1;
    CDlgStar dialog(&chart, nullptr);
    dialog.SetExtDataInfoPtr(&extInfo);
    StarRun run(dialog, [](CWnd* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(10004), 1u);
        AfxTestClick(d, 1049);  // extended: GSC-ACT, 6.0 rises to its default
        EXPECT_EQ(Text(d, 1028), "17.2");
        EXPECT_TRUE(d->GetDlgItem(1034)->IsWindowEnabled());
        // 16.0 fits under the 17.2 shown before but not under Tycho's 15.2, so the next click has
        // to lower it, and 15.2 is also what OK sends.
        AfxTestSetText(d, 1028, "16.0");
        AfxTestClick(d, 10002);  // Tycho lowers it to its bound
        EXPECT_EQ(Text(d, 1028), "15.2");
        EXPECT_FALSE(d->GetDlgItem(1034)->IsWindowEnabled());
    });
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(extInfo, 1);
    EXPECT_TRUE(chart.Sent("ClickData.Object = \"\""));
    EXPECT_TRUE(chart.Sent("Star.Catalog = TYCHO"));
    EXPECT_TRUE(chart.Sent("Star.AutoMagnitudeLimit.Minimum = 15.2"));
}

TEST(DlgStar, RefusalsSendNothing)
{
    // One refused OK: the catalogue the engine reports, what the user does (null: press OK at
    // once) and the message boxes expected in order. At least one box is needed, because the trace
    // below takes the last one.
    struct Case {
        const char* catalog;
        std::function<void(CWnd*)> step;
        Texts boxes;
    };
    const Case cases[] = {
        // the labels' magnitude is checked even with their limit off
        {"Hipparcos",
         [](CWnd* d) {
             AfxTestCheck(d, 1020, 1);
             AfxTestSetText(d, 1021, "17.1");
             AfxTestCheck(d, 1020, 0);
         },
         {"等級には -2.0 以上 17.0 以下の値を入力してください。"}},
        {"Hipparcos",
         [](CWnd* d) {
             AfxTestCheck(d, 1027, 1);
             AfxTestSetText(d, 1030, "3.0");
             // The faint end 3.0 is smaller than the bright end 4.0. Both lie within -2.0 to 17.0,
             // so only the order of the two can be refused.
             AfxTestSetText(d, 1032, "4.0");
         },
         {"等級範囲は、上限等級より下限等級を大きくしてください。"}},
        // a catalogue the dialog does not know: no bound, so OK refuses before anything is sent
        {"Unknown", nullptr,
         {"CDlgStar::OnInitDialog(): Cannot set magnitude limit.",
          "等級には -2.0 以上 -1.0 以下の値を入力してください。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes.back());
        RecordingChart chart;
        chart.Script("? Star.Catalog", c.catalog);
        chart.Script("? Star.Catalog.Switch", "FALSE");
        // Both scripted limits lie inside the range the messages name, so a refusal comes from the
        // step or the unknown catalogue and not from the start values.
        chart.Script("? Star.JapaneseName.MagnitudeLimit.Minimum", "5.0");
        chart.Script("? Star.AutoMagnitudeLimit.Minimum", "6.0");
        chart.Clear();
        CDlgStar dialog(&chart, nullptr);
        StarRun run(dialog, c.step);
        // OK left the dialog open and the follow-up IDCANCEL closed it. The empty statement list
        // then shows that the checks run before the first statement is sent.
        EXPECT_EQ(run.result, IDCANCEL);
        EXPECT_EQ(run.boxes, c.boxes);
        EXPECT_TRUE(chart.Statements().empty());
    }
}

}  // namespace
