// The main frame's facilities: menu bar, routing and update rules, accelerators, toolbars, status bar,
// docking and stored layouts, resizable and dialog bars, dropped files, idle, frame timers, system colours
// and a frameless splash template.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Dc.h"
#include "Dialog.h"
#include "DocManager.h"
#include "DialogBar.h"
#include "DialogTemplates.h"
#include "DialogTestSupport.h"
#include "Idle.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "OwnerDraw.h"
#include "Profile.h"
#include "Resources.h"
#include "SizingControlBar.h"
#include "StatusBar.h"
#include "SysColors.h"
#include "TestControls.h"
#include "ToolBar.h"
#include "ui_FwTestSplash.h"

// Ties template 9102 to the FwTestSplash form, so that the splash dialog below can be created by
// number.
AFX_DIALOG_TEMPLATE(9102, FwTestSplash)

namespace {

// The resource texts in SetUp spell these numbers out as digits, so a change here must be repeated
// there. 7000 is shared by the menu, the accelerator table and the icon.
constexpr UINT IDR_MAIN = 7000;
constexpr UINT IDR_TOOLS = 7100;
constexpr UINT ID_OPEN = 32901;       // the frame handles it
constexpr UINT ID_UNHANDLED = 32902;  // nobody handles it
constexpr UINT ID_CHECKED = 32903;    // the frame's update handler checks it and enables it by a flag
constexpr UINT ID_BOTH = 32904;       // the frame and the application handle it
constexpr UINT ID_CLOCK = 32950;      // a status indicator
constexpr UINT ID_MORE = 1101;        // the dialog bar's button

// The frame and the application both write here, so the order of the entries shows who handled a
// command. Tests clear it before a step they want to check alone.
std::vector<CString> g_frameLog;

class CFrameApp : public CWinApp {
public:
    CFrameApp() : CWinApp("Frametest") {}
    std::vector<LONG> idle;
    // Idle passes with a count below this ask for another one. With 2, counts 0 and 1 return TRUE
    // and count 2 returns FALSE, so one round logs 0, 1, 2.
    LONG moreUntil = 0;
    BOOL OnIdle(LONG count) override
    {
        idle.push_back(count);
        // The base class still does its own idle work, but its answer is dropped: moreUntil alone
        // decides whether another pass follows.
        CWinApp::OnIdle(count);
        return count < moreUntil;
    }
    void OnBoth() { g_frameLog.push_back("app both"); }
    // One handler serves the whole range of 16 ids, so the id is logged to tell which entry was
    // chosen.
    void OnRecent(UINT id) { g_frameLog.push_back(CString("recent ") + CString(std::to_string(id).c_str())); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFrameApp, CWinApp)
    ON_COMMAND(ID_BOTH, OnBoth)
    ON_COMMAND_RANGE(57616, 57631, OnRecent)
END_MESSAGE_MAP()

class CTestFrame : public CMDIFrameWnd {
public:
    // Starts as FALSE, so tests see the command disabled first and turn it on when they need it.
    BOOL checkedEnabled = FALSE;
    BOOL moreEnabled = TRUE;
    int escQuestions = 0;
    std::vector<CString> dropped;
    void OnOpen() { g_frameLog.push_back("open"); }
    void OnChecked() { g_frameLog.push_back("checked"); }
    void OnBoth() { g_frameLog.push_back("frame both"); }
    void OnMore() { g_frameLog.push_back("more"); }
    void OnOk() { g_frameLog.push_back("ok"); }
    void OnUpdateChecked(CCmdUI* ui)
    {
        ui->Enable(checkedEnabled);
        // The check mark does not depend on checkedEnabled, so an item can be ticked and greyed at
        // the same time.
        ui->SetCheck(1);
    }
    void OnUpdateMore(CCmdUI* ui) { ui->Enable(moreEnabled); }
    void OnUpdateClock(CCmdUI* ui) { ui->SetText("12:00"); }
    void OnEnterMenuLoop(BOOL) { g_frameLog.push_back("enter loop"); }
    void OnExitMenuLoop(BOOL) { g_frameLog.push_back("exit loop"); }
    void OnDropFiles(HDROP drop)
    {
        char path[MAX_PATH];
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            DragQueryFile(drop, i, path, sizeof path);
            dropped.emplace_back(path);
        }
        // Ends the drop, so it has to come after the last query.
        DragFinish(drop);
    }
    void OnTimer(UINT_PTR)
    {
        // As the main frame does: every tick asks about an Esc pressed since the last one.
        if (!(GetAsyncKeyState(VK_ESCAPE) & 1)) return;
        // Counted before the box opens, so that a tick arriving during the question would show up
        // as a second count. Reading the key state above has already used up the press.
        ++escQuestions;
        AfxMessageBox("stop?", MB_YESNO);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestFrame, CMDIFrameWnd)
    ON_COMMAND(ID_OPEN, OnOpen)
    ON_COMMAND(ID_CHECKED, OnChecked)
    ON_COMMAND(ID_BOTH, OnBoth)
    ON_COMMAND(ID_MORE, OnMore)
    ON_COMMAND(IDOK, OnOk)
    ON_UPDATE_COMMAND_UI(ID_CHECKED, OnUpdateChecked)
    ON_UPDATE_COMMAND_UI(ID_MORE, OnUpdateMore)
    ON_UPDATE_COMMAND_UI(ID_CLOCK, OnUpdateClock)
    ON_WM_ENTERMENULOOP()
    ON_WM_EXITMENULOOP()
    ON_WM_DROPFILES()
    ON_WM_TIMER()
END_MESSAGE_MAP()

// A toolbar that answers for one of its buttons itself, before the frame's route.
class COwnToolBar : public CToolBar {
public:
    void OnUpdateOpen(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnToolBar, CToolBar)
    ON_UPDATE_COMMAND_UI(ID_OPEN, OnUpdateOpen)
END_MESSAGE_MAP()

class CTestSizingBar : public CSizingControlBarG {
public:
    int closeBox = 0;
    CSize lastSize;
    void OnCloseBox() override
    {
        ++closeBox;
        // The base class does the actual hiding; without this call the bar would stay visible
        // after its close box was used.
        CSizingControlBarG::OnCloseBox();
    }
    void OnSize(UINT, int cx, int cy) { lastSize = CSize(cx, cy); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestSizingBar, CSizingControlBarG)
    ON_WM_SIZE()
END_MESSAGE_MAP()


// Runs an event loop that waits for events (idle runs only when a loop is about to wait).
void RunLoop(int ms)
{
    QEventLoop loop;
    // Ends the loop after ms milliseconds; without it exec would not return. Until then the loop
    // sleeps between events, which gives idle passes their chance.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Builds a temporary resource folder, an application and a main frame for each test. Tests reach
// the framework through frame and the Qt side through host, the QMainWindow that holds the bars.
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_frameLog.clear();
        ASSERT_TRUE(dir.isValid());
        // The positions matter as well as the ids: Popup(0) is the first POPUP and Popup(1) the
        // second, and a test greys the nested popup by its position 1.
        Write("menus.txt",
              "MENU 7000\n"
              "POPUP \"ﾌｧｲﾙ(&F)\"\n"
              "    ITEM 32901 \"開く(&O)...\\tCtrl+O\"\n"
              "    ITEM 32902 \"無効\"\n"
              "    SEPARATOR\n"
              "    ITEM 57616 \"最近使ったﾌｧｲﾙ\"\n"
              "    ITEM 59393 \"ｽﾃｰﾀｽﾊﾞｰ(&S)\"\n"
              "END\n"
              "POPUP \"設定\"\n"
              "    ITEM 32903 \"ﾁｪｯｸ\"\n"
              "    POPUP \"その他\"\n"
              "        ITEM 32904 \"両方\"\n"
              "    END\n"
              "END\n"
              "END\n");
        // The letter entries name their modifiers before the key. "Num++" is the plus of the
        // keypad, where the first plus joins and the second is the key itself.
        Write("accel.txt", "ACCEL 7000\nCtrl+O 32901\nCtrl+Alt+D 32903\nNum++ 32904\nEND\n");
        // Each line is an id, a tab and a text. The doubled backslash puts a literal \n into the
        // file; the part before it becomes the status prompt and the part after it the tooltip.
        Write("strings.txt", "32901\tファイルを開きます\\n開く\n32950\t00:00:00\n");
        Write("toolbars.txt", "TOOLBAR 7100\n    BUTTON 32901\n    BUTTON 32902\n    SEPARATOR\n    BUTTON 32903\nEND\n");
        QDir(dir.path()).mkdir("toolbars");
        // 48 by 15 gives three cells of 16 pixels, one for each button of toolbar 7100. The
        // separator has no cell.
        QImage strip(48, 15, QImage::Format_RGB32);
        strip.fill(Qt::darkCyan);
        ASSERT_TRUE(strip.save(dir.path() + "/toolbars/7100.png"));
        // A vector strip of two cells (red, green), and the main frame's icon.
        Write("toolbars/7102.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"15\" viewBox=\"0 0 32 15\">"
              "<rect x=\"0\" y=\"0\" width=\"16\" height=\"15\" fill=\"#ff0000\"/>"
              "<rect x=\"16\" y=\"0\" width=\"16\" height=\"15\" fill=\"#00ff00\"/></svg>\n");
        QFile::remove(dir.path() + "/toolbars.txt");
        // The numbers after 7102 are the cell size. The drawing is 32 wide, so 32 / 16 = 2 cells
        // for the two buttons.
        Write("toolbars.txt", "TOOLBAR 7100\n    BUTTON 32901\n    BUTTON 32902\n    SEPARATOR\n    BUTTON 32903\nEND\n"
                              "TOOLBAR 7102 16 15\n    BUTTON 32901\n    BUTTON 32902\nEND\n");
        QDir(dir.path()).mkdir("icons");
        Write("icons/7000.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
                                "<circle cx=\"16\" cy=\"16\" r=\"15\" fill=\"#0000ff\"/></svg>\n");
        // Ends with a slash and is kept in a member, because TearDown must unregister exactly the
        // same prefix.
        prefix = CString(dir.path().toUtf8().constData()) + "/";
        // Must come after the files are written and before LoadFrame, which looks up the menu,
        // accelerators and icon of IDR_MAIN.
        CResourceRegistry::Instance().RegisterFolder(prefix, true);

        app = std::make_unique<CFrameApp>();
        frame = new CTestFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAIN));
        app->m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        host = frame->GetBarHost();
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        AfxTestClearKeyStates();
        // A test may have destroyed the frame already. The frame goes before the delayed deletions
        // run, and the application goes after them.
        if (IsWindow(frame)) frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        // Without this the next test would still find the resources of this folder, which
        // disappears with dir.
        CResourceRegistry::Instance().UnregisterPrefix(prefix);
    }
    void Write(const char* name, const char* text)
    {
        // WriteOnly empties a file that exists, so a second call replaces the text. The file is
        // closed when f goes out of scope.
        QFile f(dir.path() + "/" + name);
        // A failed ASSERT in a helper leaves the helper alone; the test that called it goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QMenu* Popup(int i) const { return host->menuBar()->actions().at(i)->menu(); }
    // Searches depth first. An action that opens a submenu is not accepted as a match itself; its
    // menu is searched instead. The result is null if the id is nowhere in the tree.
    static QAction* Item(QMenu* menu, UINT id)
    {
        for (QAction* a : menu->actions()) {
            if (a->data().toUInt() == id && !a->menu()) return a;
            if (a->menu())
                if (QAction* inner = Item(a->menu(), id)) return inner;
        }
        return nullptr;
    }
    void Key(int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent ev(QEvent::KeyPress, key, mods);
        // The event goes to the window handle, where keys from the platform arrive, so it takes
        // the same way through the accelerators as a real key. Sending it to a widget would start
        // further along.
        QCoreApplication::sendEvent(frame->GetWidget()->windowHandle(), &ev);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(frame->GetWidget()->windowHandle(), &up);
    }
    CString Pane0(CStatusBar& bar) const { return bar.GetPaneText(0); }

    QTemporaryDir dir;
    CString prefix;
    std::unique_ptr<CFrameApp> app;
    CTestFrame* frame = nullptr;
    QMainWindow* host = nullptr;
};

TEST_F(Frame, MenuBarUpdatesItsItemsWhenAPopupOpens)
{
    CStatusBar status;
    ASSERT_TRUE(status.Create(frame));
    // The single separator pane is the message pane, the one that shows prompts.
    const UINT panes[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.SetIndicators(panes, 1));

    ASSERT_NE(frame->GetMenu(), nullptr);
    ASSERT_EQ(host->menuBar()->actions().size(), 2);
    EXPECT_EQ(host->menuBar()->actions().at(0)->text(), QString("ﾌｧｲﾙ(&F)"));
    QMenu* file = Popup(0);
    // The signals are emitted by hand, so the menu is prepared as for a real opening without a
    // popup on the screen, which would wait for input.
    emit file->aboutToShow();
    EXPECT_EQ(g_frameLog, std::vector<CString>{"enter loop"});
    QAction* open = Item(file, ID_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled()) << "a handler on the route enables the item";
    EXPECT_EQ(open->text(), QString("開く(&O)...\tCtrl+O"));
    EXPECT_FALSE(Item(file, ID_UNHANDLED)->isEnabled()) << "no handler: greyed";
    QAction* recent = Item(file, 57616);
    ASSERT_NE(recent, nullptr);
    EXPECT_FALSE(recent->isEnabled()) << "an empty recent-file list leaves its placeholder greyed";
    EXPECT_EQ(recent->text(), QString("最近使ったﾌｧｲﾙ"));
    QAction* statusItem = Item(file, ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(statusItem->isEnabled());
    EXPECT_TRUE(statusItem->isChecked()) << "ticked while the status bar shows";

    // Hovering shows the prompt; choosing runs the command; closing restores the idle prompt.
    open->showStatusText(host->menuBar());
    // The string of this id has two halves; the prompt is the part before the line break.
    EXPECT_EQ(Pane0(status), CString("ファイルを開きます"));
    open->trigger();
    emit file->aboutToHide();
    EXPECT_EQ(g_frameLog, (std::vector<CString>{"enter loop", "open", "exit loop"}));
    CString idle;
    LoadString(AFX_IDS_IDLEMESSAGE, idle);
    EXPECT_EQ(Pane0(status), idle);

    // The status bar's own command hides it, and its item loses the tick.
    statusItem = Item(file, ID_VIEW_STATUS_BAR);
    statusItem->trigger();
    EXPECT_FALSE(status.IsVisible());
    // The tick is worked out when the popup opens, so the menu has to be opened again before it is
    // checked.
    emit file->aboutToShow();
    EXPECT_FALSE(Item(file, ID_VIEW_STATUS_BAR)->isChecked());
    emit file->aboutToHide();

    // The placeholder stands for the recent files once there are some.
    Write("m42.fts", "x");
    // Room for 4 recent files; the placeholder gives way once the list has an entry.
    AfxGetDocManager().LoadStdProfileSettings(4);
    AfxGetDocManager().AddToRecentFileList((dir.path() + "/m42.fts").toUtf8().constData());
    emit file->aboutToShow();
    QAction* first = Item(file, 57616);
    ASSERT_NE(first, nullptr);
    // The entry is numbered, with the digit as its mnemonic, and shows the file name without its
    // folder.
    EXPECT_EQ(first->text(), QString("&1 m42.fts"));
    EXPECT_TRUE(first->isEnabled());
    g_frameLog.clear();
    first->trigger();
    emit file->aboutToHide();
    EXPECT_EQ(g_frameLog.front(), CString("recent 57616"));
    // The document manager is not rebuilt by the fixture, so the limit goes back to 0 to keep this
    // file out of later tests.
    AfxGetDocManager().LoadStdProfileSettings(0);

    // Update handlers check and enable; a command both the frame and the application handle goes to the
    // frame, which comes first on the route.
    QMenu* settings = Popup(1);
    emit settings->aboutToShow();
    QAction* checked = Item(settings, ID_CHECKED);
    // Ticked and greyed together: OnUpdateChecked sets the tick in any case, while checkedEnabled
    // is still FALSE.
    EXPECT_TRUE(checked->isChecked());
    EXPECT_FALSE(checked->isEnabled());
    g_frameLog.clear();
    Item(settings, ID_BOTH)->trigger();
    EXPECT_EQ(g_frameLog, std::vector<CString>{"frame both"});
    emit settings->aboutToHide();

    // A submenu the program greys stays shut: its item in the popup is greyed.
    auto SubmenuItem = [&] {
        // Looks the item up again on each call, so no action is held from one opening of the popup
        // to the next.
        for (QAction* a : settings->actions())
            if (a->menu()) return a;
        return static_cast<QAction*>(nullptr);
    };
    emit settings->aboutToShow();
    ASSERT_NE(SubmenuItem(), nullptr);
    EXPECT_TRUE(SubmenuItem()->isEnabled());
    emit settings->aboutToHide();
    // GetSubMenu(1) is the second popup of the bar. Position 1 inside it is the nested popup,
    // since the item for 32903 sits at position 0.
    frame->GetMenu()->GetSubMenu(1)->EnableMenuItem(1, MF_BYPOSITION | MF_GRAYED);
    emit settings->aboutToShow();
    ASSERT_NE(SubmenuItem(), nullptr);
    EXPECT_EQ(SubmenuItem()->text(), QString("その他"));
    EXPECT_FALSE(SubmenuItem()->isEnabled());
    emit settings->aboutToHide();
}

TEST_F(Frame, AcceleratorsRunOnlyEnabledCommands)
{
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(g_frameLog, std::vector<CString>{"open"});

    g_frameLog.clear();
    Key(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(g_frameLog.empty()) << "the update handler disables it";
    frame->checkedEnabled = TRUE;
    // The same keys as before with just the flag changed, so the update handler is asked at the
    // time of the key press and no idle pass is needed in between.
    Key(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(g_frameLog, std::vector<CString>{"checked"});

    // The keypad plus is its own key; plain O without Ctrl is no accelerator.
    g_frameLog.clear();
    // Qt reports both plus keys as Key_Plus; KeypadModifier alone tells them apart.
    Key(Qt::Key_Plus, Qt::NoModifier);
    Key(Qt::Key_O, Qt::NoModifier);
    EXPECT_TRUE(g_frameLog.empty());
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(g_frameLog, std::vector<CString>{"frame both"});

    // A modeless window of its own is outside the frame's table.
    CDialog dlg(IDD_FWTEST);
    ASSERT_TRUE(dlg.Create(IDD_FWTEST, frame));
    dlg.ShowWindow(SW_SHOW);
    g_frameLog.clear();
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    // Sent to the dialog's own window handle. The frame is its parent, but that does not bring in
    // the frame's accelerators.
    QCoreApplication::sendEvent(dlg.GetWidget()->windowHandle(), &ev);
    EXPECT_TRUE(g_frameLog.empty());
    dlg.DestroyWindow();

    // A question put over the frame stands in front: the frame's keys typed while it is up run nothing
    // (a dialog they opened would hide the question), and the frame's keys work again once it is answered.
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return 0; });  // the real box
    bool asked = false;
    // MessageBox does not return while the box is open, so the key is sent from a timer that fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        asked = box && box->windowHandle();
        if (!asked) return;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::sendEvent(box->windowHandle(), &key);
        // Closes the box; otherwise the MessageBox call below would wait for an answer that does
        // not come.
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    });
    g_frameLog.clear();
    frame->MessageBox("終了しますか?", nullptr, MB_YESNO);
    AfxSetMessageBoxResponder({});
    EXPECT_TRUE(asked);
    EXPECT_TRUE(g_frameLog.empty()) << "Ctrl+O on the question";
    // The same key on the frame runs the command again, so the question blocked it just for as
    // long as it was open.
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(g_frameLog, std::vector<CString>{"open"});
}

TEST_F(Frame, ToolBarButtonsSendCommandsAndUpdateInTheIdlePass)
{
    COwnToolBar own;
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), IDR_TOOLS));
    ASSERT_TRUE(bar.LoadToolBar(IDR_TOOLS));
    // The second bar has an id of its own but loads the same buttons as the first. Any difference
    // between them comes from the update handler of COwnToolBar.
    ASSERT_TRUE(own.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), IDR_TOOLS + 1));
    ASSERT_TRUE(own.LoadToolBar(IDR_TOOLS));
    EXPECT_FALSE(bar.LoadToolBar(9999));
    // An unknown id returns FALSE and leaves the loaded buttons in place. The separator counts as
    // an item: 32901 is 0, 32902 is 1, the separator 2 and 32903 is 3, four in all.
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetItemID(2), ID_SEPARATOR);
    EXPECT_EQ(bar.CommandToIndex(ID_CHECKED), 3);
    QAction* open = bar.GetButtonAction(0);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->icon().isNull());
    // The tooltip is the second half of the string, after the line break.
    EXPECT_EQ(open->toolTip(), QString("開く"));
    EXPECT_EQ(bar.GetToolBarCtrl()->objectName(), QString("7100"));

    // Loading the bar does not settle the button states; they follow the update handlers in the
    // idle pass.
    AfxTestRunIdle();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(bar.GetButtonAction(1)->isEnabled()) << "no handler: greyed";
    EXPECT_FALSE(bar.GetButtonAction(3)->isEnabled());
    EXPECT_TRUE(bar.GetButtonAction(3)->isChecked());
    EXPECT_FALSE(own.GetButtonAction(0)->isEnabled()) << "the toolbar's own update handler answers first";

    open->trigger();
    EXPECT_EQ(g_frameLog, std::vector<CString>{"open"});
    // The command's own update runs right after it.
    frame->checkedEnabled = TRUE;
    open->trigger();
    // No idle pass ran since the flag changed, so it was the update after the command that enabled
    // this button.
    EXPECT_TRUE(bar.GetButtonAction(3)->isEnabled());
}

