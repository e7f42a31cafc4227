#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <new>
#include <thread>

#include "BatchFixture.h"
#include "BatchFrame.h"
#include "BrowseForFolder.h"
#include "CommonDialogs.h"
#include "DialogTemplates.h"
#include "TestControls.h"
#include "Watchdog.h"
#include "ui_FrameTestDlg.h"

constexpr UINT IDD_FRAMETEST = 9951;
AFX_DIALOG_TEMPLATE(IDD_FRAMETEST, FrameTestDlg)

namespace {

class FrameTest : public BatchFixture {
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        ASSERT_TRUE(dlg.Create(IDD_FRAMETEST, nullptr));
        ASSERT_TRUE(lists.Attach(&dlg, {1001, 1002, 1003, 1004, 1005, 1006}));
    }
    void TearDown() override
    {
        dlg.DestroyWindow();
        BatchFixture::TearDown();
    }
    BOOL Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
    CString Text(int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }

    CDialog dlg{0};
    CBatchList lists;
};

TEST_F(FrameTest, EmptyListDisablesOkAndRemove)
{
    lists.Fill();
    lists.UpdateStatus(&dlg);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(1004));
    EXPECT_FALSE(Enabled(1005));
    EXPECT_EQ(Text(1003), "[ 0枚 ]");
    lists.Remove();  // nothing chosen: nothing happens
    EXPECT_EQ(lists.m_Spare.GetCount(), 0);
}

TEST_F(FrameTest, RemovedEntriesWaitInTheSpareListAndComeBack)
{
    CDocument* a = Open(WriteFits("a.fts", MakeImage(4, 3, 1, "2024-01-01T20:00:00")));
    CDocument* b = Open(WriteFits("b.fts", MakeImage(4, 3, 2, "2024-01-01T21:00:00")));
    lists.Fill();
    lists.UpdateStatus(&dlg);
    EXPECT_EQ(Text(1003), "[ 2枚 ]");
    lists.m_List.SetCurSel(1);
    lists.Remove();
    EXPECT_EQ(lists.m_List.GetCurSel(), 0);  // the new last entry
    ASSERT_EQ(lists.m_Spare.GetCount(), 1);
    EXPECT_EQ(lists.m_Spare.GetItemDataPtr(0), b);
    lists.UpdateStatus(&dlg);
    EXPECT_TRUE(Enabled(1005));
    EXPECT_EQ(Text(1003), "[ 1枚 ]");

    AfxTestWhenModal([](CWnd* add) { AfxTestClick(add, IDOK); });
    EXPECT_TRUE(lists.AddFromSpare(&dlg, TRUE));
    ASSERT_EQ(lists.GetCount(), 2);
    EXPECT_EQ(lists.m_List.GetItemDataPtr(0), a);  // by date again
    EXPECT_EQ(lists.m_List.GetItemDataPtr(1), b);
    EXPECT_EQ(lists.m_Spare.GetCount(), 0);
}

TEST_F(FrameTest, ChosenFilesAreListedByTheTimesInTheirHeaders)
{
    // Chosen out of order; the file that cannot be read goes last and is told, once.
    const std::vector<CString> chosen = {WriteFits("late.fts", MakeImage(4, 3, 1, "2024-01-01T23:00:00")),
                                         WriteJunk("bad.fts"),
                                         WriteFits("early.fts", MakeImage(4, 3, 1, "2024-01-01T20:00:00")),
                                         WriteFits("middle.fts", MakeImage(4, 3, 1, "2024-01-01T21:30:00"))};
    AfxSetCommonDialogResponder([chosen](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        answer.paths = chosen;
        return answer;
    });
    boxes.clear();
    ASSERT_TRUE(lists.AddFiles());
    ASSERT_EQ(lists.GetCount(), 4);
    const char* order[] = {"early.fts", "middle.fts", "late.fts", "bad.fts"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(QFileInfo(lists.m_List.GetPathName(i).GetString()).fileName(), order[i]) << i;
    int told = 0;
    for (const CString& box : boxes) told += box.Find("bad.fts") >= 0 ? 1 : 0;
    EXPECT_EQ(told, 1);
}

TEST_F(FrameTest, CancelledFileChoiceLeavesTheListAlone)
{
    const CString path = WriteFits("c.fts", MakeImage(4, 3, 1));
    lists.m_List.AddFile(path);
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) { return AfxCommonDialogAnswer::Cancel(); });
    EXPECT_FALSE(lists.AddFiles());
    EXPECT_EQ(lists.GetCount(), 1);
    EXPECT_TRUE(lists.HasFiles());
}

