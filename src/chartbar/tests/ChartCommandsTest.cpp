// The chart bar's commands against the engine: layers, star limit, fields, view, mode and click meaning,
// the view-range list, the search bar, the command input with its history, and the user macros.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "BarCorVel.h"
#include "ChartCommandIds.h"
#include "ChartFixture.h"
#include "ChartMacroLine.h"
#include "CmdTarget.h"
#include "CommandHistory.h"
#include "DlgCommand.h"
#include "DlgDate.h"
#include "DlgMacro.h"
#include "FwClock.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

// A frame with the chart bar and the five chart toolbars, as the main frame has them.
class CommandFrame : public CMDIFrameWnd {
public:
    CBarSet set;
    CBarView view;
    CBarObj obj;
    CBarMacro macro;
    CBarTool tool;
};

// The chart's moment in the fixture: 2024-03-15 12:00:00 UT.
constexpr double kChartMomentUnix = 1710504000.0;

class ChartCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QString::fromUtf8(CBarCorVel::GetStateFilePath().GetString()));
        // The bar's clock stands five seconds after the chart's moment: it sends the time only on whole tens of
        // seconds, so the computer's clock never moves the sky the tests look at.
        AfxSetTestClock(kChartMomentUnix + 5.0, 540);
        app = std::make_unique<CWinApp>("Skytest");
        frame = new CommandFrame;
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW));
        app->m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 1000, 800);
        ASSERT_TRUE(frame->set.Create(frame) && frame->obj.Create(frame) && frame->macro.Create(frame) &&
                    frame->tool.Create(frame) && frame->view.Create(frame));
        frame->ShowWindow(SW_SHOW);
        chart = new ScriptedChart;
        bar = std::make_unique<CBarCorVel>(chart);
        ASSERT_TRUE(bar->Create("星図ｳｨﾝﾄﾞｳ", frame, CSize(900, 600), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        bar->SetRealTime(&realTime);
        bar->SetShowCorVel(&shown);
        bar->SetToolBars(&frame->set, &frame->view, &frame->obj, &frame->macro, &frame->tool);
        Deliver();
        bar->OnUpdateCorVel();
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        AfxTestClearKeyStates();
        AfxClearTestClock();
        if (bar && IsWindow(bar.get())) bar->DestroyWindow();
        bar.reset();
        Deliver();
        if (IsWindow(frame)) frame->DestroyWindow();
        Deliver();
        app.reset();
    }
    // What was sent from now on.
    size_t Mark() const { return chart->sent.size(); }
    std::vector<std::string> Since(size_t mark) const
    {
        return std::vector<std::string>(chart->sent.begin() + long(mark), chart->sent.end());
    }
    // An update handler of the bar asked about id: enabled and ticked.
    template <class Handler>
    std::pair<bool, int> Ui(UINT id, Handler handler)
    {
        CCmdUI ui;
        ui.m_nID = id;
        (bar.get()->*handler)(&ui);
        return {ui.m_bEnabled != FALSE, ui.m_nCheck};
    }
    // Records every box and answers it.
    void AnswerBoxes(int answer = IDOK)
    {
        AfxSetMessageBoxResponder([this, answer](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text.str());
            return answer;
        });
    }

    std::unique_ptr<CWinApp> app;
    CommandFrame* frame = nullptr;
    std::unique_ptr<CBarCorVel> bar;
    ScriptedChart* chart = nullptr;
    int realTime = 1;
    int shown = 1;
    std::vector<std::string> boxes;
};

TEST_F(ChartCommands, LayerTogglesFollowTheEnginesReply)
{
    // Constellation switches take TRUE only as written; the others in any case.
    chart->replies["? Constellation.Line.Visible"] = "true";
    size_t m = Mark();
    bar->OnCorVelObjShowConsline();
    EXPECT_EQ(Since(m), (std::vector<std::string>{"? Constellation.Line.Visible",
                                                  "Constellation.Line.Visible = TRUE ; Show Velar"}));
    chart->replies["? Star.Name.Visible"] = "true";
    m = Mark();
    bar->OnCorVelObjShowStarname();
    EXPECT_EQ(Since(m), (std::vector<std::string>{"? Star.Name.Visible", "Star.Name.Visible = FALSE", "Show Velar"}));

    // The Milky Way and the Magellanic Clouds each follow their own state.
    chart->replies["? Milkyway.Visible"] = "TRUE";
    chart->replies["? MagellanicCloud.Visible"] = "FALSE";
    m = Mark();
    bar->OnCorVelObjShowMilkyway();
    const auto sent = Since(m);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Milkyway.Visible = FALSE"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "MagellanicCloud.Visible = TRUE"), sent.end());

    // A real toggle of the engine, and the idle pass ticks the toolbar's switch.
    chart->replies.clear();
    const bool before = chart->CCorVelEx::Doit("? CoordinatesLine.EquatorialGrid.Visible").CompareNoCase("TRUE") == 0;
    bar->OnCorVelObjShowEqtgrid();
    bar->OnUpdateCorVel();
    EXPECT_EQ(frame->obj.GetLayer(CBarObj::EQT_GRID) != 0, !before);
    EXPECT_EQ(Ui(ID_CORVEL_SHOW_EQTGRID, &CBarCorVel::OnUpdateCorVelObjShow).second, before ? 0 : 1);
}

