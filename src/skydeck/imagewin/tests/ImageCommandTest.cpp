/*
 * Sends image commands to a document as a menu would and checks the pixels, levels, modified flag
 * and undo state they leave behind. A typical test opens a synthetic star field with OpenFixture,
 * copies its image, runs a command and compares the result with the copy, often once more after an
 * undo. Commands that open a modal dialog do not return until it closes, so the answer is
 * registered before the command is sent. What a command asks of the main frame lands in
 * CommandShell, and message boxes are collected in boxes and answered from answers.
 */
#include "ImageWindowFixture.h"

#include <cmath>
#include <typeinfo>
#include <functional>

#include "CmdTarget.h"
#include "DlgAutoLevel.h"
#include "DlgBatchComposit.h"
#include "DlgBatchDarkFlat.h"
#include "DlgBatchDarkFlat2.h"
#include "DlgBatchNoiseCut.h"
#include "DlgBatchPosition.h"
#include "DlgBkgSmooth.h"
#include "DlgBlink.h"
#include "DlgBlur.h"
#include "DlgBright.h"
#include "DlgCalculate.h"
#include "DlgColorBalance.h"
#include "DlgColorTone.h"
#include "DlgComposit.h"
#include "DlgContour.h"
#include "DlgCustom.h"
#include "DlgDarkFlat.h"
#include "DlgDeconv.h"
#include "DlgDigitalDvlp.h"
#include "DlgExpansion.h"
#include "DlgFalseColor.h"
#include "DlgFlat.h"
#include "DlgGeometry.h"
#include "DlgEditHeader.h"
#include "DlgImageInfo.h"
#include "DlgLaplacian.h"
#include "DlgLevel.h"
#include "DlgLrgbCmpst.h"
#include "DlgMinMaxFilter.h"
#include "DlgMosic.h"
#include "DlgNebularSmooth.h"
#include "DlgNoiseCut.h"
#include "DlgPsf.h"
#include "DlgRgbCmpst.h"
#include "DlgRotationalGradation.h"
#include "DlgSharp.h"
#include "DlgStarEnhance.h"
#include "DlgStarSharp.h"
#include "DlgToneCurve.h"
#include "ImageCommands.h"
#include "ImgOpClass.h"
#include "PrcAutoLevel.h"
#include "PicPreviewDialog.h"
#include "TestControls.h"

namespace {

// A shell that records what the commands ask of the main frame's windows.
class CommandShell : public TestShell {
public:
    // Only the document and the two points are kept, which is all the tests compare; the image
    // pointer is dropped.
    void ShowGraph2D(CDocument* doc, CVelImage*, CPoint p1, CPoint p2) override { graph2D.push_back({doc, p1, p2}); }
    void ShowGraph3D(CDocument* doc, CVelImage*, CPoint a, CPoint b) override { graph3D.push_back({doc, a, b}); }
    void ReloadMeasureSettings() override { ++measureReloads; }
    // Each call overwrites the last, so bar has to be read straight after the update that should
    // have filled it. The order is data minimum, data maximum, lower level, upper level.
    void ShowLevels(CDocument*, double dataMin, double dataMax, double lower, double upper) override
    {
        bar = {dataMin, dataMax, lower, upper};
    }
    struct Graph {
        CDocument* doc;
        CPoint a, b;
    };
    std::vector<Graph> graph2D, graph3D;
    // A count and not a flag, so that a test can tell a single reload from a repeated one.
    int measureReloads = 0;
    std::array<double, 4> bar{};
};

class ImageCommand : public ImageWindowTest {
protected:
    void SetUp() override
    {
        ImageWindowTest::SetUp();
        // The base fixture is set up first, so that commandShell is the shell in force once this
        // method ends.
        SetImageShell(&commandShell);
        // The user's undo timing: the dialogs take their undo image at their first step.
        CRegistry::Write("General", "UndoDefault", 2);
    }