TEST_F(Frame, AChildCreatedOnAWideSeparatorTakesItsPlace)
{
    // Registers a maker under a class name, so that CWnd::Create with that name produces a
    // QSlider.
    ASSERT_TRUE(AfxRegisterControlClass("FrameTestSlider", [](QWidget* parent) {
        return new QSlider(Qt::Horizontal, parent);
    }));
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), IDR_TOOLS));
    ASSERT_TRUE(bar.LoadToolBar(IDR_TOOLS));
    // Gives the separator at index 2 an id and a width of 120, which turns it into a reserved
    // place for a control.
    bar.SetButtonInfo(2, 32960, TBBS_SEPARATOR, 120);
    CRect first, place;
    bar.GetItemRect(0, &first);
    bar.GetItemRect(2, &place);
    EXPECT_EQ(place.Width(), 120);
    EXPECT_GT(place.left, first.left);

    CWnd slider;
    // The control gets the id of the separator, 32960, and the toolbar as its parent. This pairing
    // lets the bar put the slider in the reserved place.
    ASSERT_TRUE(slider.Create("FrameTestSlider", nullptr, WS_CHILD | WS_VISIBLE,
                              CRect(place.left, 0, place.left + 120, first.Height()), &bar, 32960));
    ASSERT_NE(qobject_cast<QSlider*>(slider.GetWidget()), nullptr) << "the class name chose the widget";
    EXPECT_EQ(slider.GetDlgCtrlID(), 32960);
    CRect after;
    bar.GetItemRect(2, &after);
    EXPECT_EQ(AfxToQRect(after), slider.GetWidget()->geometry()) << "the item rectangle answers for the control";
    EXPECT_EQ(after.Width(), 120);
    // On the Qt side the third action now holds the slider itself, so the control moves with the
    // toolbar's layout instead of lying on top of it.
    EXPECT_EQ(bar.GetToolBarCtrl()->widgetForAction(bar.GetToolBarCtrl()->actions().at(2)), slider.GetWidget());
}

