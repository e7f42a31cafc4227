/*
 * Tests the blink comparator and the capture of the two graph windows. The fixture opens documents
 * with synthetic star fields of known shift, and a small view class answers the image messages,
 * keeps a copy of each prepared frame and records each frame shown. Run puts the comparator up
 * modally and drives it from a callback set beforehand; the tests then compare frames, images and
 * counters. The document's own image changes while frames are prepared, so its reference pixels
 * come from an earlier copy or from undo.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "App.h"
#include "BlinkTarget.h"
#include "Controls.h"
#include "DlgBlink.h"
#include "DlgGraph2D.h"
#include "DlgGraph3D.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MDIFrame.h"
#include "MdiTestApp.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

namespace {

// Four steps over three items come back to the first. Whole-pixel and fractional shifts are kept
// apart, so the second SetShift on item 2 leaves 3 and -4 standing; the indexes -1 and 3 lie just
// outside the items.
TEST(BlinkTarget, WalksRoundItsItemsAndGuardsItsIndexes)
{
    CBlinkTarget target;
    EXPECT_EQ(target.GetBlinkItem(), nullptr);
    CVelImage a, b, c;
    target.Add(&a);
    target.Add(&b);
    target.Add(&c);
    std::vector<CVelImage*> walk;
    for (int i = 0; i < 4; ++i) {
        walk.push_back(target.GetBlinkItem()->m_pImage);
        target.Next();
    }
    EXPECT_EQ(walk, (std::vector<CVelImage*>{&a, &b, &c, &a}));
    // Number 7 lies past the end; asking for the item falls back to the first, and the number then
    // reads 0.
    target.SetCurrentNo(7);
    EXPECT_EQ(target.GetBlinkItem()->m_pImage, &a);
    EXPECT_EQ(target.GetCurrentNo(), 0);

    int x = 0, y = 0;
    double fx = 0.0, fy = 0.0;
    EXPECT_TRUE(target.SetShift(2, 3, -4));
    EXPECT_TRUE(target.SetShift(2, 1.5, 2.5));
    EXPECT_TRUE(target.GetShift(2, &x, &y));
    EXPECT_TRUE(target.GetShift(2, &fx, &fy));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
    EXPECT_EQ(fx, 1.5);
    EXPECT_EQ(fy, 2.5);
    for (int bad : {-1, 3}) {
        EXPECT_FALSE(target.SetShift(bad, 1, 1)) << bad;
        EXPECT_FALSE(target.GetShift(bad, &fx, &fy)) << bad;
        EXPECT_FALSE(target.RemoveAt(bad)) << bad;
    }
    // Removing an item does not move the number: it stays 2 with two items left, now past the end,
    // and the next request for an item falls back to b, the new first.
    target.SetCurrentNo(2);
    EXPECT_TRUE(target.RemoveAt(0));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetCurrentNo(), 2);  // left as it was
    EXPECT_EQ(target.GetBlinkItem()->m_pImage, &b);
    target.Clear();
    EXPECT_EQ(target.GetCount(), 0);
}

// An image document whose views take and answer its image and keep the blink frames they are asked for.
class CBlinkDoc : public CDocument {
    DECLARE_DYNCREATE(CBlinkDoc)
public:
    ~CBlinkDoc() override { delete m_pImage; }
    CVelImage* m_pImage = nullptr;
};
IMPLEMENT_DYNCREATE(CBlinkDoc, CDocument)

class CBlinkView : public CView {
    DECLARE_DYNCREATE(CBlinkView)
public:
    std::map<int, CVelImage> frames;
    std::vector<int> shown;
    int freed = 0;
    void OnDraw(CDC*) override {}
    // Answers the image messages itself and passes the others on. WM_IMG_SETIMAGE hands ownership
    // of the image to the document, WM_IMG_GETIMAGE writes the pointer through wParam, and the
    // cast relies on the view's document being a CBlinkDoc.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        auto* doc = static_cast<CBlinkDoc*>(GetDocument());
        switch (message) {
        case WM_IMG_SETIMAGE:
            delete doc->m_pImage;
            doc->m_pImage = reinterpret_cast<CVelImage*>(wParam);
            return 0;
        case WM_IMG_GETIMAGE: *reinterpret_cast<CVelImage**>(wParam) = doc->m_pImage; return 0;
        case WM_IMG_BLINKBUFFER:
            // Request 3 copies the document's current image into frame lParam, so that frame's
            // pixels must have been put there before; request 4 drops the frames. Other requests
            // are answered 0 without effect.
            if (wParam == 3) frames[static_cast<int>(lParam)].CopyImage(*doc->m_pImage, nullptr, nullptr);
            if (wParam == 4) {
                frames.clear();
                ++freed;
            }
            return 0;
        case WM_IMG_BLINKSHOW: shown.push_back(static_cast<int>(lParam)); return 0;
        default: return CView::WindowProc(message, wParam, lParam);
        }
    }
};
IMPLEMENT_DYNCREATE(CBlinkView, CView)

// A field of a few stars on a flat sky, shifted by (dx, dy).
void DrawStars(CVelImage& image, double dx, double dy)
{
    // Centre x, centre y and height above the sky of 100.
    const double stars[][3] = {{20, 18, 900}, {45, 30, 600}, {30, 44, 750}, {52, 12, 400}};
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            double v = 100.0;
            for (const auto& s : stars) {
                const double rx = x - s[0] - dx, ry = y - s[1] - dy;
                // At 3 pixels from the centre exp(-9/6) leaves about 22 percent of the height, and
                // at 5 pixels about 2 percent, so a shift of (4, 3) takes a star clear of its
                // former place.
                v += s[2] * std::exp(-(rx * rx + ry * ry) / 6.0);
            }
            image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
        }
    image.CImage::SetLevel(0, 100.0, 1100.0);
}

// Opens the test application for each test and closes it afterwards; message boxes are answered
// with OK, so none waits for a user. The undo image is lent to the dialogs, and a test can read
// the document's untouched pixels from it.
class Blink : public ::testing::Test, protected MdiTestApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MdiTestApp::Open(RUNTIME_CLASS(CBlinkDoc), RUNTIME_CLASS(CBlinkView)));
        AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        Close();
    }
    // A new window of a star field shifted by (dx, dy), its reference point 0 on the first star.
    CDocument* Open(const char* title, double dx, double dy)
    {
        CDocument* doc = nullptr;
        CVelImage* image = nullptr;
        EXPECT_TRUE(CPicDoc::MakeNewDocument(-32, 64, 56, 1, title, &doc, &image, TRUE));
        DrawStars(*image, dx, dy);
        // The same star carries the point in each window, so alignment by points has a true pair
        // to work from.
        image->SetStdPt(0, CfPoint(20.0 + dx, 18.0 + dy));
        return doc;
    }
    static CVelImage* ImageOf(CDocument* doc) { return static_cast<CBlinkDoc*>(doc)->m_pImage; }
    static CBlinkView* ViewOf(CDocument* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        return static_cast<CBlinkView*>(doc->GetNextView(pos));
    }
    // Runs the comparator on doc with step acting on the open dialog; the dialog then closes with Close.
    INT_PTR Run(CDlgBlink& dialog, CDocument* doc, std::function<void(CWnd*)> step)
    {
        dialog.Set(doc, ImageOf(doc), &undo);
        // The callback has to be set before DoModal, which does not return until the dialog
        // closes.
        AfxTestWhenModal([step](CWnd* d) {
            step(d);
            // OK is disabled during blinking, so a step that leaves the dialog blinking is ended
            // with Esc instead.
            if (d->GetDlgItem(IDOK)->IsWindowEnabled()) AfxTestClick(d, IDOK);
            else d->SendMessage(WM_COMMAND, IDCANCEL, 0);  // Esc
        });
        return dialog.DoModal();
    }
    // The largest difference between two images inside a margin.
    static double Difference(const CVelImage& a, const CVelImage& b, int margin)
    {
        // Looks at plane 0 only, and b must be at least as large as a. The margin leaves out edge
        // pixels, where a shifted copy has no source to draw from.
        double worst = 0.0;
        for (int y = margin; y < a.GetHeight() - margin; ++y)
            for (int x = margin; x < a.GetWidth() - margin; ++x)
                worst = std::max(worst, static_cast<double>(std::fabs(a.GetPixelGrayRaw(x, y, 0) - b.GetPixelGrayRaw(x, y, 0))));
        return worst;
    }

    CVelImage undo;
};

// B is A's star field moved by (4, 3). For each method B's frame is measured first without
// alignment and then with it, against a copy of A taken before a dialog touched it.
TEST_F(Blink, EachAlignmentMethodBringsAShiftedCopyOntoTheImage)
{
    CDocument* own = Open("A.fts", 0.0, 0.0);
    CDocument* shifted = Open("B.fts", 4.0, 3.0);
    CVelImage original(*ImageOf(own));
    const CfPoint shiftedPoint = ImageOf(shifted)->GetStdPt(0);
    // Cleared so that the check at the end can only see a mark set during the dialogs.
    shifted->SetModifiedFlag(FALSE);
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        undo.Empty();
        CDlgBlink dialog;
        double unaligned = 0.0, aligned = 0.0, ownFrame = -1.0;
        Run(dialog, own, [&](CWnd* d) {
            CBlinkView* view = ViewOf(own);
            AfxTestCheck(d, CDlgBlink::IDC_ALIGN, 0);
            AfxTestClick(d, CDlgBlink::IDC_START);
            ASSERT_EQ(view->frames.size(), 2u);
            unaligned = Difference(view->frames[1], original, 8);
            AfxTestClick(d, CDlgBlink::IDC_START);  // stop

            AfxTestCheck(d, CDlgBlink::IDC_ALIGN, 1);
            const int radios[3] = {CDlgBlink::IDC_BY_POINTS, CDlgBlink::IDC_BY_GRAVITY, CDlgBlink::IDC_BY_MATCHING};
            AfxTestClick(d, radios[method]);
            AfxTestClick(d, CDlgBlink::IDC_START);
            ASSERT_EQ(view->frames.size(), 2u);
            ownFrame = Difference(view->frames[0], original, 0);
            // The margin of 8 exceeds the shift of 4 and 3, so pixels brought in from outside B
            // are not compared.
            aligned = Difference(view->frames[1], original, 8);
            AfxTestClick(d, CDlgBlink::IDC_START);
        });
        EXPECT_GT(unaligned, 100.0);
        EXPECT_LT(aligned, 5.0);
        EXPECT_EQ(ownFrame, 0.0);  // the document's own entry blinks with its own pixels
        EXPECT_EQ(Difference(*ImageOf(own), original, 0), 0.0);
        EXPECT_TRUE(dialog.m_bImageChanged);
        // The other image keeps its reference points and is not marked modified.
        EXPECT_EQ(ImageOf(shifted)->GetStdPt(0).fx, shiftedPoint.fx);
        EXPECT_EQ(ImageOf(shifted)->GetStdPt(0).fy, shiftedPoint.fy);
        EXPECT_FALSE(shifted->IsModified());
    }
}

// Follows one dialog with three entries through start, ticks, stop and restart. The timer is fired
// by hand, so the test does not wait for the interval of 250 and knows the number of steps.
TEST_F(Blink, StepsFollowTheTimerAndFramesArePreparedOnlyAfterAChange)
{
    CDocument* a = Open("A.fts", 0.0, 0.0);
    Open("B.fts", 2.0, 0.0);
    Open("C.fts", 0.0, 2.0);
    CDlgBlink dialog;
    Run(dialog, a, [&](CWnd* d) {
        CBlinkView* view = ViewOf(a);
        auto* list = dynamic_cast<CListBox*>(d->GetDlgItem(CDlgBlink::IDC_LIST));
        ASSERT_NE(list, nullptr);
        AfxTestSetText(d, CDlgBlink::IDC_INTERVAL, "250");
        AfxTestClick(d, CDlgBlink::IDC_START);
        EXPECT_TRUE(dialog.IsBlinking());
        EXPECT_EQ(dialog.GetPreparations(), 1);
        EXPECT_FALSE(d->GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_TRUE(d->GetDlgItem(CDlgBlink::IDC_START)->IsWindowEnabled());
        // Each tick shows the next frame and selects its entry.
        for (int tick = 0; tick < 4; ++tick) {
            AfxTestFireTimer(d, CDlgBlink::kStepTimer);
            QCoreApplication::sendPostedEvents();
        }
        // Start itself shows frame 0; the four ticks then show 1, 2, 0 and 1.
        EXPECT_EQ(view->shown, (std::vector<int>{0, 1, 2, 0, 1}));
        EXPECT_EQ(list->GetCurSel(), 1);
        AfxTestClick(d, CDlgBlink::IDC_START);  // stop
        EXPECT_FALSE(dialog.IsBlinking());
        AfxTestFireTimer(d, CDlgBlink::kStepTimer);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(view->shown.size(), 5u);  // no step after Stop
        EXPECT_EQ(list->GetCurSel(), 0);    // the document's own entry

        AfxTestClick(d, CDlgBlink::IDC_START);
        EXPECT_EQ(dialog.GetPreparations(), 1);  // nothing changed: the frames stand
        // The frame shown first is the one the last step left, and frame k is entry k's image.
        EXPECT_EQ(view->shown.back(), 2);
        AfxTestFireTimer(d, CDlgBlink::kStepTimer);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(view->shown.back(), 0);
        AfxTestClick(d, CDlgBlink::IDC_START);  // stop with entry 1 next
        // A change of alignment puts the prepared frames out of date, so the next start prepares
        // again, this time with entry 1 as the next to show.
        AfxTestCheck(d, CDlgBlink::IDC_ALIGN, 0);
        AfxTestClick(d, CDlgBlink::IDC_START);
        EXPECT_EQ(dialog.GetPreparations(), 2);
        AfxTestClick(d, CDlgBlink::IDC_START);
        // Frame k shows the image of entry k, unaligned now, though the preparation began with entry 1.
        for (int k = 0; k < 3; ++k) {
            auto* entry = reinterpret_cast<CDocument*>(list->GetItemData(k));
            // The pixels of a are read from undo, because a's own image was used for preparing the
            // frames; the others are read from their documents.
            EXPECT_LT(Difference(view->frames[k], entry == a ? undo : *ImageOf(entry), 0), 0.01) << k;
        }
    });
    // Two preparations and several stops have passed, yet the frames are released just once.
    EXPECT_EQ(ViewOf(a)->freed, 1);
    EXPECT_TRUE(ViewOf(a)->frames.empty());
}

// One arrow step is 100 and the range is 100 to 5000: 4950 stepped up would be 5050 and is held at
// 5000, and 100 stepped down stays at 100.
TEST_F(Blink, IntervalIsHeldToItsRange)
{
    CDocument* a = Open("A.fts", 0.0, 0.0);
    Open("B.fts", 1.0, 0.0);
    struct Case { const char* typed; int arrow; int expected; };
    const Case cases[] = {{"100", -1, 100}, {"4950", 1, 5000}, {"5000", 1, 5000}, {"300", 1, 400}, {"300", -1, 200}};
    CDlgBlink dialog;
    Run(dialog, a, [&](CWnd* d) {
        for (const Case& c : cases) {
            AfxTestSetText(d, CDlgBlink::IDC_INTERVAL, c.typed);
            AfxTestSpin(d, CDlgBlink::IDC_INTERVAL_SPIN, c.arrow);
            EXPECT_EQ(dialog.GetInterval(), c.expected) << c.typed << " " << c.arrow;
        }
        // A typed value outside the range is held to it when blinking starts.
        for (const char* typed : {"99999", "0"}) {
            AfxTestSetText(d, CDlgBlink::IDC_INTERVAL, typed);
            AfxTestClick(d, CDlgBlink::IDC_START);
            CString shown;
            d->GetDlgItemText(CDlgBlink::IDC_INTERVAL, shown);
            EXPECT_EQ(shown, CString(typed[0] == '9' ? "5000" : "100"));
            AfxTestClick(d, CDlgBlink::IDC_START);
        }
    });
    // The last typed value, 0, was held to 100; reading back the default of 0 would mean that
    // nothing had been saved.
    EXPECT_EQ(CRegistry::Read("DlgBlink", "BlinkTime", 0), 100);
}

// Removal takes an entry out of the list and the blink target but keeps it on offer in the Add
// dialog. Start is disabled with one entry left, and Add is enabled only while an image waits
// aside.
TEST_F(Blink, RemovedImagesWaitAsideUntilAddedBack)
{
    CDocument* a = Open("A.fts", 0.0, 0.0);
    CDocument* b = Open("B.fts", 1.0, 0.0);
    CDlgBlink dialog;
    Run(dialog, a, [&](CWnd* d) {
        auto* list = dynamic_cast<CListBox*>(d->GetDlgItem(CDlgBlink::IDC_LIST));
        CString count;
        d->GetDlgItemText(CDlgBlink::IDC_COUNT, count);
        EXPECT_EQ(count, CString("[ 2枚 ]"));
        EXPECT_TRUE(d->GetDlgItem(CDlgBlink::IDC_START)->IsWindowEnabled());
        EXPECT_FALSE(d->GetDlgItem(CDlgBlink::IDC_ADD)->IsWindowEnabled());
        AfxTestSelect(d, CDlgBlink::IDC_LIST, 1);
        AfxTestClick(d, CDlgBlink::IDC_REMOVE);
        EXPECT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetCurSel(), 0);  // the new last entry
        EXPECT_FALSE(d->GetDlgItem(CDlgBlink::IDC_START)->IsWindowEnabled());
        EXPECT_TRUE(d->GetDlgItem(CDlgBlink::IDC_ADD)->IsWindowEnabled());
        EXPECT_EQ(dialog.GetBlinkTarget().GetCount(), 1);

        // Set before the click on Add, since that click opens the nested dialog this callback has
        // to answer.
        AfxTestWhenModal([](CWnd* add) {
            auto* offered = dynamic_cast<CListBox*>(add->GetDlgItem(1233));
            ASSERT_NE(offered, nullptr);
            EXPECT_EQ(offered->GetCount(), 1);
            AfxTestSelect(add, 1233, 0);
            AfxTestClick(add, IDOK);
        });
        AfxTestClick(d, CDlgBlink::IDC_ADD);
        EXPECT_EQ(list->GetCount(), 2);
        EXPECT_EQ(reinterpret_cast<CDocument*>(list->GetItemData(1)), b);
        EXPECT_EQ(dialog.GetBlinkTarget().GetCount(), 2);
        EXPECT_FALSE(d->GetDlgItem(CDlgBlink::IDC_ADD)->IsWindowEnabled());
        EXPECT_TRUE(d->GetDlgItem(CDlgBlink::IDC_START)->IsWindowEnabled());
    });
}

// With a single image Start is disabled and m_bImageChanged stays FALSE. With a second one,
// leaving by Esc during blinking must put the document's pixels back exactly, although the flag
// then reports a change.
TEST_F(Blink, WithOneImageNothingBlinksAndClosingWhileBlinkingRestoresTheImage)
{
    CDocument* a = Open("A.fts", 0.0, 0.0);
    CVelImage original(*ImageOf(a));
    {
        CDlgBlink dialog;
        Run(dialog, a, [&](CWnd* d) { EXPECT_FALSE(d->GetDlgItem(CDlgBlink::IDC_START)->IsWindowEnabled()); });
        EXPECT_FALSE(dialog.m_bImageChanged);
    }
    EXPECT_EQ(Difference(*ImageOf(a), original, 0), 0.0);

    Open("B.fts", 5.0, 5.0);
    undo.Empty();
    CDlgBlink dialog;
    dialog.Set(a, ImageOf(a), &undo);
    AfxTestWhenModal([&](CWnd* d) {
        AfxTestClick(d, CDlgBlink::IDC_START);
        EXPECT_TRUE(dialog.IsBlinking());
        // Closes the dialog from inside the callback, so this part does without Run, which would
        // go on to touch the controls.
        d->SendMessage(WM_COMMAND, IDCANCEL, 0);  // Esc while blinking
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.m_bImageChanged);
    EXPECT_EQ(Difference(*ImageOf(a), original, 0), 0.0);
}

}  // namespace

namespace {

// The documents of the template, in its order.
std::vector<CDocument*> Documents(CDocTemplate* tmpl)
{
    std::vector<CDocument*> docs;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) docs.push_back(tmpl->GetNextDoc(pos));
    return docs;
}

// Counts the pixels of plane 0 below the window colour: the graph's lines.
int DarkPixels(const CVelImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) dark += image.GetPixelGrayRaw(x, y, 0) < 128.0f ? 1 : 0;
    return dark;
}

// Runs each graph window's capture twice, first cancelled and then confirmed with a size of 300 by
// 120. The blink fixture serves here too, since its template also receives the captured image as a
// new document.
TEST_F(Blink, GraphsAreCapturedAsNewImagesOfTheChosenSize)
{
    CDocument* a = Open("A.fts", 0.0, 0.0);
    struct Case { const char* what; const char* caption; const char* title; const char* format; };
    const Case cases[] = {
        {"profile", "2Dｸﾞﾗﾌ ｷｬﾌﾟﾁｬ", "A-2Dgraph.fts", "(2Dグラフ)"},
        {"surface", "3Dｸﾞﾗﾌ ｷｬﾌﾟﾁｬ", "A-3Dgraph.fts", "(3Dグラフ)"},
    };
    CDlgGraph2D profile;
    CDlgGraph3D surface;
    ASSERT_TRUE(profile.Create(nullptr));
    ASSERT_TRUE(surface.Create(nullptr));
    // Row 18 runs through the centre of the star at (20, 18), so the profile has a peak to draw.
    profile.Show(a, ImageOf(a), CPoint(0, 18), CPoint(63, 18));
    surface.Show(a, ImageOf(a), CPoint(10, 8), CPoint(50, 40));
    for (const Case& c : cases) {
        const bool isProfile = c.what[0] == 'p';
        CWnd* window = isProfile ? static_cast<CWnd*>(&profile) : static_cast<CWnd*>(&surface);
        const int button = isProfile ? static_cast<int>(CDlgGraph2D::IDC_CAPTURE) : static_cast<int>(CDlgGraph3D::IDC_CAPTURE);
        // Cancel makes nothing.
        AfxTestWhenModal([](CWnd* d) { AfxTestClick(d, IDCANCEL); });
        AfxTestClick(window, button);
        EXPECT_EQ(Documents(tmpl).size(), 1u) << c.what;

        AfxTestWhenModal([&](CWnd* d) {
            CString text;
            d->GetWindowText(text);
            EXPECT_EQ(text, CString(c.caption)) << c.what;
            d->GetDlgItemText(1440, text);
            EXPECT_EQ(text, CString(c.title)) << c.what;
            AfxTestSetText(d, 1441, "300");
            AfxTestSetText(d, 1443, "120");
            AfxTestClick(d, IDOK);
        });
        AfxTestClick(window, button);
        const std::vector<CDocument*> docs = Documents(tmpl);
        // Ends the test here without a second document, as docs[1] is used below.
        ASSERT_EQ(docs.size(), 2u) << c.what;
        CVelImage* captured = ImageOf(docs[1]);
        EXPECT_EQ(docs[1]->GetTitle(), CString(c.title)) << c.what;
        EXPECT_EQ(captured->GetWidth(), 300) << c.what;
        EXPECT_EQ(captured->GetHeight(), 120) << c.what;
        EXPECT_EQ(captured->GetOrgFileFormat(), CString(c.format)) << c.what;
        // Tells a drawn graph from a blank image of the right size and title.
        EXPECT_GT(DarkPixels(*captured), 100) << c.what;
        // Closed again so that the next case also starts with A as the one open document.
        docs[1]->OnCloseDocument();
    }
    // The graph windows go before the fixture closes the document whose image they show.
    profile.DestroyWindow();
    surface.DestroyWindow();
}

}  // namespace
