// Command targets and their message maps: static tables of (message, code, id range, handler) built by the
// BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP macros. A map is searched from the most derived class to its bases;
// the first matching entry wins. Every entry holds a thunk instantiated from the handler's member pointer,
// so a handler with the wrong signature fails to compile.
#pragma once

#include <type_traits>

#include "FwObject.h"
#include "FwString.h"
#include "WinTypes.h"

class CCmdTarget;
class CCmdUI;

// Calls one handler: target is the object whose map holds the entry, id the command id (ranges need it).
using AFX_PMSG = LRESULT (*)(CCmdTarget* target, UINT id, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND for commands and control notifications
    UINT nCode;     // notification code (CN_COMMAND, CN_UPDATE_COMMAND_UI ...), 0 for window messages
    UINT nID;       // first command id
    UINT nLastID;   // last command id (inclusive)
    AFX_PMSG pfn;   // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when only the presence of a handler is asked.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

constexpr UINT CN_COMMAND = 0;
constexpr UINT CN_UPDATE_COMMAND_UI = 0xFFFFFFFFu;

#define afx_msg

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks the command up in this object's maps. pExtra is the CCmdUI of an update request. With
    // pHandlerInfo set, only reports whether a handler exists (and where) without calling it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The first entry of this object's maps (most derived first) for the message, code and id; null if none.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state of one user-interface item for ON_UPDATE_COMMAND_UI handlers. Menus and toolbars derive from it
// and apply what the handler asked; the base records it.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCSTR text);

    // Offers the item to target's update handlers. When none handles it and disableIfNoHandler is set, an
    // item without a command handler is disabled. Returns whether an update handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // What the handler asked, for the owner of the item to apply.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bCheckChanged = FALSE;
    CString m_strText;
    BOOL m_bTextChanged = FALSE;
};

namespace fw {

template <typename T>
struct MemberFn;
template <typename C, typename R, typename... A>
struct MemberFn<R (C::*)(A...)> {
    using Class = C;
    using Sig = R(A...);
};

template <auto F, typename Sig>
constexpr bool HasSignature = std::is_same_v<typename MemberFn<decltype(F)>::Sig, Sig>;

template <auto F>
auto* TargetOf(CCmdTarget* t)
{
    using C = typename MemberFn<decltype(F)>::Class;
    static_assert(std::is_base_of_v<CCmdTarget, C>, "handler of a message map must belong to a command target");
    return static_cast<C*>(t);
}

template <auto F>
LRESULT ThunkCommand(CCmdTarget* t, UINT, WPARAM, LPARAM)
{
    static_assert(HasSignature<F, void()>, "ON_COMMAND handler must be void ()");
    (TargetOf<F>(t)->*F)();
    return 0;
}

template <auto F>
LRESULT ThunkCommandRange(CCmdTarget* t, UINT id, WPARAM, LPARAM)
{
    static_assert(HasSignature<F, void(UINT)>, "ON_COMMAND_RANGE handler must be void (UINT)");
    (TargetOf<F>(t)->*F)(id);
    return 0;
}

template <auto F>
LRESULT ThunkUpdateUi(CCmdTarget* t, UINT, WPARAM, LPARAM lParam)
{
    static_assert(HasSignature<F, void(CCmdUI*)>, "ON_UPDATE_COMMAND_UI handler must be void (CCmdUI*)");
    (TargetOf<F>(t)->*F)(reinterpret_cast<CCmdUI*>(lParam));
    return 0;
}

template <auto F>
LRESULT ThunkUpdateUiRange(CCmdTarget* t, UINT, WPARAM, LPARAM lParam)
{
    return ThunkUpdateUi<F>(t, 0, 0, lParam);
}

}  // namespace fw

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                    \
            {0, 0, 0, 0, nullptr}};                                                          \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
        return &messageMap;                                                                  \
    }

#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), &::fw::ThunkCommand<&ThisClass::memberFxn>},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                   \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), \
     &::fw::ThunkCommandRange<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), \
     &::fw::ThunkUpdateUi<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                      \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), \
     &::fw::ThunkUpdateUiRange<&ThisClass::memberFxn>},
// A control notification by code: the handler is void ().
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                               \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
     &::fw::ThunkCommand<&ThisClass::memberFxn>},
