// The controller hub on real threads: lifecycle, the worker loop, events, progress, the owned message box,
// settings, the observing sites and the telescope facade on the simulated mount.
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "CatTestSupport.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "Keys.h"
#include "ObsctlStrings.h"
#include "TelCtrl.h"
#include "TelSimMount.h"
#include "VelMessages.h"
#include "Watchdog.h"

namespace {

// What a window received of the progress gauge: code, value and (for texts) the text as it arrived.
struct GaugePost {
    WPARAM code;
    // Stays 0 for the codes that carry a text, because their lParam is an address and of no use
    // after the message.
    LPARAM value;
    std::string text;
};

// Makes the window keep every gauge post, copying the text while the message is handled.
void RecordGauge(CRecordingWnd& window, std::vector<GaugePost>* posts)
{
    // The handler keeps the bare pointer, so the vector must live for as long as the window can
    // still receive gauge posts.
    window.SetHandler([posts](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_STATUS_BAR_GAUGE) return 0;
        // For these three codes lParam points to a text, or is null when there is none; for the
        // others it is a number. Mixing them up would read a number as an address.
        const bool isText = wParam == PROGRESS_INIT || wParam == PROGRESS_MSG || wParam == PROGRESS_END;
        posts->push_back({wParam, isText ? 0 : lParam,
                          isText && lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string()});
        return 0;
    });
}

std::vector<LPARAM> PositionsOf(const std::vector<GaugePost>& posts)
{
    std::vector<LPARAM> values;
    for (const auto& p : posts)
        if (p.code == PROGRESS_POS) values.push_back(p.value);
    return values;
}

}  // namespace

// ---- lifecycle and worker ----

TEST_F(CatTest, WorkerEndsSideJobsAndDestructionStopsItCleanly)
{
    // Both side jobs end after one call; the running worker clears them.
    for (int side : {CAT_SIDE_FILTER, CAT_SIDE_COOLING}) {
        // The worker reads the field as well, so it is set and polled only through Locked.
        cat->Locked([side](CTestCat& c) { c.m_nSideJob = side; });
        EXPECT_TRUE(WaitUntil([&] { return cat->Locked([](CTestCat& c) { return c.m_nSideJob; }) == 0; }))
            << "side job " << side;
    }
    EXPECT_EQ(cat->IsBusy(), 0);
    EXPECT_EQ(cat->IsCcdBusy(), 0);

    // Destroyed while its worker runs, and made again at once: the settings of the first are read back.
    cat->SetFilterWaitSec(17);
    RestartCat();
    EXPECT_EQ(cat->GetFilterWaitSec(), 17);
}

TEST_F(CatTest, ModeQueriesFollowTheJobMode)
{
    struct Case {
        int mode, busy, ccdBusy, exposure, batch, sequence;
    };
    // Mode 3 is the odd one: the controller is busy but the camera is not. In the other modes both
    // answers agree, and at most one of the last three queries is true.
    const Case cases[] = {{CAT_MODE_IDLE, 0, 0, 0, 0, 0},     {CAT_MODE_EXPOSURE, 1, 1, 1, 0, 0},
                          {CAT_MODE_FOCUS, 1, 1, 0, 0, 0},    {CAT_MODE_BATCH, 1, 1, 0, 1, 0},
                          {CAT_MODE_SEQUENCE, 1, 1, 0, 0, 1}, {3, 1, 0, 0, 0, 0}};
    // A busy worker call keeps the worker from stepping the job while the queries are asked.
    cat->HoldJobs();
    for (const auto& k : cases) {
        cat->Locked([&](CTestCat& c) { c.m_nCatMode = k.mode; });
        EXPECT_EQ(cat->IsBusy(), k.busy) << k.mode;
        EXPECT_EQ(cat->IsCcdBusy(), k.ccdBusy) << k.mode;
        EXPECT_EQ(cat->IsCcdExposureBusy(), k.exposure) << k.mode;
        EXPECT_EQ(cat->IsCcdBatchBusy(), k.batch) << k.mode;
        EXPECT_EQ(cat->IsCcdSequenceBusy(), k.sequence) << k.mode;
    }
    // Set back to idle before the worker is let go, or it would start to step a job that was never
    // set up.
    cat->Locked([](CTestCat& c) { c.m_nCatMode = CAT_MODE_IDLE; });
    cat->ReleaseJobs();
}

TEST_F(CatTest, DoCommandEnteredWhileBusyReturnsAtOnce)
{
    cat->HoldJobs();
    cat->Locked([](CTestCat& c) { c.m_nSideJob = CAT_SIDE_COOLING; });
    // The held call already owns the busy flag, so this one returns without touching the side job.
    EXPECT_EQ(cat->DoCommand(), 1);
    // Gives the worker's own passes time to come round and be turned away too; without the pause
    // the next check would prove nothing about them.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Neither this call nor the worker's passes ran the side job, and the busy flag is the first call's.
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_nSideJob; }), CAT_SIDE_COOLING);
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_bBusy; }), 1);

    cat->ReleaseJobs();
    EXPECT_TRUE(WaitUntil([&] { return cat->Locked([](CTestCat& c) { return c.m_nSideJob; }) == 0; }));
    // The flag falls only once the call that raised it has ended.
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_bBusy; }), 0);
}

// ---- events ----