TEST_F(ChartCommands, DeepSkyKindsLeftOffStayOff)
{
    for (int k = 0; k < 10; ++k) bar->m_bDeepSkyKind[k] = k == 0;  // only Messier on
    bar->m_bDeepSkyMark = FALSE;
    size_t m = Mark();
    bar->OnCorVelObjShowNebula();
    std::vector<std::string> expected{"DeepSky.Mark.Visible = TRUE"};
    for (int k = 1; k < 10; ++k) expected.push_back(std::string("DeepSky.") + CBarCorVel::kDeepSkyKinds[k] + ".Mark.Visible = FALSE");
    expected.push_back("Show Velar");
    EXPECT_EQ(Since(m), expected);
    EXPECT_EQ(expected[1], "DeepSky.NGC.Mark.Visible = FALSE");
    EXPECT_EQ(expected[9], "DeepSky.Galaxy.Mark.Visible = FALSE");

    // Numbers on: one statement off.
    bar->m_bDeepSkyName = TRUE;
    m = Mark();
    bar->OnCorVelObjShowNebulaname();
    EXPECT_EQ(Since(m), (std::vector<std::string>{"DeepSky.Number.Visible = FALSE", "Show Velar"}));

    // After the deep-sky settings: nothing shown leaves every kind on; otherwise a kind is on when one of its
    // four parts answers TRUE exactly.
    for (const char* part : {"Mark", "Name", "Number", "Magnitude"})
        chart->replies[std::string("? DeepSky.") + part + ".Visible"] = "FALSE";
    bar->OnSelNbl();
    for (BOOL kind : bar->m_bDeepSkyKind) EXPECT_TRUE(kind);
    chart->replies["? DeepSky.Mark.Visible"] = "TRUE";
    for (const char* kind : CBarCorVel::kDeepSkyKinds)
        for (const char* part : {"Mark", "Name", "Number", "Magnitude"})
            chart->replies[std::string("? DeepSky.") + kind + "." + part + ".Visible"] = "FALSE";
    chart->replies["? DeepSky.IC.Magnitude.Visible"] = "TRUE";
    chart->replies["? DeepSky.Galaxy.Name.Visible"] = "true";  // not exactly TRUE
    bar->OnSelNbl();
    for (int k = 0; k < 10; ++k) EXPECT_EQ(bar->m_bDeepSkyKind[k] != 0, k == 2) << CBarCorVel::kDeepSkyKinds[k];
}

TEST_F(ChartCommands, StarLimitStepsAndFieldCentring)
{
    const double before = std::atof(chart->CCorVelEx::Doit("? Star.AutoMagnitudeLimit.Minimum"));
    size_t m = Mark();
    bar->OnCorVelObjMagUp();
    auto sent = Since(m);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "Star.AutoMagnitudeLimit.Minimum += 0.200000");
    EXPECT_EQ(sent[1], "Show Velar");
    EXPECT_NEAR(std::atof(chart->CCorVelEx::Doit("? Star.AutoMagnitudeLimit.Minimum")), before + 0.2, 1e-6);
    bar->OnCorVelObjMagDown();
    EXPECT_NEAR(std::atof(chart->CCorVelEx::Doit("? Star.AutoMagnitudeLimit.Minimum")), before, 1e-6);

    m = Mark();
    bar->OnCorVelObjCenterMosaicfield();
    EXPECT_EQ(Since(m), (std::vector<std::string>{
                            "MosaicOfField.StickOnScreen = true; show velar; MosaicOfField.StickOnScreen = false"}));
    // The centring is disabled while its field is hidden, on the menu and on the toolbar from the next idle pass.
    chart->replies["? MosaicOfField.Visible"] = "FALSE";
    bar->OnUpdateCorVel();
    EXPECT_FALSE(Ui(ID_CORVEL_CENTER_MOSAICFIELD, &CBarCorVel::OnUpdateCorVelObjShow).first);
    EXPECT_EQ(frame->obj.GetLayer(CBarObj::MOSAIC_FIELD), 0);
    chart->replies["? MosaicOfField.Visible"] = "TRUE";
    bar->OnUpdateCorVel();
    EXPECT_TRUE(Ui(ID_CORVEL_CENTER_MOSAICFIELD, &CBarCorVel::OnUpdateCorVelObjShow).first);
    EXPECT_EQ(frame->obj.GetLayer(CBarObj::MOSAIC_FIELD), 1);
}

