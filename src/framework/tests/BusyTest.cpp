/*
 * Checks what AfxBusyContinue does with events that arrive while long work polls it, and then key
 * states, key translation, mouse capture, cursors and wait-cursor nesting. The Busy fixture owns a
 * button and a recording window, so a test can tell a delivered event from a dropped one. Input is
 * made as Qt events: some are sent at once, others queued so that they come up inside the call
 * under test. Key states set through the test calls outlive a test body, which is why the fixture
 * clears them at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "App.h"
#include "Busy.h"
#include "Keys.h"
#include "RecordingWnd.h"

namespace {

// Delivers the key synchronously: the receiver has handled it when this returns. sendEvent does
// not take ownership, so the event can live on the stack.
void SendKey(QObject* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent ev(type, key, mods);
    QCoreApplication::sendEvent(to, &ev);
}

// Press and release both land in the middle of the widget, because a push button emits clicked
// only when the release falls inside it.
void Click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The buttons argument is the state after the event, so it is NoButton for the release while
    // the press had LeftButton there.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// A top-level window that takes Ctrl+Left for itself before its focused child sees it.
class CCtrlLeftWnd : public CWnd {
public:
    int consumed = 0;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The message carries only the Left key, so Ctrl must come from the key state, whose
        // 0x8000 bit means held down.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_LEFT && (GetKeyState(VK_CONTROL) & 0x8000)) {
            ++consumed;
            return TRUE;
        }
        return FALSE;
    }
};

}  // namespace

class Busy : public ::testing::Test {
protected:
    // One test ends with VK_ESCAPE still held, and that state alone makes AfxBusyContinue return
    // FALSE in a test that runs later.
    void TearDown() override { AfxTestClearKeyStates(); }

    // Shows a button that counts its clicks and the recording window, with nothing left pending.
    void ShowButtonAndWindow()
    {
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
        button.show();
        ASSERT_TRUE(w.CreateRecorder());
        w.ShowWindow(SW_SHOW);
        // Showing the window produces messages of its own. They are delivered here and then
        // cleared, so later counts start from zero.
        AfxPumpMessages();
        w.Clear();
    }

    QPushButton button{"押す"};
    int clicks = 0;
    CRecordingWnd w;
};

TEST_F(Busy, EscDuringTheLoopStopsItAndNeverReachesTheWindow)
{
    ASSERT_TRUE(w.CreateRecorder());
    w.ShowWindow(SW_SHOW);
    (void)GetAsyncKeyState(VK_ESCAPE);  // forget earlier presses
    // Three calls return TRUE and bring bands to 3, where the Esc is queued. The fourth call runs
    // the timer, meets the Esc and returns FALSE, so the body is not entered again and bands stays
    // 3. The limit of 50 keeps a failure from looping for ever.
    int bands = 0;
    while (AfxBusyContinue()) {
        ASSERT_LT(++bands, 50) << "Esc did not stop the loop";
        if (bands == 3) QTimer::singleShot(0, [&] { SendKey(w.GetWidget(), Qt::Key_Escape); });
    }
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(w.Count(WM_KEYDOWN), 0) << "keys are eaten while busy";
    EXPECT_TRUE(AfxBusyContinue()) << "the latch was consumed";

    // No key event is sent here: a held Esc in the key state is enough to stop the work.
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    EXPECT_FALSE(AfxBusyContinue());
}

TEST_F(Busy, KeysAfterTheEscStayQueuedForTheApplication)
{
    ASSERT_NO_FATAL_FAILURE(ShowButtonAndWindow());
    (void)GetAsyncKeyState(VK_ESCAPE);

    // Input queued while the work ran: a key, Esc, then two more keys and a click.
    auto post = [&](int key, QEvent::Type type) {
        // postEvent takes ownership and deletes the event after delivery, so it has to come from
        // the heap.
        QCoreApplication::postEvent(w.GetWidget(), new QKeyEvent(type, key, Qt::NoModifier));
    };
    post(Qt::Key_B, QEvent::KeyPress);
    post(Qt::Key_B, QEvent::KeyRelease);
    post(Qt::Key_Escape, QEvent::KeyPress);
    post(Qt::Key_Escape, QEvent::KeyRelease);
    post(Qt::Key_A, QEvent::KeyPress);
    QTimer::singleShot(0, [&] { Click(&button); });
    post(Qt::Key_C, QEvent::KeyPress);
    // This one call works through the queue: B is discarded, Esc ends the work, and A and C are
    // held back for the pump below.
    EXPECT_FALSE(AfxBusyContinue());
    EXPECT_EQ(w.Count(WM_KEYDOWN), 0) << "nothing reaches the window while busy";

    AfxPumpMessages();
    const auto downs = w.Messages(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u) << "the keys after the Esc arrive, the one before it does not";
    EXPECT_EQ(downs[0].wParam, WPARAM('A'));
    EXPECT_EQ(downs[1].wParam, WPARAM('C'));
    EXPECT_EQ(clicks, 0) << "a click during the work is still dropped";
    EXPECT_TRUE(AfxBusyContinue()) << "the held keys are not a second Esc";
}

TEST_F(Busy, PaintsHappenButClicksAreDropped)
{
    ASSERT_NO_FATAL_FAILURE(ShowButtonAndWindow());

    w.Invalidate();
    QTimer::singleShot(0, [&] { Click(&button); });
    EXPECT_TRUE(AfxBusyContinue());
    EXPECT_GE(w.Count(WM_PAINT), 1) << "a paint requested during the work happens";
    EXPECT_EQ(clicks, 0) << "a click during the work does not reach its button";

    // The same click as above, but now run by the ordinary pump, so clicks goes from 0 to 1.
    QTimer::singleShot(0, [&] { Click(&button); });
    AfxPumpMessages();
    EXPECT_EQ(clicks, 1) << "outside busy work the click arrives";
}

TEST_F(Busy, KeyStatesFromTheTestSeam)
{
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    // The result is a signed 16-bit value, so the 0x8000 bit that means down is also its sign bit.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "down reads negative";
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    AfxTestSetKeyState(VK_SHIFT, FALSE);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST(Keys, VirtualKeysFromQtKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        UINT vk;
    };
    // The modifiers matter for keys that exist twice: 5 gives '5' on the main keys and VK_NUMPAD0
    // + 5 on the keypad. Shift does not change a letter's code, and a key without a counterpart
    // gives 0.
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},      {Qt::Key_Down, Qt::NoModifier, VK_DOWN},
        {Qt::Key_A, Qt::NoModifier, 'A'},             {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_5, Qt::NoModifier, '5'},             {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},   {Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT}, {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR},   {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
        {Qt::Key_F1, Qt::NoModifier, VK_F1},          {Qt::Key_F12, Qt::NoModifier, VK_F12},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN}, {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AfxVkFromQtKey(c.key, c.mods), c.vk) << std::hex << c.key;
}

TEST(Keys, PreTranslateConsumesCtrlLeftWhileTheFocusedChildKeepsPlainLeft)
{
    CCtrlLeftWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CRecordingWnd child;
    ASSERT_TRUE(child.CreateRecorder(&top));
    child.ShowWindow(SW_SHOW);
    child.SetFocus();
    // The keys go to the native window rather than to a chosen widget, so Qt routes them to the
    // focused child and the top window gets its turn first. The handle is null until the native
    // window exists.
    QWindow* window = top.GetWidget()->windowHandle();
    ASSERT_NE(window, nullptr);

    SendKey(window, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(top.consumed, 1);
    EXPECT_EQ(child.Count(WM_KEYDOWN), 0) << "a consumed key never reaches the focused window";

    // Without Ctrl the top window returns FALSE, so consumed stays 1 and the child records its
    // first key.
    SendKey(window, Qt::Key_Left);
    EXPECT_EQ(top.consumed, 1);
    ASSERT_EQ(child.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(child.Messages(WM_KEYDOWN)[0].wParam, VK_LEFT);
}

TEST(Keys, CaptureAndCursors)
{
    CRecordingWnd a, b;
    ASSERT_TRUE(a.CreateRecorder());
    ASSERT_TRUE(b.CreateRecorder());
    EXPECT_EQ(GetCapture(), nullptr);
    // SetCapture returns the previous holder: null for the first call, then a when b takes over.
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(b.SetCapture(), &a);
    EXPECT_EQ(GetCapture(), &b);
    b.DestroyWindow();
    EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window loses the capture";
    a.SetCapture();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);

    EXPECT_EQ(AfxCursorShape(LoadCursor(nullptr, IDC_WAIT)), Qt::WaitCursor);
    EXPECT_EQ(AfxCursorShape(LoadCursor(nullptr, IDC_SIZEWE)), Qt::SizeHorCursor);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(4999)), nullptr) << "no library has that cursor";
}

TEST(App, WaitCursorNests)
{
    CWinApp app("wait");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "wait");
    app.BeginWaitCursor();
    {
        // The depth goes from 1 to 2 here and back to 1 when inner leaves its scope, so the
        // override cursor must still be set after the block.
        CWaitCursor inner;
        EXPECT_EQ(AfxWaitCursorDepth(), 2);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    app.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    app.EndWaitCursor();  // unmatched: nothing happens
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}
