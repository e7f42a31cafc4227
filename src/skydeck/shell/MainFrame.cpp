/*
 * Connects the main window's messages and commands to their handlers and settles two defaults
 * taken from the machine: the memory limit for unsaved images and the frame's first placement. The
 * constructor fixes the limit, PreCreateWindow then fills in the creation data before the window
 * exists, and from there on the message map decides which handler runs. The small handlers at the
 * end record whether a menu is open, move between the MDI windows and disable commands that need
 * an active one.
 */
#include "MainFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <unistd.h>


#include "PaletteMessages.h"
#include "ProgressSend.h"
#include "Resources.h"
#include "Dialog.h"
#include "ImageCommands.h"
#include "ShellCommands.h"
#include "SysColors.h"
#include "VelMessages.h"

AFX_REGISTER_RESOURCES("shell")

namespace {
// These two ids are known to this source file alone; the frame's class declares no constant for
// them, so the message map below depends on these values.
constexpr UINT ID_NEXT_WINDOW = 23016;
constexpr UINT ID_PASTE_AS_NEW = 57637;
}

// The macro lets the framework create the frame from its runtime class, which needs the
// constructor without arguments. In the map that follows, the bar switches use ON_COMMAND_RANGE
// even for a single id, because that form passes the id to the handler and one OnToggleBar can
// then serve all bars. The tone and filter bars share one range since their ids, 22837 and 22838,
// are adjacent; a new id placed between two ends of a range would be caught by it too. What has no
// entry goes on to CMDIFrameWnd's map.
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_DROPFILES()
    ON_WM_PALETTECHANGED()
    ON_WM_QUERYNEWPALETTE()
    ON_UPDATE_COMMAND_UI(ID_PASTE_AS_NEW, OnUpdatePasteAsNew)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_ENTERMENULOOP()
    ON_WM_EXITMENULOOP()
    ON_MESSAGE(WM_STATUS_BAR_GAUGE, OnStatusBarGauge)
    ON_MESSAGE(WM_MATCH_DETECT, OnMatchDetect)
    ON_MESSAGE(WM_MATCH_PAIR, OnMatchPair)
    ON_MESSAGE(WM_MATCH_FINE, OnMatchFine)
    ON_MESSAGE(WM_GUIDE_PROGRESS, OnGuideProgress)
    ON_MESSAGE(WM_CAT_EVENT, OnCatEvent)
    ON_COMMAND(ID_AUTO_GUIDE, OnAutoGuide)
    ON_COMMAND(ID_AUTO_GUIDE_AO, OnAutoGuide)
    ON_UPDATE_COMMAND_UI(ID_AUTO_GUIDE, OnUpdateAutoGuide)
    ON_UPDATE_COMMAND_UI(ID_AUTO_GUIDE_AO, OnUpdateAutoGuide)
    ON_MESSAGE(WM_CAT_NEWIMAGE, OnCatNewImage)
    ON_COMMAND_RANGE(ID_VIEW_FILEBAR, ID_VIEW_FILEBAR, OnToggleBar)
    ON_COMMAND_RANGE(ID_VIEW_EDITBAR, ID_VIEW_EDITBAR, OnToggleBar)
    ON_COMMAND_RANGE(ID_VIEW_COMPOSITEBAR, ID_VIEW_COMPOSITEBAR, OnToggleBar)
    ON_COMMAND_RANGE(ID_VIEW_TONEBAR, ID_VIEW_FILTERBAR, OnToggleBar)
    ON_COMMAND_RANGE(ID_VIEW_LEVELBAR, ID_VIEW_LEVELBAR, OnToggleBar)
    ON_COMMAND_RANGE(ID_VIEW_TELESCOPEBAR, ID_VIEW_TELESCOPEBAR, OnToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FILEBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_EDITBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_COMPOSITEBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TONEBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FILTERBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LEVELBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TELESCOPEBAR, OnUpdateToggleBar)
    ON_COMMAND(ID_FOREGROUND_COLOR, OnForegroundColor)
    ON_COMMAND(ID_RED_STYLE, OnRedStyle)
    ON_COMMAND(ID_BLACK_STYLE, OnBlackStyle)
    ON_UPDATE_COMMAND_UI(ID_RED_STYLE, OnUpdateRedStyle)
    ON_UPDATE_COMMAND_UI(ID_BLACK_STYLE, OnUpdateBlackStyle)
    ON_COMMAND(ID_NEXT_WINDOW, OnNextWindow)
    ON_COMMAND(ID_IMAGE_DUPLICATE, OnDuplicate)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_DUPLICATE, OnUpdateNeedsImageWindow)
    ON_UPDATE_COMMAND_UI(ID_LEVEL_SLIDER, OnUpdateNeedsImageWindow)
    ON_WM_RBUTTONUP()
    ON_COMMAND(ID_HELP, OnHelp)
    ON_COMMAND(ID_IMAGE_PROCESSING_SETTINGS, OnImageProcessingSettings)
    ON_COMMAND(ID_AUTO_SAVE_SETTINGS, OnAutoSaveSettings)
    ON_COMMAND(ID_IMG_BATCH_COMPOSIT, OnBatchComposit)
    ON_COMMAND(ID_IMG_BATCH_DARK_FLAT1, OnBatchDarkFlat1)
    ON_COMMAND(ID_IMG_BATCH_DARK_FLAT2, OnBatchDarkFlat2)
    ON_COMMAND(ID_CAT_CONFIG, OnCatConfig)
    ON_COMMAND(ID_CAT_SOUND, OnCatSound)
    ON_COMMAND(ID_CHART_SITE, OnChartSite)
    ON_COMMAND(ID_CAT_WAITING, OnCatWaiting)
    ON_COMMAND(ID_CCD_COOLING, OnCcdCooling)
    ON_UPDATE_COMMAND_UI(ID_CCD_COOLING, OnUpdateCcdCooling)
    ON_COMMAND(ID_CCD_FILTER, OnCcdFilter)
    ON_UPDATE_COMMAND_UI(ID_CCD_FILTER, OnUpdateCcdFilter)
    ON_COMMAND(ID_TEL_ABORT, OnTelAbort)
    ON_UPDATE_COMMAND_UI(ID_TEL_ABORT, OnUpdateTelAbort)
    ON_COMMAND(ID_TEL_PAD, OnTelPad)
    ON_UPDATE_COMMAND_UI(ID_TEL_PAD, OnUpdateTelPad)
    ON_COMMAND(ID_TEL_GOTO, OnTelGoto)
    ON_COMMAND(ID_TEL_SYNC, OnTelSync)
    ON_UPDATE_COMMAND_UI(ID_TEL_GOTO, OnUpdateTelGoto)
    ON_UPDATE_COMMAND_UI(ID_TEL_SYNC, OnUpdateTelGoto)
    ON_MESSAGE(WM_CHART_CLICKDATA, OnChartClickData)
    ON_MESSAGE(WM_CHART_CONTROLCHANGED, OnChartControlChangedMessage)
    ON_MESSAGE(WM_CHART_ANGLEOFFIELD, OnChartAngleOfField)
    ON_MESSAGE(WM_CHART_TARGETUPDATE, OnChartTargetUpdate)
    ON_MESSAGE(WM_TEL_COMMAND, OnTelCommand)
    ON_MESSAGE(WM_TEL_CONNECTION, OnTelConnection)
    ON_COMMAND(ID_CCD_EXPOSURE, OnCcdExposure)
    ON_UPDATE_COMMAND_UI(ID_CCD_EXPOSURE, OnUpdateNeedsCamera)
    ON_COMMAND(ID_CCD_SEQUENTIAL, OnCcdSequential)
    ON_UPDATE_COMMAND_UI(ID_CCD_SEQUENTIAL, OnUpdateNeedsCamera)
    ON_COMMAND(ID_CCD_MOSAIC, OnCcdMosaic)
    ON_UPDATE_COMMAND_UI(ID_CCD_MOSAIC, OnUpdateCcdMosaic)
    ON_COMMAND_RANGE(ID_CCD_FILTER_FIRST, ID_CCD_FILTER_LAST, OnCcdFilterPosition)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CCD_FILTER_FIRST, ID_CCD_FILTER_LAST, OnUpdateCcdFilterPosition)
    ON_COMMAND(ID_CCD_SWAP, OnCcdSwapActive)
    ON_UPDATE_COMMAND_UI(ID_CCD_SWAP, OnUpdateCcdSwapActive)
    ON_MESSAGE(WM_CAT_SWAPCAMERA, OnCatSwapCamera)
    ON_MESSAGE(WM_CAT_ACTIVECAMERA, OnCatActiveCamera)
    ON_COMMAND(ID_CCD_FOCUS, OnCcdFocus)
    ON_UPDATE_COMMAND_UI(ID_CCD_FOCUS, OnUpdateCcdFocus)
    ON_COMMAND(ID_MATCHING_SETTING, OnMatchingSetting)
    ON_COMMAND(ID_POLE_POSITION, OnPolePosition)
    ON_COMMAND(ID_ELEMENT_UPDATE, OnElementUpdate)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_nUnsavedMemoryLimit(DefaultUnsavedMemoryLimit()), m_crGaugeClear(GetSysColor(COLOR_BTNFACE)) {}

