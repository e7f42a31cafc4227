/*
 * Exercises the themed controls through real windows, comparing grabbed pixels, palettes, recorded
 * draw calls and message box texts with what is expected. Most tests build the sample dialog,
 * whose OnInitDialog attaches the controls, then act on one control and grab its image, which also
 * forces the pending painting. Recording subclasses note each draw request before passing it to
 * the real control. The look is a stored setting, so a test chooses it before constructing its
 * controls, and the fixture puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "CorVel.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "OwnerDraw.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"
#include "VelScroll.h"

namespace {

constexpr UINT IDD_SAMPLE = 24900;
constexpr int IDC_LIST = 24904;
constexpr int IDC_CHECKLIST = 24905;
constexpr int IDC_COMBO = 24906;
constexpr int IDC_EDIT = 24907;
constexpr int IDC_DIGITS = 24909;
constexpr int IDC_APPLY = 24914;

// Call this before constructing the controls under test, since a look can be read once in a
// constructor, as CVelTipMenu does.
void SetLook(int scheme) { CRegistry::Write("General", "ColorScheme", scheme); }

void Settle()
{
    // Handling one event can post others, so a single pass might leave painting or layout undone.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QImage Grab(CWnd* wnd)
{
    Settle();
    // Converting to one fixed format keeps the later pixel comparisons independent of what the
    // grab delivers.
    return wnd->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

COLORREF PixelAt(const QImage& image, int x, int y) { return AfxFromQColor(image.pixelColor(x, y)); }

// A chart window that answers from a script and records what it was sent.
class ScriptedChart : public CCorVelEx {
public:
    // Every command gets the same reply, whatever it asks, so a test sets reply before the call it
    // wants answered.
    CString Doit(const char* command) override
    {
        sent.emplace_back(command);
        return reply;
    }
    std::vector<std::string> sent;
    CString reply;
};

// Rows a list was asked to draw, with their state.
struct DrawnRow {
    int item;
    UINT action;
    UINT state;
};

class CRecordingList : public CVelListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        // The cast turns the unsigned item id of an empty list into -1, which a test below
        // compares with.
        rows.push_back({static_cast<int>(dis->itemID), dis->itemAction, dis->itemState});
        CVelListBox::DrawItem(dis);
    }
    std::vector<DrawnRow> rows;
};

class CRecordingButton : public CVelButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        // Counts owner-draw requests only; a button the platform paints itself leaves this at
        // zero.
        ++draws;
        CVelButton::DrawItem(dis);
    }
    int draws = 0;
};

// The kit's sample template with every themed control attached, as a chart dialog attaches them.
class CSampleDlg : public CVelDialog {
public:
    explicit CSampleDlg(CCorVel* chart = nullptr) : CVelDialog(chart, IDD_SAMPLE, nullptr) {}
    // Attaching subclasses child windows that already exist, so it has to happen here and not in
    // the constructor.
    BOOL OnInitDialog() override
    {
        CVelDialog::OnInitDialog();
        apply.Attach(IDC_APPLY, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
        list.Attach(IDC_LIST, this);
        checks.Attach(IDC_CHECKLIST, this);
        combo.Attach(IDC_COMBO, this);
        edit.Attach(IDC_EDIT, this);
        digits.Attach(IDC_DIGITS, this);
        AttachControls();
        return TRUE;
    }
    using CVelDialog::DoitBool;
    using CVelDialog::IsIt;
    CRecordingButton apply;
    CRecordingList list;
    CVelCheckListBox checks;
    CVelComboBox combo;
    CVelEdit edit;
    CVelStatic digits;
};

class VelKit : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetLook(0);
        // The responders set in the tests hold references to local vectors, so they must not
        // outlive the test that set them.
        AfxSetMessageBoxResponder(nullptr);
    }
};

}  // namespace

TEST_F(VelKit, OnlyColorSchemeOneIsTheDarkLook)
{
    // Values such as 2 and -1 must give the ordinary look, so a plain test for nonzero would fail
    // here.
    for (const auto& [scheme, dark] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, false}, {-1, false}}) {
        SetLook(scheme);
        CVelDialogBase base;
        CVelButton button;
        EXPECT_EQ(base.IsDarkLook() != FALSE, dark) << scheme;
        EXPECT_EQ(button.IsDarkLook() != FALSE, dark) << scheme;
    }
}

TEST_F(VelKit, AttachingAMissingItemFailsAndLeavesTheControlUnattached)
{
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    CVelButton button;
    CVelListBox list;
    CVelEdit edit;
    CVelSlider slider;
    // No control of the template constants above has the id 4242, so each Attach must fail without
    // disturbing the controls already attached.
    EXPECT_FALSE(button.Attach(4242, &dlg, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1));
    EXPECT_FALSE(list.Attach(4242, &dlg));
    EXPECT_FALSE(edit.Attach(4242, &dlg));
    EXPECT_FALSE(slider.Attach(4242, &dlg));
    EXPECT_EQ(button.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(dlg.apply.GetSafeHwnd() != nullptr);
    dlg.DestroyWindow();
}

TEST_F(VelKit, DarkButtonHasTheBevelAndRampOrdinaryButtonIsThePlatformsOwn)
{
    SetLook(1);
    {
        // Each look has a block of its own, so that the dialog and its controls are constructed
        // after the setting is written.
        CSampleDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
        dlg.ShowWindow(SW_SHOW);
        QWidget* w = dlg.apply.GetWidget();
        // A known size leaves room between the bevel lines and the sampled points; the positions
        // below are then taken from the image itself.
        w->resize(80, 24);
        const QImage img = Grab(&dlg.apply);
        EXPECT_GT(dlg.apply.draws, 0);
        const int wd = img.width(), ht = img.height();
        // Edge lines are sampled at the middle of a side, clear of the corners where light and
        // dark lines meet.
        EXPECT_EQ(PixelAt(img, 0, ht / 2), VEL_BEVEL_LIGHT) << "outer upper-left line";
        EXPECT_EQ(PixelAt(img, 1, ht / 2), VEL_BEVEL_INNER_LIGHT) << "inner upper-left line";
        EXPECT_EQ(PixelAt(img, wd / 2, ht - 1), VEL_FACE) << "outer lower-right line";
        EXPECT_EQ(PixelAt(img, wd - 2, ht / 2), VEL_BEVEL_INNER_DARK) << "inner lower-right line";
        // The face ramps from black at the left towards 0x808080 at the right (away from the caption).
        const COLORREF left = PixelAt(img, 3, 3), right = PixelAt(img, wd - 4, 3);
        // The low byte of a COLORREF is red. The points lie three pixels in, just past the two
        // bevel lines, so they show the face.
        EXPECT_LT(left & 0xFF, 0x10u);
        EXPECT_GT(right & 0xFF, 0x70u);
        EXPECT_EQ(GetRValue(right), GetBValue(right)) << "a grey ramp";
        dlg.DestroyWindow();
    }
    SetLook(0);
    {
        CSampleDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
        dlg.ShowWindow(SW_SHOW);
        // The image is not needed, but the grab is: without any painting, a draw count of zero
        // would prove nothing.
        Grab(&dlg.apply);
        EXPECT_EQ(dlg.apply.draws, 0) << "an ordinary push button is drawn by the platform";
        EXPECT_EQ(dlg.apply.GetButtonStyle(), BS_PUSHBUTTON);
        dlg.DestroyWindow();
    }
}

TEST_F(VelKit, DarkLookColoursReachTheControls)
{
    SetLook(1);
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    // Palettes can be read without showing the dialog, so this test needs no grab.
    const QPalette edit = dlg.edit.GetWidget()->palette();
    EXPECT_EQ(AfxFromQColor(edit.color(QPalette::Base)), VEL_FACE);
    EXPECT_EQ(AfxFromQColor(edit.color(QPalette::Text)), VEL_TEXT);
    const QPalette combo = dlg.combo.GetWidget()->palette();
    EXPECT_EQ(AfxFromQColor(combo.color(QPalette::Base)), VEL_DIALOG_BACK) << "the combo box asks as a list";
    dlg.DestroyWindow();
}

TEST_F(VelKit, OwnerDrawnListDrawsSelectedFocusedAndDisabledRows)
{
    SetLook(1);
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    dlg.ShowWindow(SW_SHOW);
    dlg.list.SetCurSel(1);
    dlg.list.SetFocus();
    // Setting the selection and focus may already have drawn rows; clearing leaves only what is
    // drawn from here on.
    dlg.list.rows.clear();
    QImage img = Grab(&dlg.list);
    // A row may be drawn more than once with different states, so the flags are gathered over all
    // its draws.
    bool selected = false, focused = false;
    for (const DrawnRow& r : dlg.list.rows) {
        if (r.item == 1) selected |= (r.state & ODS_SELECTED) != 0;
        if (r.item == 1) focused |= (r.state & ODS_FOCUS) != 0;
        if (r.item == 0) {
            EXPECT_FALSE(r.state & ODS_SELECTED);
        }
    }
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);
    // The selected row's background is the selection colour, the others the list's.
    CRect row1, row0;
    dlg.list.GetItemRect(1, &row1);
    dlg.list.GetItemRect(0, &row0);
    auto* view = static_cast<QListWidget*>(dlg.list.GetWidget())->viewport();
    // Item rectangles are relative to the viewport, but the grab covers the whole widget with its
    // frame, so the viewport's origin has to be added.
    const QPoint origin = view->mapTo(dlg.list.GetWidget(), QPoint(0, 0));
    // Eight pixels in from the right end should hit the row's background and not its text.
    EXPECT_EQ(PixelAt(img, origin.x() + row1.right - 8, origin.y() + row1.CenterPoint().y), VEL_HIGHLIGHT_ROW);
    EXPECT_EQ(PixelAt(img, origin.x() + row0.right - 8, origin.y() + row0.CenterPoint().y), VEL_DIALOG_BACK);

    dlg.list.EnableWindow(FALSE);
    dlg.list.rows.clear();
    Grab(&dlg.list);
    // Without this check the loop below would pass when nothing was drawn at all.
    ASSERT_FALSE(dlg.list.rows.empty());
    for (const DrawnRow& r : dlg.list.rows) EXPECT_TRUE(r.state & ODS_DISABLED) << r.item;
    dlg.DestroyWindow();
}

TEST_F(VelKit, CheckBoxesOfEnabledAndDisabledItemsReadOnTheirFillInEveryNightStyle)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        // Looks with a negative scheme are left out of this comparison.
        if (look.scheme < 0) continue;
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        CSampleDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
        dlg.ShowWindow(SW_SHOW);
        dlg.checks.ResetContent();
        for (const char* name : {"enabled", "disabled"}) dlg.checks.SetCheck(dlg.checks.AddString(name), BST_CHECKED);
        // One item stays enabled and one is disabled, so the loop below covers both states in each
        // look.
        dlg.checks.Enable(1, FALSE);
        const QImage img = Grab(&dlg.checks);
        // The low word of the dialog base units is the average character width, from which the
        // box's place is computed.
        const int n = LOWORD(GetDialogBaseUnits());
        const QRgb fill = TestRgb(GetSysColor(COLOR_WINDOW));
        for (int item : {0, 1}) {
            CRect row;
            dlg.checks.GetItemRect(item, &row);
            // The box as the list places it: square about its centre; its top edge, clear of the list's frame.
            CRect box(n - 1 - MulDiv(n, 4, 5), row.top + n / 5, n - 1 + MulDiv(n, 4, 5), row.bottom - n / 5);
            // With n = 8 the box is 12 wide; in a row 20 high it is first 18 high, so its top
            // moves down by 3. Only the top and the horizontal centre are used afterwards, so the
            // bottom can stay as it is.
            if (box.Height() > box.Width()) box.top += (box.Height() - box.Width()) / 2;
            // The middle of the top edge is taken, where the outline is met without the check mark
            // inside the box.
            const QRgb outline = img.pixel(box.CenterPoint().x, box.top);
            EXPECT_GE(AfxContrastRatio(outline, fill), AFX_GRAPH_MIN_CONTRAST)
                << item << " " << std::hex << outline << " on " << fill;
        }
        dlg.DestroyWindow();
    }
}

TEST_F(VelKit, EmptyListWithTheFocusDrawsTheFocusOfItsFirstRow)
{
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    dlg.ShowWindow(SW_SHOW);
    dlg.list.ResetContent();
    dlg.list.SetFocus();
    // Dropping the earlier draws makes the last recorded row come from the empty list.
    dlg.list.rows.clear();
    Grab(&dlg.list);
    ASSERT_FALSE(dlg.list.rows.empty());
    // An owner-drawn list without items reports its focus with the item id -1, so drawing code
    // must not use the id as an index unchecked.
    EXPECT_EQ(dlg.list.rows.back().item, -1);
    EXPECT_EQ(dlg.list.rows.back().action, ODA_FOCUS);
    dlg.DestroyWindow();
}

TEST_F(VelKit, ChartCallsQueryAssignAndSplitReplies)
{
    ScriptedChart chart;
    CSampleDlg dlg(&chart);
    ASSERT_TRUE(dlg.Create(&chart));

    chart.reply = "TRUE";
    EXPECT_TRUE(dlg.IsIt("Star.Name", "true")) << "letter case aside";
    EXPECT_EQ(chart.sent.back(), "? Star.Name");
    // Letter case is ignored but spaces are not, so a single trailing blank makes the comparison
    // fail.
    chart.reply = "TRUE ";
    EXPECT_FALSE(dlg.IsIt("Star.Name", "TRUE")) << "the reply is not trimmed";

    dlg.DoitBool("Constellation.Line", FALSE);
    EXPECT_EQ(chart.sent.back(), "Constellation.Line = FALSE");
    // Any nonzero value is to be written as TRUE; the number 5 itself must not reach the chart.
    dlg.DoitBool("Constellation.Line", 5);
    EXPECT_EQ(chart.sent.back(), "Constellation.Line = TRUE");

    // Pieces overwrite the array from the front: "A;;B" gives two pieces, so the third element
    // stays "old", while four pieces make it grow. A doubled separator yields no empty piece, but
    // a leading one does, and an empty reply changes nothing.
    const struct {
        const char* reply;
        std::vector<std::string> elements;
    } cases[] = {
        {"A;;B", {"A", "B", "old"}},
        {"A; B", {"A", " B", "old"}},
        {";A", {"", "A", "old"}},
        {"", {"old", "old", "old"}},
        {"A;B;C;D", {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        CArray<CString, const CString&> result;
        // Three old elements show which ones a reply replaces and which it leaves.
        for (int i = 0; i < 3; ++i) result.Add("old");
        chart.reply = c.reply;
        dlg.GetDoitArray(result, "? List");
        std::vector<std::string> got;
        for (INT_PTR i = 0; i < result.GetSize(); ++i) got.emplace_back(result[i].GetString());
        EXPECT_EQ(got, c.elements) << c.reply;
    }

    // Without a chart: a message, and FALSE.
    dlg.SetCorVel(nullptr);
    std::vector<std::string> boxes;
    // The responder answers in place of a real box, so the test does not wait for a click, and it
    // keeps the text for comparison.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        boxes.emplace_back(box.text.GetString());
        return IDOK;
    });
    EXPECT_FALSE(dlg.IsIt("Star.Name", "TRUE"));
    EXPECT_EQ(boxes, std::vector<std::string>{"CVelDialog::IsIt(): there is no CorVel."});
    dlg.DestroyWindow();
}

TEST_F(VelKit, FramesRaisedForStyleZeroAndFourSunkenForTheLists)
{
    SetLook(1);
    // Every style is drawn on an equal white image, so whole images can be compared with one
    // another.
    auto draw = [](UINT style) {
        QImage image(20, 12, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        dc.AttachImage(&image);
        CVelDialogBase base;
        CRect r(0, 0, 20, 12);
        base.DrawFrame(&dc, r, style);
        // The context lets go of the image before the image is returned.
        dc.DeleteDC();
        return image;
    };
    EXPECT_EQ(draw(0), draw(4));
    // Style 9 has no frame of its own here; it must come out the same as style 4.
    EXPECT_EQ(draw(9), draw(4));
    const QImage sunken = draw(2);
    // The colours change sides compared with the raised button above, where VEL_BEVEL_LIGHT is at
    // the upper left and VEL_FACE at the lower right.
    EXPECT_EQ(PixelAt(sunken, 0, 5), VEL_FACE) << "dark outer upper-left";
    EXPECT_EQ(PixelAt(sunken, 10, 11), VEL_BEVEL_LIGHT) << "light outer lower-right";
    EXPECT_EQ(PixelAt(sunken, 1, 5), VEL_BEVEL_INNER_DARK) << "dark inner upper-left";
}

TEST_F(VelKit, RepeatButtonTimingFollowsTheKeyboardSettings)
{
    // The first delay follows (delay + 1) * 250 milliseconds: 0 gives 250, 1 gives 500 and 3 gives
    // 1000. Speed 31 is the shortest interval in the table and 0 the longest.
    const struct {
        int delay, speed;
        UINT first, interval;
    } cases[] = {{0, 31, 250, 30}, {3, 0, 1000, 500}, {1, 31, 500, 30}};
    for (const auto& c : cases) {
        // The settings are put in place before the button is constructed, so they hold whenever it
        // reads them.
        AfxSetKeyboardRepeatForTest(c.delay, c.speed);
        CVelRepeatButton button;
        EXPECT_EQ(button.GetFirstDelay(), c.first) << c.delay;
        EXPECT_EQ(button.GetRepeatInterval(), c.interval) << c.speed;
    }
    // TearDown does not cover the keyboard settings, so they are set back here.
    AfxSetKeyboardRepeatForTest(1, 31);
}

TEST_F(VelKit, DigitDisplayDrawsGlyphCellsHighlightsARunAndBlanksUnknownCharacters)
{
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    dlg.ShowWindow(SW_SHOW);
    // Seven cells of 7 by 13 pixels, one for each character of the text that follows.
    dlg.digits.GetWidget()->resize(7 * 7, 13);
    dlg.digits.SetWindowText("12d34?m");
    // Looks for one exact colour anywhere in a cell, so the test does not depend on the shape of a
    // glyph.
    auto cellHas = [](const QImage& img, int cell, COLORREF colour) {
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 7; ++x)
                if (PixelAt(img, 7 * cell + x, y) == colour) return true;
        return false;
    };
    const COLORREF green = RGB(0, 255, 0), back = RGB(16, 16, 16), blue = RGB(64, 64, 255);
    QImage img = Grab(&dlg.digits);
    // Cell 5 is missing from the list because it holds the question mark, checked on its own
    // below.
    for (int cell : {0, 1, 2, 3, 4, 6}) EXPECT_TRUE(cellHas(img, cell, green)) << cell;
    EXPECT_FALSE(cellHas(img, 5, green)) << "no glyph: a blank cell";
    EXPECT_TRUE(cellHas(img, 5, back));
    for (int cell = 0; cell < 7; ++cell) EXPECT_FALSE(cellHas(img, cell, blue)) << "start -1 highlights nothing";

    // Start 3 and length 2 cover cells 3 and 4, the characters "34".
    dlg.digits.SetSelectedDigit(3, 2);
    img = Grab(&dlg.digits);
    for (int cell = 0; cell < 7; ++cell) EXPECT_EQ(cellHas(img, cell, blue), cell == 3 || cell == 4) << cell;

    std::vector<std::string> boxes;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        boxes.emplace_back(box.text.GetString());
        return IDOK;
    });
    // The text has seven characters, so index 7 is just past the end; two characters put at 6
    // would also run over it.
    dlg.digits.SetChar(7, 'x');
    dlg.digits.SetChar(6, CString("12"));
    // A char may be signed, so it is cast before being compared with 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(dlg.digits.GetChar(9)), 0xFF);
    EXPECT_STREQ(dlg.digits.GetText(), "12d34?m") << "out-of-range access changes nothing";
    EXPECT_EQ(boxes, (std::vector<std::string>{"CVelStatic::SetChar(): nChar out of range.",
                                               "CVelStatic::SetChar(): nChar out of range.",
                                               "CVelStatic::GetChar(): nChar out of range."}));
    // Index 5 turns the question mark into 5 and index 0 turns 1 into N, which makes "N2d345m".
    dlg.digits.SetChar(5, CString("5"));
    dlg.digits.SetChar(0, 'N');
    EXPECT_STREQ(dlg.digits.GetText(), "N2d345m");
    EXPECT_STREQ(dlg.digits.GetChar(2, 3), "d34");
    dlg.DestroyWindow();
}

TEST_F(VelKit, TipMenuOpensOnItsFirstItemSendsTheChosenKeyOnceAndCloses)
{
    struct Owner : CWnd {
        std::vector<std::string> keys;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // The key is copied into a string at once, because the text wParam points to is a
            // local of the menu's OnLButtonUp.
            if (message == WM_USER + 7) keys.emplace_back(reinterpret_cast<const char*>(wParam));
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));

    CVelTipMenu menu;
    EXPECT_FALSE(menu.TrackPopup(CPoint(10, 10), &owner, WM_USER + 7)) << "an empty menu does not open";
    menu.Append("M31", "ｱﾝﾄﾞﾛﾒﾀﾞ銀河");
    ASSERT_TRUE(menu.TrackPopup(CPoint(10, 10), &owner, WM_USER + 7));
    EXPECT_FALSE(menu.TrackPopup(CPoint(10, 10), &owner, WM_USER + 7)) << "already open";
    EXPECT_TRUE(menu.IsHighlighted(0));
    // The height is read while the menu is open; closing resets it to zero.
    const int h = menu.GetItemHeight();
    ASSERT_GT(h, 0);
    // Half a row down is inside the first row, so the choice falls on M31.
    menu.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, h / 2));
    EXPECT_EQ(owner.keys, std::vector<std::string>{"M31"});
    EXPECT_EQ(menu.GetSafeHwnd(), nullptr) << "closed";
    EXPECT_EQ(menu.GetCount(), 0) << "closing empties it";

    menu.Append("M42", "ｵﾘｵﾝ大星雲");
    menu.Append("M45", "ﾌﾟﾚｱﾃﾞｽ");
    ASSERT_TRUE(menu.TrackPopup(CPoint(10, 10), &owner, WM_USER + 7));
    // One pixel past the first row's height lies in the second row, so the highlight has to move.
    menu.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, menu.GetItemHeight() + 1));
    EXPECT_FALSE(menu.IsHighlighted(0));
    EXPECT_TRUE(menu.IsHighlighted(1));
    // Each coordinate is cut to 16 bits for packing and read back as signed. At -20 the point is
    // well outside the one pixel the menu tolerates.
    menu.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-20), static_cast<WORD>(-20)));
    EXPECT_EQ(menu.GetSafeHwnd(), nullptr) << "a click outside closes it";
    // The single key is the one left from the first opening.
    EXPECT_EQ(owner.keys.size(), 1u) << "and chooses nothing";
    owner.DestroyWindow();
}

TEST_F(VelKit, DarkLookRadioAndCheckBoxesStayVisibleOnTheDarkGround)
{
    SetLook(1);
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    dlg.ShowWindow(SW_SHOW);
    // Only the first of the pair is checked, so the loop sees one selected and one unselected
    // button.
    dlg.CheckRadioButton(24902, 24903, 24902);
    for (int id : {24902, 24903}) {
        CWnd* radio = dlg.GetDlgItem(id);
        ASSERT_NE(radio, nullptr);
        const QImage image = Grab(radio);
        // The indicator sits at the left: it must stand out from the dialog's grey.
        int lightest = 0;
        // The scan is limited to a strip slightly wider than the image is high, which holds the
        // indicator; the lightest grey found there must exceed 150.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < std::min(image.width(), image.height() + 4); ++x)
                lightest = std::max(lightest, qGray(image.pixel(x, y)));
        EXPECT_GT(lightest, 150) << "radio " << id << (id == 24903 ? " (unselected)" : "") << " is lost on the dark ground";
        EXPECT_EQ(AfxFromQColor(radio->GetWidget()->palette().color(QPalette::WindowText)), VEL_TEXT) << id;
    }
    dlg.DestroyWindow();
}
