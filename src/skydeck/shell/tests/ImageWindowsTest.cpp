// Image windows in the main frame: captions with title, colour and zoom, titles of new images and the
// duplicate command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "MenuAccessKeys.h"
#include "App.h"
#include "Cat.h"
#include "CatGscWriter.h"
#include "ChildFrame.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "DlgEnvironment.h"
#include "DuplicateName.h"
#include "MainFrame.h"
#include "Menu.h"
#include "MsgBox.h"
#include "PhotometryManager.h"
#include "PixelInfoManager.h"
#include "PicDoc.h"
#include "SimStarSky.h"
#include "SystemQueries.h"
#include "ShellCommands.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

namespace {

// Duplicate() reads this control before it runs the answer, so the id has to match the title field
// of the duplicate dialog; otherwise the proposed title is not captured.
constexpr int IDC_DUPLICATE_TITLE = 10200;

// The frame with a mouse tool the test chooses.
class CToolFrame : public CMainFrame {
public:
    // Both accessors work on the plain member, so a test can set a tool without any command and
    // can read back which tool a menu or command has chosen.
    int GetCurrentTool() override { return tool; }
    void SetCurrentTool(int t) override { tool = t; }
    int tool = 0;
};

// Builds a whole application around each test: frame, image template and a responder in place of
// real message boxes. The frame and the template are raw pointers that TearDown gives up through
// DestroyWindow and RemoveAllTemplates, not through delete.
class ImageWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CToolFrame;
        // FWS_ADDTOTITLE lets the frame put the active document's name into its own title, which
        // the caption test looks for in the window text.
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = frame;
        SetImageShell(frame);
        frame->MoveWindow(0, 0, 1000, 760);
        frame->ShowWindow(SW_SHOW);
        // The template ties document, child frame and view together. It is kept in a member
        // because the tests walk its document list and use it to open a second window on one
        // document.
        tmpl = new CMultiDocTemplate(1101, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                     RUNTIME_CLASS(CVelimgView));
        AfxGetDocManager().AddDocTemplate(tmpl);
        // Message boxes are answered with OK at once and their texts kept, so a test can check
        // that none appeared or read a result from one. The lambda captures the fixture and
        // therefore has to be removed in TearDown.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // With the modified flags cleared, closing has no unsaved changes to ask about. GetNextDoc
        // moves pos on, so the loop ends after the last document. Documents go before their
        // template, and both before the frame that shows them.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) tmpl->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        AfxGetDocManager().CloseAllDocuments(FALSE);
        AfxGetDocManager().RemoveAllTemplates();
        SetImageShell(nullptr);
        if (IsWindow(frame)) frame->DestroyWindow();
        // Objects that Qt was asked to delete later wait for an event loop, which does not run
        // here. They are deleted by hand while the application object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        AfxSetMessageBoxResponder({});
    }

    // A blank image window: planes 3 makes a colour image.
    CVelimgDoc* NewImage(const char* title, int planes = 1)
    {
        CDocument* doc = nullptr;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. If
        // creation fails, doc stays null and so does the cast, and the caller gets a null pointer.
        EXPECT_TRUE(CPicDoc::MakeNewDocument(-32, 24, 16, planes, title, &doc, nullptr, TRUE));
        return dynamic_cast<CVelimgDoc*>(doc);
    }
    CVelimgDoc* ImageWithPath(const char* path)
    {
        // Gives a new image a path without writing a file there, so the path need not exist on the
        // disk. FALSE keeps it out of the recent file list.
        CVelimgDoc* doc = NewImage("x.fts");
        doc->SetPathName(path, FALSE);
        return doc;
    }
    // Collects the child frames in the order of the document's views, so index 0 is the first
    // window and 1 the second. An index without a window throws from at() and does not return a
    // stray pointer.
    static CChildFrame* FrameOf(CDocument* doc, int index = 0)
    {
        std::vector<CChildFrame*> frames;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            frames.push_back(dynamic_cast<CChildFrame*>(doc->GetNextView(pos)->GetParentFrame()));
        return frames.at(index);
    }
    // Reads the title of the Qt subwindow itself, converted to UTF-8 to compare with the literals,
    // and so tests what is displayed and not what the child frame would compute.
    static CString Caption(CChildFrame* child)
    {
        return CString(child->GetSubWindow()->windowTitle().toUtf8().constData());
    }
    // Runs the duplicate command; answer() gets the dialog (null: Cancel).
    void Duplicate(const std::function<void(CWnd*)>& answer)
    {
        // The answer is registered before the command is sent, since SendMessage returns only when
        // the modal dialog has closed. The proposed title is read first, because the answer may
        // edit or close the dialog.
        AfxTestWhenModal([&](CWnd* dialog) {
            proposed.Empty();
            dialog->GetDlgItemText(IDC_DUPLICATE_TITLE, proposed);
            if (answer) answer(dialog);
            else AfxTestClick(dialog, IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, ID_IMAGE_DUPLICATE);
    }
    // Null when no document is active or when the active one is not an image.
    CVelimgDoc* ActiveDocument() { return dynamic_cast<CVelimgDoc*>(frame->GetActiveDocument()); }
    int DocumentCount()
    {
        int n = 0;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos)) ++n;
        return n;
    }

    std::unique_ptr<CWinApp> app;
    CToolFrame* frame = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
    // Texts of the message boxes in the order they came up.
    std::vector<CString> boxes;
    // The title the last duplicate dialog showed before it was answered; emptied at the start of
    // each dialog so that an old value cannot pass.
    CString proposed;
};

