// The program from start-up to exit, headless: the command line, recent files, dropped files, paste, the
// home page, closing with modified images and with a running camera job, settings and the bar layout
// stored and restored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QImage>
#include <cstring>
#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cat.h"
#include "CatShot.h"
#include "DlgBatchComposit.h"
#include "DlgBcpNewImage.h"
#include "DlgExposureAutoSave.h"
#include "ImageCommands.h"
#include "VelMessages.h"
#include "CommonDialogs.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "DlgGraph2D.h"
#include "DlgGraph3D.h"
#include "DlgMeasure.h"
#include "DlgSplash.h"
#include "Gallery.h"
#include "ImageFixtures.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "Profile.h"
#include "ReadParam.h"
#include "Registry.h"
#include "Resources.h"
#include "ShellServices.h"
#include "StatusBar.h"
#include "TestControls.h"
#include "ToolBar.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelimgApp.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

// The program's own LONGLONG stands; cfitsio takes it.
#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

// A frame whose camera side is a fake: whether a camera is in use, the abort, and a controller that
// stays busy for a number of looks (or for ever).
class CTestFrame : public CMainFrame {
public:
    BOOL IsCameraInUse() override { return cameraInUse; }
    // Counts the calls instead of stopping anything, so a test can tell a refused close (0) from
    // an accepted one (1). It leaves cameraInUse and busyLooks alone: the fake controller becomes
    // idle through the countdown below, not through the abort.
    void AbortAllCameraJobs() override { ++aborts; }
    BOOL IsControllerBusy() override
    {
        // A negative busyLooks is never counted down, so the controller stays busy however often
        // it is asked. A positive one loses one per call: with 3, three calls answer TRUE and the
        // fourth answers FALSE, as do the calls after it.
        if (busyLooks < 0) return TRUE;
        if (busyLooks == 0) return FALSE;
        --busyLooks;
        return TRUE;
    }
    // The four-button close question answers from the test's list, like the message boxes.
    int AskYesNoAll(const CString& text, BOOL) override
    {
        // No responder is set while InitInstance runs, because Start installs it afterwards. A
        // close question in that time is answered with Cancel.
        if (!ask) return IDCANCEL;
        return ask(text);
    }
    // Start sets this to a lambda that holds the fixture's this pointer, so the frame has to be
    // gone before the fixture is; TearDown calls Quit first for that reason.
    std::function<int(const CString&)> ask;
    BOOL cameraInUse = FALSE;
    int aborts = 0;
    int busyLooks = 0;
};

// Puts the fake-camera frame into an otherwise ordinary program. The frame pointer is filled in
// when CreateMainFrame runs and is not cleared here when the window goes, so the fixture keeps a
// copy of its own that it sets to null.
class CTestApp : public CVelimgApp {
public:
    CMainFrame* CreateMainFrame() override
    {
        frame = new CTestFrame;
        return frame;
    }
    CTestFrame* frame = nullptr;
};

// Runs the program inside the test process, as often as a test asks. Message boxes and the frame's
// close question draw on one shared queue of answers and log into one list of texts, so a test has
// to queue its answers in the order in which both kinds come up. With the queue empty, a message
// box gets OK and the close question gets Cancel.
class ShellStart : public ImageFileTest {
protected:
    ShellStart() : ImageFileTest("shell-") {}

