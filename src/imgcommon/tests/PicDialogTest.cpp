/*
 * Tests the base dialog for image processing with a small derived dialog whose effect is easy to
 * compute. On OK the dialog checks its values, asks the view for the selection, keeps the old
 * samples in the undo image and calls ImageProc, which reads from the undo image and writes to the
 * target. If that fails or is stopped, the target must get its old samples back. The fixture
 * supplies the document, the views, a ramp image and an empty undo image, and collects the message
 * boxes. Settings travel from one dialog object to the next through the registry, and parameters
 * through a file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Busy.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "FwException.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicDialog.h"
#include "PicTestImage.h"
#include "PrivateProfile.h"
#include "RecordingWnd.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"
#include "ui_PicTestDlg.h"

constexpr UINT IDD_PICTEST = 9902;
AFX_DIALOG_TEMPLATE(IDD_PICTEST, PicTestDlg)

namespace {

// A view that answers the selection as the image view does: its rectangle, or the whole image.
class CSelectionView : public CView {
public:
    CRect selection;
    // Counts the requests, so a test can tell that the dialog asked once or that a message reached
    // both views.
    int selectionAsked = 0;
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_IMG_GETSELECTION) {
            ++selectionAsked;
            *reinterpret_cast<CRect*>(wParam) = selection;
            return 0;
        }
        // A private message with an answer other than 0, so a result that came from a view can be
        // told from the 0 given when there is none.
        if (message == WM_USER + 99) return 7;
        return CView::WindowProc(message, wParam, lParam);
    }
};

// Adds 100 to every sample of rect (or the whole image) from the undo image; fails as told.
class CTestPicDialog : public CPicDialog {
public:
    // The ways ImageProc can end badly: it returns FALSE without a reason, notes a shortage of
    // memory before returning FALSE, throws the memory exception, or is stopped by Escape.
    enum Failure { none, plain, memoryNoted, memoryThrown, stoppedByEsc };
    CTestPicDialog() : CPicDialog(IDD_PICTEST) {}

    int m_nValue = 5;
    BOOL m_bRefuse = FALSE;
    Failure m_failure = none;
    // These three record what the base dialog passed to ImageProc. procRects gets an entry only
    // when there is an image, while procCalls also counts calls without one.
    std::vector<CRect> procRects;
    bool procWholeImage = false;
    int procCalls = 0;

    using CPicDialog::RemoveParamSection;
    using CPicDialog::UpdateParam;
    using CPicDialog::UpdateParamBOOL;

    void DoDataExchange(CDataExchange* dx) override { DDX_Int(dx, 1000, m_nValue, TRUE, 7); }
    // The base check runs first, and m_bRefuse then turns an accepted dialog into a refused one.
    BOOL CheckValue() override { return CPicDialog::CheckValue() && !m_bRefuse; }
    // The caller's section name is ignored in favour of a fixed one, so the base settings and
    // Value lie in the same place for all dialogs of this class. 5 is the value used while nothing
    // is stored.
    void UpdateRegistry(BOOL save, const char*) override
    {
        CPicDialog::UpdateRegistry(save, "TestPicDialog");
        UpdateReg("TestPicDialog", "Value", 5, m_nValue, CRegistry::integer, save);
    }
    // The source is the undo image and the target only receives, so the undo image must have been
    // filled before this call. The samples are written before the failure is acted out, which
    // leaves a changed image for the base dialog to put right.
    BOOL ImageProc(CRect* rect, BOOL final) override
    {
        ++procCalls;
        EXPECT_TRUE(final);
        // Dialogs opened without Set have no image; that counts as success here, so tests of the
        // settings can press OK.
        if (!m_pImage) return TRUE;
        // A null rect means the whole image, which is not the same call as a rectangle that
        // happens to cover it; the flag keeps the two apart.
        procWholeImage = rect == nullptr;
        const CRect r = rect ? *rect : CRect(0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
        procRects.push_back(r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                *m_pImage->GetImageAdr(x, y, 0) = *m_pUndo->GetImageAdr(x, y, 0) + 100.0f;
        switch (m_failure) {
        case none: return TRUE;
        case plain: return FALSE;
        case memoryNoted: AfxNoteOutOfMemory(); return FALSE;
        // The exception leaves the function here, so control does not run on into the Escape case.
        case memoryThrown: AfxThrowMemoryException();
        case stoppedByEsc:
            // The key press is only queued here and Qt takes over the event. AfxBusyContinue must
            // get to see it, and its answer is returned as the result of the run.
            QCoreApplication::postEvent(GetWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return AfxBusyContinue();
        }
        return TRUE;
    }
};

// Each sample is its own index, y * width + x, so a value tells where it came from: in an image 64
// wide, (5, 1) holds 69. Values this small are exact as floats and can be compared with EXPECT_EQ.
std::unique_ptr<CVelImage> Ramp(int width, int height)
{
    auto image = std::make_unique<CVelImage>(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *image->GetImageAdr(x, y, 0) = static_cast<float>(y * width + x);
    return image;
}

class PicDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateRecorder());
        // The document is a member of the fixture. With auto-delete on, removing its last view
        // could make the framework delete it.
        doc.m_bAutoDelete = FALSE;
        doc.SetTitle("M42.fts");
        image = Ramp(64, 48);
        undo = std::make_unique<CVelImage>();
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    // The responder goes first because it holds the fixture's pointer. Views leave the document
    // before their windows are destroyed, so the document is not left with a dead view, and the
    // parent goes last because the views are its children.
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        for (CSelectionView* view : views) {
            doc.RemoveView(view);
            view->DestroyWindow();
        }
        parent.DestroyWindow();
    }
    CSelectionView* AddView(CRect selection)
    {
        auto* view = new CSelectionView;
        view->selection = selection;
        // The pane id counts up with the number of views, so several views under the same parent
        // get different ids.
        EXPECT_TRUE(view->Create(nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), &parent, AFX_IDW_PANE_FIRST + static_cast<UINT>(views.size())));
        doc.AddView(view);
        views.push_back(view);
        return view;
    }
    // Opens the dialog, lets step act on it and ends it with the button given.
    INT_PTR Run(CTestPicDialog& dialog, int button, std::function<void(CWnd*)> step = {})
    {
        AfxTestWhenModal([&, step](CWnd* wnd) {
            // The step is optional; without one the dialog is simply opened and closed with the
            // button.
            if (step) step(wnd);
            AfxTestClick(wnd, button);
        });
        return dialog.DoModal();
    }

    CRecordingWnd parent;
    CDocument doc;
    std::vector<CSelectionView*> views;
    std::unique_ptr<CVelImage> image, undo;
    std::vector<CString> boxes;
};

// The title stands in brackets behind the caption only when there is a document with a title; an
// empty title leaves no empty brackets. The second half follows one setting through three dialogs.
TEST_F(PicDialog, CaptionCarriesTheTitleAndSettingsSurviveCancel)
{
    struct Case { bool withDoc; const char* title; const char* caption; };
    const Case cases[] = {{true, "M42.fts", "ﾃｽﾄ処理 [ M42.fts ]"}, {true, "", "ﾃｽﾄ処理"}, {false, "", "ﾃｽﾄ処理"}};
    for (const Case& c : cases) {
        doc.SetTitle(c.title);
        CTestPicDialog dialog;
        dialog.Set(c.withDoc ? &doc : nullptr, image.get(), undo.get());
        CString caption;
        Run(dialog, IDCANCEL, [&](CWnd* wnd) { wnd->GetWindowText(caption); });
        EXPECT_EQ(caption, CString(c.caption)) << c.title;
    }

    CTestPicDialog first;
    EXPECT_EQ(Run(first, IDCANCEL, [](CWnd* wnd) { AfxTestSetText(wnd, 1000, "42"); }), IDCANCEL);
    EXPECT_EQ(first.procCalls, 0);
    CTestPicDialog second;  // Cancel stored what the members held, the typed 42 never reached them
    CString shown;
    // OK moves the typed 17 into the member before the settings are stored, which is why the third
    // dialog shows it. The step reads the old text before replacing it.
    Run(second, IDOK, [&](CWnd* wnd) { wnd->GetDlgItemText(1000, shown); AfxTestSetText(wnd, 1000, "17"); });
    EXPECT_EQ(shown, CString("5"));
    CTestPicDialog third;
    Run(third, IDCANCEL, [&](CWnd* wnd) { wnd->GetDlgItemText(1000, shown); });
    EXPECT_EQ(shown, CString("17"));
}

// A view's selection is handed on as a rectangle even if it covers the whole image, and without a
// document ImageProc gets null. The undo image must hold the old samples in all three cases.
TEST_F(PicDialog, OkCopiesBackOnlyAroundASmallerSelection)
{
    struct Case { const char* name; bool view; CRect selection; bool copyBack; };
    const Case cases[] = {
        {"whole image", true, CRect(0, 0, 64, 48), false},
        {"part", true, CRect(10, 5, 20, 10), true},
        {"no view", false, CRect(), false},
    };
    for (const Case& c : cases) {
        // Processing changes the target and fills the undo image, so each case starts with new
        // ones.
        image = Ramp(64, 48);
        undo = std::make_unique<CVelImage>();
        CSelectionView* view = c.view ? AddView(c.selection) : nullptr;
        CTestPicDialog dialog;
        dialog.Set(c.view ? &doc : nullptr, image.get(), undo.get());
        EXPECT_EQ(Run(dialog, IDOK), IDOK) << c.name;
        EXPECT_FALSE(dialog.m_bError);
        ASSERT_EQ(dialog.procRects.size(), 1u) << c.name;
        EXPECT_EQ(dialog.procWholeImage, !c.view) << c.name;
        if (c.view) {
            EXPECT_EQ(dialog.procRects[0], c.selection) << c.name;
        }
        // the undo image holds the unprocessed pixels
        EXPECT_EQ(At(*undo, 3, 2), 2.0f * 64 + 3) << c.name;
        const CRect done = dialog.procRects[0];
        // The first processed pixel shows the sum: for the part it is (10, 5), which held 5 * 64 +
        // 10 = 330 and now holds 430.
        EXPECT_EQ(At(*image, done.left, done.top), done.top * 64 + done.left + 100.0f) << c.name;
        if (c.copyBack) {
            EXPECT_EQ(At(*image, 0, 0), 0.0f) << c.name;  // outside keeps its value
        }
        if (view) {
            EXPECT_EQ(view->selectionAsked, 1);
            // The view leaves before the next case, or its selection would be asked for there as
            // well.
            doc.RemoveView(view);
            view->DestroyWindow();
            views.clear();
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PicDialog, UndoIsPreparedOnceAndRefusedValuesKeepTheDialogOpen)
{
    CTestPicDialog dialog;
    dialog.Set(nullptr, image.get(), undo.get());
    // A copy fills the undo image and leaves the target's samples in place: (5, 1) still holds 64
    // + 5 = 69. The -1 written next marks the target, so a second preparation would show by
    // carrying it into the undo image.
    ASSERT_TRUE(dialog.PrepareUndoBuf(UNDOBUF_COPY));
    EXPECT_EQ(At(*image, 5, 1), 69.0f);
    *image->GetImageAdr(5, 1, 0) = -1.0f;
    ASSERT_TRUE(dialog.PrepareUndoBuf(UNDOBUF_SWAP));  // already filled: nothing changes
    EXPECT_EQ(At(*image, 5, 1), -1.0f);
    EXPECT_EQ(At(*undo, 5, 1), 69.0f);

    CTestPicDialog off;  // undo switched off, or no undo image: nothing is prepared
    auto other = std::make_unique<CVelImage>();
    off.Set(nullptr, image.get(), other.get());
    // With undo off the call reports success and leaves the undo image empty, so TRUE does not
    // prove that there is something to go back to.
    off.m_bUndo = FALSE;
    EXPECT_TRUE(off.PrepareUndoBuf(UNDOBUF_SWAP));
    EXPECT_TRUE(other->IsEmpty());
    CVelImage emptyTarget;  // nothing to keep is no shortage of memory
    CTestPicDialog blank;
    blank.Set(nullptr, &emptyTarget, other.get());
    EXPECT_TRUE(blank.PrepareUndoBuf(UNDOBUF_SWAP));
    EXPECT_TRUE(other->IsEmpty());

    CTestPicDialog refusing;
    refusing.m_bRefuse = TRUE;
    refusing.Set(nullptr, image.get(), other.get());
    bool stillOpen = false;
    // The refused OK must leave the window visible, and the step then needs Cancel to end the
    // modal call. ImageProc is not reached.
    AfxTestWhenModal([&](CWnd* wnd) {
        AfxTestClick(wnd, IDOK);
        stillOpen = wnd->IsWindowVisible() != FALSE;
        AfxTestClick(wnd, IDCANCEL);
    });
    EXPECT_EQ(refusing.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(refusing.procCalls, 0);
}

// The swap gives the target a blank store of the same format; what the image carries beside its samples
// (header, origin, camera details) stays with the target, or a processed image would be saved without them.
TEST_F(PicDialog, SwappedUndoKeepsTheTargetsHeaderAndOrigin)
{
    image->GetFitsHeader().Add("EXPTIME =                 30.0 / exposure");
    image->SetOrgFileName("/data/m42.fts");
    image->SetOrgFileFormat("FITS");
    image->SetSaveableFormat(1);
    image->SetCameraModel("ST-7");
    CTestPicDialog dialog;
    dialog.Set(nullptr, image.get(), undo.get());
    ASSERT_TRUE(dialog.PrepareUndoBuf(UNDOBUF_SWAP));
    // After the swap both images must carry the same details, since either may end up being saved:
    // the target after processing, the other after an undo.
    for (const CVelImage* which : {image.get(), undo.get()}) {
        ASSERT_EQ(which->GetFitsHeader().GetCount(), 1);
        // A FITS keyword fills eight characters, so the name is compared with its trailing blank.
        EXPECT_STREQ(which->GetFitsHeader().GetAt(0).Left(8).GetString(), "EXPTIME ");
        EXPECT_STREQ(which->GetOrgFileName().GetString(), "/data/m42.fts");
        EXPECT_STREQ(which->GetOrgFileFormat().GetString(), "FITS");
        EXPECT_EQ(which->GetSaveableFormat(), 1);
        EXPECT_STREQ(which->GetCameraModel().GetString(), "ST-7");
    }
    EXPECT_EQ(At(*undo, 5, 1), 69.0f);  // the samples moved to the undo image
}

TEST_F(PicDialog, AFailedOrStoppedRunLeavesTheImageAsItWasAndSaysWhatFailed)
{
    struct Case { CTestPicDialog::Failure failure; const char* box; };
    // A noted and a thrown shortage of memory give the same text, a plain failure names the dialog
    // by its caption, and Escape shows no box because the user asked for the stop.
    const Case cases[] = {
        {CTestPicDialog::plain, "「ﾃｽﾄ処理」の処理に失敗しました。画像は処理前のままです。"},
        {CTestPicDialog::memoryNoted, "メモリが不足しています。(piccommon)"},
        {CTestPicDialog::memoryThrown, "メモリが不足しています。(piccommon)"},
        {CTestPicDialog::stoppedByEsc, nullptr},
    };
    for (const Case& c : cases) {
        image = Ramp(64, 48);
        undo = std::make_unique<CVelImage>();
        AddView(CRect(10, 5, 20, 10));
        boxes.clear();
        CTestPicDialog dialog;
        dialog.m_failure = c.failure;
        dialog.Set(&doc, image.get(), undo.get());
        // DoModal returns IDOK even when the processing failed, so a caller has to look at
        // m_bError to learn whether the image was changed.
        EXPECT_EQ(Run(dialog, IDOK), IDOK) << c.failure;
        EXPECT_TRUE(dialog.m_bError) << c.failure;
        // (12, 7) lies inside the selection. It held 7 * 64 + 12 = 460, was raised to 560 by
        // ImageProc and must be back at 460.
        EXPECT_EQ(At(*image, 12, 7), 7.0f * 64 + 12) << c.failure;  // back as it was
        EXPECT_EQ(At(*image, 0, 0), 0.0f) << c.failure;
        // An undo image filled by the dialog itself is emptied again, or the user would be offered
        // an undo of a step that did not take place.
        EXPECT_TRUE(undo->IsEmpty()) << c.failure;  // nothing left to undo
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.failure;
            EXPECT_EQ(boxes[0], CString(c.box));
        } else {
            EXPECT_TRUE(boxes.empty()) << c.failure;
        }
        for (CSelectionView* view : views) {
            doc.RemoveView(view);
            view->DestroyWindow();
        }
        views.clear();
    }

    // undo prepared before the dialog (by the document): the target is copied back from it and the
    // document's undo image stays for the caller to drop
    image = Ramp(8, 8);
    undo = std::make_unique<CVelImage>(*image);
    CTestPicDialog dialog;
    dialog.m_failure = CTestPicDialog::plain;
    dialog.Set(nullptr, image.get(), undo.get());
    Run(dialog, IDOK);
    // Here the whole image was processed, so (3, 3) went from 3 * 8 + 3 = 27 to 127 before it was
    // copied back.
    EXPECT_EQ(At(*image, 3, 3), 27.0f);
    EXPECT_FALSE(undo->IsEmpty());
}

TEST_F(PicDialog, SendMessageToViewReachesEveryViewAndAnswersWithTheLast)
{
    CTestPicDialog dialog;
    // Without a document, and then with a document that has no view, the answer is 0. A caller
    // cannot tell this from a view that answered 0.
    EXPECT_EQ(dialog.SendMessageToView(WM_USER + 99, 0, 0), 0);
    dialog.Set(&doc, image.get(), undo.get());
    EXPECT_EQ(dialog.SendMessageToView(WM_USER + 99, 0, 0), 0);  // no view yet
    CSelectionView* one = AddView(CRect(1, 1, 2, 2));
    CSelectionView* two = AddView(CRect(1, 1, 2, 2));
    CRect r;
    // Both views write to the same rectangle, so the last one asked decides what r holds.
    EXPECT_EQ(dialog.SendMessageToView(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&r), 0), 0);
    EXPECT_EQ(one->selectionAsked + two->selectionAsked, 2);
    EXPECT_EQ(dialog.SendMessageToView(WM_USER + 99, 0, 0), 7);
}

TEST_F(PicDialog, ParameterFilesKeepIdentityNumbersTextsAndFlags)
{
    QTemporaryDir dir;
    CTestPicDialog dialog;
    // The file does not exist yet; the first write creates it in a directory that is removed with
    // the test.
    dialog.SetParameterFile((dir.path() + "/curve.ini").toUtf8().constData());

    // The texts start as "x" so that a call which left them untouched would not pass as having
    // returned empty ones.
    CString id = "x", version = "x", owner = "x";
    dialog.GetParamFileProperty(id, version, owner);  // no file: empty texts
    EXPECT_TRUE(id.IsEmpty() && version.IsEmpty() && owner.IsEmpty());
    dialog.SetParamFileProperty("ToneCurve", "1.0");
    dialog.GetParamFileProperty(id, version, owner);
    EXPECT_EQ(id, CString("ToneCurve"));
    EXPECT_EQ(version, CString("1.0"));
    EXPECT_EQ(owner, CString("Vimora"));
    // The caller passes only the identity and the version; the owner is added by
    // SetParamFileProperty itself and stored in the General section.
    EXPECT_EQ(AfxGetPrivateProfileString("General", "FileOwner", "", dialog.m_strParamFile), CString("Vimora"));

    int points = 12;
    double gamma = 2.2;
    CString name = "ﾄｰﾝｶｰﾌﾞ";
    dialog.UpdateParam("Curve", "Points", 0, points, TRUE);
    dialog.UpdateParam("Curve", "Gamma", 0.0, gamma, TRUE);
    dialog.UpdateParam("Curve", "Name", CString(), name, TRUE);
    // Reals are stored with six decimals, so a value smaller than that would be lost in the file.
    EXPECT_EQ(AfxGetPrivateProfileString("Curve", "Gamma", "", dialog.m_strParamFile), CString("2.200000"));
    // The variables are cleared before reading, so the old values can only come from the file. The
    // defaults -1 and 1.5 differ from the stored values and would show up if a key were not found.
    points = 0;
    gamma = 0;
    name.Empty();
    dialog.UpdateParam("Curve", "Points", -1, points, FALSE);
    dialog.UpdateParam("Curve", "Gamma", 1.5, gamma, FALSE);
    dialog.UpdateParam("Curve", "Name", CString(), name, FALSE);
    EXPECT_EQ(points, 12);
    EXPECT_DOUBLE_EQ(gamma, 2.2);
    EXPECT_EQ(name, CString("ﾄｰﾝｶｰﾌﾞ"));
    dialog.UpdateParam("Curve", "Missing", 1.5, gamma, FALSE);
    EXPECT_DOUBLE_EQ(gamma, 1.5);

    // The long text is written whole but comes back cut to 1023 characters, so longer texts do not
    // survive a round trip.
    const CString longText(std::string(1500, 'a'));
    CString readBack = longText;
    dialog.UpdateParam("Curve", "Long", CString(), readBack, TRUE);
    dialog.UpdateParam("Curve", "Long", CString(), readBack, FALSE);
    EXPECT_EQ(readBack.GetLength(), 1023);

    // "true" and "yes" in the tested letter cases read as TRUE. Other text reads as FALSE and not
    // as the default, which the "1" with a default of TRUE shows. The default applies only when
    // the key is absent.
    struct Flag { const char* stored; BOOL def; BOOL expected; };
    const Flag flags[] = {{"true", FALSE, TRUE}, {"Yes", FALSE, TRUE}, {"YES", FALSE, TRUE}, {"1", TRUE, FALSE},
                          {"no", TRUE, FALSE}, {nullptr, TRUE, TRUE}, {nullptr, FALSE, FALSE}};
    for (const Flag& f : flags) {
        // A null text deletes the key, which is how the last two cases get an absent flag after
        // the earlier ones have written it.
        WritePrivateProfileString("Flags", "Smooth", f.stored, dialog.m_strParamFile);
        BOOL value = -1;
        dialog.UpdateParamBOOL("Flags", "Smooth", f.def, value, FALSE);
        EXPECT_EQ(value, f.expected) << (f.stored ? f.stored : "(absent)") << " default " << f.def;
    }
    BOOL on = TRUE;
    dialog.UpdateParamBOOL("Flags", "Smooth", FALSE, on, TRUE);
    EXPECT_EQ(AfxGetPrivateProfileString("Flags", "Smooth", "", dialog.m_strParamFile), CString("yes"));

    // Removing one section makes its keys fall back to their defaults, while the identity in the
    // General section stays.
    dialog.RemoveParamSection("Curve");
    dialog.UpdateParam("Curve", "Points", -1, points, FALSE);
    EXPECT_EQ(points, -1);
    dialog.GetParamFileProperty(id, version);
    EXPECT_EQ(id, CString("ToneCurve"));
}

}  // namespace