TEST_F(CatTest, EventHandlersRefuseDuplicatesAndDropDeadWindows)
{
    auto second = std::make_unique<CRecordingWnd>();
    ASSERT_TRUE(second->CreateRecorder());
    // Kept as a plain value. After second is reset it is used only to ask whether the entry is
    // still listed, never to reach the window.
    HWND secondHandle = second.get();

    EXPECT_EQ(cat->AddEventHandler(&owner), 1);
    EXPECT_EQ(cat->AddEventHandler(&owner), 0);
    EXPECT_EQ(cat->AddEventHandler(secondHandle), 1);

    // Packs two numbers into one lParam, here 65537, to see that the value reaches the window
    // unchanged.
    cat->RaiseEvent(CAT_EVENT_DISCONNECTED, (1 << 16) | 1);
    // Events are posted, not sent: until the inbox is drained on this thread the windows have seen
    // nothing, and a count taken earlier would be 0.
    fw::DrainUiInbox();
    const auto events = owner.Messages(WM_CAT_EVENT);
    ASSERT_EQ(events.size(), 1u) << "a handle registered twice gets one event";
    EXPECT_EQ(events[0].wParam, static_cast<WPARAM>(CAT_EVENT_DISCONNECTED));
    EXPECT_EQ(events[0].lParam, (1 << 16) | 1);
    EXPECT_EQ(second->Count(WM_CAT_EVENT), 1);

    // The second window goes away: the next event reaches the owner only and drops the dead handle.
    second->DestroyWindow();
    second.reset();
    cat->RaiseEvent(CAT_EVENT_CAMERA_INFO, 0);
    fw::DrainUiInbox();
    // Count runs from the start of the test: one event from before the window was destroyed and
    // one after it.
    EXPECT_EQ(owner.Count(WM_CAT_EVENT), 2);
    EXPECT_EQ(cat->RemoveEventHandler(secondHandle), 0) << "the dead handle was dropped";
    EXPECT_EQ(cat->RemoveEventHandler(&owner), 1);
    EXPECT_EQ(cat->RemoveEventHandler(&owner), 0);

    cat->RaiseEvent(CAT_EVENT_CAMERA_INFO, 0);
    fw::DrainUiInbox();
    // With no handler left, raising an event is allowed and reaches nobody, so the count stays at
    // 2.
    EXPECT_EQ(owner.Count(WM_CAT_EVENT), 2);
}

TEST_F(CatTest, EventsRaisedOnAnotherThreadWhileHandlersChange)
{
    CRecordingWnd other;
    ASSERT_TRUE(other.CreateRecorder());
    ASSERT_EQ(cat->AddEventHandler(&owner), 1);
    constexpr int kRaises = 300;
    std::atomic<bool> done{false};
    // Numbers its events by the loop counter, so that a lost, doubled or reordered one shows up in
    // the comparison at the end.
    std::thread raiser([&] {
        for (int i = 0; i < kRaises; ++i) cat->RaiseEvent(CAT_EVENT_CAMERA_INFO, i);
        done = true;
    });
    // Changes the handler list on this thread for as long as events are raised on the other one.
    // How many of them the second window gets depends on timing and is not checked; the owner
    // stays registered and must get all of them.
    while (!done) {
        cat->AddEventHandler(&other);
        cat->RemoveEventHandler(&other);
    }
    raiser.join();
    fw::DrainUiInbox();
    const auto events = owner.Messages(WM_CAT_EVENT);
    ASSERT_EQ(events.size(), static_cast<size_t>(kRaises));
    for (int i = 0; i < kRaises; ++i) EXPECT_EQ(events[static_cast<size_t>(i)].lParam, i);
}

// ---- progress ----

TEST_F(CatTest, ProgressStepIsAFiftiethOfTheTotal)
{
    struct Case {
        int total, step;
    };
    const Case cases[] = {{10, 1}, {49, 1}, {50, 1}, {100, 2}, {1000, 20}, {0, 1}, {-5, 1}};
    // The division is whole: 100 / 50 = 2 and 1000 / 50 = 20, while 49 / 50 = 0 is raised to 1. A
    // total of 0 or below gives 1 too, so the step is never 0.
    for (const auto& k : cases) {
        // The first argument of 0 keeps the gauge hidden, yet the step is worked out all the same.
        cat->ShowProgressInit(0, "", k.total, 0, nullptr);
        EXPECT_EQ(cat->m_nProgressStep, k.step) << "total " << k.total;
    }
}

