// The auto-save settings: their static queries, the next file name, the disk check and the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "CommonDialogs.h"
#include "Controls.h"
#include "DlgExposureAutoSave.h"
#include "Menu.h"
#include "MsgBox.h"
#include "Registry.h"
#include "TestControls.h"
#include "WaitUntil.h"

namespace {

constexpr const char* kSection = CDlgExposureAutoSave::kSection;
using Dlg = CDlgExposureAutoSave;

// Each test starts from an empty settings section and a fresh name generator, writes what it needs
// straight into the registry, and then calls the static queries or drives the dialog. Message
// boxes go to the responder, so a test sees their texts in boxes and chooses the reply through
// answer.
class AutoSaveSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the section the queries give their defaults. The generator keeps its number in
        // the process, not just in the registry, so it is reset as well; otherwise a test would go
        // on from the number an earlier one reached.
        CRegistry::DeleteSection(CRegistry::keyProduct, kSection);
        Dlg::ResetGenerator();
        // The responder captures this, so TearDown has to take it out before the fixture is
        // destroyed. It reads answer at the time of the call, which lets a test change the reply
        // between two checks.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return answer;
        });
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        AfxSetPopupMenuResponder({});
        // The disk check test puts in a lambda that refers to its own local variables. The real
        // query must be back before another test runs, or the static would go on referring to
        // variables that no longer exist.
        Dlg::s_freeSpaceQuery = &Dlg::GetFreeSpace;
        CRegistry::DeleteSection(CRegistry::keyProduct, kSection);
        Dlg::ResetGenerator();
    }
    // Writes all four flags at once, so no flag is left over from an earlier call in the same
    // test. The warning is on unless a test passes 0 as the fourth argument.
    static void Flags(int generate, int save, int quiet, int warn = 1)
    {
        CRegistry::Write(kSection, "AutoGenerating", generate, CRegistry::flag);
        CRegistry::Write(kSection, "AutoSave", save, CRegistry::flag);
        CRegistry::Write(kSection, "QuietMode", quiet, CRegistry::flag);
        CRegistry::Write(kSection, "WarnDiskShortage", warn, CRegistry::flag);
    }
    // Inside the tests of this fixture the unqualified name finds this member before a free
    // function of the same name.
    static CString AfxTestText(CWnd* d, int id)
    {
        CString text;
        d->GetDlgItemText(id, text);
        return text;
    }
    // The texts in the order shown. They add up over a test, so a test that counts the boxes of
    // one step clears the vector or remembers its size first.
    std::vector<CString> boxes;
    int answer = IDOK;
};

TEST_F(AutoSaveSettings, QueriesNeedNameGenerationFirst)
{
    // The settings form a chain: auto-save counts if names are generated, and quiet mode counts if
    // auto-save does. So {0, 1, 1} gives FALSE for both although both flags are stored as set.
    struct Case {
        int generate, save, quiet;
        BOOL autoSave, quietMode;
    } cases[] = {
        {0, 1, 1, FALSE, FALSE}, {1, 0, 1, FALSE, FALSE}, {1, 1, 0, TRUE, FALSE}, {1, 1, 1, TRUE, TRUE}};
    for (const Case& c : cases) {
        Flags(c.generate, c.save, c.quiet);
        EXPECT_EQ(Dlg::AutoFileNameGenerating(), c.generate ? TRUE : FALSE);
        EXPECT_EQ(Dlg::IsAutoSave(), c.autoSave) << c.generate << c.save << c.quiet;
        EXPECT_EQ(Dlg::IsQuietMode(), c.quietMode) << c.generate << c.save << c.quiet;
        // Flags leaves the warning at 1 in these cases, so the result follows auto-save alone.
        EXPECT_EQ(Dlg::WarnDiskShortage(), c.autoSave);
    }
    // With the section gone the queries must answer with their built-in defaults.
    CRegistry::DeleteSection(CRegistry::keyProduct, kSection);
    EXPECT_EQ(Dlg::GetOverwriteMode(), 0);
    EXPECT_EQ(Dlg::GetDiskMin(), 30);
    EXPECT_EQ(Dlg::GetPath(), CString());
}