    // A grey or colour fixture with stars on a sloping background, levels 0 .. 255, unmodified.
    CVelimgDoc* OpenFixture(bool colour = false, const char* name = "m42.fts")
    {
        // The background rises from 20 at (0, 0) to 20 + 39 + 14.5 = 73.5 at (39, 29). The stars
        // peak at (12, 10) with 20 + 12 + 5 + 200 = 237 and at (28, 20) with 20 + 28 + 10 + 150 =
        // 208, so all values fit the levels 0 to 255 set below. Tests rely on these positions, for
        // instance when they pick a star.
        const std::string path = WriteFits(name, 40, 30, [](int x, int y) {
            const double star = 200.0 * std::exp(-((x - 12) * (x - 12) + (y - 10) * (y - 10)) / 4.0) +
                                150.0 * std::exp(-((x - 28) * (x - 28) + (y - 20) * (y - 20)) / 3.0);
            return 20.0 + x + 0.5 * y + star;
        });
        // Start from fresh read parameters, so that nothing set for an earlier file carries over
        // to this one.
        commandShell.readParam = CReadParam();
        commandShell.readParam.SetFileTypeDefaulted(path.c_str());
        CVelimgDoc* doc = Open(path);
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        if (colour) {
            CVelImage* image = doc->GetImage();
            EXPECT_TRUE(image->ToColor());
            for (int y = 0; y < image->GetHeight(); ++y)
                for (int x = 0; x < image->GetWidth(); ++x) {
                    // Planes 1 and 2 are scaled by different factors so that the image has real
                    // colour; with three equal planes the colour commands would have little to
                    // work on.
                    image->GetRowAdr(y, 1)[x] *= 0.8f;
                    image->GetRowAdr(y, 2)[x] *= 0.6f;
                }
            // The pixels and the number of planes were changed behind the view's back, so it is
            // told to lay out again and repaint.
            ViewOf(doc)->RequestRelayout();
            doc->UpdateAllViews(nullptr);
        }
        for (int plane = 0; plane < doc->GetImage()->GetPlanes(); ++plane) doc->GetImage()->SetLevel(plane, 0.0, 255.0);
        // Comes after all the preparation, so that a modified flag seen later can only stem from
        // the command under test.
        doc->SetModifiedFlag(FALSE);
        return doc;
    }

    // Goes straight to the document's command routing without asking for the command's state
    // first. A command that is disabled in the menu therefore still runs its handler, which the
    // PSF test uses to reach the message for an empty star list.
    static void Command(CVelimgDoc* doc, UINT id) { doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    static CCmdUI Update(CCmdTarget* target, UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        // TRUE disables the item when the target has no handler for it, so an unhandled command
        // reads as disabled and not as enabled by default.
        ui.DoUpdate(target, TRUE);
        return ui;
    }
    // Equal means the same size, planes, levels and pixel bits; the FITS header is not compared.
    // The sizes have to be checked first, because the loops run over the extent of a and would
    // otherwise read past the rows of b. memcmp is stricter than ==: 0.0 and -0.0 count as
    // different, which suits an undo that must bring back the very same data.
    static bool SameImage(const CVelImage& a, const CVelImage& b)
    {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes())
            return false;
        for (int p = 0; p < a.GetPlanes(); ++p) {
            if (a.GetLevelMin(p) != b.GetLevelMin(p) || a.GetLevelMax(p) != b.GetLevelMax(p)) return false;
            for (int y = 0; y < a.GetHeight(); ++y)
                if (std::memcmp(a.GetRowAdr(y, p), b.GetRowAdr(y, p), sizeof(float) * a.GetWidth()) != 0)
                    return false;
        }
        return true;
    }
    // Runs a command whose modal dialog is answered by step.
    static void RunWithDialog(CVelimgDoc* doc, UINT id, std::function<void(CWnd*)> step)
    {
        // Registered before the command, which blocks inside the dialog until step closes it. A
        // step that leaves the dialog open would keep Command from returning. If no dialog
        // appears, step is not run, so a test that must know has to record the call itself.
        AfxTestWhenModal([&](CWnd* dialog) { step(dialog); });
        Command(doc, id);
    }
    static void Ok(CWnd* dialog) { AfxTestClick(dialog, IDOK); }
    static void Cancel(CWnd* dialog) { AfxTestClick(dialog, IDCANCEL); }