    void SetUp() override
    {
        ImageFileTest::SetUp();
        // Settings outlive a program run, which several tests depend on, so what an earlier test
        // stored has to go before Start. Otherwise a run count expected to be 0 would begin at
        // whatever the last test left.
        for (const char* section : {"General", "Color", "IO", "Telescope", "BarCorVel"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
        // The key and the name select the profile, so they are set before the two sections below
        // are cleared. As in MFC, a null entry name drops the whole section, here the recent files
        // and the bar layout.
        AfxGetAppProfile().SetRegistryKey(CVelimgApp::kRegistryKey);
        AfxGetAppProfile().SetProfileName("Orbivane");
        for (const char* section : {"Recent File List", "ControlBar"}) AfxGetAppProfile().WriteProfileString(section, nullptr, nullptr);
        // Stands in for the user at message boxes: the text is logged first, then the oldest
        // queued answer is used up. A test that expects no question can therefore check that boxes
        // stayed empty or kept its size.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // Logs the address and reports success without starting a browser, so a test sees exactly
        // what would have been opened.
        AfxSetUrlOpener([this](const CString& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The program ends while the responders are still in place, since closing may still bring
        // up a box. They are removed afterwards because they hold this fixture's this pointer. The
        // key states are cleared for a test that stopped at a failed ASSERT with Shift still held.
        Quit();
        AfxSetMessageBoxResponder({});
        AfxSetUrlOpener({});
        AfxSetCommonDialogResponder({});
        AfxTestClearKeyStates();
        ImageFileTest::TearDown();
    }

    // Starts the program with these arguments; the frame is null when start-up failed.
    BOOL Start(std::vector<CString> args, BOOL splash = FALSE)
    {
        // Ends a program left from an earlier Start, so a test may simply start again. Frame and
        // document pointers taken before the call are dead afterwards.
        Quit();
        app = std::make_unique<CTestApp>();
        app->m_bAllowSplash = splash;
        app->SetCommandLine(std::move(args));
        const BOOL started = app->InitInstance();
        // The app's pointer is set as soon as the frame is made, which can be before a later step
        // of start-up fails. The fixture therefore takes it over only when InitInstance succeeded.
        frame = started ? app->frame : nullptr;
        if (frame)
            frame->ask = [this](const CString& text) {
                boxes.push_back(text);
                // Cancel, not OK: an unexpected question then stops the close, and the test's
                // check on CloseFrame fails instead of an image being dropped silently.
                if (answers.empty()) return IDCANCEL;
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            };
        return started;
    }
    // Closes what is left without questions and ends the program.
    void Quit()
    {
        // Nothing to do before the first Start or after an earlier Quit, so TearDown and Start can
        // call this without checking.
        if (!app) return;
        CDocManager& manager = AfxGetDocManager();
        // Each document's modified flag is cleared before the closing below, so that no save
        // question comes up and no queued answer is used. GetNextDoc moves pos on before the flag
        // is touched.
        for (POSITION tp = manager.GetFirstDocTemplatePosition(); tp;) {
            CDocTemplate* t = manager.GetNextDocTemplate(tp);
            for (POSITION pos = t->GetFirstDocPosition(); pos;) t->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        }
        manager.CloseAllDocuments(FALSE);
        // The main window may already be gone: CloseFrame sets the pointer to null after a
        // successful close, and a failed start is expected to leave it null too.
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd)) app->m_pMainWnd->DestroyWindow();
        // Windows waiting for deferred deletion are destroyed now, while the templates and the app
        // object still exist.
        Deliver();
        manager.RemoveAllTemplates();
        app->ExitInstance();
        app.reset();
        frame = nullptr;
    }
    static void Deliver()
    {
        // processEvents alone leaves objects given to deleteLater alive until control returns to
        // the event loop, which a test body does not do. The second call sends those deletions
        // explicitly, so a window is really gone when a test asks IsWindow.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Asks the frame to close as the close box does; TRUE when the window is gone.
    BOOL CloseFrame()
    {
        // The pointer is kept in a local because the window may be destroyed by the message;
        // afterwards it serves only for the IsWindow question.
        CWnd* main = app->m_pMainWnd;
        main->SendMessage(WM_CLOSE, 0, 0);
        Deliver();
        const BOOL gone = !::IsWindow(main);
        // Both pointers are cleared so that Quit does not destroy the window a second time. After
        // a TRUE result a test may not use frame until the next Start; after FALSE the program
        // goes on and frame stays valid.
        if (gone) {
            frame = nullptr;
            app->m_pMainWnd = nullptr;
        }
        return gone;
    }

    std::string WriteImage(const std::string& name, int width = 6, int height = 4, float value = 10.0f)
    {
        CVelImage image(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
        // Each row is a ramp that starts at value: with the defaults the six pixels of a row are
        // 10, 11, 12, 13, 14 and 15, the same in each of the four rows.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, value + static_cast<float>(x), 0);
        const std::string path = PathOf(name);
        // EXPECT instead of ASSERT, since gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a string. A failed write is reported, and the path
        // still comes back.
        EXPECT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), 0), 1);
        return path;
    }
    std::vector<CString> Titles()
    {
        // The titles come in the order of the template's document list, so comparing the whole
        // vector checks which images are open, how many, and in which order.
        std::vector<CString> titles;
        CDocTemplate* t = app->GetImageTemplate();
        for (POSITION pos = t->GetFirstDocPosition(); pos;) titles.push_back(t->GetNextDoc(pos)->GetTitle());
        return titles;
    }
    CVelimgDoc* Doc(int index)
    {
        CDocTemplate* t = app->GetImageTemplate();
        POSITION pos = t->GetFirstDocPosition();
        CDocument* doc = nullptr;
        // Takes index + 1 steps but stops at the end of the list, so an index past the end gives
        // the last document, and an empty list gives null. With one image open, Doc(1) is the same
        // as Doc(0); tests that need the second one check the number of titles or the document's
        // state as well.
        for (int i = 0; i <= index && pos; ++i) doc = t->GetNextDoc(pos);
        return dynamic_cast<CVelimgDoc*>(doc);
    }
    CRecentFileList* Recent() { return AfxGetDocManager().GetRecentFileList(); }

    std::unique_ptr<CTestApp> app;
    CTestFrame* frame = nullptr;
    // Texts of message boxes and of the close question, in the order they came up. Tests clear it
    // before a step whose boxes they want to count from zero.
    std::vector<CString> boxes;
    // Used from the front, one per question. An answer that no question took stays for the next
    // one, so tests assign a fresh list before each step.
    std::deque<int> answers;
    std::vector<CString> opened;
};

TEST_F(ShellStart, ArgumentsAreSwitchesOrFilesMatchedByWildcards)
{
    WriteImage("m31.fts");
    WriteImage("m33.fts");
    const std::string dir = PathOf("");
    // A path in the test folder begins with '/', the same character that marks a switch such as
    // "/Q", so the cases pin down how the two are told apart. A pattern gives its first match, a
    // file that does not exist comes back unchanged and still counts as a path, and a leading '-'
    // makes a switch even of a full path.
    struct Case {
        std::string argument;
        BOOL isSwitch;
        std::string path;
    } cases[] = {
        {"-nologo", TRUE, "nologo"},
        {"/Q", TRUE, "Q"},
        {dir + "m3?.fts", FALSE, dir + "m31.fts"},  // the first match
        {dir + "m33.fts", FALSE, dir + "m33.fts"},  // an absolute path is no switch
        {dir + "none.fts", FALSE, dir + "none.fts"},
        {"-" + dir + "m31.fts", TRUE, dir + "m31.fts"},
    };
    for (const Case& c : cases) {
        // -1 is neither TRUE nor FALSE, so a call that leaves the flag unset fails the comparison
        // below.
        BOOL isSwitch = -1;
        EXPECT_EQ(CVelimgApp::ArgumentPath(c.argument.c_str(), &isSwitch), CString(c.path.c_str())) << c.argument;
        EXPECT_EQ(isSwitch, c.isSwitch) << c.argument;
    }
}

TEST_F(ShellStart, TwoFilesOnTheCommandLineOpenInOrderAndASwitchOpensNothing)
{
    const std::string a = WriteImage("a.fts"), b = WriteImage("b.fts");
    // The first argument is a '-' followed by the path of a file that really exists. If switches
    // were opened as files, a.fts would come from it; the image must come from the second argument
    // instead, and "/x" must add nothing.
    ASSERT_TRUE(Start({"-" + CString(a.c_str()), a.c_str(), b.c_str(), "/x"}));
    EXPECT_EQ(Titles(), (std::vector<CString>{"a.fts", "b.fts"}));
    EXPECT_TRUE(frame->IsWindowVisible());
    // The cast yields the address of the frame's CImageShell part, which need not equal the
    // address of the frame itself, so the comparison is made between pointers of the same type.
    EXPECT_EQ(&GetImageShell(), static_cast<CImageShell*>(frame));
    // The files went onto the recent list, the newest first.
    ASSERT_NE(Recent(), nullptr);
    EXPECT_EQ(Recent()->GetMaxSize(), 10);
    EXPECT_TRUE(CString((*Recent())[0]).Find("b.fts") >= 0);
}

TEST_F(ShellStart, TheMeasuringWindowsLetGoOfADocumentThatCloses)
{
    const std::string a = WriteImage("a.fts");
    ASSERT_TRUE(Start({a.c_str()}));
    // made once the first window is shown, or when first asked for
    ASSERT_NE(frame->GetGraph2DWindow(), nullptr);
    ASSERT_NE(frame->m_pMeasure, nullptr);
    ASSERT_NE(frame->m_pPhotometry, nullptr);
    ASSERT_NE(frame->m_pPixelInfo, nullptr);
    CVelimgDoc* doc = Doc(0);
    // The three windows are given the same document, so that one close has to reach each of them.
    // The two corner points only have to lie near the small test image; their values are not
    // checked.
    frame->m_pGraph2D->Show(doc, doc->GetImage(), CPoint(0, 0), CPoint(5, 5));
    frame->m_pGraph3D->Show(doc, doc->GetImage(), CPoint(0, 0), CPoint(5, 5));
    frame->m_pMeasure->Show(doc, doc->GetImage(), 0, 0, 5, 5);
    EXPECT_EQ(frame->m_pGraph2D->GetShownDocument(), doc);
    EXPECT_TRUE(frame->m_pMeasure->IsWindowVisible());
    // The document pointer is not used after this line. The checks go to the measuring windows,
    // which outlive the document: they must be hidden, and the graphs must no longer name it.
    doc->OnCloseDocument();
    EXPECT_EQ(frame->m_pGraph2D->GetShownDocument(), nullptr);
    EXPECT_EQ(frame->m_pGraph3D->GetShownDocument(), nullptr);
    EXPECT_FALSE(frame->m_pGraph2D->IsWindowVisible());
    EXPECT_FALSE(frame->m_pMeasure->IsWindowVisible());
}

TEST_F(ShellStart, AFileThatCannotBeOpenedEndsStartUpAfterTheDocumentSaysWhy)
{
    const std::string a = WriteImage("a.fts");
    const std::string missing = PathOf("missing.fts");
    // The first file is good and the second is missing, which shows that one bad file fails the
    // whole start. Exactly one box is expected, the document's own, with no second message from
    // the program on top of it.
    EXPECT_FALSE(Start({a.c_str(), missing.c_str()}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find(missing.c_str()), -1) << boxes[0].GetString();
    EXPECT_EQ(app->m_pMainWnd, nullptr);

    // A header claiming more than memory holds: the memory message with the size it claims.
    boxes.clear();
    // Builds a FITS header by hand: every card is padded with blanks to 80 characters, and the six
    // cards (480 bytes) are filled up to one 2880-byte block. It claims 100000 x 100000 pixels of
    // 16 bits, which is 20,000,000,000 bytes, while the file ends after the header.
    std::string header;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                   16",
                             "NAXIS   =                    2", "NAXIS1  =               100000",
                             "NAXIS2  =               100000", "END"})
        header += std::string(card) + std::string(80 - std::strlen(card), ' ');
    header.resize(2880, ' ');
    const std::string huge = PathOf("huge.fts");
    std::ofstream(huge, std::ios::binary) << header;
    EXPECT_FALSE(Start({huge.c_str()}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], AfxLoadString(7106) + "\n(100000 x 100000)");
}

