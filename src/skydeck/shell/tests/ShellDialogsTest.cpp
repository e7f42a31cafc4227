// The shell's small dialogs driven by control id: the four-button close question, the About box and the
// image-processing settings.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <memory>
#include <vector>

#include "App.h"
#include "Controls.h"
#include "DlgAbout.h"
#include "DlgEnvironment.h"
#include "DlgYesNoAll.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SystemQueries.h"
#include "TestControls.h"

namespace {

// Opens each dialog modally, works its controls from inside and checks what it leaves behind. A
// step is handed to AfxTestWhenModal before DoModal, because DoModal returns only once the dialog
// closes; the step therefore ends by pressing a button that closes it. What the controls show is
// copied into locals during the step, and the dialog's own members are read after DoModal.
// Wrapping, number formatting and the free-space figure are also called directly, without a
// window. The settings tests replace the disk query and the message boxes, so the real disk does
// not decide their outcome.
constexpr ULONGLONG kMB = 1048576;

CString Repeat(int count, const char* text)
{
    CString out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

TEST(DlgYesNoAll, EachButtonLeavesItsAnswer)
{
    // DoModal tells only Yes (IDOK) from the other three buttons (IDCANCEL). Which of those three
    // was pressed is known from m_nResult alone, so code that asks the question has to read it.
    struct Case {
        int button;
        int result;
        INT_PTR modal;
    } cases[] = {{IDYES, IDYES, IDOK},
                 {IDNO, IDNO, IDCANCEL},
                 {CDlgYesNoAll::IDC_NO_TO_ALL, CDlgYesNoAll::IDC_NO_TO_ALL, IDCANCEL},
                 {IDCANCEL, IDCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        CDlgYesNoAll dialog(nullptr, "保存しますか?", 0);
        AfxTestWhenModal([&](CWnd* wnd) { AfxTestClick(wnd, c.button); });
        EXPECT_EQ(dialog.DoModal(), c.modal) << c.button;
        EXPECT_EQ(dialog.m_nResult, c.result) << c.button;
    }
}

TEST(DlgYesNoAll, NoToAllCanBeSwitchedOff)
{
    CDlgYesNoAll dialog(nullptr, "保存しますか?", 0);
    dialog.m_bNoToAll = 0;
    // Starts as TRUE so that the check below also fails if the step never runs.
    BOOL enabled = TRUE;
    AfxTestWhenModal([&](CWnd* wnd) {
        enabled = wnd->GetDlgItem(CDlgYesNoAll::IDC_NO_TO_ALL)->IsWindowEnabled();
        EXPECT_FALSE(AfxTestClick(wnd, CDlgYesNoAll::IDC_NO_TO_ALL));  // a disabled button cannot be pressed
        // The refused click leaves the dialog open, so a working button has to end it.
        AfxTestClick(wnd, IDNO);
    });
    dialog.DoModal();
    EXPECT_FALSE(enabled);
    EXPECT_EQ(dialog.m_nResult, IDNO);
}

TEST(DlgYesNoAll, LongMessagesWrapWhereTheLinePassesTheWidth)
{
    const auto tenEach = [](char32_t) { return 10; };
    // 30 characters of 10 pixels: one line 300 wide.
    CDlgYesNoAll::Wrapped one = CDlgYesNoAll::MeasureAndWrap(Repeat(30, "a"), 600, tenEach);
    EXPECT_EQ(one.width, 300);
    EXPECT_EQ(one.text, Repeat(30, "a"));
    // 90 characters: 900 wide; the 61st character starts the second line.
    CDlgYesNoAll::Wrapped two = CDlgYesNoAll::MeasureAndWrap(Repeat(90, "a"), 600, tenEach);
    // The width is that of the unwrapped message, 90 x 10, not of its longest line. A line of
    // exactly 600 still fits: the 60th character reaches 600, the 61st would make 610 and moves
    // down.
    EXPECT_EQ(two.width, 900);
    EXPECT_EQ(two.text, Repeat(60, "a") + "\n" + Repeat(30, "a"));
    // Wide characters are measured as characters, not as bytes.
    CDlgYesNoAll::Wrapped kana = CDlgYesNoAll::MeasureAndWrap("ｱｲｳ画像", 600, tenEach);
    // Five characters of 10 pixels; counting their 15 UTF-8 bytes would give 150.
    EXPECT_EQ(kana.width, 50);
}

TEST(DlgYesNoAll, TheMessageStaticGrowsToTheMessageAndToTwoLinesBeyond600)
{
    struct Shown {
        int width = 0, height = 0;
        CString text;
    };
    // Shows one message and returns the label's minimum size and text, copied while the window is
    // open. Cancel then ends the dialog.
    const auto show = [](const CString& message) {
        Shown shown;
        CDlgYesNoAll dialog(nullptr, message, 0);
        AfxTestWhenModal([&](CWnd* wnd) {
            auto* label = qobject_cast<QLabel*>(wnd->GetDlgItem(CDlgYesNoAll::IDC_MESSAGE)->GetWidget());
            shown.width = label->minimumWidth();
            shown.height = label->minimumHeight();
            shown.text = label->text().toUtf8().constData();
            AfxTestClick(wnd, IDCANCEL);
        });
        dialog.DoModal();
        return shown;
    };
    const Shown small = show("OK?");
    EXPECT_EQ(small.width, 170);
    const Shown wide = show(Repeat(25, "W"));
    // The real width depends on the font, so only the limits are checked: above the 170 that a
    // short message gets, and no more than 600.
    EXPECT_GT(wide.width, 170);
    EXPECT_LE(wide.width, 600);
    const Shown huge = show(Repeat(200, "W"));
    EXPECT_EQ(huge.width, 600);
    EXPECT_GT(huge.height, 0);
    EXPECT_NE(huge.text.Find('\n'), -1);
}

TEST(DlgAbout, FiguresInKilobytesWithThousandsCommas)
{
    // Bytes are divided by 1024 and the rest is dropped, so 1023 bytes give 0KB and 1048576 give
    // 1,024KB. 999 is the largest figure without a comma.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{1048576, "1,024KB"}, {999 * 1024, "999KB"}, {0, "0KB"}, {1023, "0KB"},
                 {1234567LL * 1024, "1,234,567KB"}, {100000LL * 1024, "100,000KB"}};
    for (const auto& c : cases) EXPECT_EQ(CDlgAbout::FormatKB(c.bytes), CString(c.text)) << c.bytes;
    EXPECT_EQ(CDlgAbout::FormatThousands("123456"), CString("123,456"));
}

TEST(DlgAbout, ShowsTheMachinesMemoryAndTheUpdateNote)
{
    CRegistry::Write("General", "Updater", CString("2026-12"));
    CString updater, physical, images;
    CDlgAbout dialog;
    AfxTestWhenModal([&](CWnd* wnd) {
        wnd->GetDlgItemText(CDlgAbout::IDC_UPDATER, updater);
        wnd->GetDlgItemText(CDlgAbout::IDC_PHYSICAL, physical);
        wnd->GetDlgItemText(CDlgAbout::IDC_IMAGE_MEMORY, images);
        AfxTestClick(wnd, CDlgAbout::IDC_ICON);  // no controller: no sound, no harm
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(updater, CString("(2026-12ｱｯﾌﾟﾃﾞｰﾀ)"));
    MEMORYSTATUS memory;
    GlobalMemoryStatus(&memory);
    // Compared with the same system call rather than a fixed figure, so the test holds on machines
    // with different memory. The total is used because it stays put between the two readings.
    EXPECT_EQ(physical, CDlgAbout::FormatKB(static_cast<std::int64_t>(memory.dwTotalPhys)));
    EXPECT_EQ(images, CString("0KB"));
}

// Gives each test a fresh dialog with known settings, a disk whose free space the test chooses,
// and a record of the message boxes, each answered OK.
class DlgEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook reads freeBytes when it is called, so a test may change the value after SetUp,
        // before the dialog opens. It ignores the path and reports success for whatever drive is
        // asked. Both hooks hold this fixture's address, so TearDown has to remove them.
        AfxSetDiskSpaceQuery([this](const CString&, ULONGLONG* available, ULONGLONG* total, ULONGLONG* free) {
            *available = *free = freeBytes;
            *total = freeBytes * 2;
            return TRUE;
        });
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        // Several values are off the lists on purpose: the drive is in lower case, 300 lies
        // between block sizes, and 19 is below the smallest reserve.
        dialog.m_strSwapDrive = "c";
        dialog.m_dwMaxDiskSize = 500;
        dialog.m_dwBlockSize = 300;
        dialog.m_dwSystemReserve = 19;
        dialog.m_dwMemoryRatio = 90;
        dialog.m_nUndoTiming = 1;
    }
    void TearDown() override
    {
        AfxSetDiskSpaceQuery({});
        AfxSetMessageBoxResponder({});
    }
    // Text of the chosen entry, or an empty string when nothing is chosen. The cast is unchecked,
    // so the id must be a combo box's.
    static CString Selected(CWnd* wnd, UINT id)
    {
        auto* combo = static_cast<CComboBox*>(wnd->GetDlgItem(id));
        CString text;
        if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), text);
        return text;
    }
    ULONGLONG freeBytes = 2000 * kMB;
    std::vector<CString> boxes;
    CDlgEnvironment dialog;
};