    CommandShell commandShell;
};

// The dialog's own class (the modal window found is the dialog object itself).
template <class Dialog>
bool Is(CWnd* wnd)
{
    // Compares the exact dynamic type, so an object of a derived class does not match. The null
    // check has to come first, since typeid on a dereferenced null pointer throws.
    return wnd && typeid(*wnd) == typeid(Dialog);
}
template <class Dialog>
Dialog* As(CWnd* wnd)
{
    // The type was just proved by Is, which makes the unchecked static_cast valid; any other
    // window, a null one included, gives nullptr.
    return Is<Dialog>(wnd) ? static_cast<Dialog*>(wnd) : nullptr;
}

// ---- every dialog command of the menus

struct DialogRow {
    UINT id;
    const char* name;
    // One instantiation of Is, so that a row names the dialog class it expects without needing a
    // dialog object.
    bool (*opened)(CWnd*);
    bool colour;    // run on the colour fixture
    bool ok;        // answered with OK (Cancel otherwise)
    bool modified;  // the document is modified afterwards
};

// Colour rows are the commands that are disabled for a grey image. Three rows are answered with OK
// and still expect no modification, because those dialogs only show something or store settings.
// The two batch dark and flat commands pair with the classes crosswise: command 1 opens
// CDlgBatchDarkFlat2 and command 2 opens CDlgBatchDarkFlat.
const DialogRow kDialogRows[] = {
    {ID_IMG_LEVEL, "level", Is<CDlgLevel>, false, true, true},
    {ID_IMG_DIGITAL_DVLP, "digital development", Is<CDlgDigitalDvlp>, false, true, true},
    {ID_IMG_BKG_SMOOTH, "background smoothing", Is<CDlgBkgSmooth>, false, true, true},
    {ID_IMG_BRIGHT, "brightness", Is<CDlgBright>, false, true, true},
    {ID_IMG_COLOR_BALANCE, "colour balance", Is<CDlgColorBalance>, true, true, true},
    {ID_IMG_FALSE_COLOR, "false colour", Is<CDlgFalseColor>, false, true, true},
    {ID_IMG_TONE_CURVE, "tone curve", Is<CDlgToneCurve>, false, true, true},
    {ID_IMG_LAB_COLOR, "Lab colour", Is<CDlgLabColorEnhance>, true, true, true},
    {ID_IMG_FLAT, "vignetting and fog", Is<CDlgFlat>, false, true, true},
    {ID_IMG_REDUCE_TONE, "tone reduction", Is<CDlgReduceTone>, false, true, true},
    {ID_IMG_NOISE_CUT, "hot and cool pixels", Is<CDlgNoiseCut>, false, true, true},
    {ID_IMG_LAPLACIAN, "edges", Is<CDlgLaplacian>, false, true, true},
    {ID_IMG_MIN_MAX, "minimum and maximum", Is<CDlgMinMaxFilter>, false, true, true},
    {ID_IMG_STAR_SHARP, "star sharpening", Is<CDlgStarSharp>, false, true, true},
    {ID_IMG_CONTOUR, "contours", Is<CDlgContour>, false, true, true},
    {ID_IMG_BLUR, "blur", Is<CDlgBlur>, false, true, true},
    {ID_IMG_SHARP, "sharpen", Is<CDlgSharp>, false, true, true},
    {ID_IMG_STAR_ENHANCE, "star enhancement", Is<CDlgStarEnhance>, false, true, true},
    {ID_IMG_NEBULAR_SMOOTH, "nebula smoothing", Is<CDlgNebularSmooth>, false, true, true},
    {ID_IMG_CUSTOM, "custom filter", Is<CDlgCustom>, false, true, true},
    {ID_IMG_ROTATIONAL_GRADATION, "rotational gradient", Is<CDlgRotationalGradation>, false, true, true},
    {ID_IMG_COMPOSIT, "composite", Is<CDlgComposit>, false, true, true},
    {ID_IMG_MOSAIC, "mosaic", Is<CDlgMosic>, false, true, true},
    {ID_IMG_BLINK, "blink comparator", Is<CDlgBlink>, false, true, false},
    {ID_IMG_AUTO_LEVEL_SETTINGS, "automatic level settings", Is<CDlgAutoLevel>, false, true, false},
    {ID_IMG_DECONV, "restoration", Is<CDlgDeconv>, false, true, true},
    {ID_IMG_DARK_FLAT, "dark and flat", Is<CDlgDarkFlat>, false, true, true},
    {ID_IMG_CALCULATE, "calculation", Is<CDlgCalculate>, false, true, true},
    {ID_IMG_RESOLUTION, "resolution", Is<CDlgResolution>, false, true, true},
    {ID_IMG_RESIZE, "size", Is<CDlgResize>, false, true, true},
    {ID_IMG_ROTATE, "rotation by angle", Is<CDlgRotate>, false, true, true},
    {ID_IMG_SOFT_BINNING, "soft binning", Is<CDlgSoftBinning>, false, true, true},
    {ID_IMG_SCROLL, "scroll", Is<CDlgScroll>, false, true, true},
    {ID_IMG_HIST_EQL, "histogram equalisation", Is<CDlgHistEql>, false, true, true},
    {ID_IMG_RGB_SEPARATION, "RGB separation", Is<CDlgSeparation>, true, false, false},
    {ID_IMG_CMY_SEPARATION, "CMY separation", Is<CDlgSeparation>, true, false, false},
    {ID_IMG_IMAGE_INFO, "image information", Is<CDlgImageInfo>, false, true, false},  // "閉じる" is its OK
    {ID_IMG_BATCH_NOISE_CUT, "batch hot and cool pixels", Is<CDlgBatchNoiseCut>, false, false, false},
    {ID_IMG_BATCH_POSITION, "batch reference points", Is<CDlgBatchPosition>, false, false, false},
    {ID_IMG_BATCH_COMPOSIT, "batch composite", Is<CDlgBatchComposit>, false, false, false},
    {ID_IMG_BATCH_DARK_FLAT1, "batch dark and flat 1", Is<CDlgBatchDarkFlat2>, false, false, false},
    {ID_IMG_BATCH_DARK_FLAT2, "batch dark and flat 2", Is<CDlgBatchDarkFlat>, false, false, false},
};

TEST_F(ImageCommand, EveryDialogCommandOpensItsDialogAndUndoRestoresTheImage)
{
    for (const DialogRow& row : kDialogRows) {
        SCOPED_TRACE(row.name);
        CVelimgDoc* doc = OpenFixture(row.colour);
        ASSERT_NE(doc, nullptr);
        // Taken before the command, since the command works on the document's own image and the
        // pixels as they were are needed after the undo.
        const CVelImage original(*doc->GetImage(), nullptr, nullptr);
        boxes.clear();
        // Stays false when no dialog comes up, so a command that silently does nothing fails the
        // row as well as one that opens the wrong dialog.
        bool opened = false;
        RunWithDialog(doc, row.id, [&](CWnd* dialog) {
            opened = row.opened(dialog);
            (row.ok ? Ok : Cancel)(dialog);
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(doc->IsModified() != 0, row.modified);
        if (row.modified) {
            Command(doc, ID_EDIT_UNDO);
            EXPECT_TRUE(SameImage(*doc->GetImage(), original));
        } else {
            EXPECT_TRUE(SameImage(*doc->GetImage(), original));
        }
        doc->SetModifiedFlag(FALSE);
        // The next row writes and opens the same m42.fts again, so this document has to be gone
        // and its pending messages handled before the loop goes on.
        doc->OnCloseDocument();
        Deliver();
    }
}

// A card added in the image information's header editor changes the document, so that closing asks to
// save it; looking at the header and closing the editor without a change does not.
TEST_F(ImageCommand, AHeaderEditedFromTheImageInformationMarksTheDocumentModified)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    // Up to three modal dialogs are nested here. Each answer is registered before the click that
    // opens its dialog, because that click returns only when the inner dialog has closed. The run
    // order is therefore: header button, new card, text and OK in the line dialog, OK in the
    // editor, OK in the information dialog.
    const auto runEditor = [&](bool addCard) {
        RunWithDialog(doc, ID_IMG_IMAGE_INFO, [&](CWnd* info) {
            AfxTestWhenModal([&](CWnd* editor) {
                if (addCard) {
                    AfxTestWhenModal([&](CWnd* line) {
                        AfxTestSetText(line, CDlgEditHeaderEdit::kValueId, "OBSNOTE = 'edited'");
                        AfxTestClick(line, IDOK);
                    });
                    AfxTestClick(editor, CDlgEditHeader::kNewId);
                }
                AfxTestClick(editor, IDOK);
            });
            AfxTestClick(info, CDlgImageInfo::kHeaderId);
            AfxTestClick(info, IDOK);
        });
    };
    // Counted before both runs, so the later cards + 1 also shows that the first run added
    // nothing.
    const int cards = doc->GetImage()->GetFitsHeader().GetCount();
    runEditor(false);
    EXPECT_FALSE(doc->IsModified()) << "an unchanged header";
    runEditor(true);
    EXPECT_EQ(doc->GetImage()->GetFitsHeader().GetCount(), cards + 1);
    EXPECT_TRUE(doc->IsModified()) << "the edited header is a change to save";
}

TEST_F(ImageCommand, CancelAfterAPreviewRestoresAndCancelBeforeOneLeavesNoUndo)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    const CVelImage original(*doc->GetImage(), nullptr, nullptr);

    // The blur previews in the view as soon as it opens: Cancel brings the image back.
    RunWithDialog(doc, ID_IMG_BLUR, [](CWnd* dialog) {
        auto* dlg = As<CDlgBlur>(dialog);
        ASSERT_NE(dlg, nullptr);
        // The preview arrives through delivered messages and not within the opening call. The
        // limit of 200 rounds turns a preview that does not come into a failed check instead of an
        // endless wait.
        for (int i = 0; i < 200 && !dlg->m_bPreviewed; ++i) ImageWindowTest::Deliver();
        EXPECT_TRUE(dlg->m_bPreviewed);
        AfxTestClick(dialog, IDCANCEL);
    });
    // By now the preview has replaced the pixels in the document, so this holds only if Cancel
    // puts them back. Undo must be disabled afterwards too, as there is no step left for it to
    // take back.
    EXPECT_TRUE(SameImage(*doc->GetImage(), original));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(Update(doc, ID_EDIT_UNDO).m_bEnabled);

    // With the preview switched off nothing changes, and nothing is left to undo.
    CRegistry::Write("DlgBlur", "Preview", 0, CRegistry::flag);
    RunWithDialog(doc, ID_IMG_BLUR, [](CWnd* dialog) {
        EXPECT_FALSE(As<CDlgBlur>(dialog)->m_bPreviewed);
        AfxTestClick(dialog, IDCANCEL);
    });
    EXPECT_TRUE(SameImage(*doc->GetImage(), original));
    // Stronger than a disabled menu item: no undo image was taken at all. With the undo timing
    // from SetUp it is taken at the dialog's first step, and there was none.
    EXPECT_TRUE(doc->GetUndoImage()->IsEmpty());
    EXPECT_FALSE(doc->IsModified());
}

// ---- the mends: a failed or refused operation keeps nothing

TEST_F(ImageCommand, HistogramEqualisationKeepsOnlyASuccessfulResult)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    // A flat plane has nothing to spread: the operation fails and the image, levels included, stays.
    CVelImage* image = doc->GetImage();
    for (int y = 0; y < image->GetHeight(); ++y) std::fill_n(image->GetRowAdr(y, 0), image->GetWidth(), 50.0f);
    // Levels unlike the fixture's 0 to 255, so that SameImage would notice an operation that fails
    // but has already reset them.
    image->SetLevel(0, 10.0, 90.0);
    const CVelImage flat(*image, nullptr, nullptr);
    RunWithDialog(doc, ID_IMG_HIST_EQL, Ok);
    EXPECT_TRUE(SameImage(*doc->GetImage(), flat));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(Update(doc, ID_EDIT_UNDO).m_bEnabled);
    // Cancel asks nothing more and keeps nothing to undo.
    RunWithDialog(doc, ID_IMG_HIST_EQL, Cancel);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->GetUndoImage()->IsEmpty());
}