// A positive zoom index is the factor itself, so 4 gives 400%. Index 0 is 66.7%, and the negative
// ones shrink further: -1 is 50%, -2 is 33.3%, -6 is 8.3%. Below the end of the scale the caption
// stays at 4%, as -9 and -20 both show. Window number 0 means a single window and adds no ":n".
TEST(ChildFrameCaption, ColourAndZoomOfEveryIndex)
{
    struct Case {
        const char* title;
        int window;
        BOOL colour;
        int zoom;
        const char* caption;
    } cases[] = {
        {"New1.fts", 0, FALSE, 1, "New1.fts ﾓﾉｸﾛ (100%)"},
        {"M42.fts", 2, TRUE, 0, "M42.fts:2 ｶﾗｰ (66.7%)"},
        {"a", 0, FALSE, 4, "a ﾓﾉｸﾛ (400%)"},
        {"a", 0, FALSE, -1, "a ﾓﾉｸﾛ (50%)"},
        {"a", 0, FALSE, -2, "a ﾓﾉｸﾛ (33.3%)"},
        {"a", 0, FALSE, -6, "a ﾓﾉｸﾛ (8.3%)"},
        {"a", 0, FALSE, -9, "a ﾓﾉｸﾛ (4%)"},
        {"a", 0, FALSE, -20, "a ﾓﾉｸﾛ (4%)"},
        {"a", 0, TRUE, 10, "a ｶﾗｰ (1000%)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CChildFrame::MakeCaption(c.title, c.window, c.colour, c.zoom), CString(c.caption)) << c.zoom;
}

TEST_F(ImageWindowsTest, CaptionsFollowTheImageTheZoomAndTheWindowNumber)
{
    CVelimgDoc* mono = NewImage("New1.fts");
    EXPECT_EQ(Caption(FrameOf(mono)), CString("New1.fts ﾓﾉｸﾛ (100%)"));

    CVelimgDoc* colour = NewImage("M42.fts", 3);
    CChildFrame* first = FrameOf(colour);
    EXPECT_EQ(Caption(first), CString("M42.fts ｶﾗｰ (100%)"));
    // A second window of the same document numbers both.
    CFrameWnd* second = tmpl->CreateNewFrame(colour, first);
    ASSERT_NE(second, nullptr);
    // CreateNewFrame only builds the window; the initial update is what brings its view up and
    // makes it visible. The captions are compared after it, when both windows should carry
    // numbers.
    tmpl->InitialUpdateFrame(second, colour, TRUE);
    EXPECT_EQ(Caption(FrameOf(colour, 0)), CString("M42.fts:1 ｶﾗｰ (100%)"));
    EXPECT_EQ(Caption(FrameOf(colour, 1)), CString("M42.fts:2 ｶﾗｰ (100%)"));

    // Zooming out in the active window renames only that window.
    frame->MDIActivate(FrameOf(colour, 1));
    // One step out from index 1 is index 0, hence 66.7%. The command goes to the main frame and
    // reaches the window activated just before, so the other one has to stay at 100%.
    frame->SendMessage(WM_COMMAND, ID_VIEW_ZOOMOUT);
    EXPECT_EQ(Caption(FrameOf(colour, 1)), CString("M42.fts:2 ｶﾗｰ (66.7%)"));
    EXPECT_EQ(Caption(FrameOf(colour, 0)), CString("M42.fts:1 ｶﾗｰ (100%)"));
    // The main frame names the active document.
    CString main;
    frame->GetWindowText(main);
    EXPECT_NE(main.Find("M42.fts:2"), -1) << main.GetString();
}

// GetNewTitle uses up a number even if no image is made with it. With New2 open the calls give 1,
// then 3. The step back returns the 3, so the next call gives New3 again and the one after it
// New4.
TEST_F(ImageWindowsTest, NewTitlesSkipOpenOnesAndAStepBackGivesTheNumberAgain)
{
    NewImage("New2.fts");
    EXPECT_EQ(frame->GetNewTitle(), CString("New1.fts"));
    EXPECT_EQ(frame->GetNewTitle(), CString("New3.fts"));
    frame->StepBackNewTitle();
    EXPECT_EQ(frame->GetNewTitle(), CString("New3.fts"));
    EXPECT_EQ(frame->GetNewTitle(), CString("New4.fts"));
}

// A copy number is a hyphen with digits up to the end and at least one character before it. "-5"
// has nothing before the hyphen and "M42-" no digits, so both stay whole; "a-b-7" loses only its
// last part.
TEST(DuplicateName, CopyNumbersComeOffOnlyAfterAHyphenThatFollowsAName)
{
    const char* cases[][2] = {{"M42-3", "M42"}, {"M42-12", "M42"}, {"M42", "M42"}, {"12", "12"},
                              {"-5", "-5"},     {"M42-", "M42-"},   {"a-b-7", "a-b"}, {"", ""}};
    for (auto& c : cases) EXPECT_EQ(StripCopyNumber(c[0]), CString(c[1])) << c[0];

    // The folder keeps its closing slash, and the dot in "m.31" belongs to the folder and must not
    // be taken for the start of the extension. The extension keeps its dot, so the three parts
    // joined give the path again.
    const DuplicatePath parts = SplitDuplicatePath("/data/m.31/M42-1.fts");
    EXPECT_EQ(parts.folder, CString("/data/m.31/"));
    EXPECT_EQ(parts.base, CString("M42-1"));
    EXPECT_EQ(parts.ext, CString(".fts"));
    EXPECT_EQ(SplitDuplicatePath("noext").ext, CString());
}

TEST_F(ImageWindowsTest, DuplicatesTakeTheNextFreeNumberBesideTheSource)
{
    CVelimgDoc* source = ImageWithPath("/data/M42.fts");
    // A marker pixel: found again in the copy, it shows that the picture data came along, while
    // the differing image pointers show that the copy has its own.
    source->GetImage()->SetPixelGrayRaw(3, 4, 1234.0f, 0);
    Duplicate([](CWnd* dialog) { AfxTestClick(dialog, IDOK); });
    EXPECT_EQ(proposed, CString("M42-1.fts"));
    CVelimgDoc* copy = ActiveDocument();
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->GetPathName(), CString("/data/M42-1.fts"));
    EXPECT_TRUE(copy->IsModified());
    EXPECT_EQ(copy->GetImage()->GetPixelGrayRaw(3, 4, 0), 1234.0f);
    EXPECT_NE(copy->GetImage(), source->GetImage());
    // The copy has a path from the start, yet its file flag is off although its format flag is on.
    // The two flags are separate and must not be set together when a copy is made.
    EXPECT_TRUE(copy->GetImage()->GetSaveableFormat());
    EXPECT_FALSE(copy->GetImage()->GetSaveableFile());
    EXPECT_EQ(Caption(FrameOf(copy)), CString("M42-1.fts ﾓﾉｸﾛ (100%)"));

    // The source again: M42-1 is open, so M42-2; and a copy of M42-1 proposes M42-2 as well.
    frame->MDIActivate(FrameOf(source));
    // The copy became the active window in the first round, so the source had to be activated
    // again before this command.
    Duplicate([](CWnd* dialog) { AfxTestClick(dialog, IDOK); });
    EXPECT_EQ(proposed, CString("M42-2.fts"));
    frame->MDIActivate(FrameOf(copy));
    Duplicate(nullptr);
    // The copy number of M42-1 comes off first, so counting starts from M42 and not from
    // "M42-1-1". Numbers 1 and 2 are open, which leaves 3.
    EXPECT_EQ(proposed, CString("M42-3.fts"));
    EXPECT_EQ(DocumentCount(), 3);  // Cancel made nothing
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageWindowsTest, ANewImageIsDuplicatedBesideItUnderAFreeTitle)
{
    CVelimgDoc* source = NewImage("New1.fts");
    NewImage("New1-1.fts");
    // The command works on the active window, so the source has to come forward again after the
    // second image was opened.
    frame->MDIActivate(FrameOf(source));
    Duplicate([](CWnd* dialog) { AfxTestClick(dialog, IDOK); });
    EXPECT_EQ(proposed, CString("New1-2.fts"));
    CVelimgDoc* copy = ActiveDocument();
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->GetTitle(), CString("New1-2.fts"));
    // Everything up to and including the last slash. Without a slash ReverseFind gives -1, Left(0)
    // an empty folder, and the expected path is then the title alone.
    const CString folder = source->GetPathName().Left(source->GetPathName().ReverseFind('/') + 1);
    EXPECT_EQ(copy->GetPathName(), folder + "New1-2.fts");
    EXPECT_TRUE(copy->IsModified());
}

