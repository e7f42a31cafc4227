// The satellite, other-class, coordinate-line and field-of-view settings over the real engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>

#include "ChartEngine.h"
#include "ChartExecutor.h"
#include "DlgASat.h"
#include "DlgEtc.h"
#include "DlgGrid.h"
#include "DlgVcircle.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "TestControls.h"
#include "FwPaths.h"

namespace {

using Strings = std::vector<std::string>;


// Answers every box with OK and keeps their texts.
struct OkBoxes {
    std::vector<std::string> texts;
    OkBoxes()
    {
        // The responder writes into this object's list, so the destructor has to remove it before
        // the object goes.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            texts.push_back(call.text.GetString());
            return IDOK;
        });
    }
    ~OkBoxes() { AfxSetMessageBoxResponder({}); }
};

// Compares with 1, so a box in the third, undecided state does not count as checked. The control
// is used without a test for null, so the id must belong to the dialog.
bool Checked(CWnd* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id))->GetCheck() == 1; }
bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled(); }
// A recording chart whose engine reads one published element set of the space station.
class SatelliteChart : public RecordingChart {
public:
    // The order matters: the element file is written and closed, the engine is pointed at it, and
    // only then is the chart initialised and set to its fixed start. Clear comes last, so a test's
    // record begins empty.
    SatelliteChart()
    {
        std::ofstream(m_dir.filePath("satellites.tle").toStdString())
            << "ISS (ZARYA)\n"
               "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
               "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
        Engine().WithLock([&](chart::ChartExecutor& e) { e.SetSatelliteFile(m_dir.filePath("satellites.tle").toStdString()); });
        // Naming the class calls its own Doit directly and passes by any override in
        // RecordingChart.
        CCorVelEx::Doit("Initialize Velar");
        CCorVelEx::Doit(kFixedStart);
        Clear();
    }

private:
    // A member, so that the folder and its element file last as long as the chart is in use; the
    // destructor deletes both.
    QTemporaryDir m_dir;
};

// Writes the user's camera list (the file the camera list reads first).
struct CameraList {
    CString path;
    // Must be created before the dialog that is to read the list. The folder is made if needed,
    // and the stream closes at the end of its statement, so the file is complete when the
    // constructor returns.
    explicit CameraList(const char* lines)
    {
        const CString dir = AfxGetUserDataDir();
        QDir().mkpath(QString::fromUtf8(dir.GetString()));
        path = dir + "/ccdlist.txt";
        std::ofstream(path.GetString()) << "# test\n" << lines;
    }
    // The file lies in the user data folder and not in a temporary one, so it has to be removed or
    // later tests would read these cameras.
    ~CameraList() { std::remove(path.GetString()); }
};

}  // namespace

// The first dialog changes the engine through OK. A second one then has to read the same state
// back, and its own change must be lost through Cancel.
TEST(DlgASat, ListsTheEngineSatellitesAndRoundTrips)
{
    SatelliteChart chart;
    {
        CDlgASat dialog(&chart, nullptr);
        RunModal(dialog, [](CWnd* d) {
            auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(12002));
            ASSERT_EQ(list->GetCount(), 1);
            CString text;
            list->GetText(0, text);
            // "(25544)" has 7 characters, so finding it 7 before the end means the label closes
            // with the satellite's number.
            EXPECT_EQ(text.Find("(25544)"), text.GetLength() - 7) << text.GetString();
            AfxTestClick(d, 3);  // all on
            AfxTestCheck(d, 12003, 1);
            AfxTestCheck(d, 12004, 0);
        });
        // The labels are asked first, then the count, then three questions for the one satellite.
        // The count is asked once more after the list has been filled.
        EXPECT_EQ(chart.Queries(),
                  (Strings{"? ArtificialSatellite.Name.Visible", "? ArtificialSatellite.Number.Visible",
                           "? ArtificialSatellite.Count", "? ArtificialSatellite.No1.Visible",
                           "? ArtificialSatellite.No1.Name", "? ArtificialSatellite.No1.Number",
                           "? ArtificialSatellite.Count"}));
        // The two label flags go first, then one statement for each satellite, and the redraw
        // last, so the chart is drawn once with everything set.
        EXPECT_EQ(chart.Statements(),
                  (Strings{"ArtificialSatellite.Name.Visible = TRUE", "ArtificialSatellite.Number.Visible = FALSE",
                           "ArtificialSatellite.No1.Visible = TRUE", "Show Velar"}));
    }
    chart.Clear();
    CDlgASat again(&chart, nullptr);
    RunModal(again, [](CWnd* d) {
        EXPECT_EQ(static_cast<CCheckListBox*>(d->GetDlgItem(12002))->GetCheck(0), 1);
        EXPECT_TRUE(Checked(d, 12003));
        EXPECT_FALSE(Checked(d, 12004));
        AfxTestClick(d, 4);  // all off, then Cancel
    }, IDCANCEL);
    EXPECT_TRUE(chart.Statements().empty());
}

