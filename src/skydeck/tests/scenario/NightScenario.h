// A night at the telescope in the real program: the application object starts offscreen on fresh settings
// and data folders (the test main's), with whichever chart and site data is installed, and the night is
// driven as the README's walk-through tells an observer to drive it, step by step and by its step numbers:
// the site from the city list, the cameras and the mount in the device dialog, the search and the goto, the
// sync after an image match against the catalogue made as the README says, focus on one star, the dark and
// the flat, guiding, a series with auto-save while guiding, a dithered series, a sequential list and a mosaic,
// the workbench, a comet update, and the close that asks about the unsaved image and stores the layout for the
// next start. A second test takes the first six steps in the afternoon. The devices are the emulated camera,
// the simulated SBIG camera's tracking chip (guiding) and the simulated mount (whose sky the simulated cameras
// draw). Each step leaves pictures of the windows it used in build/scenario/, named by step, with an index
// page. A picture of the night's chart without stars or of a camera frame without a detected star fails the
// night.
//
// The night reaches the program only where an observer can: menu items found in the menu bar by command and
// chosen after their popup's update (a greyed item fails the night), the menus' keys, toolbar and context-menu
// items, dialog controls by id, mouse clicks, a window's close button, file dialogs shown and
// filled in, and only the settings the README names (SimSky/Defocus, Simulator/Guide..., Velelu/ControlUrl),
// written into the settings file as the README tells. What remains, and why:
// - Message boxes are answered through the framework's responder and context menus through its popup
//   responder, which see what the user would see (the text, the items and whether they are enabled); neither
//   is drawn, so nothing blocks the run. The menu bar's popups open by their own signal, not a mouse click.
// - The program's clock is the test clock, moved on by pumps many times faster than real time; the window
//   timers run on real time, so while a pump runs fast the guide window's and the guide status bar's timers are
//   fired (AfxTestFireTimer) as their time has passed on the night's clock.
// - The checks read the program's state (the frame's members, the controller, the chart's "? " queries) and
//   the files it wrote; the clean-up after a failed step stops what is left through the controller.
//
// This is the night's fixture: the program, the devices, the pictures and the answers to the message
// boxes. The steps are its members, one file per part of the night.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "Cat.h"
#include "CcdRecords.h"
#include "CommonDialogs.h"
#include "ToolBar.h"
#include "Controls.h"
#include "DlgCatConfig.h"
#include "DlgCcdFocus.h"
#include "DlgCcdFocusHistory.h"
#include "DlgCity.h"
#include "DlgExposure.h"
#include "DlgExposureAutoSave.h"
#include "DlgObs.h"
#include "DlgSequential.h"
#include "DlgSplash.h"
#include "DlgYesNoAll.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "Idle.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Profile.h"
#include "Registry.h"
#include "SimStarSky.h"
#include "SiteData.h"
#include "Tessel2Detect.h"
#include "TestControls.h"
#include "TreeListCtrl.h"
#include "UiInbox.h"
#include "VelImage.h"
#include "VelimgApp.h"
#include "VelimgDoc.h"
#include "WaitUntil.h"
#include "Watchdog.h"

#include "NightImages.h"
#include "SavedFrameCheck.h"
#include "TestClockPump.h"

namespace night {

// A build with the address or thread checker runs the night about twice as slowly.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kCheckedBuildSlowness = 2;
#else
inline constexpr int kCheckedBuildSlowness = 1;
#endif

// How long the night is: the scenario's short night, or the long one of the benchmark (bench/night), which
// sets these before the run.
struct NightLength {
    int seriesFrames = 50;
    double guideMinutes = 5.0;      // of the night's clock
    double guideTimeScale = 20.0;   // how much faster than real time the night's clock runs while it guides
    const char* guideSettle = "0.5";  // seconds guiding settles between the frames of a series
    std::chrono::minutes limit{8 * kCheckedBuildSlowness};  // the whole run
};
inline NightLength nightLength;

// The night runs on the test clock from 22:00 at the site (New York, -5 h) on 2027-01-20, when Orion stands
// high in the south. A pump moves the clock on a few times faster than real time all night (5x at most: 1 ms of
// test time every 0.2 ms), and a second one runs while long exposures do (60 s darks and lights: up to 100x
// more), so an hour of lights passes in under a minute.
inline constexpr double kNightStartUtc = 1800500400.0;  // 2027-01-21 03:00:00 UT
inline constexpr int kSiteUtcOffsetMinutes = -5 * 60;
// The site chosen from the city list, as the list has it.
inline constexpr const char* kSiteCity = "New York";
inline constexpr double kSiteLongitude = -74.006, kSiteLatitude = 40.713, kSiteZoneHours = -5.0;
inline constexpr int kNightPumpMs = 1;
inline constexpr int kExposurePumpMs = 20;
inline constexpr double kNightPace = kNightPumpMs / 0.2;              // test seconds per real second, at most
inline constexpr double kExposurePace = kNightPace + kExposurePumpMs / 0.2;

inline const QString kOut = QStringLiteral(SCENARIO_OUT);

// Runs what is pending, then the idle pass as the program's event loop runs it before it waits (never while
// a modal dialog or a popup menu is open): the bars' update-UI, the chart bar's re-query of the chart and
// the image windows' band-wise redraws happen only there, and processEvents with a time limit never waits.
inline void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        fw::DrainUiInbox();
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget()) AfxTestRunIdle();
    }
}

