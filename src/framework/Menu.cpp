/*
 * Keeps menus as trees of items in memory, reads them from menus.txt resources and turns them into
 * Qt popups for display. Loading parses a resource block recursively; each submenu is built on its
 * own and then moved into its parent, so a tree owns everything below it. Before a popup is shown,
 * its items are updated through the owner, because the Qt menu only copies the states of that
 * moment. The chosen id then goes back to the caller or to the owner as WM_COMMAND. A menu takes
 * items only after it was created.
 */
#include "Menu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPoint>
#include <QTextStream>

#include "CmdTarget.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "Resources.h"
#include "Wnd.h"

namespace {

// The one responder slot, returned by reference so that it can be replaced. While it tests false,
// TrackPopupMenu does without it.
AfxPopupMenuResponder& Responder()
{
    static AfxPopupMenuResponder responder;
    return responder;
}

// The update of one item: records what the handlers asked.
class ItemUpdate final : public CCmdUI {};

// --- menus.txt

QString Unescape(const QString& quoted)
{
    QString out;
    for (int i = 0; i < quoted.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands. Otherwise \t
        // gives a tab, and any other escaped character gives itself, so \" gives a quote.
        if (quoted[i] == QLatin1Char('\\') && i + 1 < quoted.size()) {
            const QChar c = quoted[++i];
            out += c == QLatin1Char('t') ? QChar('\t') : c;
        } else {
            out += quoted[i];
        }
    }
    return out;
}

// The text between the first and the last double quote of a line.
QString QuotedText(const QString& line)
{
    // Searching the last quote from the end keeps escaped quotes inside the text. A line with
    // fewer than two quotes gives an empty string.
    const int a = line.indexOf(QLatin1Char('"')), b = line.lastIndexOf(QLatin1Char('"'));
    return a >= 0 && b > a ? Unescape(line.mid(a + 1, b - a - 1)) : QString();
}

// Reads lines from i up to the END of this level and leaves i on that END, so the caller's loop
// steps past it. On failure the menu may already hold some items; LoadMenu then destroys it.
bool ParseInto(CMenu* menu, const QStringList& lines, int& i)
{
    for (; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line == QLatin1String("END")) return true;
        if (line == QLatin1String("SEPARATOR")) {
            menu->AppendMenu(MF_SEPARATOR);
        } else if (line.startsWith(QLatin1String("ITEM "))) {
            bool ok = false;
            const UINT id = line.mid(5).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUInt(&ok);
            if (!ok) return false;
            menu->AppendMenu(MF_STRING, id, QuotedText(line).toUtf8().constData());
        } else if (line.startsWith(QLatin1String("POPUP "))) {
            CMenu sub;
            sub.CreatePopupMenu();
            // Step past the POPUP line, or the nested call would read it again and recurse on it.
            ++i;
            if (!ParseInto(&sub, lines, i)) return false;
            // The submenu is appended only once it is complete, since its items are moved out of
            // the local menu here.
            menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.GetSafeHmenu()), QuotedText(line).toUtf8().constData());
        } else {
            return false;
        }
    }
    return false;  // no END
}

// Flattens the tree in display order, parents before their children. Popups get id 0, which
// TrackPopupMenu takes as no choice; depth tells the levels apart.
void Describe(const CMenu& menu, int depth, std::vector<AfxPopupMenuCall::Entry>& out)
{
    for (const CMenu::Item& it : menu.Items()) {
        out.push_back({(it.flags & MF_POPUP) ? 0u : it.id, it.text, !(it.flags & (MF_GRAYED | MF_DISABLED)),
                       (it.flags & MF_CHECKED) != 0, depth});
        if (it.popup) Describe(*it.popup, depth + 1, out);
    }
}