// Whether a menu item of that id would show enabled (the frame's route, items without handlers disabled).
bool Enabled(CFrameWnd* frame, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    // The update request starts at the frame and can reach the active child window, its view and
    // its document, so the same id may turn from disabled to enabled when an image opens. It only
    // asks for the state and does not run the command.
    ui.DoUpdate(frame, TRUE);
    return ui.m_bEnabled;
}

// Both commands are checked before and after an image opens in the same frame, so the change can
// only come from the image window.
TEST_F(ImageWindowsTest, DuplicateAndTheLevelSliderNeedAnImageWindow)
{
    for (UINT id : {ID_IMAGE_DUPLICATE, ID_LEVEL_SLIDER}) EXPECT_FALSE(Enabled(frame, id)) << id;
    NewImage("New1.fts");
    for (UINT id : {ID_IMAGE_DUPLICATE, ID_LEVEL_SLIDER}) EXPECT_TRUE(Enabled(frame, id)) << id;
}

TEST_F(ImageWindowsTest, TheMainMenuCarriesTheCommandsAndLeavesThoseWithoutHandlersDisabled)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(1100));
    std::vector<UINT> ids;
    // A std::function and not auto, because the lambda calls itself for submenus. Separators have
    // id 0 and are left out, and so are the popup entries themselves, whose contents are collected
    // instead.
    const std::function<void(CMenu&)> collect = [&](CMenu& m) {
        for (int i = 0; i < m.GetMenuItemCount(); ++i) {
            if (CMenu* sub = m.GetSubMenu(i)) collect(*sub);
            else if (UINT id = m.GetMenuItemID(i); id != 0) ids.push_back(id);
        }
    };
    collect(menu);
    for (UINT id : {57600u, 57601u, 23005u, 22947u, 57637u, 22774u, 23099u, 57664u, 22827u, 23016u, 22932u, 23111u,
                    23200u, 23104u, 23032u, 23084u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // An image is opened first, since the duplicate command stays disabled without one. After that
    // a disabled item says that it has no handler, not that an image is lacking.
    NewImage("New1.fts");
    // The image window's own commands and the frame's are enabled; the camera windows are not built yet.
    EXPECT_TRUE(Enabled(frame, ID_IMAGE_DUPLICATE));
    EXPECT_TRUE(Enabled(frame, ID_VIEW_ZOOMIN));
    EXPECT_TRUE(Enabled(frame, 23016));
    EXPECT_FALSE(Enabled(frame, 23111));
    EXPECT_FALSE(Enabled(frame, 23104));
}

TEST_F(ImageWindowsTest, ARightClickOnTheFrameOpensTheCurrentToolsMenu)
{
    std::vector<CString> firstItems;
    // Stands in for the popup menu: notes the text of its first entry and returns 0, which chooses
    // nothing, so the tool stays as the test set it.
    AfxSetPopupMenuResponder([&](const AfxPopupMenuCall& call) {
        firstItems.push_back(call.entries.empty() ? CString() : call.entries.front().text);
        return 0u;
    });
    // Each tool is recognised by the first entry of its menu, which is enough to tell the menus
    // apart.
    const struct {
        int tool;
        const char* first;
    } cases[] = {{0, "ﾌｧｲﾙ(&F)"}, {1, "拡大(&I)"}, {4, "塗りつぶし"}, {9, "ﾋｽﾄｸﾞﾗﾑ・ﾏｰｸ1に設定"},
                 {12, "前景色"},   {13, "すべてｸﾘｱ"}, {6, "ｶｰｿﾙ"}};
    for (const auto& c : cases) {
        firstItems.clear();
        frame->tool = c.tool;
        frame->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
        // Exactly one menu per click; this also has to hold before element 0 can be read.
        ASSERT_EQ(firstItems.size(), 1u) << c.tool;
        EXPECT_EQ(firstItems[0], CString(c.first)) << c.tool;
    }
    firstItems.clear();
    frame->tool = 11;  // photometry: no menu
    frame->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(firstItems.empty());
    // The responder refers to the local firstItems, so it has to be taken out before the test
    // returns.
    AfxSetPopupMenuResponder({});
}

// The menu a right click opens with the select tool repeats the main menu: in each of its popups, too, an
// access key leads to one item.
TEST_F(ImageWindowsTest, TheRightClickMenuGivesEachAccessKeyToOneItem)
{
    NewImage("New1.fts");
    std::vector<shelltest::MenuEntry> entries;
    AfxSetPopupMenuResponder([&](const AfxPopupMenuCall& call) {
        // The menu arrives as one flat list with a depth for each entry. The depth is kept because
        // access keys only compete within the same popup. Entries without text, such as
        // separators, have no key.
        for (const auto& e : call.entries)
            if (!e.text.IsEmpty()) entries.push_back({e.depth, QString::fromUtf8(e.text.GetString())});
        return 0u;
    });
    frame->tool = 0;
    frame->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    AfxSetPopupMenuResponder({});
    // Guards against an empty pass: a menu that was not opened, or only in part, would have no
    // clashes either.
    ASSERT_GT(entries.size(), 100u);
    for (const std::string& clash : shelltest::AccessKeyClashes(entries)) ADD_FAILURE() << clash;
}

TEST_F(ImageWindowsTest, TheDefaultToolMenusOfferEveryToolAndPhotometryCanBeChosen)
{
    NewImage("New1.fts");
    // The order counts too, because the vectors are compared element by element.
    const std::vector<UINT> all = {22969, 22949, 22970, 22971, 22972, 22973, 22962,
                                   22963, 22952, 22968, 22961, 23000, 22960, 22951};
    // The select tool's menu (the main menu with the tool popup) and the graph tools' menu.
    for (int tool : {0, 6}) {
        std::vector<UINT> offered;
        AfxSetPopupMenuResponder([&](const AfxPopupMenuCall& call) {
            for (size_t i = 0; i < call.entries.size(); ++i) {
                // Finds the head of the tool popup, which has this text and no id of its own. Its
                // contents are the entries that follow with a greater depth: for a head at depth 1
                // that means depth 2 and more, up to the next entry at depth 1 or 0.
                if (call.entries[i].text != CString("ｶｰｿﾙ") || call.entries[i].id != 0) continue;
                const int depth = call.entries[i].depth;
                for (size_t j = i + 1; j < call.entries.size() && call.entries[j].depth > depth; ++j)
                    if (call.entries[j].id) offered.push_back(call.entries[j].id);
            }
            return 23000u;  // 光度測定
        });
        // Set on each pass, because the choice made in the pass before has left 11 here.
        frame->tool = tool;
        frame->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
        EXPECT_EQ(offered, all) << tool;
        EXPECT_EQ(frame->tool, 11) << "photometry chosen from the menu of tool " << tool;
    }
    AfxSetPopupMenuResponder({});
}

TEST_F(ImageWindowsTest, ThePlateMatchingTestMatchesTheImageAndShowsItsErrorsAndRoll)
{
    // A frame of the simulated sky at 5h20m +60 degrees, north up, at 1000 mm with 9 um pixels, and a
    // catalogue of the same stars.
    const double raDeg = 80.0, decDeg = 60.0;
    const int width = 765, height = 510;
    SimSkyPointing pointing;
    pointing.raDeg = raDeg, pointing.decDeg = decDeg, pointing.focalMm = 1000.0;
    SimSkyLook look;
    // Without noise the outcome depends on the stars alone.
    look.noise = 0.0;
    const double pixelUm[2] = {9.0, 9.0};
    CSimSkyFrame sky;
    sky.Prepare(pointing, width, height, pixelUm, 2.0, look, 1);
    // Row by row, width samples to a row: pixel (x, y) lies at y * width + x, the same index the
    // copy loop below uses.
    std::vector<std::uint16_t> samples(size_t(width) * height);
    sky.Render(0, 0, width, height, 1, false, samples.data());
    CDocument* doc = nullptr;
    CVelImage* image = nullptr;
    ASSERT_TRUE(CPicDoc::MakeNewDocument(-32, width, height, 1, &doc, &image, TRUE));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->SetPixelGrayRaw(x, y, samples[size_t(y) * width + x], 0);
    QTemporaryDir folder;
    CCatGscWriter writer;
    // The catalogue is written around the position the picture was rendered for, so its stars are
    // those in the image. The temporary folder goes away with the test.
    ASSERT_NE(writer.WriteSimSky(folder.path().toUtf8().constData(), raDeg, decDeg, 3.5, 12.0), 0);
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    // The limit of 11, pairing 1 and removal count 3 are settings the command has to put back
    // afterwards; the last lines of the test look for them again.
    cat->ImageMatchingSetGscPath(CString(folder.path().toUtf8().constData()));
    cat->ImageMatchingSetLimitMag(11.0);
    cat->ImageMatchingSetPairing(1);
    cat->ImageMatchingSetStarCountToRemove(3);

    // The centre typed 6' south of the frame's, the field in minutes of arc.
    const double fieldW = width * 9e-3 / 1000.0 * 180.0 / M_PI * 60.0, fieldH = fieldW * height / width;
    double limitDuring = 0.0;
    AfxTestWhenModal([&](CWnd* d) {
        // Read while the dialog is open, as the command changes the limit only for its own run and
        // restores it before SendMessage returns.
        limitDuring = cat->ImageMatchingGetLimitMag();
        // Hours and minutes of right ascension, then degrees and minutes of declination: 80 / 15 =
        // 5h20m, and 59 degrees 54 minutes is 60 degrees less 6 minutes.
        AfxTestSetText(d, 4310, "5");
        AfxTestSetText(d, 4311, "20");
        AfxTestSetText(d, 4312, "59");
        AfxTestSetText(d, 4313, "54");
        AfxTestSetText(d, 4314, CString(std::to_string(fieldW).c_str()));
        AfxTestSetText(d, 4315, CString(std::to_string(fieldH).c_str()));
        AfxTestClick(d, IDOK);
    });
    CView* view = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos && !view;) view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    // From here on the only box expected is the one with the result.
    boxes.clear();
    view->SendMessage(WM_COMMAND, ID_MATCHING_TEST, 0);
    EXPECT_EQ(limitDuring, 14.0) << "the test matches down to magnitude 14";
    ASSERT_EQ(boxes.size(), 1u);
    double first = 0, second = 0, roll = 0;
    ASSERT_EQ(std::sscanf(boxes[0].GetString(), "%lf, %lf, %lf", &first, &second, &roll), 3) << boxes[0].GetString();
    double raError = 0, decError = 0;
    cat->ImageMatchingGetPosError(&raError, &decError);
    // The box gives the right ascension error in hours, the controller in degrees; 15 degrees make
    // one hour.
    EXPECT_NEAR(first, raError / 15.0, 1e-6);
    EXPECT_NEAR(second, decError, 1e-6);
    // The remainder brings a roll just under a full turn close to zero: 359.9 becomes -0.1 and
    // passes.
    EXPECT_NEAR(std::remainder(roll, 360.0), 0.0, 0.2) << "north up";
    double ra = 0, dec = 0;
    cat->ImageMatchingGetPos(&ra, &dec);
    EXPECT_NEAR(dec, decDeg, 0.01) << "matched where the frame was taken";
    // Right ascension comes back in hours, hence the 15. The cosine turns the difference into a
    // distance on the sky: at 60 degrees it is 0.5, so 0.02 degrees of right ascension count as
    // 0.01.
    EXPECT_NEAR(std::remainder(ra * 15.0 - raDeg, 360.0) * std::cos(decDeg * M_PI / 180.0), 0.0, 0.01);
    // The user's own matching settings are back.
    EXPECT_EQ(cat->ImageMatchingGetLimitMag(), 11.0);
    EXPECT_EQ(cat->ImageMatchingGetPairing(), 1);
    EXPECT_EQ(cat->ImageMatchingGetStarCountToRemove(), 3);
}

