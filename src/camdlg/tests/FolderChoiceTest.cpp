/*
 * Exercises the folder combo box and the hour-offset dialog through real windows driven by test
 * helpers. The folder tests share a fixture that attaches the combo to a control of a small
 * dialog, then check its list against the registry, in both directions, and against the folder
 * pickers. The offset tests queue a callback, enter DoModal, and let the callback press buttons
 * while the dialog runs. Message boxes and the common file dialog are answered by responders that
 * outlast a single call, so each test that sets one also has it cleared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ComboDirectory.h"
#include "CommonDialogs.h"
#include "DialogTemplates.h"
#include "DlgSendDateObs.h"
#include "MsgBox.h"
#include "Registry.h"
#include "TestControls.h"
#include "ui_FolderTestDlg.h"

// SetUp creates the dialog by this id and then looks up control 1100 in it, so the template
// registered here must contain that control.
constexpr UINT IDD_FOLDERTEST = 9931;
AFX_DIALOG_TEMPLATE(IDD_FOLDERTEST, FolderTestDlg)

namespace {

class CTestCombo : public CComboDirectory {
public:
    using CComboDirectory::ReadRegFile;
    using CComboDirectory::WriteRegFile;
};

class FolderCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create(IDD_FOLDERTEST, nullptr));
        ASSERT_TRUE(combo.SubclassDlgItem(1100, &dlg));
    }
    // The last folder test installs a responder that holds a reference to one of its locals, so it
    // is cleared here before another test can trigger it.
    void TearDown() override
    {
        AfxSetCommonDialogResponder({});
        dlg.DestroyWindow();
    }
    std::vector<CString> Texts()
    {
        std::vector<CString> texts;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            texts.push_back(text);
        }
        return texts;
    }
    // FALSE makes UpdateReg read, where TRUE writes. The default "-" stands for a missing value,
    // so a test can tell that nothing was stored under a name.
    static CString Stored(const char* section, const char* name)
    {
        CString value;
        CRegistry::UpdateReg(section, name, CString("-"), value, FALSE);
        return value;
    }

    // Declared before the combo so that the combo, which is attached to a child of this dialog, is
    // destroyed first.
    CDialog dlg{0};
    CTestCombo combo;
};

TEST_F(FolderCombo, ReadingStopsAtTheFirstEmptyValueAndChoosesTheFirst)
{
    // Dir3 holds a folder behind the empty Dir2, so a reader that skipped gaps instead of stopping
    // would return three entries.
    for (auto [name, value] : {std::pair{"Dir0", "/a/"}, {"Dir1", "/b/"}, {"Dir2", ""}, {"Dir3", "/d/"}}) {
        CString text = value;
        CRegistry::UpdateReg("Folders", name, CString(), text, TRUE);
    }
    combo.UpdateReg("Folders", "Dir", FALSE);
    EXPECT_EQ(Texts(), (std::vector<CString>{"/a/", "/b/"}));
    EXPECT_EQ(combo.GetCurSel(), 0);
}

TEST_F(FolderCombo, WritingKeepsFiveWithTheChosenOneFirst)
{
    // Each new folder goes to the top, so the list runs /7/ down to /1/ and index 3 is /4/. Saving
    // puts /4/ first and keeps the others in order: /4/, /7/, /6/, /5/, /3/. That fills Dir0 to
    // Dir4, and /2/ and /1/ are dropped.
    for (const char* f : {"/1/", "/2/", "/3/", "/4/", "/5/", "/6/", "/7/"}) combo.AddDirectory(f);
    combo.SetCurSel(3);  // "/4/"
    combo.UpdateReg("Keep", "Dir", TRUE);
    EXPECT_EQ(Stored("Keep", "Dir0"), "/4/");
    EXPECT_EQ(Stored("Keep", "Dir1"), "/7/");
    EXPECT_EQ(Stored("Keep", "Dir4"), "/3/");
    EXPECT_EQ(Stored("Keep", "Dir5"), "-");
}

TEST_F(FolderCombo, AddingAListedFolderMovesItUpCaseCounts)
{
    combo.AddDirectory("/data/a/");
    combo.AddDirectory("/data/b/");
    // Adding /data/a/ again moves it above /data/b/ without a duplicate, while /data/A/ differs in
    // case and becomes an entry of its own.
    combo.AddDirectory("/data/a/");
    combo.AddDirectory("/data/A/");
    EXPECT_EQ(Texts(), (std::vector<CString>{"/data/A/", "/data/a/", "/data/b/"}));
    EXPECT_EQ(combo.GetDirName(), "/data/A/");
    // With no selection the name still comes back as the top entry; after the list is emptied it
    // is an empty string.
    combo.SetCurSel(-1);
    EXPECT_EQ(combo.GetDirName(), "/data/A/");
    combo.ResetContent();
    EXPECT_EQ(combo.GetDirName(), "");
}

TEST_F(FolderCombo, PickedFolderBecomesAnEntryWithOneSeparator)
{
    const struct {
        // The root must not become "//", a trailing separator is not doubled, and backslashes turn
        // into slashes.
        const char* picked;
        const char* entry;
    } cases[] = {{"/", "/"}, {"/home/obs", "/home/obs/"}, {"/home/obs/", "/home/obs/"}, {"C:\\img", "C:/img/"}};
    for (const auto& c : cases) EXPECT_EQ(CComboDirectory::FolderEntry(c.picked), c.entry) << c.picked;
}

TEST_F(FolderCombo, TheOwnerChoosesThePicker)
{
    combo.AddDirectory("/start/");
    CString seenStart;
    combo.SetFolderPicker([&](CComboDirectory&, const CString& start) {
        seenStart = start;
        // Returned without a trailing slash on purpose: the entry reads /picked/ afterwards, so
        // SelectDirectory puts the answer into entry form itself.
        return CString("/picked");
    });
    EXPECT_TRUE(combo.SelectDirectory());
    EXPECT_EQ(seenStart, "/start/");
    EXPECT_EQ(combo.GetDirName(), "/picked/");

    // Without a picker of its own the combo asks the file dialog, titled as a folder choice.
    combo.SetFolderPicker({});
    CString title;
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        title = call.title;
        return AfxCommonDialogAnswer::Cancel();
    });
    // A cancelled choice returns false and leaves the earlier folder in place.
    EXPECT_FALSE(combo.SelectDirectory());
    EXPECT_EQ(title, "ﾌｫﾙﾀﾞを選択");
    EXPECT_EQ(combo.GetDirName(), "/picked/");
}

TEST(DlgSendDateObs, OffsetKeepsItsSignAndWarnsWhenNotZero)
{
    const struct {
        int stored;
        int spins;  // up arrow presses (negative: down)
        int result;
        bool warned;
    } cases[] = {{-2, 0, -2, true}, {0, 0, 0, false}, {2, 5, 3, true}, {1, -4, 0, false}};
    // The spin stops at both ends: 2 plus 5 presses ends at 3, and 1 minus 4 ends at 0 and does
    // not turn negative. The sign is therefore not reached by spinning down. The warning depends
    // on the final value, so the last row, which returns to 0, shows no box.
    for (const auto& c : cases) {
        std::vector<CString> boxes;
        AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        CDlgSendDateObs dlg;
        dlg.m_nHour = c.stored;
        // Queued before DoModal, which does not return until the dialog closes; the click on OK
        // inside is what ends it.
        AfxTestWhenModal([&](CWnd*) {
            if (c.spins) AfxTestSpin(&dlg, CDlgSendDateObs::IDC_HOUR_SPIN, c.spins);
            AfxTestClick(&dlg, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nHour, c.result) << c.stored;
        EXPECT_EQ(boxes.size(), c.warned ? 1u : 0u) << c.stored;
        // The responder refers to this iteration's boxes, so it is removed before they go out of
        // scope.
        AfxSetMessageBoxResponder({});
    }
}

TEST(DlgSendDateObs, TypedHoursBeyondTheSpinAreTaken)
{
    CDlgSendDateObs dlg;
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
    AfxTestWhenModal([&](CWnd*) {
        // 5 lies above the 3 where the spin stops, yet typing it is accepted. The sign comes from
        // its own button, giving -5.
        AfxTestSetText(&dlg, CDlgSendDateObs::IDC_HOUR, "5");
        AfxTestClick(&dlg, CDlgSendDateObs::IDC_MINUS);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nHour, -5);
    AfxSetMessageBoxResponder({});
}

}  // namespace