TEST_F(ImageCommand, ClipToLevelsClipsWithUndoAndCancelKeepsTheImage)
{
    for (int undoDefault : {0, 2}) {  // whatever the user's undo timing
        SCOPED_TRACE(undoDefault);
        CRegistry::Write("General", "UndoDefault", undoDefault);
        CVelimgDoc* doc = OpenFixture();
        ASSERT_NE(doc, nullptr);
        // The fixture runs from 20 to 237, so both limits bite: the corner pixel of 20 must rise
        // to 30 and the star peak of 237 must drop to 100.
        doc->GetImage()->SetLevel(0, 30.0, 100.0);
        const CVelImage original(*doc->GetImage(), nullptr, nullptr);

        // This command asks through a message box and not a dialog, so the reply is placed in
        // answers before the command is sent.
        answers = {IDCANCEL};
        Command(doc, ID_IMG_CUT_OUT_OF_LEVEL);
        EXPECT_TRUE(SameImage(*doc->GetImage(), original));
        EXPECT_FALSE(doc->IsModified());

        answers = {IDOK};
        Command(doc, ID_IMG_CUT_OUT_OF_LEVEL);
        const CVelImage* image = doc->GetImage();
        // Start values far outside the data, so that the first pixel replaces both.
        float low = 1e9f, high = -1e9f;
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) {
                low = std::min(low, image->GetPixelGrayRaw(x, y, 0));
                high = std::max(high, image->GetPixelGrayRaw(x, y, 0));
            }
        // Exact comparison is meant: a clipped pixel takes the limit itself, and 30 and 100 have
        // exact float values.
        EXPECT_EQ(low, 30.0f);
        EXPECT_EQ(high, 100.0f);
        EXPECT_TRUE(doc->IsModified());
        Command(doc, ID_EDIT_UNDO);
        EXPECT_TRUE(SameImage(*doc->GetImage(), original));
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
        Deliver();
    }
}