// Half of the physical memory, as page count times page size: 4194304 pages of 4096 bytes are 16
// GiB and give a limit of 8 GiB. It is static and reads no member, so the constructor can call it
// while the members are still being initialized.
std::int64_t CMainFrame::DefaultUnsavedMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell a value; the limit is then 2 GiB. The shift is done
    // in 64 bits because 2 << 30 does not fit a 32-bit int.
    if (pages <= 0 || size <= 0) return std::int64_t(2) << 30;
    // Widening before the multiplication keeps the product from overflowing where long has 32
    // bits.
    return static_cast<std::int64_t>(pages) * size / 2;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // The MDI area holding the image windows scrolls.
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    // Without a primary screen the position and size already in cs stay as they came.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available geometry leaves out areas the desktop reserves, such as panels, so the
        // frame does not start beneath them.
        const CRect rect = FirstStartRect(AfxFromQRect(screen->availableGeometry()));
        cs.x = rect.left;
        cs.y = rect.top;
        // cx and cy are a width and a height, not the right and bottom edges.
        cs.cx = rect.Width();
        cs.cy = rect.Height();
    }
    // The base class comes last so that it receives the style and placement set above.
    return CMDIFrameWnd::PreCreateWindow(cs);
}

// The flag is set whatever the argument says, so a tracked popup menu counts like one from the
// menu bar. It is a plain 0 or 1 and not a depth: the first exit clears it, however many entries
// came before.
void CMainFrame::OnEnterMenuLoop(BOOL) { m_nMenuLoop = 1; }
void CMainFrame::OnExitMenuLoop(BOOL) { m_nMenuLoop = 0; }

void CMainFrame::OnNextWindow() { MDINext(); }

// Asks only whether some MDI child is active, not what kind it is. The duplicate command and the
// level slider share this handler, so a condition added here changes both.
void CMainFrame::OnUpdateNeedsImageWindow(CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }
