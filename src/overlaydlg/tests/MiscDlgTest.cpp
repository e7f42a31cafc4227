// The user object files: the stored list, its editing, and what OK tells the chart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "CommonDialogs.h"
#include "MiscDlg.h"
#include "ModalSteps.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

using Strings = std::vector<std::string>;


// Answers the message boxes of a test and keeps their texts in the order shown. The responder
// holds a pointer to this object, so the destructor takes it out again before the texts go away.
struct Boxes {
    std::vector<std::string> texts;
    int answer = IDOK;
    Boxes()
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            texts.push_back(call.text.GetString());
            // A yes/no box cannot return IDOK, so the default answer becomes IDYES there. Any
            // other answer, such as IDNO, is passed on as it is, and a box without the MB_YESNO
            // bit gets IDOK.
            return call.type & MB_YESNO ? (answer == IDOK ? IDYES : answer) : IDOK;
        });
    }
    ~Boxes() { AfxSetMessageBoxResponder({}); }
};

// The file dialog answers with path.
struct ChosenFile {
    explicit ChosenFile(const QString& path)
    {
        // The path is captured by value because the constructor's argument may be a temporary that
        // is gone when the dialog asks.
        AfxSetCommonDialogResponder([path](const AfxCommonDialogCall&) {
            AfxCommonDialogAnswer a;
            a.ok = true;
            a.paths = {CString(path.toUtf8().constData())};
            return a;
        });
    }
    ~ChosenFile() { AfxSetCommonDialogResponder({}); }
};

// A folder with user object files whose paths hold blanks.
struct AdfFolder {
    QTemporaryDir dir;
    // Writes a small object file and returns its full path. The stream is a temporary, so the file
    // is closed and complete before the path is handed out; mkpath does no harm when the folder is
    // already there.
    QString Make(const QString& name)
    {
        const QString path = dir.path() + "/my objects/" + name;
        QDir().mkpath(dir.path() + "/my objects");
        std::ofstream(path.toStdString()) << "Title=Test\nSpot, 5.588, -5.39, 4.0\n";
        return path;
    }
};

// Reads the raw text of entry n past the dialog, so a test sees what was really stored. A missing
// entry comes back empty through the default.
CString Stored(int n)
{
    CString name, text;
    name.Format("ADF%d", n);
    CRegistry::Read("General\\ADF", name, "", &text);
    return text;
}

// The store is shared by the tests. Each one clears the section at its start as well as its end,
// because a failed ASSERT returns before the last line is reached.
void ClearList() { CRegistry::DeleteSection(CRegistry::keyProduct, "General\\ADF"); }

}  // namespace

// ADF3 has nothing before its comma, so reading stops there with a count of 2, and the well-formed
// ADF4 is not reached. In ADF1 only the first comma separates, which leaves "Name, with comma"
// whole.
TEST(MiscDlg, TheListEndsAtTheFirstBadValueAndNamesKeepTheirCommas)
{
    ClearList();
    CRegistry::Write("General\\ADF", "ADF1", "/data/a b.adf,Name, with comma");
    CRegistry::Write("General\\ADF", "ADF2", "/data/c.adf,C");
    CRegistry::Write("General\\ADF", "ADF3", ",no path");
    CRegistry::Write("General\\ADF", "ADF4", "/data/d.adf,D");
    CMiscDlg dialog;
    ASSERT_EQ(dialog.GetAdfFileList(), 2);
    EXPECT_STREQ(dialog.Entries()[0].path, "/data/a b.adf");
    EXPECT_STREQ(dialog.Entries()[0].name, "Name, with comma");
    EXPECT_EQ(dialog.GetIndexInList("/DATA/C.ADF"), 1);
    EXPECT_EQ(dialog.GetIndexInList("/data/x.adf"), -1);
    ClearList();
}

