// Camera frames become image windows or quietly saved FITS files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "CatShot.h"
#include "ChildFrame.h"
#include "DlgExposureAutoSave.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "PrcAutoLevel.h"
#include "PrcTelescopeSetting.h"
#include "Registry.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "VelimgApp.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

// The program's own LONGLONG stands; cfitsio takes it.
#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

// The same section the dialog stores its settings in: Settings() fills it and TearDown() deletes
// it.
constexpr const char* kSection = CDlgExposureAutoSave::kSection;

// A frame whose camera jobs the test decides.
class CJobsFrame : public CMainFrame {
public:
    // The jobs read and write this object's fields when they are called, so a test can start or
    // end the "series" between two frames by changing busy. The argument of abortExposure is
    // ignored; only the calls are counted.
    CameraJobs GetCameraJobs() override
    {
        CameraJobs jobs;
        jobs.exposureBusy = [this] { return busy; };
        jobs.abortExposure = [this](int) { ++aborts; };
        return jobs;
    }
    // Nonzero means an exposure series is running.
    int busy = 0;
    int aborts = 0;
};

// What one FITS file says, read through cfitsio.
struct FitsFile {
    // cfitsio routines return at once when the status they are given already holds an error, so
    // the first failure survives the calls after it and one look at this field covers the whole
    // read.
    int status = 0;
    long width = 0, height = 0;
    // Keyword to value; if a keyword occurs twice, the later card replaces the earlier one.
    std::map<std::string, std::string> keys;
    std::vector<std::string> comments;
};

FitsFile ReadFits(const CString& path)
{
    FitsFile f;
    fitsfile* file = nullptr;
    // A file that cannot be opened comes back with a nonzero status and no keys. Callers assert on
    // the status first, because at() on a missing key throws.
    if (fits_open_file(&file, path.GetString(), READONLY, &f.status)) return f;
    int count = 0;
    fits_get_hdrspace(file, &count, nullptr, &f.status);
    // cfitsio numbers header records from 1.
    for (int i = 1; i <= count; ++i) {
        char card[FLEN_CARD] = {}, key[FLEN_KEYWORD] = {}, value[FLEN_VALUE] = {}, comment[FLEN_COMMENT] = {};
        int length = 0;
        fits_read_record(file, i, card, &f.status);
        fits_get_keyname(card, key, &length, &f.status);
        if (std::string(key) == "COMMENT") {
            f.comments.push_back(std::string(card).substr(8));
            // A COMMENT card has no value field, so it must not reach the value parser.
            continue;
        }
        fits_parse_value(card, value, comment, &f.status);
        std::string v = value;
        if (v.size() >= 2 && v.front() == '\'') {  // a text: unquote and undouble
            char text[FLEN_VALUE] = {};
            // Reading the value as a string also drops its trailing blanks, which is why a padded
            // OBJECT card compares equal to plain "M42".
            fits_read_key_str(file, key, text, nullptr, &f.status);
            v = text;
        }
        f.keys[key] = v;
    }
    long axes[2] = {0, 0};
    fits_get_img_size(file, 2, axes, &f.status);
    f.width = axes[0];
    f.height = axes[1];
    fits_close_file(file, &f.status);
    return f;
}

