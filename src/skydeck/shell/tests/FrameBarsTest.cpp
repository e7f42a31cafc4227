// The main frame's toolbars and level bar, night vision and the palettes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <map>
#include <memory>

#include "App.h"
#include "ChildFrame.h"
#include "DocManager.h"
#include "DlgDate.h"
#include "DlgExposure.h"
#include "DocTemplate.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "GalleryCheck.h"
#include "Geometry.h"
#include "Palette.h"
#include "PaletteMessages.h"
#include "RecordingWnd.h"
#include "VelMessages.h"
#include "PicDoc.h"
#include "Registry.h"
#include "SliderCtl.h"
#include "SysColors.h"
#include "VelImage.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "Menu.h"
#include "NightLooks.h"

namespace {

// Gives each test a real main frame, shown at 1200 x 700 without a controller, and a document
// template from which image windows can be made. The tests drive the frame by messages and then
// read the bars, colours or pictures that result.
class FrameBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CWinApp>("Orbivane");
        // A static flag the frame's creation depends on, so it is cleared before the frame is
        // made. It outlives the fixture, and TearDown sets it back for the tests that follow.
        CMainFrame::s_bCreateController = FALSE;
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(1100, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 1200, 700);
        frame->ShowWindow(SW_SHOW);
        // Lets the show and layout events run, so that the rectangles the tests measure are
        // settled ones.
        QCoreApplication::processEvents();
        tmpl = new CMultiDocTemplate(1101, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                     RUNTIME_CLASS(CVelimgView));
        AfxGetDocManager().AddDocTemplate(tmpl);
    }
    void TearDown() override
    {
        // Clears the modified flag of the documents still open, so that none has changes to save
        // when they are closed. GetNextDoc moves pos on, which is why the loop has no step of its
        // own.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) tmpl->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        // The order matters from here: documents close while their template and the frame still
        // stand, then the templates go, then the frame, and the application object last.
        AfxGetDocManager().CloseAllDocuments(FALSE);
        AfxGetDocManager().RemoveAllTemplates();
        SetImageShell(nullptr);
        // A test may have destroyed the frame itself, as the night vision test does, so it is
        // destroyed here only if its window still exists.
        if (IsWindow(frame)) frame->DestroyWindow();
        // Objects given to deleteLater wait for a deferred delete event. Sending these events now
        // ends such widgets while the application object is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        CMainFrame::s_bCreateController = TRUE;
    }
    // An image window whose data runs 0..1000 with levels low..high.
    CVelimgDoc* Image(const char* title, double low, double high)
    {
        CDocument* doc = nullptr;
        CVelImage* image = nullptr;
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(CPicDoc::MakeNewDocument(-32, 20, 10, 1, title, &doc, &image, TRUE));
        // Column x holds x * 50 in all ten rows: column 0 holds 0, column 2 holds 100 and the
        // last, column 19, holds 950.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) image->GetRowAdr(y, 0)[x] = static_cast<float>(x * 50);
        // The levels are in place before the views are updated, and the events are run so that the
        // caller finds the window and the bars that follow it up to date.
        image->SetLevel(0, low, high);
        doc->UpdateAllViews(nullptr);
        QCoreApplication::processEvents();
        return dynamic_cast<CVelimgDoc*>(doc);
    }
    // The rectangle is in screen coordinates, so those of different bars can be compared directly.
    CRect BarRect(CControlBar& bar)
    {
        CRect r;
        bar.GetWindowRect(&r);
        return r;
    }

    std::unique_ptr<CWinApp> app;
    // Made with new and ended by DestroyWindow; the fixture does not delete it.
    CMainFrame* frame = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
};

