// CWnd members that work on dialog items by id, adopt controls, and set fonts.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "Controls.h"
#include "Font.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "Wnd.h"
#include "WndInternal.h"


void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    // An id that does not exist is skipped silently, so callers need not check that the item
    // exists first.
    if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first so that a missing item yields an empty text and length 0, not whatever the
    // caller's string held before.
    text.Empty();
    if (CWnd* item = GetDlgItem(id)) item->GetWindowText(text);
    return text.GetLength();
}

int CWnd::GetDlgItemText(int id, LPSTR buffer, int maxCount) const
{
    if (CWnd* item = GetDlgItem(id)) return item->GetWindowText(buffer, maxCount);
    // The buffer is terminated even when the item is missing, so a caller may read it without
    // looking at the result.
    if (buffer && maxCount > 0) buffer[0] = '\0';
    return 0;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    // The longest value, "-2147483648", takes 11 characters and a terminator, so 16 bytes are
    // enough. The same bits print differently by isSigned: 0xFFFFFFFF becomes "-1" or
    // "4294967295".
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    SetDlgItemText(id, text);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    // Set to FALSE up front, so each early return below reports failure; only the last step turns
    // it to TRUE. The returned 0 alone cannot tell a failure from a field that holds "0".
    if (translated) *translated = FALSE;
    CString text;
    if (!GetDlgItem(id)) return 0;
    GetDlgItemText(id, text);
    text.Trim();
    const char* s = text.GetString();
    if (!*s) return 0;
    if (!isSigned && *s == '-') return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a" stops at the 'a' and
    // fails. errno was cleared before the call because strtoll sets it on overflow but does not
    // reset it on success.
    if (end == s || *end != '\0' || errno == ERANGE) return 0;
    // Parsing in 64 bits lets both ranges be checked before narrowing: "4294967295" passes as
    // unsigned but fails as signed.
    if (isSigned ? (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                 : (v < 0 || v > static_cast<long long>(std::numeric_limits<UINT>::max())))
        return 0;
    if (translated) *translated = TRUE;
    // A negative number comes back as its bit pattern, -1 as 0xFFFFFFFF; a signed caller casts the
    // result to int.
    return static_cast<UINT>(v);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    // A CButton wrapper is called directly; another kind of window gets the same request as a
    // BM_SETCHECK message. IsDlgButtonChecked makes the same split.
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id)))
        b->SetCheck(static_cast<int>(check));
    else if (CWnd* item = GetDlgItem(id))
        item->SendMessage(BM_SETCHECK, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) return static_cast<UINT>(b->GetCheck());
    if (CWnd* item = GetDlgItem(id)) return static_cast<UINT>(item->SendMessage(BM_GETCHECK, 0, 0));
    return 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    // Clear the others first so that an exclusive group never holds two checks.
    for (int id = firstId; id <= lastId; ++id)
        if (id != checkId) CheckDlgButton(id, BST_UNCHECKED);
    // A checkId outside the range leaves the whole range cleared. With 10 to 12 and checkId 11,
    // the loop clears 10 and 12, then 11 is checked here.
    if (checkId >= firstId && checkId <= lastId) CheckDlgButton(checkId, BST_CHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId)
{
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* item = GetDlgItem(id);
    return item ? item->SendMessage(message, wParam, lParam) : 0;
}

// --- adopting controls

namespace {

// Wrappers that gave their control to a program's object, to take it back on UnsubclassWindow.
std::unordered_map<const QWidget*, CWnd*>& Lenders()
{
    // Allocated once and never deleted, so widgets and wrappers destroyed during program exit can
    // still reach the map.
    static auto* map = new std::unordered_map<const QWidget*, CWnd*>;
    return *map;
}

}  // namespace

// The map is keyed by widget, so finding a wrapper means scanning the values. Afterwards
// UnsubclassWindow finds no lender for those widgets and returns null instead of a dangling
// pointer.
void fw::ForgetLender(CWnd* wnd)
{
    auto& lenders = Lenders();
    for (auto it = lenders.begin(); it != lenders.end();)
        it = it->second == wnd ? lenders.erase(it) : std::next(it);
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent || !::IsWindow(parent)) return FALSE;
    CWnd* item = parent->GetDlgItem(static_cast<int>(id));
    // When this object already holds the control, the lookup answers with this object itself, and
    // there is nothing to take over.
    if (!item || item == this) return FALSE;
    return SubclassWindow(item);
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    FW_UI_ONLY("CWnd::SubclassWindow");
    // The adopting object must not have a window yet, and the handle must be a live window other
    // than itself.
    if (m_hWnd || !::IsWindow(hwnd) || hwnd == this) return FALSE;
    const UINT id = static_cast<UINT>(hwnd->GetDlgCtrlID());
    QWidget* widget = hwnd->ReleaseWidget();
    if (!widget) return FALSE;  // only controls can be taken over
    // The control has already left its old wrapper here, so a failed adoption hands it back under
    // the same id.
    if (!AdoptWidget(widget, id, true)) {
        hwnd->AdoptWidget(widget, id, true);
        return FALSE;
    }
    Lenders()[widget] = hwnd;
    // The pointer is used only as a key and not dereferenced. Without this, a later widget
    // allocated at the same address could find a stale lender.
    QObject::connect(widget, &QObject::destroyed, [widget]() { Lenders().erase(widget); });
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    FW_UI_ONLY("CWnd::UnsubclassWindow");
    const UINT id = static_cast<UINT>(GetDlgCtrlID());
    QWidget* widget = ReleaseWidget();
    if (!widget) return nullptr;
    auto it = Lenders().find(widget);
    // Without a recorded lender the control stays alive but has no window object, and the caller
    // gets null.
    if (it == Lenders().end()) return nullptr;
    CWnd* lender = it->second;
    Lenders().erase(it);
    return lender->AdoptWidget(widget, id, true) ? lender : nullptr;
}

// --- fonts

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    FW_UI_ONLY("CWnd::SetFont");
    QWidget* w = GetWidget();
    if (!w) return;
    // Only the pointer is kept, and GetFont returns it later. A null or uncreated font gives the
    // widget a default QFont, which in Qt drops its own font settings so that it inherits them
    // again.
    State()->font = font;
    w->setFont(font && font->IsCreated() ? font->GetQFont() : QFont());
    if (redraw) w->update();
}

CFont* CWnd::GetFont() const
{
    QWidget* w = GetWidget();
    if (!w) return nullptr;
    if (State()->font) return State()->font;
    auto& current = State()->currentFont;
    if (!current) current = std::make_unique<CFont>();
    // Refilled on each call, so the same object is returned each time and an earlier result
    // changes along with the widget's font.
    current->SetFromQFont(w->font());
    return current.get();
}