TEST_F(AutoSaveSettings, GeneratedNamesGoOnFromTheStoredNumber)
{
    CCcdExposure e;
    e.m_tmStart = CTime(2024, 1, 15, 22, 0, 0);
    // The stored number is the next one to use, not the last one used: from 41 the two calls give
    // 0041 and 0042 and leave 43 behind.
    CRegistry::Write(kSection, "StartNum", 41, CRegistry::integer);
    EXPECT_EQ(Dlg::GenerateFileName(&e), CString("20240115-0041.fts"));  // default format and 4 digits
    EXPECT_EQ(Dlg::GenerateFileName(&e), CString("20240115-0042.fts"));
    EXPECT_EQ(CRegistry::Read(kSection, "StartNum", 0), 43);

    // A stored format that does not parse: an empty name and number 0.
    Dlg::ResetGenerator();
    CRegistry::Write(kSection, "FormatStr", "$(Q)");
    EXPECT_EQ(Dlg::GenerateFileName(&e), CString(".fts"));
    // The default here is 1, so reading 0 shows that a 0 was really written and not that the value
    // is missing.
    EXPECT_EQ(CRegistry::Read(kSection, "StartNum", 1), 0);
}

TEST_F(AutoSaveSettings, DiskCheckRefusesTooLittleRoomAndAsksBelowTheThreshold)
{
    // 100 MB, or 104857600 bytes. The query below captures free and known by reference, so
    // changing known later in the test changes what the next check sees.
    unsigned long long free = 100ULL * 1048576ULL;
    bool known = true;
    Dlg::s_freeSpaceQuery = [&](const CString&, unsigned long long* bytes) {
        *bytes = free;
        return known ? TRUE : FALSE;
    };
    // Auto-save is stored as on but name generation is off, so it does not count. Even a request
    // for twice the free space passes, without a box.
    Flags(0, 1, 0);
    EXPECT_TRUE(Dlg::CheckBeforeAutoSave(free * 2));  // no auto-save: nothing to check
    EXPECT_TRUE(boxes.empty());

    Flags(1, 1, 0);
    CRegistry::Write(kSection, "DiskMin", 30, CRegistry::integer);
    // The limit is strict: a file as large as the free space is refused, one byte less is
    // accepted. The accepted call would leave a single byte, yet nothing is asked, because the
    // threshold of 30 MB is held against the 100 MB free now and not against what remains after
    // saving.
    EXPECT_FALSE(Dlg::CheckBeforeAutoSave(free));  // exactly the free space is too little
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("必要な空き容量がありません"), -1);
    EXPECT_TRUE(Dlg::CheckBeforeAutoSave(free - 1));
    EXPECT_EQ(boxes.size(), 1u);

    // A threshold of 200 MB lies above the 100 MB free, so even a request for one byte brings up
    // the question, and the reply decides: No refuses, Yes goes on.
    CRegistry::Write(kSection, "DiskMin", 200, CRegistry::integer);
    answer = IDNO;
    EXPECT_FALSE(Dlg::CheckBeforeAutoSave(1));
    EXPECT_NE(boxes.back().Find("200MB"), -1);
    answer = IDYES;
    EXPECT_TRUE(Dlg::CheckBeforeAutoSave(1));
    Flags(1, 1, 0, 0);  // no warning wanted
    // The boxes so far stay in the vector, so the silent check is proved by an unchanged count.
    const size_t asked = boxes.size();
    EXPECT_TRUE(Dlg::CheckBeforeAutoSave(1));
    EXPECT_EQ(boxes.size(), asked);

    // The warning is still switched off from the step above. The question about unknown free space
    // comes all the same, so it does not depend on that flag.
    known = false;  // unreadable free space: the user is told and decides
    answer = IDNO;
    EXPECT_FALSE(Dlg::CheckBeforeAutoSave(1));
    EXPECT_NE(boxes.back().Find("不明"), -1);
}

