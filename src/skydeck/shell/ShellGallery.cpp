// The shell in the window gallery: the program's main frame with its status bar holding two image windows
// side by side, made the way the program makes documents outside the open command, its 設定 menu open with no
// image and an image window's context menu open, the splash window, and the level bar on its own.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <memory>

#include "App.h"
#include "ChildFrame.h"
#include "DlgSplash.h"
#include "DocTemplate.h"
#include "Gallery.h"
#include "MainFrame.h"
#include "Menu.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "VelimgApp.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "ProgramName.h"

namespace {

// A sky of faint noise with a few stars; seed varies the field.
CVelImage* Field(int width, int height, unsigned seed)
{
    auto* image = new CVelImage(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    unsigned state = seed;
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    struct Star {
        double x, y, peak, sigma;
    };
    std::vector<Star> stars;
    for (int i = 0; i < 14; ++i)
        stars.push_back({double(next() % width), double(next() % height), 400.0 + next() % 4000, 1.0 + (next() % 12) / 10.0});
    for (int y = 0; y < height; ++y) {
        float* row = image->GetRowAdr(y, 0);
        for (int x = 0; x < width; ++x) {
            double v = 1000.0 + (next() % 64) * 0.5;
            for (const Star& s : stars) {
                const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                if (d2 < 100) v += s.peak * std::exp(-d2 / (2 * s.sigma * s.sigma));
            }
            row[x] = static_cast<float>(v);
        }
    }
    image->SetLevel(0, 1000.0, 1700.0);
    return image;
}

class CGalleryFrame : public CMainFrame {
public:
    void PostNcDestroy() override {}  // the gallery owns the window
};

void AddImage(CMainFrame* main, CMultiDocTemplate* tmpl, const char* title, unsigned seed, int x)
{
    CDocument* doc = tmpl->CreateNewDocument();
    CFrameWnd* child = doc ? tmpl->CreateNewFrame(doc, nullptr) : nullptr;
    if (!child) return;
    doc->SetTitle(title);
    POSITION pos = doc->GetFirstViewPosition();
    doc->GetNextView(pos)->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(Field(300, 220, seed)));
    tmpl->InitialUpdateFrame(child, doc, TRUE);
    child->MoveWindow(x, 10, 330, 280);
    (void)main;
}

// The main frame as the program makes it, 1024 px wide (the toolbars fit in one row), with the chart docked
// on the right; with images, two image windows side by side.
std::unique_ptr<CGalleryFrame> OpenMainFrame(bool images)
{
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    const BOOL withController = CMainFrame::s_bCreateController;
    CMainFrame::s_bCreateController = FALSE;
    auto main = std::make_unique<CGalleryFrame>();
    const BOOL made = main->LoadFrame(CVelimgApp::IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
    CMainFrame::s_bCreateController = withController;
    if (!made) return nullptr;
    main->MoveWindow(0, 0, 1024, 480);  // the toolbars fit this width in one row
    // The chart docked on the right beside the images, as a user keeps it.
    main->m_wndCorVel.m_szVert = CSize(450, 400);
    main->DockControlBar(&main->m_wndCorVel, AFX_IDW_DOCKBAR_RIGHT);
    main->ShowControlBar(&main->m_wndCorVel, TRUE, FALSE);
    main->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    if (images) {
        CWnd* previousMain = AfxGetApp()->m_pMainWnd;
        AfxGetApp()->m_pMainWnd = main.get();
        static auto* tmpl = new CMultiDocTemplate(CVelimgApp::IDR_IMAGETYPE, RUNTIME_CLASS(CVelimgDoc),
                                                  RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CVelimgView));
        AddImage(main.get(), tmpl, "M42.fts", 42u, 20);
        AddImage(main.get(), tmpl, "M45.fts", 45u, 190);
        AfxGetApp()->m_pMainWnd = previousMain;
    }
    main->m_wndCorVel.OnUpdateCmdUI(main.get(), TRUE);  // the chart's buttons as the idle pass leaves them
    return main;
}

}  // namespace

