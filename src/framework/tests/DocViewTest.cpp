/*
 * Runs documents, views and frames together inside an application built for each test. The DocView
 * fixture makes the application, the main MDI frame and a template that joins CTestDoc,
 * CMDIChildWnd and CTestView; the tests then open files through the document manager or the
 * template. The test classes write to g_log and count living documents in g_docsAlive, and the
 * tests compare both with what they expect. Closing finishes through posted events, so
 * DeliverPosted has to run before the counts are checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "App.h"
#include "CommonDialogs.h"
#include "Dc.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "SystemMetrics.h"
#include "View.h"

namespace {

// The first three each have one handler, in the view, the document and the application. ID_NOBODY
// is in none of the message maps here.
constexpr UINT ID_VIEW_CMD = 33001;
constexpr UINT ID_DOC_CMD = 33002;
constexpr UINT ID_APP_CMD = 33003;
constexpr UINT ID_NOBODY = 33004;

// Shared by the document, the view and the application. Opening a document also logs its
// activation, so tests that compare the whole log clear it after opening.
std::vector<CString> g_log;
// Constructors add one and destructors take one away, so TearDown can detect a leaked document by
// a count other than 0.
int g_docsAlive = 0;

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    CTestDoc() { ++g_docsAlive; }
    ~CTestDoc() override { --g_docsAlive; }
    BOOL OnOpenDocument(LPCSTR path) override
    {
        // Any path containing "broken" fails to open. Find gives the index of the match, or -1
        // without one, so >= 0 also accepts a match at the very start.
        if (CString(path).Find("broken") >= 0) {
            g_log.push_back("open failed");
            return FALSE;
        }
        return CDocument::OnOpenDocument(path);
    }
    BOOL OnSaveDocument(LPCSTR path) override
    {
        // No file is written: the path goes to the log, the document counts as unmodified, and
        // TRUE lets a close that was waiting for the save go on.
        g_log.push_back(CString("save ") + path);
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    void OnCloseDocument() override
    {
        // Skipping the base call is the whole refusal: the document and its frames stay as they
        // were.
        if (!refuseClose) CDocument::OnCloseDocument();
    }
    void OnDocCmd() { g_log.push_back("doc cmd " + GetTitle()); }
    bool refuseClose = false;  // its closing was asked about and told no
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
    ON_COMMAND(ID_DOC_CMD, OnDocCmd)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    int draws = 0, initial = 0;
    std::vector<std::pair<UINT, UINT>> scrolls;
    void OnDraw(CDC* dc) override
    {
        ++draws;
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(10, 20, 30));
    }
    void OnInitialUpdate() override
    {
        ++initial;
        CView::OnInitialUpdate();
    }
    void OnActivateView(BOOL activate, CView* a, CView* d) override
    {
        // The "?" covers a view that is activated or deactivated while it has no document, where
        // asking for the title would use a null pointer.
        g_log.push_back(CString(activate ? "activate " : "deactivate ") + (GetDocument() ? GetDocument()->GetTitle() : CString("?")));
        CView::OnActivateView(activate, a, d);
    }
    void OnViewCmd() { g_log.push_back("view cmd"); }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar)
    {
        // The bar pointer is null for a window's own scroll bars and set for a scroll bar control;
        // this view has only the first kind.
        EXPECT_EQ(bar, nullptr);
        // The request is noted but the position is not changed. The scroll bar test relies on this
        // to show that moving the bar is left to the view.
        scrolls.emplace_back(code, pos);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
    ON_COMMAND(ID_VIEW_CMD, OnViewCmd)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Skytest") {}
    void OnAppCmd() { g_log.push_back("app cmd"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_APP_CMD, OnAppCmd)
END_MESSAGE_MAP()

void DeliverPosted()
{
    // Two steps, because deleteLater posts DeferredDelete events and processEvents does not
    // deliver them when called outside a running loop. Without the second call closed documents
    // and frames could still be alive when they are counted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class DocView : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        g_docsAlive = 0;
        // The application comes first, the main frame next and then the template, whose child
        // frames are opened inside that main frame.
        app = std::make_unique<CTestApp>();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        main->SetTitle("Skytest");
        main->ShowWindow(SW_SHOW);
        app->m_pMainWnd = main;
        tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CTestView));
        AfxGetDocManager().AddDocTemplate(tmpl);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Responders set by a test capture its local variables by reference, and those are gone by
        // now, so the responder is removed before anything below could ask a question.
        AfxSetMessageBoxResponder({});
        // GetNextDoc moves pos on to the following document and sets it to null after the last.
        // With the modified flags cleared, closing has nothing to ask about.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) tmpl->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        // The order matters: documents close while their template and frame still exist, then the
        // main window goes, then the delayed deletions run, and the application is freed last.
        AfxGetDocManager().CloseAllDocuments(FALSE);
        AfxGetDocManager().RemoveAllTemplates();
        if (IsWindow(main)) main->DestroyWindow();
        DeliverPosted();
        app.reset();
        EXPECT_EQ(g_docsAlive, 0);
    }
    // Makes a one-byte file in the temporary folder and returns its full path as UTF-8. The
    // content does not matter to the tests, but the path exists.
    CString File(const char* name)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return CString(path.toUtf8().constData());
    }
    // Gives the first view. The cast is unchecked and holds because the fixture's template creates
    // CTestView objects.
    static CTestView* ViewOf(CDocument* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        return static_cast<CTestView*>(doc->GetNextView(pos));
    }
    static CMDIChildWnd* FrameOf(CDocument* doc) { return static_cast<CMDIChildWnd*>(ViewOf(doc)->GetParentFrame()); }
    CString MainCaption() const
    {
        CString text;
        main->GetWindowText(text);
        return text;
    }

    QTemporaryDir dir;
    std::unique_ptr<CTestApp> app;
    CMDIFrameWnd* main = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
};

TEST_F(DocView, OpenShowsTitledFrameAndCloseAsksWhenModified)
{
    CDocument* doc = AfxGetDocManager().OpenDocumentFile(File("m42.fts"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CTestDoc)));
    EXPECT_EQ(doc->GetTitle(), CString("m42.fts"));
    CTestView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->initial, 1);
    CMDIChildWnd* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->GetSubWindow()->isHidden());
    EXPECT_EQ(main->MDIGetActive(), frame);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(MainCaption(), CString("Skytest - m42.fts"));
    EXPECT_EQ(frame->GetSubWindow()->windowTitle(), QString("m42.fts"));

    std::vector<CString> asked;
    struct Step { int answer; bool closes; const char* saved; };
    // Cancel has to come first, since it keeps the document for the second round. Yes then saves
    // and closes it, after which doc and frame must not be used.
    const Step steps[] = {{IDCANCEL, false, nullptr}, {IDYES, true, "save "}};
    for (const Step& s : steps) {
        doc->SetModifiedFlag(TRUE);
        // The responder is replaced in each round, so its reference to s stays within the life of
        // that step.
        AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
            asked.push_back(call.text);
            return s.answer;
        });
        g_log.clear();
        frame->SendMessage(WM_CLOSE);
        DeliverPosted();
        EXPECT_EQ(g_docsAlive, s.closes ? 0 : 1) << s.answer;
        if (s.saved) {
            ASSERT_FALSE(g_log.empty());
            // The save must be the first entry: it happens before the closing document logs its
            // deactivation.
            EXPECT_EQ(g_log.front().Left(5), CString("save ")) << g_log.front().GetString();
        }
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GE(asked[0].Find("m42.fts"), 0);
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(MainCaption(), CString("Skytest"));
}

TEST_F(DocView, NoDiscardsAndCloseCommandClosesToo)
{
    CDocument* doc = AfxGetDocManager().OpenDocumentFile(File("a.fts"));
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    int boxes = 0;
    // The comma expression counts the question and then answers IDNO, so one responder gives both
    // the count and the choice.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall&) { return ++boxes, IDNO; });
    main->SendMessage(WM_COMMAND, ID_FILE_CLOSE);  // routed to the active document
    DeliverPosted();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(g_docsAlive, 0);
    EXPECT_TRUE(g_log.empty() || g_log.back().Left(4) != "save");
}

TEST_F(DocView, CloseAllLeavesADocumentThatRefusesAndClosesTheOthers)
{
    auto* a = static_cast<CTestDoc*>(AfxGetDocManager().OpenDocumentFile(File("a.fts")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(AfxGetDocManager().OpenDocumentFile(File("b.fts")), nullptr);
    // The first document refuses and the second does not, so a loop that stopped at the first
    // refusal would leave two alive instead of one.
    a->refuseClose = true;
    AfxGetDocManager().CloseAllDocuments(FALSE);  // returns instead of asking the first one again and again
    DeliverPosted();
    EXPECT_EQ(g_docsAlive, 1);
    a->refuseClose = false;
    AfxGetDocManager().CloseAllDocuments(FALSE);
    DeliverPosted();
    EXPECT_EQ(g_docsAlive, 0);
}

TEST_F(DocView, OpenOfAnOpenPathActivatesIt)
{
    const CString a = File("a.fts");
    CDocument* first = AfxGetDocManager().OpenDocumentFile(a);
    CDocument* second = AfxGetDocManager().OpenDocumentFile(File("b.fts"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(main->MDIGetActive(), FrameOf(second));
    EXPECT_EQ(AfxGetDocManager().OpenDocumentFile(a), first);
    // The extra "/./" spells the same file differently. Getting the first document back shows that
    // paths are compared by the file they name, not letter by letter.
    EXPECT_EQ(tmpl->OpenDocumentFile(dir.path().toUtf8() + "/./a.fts"), first);
    EXPECT_EQ(g_docsAlive, 2);
    EXPECT_EQ(main->MDIGetActive(), FrameOf(first));
}

TEST_F(DocView, HiddenFrameStaysHiddenAndFailedOpenLeavesNothing)
{
    // FALSE asks for a frame that is not shown. The first update of its view has not run either,
    // so initial is still 0.
    CDocument* hidden = tmpl->OpenDocumentFile(File("h.fts"), FALSE);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(FrameOf(hidden)->GetSubWindow()->isHidden());
    EXPECT_EQ(ViewOf(hidden)->initial, 0);
    EXPECT_EQ(main->MDIGetActive(), nullptr);

    EXPECT_EQ(AfxGetDocManager().OpenDocumentFile(File("broken.fts")), nullptr);
    DeliverPosted();
    EXPECT_EQ(g_docsAlive, 1);
    // The log holds nothing else: neither the hidden document nor the failed one activated a view.
    // The single subwindow below is the hidden frame.
    EXPECT_EQ(g_log, std::vector<CString>{"open failed"});
    EXPECT_EQ(main->GetMdiArea()->subWindowList().size(), 1);
}

TEST_F(DocView, ActivationOrderNextAndClosingTheActiveChild)
{
    CDocument* a = AfxGetDocManager().OpenDocumentFile(File("A"));
    CDocument* b = AfxGetDocManager().OpenDocumentFile(File("B"));
    CDocument* c = AfxGetDocManager().OpenDocumentFile(File("C"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(main->MDIGetActive(), FrameOf(c));

    g_log.clear();
    // Opening A, B, C leaves C in front. Three calls go to B, to A and back to C, so the walk
    // covers the open children and wraps round.
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), FrameOf(b));
    EXPECT_EQ(g_log, (std::vector<CString>{"deactivate C", "activate B"}));
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), FrameOf(a));
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), FrameOf(c));

    // C, A, B from the front: closing C activates A, the most recently active.
    main->MDIActivate(FrameOf(b));
    main->MDIActivate(FrameOf(a));
    main->MDIActivate(FrameOf(c));
    FrameOf(c)->SendMessage(WM_CLOSE);
    DeliverPosted();
    EXPECT_EQ(main->MDIGetActive(), FrameOf(a));
    EXPECT_EQ(MainCaption(), CString("Skytest - A"));

    // The decoration of a child is what GetSystemMetrics reports.
    const CRect insets = FrameOf(a)->GetDecorationInsets();
    // The left edge is one frame width. The sums cover both sides: two widths across, and the
    // caption plus two frame heights from top to bottom.
    EXPECT_EQ(insets.left, GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(insets.left + insets.right, 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(insets.top + insets.bottom, GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);

    main->MDIMaximize(FrameOf(a));
    BOOL maximized = FALSE;
    EXPECT_EQ(main->MDIGetActive(&maximized), FrameOf(a));
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(FrameOf(a)->IsZoomed());
}

TEST_F(DocView, SecondFrameNumbersTheTitles)
{
    CDocument* doc = AfxGetDocManager().OpenDocumentFile(File("orion.fts"));
    ASSERT_NE(doc, nullptr);
    CMDIChildWnd* first = FrameOf(doc);
    // CreateNewFrame builds a second frame on the same document; InitialUpdateFrame must follow
    // before its number and title can be checked.
    CFrameWnd* second = tmpl->CreateNewFrame(doc, first);
    ASSERT_NE(second, nullptr);
    tmpl->InitialUpdateFrame(second, doc);
    EXPECT_EQ(first->m_nWindow, 1);
    EXPECT_EQ(second->m_nWindow, 2);
    EXPECT_EQ(static_cast<CMDIChildWnd*>(second)->GetSubWindow()->windowTitle(), QString("orion.fts:2"));
    EXPECT_EQ(MainCaption(), CString("Skytest - orion.fts:2"));

    // Closing one of two frames keeps the document and drops the numbers.
    doc->SetModifiedFlag(TRUE);
    second->SendMessage(WM_CLOSE);  // no question: another frame still shows it
    DeliverPosted();
    EXPECT_EQ(g_docsAlive, 1);
    // A number of 0 marks the sole frame of a document, whose title has no ":1" or ":2" behind it.
    EXPECT_EQ(first->m_nWindow, 0);
    EXPECT_EQ(first->GetSubWindow()->windowTitle(), QString("orion.fts"));
}

TEST_F(DocView, CommandsRouteViewDocumentFrameApplication)
{
    CDocument* doc = AfxGetDocManager().OpenDocumentFile(File("r.fts"));
    ASSERT_NE(doc, nullptr);
    g_log.clear();
    // Four commands are sent but three entries are expected: ID_NOBODY passes the whole route
    // without a handler and leaves no trace.
    for (UINT id : {ID_VIEW_CMD, ID_DOC_CMD, ID_APP_CMD, ID_NOBODY}) main->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(g_log, (std::vector<CString>{"view cmd", "doc cmd r.fts", "app cmd"}));

    struct Case { UINT id; BOOL enabled; };
    for (const Case& c : {Case{ID_DOC_CMD, TRUE}, Case{ID_NOBODY, FALSE}}) {
        CCmdUI ui;
        ui.m_nID = c.id;
        // TRUE asks for the item to be disabled when nothing on the route handles its command,
        // which is what the ID_NOBODY case checks.
        ui.DoUpdate(main, TRUE);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
    }
    // Without an active document its commands have no handler.
    FrameOf(doc)->SendMessage(WM_CLOSE);
    DeliverPosted();
    CCmdUI ui;
    ui.m_nID = ID_DOC_CMD;
    ui.DoUpdate(main, TRUE);
    EXPECT_FALSE(ui.m_bEnabled);
}

TEST_F(DocView, UntitledDocumentsSaveAsThroughTheDialog)
{
    CDocument* doc = AfxGetDocManager().OnFileNew();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    // Left counts bytes. The two characters take three bytes each in UTF-8, so 2 * 3 = 6 covers
    // the word and leaves out a number that may follow.
    EXPECT_EQ(doc->GetTitle().Left(6), CString("無題"));
    const CString target = CString(dir.path().toUtf8().constData()) + "/saved.fts";
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        answer.paths = {target};
        return answer;
    });
    // The document has no path yet, so saving goes through the file dialog, which the responder
    // above answers with target.
    EXPECT_TRUE(doc->DoFileSave());
    // The responder refers to the local variable target, and TearDown resets just the message box
    // responder, so this one must be removed here.
    AfxSetCommonDialogResponder({});
    EXPECT_EQ(doc->GetPathName(), target);
    EXPECT_EQ(doc->GetTitle(), CString("saved.fts"));
    EXPECT_EQ(g_log.back(), "save " + target);
}

TEST_F(DocView, ScrollBarsShowWithARangeAndWaitForTheView)
{
    CDocument* doc = AfxGetDocManager().OpenDocumentFile(File("s.fts"));
    ASSERT_NE(doc, nullptr);
    CTestView* view = ViewOf(doc);
    FrameOf(doc)->GetSubWindow()->resize(300, 240);
    DeliverPosted();
    CRect before;
    view->GetClientRect(&before);
    ASSERT_GT(before.Width(), 100);

    // The fields after the mask are minimum 0, maximum 999, page 100 and position 50.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 50, 0};
    ASSERT_TRUE(view->SetScrollInfo(SB_VERT, &si));
    const int extent = view->GetScrollBarWidget(SB_VERT)->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    CRect after;
    view->GetClientRect(&after);
    // The vertical bar takes its thickness from the width of the client area and leaves the height
    // alone.
    EXPECT_EQ(after.Width(), before.Width() - extent);
    EXPECT_EQ(after.Height(), before.Height());
    // The last reachable position leaves a full page in view: 999 - 100 + 1 = 900.
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), 900);
    // SetScrollPos returns the previous position, 50. The 2000 lies beyond the limit, so the
    // position becomes 900.
    EXPECT_EQ(view->SetScrollPos(SB_VERT, 2000), 50);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 900);
    view->SetScrollPos(SB_VERT, 50);

    QScrollBar* bar = view->GetScrollBarWidget(SB_VERT);
    // Acts like a click on the arrow. The view receives SB_LINEDOWN first and SB_ENDSCROLL last.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_GE(view->scrolls.size(), 1u);
    EXPECT_EQ(view->scrolls.front().first, SB_LINEDOWN);
    EXPECT_EQ(view->scrolls.back().first, SB_ENDSCROLL);
    EXPECT_EQ(bar->value(), 50);  // the view did not move it

    // An empty range hides the bar again.
    view->SetScrollRange(SB_VERT, 0, 0);
    view->GetClientRect(&after);
    EXPECT_EQ(after, before);

    // Drawing up to this point does not matter, so the count restarts. UpdateWindow must then
    // paint the area freed by the bar at once, in one draw.
    view->draws = 0;
    view->UpdateWindow();
    EXPECT_EQ(view->draws, 1);
}

}  // namespace