TEST_F(CatTest, ProgressPostsAboutFiftyPositionsAndEnds)
{
    std::vector<GaugePost> posts;
    RecordGauge(owner, &posts);

    cat->ShowProgressInit(1, "読み込み中", 1000, 0, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(cat->ShowProgress(1), 1);
    cat->ShowProgressEnd("done");
    EXPECT_EQ(cat->ShowProgress(500), 1) << "after the end nothing is shown";
    fw::DrainUiInbox();

    // Ends the test before front() and back() are used on a list that is too short.
    ASSERT_GE(posts.size(), 3u);
    EXPECT_EQ(posts.front().code, PROGRESS_INIT);
    EXPECT_EQ(posts.front().text, "読み込み中");
    EXPECT_EQ(posts.back().code, PROGRESS_END);
    EXPECT_EQ(posts.back().text, "done");
    const auto positions = PositionsOf(posts);
    // With a step of 20 the posts come at the amounts 1, 21, 41 and so on up to 981, which makes
    // 50. One either way is tolerated.
    EXPECT_GE(positions.size(), 49u);
    EXPECT_LE(positions.size(), 51u);
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GE(positions[i], positions[i - 1]);
    EXPECT_EQ(positions.front(), 0) << "1 of 1000 is 0 %";
    // A position is posted each time the amount passes the next step: the last one at 981 of 1000.
    EXPECT_EQ(positions.back(), 98);

    // An end without a shown gauge posts nothing.
    posts.clear();
    cat->ShowProgressEnd("again");
    fw::DrainUiInbox();
    EXPECT_TRUE(posts.empty());
}

TEST_F(CatTest, ProgressInPercentagesAndToAnotherWindow)
{
    CRecordingWnd target;
    ASSERT_TRUE(target.CreateRecorder());
    std::vector<GaugePost> posts;
    RecordGauge(target, &posts);

    // The fourth argument of 1 says that amounts are percentages already. They are not added up:
    // 37 followed by 12 is posted as 37 and 12, even though the gauge moves back.
    cat->ShowProgressInit(1, "solve", 100, 1, &target);
    cat->ShowProgress(37);
    cat->ShowProgress(12);
    cat->ShowProgressEnd(nullptr);
    fw::DrainUiInbox();
    EXPECT_EQ(PositionsOf(posts), (std::vector<LPARAM>{37, 12}));
    EXPECT_EQ(owner.Count(WM_STATUS_BAR_GAUGE), 0);

    // A later gauge without a target goes to the owner again.
    cat->ShowProgressInit(1, "next", 10, 0, nullptr);
    cat->ShowProgressEnd(nullptr);
    fw::DrainUiInbox();
    // The opening and the closing post; no progress was reported between them.
    EXPECT_EQ(owner.Count(WM_STATUS_BAR_GAUGE), 2);
}

TEST_F(CatTest, ProgressTextsArriveAsTheyWereWhenPosted)
{
    std::vector<GaugePost> posts;
    RecordGauge(owner, &posts);
    // Posted from the worker side, several texts in a row before the window reads any of them.
    std::thread worker([&] {
        char caption[32];
        std::strcpy(caption, "first");
        cat->ShowProgressInit(1, caption, 10, 0, nullptr);
        // Overwrites the buffer while the first post is still unread. If only the address had been
        // posted, the window would read XXXXX in place of "first".
        std::strcpy(caption, "XXXXX");
        cat->ShowProgressMsg("one");
        cat->ShowProgressMsg("two");
        // The overload that takes a resource number loads the text itself, so it arrives as a
        // string like the others.
        cat->ShowProgressMsg(IDS_CAT_ASK_GOTO);
        cat->ShowProgressEnd("last");
    });
    // Joined before draining, so that all five posts are queued and none has been read early.
    worker.join();
    fw::DrainUiInbox();
    ASSERT_EQ(posts.size(), 5u);
    const char* expected[] = {"first", "one", "two", "導入します", "last"};
    for (size_t i = 0; i < posts.size(); ++i) EXPECT_EQ(posts[i].text, expected[i]) << i;
    EXPECT_EQ(posts[1].code, PROGRESS_MSG);
}

TEST_F(CatTest, EscStopsProgressOnTheUiThread)
{
    cat->ShowProgressInit(1, "", 10, 0, nullptr);
    EXPECT_EQ(cat->ShowProgress(1), 1);
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    // The key is up again before ShowProgress is asked, so it is the press made in between that
    // has to be noticed and not a key held down.
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    EXPECT_EQ(cat->ShowProgress(1), 0);
    AfxTestClearKeyStates();
    // With the key states cleared the gauge goes on: the refusal belongs to the key press and does
    // not last.
    EXPECT_EQ(cat->ShowProgress(1), 1);
    cat->ShowProgressEnd(nullptr);
}

// ---- message box ----

TEST_F(CatTest, MessageBoxFromTheWorkerIsAnsweredWhileTheUiServesItsInbox)
{
    answer = [](const AfxMessageBoxCall&) { return IDYES; };
    // 0 stands for not answered yet, since IDYES is not 0.
    std::atomic<int> result{0};
    std::thread worker([&] { result = cat->MessageBox(&owner, "冷却を維持しますか？", "CCD", MB_YESNO); });
    // Waiting has to serve the inbox meanwhile, because the worker is blocked in MessageBox until
    // this thread has done its part.
    EXPECT_TRUE(WaitUntil([&] { return result.load() != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), IDYES);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString("冷却を維持しますか？"));
    EXPECT_EQ(boxes[0].caption, CString("CCD"));
    EXPECT_EQ(boxes[0].owner, &owner);
    // The box is opened away from the test's thread, which stays free to serve its messages.
    EXPECT_NE(boxes[0].thread, std::this_thread::get_id());
}

// ---- settings ----

TEST_F(CatTest, GotoWaitKeepsWholeSecondsThroughDays)
{
    // Takes the values on both sides of a minute, an hour and a day, and one past a week: 7 *
    // 86400 + 13 = 604813.
    for (int seconds : {0, 1, 5, 11, 59, 61, 3599, 3600, 86399, 86400, 7 * 86400 + 13}) {
        cat->SetGotoWaitSec(seconds);
        EXPECT_EQ(cat->GetGotoWaitSec(), seconds);
    }
    // 11 seconds are about 0.000127315 of a day, which binary numbers cannot hold exactly. Cutting
    // off the decimals on the way back could give 10, so the value has to be rounded.
    cat->SetGotoWaitSec(11);
    RestartCat();
    EXPECT_EQ(cat->GetGotoWaitSec(), 11) << "through the stored day fraction";
}

TEST_F(CatTest, SettingsStartAtTheirDefaultsAndSurviveARestart)
{
    EXPECT_EQ(cat->TelGetFocalLen(0), 1000);
    EXPECT_DOUBLE_EQ(cat->TelGetFratio(0), 10.0);
    EXPECT_EQ(cat->TelGetObserver(), CString("Observer Name"));
    EXPECT_EQ(cat->GetFilterWaitSec(), 5);
    EXPECT_EQ(cat->GetGotoWaitSec(), 5);
    EXPECT_DOUBLE_EQ(cat->GetWaitingAutoGuideSteady(), 10.0);
    EXPECT_EQ(cat->GetShowMsgBox(), 1);
    EXPECT_DOUBLE_EQ(cat->GetAutoImgMatchExposure(), 15.0);
    EXPECT_DOUBLE_EQ(cat->TelGetOffsetHour(), 0.0);

    // Each new value differs from its default above, so a setting that was not stored shows after
    // the restart.
    cat->TelSetFocalLen(530, 0);
    cat->TelSetFratio(5.3, 0);
    cat->TelSetObserver("観測者");
    cat->SetFilterWaitSec(9);
    cat->SetWaitingAutoGuideSteady(2.5);
    cat->SetShowMsgBox(0);
    cat->SetAutoImgMatchExposure(30.0);
    cat->TelSetOffsetHour(1.5);
    RestartCat();
    EXPECT_EQ(cat->TelGetFocalLen(0), 530);
    EXPECT_DOUBLE_EQ(cat->TelGetFratio(0), 5.3);
    EXPECT_EQ(cat->TelGetObserver(), CString("観測者"));
    EXPECT_EQ(cat->GetFilterWaitSec(), 9);
    EXPECT_DOUBLE_EQ(cat->GetWaitingAutoGuideSteady(), 2.5);
    EXPECT_EQ(cat->GetShowMsgBox(), 0);
    // Neither is stored.
    EXPECT_DOUBLE_EQ(cat->GetAutoImgMatchExposure(), 15.0);
    EXPECT_DOUBLE_EQ(cat->TelGetOffsetHour(), 0.0);
}

// ---- observing sites ----

namespace {

// The defaults leave name and longitude as the only things most tests have to choose.
CCatObsItem Site(const char* name, double longitude, double latitude = 35.0, double altitude = 0.0,
                 double zone = 9.0)
{
    CCatObsItem site;
    site.m_strName = name;
    site.m_dLongitude = longitude;
    site.m_dLatitude = latitude;
    site.m_dAltitude = altitude;
    site.m_dTimezone = zone;
    return site;
}

// Writes the stored form directly, with the entries, the count and the current index independent
// of each other, so that a test can make them disagree in ways the controller itself would not.
void WriteSites(const std::vector<std::pair<int, CString>>& items, int count, int current)
{
    for (const auto& [index, text] : items) {
        CString name;
        // The width of 3 is a minimum: 2 becomes item002, while 4321 becomes item4321 and is not
        // cut.
        name.Format("item%03d", index);
        CRegistry::Write("Location", name, text);
    }
    CRegistry::Write("Location", "Count", count);
    CRegistry::Write("Location", "Current", current);
}

}  // namespace

TEST_F(CatTest, FirstRunHasTheBuiltInSite)
{
    ASSERT_EQ(cat->GetObsItemCount(), 1);
    EXPECT_EQ(cat->GetObsName(0), CString("場所"));
    EXPECT_EQ(cat->GetCurrentObs(), 0);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsLng(), 135.0);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsLat(), 35.0);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsAlt(), 0.0);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsTz(), 9.0);
    EXPECT_EQ(cat->DeleteObsItem(0), 0) << "the last site stays";
    EXPECT_EQ(cat->GetObsItemCount(), 1);
}