TEST_F(ImageWindowsTest, SettingsChooseTheUndoTimingOfTheNextStartAndShowTheOneInEffect)
{
    // Reports 2^40 bytes for each disk figure, so the dialog does not depend on the disk of the
    // machine that runs the test.
    AfxSetDiskSpaceQuery([](const CString&, ULONGLONG* available, ULONGLONG* total, ULONGLONG* free) {
        *available = *total = *free = ULONGLONG{1} << 40;
        return TRUE;
    });
    // The timing in effect for this run. The dialog must show it and must not change it; a new
    // choice goes to m_nSavedUndoDefault only.
    frame->m_nUndoDefault = 2;
    const struct {
        int radio;
        int stored;
    } cases[] = {{CDlgEnvironment::IDC_UNDO_AT_DIALOG, 0}, {CDlgEnvironment::IDC_UNDO_AT_PROCESS, 2}};
    // The order of the cases matters: the first stores 0, so when the dialog opens again for the
    // second, the saved and the effective timing differ and the dialog must still show 2.
    for (const auto& c : cases) {
        UINT shownAtProcess = 0;
        AfxTestWhenModal([&](CWnd* dialog) {
            shownAtProcess = dialog->IsDlgButtonChecked(CDlgEnvironment::IDC_UNDO_AT_PROCESS);
            AfxTestCheck(dialog, c.radio);
            AfxTestCheck(dialog, CDlgEnvironment::IDC_AUTO_WINDOW_SIZE, 1);
            AfxTestClick(dialog, IDOK);
        });
        frame->SendMessage(WM_COMMAND, ID_IMAGE_PROCESSING_SETTINGS);
        EXPECT_EQ(shownAtProcess, 1u) << "the timing in effect, whatever was chosen before";
        EXPECT_EQ(frame->m_nSavedUndoDefault, c.stored);
        EXPECT_EQ(frame->m_nUndoDefault, 2) << "the run keeps its timing";
        EXPECT_EQ(frame->m_nSavedAutoWindowSize, 1);
    }
    AfxSetDiskSpaceQuery({});
}