// "none" is not a number and must be taken as no satellites, not as an error. The label flag
// accepts "true" in lower case, unlike the flags of the grid dialog.
TEST(DlgASat, LowerCaseTrueChecksAndNoSatellitesSendOnlyTheLabels)
{
    RecordingChart chart;
    chart.Script("? ArtificialSatellite.Count", "none");
    chart.Script("? ArtificialSatellite.Name.Visible", "true");
    CDlgASat dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        EXPECT_EQ(static_cast<CListBox*>(d->GetDlgItem(12002))->GetCount(), 0);
        EXPECT_TRUE(Checked(d, 12003));
    });
    // With an empty list no numbered statement goes out, yet the labels and the redraw are still
    // sent.
    EXPECT_EQ(chart.Statements(), (Strings{"ArtificialSatellite.Name.Visible = TRUE",
                                           "ArtificialSatellite.Number.Visible = FALSE", "Show Velar"}));
}

TEST(DlgEtc, OpensFromTheEngineAndSendsEachRowInOrder)
{
    RecordingChart chart;
    chart.Script("? Pulsar.Visible", "true");  // any letter case
    chart.Script("? Pulsar.Name.Visible", "FALSE");
    CDlgEtc dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        EXPECT_TRUE(Checked(d, 10020));
        EXPECT_TRUE(Enabled(d, 10021));
        AfxTestCheck(d, 10021, 1);
        AfxTestCheck(d, 10020, 0);  // the name box goes grey but keeps its tick
        // The name box follows the class box only in being enabled. Its tick is kept, so OK sends
        // the name flag as TRUE while the class itself is FALSE.
        EXPECT_FALSE(Enabled(d, 10021));
        EXPECT_TRUE(Checked(d, 10021));
        AfxTestCheck(d, 10029, 1);  // clusters of galaxies with their names
    });
    const Strings sent = chart.Statements();
    EXPECT_EQ(chart.Count("Pulsar.Visible = FALSE"), 1);
    EXPECT_EQ(chart.Count("Pulsar.Name.Visible = TRUE"), 1);
    // One box stands for this class and its names, so both flags travel in a single statement.
    EXPECT_EQ(chart.Count("ClusterOfGalaxies.Visible = TRUE; ClusterOfGalaxies.Name.Visible = TRUE"), 1);
    ASSERT_GE(sent.size(), 2u);
    // rfind from position 0 can match only at the start, so this tests the beginning of the
    // statement and leaves its value open.
    EXPECT_EQ(sent[0].rfind("NicknamesOfStars.Visible = ", 0), 0u);
    EXPECT_EQ(sent.back(), "Show Velar");
    CDlgEtc again(&chart, nullptr);
    RunModal(again, [](CWnd* d) { EXPECT_TRUE(Checked(d, 10029)); }, IDCANCEL);
}

// The two mixed states set here would be lost if OK forced both flags of a class to the same
// value. An untouched dialog must therefore leave them alone.
TEST(DlgEtc, UnchangedOkLeavesEveryClassAsItWas)
{
    RecordingChart chart;
    // Distances shown without their names; the Local Group hidden with its names on.
    chart.Doit("DistanceToStars.Visible = TRUE; DistanceToStars.Name.Visible = FALSE; "
               "LocalGroupOfGalaxies.Visible = FALSE; LocalGroupOfGalaxies.Name.Visible = TRUE");
    // Eight classes with two flags give 16 answers. They are taken from the engine before and
    // after the dialog and compared as text, so the test does not depend on which statements were
    // sent.
    const char* classes[] = {"NicknamesOfStars", "DistanceToStars", "Pulsar", "XraySource", "InfraredSource",
                             "ClusterOfGalaxies", "H2Region", "LocalGroupOfGalaxies"};
    std::vector<std::string> before;
    for (const char* c : classes)
        for (const char* f : {".Visible", ".Name.Visible"})
            before.push_back(chart.Ask(std::string("? ") + c + f).GetString());
    CDlgEtc dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) { EXPECT_FALSE(Checked(d, 10017)); });
    std::vector<std::string> after;
    for (const char* c : classes)
        for (const char* f : {".Visible", ".Name.Visible"})
            after.push_back(chart.Ask(std::string("? ") + c + f).GetString());
    EXPECT_EQ(after, before);
}