TEST_F(FrameTest, ARunDisablesAllButTheAbortButtonUntilItEnds)
{
    CBatchRun run;
    EXPECT_FALSE(run.RequestAbort());  // idle: OK is OK
    run.Begin(&dlg);
    EXPECT_TRUE(run.m_bRunning);
    EXPECT_EQ(Text(IDOK), "中断");
    EXPECT_TRUE(Enabled(IDOK));
    for (int id : {1001, 1004, 1006, 1007, IDCANCEL}) EXPECT_FALSE(Enabled(id)) << id;

    // The abort button pressed while the loop pumps stops the run after the entry in work.
    EXPECT_FALSE(run.Abort());
    QTimer::singleShot(0, [&] { EXPECT_TRUE(run.RequestAbort()); });
    EXPECT_TRUE(run.Abort());
    EXPECT_FALSE(run.m_bRunning);
    run.End(&dlg);
    EXPECT_EQ(Text(IDOK), "OK");
    EXPECT_TRUE(Enabled(1007));
    EXPECT_FALSE(run.m_bAbort);
}

TEST_F(FrameTest, SummaryCountsWhatFailed)
{
    CBatchRun run;
    run.m_nDone = 3;
    run.Summary();
    run.m_nFailed = 2;
    run.Summary();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "3枚の画像を処理しました。");
    EXPECT_EQ(boxes[1], "5枚中3枚の画像を処理しました。処理できなかった画像があります。");
}

namespace {

// What the work ahead found for an entry: the first sample of the image it was given, on which thread,
// and how many such outcomes are alive.
struct FirstSample : CBatchList::AheadOutcome {
    explicit FirstSample(float value) : value(value) { ++alive; }
    ~FirstSample() override { --alive; }
    float value;
    std::thread::id thread = std::this_thread::get_id();
    static std::atomic<int> alive;
};
std::atomic<int> FirstSample::alive{0};

}  // namespace

// The work ahead reads and works the file entries on threads of their own, finishing them in any order;
// the run takes each one's outcome in the list's order. A file that cannot be read is told when the run
// comes to it, on the window's thread; an entry whose work fails on its thread (the memory ran out) is
// read anew for the run, which does its work itself; a thread that sends to the window while the run
// waits for it is served.
TEST_F(FrameTest, WorkAheadGivesEachOutcomeInTheListsOrderAndLeavesFailuresToTheRun)
{
    Watchdog dog;
    std::map<CString, float> bases;
    for (int i = 0; i < 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.fts", i);
        const CString path = WriteFits(name, MakeImage(4, 3, static_cast<float>(100 * i)));
        bases[QFileInfo(path.GetString()).fileName().toUtf8().constData()] = static_cast<float>(100 * i);
        lists.m_List.AddFile(path);
    }
    lists.m_List.AddFile(WriteJunk("bad.fts"));
    std::vector<int> entries;
    for (int i = 0; i < lists.GetCount(); ++i) entries.push_back(i);
    const auto nameOf = [&](int index) { return CString(QFileInfo(lists.m_List.GetPathName(index).GetString()).fileName().toUtf8().constData()); };
    int failing = -1, sending = -1;
    for (int i = 0; i < lists.GetCount(); ++i) {
        if (nameOf(i) == "f07.fts") failing = i;
        if (nameOf(i) == "f03.fts") sending = i;
    }
    ASSERT_GE(failing, 0);
    ASSERT_GE(sending, 0);
    const HWND window = dlg.GetSafeHwnd();
    std::vector<std::thread::id> toldOn;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        boxes.push_back(call.text);
        toldOn.push_back(std::this_thread::get_id());
        return IDOK;
    });
    dog.Step("work ahead");
    lists.WorkAhead(entries, 3, 4, [&] {
        return CBatchList::AheadWork([&, window, failing, sending](int index, CVelImage& image) -> std::unique_ptr<CBatchList::AheadOutcome> {
            // the later entries quicker: the threads finish out of order
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (12 - index % 12)));
            if (index == sending) ::SendMessage(window, WM_NULL, 0, 0);
            if (index == failing) {
                image.GetRowAdr(0, 0)[0] = -1.0f;  // half done when it fails
                throw std::bad_alloc();
            }
            return std::make_unique<FirstSample>(image.GetRowAdr(0, 0)[0]);
        });
    });
    for (int i = 0; i < lists.GetCount(); ++i) {
        dog.Step("entry " + std::to_string(i));
        const CString name = nameOf(i);
        CVelImage* image = lists.EntryImage(i, FALSE, nullptr);
        const auto* found = dynamic_cast<const FirstSample*>(lists.WorkedAhead());
        if (name == "bad.fts") {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr) << name.GetString();
        EXPECT_EQ(image->GetRowAdr(0, 0)[0], bases[name]) << name.GetString();
        if (i == failing) {
            EXPECT_EQ(found, nullptr);  // the run's to do
            continue;
        }
        ASSERT_NE(found, nullptr) << name.GetString();
        EXPECT_EQ(found->value, bases[name]) << name.GetString();
        EXPECT_NE(found->thread, std::this_thread::get_id());
    }
    lists.StopAhead();
    int told = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
        if (boxes[k].Find("bad.fts") < 0) continue;
        ++told;
        EXPECT_EQ(toldOn[k], std::this_thread::get_id());
    }
    EXPECT_EQ(told, 1);
}

