// The object search over the real engine: lists per kind, remembered choices, what OK sends and what a
// refused or empty choice leaves.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QLayout>

#include "FindDlg.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

// The section the dialog reads its remembered choices from; the tests seed it before they
// construct a dialog and read it back after closing it.
constexpr const char* kFind = "Dialog\\Find";

// Gives each test the same remembered choices, the same sky and a message box that answers itself.
// A test that needs another choice overwrites the registry value before it constructs its dialog.
struct FindDlgTest : ::testing::Test {
    void SetUp() override
    {
        // -1 stands for no selection, whereas the values of the next group start at 0, a valid
        // first index or kind. Stored choices outlive a dialog, so without this reset one test
        // would see what another left.
        for (const char* name : {"SolarObject", "NsatSelection", "Meteor", "NebulaNameIndex", "NebulaName2Index"})
            CRegistry::Write(kFind, name, -1);
        for (const char* name : {"ObjectType", "Comet", "MinorPlanet", "Star", "NebulaCatalogIndex", "NovaSelection"})
            CRegistry::Write(kFind, name, 0);
        // 127 is 0x7F, seven bits set: all seven deep-sky type boxes start ticked.
        CRegistry::Write(kFind, "NebulaTypes", 127);
        // The choices from here on are stored as the control id of the chosen radio button, not as
        // an index, so renumbering a control changes what a stored value means.
        CRegistry::Write(kFind, "NebulaFindType", 1043);
        CRegistry::Write(kFind, "ConsFindType", 1006);
        CRegistry::Write(kFind, "ConsSelection", "");
        CRegistry::Write(kFind, "StarNameType", 1077);
        CRegistry::Write(kFind, "Coordinates", 1021);
        // Answers a box at once with OK, so that a refusal does not wait for a user, and keeps its
        // text for the test to check.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back((const char*)call.text);
            return IDOK;
        });
        // evening of 2024-08-15 in Tokyo, horizontal coordinates
        chart.Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2024,8,15,12,0,0);"
                   "View.Coordinate = Horizon; View.Projection = Zenithal");
        // The setup statements must not show up in the lists of statements that the tests compare.
        chart.Clear();
    }
    // The responder holds this fixture's address, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { AfxSetMessageBoxResponder({}); }

    // Runs the dialog; step acts on it while it is open (it must close it).
    int Run(CFindDlg& dialog, std::function<void(CWnd*)> step)
    {
        // Registered first, since DoModal does not return until the step has closed the dialog;
        // the step may therefore capture the test's locals by reference.
        AfxTestWhenModal(std::move(step));
        return static_cast<int>(dialog.DoModal());
    }
    // The cast is unchecked: id must name a list box of the open dialog.
    static CListBox* List(CWnd* d, int id) { return static_cast<CListBox*>(d->GetDlgItem(id)); }
    static CString Text(CWnd* d, int id)
    {
        CString text;
        d->GetDlgItemText(id, text);
        return text;
    }
    // SendMessage returns only after the command is handled, so the line after a Press already
    // sees its effect, such as a refused OK.
    static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, id, 0); }

    RecordingChart chart;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(FindDlgTest, MoonIsCentredAndRememberedAndReadBackNextTime)
{
    CRegistry::Write(kFind, "SolarObject", 1);
    CFindDlg dialog(&chart, nullptr);
    // -2 is neither an index nor the -1 of an empty selection, so a step that never ran cannot
    // pass for a result.
    int selected = -2;
    Run(dialog, [&](CWnd* d) {
        selected = List(d, 1067)->GetCurSel();
        EXPECT_EQ(List(d, 1067)->GetCount(), 10);
        AfxTestCheck(d, 1055);  // track
        Press(d, IDOK);
    });
    EXPECT_EQ(selected, 1);
    EXPECT_STREQ(dialog.GetCorVelObject(), "Solar.Planet.Earth.Satellite.Moon");
    // The whole sequence is compared, so order counts: both objects are made visible before
    // centring, and tracking is switched off with the new centre and on again only afterwards,
    // because the track box was ticked.
    EXPECT_EQ(chart.Statements(),
              (std::vector<std::string>{"Solar.Planet.Earth.Visible = TRUE",  // the Moon's planet first
                                        "Solar.Planet.Earth.Satellite.Moon.visible = TRUE",
                                        "View.StraightTheHorizon = FALSE;View.Center.Track = FALSE;View.Center = "
                                        "Solar.Planet.Earth.Satellite.Moon",
                                        "view.center.track = TRUE", "Show Velar",
                                        "Play Blink(Solar.Planet.Earth.Satellite.Moon)"}));
    // Asks the engine itself, which shows that the tracking statement took effect and was not
    // merely sent.
    EXPECT_EQ(chart.Ask("? View.Center.Track"), "TRUE");
    // The default -5 is never a stored choice, so a missing value cannot look like the expected
    // one.
    EXPECT_EQ(CRegistry::Read(kFind, "SolarObject", -5), 1);
}