TEST_F(DlgEnvironmentTest, ListsShowTheLastEntryNotAboveEachValue)
{
    CString drive, block, reserve, ratio, maxDisk;
    int drives = 0;
    AfxTestWhenModal([&](CWnd* wnd) {
        drives = static_cast<CComboBox*>(wnd->GetDlgItem(CDlgEnvironment::IDC_SWAP_DRIVE))->GetCount();
        drive = Selected(wnd, CDlgEnvironment::IDC_SWAP_DRIVE);
        block = Selected(wnd, CDlgEnvironment::IDC_BLOCK_SIZE);
        reserve = Selected(wnd, CDlgEnvironment::IDC_SYSTEM_RESERVE);
        ratio = Selected(wnd, CDlgEnvironment::IDC_MEMORY_RATIO);
        wnd->GetDlgItemText(CDlgEnvironment::IDC_MAX_DISK, maxDisk);
        AfxTestClick(wnd, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(drives, 1);
    EXPECT_EQ(drive, CString("C:"));  // matched without regard to case
    EXPECT_EQ(block, CString("256"));
    EXPECT_EQ(reserve, CString());  // below the first entry: none
    EXPECT_EQ(ratio, CString("90"));
    EXPECT_EQ(maxDisk, CString("500"));
}

TEST_F(DlgEnvironmentTest, MaximumDiskSizeShowsNoMoreThanTheFreeSpace)
{
    // Less than the stored 500, so the box has to show 300 instead.
    freeBytes = 300 * kMB;
    CString maxDisk;
    AfxTestWhenModal([&](CWnd* wnd) {
        wnd->GetDlgItemText(CDlgEnvironment::IDC_MAX_DISK, maxDisk);
        AfxTestClick(wnd, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(maxDisk, CString("300"));
}

TEST_F(DlgEnvironmentTest, OkRefusesMoreThanTheFreeSpaceAndTakesTheValuesWhenItFits)
{
    AfxTestWhenModal([&](CWnd* wnd) {
        AfxTestSetText(wnd, CDlgEnvironment::IDC_MAX_DISK, "2001");
        AfxTestClick(wnd, IDOK);  // refused: the dialog stays
        // Exactly the free space is accepted; the limit refuses only what lies above it, as 2001
        // does.
        AfxTestSetText(wnd, CDlgEnvironment::IDC_MAX_DISK, "2000");
        AfxTestCheck(wnd, CDlgEnvironment::IDC_UNDO_AT_DIALOG);
        AfxTestSelect(wnd, CDlgEnvironment::IDC_BLOCK_SIZE, 3);
        AfxTestSelect(wnd, CDlgEnvironment::IDC_SYSTEM_RESERVE, 1);
        AfxTestCheck(wnd, CDlgEnvironment::IDC_FITS_BOTTOM_UP);
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One box for two presses of OK: the second raised none. The assertion also guards the index
    // below.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("指定された仮想記憶ディスクサイズが、現在のドライブの空き容量を超えています。"));
    EXPECT_EQ(dialog.m_dwMaxDiskSize, 2000u);
    EXPECT_EQ(dialog.m_nUndoTiming, 0);
    EXPECT_EQ(dialog.m_dwBlockSize, 1024u);
    EXPECT_EQ(dialog.m_dwSystemReserve, 25u);
    // Not touched in the step, so OK hands back the value it was given.
    EXPECT_EQ(dialog.m_dwMemoryRatio, 90u);
    EXPECT_EQ(dialog.m_bFitsBottomUp, 1);
    // The drive comes back as the bare capital letter, though it went in as "c" and the list shows
    // "C:".
    EXPECT_EQ(dialog.m_strSwapDrive, CString("C"));
}

TEST_F(DlgEnvironmentTest, ADiskOfAtLeast2To52BytesIsLargeNotFull)
{
    freeBytes = 1ULL << 52;
    // 2^52 bytes / 2^20 = 2^32 MB, one more than 32 bits can hold. Cut to 32 bits it would be 0,
    // and the disk would look full.
    EXPECT_EQ(CDlgEnvironment::GetFreeDiskMB('C'), std::int64_t{1} << 32);
    AfxTestWhenModal([&](CWnd* wnd) {
        AfxTestSetText(wnd, CDlgEnvironment::IDC_MAX_DISK, "9999");
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(boxes.empty());
    // The hook would report 2^52 bytes for this drive too, so the 0 does not come from its answer.
    EXPECT_EQ(CDlgEnvironment::GetFreeDiskMB('Q'), 0);  // no such drive
}

TEST_F(DlgEnvironmentTest, SpinStepsWithinItsRangeAndDefaultsRestoreTheStore)
{
    CString afterUp, afterDown, atZero, defaults, block, ratio;
    AfxTestWhenModal([&](CWnd* wnd) {
        AfxTestSpin(wnd, CDlgEnvironment::IDC_MAX_DISK_SPIN, 1);
        wnd->GetDlgItemText(CDlgEnvironment::IDC_MAX_DISK, afterUp);
        // From 501 two steps down give 499, so the spin works on the number now in the box.
        AfxTestSpin(wnd, CDlgEnvironment::IDC_MAX_DISK_SPIN, -2);
        wnd->GetDlgItemText(CDlgEnvironment::IDC_MAX_DISK, afterDown);
        AfxTestSetText(wnd, CDlgEnvironment::IDC_MAX_DISK, "0");
        // A step below 0 is held at 0.
        AfxTestSpin(wnd, CDlgEnvironment::IDC_MAX_DISK_SPIN, -1);
        wnd->GetDlgItemText(CDlgEnvironment::IDC_MAX_DISK, atZero);
        AfxTestClick(wnd, CDlgEnvironment::IDC_DEFAULT);
        wnd->GetDlgItemText(CDlgEnvironment::IDC_MAX_DISK, defaults);
        block = Selected(wnd, CDlgEnvironment::IDC_BLOCK_SIZE);
        ratio = Selected(wnd, CDlgEnvironment::IDC_MEMORY_RATIO);
        AfxTestClick(wnd, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(afterUp, CString("501"));
    EXPECT_EQ(afterDown, CString("499"));
    EXPECT_EQ(atZero, CString("0"));
    // The 2000 MB free leave room for the default of 1024. The block size read 256 before the
    // button too, so the disk size and the ratio, 90 to 70, are what show the change.
    EXPECT_EQ(defaults, CString("1024"));
    EXPECT_EQ(block, CString("256"));
    EXPECT_EQ(ratio, CString("70"));
}

}  // namespace
