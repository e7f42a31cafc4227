// The image window in the window gallery: a main frame with one image document in its child window,
// made the way the program makes documents outside the open command (template, frame, image by message,
// initial update), showing a small star field with its two reference points; and the context menus of
// the mouse tools as they open over that image.
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <cmath>
#include <memory>
#include <vector>

#include "App.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Gallery.h"
#include "ImageShell.h"
#include "Menu.h"
#include "MDIFrame.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "ImageWindowGallery.h"
#include "ProgramName.h"

namespace {

CVelImage* StarField(int width, int height)
{
    auto* image = new CVelImage(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    struct Star {
        double x, y, peak, sigma;
    };
    const Star stars[] = {{60, 50, 3000, 1.6}, {200, 90, 1800, 1.3}, {140, 170, 5000, 2.2}, {270, 200, 900, 1.1},
                          {35, 210, 1400, 1.4}, {250, 30, 2200, 1.5}, {110, 110, 700, 1.0}, {300, 140, 1200, 1.2}};
    unsigned state = 2024u;
    for (int y = 0; y < height; ++y) {
        float* row = image->GetRowAdr(y, 0);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            double v = 1000.0 + 0.4 * x + 0.2 * y + (state >> 24) * 0.3;
            for (const Star& s : stars) {
                const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                v += s.peak * std::exp(-d2 / (2 * s.sigma * s.sigma));
            }
            row[x] = static_cast<float>(v);
        }
    }
    image->SetLevel(0, 1000.0, 1800.0);
    image->SetStdPt(0, CfPoint(140, 170));
    image->SetStdPt(1, CfPoint(200, 90));
    return image;
}

// The gallery owns the window it is given: the frame must not delete itself when destroyed.
class CGalleryMainFrame : public CMDIFrameWnd {
public:
    void PostNcDestroy() override {}
};

CMultiDocTemplate* ImageTemplate()
{
    static CMultiDocTemplate* tmpl = [] {
        auto* t = new CMultiDocTemplate(0, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CMDIChildWnd),
                                        RUNTIME_CLASS(CVelimgView));
        AfxGetDocManager().AddDocTemplate(t);
        return t;
    }();
    return tmpl;
}

}  // namespace

std::unique_ptr<CFrameWnd> OpenGalleryImageWindow(CView** view, BOOL keepAsMainWindow)
{
    auto main = std::make_unique<CGalleryMainFrame>();
    if (view) *view = nullptr;
    if (!main->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return nullptr;
    main->SetWindowText(kProgramName);
    main->MoveWindow(0, 0, 560, 420);
    main->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();  // the client area takes its size before the child fits into it
    // Child frames open in the application's main window: the gallery has no application of its own.
    if (!AfxGetApp()) new CWinApp(kProgramName);  // lives as long as the gallery
    CWnd* previousMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = main.get();
    CMultiDocTemplate* tmpl = ImageTemplate();
    CDocument* doc = tmpl->CreateNewDocument();
    CFrameWnd* frame = doc ? tmpl->CreateNewFrame(doc, nullptr) : nullptr;
    if (frame) {
        doc->SetTitle("M42.fts");
        POSITION pos = doc->GetFirstViewPosition();
        CView* shown = doc->GetNextView(pos);
        shown->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(StarField(320, 240)));
        tmpl->InitialUpdateFrame(frame, doc, TRUE);
        if (view) *view = shown;
    }
    if (!keepAsMainWindow) AfxGetApp()->m_pMainWnd = previousMain;
    return main;
}