void Update(CMenu& menu, CCmdTarget* owner, bool disableWithoutHandler)
{
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu.GetSubMenu(i)) {
            Update(*sub, owner, disableWithoutHandler);
            continue;
        }
        const UINT id = menu.GetMenuItemID(i);
        // Skips separators (0) and entries without a command (-1).
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        ItemUpdate ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.DoUpdate(owner, disableWithoutHandler);
        // Works by position because the same id may occur twice, and a lookup by id would reach
        // only the first.
        if (ui.m_bEnableChanged) menu.EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | (ui.m_bEnabled ? MF_ENABLED : MF_GRAYED));
        if (ui.m_bCheckChanged) menu.CheckMenuItem(static_cast<UINT>(i), MF_BYPOSITION | (ui.m_nCheck ? MF_CHECKED : MF_UNCHECKED));
        if (ui.m_bTextChanged) menu.ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, ui.m_strText);
    }
}

void Fill(QMenu* qmenu, const CMenu& menu)
{
    for (const CMenu::Item& it : menu.Items()) {
        if (it.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
        } else if (it.popup) {
            QMenu* sub = qmenu->addMenu(QString::fromUtf8(it.text.GetString()));
            sub->menuAction()->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));  // a greyed submenu stays shut
            Fill(sub, *it.popup);
        } else {
            QAction* a = qmenu->addAction(QString::fromUtf8(it.text.GetString()));
            // TrackPopupMenu reads the command id back from this data.
            a->setData(it.id);
            a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            a->setCheckable((it.flags & MF_CHECKED) != 0);
            a->setChecked((it.flags & MF_CHECKED) != 0);
        }
    }
}

// The popup of a menu whose items are up to date, as it is shown.
QMenu* Built(const CMenu& menu, CWnd* owner)
{
    // The owner's widget is the Qt parent, so the popup goes with it unless it is deleted earlier,
    // as TrackPopupMenu does.
    auto* popup = new QMenu(owner->GetWidget());
    Fill(popup, menu);
    return popup;
}

}  // namespace

void AfxSetPopupMenuResponder(AfxPopupMenuResponder responder) { Responder() = std::move(responder); }

QMenu* AfxBuildPopupMenu(CMenu& menu, CWnd* owner)
{
    if (!owner || !IsWindow(owner)) return nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(owner);
    // Items without a handler are disabled only when the owner is a frame with m_bAutoMenuEnable
    // set.
    Update(menu, owner, frame && frame->m_bAutoMenuEnable);
    return Built(menu, owner);
}

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::CreateMenu()
{
    if (m_created) return FALSE;
    m_created = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::LoadMenu(UINT resourceId)
{
    if (m_created) return FALSE;
    const QString header = QStringLiteral("MENU %1").arg(resourceId);
    // The first file with the header decides: if its block is damaged, later prefixes are not
    // tried.
    for (const CString& prefix : CResourceRegistry::Instance().SearchOrder()) {
        QFile file(QString::fromUtf8((prefix + "menus.txt").GetString()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed() != header) continue;
            // Must be set before parsing, as InsertMenu refuses a menu that is not created.
            m_created = true;
            ++i;
            if (ParseInto(this, lines, i)) return TRUE;
            DestroyMenu();  // a damaged resource loads nothing
            return FALSE;
        }
    }
    return FALSE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_created) return FALSE;
    m_items.clear();
    m_created = false;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    // The largest UINT lies past every position, so InsertMenu puts the item at the end.
    return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    if (!m_created) return FALSE;
    Item item;
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text ? text : "";
    if (flags & MF_POPUP) {
        auto* source = reinterpret_cast<CMenu*>(idOrPopup);
        if (!source || source == this || !source->m_created) return FALSE;
        item.popup = std::make_unique<CMenu>();
        item.popup->m_created = true;
        // Moves the items instead of sharing them: the source stays created but empty, and later
        // changes to it do not reach this menu.
        item.popup->m_items = std::move(source->m_items);
        source->m_items.clear();
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<UINT>(idOrPopup);
    }
    size_t at = m_items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m_items.size()) at = position;
    } else {
        // A position by command is looked up at this level only, not in submenus; without a match
        // the item goes to the end.
        for (size_t i = 0; i < m_items.size(); ++i)
            if (!(m_items[i].flags & MF_POPUP) && m_items[i].id == position) at = i;
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

// By position only this menu is searched; by command the search goes depth first through the
// submenus, skipping popups and separators themselves. owner receives the menu that directly holds
// the item. The pointer is valid only until that menu's items are inserted or erased.
CMenu::Item* CMenu::Find(UINT item, UINT flags, CMenu** owner)
{
    if (flags & MF_BYPOSITION) {
        if (item >= m_items.size()) return nullptr;
        if (owner) *owner = this;
        return &m_items[item];
    }
    for (Item& it : m_items) {
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) {
            if (owner) *owner = this;
            return &it;
        }
        if (it.popup)
            if (Item* found = it.popup->Find(item, flags, owner)) return found;
    }
    return nullptr;
}