TEST_F(Frame, StatusBarPanesWidthsTextsAndDrawer)
{
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(frame));
    const UINT ids[] = {ID_SEPARATOR, ID_CLOCK, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    // Creating the bar on the frame is enough to make it the one that shows the frame's messages.
    EXPECT_EQ(frame->GetMessageBar(), &bar);
    EXPECT_EQ(bar.CommandToIndex(ID_CLOCK), 1);
    EXPECT_EQ(bar.GetPaneText(1), CString("00:00:00")) << "an indicator shows its string";
    // Panes 1 and 2 get fixed widths, which take 250 of the frame's 900 pixels. About 650 less
    // borders remain for pane 0, well above the 400 checked below.
    bar.SetPaneInfo(1, ID_CLOCK, SBPS_NORMAL, 100);
    bar.SetPaneInfo(2, ID_SEPARATOR, SBPS_NORMAL, 150);
    frame->MoveWindow(0, 0, 900, 500);
    CRect r0, r1, r2;
    bar.GetItemRect(0, &r0);
    bar.GetItemRect(1, &r1);
    bar.GetItemRect(2, &r2);
    EXPECT_EQ(r1.Width(), 100);
    EXPECT_EQ(r2.Width(), 150);
    EXPECT_GT(r0.Width(), 400) << "pane 0 takes the rest";
    // Being less than left + 1 means at most left: neighbouring panes may touch but not overlap.
    EXPECT_LT(r0.right, r1.left + 1);
    EXPECT_LT(r1.right, r2.left + 1);

    EXPECT_TRUE(bar.SetPaneText(2, "abc", TRUE));
    EXPECT_EQ(bar.GetPaneText(2), CString("abc"));
    // There are three panes, so index 7 is refused instead of written.
    EXPECT_FALSE(bar.SetPaneText(7, "x", TRUE));
    frame->SetMessageText(ID_OPEN);
    EXPECT_EQ(bar.GetPaneText(0), CString("ファイルを開きます"));

    // The drawer paints over the pane, in the status bar's coordinates.
    CRect drawn;
    bar.SetPaneDrawer(2, [&drawn](CDC* dc, const CRect& rect) {
        drawn = rect;
        // A blue strip 10 pixels wide, starting one pixel inside the pane.
        CRect left(rect.left + 1, rect.top + 1, rect.left + 11, rect.bottom - 1);
        dc->FillSolidRect(&left, RGB(0, 0, 255));
    });
    // grab renders the widget at once and so calls the drawer before the checks below.
    const QImage pane = bar.GetPaneWidget(2)->grab().toImage();
    EXPECT_EQ(drawn, r2);
    // The picture starts at the pane's own corner: x = 5 falls inside the strip, which covers 1 to
    // 10, and x = 40 falls outside it.
    EXPECT_EQ(pane.pixelColor(5, pane.height() / 2), QColor(0, 0, 255));
    EXPECT_NE(pane.pixelColor(40, pane.height() / 2), QColor(0, 0, 255));

    // Indicators update in the idle pass.
    AfxTestRunIdle();
    EXPECT_EQ(bar.GetPaneText(1), CString("12:00"));
}