namespace {

// A main frame holding one image window with the star field; null when it cannot be made.
std::unique_ptr<CFrameWnd> OpenImageWindow(CVelimgView** outView)
{
    CView* view = nullptr;
    std::unique_ptr<CFrameWnd> main = OpenGalleryImageWindow(&view, FALSE);
    if (outView) *outView = dynamic_cast<CVelimgView*>(view);
    return main;
}

// The entries of a mouse tool's context menu as it opens over the star field, with the states the view
// gives its items (the frame's own commands, not part of this library, show enabled).
std::vector<AfxPopupMenuCall::Entry> ContextMenuEntries(int tool)
{
    std::vector<AfxPopupMenuCall::Entry> entries;
    CVelimgView* view = nullptr;
    std::unique_ptr<CFrameWnd> main = OpenImageWindow(&view);
    if (!main || !view) return entries;
    main->m_bAutoMenuEnable = FALSE;
    CVelimgDoc* doc = view->GetDocument();
    doc->m_PsfList.Add(140, 170);
    CImageShell& shell = GetImageShell();
    const int previousTool = shell.GetCurrentTool();
    shell.SetCurrentTool(tool);
    CWnd* previousMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = main.get();
    AfxSetPopupMenuResponder([&entries](const AfxPopupMenuCall& call) {
        entries = call.entries;
        return 0u;
    });
    CRect cell;
    view->GetGeometry().ImageToClientCell(140, 170, &cell);
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(cell.left, cell.top));
    AfxSetPopupMenuResponder({});
    AfxGetApp()->m_pMainWnd = previousMain;
    shell.SetCurrentTool(previousTool);
    main->DestroyWindow();
    return entries;
}

// Adds the entries of one depth from entries[i] on to menu; a popup's entries follow it one level deeper.
void FillMenu(QMenu* menu, const std::vector<AfxPopupMenuCall::Entry>& entries, size_t& i, int depth)
{
    while (i < entries.size() && entries[i].depth == depth) {
        const AfxPopupMenuCall::Entry& e = entries[i++];
        const QString text = QString::fromUtf8(e.text.GetString());
        if (i < entries.size() && entries[i].depth == depth + 1) {
            FillMenu(menu->addMenu(text), entries, i, depth + 1);
        } else if (e.id == 0 && e.text.IsEmpty()) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(text);
            action->setEnabled(e.enabled && e.id != 0);
            action->setCheckable(e.checked);
            action->setChecked(e.checked);
        }
    }
}

// A menu drawn in place inside the picture window rather than as a popup.
QMenu* InlineMenu(QWidget* parent, const std::vector<AfxPopupMenuCall::Entry>& entries, size_t first, int depth)
{
    auto* menu = new QMenu(parent);
    menu->setWindowFlags(Qt::Widget);
    FillMenu(menu, entries, first, depth);
    return menu;
}

// The picture of a context menu: the popup as it opens and, beside it, its tool popup "ｶｰｿﾙ" opened.
std::unique_ptr<CWnd> OpenContextMenuPicture(int tool)
{
    const std::vector<AfxPopupMenuCall::Entry> entries = ContextMenuEntries(tool);
    if (entries.empty()) return nullptr;
    auto window = std::make_unique<CWnd>();
    if (!window->CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return nullptr;
    QWidget* host = window->GetWidget();
    host->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(InlineMenu(host, entries, 0, 0), 0, Qt::AlignTop);
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        if (entries[i].text == CString("ｶｰｿﾙ") && entries[i + 1].depth == entries[i].depth + 1) {
            layout->addWidget(InlineMenu(host, entries, i + 1, entries[i].depth + 1), 0, Qt::AlignTop);
            break;
        }
    host->adjustSize();
    window->ShowWindow(SW_SHOW);
    return window;
}

struct MenuPicture {
    int tool;
    UINT menu;
    const char* name;
};
constexpr MenuPicture kMenuPictures[] = {
    {0, 1120, "SelectToolMenu"},  {1, 1125, "ZoomToolMenu"},       {2, 1123, "TextToolMenu"},
    {3, 1124, "LineToolMenu"},    {4, 1118, "ShapeToolMenu"},      {6, 1126, "CursorMenu"},
    {8, 1121, "PositionToolMenu"}, {9, 1103, "PixelInfoToolMenu"}, {12, 1113, "PenToolMenu"},
    {13, 1122, "PsfToolMenu"},
};

const bool g_menuPictures = [] {
    for (const MenuPicture& m : kMenuPictures)
        AfxRegisterGalleryEntry({"imagewin", m.menu, m.name, AFX_GALLERY_ONE_LOOK,
                                 [tool = m.tool]() { return OpenContextMenuPicture(tool); }});
    return true;
}();

}  // namespace

AFX_GALLERY_WINDOW("imagewin", 0, CVelimgView, AFX_GALLERY_ONE_LOOK, []() {
    return std::unique_ptr<CWnd>(OpenGalleryImageWindow(nullptr, FALSE).release());
})