const CMenu::Item* CMenu::Find(UINT item, UINT flags) const { return const_cast<CMenu*>(this)->Find(item, flags, nullptr); }

BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    CMenu* owner = nullptr;
    Item* it = Find(position, flags, &owner);
    if (!it) return FALSE;
    // The item may lie in a submenu, so it is erased from the owner Find reported; the pointer
    // difference is its index there.
    owner->m_items.erase(owner->m_items.begin() + (it - owner->m_items.data()));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    Item* it = Find(position, flags, nullptr);
    if (!it) return FALSE;
    if (flags & MF_POPUP) return FALSE;  // not needed by the program's menus
    // Replaces the type flags but keeps grey and check marks, so a new text does not undo the
    // state Update has just set.
    it->flags = (flags & ~MF_BYPOSITION) | (it->flags & (MF_GRAYED | MF_CHECKED));
    it->id = static_cast<UINT>(id);
    if (text) it->text = text;
    return TRUE;
}

int CMenu::GetMenuItemCount() const { return m_created ? static_cast<int>(m_items.size()) : -1; }

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_items.size())) return static_cast<UINT>(-1);
    const Item& it = m_items[static_cast<size_t>(position)];
    if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(position)].popup.get();
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    const Item* it = Find(item, flags);
    text = it ? it->text : CString();
    return text.GetLength();
}

// The enable argument carries both the lookup mode and the new state. Returns the previous state
// bits, or -1 when there is no such item.
UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    Item* it = Find(item, enable, nullptr);
    if (!it) return static_cast<UINT>(-1);
    const UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    Item* it = Find(item, check, nullptr);
    if (!it) return static_cast<UINT>(-1);
    const UINT old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    const Item* it = Find(item, flags);
    return it ? (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) : static_cast<UINT>(-1);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*)
{
    if (!m_created || !owner || !IsWindow(owner)) return FALSE;
    auto* frame = dynamic_cast<CFrameWnd*>(owner);
    Update(*this, owner, frame && frame->m_bAutoMenuEnable);

    UINT chosen = 0;
    if (Responder()) {
        AfxPopupMenuCall call;
        Describe(*this, 0, call.entries);
        call.point = CPoint(x, y);
        call.owner = owner;
        // The responder stands in for the user and gets the updated items.
        chosen = Responder()(call);
        // A choice of a disabled or missing item chooses nothing, as a click on it would.
        const Item* it = chosen ? Find(chosen, MF_BYCOMMAND) : nullptr;
        if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    } else if (fw::IsTestRun()) {
        fw::ReportUnansweredModal("popup menu without a responder");
        return FALSE;
    } else {
        std::unique_ptr<QMenu> menu(Built(*this, owner));
        // exec blocks until the popup closes and gives null when it is dismissed, which leaves
        // chosen at 0.
        if (QAction* a = menu->exec(QPoint(x, y))) chosen = a->data().toUInt();
    }
    // With TPM_RETURNCMD the result is the id itself, 0 for none, and no message is sent.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (!chosen) return FALSE;
    // The handler runs before this returns. The id is cut to 16 bits, so 65537 would arrive as 1.
    if (!(flags & TPM_NONOTIFY)) ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}