TEST_F(FindDlgTest, NothingSelectedAsksForAnObjectAndCancelKeepsTheChoices)
{
    // The list has ten items, 0 to 9, so 10 is the first index out of range.
    CRegistry::Write(kFind, "SolarObject", 10);  // beyond the end: nothing selected
    CRegistry::Write(kFind, "Meteor", 3);
    CFindDlg dialog(&chart, nullptr);
    int selected = -2;
    Run(dialog, [&](CWnd* d) {
        selected = List(d, 1067)->GetCurSel();
        // With no selection OK shows one message and returns to the open dialog; the Cancel after
        // it is what ends DoModal.
        Press(d, IDOK);  // refused: the dialog stays open
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(selected, -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "検索する天体を選択してください。");
    EXPECT_TRUE(chart.Statements().empty());
    EXPECT_STREQ(dialog.GetCorVelObject(), "");
    // The out-of-range 10 is still there: Cancel writes back neither the list's actual state (-1)
    // nor a corrected index.
    EXPECT_EQ(CRegistry::Read(kFind, "SolarObject", -5), 10);
    EXPECT_EQ(CRegistry::Read(kFind, "Meteor", -5), 3);
}

TEST_F(FindDlgTest, SolarSystemProjectionDisablesMoonsAndSatellitesAndListsTheEarth)
{
    chart.Doit("View.Projection = SolarSystem");
    // A remembered kind that this projection does not offer; the dialog opens on kind 0 instead,
    // as checked after the run.
    CRegistry::Write(kFind, "ObjectType", 12);
    // The same index that means the Moon in the other projections' list means the Earth here, so a
    // stored index has to be read against the list of the current projection.
    CRegistry::Write(kFind, "SolarObject", 1);
    // Above 0, so that the horizon check cannot refuse the object.
    chart.Script("? Solar.Planet.Earth.Position.Altitude", "10");
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        EXPECT_FALSE(d->GetDlgItem(1087)->IsWindowEnabled());
        EXPECT_FALSE(d->GetDlgItem(1086)->IsWindowEnabled());
        EXPECT_TRUE(d->GetDlgItem(1067)->IsWindowVisible());
        Press(d, IDOK);
    });
    EXPECT_EQ(dialog.GetObjectType(), 0);
    EXPECT_STREQ(dialog.GetCorVelObject(), "Solar.Planet.Earth");
}

TEST_F(FindDlgTest, SwitchingKindsKeepsAListsSelection)
{
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        AfxTestClick(d, 1065);  // radiants
        ASSERT_EQ(List(d, 1036)->GetCount(), 16);
        // Selects an item, leaves for the solar system list (1064) and comes back. The selection
        // must survive both the hiding and the showing of the list.
        AfxTestSelect(d, 1036, 7);
        AfxTestClick(d, 1064);
        AfxTestClick(d, 1065);
        EXPECT_EQ(List(d, 1036)->GetCurSel(), 7);
        EXPECT_TRUE(d->GetDlgItem(1036)->IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(1067)->IsWindowVisible());
        // marks only in horizontal coordinates: every item is " " or "*" then a tab
        CString item;
        List(d, 1036)->GetText(7, item);
        // Which mark appears depends on the radiant's altitude at the set time, so both pass. What
        // matters is the two-character prefix, which other tests cut off with Mid(2).
        EXPECT_TRUE(item.Find(" \t") == 0 || item.Find("*\t") == 0) << (const char*)item;
        Press(d, IDCANCEL);
    });
}