// ---- one-step commands

struct OneStepRow {
    UINT id;
    const char* name;
    bool colour;
    // The result against the image before.
    std::function<bool(const CVelImage& before, const CVelImage& after)> check;
};

TEST_F(ImageCommand, OneStepCommandsChangeTheImageAndUndoRestoresIt)
{
    const auto at = [](const CVelImage& image, int x, int y, int plane = 0) { return image.GetPixelGrayRaw(x, y, plane); };
    // The source is 40 by 30, so its last column is 39 and its last row 29. The sloping background
    // makes the corners differ, which lets one pixel prove the direction. A clockwise turn brings
    // the bottom left (0, 29), value 34.5, to the top left; the turn back brings the top right
    // (39, 0), value 59; the half turn brings (39, 29), value 73.5. An unchanged image has 20
    // there.
    const OneStepRow rows[] = {
        {ID_IMG_MIRROR, "mirror", false, [&](const CVelImage& b, const CVelImage& a) { return at(a, 0, 3) == at(b, 39, 3); }},
        {ID_IMG_UPDOWN, "upside down", false, [&](const CVelImage& b, const CVelImage& a) { return at(a, 5, 0) == at(b, 5, 29); }},
        {ID_IMG_ROTATE90C, "quarter turn", false,
         [&](const CVelImage& b, const CVelImage& a) { return a.GetWidth() == 30 && at(a, 0, 0) == at(b, 0, 29); }},
        {ID_IMG_ROTATE90R, "quarter turn back", false,
         [&](const CVelImage& b, const CVelImage& a) { return a.GetHeight() == 40 && at(a, 0, 0) == at(b, 39, 0); }},
        {ID_IMG_ROTATE180, "half turn", false, [&](const CVelImage& b, const CVelImage& a) { return at(a, 0, 0) == at(b, 39, 29); }},
        {ID_IMG_COLOR_MODE, "colour mode", false, [](const CVelImage&, const CVelImage& a) { return a.IsColor() != 0; }},
        {ID_IMG_GRAY_MODE, "grey mode", true, [](const CVelImage&, const CVelImage& a) { return !a.IsColor(); }},
        {ID_IMG_INVERT, "inversion", false, [&](const CVelImage& b, const CVelImage& a) { return at(a, 3, 3) != at(b, 3, 3); }},
        {ID_IMG_AUTO_LEVEL, "automatic levels", false,
         [](const CVelImage& b, const CVelImage& a) {
             // The expected levels are computed by running the same operation on a copy of the
             // image before, over its whole area, so the test holds no numbers that depend on the
             // algorithm.
             CVelImage expected(b, nullptr, nullptr);
             CRect whole(0, 0, b.GetWidth(), b.GetHeight());
             ImgApply<CPrcAutoLevel>(expected, [&](CPrcAutoLevel& op) { op.Do(&whole); });
             // Guards the comparison below: if the operation left the maximum at 255, a command
             // that did nothing would pass.
             EXPECT_NE(expected.GetLevelMax(0), b.GetLevelMax(0));
             return a.GetLevelMin(0) == expected.GetLevelMin(0) && a.GetLevelMax(0) == expected.GetLevelMax(0);
         }},
    };
    for (const OneStepRow& row : rows) {
        SCOPED_TRACE(row.name);
        CVelimgDoc* doc = OpenFixture(row.colour);
        ASSERT_NE(doc, nullptr);
        const CVelImage original(*doc->GetImage(), nullptr, nullptr);
        Command(doc, row.id);
        EXPECT_TRUE(row.check(original, *doc->GetImage()));
        EXPECT_TRUE(doc->IsModified());
        Command(doc, ID_EDIT_UNDO);
        EXPECT_TRUE(SameImage(*doc->GetImage(), original));
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
        Deliver();
    }
    // None of the rows may have raised a message box, neither on opening the fixture nor while the
    // command ran.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageCommand, InversionKeepsToTheSelectionAndItsUndoHoldsTheWholeImage)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    // The selection is dragged in client coordinates, so the view needs a size before image cells
    // can be mapped to it.
    SizeView(ViewOf(doc), 400, 300);
    const CVelImage original(*doc->GetImage(), nullptr, nullptr);
    CVelimgView* view = ViewOf(doc);
    CRect from, to;
    ASSERT_TRUE(view->GetGeometry().ImageToClientCell(2, 2, &from));
    ASSERT_TRUE(view->GetGeometry().ImageToClientCell(9, 7, &to));
    // Plays a mouse drag from the cell of pixel (2, 2) to that of (9, 7).
    doc->m_Tracker.StartTrack(view, from.left, from.top);
    doc->m_Tracker.Track(to.left, to.top);
    doc->m_Tracker.EndTrack(to.left, to.top);
    CRect selection;
    // The resulting rectangle is read back and not assumed, so the check below samples a pixel the
    // tracker really counts as selected.
    ASSERT_TRUE(doc->m_Tracker.GetRect(&selection));
    Command(doc, ID_IMG_INVERT);
    const CVelImage* image = doc->GetImage();
    EXPECT_NE(image->GetPixelGrayRaw(selection.left, selection.top, 0), original.GetPixelGrayRaw(selection.left, selection.top, 0));
    EXPECT_EQ(image->GetPixelGrayRaw(30, 25, 0), original.GetPixelGrayRaw(30, 25, 0));
    // The undo image must cover everything, although only the selected part was altered.
    EXPECT_TRUE(SameImage(*doc->GetUndoImage(), original));
}