TEST_F(ChartCommands, ZoomPresetsDirectionsAndMirrors)
{
    bar->m_dViewAngleMax = 180;
    chart->replies["? View.Angle"] = "170";
    bar->OnCorVelZoomDown();
    EXPECT_TRUE(chart->Sent("View.Angle = 180.000000; Show Velar"));
    chart->replies["? View.Angle"] = "0.12";
    bar->OnCorVelZoomUp();
    EXPECT_TRUE(chart->Sent("View.Angle = 0.100000; Show Velar"));
    chart->replies.erase("? View.Angle");

    // Presets above the widest view are disabled.
    chart->replies["? View.Angle.Maximum"] = "90";
    chart->replies["? View.Zooming"] = "TRUE";
    bar->OnUpdateCorVel();
    EXPECT_FALSE(Ui(ID_CORVEL_VIEW_120, &CBarCorVel::OnUpdateCorVelViewPreset).first);
    EXPECT_TRUE(Ui(ID_CORVEL_VIEW_90, &CBarCorVel::OnUpdateCorVelViewPreset).first);
    size_t m = Mark();
    bar->OnCorVelView30();
    EXPECT_EQ(Since(m)[0], "View.Angle = 30.000000");
    EXPECT_EQ(Since(m)[1], "Show Velar");
    EXPECT_EQ(bar->m_dViewAngle, 30.0);

    // Planisphere in horizontal coordinates: no zenith, the compass directions work.
    chart->replies["? View.Projection"] = "Planisphere";
    chart->replies["? View.Coordinate"] = "horizon";
    bar->OnUpdateCorVel();
    EXPECT_FALSE(Ui(ID_CORVEL_LOOK_ZENITH, &CBarCorVel::OnUpdateCorVelViewLookZenith).first);
    EXPECT_TRUE(Ui(ID_CORVEL_LOOK_EAST, &CBarCorVel::OnUpdateLook).first);
    m = Mark();
    bar->OnCorVelViewLookEast();
    auto sent = Since(m);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
              (std::vector<std::string>{"View.Center = Hrz(270, 0)", "View.StraightTheHorizon = TRUE", "Show Velar"}));

    // A locked centre: cancelling the question leaves the view alone, but the horizon button goes off.
    chart->replies["? View.Center.Track"] = "TRUE";
    AnswerBoxes(IDCANCEL);
    frame->view.SetLookHRZ(0);
    m = Mark();
    bar->OnCorVelViewLookHrz();
    EXPECT_EQ(boxes.size(), 1u);
    for (const std::string& s : Since(m)) EXPECT_EQ(s.find("View.Center ="), std::string::npos) << s;
    EXPECT_EQ(frame->view.GetLookHRZ(), 1);

    bar->OnCorVelViewMirror180();
    bar->OnUpdateCorVel();
    EXPECT_EQ(frame->view.GetMirror(), 1);
    EXPECT_EQ(Ui(ID_CORVEL_MIRROR_180, &CBarCorVel::OnUpdateCorVelViewMirror).second, 1);
    EXPECT_EQ(Ui(ID_CORVEL_MIRROR_NORMAL, &CBarCorVel::OnUpdateCorVelViewMirror).second, 0);
    bar->OnCorVelViewMirrorMirror();
    bar->OnUpdateCorVel();
    EXPECT_EQ(frame->view.GetMirror(), 2);
}