// A bar's widget that Qt deletes late (after its window was destroyed and the C++ bar freed) ends only its
// own window: the next bar made at the same address (a window reopened) keeps its own, and its texts.
TEST_F(Frame, ABarsWidgetDeletedLateLeavesTheNextBarAtItsAddressAlone)
{
    // Raw memory with the right alignment, so that two bars can be built one after the other at
    // exactly the same address.
    alignas(CStatusBar) unsigned char storage[sizeof(CStatusBar)];
    const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
    auto* first = new (storage) CStatusBar;
    ASSERT_TRUE(first->Create(frame));
    ASSERT_TRUE(first->SetIndicators(panes, 2));
    // A QPointer becomes null when its widget is deleted, so it can tell later whether the
    // deletion has happened.
    const QPointer<QWidget> firstWidget = first->GetBarWidget();
    first->DestroyWindow();
    // An object made with placement new needs its destructor called by hand; delete would try to
    // free the array.
    first->~CStatusBar();
    ASSERT_FALSE(firstWidget.isNull()) << "the widget's deletion waits for the event loop";

    auto* next = new (storage) CStatusBar;
    ASSERT_EQ(static_cast<void*>(next), static_cast<void*>(storage));
    ASSERT_TRUE(next->Create(frame));
    ASSERT_TRUE(next->SetIndicators(panes, 2));
    // The old widget is deleted here, while the new bar is alive at the address the old widget
    // knew.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstWidget.isNull());
    EXPECT_TRUE(::IsWindow(next->GetSafeHwnd())) << "the old widget's end destroyed the new bar";
    EXPECT_TRUE(next->SetPaneText(1, "導入中...", TRUE));
    EXPECT_TRUE(next->SetPaneText(1, "", TRUE));
    EXPECT_EQ(next->GetPaneText(1), CString(""));
    // The second bar is taken down in the same way, and the events are delivered before storage
    // goes out of scope.
    next->DestroyWindow();
    next->~CStatusBar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Frame, DockingRowsAndStoredLayouts)
{
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CToolBar a, b, c;
    const UINT buttons[] = {ID_OPEN, ID_SEPARATOR, ID_CHECKED};
    // Counts up with the loop, so a is 7101, b is 7102 and c is 7103; the checks on the stored
    // layout use these numbers.
    UINT id = 7101;
    for (CToolBar* t : {&a, &b, &c}) {
        ASSERT_TRUE(t->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), id++));
        ASSERT_TRUE(t->SetButtons(buttons, 3));
        t->EnableDocking(CBRS_ALIGN_ANY);
    }
    CStatusBar status;
    ASSERT_TRUE(status.Create(frame));
    frame->DockControlBar(&a);
    // The position of a is needed next, so the layout has to be brought up to date before it is
    // read.
    frame->RecalcLayout();
    CRect ra;
    a.GetWindowRect(&ra);
    // One pixel to the right keeps the rectangle in the row of a and puts b behind it instead of
    // before it.
    ra.OffsetRect(1, 0);
    frame->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP, &ra);  // right of a, in its row
    frame->DockControlBar(&c, AFX_IDW_DOCKBAR_TOP);       // a row of its own
    frame->RecalcLayout();
    auto* ta = a.GetToolBarCtrl();
    auto* tb = b.GetToolBarCtrl();
    auto* tc = c.GetToolBarCtrl();
    EXPECT_EQ(tb->y(), ta->y());
    EXPECT_GT(tb->x(), ta->x());
    EXPECT_GT(tc->y(), ta->y());
    EXPECT_TRUE(host->toolBarBreak(tc));
    EXPECT_EQ(frame->GetControlBar(7102), &b);
    EXPECT_NE(frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT), nullptr);

    frame->SaveBarState("ControlBar");
    CDockState stored;
    stored.LoadState("ControlBar");
    bool topListsAll = false;
    for (INT_PTR i = 0; i < stored.m_arrBarInfo.GetSize(); ++i) {
        auto* info = static_cast<CControlBarInfo*>(stored.m_arrBarInfo[i]);
        if (info->m_nBarID != AFX_IDW_DOCKBAR_TOP) continue;
        std::vector<UINT> ids;
        for (INT_PTR j = 0; j < info->m_arrBarID.GetSize(); ++j)
            ids.push_back(static_cast<UINT>(reinterpret_cast<UINT_PTR>(info->m_arrBarID[j])));
        // A 0 separates rows: a and b share the first and c has the second, which gives 7101,
        // 7102, 0, 7103.
        topListsAll = ids == std::vector<UINT>{7101, 7102, 0, 7103};
    }
    EXPECT_TRUE(topListsAll) << "the top side lists its rows";

    // Change the layout, then restore it.
    frame->ShowControlBar(&b, FALSE, FALSE);
    frame->ShowControlBar(&status, FALSE, FALSE);
    // Together with the two hidden bars this changes visibility and side, so the restored layout
    // has to bring back both.
    frame->DockControlBar(&c, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(host->toolBarArea(tc), Qt::LeftToolBarArea);
    ASSERT_TRUE(frame->LoadBarState("ControlBar"));
    EXPECT_TRUE(b.IsVisible());
    EXPECT_TRUE(status.IsVisible());
    EXPECT_EQ(host->toolBarArea(tc), Qt::TopToolBarArea);

    // Missing, damaged, or naming a bar this frame lacks: nothing changes.
    frame->DockControlBar(&c, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_FALSE(frame->LoadBarState("NoSuchLayout"));
    CAppProfile& profile = AfxGetAppProfile();
    const BYTE junk[] = {1, 2, 3, 4, 5};
    // Five arbitrary bytes as the window state beside a well-formed bar list: a layout is refused
    // when one of its two parts is unusable.
    profile.WriteProfileBinary("Damaged", "State", junk, sizeof junk);
    profile.WriteProfileString("Damaged", "Bars", "7101,1,0,0,0");
    EXPECT_FALSE(frame->LoadBarState("Damaged"));
    frame->SaveBarState("Other");
    // The state saved just before is intact, but bar 9999 does not exist in this frame, so the
    // whole layout is refused, including the entry for 7101.
    profile.WriteProfileString("Other", "Bars", "7101,1,0,0,0;9999,1,0,0,0");
    EXPECT_FALSE(frame->LoadBarState("Other"));
    profile.WriteProfileString("Other", "Bars", "7101,x");
    EXPECT_FALSE(frame->LoadBarState("Other"));
    // Bar c was moved to the left before the four refused loads and is still there, so none of
    // them was applied in part.
    EXPECT_EQ(host->toolBarArea(tc), Qt::LeftToolBarArea);
}

TEST_F(Frame, AToolBarInsideABarIsTheBarsToPlaceButItsCommandsGoToTheFrame)
{
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CTestSizingBar bar;
    ASSERT_TRUE(bar.Create("星図ｳｨﾝﾄﾞｳ", frame, CSize(300, 200), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    CToolBar inside;
    // CreateInside gives the toolbar to the bar. The bar is its parent and places it, while the
    // docking frame is still the main frame, where the commands go.
    ASSERT_TRUE(inside.CreateInside(&bar, WS_CHILD | WS_VISIBLE, IDR_TOOLS));
    ASSERT_TRUE(inside.LoadToolBar(IDR_TOOLS));
    EXPECT_EQ(inside.GetParent(), &bar);
    EXPECT_EQ(inside.GetDockingFrame(), frame);
    EXPECT_EQ(frame->GetControlBar(IDR_TOOLS), nullptr) << "the frame neither lays it out nor updates it";
    EXPECT_TRUE(host->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    inside.MoveWindow(5, 6, 100, 30);
    CRect r;
    inside.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so the rectangle is moved into the bar's.
    // Position 5, 6 and size 100 by 30 give the edges 105 and 36.
    bar.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(5, 6, 105, 36));
    // The least width is that of the three button images, 3 * 16 = 48 pixels.
    EXPECT_GE(inside.CalcFixedLayout().cx, 3 * 16);

    inside.OnUpdateCmdUI(frame, TRUE);  // as its bar does in the idle pass
    EXPECT_TRUE(inside.GetButtonAction(0)->isEnabled());
    EXPECT_FALSE(inside.GetButtonAction(1)->isEnabled());
    inside.GetButtonAction(0)->trigger();
    EXPECT_EQ(g_frameLog, std::vector<CString>{"open"});

    // Docked on a side, the bar takes the width it keeps for that side.
    bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    frame->MoveWindow(0, 0, 900, 600);
    // Set before docking, because the width for a vertical side is taken from here when the bar is
    // docked.
    bar.m_szVert = CSize(333, 200);
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
    // Qt applies the dock sizes through posted events, so the width is not final before they are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.GetDockWidget()->width(), 333);
}

TEST_F(Frame, SizingBarCloseBoxSizesAndFloating)
{
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CTestSizingBar bar;
    ASSERT_TRUE(bar.Create("星図ｳｨﾝﾄﾞｳ", frame, CSize(300, 200), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    // Left and right are allowed and nothing else, which is why the top area is refused below.
    bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
    QDockWidget* dock = bar.GetDockWidget();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QString("星図ｳｨﾝﾄﾞｳ"));
    EXPECT_EQ(host->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock->isAreaAllowed(Qt::TopDockWidgetArea));
    EXPECT_TRUE(bar.IsVertDocked());
    QCoreApplication::processEvents();
    EXPECT_GT(bar.lastSize.cx, 0) << "the bar's window gets its size";

    frame->FloatControlBar(&bar, CPoint(10, 10));
    EXPECT_TRUE(bar.IsFloating());
    // The floating size is the one given to Create, not the size the bar had while docked.
    EXPECT_EQ(dock->size(), QSize(300, 200));

    QCloseEvent close;
    // Closing the dock widget stands for a click on its close box; it has to reach OnCloseBox once
    // and hide the bar.
    QCoreApplication::sendEvent(dock, &close);
    EXPECT_EQ(bar.closeBox, 1);
    EXPECT_FALSE(bar.IsVisible());

    CAppProfile& profile = AfxGetAppProfile();
    bar.SaveState("BarCorVel");
    // The section name is built from the given name, "-SCBar-" and the bar's id, so several bars
    // can share one name.
    EXPECT_EQ(profile.GetProfileInt("BarCorVel-SCBar-1001", "sizeFloatCX", 0), 300u);
    // Width and height are judged separately: 420 is taken, while -5 is refused and the height
    // stays 200.
    profile.WriteProfileInt("BarCorVel-SCBar-1001", "sizeFloatCX", 420);
    profile.WriteProfileInt("BarCorVel-SCBar-1001", "sizeFloatCY", -5);
    bar.LoadState("BarCorVel");
    EXPECT_EQ(bar.m_szFloat, CSize(420, 200)) << "a damaged size keeps the one before";
}

TEST_F(Frame, DialogBarCommandsGoToTheFrame)
{
    CDialogBar bar;
    // The form template supplies the controls and 7200 is the id of the bar itself.
    ASSERT_TRUE(bar.Create(frame, IDD_FWFORM, WS_VISIBLE | CBRS_TOP, 7200));
    ASSERT_NE(bar.GetDlgItem(ID_MORE), nullptr);
    EXPECT_TRUE(AfxTestClick(&bar, ID_MORE));
    EXPECT_EQ(g_frameLog, std::vector<CString>{"more"});

    // The button follows the frame's update handler in the idle pass, like a toolbar button.
    frame->moreEnabled = FALSE;
    AfxTestRunIdle();
    EXPECT_FALSE(bar.GetDlgItem(ID_MORE)->IsWindowEnabled());
    EXPECT_TRUE(bar.GetDlgItem(1100)->IsWindowEnabled()) << "a check box without a handler stays usable";

    MSG enter{};
    // The message is filled in by hand because PreTranslateMessage sees keys before they are
    // dispatched. Enter in a control of the bar is consumed there and reaches the frame as IDOK.
    enter.hwnd = bar.GetDlgItem(1100);
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_TRUE(bar.PreTranslateMessage(&enter));
    EXPECT_EQ(g_frameLog.back(), CString("ok"));
}

TEST_F(Frame, DroppedFilesArriveAsOneDrop)
{
    frame->DragAcceptFiles(TRUE);
    QMimeData data;
    // Three addresses are dropped and two paths arrive: the web address is not a local file and is
    // left out.
    data.setUrls({QUrl::fromLocalFile("/tmp/m42.fts"), QUrl::fromLocalFile("/tmp/日本.fts"),
                  QUrl("https://example.org/x.fts")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->GetWidget(), &enter);
    // A real drop follows only when the enter event was accepted, so this is checked before the
    // drop is sent.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->GetWidget(), &drop);
    EXPECT_EQ(frame->dropped, (std::vector<CString>{"/tmp/m42.fts", "/tmp/日本.fts"}));

    char small[4];
    CDropFiles files{{"/tmp/abcdef"}};
    // The terminator takes one of the four bytes, so three characters fit and 3 is returned.
    EXPECT_EQ(DragQueryFile(&files, 0, small, sizeof small), 3u);
    EXPECT_STREQ(small, "/tm");
    // Without a buffer the call returns the length needed, less the terminator: "/tmp/abcdef" has
    // 11 characters.
    EXPECT_EQ(DragQueryFile(&files, 0, nullptr, 0), 11u);
    // The single file has index 0, so index 1 is past the end and gives 0.
    EXPECT_EQ(DragQueryFile(&files, 1, small, sizeof small), 0u);
}

TEST_F(Frame, IdleRunsAfterEventsRepeatsWhileAskedAndWaitsOutModalDialogs)
{
    app->moreUntil = 2;
    app->idle.clear();
    // An empty timer is enough to wake the loop, and idle passes start after an event has been
    // handled.
    QTimer::singleShot(0, [] {});
    // Waits in short rounds, at most 50 * 20 ms = 1 second, so a missing idle pass fails the test
    // instead of hanging it.
    for (int i = 0; i < 50 && app->idle.size() < 3; ++i) RunLoop(20);
    ASSERT_GE(app->idle.size(), 3u);
    // Later events may add further rounds, so just the first three counts are compared.
    EXPECT_EQ((std::vector<LONG>(app->idle.begin(), app->idle.begin() + 3)), (std::vector<LONG>{0, 1, 2}));

    app->moreUntil = 0;
    size_t before = 0, during = 0;
    AfxTestWhenModal([&](CWnd* dialog) {
        before = app->idle.size();
        // Runs the nested loop for 100 ms while the dialog is open. Events are handled in that
        // time, but the number of idle passes must not grow.
        RunLoop(100);
        during = app->idle.size();
        AfxTestClick(dialog, IDCANCEL);
    });
    CDialog dlg(IDD_FWTEST, frame);
    dlg.DoModal();
    EXPECT_EQ(during, before) << "no idle pass while a modal dialog is open";
}

TEST_F(Frame, AFrameTimerAsksOnceForEachEscPress)
{
    int boxes = 0;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall&) {
        ++boxes;
        // Fires from within the open question. Had the press not been used up, this would open a
        // second box inside the first.
        AfxTestFireTimer(frame, 1);  // a tick while the question is open
        return IDNO;
    });
    frame->SetTimer(1, 1000);
    // Ticks are fired by hand, so the test does not have to wait for the 1000 ms interval.
    AfxTestFireTimer(frame, 1);
    EXPECT_EQ(frame->escQuestions, 0) << "no Esc, no question";
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    // The key is up again before the tick, so the press has to be remembered and not read from the
    // current state.
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    AfxTestFireTimer(frame, 1);
    EXPECT_EQ(frame->escQuestions, 1);
    EXPECT_EQ(boxes, 1) << "the tick during the question found the press consumed";
    // One press gives one question: this later tick finds nothing new.
    AfxTestFireTimer(frame, 1);
    EXPECT_EQ(frame->escQuestions, 1);
}

TEST(SysColors, SetChangesTheTableAndTheApplicationPaletteUntilRestored)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int idx[] = {COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_APPWORKSPACE};
    const COLORREF values[] = {RGB(80, 0, 0), RGB(255, 64, 64), RGB(20, 0, 0)};
    // Exists before the colours change, so it shows that standing MDI areas receive the new
    // background too.
    QMdiArea area;
    ASSERT_TRUE(SetSysColors(3, idx, values));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(80, 0, 0));
    // One system colour feeds two palette roles: COLOR_BTNFACE sets both Button and Window.
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(80, 0, 0));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(80, 0, 0));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(255, 64, 64));
    EXPECT_EQ(area.background().color(), QColor(20, 0, 0));
    ASSERT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);

    const int bad[] = {COLOR_BTNFACE, 25};
    EXPECT_FALSE(SetSysColors(2, bad, values));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(80, 0, 0)) << "a bad index changes nothing";

    // The table and the palette are shared by the whole process, so the colours must be put back
    // for the tests that follow.
    AfxRestoreSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
    EXPECT_EQ(AfxFromQColor(QApplication::palette().color(QPalette::Button)), face);
}