// The interval is read from the equatorial grid alone but written to six grids. Flags are asked
// and sent in the same fixed order, which the indexes below rely on.
TEST(DlgGrid, OpensInOrderSendsAllFlagsAndTheIntervalToSixGrids)
{
    RecordingChart chart;
    chart.Doit("CoordinatesLine.Meridian.Visible = TRUE; CoordinatesLine.Meridian.Number.Visible = TRUE; "
               "CoordinatesLine.EquatorialGrid.Interval = 5");
    // Removes the setup statement from the record; otherwise the counts and indexes below would be
    // off by it.
    chart.Clear();
    CDlgGrid dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        EXPECT_TRUE(Checked(d, 1185));
        EXPECT_TRUE(Checked(d, 1040));  // the meridian's scale box
        EXPECT_TRUE(Checked(d, 1189));  // 5 degrees
        AfxTestCheck(d, 1185, 0);       // scale box grey, tick kept
        EXPECT_FALSE(Enabled(d, 1040));
        EXPECT_TRUE(Checked(d, 1040));
        AfxTestCheck(d, 12023, 1);
        AfxTestCheck(d, 12032, 1);
    });
    const Strings q = chart.Queries();
    // 24 flags of the coordinate lines, 4 further flags and the one interval make 29 questions.
    ASSERT_EQ(q.size(), 24u + 4 + 1);
    EXPECT_EQ(q[0], "? CoordinatesLine.AltAzimuthGrid.Visible");
    EXPECT_EQ(q[3], "? CoordinatesLine.Meridian.Number.Visible");
    EXPECT_EQ(q[6], "? CoordinatesLine.Equator2000.Visible");
    EXPECT_EQ(q.back(), "? CoordinatesLine.EquatorialGrid.Interval");
    const Strings s = chart.Statements();
    // The 28 flags take indexes 0 to 27, the six intervals 28 to 33 and the redraw 34, which makes
    // 35 statements.
    ASSERT_EQ(s.size(), 28u + 6 + 1);
    EXPECT_EQ(s[2], "CoordinatesLine.Meridian.Visible = FALSE");
    // The scale box was grey when OK was pressed, but its tick still counts, so the numbers return
    // when the meridian is shown again.
    EXPECT_EQ(s[3], "CoordinatesLine.Meridian.Number.Visible = TRUE");
    EXPECT_EQ(s[24], "GalacticCenterAndPole.Visible = TRUE");
    EXPECT_EQ(s[25], "GalacticCenterAndPole.Name.Visible = TRUE");
    EXPECT_EQ(s[28], "CoordinatesLine.AltAzimuthGrid.Interval = 5");
    EXPECT_EQ(s[33], "CoordinatesLine.GalacticGrid.Interval = 5");
    EXPECT_EQ(s[34], "Show Velar");
    CDlgGrid again(&chart, nullptr);
    RunModal(again, [](CWnd* d) {
        EXPECT_FALSE(Checked(d, 1185));
        EXPECT_TRUE(Checked(d, 12032));
        EXPECT_TRUE(Checked(d, 1189));
    }, IDCANCEL);
}

// Only the exact text TRUE ticks a box here, so the scripted "true" leaves the ecliptic clear. An
// interval of 15 has no button of its own; the dialog opens at 10 without a message, and OK then
// sends 10 to the grids.
TEST(DlgGrid, FlagsAreExactTrueAndAnUnknownIntervalKeepsTheLines)
{
    RecordingChart chart;
    chart.Script("? CoordinatesLine.Ecliptic.Visible", "true");
    chart.Script("? CoordinatesLine.EquatorialGrid.Interval", "15");
    chart.Script("? CoordinatesLine.GalacticGrid.Visible", "TRUE");
    OkBoxes boxes;
    CDlgGrid dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        EXPECT_FALSE(Checked(d, 1061));
        EXPECT_TRUE(Checked(d, 1067));
        EXPECT_TRUE(Checked(d, 1188));  // opens as 10 degrees
    });
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(chart.Count("CoordinatesLine.GalacticGrid.Visible = TRUE"), 1);
    EXPECT_EQ(chart.Count("CoordinatesLine.EclipticGrid.Interval = 10"), 1);
}

