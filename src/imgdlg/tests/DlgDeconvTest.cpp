/*
 * Covers the deconvolution dialog, the camera list that supplies gain and noise, and the PSF
 * dialog that passes on a measured radius. Restorations are run through the controls and compared
 * with the image operations called directly, followed by the automatic levels. Cancelled or
 * refused runs must leave the target equal to the original. GaugeWnd plays the progress window,
 * which lets a test press Esc at a chosen moment of the calculation.
 */
#include <QDir>
#include <fstream>

#include "DlgDeconv.h"
#include "DlgPsf.h"
#include "FwPaths.h"
#include "ImgDlgFixture.h"
#include "ImgLucy.h"
#include "ImgWiener.h"
#include "Keys.h"
#include "PrcAutoLevel.h"
#include "TestControls.h"

using namespace imgdlg_test;

namespace {

// The progress window: the captions that arrive; Esc goes down with the first one containing pressEscOn.
struct GaugeWnd {
    CRecordingWnd wnd;
    std::vector<CString> captions;
    CString pressEscOn;
    GaugeWnd()
    {
        wnd.CreateRecorder();
        // Only the start of a progress phase carries a caption, passed as a pointer in value; a
        // null one is recorded as an empty string. The handler keeps a pointer to this object, so
        // the object must stay where it is while the window exists.
        wnd.SetHandler([this](UINT message, WPARAM code, LPARAM value) -> LRESULT {
            if (message != WM_STATUS_BAR_GAUGE || code != PROGRESS_INIT) return 0;
            captions.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
            if (!pressEscOn.IsEmpty() && captions.back().Find(pressEscOn) >= 0) AfxTestSetKeyState(VK_ESCAPE, TRUE);
            return 0;
        });
    }
    // Esc stays down once it has been set, so it is released here, or it would cancel the
    // calculations of later tests.
    ~GaugeWnd()
    {
        wnd.DestroyWindow();
        AfxTestClearKeyStates();
    }
};

// Clears the settings of both dialogs before each test, so fields a test does not set hold their
// defaults.
class DeconvDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ClearSettings("DlgDeconv");
        ClearSettings("DlgAdu");
    }
    CString Text(CWnd& dlg, int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
};

}  // namespace

TEST_F(DeconvDialog, OkRestoresAsTheOperationsDoAndLevelsAutomatically)
{
    // Method 0 is compared with the Wiener filter and method 2 with Lucy's; the iteration count
    // typed below matters only to the second.
    for (int method : {0, 2}) {
        ClearSettings("DlgDeconv");
        UseImage(FixtureImage(1));
        CDlgDeconv dlg;
        EXPECT_EQ(Run(dlg, [&] {
                      AfxTestSelect(&dlg, 1609, method);
                      AfxTestSetText(&dlg, 1611, "1.5");
                      AfxTestSetText(&dlg, 1617, "3");
                      AfxTestClick(&dlg, IDOK);
                  }),
                  IDOK);
        EXPECT_FALSE(dlg.m_bError) << method;
        CVelImage expected;
        expected.CopyImage(original);
        CRect whole(0, 0, original.GetWidth(), original.GetHeight());
        // Only the radius 1.5 and the 3 iterations were typed. The 0.001, 1.0 and 20.0 are what
        // the dialog must supply by itself when no settings are stored.
        if (method == 0)
            ImgApply<CImgWiener>(expected, [&](CImgWiener& op) { return op.Do(1.5, 0.001, &whole, TRUE); });
        else
            ImgApply<CImgLucy>(expected, [&](CImgLucy& op) { return op.Do(1.5, 1.0, 20.0, 3, &whole, TRUE); });
        // The levels are set from the restored pixels, so this has to come after the restoration.
        ImgApply<CPrcAutoLevel>(expected, [&](CPrcAutoLevel& op) { op.Do(&whole); });
        EXPECT_TRUE(SameBits(image, expected)) << method;
        EXPECT_EQ(image.GetLevelMin(0), expected.GetLevelMin(0)) << method;
    }
}