// LevelPosition needs no window, so this test does without the frame fixture.
TEST(LevelBar, LevelsMapToSliderPositions)
{
    // The range a..b takes positions 25 to 125 of a track of 0 to 150, so position = 25 + 100 *
    // (level - a) / (b - a), held to the track's ends. For 0..1000, level 100 gives 35 and -240
    // gives 1, while -500 would give -25 and becomes 0, and 2000 would give 225 and becomes 150.
    // An empty range such as 5..5 gives 0 instead of a division by zero.
    struct Case {
        double a, b, level;
        int position;
    } cases[] = {{0, 1000, 100, 35}, {0, 1000, 900, 115}, {0, 1000, -500, 0}, {0, 1000, 2000, 150},
                 {0, 1000, 0, 25},   {0, 1000, 1000, 125}, {0, 1000, -250, 0}, {0, 1000, -240, 1},
                 {5, 5, 7, 0},       {-100, 100, 0, 75}};
    for (const Case& c : cases)
        EXPECT_EQ(CLevelBar::LevelPosition(c.a, c.b, c.level), c.position) << c.a << ".." << c.b << " " << c.level;
}

TEST_F(FrameBarsTest, OwnBarsDockInOneRowAndTheEditBarOnTheLeft)
{
    CControlBar* row[] = {&frame->m_wndFileBar, &frame->m_wndLevelBar, &frame->m_wndToneBar,
                          &frame->m_wndTelescopeBar, &frame->m_wndFilterBar, &frame->m_wndCompositeBar};
    // The array is in the expected order from left to right: equal tops put the bars in one row,
    // and a left edge beyond that of the bar before proves the order.
    for (size_t i = 0; i < std::size(row); ++i) {
        ASSERT_TRUE(row[i]->IsVisible()) << i;
        EXPECT_EQ(BarRect(*row[i]).top, BarRect(frame->m_wndFileBar).top) << i;
        if (i > 0) {
            EXPECT_GT(BarRect(*row[i]).left, BarRect(*row[i - 1]).left) << i;
        }
    }
    // A bar docked at the side is taller than it is wide; its top lies below the file bar because
    // the row of bars above takes its space first.
    EXPECT_LT(BarRect(frame->m_wndEditBar).Width(), BarRect(frame->m_wndEditBar).Height());
    EXPECT_GT(BarRect(frame->m_wndEditBar).top, BarRect(frame->m_wndFileBar).top);
    CString title;
    frame->m_wndTelescopeBar.GetWindowText(title);
    EXPECT_EQ(title, CString("望遠鏡・CCDﾊﾞｰ"));
    EXPECT_EQ(frame->m_wndFileBar.GetCount(), 7);
    EXPECT_EQ(frame->m_wndFileBar.GetItemID(6), 22821u);

    // The level bar's slider sits in its fifth item.
    CRect slot, slider;
    frame->m_wndLevelBar.GetItemRect(4, &slot);
    EXPECT_EQ(slot.Width(), CLevelBar::kSliderWidth);
    EXPECT_TRUE(IsWindow(frame->m_wndLevelBar.GetSlider()));
}

TEST_F(FrameBarsTest, BarCommandsHideAVisibleBarAndShowAHiddenOne)
{
    const UINT commands[] = {CMainFrame::ID_VIEW_FILEBAR,   CMainFrame::ID_VIEW_EDITBAR,
                             CMainFrame::ID_VIEW_COMPOSITEBAR, CMainFrame::ID_VIEW_TONEBAR,
                             CMainFrame::ID_VIEW_FILTERBAR, CMainFrame::ID_VIEW_LEVELBAR,
                             CMainFrame::ID_VIEW_TELESCOPEBAR};
    // Floated before the loop, so that the last check can tell whether hiding and showing a bar
    // keeps it floating instead of docking it again.
    frame->FloatControlBar(&frame->m_wndToneBar, CPoint(300, 300));
    for (UINT command : commands) {
        // ToggledBar gives the bar that a command acts on, so the test follows the frame's own
        // mapping; a command without a bar ends the test here.
        CControlBar* bar = frame->ToggledBar(command);
        ASSERT_NE(bar, nullptr) << command;
        // The bar has to start visible, because the same command is sent twice and the first is
        // expected to hide it.
        EXPECT_TRUE(bar->IsVisible()) << command;
        frame->SendMessage(WM_COMMAND, command, 0);
        EXPECT_FALSE(bar->IsVisible()) << command;
        frame->SendMessage(WM_COMMAND, command, 0);
        EXPECT_TRUE(bar->IsVisible()) << command;
    }
    EXPECT_TRUE(frame->m_wndToneBar.IsFloating());
}

