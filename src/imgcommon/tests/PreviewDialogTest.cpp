#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Keys.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicPreviewDialog.h"
#include "PicTestImage.h"
#include "RecordingWnd.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"
#include "ui_PreviewTestDlg.h"

// This id joins the two halves: the macro registers the form under it, and CInvertDialog passes it
// to its base class.
constexpr UINT IDD_PREVIEWTEST = 9905;
AFX_DIALOG_TEMPLATE(IDD_PREVIEWTEST, PreviewTestDlg)

namespace {

constexpr int kWidth = 16, kHeight = 12, kBandRows = 2;  // six bands per pass

// A view that hands out its visible area (the whole image) in bands of two rows, as the image view does,
// and records what the dialog asks of it.
class CBandView : public CView {
public:
    // Right and bottom are exclusive, so the default covers the whole image.
    CRect selection{0, 0, kWidth, kHeight};
    // Top row of the next band. It equals kHeight when no band is left, which is also the state
    // before the first pass.
    int nextRow = kHeight;
    int passesStarted = 0;
    std::vector<CRect> redrawn;
    std::vector<std::pair<UINT, WPARAM>> keys;  // zoom, scroll and level messages
    std::function<void(int band)> onBand;        // runs as each band is handed out

    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_IMG_PREVIEWSTART:
            // A start in the middle of a pass goes back to the first row, so a restarted pass
            // covers the whole area again.
            ++passesStarted;
            nextRow = 0;
            return 0;
        case WM_IMG_NEXTBAND: {
            // The message carries a pointer to the caller's rectangle, which is filled in here;
            // the return value tells whether more bands follow. At nextRow 10 the band is rows 10
            // to 11, nextRow becomes 12 and the answer is 0.
            auto* band = reinterpret_cast<CRect*>(wParam);
            *band = CRect(0, nextRow, kWidth, std::min(nextRow + kBandRows, kHeight));
            nextRow = band->bottom;
            // Runs after nextRow has moved on but before the dialog gets the band back, so
            // whatever the hook posts is queued while the step is still running.
            if (onBand) onBand(band->top / kBandRows);
            return nextRow < kHeight;
        }
        case WM_IMG_GETSELECTION: *reinterpret_cast<CRect*>(wParam) = selection; return 0;
        case WM_IMG_REDRAW: redrawn.push_back(*reinterpret_cast<CRect*>(wParam)); return 0;
        case WM_IMG_ZOOM:
        case WM_IMG_SCROLL:
        case WM_IMG_LEVELSTEP: keys.emplace_back(message, wParam); return 0;
        default: return CView::WindowProc(message, wParam, lParam);
        }
    }
};

// Inverts the image (255 - v) from the unprocessed pixels; the final run can be told to fail.
class CInvertDialog : public CPicPreviewDialog {
public:
    CInvertDialog() : CPicPreviewDialog(IDD_PREVIEWTEST) {}
    // Has to be above zero to pass CheckValue; the default already is.
    int m_nValue = 1;
    // Makes the final run return FALSE after it has written its pixels.
    BOOL m_bFailFinal = FALSE;
    std::vector<CRect> previewRects;
    std::vector<CRect> finalRects;