TEST_F(FindDlgTest, CometChoiceIsKeptByItsItemNumber)
{
    // The count comes from the engine, so the test does not depend on the size of the comet table;
    // at least three are needed because index 2 is chosen below.
    const int comets = atoi(chart.Ask("? solar.comet.count"));
    ASSERT_GE(comets, 3);
    CRegistry::Write(kFind, "ObjectType", 2);
    // List indexes start at 0 and the engine's comet numbers at 1: index 2 is no3.
    chart.Script("? Solar.COMET.no3.Position.Altitude", "20");
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        EXPECT_EQ(List(d, 1089)->GetCount(), comets);
        AfxTestSelect(d, 1089, 2);
        Press(d, IDOK);
    });
    EXPECT_STREQ(dialog.GetCorVelObject(), "Solar.COMET.no3");
    EXPECT_TRUE(chart.Sent("Solar.COMET.no3.Visible = TRUE"));
    EXPECT_EQ(CRegistry::Read(kFind, "Comet", -5), 2);
    // A second dialog on the same registry must open on the comet the first one stored.
    CFindDlg again(&chart, nullptr);
    Run(again, [&](CWnd* d) {
        EXPECT_EQ(List(d, 1089)->GetCurSel(), 2);
        Press(d, IDCANCEL);
    });
}

TEST_F(FindDlgTest, CoordinatesAreCheckedAndSentAsAConstructor)
{
    CRegistry::Write(kFind, "ObjectType", 8);
    // The numbers are the fields typed below: 5 + 35/60 + 17.3/3600 = 5.588139 hours, and -(5 +
    // 23/60 + 28/3600) = -5.391111 degrees. The reply is found only if the dialog formats them the
    // same way.
    chart.Script("? Equatorial(5.588139,-5.391111).Position.Altitude", "30");
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        AfxTestSetText(d, 1027, "5");
        AfxTestSetText(d, 1031, "35");
        AfxTestSetText(d, 1080, "17.3");
        // The minus sign is a radio button of its own; the degree field holds just the size of the
        // declination.
        AfxTestClick(d, 1014);
        // 90 degrees pass only with zero minutes and seconds, so a single minute more is the
        // smallest excess the fields can show in minutes.
        AfxTestSetText(d, 1010, "90");
        AfxTestSetText(d, 1015, "1");
        AfxTestSetText(d, 1083, "0");
        Press(d, IDOK);  // 90° 01′: refused
        // Only the declination is typed again: the right ascension entered before the refusal must
        // still be in its fields.
        AfxTestSetText(d, 1010, "5");
        AfxTestSetText(d, 1015, "23");
        AfxTestSetText(d, 1083, "28");
        Press(d, IDOK);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "赤緯には 90°以下の値を入力してください。");
    EXPECT_STREQ(dialog.GetCorVelObject(), "Equatorial(5.588139,-5.391111)");
    // The sign is remembered as the id of its radio button, 1014 for minus.
    EXPECT_EQ(CRegistry::Read(kFind, "CoordDecSign", 0), 1014);
    EXPECT_EQ(CRegistry::Read(kFind, "CoordRaMinute", 0), 35);
}

