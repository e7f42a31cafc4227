/*
 * Exercises a table of file paths and a folder list box inside a real dialog, by sending Qt key,
 * mouse and drop events and reading the outcome back through the controls. The fixture creates a
 * new dialog for each test and collects started text drags in a vector through a hook. The dialog
 * counts selection notifications, so tests can also check that the control tells its parent. Rows
 * and columns count from 0; column 0 holds the image and column 3 the save name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "CtrlNotify.h"
#include "Dialog.h"
#include "DialogTemplates.h"
#include "FileListBox.h"
#include "TableBox.h"
#include "TextDrag.h"
#include "ui_TableTestDlg.h"

constexpr UINT IDD_TABLETEST = 9905;
AFX_DIALOG_TEMPLATE(IDD_TABLETEST, TableTestDlg)

namespace {

// Hosts both controls as members and attaches them by id to the widgets of the template. The
// table's selection notifications arrive through the message map.
class CTableTestDlg : public CDialog {
public:
    CTableTestDlg() : CDialog(IDD_TABLETEST) {}
    CTableBox table;
    CFileListBox files;
    int selChanges = 0;
    using CDialog::Create;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        table.SubclassDlgItem(1368, this);
        // Follows the subclassing, which ties the table to its list widget.
        table.Initialize();
        files.SubclassDlgItem(1366, this);
        return TRUE;
    }
    void OnSelChange() { ++selChanges; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTableTestDlg, CDialog)
    ON_LBN_SELCHANGE(1368, OnSelChange)
END_MESSAGE_MAP()

class TableBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes GoogleTest skip the test body, so no test works on a
        // dialog that was not created.
        ASSERT_TRUE(dlg.Create(IDD_TABLETEST, nullptr));
        dlg.ShowWindow(SW_SHOW);
        AfxSetTextDragHook([this](CWnd* source, const CString& text) { drags.push_back({source, text}); });
    }
    void TearDown() override
    {
        // The hook captures the fixture, so it is removed before the fixture goes away.
        AfxSetTextDragHook(nullptr);
        dlg.DestroyWindow();
    }
    // Gives null when the control's widget is not a QListWidget.
    QListWidget* List(int id) { return qobject_cast<QListWidget*>(dlg.GetDlgItem(id)->GetWidget()); }
    void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent delivers at once, so the effect of the key can be checked as soon as this
        // returns.
        QKeyEvent press(QEvent::KeyPress, qtKey, mods);
        QCoreApplication::sendEvent(List(1368), &press);
    }
    // A left press at the middle of a table cell (viewport coordinates).
    void PressCell(int row, int column)
    {
        // The height of row 0 stands for all rows, and the list must not be scrolled. With rows 16
        // pixels high, row 2 gives y = 16 * 2 + 8 = 40; x lies 5 pixels inside the column's left
        // edge.
        const int h = List(1368)->sizeHintForRow(0);
        const QPoint p(dlg.table.GetColumnWidth() * column + 5, h * row + h / 2);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(List(1368)->viewport()->mapToGlobal(p)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Qt item views take mouse events on their viewport, while keys go to the list widget
        // itself.
        QCoreApplication::sendEvent(List(1368)->viewport(), &press);
    }
    struct Drag {
        CWnd* source;
        CString text;
    };
    CTableTestDlg dlg;
    std::vector<Drag> drags;
};

CString CellOf(CTableBox& table, int row, int column)
{
    CString text;
    table.GetString(row, column, text);
    return text;
}

TEST_F(TableBoxTest, EmptyTableFillsTheViewWithBlankRowsAndReadsEmpty)
{
    const int h = List(1368)->sizeHintForRow(0);
    ASSERT_GT(h, 0);
    // The integer division counts the whole rows that fit: a view 100 pixels high with rows of 16
    // needs at least 6.
    EXPECT_GE(dlg.table.GetCount(), List(1368)->viewport()->height() / h);
    EXPECT_EQ(CellOf(dlg.table, 0, 0), CString());
    EXPECT_EQ(CellOf(dlg.table, 500, 3), CString());
}

TEST_F(TableBoxTest, ImageColumnFillsAnEmptySaveNameOnly)
{
    dlg.table.InsertString(2, 0, "/data/m31.fts", TRUE);
    EXPECT_EQ(CellOf(dlg.table, 2, 3), CString("/data/m31.fts"));
    // A second image in the same row replaces the first, but the save name already there stays.
    dlg.table.InsertString(2, 0, "/data/m33.fts", TRUE);
    EXPECT_EQ(CellOf(dlg.table, 2, 0), CString("/data/m33.fts"));
    EXPECT_EQ(CellOf(dlg.table, 2, 3), CString("/data/m31.fts"));
    dlg.table.InsertString(3, 1, "/data/dark.fts", TRUE);  // other columns leave the save name alone
    EXPECT_EQ(CellOf(dlg.table, 3, 3), CString());
    // Inserting also moves the cursor to the cell written; later tests rely on this.
    EXPECT_EQ(dlg.table.GetCursorRow(), 3);
    EXPECT_EQ(dlg.table.GetCursorColumn(), 1);
}

TEST_F(TableBoxTest, KeysMoveTheCursorWithinTheTable)
{
    struct Case {
        int key;
        int row, column;  // cursor after the key, from (0, 0)
    };
    // The keys act one after another on the same table, so each position builds on the one before.
    // The first Left, the fourth Right and the Up run into an edge: the cursor stays, but the
    // dialog must still be told.
    const Case cases[] = {
        {Qt::Key_Left, 0, 0}, {Qt::Key_Right, 0, 1}, {Qt::Key_Right, 0, 2}, {Qt::Key_Right, 0, 3},
        {Qt::Key_Right, 0, 3}, {Qt::Key_Up, 0, 3},  {Qt::Key_Down, 1, 3},
    };
    for (const Case& c : cases) {
        const int before = dlg.selChanges;
        Key(c.key);
        EXPECT_EQ(dlg.table.GetCursorRow(), c.row) << c.key;
        EXPECT_EQ(dlg.table.GetCursorColumn(), c.column) << c.key;
        EXPECT_EQ(dlg.selChanges, before + 1) << "every handled key tells the dialog";
    }
}

TEST_F(TableBoxTest, DownPastTheLastItemOpensANewRow)
{
    const int items = dlg.table.GetCount();
    // With 10 items this is row 9; Down leads to row 10, which has no item yet, and a second Down
    // stays there.
    dlg.table.SetCurSel(items - 1, 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(dlg.table.GetCursorRow(), items);
    Key(Qt::Key_Down);
    EXPECT_EQ(dlg.table.GetCursorRow(), items) << "no further than the row just past the items";
    dlg.table.SetString("/data/new.fts");
    // Text in row 10 needs 11 items, and at least one blank row after it makes 12 or more.
    EXPECT_GT(dlg.table.GetCount(), items + 1) << "typing there creates the row and blank rows after it";
    EXPECT_EQ(CellOf(dlg.table, items, 0), CString("/data/new.fts"));
}

TEST_F(TableBoxTest, CopyPasteAndCutThroughTheClipboard)
{
    dlg.table.InsertString(0, 1, "/cal/dark 60s.fts", TRUE);
    // No SetCurSel is needed, since the insert left the cursor on the filled cell.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/cal/dark 60s.fts"));
    dlg.table.SetCurSel(4, 2);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CellOf(dlg.table, 4, 2), CString("/cal/dark 60s.fts"));

    // A marker text that shows whether any later key wrote to the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(CellOf(dlg.table, 4, 2), CString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched")) << "cut only clears the cell";

    dlg.table.InsertString(1, 1, "/cal/flat.fts", TRUE);
    Key(Qt::Key_Delete);
    EXPECT_EQ(CellOf(dlg.table, 1, 1), CString());

    Key(Qt::Key_C);  // without Ctrl the letters are the list's
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));

    dlg.table.SetCurSel(0, 0);
    Key(Qt::Key_C, Qt::ControlModifier);  // an empty cell offers nothing
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
}

TEST_F(TableBoxTest, ClickMovesTheCursorAndDragsOnlyAFilledCell)
{
    dlg.table.InsertString(1, 2, "/cal/flat.fts", TRUE);
    // The insert left the cursor at (1, 2), so it is moved away to make the effect of the clicks
    // visible.
    dlg.table.SetCurSel(0, 0);
    PressCell(2, 1);
    EXPECT_EQ(dlg.table.GetCursorRow(), 2);
    EXPECT_EQ(dlg.table.GetCursorColumn(), 1);
    // Cell (2, 1) is empty: the cursor moves there but no drag starts.
    EXPECT_TRUE(drags.empty());
    const int before = dlg.selChanges;
    PressCell(1, 2);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].source, &dlg.table);
    EXPECT_EQ(drags[0].text, CString("/cal/flat.fts"));
    EXPECT_EQ(dlg.selChanges, before + 1);
}

TEST_F(TableBoxTest, DropPastesIntoTheCellUnderThePoint)
{
    QListWidget* list = List(1368);
    const int h = list->sizeHintForRow(0);
    // Just inside the top left corner of cell (3, 2): with rows of 16 pixels y is 49, and 49 / 16
    // gives row 3.
    const QPoint p(dlg.table.GetColumnWidth() * 2 + 3, h * 3 + 1);
    QMimeData data;
    // Half-width katakana check that text outside ASCII survives the way from Qt into the table.
    data.setText(QStringLiteral("/cal/ﾌﾗｯﾄ.fts"));
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    const int before = dlg.selChanges;
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    EXPECT_EQ(CellOf(dlg.table, 3, 2), CString("/cal/ﾌﾗｯﾄ.fts"));
    EXPECT_EQ(dlg.selChanges, before + 1);

    QMimeData none;  // data without text changes nothing
    EXPECT_EQ(dlg.table.DoPasteText(3, 2, &none), 0);
    EXPECT_EQ(CellOf(dlg.table, 3, 2), CString("/cal/ﾌﾗｯﾄ.fts"));
}

TEST_F(TableBoxTest, ResetEmptiesEveryCell)
{
    // Leaves the cursor in row 5, so the row 0 checked below must come from the reset.
    dlg.table.InsertString(5, 1, "/cal/dark.fts", TRUE);
    dlg.table.ResetContent();
    EXPECT_EQ(CellOf(dlg.table, 5, 1), CString());
    EXPECT_EQ(dlg.table.GetCursorRow(), 0);
    EXPECT_GT(dlg.table.GetCount(), 0) << "blank rows again";
}

TEST_F(TableBoxTest, FileListShowsTheFolderFilesAndDragsTheirPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension must match the filter "fts", and the name without an extension must
    // appear under "*".
    for (const char* name : {"b.fts", "a.FTS", "c.tif", "noext"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder named like a matching file shows that folders are left out by kind and not by name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.fts"));
    CFileListBox& files = dlg.files;
    const CString folder(dir.path().toUtf8().constData());

    files.Ext("*", FALSE);
    EXPECT_GT(files.Dir(folder), 0);
    EXPECT_EQ(files.GetFolder(), folder + "/");
    ASSERT_EQ(files.GetCount(), 4) << "every file, no subfolder";

    // The count changes without another call of Dir, so with TRUE the list is refilled from the
    // current folder.
    files.Ext("fts", TRUE);
    ASSERT_EQ(files.GetCount(), 2);
    CString path;
    files.GetFileName(0, path);
    EXPECT_EQ(path, folder + "/a.FTS");

    // An empty folder name clears the list.
    EXPECT_EQ(files.Dir(""), 0);
    EXPECT_EQ(files.GetCount(), 0);

    // A trailing slash is not doubled. The "fts" filter still applies, so item 1 is b.fts.
    files.Dir(folder + "/");
    EXPECT_EQ(files.GetFolder(), folder + "/");
    QListWidget* list = List(1366);
    const QRect second = list->visualItemRect(list->item(1));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(second.center()), QPointF(list->viewport()->mapToGlobal(second.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].text, folder + "/b.fts");

    // Two names do not reach down to the bottom of the view, so this point lies on no item.
    const QPoint below(5, list->viewport()->height() - 2);
    QMouseEvent empty(QEvent::MouseButtonPress, QPointF(below), QPointF(list->viewport()->mapToGlobal(below)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &empty);
    EXPECT_EQ(drags.size(), 1u) << "a click below the last name does nothing";
}

}  // namespace