TEST_F(ShellStart, TheSplashShowsUnlessTheFirstArgumentIsQAndClosesItself)
{
    EXPECT_TRUE(CVelimgApp::WantsSplash({}));
    EXPECT_FALSE(CVelimgApp::WantsSplash({"/q"}));
    EXPECT_TRUE(CVelimgApp::WantsSplash({"-x", "/Q"}));

    CDlgSplash splash;
    ASSERT_TRUE(splash.Create());
    EXPECT_TRUE(splash.IsWindowVisible());
    CRect rect;
    splash.GetWindowRect(&rect);
    EXPECT_GE(rect.Width(), 400);  // the picture fits
    EXPECT_GE(rect.Height(), 240);
    EXPECT_EQ(rect.left % 8, 0);
    // The timer is fired by hand, so the test does not wait for real time. Deliver then carries
    // out the deletion, without which the window could still be found.
    AfxTestFireTimer(&splash, CDlgSplash::kCloseTimer);
    Deliver();
    EXPECT_FALSE(::IsWindow(&splash));

    // The window gallery draws it held open: closed on its own timer while the gallery still switched its looks
    // (2 s are soon gone on a busy machine), it was gone under the gallery's hands.
    bool drawn = false;
    for (const AfxGalleryEntry& entry : AfxGalleryEntries()) {
        if (std::strcmp(entry.className, "CDlgSplash") != 0) continue;
        // Without this flag the test would pass even if no gallery entry had the splash's class
        // name, since the loop body would then check nothing.
        drawn = true;
        const std::unique_ptr<CWnd> held = entry.open();
        ASSERT_TRUE(held);
        // The call returns false when the window has no such timer running, which is how the test
        // sees that the gallery's splash will not close by itself.
        EXPECT_FALSE(AfxTestFireTimer(held.get(), CDlgSplash::kCloseTimer)) << "no close is waiting";
        EXPECT_TRUE(::IsWindow(held.get()));
    }
    EXPECT_TRUE(drawn) << "the gallery draws the splash";
}

TEST_F(ShellStart, RecentFilesOpenKeepPseudoNamesOutAndLoseMissingFiles)
{
    const std::string a = WriteImage("a.fts"), u = WriteImage("u.fts");
    ASSERT_TRUE(Start({}));
    // The second name has its pseudo part after a folder, so a check of the beginning of the name
    // alone would not be enough to keep it out.
    for (const char* pseudo : {"CLIPBOARD:", "x/CCD:frame", "TWAIN:"}) app->AddToRecentFileList(pseudo);
    EXPECT_EQ(Recent()->GetSize(), 0);

    // Added oldest first, and the newest comes first in the list: a.fts is entry 0, the marked
    // u.fts entry 1 and gone.fts entry 2. A missing file is accepted here; that it is gone is
    // noticed only when it is chosen.
    app->AddToRecentFileList(PathOf("gone.fts").c_str());
    app->AddToRecentFileList((u + "<USF>").c_str());
    app->AddToRecentFileList(a.c_str());
    ASSERT_EQ(Recent()->GetSize(), 3);

    // Entry 0 (a.fts) opens; opening it again only activates its window.
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    EXPECT_EQ(Titles(), std::vector<CString>{"a.fts"});
    // Entry 1 carries the unsigned-FITS mark: the file is read as unsigned FITS under its own name.
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1, 0);
    ASSERT_EQ(Titles().size(), 2u);
    EXPECT_EQ(Doc(1)->GetPathName(), CString(u.c_str()));
    EXPECT_EQ(Doc(1)->GetReadParam().GetFileType(), 10);
    // A file that is gone: the message, and the entry leaves the list.
    boxes.clear();
    // The two opens above touch the list as well, so the size is taken now and the entry is looked
    // up by name instead of being assumed at its old place.
    const int before = Recent()->GetSize();
    int gone = -1;
    for (int i = 0; i < before; ++i)
        if (CString((*Recent())[i]).Find("gone.fts") >= 0) gone = i;
    ASSERT_GE(gone, 0);
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + gone, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Recent()->GetSize(), before - 1);
    EXPECT_EQ(Titles().size(), 2u);
}

TEST_F(ShellStart, TheOpenCommandOpensEveryChosenFileOnce)
{
    const std::string a = WriteImage("a.fts"), b = WriteImage("b.fts");
    ASSERT_TRUE(Start({}));
    // Every file dialog gets the same two paths, so the second command meets files that are
    // already open. Two titles instead of four show that nothing was opened twice.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        answer.paths = {a.c_str(), b.c_str()};
        return answer;
    });
    frame->SendMessage(WM_COMMAND, 57601, 0);
    frame->SendMessage(WM_COMMAND, 57601, 0);  // already open: activated, not read again
    EXPECT_EQ(Titles(), (std::vector<CString>{"a.fts", "b.fts"}));
}

TEST_F(ShellStart, DroppedFilesOpenAsImageWindows)
{
    const std::string a = WriteImage("a.fts"), b = WriteImage("b.fts");
    ASSERT_TRUE(Start({}));
    // WM_DROPFILES carries its list as a handle in WPARAM, so the object is made on the heap and
    // handed over with the message; the test does not touch it again.
    auto* drop = new CDropFiles{{a.c_str(), b.c_str()}};
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(Titles(), (std::vector<CString>{"a.fts", "b.fts"}));
}