    void DoDataExchange(CDataExchange* dx) override
    {
        CPicPreviewDialog::DoDataExchange(dx);
        DDX_Int(dx, 1000, m_nValue, TRUE, 7);
    }
    // Acceptance depends on m_nValue alone; the base class's result is not used. A 0 in the edit
    // raises one box and returns FALSE.
    BOOL CheckValue() override
    {
        CPicPreviewDialog::CheckValue();
        if (m_nValue > 0) return TRUE;
        AfxMessageBox("value", MB_OK);
        return FALSE;
    }
    // Reads from m_pUndo and writes to m_pImage. Working from the image itself would invert a band
    // back to the original when a second pass or the final run covers it again.
    BOOL ImageProc(CRect* rect, BOOL final) override
    {
        // A null rectangle stands for the whole image.
        const CRect r = rect ? *rect : CRect(0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
        (final ? finalRects : previewRects).push_back(r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                *m_pImage->GetImageAdr(x, y, 0) = 255.0f - *m_pUndo->GetImageAdr(x, y, 0);
        // The failure is reported only after the pixels have been changed, so the dialog has real
        // damage to put back.
        return !(final && m_bFailFinal);
    }
};

// Sample (x, y) is 16y + x + 0.25, so each position has its own value; (5, 5) holds 85.25 and
// inverts to 169.75. Such quarters are exact in a float, which lets the tests compare with ==. The
// NaN at (3, 3) catches a restore that calculates the old value instead of copying it.
CVelImage Ramp()
{
    CVelImage image(-32, kWidth, kHeight, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) *image.GetImageAdr(x, y, 0) = static_cast<float>(y * kWidth + x) + 0.25f;
    *image.GetImageAdr(3, 3, 0) = std::numeric_limits<float>::quiet_NaN();
    return image;
}

// Compares bytes, because a NaN is unequal to itself under ==. The plane counts must agree, but
// the samples compared are those of the first plane, taken as 32-bit floats.
bool SameBits(const CVelImage& a, const CVelImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRowAdr(y, 0), b.GetRowAdr(y, 0), sizeof(float) * a.GetWidth()) != 0) return false;
    return true;
}

// A key pressed and released on the dialog's window, as the keyboard delivers it.
void SendKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    // sendEvent delivers at once, so the effects of the key can be checked as soon as this
    // function returns.
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(window, &release);
}

// Gives up after 2000 rounds without reporting anything, so the caller has to check the state it
// waited for.
void PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) QApplication::processEvents();
}

class PreviewDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The document is a member of the fixture, so the framework must not delete it when its
        // last view goes.
        doc.m_bAutoDelete = FALSE;
        doc.SetTitle("M42.fts");
        ASSERT_TRUE(host.CreateRecorder());
        // Not deleted in TearDown: as in MFC, a view deletes itself when its window is destroyed.
        view = new CBandView;
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), &host, AFX_IDW_PANE_FIRST));
        doc.AddView(view);
        image = Ramp();
        // A second ramp that no dialog gets to see, kept as the yardstick for the comparisons.
        original = Ramp();
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        dlg.Set(&doc, &image, &undo);
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        AfxTestClearKeyStates();
        // The view leaves the document's list first, so the document does not keep a pointer to a
        // destroyed view.
        doc.RemoveView(view);
        view->DestroyWindow();
        host.DestroyWindow();
    }
    // Runs the dialog; step acts once it is up and the first pass has been started.
    INT_PTR Run(std::function<void(CInvertDialog*)> step)
    {
        // Registered before DoModal, which does not return until the dialog ends. The step
        // therefore has to end the dialog itself.
        AfxTestWhenModal([&](CWnd*) {
            dlg.StartPreView();
            step(&dlg);
        });
        return dlg.DoModal();
    }

    CRecordingWnd host;
    CBandView* view = nullptr;
    CDocument doc;
    // image is what the dialog changes, and undo starts empty and receives the unprocessed pixels.
    CVelImage image, original, undo;
    CInvertDialog dlg;
    std::vector<CString> boxes;
};