TEST_F(FrameBarsTest, TheLevelBarFollowsTheActiveImageAndMovesItsLevels)
{
    CVelimgDoc* first = Image("a.fts", 100, 900);
    CLevelBar& bar = frame->m_wndLevelBar;
    EXPECT_EQ(bar.GetDocument(), first);
    EXPECT_EQ(bar.GetLowerPosition(), 25);  // the levels when the image came are its base range
    EXPECT_EQ(bar.GetUpperPosition(), 125);

    // Places the thumbs for a range of 0..1000, where levels 100 and 900 fall at 35 and 115. The
    // drags below are still reckoned from the image's own base range of 100..900.
    bar.SetLevels(0, 1000, 100, 900);
    EXPECT_EQ(CustomGetSliderPos1(bar.GetSlider()), 35);
    EXPECT_EQ(CustomGetSliderPos2(bar.GetSlider()), 115);

    // Dragging the first thumb to 0: a quarter of the range below the base minimum.
    bar.SendMessage(CUSTOM_SLIDER_THUMB1, 0, CLevelBar::ID_SLIDER);
    // Position 0 lies 25 steps below the base minimum, and a step is a hundredth of the range of
    // 800: 100 - 200 = -100.
    EXPECT_DOUBLE_EQ(first->GetImage()->GetLevelMin(0), 100 - 0.25 * 800);
    bar.SendMessage(CUSTOM_SLIDER_THUMB2, 75, CLevelBar::ID_SLIDER);
    // Position 75 is halfway between 25 and 125, so the upper level becomes 100 + 400 = 500.
    EXPECT_DOUBLE_EQ(first->GetImage()->GetLevelMax(0), 100 + 0.5 * 800);

    // Keyboard steps: refused within 10 positions of each other.
    CustomSetSliderPos1(bar.GetSlider(), 110, FALSE);
    // The thumbs stand 8 apart. A step moves a thumb by 5, as the moves below show, so either step
    // would bring them to 3 apart, and both are refused.
    CustomSetSliderPos2(bar.GetSlider(), 118, FALSE);
    bar.StepLowerUp();
    bar.StepUpperDown();
    EXPECT_EQ(CustomGetSliderPos1(bar.GetSlider()), 110);
    EXPECT_EQ(CustomGetSliderPos2(bar.GetSlider()), 118);
    frame->LevelBarStep(4);  // upper up
    EXPECT_EQ(CustomGetSliderPos2(bar.GetSlider()), 123);
    // The thumb went from 118 to 123, which is 98 steps above position 25: 100 + 0.98 * 800 = 884.
    EXPECT_DOUBLE_EQ(first->GetImage()->GetLevelMax(0), 100 + 0.98 * 800);
    frame->LevelBarStep(2);  // lower down
    EXPECT_EQ(CustomGetSliderPos1(bar.GetSlider()), 105);
    // A step down from 4 would end at -1, off the track. The step is refused as a whole, so the
    // thumb stays at 4 and does not go to 0.
    CustomSetSliderPos1(bar.GetSlider(), 4, FALSE);
    bar.StepLowerDown();
    EXPECT_EQ(CustomGetSliderPos1(bar.GetSlider()), 4);
    // The same at the upper end: 146 + 5 = 151 is beyond 150, so the thumb stays.
    CustomSetSliderPos2(bar.GetSlider(), 146, FALSE);
    bar.StepUpperUp();
    EXPECT_EQ(CustomGetSliderPos2(bar.GetSlider()), 146);

    CVelimgDoc* second = Image("b.fts", 0, 500);
    EXPECT_EQ(bar.GetDocument(), second);
    // GetNextView changes the position it is given, so it needs a variable. Activating the view's
    // parent frame is what brings the bar back to the first document.
    POSITION vpos = first->GetFirstViewPosition();
    frame->MDIActivate(first->GetNextView(vpos)->GetParentFrame());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.GetDocument(), first);

    // A closed document is sent nothing.
    second->OnCloseDocument();
    bar.SetDocument(second);
    // No expectation follows; the test is that the thumb message comes back while the bar holds a
    // closed document.
    bar.SendMessage(CUSTOM_SLIDER_THUMB1, 50, CLevelBar::ID_SLIDER);
}