AFX_GALLERY_WINDOW("shell", CVelimgApp::IDR_MAINFRAME, CMainFrame, AFX_GALLERY_ONE_LOOK, []() {
    return std::unique_ptr<CWnd>(OpenMainFrame(true).release());
})

// The main frame's 設定 menu opened with no image and no camera: the filter settings, which need a camera,
// greyed among the items that need none.
AFX_GALLERY_WINDOW("shell", CVelimgApp::IDR_MAINFRAME, CMenu, AFX_GALLERY_ONE_LOOK, []() {
    std::unique_ptr<CGalleryFrame> main = OpenMainFrame(false);
    QMenuBar* bar = main ? main->GetWidget()->findChild<QMenuBar*>() : nullptr;
    QMenu* settings = nullptr;
    for (QAction* a : bar ? bar->actions() : QList<QAction*>())
        if (a->menu() && a->text().startsWith(QString::fromUtf8("設定"))) settings = a->menu();
    if (!settings) {
        AfxGalleryFail("the main frame has no 設定 menu");
        return std::unique_ptr<CWnd>();
    }
    return AfxGalleryPopup(settings, false, std::unique_ptr<CWnd>(main.release()));
})

// The selection tool's context menu over an image window, as a right click opens it.
AFX_GALLERY_WINDOW("shell", 1120, CMenu, AFX_GALLERY_ONE_LOOK, []() {
    std::unique_ptr<CGalleryFrame> main = OpenMainFrame(true);
    CMenu menu;
    CMenu* popup = main && menu.LoadMenu(1120) ? menu.GetSubMenu(0) : nullptr;
    if (!popup) {
        AfxGalleryFail("no context menu 1120");
        return std::unique_ptr<CWnd>();
    }
    QMenu* shown = AfxBuildPopupMenu(*popup, main.get());
    return AfxGalleryPopup(shown, true, std::unique_ptr<CWnd>(main.release()));
})

AFX_GALLERY_WINDOW("shell", CDlgSplash::IDD, CDlgSplash, AFX_GALLERY_ONE_LOOK, []() {
    auto splash = std::make_unique<CDlgSplash>();
    if (!splash->Create()) return std::unique_ptr<CWnd>();
    // Held open while it is drawn: on its own it closes 2 s after it opens, which a busy machine reaches while
    // the gallery still switches its looks.
    splash->KillTimer(splash->GetTimerId());
    return std::unique_ptr<CWnd>(std::move(splash));
})

namespace {

// A frame that holds only the level bar, for the gallery.
class CLevelBarHost : public CFrameWnd {
public:
    CLevelBar m_wndLevelBar;
    void PostNcDestroy() override {}  // the gallery owns the window
};

}  // namespace

AFX_GALLERY_WINDOW("shell", CLevelBar::IDR_LEVELBAR, CLevelBar, AFX_GALLERY_ONE_LOOK, []() {
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    auto host = std::make_unique<CLevelBarHost>();
    if (!host->LoadFrame(0, WS_OVERLAPPEDWINDOW) || !host->m_wndLevelBar.Create(host.get()))
        return std::unique_ptr<CWnd>();
    // An image whose data run 1000 .. 1700 shown with the levels 1150 .. 1500.
    host->m_wndLevelBar.SetLevels(1000.0, 1700.0, 1150.0, 1500.0);
    host->SetWindowText("ﾚﾍﾞﾙ ﾊﾞｰ");
    host->MoveWindow(0, 0, 460, 110);
    host->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    // The picture shows the bar, not an empty frame: the frame is as high as the bar and a little wider than its
    // buttons and scale.
    CRect bar;
    host->m_wndLevelBar.GetWindowRect(&bar);
    host->ScreenToClient(&bar);
    host->MoveWindow(0, 0, 330, bar.bottom);
    QCoreApplication::processEvents();
    return std::unique_ptr<CWnd>(host.release());
})
