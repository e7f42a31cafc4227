// Menus as the code builds and loads them, and context menus. A menu resource lives in a library's
// res/menus.txt:
//     MENU 130
//     POPUP "&Image"
//         ITEM 32801 "&Zoom in\tCtrl++"
//         SEPARATOR
//         POPUP "More"
//             ITEM 32802 "Flip"
//         END
//     END
//     END
// (a MENU holds popups and items; every POPUP and MENU ends with END; "#" starts a comment line; texts
// use \t and \" escapes). TrackPopupMenu shows a popup with QMenu::exec: before it opens, every item runs
// its command-UI update through the owner's routing, and the chosen item reaches the owner as WM_COMMAND.
// Tests choose with AfxSetPopupMenuResponder.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "FwObject.h"
#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CMenu;
class CWnd;
class QMenu;
using HMENU = CMenu*;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu : public CObject {
public:
    CMenu();
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // From the menus.txt of the program or a library (the first that has the id).
    BOOL LoadMenu(UINT resourceId);
    BOOL DestroyMenu();
    BOOL IsCreated() const { return m_created; }
    // A menu's handle is the object itself. Appending a popup (MF_POPUP with a handle) moves the popup's
    // items into the new entry, so the object handed in may live anywhere; Detach then has nothing to do.
    HMENU GetSafeHmenu() const { return m_created ? const_cast<CMenu*>(this) : nullptr; }
    HMENU Detach() { return GetSafeHmenu(); }

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags) { return DeleteMenu(position, flags); }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);

    int GetMenuItemCount() const;
    // The command id; (UINT)-1 for a popup or a bad position, 0 for a separator.
    UINT GetMenuItemID(int position) const;
    // Owned by this menu.
    CMenu* GetSubMenu(int position) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    // The previous state (MF_GRAYED / MF_CHECKED bits), (UINT)-1 when the item does not exist.
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);
    UINT GetMenuState(UINT item, UINT flags) const;

    // Shows the popup at the screen point for owner. Returns the chosen id with TPM_RETURNCMD (0 for
    // none), otherwise TRUE when an item was chosen (and sent to owner as WM_COMMAND).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    struct Item {
        UINT id = 0;
        UINT flags = 0;
        CString text;
        std::unique_ptr<CMenu> popup;
    };
    const std::vector<Item>& Items() const { return m_items; }

private:
    Item* Find(UINT item, UINT flags, CMenu** owner = nullptr);
    const Item* Find(UINT item, UINT flags) const;
    bool m_created = false;
    std::vector<Item> m_items;
};

// What a responder sees of a popup about to open (after the items' updates).
struct AfxPopupMenuCall {
    struct Entry {
        UINT id;        // 0 for a separator
        CString text;   // popups: their title
        BOOL enabled;
        BOOL checked;
        int depth;      // 0 for the popup's own items, 1 inside a sub-popup ...
    };
    std::vector<Entry> entries;
    CPoint point;
    CWnd* owner = nullptr;
};
// The popup TrackPopupMenu shows for owner, built with its items brought up to date, not yet shown; the
// caller owns it (the gallery draws an open context menu with it).
QMenu* AfxBuildPopupMenu(CMenu& menu, CWnd* owner);

// Returns the id to choose (0 chooses nothing). An empty function removes the responder.
using AfxPopupMenuResponder = std::function<UINT(const AfxPopupMenuCall&)>;
void AfxSetPopupMenuResponder(AfxPopupMenuResponder responder);