TEST_F(CatTest, SiteListEditsAndIndexChecks)
{
    CCatObsItem a = Site("場所1", 139.7), b = Site("場所3", 130.4, 33.6, 12.0);
    ASSERT_EQ(cat->AddObsItem(&a), 1);
    // Each new site goes to the front and becomes current, so the built-in site has moved to index
    // 2 by now.
    ASSERT_EQ(cat->AddObsItem(&b), 1);
    // Newest first, and current.
    EXPECT_EQ(cat->GetObsName(0), CString("場所3"));
    EXPECT_EQ(cat->GetObsName(1), CString("場所1"));
    EXPECT_EQ(cat->GetObsName(2), CString("場所"));
    EXPECT_EQ(cat->GetCurrentObs(), 0);
    // Numbers 1 and 3 are taken, so the lowest free one is offered and not the one after the
    // highest.
    EXPECT_EQ(cat->GetNewObsName(), CString("場所2"));

    // Three sites make 2 the last valid index, so 3 is the first one past the end.
    for (int bad : {3, 4, -1}) {
        CCatObsItem out = Site("unchanged", 1.0);
        EXPECT_EQ(cat->GetObsName(bad), CString()) << bad;
        EXPECT_EQ(cat->GetObsItem(bad, &out), 0) << bad;
        // A refused read leaves the caller's item as it was, so old values remain usable.
        EXPECT_EQ(out.m_strName, CString("unchanged"));
        EXPECT_EQ(cat->UpdateObsItem(bad, &a), 0) << bad;
        EXPECT_EQ(cat->DeleteObsItem(bad), 0) << bad;
        EXPECT_EQ(cat->SetCurrentObs(bad), 0) << bad;
        EXPECT_EQ(cat->GetCurrentObs(), 0) << "a refused index leaves the current site";
    }
    EXPECT_EQ(cat->GetObsItemCount(), 3);

    CCatObsItem changed = Site("峠", 138.0, 36.0, 1500.0);
    EXPECT_EQ(cat->UpdateObsItem(1, &changed), 1);
    CCatObsItem out;
    EXPECT_EQ(cat->GetObsItem(1, &out), 1);
    EXPECT_EQ(out.m_strName, CString("峠"));
    EXPECT_DOUBLE_EQ(out.m_dAltitude, 1500.0);

    // Deleting site 2 while site 0 is current leaves 0; deleting with current 1 lowers it.
    EXPECT_EQ(cat->DeleteObsItem(2), 1);
    EXPECT_EQ(cat->GetCurrentObs(), 0);
    EXPECT_EQ(cat->SetCurrentObs(1), 1);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsLat(), 36.0);
    // The list is now 場所3, 峠 with 峠 current at 1. Removing the entry before it moves 峠 to 0, and
    // the current index has to follow so that the same site stays in use.
    EXPECT_EQ(cat->DeleteObsItem(0), 1);
    EXPECT_EQ(cat->GetCurrentObs(), 0);
    EXPECT_EQ(cat->GetObsName(0), CString("峠"));
}