// One picture of the night: a window drawn as the gallery draws it, under a caption bar with its title.
struct Shot {
    QString file, caption;
};

inline QImage WithCaption(QWidget* widget)
{
    const QImage client = widget->grab().toImage();
    const QString title = widget->windowTitle();
    if (!widget->isWindow() || title.isEmpty()) return client;
    const qreal ratio = client.devicePixelRatio();
    const int bar = 22;
    QImage image(client.width(), client.height() + qRound(bar * ratio), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x2d, 0x5f, 0xa8));
    QPainter painter(&image);
    QFont font = widget->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(6, 0, qRound(client.width() / ratio) - 10, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.drawImage(QPointF(0, bar), client);
    return image;
}

// The colour at the centre of part in the picture of its window as Snap takes it (under the caption bar).
inline QColor PictureCentre(QWidget* part)
{
    QWidget* window = part->window();
    const QImage picture = WithCaption(window);
    const qreal ratio = picture.devicePixelRatio();
    const QPointF centre = QPointF(part->mapTo(window, part->rect().center())) +
                           QPointF(0, picture.height() / ratio - window->height());
    return picture.pixelColor((centre * ratio).toPoint());
}

// The stars a detector that is not the program's own finds in the first plane of an image.
inline int DetectedStars(const CVelImage& image)
{
    const Plane plane = PlaneOf(image);
    if (plane.width < 8 || plane.height < 8) return 0;
    return static_cast<int>(Tessel2DetectStars(plane.pixels, static_cast<int>(plane.width), static_cast<int>(plane.height), nullptr).size());
}

// The stars on a picture of the chart: small spots brighter (or, on a light ground, darker) than the ground
// around them. A daytime or empty chart has none.
inline int ChartPictureStars(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width(), h = gray.height();
    std::vector<float> bright(static_cast<size_t>(w) * h), dark(bright.size());
    for (int y = 0; y < h; ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            bright[static_cast<size_t>(y) * w + x] = row[x];
            dark[static_cast<size_t>(y) * w + x] = 255.0f - row[x];
        }
    }
    return static_cast<int>(std::max(Tessel2DetectStars(bright, w, h, nullptr).size(),
                                     Tessel2DetectStars(dark, w, h, nullptr).size()));
}

// The camera type's entry of a device dialog combo box, chosen as the user chooses it.
inline bool SelectByData(CWnd* dialog, int id, int data)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
    if (!combo) return false;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == data) return AfxTestSelect(dialog, id, i);
    return false;
}

// A number of the chart engine's reply.
inline double Number(const CString& reply) { return std::atof(reply.GetString()); }

// Missing header cards of one saved frame, or -1 when cfitsio cannot read the file or its image.
inline int MissingCards(const std::string& path)
{
    static const char* const kCards[] = {"DATE-OBS", "EXPTIME", "DETECTOR", "BIN-FCT1", "FOC-LEN", "OBSERVER"};
    return MissingFitsCards(path, kCards);
}

// The program's application object; the splash window is looked at while the frame is being made, the
// moment start-up has it on screen.
class CNightApp : public CVelimgApp {
public:
    CMainFrame* CreateMainFrame() override
    {
        if (onFrame) onFrame(this);
        return CVelimgApp::CreateMainFrame();
    }
    std::function<void(CNightApp*)> onFrame;
};