// Runs a real main frame with an image document template, so that a frame delivered by message
// takes the program's own path to a window or a file. Message boxes are answered by the fixture,
// and files go to a temporary folder.
class CcdFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CWinApp>("Orbivane");
        // No smart pointer holds the frame: TearDown() destroys its window and then runs the
        // pending deletions.
        frame = new CJobsFrame;
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = frame;
        SetImageShell(frame);
        frame->ShowWindow(SW_SHOW);
        tmpl = new CMultiDocTemplate(1101, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                     RUNTIME_CLASS(CVelimgView));
        AfxGetDocManager().AddDocTemplate(tmpl);
        // The answer is looked up at each call, so a test can change it between frames. The
        // recorded texts show which questions and reports came up.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return answer;
        });
        ASSERT_TRUE(dir.isValid());
        // The subfolder is only named here, not created, so a test can tell whether saving was
        // attempted at all.
        folder = CString(dir.path().toUtf8().constData()) + "/frames";
        {
            // These values end up in the header cards that the tests read back, such as FOC-LEN
            // 800 and OBSERVER O'Neil. The quote in the name checks the doubling on the way out
            // and in.
            CPrcTelescopeSetting telescope;
            telescope.SetFocalLen(800);
            telescope.SetFratio(5.6);
            telescope.SetObserver("O'Neil");
        }
        Settings(1, 1, 0, 0);
    }
    // The order matters: documents close before their template goes, the image shell is cleared
    // before the frame it points to is destroyed, and the application goes after the windows.
    void TearDown() override
    {
        // Frames kept unsaved are marked as modified; clearing the flag lets them close without
        // counting as unsaved work.
        for (CVelimgDoc* doc : Docs()) doc->SetModifiedFlag(FALSE);
        AfxGetDocManager().CloseAllDocuments(FALSE);
        AfxGetDocManager().RemoveAllTemplates();
        SetImageShell(nullptr);
        if (IsWindow(frame)) frame->DestroyWindow();
        // Deferred deletions normally wait for an event loop, and none runs here, so they are
        // carried out by hand while the application object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        // The responder holds a pointer to this fixture and must not outlive it.
        AfxSetMessageBoxResponder({});
        // The stored settings and the name generator outlast a single test, so both are reset to
        // keep one test's numbering out of the next.
        CRegistry::DeleteSection(CRegistry::keyProduct, kSection);
        CDlgExposureAutoSave::ResetGenerator();
    }

    // Stores the auto-save settings as the dialog would. For overwrite, 0 picks a free name, 1
    // asks and 2 replaces the file. With the default format, four digits and the object M42 the
    // first name is M42-0001.fts.
    void Settings(int generate, int autoSave, int quiet, int overwrite, const char* format = "$(O)$(F)")
    {
        CRegistry::Write(kSection, "AutoGenerating", generate, CRegistry::flag);
        CRegistry::Write(kSection, "AutoSave", autoSave, CRegistry::flag);
        CRegistry::Write(kSection, "QuietMode", quiet, CRegistry::flag);
        CRegistry::Write(kSection, "Overwrite", overwrite, CRegistry::integer);
        CRegistry::Write(kSection, "FormatStr", format);
        CRegistry::Write(kSection, "Digits", 4, CRegistry::integer);
        CRegistry::Write(kSection, "StartNum", 1, CRegistry::integer);
        CRegistry::Write(kSection, "Path", folder);
        // Comes after the writes so that naming starts from the values just stored, with number 1.
        CDlgExposureAutoSave::ResetGenerator();
    }

    // One frame through the frame's message handler, as the controller sends it.
    void Deliver(CVelImage* light, CVelImage* darkFrame = nullptr, int type = CCD_FRAME_LIGHT)
    {
        // The shot is not deleted here; it passes to the message handler. The two images stay with
        // the caller, and some tests look at them after delivery.
        auto* shot = new CCatShot;
        shot->m_Exposure.m_strObject = object;
        shot->m_Exposure.m_nFrameType = type;
        shot->m_Exposure.m_dActualExpTime = 30.0;
        shot->m_Exposure.m_bTelescope = 1;
        // 83.8221 degrees is 05:35:17.304 and -5.3911 degrees is -05:23:27.96, the texts expected
        // in the saved header.
        shot->m_Exposure.m_dRA = 83.8221;
        shot->m_Exposure.m_dDec = -5.3911;
        shot->m_pLight = light;
        shot->m_pDark = darkFrame;
        // SendMessage returns only after the handler has finished, so the results can be checked
        // on the next line.
        frame->SendMessage(WM_CAT_NEWIMAGE, 0, reinterpret_cast<LPARAM>(shot));
    }
    // The temporary image lives until the end of this statement, which covers the whole
    // synchronous delivery. Whatever a document keeps must therefore not depend on this pointer.
    void Deliver() { Deliver(Light().get()); }

    // The samples form a ramp, base + 10x + y, so that automatic levels have a spread to work on
    // and a pixel's expected value is easy to compute: (3, 5) on base 1000 is 1035.
    static std::unique_ptr<CVelImage> Light(float base = 1000.0f, int width = 32, int height = 24)
    {
        // As the camera delivers frames: float samples of a 16-bit read-out.
        auto image = std::make_unique<CVelImage>(-32, width, height, 1, 1.0, 0.0, 0, nullptr, nullptr);
        image->SetOrgBitsPixel(16);
        for (int y = 0; y < height; ++y) {
            float* row = image->GetRowAdr(y, 0);
            for (int x = 0; x < width; ++x) row[x] = base + static_cast<float>(x * 10 + y);
        }
        return image;
    }

    // Lists the documents in the template's own order, which the tests compare with the order of
    // delivery.
    std::vector<CVelimgDoc*> Docs()
    {
        std::vector<CVelimgDoc*> docs;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
            if (auto* d = dynamic_cast<CVelimgDoc*>(tmpl->GetNextDoc(pos))) docs.push_back(d);
        return docs;
    }
    QStringList Files() const
    {
        // Hidden files are included because a generated name may begin with a dot. A folder that
        // does not exist gives an empty list.
        return QDir(QString::fromUtf8(folder.GetString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    CString Path(const char* name) const { return folder + "/" + name; }
    static void Touch(const CString& path)
    {
        QDir().mkpath(QFileInfo(QString::fromUtf8(path.GetString())).path());
        QFile f(QString::fromUtf8(path.GetString()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three bytes, so any file longer than that has been written over by a real frame.
        f.write("old");
    }

    std::unique_ptr<CWinApp> app;
    CJobsFrame* frame = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
    std::vector<CString> boxes;
    int answer = IDOK;
    QTemporaryDir dir;
    CString folder;
    CString object = "M42";
};

TEST_F(CcdFramesTest, WithoutNamingFramesGetFreeNewTitlesAndAreNeverSaved)
{
    CDocument* taken = nullptr;
    // Occupies the title New2.fts before the first frame arrives, so the numbering has to step
    // over it.
    ASSERT_TRUE(CPicDoc::MakeNewDocument(-32, 8, 8, 1, "New2.fts", &taken, nullptr, TRUE));
    Settings(0, 1, 1, 2);  // auto-save and quiet mode stored, but no naming
    Deliver();
    Deliver();
    std::vector<CString> titles;
    for (CVelimgDoc* d : Docs()) titles.push_back(d->GetTitle());
    // The first frame takes New1; the second finds New2 in use and moves on to New3.
    EXPECT_EQ(titles, (std::vector<CString>{"New2.fts", "New1.fts", "New3.fts"}));
    for (CVelimgDoc* d : Docs()) {
        POSITION pos = d->GetFirstViewPosition();
        CView* view = pos ? d->GetNextView(pos) : nullptr;
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->GetParentFrame()->IsWindowVisible()) << "a frame's window shows: " << d->GetTitle().GetString();
    }
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_FALSE(QDir(QString::fromUtf8(folder.GetString())).exists());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CcdFramesTest, QuietModeWritesReadableFilesWithTheirCardsAndOpensNoWindow)
{
    Settings(1, 1, 1, 0);
    // In quiet mode no window opens, so the counter behind the NewN titles must not move either.
    const int titleCounter = frame->m_nNewTitle;
    auto light = Light();
    Deliver(light.get());
    Deliver();
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(frame->m_nNewTitle, titleCounter);
    EXPECT_EQ(Files(), (QStringList{"M42-0001.fts", "M42-0002.fts"}));
    // The stored number is the next one to use: 1 and 2 are spent.
    EXPECT_EQ(CRegistry::Read(kSection, "StartNum", 0), 3);

    // The controller's image itself carries the cards and automatic levels.
    EXPECT_GE(light->GetFitsHeader().Find("DATA_TYP"), 0);
    EXPECT_GT(light->GetLevelMax(0), light->GetLevelMin(0));

    const FitsFile f = ReadFits(Path("M42-0001.fts"));
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 24);
    EXPECT_EQ(f.keys.at("OBSERVER"), "O'Neil");
    EXPECT_EQ(f.keys.at("DATA_TYP"), "OBJECT");
    EXPECT_EQ(f.keys.at("OBJECT"), "M42");
    EXPECT_EQ(f.keys.at("RA"), "05:35:17.304");
    EXPECT_EQ(f.keys.at("DEC"), "-05:23:27.96");
    EXPECT_EQ(f.keys.at("TIMESYS"), "UTC");
    EXPECT_EQ(std::stod(f.keys.at("EXPTIME")), 30.0);
    EXPECT_EQ(std::stod(f.keys.at("FOC-LEN")), 800.0);
    EXPECT_TRUE(f.keys.count("CDELT1") && f.keys.count("PRD-RNG1") && f.keys.count("DATE-OBS"));
}

TEST_F(CcdFramesTest, AnExistingNameIsRenamedAskedAboutOrOverwritten)
{
    // Each row starts with files 1 to 3 present and number 1 due next, so the first frame always
    // meets a taken name. Renaming moves on to 0004. Declining the question keeps the frame in an
    // unsaved window even in quiet mode.
    struct Case {
        const char* what;
        int quiet, overwrite, answer;
        const char* title;  // of the window, null when none opens
        BOOL modified;
        QStringList files;
        size_t questions;
    } cases[] = {
        {"rename finds the first free name", 1, 0, IDOK, nullptr, FALSE,
         {"M42-0001.fts", "M42-0002.fts", "M42-0003.fts", "M42-0004.fts"}, 0},
        {"ask, answered no: a window, unsaved", 1, 1, IDNO, "M42-0001.fts", TRUE,
         {"M42-0001.fts", "M42-0002.fts", "M42-0003.fts"}, 1},
        {"ask, answered yes: overwritten", 0, 1, IDYES, "M42-0001.fts", FALSE,
         {"M42-0001.fts", "M42-0002.fts", "M42-0003.fts"}, 1},
        {"overwrite without asking", 0, 2, IDOK, "M42-0001.fts", FALSE,
         {"M42-0001.fts", "M42-0002.fts", "M42-0003.fts"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt for each row, so files written by one case cannot change the next.
        QDir(QString::fromUtf8(folder.GetString())).removeRecursively();
        for (const char* name : {"M42-0001.fts", "M42-0002.fts", "M42-0003.fts"}) Touch(Path(name));
        Settings(1, 1, c.quiet, c.overwrite);
        boxes.clear();
        answer = c.answer;
        Deliver();
        EXPECT_EQ(Files(), c.files);
        EXPECT_EQ(boxes.size(), c.questions);
        const std::vector<CVelimgDoc*> docs = Docs();
        if (!c.title) {
            EXPECT_TRUE(docs.empty());
        } else {
            ASSERT_EQ(docs.size(), 1u);
            EXPECT_EQ(docs[0]->GetTitle(), CString(c.title));
            EXPECT_EQ(docs[0]->IsModified(), c.modified);
        }
        const bool overwritten = QFileInfo(QString::fromUtf8(Path("M42-0001.fts").GetString())).size() > 3;
        // The old file may change only after a yes or under overwrite mode 2; in the rename and
        // declined cases it must still hold its three bytes.
        EXPECT_EQ(overwritten, c.answer == IDYES || c.overwrite == 2);
        EXPECT_EQ(frame->m_nUnsavedFrames, 0);  // a declined overwrite is no failure
        // The declined frame is still modified; the flag is cleared so that closing leaves an
        // empty list for the next row.
        for (CVelimgDoc* d : docs) d->SetModifiedFlag(FALSE);
        AfxGetDocManager().CloseAllDocuments(FALSE);
    }
}

TEST_F(CcdFramesTest, NamingWithoutAutoSaveTitlesTheWindowAndMovesTheNumberOn)
{
    // Quiet mode is on, but with auto-save off there is no file to hold the frame, so a window has
    // to open.
    Settings(1, 0, 1, 0);
    Deliver();
    object = "sao.Xno12";
    Deliver();
    const std::vector<CVelimgDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]->GetTitle(), CString("M42-0001.fts"));
    // This object name is not used as text; the title takes the position instead, cut to whole
    // minutes: 05h35m and -05o23m.
    EXPECT_EQ(docs[1]->GetTitle(), CString("EQT05h35m-05o23m-0001.fts"));  // the text changed: restart
    EXPECT_TRUE(docs[0]->IsModified());
    EXPECT_TRUE(Files().isEmpty());
    // The new text restarted the count at 1, so the stored next number is 2 and not 3.
    EXPECT_EQ(CRegistry::Read(kSection, "StartNum", 0), 2);
}

TEST_F(CcdFramesTest, TheDocumentHasTheDarkSubtractedLevelsCardsAndExposure)
{
    Settings(1, 1, 0, 0);
    auto light = Light(1000.0f);
    auto dark = Light(0.0f);
    // Only row 0 of the dark is raised, which leaves the other rows to show the plain difference.
    for (int x = 0; x < 32; ++x) dark->GetRowAdr(0, 0)[x] = 5000.0f;  // brighter than the light frame
    Deliver(light.get(), dark.get(), CCD_FRAME_LIGHT);
    const std::vector<CVelimgDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 1u);
    CVelimgDoc* doc = docs[0];
    CVelImage* image = doc->GetImage();
    ASSERT_NE(image, nullptr);
    // Light 1030 minus dark 5000 would be negative; the result stops at 0.
    EXPECT_EQ(image->GetPixelGrayRaw(3, 0, 0), 0.0f);
    // Light 1035 minus dark 35 leaves the base of 1000, as the ramps cancel out.
    EXPECT_EQ(image->GetPixelGrayRaw(3, 5, 0), 1000.0f);
    EXPECT_GT(image->GetLevelMax(0), image->GetLevelMin(0));
    EXPECT_GE(image->GetFitsHeader().Find("PRD-MIN1"), 0);
    EXPECT_EQ(doc->m_Exposure.m_strObject, CString("M42"));
    EXPECT_EQ(doc->m_Exposure.m_dActualExpTime, 30.0);
    EXPECT_EQ(doc->GetTitle(), CString("M42-0001.fts"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Files(), QStringList{"M42-0001.fts"});
    EXPECT_EQ(ReadFits(Path("M42-0001.fts")).status, 0);
}

// The controller's frame itself gets the dark subtraction and the automatic levels, per plane, as the
// level operation gives them; the image keeps its header cards and reference points.
TEST_F(CcdFramesTest, DarkAndLevelsApplyToTheControllersFrameInPlace)
{
    // Three planes with base values of 100, 200 and 300, so levels taken from the wrong plane
    // would show.
    auto light = std::make_unique<CVelImage>(-32, 16, 12, 3, 1.0, 0.0, 0, nullptr, nullptr);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) light->GetRowAdr(y, p)[x] = 100.0f * (p + 1) + static_cast<float>(x * 7 + y);
    light->GetFitsHeader().Add("OBJECT  = 'M42'");
    light->SetStdPt(0, CfPoint(3.0, 4.0));
    // The copy supplies the right size and format; its samples are then replaced by a dark that
    // grows with x alone.
    auto dark = std::make_unique<CVelImage>(*light, nullptr, nullptr);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) dark->GetRowAdr(y, p)[x] = static_cast<float>(x);

    // Copied before the call under test, since that call changes the light frame itself.
    CVelImage expected(*light, nullptr, nullptr);
    expected.DarkClbrtn(dark.get(), 0);
    CPrcAutoLevel level;
    level.CopyImage(expected, nullptr, nullptr);
    // The reference levels come from the calibrated copy, which fixes the order: the dark is
    // subtracted first, then the levels are measured.
    level.Do(1, nullptr);

    CVelImage* before = light.get();
    CVelimgApp::ApplyDarkAndLevel(light.get(), dark.get());
    ASSERT_EQ(light.get(), before);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(light->GetLevelMin(p), level.GetLevelMin(p)) << p;
        EXPECT_EQ(light->GetLevelMax(p), level.GetLevelMax(p)) << p;
        // The samples are compared with the copy that was calibrated but not levelled: setting
        // levels moves the display limits and leaves the pixel data alone.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(light->GetRowAdr(y, p)[x], *expected.GetImageAdr(x, y, p)) << x << "," << y;
    }
    EXPECT_NE(light->GetLevelMin(0), light->GetLevelMin(2)) << "each plane has its own levels";
    EXPECT_GE(light->GetFitsHeader().Find("OBJECT"), 0);
    ASSERT_TRUE(light->IsValidStdPt(0));
    EXPECT_EQ(light->GetStdPt(0).x, 3.0);

    CVelimgApp::ApplyDarkAndLevel(nullptr, dark.get());  // no frame: nothing to do
    CVelImage empty;
    // An image without samples, and no dark either, must pass through and stay empty.
    CVelimgApp::ApplyDarkAndLevel(&empty, nullptr);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(CcdFramesTest, AFolderThatRefusesWritesStopsTheSeriesAtItsFirstFrameAndLosesNone)
{
    Settings(1, 1, 1, 0);
    frame->busy = 1;  // the series runs
    const QString path = QString::fromUtf8(folder.GetString());
    for (int i = 0; i < 30; ++i) {
        // Frames 1 to 10 are saved normally. From the eleventh on, the folder's path belongs to an
        // ordinary file, so neither a folder nor a frame can be created there, and 20 frames stay
        // unsaved.
        if (i == 10) {  // the folder goes away and a file takes its name: nothing can be written there
            ASSERT_TRUE(QDir().rename(path, path + ".full"));
            QFile blocker(path);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        Deliver();
    }
    EXPECT_EQ(QDir(path + ".full").entryList(QDir::Files).size(), 10);
    EXPECT_TRUE(boxes.empty());  // nothing waits for the user while the series runs
    const std::vector<CVelimgDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 20u);
    for (size_t i = 0; i < docs.size(); ++i) {
        CString title;
        // Numbers move on although the writes fail: the first unsaved window is 0011 and the last
        // 0030, so every kept frame has its own name.
        title.Format("M42-%04d.fts", static_cast<int>(i) + 11);
        EXPECT_EQ(docs[i]->GetTitle(), title);
        EXPECT_TRUE(docs[i]->IsModified());
    }
    EXPECT_EQ(frame->m_nUnsavedFrames, 20);
    EXPECT_NE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MESSAGE).Find("M42-0030.fts"), -1);
    // Twenty writes failed, but the abort is requested just once.
    EXPECT_EQ(frame->aborts, 1) << "the first frame that could not be written stopped the series";

    frame->CheckUnsavedFrames();  // still running: no box yet
    EXPECT_TRUE(boxes.empty());
    frame->busy = 0;
    frame->CheckUnsavedFrames();
    // The second call finds the report already given and must not show it again.
    frame->CheckUnsavedFrames();
    ASSERT_EQ(boxes.size(), 1u);
    // The box states the number of unsaved frames, 20.
    EXPECT_NE(boxes[0].Find("20枚"), -1);
    EXPECT_NE(boxes[0].Find(folder), -1) << "the folder is named";
    EXPECT_NE(boxes[0].Find("空き容量: "), -1) << "with the free space";
}