TEST_F(FindDlgTest, CoordinateSpinsAndSystemSwitch)
{
    CRegistry::Write(kFind, "ObjectType", 8);
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        CRect edit;
        d->GetDlgItem(1080)->GetWindowRect(&edit);
        EXPECT_GE(edit.Width(), 50) << "room for 59.9";
        AfxTestSetText(d, 1027, "23");
        // A step beyond the limit leaves the field as it is; it does not wrap to 0.
        AfxTestSpin(d, 1029, 1);
        EXPECT_STREQ(Text(d, 1027), "23");  // hours stop at 23
        AfxTestSetText(d, 1080, "59.9");
        AfxTestSpin(d, 1081, 1);
        EXPECT_STREQ(Text(d, 1080), "59.9");
        // Two steps down of a tenth each: 59.9 to 59.7.
        AfxTestSpin(d, 1081, -2);
        EXPECT_STREQ(Text(d, 1080), "59.7");
        // RA 0h, Dec +90: the north pole has ecliptic latitude about 66.56°
        AfxTestSetText(d, 1027, "0");
        AfxTestSetText(d, 1031, "0");
        AfxTestSetText(d, 1080, "0");
        AfxTestClick(d, 1018);
        AfxTestSetText(d, 1010, "90");
        AfxTestSetText(d, 1015, "0");
        AfxTestSetText(d, 1083, "0");
        // Switching the system converts the typed position. The ecliptic is tilted by about 23.44
        // degrees, so the pole's latitude is 90 - 23.44 = 66.56, of which the degree field shows
        // 66.
        AfxTestClick(d, 1019);
        EXPECT_STREQ(Text(d, 1030), "黄経");
        EXPECT_STREQ(Text(d, 1010), "66");
        // The first field now counts degrees, so its limit is 359 where hours stopped at 23.
        AfxTestSetText(d, 1027, "359");
        AfxTestSpin(d, 1029, 1);
        EXPECT_STREQ(Text(d, 1027), "359");
        // invalid fields: the switch converts nothing and says nothing
        AfxTestSetText(d, 1015, "75");
        // 75 minutes cannot be converted, so the numbers stay as typed, yet the label still
        // changes to the new system.
        AfxTestClick(d, 1021);
        EXPECT_STREQ(Text(d, 1015), "75");
        EXPECT_STREQ(Text(d, 1030), "赤経");
        Press(d, IDCANCEL);
    });
    // Neither the spins at their limits nor the switch with a bad field may open a message box;
    // checks with messages belong to OK.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FindDlgTest, ConstellationNamingSwitchKeepsTheSelection)
{
    CRegistry::Write(kFind, "ObjectType", 6);
    CFindDlg dialog(&chart, nullptr);
    CString before, after;
    Run(dialog, [&](CWnd* d) {
        CListBox* list = List(d, 1007);
        ASSERT_GT(list->GetCount(), 0);
        AfxTestSelect(d, 1007, 0);
        list->GetText(0, before);
        AfxTestClick(d, 1004);  // Latin
        // Another naming can sort the list differently, so the constellation is looked up through
        // the current selection and not at index 0.
        ASSERT_GE(list->GetCurSel(), 0);
        list->GetText(list->GetCurSel(), after);
        AfxTestClick(d, 1006);
        CString back;
        list->GetText(list->GetCurSel(), back);
        // The way back must end on the same item, mark included.
        EXPECT_STREQ(back, before);
        Press(d, IDCANCEL);
    });
    // Mid(2) drops the mark and the tab, leaving the names to compare.
    EXPECT_STRNE(before.Mid(2), after.Mid(2)) << "the same constellation under another name";
}

TEST_F(FindDlgTest, DeepSkyMessierByNumberAndTypeFilter)
{
    CRegistry::Write(kFind, "ObjectType", 4);
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        CListBox* list = List(d, 1051);
        // The count with all seven types ticked, the upper bound for the filtered list below.
        const int all = list->GetCount();
        EXPECT_GT(all, 0);
        CString first;
        list->GetText(0, first);
        // The mark is at position 0, so the tab before the M must be at position 1.
        EXPECT_EQ(first.Find("\tM"), 1) << (const char*)first;
        // Unticks the seven type boxes one by one; with no type left the list is empty, not
        // unfiltered.
        for (int box : {1053, 1041, 1052, 1046, 1045, 1040, 1054}) AfxTestCheck(d, box, 0);
        EXPECT_EQ(list->GetCount(), 0);
        AfxTestCheck(d, 1045, 1);  // galaxies again
        EXPECT_GT(list->GetCount(), 0);
        // Strictly fewer than all, which shows that the filter removes entries of the other types.
        EXPECT_LT(list->GetCount(), all);
        Press(d, IDCANCEL);
    });
}