TEST_F(AutoSaveSettings, DialogShowsTheSampleAndKeepsQuietModeFromAsking)
{
    QTemporaryDir dir;
    Flags(1, 1, 0);
    // Stored as 1 so that the 0 read after OK can be seen to come from the dialog, which gives up
    // asking when quiet mode is chosen.
    CRegistry::Write(kSection, "Overwrite", 1, CRegistry::integer);
    CRegistry::Write(kSection, "Path", dir.path().toUtf8().constData());
    Dlg dlg;
    // The steps are handed over before DoModal, since DoModal does not return until the dialog has
    // closed. They run while it is open and must end by closing it.
    AfxTestWhenModal([&](CWnd* d) {
        CString sample = AfxTestText(d, Dlg::IDC_SAMPLE);
        EXPECT_EQ(sample, CTime::GetCurrentTime().Format("%Y%m%d") + "-0001.fts");
        // The free space is that of the folder's file system, named by its mount point.
        const CString mount(QStorageInfo(dir.path()).rootPath().toUtf8().constData());
        ASSERT_FALSE(mount.IsEmpty());
        const CString space = AfxTestText(d, Dlg::IDC_FREE_SPACE);
        // The text starts with the mount point, a colon and a space. The amount behind it differs
        // between machines, so only this prefix and the unit are compared.
        EXPECT_EQ(space.Left(mount.GetLength() + 2), mount + ": ") << space.GetString();
        EXPECT_NE(space.Find("MB利用可能"), -1);
        // A folder that does not exist yet gives the mount point of the file system it would be
        // made on, so its free space can be told beforehand.
        EXPECT_EQ(Dlg::GetMountPoint(CString(dir.path().toUtf8().constData()) + "/not/yet/made"), mount);
        EXPECT_TRUE(d->GetDlgItem(Dlg::IDC_ASK)->IsWindowEnabled());
        // Quiet mode and asking about an existing file exclude each other: the ask choice is
        // cleared and disabled, and renaming takes its place.
        EXPECT_TRUE(AfxTestClick(d, Dlg::IDC_QUIET));
        EXPECT_FALSE(d->IsDlgButtonChecked(Dlg::IDC_ASK));
        EXPECT_TRUE(d->IsDlgButtonChecked(Dlg::IDC_RENAME));
        EXPECT_FALSE(d->GetDlgItem(Dlg::IDC_ASK)->IsWindowEnabled());

        // The token menu appends to the format; "$(I)" is empty for the sample frame.
        AfxSetPopupMenuResponder([](const AfxPopupMenuCall&) { return 32791u; });
        EXPECT_TRUE(AfxTestClick(d, Dlg::IDC_TOKENS));
        EXPECT_EQ(AfxTestText(d, Dlg::IDC_SAMPLE), CTime::GetCurrentTime().Format("%Y%m%d") + "-0001.fts");
        // The responder stands for the menu choice by returning its command. This one appends
        // $(F), which shows as -dark for the sample frame, while the $(I) added before stays
        // invisible; the stored format below holds both.
        AfxSetPopupMenuResponder([](const AfxPopupMenuCall&) { return 32790u; });
        EXPECT_TRUE(AfxTestClick(d, Dlg::IDC_TOKENS));
        EXPECT_EQ(AfxTestText(d, Dlg::IDC_SAMPLE), CTime::GetCurrentTime().Format("%Y%m%d") + "-dark-0001.fts");
        EXPECT_TRUE(AfxTestSetText(d, Dlg::IDC_START, "57"));
        EXPECT_TRUE(AfxTestClick(d, IDOK));
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CRegistry::Read(kSection, "Overwrite", -1), 0);
    EXPECT_EQ(CRegistry::Read(kSection, "QuietMode", 0), 1);
    CString format;
    CRegistry::Read(kSection, "FormatStr", "", &format);
    EXPECT_EQ(format, CString("$(Dy4)$(Dm)$(Dd)$(I)$(F)"));
    // The accepted format is stored twice, as the current one and as Format0.
    CRegistry::Read(kSection, "Format0", "", &format);
    EXPECT_EQ(format, CString("$(Dy4)$(Dm)$(Dd)$(I)$(F)"));
    // The process's generator starts from the dialog's number, whatever it had reached.
    CCcdExposure e;
    e.m_tmStart = CTime(2024, 1, 15, 22, 0, 0);
    EXPECT_EQ(Dlg::GenerateFileName(&e), CString("20240115-0057.fts"));
}

// The folder is a history of the folders chosen before: the browse button adds the chosen one at the top,
// OK keeps it as the save folder and stores the history.
TEST_F(AutoSaveSettings, FolderComboKeepsTheFoldersChosenBefore)
{
    QTemporaryDir dir;
    const CString chosen = CString(dir.path().toUtf8().constData());
    Flags(1, 1, 0);
    // The history starts with one older folder and the save folder is a different one. This tells
    // apart what the edit field shows from what the list holds.
    CRegistry::Write(kSection, "Directory0", "/older/frames/");
    CRegistry::Write(kSection, "Path", chosen);
    // Answers the folder chooser without opening it. The path is given without a trailing slash;
    // the dialog adds the slash when it takes the folder over.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {chosen};
        return a;
    });
    Dlg dlg;
    AfxTestWhenModal([&](CWnd* d) {
        auto* combo = static_cast<CComboBox*>(d->GetDlgItem(Dlg::IDC_FOLDER));
        ASSERT_EQ(combo->GetCount(), 1);
        EXPECT_EQ(AfxTestText(d, Dlg::IDC_FOLDER), chosen);  // the save folder, not the history's first entry
        EXPECT_TRUE(AfxTestClick(d, Dlg::IDC_BROWSE));
        EXPECT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(AfxTestText(d, Dlg::IDC_FOLDER), chosen + "/");
        EXPECT_TRUE(AfxTestClick(d, IDOK));
    });
    const INT_PTR result = dlg.DoModal();
    // Removed before the assertion, because a failing ASSERT leaves the test at once and TearDown
    // does not reset this responder, which refers to the local chosen.
    AfxSetCommonDialogResponder({});
    ASSERT_EQ(result, IDOK);
    CString first, second;
    CRegistry::Read(kSection, "Directory0", "", &first);
    CRegistry::Read(kSection, "Directory1", "", &second);
    // The newest folder comes first and the older one moves down by one. The history keeps the
    // trailing slash, whereas GetPath gives the folder without it.
    EXPECT_EQ(first, chosen + "/");
    EXPECT_EQ(second, CString("/older/frames/"));
    EXPECT_EQ(Dlg::GetPath(), chosen);
}