// ADF3 has no comma and so ends the list after two entries. It also serves as a marker: were the
// list written again on an unchanged OK, the text would not be expected to survive.
TEST(MiscDlg, UnchangedOkWritesNothingButReloadsEveryTickedSlot)
{
    ClearList();
    AdfFolder folder;
    const QString a = folder.Make("a.adf"), b = folder.Make("b.adf");
    CRegistry::Write("General\\ADF", "ADF1", (a + ",Alpha").toUtf8().constData());
    CRegistry::Write("General\\ADF", "ADF2", (b + ",Beta").toUtf8().constData());
    CRegistry::Write("General\\ADF", "ADF3", "malformed");
    RecordingChart chart;
    chart.Doit(("ADF.#2.File = \"" + b + "\"; ADF.#2.Visible = TRUE; ADF.#2.Name.Visible = TRUE").toUtf8().constData());
    // Drops the setup statement from the record, so that the counts below hold only what the
    // dialog sends. The chart itself keeps slot 2 loaded.
    chart.Clear();
    CMiscDlg dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(1214));
        ASSERT_EQ(list->GetCount(), 2);
        EXPECT_EQ(list->GetCheck(0), 0);  // its slot reports no file
        EXPECT_EQ(list->GetCheck(1), 1);
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(1001))->GetCheck(), 1);
        EXPECT_FALSE(d->GetDlgItem(1307)->IsWindowEnabled());
        for (int arrow : {1307, 1308}) {  // the header editor's arrow bitmaps, not text arrows
            const auto* bitmap = reinterpret_cast<const CBitmap*>(static_cast<CButton*>(d->GetDlgItem(arrow))->GetBitmap());
            ASSERT_NE(bitmap, nullptr) << arrow;
            EXPECT_FALSE(bitmap->GetImage().isNull()) << arrow;
        }
    });
    // Slot 1 does not report the file of its entry, so its other flags are not asked. Slot 2 does,
    // and is asked for both flags.
    EXPECT_EQ(chart.Queries(), (Strings{"? ADF.#1.File", "? ADF.#2.File", "? ADF.#2.Visible", "? ADF.#2.Name.Visible"}));
    const Strings s = chart.Statements();
    // 40 slots are initialised first, then comes one load for the single ticked entry, then the
    // redraw: 42 in all. The unticked first entry gets no load, and the second keeps slot number
    // 2.
    ASSERT_EQ(s.size(), 40u + 2);
    EXPECT_EQ(s[0], "Init ADF.#1");
    EXPECT_EQ(s[39], "Init ADF.#40");
    EXPECT_EQ(s[40], ("ADF.#2.File = \"" + b + "\";ADF.#2.Visible = TRUE;ADF.#2.Name.Visible = TRUE").toStdString());
    EXPECT_EQ(s[41], "Show Velar");
    EXPECT_STREQ(Stored(3), "malformed");  // the list was not rewritten
    ClearList();
}