TEST_F(FindDlgTest, StarsByProperNameAndByBayerLetter)
{
    // Without star names in the engine the lists below would be empty for a reason that has
    // nothing to do with the dialog.
    ASSERT_GT(atoi(chart.Ask("? Star.Name.Count")), 0);
    CRegistry::Write(kFind, "ObjectType", 5);
    CRegistry::Write(kFind, "StarNameType", 1078);
    // Constellation and letter are remembered as text, so the dialog has to find their items again
    // when it fills the lists.
    CRegistry::Write(kFind, "StarNameBayerCons", "こと");
    CRegistry::Write(kFind, "StarNameBayer", "α");
    // The object's path joins letter and constellation with nothing between them.
    chart.Script("? Star.αこと.Position.Altitude", "50");
    CFindDlg dialog(&chart, nullptr);
    CString consText;
    Run(dialog, [&](CWnd* d) {
        EXPECT_TRUE(d->GetDlgItem(1075)->IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(1074)->IsWindowVisible());
        CListBox* cons = List(d, 1070);
        ASSERT_GE(cons->GetCurSel(), 0);
        cons->GetText(cons->GetCurSel(), consText);
        CListBox* bayer = List(d, 1075);
        ASSERT_GT(bayer->GetCount(), 0);
        ASSERT_GE(bayer->GetCurSel(), 0);
        CString first;
        bayer->GetText(0, first);
        EXPECT_EQ(first.Mid(2), "α");  // letters without superscript first, α before the others
        // the proper-name list is sorted and kept when switching naming
        AfxTestClick(d, 1077);
        EXPECT_TRUE(d->GetDlgItem(1074)->IsWindowVisible());
        CListBox* names = List(d, 1074);
        ASSERT_GT(names->GetCount(), 1);
        // Going back to Bayer letters must restore the earlier letter and constellation, because
        // OK sends the star of the naming shown.
        AfxTestClick(d, 1078);
        Press(d, IDOK);
    });
    EXPECT_STREQ(consText, "こと");
    EXPECT_STREQ(dialog.GetCorVelObject(), "Star.αこと");
    EXPECT_TRUE(chart.Sent("Star.Visible = TRUE"));
    EXPECT_EQ(CRegistry::Read(kFind, "StarNameType", 0), 1078);
    CString stored;
    CRegistry::Read(kFind, "StarNameBayerCons", "", &stored);
    EXPECT_STREQ(stored, "こと");
}

TEST_F(FindDlgTest, RememberedConstellationSelectsItsItemOrNothingAndOkCentresOnIt)
{
    CRegistry::Write(kFind, "ObjectType", 6);
    CRegistry::Write(kFind, "ConsSelection", "もうない星座");
    CFindDlg gone(&chart, nullptr);
    Run(gone, [&](CWnd* d) {
        // A remembered name that matches no item selects nothing; it does not fall back to the
        // first one.
        EXPECT_EQ(List(d, 1007)->GetCurSel(), -1);
        Press(d, IDCANCEL);
    });
    CRegistry::Write(kFind, "ConsFindType", 1008);
    // The text must be in the naming that ConsFindType selects, here the abbreviations of 1008, or
    // no item would match.
    CRegistry::Write(kFind, "ConsSelection", "Lyr");
    chart.Script("? Constellation.Lyr.Position.Altitude", "60");
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        CListBox* list = List(d, 1007);
        ASSERT_GE(list->GetCurSel(), 0);
        CString text;
        list->GetText(list->GetCurSel(), text);
        EXPECT_STREQ(text.Mid(2), "Lyr");
        Press(d, IDOK);
    });
    EXPECT_STREQ(dialog.GetCorVelObject(), "Constellation.Lyr");
    EXPECT_FALSE(chart.Sent("Visible = TRUE")) << "a constellation has no visibility flag to set";
}

TEST_F(FindDlgTest, OutsideHorizontalCoordinatesNoItemIsMarked)
{
    // The fixture sets horizontal coordinates, the one case with marks, so this test has to leave
    // them before the dialog opens.
    chart.Doit("View.Coordinate = EquatorialDateMean");
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        CListBox* list = List(d, 1067);
        for (int i = 0; i < list->GetCount(); ++i) {
            CString item;
            list->GetText(i, item);
            // The blank mark and the tab stay even without marks, so names begin at the same
            // position in either case.
            EXPECT_EQ(item.Find(" \t"), 0) << (const char*)item;
        }
        Press(d, IDCANCEL);
    });
    EXPECT_FALSE(chart.Sent(".position.altitude")) << "no altitude is asked for marks";
}