// Windows standing while the colours change take the new ones: a docking bar's title buttons draw their
// marks in the new button text colour, a control with a style sheet of its own its text in it, each look
// in turn and back.
TEST(SysColors, StandingDockButtonsAndStyledControlsFollowEveryChange)
{
    // Makes an application if no earlier test left one, and frees it at the end of this test.
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>("colours");
    QMainWindow main;
    auto* dock = new QDockWidget(QStringLiteral("bar"), &main);
    dock->setWidget(new QWidget);
    main.addDockWidget(Qt::TopDockWidgetArea, dock);
    auto* styled = new QPushButton(QStringLiteral("maker"), &main);
    styled->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
    main.setCentralWidget(styled);
    main.show();
    // Finds the colour of a button's mark as the first fully opaque pixel of its icon, since
    // pixels at the edges may be blended. The result is an invalid colour if the button or such a
    // pixel is missing.
    const auto markColour = [&](const char* name) {
        auto* button = dock->findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!button) return QColor();
        const QImage mark = button->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x)
                if (qAlpha(mark.pixel(x, y)) == 255) return QColor(mark.pixel(x, y)).toRgb();
        return QColor();
    };
    const int idx[] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOWTEXT};
    // Each look gives the colours in the order of idx, so look[1] is the button text: black in the
    // first look and blue in the second. The second round shows that standing windows follow a
    // later change as well.
    const COLORREF looks[][3] = {{RGB(168, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)},
                                 {RGB(51, 51, 51), RGB(0, 153, 255), RGB(0, 153, 255)}};
    for (const auto& look : looks) {
        ASSERT_TRUE(SetSysColors(3, idx, look));
        const QColor ink = AfxToQColor(look[1]);
        for (const char* name : {"qt_dockwidget_closebutton", "qt_dockwidget_floatbutton"})
            EXPECT_EQ(markColour(name), ink) << name;
        EXPECT_EQ(styled->palette().color(QPalette::ButtonText), ink);
    }
    AfxRestoreSysColors();
    // After the restore the styled button agrees with the application's palette again, so no
    // colour of a look is left on it.
    EXPECT_EQ(styled->palette().color(QPalette::ButtonText), QApplication::palette().color(QPalette::ButtonText));
}

