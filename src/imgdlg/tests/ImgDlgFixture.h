// What the tests of the image dialogs share: a document with one view that hands out preview bands and a
// selection as the image view does, fixture images of one and three planes, and a modal run of a dialog
// bound to the document, its target image and its undo image.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Document.h"
#include "ImgOpClass.h"
#include "MsgBox.h"
#include "PicDialog.h"
#include "PicPreviewDialog.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

namespace imgdlg_test {

// A view over the whole image: hands out bands of four rows and its selection (the whole image unless set),
// and records the rectangles it is asked to redraw.
class CBandView : public CView {
public:
    CRect image;      // the area the bands cover
    CRect selection;  // empty: the whole image
    const CVelImage* picture = nullptr;  // when set, the whole image is this image's current size
    int nextRow = 0;
    int passes = 0;
    std::vector<CRect> redrawn;

    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_IMG_PREVIEWSTART: ++passes; nextRow = image.top; return 0;
        case WM_IMG_NEXTBAND: {
            auto* band = reinterpret_cast<CRect*>(wParam);
            *band = CRect(image.left, nextRow, image.right, std::min<LONG>(nextRow + 4, image.bottom));
            nextRow = band->bottom;
            return nextRow < image.bottom;
        }
        case WM_IMG_GETSELECTION:
            if (!selection.IsRectEmpty())
                *reinterpret_cast<CRect*>(wParam) = selection;
            else if (picture)
                *reinterpret_cast<CRect*>(wParam) = CRect(0, 0, picture->GetWidth(), picture->GetHeight());
            else
                *reinterpret_cast<CRect*>(wParam) = image;
            return 0;
        case WM_IMG_REDRAW: redrawn.push_back(*reinterpret_cast<CRect*>(wParam)); return 0;
        default: return CView::WindowProc(message, wParam, lParam);
        }
    }
};

// A 16-bit-range image with a sloping sky, two stars and some fixed noise: one plane or three.
inline CVelImage FixtureImage(int planes, int width = 24, int height = 20)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double v = 1000.0 + 20.0 * x + 7.0 * y + 300.0 * p + ((x * 7 + y * 13 + p * 5) % 11) * 3.0;
                v += 20000.0 * std::exp(-((x - 6.0) * (x - 6.0) + (y - 5.0) * (y - 5.0)) / 3.0);
                v += 9000.0 * std::exp(-((x - 17.0) * (x - 17.0) + (y - 13.0) * (y - 13.0)) / 2.0);
                *image.GetImageAdr(x, y, p) = static_cast<float>(v);
            }
    for (int p = 0; p < planes; ++p) image.SetLevel(p, 900.0, 22000.0);
    return image;
}

// Same size, planes and samples bit for bit (NaN included).
inline bool SameBits(const CVelImage& a, const CVelImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes())
        return false;
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            if (std::memcmp(a.GetRowAdr(y, p), b.GetRowAdr(y, p), sizeof(float) * a.GetWidth()) != 0) return false;
    return true;
}

// What a dialog's OK leaves in the target when its operation runs over the whole picture: a blank of the
// picture's format, computed by apply(op, source, whole rectangle) as the operation of the image library.
template <class Op, class Fn>
CVelImage ExpectedResult(const CVelImage& picture, Fn&& apply)
{
    CVelImage target;
    target.Create(picture);
    CRect whole(0, 0, picture.GetWidth(), picture.GetHeight());
    ImgApply<Op>(target, [&](Op& op) { apply(op, &picture, &whole); });
    return target;
}

// A document "M42.fts" with one band view; the dialog under test is bound to it with Bind and run with Run.
// Message boxes are answered with IDOK and their texts kept in boxes.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.m_bAutoDelete = FALSE;
        doc.SetTitle("M42.fts");
        ASSERT_TRUE(host.CreateRecorder());
        view = new CBandView;
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), &host, AFX_IDW_PANE_FIRST));
        doc.AddView(view);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        UseImage(FixtureImage(1));
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        doc.RemoveView(view);
        view->DestroyWindow();
        host.DestroyWindow();
    }
    // The target image (and the copy kept to compare with); the undo image starts empty.
    void UseImage(const CVelImage& picture)
    {
        image = picture;
        original = picture;
        undo.Empty();
        view->image = CRect(0, 0, picture.GetWidth(), picture.GetHeight());
        view->selection = CRect();
    }
    void Bind(CPicDialog& dlg) { dlg.Set(&doc, &image, &undo); }
    // Runs the dialog modally; step acts once it is up (set controls by id, then press a button).
    INT_PTR Run(CPicDialog& dlg, std::function<void()> step)
    {
        Bind(dlg);
        WhenShown(dlg, std::move(step));
        return dlg.DoModal();
    }
    // The step runs once the dialog shows: a dialog whose opening pumps events (a progress report) is
    // already modal while it opens, and the step waits for the opening to end.
    static void WhenShown(CWnd& dlg, std::function<void()> step)
    {
        AfxTestWhenModal([&dlg, step](CWnd*) {
            if (dlg.GetWidget() && dlg.GetWidget()->isVisible())
                step();
            else
                WhenShown(dlg, step);
        });
    }
    // Forgets a dialog's stored settings, so that it opens with its defaults.
    static void ClearSettings(const char* section)
    {
        for (int key : {CRegistry::keyShared, CRegistry::keyProduct}) CRegistry::DeleteSection(key, section);
    }
    // Runs until the views' current preview pass has handed out its last band.
    void PumpPreview()
    {
        PumpUntil([&] { return view->passes > 0 && view->nextRow >= view->image.bottom; });
    }
    // Pumps the event queue until done() holds (a running preview pass finishes within this).
    static void PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000 && !done(); ++i) QApplication::processEvents();
    }

    CRecordingWnd host;
    CBandView* view = nullptr;
    CDocument doc;
    CVelImage image, original, undo;
    std::vector<CString> boxes;
};

}  // namespace imgdlg_test