// ---- composites and new documents

TEST_F(ImageCommand, RgbCompositeIntoANewWindowOrInPlaceAndItsCancel)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    const CVelImage original(*doc->GetImage(), nullptr, nullptr);
    // Only arms the answers; the command has to follow. In the first dialog 1467 picks a new
    // window and 1466 the present one, and the second answer is registered before OK opens the
    // composite dialog. The lambdas capture by value because choose has already returned when they
    // run, so references to choice and ok would dangle.
    const auto choose = [this](int choice, bool ok) {
        AfxTestWhenModal([=](CWnd* ask) {
            AfxTestClick(ask, choice);
            AfxTestWhenModal([=](CWnd* dialog) {
                EXPECT_TRUE(Is<CDlgRgbCmpst>(dialog));
                AfxTestClick(dialog, ok ? IDOK : IDCANCEL);
            });
            AfxTestClick(ask, IDOK);
        });
    };

    // Cancelled into a new window: the window goes again.
    choose(1467, false);
    Command(doc, ID_IMG_RGB_COMPOSIT);
    EXPECT_EQ(DocumentCount(), 1);

    // Cancelled in place: the image is grey again as it was.
    choose(1466, false);
    Command(doc, ID_IMG_RGB_COMPOSIT);
    EXPECT_EQ(DocumentCount(), 1);
    // The plane count is part of the comparison, so an image left in colour would fail here even
    // with the same values in its first plane.
    EXPECT_TRUE(SameImage(*doc->GetImage(), original));
    EXPECT_FALSE(doc->IsModified());

    // Confirmed into a new window: the new colour document is modified, this one is not.
    choose(1467, true);
    Command(doc, ID_IMG_RGB_COMPOSIT);
    ASSERT_EQ(DocumentCount(), 2);
    CVelimgDoc* made = nullptr;
    // GetNextDoc also advances pos, which ends the loop. With exactly two documents, the one that
    // is not doc is the new one; if it were of another class, made would stay null and the next
    // check would stop the test.
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
        if (auto* d = dynamic_cast<CVelimgDoc*>(tmpl->GetNextDoc(pos)); d != doc) made = d;
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetImage()->IsColor());
    EXPECT_TRUE(made->IsModified());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ImageCommand, PlanetDevelopmentMarksOnlyTheNewDocument)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    // Two dialogs follow each other: the first is always confirmed, and ok decides how the
    // development dialog is answered. Command returns only after both have closed, so the document
    // count can be checked right away.
    const auto develop = [this, doc](bool ok) {
        AfxTestWhenModal([=](CWnd* ask) {
            AfxTestWhenModal([=](CWnd* dialog) {
                EXPECT_TRUE(Is<CDlgExpansion>(dialog));
                AfxTestClick(dialog, ok ? IDOK : IDCANCEL);
            });
            AfxTestClick(ask, IDOK);
        });
        Command(doc, ID_IMG_EXPANSION);
    };
    develop(false);
    EXPECT_EQ(DocumentCount(), 1);
    develop(true);
    ASSERT_EQ(DocumentCount(), 2);
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CDocument* d = tmpl->GetNextDoc(pos);
        // Covers both documents in one comparison: the new one has to be modified and the source
        // must not be.
        EXPECT_EQ(d->IsModified() != 0, d != doc) << d->GetTitle().GetString();
    }
}