TEST_F(FrameBarsTest, NightVisionSwitchesThisProgramsColoursAndBack)
{
    // Taken before the first switch, as the reference for what must come back at the end.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(255, 0, 0));
    EXPECT_EQ(frame->m_NightVision.GetFaceColor(), RGB(255, 0, 0));
    // Goes straight from red to black without switching off between. The colours restored after it
    // must still be those from before the red style, not the red ones.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BLACK_STYLE, 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(51, 51, 51));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 153, 255));
    // The command of the style in force switches it off.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BLACK_STYLE, 0);
    EXPECT_FALSE(frame->m_NightVision.IsActive());
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), window);
    EXPECT_EQ(frame->m_NightVision.GetFaceColor(), face);

    // A stored colour replaces the scheme's; the settings are only read.
    CRegistry::Write("NightVision\\Red", "ColorBtnFace", static_cast<COLORREF>(128));
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(128, 0, 0));
    // Nothing was stored for the window colour, so it keeps the red scheme's own value.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 0, 0));
    frame->DestroyWindow();  // the end of the frame puts the colours back
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
    // The stored colour would otherwise still be there for later tests that switch to the red
    // style.
    CRegistry::DeleteSection(CRegistry::keyProduct, "NightVision");
}

TEST_F(FrameBarsTest, EveryToolBarButtonShowsAt1024Pixels)
{
    frame->MoveWindow(0, 0, 1024, 700);
    QCoreApplication::processEvents();
    const auto bars = frame->GetWidget()->findChildren<QToolBar*>();
    // A lower bound, so that the loop cannot pass for want of toolbars.
    ASSERT_GE(bars.size(), 12);
    for (QToolBar* bar : bars) {
        if (!bar->isVisible()) continue;
        // Qt gives this object name to the extension button it shows on a toolbar too short for
        // its actions; a visible one means that some buttons are out of sight.
        for (QWidget* more : bar->findChildren<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(more->isVisible()) << bar->windowTitle().toStdString() << " hides buttons";
    }
    // The chart's view bar has a row of its own under the other chart bars.
    EXPECT_GT(BarRect(frame->m_wndBarView).top, BarRect(frame->m_wndBarSet).top);
    EXPECT_EQ(BarRect(frame->m_wndBarTool).top, BarRect(frame->m_wndBarSet).top);
}

// Every top-level menu of the bar has its place in the bar at 800 px, with and without an image window:
// none is pushed into the bar's overflow.
TEST_F(FrameBarsTest, TheWholeMenuBarShowsAt800Pixels)
{
    frame->MoveWindow(0, 0, 800, 600);
    QCoreApplication::processEvents();
    // An ASSERT in a lambda leaves the lambda and not the test, so the second state is still
    // checked if the first one stops early.
    auto check = [&](const char* state) {
        QMenuBar* bar = frame->GetWidget()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr) << state;
        int menus = 0;
        for (QAction* top : bar->actions()) {
            if (!top->isVisible() || top->isSeparator()) continue;
            ++menus;
            const QRect at = bar->actionGeometry(top);
            EXPECT_FALSE(at.isEmpty()) << state << ": " << top->text().toStdString() << " has no place";
            // QRect::right() is left + width - 1, so a menu that ends exactly at the edge of an
            // 800 pixel bar has 799 here.
            EXPECT_LE(at.right(), bar->width()) << state << ": " << top->text().toStdString() << " runs off";
        }
        EXPECT_GE(menus, 6) << state;
        for (QWidget* more : bar->findChildren<QWidget*>(QStringLiteral("qt_menubar_ext_button")))
            EXPECT_FALSE(more->isVisible()) << state << ": the bar hides menus";
    };
    check("no image");
    Image("a.fts", 100, 900);
    // Set again after the image window has come, so that both states are measured at the same
    // frame size.
    frame->MoveWindow(0, 0, 800, 600);
    QCoreApplication::processEvents();
    check("an image window");
}

