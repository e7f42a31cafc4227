/*
 * Plays the user in the save-option dialogs and checks that they show the members set beforehand
 * and that OK carries the controls back into them. Each run goes through RunWith, which registers
 * a callback, lets DoModal block, and leaves the checks on the members for after the dialog has
 * ended. Refused input shows in two ways: its message box text collects in m_boxes, and the dialog
 * stays open. The last two tests cover where the dialogs reopen and at what size, which outlives
 * the dialog objects.
 */
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QSlider>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "DlgSaveBmp.h"
#include "DlgSaveFits.h"
#include "DlgSaveJpeg.h"
#include "DlgSavePng.h"
#include "DlgSaveSbig.h"
#include "DlgSaveTiff.h"
#include "ImgioTestSupport.h"
#include "Registry.h"
#include "TestControls.h"

using namespace imgiotest;

namespace {

using Step = std::function<void(CDialog*)>;

// Runs dlg modally with step acting on it; a dialog that step leaves open is cancelled.
INT_PTR RunWith(CDialog& dlg, const Step& step)
{
    // Registered before DoModal, which returns only after the dialog has ended. Capturing step by
    // reference is enough, because the callback runs while this function is still waiting.
    AfxTestWhenModal([&](CWnd* w) {
        auto* d = static_cast<CDialog*>(w);
        step(d);
        // A step that ended the dialog itself keeps its own result. After a refused OK the dialog
        // is still visible, so it is cancelled here and the caller sees IDCANCEL instead of a test
        // that hangs.
        if (::IsWindow(d) && d->IsWindowVisible()) d->EndDialog(IDCANCEL);
    });
    return dlg.DoModal();
}

int SliderPos(CWnd* d, int id) { return static_cast<CSliderCtrl*>(d->GetDlgItem(id))->GetPos(); }

// Goes to the Qt slider because triggerAction moves it by its own step and announces the action as
// a user's move does; setting a position would skip that signal. The id must belong to a QSlider,
// otherwise the cast gives null.
void MoveSlider(CWnd* d, int id, QAbstractSlider::SliderAction action)
{
    qobject_cast<QSlider*>(d->GetDlgItem(id)->GetWidget())->triggerAction(action);
}

bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled(); }

class SaveSettings : public IoFolder {
protected:
    void SetUp() override
    {
        IoFolder::SetUp();
        // Cleared before each test so that nothing stored by an earlier one is picked up; the size
        // test at the end needs its first opening to find nothing stored.
        for (const char* s : {"DlgSaveJpeg", "DlgSaveTiff", "DlgSaveFits", "DlgSaveBmp", "DlgSavePng"})
            CRegistry::DeleteSection(CRegistry::keyProduct, s);
    }
};

// The first text answers input that is not digits alone, the second a number outside 1 to 10. Both
// are compared whole, so a change of wording in the dialog must be made here too.
const std::string kQualityNumber = "画質は整数(1～10)で入力してください。";
const std::string kQualityRange = "画質は1から10の範囲で指定してください。10で最高画質になります。";

}  // namespace