TEST_F(DeconvDialog, EscStopsTheRestorationAndTheImageStaysAsItWas)
{
    GaugeWnd gauge;
    // Esc goes down when a caption with this text arrives, that is, after OK has started the work
    // and not before.
    gauge.pressEscOn = "処理中";
    image.SetProgressHandle(&gauge.wnd);
    CDlgDeconv dlg;
    // A cancelled run still closes the dialog with IDOK, so the caller has to look at m_bError.
    EXPECT_EQ(Run(dlg, [&] {
                  AfxTestSelect(&dlg, 1609, 2);
                  AfxTestSetText(&dlg, 1617, "50");
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    EXPECT_FALSE(gauge.captions.empty());
    // Not reported as done: the document leaves itself unmodified, and the picture is the one before.
    EXPECT_TRUE(dlg.m_bError);
    EXPECT_TRUE(SameBits(image, original));
    // The operation says it was cancelled; the dialog adds no failure message of its own.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "キャンセルされました。");
}

TEST_F(DeconvDialog, ValuesNotAboveZeroAreRefusedInOrder)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // One field at a time is set to 0 while the others keep valid defaults, so the message must
    // come from that field. The first two fields share one message.
    const Case cases[] = {{1611, "0", "半径、ガンマ"}, {1615, "0", "半径、ガンマ"}, {1616, "0", "PSF半径、ノイズ"},
                          {1617, "0", "最大繰り返し回数"}, {1421, "0", "リードアウトノイズ"}};
    for (const Case& c : cases) {
        ClearSettings("DlgDeconv");
        boxes.clear();
        CDlgDeconv dlg;
        Run(dlg, [&] {
            AfxTestSelect(&dlg, 1609, 2);  // enables every edit
            dlg.GetDlgItem(c.id)->SetWindowText(c.text);
            AfxTestClick(&dlg, IDOK);
            // The refusal leaves the dialog open, which is why the script still has to press
            // Cancel.
            ASSERT_EQ(boxes.size(), 1u) << c.id;
            EXPECT_GE(boxes[0].Find(c.message), 0) << c.id << " " << boxes[0].GetString();
            AfxTestClick(&dlg, IDCANCEL);
        });
        EXPECT_TRUE(SameBits(image, original));
    }
}

TEST_F(DeconvDialog, ZoomStopsAtFourHundredPercentAndAMethodChangeUndoesTheSample)
{
    CDlgDeconv dlg;
    Run(dlg, [&] {
        // Three presses reach the top, 400%, where the button turns itself off.
        for (int i = 0; i < 3; ++i) AfxTestClick(&dlg, 1031);
        EXPECT_EQ(Text(dlg, 1021), "400%");
        EXPECT_FALSE(dlg.GetDlgItem(1031)->IsWindowEnabled());
        // Ctrl and Alt with the arrow keys zoom too. At the top the key is still consumed, but
        // m_nMag stays at 3, which is 400%; one step down shows 300%.
        AfxTestSetKeyState(VK_CONTROL, TRUE);
        AfxTestSetKeyState(VK_MENU, TRUE);
        MSG key{};
        key.message = WM_KEYDOWN;
        key.wParam = VK_UP;
        EXPECT_TRUE(dlg.PreTranslateMessage(&key));
        EXPECT_EQ(dlg.m_nMag, 3);
        key.wParam = VK_DOWN;
        EXPECT_TRUE(dlg.PreTranslateMessage(&key));
        EXPECT_EQ(Text(dlg, 1021), "300%");
        // The modifiers are released before the clicks that follow, so that those count as plain
        // ones.
        AfxTestClearKeyStates();
        // Show changes the sample only; another method brings the unprocessed sample back.
        AfxTestClick(&dlg, 1623);
        AfxTestSelect(&dlg, 1609, 1);
        EXPECT_FALSE(dlg.GetDlgItem(1615)->IsWindowEnabled());
        EXPECT_TRUE(dlg.GetDlgItem(1616)->IsWindowEnabled());
        AfxTestClick(&dlg, IDCANCEL);
    });
    EXPECT_TRUE(SameBits(image, original));
}

TEST_F(DeconvDialog, TheCameraListGivesGainAndNoise)
{
    const CString dir = AfxGetUserDataDir();
    // The user data folder may not exist yet, and opening the list for writing would not create
    // it.
    QDir().mkpath(QString::fromUtf8(dir.GetString()));
    {
        // The inner block closes the stream, so the whole list is on disk before the dialog reads
        // it.
        std::ofstream list(static_cast<const char*>(dir + "/ccdlist.txt"));
        list << "# test\nMaker,Alpha,,1,16,80000,1000,800,9.0,7.2,9,9,2.5,15,-1,0,0\n"
                "Maker,Alpha,,2,16,80000,500,400,9.0,7.2,18,18,2.5,15,-1,0,0\n";
    }
    CDlgAdu adu;
    Run(adu, [&] {
        auto* list = static_cast<CListBox*>(adu.GetDlgItem(1528));
        // Three lines were written but two entries appear, as the line starting with # is not a
        // camera.
        ASSERT_EQ(list->GetCount(), 2);
        CString row;
        list->GetText(1, row);
        // The fourth field, 2, becomes the <2x2>, and the empty third field leaves no trace in the
        // name.
        EXPECT_EQ(row, "Maker Alpha <2x2>");
        AfxTestSelect(&adu, 1528, 1);
        AfxTestClick(&adu, IDOK);
    });
    // Both rows hold the same gain, 2.5, and noise, 15, so it is m_nList that shows the second row
    // was taken.
    EXPECT_EQ(adu.m_dAdu, 2.5);
    EXPECT_EQ(adu.m_dNoise, 15.0);
    EXPECT_EQ(adu.m_nList, 1);
    // Removed so that later tests do not find this list.
    std::remove(static_cast<const char*>(dir + "/ccdlist.txt"));
}

TEST(PsfDialog, ApplyingStoresTheShownValueAsTheNumberTheRestorationsRead)
{
    // This test has no fixture, so it answers message boxes itself and must take the responder
    // away again at the end.
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
    CDlgPsf dlg;
    dlg.m_strMedian = "1.234";
    dlg.m_strMean = "1.305";
    dlg.UpdatePsfRegistry(dlg.m_strMedian);
    // The second call overwrites the first, so 1.305 is expected in all four sections and 1.234 in
    // none.
    dlg.UpdatePsfRegistry(dlg.m_strMean);
    for (const char* section : {"DlgWienerFilter", "DlgLucyMethod", "DlgMem", "DlgDeconv"}) {
        double sigma = 0;
        // Read back as a double: the text shown in the dialog must have been stored as a number
        // under Sigma, or the read would not succeed.
        EXPECT_TRUE(CRegistry::Read(section, "Sigma", 0.0, &sigma)) << section;
        EXPECT_EQ(sigma, 1.305) << section;
    }
    AfxSetMessageBoxResponder({});
}