TEST_F(ImageCommand, FalseColourOfAGreyImageCancelledIsGreyAgain)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    const CVelImage original(*doc->GetImage(), nullptr, nullptr);
    // The command converts the image before its dialog opens, so Cancel has to take back a change
    // of plane count as well as of pixels.
    RunWithDialog(doc, ID_IMG_FALSE_COLOR, [doc](CWnd* dialog) {
        EXPECT_TRUE(doc->GetImage()->IsColor());  // made colour for the dialog
        AfxTestClick(dialog, IDCANCEL);
    });
    EXPECT_TRUE(SameImage(*doc->GetImage(), original));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ImageCommand, CompositeReloadsTheMeasurementSettingsEvenWhenCancelled)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    RunWithDialog(doc, ID_IMG_COMPOSIT, Cancel);
    // Exactly one reload is expected, even though the dialog was left with Cancel.
    EXPECT_EQ(commandShell.measureReloads, 1);
}

// ---- measuring

TEST_F(ImageCommand, PsfMeasurementSaysWhatIsMissingAndShowsItsResult)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    boxes.clear();
    Command(doc, ID_IMG_PSF);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("PSFの測定に使用する恒星を1つ以上指定してください。"));

    // The stars have faded to nothing here, leaving 20 + 35 + 1.5 = 56.5 of background. The list
    // is no longer empty, so the command gets past its first message and fails at the second.
    doc->m_PsfList.Add(35, 3);  // background only: no usable profile
    boxes.clear();
    Command(doc, ID_IMG_PSF);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("PSFの測定に有効な恒星が見つかりません。"));

    // The useless point stays in the list beside this star peak, so the count of 1 checked below
    // shows that only usable stars are counted.
    doc->m_PsfList.Add(12, 10);
    CString count;
    RunWithDialog(doc, ID_IMG_PSF, [&](CWnd* dialog) {
        auto* dlg = As<CDlgPsf>(dialog);
        ASSERT_NE(dlg, nullptr);
        // Copied out while the dialog exists; the check runs after it has closed.
        count = dlg->m_strCount;
        AfxTestClick(dialog, IDOK);  // its only closing button
    });
    EXPECT_EQ(count, CString("1"));
}