TEST_F(ShellStart, PasteMakesANewWindowUnderTheChosenTitleAndCancelGivesTheNumberBack)
{
    ASSERT_TRUE(Start({}));
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(QColor(40, 80, 120));
    QApplication::clipboard()->setImage(picture);

    CString proposed;
    // Has to be armed before the command is sent: a modal dialog keeps SendMessage from returning
    // until it is closed, so the dialog can be worked only from inside this callback.
    AfxTestWhenModal([&](CWnd* dialog) {
        dialog->GetDlgItem(1440)->GetWindowText(proposed);
        AfxTestClick(dialog, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, 57637, 0);
    EXPECT_TRUE(Titles().empty());

    CString again;
    AfxTestWhenModal([&](CWnd* dialog) {
        dialog->GetDlgItem(1440)->GetWindowText(again);
        AfxTestSetText(dialog, 1440, "paste.fts");
        AfxTestClick(dialog, IDOK);
    });
    frame->SendMessage(WM_COMMAND, 57637, 0);
    // Both dialogs must propose the same title. If the cancelled paste had used up its number, the
    // second proposal would differ from the first.
    EXPECT_EQ(again, proposed);  // the cancelled number came back
    ASSERT_EQ(Titles(), std::vector<CString>{"paste.fts"});
    EXPECT_EQ(Doc(0)->GetImage()->GetWidth(), 5);
    // Start opened no file and a pasted image has none, so the recent list has to be empty still.
    EXPECT_EQ(Recent()->GetSize(), 0);
}

TEST_F(ShellStart, TheHomePageOpensOnlyWebAddresses)
{
    ASSERT_TRUE(Start({}));
    const char* refused[] = {"-", "", "/usr/bin/xterm", "file:///etc/passwd", "xterm -e sh", "javascript:alert(1)",
                             "mailto:someone@example.org"};
    // The setting is rewritten while the program runs, so the command has to read it each time.
    // One check after the loop covers every refused value: a program path, a command line, other
    // schemes and the empty string alike.
    for (const char* url : refused) {
        CRegistry::Write("General", "URL", url);
        frame->SendMessage(WM_COMMAND, 23099, 0);
    }
    EXPECT_TRUE(opened.empty());
    CRegistry::Write("General", "URL", "https://example.org/orbivane/");
    frame->SendMessage(WM_COMMAND, 23099, 0);
    EXPECT_EQ(opened, std::vector<CString>{"https://example.org/orbivane/"});
}

TEST_F(ShellStart, TheAboutCommandShowsTheAboutBox)
{
    ASSERT_TRUE(Start({}));
    int shown = 0;
    // The callback does its own checks, which would be skipped without notice if the box never
    // came up; the counter catches that. Of the figure only the unit is compared, since its number
    // depends on the machine.
    AfxTestWhenModal([&](CWnd* dialog) {
        ++shown;
        CString figure;
        dialog->GetDlgItem(10704)->GetWindowText(figure);
        EXPECT_EQ(figure.Right(2), CString("KB"));
        AfxTestClick(dialog, IDOK);
    });
    frame->SendMessage(WM_COMMAND, 57664, 0);
    EXPECT_EQ(shown, 1);
}

TEST_F(ShellStart, CloseAllAsksEachModifiedImageAndKeepsTheCancelledOne)
{
    const std::string a = WriteImage("a.fts"), b = WriteImage("b.fts");
    ASSERT_TRUE(Start({a.c_str(), b.c_str()}));
    Doc(0)->SetModifiedFlag(TRUE);
    Doc(1)->SetModifiedFlag(TRUE);
    // Taken in document order: Cancel goes to a.fts and No to b.fts. Cancel spares only the image
    // it was given for; the command goes on and closes b.fts without saving.
    answers = {IDCANCEL, IDNO};
    frame->SendMessage(WM_COMMAND, 22774, 0);
    EXPECT_EQ(Titles(), std::vector<CString>{"a.fts"});
}

TEST_F(ShellStart, ClosingWithModifiedImagesAsksAndCancelKeepsTheProgram)
{
    const std::string a = WriteImage("a.fts"), b = WriteImage("b.fts");
    ASSERT_TRUE(Start({a.c_str(), b.c_str()}));
    Doc(0)->SetModifiedFlag(TRUE);
    Doc(1)->SetModifiedFlag(TRUE);
    // Here Cancel ends the whole close. a.fts was already closed by the No before it and does not
    // come back, while b.fts and the frame stay.
    answers = {IDNO, IDCANCEL};
    EXPECT_FALSE(CloseFrame());
    EXPECT_EQ(Titles(), std::vector<CString>{"b.fts"});
    EXPECT_FALSE(frame->IsCloseAll());  // later closes ask the ordinary question
    // The count is stored when the frame is destroyed, so a cancelled close must leave it at 0.
    // The successful close below raises it to 1.
    EXPECT_EQ(CRegistry::Read("General", "SkydeckCount", 0), 0);

    // Only b.fts is left and it is still modified, so one answer is enough.
    answers = {IDNO};
    EXPECT_TRUE(CloseFrame());
    EXPECT_EQ(CRegistry::Read("General", "SkydeckCount", 0), 1);
}

TEST_F(ShellStart, ClosingDuringACameraJobAsksThenStopsItAndWaits)
{
    ASSERT_TRUE(Start({}));
    frame->cameraInUse = TRUE;
    answers = {IDNO};
    EXPECT_FALSE(CloseFrame());
    // No must leave the running job alone: the question comes before the abort, not after it.
    EXPECT_EQ(frame->aborts, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("CCDを使用中です。処理を中止してアプリケーションを終了しますか？"));

    // The wait has to ask the controller repeatedly: three looks find it busy and the next finds
    // it idle, so the program closes by itself. cameraInUse stays TRUE throughout, which shows
    // that the wait goes by IsControllerBusy.
    frame->busyLooks = 3;
    answers = {IDYES};
    EXPECT_TRUE(CloseFrame());
    EXPECT_EQ(boxes.size(), 2u);  // no further question: the controller became idle
}

TEST_F(ShellStart, AControllerThatDoesNotStopIsWaitedForWithALimitAndTheUserDecides)
{
    ASSERT_TRUE(Start({}));
    frame->cameraInUse = TRUE;
    frame->busyLooks = -1;
    // With busyLooks at -1 the wait can end only through the limit, so it is cut to 300 ms to keep
    // the test short.
    frame->m_nControllerWaitLimitMs = 300;
    CString waitText;
    answers = {IDYES, IDNO};
    // Replaces the fixture's responder in order to look at the status bar while the second box is
    // up, the moment at which the waiting text is shown. It takes answers.front() without looking
    // for an empty queue, so each box that is expected needs an answer queued beforehand.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        boxes.push_back(call.text);
        if (boxes.size() == 2) waitText = frame->GetStatusBar().GetPaneText(0);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
    EXPECT_FALSE(CloseFrame());  // No: the program stays
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(frame->aborts, 1);
    EXPECT_EQ(waitText, CString("カメラの処理が終わるのを待っています..."));
    EXPECT_TRUE(boxes[1].Find("0 秒") >= 0 || boxes[1].Find("秒") >= 0);

    // A new close starts over with the first question: Yes stops the job again, and the second Yes
    // gives up the wait after the limit.
    answers = {IDYES, IDYES};
    EXPECT_TRUE(CloseFrame());  // Yes: ends without waiting longer
}

TEST_F(ShellStart, SettingsAndTheLayoutAreStoredAndRestored)
{
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(frame->m_nSkydeckCount, 0);
    frame->m_crForeground = RGB(1, 2, 3);
    // The two values differ on purpose. What gets stored is the saved default, 0, not the 2 in use
    // in this run, and the next start takes the 0 as its value in use.
    frame->m_nSavedUndoDefault = 0;
    frame->m_nUndoDefault = 2;
    // Hides a bar that the built-in layout shows, so the later starts can tell a restored layout
    // from the default one.
    frame->ShowControlBar(&frame->GetStatusBar(), FALSE, FALSE);
    ASSERT_TRUE(CloseFrame());
    EXPECT_EQ(CRegistry::Read("General", "UndoDefault", -1), 0);
    CString path;
    CRegistry::Read("General", "SkydeckPath", "", &path);
    EXPECT_FALSE(path.IsEmpty());

    ASSERT_TRUE(Start({}));
    EXPECT_EQ(frame->m_nSkydeckCount, 1);
    EXPECT_EQ(frame->GetForegroundColor(), RGB(1, 2, 3));
    EXPECT_EQ(frame->m_nUndoDefault, 0);
    EXPECT_FALSE(frame->GetStatusBar().IsVisible());  // the stored layout came back
    // Makes the screen differ from the stored layout just before the close with Shift. If that
    // close stored the layout after all, the next start would show the status bar; it must still
    // be hidden, while the run count moves on to 2.
    frame->ShowControlBar(&frame->GetStatusBar(), TRUE, FALSE);

    // Shift held at the end: the layout is not stored, the settings are.
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    ASSERT_TRUE(CloseFrame());
    AfxTestClearKeyStates();
    EXPECT_EQ(CRegistry::Read("General", "SkydeckCount", 0), 2);
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(frame->GetStatusBar().IsVisible());

    // Shift held at the start: the built-in layout.
    Quit();
    // The Quit above comes before Shift goes down. Otherwise Start would end the old program with
    // the key already held, and its end would be mixed up with the start under test.
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    ASSERT_TRUE(Start({}));
    AfxTestClearKeyStates();
    EXPECT_TRUE(frame->GetStatusBar().IsVisible());
}

TEST_F(ShellStart, DamagedSettingsAndLayoutsFallBackToTheDefaults)
{
    // Written after SetUp cleared the settings and before the first Start, so this start is the
    // one that reads them. Each value is damaged in its own way: text for a number, a rectangle
    // without numbers, a colour cut short, an interval of zero and layouts that cannot be used.
    CRegistry::Write("General", "SkydeckCount", "many");
    CRegistry::Write("General", "FramePosition", "x,y");
    CRegistry::Write("Color", "Foreground", "RGB(");
    CRegistry::Write("Telescope", "GetPositionInterval", 0);
    AfxGetAppProfile().WriteProfileString("ControlBar", "State", "zz not a layout");
    AfxGetAppProfile().WriteProfileString("ControlBar", "Bars", "59393,0,0,0,0;777,1,0,0,0");
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(frame->m_nGetPositionInterval, 500);  // not a timer that spins
    EXPECT_EQ(frame->GetForegroundColor(), RGB(255, 255, 255));
    EXPECT_TRUE(frame->GetStatusBar().IsVisible());
    EXPECT_TRUE(frame->IsWindowVisible());

    CRegistry::Write("General", "SkydeckCount", 3);
    CRegistry::Write("Telescope", "GetPositionInterval", -20);
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(frame->m_nGetPositionInterval, 500);
    EXPECT_TRUE(frame->GetStatusBar().IsVisible());
    // A layout name under which nothing was stored passes the check too; it is not treated as
    // damage.
    EXPECT_TRUE(frame->CheckBarState("NoSuchLayout"));
}

TEST_F(ShellStart, TheFrameMakesAndStartsTheControllerAndEndsItAtExit)
{
    ASSERT_TRUE(Start({}));
    ASSERT_NE(frame->m_pCat, nullptr);
    EXPECT_NE(frame->m_pTelPad, nullptr);
    // 0 is the answer for a handler that is already listed, so this call shows without changing
    // anything that the frame registered itself during start-up.
    EXPECT_EQ(frame->m_pCat->AddEventHandler(frame), 0);  // already listed
    // The idle pass re-reads the chart's display state.
    ASSERT_TRUE(IsWindow(&frame->m_wndCorVel));
    // A value the chart would not give itself, so a positive one after OnIdle can only have been
    // read anew.
    frame->m_wndCorVel.m_dViewAngleMax = -1.0;
    app->OnIdle(0);
    EXPECT_GT(frame->m_wndCorVel.m_dViewAngleMax, 0.0);
    EXPECT_TRUE(CloseFrame());
    // The test never set the interval, so what is stored at exit is the default in use.
    EXPECT_EQ(CRegistry::Read("Telescope", "GetPositionInterval", 0), 500);
}

}  // namespace

namespace {
TEST_F(ShellStart, AFirstStartFillsMostOfTheWorkAreaAndImagesCascadeInsideTheFrame)
{
    // The margin is a twentieth of the area on each side: 1600 x 1000 loses 80 left and right and
    // 50 above and below, which leaves 1440 x 900. The second case moves the origin to (100, 40),
    // and the margins count from there: 100 + 80 = 180 and 40 + 50 = 90.
    EXPECT_EQ(CMainFrame::FirstStartRect(CRect(0, 0, 1600, 1000)), CRect(80, 50, 1520, 950));
    EXPECT_EQ(CMainFrame::FirstStartRect(CRect(100, 40, 1700, 1040)), CRect(180, 90, 1620, 990));

    // Files of the command line open before the frame shows: they are placed for the area it shows with.
    std::vector<CString> args;
    // Large images, so that their windows have to be fitted to the frame and do not stay inside it
    // merely by being small.
    for (int i = 0; i < 6; ++i) args.push_back(WriteImage("c" + std::to_string(i) + ".fts", 1500, 1000).c_str());
    ASSERT_TRUE(Start(args));
    Deliver();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(AfxFromQRect(frame->GetWidget()->geometry()), CMainFrame::FirstStartRect(AfxFromQRect(area)));
    QMdiArea* mdi = frame->GetMdiArea();
    const QRect client = mdi->viewport()->rect();
    int previous = -1;
    // Creation order makes neighbours in the list neighbours in the cascade, which the comparison
    // with the previous x position needs. The start value of -1 cannot match a window lying inside
    // the client area.
    for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder)) {
        EXPECT_TRUE(client.contains(sub->geometry())) << sub->x() << "," << sub->y() << " " << sub->width() << " x "
                                                      << sub->height() << " in " << client.width() << " x " << client.height();
        EXPECT_GE(sub->width(), client.width() / 2);
        EXPECT_NE(sub->x(), previous);  // each one a step further down the cascade
        previous = sub->x();
    }
}
}  // namespace