TEST_F(ChartCommands, ModesAndClickMeaning)
{
    // Measuring is switched on once; each press redraws.
    size_t m = Mark();
    bar->OnCorVelCurMeasure();
    bar->OnCorVelCurMeasure();
    auto sent = Since(m);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Init Measure"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Show Velar"), 2);
    EXPECT_EQ(frame->set.GetCur(), 0);
    EXPECT_EQ(bar->GetChartCursor().GetEffectiveMode(), 1);

    // Shift held keeps information while the toolbar shows measuring; Control held keeps measuring.
    bar->OnCorVelCurNormal();
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    bar->OnCorVelCurMeasure();
    EXPECT_EQ(bar->GetChartCursor().GetEffectiveMode(), 0);
    EXPECT_EQ(frame->set.GetCur(), 0);
    AfxTestClearKeyStates();
    AfxTestSetKeyState(VK_CONTROL, TRUE);
    bar->OnCorVelCurNormal();
    EXPECT_EQ(bar->GetChartCursor().GetEffectiveMode(), 1);
    AfxTestClearKeyStates();
    bar->OnUpdateCorVel();  // keys let go: the toolbar's choice again
    EXPECT_EQ(bar->GetChartCursor().GetEffectiveMode(), 0);

    // The planisphere narrows a view wider than the maximum the last idle pass knew.
    bar->m_dViewAngle = 150;
    bar->m_dViewAngleMax = 100;
    m = Mark();
    bar->OnCorVelModePlns();
    EXPECT_EQ(Since(m), (std::vector<std::string>{"View.Projection = Planisphere", "View.Coordinate = Horizon",
                                                  "View.Angle = 100.000000", "Show Velar"}));
    EXPECT_EQ(frame->set.GetMode(), CBarSet::MODE_PLANISPHERE);
    bar->OnUpdateCorVel();
    EXPECT_EQ(Ui(ID_CORVEL_MODE_PLNS, &CBarCorVel::OnUpdateCorVelMode).second, 1);
    EXPECT_EQ(Ui(ID_CORVEL_MODE_HRZ, &CBarCorVel::OnUpdateCorVelMode).second, 0);
}

TEST_F(ChartCommands, SetNowSendsWholeSecondsInTheChartsZone)
{
    // 03:34:56.7 UT is 12:34:56.7 at +9 hours.
    AfxSetTestClock(1710473696.7, 540);
    realTime = 0;
    size_t m = Mark();
    bar->OnCorVelSetNow();
    auto sent = Since(m);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "Time = LST(2024,3,15,12,34,56, 9.000000);Show Velar");
    EXPECT_EQ(realTime, 1);
    EXPECT_EQ(bar->m_nTimeSys, 0);
}

TEST_F(ChartCommands, DateDialogOpensAndClosesWithItsCommand)
{
    bar->OnCorVelSetDate();
    ASSERT_NE(bar->GetDateDialog(), nullptr);
    EXPECT_TRUE(IsWindow(bar->GetDateDialog()));
    EXPECT_EQ(*frame->set.GetDate(), 1);
    EXPECT_EQ(Ui(ID_CORVEL_SET_DATE, &CBarCorVel::OnUpdateCorVelSetDate).second, 1);
    bar->OnCorVelSetDate();
    Deliver();
    EXPECT_FALSE(IsWindow(bar->GetDateDialog()));
    EXPECT_EQ(*frame->set.GetDate(), 0);
    EXPECT_EQ(Ui(ID_CORVEL_SET_DATE, &CBarCorVel::OnUpdateCorVelSetDate).second, 0);
}

TEST_F(ChartCommands, ViewRangeList)
{
    CBarView& view = frame->view;
    CComboBox& box = view.GetCombo();
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < box.GetCount(); ++i) {
            CString t;
            box.GetLBText(i, t);
            out.push_back(t.str());
        }
        return out;
    };
    auto selected = [&] {
        CString t;
        box.GetLBText(box.GetCurSel(), t);
        return t.str();
    };
    view.OnUpdateAngle(45, 90);
    EXPECT_EQ(texts(), (std::vector<std::string>{"60度", "30度", "10度", "5度", "2度", "1度", "0.5度", "0.1度", "45度"}));
    EXPECT_EQ(selected(), "45度");
    view.OnUpdateAngle(30, 0);  // 0 keeps the maximum
    EXPECT_EQ(view.GetEntryCount(), 8);
    EXPECT_EQ(box.GetCount(), 8);
    EXPECT_EQ(selected(), "30度");
    view.OnUpdateAngle(0.26, 90);
    EXPECT_EQ(selected(), "0.3度");
    EXPECT_EQ(view.GetExtraAngle(), 0.26);
    view.OnUpdateAngle(0.26, 90);
    EXPECT_EQ(box.GetCount(), 9);
    view.OnUpdateAngle(7.9, 180);
    EXPECT_EQ(texts().front(), "120度");
    EXPECT_EQ(selected(), "7度");

    // A choice in the box reaches the chart through the bar's handler.
    bar->m_bZoom = TRUE;
    box.SetCurSel(1);  // 90度
    size_t m = Mark();
    bar->OnCorVelZoomStep();
    EXPECT_EQ(Since(m)[0], "View.Angle = 90.000000; Show Velar");
}

