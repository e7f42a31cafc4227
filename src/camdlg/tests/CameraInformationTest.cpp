/*
 * Runs the CCD information and camera information dialogs and compares what they show with the
 * records behind them. The first group needs no camera: it edits a CPrcCcdInformation record
 * through its dialog and checks units, spin steps, limits and what is kept afterwards. The second
 * group starts a CCat controller with the emulated camera, lists the cameras before and after
 * connecting, and compares the copied clipboard text with the list. In both, the steps for a
 * dialog are registered first and run while its modal call is waiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CamDlgTestItems.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "Clipboard.h"
#include "Controls.h"
#include "DlgCameraInformation.h"
#include "DlgCcdInformation.h"
#include "GlobalMem.h"
#include "Keys.h"
#include "MsgBox.h"
#include "PrcCcdInformation.h"
#include "PrcTelescopeSetting.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "WaitUntil.h"

namespace {

std::vector<CString> ListLines(CWnd* dialog)
{
    auto* list = static_cast<CListBox*>(dialog->GetDlgItem(CDlgCameraInformation::kListId));
    std::vector<CString> lines;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString line;
        list->GetText(i, line);
        lines.push_back(line);
    }
    return lines;
}

// Gives an empty string when the clipboard cannot be opened or holds no text. The text is copied
// while the block is locked, as the pointer is not to be used after unlocking.
CString ClipboardText()
{
    CString text;
    if (!OpenClipboard(nullptr)) return text;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

class CcdInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRegistry::DeleteSection(CRegistry::keyProduct, "Ccd");
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgCcdInformation");
        CRegistry::Write("DlgCcdInformation", "Select", 1);  // by size: the record's sizes are shown
        // The focal length belongs to the telescope settings, not to the CCD record, so it is set
        // there before a test makes a record. With 1000 mm the expected scales and spin results
        // below are fixed.
        CPrcTelescopeSetting telescope;
        telescope.SetFocalLen(1000);
    }
    // Key states set for the spin steps would otherwise reach the next test if this one ended
    // early.
    void TearDown() override { AfxTestClearKeyStates(); }
};

TEST_F(CcdInformation, FieldAndPixelScaleFollowTheSizesTheFocalLengthAndTheUnits)
{
    CPrcCcdInformation record;  // the defaults: chip 13.8 x 9.2 mm, pixels 9 um, no tracking chip
    EXPECT_EQ(record.m_bTrkCcd, 0);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, 154), CString("13.8"));
        // The numbers follow from size over focal length. 13.8 mm / 1000 mm is 0.0138 rad, or 0.79
        // degrees (shown 0.8) and 47.4 arc minutes. A 9 um pixel covers 0.000009 rad, or 1.86 arc
        // seconds and 0.03 arc minutes.
        struct Case { int combo, index, text; const char* shown; };
        const Case cases[] = {{1578, 0, 1577, "0.8 x 0.5"}, {1578, 1, 1577, "47.4 x 31.6"},
                              {1579, 0, 1556, "0.03 x 0.03"}, {1579, 1, 1556, "1.86 x 1.86"}};
        for (const Case& c : cases) {
            AfxTestSelect(d, c.combo, c.index);
            EXPECT_EQ(AfxTestText(d, c.text), CString(c.shown)) << c.combo << " " << c.index;
        }
        EXPECT_FALSE(d->GetDlgItem(1128)->IsWindowEnabled()) << "no tracking chip: its sizes are off";
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(record.Dialog(), IDOK);
    EXPECT_NEAR(record.m_dPixelScaleX, 1.856, 0.0005);
    EXPECT_NEAR(record.m_dPixelScaleY, 1.856, 0.0005);
    EXPECT_EQ(record.m_dTrkCcdOffset, -1.0) << "a record without a tracking chip keeps none";
    EXPECT_EQ(record.m_bTrkCcd, 0);
}

TEST_F(CcdInformation, SpinsStepAndClampWhileTypedValuesWaitForThem)
{
    {
        CPrcCcdInformation record;
        AfxTestWhenModal([](CWnd* d) {
            struct Step { BOOL shift, ctrl; int focal; };
            // Shift steps by 100, Shift with Ctrl by 1 and no key by 10, so the focal length runs
            // from 1000 over 1100 and 1101 to 1111.
            for (const Step s : {Step{TRUE, FALSE, 1100}, Step{TRUE, TRUE, 1101}, Step{FALSE, FALSE, 1111}}) {
                AfxTestSetKeyState(VK_SHIFT, s.shift);
                AfxTestSetKeyState(VK_CONTROL, s.ctrl);
                AfxTestSpin(d, 145, 1);
                EXPECT_EQ(AfxTestText(d, 144), [&] { CString t; t.Format("%d", s.focal); return t; }());
            }
            AfxTestClearKeyStates();
            // Typing is not limited at once, so a half-typed number is left alone. The spin of
            // another field then brings the 150 down to the maximum of 100.
            AfxTestSetText(d, 154, "150");
            EXPECT_EQ(AfxTestText(d, 154), CString("150"));
            AfxTestSpin(d, 155, 1);  // any spin applies the limits
            EXPECT_EQ(atof(AfxTestText(d, 154)), 100.0);
            // Switching the tracking chip on enables its fields, and the offset typed next is kept
            // instead of the -1 of a record without one.
            AfxTestCheck(d, 1014);
            EXPECT_TRUE(d->GetDlgItem(1128)->IsWindowEnabled());
            AfxTestSetText(d, 1131, "12.5");
            AfxTestClick(d, IDOK);
        });
        ASSERT_EQ(record.Dialog(), IDOK);
        EXPECT_EQ(record.m_dChipWidth, 100.0);
        EXPECT_EQ(record.m_dTrkCcdOffset, 12.5);
        EXPECT_EQ(record.m_bTrkCcd, 1);
    }
    // stored when the record went, and the focal length handed back to the telescope settings
    CPrcCcdInformation again;
    EXPECT_EQ(again.m_dChipWidth, 100.0);
    EXPECT_EQ(again.m_dTrkCcdOffset, 12.5);
    EXPECT_EQ(again.m_bTrkCcd, 1);
    EXPECT_EQ(CPrcTelescopeSetting().GetFocalLen(), 1111);

    AfxTestWhenModal([](CWnd* d) { AfxTestClick(d, IDCANCEL); });
    EXPECT_EQ(again.Dialog(), IDCANCEL);
    // The scale is worked out on OK; a record just loaded still has 0 here.
    EXPECT_EQ(again.m_dPixelScaleX, 0.0) << "Cancel changes nothing";
}

class CameraInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
        // Set before the controller starts, so that the later connect finds the emulated camera.
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        ASSERT_TRUE(owner.CreateRecorder());
        cat = std::make_unique<CCat>(&owner);
        cat->Start();
    }
    void TearDown() override
    {
        // The controller is ended and destroyed first, then the messages it left in the inbox are
        // drained while their owner window still exists.
        cat->End();
        cat.reset();
        fw::DrainUiInbox();
        owner.DestroyWindow();
        AfxSetMessageBoxResponder({});
    }
    CRecordingWnd owner;
    std::unique_ptr<CCat> cat;
};

TEST_F(CameraInformation, ListsTheConnectedCamerasAndCopiesTheList)
{
    std::vector<CString> lines;
    AfxTestWhenModal([&](CWnd* d) {
        lines = ListLines(d);
        AfxTestClick(d, IDOK);
    });
    CDlgCameraInformation none(cat.get());
    none.DoModal();
    EXPECT_EQ(lines, (std::vector<CString>{"■撮像用", "", "■ｶﾞｲﾄﾞ用"}));

    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    // The connect call returns before the camera's data is there, so the test waits until an image
    // width is known.
    ASSERT_TRUE(WaitUntil([&] {
        CCcdCamera info;
        cat->CcdGetCameraInfo(&info, 0);
        return info.m_nImageWidth > 0;
    }));
    CCcdCamera info;
    cat->CcdGetCameraInfo(&info, 0);
    CString clip;
    AfxTestWhenModal([&](CWnd* d) {
        lines = ListLines(d);
        AfxTestClick(d, CDlgCameraInformation::kCopyId);
        // Read while the dialog is still open, right after the copy button.
        clip = ClipboardText();
        AfxTestClick(d, IDOK);
    });
    CDlgCameraInformation shown(cat.get());
    shown.DoModal();
    // Stops the test here if the list is too short, since the lines are then read by index.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], CString("■撮像用"));
    EXPECT_EQ(lines[1], CString("ｶﾒﾗ名       ") + info.m_strDisplayName);
    EXPECT_EQ(lines[3], CString(info.m_nColorType == 1 ? "ﾓｰﾄﾞ        ｶﾗｰ" : "ﾓｰﾄﾞ        ﾓﾉｸﾛ"));
    CString pixels;
    pixels.Format("ﾋﾟｸｾﾙ数     %dﾋﾟｸｾﾙ(幅)×%dﾋﾟｸｾﾙ(高さ)", info.m_nImageWidth, info.m_nImageHeight);
    EXPECT_EQ(lines[4], pixels);
    EXPECT_GE(lines[6].Find(CString(" ") + info.m_Binning.at(0).m_strLabel), 0);
    EXPECT_EQ(lines[7].Left(CString("ﾁｯﾌﾟ温度").GetLength()), CString("ﾁｯﾌﾟ温度"));
    for (const CString& line : lines) EXPECT_EQ(line.Find("-1.0"), -1) << "no line for an unknown version";
    EXPECT_EQ(lines.back(), CString("■ｶﾞｲﾄﾞ用"));

    // The copied text ends every line with CR LF, the last one included.
    CString joined;
    for (const CString& line : lines) joined += line + "\r\n";
    EXPECT_EQ(clip, joined);
}

}  // namespace