TEST_F(FindDlgTest, DeepSkyByNumberAndByCommonName)
{
    CRegistry::Write(kFind, "ObjectType", 4);
    CFindDlg byNumber(&chart, nullptr);
    CString chosen;
    Run(byNumber, [&](CWnd* d) {
        AfxTestSelect(d, 1051, 0);
        CString item;
        List(d, 1051)->GetText(0, item);
        chosen = item.Mid(2);
        // Scripted inside the step: the name is known only once the list is filled, and OK asks
        // for the altitude right after.
        chart.Script(std::string("? DeepSky.") + (const char*)chosen + ".Position.Altitude", "40");
        Press(d, IDOK);
    });
    EXPECT_STREQ(byNumber.GetCorVelObject(), "DeepSky." + chosen);
    EXPECT_TRUE(chart.Sent("DeepSky." + std::string(chosen) + ".Visible = TRUE"));
    EXPECT_EQ(CRegistry::Read(kFind, "NebulaNameIndex", -5), 0);

    ASSERT_GT(atoi(chart.Ask("? Deepsky.Name.Count")), 0);
    CRegistry::Write(kFind, "NebulaFindType", 1044);
    CFindDlg byName(&chart, nullptr);
    Run(byName, [&](CWnd* d) {
        EXPECT_TRUE(d->GetDlgItem(1049)->IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(1051)->IsWindowVisible());
        AfxTestSelect(d, 1049, 0);
        // The item data holds the object's zero-based number in the table, which can differ from
        // its place in the list; the engine counts from 1, so data 0 is No1.
        const int n = static_cast<int>(List(d, 1049)->GetItemData(0)) + 1;
        chart.Script("? Deepsky.No" + std::to_string(n) + ".Position.Altitude", "40");
        Press(d, IDOK);
    });
    EXPECT_EQ(byName.GetCorVelObject().Find("Deepsky.No"), 0);
    // What is stored is the place in the list, not the object's number.
    EXPECT_EQ(CRegistry::Read(kFind, "NebulaName2Index", -5), 0);
}

// A kind whose controls need more room than the window has grows it to the room they need, no more, and the
// grown window stays on the screen (a window that ends at the screen's bottom edge must not grow past it):
// through every kind and every choice within the deep-sky and star kinds, the window is never taller or wider
// than the most any state it went through needs.
TEST_F(FindDlgTest, EveryChoiceGrowsTheWindowOnlyToWhatItsControlsNeedOnTheScreen)
{
    CFindDlg dialog(&chart, nullptr);
    Run(dialog, [&](CWnd* d) {
        QWidget* w = d->GetWidget();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QSize needed = w->minimumSizeHint();
        // Puts the window's lower right corner on the screen's. bottomRight is the last pixel
        // inside, hence the added 1: on a screen of 800x600 at 0,0 a window of 300x200 starts at
        // 500,400 and ends at 799,599.
        w->setGeometry(QRect(screen.bottomRight() - QPoint(needed.width(), needed.height()) + QPoint(1, 1), needed));
        // Mixes the buttons for kinds with those for the choices within a kind, and visits some
        // again in another order, since a size left by one state could show up only in the next.
        const int steps[] = {1062, 1044, 1043, 1066, 1078, 1079, 1077, 1064, 1087, 1058, 1057, 1065, 1062,
                             1060, 1059, 1063, 1088, 1061, 1086, 1044, 1062, 1066, 1064};
        for (int id : steps) {
            AfxTestClick(d, id);
            // Keeps the largest width and height separately: 300x200 followed by 280x240 gives
            // 300x240.
            needed = needed.expandedTo(w->minimumSizeHint());
            SCOPED_TRACE(id);
            EXPECT_LE(w->height(), needed.height());
            EXPECT_LE(w->width(), needed.width());
            // The lower bound: the window must also be large enough for the state it shows now.
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            // A window that starts at the bottom edge can grow only by moving up or left, which
            // this check demands.
            EXPECT_TRUE(screen.contains(w->geometry()))
                << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height();
        }
        Press(d, IDCANCEL);
    });
}