TEST_F(CatTest, NewSiteNameRunsOutAfterAHundred)
{
    for (int n = 1; n <= 100; ++n) {
        CString name;
        name.Format("場所%d", n);
        CCatObsItem site = Site(name, 135.0);
        cat->AddObsItem(&site);
    }
    // With numbers 1 to 100 all in use there is no name to offer, and the result is an empty
    // string that callers have to expect.
    EXPECT_EQ(cat->GetNewObsName(), CString());
    // Newest first: 場所n sits at 100 - n, the built-in site last.
    EXPECT_EQ(cat->GetObsName(100 - 58), CString("場所58"));
    EXPECT_EQ(cat->DeleteObsItem(100 - 58), 1);
    // Freeing one number in the middle is enough: the search starts again from the lowest number
    // and finds 58.
    EXPECT_EQ(cat->GetNewObsName(), CString("場所58"));
}

TEST_F(CatTest, SitesSurviveARestart)
{
    CCatObsItem a = Site("東京, 本郷", 139.76, 35.71, 40.0), b = Site("那覇", 127.68, 26.21, 5.0);
    cat->AddObsItem(&a);
    cat->AddObsItem(&b);
    // The current site is set away from the newest one, so that a restart falling back to index 0
    // would be noticed.
    ASSERT_EQ(cat->SetCurrentObs(1), 1);
    RestartCat();

    ASSERT_EQ(cat->GetObsItemCount(), 3);
    EXPECT_EQ(cat->GetObsName(0), CString("那覇"));
    EXPECT_EQ(cat->GetObsName(1), CString("東京, 本郷")) << "a comma in the name survives";
    EXPECT_EQ(cat->GetObsName(2), CString("場所"));
    EXPECT_EQ(cat->GetCurrentObs(), 1);
    // Compared with a tolerance, as the coordinates have been to the settings and back.
    EXPECT_NEAR(cat->GetCurrentObsLng(), 139.76, 1e-6);
    EXPECT_NEAR(cat->GetCurrentObsAlt(), 40.0, 1e-6);

    // Deleting shrinks the stored list too: the stale last entry is not read back.
    EXPECT_EQ(cat->DeleteObsItem(0), 1);
    RestartCat();
    EXPECT_EQ(cat->GetObsItemCount(), 2);
    EXPECT_EQ(cat->GetObsName(0), CString("東京, 本郷"));
}