// The folder chooser of 参照 as the user works it: a folder typed (absolute, or a name in the folder shown)
// and Enter takes that folder, as navigating to it and OK do; a typed path that names no folder is refused
// with a message and the chooser stays open; OK without typing takes the folder shown.
TEST_F(AutoSaveSettings, TheFolderChooserTakesATypedFolderOnEnter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("night/m42"));
    const CString root = CString(dir.path().toUtf8().constData());
    const CString start = root + "/night";
    Flags(1, 1, 0);
    CRegistry::Write(kSection, "Path", start);
    CRegistry::Write(kSection, "Directory0", start + "/");
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        // Lets the real chooser open, so that its own handling of keys and buttons is what gets
        // tested.
        a.showReal = true;
        return a;
    });
    const struct {
        const char* typed;  // nullptr: OK without typing
        CString chosen;     // the save folder afterwards; empty: as it was (the chooser was cancelled)
        bool refused;
    } cases[] = {
        {"", root + "/night/m42/", false},  // typed below (the absolute path)
        {"m42", root + "/night/m42/", false},
        {"nowhere", "", true},
        {nullptr, root + "/night/", false},
    };
    for (const auto& c : cases) {
        // The root is known only at run time, so the table marks the absolute path with an empty
        // string, replaced here. A null entry gives an empty text too, but c.typed itself later
        // decides between typing and clicking OK.
        const CString typed = c.typed && !*c.typed ? root + "/night/m42" : CString(c.typed ? c.typed : "");
        boxes.clear();
        bool stayedOpen = false;
        CString before, folder;
        Dlg dlg;
        AfxTestWhenModal([&](CWnd* d) {
            // Nested on purpose: these steps are registered while the settings dialog is already
            // open and before the browse button is clicked, so they apply to the chooser that the
            // click opens.
            AfxTestWhenModal([&](CWnd* chooser) {
                QWidget* w = chooser->GetWidget();
                w->activateWindow();
                // Key events are sent to the focus widget, and there is none until a window of the
                // application is active. The pending events are processed so that the focus has
                // settled before it is asked for.
                QApplication::setActiveWindow(w);
                QApplication::processEvents();
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus) << "something in the chooser takes the keys";
                if (c.typed) {
                    QTest::keyClicks(focus, typed.GetString());
                    QTest::keyClick(focus, Qt::Key_Return);
                } else {
                    QPushButton* ok = w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
                    ASSERT_TRUE(ok && ok->isEnabled());
                    EXPECT_EQ(ok->text(), QString("ﾌｫﾙﾀﾞを選択"));
                    ok->click();
                }
                // A chooser still visible after Enter has refused the text. It must then be closed
                // here, or the browse click below would not return.
                stayedOpen = w->isVisible();
                if (stayedOpen) static_cast<QDialog*>(w)->reject();
            });
            before = AfxTestText(d, Dlg::IDC_FOLDER);
            AfxTestClick(d, Dlg::IDC_BROWSE);
            folder = AfxTestText(d, Dlg::IDC_FOLDER);
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
        const CString label = typed.IsEmpty() ? CString("OK") : typed;
        EXPECT_EQ(stayedOpen, c.refused) << label.GetString();
        // For a refused name the chooser was cancelled, and the folder field must still show what
        // it held before the browse button was clicked.
        EXPECT_EQ(folder, c.chosen.IsEmpty() ? before : c.chosen) << label.GetString();
        if (c.refused) {
            ASSERT_EQ(boxes.size(), 1u) << label.GetString();
            EXPECT_NE(boxes[0].Find("フォルダが見つかりません。"), -1) << boxes[0].GetString();
        } else {
            EXPECT_TRUE(boxes.empty()) << label.GetString();
        }
    }
    AfxSetCommonDialogResponder({});
}