TEST_F(ImageCommand, GraphCommandsShowTheStoredLineAndTheDraggedArea)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    Command(doc, ID_IMG_GRAPH3D);  // no area dragged: nothing
    EXPECT_TRUE(commandShell.graph3D.empty());
    // The line ends are written into the document directly, standing in for a drag, and the
    // command must hand them on unchanged and in the same order.
    doc->m_ptGraph2D[0] = CPoint(1, 2);
    doc->m_ptGraph2D[1] = CPoint(30, 20);
    Command(doc, ID_IMG_GRAPH2D);
    ASSERT_EQ(commandShell.graph2D.size(), 1u);
    EXPECT_EQ(commandShell.graph2D[0].a, CPoint(1, 2));
    EXPECT_EQ(commandShell.graph2D[0].b, CPoint(30, 20));
}

// ---- command states

TEST_F(ImageCommand, CommandStatesFollowTheImage)
{
    // Three different file names, because all three documents stay open together.
    CVelimgDoc* grey = OpenFixture(false, "grey.fts");
    CVelimgDoc* colour = OpenFixture(true, "colour.fts");
    ASSERT_TRUE(grey && colour);
    CVelimgDoc* empty = OpenFixture(false, "empty.fts");
    ASSERT_NE(empty, nullptr);
    empty->GetImage()->Empty();  // as while an operation holds its pixels
    struct Row {
        UINT id;
        bool grey, colour, empty;
    };
    // The colour mode commands are enabled only where they would change something. The batch
    // composite and the level slider stay enabled even with an empty image, while the commands
    // that work on this image's pixels do not.
    const Row rows[] = {
        {ID_IMG_COLOR_MODE, true, false, false},
        {ID_IMG_GRAY_MODE, false, true, false},
        {ID_IMG_COLOR_BALANCE, false, true, false},
        {ID_IMG_LAB_COLOR, false, true, false},
        {ID_IMG_RGB_SEPARATION, false, true, false},
        {ID_IMG_CMY_SEPARATION, false, true, false},
        {ID_IMG_BATCH_POSITION, false, false, false},  // no reference points
        {ID_IMG_PSF, false, false, false},             // no stars picked
        {ID_IMG_BLUR, true, true, false},
        {ID_IMG_MIRROR, true, true, false},
        {ID_IMG_BATCH_COMPOSIT, true, true, true},
        {ID_IMG_LEVEL_SLIDER, true, true, true},
        {ID_IMAGE_CROP, false, false, false},  // nothing selected
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Update(grey, row.id).m_bEnabled != 0, row.grey) << row.id;
        EXPECT_EQ(Update(colour, row.id).m_bEnabled != 0, row.colour) << row.id;
        EXPECT_EQ(Update(empty, row.id).m_bEnabled != 0, row.empty) << row.id;
    }
    // The same command was disabled in the table above, so the picked star alone is what enables
    // it.
    grey->m_PsfList.Add(12, 10);
    EXPECT_TRUE(Update(grey, ID_IMG_PSF).m_bEnabled);
}

TEST_F(ImageCommand, TheLevelBarKeepsItsRangeUntilTheLevelsLeaveIt)
{
    CVelimgDoc* doc = OpenFixture();
    ASSERT_NE(doc, nullptr);
    CVelImage* image = doc->GetImage();
    image->SetLevel(0, 100.0, 200.0);
    doc->RequestRefresh();
    // Called for its side effect: the update handler of the slider is what passes the levels to
    // ShowLevels. The returned state is not needed.
    Update(doc, ID_IMG_LEVEL_SLIDER);
    EXPECT_EQ(commandShell.bar, (std::array<double, 4>{100.0, 200.0, 100.0, 200.0}));
    // within half a width beyond either end: the range stays
    image->SetLevel(0, 60.0, 240.0);
    // The range 100 to 200 is 100 wide, so the levels may lie between 50 and 250 before it moves;
    // 60 and 240 do.
    Update(doc, ID_IMG_LEVEL_SLIDER);
    EXPECT_EQ(commandShell.bar, (std::array<double, 4>{100.0, 200.0, 60.0, 240.0}));
    // further: the range jumps to the levels
    image->SetLevel(0, 40.0, 240.0);
    // 40 lies below the limit of 50. Both ends of the range jump, not just the one that was
    // passed.
    Update(doc, ID_IMG_LEVEL_SLIDER);
    EXPECT_EQ(commandShell.bar, (std::array<double, 4>{40.0, 240.0, 40.0, 240.0}));
    // a refresh request takes the levels as the range at once
    image->SetLevel(0, 50.0, 230.0);
    // The range is now 40 to 240 with a half width of 100, so 50 and 230 alone would leave it
    // where it is. Only the request makes the bar take them over.
    doc->RequestRefresh();
    Update(doc, ID_IMG_LEVEL_SLIDER);
    EXPECT_EQ(commandShell.bar, (std::array<double, 4>{50.0, 230.0, 50.0, 230.0}));
}

}  // namespace
