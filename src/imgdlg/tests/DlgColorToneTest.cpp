/*
 * Runs the Lab enhancement, tone reduction, colour separation and monitor correction dialogs
 * through their controls. The image results are compared with the operation called directly on the
 * original, the settings with what the registry or a freshly loaded CGamma holds. Separation needs
 * real document windows, so its fixture opens an MDI application with a small document and view
 * that take the image sent to them. The gamma tests share one CGamma between fixture and dialog,
 * which lets them watch the correction change while the dialog is still open.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DlgColorTone.h"
#include "DlgGamma.h"
#include "Gamma.h"
#include "ImgDlgFixture.h"
#include "ImgDlgStrings.h"
#include "ImgLabColorEnhance.h"
#include "ImgReduceTone.h"
#include "ImgSeparation.h"
#include "MdiTestApp.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelMessages.h"

namespace {

using imgdlg_test::SameBits;

class ColorToneDialogs : public imgdlg_test::DialogFixture {};

TEST_F(ColorToneDialogs, LabEnhancementLimitsTypedValuesAndMatchesTheOperation)
{
    UseImage(imgdlg_test::FixtureImage(3));
    // A value unlike the one this dialog will save, so a write into the wrong section would show
    // at the end of the test.
    CRegistry::Write("DlgBkgSmooth", "Preview", 1);
    CDlgLabColorEnhance dlg;
    ASSERT_EQ(Run(dlg, [&] {
                  AfxTestCheck(&dlg, 120, 0);
                  // Typing 3 is pulled back to the maximum 2, and at 100 positions per unit the
                  // trackbar goes to 200.
                  AfxTestSetText(&dlg, 1218, "3");
                  CString shown;
                  dlg.GetDlgItemText(1218, shown);
                  EXPECT_EQ(shown, "2");
                  EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1220))->GetPos(), 200);
                  AfxTestSpin(&dlg, 1225, -1);  // blue 0.95
                  AfxTestSetText(&dlg, 1230, "0.5");
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    EXPECT_DOUBLE_EQ(dlg.m_dBlue, 0.95);
    std::unique_ptr<CVelImage> lab(original.MakeLabPlane());
    ASSERT_TRUE(lab);
    CImgLabColorEnhance expected;
    expected.CopyImage(original);
    // 2.0 is the limited entry, 0.5 the typed one and 0.95 one spin step below 1; the remaining
    // 1.0 was not touched.
    expected.Do(lab.get(), 2.0, 1.0, 0.5, 0.95, nullptr, TRUE);
    EXPECT_TRUE(SameBits(image, expected));
    // Its preview check is kept in a section of its own, not in the background-smoothing dialog's.
    EXPECT_EQ(CRegistry::Read("DlgLabColorEnhance", "Preview", -1), 0);
    EXPECT_EQ(CRegistry::Read("DlgBkgSmooth", "Preview", -1), 1);
}

TEST_F(ColorToneDialogs, ToneReductionPreviewsAndCancelRestores)
{
    UseImage(imgdlg_test::FixtureImage(3));
    CDlgReduceTone dlg;
    ASSERT_EQ(Run(dlg, [&] {
                  EXPECT_EQ(view->passes, 0);  // nothing until the first change
                  AfxTestSpin(&dlg, 1391, 1);
                  EXPECT_EQ(dlg.m_nTone, 256);
                  AfxTestSetText(&dlg, 1390, "4");
                  // Waits until a preview has been made and none is running, so that Cancel meets
                  // a finished one and the undo image is there to compare.
                  PumpUntil([&] { return !dlg.m_bInPreview && dlg.m_bPreviewed; });
                  EXPECT_GT(view->passes, 0);
                  AfxTestClick(&dlg, IDCANCEL);
              }),
              IDCANCEL);
    ASSERT_TRUE(dlg.m_bPreviewed);
    image = undo;  // what the document does after a cancelled preview
    EXPECT_TRUE(SameBits(image, original));

    // The second dialog gets a new image but no cleared settings, which is what lets it open with
    // the cancelled dialog's 4.
    UseImage(imgdlg_test::FixtureImage(1));
    CDlgReduceTone again;
    ASSERT_EQ(Run(again, [&] {
                  EXPECT_EQ(again.m_nTone, 4);  // settings are kept when the window goes, Cancel too
                  AfxTestSetText(&again, 1390, "5");
                  AfxTestClick(&again, IDOK);
              }),
              IDOK);
    CImgReduceTone expected;
    expected.CopyImage(original);
    expected.Do(5, &original, nullptr, TRUE);
    EXPECT_TRUE(SameBits(image, expected));
    EXPECT_EQ(CRegistry::Read("DlgReduceTone", "Tone", 0), 5);
}

TEST_F(ColorToneDialogs, SeparationSuggestsTitlesAndRefusesDuplicates)
{
    UseImage(imgdlg_test::FixtureImage(3));
    for (int mode : {1, 0}) {
        // Messages of the round before would spoil the count of one below.
        boxes.clear();
        CDlgSeparation dlg;
        dlg.m_nMode = mode;
        ASSERT_EQ(Run(dlg, [&] {
                      CString first, caption;
                      dlg.GetDlgItemText(1293, first);
                      dlg.GetWindowText(caption);
                      EXPECT_EQ(first, mode == 1 ? "M42_r.fts" : "M42_c.fts");
                      if (mode == 0) {
                          EXPECT_EQ(caption.Find(ImgDlgString(8138)), 0);
                      }
                      // Both rounds type a title that another field already has. In mode 1 it
                      // differs from M42_r.fts in case alone, so the comparison must ignore case.
                      AfxTestSetText(&dlg, 1296, mode == 1 ? "m42_R.FTS" : "M42_m.fts");
                      AfxTestClick(&dlg, IDOK);
                      // A refused OK leaves the dialog open; this Cancel closes it and gives the
                      // IDCANCEL expected from Run.
                      AfxTestClick(&dlg, IDCANCEL);
                  }),
                  IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u);
        CString expected;
        // The message names the title as the other field spells it: M42_r.fts, not the typed
        // m42_R.FTS.
        expected.Format(ImgDlgString(8153), mode == 1 ? "M42_r.fts\n" : "M42_m.fts\n");
        EXPECT_EQ(boxes[0], expected);
        EXPECT_TRUE(SameBits(image, original));
    }
}

// ---- colour separation into new image windows

// An image document whose view takes the image a new window is made with.
class CSeparatedDoc : public CDocument {
    // The document template creates documents and views through their runtime class, which needs
    // this macro and a default constructor.
    DECLARE_DYNCREATE(CSeparatedDoc)
public:
    // The document owns the image its view was sent and frees it on closing.
    ~CSeparatedDoc() override { delete m_pImage; }
    CVelImage* m_pImage = nullptr;
};
IMPLEMENT_DYNCREATE(CSeparatedDoc, CDocument)

class CSeparatedView : public CView {
    DECLARE_DYNCREATE(CSeparatedView)
public:
    void OnDraw(CDC*) override {}
    // Stands in for the image view's side of the messages: it takes over the image sent in wParam
    // and answers 0. A WM_IMG_SETIMAGE without an image goes on to CView.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        auto* doc = static_cast<CSeparatedDoc*>(GetDocument());
        if (message == WM_IMG_SETIMAGE && wParam) {
            // A second image replaces the first, which has no other owner here and would leak.
            delete doc->m_pImage;
            doc->m_pImage = reinterpret_cast<CVelImage*>(wParam);
            return 0;
        }
        // Accepted without keeping anything, as the tests do not look at these parameters.
        if (message == WM_IMG_SETREADPARAM) return 0;
        return CView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CSeparatedView, CView)

class SeparationDialog : public imgdlg_test::DialogFixture, protected MdiTestApp {
protected:
    void SetUp() override
    {
        // The application and its document template must exist before a dialog can open new
        // windows; TearDown closes them last, in the reverse order.
        ASSERT_TRUE(MdiTestApp::Open(RUNTIME_CLASS(CSeparatedDoc), RUNTIME_CLASS(CSeparatedView), 640, 480));
        DialogFixture::SetUp();
    }
    void TearDown() override
    {
        DialogFixture::TearDown();
        Close();
    }
    // The open image windows by title, in the order they were made.
    std::vector<CSeparatedDoc*> Documents() const
    {
        std::vector<CSeparatedDoc*> docs;
        // GetNextDoc moves pos on and sets it to null after the last document, which ends the
        // loop.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
            docs.push_back(static_cast<CSeparatedDoc*>(tmpl->GetNextDoc(pos)));
        return docs;
    }
};

TEST_F(SeparationDialog, EachComponentGoesIntoANewWindowAndTheSourceStays)
{
    UseImage(imgdlg_test::FixtureImage(3));
    struct Case {
        int mode;
        const char* titles[3];
        int components[3];
    };
    // Components 0 to 2 are the red, green and blue planes, 3 to 5 cyan, magenta and yellow, in
    // the order of the titles.
    const Case cases[] = {{1, {"M42_r.fts", "M42_g.fts", "M42_b.fts"}, {0, 1, 2}},
                          {0, {"M42_c.fts", "M42_m.fts", "M42_y.fts"}, {3, 4, 5}}};
    // Windows of the first round stay open, so the second round finds six documents and its own
    // start at index 3.
    size_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CDlgSeparation dlg;
        dlg.m_nMode = c.mode;
        ASSERT_EQ(Run(dlg, [&] { AfxTestClick(&dlg, IDOK); }), IDOK);
        const std::vector<CSeparatedDoc*> docs = Documents();
        ASSERT_EQ(docs.size(), made + 3);
        for (int i = 0; i < 3; ++i) {
            CSeparatedDoc* doc = docs[made + i];
            EXPECT_EQ(doc->GetTitle(), c.titles[i]);
            ASSERT_TRUE(doc->m_pImage);
            // A single plane of the source's size, which the operation then fills with the
            // component.
            CVelImage expected(-32, original.GetWidth(), original.GetHeight(), 1, 1.0, 0.0, 1, nullptr, nullptr);
            ImgApply<CImgSeparation>(expected, [&](CImgSeparation& op) { op.Do(&original, c.components[i], TRUE); });
            EXPECT_TRUE(SameBits(*doc->m_pImage, expected)) << c.titles[i];
            EXPECT_EQ(doc->m_pImage->GetLevelMin(0), expected.GetLevelMin(0));
            EXPECT_EQ(doc->m_pImage->GetLevelMax(0), expected.GetLevelMax(0));
            // Its window shows once the component is in it.
            POSITION vp = doc->GetFirstViewPosition();
            CView* view = vp ? doc->GetNextView(vp) : nullptr;
            ASSERT_TRUE(view && view->GetParentFrame());
            EXPECT_TRUE(view->GetParentFrame()->IsWindowVisible()) << c.titles[i];
        }
        made += 3;
        EXPECT_TRUE(SameBits(image, original));
        // An empty undo image shows that the dialog did not prepare a change of the source.
        EXPECT_TRUE(undo.IsEmpty());
    }
    EXPECT_TRUE(boxes.empty());
}

// ---- monitor correction

class GammaDialog : public imgdlg_test::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Stores a freshly initialised correction, so values saved by an earlier test do not
        // become the start of the next one.
        gamma.Init();
        gamma.SetState(1);
        gamma.Save();
    }
    // Runs the dialog on the fixture's correction. DoModal does not return before the dialog
    // closes, so the step is registered first, and it has to end with OK or Cancel.
    INT_PTR RunGamma(CDlgGamma& dlg, std::function<void()> step, bool withDocument = true)
    {
        dlg.m_pGamma = &gamma;
        dlg.m_pDoc = withDocument ? &doc : nullptr;
        AfxTestWhenModal([&](CWnd*) { step(); });
        return dlg.DoModal();
    }
    CGamma gamma;
};

TEST_F(GammaDialog, GammaValueMapsToTheCorrectionAndRedrawsTheViews)
{
    CDlgGamma dlg;
    ASSERT_EQ(RunGamma(dlg, [&] {
                  EXPECT_EQ(dlg.m_nGamma, 0);
                  struct Case { const char* text; double gamma; };
                  // The correction is 100 / (100 + value): 100 gives 100 / 200 = 0.5 and -50 gives
                  // 100 / 50 = 2.
                  for (const Case& c : {Case{"100", 0.5}, Case{"-50", 2.0}, Case{"0", 1.0}}) {
                      AfxTestSetText(&dlg, 1168, c.text);
                      EXPECT_DOUBLE_EQ(gamma.GetGamma(), c.gamma) << c.text;
                  }
                  AfxTestSetText(&dlg, 1168, "25");
                  // The redraw comes after the edit, not within it, so events are pumped until a
                  // view was redrawn and the dialog is idle.
                  PumpUntil([&] { return !dlg.m_bBusy && !view->redrawn.empty(); });
                  EXPECT_GT(view->passes, 0);
                  EXPECT_FALSE(view->redrawn.empty());
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    // 100 / (100 + 25) = 0.8, checked in the shared object and again in one loaded from the
    // settings, which shows that OK saved it.
    EXPECT_DOUBLE_EQ(gamma.GetGamma(), 0.8);
    CGamma stored;
    stored.Load();
    EXPECT_DOUBLE_EQ(stored.GetGamma(), 0.8);
    EXPECT_TRUE(SameBits(image, original));  // the views redraw; no image changes
}

TEST_F(GammaDialog, ValuesThatWouldDivideByZeroAreRefusedWithTheRange)
{
    CDlgGamma dlg;
    ASSERT_EQ(RunGamma(dlg, [&] {
                  AfxTestSetText(&dlg, 1168, "50");
                  // -100 would make the divisor 100 + value zero. The entry is refused with a
                  // message and the 100 / 150 from 50 stays in force.
                  AfxTestSetText(&dlg, 1168, "-100");
                  EXPECT_DOUBLE_EQ(gamma.GetGamma(), 100.0 / 150.0);  // the last good value stays
                  AfxTestClick(&dlg, 1193);                            // colour balance
                  EXPECT_EQ(dlg.m_nGamma, 50);  // the field shows the correction again
                  // Zero would be the divisor of the colour balance, so it is refused too and the
                  // field goes back to 128.
                  AfxTestSetText(&dlg, 1183, "0");
                  EXPECT_EQ(dlg.m_nRed, 128);
                  AfxTestSetText(&dlg, 1183, "64");
                  AfxTestSetText(&dlg, 1168, "-99");
                  AfxTestSpin(&dlg, 1169, -1);  // the spin stops at -99
                  EXPECT_EQ(dlg.m_nGamma, -99);
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    CString gammaRange, colourRange;
    gammaRange.Format(ImgDlgString(8240), -99, 100);
    colourRange.Format(ImgDlgString(8240), 1, 255);
    // Two boxes in the order of the refusals; typing -99 and spinning at that limit raise none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], gammaRange);
    EXPECT_EQ(boxes[1], colourRange);
    // The lowest accepted value, -99, gives 100 / (100 - 99) = 100.
    EXPECT_DOUBLE_EQ(gamma.GetGamma(), 100.0);
    double r = 0, g = 0, b = 0;
    gamma.GetColor(r, g, b);
    // The balance is 128 / value, so the 64 typed for red gives 2 and the neutral 128 would give
    // 1.
    EXPECT_DOUBLE_EQ(r, 2.0);
}

TEST_F(GammaDialog, ModeShowsTheChannelSettingAndCancelRestoresTheStoredCorrection)
{
    CDlgGamma dlg;
    ASSERT_EQ(RunGamma(dlg, [&] {
                  // The same fields serve three modes, and each click loads that mode's numbers: 0
                  // for black, 128 for balance, 255 for white.
                  EXPECT_EQ(dlg.m_nRed, 0);  // black levels
                  AfxTestClick(&dlg, 1193);
                  EXPECT_EQ(dlg.m_nRed, 128);
                  AfxTestClick(&dlg, 1194);
                  EXPECT_EQ(dlg.m_nRed, 255);
                  EXPECT_EQ(dlg.m_nBlue, 255);
                  auto* bar = static_cast<CSliderCtrl*>(dlg.GetDlgItem(1182));
                  bar->SetPos(200);
                  // SetPos moves the thumb without notifying the dialog, so the test sends the
                  // scroll message that dragging would cause.
                  dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 200), reinterpret_cast<LPARAM>(bar));
                  double r = 0, g = 0, b = 0;
                  gamma.GetWhite(r, g, b);
                  // The shared correction follows the slider at once, before OK; that is why
                  // Cancel has something to take back.
                  EXPECT_EQ(r, 200.0);
                  AfxTestClick(&dlg, IDCANCEL);
              }),
              IDCANCEL);
    double r = 0, g = 0, b = 0;
    gamma.GetWhite(r, g, b);
    EXPECT_EQ(r, 255.0);
}

TEST_F(GammaDialog, WithoutADocumentValuesAreStoredAndNothingIsRedrawn)
{
    CDlgGamma dlg;
    ASSERT_EQ(RunGamma(
                  dlg,
                  [&] {
                      AfxTestSetText(&dlg, 1168, "100");
                      // Gives a redraw that might have been queued the chance to run, so the zero
                      // passes checked below mean that none was started.
                      QApplication::processEvents();
                      AfxTestClick(&dlg, IDOK);
                  },
                  false),
              IDOK);
    EXPECT_EQ(view->passes, 0);
    CGamma stored;
    stored.Load();
    EXPECT_DOUBLE_EQ(stored.GetGamma(), 0.5);
}

}  // namespace