TEST_F(CcdFramesTest, UnsavedFramesBeyondTheMemoryLimitStopTheSeries)
{
    Settings(1, 1, 1, 0, "$(X)");  // names that cannot be made: the frames stay unsaved, the series goes on
    frame->busy = 1;
    Deliver();
    // Room for a frame and a half: the second one passes the limit.
    frame->m_nUnsavedMemoryLimit = CMainFrame::GetImageWindowMemory() * 3 / 2;
    // An unusable name format alone does not stop the series; only the memory limit does in this
    // test.
    EXPECT_EQ(frame->aborts, 0);
    Deliver();
    Deliver();
    // The third frame is over the limit as well, yet no second abort follows.
    EXPECT_EQ(frame->aborts, 1);
    EXPECT_EQ(Docs().size(), 3u);  // kept all the same
    frame->busy = 0;
    frame->CheckUnsavedFrames();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("中止"), -1);
    EXPECT_NE(boxes[0].Find("3枚"), -1);
}

TEST_F(CcdFramesTest, SmallUnsavedFramesCountTheirWindowsAgainstTheLimit)
{
    // Frames of 8 x 8 samples (256 bytes): their windows, bitmaps and headers cost far more than their
    // images, and the series must stop when all that fills the limit, not thousands of frames later.
    Settings(1, 1, 1, 0, "$(X)");
    frame->busy = 1;
    constexpr std::int64_t kLimit = 1 << 20;
    frame->m_nUnsavedMemoryLimit = kLimit;
    int delivered = 0;
    // The cap of 200 ends the loop if the abort never comes, so the test fails instead of running
    // on.
    while (frame->aborts == 0 && delivered < 200) {
        Deliver(Light(1000.0f, 8, 8).get());
        // Painting may create a window's bitmaps, and their memory has to be there when the next
        // frame is counted.
        QCoreApplication::processEvents();  // the new window paints, as it would between frames
        ++delivered;
    }
    EXPECT_EQ(frame->aborts, 1);
    // A kept window costs some 45 KB here, so about 20 of them fill the megabyte; their images alone would
    // take 4,096.
    EXPECT_GE(delivered, 2);
    // 1048576 / 40960 is 25 in whole numbers, so at most 26 frames. Taking 40 KB per window, a
    // little under the usual cost, leaves some margin.
    EXPECT_LE(delivered, 1 + kLimit / (40 * 1024));
    EXPECT_GT(CMainFrame::GetImageWindowMemory(), kLimit);
    EXPECT_EQ(static_cast<int>(Docs().size()), delivered);  // every frame kept all the same
    frame->busy = 0;
    frame->CheckUnsavedFrames();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("中止"), -1);
}

TEST_F(CcdFramesTest, NamesThatCannotBeMadeOrWouldLeaveTheFolderAreReported)
{
    Settings(1, 1, 1, 0, "$(X)");
    Deliver();
    ASSERT_EQ(Docs().size(), 1u);
    // With no name to be made from the format, the window falls back to the plain numbered title.
    EXPECT_EQ(Docs()[0]->GetTitle(), CString("New1.fts"));
    EXPECT_EQ(frame->m_nUnsavedFrames, 1);
    EXPECT_TRUE(boxes.empty());

    // Both the format and the object name try to climb out of the folder.
    Settings(1, 1, 1, 0, "../../$(O)");
    object = "cat.../../../escaped";
    Deliver();
    // The separators are gone: "../../" shrinks to four dots, and of the object name only its last
    // part remains. The file lands inside the folder.
    EXPECT_EQ(Files(), QStringList{"....escaped-0001.fts"});
    // Only files are listed, so the frames folder itself does not count; nothing was written one
    // level up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