class CTestSplash : public CDialog {
public:
    CTestSplash() : CDialog(9102) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 2000);
        return TRUE;
    }
    // The splash takes itself down from its own timer handler. The C++ object lives on in the
    // test, so it can still be asked about its window.
    void OnTimer(UINT_PTR) { DestroyWindow(); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestSplash, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Splash, FramelessTemplateClosesOnItsOwnTimer)
{
    CTestSplash splash;
    ASSERT_TRUE(splash.Create(9102, nullptr));
    splash.ShowWindow(SW_SHOW);
    const Qt::WindowFlags flags = splash.GetWidget()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Fires the timer that OnInitDialog started, without the 2000 ms wait.
    EXPECT_TRUE(AfxTestFireTimer(&splash, 1));
    EXPECT_FALSE(IsWindow(&splash));
}

}  // namespace

// Every MDI child window asks the style for the window-menu and title-bar icons: they are made once, and
// a later application object keeps the one style rather than wrapping it again.
TEST(AppStyle, TitleBarIconsAreMadeOnceAndTheStyleStays)
{
    auto first = std::make_unique<CWinApp>("first");
    // The style belongs to the QApplication, so the pointer is compared after the first
    // application object is gone.
    QStyle* style = QApplication::style();
    first.reset();
    CWinApp second("second");
    EXPECT_EQ(QApplication::style(), style);
    for (const QStyle::StandardPixmap which : {QStyle::SP_TitleBarMenuButton, QStyle::SP_TitleBarCloseButton}) {
        const QIcon icon = style->standardIcon(which);
        EXPECT_FALSE(icon.isNull());
        // Equal cache keys mean the same icon data, so the second request did not draw a new icon.
        EXPECT_EQ(style->standardIcon(which).cacheKey(), icon.cacheKey());
    }
}