namespace {
// Every command of the main menu and of the frame's toolbars, once each, in menu order.
std::vector<UINT> MenuAndToolbarCommands(CFrameWnd* frame)
{
    std::vector<UINT> ids;
    const auto add = [&](UINT id) {
        // Zero and separators are not commands. The search keeps the first occurrence, so a
        // command found both in the menu and on a toolbar is tested once and the order stays that
        // of the menu. A linear search is enough for lists of this length.
        if (id != 0 && id != ID_SEPARATOR && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    CMenu menu;
    EXPECT_TRUE(menu.LoadMenu(1100));
    // A std::function, because the lambda calls itself for submenus and a lambda held in an auto
    // variable cannot name itself. An item with a submenu adds the submenu's commands but no id of
    // its own.
    const std::function<void(CMenu&)> collect = [&](CMenu& m) {
        for (int i = 0; i < m.GetMenuItemCount(); ++i) {
            if (CMenu* sub = m.GetSubMenu(i)) collect(*sub);
            else add(m.GetMenuItemID(i));
        }
    };
    collect(menu);
    for (UINT bar : {1105u, 1106u, 1108u, 1111u, 1110u, 1127u, 1109u}) {
        auto* toolbar = dynamic_cast<CToolBar*>(frame->GetControlBar(bar));
        EXPECT_NE(toolbar, nullptr) << bar;
        // EXPECT goes on after a failure, so the null check is needed to reach the remaining bars
        // without using a null pointer.
        if (toolbar)
            for (int i = 0; i < toolbar->GetCount(); ++i) add(toolbar->GetItemID(i));
    }
    return ids;
}

bool CommandEnabled(CFrameWnd* frame, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    // Asks the same update handlers that grey the menu items and buttons. As in MFC, TRUE disables
    // a command for which no handler is found, so a command nobody handles counts as disabled
    // here.
    ui.DoUpdate(frame, TRUE);
    return ui.m_bEnabled;
}

// When a command is enabled, as its description says.
enum class Rule {
    Always,       // no condition
    Image,        // an image window is active
    ImageMore,    // an image window is active and more, which a new blank grey image does not have (see note)
    Device,       // a camera or the telescope is connected (none is here)
    Clipboard,    // the clipboard holds an image (it holds none here)
    NotYet,       // its window is not part of the program yet: disabled until it is (see note)
    ChartOff,     // the fresh chart's state keeps it disabled (see note)
};

// Each id should stand in the table once: the test copies the rows into a map, where a later row
// for the same id would replace the earlier one. The note takes no part in the decision and
// appears only in failure messages.
struct CommandRule {
    UINT id;
    Rule rule;
    const char* note;
};

// clang-format off
const CommandRule kCommandRules[] = {
    // file
    {57600, Rule::Always, ""}, {57601, Rule::Always, ""}, {23005, Rule::Always, ""}, {22947, Rule::Always, ""},
    {57602, Rule::Image, ""}, {22774, Rule::Always, ""}, {57603, Rule::ImageMore, "modified"},
    {57604, Rule::Image, ""}, {22867, Rule::ImageMore, "read from a file"}, {57607, Rule::Image, ""},
    {57609, Rule::Image, ""}, {57606, Rule::Image, ""}, {22993, Rule::Always, ""}, {57616, Rule::Always, ""},
    {57665, Rule::Always, ""},
    // edit
    {57643, Rule::ImageMore, "something to undo"}, {57634, Rule::ImageMore, "a selection"},
    {57637, Rule::Clipboard, ""}, {22839, Rule::Image, ""}, {22840, Rule::ImageMore, "a selection"},
    // view
    {22772, Rule::Image, ""}, {22773, Rule::Image, ""}, {23216, Rule::Image, ""}, {23215, Rule::Image, ""},
    {22942, Rule::Image, ""}, {22941, Rule::Image, ""}, {22938, Rule::Image, ""}, {22939, Rule::Image, ""},
    {22940, Rule::Image, ""}, {23214, Rule::Image, ""}, {23009, Rule::ImageMore, "not centred"},
    {59393, Rule::Always, ""},
    // image
    {22827, Rule::Image, ""}, {22999, Rule::ImageMore, "a selection"}, {22798, Rule::Image, ""},
    {22799, Rule::Image, ""}, {22831, Rule::Image, ""}, {22829, Rule::Image, ""}, {22830, Rule::Image, ""},
    {22797, Rule::Image, ""}, {22796, Rule::Image, ""}, {22793, Rule::Image, ""}, {22842, Rule::Image, ""},
    {22923, Rule::Image, ""}, {22801, Rule::Image, "a grey image may become colour"},
    {22802, Rule::ImageMore, "a colour image"}, {22864, Rule::ImageMore, "a colour image"},
    {22865, Rule::ImageMore, "a colour image"}, {22788, Rule::Image, ""}, {22869, Rule::Image, ""},
    {22813, Rule::Image, ""}, {22936, Rule::ImageMore, "PSF stars chosen"}, {22847, Rule::Image, ""},
    {22848, Rule::Image, ""}, {22821, Rule::Image, ""},
    // tone
    {22771, Rule::Image, ""}, {22832, Rule::Image, ""}, {22833, Rule::Image, ""}, {22887, Rule::Image, ""},
    {22844, Rule::Image, ""}, {22777, Rule::Image, ""}, {22804, Rule::Image, ""}, {22808, Rule::Image, ""},
    {23012, Rule::Image, ""}, {22915, Rule::Image, ""}, {22810, Rule::Image, ""},
    {22806, Rule::ImageMore, "a colour image"}, {22843, Rule::ImageMore, "a colour image"},
    {22807, Rule::Image, ""}, {22779, Rule::Image, ""},
    // filter
    {23001, Rule::Image, ""}, {23004, Rule::Image, ""}, {22990, Rule::Image, ""}, {23006, Rule::Image, ""},
    {23007, Rule::Image, ""}, {22989, Rule::Image, ""}, {22913, Rule::Image, ""}, {22997, Rule::Image, ""},
    {23014, Rule::Image, ""}, {23013, Rule::Image, ""}, {22910, Rule::Image, ""}, {23002, Rule::Image, ""},
    // composite and batches
    {22775, Rule::Image, ""}, {22859, Rule::Image, ""}, {22792, Rule::Image, ""}, {22858, Rule::Image, ""},
    {22795, Rule::Image, ""}, {22897, Rule::Image, ""}, {22860, Rule::Image, ""}, {22856, Rule::Always, ""},
    {22911, Rule::Always, ""}, {22857, Rule::Always, ""}, {23011, Rule::Image, ""},
    {23003, Rule::ImageMore, "reference points"},
    // camera
    {23111, Rule::Device, ""}, {23110, Rule::Device, ""}, {23019, Rule::Device, ""}, {23115, Rule::Device, ""},
    {23017, Rule::Device, ""}, {23187, Rule::Device, ""}, {23188, Rule::Device, ""}, {23189, Rule::Device, ""},
    {23190, Rule::Device, ""}, {23191, Rule::Device, ""}, {23192, Rule::Device, ""}, {23021, Rule::Device, ""},
    {23120, Rule::Device, ""}, {23122, Rule::Device, ""}, {23052, Rule::Always, ""},
    // telescope
    {23104, Rule::Device, ""}, {23106, Rule::Device, ""}, {23107, Rule::Device, ""}, {23025, Rule::Device, ""},
    // the star chart (a fresh chart: horizontal coordinates, zenithal projection, zooming, the horizon
    // level); the settings dialogs of the object classes and the element update are not built yet
    {23022, Rule::Always, ""}, {23030, Rule::Always, ""}, {23097, Rule::Always, ""},
    {23080, Rule::ChartOff, "the chart follows the clock"}, {23082, Rule::Always, ""}, {23132, Rule::Always, ""},
    {23133, Rule::Always, ""}, {23032, Rule::Always, ""}, {23033, Rule::Always, "zooming"},
    {23034, Rule::Always, "widest view 120 or more"}, {23035, Rule::Always, ""}, {23036, Rule::Always, ""},
    {23037, Rule::Always, ""}, {23038, Rule::Always, ""}, {23039, Rule::Always, ""}, {23040, Rule::Always, ""},
    {23041, Rule::ChartOff, "the fresh chart's horizon is level"}, {23042, Rule::Always, "horizontal coordinates"},
    {23043, Rule::Always, ""}, {23044, Rule::Always, ""}, {23045, Rule::Always, ""}, {23046, Rule::Always, ""},
    {23047, Rule::Always, "zooming"}, {23048, Rule::Always, ""}, {23049, Rule::Always, ""}, {23050, Rule::Always, ""},
    {23060, Rule::Always, ""}, {23061, Rule::Always, ""},
    {23062, Rule::Always, ""}, {23063, Rule::Always, ""}, {23064, Rule::Always, ""}, {23065, Rule::Always, ""},
    {23066, Rule::Always, ""}, {23067, Rule::Always, ""}, {23068, Rule::Always, ""},
    {23069, Rule::Always, ""}, {23070, Rule::Always, ""}, {23071, Rule::Always, ""}, {23072, Rule::Always, ""},
    {23073, Rule::Always, ""}, {23091, Rule::Always, ""}, {23093, Rule::Always, ""}, {23055, Rule::Always, ""},
    {23180, Rule::Always, ""}, {23181, Rule::Always, ""}, {23182, Rule::Always, ""}, {23185, Rule::Always, ""},
    {23031, Rule::Always, ""},
    // settings
    {23200, Rule::Always, ""}, {22932, Rule::Always, ""},
    {23079, Rule::Always, ""}, {23078, Rule::Always, ""},
    {23054, Rule::Always, ""},
    {23100, Rule::Always, ""},
    {22809, Rule::Always, ""}, {22820, Rule::Always, ""}, {22988, Rule::Always, ""}, {22837, Rule::Always, ""},
    {22838, Rule::Always, ""}, {22896, Rule::Always, ""}, {23015, Rule::Always, ""},
    {23059, Rule::Always, ""}, {23074, Rule::Always, ""}, {23075, Rule::Always, ""}, {23076, Rule::Always, ""},
    {23077, Rule::Always, ""},
    {23056, Rule::Always, ""}, {23057, Rule::Always, ""}, {23084, Rule::Always, ""},
    // window and help
    {23016, Rule::Always, ""}, {57670, Rule::Always, ""}, {23099, Rule::Always, ""}, {57664, Rule::Always, ""},
    // the edit bar's tools
    {22969, Rule::Image, ""}, {22949, Rule::Image, ""}, {22952, Rule::Image, ""}, {22968, Rule::Image, ""},
    {22961, Rule::Image, ""}, {22962, Rule::Image, ""},
};
// clang-format on

TEST_F(ShellStart, EveryMenuAndToolbarCommandIsEnabledByItsRule)
{
    ASSERT_TRUE(Start({}));
    // The clipboard is shared by the tests of one process, and a picture left there by the paste
    // test would enable the command that the table expects to be disabled.
    QGuiApplication::clipboard()->clear();
    const std::vector<UINT> ids = MenuAndToolbarCommands(frame);
    std::map<UINT, std::pair<Rule, std::string>> rules;
    for (const CommandRule& r : kCommandRules) rules[r.id] = {r.rule, r.note};
    // The chart's commands follow the chart's state, which the idle pass reads once the chart has drawn.
    Deliver();
    frame->OnChartIdle();

    // Taken for every command before the image exists, because the document made below stays open
    // and this state could not be asked for afterwards.
    std::map<UINT, bool> withoutImage;
    for (UINT id : ids) withoutImage[id] = CommandEnabled(frame, id);
    CDocument* doc = nullptr;
    // A new blank grey image of 24 x 16 pixels: one plane, no file, no selection. That is what
    // makes the rules with a further condition come out as disabled.
    ASSERT_TRUE(CPicDoc::MakeNewDocument(-32, 24, 16, 1, "New1.fts", &doc, nullptr, TRUE));
    Deliver();
    for (UINT id : ids) {
        const auto found = rules.find(id);
        // The loop goes by what the menus and toolbars hold, so a command added there without a
        // row in the table is reported, and the rest are still checked.
        if (found == rules.end()) {
            ADD_FAILURE() << "command " << id << " has no rule in the table";
            continue;
        }
        const Rule rule = found->second.first;
        // Three outcomes follow from the rules: Always is enabled both times, Image is disabled
        // without an image and enabled with one, and each of the others is disabled both times,
        // since its extra condition is not met here.
        const bool always = rule == Rule::Always;
        const bool withImage = always || rule == Rule::Image;
        EXPECT_EQ(withoutImage[id], always) << "command " << id << " without an image " << found->second.second;
        EXPECT_EQ(CommandEnabled(frame, id), withImage) << "command " << id << " with an image " << found->second.second;
    }
}
// An image that has no file yet (a batch composite's result, a camera frame never saved) is saved through the
// save dialog when the user answers はい to saving it: at the program's close, at ﾌｧｲﾙ > 閉じる and at its
// window's close box; the composite's ﾌｧｲﾙ > 上書き保存 asks where too. The file is written where the dialog
// says, and cfitsio reads it.
TEST_F(ShellStart, AnImageWithoutAFileIsSavedThroughTheSaveDialogWhenItsCloseSaysYes)
{
    // Both files are 16 x 12, as is the camera frame further down, so the size read back at the
    // end is the same for either kind of image.
    const std::string a = WriteImage("a.fts", 16, 12, 100.0f), b = WriteImage("b.fts", 16, 12, 300.0f);
    enum Door { kQuit, kFileClose, kCloseBox, kFileSave };
    enum Kind { kComposite, kCameraFrame };
    for (const Door door : {kQuit, kFileClose, kCloseBox, kFileSave})
        for (const Kind kind : {kComposite, kCameraFrame}) {
            if (door == kFileSave && kind == kCameraFrame) continue;  // ﾌｧｲﾙ > 上書き保存 is off for a new frame
            // The name carries both loop values, for example saved-2-1.fts for the close box with
            // a camera frame. Every run thus writes a file of its own, and one left by an earlier
            // run cannot satisfy the check at the end.
            const std::string name = "saved-" + std::to_string(door) + "-" + std::to_string(kind) + ".fts";
            SCOPED_TRACE(name);
            ASSERT_TRUE(Start({a.c_str()}));
            CDocument* made = nullptr;
            if (kind == kComposite) {
                // 画像 > ﾊﾞｯﾁ処理 > ｺﾝﾎﾟｼﾞｯﾄ: the two files averaged into a new image called "stack".
                AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
                    AfxCommonDialogAnswer answer;
                    answer.ok = true;
                    answer.paths = {CString(a.c_str()), CString(b.c_str())};
                    return answer;
                });
                AfxTestWhenModal([&](CWnd* d) {
                    using BC = CDlgBatchComposit;
                    EXPECT_TRUE(AfxTestClick(d, BC::IDC_ADD_FILE));
                    AfxTestSelect(d, BC::IDC_METHOD, 1);  // average
                    AfxTestClick(d, BC::IDC_RESULT_NEW);
                    // Armed inside the batch dialog's callback, before the OK below starts the
                    // run: that click does not return until the run is over, so the title dialog
                    // and the summary's answer have to be prepared first.
                    AfxTestWhenModal([](CWnd* title) {
                        AfxTestSetText(title, CDlgBcpNewImage::IDC_TITLE, "stack");
                        AfxTestClick(title, IDOK);
                    });
                    answers = {IDOK};  // the run's summary
                    AfxTestClick(d, IDOK);
                });
                frame->SendMessage(WM_COMMAND, ID_IMG_BATCH_COMPOSIT, 0);
                AfxSetCommonDialogResponder({});
                // Looked up by title, since the averaged image is recognised by the name typed
                // above and not by its place in the list.
                for (int i = 0; i < 2 && Doc(i); ++i)
                    if (Doc(i)->GetTitle() == "stack") made = Doc(i);
            } else {
                // A frame of the camera while auto-save is off: a window of its own, never saved.
                CRegistry::Write(CDlgExposureAutoSave::kSection, "AutoSave", 0, CRegistry::flag);
                CRegistry::Write(CDlgExposureAutoSave::kSection, "AutoGenerating", 0, CRegistry::flag);
                CVelImage light(-32, 16, 12, 1, 1.0, 0.0, 0, nullptr, nullptr);
                light.SetOrgBitsPixel(16);
                // Values rise by 7 per column and 1 per row, from 1000 to 1000 + 105 + 11 = 1116,
                // so they fit the 16 bits set above.
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 16; ++x) light.SetPixelGrayRaw(x, y, 1000.0f + x * 7 + y, 0);
                auto* shot = new CCatShot;
                shot->m_Exposure.m_dActualExpTime = 5.0;
                shot->m_pLight = &light;
                // The image belongs to this branch and ends with it, while the new document is
                // saved further down. The document therefore has to hold its own pixels by the
                // time SendMessage returns.
                frame->SendMessage(WM_CAT_NEWIMAGE, 0, reinterpret_cast<LPARAM>(shot));
                made = Doc(1);
                // Auto-save was switched off for this one frame; the section is removed so that
                // the next run starts without it.
                CRegistry::DeleteSection(CRegistry::keyProduct, CDlgExposureAutoSave::kSection);
            }
            ASSERT_NE(made, nullptr);
            ASSERT_TRUE(made->IsModified());
            // Leaves the new image as the one document that can ask, so the single Yes below is
            // sure to reach it.
            Doc(0)->SetModifiedFlag(FALSE);  // the file opened at the start asks nothing

            // はい to saving; the save dialog names the file, the FITS settings are taken as they stand.
            boxes.clear();
            std::vector<AfxCommonDialogCall> dialogs;
            const std::string target = PathOf(name);
            // Replaces the responder that chose the input files and logs each call, so that the
            // number and the kind of dialogs can be checked afterwards.
            AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
                dialogs.push_back(call);
                AfxCommonDialogAnswer answer;
                answer.ok = true;
                answer.paths = {CString(target.c_str())};
                return answer;
            });
            // Armed before any of the closes below, because saving happens inside them and a modal
            // settings dialog would hold them up.
            AfxTestWhenModal([](CWnd* settings) { AfxTestClick(settings, IDOK); }, 3000);
            answers = {IDYES};
            if (door == kQuit) {
                EXPECT_TRUE(CloseFrame());
            } else if (door == kFileClose) {
                // Sent to the document itself instead of the frame, so the command reaches the new
                // image whichever window happens to be active.
                made->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
            } else if (door == kFileSave) {
                made->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
                // Checked for this door alone: saving leaves the document open, while the other
                // three close it and its pointer must not be used again.
                EXPECT_FALSE(made->IsModified());
            } else {
                POSITION pos = made->GetFirstViewPosition();
                CView* view = made->GetNextView(pos);
                ASSERT_NE(view, nullptr);
                // The close box belongs to the frame window around the view, so the message goes
                // there; Deliver then finishes the deletion before the titles are read.
                view->GetParentFrame()->SendMessage(WM_CLOSE, 0, 0);
                Deliver();
            }
            AfxSetCommonDialogResponder({});
            // Stops the test if no dialog was logged, since the next line reads the first entry. A
            // count of two would mean that the user was asked twice where to save.
            ASSERT_EQ(dialogs.size(), 1u) << "the save dialog came up";
            EXPECT_EQ(dialogs[0].kind, AfxCommonDialogCall::FileSave);
            // The text searched for says that something is not supported; neither message boxes
            // nor close questions may contain it.
            for (const CString& box : boxes) EXPECT_EQ(box.Find("対応していません"), -1) << box.GetString();
            if (door == kFileClose || door == kCloseBox)
                EXPECT_EQ(Titles(), std::vector<CString>{"a.fts"}) << "the window is gone";

            fitsfile* file = nullptr;
            int status = 0;
            long axes[2] = {0, 0};
            // The file is read back with cfitsio directly, not with the program's own reader, so
            // an error shared by writer and reader would still show. The open is an ASSERT because
            // the calls below need a valid handle.
            ASSERT_EQ(fits_open_file(&file, target.c_str(), READONLY, &status), 0) << target;
            fits_get_img_size(file, 2, axes, &status);
            fits_close_file(file, &status);
            // cfitsio's calls do nothing once status holds an error and pass it on, so this one
            // check covers reading the size as well as closing the file.
            EXPECT_EQ(status, 0);
            EXPECT_EQ(axes[0], 16);
            EXPECT_EQ(axes[1], 12);
            Quit();
        }
}

}  // namespace