TEST_F(AutoSaveSettings, OkChecksTheValuesAndTheFolder)
{
    QTemporaryDir dir;
    const CString missing = CString(dir.path().toUtf8().constData()) + "/new/frames/";
    // A plain file stands at this path, so no folder can be made there.
    const CString blocked = CString(dir.path().toUtf8().constData()) + "/file";
    QFile f(QString::fromUtf8(blocked.GetString()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The order matters: the last case creates the missing folder, while the case where the user
    // declines needs it absent. The limits follow from the digits: 1 digit is below the minimum of
    // 2, and 1000 is one above the 999 that 3 digits can hold.
    struct Case {
        const char* what;
        const char* digits;
        const char* start;
        CString folder;
        int answer;
        const char* message;  // the first box, null when OK closes the dialog
    } cases[] = {
        {"digits", "1", "1", missing, IDYES, "連番の桁数は2桁から9桁"},
        {"start number", "3", "1000", missing, IDYES, "番号は0以上999以下"},
        {"empty folder", "3", "5", "", IDYES, "フォルダ名を入力してください。"},
        {"folder not made", "3", "5", missing, IDNO, "は存在しません。作成しますか？"},
        {"cannot be made", "3", "5", blocked, IDYES, "は存在しません。作成しますか？"},
        {"not writable", "3", "5", "/proc", IDYES, "書き込み権限がありません"},
        {"created", "3", "5", missing, IDYES, "は存在しません。作成しますか？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flags(1, 1, 0);
        boxes.clear();
        answer = c.answer;
        Dlg dlg;
        AfxTestWhenModal([&](CWnd* d) {
            AfxTestSetText(d, Dlg::IDC_DIGITS, c.digits);
            AfxTestSetText(d, Dlg::IDC_START, c.start);
            d->GetDlgItem(Dlg::IDC_FOLDER)->SetWindowText(c.folder);
            AfxTestClick(d, IDOK);
            // A refused OK leaves the dialog open, and DoModal returns only once it is closed.
            // This is also why the refused cases end with IDCANCEL.
            if (d->IsWindowVisible()) AfxTestClick(d, IDCANCEL);
        });
        const INT_PTR result = dlg.DoModal();
        ASSERT_FALSE(boxes.empty());
        // Only the first box is compared, as a case may bring up more than one.
        EXPECT_NE(boxes[0].Find(c.message), -1) << boxes[0].GetString();
        if (CString(c.what) == "created") {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(QDir(QString::fromUtf8(missing.GetString())).exists());
            EXPECT_EQ(Dlg::GetPath(), missing.Left(missing.GetLength() - 1));
        } else {
            EXPECT_EQ(result, IDCANCEL);
        }
    }
}

TEST_F(AutoSaveSettings, FormatEditDialogRefusesBadFormats)
{
    // Starts from a valid format with 4 digits and number 1, hence the sample AlphaCMa-0001.fts.
    CDlgFileNameFormat dlg("$(O)", 4, 1, 1, Dlg::SampleExposure());
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, CDlgFileNameFormat::IDC_SAMPLE), CString("AlphaCMa-0001.fts"));
        EXPECT_EQ(AfxTestText(d, CDlgFileNameFormat::IDC_DESCRIPTION), CString("天体名"));
        // A format that does not parse empties the sample while typing; the message comes only
        // with OK. The dialog survives this and the empty format, so the third text can still be
        // entered and accepted, and the two messages arrive in that order.
        AfxTestSetText(d, CDlgFileNameFormat::IDC_TEXT, "$(C9)");
        EXPECT_EQ(AfxTestText(d, CDlgFileNameFormat::IDC_SAMPLE), CString());
        AfxTestClick(d, IDOK);
        AfxTestSetText(d, CDlgFileNameFormat::IDC_TEXT, "");
        AfxTestClick(d, IDOK);
        AfxTestSetText(d, CDlgFileNameFormat::IDC_TEXT, "$(C0)_");
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strFormat, CString("$(C0)_"));
    EXPECT_EQ(boxes, (std::vector<CString>{"フォーマット文字列の書式が正しくありません。",
                                           "フォーマット文字列を指定してください。"}));
}

}  // namespace