TEST(MiscDlg, AddedFilesGoOnTopAndTheListSurvivesARestartOfTheStore)
{
    ClearList();
    AdfFolder folder;
    const QString a = folder.Make("a.adf"), b = folder.Make("b.adf");
    CRegistry::Write("General\\ADF", "ADF1", (a + ",Alpha, the first").toUtf8().constData());
    // With this setting the added entry takes the file's own name, which is why the list shows
    // "b.adf" below.
    CRegistry::Write("Dialog\\AdfAdd", "UseFileName", 1);
    RecordingChart chart;
    Boxes boxes;
    {
        CMiscDlg dialog(&chart, nullptr);
        RunModal(dialog, [&](CWnd* d) {
            {
                // The detour through ".." must not reach the store: the path is expected back in
                // the plain form that Make returned.
                ChosenFile choose(folder.dir.path() + "/my objects/../my objects/b.adf");
                AfxTestClick(d, 1217);
            }
            {
                // This path is already an entry, so the add ends in a message box and the count
                // stays at 2.
                ChosenFile again(a);  // the same file once more
                AfxTestClick(d, 1217);
            }
            auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(1214));
            ASSERT_EQ(list->GetCount(), 2);
            CString text;
            list->GetText(0, text);
            EXPECT_STREQ(text, "b.adf");
            EXPECT_EQ(list->GetCheck(0), 0);
            list->SetCheck(0, 1);
            list->SetCheck(1, 1);
        });
    }
    EXPECT_EQ(boxes.texts, (Strings{"このファイルは、すでに登録されています。"}));
    // The new file went in at the top, so b now has slot 1 and the older entry a has moved from
    // slot 1 to slot 2.
    EXPECT_EQ(chart.Count(("ADF.#1.File = \"" + b + "\";ADF.#1.Visible = TRUE").toStdString()), 1);
    EXPECT_EQ(chart.Count(("ADF.#2.File = \"" + a + "\";ADF.#2.Visible = TRUE").toStdString()), 1);
    // A restart of the store: the file is put back under a new identity and read afresh.
    const QString ini = QString::fromUtf8(CRegistry::GetKeyFilePath(CRegistry::keyProduct).GetString());
    ASSERT_TRUE(QFile::copy(ini, ini + ".copy"));
    // The old file has to go first, since QFile::rename does not overwrite an existing one.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QFile::rename(ini + ".copy", ini));
    CMiscDlg reread;
    ASSERT_EQ(reread.GetAdfFileList(), 2);
    EXPECT_STREQ(reread.Entries()[0].path, b.toUtf8().constData());
    EXPECT_STREQ(reread.Entries()[1].name, "Alpha, the first");
    // The folder of the last chosen file is remembered. Both files lie in the same folder, so
    // either choice gives this value.
    EXPECT_STREQ(CString(QFileInfo(b).absolutePath().toUtf8().constData()),
                 [] { CString s; CRegistry::Read("Dialog\\Adf", "AdfDir", "", &s); return s; }());
    ClearList();
}

TEST(MiscDlg, AFortyFirstFileAndAnUnquotablePathAreRefused)
{
    ClearList();
    CString name, text;
    // Fills the list to its limit. The files do not exist, and the entries count all the same.
    for (int n = 1; n <= 40; ++n) {
        name.Format("ADF%d", n);
        text.Format("/data/f%d.adf,F%d", n, n);
        CRegistry::Write("General\\ADF", name, text);
    }
    RecordingChart chart;
    Boxes boxes;
    // Stays false only if the limit is checked before the file dialog opens, so the user is not
    // made to choose a file in vain.
    bool asked = false;
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
        asked = true;
        return AfxCommonDialogAnswer::Cancel();
    });
    CMiscDlg dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) { AfxTestClick(d, 1217); }, IDCANCEL);
    AfxSetCommonDialogResponder({});
    EXPECT_FALSE(asked);
    EXPECT_EQ(boxes.texts, (Strings{"追加天体は 40 個まで登録できます。"}));

    ClearList();
    // The path goes between quotes in a chart statement. The quote after "bad" would end that
    // string early, and the rest would be read as a statement of its own.
    CRegistry::Write("General\\ADF", "ADF1", "/data/bad\";Init ADF.#1.adf,Bad");
    boxes.texts.clear();
    chart.Clear();
    CMiscDlg quoted(&chart, nullptr);
    RunModal(quoted, [&](CWnd* d) {
        static_cast<CCheckListBox*>(d->GetDlgItem(1214))->SetCheck(0, 1);
        // OK is pressed within the steps because it is refused and leaves the dialog open; the run
        // itself then ends with Cancel.
        d->SendMessage(WM_COMMAND, IDOK, 0);
    }, IDCANCEL);
    // Not even an Init may have gone out: the paths are checked before the first statement, so a
    // refused OK leaves the slots as they were.
    EXPECT_TRUE(chart.Statements().empty());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("/data/bad\""), std::string::npos);
    ClearList();
}