TEST_F(PreviewDialog, APassPreviewsBandByBandAndOkAppliesToTheSelectionWithUndo)
{
    view->selection = CRect(4, 3, 10, 9);
    const INT_PTR result = Run([&](CInvertDialog* d) {
        // Band 0..2 misses the selection and causes no redraw. The third redraw belongs to band
        // 6..8, which leaves nextRow at 8.
        PumpUntil([&] { return view->redrawn.size() == 3; });
        EXPECT_TRUE(d->m_bPreviewed);
        EXPECT_EQ(view->nextRow, 8) << "one band per step";
        PumpUntil([&] { return !d->m_bInPreview && view->nextRow == kHeight && view->redrawn.size() == 3; });
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_FALSE(dlg.m_bError);
    // bands 2..8 cut to the selection's rows 3..8, one redraw each
    EXPECT_EQ(dlg.previewRects, (std::vector<CRect>{{4, 3, 10, 4}, {4, 4, 10, 6}, {4, 6, 10, 8}, {4, 8, 10, 9}}));
    EXPECT_EQ(view->redrawn, dlg.previewRects);
    // The final run takes the selection in one piece instead of in bands.
    EXPECT_EQ(dlg.finalRects, (std::vector<CRect>{view->selection}));
    EXPECT_TRUE(SameBits(undo, original));  // the undo image holds the unprocessed pixels
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = view->selection.PtInRect(CPoint(x, y));
            const float expected = inside ? 255.0f - At(original, x, y) : At(original, x, y);
            // The NaN at (3, 3) lies outside the selection and cannot be compared with ==;
            // SameBits covers it for the undo image.
            if (std::isnan(expected)) continue;
            EXPECT_EQ(At(image, x, y), expected) << x << "," << y;
        }
}

TEST_F(PreviewDialog, OkOrCancelDuringAPassEndTheDialogWhenTheStepLooks)
{
    struct Case { UINT button; INT_PTR result; size_t finals; };
    for (const Case& c : {Case{IDOK, IDOK, 1}, Case{IDCANCEL, IDCANCEL, 0}}) {
        // A dialog of its own for each case, so the recorded rectangles and flags start empty.
        CInvertDialog one;
        one.Set(&doc, &image, &undo);
        // Undo and image go back to their starting state, because the previous case has changed
        // both.
        undo.Empty();
        image = Ramp();
        view->onBand = [&](int band) {
            // Posted, not sent: the click waits in the queue while band 1, the second of six, is
            // being processed, and the pass has to notice it there.
            if (band == 1) one.PostMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
        };
        AfxTestWhenModal([&](CWnd*) { one.StartPreView(); });
        EXPECT_EQ(one.DoModal(), c.result);
        // The hook refers to this round's dialog, so it is removed before that dialog goes out of
        // scope.
        view->onBand = nullptr;
        EXPECT_TRUE(one.m_bPreviewed);
        EXPECT_EQ(one.finalRects.size(), c.finals);
        EXPECT_LT(one.previewRects.size(), 6u) << "the pass stopped at the end request";
        // Cancel leaves the preview's pixels in the image, and undoing them is up to the caller.
        if (c.button == IDCANCEL) {
            // the caller puts the unprocessed pixels back: bit for bit, NaN included
            image.CopyImage(undo, nullptr, nullptr);
            EXPECT_TRUE(SameBits(image, original));
        }
    }
}

TEST_F(PreviewDialog, SwitchingThePreviewOffShowsTheUnprocessedImageAndNoStepRuns)
{
    const INT_PTR result = Run([&](CInvertDialog* d) {
        PumpUntil([&] { return view->nextRow == kHeight && !d->m_bInPreview; });
        EXPECT_EQ(At(image, 5, 5), 255.0f - At(original, 5, 5));
        // Clearing the check box puts the undo pixels back into the image at once, without a pass.
        AfxTestCheck(d, CPicPreviewDialog::kPreviewCheckId, 0);
        EXPECT_TRUE(SameBits(image, original));
        const size_t before = d->previewRects.size();
        const int passes = view->passesStarted;
        // A start request with the preview off is ignored: the view gets no start message, and
        // pumping events produces no band.
        d->StartPreView();
        QApplication::processEvents();
        EXPECT_EQ(view->passesStarted, passes);
        EXPECT_EQ(d->previewRects.size(), before);
        // Checking the box starts a pass by itself.
        AfxTestCheck(d, CPicPreviewDialog::kPreviewCheckId, 1);
        EXPECT_EQ(view->passesStarted, passes + 1);
        AfxTestClick(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(PreviewDialog, CtrlKeysDriveTheViewsAndOnlyScrollingAndZoomingOutRestart)
{
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; UINT message; WPARAM code; bool restarts; };
    // Each row gives the key, the message and code the view should receive, and whether the pass
    // starts over. Scrolling and zoom code 2 restart it; zoom code 1 and the level steps do not.
    const Case cases[] = {
        {Qt::Key_Z, Qt::NoModifier, WM_IMG_LEVELSTEP, 8, false},
        {Qt::Key_S, Qt::NoModifier, WM_IMG_LEVELSTEP, 1, false},
        {Qt::Key_Left, Qt::NoModifier, WM_IMG_SCROLL, 1, true},
        {Qt::Key_Down, Qt::NoModifier, WM_IMG_SCROLL, 8, true},
        {Qt::Key_Up, Qt::AltModifier, WM_IMG_ZOOM, 1, false},
        {Qt::Key_Minus, Qt::KeypadModifier, WM_IMG_ZOOM, 2, true},
    };
    Run([&](CInvertDialog* d) {
        // With the focus in the edit, a Ctrl key reaches the view only if the dialog takes it
        // before the edit does.
        d->GetDlgItem(1000)->SetFocus();
        QWindow* window = d->GetWidget()->windowHandle();
        ASSERT_NE(window, nullptr);
        for (const Case& c : cases) {
            // The key-state table is set to match the modifiers carried by the event, so both
            // sources give the same answer.
            AfxTestSetKeyState(VK_CONTROL, TRUE);
            AfxTestSetKeyState(VK_MENU, (c.mods & Qt::AltModifier) ? TRUE : FALSE);
            view->keys.clear();
            const int passes = view->passesStarted;
            SendKey(window, c.key, c.mods | Qt::ControlModifier);
            ASSERT_EQ(view->keys.size(), 1u) << c.key;
            EXPECT_EQ(view->keys[0], std::make_pair(c.message, c.code)) << c.key;
            EXPECT_EQ(view->passesStarted, passes + (c.restarts ? 1 : 0)) << c.key;
        }
        AfxTestSetKeyState(VK_CONTROL, FALSE);
        AfxTestSetKeyState(VK_MENU, FALSE);
        view->keys.clear();
        // Emptied so that the text afterwards is exactly what the key typed.
        d->SetDlgItemText(1000, "");
        SendKey(window, Qt::Key_Z, Qt::NoModifier, "z");  // without Ctrl the key reaches the edit
        CString text;
        d->GetDlgItemText(1000, text);
        EXPECT_EQ(text, CString("z"));
        EXPECT_TRUE(view->keys.empty());
        AfxTestClick(d, IDCANCEL);
    });
}

TEST_F(PreviewDialog, OkRefusesBadValuesAndAFailedRunLeavesTheImageAsItWas)
{
    dlg.m_bFailFinal = TRUE;
    view->selection = CRect(2, 2, 6, 6);
    const INT_PTR result = Run([&](CInvertDialog* d) {
        PumpUntil([&] { return view->nextRow == kHeight && !d->m_bInPreview; });
        // A 0 fails CheckValue, so the first OK shows a box and no final run starts. The 3 below
        // passes, and the run itself then fails.
        d->SetDlgItemText(1000, "0");
        AfxTestClick(d, IDOK);
        EXPECT_TRUE(d->IsWindowVisible()) << "a bad value keeps the dialog open";
        EXPECT_TRUE(d->finalRects.empty());
        d->SetDlgItemText(1000, "3");
        AfxTestClick(d, IDOK);
    });
    // The dialog still returns IDOK after a failed run, so the result alone does not tell success;
    // m_bError does.
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dlg.m_bError);  // the caller leaves the document unmodified
    EXPECT_EQ(dlg.finalRects.size(), 1u);
    ASSERT_EQ(boxes.size(), 2u);  // the value, then the failure
    // The failing run had already inverted the selection, so equality here proves that the pixels
    // were put back.
    EXPECT_TRUE(SameBits(image, original));
    // An empty undo image leaves the caller no undo step for a change that did not happen.
    EXPECT_TRUE(undo.IsEmpty());
}

}  // namespace
