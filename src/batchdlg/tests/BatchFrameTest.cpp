#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>

#include "BatchFixture.h"
#include "BatchFrame.h"
#include "BrowseForFolder.h"
#include "CommonDialogs.h"
#include "DialogTemplates.h"
#include "TestControls.h"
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