TEST(DlgVcircle, CameraFromTheListWithAndWithoutAGuideChip)
{
    CameraList cameras("Maker,Alpha (HighRes),,1,16,80000,1000,800,9.0,7.2,9,9,2.5,15,0,0,0\n"
                       "Maker,Beta,,1,16,80000,1000,800,12.0,8.0,9,9,2.5,15,6.5,2.4,1.8\n"
                       "Maker,Beta,,2,16,80000,500,400,12.0,8.0,18,18,2.5,15,6.5,2.4,1.8\n"
                       "Maker,Gamma (NABG),,1,16,80000,1000,800,9.0,7.2,9,9,2.5,15,-1,0,0\n");
    RecordingChart chart;
    // The name matches a list entry exactly, so the dialog opens in camera mode with that entry
    // selected and the size boxes grey.
    chart.Doit("AngleOfField.Camera = \"Beta\"; AngleOfField.Visible = TRUE; AngleOfField.FocalLength = 400");
    CDlgVcircle dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        auto* list = static_cast<CListBox*>(d->GetDlgItem(1124));
        ASSERT_EQ(list->GetCount(), 2);
        CString name;
        list->GetText(0, name);
        EXPECT_STREQ(name, "Alpha ");  // cut before "(HighRes)", the blank kept
        EXPECT_TRUE(Checked(d, 1011));
        EXPECT_EQ(list->GetCurSel(), 1);
        EXPECT_EQ(atof(AfxTestText(d, 1128)), 2.4);
        EXPECT_EQ(atof(AfxTestText(d, 1131)), 6.5);
        EXPECT_TRUE(Enabled(d, 1124));
        EXPECT_FALSE(Enabled(d, 1126));
        AfxTestSelect(d, 1124, 0);  // Alpha: guide offset 0 gives no guide area
        EXPECT_EQ(atof(AfxTestText(d, 1128)), 0.0);
        EXPECT_EQ(atof(AfxTestText(d, 1126)), 9.0);
    });
    // The camera goes out under the text shown in the list, trailing blank included. Names are
    // compared exactly when the dialog opens, so a trimmed one would no longer be found.
    EXPECT_EQ(chart.Count("AngleOfField.Camera = \"Alpha \""), 1);
    EXPECT_EQ(chart.Count("AngleOfField.HorizontalSize = 9.0"), 1);
    EXPECT_EQ(chart.Count("AngleOfField.Guider.Visible = FALSE"), 1);
    EXPECT_EQ(chart.Statements().back(), "Show Velar");
}

// Sets every field in size mode, checks the full order and number format of the statements, and
// then opens a second dialog on the same chart to see the values come back.
TEST(DlgVcircle, SizeModeStatementsAndRoundTrip)
{
    CameraList cameras("Maker,Beta,,1,16,80000,1000,800,12.0,8.0,9,9,2.5,15,6.5,2.4,1.8\n");
    RecordingChart chart;
    chart.Doit("AngleOfField.Camera = \"beta\"");  // differs in case: size mode
    chart.Clear();
    {
        CDlgVcircle dialog(&chart, nullptr);
        RunModal(dialog, [](CWnd* d) {
            EXPECT_TRUE(Checked(d, 1012));
            AfxTestCheck(d, 1120, 1);
            AfxTestSetText(d, 1121, "1.25");
            AfxTestCheck(d, 1122, 1);
            AfxTestSetText(d, 1123, "800");
            AfxTestSetText(d, 1126, "22.5");
            AfxTestSetText(d, 1125, "15");
            AfxTestCheck(d, 12009, 1);
            AfxTestSetText(d, 1128, "3");
            AfxTestSetText(d, 1127, "2");
            AfxTestSetText(d, 1131, "12.5");
            AfxTestCheck(d, 12035, 1);
            AfxTestSetText(d, 12036, "3");
            AfxTestSetText(d, 12038, "2");
            AfxTestSetText(d, 12040, "20");
        });
        // In size mode the camera is sent as "None". The mosaic repeats the focal length and sizes
        // of the camera fields, but with six decimals: 22.5 goes out once as 22.5 and once as
        // 22.500000. The overlap is typed in percent and sent as a fraction, so 20 becomes
        // 0.200000.
        EXPECT_EQ(chart.Statements(),
                  (Strings{"FieldOfView.Visible = TRUE", "FieldOfView.Angle = 1.25", "AngleOfField.Visible = TRUE",
                           "AngleOfField.Camera = \"None\"", "AngleOfField.FocalLength = 800",
                           "AngleOfField.HorizontalSize = 22.5", "AngleOfField.VerticalSize = 15.0",
                           "AngleOfField.Guider.Visible = TRUE", "AngleOfField.Guider.HorizontalSize = 3.0",
                           "AngleOfField.Guider.VerticalSize = 2.0", "AngleOfField.Guider.Distance = 12.5",
                           "MosaicOfField.Visible = TRUE", "MosaicOfField.FocalLength = 800", "MosaicOfField.Row = 3",
                           "MosaicOfField.Column = 2", "MosaicOfField.Overlap = 0.200000",
                           "MosaicOfField.HorizontalSize = 22.500000", "MosaicOfField.VerticalSize = 15.000000",
                           "Show Velar"}));
    }
    CDlgVcircle again(&chart, nullptr);
    RunModal(again, [](CWnd* d) {
        EXPECT_TRUE(Checked(d, 1120));
        EXPECT_EQ(atof(AfxTestText(d, 1121)), 1.25);
        EXPECT_EQ(atoi(AfxTestText(d, 1123)), 800);
        EXPECT_TRUE(Checked(d, 1012));
        EXPECT_EQ(atof(AfxTestText(d, 1126)), 22.5);
        EXPECT_TRUE(Checked(d, 12009));
        EXPECT_EQ(atof(AfxTestText(d, 1131)), 12.5);
        EXPECT_EQ(atoi(AfxTestText(d, 12036)), 3);
        // The fraction 0.2 has to come back as 20 percent. atoi cuts off decimals, so a text such
        // as 19.99 would fail here.
        EXPECT_EQ(atoi(AfxTestText(d, 12040)), 20);
    }, IDCANCEL);
}