TEST_F(FrameBarsTest, DisabledTextReadsAsDisabledInBothNightSchemes)
{
    for (UINT command : {CMainFrame::ID_RED_STYLE, CMainFrame::ID_BLACK_STYLE}) {
        frame->SendMessage(WM_COMMAND, command, 0);
        ASSERT_TRUE(frame->m_NightVision.IsActive());
        // Read after the switch, because GetSysColor answers with the colours of the scheme in
        // force.
        const QRgb face = AfxToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
        const QRgb text = AfxToQColor(GetSysColor(COLOR_BTNTEXT)).rgb();
        const QRgb grey = AfxToQColor(GetSysColor(COLOR_GRAYTEXT)).rgb();
        // Seen on the face, and plainly unlike the enabled text.
        EXPECT_GE(AfxContrastRatio(grey, face), 1.5) << command;
        EXPECT_GE(AfxContrastRatio(grey, text), 1.5) << command;
        frame->SendMessage(WM_COMMAND, command, 0);  // off again
        ASSERT_FALSE(frame->m_NightVision.IsActive());
    }
}

// The night styles switched on from the menu redraw the toolbars' pictograms: each kind of stroke (the ink
// of letters and digits, grey outlines, coloured outlines) reads on the scheme's button face, as the
// gallery's check measures them.
TEST_F(FrameBarsTest, ToolbarPictogramsKeepTheirStrokesInBothNightStyles)
{
    frame->MoveWindow(0, 0, 1280, 700);
    for (UINT style : {CMainFrame::ID_RED_STYLE, CMainFrame::ID_BLACK_STYLE}) {
        frame->SendMessage(WM_COMMAND, style, 0);
        ASSERT_TRUE(frame->m_NightVision.IsActive());
        QCoreApplication::processEvents();
        QWidget* window = frame->GetWidget();
        // The grab draws the window with its child widgets into a picture, and RGB32 gives the
        // check a fixed pixel format without transparency.
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int checked = 0;
        // Adds one for each action of a visible toolbar that carries the icon strip property, so
        // the count below shows that there were pictograms to judge.
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (bar->isVisible())
                for (QAction* a : bar->actions()) checked += a->property("fwIconStrip").isValid();
        EXPECT_GE(checked, 40) << style;
        // The check reports other kinds of fault too; here only those that speak of strokes fail
        // the test.
        for (const QString& fault : AfxGalleryReadingFaults(window, picture))
            EXPECT_FALSE(fault.contains(QLatin1String("strokes"))) << style << ": " << fault.toStdString();
        frame->SendMessage(WM_COMMAND, style, 0);  // off again
        ASSERT_FALSE(frame->m_NightVision.IsActive());
    }
}

// The chart's date dialog opened after the other night style takes that style's colours: its calendar
// stands on the button face in force, whichever style the dialog was last opened in.
TEST_F(FrameBarsTest, ADateDialogOpenedAfterAStyleSwitchTakesTheColoursInForce)
{
    // Finds the colour the calendar stands on by taking the first day cell that exists among ids
    // 2000 to 2041 and picking its most frequent pixel colour, since the background covers more of
    // a cell than its digits. Without a dialog or a cell it returns 0, whose alpha is 0, so it
    // cannot equal the opaque colour it is compared with, even for a black face.
    auto calendarFace = [&]() -> QRgb {
        CDlgDate* date = frame->m_wndCorVel.GetDateDialog();
        if (!date || !::IsWindow(date)) return 0;
        QCoreApplication::processEvents();
        for (int id = 2000; id <= 2041; ++id)
            if (CWnd* day = date->GetDlgItem(id)) {
                const QImage cell = day->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                std::map<QRgb, int> counts;
                for (int y = 0; y < cell.height(); ++y)
                    for (int x = 0; x < cell.width(); ++x) ++counts[cell.pixel(x, y)];
                return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            }
        return 0;
    };
    // Both orders are run, so that each style is once the one the dialog was opened in before the
    // switch.
    const std::pair<UINT, UINT> orders[] = {{CMainFrame::ID_RED_STYLE, CMainFrame::ID_BLACK_STYLE},
                                            {CMainFrame::ID_BLACK_STYLE, CMainFrame::ID_RED_STYLE}};
    for (const auto& [first, then] : orders) {
        for (UINT style : {first, then}) {
            frame->SendMessage(WM_COMMAND, style, 0);
            ASSERT_TRUE(frame->m_NightVision.IsActive());
            frame->SendMessage(WM_COMMAND, 23030, 0);  // the chart's date and time
            EXPECT_EQ(calendarFace(), AfxToQColor(GetSysColor(COLOR_BTNFACE)).rgb()) << first << " then " << style;
            // The same command closes the dialog, so the next style comes into force while no date
            // window is open; colours kept from the last opening would show at the next one.
            frame->SendMessage(WM_COMMAND, 23030, 0);  // closed again
            ASSERT_FALSE(frame->m_wndCorVel.GetDateDialog() && ::IsWindow(frame->m_wndCorVel.GetDateDialog()));
        }
        // The second style is the one in force after the inner loop, so its command is the one
        // that switches night vision off.
        frame->SendMessage(WM_COMMAND, then, 0);  // off again
        ASSERT_FALSE(frame->m_NightVision.IsActive());
    }
}