TEST_F(CatTest, StoredSiteListsWithGapsOrBadIndexes)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, CString>> items;
        int count, current;
        std::vector<CString> names;
        // A position in the list that was read, whereas current above is the number of the stored
        // entry. Gaps make the two differ: entries 0 and 2 are read as positions 0 and 1, so a
        // stored current of 2 becomes 1.
        int expectedCurrent;
    };
    // Made by the site class itself, so the cases differ only in numbering, count and current
    // index, and not in the format of an entry.
    const CString s0 = Site("A", 130.0).MakeRegString(), s1 = Site("B", 131.0).MakeRegString(),
                  s2 = Site("C", 132.0).MakeRegString();
    const Case cases[] = {
        {"gap in the numbering", {{0, s0}, {2, s2}}, 3, 2, {"A", "C"}, 1},
        {"gap before the current site", {{1, s1}, {2, s2}}, 3, 1, {"B", "C"}, 0},
        {"current beyond the list", {{0, s0}, {1, s1}}, 2, 7, {"A", "B"}, 0},
        {"negative current", {{0, s0}, {1, s1}}, 2, -1, {"A", "B"}, 0},
        {"entries above the count", {{0, s0}, {1, s1}, {2, s2}}, 2, 0, {"A", "B"}, 0},
        {"count without entries", {}, 3, 0, {"場所"}, 0},
        // A damaged count costs no more than the entries present.
        {"huge count", {{0, s0}, {1, s1}}, 1000000000, 1, {"A", "B"}, 1},
        {"huge count, far entry", {{0, s0}, {4321, s2}}, 2000000000, 4321, {"A", "C"}, 1},
    };
    // Trying each number up to a count of two thousand million would run far beyond this limit, so
    // the watchdog is what tests the last two cases.
    Watchdog watchdog(std::chrono::seconds(60));
    for (const auto& k : cases) {
        // The old controller is gone before its section is replaced, so nothing it still writes
        // can mix with the new entries.
        DestroyCat();
        CRegistry::DeleteSection(CRegistry::keyProduct, "Location");
        WriteSites(k.items, k.count, k.current);
        MakeCat();
        // Ends the test on a wrong length, before names are read from positions that do not exist.
        ASSERT_EQ(cat->GetObsItemCount(), static_cast<int>(k.names.size())) << k.what;
        for (size_t i = 0; i < k.names.size(); ++i)
            EXPECT_EQ(cat->GetObsName(static_cast<int>(i)), k.names[i]) << k.what;
        EXPECT_EQ(cat->GetCurrentObs(), k.expectedCurrent) << k.what;
        EXPECT_NE(cat->GetCurrentObsLng(), -99.0) << k.what;
    }
}

// ---- telescope facade ----

namespace {

// A chart that answers the controller's sky questions: every position has the given altitude, and
// positions of fixed objects are known.
class CatFakeSky : public CCorVelEx {
public:
    CString Doit(const char* command) override
    {
        // A std::string must not be built from a null pointer, so a null command is taken as empty
        // text.
        const std::string text(command ? command : "");
        // Answers any question that contains this property, whatever the object, and gives an
        // empty text for everything else.
        if (text.find(".Position.Altitude") != std::string::npos) return altitude;
        return CString();
    }
    // The altitude in degrees as text. A test changes it to move the whole sky above or below the
    // horizon.
    CString altitude = "45.0";
};

}  // namespace

class CatTelescopeTest : public CatTest {
protected:
    void SetUp() override
    {
        // 2023-11-14 22:13:20 UTC, standing still unless a test moves it.
        AfxSetTestClock(1.7e9, 9 * 60);
        // The options belong to the mount class and not to one mount, so they are put back both
        // here and in TearDown. Otherwise a test that refuses connections would spoil the next
        // one.
        CTelSimMount::SetOptions(CTelSimOptions());
        CatTest::SetUp();
        cat->SetCorVel(&sky);
    }
    void TearDown() override
    {
        // Runs while sky, the clock and the options are still there, since the controller holds a
        // pointer to sky until it is gone.
        CatTest::TearDown();
        CTelSimMount::SetOptions(CTelSimOptions());
        AfxClearTestClock();
    }

    // The right ascension (hours) on the site's meridian now, plus hours.
    double MeridianRaPlus(double hours)
    {
        // GetLst gives degrees, and 15 degrees make one hour.
        const double lst = GetLst(cat->GetNowJd(), cat->GetCurrentObsLng()) / 15.0;
        // Adding 24 keeps fmod away from negative values: at 0.5 hours of sidereal time and -1 the
        // sum is 23.5, where without it the result would be -0.5.
        return std::fmod(lst + hours + 24.0, 24.0);
    }

    // Moves the test clock on until the mount stands still; false when it never does.
    bool RunUntilStill(int maxSeconds = 120)
    {
        // The test clock moves only when told, so the mount advances one second per pass and the
        // wait takes no real time to speak of.
        for (int s = 0; s < maxSeconds && cat->TelIsBusy(); ++s) AfxAdvanceTestClock(1000);
        return cat->TelIsBusy() == 0;
    }

    CatFakeSky sky;
};

