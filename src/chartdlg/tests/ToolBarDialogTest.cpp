/*
 * Drives the modal toolbar dialog with synthetic mouse presses, then checks the records it edits
 * and the pixels it paints. Press points come from the list box's own check box and item
 * rectangles, so the tests follow the layout instead of fixed coordinates. The checks run in the
 * lambda given to RunModal, while the dialog is open, and each lambda ends by clicking OK or
 * Cancel. Looks are judged from a grabbed image of the list, by exact colour or by contrast.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

#include "DialogTestHelpers.h"
#include "DlgToolBar.h"
#include "NightLooks.h"
#include "Registry.h"

namespace {

// List and Box reach the same control: List gives the Qt widget for events, items and images, Box
// the framework object for rectangles and hit tests. The dialog's window must exist, since List
// dereferences the control at once.
QListWidget* List(CWnd* dialog) { return qobject_cast<QListWidget*>(dialog->GetDlgItem(1291)->GetWidget()); }

// A press at a point in the list's coordinates.
void Press(CWnd* dialog, CPoint point)
{
    QListWidget* list = List(dialog);
    // Mouse events go to the viewport, whose origin lies inside the list's frame, so its offset is
    // taken off. With the viewport at (1,1), list point (10,12) becomes (9,11).
    const QPoint p = QPoint(point.x, point.y) - list->viewport()->pos();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(list->viewport()->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent runs the handlers before it returns, so a test can check the record on its next
    // line.
    QCoreApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(list->viewport()->mapToGlobal(p)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
}

CToolBarListBox* Box(CWnd* dialog) { return dynamic_cast<CToolBarListBox*>(dialog->GetDlgItem(1291)); }

CPoint BoxCentre(CWnd* dialog, int row, int column) { return Box(dialog)->GetCheckBoxRect(row, column).CenterPoint(); }

// What a check box of a row looks like: its outline ink, and whether it has a tick.
struct BoxLook {
    bool black = false, grey = false, ticked = false;
};

BoxLook LookOf(CWnd* dialog, int row, int column)
{
    Settle();
    // grab() paints the whole list, frame included, so the image has the same origin as the check
    // box rectangle. Pixels and coordinates agree at a device pixel ratio of 1.
    const QImage image = List(dialog)->grab().toImage();
    const CRect box = Box(dialog)->GetCheckBoxRect(row, column);
    BoxLook look;
    // Inside the row, clear of the focus rectangle on its edges.
    for (int y = box.top + 2; y < box.bottom - 2; ++y)
        for (int x = box.left - 2; x <= box.right; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The scan covers the inside of the box too, so tick ink counts here as well as the
            // outline. A result of grey and not black therefore says that neither of them is
            // black.
            if (c == QColor(0, 0, 0)) look.black = true;
            if (c == QColor(128, 128, 128)) look.grey = true;
        }
    // The tick crosses the box's middle, 2 pixels or more inside its outline.
    const CPoint centre = box.CenterPoint();
    // For a box with top 10 and bottom 23 this looks at rows 15 to 17, in the two columns around
    // the centre, so the outline itself cannot be taken for a tick.
    for (int y = box.top + 5; y < box.bottom - 5; ++y) {
        const QColor c = image.pixelColor(centre.x - 1, y), d = image.pixelColor(centre.x, y);
        for (const QColor& e : {c, d})
            if (e == QColor(0, 0, 0) || e == QColor(128, 128, 128)) look.ticked = true;
    }
    return look;
}

struct ToolBarDialog : testing::Test {
    ToolBarDialog()
    {
        // The numbers are the shown flag, the text flag and whether the toolbar can have text
        // labels at all. The three rows cover shown, hidden and label-less toolbars.
        dialog.AddToolBar(CChkToolBar("標準", 1, 1, 1));
        dialog.AddToolBar(CChkToolBar("星図 & 表示", 0, 1, 1));
        dialog.AddToolBar(CChkToolBar("ﾂｰﾙ", 1, 1, 0));
    }
    CDlgToolBar dialog;
};

TEST_F(ToolBarDialog, ClicksOnTheBoxesToggleOnlyWhatTheyMay)
{
    // The array has 20 slots although three toolbars were added; the list must show just those
    // three.
    EXPECT_EQ(dialog.m_arrChk.GetSize(), 20);
    const INT_PTR result = RunModal(dialog, [&](CDialog* d) {
        EXPECT_EQ(List(d)->count(), 3);
        EXPECT_EQ(List(d)->item(1)->text(), "星図 & 表示");

        Press(d, BoxCentre(d, 1, 1));  // "text" of a hidden toolbar: nothing
        EXPECT_EQ(dialog.GetToolBar(1).m_nText, 1);
        EXPECT_TRUE(Box(d)->HitCheckBox());
        // Another row may be current; what matters is that the press on row 1's box did not move
        // the selection there.
        EXPECT_EQ(List(d)->currentRow() == 1, false) << "a press on a box does not select";
        Press(d, BoxCentre(d, 1, 0));  // show it
        EXPECT_EQ(dialog.GetToolBar(1).m_nShow, 1);
        Press(d, BoxCentre(d, 1, 1));  // now text toggles
        EXPECT_EQ(dialog.GetToolBar(1).m_nText, 0);

        Press(d, BoxCentre(d, 2, 1));  // a toolbar without text labels
        EXPECT_EQ(dialog.GetToolBar(2).m_nText, 1);

        Press(d, BoxCentre(d, 0, 0));  // hide: the text flag stays
        EXPECT_EQ(dialog.GetToolBar(0).m_nShow, 0);
        EXPECT_EQ(dialog.GetToolBar(0).m_nText, 1);

        CRect name;
        Box(d)->GetItemRect(2, &name);
        // Ten pixels in from the right edge is past both check box columns, so the press counts as
        // one on the name.
        Press(d, CPoint(name.right - 10, name.CenterPoint().y));
        EXPECT_FALSE(Box(d)->HitCheckBox());
        EXPECT_EQ(List(d)->currentRow(), 2) << "a press on the name selects the row";
        EXPECT_EQ(dialog.GetToolBar(2).m_nShow, 1);
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetToolBar(1).m_strName, "星図 & 表示");
}

TEST_F(ToolBarDialog, BoxesAreDrawnTickedAndGreyedByTheirRecords)
{
    RunModal(dialog, [&](CDialog* d) {
        BoxLook shown = LookOf(d, 0, 0), text = LookOf(d, 0, 1);
        EXPECT_TRUE(shown.black && shown.ticked);
        EXPECT_TRUE(text.black && text.ticked && !text.grey);

        Press(d, BoxCentre(d, 0, 0));  // hidden: the text box greys, still ticked
        shown = LookOf(d, 0, 0);
        text = LookOf(d, 0, 1);
        EXPECT_TRUE(shown.black && !shown.ticked);
        EXPECT_TRUE(text.grey && !text.black && text.ticked);

        const BoxLook none = LookOf(d, 2, 1);  // no text labels: unticked and grey, whatever its flag
        EXPECT_TRUE(none.grey && !none.black && !none.ticked);
        AfxTestClick(d, IDCANCEL);
    });
}

TEST(ToolBarDialogLook, GreyedAndShownBoxesReadOnTheirFillInEveryNightStyle)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        if (look.scheme < 0) continue;
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        // Built after the look is in force and anew for each look, so no dialog carries colours
        // over from the previous one.
        CDlgToolBar dialog;
        dialog.AddToolBar(CChkToolBar("標準", 1, 1, 1));
        dialog.AddToolBar(CChkToolBar("ﾂｰﾙ", 1, 1, 0));
        RunModal(dialog, [&](CDialog* d) {
            Settle();
            const QImage image = List(d)->grab().toImage();
            const QRgb fill = TestRgb(GetSysColor(COLOR_WINDOW));
            // Row 0's shown box is black-edged; row 1's text box (no text labels) is greyed.
            for (const auto& [row, column] : {std::pair{0, 0}, std::pair{1, 1}}) {
                const CRect box = Box(d)->GetCheckBoxRect(row, column);
                // The leftmost column at mid-height is a point on the outline, away from the
                // corners.
                const QRgb outline = image.pixel(box.left, box.CenterPoint().y);
                EXPECT_GE(AfxContrastRatio(outline, fill), AFX_GRAPH_MIN_CONTRAST)
                    << row << "," << column << " " << std::hex << outline << " on " << fill;
            }
            AfxTestClick(d, IDCANCEL);
        });
    }
}

TEST(ToolBarDialogLook, DarkSelectedRowIsGreenOnAlmostBlack)
{
    // Written before the dialog is built, so that it opens in this scheme.
    CRegistry::Write("General", "ColorScheme", 1);
    CDlgToolBar dialog;
    dialog.AddToolBar(CChkToolBar("WWWWWWWW", 1, 0, 1));
    RunModal(dialog, [&](CDialog* d) {
        CRect name;
        Box(d)->GetItemRect(0, &name);
        Press(d, CPoint(name.right - 4, name.CenterPoint().y));
        Settle();
        const QImage image = List(d)->grab().toImage();
        bool green = false;
        // One pixel of the exact ink is enough, since smoothed glyph edges would be blends. The
        // scan starts at the text's left edge and stays off the row's border, so neither the boxes
        // nor a focus rectangle can supply it.
        for (int x = dialog.TextLeft(); x < name.right - 2; ++x)
            for (int y = name.top + 1; y < name.bottom - 1; ++y)
                if (image.pixelColor(x, y) == QColor(51, 220, 51)) green = true;
        EXPECT_TRUE(green);
        EXPECT_EQ(image.pixelColor(name.right - 3, name.top + 2), QColor(16, 16, 16));
        AfxTestClick(d, IDCANCEL);
    });
    // Puts the value back to 0 for the tests that follow. The EXPECT checks above do not return
    // early, so a failed one still gets here.
    CRegistry::Write("General", "ColorScheme", 0);
}

}  // namespace