TEST_F(Frame, VectorToolBarImagesAreSharpAtDoubleDensityAndTheFrameHasItsIcon)
{
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(), 7102));
    ASSERT_TRUE(bar.LoadToolBar(7102));
    // The middle of each cell is sampled. The two cells differ in colour, so a wrong offset in the
    // strip would show up as the other button's colour.
    const struct {
        int index;
        QRgb colour;
    } cells[] = {{0, qRgb(255, 0, 0)}, {1, qRgb(0, 255, 0)}};
    for (const auto& c : cells) {
        QAction* a = bar.GetButtonAction(c.index);
        ASSERT_NE(a, nullptr);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = a->icon().pixmap(QSize(16, 15), ratio).toImage();
            // At ratio 1 the picture is 16 by 15 pixels and at ratio 2 it is 32 by 30, so the
            // drawing is rendered for the density asked for.
            EXPECT_EQ(image.size(), QSize(16, 15) * ratio) << "button " << c.index << " at " << ratio;
            EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, c.colour & 0xFFFFFF)
                << "button " << c.index << " shows another cell at " << ratio;
        }
    }
    const QIcon icon = frame->GetWidget()->window()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon is a blue circle centred at 16, 16, so this pixel is its middle. The mask drops the
    // alpha byte before the comparison.
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixel(16, 16) & 0xFFFFFF, 0x0000FFu);
}