TEST_F(CatTelescopeTest, GotoReachesTheTargetAndSetsThePierSide)
{
    ASSERT_EQ(cat->TelConnect(), 1);
    EXPECT_EQ(cat->TelIsConnected(), 1);
    EXPECT_EQ(cat->TelGetTelescopeName(), CString(CTelCtrl::kSimulatorDriver));

    struct Case {
        double hourAngle;  // hours west of the meridian
        int east;
    };
    for (const Case k : {Case{1.0, 1}, Case{-1.0, 0}}) {
        // Right ascension is sidereal time less hour angle, hence the minus: a target one hour
        // west of the meridian has a right ascension one hour smaller.
        const double ra = MeridianRaPlus(-k.hourAngle);
        ASSERT_EQ(cat->TelLook(ra, 30.0, 0), 1) << k.hourAngle;
        EXPECT_EQ(cat->TelIsBusy(), 1);
        EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_bGotoPending; }), 1);
        EXPECT_DOUBLE_EQ(cat->Locked([](CTestCat& c) { return c.m_dGotoRa; }), ra);
        ASSERT_TRUE(RunUntilStill());
        double gotRa = 0.0, gotDec = 0.0;
        ASSERT_EQ(cat->TelGetPos(&gotRa, &gotDec), 1);
        EXPECT_NEAR(gotRa, ra, 1e-6);
        EXPECT_NEAR(gotDec, 30.0, 1e-6);
        // A target west of the meridian puts the telescope on the east side of the pier, and the
        // other way round.
        EXPECT_EQ(cat->TelGetTelescopeEast(), k.east) << k.hourAngle;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatTelescopeTest, GotoAsksFirstAndRefusesBelowTheHorizon)
{
    ASSERT_EQ(cat->TelConnect(), 1);
    const double ra = MeridianRaPlus(0.5);

    answer = [](const AfxMessageBoxCall&) { return IDCANCEL; };
    EXPECT_EQ(cat->TelLook(ra, 30.0, 1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString("導入します"));
    EXPECT_EQ(cat->TelIsBusy(), 0);

    // At an altitude of exactly 0 the target is below: refused without a question when ask is 0, with
    // the message when it is set.
    sky.altitude = "0.0";
    // Empties the list so that the next check sees only boxes opened from here on.
    boxes.clear();
    EXPECT_EQ(cat->TelLook(ra, 30.0, 0), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(cat->TelLook(ra, 30.0, 1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    // A result of 0 from Find means that the text begins with this message; the site named after
    // it is checked on its own.
    EXPECT_EQ(boxes[0].text.Find("天体が地平線下なので導入できません。\n観測地: "), 0) << boxes[0].text.GetString();
    EXPECT_NE(boxes[0].text.Find(cat->GetObsName(cat->GetCurrentObs())), -1) << "the site in use is named";
    EXPECT_EQ(cat->TelIsBusy(), 0);
    // A refused goto must not leave a pending target behind.
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_bGotoPending; }), 0);

    // Without a chart nothing counts as above the horizon.
    cat->SetCorVel(nullptr);
    sky.altitude = "45.0";
    EXPECT_EQ(cat->TelLook(ra, 30.0, 0), 0);
}

TEST_F(CatTelescopeTest, AbortStopsAGotoOnTheWay)
{
    ASSERT_EQ(cat->TelConnect(), 1);
    const double ra = MeridianRaPlus(2.0);
    ASSERT_EQ(cat->TelLook(ra, 10.0, 0), 1);
    // Two seconds are enough to set the mount moving but not to arrive, which the next line
    // confirms.
    AfxAdvanceTestClock(2000);
    ASSERT_EQ(cat->TelIsBusy(), 1);
    cat->TelAbort();
    EXPECT_EQ(cat->TelIsBusy(), 0);
    double stoppedRa = 0.0, stoppedDec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&stoppedRa, &stoppedDec), 1);
    AfxAdvanceTestClock(10000);
    double laterRa = 0.0, laterDec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&laterRa, &laterDec), 1);
    // Declination is compared because, unlike right ascension, it does not change with sidereal
    // time when a mount stands still.
    EXPECT_NEAR(laterDec, stoppedDec, 1e-9) << "the mount stays where it stopped";
    EXPECT_GT(std::fabs(stoppedDec - 10.0), 1.0) << "it stopped short of the target";
}

TEST_F(CatTelescopeTest, SyncMakesThePositionReadBackInHours)
{
    ASSERT_EQ(cat->TelConnect(), 1);
    // 150 degrees read back as 10 hours.
    ASSERT_EQ(cat->TelSync(10.0, 20.0, 0), 1);
    double ra = 0.0, dec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    EXPECT_NEAR(ra, 10.0, 1e-9);
    EXPECT_NEAR(dec, 20.0, 1e-9);

    // Asked first; No leaves the position.
    answer = [](const AfxMessageBoxCall&) { return IDNO; };
    EXPECT_EQ(cat->TelSync(11.0, 21.0, 1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString("同期します"));
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    EXPECT_NEAR(ra, 10.0, 1e-9);

    // Without a target there is nothing to sync on, and nothing is asked.
    boxes.clear();
    // The overload with one argument takes its position from the target object. None is set yet,
    // so it fails before the question.
    EXPECT_EQ(cat->TelSync(1), 0);
    EXPECT_TRUE(boxes.empty());

    // On the chart's target, after a Yes.
    answer = [](const AfxMessageBoxCall&) { return IDYES; };
    // The right ascension is in hours like the rest of the facade, so 5.588 is read back
    // unchanged.
    cat->SetTargetObject("M 42", 5.588, -5.39);
    EXPECT_EQ(cat->TelSync(1), 1);
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    EXPECT_NEAR(ra, 5.588, 1e-9);
    EXPECT_NEAR(dec, -5.39, 1e-9);

    // A disconnected telescope reads nothing.
    cat->TelDisconnect();
    EXPECT_EQ(cat->TelIsConnected(), 0);
    EXPECT_EQ(cat->TelGetPos(&ra, &dec), 0);
    EXPECT_EQ(cat->TelSync(10.0, 20.0, 0), 0);
}

TEST_F(CatTelescopeTest, ConnectThroughADriverKeepsThePierSide)
{
    cat->TelSetTelescopeEast(0);
    // The first name is the one shown, the second selects the driver. The mount is the same
    // simulator as before, but the telescope name now follows the first argument.
    ASSERT_EQ(cat->TelConnectVelorr("Simulator", CTelCtrl::kSimulatorDriver, "COM3"), 1);
    // Connecting must not reset the side chosen before it. Both values are tried, as one alone
    // could match a default.
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_bTelescopeEast; }), 0);
    EXPECT_EQ(cat->TelGetTelescopeName(), CString("Simulator"));
    cat->TelDisconnect();

    cat->TelSetTelescopeEast(1);
    ASSERT_EQ(cat->TelConnectVelorr("Simulator", CTelCtrl::kSimulatorDriver, "COM3"), 1);
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_bTelescopeEast; }), 1);

    // Refused connections leave the telescope unconnected.
    cat->TelDisconnect();
    // A driver name that does not exist is refused, with no question asked and nothing left
    // connected.
    EXPECT_EQ(cat->TelConnectVelorr("x", "NoSuchDriver", "COM1"), 0);
    CTelSimOptions options;
    options.refuseConnect = true;
    CTelSimMount::SetOptions(options);
    EXPECT_EQ(cat->TelConnect(), 0);
    EXPECT_EQ(cat->TelIsConnected(), 0);
}