// The exposure window's delete, run and "=" buttons, disabled without a camera, read as disabled in both
// night schemes as the gallery's reading check sees them.
TEST_F(FrameBarsTest, TheExposureWindowsDisabledButtonsReadAsDisabledAtNight)
{
    for (UINT command : {CMainFrame::ID_RED_STYLE, CMainFrame::ID_BLACK_STYLE}) {
        frame->SendMessage(WM_COMMAND, command, 0);
        ASSERT_TRUE(frame->m_NightVision.IsActive());
        // Made after the switch, so that the dialog is built under the night colours.
        CDlgExposure dialog(nullptr, CDlgExposure::IDD, frame);
        ASSERT_TRUE(dialog.Create(frame));
        dialog.ShowWindow(SW_SHOW);
        // Disabled by hand, so that the buttons' state in the picture does not hang on what the
        // dialog itself decides.
        for (int id : {4205, 4204, 4241}) dialog.GetDlgItem(id)->EnableWindow(FALSE);
        QCoreApplication::processEvents();
        QWidget* window = dialog.GetWidget();
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const QString& fault : AfxGalleryReadingFaults(window, picture))
            for (const char* id : {"id4205", "id4204", "id4241"})
                EXPECT_FALSE(fault.contains(QLatin1String(id))) << command << ": " << fault.toStdString();
        // The window goes before the style is switched back and before the dialog object leaves
        // its scope.
        dialog.DestroyWindow();
        frame->SendMessage(WM_COMMAND, command, 0);  // off again
        ASSERT_FALSE(frame->m_NightVision.IsActive());
    }
}