// The steppers and OK have limits of their own: a stepper may reach a value that OK then refuses,
// and OK may accept one that the stepper cannot reach.
TEST(DlgVcircle, SteppersClampAndOkRefusesOutOfRangeValues)
{
    CameraList cameras("");
    RecordingChart chart;
    OkBoxes boxes;
    CDlgVcircle dialog(&chart, nullptr);
    RunModal(dialog, [&](CWnd* d) {
        AfxTestCheck(d, 1120, 1);
        AfxTestCheck(d, 1122, 1);
        AfxTestCheck(d, 12035, 1);
        AfxTestSetText(d, 1121, "0.2");
        AfxTestSpin(d, 1018, -5);
        // The text is padded to a fixed width, hence the leading blank. The same holds for the
        // focal length below.
        EXPECT_STREQ(AfxTestText(d, 1121), " 0.10");  // the stepper stops at 0.1
        AfxTestSetText(d, 1123, "999999");
        AfxTestSpin(d, 1022, 3);
        // Three steps up from 999999 end at the stepper's limit of 1000000, which is ten times
        // what OK accepts.
        EXPECT_STREQ(AfxTestText(d, 1123), " 1000000");
        AfxTestCheck(d, 12009, 1);
        AfxTestSetText(d, 1131, "0.1");
        AfxTestSpin(d, 1024, -3);
        EXPECT_STREQ(AfxTestText(d, 1131), "0.0");
        AfxTestSetText(d, 12036, "1");
        AfxTestSpin(d, 12037, -3);  // stops at 0 instead of wrapping
        EXPECT_STREQ(AfxTestText(d, 12036), "0");
        // angle 0.01 is accepted although the stepper stops at 0.1; the focal length of the stepper is not
        AfxTestSetText(d, 1121, "0.01");
        AfxTestSetText(d, 1126, "0.5");
        AfxTestSetText(d, 1125, "5");
        AfxTestCheck(d, 12009, 0);
        chart.Clear();
        d->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(chart.Statements().empty());
        // One OK reports both bad fields, in the order of the dialog, instead of stopping at the
        // first. The angle of 0.01 gets no box because the lower limit itself is allowed.
        EXPECT_EQ(boxes.texts, (Strings{"焦点距離は 10 mm 以上 100000 mm 以下で入力してください。",
                                        "ｶﾒﾗ受光面の横ｻｲｽﾞは 1.0 mm 以上 1000.0 mm 以下で入力してください。"}));
        boxes.texts.clear();
        // The other two fields are put right, so only the angle is left to be refused: 25 lies
        // above the limit of 20.
        AfxTestSetText(d, 1121, "25");
        AfxTestSetText(d, 1123, "500");
        AfxTestSetText(d, 1126, "10");
        d->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(boxes.texts, (Strings{"視野円の大きさは 0.01 度以上 20.00 度以下で入力してください。"}));
        // Brings the angle back into range, so that the OK which ends the run is accepted.
        AfxTestSetText(d, 1121, "1");
    });
    // The mosaic's row count has no such lower limit: the 0 left by the stepper is accepted and
    // sent.
    EXPECT_EQ(chart.Count("MosaicOfField.Row = 0"), 1);
}