TEST_F(SaveSettings, JpegQualityIsAWholeNumberFromOneToTen)
{
    // An empty box means that the text is accepted. The quality is compared only after IDOK, so in
    // the refused rows it just repeats the preset 5.
    struct Case { const char* text; std::string box; int quality; };
    // The form is judged before the range: "-1" gets the number message although it is also below
    // 1, while "0" and "11" are well-formed and get the range message. A leading zero is allowed,
    // so "07" gives 7.
    const Case cases[] = {
        {"07", "", 7}, {"10", "", 10}, {"1", "", 1},
        {" 7", kQualityNumber, 5}, {"7.", kQualityNumber, 5}, {"", kQualityNumber, 5}, {"-1", kQualityNumber, 5},
        {"0", kQualityRange, 5}, {"11", kQualityRange, 5},
    };
    for (const Case& c : cases) {
        // The boxes add up over the whole test, and each case expects just its own.
        m_boxes.clear();
        CDlgSaveJpeg dlg;
        dlg.m_nQuality = 5;
        const INT_PTR result = RunWith(dlg, [&](CDialog* d) {
            AfxTestSetText(d, 1004, c.text);
            AfxTestClick(d, IDOK);
        });
        EXPECT_EQ(result, c.box.empty() ? IDOK : IDCANCEL) << c.text;
        // One refused OK must bring exactly one box, and an accepted one none.
        EXPECT_EQ(m_boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.text;
        if (result == IDOK) {
            EXPECT_EQ(dlg.m_nQuality, c.quality) << c.text;
        }
    }
}

TEST_F(SaveSettings, JpegEditAndSliderFollowEachOther)
{
    CDlgSaveJpeg dlg;
    dlg.m_nQuality = 4;
    dlg.m_nProgressive = 0;
    std::vector<int> positions;
    std::vector<CString> texts;
    // The edit opens with "4" and the slider at 4. Typing 9 takes the slider to 9, and 12 leaves
    // it there, which gives the positions 4, 9, 9.
    ASSERT_EQ(RunWith(dlg, [&](CDialog* d) {
                  texts.push_back(AfxTestText(d, 1004));
                  positions.push_back(SliderPos(d, 1001));
                  AfxTestSetText(d, 1004, "9");
                  positions.push_back(SliderPos(d, 1001));
                  AfxTestSetText(d, 1004, "12");  // out of range: the slider stays
                  positions.push_back(SliderPos(d, 1001));
                  // The step starts from the slider's 9, not from the 12 in the edit, so the edit
                  // becomes "8". That also replaces the text out of range before OK is clicked.
                  MoveSlider(d, 1001, QAbstractSlider::SliderSingleStepSub);
                  texts.push_back(AfxTestText(d, 1004));
                  AfxTestCheck(d, 1003);
                  AfxTestClick(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(positions, (std::vector<int>{4, 9, 9}));
    EXPECT_EQ(texts, (std::vector<CString>{"4", "8"}));
    EXPECT_EQ(dlg.m_nQuality, 8);
    EXPECT_EQ(dlg.m_nProgressive, 1);
}

TEST_F(SaveSettings, FitsDataTypeDecidesTheBitCounts)
{
    // The three flags are the expected enabled states of the 8, 16 and 64 bit buttons. The 32 bit
    // button has no flag because both data types offer it.
    struct Case { int bits; int typeId; int bitsId; bool eight, sixteen, sixtyFour; };
    // Positive depths are integers (1013), negative ones real (1014). Button 1012 stands for both
    // 32 and -32, so the sign of the result comes from the type button.
    const Case cases[] = {
        {8, 1013, 1010, true, true, false},    {16, 1013, 1011, true, true, false},
        {32, 1013, 1012, true, true, false},   {-32, 1014, 1012, false, false, true},
        {-64, 1014, 1015, false, false, true},
    };
    for (const Case& c : cases) {
        CDlgSaveFits dlg;
        dlg.m_nBitsPixel = c.bits;
        ASSERT_EQ(RunWith(dlg, [&](CDialog* d) {
                      EXPECT_TRUE(d->IsDlgButtonChecked(c.typeId)) << c.bits;
                      EXPECT_TRUE(d->IsDlgButtonChecked(c.bitsId)) << c.bits;
                      EXPECT_EQ(Enabled(d, 1010), c.eight) << c.bits;
                      EXPECT_EQ(Enabled(d, 1011), c.sixteen) << c.bits;
                      EXPECT_TRUE(Enabled(d, 1012)) << c.bits;
                      EXPECT_EQ(Enabled(d, 1015), c.sixtyFour) << c.bits;
                      AfxTestClick(d, IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(dlg.m_nBitsPixel, c.bits) << "OK gives back what was shown";
    }

    // real 32 -> integer keeps 32; integer 64 is impossible, so -64 -> integer moves to 32
    CDlgSaveFits dlg;
    dlg.m_nBitsPixel = -64;
    ASSERT_EQ(RunWith(dlg, [&](CDialog* d) {
                  // The checked 64 bit button becomes disabled here, so the selection has to move:
                  // -64 turns into integer 32, and the 8 bit button opens up.
                  AfxTestClick(d, 1013);
                  EXPECT_TRUE(d->IsDlgButtonChecked(1012));
                  EXPECT_FALSE(d->IsDlgButtonChecked(1015));
                  EXPECT_TRUE(Enabled(d, 1010));
                  EXPECT_FALSE(Enabled(d, 1015));
                  // From integer 16 the way goes to real, where 16 does not exist and 32 takes
                  // over, then back to integer and on to 8, the value OK must return.
                  AfxTestClick(d, 1011);
                  AfxTestClick(d, 1014);  // real: 16 moves to 32
                  EXPECT_TRUE(d->IsDlgButtonChecked(1012));
                  AfxTestClick(d, 1013);
                  AfxTestClick(d, 1010);
                  AfxTestClick(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(dlg.m_nBitsPixel, 8);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SaveSettings, TiffBmpAndSbigShowAndReturnTheirValues)
{
    CDlgSaveTiff tiff;
    // Each preset differs from what is picked below, so a dialog that merely left its members
    // alone would fail. The compression is the index in the combo box: 2 is the last of its three
    // entries.
    tiff.m_nBitsPixel = 16;
    tiff.m_nCompress = 2;
    tiff.m_nByteOrder = 1;
    ASSERT_EQ(RunWith(tiff, [&](CDialog* d) {
                  EXPECT_TRUE(d->IsDlgButtonChecked(1009));
                  EXPECT_TRUE(d->IsDlgButtonChecked(1007));
                  EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(1005))->GetCurSel(), 2);
                  EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(1005))->GetCount(), 3);
                  AfxTestClick(d, 1008);
                  AfxTestClick(d, 1006);
                  AfxTestSelect(d, 1005, 1);
                  AfxTestClick(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(tiff.m_nBitsPixel, 8);
    EXPECT_EQ(tiff.m_nCompress, 1);
    EXPECT_EQ(tiff.m_nByteOrder, 0);

    // The 1 is a depth the dialog does not keep: it comes back as 24, like 24 itself, and only 8
    // stays 8.
    for (int bits : {8, 24, 1}) {
        CDlgSaveBmp bmp;
        bmp.m_nBitsPixel = bits;
        ASSERT_EQ(RunWith(bmp, [](CDialog* d) { AfxTestClick(d, IDOK); }), IDOK);
        EXPECT_EQ(bmp.m_nBitsPixel, bits == 8 ? 8 : 24) << bits;
    }

    CDlgSaveSbig sbig;
    // The name is set by the caller and read back from control 1023; the step changes only the
    // check box, which returns as compression 1.
    sbig.m_strCameraName = CDlgSaveSbig::CameraName(16);
    CString shown;
    ASSERT_EQ(RunWith(sbig, [&](CDialog* d) {
                  shown = AfxTestText(d, 1023);
                  AfxTestCheck(d, 1022);
                  AfxTestClick(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(shown, "ST-7");
    EXPECT_EQ(sbig.m_nCompression, 1);
    EXPECT_EQ(CDlgSaveSbig::CameraName(1024), "STV");
    EXPECT_EQ(CDlgSaveSbig::CameraName(8192), "SBIG");
}

TEST_F(SaveSettings, PngCompressionOutsideItsRangeIsRefused)
{
    const std::string range = "圧縮率は1から10の範囲で指定してください。";
    CDlgSavePng dlg;
    dlg.m_nCompression = 5;
    std::vector<int> positions;
    ASSERT_EQ(RunWith(dlg, [&](CDialog* d) {
                  positions.push_back(SliderPos(d, 1052));
                  // All three attempts happen in one modal run, which works only because a refused
                  // OK leaves the dialog open. Each adds one range message.
                  for (const char* bad : {"0", "11", "99"}) {
                      AfxTestSetText(d, 1051, bad);
                      AfxTestClick(d, IDOK);
                  }
                  // Still 5, since none of the refused texts moved the slider. The valid "3" then
                  // does, and one step up makes the 4 that OK returns.
                  positions.push_back(SliderPos(d, 1052));
                  AfxTestSetText(d, 1051, "3");
                  positions.push_back(SliderPos(d, 1052));
                  MoveSlider(d, 1052, QAbstractSlider::SliderSingleStepAdd);
                  AfxTestClick(d, 1054);
                  AfxTestCheck(d, 1055);
                  AfxTestClick(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{range, range, range}));
    EXPECT_EQ(positions, (std::vector<int>{5, 5, 3}));
    EXPECT_EQ(dlg.m_nCompression, 4);
    EXPECT_EQ(dlg.m_nBitDepth, 1);
    EXPECT_EQ(dlg.m_nInterlace, 1);
}

TEST_F(SaveSettings, SbigDialogOpensWhereTheFitsDialogClosed)
{
    CRect fitsLeft, sbigAt, sbigLeft, fitsAt;
    CDlgSaveFits fits;
    ASSERT_EQ(RunWith(fits, [&](CDialog* d) {
                  // The current width and height are passed back in, so only the position changes.
                  d->MoveWindow(123, 87, d->GetWidget()->width(), d->GetWidget()->height());
                  d->GetWindowRect(&fitsLeft);
                  AfxTestClick(d, IDOK);
              }),
              IDOK);
    CDlgSaveSbig sbig;
    ASSERT_EQ(RunWith(sbig, [&](CDialog* d) {
                  d->GetWindowRect(&sbigAt);
                  d->MoveWindow(301, 199, d->GetWidget()->width(), d->GetWidget()->height());
                  d->GetWindowRect(&sbigLeft);
                  // Cancel is deliberate: the position must be kept on this way out as well.
                  AfxTestClick(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(sbigAt.TopLeft(), fitsLeft.TopLeft());
    // Makes sure that the second move had an effect; if both positions were equal, the last
    // comparison would prove nothing.
    EXPECT_NE(sbigLeft.TopLeft(), fitsLeft.TopLeft());
    CDlgSaveFits again;
    // The step closes nothing, so RunWith cancels the dialog once its position has been read.
    RunWith(again, [&](CDialog* d) { d->GetWindowRect(&fitsAt); });
    EXPECT_EQ(fitsAt.TopLeft(), sbigLeft.TopLeft()) << "and the other way round, also after Cancel";
}

// A dialog opened again where it was closed keeps the size its controls ask for: the same as at its first
// opening, with nothing stored.
TEST_F(SaveSettings, EveryPlacedDialogOpensAgainAtItsFirstSize)
{
    // Measured while the dialog is open. RunWith then cancels it, and that closing is what the
    // second opening follows.
    const auto sizeAtOpening = [](CDialog& dlg) {
        QSize size;
        RunWith(dlg, [&](CDialog* d) { size = d->GetWidget()->size(); });
        return size;
    };
    // Takes a factory and not a dialog, so that the second opening uses a new object and only
    // state kept outside the dialog can carry over. A size that grew or shrank between the two
    // would show here.
    const auto twice = [&](auto make, const char* name) {
        auto first = make();
        const QSize fresh = sizeAtOpening(*first);
        auto second = make();
        EXPECT_EQ(sizeAtOpening(*second), fresh) << name;
    };
    twice([] { return std::make_unique<CDlgSaveJpeg>(); }, "jpeg");
    twice([] { return std::make_unique<CDlgSaveBmp>(); }, "bmp");
    twice([] { return std::make_unique<CDlgSaveTiff>(); }, "tiff");
    twice([] { return std::make_unique<CDlgSaveFits>(); }, "fits");
    twice([] { return std::make_unique<CDlgSavePng>(); }, "png");
    twice([] { return std::make_unique<CDlgSaveSbig>(); }, "sbig");
}