// A run stopped in the middle ends the work ahead: its threads end, and what they found for entries the
// run never took goes with them (only the entry given last stays until the next); no work runs after.
TEST_F(FrameTest, AStopInTheMiddleEndsTheWorkAheadAndWhatItFound)
{
    Watchdog dog;
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%02d.fts", i);
        lists.m_List.AddFile(WriteFits(name, MakeImage(4, 3, static_cast<float>(i))));
    }
    std::vector<int> entries;
    for (int i = 0; i < lists.GetCount(); ++i) entries.push_back(i);
    std::atomic<int> works{0}, working{0};
    lists.WorkAhead(entries, 4, 6, [&] {
        return CBatchList::AheadWork([&](int, CVelImage& image) -> std::unique_ptr<CBatchList::AheadOutcome> {
            ++working;
            ++works;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            auto found = std::make_unique<FirstSample>(image.GetRowAdr(0, 0)[0]);
            --working;
            return found;
        });
    });
    for (int i = 0; i < 3; ++i) {
        dog.Step("entry " + std::to_string(i));
        ASSERT_NE(lists.EntryImage(i, FALSE, nullptr), nullptr);
        ASSERT_NE(lists.WorkedAhead(), nullptr);
    }
    dog.Step("stop");
    lists.StopAhead();
    EXPECT_EQ(working.load(), 0);
    EXPECT_EQ(FirstSample::alive.load(), 1);  // the entry given last
    EXPECT_LE(works.load(), 3 + 6);           // never more than the window ahead of the run
    const int worksAtStop = works.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(works.load(), worksAtStop);
    // The next entry is read as usual, without its work.
    ASSERT_NE(lists.EntryImage(3, FALSE, nullptr), nullptr);
    EXPECT_EQ(lists.WorkedAhead(), nullptr);
    EXPECT_EQ(FirstSample::alive.load(), 0);
}

TEST(BrowseForFolder, LongPathsLoseTheirFront)
{
    auto width = [](const CString& text) { return text.GetLength() * 10; };  // 10 pixels a character
    EXPECT_EQ(ElideFolderPath("/home/obs", 200, width), "/home/obs");
    // 20 characters in 100 pixels: 20 x 100 / 200 + 3 = 13 dropped.
    EXPECT_EQ(ElideFolderPath("/data/2024/m42/light", 100, width), "...2/light");
}

TEST(BrowseForFolder, StartsInTheGivenFolderAndGivesThePath)
{
    AfxCommonDialogCall seen;
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        seen = call;
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        answer.paths = {"/tmp"};
        return answer;
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "/tmp", "ﾃﾞｽｸﾄｯﾌﾟ", "保存先", 0), "/tmp");
    EXPECT_EQ(seen.kind, AfxCommonDialogCall::Folder);
    EXPECT_EQ(seen.initialDir, "/tmp");
    EXPECT_EQ(seen.title, "保存先");
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) { return AfxCommonDialogAnswer::Cancel(); });
    EXPECT_EQ(BrowseForFolder(nullptr, "/no/such/folder", "", "", 0), "");
    AfxSetCommonDialogResponder({});
}

}  // namespace