TEST_F(ChartCommands, SearchBarFindsCentresAndRemembers)
{
    CBarSearch& search = bar->GetSearchBar();
    ASSERT_TRUE(IsWindow(&search));
    CComboBox& box = search.GetCombo();
    AnswerBoxes();
    // Sirius stands high in the fixture's sky; the quotes typed around it are dropped.
    box.SetWindowText("\"Sirius\"");
    bar->OnBtnSearch();
    EXPECT_TRUE(chart->Sent("Lookup = \"Sirius\""));
    const std::string sirius = chart->Find("Sirius");
    EXPECT_EQ(search.GetFoundObject(), sirius.c_str());
    EXPECT_EQ(bar->GetClickDataObject(), sirius.c_str());
    EXPECT_TRUE(chart->Sent("ClickData.Object = " + sirius));
    CString first;
    box.GetLBText(0, first);
    EXPECT_EQ(first, "Sirius");

    // Not found: a message, the list unchanged.
    box.SetWindowText("Nothing-at-all-xyz");
    search.Search();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Nothing-at-all-xyz"), std::string::npos);
    EXPECT_EQ(box.GetCount(), 1);
    EXPECT_TRUE(search.GetFoundObject().IsEmpty() || search.GetFoundObject() == sirius.c_str());

    // A text that could end the statement is not sent.
    const size_t m = Mark();
    box.SetWindowText("Sirius; Save Velar,x.crs");
    search.Search();
    EXPECT_EQ(Mark(), m);
    EXPECT_EQ(boxes.size(), 2u);

    // Ten remembered at most, newest first, an equal text moved up, a text of other case kept apart.
    box.ResetContent();
    for (const char* name : {"Vega", "Rigel", "Deneb", "Altair", "Spica", "Arcturus", "Capella", "Procyon", "Pollux",
                             "Castor"})
        box.AddString(name);
    box.SetWindowText("Sirius");
    search.Search();
    EXPECT_EQ(box.GetCount(), 10);
    CString text;
    box.GetLBText(9, text);
    EXPECT_EQ(text, "Pollux");
    box.GetLBText(2, text);
    EXPECT_EQ(text, "Rigel");
    box.SetWindowText("Rigel");
    search.Search();
    box.GetLBText(0, text);
    EXPECT_EQ(text, "Rigel");
    EXPECT_EQ(box.FindStringExact(0, "Rigel"), 0);
    box.SetWindowText("rigel");
    search.Search();
    box.GetLBText(1, text);
    EXPECT_EQ(text, "Rigel");

    // Kept in the settings when the bar goes, and read back.
    CBarSearch::SaveHistory(box);
    CString stored;
    CRegistry::Read("Dialog\\DirectSearch", "SearchString1", "", &stored);
    EXPECT_EQ(stored, "rigel");
}