class Night : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = Pictures();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            if (answers.empty()) {
                ADD_FAILURE() << "a message box the night did not expect: " << call.text.GetString();
                return IDCANCEL;
            }
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        // Every file dialog comes up as for the user, who fills it in (FillFileDialog).
        AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
            AfxCommonDialogAnswer real;
            real.showReal = true;
            return real;
        });
        data = QString::fromUtf8(qgetenv("XDG_DATA_HOME"));
        config = QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"));
        // Fresh settings and data, whatever a night before this one in the same process left.
        for (const QString& folder : {data, config}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        AfxSetTestClock(StartUtc(), kSiteUtcOffsetMinutes);
        nightPump = std::make_unique<TestClockPump>(kNightPumpMs);
        WatchTheRun();
    }
    void TearDown() override
    {
        Quit();
        nightPump.reset();
        AfxClearTestClock();
        WriteIndex();
        AfxSetCommonDialogResponder({});
        AfxSetMessageBoxResponder({});
    }

    bool Start(BOOL splash)
    {
        app = std::make_unique<CNightApp>();
        app->m_bAllowSplash = splash;
        app->onFrame = [this](CNightApp* a) {
            splashShown = a->m_pSplash && a->m_pSplash->IsWindowVisible();
            if (splashShown) Snap(a->m_pSplash, "splash", "起動画面");
        };
        app->SetCommandLine({});
        if (!app->InitInstance()) return false;
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        Pump();
        return frame != nullptr;
    }
    // Closes the program as the user closes it: the main window's close, which asks about unsaved images
    // and stops a running job before it disconnects the devices. After a failed step the questions are
    // answered without a check (no to saving, yes to stopping); only if the close still leaves the window up
    // (a job that never stops) does the controller end what is left.
    void Quit()
    {
        if (!app) return;
        if (frame && ::IsWindow(frame)) {
            const bool failed = HasFailure();
            if (failed)
                AfxSetMessageBoxResponder([](const AfxMessageBoxCall& call) {
                    const UINT buttons = call.type & 0xF;
                    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
                });
            AfxTestWhenModal([](CWnd* ask) { AfxTestClick(ask, CDlgYesNoAll::IDC_NO_TO_ALL); }, 1000);
            frame->SendMessage(WM_CLOSE);
            Pump();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!::IsWindow(app->m_pMainWnd)) {
                frame = nullptr;
                app->m_pMainWnd = nullptr;
            }
        }
        if (frame && frame->m_pCat) {
            CCat* cat = frame->m_pCat;
            ADD_FAILURE() << "the program did not close";
            if (cat->IsBusy()) {
                cat->CcdAbortSequence(0);
                WaitUntil([&] {
                    Pump(1);
                    return !cat->IsBusy();
                }, 10000);
            }
            if (cat->TelIsConnected()) cat->TelDisconnect();
            for (int camera : {1, 0})
                if (cat->CcdIsConnected(camera)) cat->CcdDisconnect(camera);
        }
        CDocManager& manager = AfxGetDocManager();
        for (POSITION tp = manager.GetFirstDocTemplatePosition(); tp;) {
            CDocTemplate* t = manager.GetNextDocTemplate(tp);
            for (POSITION pos = t->GetFirstDocPosition(); pos;) t->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        }
        manager.CloseAllDocuments(FALSE);
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd)) app->m_pMainWnd->DestroyWindow();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.RemoveAllTemplates();
        app->ExitInstance();
        app.reset();
        frame = nullptr;
    }
    // The picture of a window for the index page, named by the walk-through's step and its place in the night.
    void Snap(CWnd* window, const QString& name, const QString& caption)
    {
        ASSERT_TRUE(window && window->GetWidget());
        Snap(window->GetWidget(), name, caption);
    }
    QImage Snap(QWidget* widget, const QString& name, const QString& caption)
    {
        Pump();
        const QString file = QStringLiteral("step%1_%2_%3.png")
                                 .arg(step, 2, 10, QLatin1Char('0'))
                                 .arg(shots.size() + 1, 2, 10, QLatin1Char('0'))
                                 .arg(name);
        const QImage picture = WithCaption(widget);
        EXPECT_TRUE(picture.save(out + "/" + file, "PNG")) << file.toStdString();
        shots.push_back({file, QStringLiteral("%1. %2").arg(step).arg(caption)});
        return picture;
    }
    // The chart's picture; a chart of the night without stars (nothing drawn) fails the night.
    void SnapChart(const QString& name, const QString& caption, bool night = true)
    {
        QWidget* chart = frame->m_wndCorVel.GetWidget();
        Snap(chart->window(), name, caption);
        if (!night) return;
        const int stars = ChartPictureStars(chart->grab().toImage());
        EXPECT_GE(stars, 5) << "the chart's picture " << name.toStdString() << " shows no night sky";
    }
    // A window that shows a camera frame; a frame without a detected star fails the night. The frame is
    // read before the window is drawn: drawing serves the program's messages, and while frames run the
    // worker then reads the next frame into the same image.
    void SnapFrame(CWnd* window, const CVelImage& image, const QString& name, const QString& caption, int atLeast = 1)
    {
        const int stars = DetectedStars(image);
        const int width = image.GetWidth(), height = image.GetHeight();
        Snap(window, name, caption);
        EXPECT_GE(stars, atLeast) << "the camera frame of " << name.toStdString() << " (" << width << " x " << height
                                  << ") shows too few stars";
    }
    void WriteIndex()
    {
        QFile file(out + "/index.html");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QTextStream s(&file);
        s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>A night at the telescope</title>\n"
             "<style>body{font-family:sans-serif} figure{display:inline-block;margin:12px;vertical-align:top}"
             " figcaption{font-size:small}</style></head><body>\n<h1>A night at the telescope</h1>\n";
        for (const Shot& shot : shots)
            s << "<figure><img src=\"" << shot.file.toHtmlEscaped() << "\"><figcaption>" << shot.caption.toHtmlEscaped()
              << "</figcaption></figure>\n";
        s << "</body></html>\n";
    }
    // The steps of a night in their order, each with the number of the README's walk-through step it
    // follows, named in the failure trace and to the watchdog; the night ends at the first step that fails
    // fatally.
    struct NightStep {
        int readmeStep;
        const char* name;
        std::function<void()> run;
    };
    void RunNight(std::initializer_list<NightStep> steps)
    {
        for (const NightStep& s : steps) {
            step = s.readmeStep;
            const std::string name = "README step " + std::to_string(s.readmeStep) + ": " + s.name;
            SCOPED_TRACE(name);
            watchdog.Step(name);
            const AfxWallTime t = AfxGetWallTime();
            std::printf("%s at %02d:%02d:%02d on the night's clock\n", name.c_str(), t.hour, t.minute, t.second);
            std::fflush(stdout);
            s.run();
            if (HasFatalFailure()) return;
        }
    }
    // The clock's start: 22:00 at the site.
    virtual double StartUtc() const { return kNightStartUtc; }
    // The folder of the pictures.
    virtual QString Pictures() const { return kOut; }

    // The doors (NightDoors.cpp). The main menu's item of command id, found by looking through the menu bar's
    // popups (each updates its items as it opens) and chosen; a greyed item or a command no menu holds fails
    // the night, as it would stop the observer.
    bool Menu(UINT id);
    // The night styles switched through the settings menu in every direction while the camera works: on from
    // the ordinary look, straight to the other style and off again, for each style first. Before each switch
    // ready() is awaited (a moment in the work the switch is to meet); after it, held() checks that the work
    // goes on undisturbed. The ordinary look is in force again at the end.
    void SwitchStylesWhileWorking(const std::function<bool()>& ready, const std::function<void()>& held);
    // A modal dialog opened by a menu item or a key on the main window, driven by step while it is up.
    void MenuDialog(UINT id, std::function<void(CWnd*)> step);
    void KeyDialog(int key, Qt::KeyboardModifiers modifiers, std::function<void(CWnd*)> step);
    // A key pressed on the main window, where the menu's shortcuts are read.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key let go on widget, then the modifiers held with it, and the hand on the mouse: what the program reads
    // of the keyboard afterwards (Ctrl held on a button) is what the observer's hands do.
    void LetGo(QWidget* widget, int key, Qt::KeyboardModifiers modifiers);
    // A key pressed while widget has the focus of its window.
    void KeyIn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A toolbar's button pressed, as the bar shows it after the program's idle pass; a greyed one fails.
    bool ToolButton(CToolBar& bar, UINT id);
    // The command id chosen from window's context menu, opened by a right click at (client) point at.
    bool ContextMenu(CWnd* window, CPoint at, UINT id);
    // A window closed with its close button.
    void CloseWindow(CWnd* window);
    // Runs step on the next modal window that match takes, once it is up (not one that was up before); one
    // that must come and does not within timeoutMs fails the night.
    void WhenNewModal(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> step, int timeoutMs = 10000,
                      bool mustCome = true);
    // The next file dialog filled in as the observer fills it: the path typed into its name field (several
    // paths each in quotes), and Enter. then runs after it.
    void FillFileDialog(std::vector<QString> paths, std::function<void()> then = {});
    std::vector<std::string> menuPaths;  // the menu items chosen, as "popup > item"
    std::vector<QString> fileDialogs;    // the file dialogs' titles
    bool firstFileDialogShot = false;

    // The auto-save settings from the camera menu's dialog, as the observer sets them before a run: names
    // made of format and three digits counted from 1, every frame saved into folder (without opening a
    // window when quiet), an existing name never overwritten. Without autoSave frames are not saved.
    void SetAutoSave(bool autoSave, const QString& folder = {}, const char* format = nullptr, bool quiet = true);

    void StartAndChooseSite();
    void StartProgram();
    void ChooseSite();
    void SetChartTime();
    void ConnectDevices();
    void Focus();
    void RunSeries();
    void TakeOneFrame(int count);
    // The exposure window from its key (Ctrl+T); null when it does not show.
    CDlgExposure* ShowExposureWindow();
    // Waits until the exposure window's status timer has seen the end of the last exposure.
    bool ExposureWindowIdle(CDlgExposure* d, int limitMs = 15000);
    void CloseAndRestart();

    // Find and focus: the tracking chip on a port without its camera (4), the search and goto (5), the image
    // match and the sync (6), focus on one star (7), the dark and the flat (8).
    void TrackingChipWithoutItsCamera();
    void SearchBar(const char* name);
    double TakeTarget(const CString& ref);
    void GotoTarget();
    void FindAndGoto();
    void FindUpNowAndGoto();
    void MakeCatalogue(const QString& folder);
    void MatchAndSync();
    void TakeDark();
    void TakeFlat();
    QString darkPath, flatPath;
    CString targetRef;                                 // the goto's object on the chart
    double targetChartRa = NAN, targetChartDec = NAN;  // its place (hours, degrees)

    // Comets and after the run: the element update and a comet on the chart; the files, windows and log
    // watched from the start (WatchTheRun, from SetUp) and checked at the end.
    void UpdateCometsAndShowOne();
    void WatchTheRun();
    void AfterTheRun();
    void CheckSavedCards();
    struct RunWatch;
    std::shared_ptr<RunWatch> runWatch;

    // The sequential list and the mosaic after the series (NightSequence.cpp).
    CString ClickInChart(const char* name, CDlgSequential* list);
    void RunSequence();
    void SetMosaic();

    // 7. The workbench: batch calibration, the registered stack, photometry, a header card, FITS and TIFF.
    void Workbench();
    // A calibration frame (exposure window type 1 dark, 2 flat) taken, pictured and saved as path; its document.
    CVelimgDoc* TakeCalibrationFrame(int type, const char* seconds, const QString& path, const QString& name,
                                     const QString& caption);
    // The image menu's batch dark and flat over raw with the night's dark and flat, into folder (made on
    // the dialog's question, the run's summary answered); beforeRun looks at the dialog before its OK.
    void CalibrateInto(const std::vector<CString>& raw, const QString& folder,
                       const std::function<void(CWnd*)>& beforeRun = {});
    // In the batch composite dialog d: the files chosen through its add-files button (the count label then
    // reading count), registered by image matching, averaged into a new image.
    void ChooseMatchedAverage(CWnd* d, const std::vector<CString>& files, const char* count);
    void SaveActiveAs(const QString& path, const QString& snapName);

    // The dithered series (the mount moved between its frames with the telescope pad) and its stack, first
    // within the matching's default range, then with the range widened (NightDither.cpp).
    void DitheredSeries();
    void StackDithered();
    QString ditherFolder;
    struct FrameTaken {
        QString path;
        double startUtc = 0, endUtc = 0;  // the test clock around the frame's exposure
    };
    std::vector<FrameTaken> ditherFrames;
    std::vector<double> ditherOffsetsPx;  // each frame's largest shift from the first, on the chip
    QString targetName;                   // the object of the goto, as the search bar took it
    double targetRaDeg = NAN, targetDecDeg = NAN;  // where the mount read it pointed before the dithering

    // The controller's confirmations switched off in the waiting dialog of the camera menu (NightGuide.cpp).
    void ConfirmationsOff();

    // Guiding: the SBIG camera's tracking chip guides from before the series until just after it.
    void Guide();
    void StopGuiding();
    double guideRms = 0.0;
    int guideFramesBeforeSeries = 0;
    int guideHistorySeen = 0;
    int guideSamples = 0;  // guide frames measured while guiding was watched

    std::unique_ptr<CNightApp> app;
    bool splashShown = false;
    CMainFrame* frame = nullptr;
    std::vector<CString> boxes;
    std::vector<int> answers;
    std::vector<Shot> shots;
    QString out;  // the pictures' folder
    int step = 0;  // the README walk-through's step the night is at
    bool byDay = false;  // the clock stands in the afternoon: the chart on the present time shows no stars
    QString data, config;
    QString seriesFolder;
    Watchdog watchdog{nightLength.limit};
    std::unique_ptr<TestClockPump> nightPump;
};

}  // namespace night
