/*
 * Drives the slider library through its public functions and through synthetic mouse and key
 * events, then checks the widget state and the messages that reach the parent. The fixture
 * registers the classes and makes a recording parent window before each test; controls are created
 * as its children, so their notifications land in its message list. Counts add up within a test
 * until Clear is called, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "ArrangeBoxWidget.h"
#include "CustomSliderWidget.h"
#include "DirectionButtonWidget.h"
#include "RecordingWnd.h"
#include "SliderCtl.h"

namespace {

// Sends one left-button event straight to the widget. sendEvent delivers it before returning, so a
// check on the next line already sees the effect, and the event can live on the stack.
void Press(QWidget* w, QPoint at, QEvent::Type type = QEvent::MouseButtonPress)
{
    // Qt reports the buttons still down after the event: none on a release, the left one on a
    // press or during a drag. The button that caused the event is a separate value, and a move has
    // none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

int Notifications(const CRecordingWnd& w)
{
    return w.Count(CUSTOM_SLIDER_THUMB1) + w.Count(CUSTOM_SLIDER_THUMB2) + w.Count(CUSTOM_DIRECTION_BUTTON);
}

class Sliders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs again for each test in the same process, so it relies on repeated registration
        // being harmless.
        CustomRegister(nullptr);
        ASSERT_TRUE(parent.CreateRecorder());
        parent.GetWidget()->resize(400, 200);
    }
    void TearDown() override { parent.DestroyWindow(); }
    CRecordingWnd parent;
};

TEST_F(Sliders, EveryClassNameMakesItsWidget)
{
    const char* sliders[] = {"CustomSlider", "CustomFocusSlider", "CustomAGSlider", "CustomAGBarSlider"};
    for (const char* name : sliders) {
        CWnd w;
        ASSERT_TRUE(w.Create(name, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 24), &parent, 100)) << name;
        // The cast checks the type the factory really built. The four slider names share one
        // widget class, and the kind passed to it is not checked here.
        EXPECT_NE(dynamic_cast<CustomSliderWidget*>(w.GetWidget()), nullptr) << name;
        w.DestroyWindow();
    }
    CWnd pad, box;
    ASSERT_TRUE(pad.Create("CustomDirectionButton", nullptr, WS_CHILD, CRect(0, 0, 48, 48), &parent, 101));
    ASSERT_TRUE(box.Create("CustomArrangeBox", nullptr, WS_CHILD, CRect(0, 0, 48, 48), &parent, 102));
    EXPECT_NE(dynamic_cast<DirectionButtonWidget*>(pad.GetWidget()), nullptr);
    EXPECT_NE(dynamic_cast<ArrangeBoxWidget*>(box.GetWidget()), nullptr);
}

TEST_F(Sliders, FunctionsClampAndIgnoreForeignHandles)
{
    CWnd s;
    ASSERT_TRUE(s.Create("CustomSlider", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 24), &parent, 22885));
    CustomSetSliderRange(&s, 0, 150, 0);
    CustomSetSliderPos1(&s, 25, 1);
    CustomSetSliderPos2(&s, 125, 1);
    EXPECT_EQ(CustomGetSliderPos1(&s), 25);
    EXPECT_EQ(CustomGetSliderPos2(&s), 125);
    struct Case { int set; int got; };
    // With the range 0..150, -20 is raised to 0, 150 stays and 900 is lowered to 150. Writing
    // through the AG set and reading through the Focus set also shows that both reach the same
    // thumb of a plain slider.
    const Case cases[] = {{-20, 0}, {150, 150}, {900, 150}};
    for (const Case& c : cases) {
        AGCustomSetSliderPos1(&s, c.set, 0);
        EXPECT_EQ(FocusCustomGetSliderPos1(&s), c.got) << c.set;
    }
    CustomSetSliderRange(&s, 0, 100, 0);
    EXPECT_EQ(CustomGetSliderPos2(&s), 100) << "a narrower range pulls the thumbs in";
    CustomSetSliderRange(&s, 0, 200000, 0);
    EXPECT_EQ(static_cast<CustomSliderWidget*>(s.GetWidget())->Maximum(), 65535) << "positions fit a word";
    // The recorder has not been cleared since the test began, so this covers the range and
    // position calls above as well.
    EXPECT_EQ(Notifications(parent), 0) << "setting positions from code notifies nobody";

    // Null and foreign handles are ignored.
    CustomSetSliderPos1(nullptr, 5, 1);
    // The parent is a live window of another class, so this passes the window check and is stopped
    // by the widget type instead.
    CustomSetSliderPos1(&parent, 5, 1);
    EXPECT_EQ(CustomGetSliderPos1(nullptr), 0);
    EXPECT_EQ(AGBarCustomGetSliderPos2(&parent), 0);
    CustomShowSlider1(&parent, FALSE, 1);
    CustomSetArrangeBoxPos(&s, 3);
    EXPECT_EQ(CustomGetArrangeBoxPos(&s), 0);
}

TEST_F(Sliders, DragAndKeysNotifyEachMoveWithThePositionInTheLowWord)
{
    CWnd s;
    ASSERT_TRUE(s.Create("CustomSlider", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 312, 24), &parent, 22885));
    auto* w = static_cast<CustomSliderWidget*>(s.GetWidget());
    CustomSetSliderRange(&s, 0, 150, 0);
    CustomSetSliderPos1(&s, 25, 0);
    CustomSetSliderPos2(&s, 125, 0);
    CustomSetSliderScale(&s, 10, 0);
    CustomShowSliderScale(&s, 1, 0);

    // XOf turns a position into a pixel, so the test does not depend on the slider's margins; 12
    // is half of the 24 pixel height.
    Press(w, QPoint(w->XOf(25), 12));
    EXPECT_EQ(parent.Count(CUSTOM_SLIDER_THUMB1), 0) << "taking a thumb where it is moves nothing";
    Press(w, QPoint(w->XOf(40), 12), QEvent::MouseMove);
    Press(w, QPoint(w->XOf(0) - 30, 12), QEvent::MouseMove);  // beyond the end: clamped
    Press(w, QPoint(w->XOf(0) - 30, 12), QEvent::MouseButtonRelease);
    auto moves = parent.Messages(CUSTOM_SLIDER_THUMB1);
    // Two messages for four events: the press leaves the thumb at 25, the moves take it to 40 and
    // then 0, and the release at the same point adds nothing.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(LOWORD(moves[0].wParam), 40);
    EXPECT_EQ(LOWORD(moves[1].wParam), 0);
    EXPECT_EQ(moves[1].lParam, 22885);
    EXPECT_EQ(CustomGetSliderPos1(&s), 0);

    parent.Clear();
    // Pressing on thumb 2 makes it the one the keys move; the messages below carry its code.
    Press(w, QPoint(w->XOf(125), 12));
    Press(w, QPoint(w->XOf(125), 12), QEvent::MouseButtonRelease);
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_PageUp);
    QTest::keyClick(w, Qt::Key_PageUp);  // 146 + 10 is clamped to 150
    moves = parent.Messages(CUSTOM_SLIDER_THUMB2);
    // Starting at 125, Right adds 1 and each PageUp adds the scale step of 10, giving 126, 136 and
    // 146.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(LOWORD(moves[0].wParam), 126);
    EXPECT_EQ(LOWORD(moves[1].wParam), 136);
    EXPECT_EQ(LOWORD(moves[2].wParam), 146);
    // 146 + 10 would be 156, so the end of the range holds the thumb at 150.
    QTest::keyClick(w, Qt::Key_PageUp);
    EXPECT_EQ(CustomGetSliderPos2(&s), 150);
    EXPECT_EQ(parent.Count(CUSTOM_SLIDER_THUMB1), 0);

    // A hidden thumb cannot be taken: a press goes to the other one.
    CustomShowSlider2(&s, FALSE, 1);
    parent.Clear();
    // Thumb 2 still stands at 150, one position away, but is hidden. Thumb 1 takes the press and
    // jumps from 0 to 149 with a single message.
    Press(w, QPoint(w->XOf(149), 12));
    Press(w, QPoint(w->XOf(149), 12), QEvent::MouseButtonRelease);
    EXPECT_EQ(parent.Count(CUSTOM_SLIDER_THUMB2), 0);
    ASSERT_EQ(parent.Count(CUSTOM_SLIDER_THUMB1), 1);
    EXPECT_EQ(CustomGetSliderPos1(&s), 149);
}

TEST_F(Sliders, DirectionButtonRepeatsWhileHeld)
{
    CWnd pad;
    ASSERT_TRUE(pad.Create("CustomDirectionButton", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 60), &parent, 1702));
    auto* w = static_cast<DirectionButtonWidget*>(pad.GetWidget());
    struct Case { QPoint at; DirectionButtonWidget::Direction d; };
    // The points lie 4 pixels inside the edges of the 60 x 60 button, plus its exact centre.
    const Case cases[] = {{{30, 4}, DirectionButtonWidget::Up},    {{30, 56}, DirectionButtonWidget::Down},
                          {{56, 30}, DirectionButtonWidget::Right}, {{4, 30}, DirectionButtonWidget::Left},
                          {{30, 30}, DirectionButtonWidget::None}};
    for (const Case& c : cases) EXPECT_EQ(w->DirectionAt(c.at), c.d) << c.at.x() << "," << c.at.y();

    Press(w, QPoint(56, 30));
    // No event loop has run since the press, so the repeat timer cannot have added a message yet.
    ASSERT_EQ(parent.Count(CUSTOM_DIRECTION_BUTTON), 1);
    EXPECT_EQ(parent.Messages(CUSTOM_DIRECTION_BUTTON)[0].wParam, 2u);
    EXPECT_EQ(parent.Messages(CUSTOM_DIRECTION_BUTTON)[0].lParam, 1702);
    // Repeats come while the button is held: waited for, however late a loaded machine serves their timer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return parent.Count(CUSTOM_DIRECTION_BUTTON) >= 3; }, 60000)) << "repeats while held";
    // Taken after the wait and directly before the release, with no event processing between, so
    // no repeat can slip in uncounted.
    const int held = parent.Count(CUSTOM_DIRECTION_BUTTON);
    Press(w, QPoint(56, 30), QEvent::MouseButtonRelease);
    // Waits two repeat periods, 200 ms, while processing events, so a timer left running would
    // show up in the count.
    QTest::qWait(2 * DirectionButtonWidget::kRepeatMs);
    EXPECT_EQ(parent.Count(CUSTOM_DIRECTION_BUTTON), held) << "stops on release";

    Press(w, QPoint(30, 30));
    Press(w, QPoint(30, 30), QEvent::MouseButtonRelease);
    EXPECT_EQ(parent.Count(CUSTOM_DIRECTION_BUTTON), held) << "the centre is no direction";
}

TEST_F(Sliders, ArrangeBoxSelectsOneCell)
{
    CWnd box;
    ASSERT_TRUE(box.Create("CustomArrangeBox", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 60), &parent, 1703));
    EXPECT_EQ(CustomGetArrangeBoxPos(&box), 4);
    CustomSetArrangeBoxPos(&box, 8);
    EXPECT_EQ(CustomGetArrangeBoxPos(&box), 8);
    // Unlike slider positions, cells outside 0..8 are ignored rather than clamped: -1 would
    // otherwise have selected cell 0.
    CustomSetArrangeBoxPos(&box, 9);
    CustomSetArrangeBoxPos(&box, -1);
    EXPECT_EQ(CustomGetArrangeBoxPos(&box), 8);
    Press(box.GetWidget(), QPoint(5, 5));
    EXPECT_EQ(CustomGetArrangeBoxPos(&box), 0);
    // In thirds of 20 pixels, (55, 30) is column 2 of row 1, so the cell is 1 * 3 + 2 = 5.
    Press(box.GetWidget(), QPoint(55, 30));
    EXPECT_EQ(CustomGetArrangeBoxPos(&box), 5);
    EXPECT_EQ(Notifications(parent), 0);
}

}  // namespace