// A focal length of 5 and a width of 0 would be refused with the camera area shown, as the limits
// are 10 and 1.0. With only the mosaic ticked they pass, and the camera statements are sent all
// the same.
TEST(DlgVcircle, OnlyTheMosaicShownSkipsTheCameraChecksButSendsTheCamera)
{
    CameraList cameras("");
    RecordingChart chart;
    chart.Doit("AngleOfField.Visible = FALSE; FieldOfView.Visible = FALSE");
    chart.Script("? MosaicOfField.Visible", "true");  // only an exact TRUE checks a box here
    CDlgVcircle dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        EXPECT_FALSE(Checked(d, 12035));
        AfxTestCheck(d, 12035, 1);
        // The mosaic alone is enough to open the focal length box, since it uses that value too.
        EXPECT_TRUE(Enabled(d, 1123));
        AfxTestSetText(d, 1123, "5");
        AfxTestSetText(d, 1126, "0");
    });
    EXPECT_EQ(chart.Count("AngleOfField.FocalLength = 5"), 1);
    EXPECT_EQ(chart.Count("AngleOfField.HorizontalSize = 0.0"), 1);
}

TEST(OverlayDialogs, CancelSendsNothingAndKeepsThePlacement)
{
    CameraList cameras("");
    RecordingChart chart;
    // "keep" is a marker and not a real placement. It shows whether a cancelled dialog has written
    // its position over the stored one.
    for (const char* s : {"Dialog\\ASat", "Dialog\\Etc", "Dialog\\Grid", "Dialog\\Vcircle"})
        CRegistry::Write(s, "WindowPos", "keep");
    CDlgASat a(&chart, nullptr);
    CDlgEtc e(&chart, nullptr);
    CDlgGrid g(&chart, nullptr);
    CDlgVcircle v(&chart, nullptr);
    // The four dialogs are built before the record is emptied, so only what happens while they are
    // open is judged.
    chart.Clear();
    // Each run first clicks one box, so that there is a change which Cancel has to throw away.
    RunModal(a, [](CWnd* d) { AfxTestClick(d, 12003); }, IDCANCEL);
    RunModal(e, [](CWnd* d) { AfxTestClick(d, 10015); }, IDCANCEL);
    RunModal(g, [](CWnd* d) { AfxTestClick(d, 1183); }, IDCANCEL);
    RunModal(v, [](CWnd* d) { AfxTestClick(d, 1120); }, IDCANCEL);
    EXPECT_TRUE(chart.Statements().empty());
    for (const char* s : {"Dialog\\ASat", "Dialog\\Etc", "Dialog\\Grid", "Dialog\\Vcircle"}) {
        CString pos;
        CRegistry::Read(s, "WindowPos", "", &pos);
        EXPECT_STREQ(pos, "keep") << s;
    }
}

// The name would stand between quotes in the camera statement, and its own quote would end that
// string early. OK has to name the camera in one box and send nothing, not even the statements
// that come before it.
TEST(DlgVcircle, ACameraNameThatCannotBeQuotedIsRefusedAndNothingSent)
{
    CameraList cameras("Maker,Bad\"Name,,1,16,80000,1000,800,9.0,7.2,9,9,2.5,15,-1,0,0\n");
    RecordingChart chart;
    OkBoxes boxes;
    CDlgVcircle dialog(&chart, nullptr);
    RunModal(dialog, [&](CWnd* d) {
        AfxTestClick(d, 1122);
        // A click toggles the box and its first state is not known here. If it was ticked, the
        // first click clears it and this one ticks it again, so it ends ticked either way.
        if (!Checked(d, 1122)) AfxTestClick(d, 1122);
        AfxTestSetText(d, 1123, "500");
        AfxTestClick(d, 1011);
        AfxTestSelect(d, 1124, 0);
        chart.Clear();
        d->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(chart.Statements().empty());
        // A failed ASSERT leaves only this lambda, so the run can still close the dialog with
        // Cancel. It also guards the index on the next line.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("Bad\"Name"), std::string::npos);
    }, IDCANCEL);
}
