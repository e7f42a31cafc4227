/*
 * Checks the object list dialog at two levels against a RecordingChart, which keeps what it is
 * sent. The Rows fixture paints single rows into an image and judges them by their pixels and by
 * the mode words left in the table. The CometList fixture runs the whole dialog on a scratch
 * element file: a step works the controls by their ids while DoModal is up and must close the
 * dialog, after which the statements, the file and the registry are compared. Message boxes are
 * answered by a responder that collects their texts.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "Busy.h"
#include "ChartQuote.h"
#include "CometDialog.h"
#include "CommonDialogs.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "ElementFile.h"
#include "ElementFixture.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "ScratchFolder.h"
#include "TestControls.h"

namespace {

namespace fs = std::filesystem;

// Rows ------------------------------------------------------------------------------------------------

struct Rows : ::testing::Test {
    RecordingChart chart;
    // Three objects, with indexes 0 to 2; the chart counts from 1, so index 1 is no2 in its
    // statements.
    CCometModeTable table{3};
    CCometRowPainter painter;
    QImage image{420, 16, QImage::Format_RGB32};
    // Declared after the image it draws into, so it is destroyed before the image is.
    CDC dc;
    void SetUp() override
    {
        painter.chart = &chart;
        painter.table = &table;
        painter.baseUnitX = 8;
        int x = 150;
        // x is raised before it is stored, so the first column is centred on 178, the next on 206,
        // and so on, which leaves the left of the row to the identification and the name.
        for (const CometColumn& c : kCometColumns) painter.columnCentre[c.id] = (x += 28);
        image.fill(Qt::white);
        dc.AttachImage(&image);
    }
    void Draw(int list, int index)
    {
        // The row number is 0 in every call; the object is told by the last field, the item data,
        // as it would be in a list whose rows carry indexes.
        DRAWITEMSTRUCT dis{ODT_LISTBOX, UINT(list), 0, ODA_DRAWENTIRE, 0, nullptr, &dc, {0, 0, 420, 16}, DWORD_PTR(index)};
        ASSERT_TRUE(painter.DrawItem(list, &dis));
    }
    int DarkInside(int id)
    {
        CRect box = painter.TickBox(CRect(0, 0, 420, 16), id);
        // Two pixels are taken off each side so that the box's outline is not counted; what still
        // differs from the fill is the tick.
        box.DeflateRect(2, 2);
        int n = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) n += dc.GetPixel(x, y) != painter.colours.boxFill;
        return n;
    }
    COLORREF OutlineOf(int id)
    {
        const CRect box = painter.TickBox(CRect(0, 0, 420, 16), id);
        // Samples the middle of the left edge. Where no box was drawn this gives the row's
        // background, which is how the tests tell that a column is absent.
        return dc.GetPixel(box.left, box.CenterPoint().y);
    }
    int FlagQueries() const
    {
        // The search is case-sensitive: it counts ".visible" as the painter writes it, not
        // ".Visible" as the tests' own statements do.
        return int(std::count_if(chart.sent.begin(), chart.sent.end(),
                                 [](const std::string& s) { return s.find(".visible") != std::string::npos; }));
    }
};

TEST_F(Rows, AHiddenRowTakesTheDefaultWithoutAskingAndHasNoBoxes)
{
    Draw(IDC_COMET_HIDDEN_LIST, 1);
    // Current and Initial receive the same word, so a row that has only been drawn does not look
    // changed.
    EXPECT_EQ(table.Current(1), kCometDefaultMode | COMET_MODE_KNOWN);
    EXPECT_EQ(table.Initial(1), kCometDefaultMode | COMET_MODE_KNOWN);
    EXPECT_EQ(FlagQueries(), 0);
    EXPECT_EQ(chart.Count("? Solar.COMET.no2.id"), 1);
    EXPECT_EQ(chart.Count("? Solar.COMET.no2.japanesename"), 1);
    for (const CometColumn& c : kCometColumns) EXPECT_EQ(OutlineOf(c.id), painter.colours.normalBack) << c.id;
    painter.comet = false;
    // Takes an index that has not been drawn, because the word of index 1 is already known and
    // would not be filled in again.
    Draw(IDC_COMET_HIDDEN_LIST, 2);
    EXPECT_EQ(table.Current(2), kMinorPlanetDefaultMode | COMET_MODE_KNOWN);
    EXPECT_EQ(chart.Count("? Solar.MINORPLANET.no3.japanesename"), 1);
}

TEST_F(Rows, AShownRowAsksTheEngineOnceAndTicksItsColumns)
{
    chart.Doit("Solar.Comet.No1.Visible = TRUE; Solar.Comet.No1.Date.Visible = TRUE; "
               "Solar.Comet.No1.DustTail.Outline.Visible = TRUE");
    // Empties the record so that the counts below start with the drawing.
    chart.Clear();
    Draw(IDC_COMET_DISPLAY_LIST, 0);
    // The number of questions is not fixed here; it only has to be above zero and stay the same
    // after the second drawing.
    const int asked = FlagQueries();
    EXPECT_GT(asked, 0);
    const int word = table.Current(0);
    EXPECT_EQ(word & (COMET_MODE_OUTLINE | COMET_MODE_SURFACE), COMET_MODE_OUTLINE);
    Draw(IDC_COMET_DISPLAY_LIST, 0);
    EXPECT_EQ(FlagQueries(), asked);  // the second drawing uses the known word

    // Sky view: the orbit column is grey, the sky-orbit column is not.
    EXPECT_EQ(OutlineOf(1026), COLORREF(0x808080));
    EXPECT_EQ(OutlineOf(1032), COLORREF(0x000000));
    const struct {
        int id;
        bool ticked;
    } cells[] = {{1010, false}, {1012, true}, {1026, true}, {1013, true}, {1014, true}, {1015, true}, {1024, false}};
    // A greyed box keeps its tick: 1026 has the grey outline in this view and is still expected to
    // be ticked.
    for (const auto& c : cells) EXPECT_EQ(DarkInside(c.id) > 0, c.ticked) << c.id;

    // Setting the painter's flag is enough to exchange the two outlines; neither the table nor the
    // chart is touched by the test in between.
    painter.solarView = true;
    Draw(IDC_COMET_DISPLAY_LIST, 0);
    EXPECT_EQ(OutlineOf(1026), COLORREF(0x000000));
    EXPECT_EQ(OutlineOf(1032), COLORREF(0x808080));
}

TEST_F(Rows, GreyAndBlackBoxesReadOnTheirFillInEveryLook)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        // The painter keeps its own set of colours, so they have to be fetched again after each
        // change of look, or the row would be drawn in those of the look before.
        painter.colours = CometListColours::ForLook(false);
        image.fill(Qt::white);
        Draw(IDC_COMET_DISPLAY_LIST, 0);
        // Sky view: the orbit column's box is greyed, the sky-orbit column's is not.
        const COLORREF grey = OutlineOf(1026), black = OutlineOf(1032);
        // A look with a negative scheme number must give the two exact colours. The others are
        // held to a least contrast between outline and box fill, whatever their colours are.
        if (look.scheme < 0) {
            EXPECT_EQ(grey, COLORREF(0x808080));
            EXPECT_EQ(black, COLORREF(0x000000));
            continue;
        }
        for (COLORREF outline : {grey, black})
            EXPECT_GE(AfxContrastRatio(TestRgb(outline), TestRgb(painter.colours.boxFill)), AFX_GRAPH_MIN_CONTRAST)
                << std::hex << outline << " on " << painter.colours.boxFill;
    }
}

TEST_F(Rows, ARowWithoutANameInTheChosenLanguageShowsTheOtherName)
{
    // Ink between the identification column and the first header button: where the name goes.
    const auto nameInk = [&] {
        int n = 0;
        // The background is read from the top pixel row at x = 110, so the count relies on the
        // name leaving that pixel blank. The strip from 104 to 163 ends before the first box,
        // which is centred on 178.
        const COLORREF back = dc.GetPixel(110, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 104; x < 164; ++x) n += dc.GetPixel(x, y) != back;
        return n;
    };
    chart.Script("? Solar.COMET.no2.japanesename", "");
    chart.Script("? Solar.COMET.no2.englishname", "Nightwatch");
    // The scripted answers have to be in place before this call, as the painter asks for the names
    // while it draws.
    Draw(IDC_COMET_HIDDEN_LIST, 1);
    EXPECT_GT(nameInk(), 0) << "an object with only an English name shows it in a Japanese list";

    const struct {
        bool japanese;
        const char *jp, *en, *shown;
    } cases[] = {
        {true, "", "Nightwatch", "Nightwatch"},
        {true, "    ", "Nightwatch", "Nightwatch"},
        {false, "ナイトウォッチ", "", "ナイトウォッチ"},
        {true, "ナイトウォッチ", "Nightwatch", "ナイトウォッチ"},  // both: the chosen language
        {false, "ナイトウォッチ", "Nightwatch", "Nightwatch"},
        {true, "", "", ""},
    };
    // Name counts from 0 and the chart from 1, so Name(2) asks about no3. The same object gets new
    // answers in each case, so an earlier name must not be reused. Four blanks count as no name,
    // and with neither name the result is empty.
    for (const auto& c : cases) {
        chart.Script("? Solar.COMET.no3.japanesename", c.jp);
        chart.Script("? Solar.COMET.no3.englishname", c.en);
        painter.japanese = c.japanese;
        EXPECT_STREQ(painter.Name(2), c.shown) << c.japanese << " '" << c.jp << "' '" << c.en << "'";
    }
}

TEST_F(Rows, AMinorPlanetRowHasFiveColumns)
{
    painter.comet = false;
    Draw(IDC_COMET_DISPLAY_LIST, 0);
    EXPECT_EQ(OutlineOf(1026), COLORREF(0x808080));
    // 1013 has no box for a minor planet, so the row's background shows at the place where its
    // outline would be.
    EXPECT_EQ(OutlineOf(1013), painter.colours.normalBack);
    EXPECT_EQ(table.Current(0) & COMET_MODE_SURFACE, COMET_MODE_SURFACE);
}

// The dialog ------------------------------------------------------------------------------------------

// Four comets in a file of their own; the second is shown when the dialog opens.
struct CometList : ::testing::Test {
    fs::path dir = MakeScratchFolder("cometlist");
    // Built from dir, so it has to be declared after it.
    fs::path path = dir / "c.eld";
    RecordingChart chart;
    std::vector<CString> messages;
    // Read when a box comes up, not when the responder is set, so a test may change it between two
    // clicks.
    int answer = IDOK;

    void SetUp() override
    {
        // The order in the file gives the numbers used below: 1P, 2P, 9P and 29P are indexes 0 to
        // 3 in the lists and no1 to no4 in the chart.
        WriteBytes(path, TestRecord('C', "1P", "Halley") + TestRecord('C', "2P", "Encke") +
                             TestRecord('C', "9P", "Tempel") + TestRecord('C', "29P", "Schwassmann"));
        Use(path);
        chart.Doit("Solar.Comet.No2.Visible = TRUE");
        // Drops the set-up statements, so that a test can compare everything the dialog sends with
        // an exact list.
        chart.Clear();
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            messages.push_back(call.text);
            return answer;
        });
    }
    // The responder holds this fixture's address, so it must be gone before the fixture is.
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    void Use(const fs::path& file)
    {
        std::string quoted;
        // A failed ASSERT leaves only this helper, not the test, which would then go on with the
        // file used before.
        ASSERT_TRUE(chart::ChartQuoteText(file.string(), quoted));
        chart.Doit(("Solar.Comet.File = " + quoted).c_str());
    }
    static std::vector<int> Indexes(CCometListBox& list)
    {
        std::vector<int> out;
        // Collected from the top row down, so comparing the result checks the order of the rows as
        // well as their contents.
        for (int r = 0; r < list.GetCount(); ++r) out.push_back(list.IndexAt(r));
        return out;
    }
    static CString Text(CWnd* d, int id)
    {
        CString s;
        d->GetDlgItemText(id, s);
        return s;
    }
    // Runs the dialog with step while it is up; step ends it.
    int Run(CCometDialog& dialog, std::function<void(CCometDialog&)> step)
    {
        // Set before DoModal, which does not return until the dialog is closed. A step that
        // forgets to click 1 or 2 would therefore leave the test waiting.
        AfxTestWhenModal([&](CWnd*) { step(dialog); });
        return dialog.DoModal();
    }
    static void SelectRows(CCometDialog& d, CCometListBox& list, std::vector<int> rows)
    {
        // Row -1 stands for all rows, so the selection afterwards is exactly the rows given.
        list.SetSel(-1, FALSE);
        for (int r : rows) list.SetSel(r, TRUE);
        // Selecting rows from code sends no LBN_SELCHANGE, so the notification is sent by hand;
        // without it the dialog would not learn of the new selection.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
    }
    std::vector<std::string> StatementsWith(const std::string& part) const
    {
        std::vector<std::string> out;
        for (const std::string& s : chart.Statements())
            if (s.find(part) != std::string::npos) out.push_back(s);
        return out;
    }
};

TEST_F(CometList, OpensWithTheShownObjectAboveAndAsksNothingPerObject)
{
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    EXPECT_EQ(Run(dialog, [&](CCometDialog& d) {
                  EXPECT_EQ(Indexes(d.DisplayList()), (std::vector<int>{1}));
                  EXPECT_EQ(Indexes(d.HiddenList()), (std::vector<int>{0, 2, 3}));
                  EXPECT_STREQ(Text(&d, 1008), "1");
                  EXPECT_STREQ(Text(&d, 1009), "3");
                  EXPECT_STREQ(Text(&d, 1034), "全彗星数：  4個");
                  // 1017 moves selected rows from the hidden list to the shown one and is off
                  // while nothing is selected. 1022 adds an object and needs no selection.
                  EXPECT_FALSE(d.GetDlgItem(1017)->IsWindowEnabled());
                  EXPECT_TRUE(d.GetDlgItem(1022)->IsWindowEnabled());
                  EXPECT_FALSE(d.GetDlgItem(1026)->IsWindowEnabled());  // sky view
                  EXPECT_FALSE(chart.Sent("no3.visible"));
                  AfxTestClick(&d, 2);
              }),
              IDCANCEL);
    EXPECT_TRUE(chart.Statements().empty());  // Cancel sends nothing
}

// The hidden list is filled in one go at opening: its rows must draw, scroll, hit-test and keep a selection
// exactly as rows added one at a time do.
TEST_F(CometList, RowsAppendedTogetherLookAndBehaveAsRowsAddedOneByOne)
{
    std::string bytes;
    for (int i = 1; i <= 80; ++i) bytes += TestRecord('C', std::to_string(i) + "P", "Comet " + std::to_string(i));
    WriteBytes(path, bytes);
    Use(path);
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        CCometListBox& list = d.HiddenList();
        const std::vector<int> all = Indexes(list);
        // SetUp made the second comet visible in the first file. That does not carry over to the
        // file loaded here, so all 80 objects are in the hidden list.
        ASSERT_EQ(all.size(), 80u);
        ASSERT_TRUE(std::is_sorted(all.begin(), all.end()));
        list.ResetContent();
        list.AppendIndexes(all);
        // The grabbed picture covers the visible rows and their layout, so the comparison below
        // finds a difference of a single pixel.
        const QImage together = list.GetWidget()->grab().toImage();
        list.ResetContent();
        for (int index : all) list.AddIndex(index);
        EXPECT_EQ(list.GetWidget()->grab().toImage(), together);

        // A selection made before an append stays; the appended rows scroll into view and answer hits.
        list.ResetContent();
        for (int i = 0; i < 10; ++i) list.AddIndex(all[i]);
        list.SetSel(2, TRUE);
        // Ten rows were added singly and the other 70 come in one call, which must leave the
        // selection on row 2 alone.
        list.AppendIndexes(std::vector<int>(all.begin() + 10, all.end()));
        EXPECT_EQ(Indexes(list), all);
        EXPECT_EQ(list.GetSelCount(), 1);
        EXPECT_EQ(list.GetSel(2), 1);
        list.SetTopIndex(79);
        // The last row cannot be expected at the very top, so it is enough that the list has
        // scrolled past the ten rows added singly.
        EXPECT_GT(list.GetTopIndex(), 10);
        CRect last;
        ASSERT_NE(list.GetItemRect(79, &last), LB_ERR);
        // Starts as TRUE so that the check below proves ItemFromPoint has cleared it.
        BOOL outside = TRUE;
        EXPECT_EQ(list.ItemFromPoint(last.CenterPoint(), outside), 79u);
        EXPECT_FALSE(outside);
        AfxTestClick(&d, 2);
    });
}

// The rows are drawn at the header buttons' places, so neither list ever scrolls sideways: its rows are as
// wide as its client area once the vertical scroll bar has taken its place, at opening and after a refill.
TEST_F(CometList, ListsWithManyRowsHaveNoHorizontalScrollBar)
{
    std::string bytes;
    for (int i = 1; i <= 80; ++i) bytes += TestRecord('C', std::to_string(i) + "P", "Comet " + std::to_string(i));
    WriteBytes(path, bytes);
    Use(path);
    auto expectFits = [](CCometListBox& list, const char* when) {
        // Lets waiting layout and paint events through first, so that the scroll bars are measured
        // in their final state.
        AfxPumpMessages();
        auto* area = qobject_cast<QAbstractScrollArea*>(list.GetWidget());
        ASSERT_TRUE(area);
        EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << when;
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << when;
        // A hidden bar could still have a range to scroll over, so the range is checked as well.
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << when;
        CRect row;
        ASSERT_NE(list.GetItemRect(0, &row), LB_ERR);
        // The viewport's width already leaves out the vertical scroll bar, so equal widths mean
        // that the rows end where the bar begins.
        EXPECT_EQ(row.Width(), area->viewport()->width()) << when;
    };
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        expectFits(d.HiddenList(), "opened");
        const std::vector<int> all = Indexes(d.HiddenList());
        d.HiddenList().ResetContent();
        d.HiddenList().AppendIndexes(all);
        expectFits(d.HiddenList(), "refilled");
        // Twenty rows are moved because expectFits also requires a vertical scroll bar, so the
        // shown list needs more rows than fit in it.
        SelectRows(d, d.HiddenList(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
        AfxTestClick(&d, 1017);
        expectFits(d.DisplayList(), "shown");
        AfxTestClick(&d, 2);
    });
}

TEST_F(CometList, AKindWithoutObjectsTakesTheCheckBoxesFromTheRegistry)
{
    const fs::path empty = dir / "empty.eld";
    WriteBytes(empty, "");
    Use(empty);
    // Written before the dialog opens, since with an empty element file there is no object whose
    // state could be asked instead.
    CRegistry::Write("Dialog\\Comet", "OrbitalPlaneState", 1);
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        EXPECT_EQ(d.DisplayList().GetCount() + d.HiddenList().GetCount(), 0);
        EXPECT_STREQ(Text(&d, 1008), "0");
        EXPECT_EQ(static_cast<CButton*>(d.GetDlgItem(11012))->GetCheck(), 1);
        EXPECT_EQ(static_cast<CButton*>(d.GetDlgItem(11011))->GetCheck(), 0);
        // OK sends the kind's settings even though there is no object to send anything for.
        AfxTestClick(&d, 1);
    });
    EXPECT_EQ(StatementsWith("OrbitalPlane.Visible"), (std::vector<std::string>{"solar.COMET.OrbitalPlane.Visible = TRUE"}));
    // The registry outlives the test, so the value is put back for those that follow.
    CRegistry::Write("Dialog\\Comet", "OrbitalPlaneState", 0);
}

TEST_F(CometList, OkSendsOnlyTheDifferencesAndTheKindsSettingsLast)
{
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        // 1P shown with its name; 9P shown and hidden again: nothing for it.
        SelectRows(d, d.HiddenList(), {0, 1});
        // Hidden rows 0 and 1 hold indexes 0 and 2, that is 1P and 9P. Once shown they are sorted
        // in around 2P, which gives 0, 1, 2.
        AfxTestClick(&d, 1017);
        EXPECT_EQ(Indexes(d.DisplayList()), (std::vector<int>{0, 1, 2}));
        SelectRows(d, d.DisplayList(), {0});
        EXPECT_TRUE(d.ColumnKey('N'));
        // L turns the outline of both tails on and their surface off, as the four tail settings
        // expected below show.
        EXPECT_TRUE(d.ColumnKey('L'));
        // Row 2 is 9P. Hiding it leaves indexes 0 and 1, so row 1 in the next step is 2P.
        SelectRows(d, d.DisplayList(), {2});
        AfxTestClick(&d, 1016);
        // 2P hidden: it was shown at open.
        SelectRows(d, d.DisplayList(), {1});
        AfxTestClick(&d, 1016);
        EXPECT_EQ(Indexes(d.HiddenList()), (std::vector<int>{1, 2, 3}));
        AfxTestClick(&d, 1);
    });
    // Asked from the chart instead of written out, so the test does not depend on its starting
    // values. The first letter of the answer is turned into the word the dialog sends.
    const std::string vector = chart.Ask("? solar.COMET.vno1.vector.visible").GetAt(0) == 'T' ? "TRUE" : "FALSE";
    // Objects that were hidden come first, then those shown, then the settings of the whole kind
    // and the redraw. The adjacent literals join into one string, so the changes to no1 must
    // arrive as a single statement. 9P must not appear, as it ended where it began.
    const std::vector<std::string> expected = {
        "Solar.COMET.no2.visible = FALSE",
        "Solar.COMET.no1.visible = TRUE;Solar.COMET.no1.japanesename.visible = TRUE;"
        "Solar.COMET.no1.iontail.surface.visible = FALSE;Solar.COMET.no1.dusttail.surface.visible = FALSE;"
        "Solar.COMET.no1.iontail.outline.visible = TRUE;Solar.COMET.no1.dusttail.outline.visible = TRUE;",
        "solar.COMET.vector.visible = " + vector,
        "solar.COMET.vector.span = " + std::string(chart.Ask("? solar.COMET.no1.vector.span").GetString()),
        "solar.COMET.vector.multiplier = " + std::string(chart.Ask("? solar.COMET.no1.vector.multiplier").GetString()),
        "solar.COMET.Orbit.Perpendicular.Visible = FALSE",
        "solar.COMET.OrbitalPlane.Visible = FALSE",
        "solar.COMET.EclipticPlane.Visible = FALSE",
        "Show Velar",
    };
    EXPECT_EQ(chart.Statements(), expected);
    EXPECT_EQ(chart.Ask("? Solar.Comet.No1.IonTail.Outline.Visible").GetAt(0), 'T');
    EXPECT_EQ(chart.Ask("? Solar.Comet.No2.Visible").GetAt(0), 'F');
}

TEST_F(CometList, ChangingOnlyTheLanguageResendsTheNamesOfEveryShownObject)
{
    chart.Doit("Solar.Comet.No4.Visible = TRUE; Solar.Comet.No4.JapaneseName.Visible = TRUE");
    chart.Clear();
    // The value 1 stands for Japanese names and 0 for English ones: clicking 1030 moves the name
    // of no4 from japanesename to englishname and stores 0.
    CRegistry::Write("Dialog\\Comet", "Language", 1);
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        AfxTestClick(&d, 1030);
        AfxTestClick(&d, 1);
    });
    const auto names = StatementsWith("name.visible");
    // Two objects are shown. The second comet has its name switched off and still gets a
    // statement, with both languages FALSE.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("no2.japanesename.visible = FALSE;Solar.COMET.no2.englishname.visible = FALSE;"), std::string::npos);
    EXPECT_NE(names[1].find("no4.japanesename.visible = FALSE;Solar.COMET.no4.englishname.visible = TRUE;"), std::string::npos);
    EXPECT_EQ(CRegistry::Read("Dialog\\Comet", "Language", 1), 0);
    CRegistry::Write("Dialog\\Comet", "Language", 1);
}

TEST_F(CometList, ColumnsFollowTheViewAndTheKind)
{
    chart.Script("? View.Projection", "SolarSystem");
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        SelectRows(d, d.DisplayList(), {0});
        // The words in the table carry the known flag, which is added here so that the two can be
        // compared directly.
        const int before = GetObjectDisplayMode(&chart, true, 1) | COMET_MODE_KNOWN;
        // The key is accepted although the column is greyed in this view; only the mode word shows
        // that it had no effect.
        EXPECT_TRUE(d.ColumnKey('S'));
        EXPECT_EQ(d.ModeTable()->Current(1) & COMET_MODE_SKY_ORBIT, 0);  // sky orbit: no meaning here
        EXPECT_TRUE(d.ColumnKey('O'));
        EXPECT_EQ(d.ModeTable()->Current(1), before ^ COMET_MODE_ORBIT);
        // The header button does the same as the O key, so this second toggle brings the word back
        // to its first value.
        AfxTestClick(&d, 1026);
        EXPECT_EQ(d.ModeTable()->Current(1), before);
        EXPECT_FALSE(d.ColumnKey('X'));
        AfxTestClick(&d, 2);
    });
    // Takes the scripted projection away before the next dialog opens, as the view would otherwise
    // still be the solar system.
    chart.Unscript("? View.Projection");
    CCometDialog planets(0, &chart, nullptr, nullptr);
    Run(planets, [&](CCometDialog& d) {
        // These four keys belong to columns that this kind does not have, so they are not taken,
        // while N works for both kinds.
        for (UINT key : {'I', 'U', 'L', 'R'}) EXPECT_FALSE(d.ColumnKey(key));
        EXPECT_TRUE(d.ColumnKey('N'));
        AfxTestClick(&d, 2);
    });
}

TEST_F(CometList, DeletingFromBothEndsRenumbersTheRowsOfBothLists)
{
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        // Hidden rows 0 and 2 are indexes 0 and 3, that is no1 and no4.
        SelectRows(d, d.HiddenList(), {0, 2});  // 1P and 29P
        AfxTestClick(&d, 1023);
        EXPECT_EQ(Indexes(d.HiddenList()), (std::vector<int>{1}));
        // With 1P gone, 2P moves from index 1 to 0 and 9P from 2 to 1, so both lists have to be
        // renumbered.
        EXPECT_EQ(Indexes(d.DisplayList()), (std::vector<int>{0}));
        EXPECT_EQ(d.ModeTable()->GetCount(), 2);
        EXPECT_STREQ(Text(&d, 1034), "全彗星数：  2個");
        AfxTestClick(&d, 2);
    });
    EXPECT_EQ(messages.size(), 1u);  // the confirmation
    EXPECT_EQ(chart.Ask("? Solar.Comet.No1.Id").Trim(), CString("2P"));
    EXPECT_EQ(chart.Ask("? Solar.Comet.No2.Id").Trim(), CString("9P"));
    // Read afresh from the disk: the objects are gone from the file although the dialog was closed
    // with Cancel.
    EXPECT_EQ(CElementFile(path.string()).GetObjectCount(), 2);
    // The higher number has to go first. Had no1 been removed before it, 29P would have become no3
    // and there would be no no4 left.
    EXPECT_EQ(chart.Count("solar.COMET.no4.DataRemove = TRUE"), 1);
    EXPECT_EQ(chart.Count("solar.COMET.no1.DataRemove = TRUE"), 1);
}

TEST_F(CometList, SearchRunsOverTheHiddenListAndEnterInTheFieldSearches)
{
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    EXPECT_EQ(Run(dialog, [&](CCometDialog& d) {
                  // The field is still empty, which brings the first of the two messages expected
                  // at the end.
                  AfxTestClick(&d, 1019);
                  AfxTestSetText(&d, 1018, "p");
                  // The search ignores case, so "p" finds 1P in row 0; the next click goes on from
                  // there to 9P in row 1, and 1020 goes back again.
                  AfxTestClick(&d, 1019);
                  EXPECT_EQ(d.HiddenList().GetSel(0), 1);  // 1P
                  AfxTestClick(&d, 1019);
                  EXPECT_EQ(d.HiddenList().GetSel(1), 1);  // 9P; 2P is in the other list
                  EXPECT_TRUE(d.GetDlgItem(1021)->IsWindowEnabled());
                  AfxTestClick(&d, 1020);
                  EXPECT_EQ(d.HiddenList().GetSel(0), 1);
                  AfxTestSetText(&d, 1018, "29");
                  d.GetDlgItem(1018)->SetFocus();
                  AfxTestClick(&d, 1);  // searches instead of closing
                  EXPECT_EQ(d.HiddenList().GetSel(2), 1);
                  AfxTestSetText(&d, 1018, "encke");
                  // 2P is in the shown list, so its name is not found and the second message comes
                  // up.
                  AfxTestClick(&d, 1);
                  // The focus has to leave the search field, or the next click on 1 would search
                  // again instead of closing.
                  d.GetDlgItem(1028)->SetFocus();
                  AfxTestClick(&d, 1);
              }),
              IDOK);
    EXPECT_EQ(messages, (std::vector<CString>{"検索する文字列を入力してください。", "一致する天体はありません。"}));
    CString first;
    CRegistry::Read("Dialog\\Comet", "SearchString1", "", &first);
    // The text is remembered even though its search found nothing.
    EXPECT_STREQ(first, "encke");
}

TEST_F(CometList, SearchFindsTheNameARowShows)
{
    // Japanese names: Halley has one, so its English name is not searched; Tempel has none, so its row
    // shows the English name and the search finds it by that.
    chart.Script("? Solar.COMET.no1.japanesename", "ハレー");
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    EXPECT_EQ(Run(dialog, [&](CCometDialog& d) {
                  AfxTestSetText(&d, 1018, "halley");
                  // An object with a Japanese name is not found by its English one, so nothing
                  // becomes selected and the single message comes from here.
                  AfxTestClick(&d, 1019);
                  EXPECT_EQ(d.HiddenList().GetSelCount(), 0);
                  AfxTestSetText(&d, 1018, "tempel");
                  AfxTestClick(&d, 1019);
                  EXPECT_EQ(d.HiddenList().GetSel(1), 1);  // 9P
                  AfxTestClick(&d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(messages, (std::vector<CString>{"一致する天体はありません。"}));
}

TEST_F(CometList, SwitchingTheElementFileSendsTheQuotedPathAndRefills)
{
    const fs::path other = dir / "my own 彗星.eld";
    const fs::path refused = dir / "a;b.eld";
    WriteBytes(other, TestRecord('C', "3D", "Biela"));
    WriteBytes(refused, TestRecord('C', "3D", "Biela"));
    // The responder holds this by reference, so each click on 1035 gets the path assigned just
    // before it.
    fs::path chosen;
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        EXPECT_STREQ(call.title, "軌道要素ﾌｧｲﾙ変更");
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {CString(chosen.c_str())};
        return a;
    });
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        chosen = refused;  // a name that could end the statement is not sent
        AfxTestClick(&d, 1035);
        // After the refused name the lists still hold the first file's objects: three hidden and
        // 2P shown.
        EXPECT_EQ(d.HiddenList().GetCount(), 3);
        EXPECT_FALSE(chart.Sent("solar.COMET.file"));
        chosen = other;
        AfxTestClick(&d, 1035);
        EXPECT_EQ(d.DisplayList().GetCount() + d.HiddenList().GetCount(), 1);
        EXPECT_STREQ(Text(&d, 1034), "全彗星数：  1個");
        AfxTestClick(&d, 2);
    });
    // The responder refers to local variables and must not outlive them.
    AfxSetCommonDialogResponder({});
    std::string quoted;
    ASSERT_TRUE(chart::ChartQuoteText(other.string(), quoted));
    EXPECT_EQ(chart.Count("solar.COMET.file = " + quoted), 1);
    // The new file stays in use although the dialog was closed with Cancel.
    EXPECT_STREQ(chart.Ask("? Solar.Comet.File"), other.c_str());
    EXPECT_EQ(messages.back(), CString("軌道要素ﾌｧｲﾙを変更すると、現在の表示設定は失われます。"));
    EXPECT_NE(std::find(messages.begin(), messages.end(), CString("軌道要素ファイルを開くことができません。")), messages.end());
    CString folder;
    CRegistry::Read("Dialog\\Comet", "CometEldPath", "", &folder);
    // Trailing slashes are cut off, so the stored folder may be written with or without one.
    EXPECT_STREQ(folder.TrimRight("/"), dir.string().c_str());
}

// The file's new object, as the editor would have written it.
class NewObjectDialog : public CCometDialog {
public:
    using CCometDialog::CCometDialog;
    fs::path file;

protected:
    BOOL AddNewObject() override
    {
        // The temporary stream is closed at the end of the statement, so the record is in the file
        // before TRUE tells the dialog to go on. Append mode keeps the existing records, and
        // binary mode keeps their line ends as they are.
        std::ofstream(file, std::ios::binary | std::ios::app) << TestRecord('C', "3D", "Biela");
        return TRUE;
    }
};

TEST_F(CometList, NewAndImportedObjectsJoinTheHiddenListMarkedOnBothCharts)
{
    RecordingChart second;
    const fs::path source = dir / "more.elt";
    WriteBytes(source, TestRecord('C', "5D", "Brorsen"));
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        EXPECT_STREQ(call.title, "ｲﾝﾎﾟｰﾄ");
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {CString(source.c_str())};
        return a;
    });
    NewObjectDialog dialog(1, &chart, &second, nullptr);
    dialog.file = path;
    Run(dialog, [&](CCometDialog& d) {
        AfxTestClick(&d, 1022);
        EXPECT_EQ(Indexes(d.HiddenList()), (std::vector<int>{0, 2, 3, 4}));
        // The new object has index 4 but stands in row 3, because 2P, index 1, is in the other
        // list.
        EXPECT_EQ(d.HiddenList().GetSel(3), 1);
        EXPECT_TRUE(d.GetDlgItem(1021)->IsWindowEnabled());
        // A new object starts with the default display items, while the imported one further down
        // carries the two marks and no display item.
        EXPECT_EQ(d.ModeTable()->Current(4), COMET_MODE_KNOWN | COMET_MODE_EDITED | kCometDefaultMode);
        EXPECT_STREQ(Text(&d, 1034), "全彗星数：  5個");

        AfxTestClick(&d, 1025);
        EXPECT_EQ(Indexes(d.HiddenList()), (std::vector<int>{0, 2, 3, 4, 5}));
        EXPECT_EQ(d.ModeTable()->Current(5), COMET_MODE_KNOWN | COMET_MODE_EDITED);
        EXPECT_STREQ(Text(&d, 1034), "全彗星数：  6個");
        AfxTestClick(&d, 2);
    });
    AfxSetCommonDialogResponder({});
    for (RecordingChart* c : {&chart, &second}) {
        // One for the new object and one for the imported one; the second chart has to receive the
        // same as the first.
        EXPECT_EQ(c->Count("solar.COMET.DataAdd = TRUE"), 2);
        EXPECT_EQ(c->Count("solar.COMET.no5.visible = FALSE"), 1);
    }
    EXPECT_EQ(chart.Ask("? Solar.Comet.Count"), CString("6"));
    EXPECT_EQ(chart.Ask("? Solar.Comet.No6.Id").Trim(), CString("5D"));
    CString folder;
    CRegistry::Read("Dialog\\Comet", "ImportDir", "", &folder);
    EXPECT_STREQ(folder.TrimRight("/"), dir.string().c_str());
}

// An import source that cannot be imported says why, and the file in use stays as it was: one larger than
// an element file may be (a sparse file here), one with no element record, one damaged after its first
// object (that object is imported). A source with LF line ends is imported.
TEST_F(CometList, ImportSourcesThatCannotBeImportedSayWhy)
{
    const std::string before = ReadBytes(path);
    const fs::path huge = dir / "huge.eld", html = dir / "page.eld", cut = dir / "cut.eld", lf = dir / "lf.eld";
    WriteBytes(huge, TestRecord('C', "5D", "Brorsen"));
    // Lengthens the file by 257 MB, just past the 256 MB that the message names, without writing
    // that much data.
    fs::resize_file(huge, fs::file_size(huge) + 257ull * 1024 * 1024);
    WriteBytes(html, "<html><body>login</body></html>\n");
    const std::string brorsen = TestRecord('C', "5D", "Brorsen");
    // The second record stops after 300 of its bytes, so the first one can be read and the second
    // cannot.
    WriteBytes(cut, brorsen + TestRecord('C', "6P", "d'Arrest").substr(0, 300) + "\r\n");
    // A record is 417 bytes long with its CR LF, so its first 415 bytes and a single LF make the
    // same record with the other line end.
    WriteBytes(lf, TestRecord('C', "7P", "Pons").substr(0, 415) + "\n");
    struct Case {
        fs::path source;
        const char* says;  // "" nothing
        std::string after;
    } cases[] = {
        {huge, "256MB", before},
        {html, "壊れているか", before},
        {cut, "壊れているか", before + brorsen},
        {lf, "", before + brorsen + TestRecord('C', "7P", "Pons")},
    };
    // The element file is not put back between cases. The cut source leaves Brorsen behind, so the
    // contents expected after the last case hold both Brorsen and Pons.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
            AfxCommonDialogAnswer a;
            a.ok = true;
            a.paths = {CString(c.source.c_str())};
            return a;
        });
        messages.clear();
        CCometDialog dialog(1, &chart, nullptr, nullptr);
        Run(dialog, [&](CCometDialog& d) {
            AfxTestClick(&d, 1025);
            AfxTestClick(&d, 2);
        });
        AfxSetCommonDialogResponder({});
        if (*c.says) {
            ASSERT_EQ(messages.size(), 1u);
            // Only a part of the text is looked for, enough to tell the size message from the one
            // about damage.
            EXPECT_NE(messages[0].Find(c.says), -1) << messages[0].GetString();
        } else {
            EXPECT_TRUE(messages.empty());
        }
        std::string expected = c.after;
        // Offset 414 is the last byte before a record's CR LF. It is blanked in both texts for
        // each added record, while the original records are compared in full. The bound keeps the
        // loop off an incomplete record at the end.
        for (size_t at = before.size(); at + 417 <= expected.size(); at += 417) expected[at + 414] = ' ';
        std::string got = ReadBytes(path);
        for (size_t at = before.size(); at + 417 <= got.size(); at += 417) got[at + 414] = ' ';  // the user's mark
        EXPECT_EQ(got, expected);
    }
}

TEST_F(CometList, AClickInsideATickBoxTogglesOnlyThatItem)
{
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        // Painting is what fills in a row's mode word, so without this the word would not be known
        // when the first box is clicked.
        d.GetWidget()->grab();  // laid out and drawn once
        const int known = d.ModeTable()->Current(1);
        ASSERT_TRUE(known & COMET_MODE_KNOWN);  // the shown row was drawn: its word was read
        CRect row;
        d.DisplayList().GetItemRect(0, &row);
        const CRect name = d.Painter().TickBox(row, 1010), surface = d.Painter().TickBox(row, 1024);
        EXPECT_TRUE(d.ClickCell(name.CenterPoint()));
        // The exclusive or allows the name bit alone to differ from the word read at the start.
        EXPECT_EQ(d.ModeTable()->Current(1), known ^ COMET_MODE_NAME);
        EXPECT_TRUE(d.ClickCell(CPoint(d.Painter().TickBox(row, 1015).CenterPoint())));
        EXPECT_EQ(d.ModeTable()->Current(1) & (COMET_MODE_OUTLINE | COMET_MODE_SURFACE), COMET_MODE_OUTLINE);
        // Outline and surface exclude each other: ticking 1024 sets the surface and clears the
        // outline set by the click before.
        EXPECT_TRUE(d.ClickCell(surface.CenterPoint()));
        EXPECT_EQ(d.ModeTable()->Current(1) & (COMET_MODE_OUTLINE | COMET_MODE_SURFACE), COMET_MODE_SURFACE);
        // FALSE means the click was not used for a box and is left to the list. Nor may the clicks
        // on boxes have selected the row, which the next check covers.
        EXPECT_FALSE(d.ClickCell(CPoint(2, row.CenterPoint().y)));  // the id: an ordinary click
        EXPECT_EQ(d.DisplayList().GetSelCount(), 0);
        AfxTestClick(&d, 2);
    });
}

// The editor's changes, already in the file.
class EditedDialog : public CCometDialog {
public:
    using CCometDialog::CCometDialog;

protected:
    // Reports a saved change without opening an editor, so the dialog goes on to update the
    // object.
    BOOL EditObject(int) override { return TRUE; }
};

TEST_F(CometList, EditingAShownObjectKeepsItsDisplayItems)
{
    chart.Doit("Solar.Comet.No2.Date.Visible = TRUE");
    chart.Clear();
    EditedDialog dialog(1, &chart, nullptr, nullptr);
    Run(dialog, [&](CCometDialog& d) {
        // Clears the known flag in both words. The dialog then has to read the display items from
        // the chart; taking 0 as it stands would mean that nothing is shown for the object.
        d.ModeTable()->Current(1) = d.ModeTable()->Initial(1) = 0;  // a row not drawn yet
        SelectRows(d, d.DisplayList(), {0});
        AfxTestClick(&d, 1021);
        EXPECT_TRUE(d.ModeTable()->Current(1) & COMET_MODE_DATE);
        AfxTestClick(&d, 1);
    });
    EXPECT_EQ(chart.Count("solar.COMET.no2.DataUpdate = TRUE"), 1);
    // After the edit both words must agree again, or OK would send display settings for an object
    // whose items the user never changed.
    EXPECT_TRUE(StatementsWith("COMET.no2.").size() == 1) << "only the data update for the edited object";
    EXPECT_EQ(chart.Ask("? Solar.Comet.No2.Date.Visible").GetAt(0), 'T');
}

}  // namespace
