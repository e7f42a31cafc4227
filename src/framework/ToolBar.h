// CToolBar: a row of command buttons over a QToolBar, one QAction per button. Buttons come from a toolbar
// resource of res/toolbars.txt:
//     TOOLBAR 1105 16 15          (id, then the image size; 16 x 15 when left out)
//         BUTTON 57601
//         SEPARATOR
//     END
// with the images in res/toolbars/<id>.png, one image per button (separators take none), left to right.
// A click sends WM_COMMAND to the frame; the tool tip and the status-line prompt are the parts after and
// before "\n" of the string with the command id. A window the code creates as a child of the toolbar (the
// slider of a level bar) takes the place of the wide separator under its rectangle, and GetItemRect
// answers for it from then on.
#pragma once

#include <QPointer>

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "ControlBar.h"

class QAction;
class QToolBar;

// toolbar control styles
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;

// button styles
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_GROUP = 0x0004;
constexpr UINT TBBS_CHECKGROUP = TBBS_GROUP | TBBS_CHECKBOX;
constexpr UINT TBBS_CHECKED = 0x0100;
constexpr UINT TBBS_DISABLED = 0x0400;

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;
    using CWnd::Create;
    using CWnd::CreateEx;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(0, 0, 0, 0),
                  UINT id = AFX_IDW_TOOLBAR);
    // A toolbar inside parent, a child window (a docking bar's): parent places it with MoveWindow and updates
    // its buttons through OnUpdateCmdUI; a click still sends the command to the frame.
    BOOL CreateInside(CWnd* parent, DWORD style, UINT id);
    // The size the buttons need in one row.
    CSize CalcFixedLayout() const;
    // Buttons and images of the toolbar resource; FALSE when no library has it or it does not parse.
    BOOL LoadToolBar(UINT resourceId);
    // Buttons by id (ID_SEPARATOR for a separator), without images.
    BOOL SetButtons(const UINT* ids, int count);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    int CommandToIndex(UINT id) const;  // -1 when no button has it
    UINT GetItemID(int index) const;    // ID_SEPARATOR for a separator or a bad index
    // Toolbar client coordinates.
    void GetItemRect(int index, LPRECT rect) const;
    // For TBBS_SEPARATOR, image is the separator's width in pixels (the place for a control).
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void SetSizes(SIZE button, SIZE image);

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;

    QToolBar* GetToolBarCtrl() const;
    // Draws the pictograms for a dark face: their dark strokes and letters are lightened so that they read
    // there, their shapes and fills kept (AfxIconOnDarkGround).
    void SetDarkGround(BOOL dark);
    // The face the buttons stand on in the dark look, and the ink and ground of a disabled button's
    // pictogram; by default the palette's button face, disabled button text and button face.
    void SetImageGrounds(COLORREF darkFace, COLORREF disabledInk, COLORREF disabledGround);
    // The action of a button (null for a separator or a bad index), for tests and the menu images.
    QAction* GetButtonAction(int index) const;

    // Framework internal: a child window was created inside the toolbar.
    void EmbedChild(QWidget* child);

private:
    struct Item {
        UINT id = 0;
        UINT style = TBBS_BUTTON;
        int image = -1;  // image index, or the width of a separator
        QAction* action = nullptr;
        QWidget* embedded = nullptr;
    };
    void Rebuild();
    // The pictograms drawn again for the colours in force, the look and the grounds; in place.
    void RefreshImages();
    // The vector strip's pictures cut anew when the colours in force have changed since (or none are cut).
    void CutStrip();
    // From now on the pictures follow a change of the colours in force (a night style on or off).
    void WatchPalette();
    QIcon ShownImage(int image) const;
    QWidget* ItemWidget(const Item& item) const;
    std::vector<Item> m_items;
    std::vector<QIcon> m_images;  // as drawn for the colours in force
    QString m_strStrip;           // the SVG strip they are cut from, when there is one
    QString m_strColours;         // the colours they were drawn for
    CSize m_imageSize{16, 15};
    BOOL m_bDarkGround = FALSE;
    bool m_bGrounds = false;
    COLORREF m_crDarkFace = RGB(51, 51, 51);
    COLORREF m_crDisabledInk = 0;
    COLORREF m_crDisabledGround = 0;
    QPointer<QObject> m_pPaletteWatch;  // owned by the toolbar widget
};