TEST_F(ImageWindowsTest, PhotometryAndPixelClicksReachTheFramesWindowsAndThePixelReachesTheStatusLine)
{
    // A star at (30, 20) on a sky of 100.
    CDocument* made = nullptr;
    ASSERT_TRUE(CPicDoc::MakeNewDocument(-32, 60, 40, 1, "star.fts", &made, nullptr, TRUE));
    auto* doc = dynamic_cast<CVelimgDoc*>(made);
    CVelImage* image = doc->GetImage();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // Squared distance from the star's centre. The peak is 100 + 1000 = 1100, a direct
            // neighbour has about 706, and four pixels away the value is back near 100.
            const double d2 = (x - 30) * (x - 30) + (y - 20) * (y - 20);
            image->SetPixelGrayRaw(x, y, static_cast<float>(100.0 + 1000.0 * std::exp(-d2 / 2.0)), 0);
        }
    image->CImage::SetLevel(0, 100.0, 300.0);
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CVelimgView*>(doc->GetNextView(pos));
    CRect cell;
    // The mouse messages need client coordinates of the view, so the cell of pixel (30, 20) is
    // looked up and its top left corner used for the clicks and the move.
    ASSERT_TRUE(view->GetGeometry().ImageToClientCell(30, 20, &cell));
    const LPARAM star = MAKELPARAM(cell.left, cell.top);

    frame->SendMessage(WM_COMMAND, ID_TOOL_PHOTOMETRY);
    EXPECT_EQ(frame->tool, 11);
    CPhotometryManager* photometry = frame->m_pPhotometry;
    ASSERT_NE(photometry, nullptr);
    ASSERT_TRUE(photometry->GetWindow().IsWindowVisible());
    photometry->GetStandard().SetSettings(0, 4, 8, 2, 0, 3);
    // Press and release together make the click. They go to the view, and the result is read from
    // the frame's photometry window, so the whole way between them is tested.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, star);
    view->SendMessage(WM_LBUTTONUP, 0, star);
    EXPECT_EQ(photometry->GetStandard().GetApertureCount(), 2);
    EXPECT_TRUE(boxes.empty());

    frame->SendMessage(WM_COMMAND, ID_TOOL_PIXELINFO);
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MESSAGE),
              CString("クリックまたはドラッグした範囲のピクセル情報を取得します（シフトキーで複数表示）"));
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, star);
    view->SendMessage(WM_LBUTTONUP, 0, star);
    EXPECT_TRUE(frame->m_pPixelInfo->GetWindow(0).ShowsDocument(doc));
    view->SendMessage(WM_MOUSEMOVE, 0, star);
    // "(30, 20) " has nine characters; what the pane shows after the position is not compared.
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_GAUGE).Left(9), CString("(30, 20) "));
    // The image may close without the photometry window's question.
    photometry->GetWindow().ShowWindow(SW_HIDE);
}

}  // namespace