TEST_F(CatTelescopeTest, SlewsWithTheDirectionButtons)
{
    ASSERT_EQ(cat->TelConnect(), 1);
    // Starts from a known place well away from the pole, so that a second of slewing has room in
    // declination.
    ASSERT_EQ(cat->TelSync(MeridianRaPlus(0.0), 30.0, 0), 1);
    EXPECT_EQ(cat->TelGetSlewSpeedMax(), CTelSimMount::kSlewSpeedCount);
    double ra = 0.0, before = 0.0, after = 0.0;
    ASSERT_EQ(cat->TelGetPos(&ra, &before), 1);
    // South at the fastest speed for one second, then released.
    ASSERT_EQ(cat->TelSlew(2, 1, CTelSimMount::kSlewSpeedCount - 1), 1);
    EXPECT_EQ(cat->TelIsBusy(), 1);
    AfxAdvanceTestClock(1000);
    ASSERT_EQ(cat->TelSlew(2, 0), 1);
    EXPECT_EQ(cat->TelIsBusy(), 0);
    ASSERT_EQ(cat->TelGetPos(&ra, &after), 1);
    // The distance is the speed factor times the sidereal rate times one second. Index 3 has to be
    // the fastest speed, the one requested above as the count less one. Moving south lowers the
    // declination, so before is the larger value.
    EXPECT_NEAR(before - after, CTelSimMount::kSlewFactors[3] * CTelSimMount::kSiderealDegPerSec, 1e-6);
    // Without a speed the default one is used.
    ASSERT_EQ(cat->TelSlew(2, 1), 1);
    AfxAdvanceTestClock(1000);
    ASSERT_EQ(cat->TelSlew(2, 0), 1);
    ASSERT_EQ(cat->TelGetPos(&ra, &before), 1);
    // before now holds the position after the second slew and after the one from which it started,
    // so the operands have changed places.
    EXPECT_NEAR(after - before, CTelSimMount::kSlewFactors[CTelCtrl::kDefaultSlewSpeed] * CTelSimMount::kSiderealDegPerSec,
                1e-6);
}

TEST_F(CatTelescopeTest, TimeOffsetMovesTheDateSentToTheTelescope)
{
    struct Case {
        double offset;
        tagADATE sent;
    };
    // The time given is ten past midnight on New Year's Day. An offset of -1.5 hours leads back to
    // 22:40 the evening before, so day, month and year have to carry over; 1.5 hours forward stay
    // within the day.
    const Case cases[] = {
        {-1.5, {2007, 12, 31, 22, 40, 0.0, 9.0}},
        {1.5, {2008, 1, 1, 1, 40, 0.0, 9.0}},
        {0.0, {2008, 1, 1, 0, 10, 0.0, 9.0}},
        {-0.25, {2007, 12, 31, 23, 55, 0.0, 9.0}},
    };
    for (const auto& k : cases) {
        cat->TelSetOffsetHour(k.offset);
        cat->TelSetDateObs(2008, 1, 1, 0, 10, 0.0, 9.0, 135.0, 35.0, 10.0);
        CTelSky clock;
        // No telescope is connected in this test: the control keeps the last clock it was given,
        // and that is what is read back.
        ASSERT_EQ(cat->TelGetCtrl()->GetLastClock(&clock), 1);
        // Compared as Julian dates, where 1e-8 of a day is just under a millisecond. The zone and
        // the site beneath must come through untouched by the offset.
        EXPECT_NEAR(clock.jdUt, GetJd(&k.sent), 1e-8) << "offset " << k.offset;
        EXPECT_DOUBLE_EQ(clock.zone, 9.0);
        EXPECT_DOUBLE_EQ(clock.site.latitude, 35.0);
        EXPECT_DOUBLE_EQ(clock.site.longitude, 135.0);
        EXPECT_DOUBLE_EQ(clock.site.altitude, 10.0);
    }
}

TEST_F(CatTelescopeTest, OpticsAndFlagsPassThrough)
{
    // Index 1 is the second telescope, with optics of its own beside those of index 0.
    cat->TelSetFocalLen(400, 1);
    cat->TelSetFratio(4.0, 1);
    cat->TelSetSubTelescope(1);
    EXPECT_EQ(cat->TelGetFocalLen(1), 400);
    EXPECT_DOUBLE_EQ(cat->TelGetFratio(1), 4.0);
    EXPECT_EQ(cat->TelGetSubTelescope(), 1);
    cat->TelSetSubTelescope(0);
    // These are the answers without a connected telescope, so callers can ask at any time.
    EXPECT_EQ(cat->TelIsPullPos(), 1);
    EXPECT_EQ(cat->TelIsShowPad(), 0);
    EXPECT_EQ(cat->TelGetMessage(0), CString());
}