// Every menu of the menu bar and an image window's context menu, opened as the user opens them in each look
// the settings menu puts in force, with no image and with one: a disabled item reads as disabled (dimmer than
// the enabled items, drawn once) and every enabled one reads, as the gallery's check measures them.
TEST_F(FrameBarsTest, MenusReadAndTheirDisabledItemsReadAsDisabledInEveryLook)
{
    QMenuBar* bar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // Summed over all six rounds, two image states by three looks, and compared once at the end.
    int disabledSeen = 0;
    const auto look = [&](const char* state) {
        std::vector<QMenu*> menus;
        for (QAction* a : bar->actions())
            if (a->menu()) menus.push_back(a->menu());
        CMenu context;
        ASSERT_TRUE(context.LoadMenu(1120));
        // The context menu is built for this round and owned here, while the other menus in the
        // list belong to the menu bar.
        std::unique_ptr<QMenu> tool(AfxBuildPopupMenu(*context.GetSubMenu(0), frame));
        ASSERT_NE(tool, nullptr);
        menus.push_back(tool.get());
        for (QMenu* menu : menus) {
            // Unlike exec(), popup() returns at once, so the open menu can be counted and grabbed.
            // Its items are counted after it opens, when their enabled state is the one shown.
            menu->popup(QPoint(10, 10));
            QCoreApplication::processEvents();
            for (QAction* a : menu->actions()) disabledSeen += !a->isEnabled() && !a->isSeparator();
            const QImage picture = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // No kind of fault is filtered out here: whatever the check reports about a menu fails
            // the test.
            for (const QString& fault : AfxGalleryReadingFaults(menu, picture))
                ADD_FAILURE() << state << ", menu " << menu->title().toStdString() << ": " << fault.toStdString();
            menu->hide();
        }
    };
    for (const bool withImage : {false, true}) {
        if (withImage) Image("a.fts", 100, 900);
        // Style 0 stands for the ordinary look, for which no command is sent.
        for (UINT style : {0u, UINT(CMainFrame::ID_RED_STYLE), UINT(CMainFrame::ID_BLACK_STYLE)}) {
            if (style) frame->SendMessage(WM_COMMAND, style, 0);
            QCoreApplication::processEvents();
            SCOPED_TRACE(testing::Message() << (withImage ? "an image" : "no image") << ", style " << style);
            look(withImage ? "an image" : "no image");
            if (style) frame->SendMessage(WM_COMMAND, style, 0);  // off again
        }
    }
    EXPECT_GT(disabledSeen, 20) << "disabled items were judged";
}

TEST_F(FrameBarsTest, PaletteMessagesReachTheImageViews)
{
    // A window below the frame that keeps the messages it gets, so the test can tell a message
    // sent to all windows from one sent to the view alone.
    CRecordingWnd watcher;
    ASSERT_TRUE(watcher.CreateRecorder(frame));
    EXPECT_EQ(frame->SendMessage(WM_QUERYNEWPALETTE), 0);  // no image window
    frame->SendMessage(WM_PALETTECHANGED);
    // With no active view there is none to name, so the palette change is not passed on.
    EXPECT_EQ(watcher.Count(WM_IMG_PALETTECHANGED), 0);

    CVelimgDoc* doc = Image("a.fts", 0, 1000);
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    EXPECT_EQ(frame->SendMessage(WM_QUERYNEWPALETTE), TRUE);
    EXPECT_EQ(watcher.Count(WM_IMG_PALETTECHANGED), 0);  // only the active view hears of the activation

    // A change of this program's colours (night vision) is the palette change: every window below the
    // frame hears which view is active.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);
    // Switching on and off again makes two colour changes, hence at least two messages below.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);
    const auto heard = watcher.Messages(WM_IMG_PALETTECHANGED);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].wParam, reinterpret_cast<WPARAM>(view->GetSafeHwnd()));
    // The recorder stands on the stack, so its window is ended here, before TearDown destroys its
    // parent frame.
    watcher.DestroyWindow();
}

TEST(FramePalettes, ColourAndGreyEntries)
{
    CPalette colour, grey;
    ASSERT_TRUE(CMainFrame::CreateColorPalette(&colour));
    ASSERT_TRUE(CMainFrame::CreateGrayPalette(&grey));
    ASSERT_EQ(colour.GetEntryCount(), 256);
    const auto rgb = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };
    EXPECT_EQ(rgb(colour.Entries()[255]), RGB(255, 255, 255));
    EXPECT_EQ(rgb(colour.Entries()[0]), RGB(0, 0, 0));
    EXPECT_EQ(rgb(colour.Entries()[7]), RGB(255, 0, 0));
    // An index is made up as 64 * blue + 8 * green + red. Here 89 = 64 * 1 + 8 * 3 + 1, and with
    // steps of 32 for red and green and 64 for blue that gives red 32, green 96, blue 64. The top
    // step is full strength: index 7 has red 255, not 7 * 32 = 224.
    EXPECT_EQ(rgb(colour.Entries()[64 + 8 * 3 + 1]), RGB(32, 96, 64));
    // In the grey palette the index itself is the brightness of all three colours.
    EXPECT_EQ(rgb(grey.Entries()[77]), RGB(77, 77, 77));
    EXPECT_EQ(colour.Entries()[100].peFlags, 0);
}

}  // namespace