TEST_F(ChartCommands, LookAndTrackTheClickedObject)
{
    const std::string vega = chart->Find("Vega");
    bar->OnCorVelClickData(vega.c_str());
    size_t m = Mark();
    bar->OnCorVelClickDataLook();
    EXPECT_EQ(Since(m)[0], "View.StraightTheHorizon = FALSE; View.Center.Track = FALSE; View.Center = " + vega + " ; show velar");
    bar->m_bCenterTrack = FALSE;
    m = Mark();
    bar->OnCorVelClickDataTrack();
    EXPECT_EQ(Since(m)[0], "view.center = " + vega + " ; view.center.track = true ; show velar");
    m = Mark();
    bar->OnCorVelClickDataTrack();
    EXPECT_EQ(Since(m)[0], "view.center.track = false ; show velar");

    // A star of an extension catalogue, named in lower case: its fixed position is centred.
    chart->replies["? star.xno12.position.RA"] = chart->replies["? star.xno12.Position.RA"] = "5.5";
    chart->replies["? star.xno12.position.DEC"] = chart->replies["? star.xno12.Position.Dec"] = "-5.25";
    bar->OnCorVelClickData("star.xno12");
    m = Mark();
    bar->OnCorVelClickDataTrack();
    EXPECT_TRUE(chart->Sent("view.center = Equatorial(5.5,-5.25) ; view.center.track = true ; show velar"));

    // An object that is no plain reference (from the object search) is not put into a statement; the user is
    // told.
    AnswerBoxes();
    m = Mark();
    EXPECT_FALSE(bar->SelectClickObject("Star.No1; Save Velar"));
    EXPECT_EQ(Mark(), m);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST(CommandHistory, NewestFirstWithoutDuplicates)
{
    CCommandHistory history;
    history.Create();
    for (int i = 1; i <= 5; ++i) history.AddCommand(CString("cmd") + std::to_string(i).c_str());
    CString text;
    history.AddCommand("cmd5");  // the same again: unchanged
    history.GetCommand(1, text);
    EXPECT_EQ(text, "cmd4");
    history.AddCommand("cmd1");  // the fifth moves to the front
    history.GetCommand(0, text);
    EXPECT_EQ(text, "cmd1");
    history.GetCommand(1, text);
    EXPECT_EQ(text, "cmd5");
    history.GetCommand(4, text);
    EXPECT_EQ(text, "cmd2");
    history.GetCommand(5, text);
    EXPECT_TRUE(text.IsEmpty());
    history.AddCommand("CMD1");  // other case: a text of its own
    history.GetCommand(1, text);
    EXPECT_EQ(text, "cmd1");
    for (int i = 0; i < 20; ++i) history.AddCommand(CString("x") + std::to_string(i).c_str());
    history.GetCommand(19, text);
    EXPECT_EQ(text, "x0");
    EXPECT_EQ(history.GetCommand(20, text), -1);
    EXPECT_EQ(history.GetCount(), 20);
    history.Enable(FALSE);
    history.AddCommand("ignored");
    history.GetCommand(0, text);
    EXPECT_EQ(text, "x19");
}

TEST_F(ChartCommands, CommandInputShowsQueryRepliesAndKeepsHistory)
{
    CRegistry::Write("Commands", "Enable", 1, CRegistry::flag);
    CRegistry::Write("Commands", "Command0", "");
    const CString angle = chart->CCorVelEx::Doit("? View.Angle");
    CDlgCommand dlg(chart, frame);
    AfxTestWhenModal([&](CWnd* d) {
        d->SetDlgItemText(CDlgCommand::IDC_COMMAND, "? View.Angle");
        d->SendMessage(WM_COMMAND, IDOK);
        CString reply;
        d->GetDlgItemText(CDlgCommand::IDC_REPLY, reply);
        EXPECT_EQ(reply, angle);
        // Control with OK: sent with a redraw, and the dialog stays.
        d->SetDlgItemText(CDlgCommand::IDC_COMMAND, "Star.Name.Visible = TRUE");
        AfxTestSetKeyState(VK_CONTROL, TRUE);
        const size_t m = Mark();
        d->SendMessage(WM_COMMAND, IDOK);
        AfxTestClearKeyStates();
        EXPECT_EQ(Since(m), (std::vector<std::string>{"Star.Name.Visible = TRUE", "Show Velar"}));
        d->SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    CString stored;
    CRegistry::Read("Commands", "Command0", "", &stored);
    EXPECT_EQ(stored, "Star.Name.Visible = TRUE");
    CRegistry::Read("Commands", "Command1", "", &stored);
    EXPECT_EQ(stored, "? View.Angle");

    // Stored switched off: the box starts clear and nothing is added.
    CRegistry::Write("Commands", "Enable", 0, CRegistry::flag);
    CDlgCommand off(chart, frame);
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(CDlgCommand::IDC_SAVE_HISTORY))->GetCheck(), 0);
        d->SetDlgItemText(CDlgCommand::IDC_COMMAND, "? Time.Timezone");
        d->SendMessage(WM_COMMAND, IDOK);
        d->SendMessage(WM_COMMAND, IDCANCEL);
    });
    off.DoModal();
    CRegistry::Read("Commands", "Command0", "", &stored);
    EXPECT_EQ(stored, "Star.Name.Visible = TRUE");
}