TEST(MiscDlg, DeletingAFileAsksFirstAndReportsAFailure)
{
    ClearList();
    AdfFolder folder;
    const QString a = folder.Make("a.adf"), b = folder.Make("b.adf");
    CRegistry::Write("General\\ADF", "ADF1", (a + ",A").toUtf8().constData());
    CRegistry::Write("General\\ADF", "ADF2", (b + ",B").toUtf8().constData());
    CRegistry::Write("General\\ADF", "ADF3", "/no/such/dir/c.adf,C");
    // Makes the removal dialog open with its "delete the file" box ticked, so the steps need only
    // press OK.
    CRegistry::Write("Dialog\\AdfDel", "DeleteFile", 1);
    RecordingChart chart;
    Boxes boxes;
    // Removes one entry through the removal dialog. The steps for that dialog are set up before
    // the click, because the click does not return until the dialog has closed.
    auto removeSelected = [](CWnd* d, int index) {
        AfxTestSelect(d, 1214, index);
        AfxTestWhenModal([](CWnd* del) {
            EXPECT_EQ(static_cast<CButton*>(del->GetDlgItem(14016))->GetCheck(), 1);
            del->SendMessage(WM_COMMAND, IDOK, 0);
        });
        AfxTestClick(d, 1218);
    };
    // Cancel: nothing stored, nothing deleted.
    CMiscDlg cancelled(&chart, nullptr);
    RunModal(cancelled, [&](CWnd* d) { removeSelected(d, 0); }, IDCANCEL);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_STREQ(Stored(1), (a + ",A").toUtf8().constData());

    CMiscDlg dialog(&chart, nullptr);
    RunModal(dialog, [&](CWnd* d) {
        AfxTestClick(d, 1218);  // nothing chosen
        // The last entry goes first, so a.adf is still at index 0 for the next removal.
        removeSelected(d, 2);   // c.adf, which cannot be deleted
        removeSelected(d, 0);   // a.adf
        AfxTestSelect(d, 1214, 0);
        AfxTestClick(d, 1308);  // b.adf moves down: nothing below it, so it stays
        EXPECT_FALSE(d->GetDlgItem(1308)->IsWindowEnabled());
    });
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_STREQ(Stored(1), (b + ",B").toUtf8().constData());
    // The list shrank from three entries to one, so the old ADF2 must be gone too, or the next
    // reading would bring it back.
    EXPECT_TRUE(Stored(2).IsEmpty());
    // The four boxes are the complaint that nothing was chosen, the question and the failure for
    // c.adf, and the question for a.adf. The cancelled run added none, so questions and deletions
    // wait for OK and follow the order of removal.
    ASSERT_EQ(boxes.texts.size(), 4u);
    EXPECT_EQ(boxes.texts[0], "削除するファイルを選択してください。");
    EXPECT_NE(boxes.texts[1].find("/no/such/dir/c.adf"), std::string::npos);  // the question
    EXPECT_NE(boxes.texts[2].find("削除できませんでした"), std::string::npos);
    EXPECT_NE(boxes.texts[2].find("/no/such/dir/c.adf"), std::string::npos);
    ClearList();
}

// The tick and the selection travel with the moved entry. File b starts as ADF2 and, after one
// step up, must be stored as ADF1 and loaded into slot 1.
TEST(MiscDlg, MovingReordersTheSlots)
{
    ClearList();
    AdfFolder folder;
    const QString a = folder.Make("a.adf"), b = folder.Make("b.adf");
    CRegistry::Write("General\\ADF", "ADF1", (a + ",A").toUtf8().constData());
    CRegistry::Write("General\\ADF", "ADF2", (b + ",B").toUtf8().constData());
    RecordingChart chart;
    CMiscDlg dialog(&chart, nullptr);
    RunModal(dialog, [](CWnd* d) {
        auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(1214));
        list->SetCheck(1, 1);
        AfxTestSelect(d, 1214, 1);
        EXPECT_TRUE(d->GetDlgItem(1307)->IsWindowEnabled());
        AfxTestClick(d, 1307);
        EXPECT_EQ(list->GetCheck(0), 1);
        EXPECT_EQ(list->GetCurSel(), 0);
    });
    EXPECT_STREQ(Stored(1), (b + ",B").toUtf8().constData());
    EXPECT_EQ(chart.Count(("ADF.#1.File = \"" + b + "\";ADF.#1.Visible = TRUE").toStdString()), 1);
    ClearList();
}
