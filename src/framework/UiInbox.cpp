#include "UiInbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "FwCheck.h"
#include "UiWait.h"

namespace fw {
namespace {

// The result of one send: the UI thread stores it, the sending worker waits for it.
struct Completion {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    LRESULT result = 0;

    // Only the first call counts, so a guard can finish with 0 after an early exit.
    void Finish(LRESULT value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished) return;
            finished = true;
            result = value;
        }
        finishedChanged.notify_all();
    }

    LRESULT Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        finishedChanged.wait(lock, [this] { return finished; });
        return result;
    }
};

struct Item {
    std::function<LRESULT()> fn;
    std::shared_ptr<Completion> completion;  // null for a post
};

class InboxReceiver;

struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;    // work queued, or a UI-thread waiter woken
    std::deque<Item> items;
    InboxReceiver* receiver = nullptr;  // lives exactly as long as the QApplication
    std::thread::id uiThread;
    bool wakePosted = false;            // a wake-up event is on its way to the receiver
    std::uint64_t wakeCount = 0;
};

// Never destroyed: a worker may still post while static objects are torn down at exit.
Inbox& TheInbox()
{
    static Inbox* inbox = new Inbox;
    return *inbox;
}

QEvent::Type WakeEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWakeLocked(Inbox& inbox);

bool Pop(Item& out)
{
    Inbox& inbox = TheInbox();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    if (inbox.items.empty()) return false;
    out = std::move(inbox.items.front());
    inbox.items.pop_front();
    // If this item's handler runs a modal loop, that loop must serve the items behind it.
    if (!inbox.items.empty()) PostWakeLocked(inbox);
    return true;
}

void Run(Item& item)
{
    if (!item.completion) {
        item.fn();
        return;
    }
    // If the handler leaves by an exception the sender still gets an answer instead of waiting forever.
    struct FinishGuard {
        Completion* completion;
        ~FinishGuard() { completion->Finish(0); }
    } guard{item.completion.get()};
    item.completion->Finish(item.fn());
}

// Serves at most `count` items, one at a time, so that a handler running a nested loop (a modal dialog, a
// framework wait) lets that loop serve the items behind it in order.
void Serve(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Item item;
        if (!Pop(item)) return;
        Run(item);
    }
}

void ShutDown(InboxReceiver* receiver);

// Lives on the UI thread as a child of the QApplication. Its wake-up event reaches it from any event loop
// on that thread, nested ones included (QDialog::exec, QMessageBox, processEvents).
class InboxReceiver final : public QObject {
public:
    explicit InboxReceiver(QObject* app) : QObject(app) { setObjectName(QStringLiteral("fw.UiInbox")); }
    ~InboxReceiver() override { ShutDown(this); }

protected:
    bool event(QEvent* e) override
    {
        bool wake = false;
        std::size_t count = 0;
        {
            // The wake-up event was made under this lock on the posting thread; reading it under the
            // lock too lets race checkers see the hand-off, which Qt's own queue hides from them.
            Inbox& inbox = TheInbox();
            std::lock_guard<std::mutex> lock(inbox.mutex);
            wake = e->type() == WakeEventType();
            if (wake) {
                inbox.wakePosted = false;  // anything queued from now on posts a new wake-up
                count = inbox.items.size();
            }
        }
        if (!wake) return QObject::event(e);
        Serve(count);
        return true;
    }
};

// Makes sure a wake-up event is on its way. Called under the inbox lock, so the receiver cannot be
// destroyed in between; at most one wake-up is outstanding.
void PostWakeLocked(Inbox& inbox)
{
    if (inbox.wakePosted || !inbox.receiver) return;
    inbox.wakePosted = true;
    QCoreApplication::postEvent(inbox.receiver, new QEvent(WakeEventType()));
}

// The QApplication is going away: no UI thread serves the inbox any more. Waiting senders get 0, queued
// posts are dropped (their captured payloads freed here), and later sends and posts are refused.
void ShutDown(InboxReceiver* receiver)
{
    Inbox& inbox = TheInbox();
    std::deque<Item> left;
    {
        std::lock_guard<std::mutex> lock(inbox.mutex);
        if (inbox.receiver != receiver) return;
        inbox.receiver = nullptr;
        inbox.uiThread = std::thread::id();
        inbox.wakePosted = false;
        ++inbox.wakeCount;
        left.swap(inbox.items);
    }
    inbox.changed.notify_all();
    for (Item& item : left)
        if (item.completion) item.completion->Finish(0);
}

// Called in the QApplication's constructor, on its thread.
void StartInbox()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    auto* receiver = new InboxReceiver(app);
    Inbox& inbox = TheInbox();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.receiver = receiver;
    inbox.uiThread = std::this_thread::get_id();
    inbox.wakePosted = false;
}

Q_COREAPP_STARTUP_FUNCTION(StartInbox)

// Queues an item for the UI thread; false when there is no UI thread (no QApplication).
bool Push(Item&& item)
{
    Inbox& inbox = TheInbox();
    {
        std::lock_guard<std::mutex> lock(inbox.mutex);
        if (!inbox.receiver) return false;
        inbox.items.push_back(std::move(item));
        PostWakeLocked(inbox);
    }
    inbox.changed.notify_all();
    return true;
}

}  // namespace

bool IsUiThread()
{
    Inbox& inbox = TheInbox();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    return inbox.receiver && inbox.uiThread == std::this_thread::get_id();
}

LRESULT SendToUi(std::function<LRESULT()> fn)
{
    if (!fn) return 0;
    if (IsUiThread()) return fn();
    FW_CHECK(WorkerLocksHeld() == 0, "cross-thread send while the sender holds a worker lock");
    auto completion = std::make_shared<Completion>();
    if (!Push(Item{std::move(fn), completion})) return 0;
    return completion->Wait();
}

void PostToUi(std::function<void()> fn)
{
    if (!fn) return;
    Push(Item{[f = std::move(fn)]() -> LRESULT {
                  f();
                  return 0;
              },
              nullptr});
}

void DrainUiInbox()
{
    if (!IsUiThread()) return;
    std::size_t count = 0;
    {
        Inbox& inbox = TheInbox();
        std::lock_guard<std::mutex> lock(inbox.mutex);
        count = inbox.items.size();
    }
    Serve(count);
}

std::uint64_t UiWakeCount()
{
    Inbox& inbox = TheInbox();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    return inbox.wakeCount;
}

void WakeUiWaiters()
{
    Inbox& inbox = TheInbox();
    {
        std::lock_guard<std::mutex> lock(inbox.mutex);
        ++inbox.wakeCount;
    }
    inbox.changed.notify_all();
}

void WaitForUiWork(std::uint64_t seen, std::chrono::steady_clock::time_point until)
{
    const bool onUi = IsUiThread();
    Inbox& inbox = TheInbox();
    std::unique_lock<std::mutex> lock(inbox.mutex);
    inbox.changed.wait_until(lock, until,
                             [&] { return inbox.wakeCount != seen || (onUi && !inbox.items.empty()); });
}

}  // namespace fw