TEST(ChartMacroLine, OnlyPlainSettingsAreReplayed)
{
    const struct {
        const char* line;
        ChartMacroLine kind;
    } cases[] = {
        {"View.Angle = 60", ChartMacroLine::Send},
        {"Star.AutoMagnitudeLimit = TRUE", ChartMacroLine::Send},
        {"", ChartMacroLine::Send},
        {"View.Center = Hrz(0, 0)", ChartMacroLine::Kept},
        {"view.center.track = true", ChartMacroLine::Kept},
        {"show velar", ChartMacroLine::Kept},
        {"View.Angle = 60; Save Velar,\"x.crs\"", ChartMacroLine::Refused},
        {"Save Velar,\"a=b.crs\"", ChartMacroLine::Refused},
        {"Play Script(evil.crs)", ChartMacroLine::Refused},
        {"  initialize velar", ChartMacroLine::Refused},
        {"Init ADF.#1", ChartMacroLine::Refused},
        {"? View.Angle", ChartMacroLine::Refused},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartMacroLineKind(c.line), c.kind) << c.line;
}

TEST_F(ChartCommands, MacroRecordedAndReplayed)
{
    AnswerBoxes();
    chart->CCorVelEx::Doit("View.Angle = 42; Show Velar");
    CDlgMacro dlg(chart, nullptr);
    const CString path = CDlgMacro::GetMacroPath(2);
    ASSERT_TRUE(dlg.WriteMacro(path));
    QFile file(QString::fromUtf8(path.GetString()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_EQ(lines.size(), 9);  // eight lines ended by CR LF
    EXPECT_TRUE(lines[0].startsWith("View.Projection = "));
    EXPECT_TRUE(lines[2].startsWith("View.Angle = 42"));
    EXPECT_TRUE(lines[7].endsWith("\r"));

    chart->CCorVelEx::Doit("View.Angle = 90; Show Velar");
    bar->OnCorVelMacro02();
    EXPECT_NEAR(std::atof(chart->CCorVelEx::Doit("? View.Angle")), 42.0, 1e-6);
    EXPECT_NEAR(bar->m_dViewAngle, 42.0, 1e-6);

    // An edited file: its centre and redraw lines are kept back, a second statement and an action refused.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("View.Angle = 30\r\nView.Center = Hrz(0, 0)\r\nshow velar\r\nView.Angle = 20; Save Velar,\"x.crs\"\r\n"
               "Play Script(x.crs)\r\n");
    file.close();
    const size_t m = Mark();
    bar->OnCorVelMacro02();
    const auto sent = Since(m);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "View.Angle = 30"), sent.end());
    for (const std::string& s : sent) {
        EXPECT_EQ(s.find("Hrz(0, 0)"), std::string::npos) << s;
        EXPECT_EQ(s.find("Save Velar"), std::string::npos) << s;
        EXPECT_EQ(s.find("Play Script"), std::string::npos) << s;
    }
    // The chart keeps its centre whatever the file did.
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [](const std::string& s) { return s.find("Operation.MoveView = True; View.Center = EQT(") == 0; }),
              sent.end());

    // A macro never assigned: told so, and the chart is only re-centred.
    QFile::remove(QString::fromUtf8(CDlgMacro::GetMacroPath(3).GetString()));
    boxes.clear();
    bar->OnCorVelMacro03();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "マクロが登録されていません。");
}

TEST_F(ChartCommands, ToolbarsFollowTheBarsVisibility)
{
    bar->OnUpdateCorVel();
    EXPECT_EQ(frame->obj.m_nEnable, 1);
    EXPECT_TRUE(Ui(ID_CORVEL_TOOL_FIND, &CBarCorVel::OnUpdateCorVelTool).first);
    frame->ShowControlBar(bar.get(), FALSE, FALSE);
    Deliver();
    bar->OnUpdateCorVel();
    EXPECT_EQ(frame->obj.m_nEnable, 0);
    EXPECT_EQ(frame->view.m_nEnable, 0);
    EXPECT_FALSE(Ui(ID_CORVEL_TOOL_FIND, &CBarCorVel::OnUpdateCorVelTool).first);
    EXPECT_FALSE(Ui(ID_CORVEL_MACRO_01, &CBarCorVel::OnUpdateCorVelMacro).first);
    EXPECT_FALSE(Ui(ID_CORVEL_SET_MODE, &CBarCorVel::OnUpdateCorVelSetMode).first);
}

}  // namespace
