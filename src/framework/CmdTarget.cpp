/*
 * Routes commands to handlers through message maps and works out the state of user interface
 * items. CCmdUI::DoUpdate sends itself through OnCmdMsg as an update request; the handler found by
 * FindMessageEntry calls Enable, SetCheck or SetText, which record a value and a changed flag.
 */
#include "CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {
// The null handler ends the scan of an entry list, so this list is empty; the root map's null base
// getter ends the walk up the classes.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, nullptr}};
const AFX_MSGMAP kRootMap = {nullptr, &kNoEntries[0]};
}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() { return &kRootMap; }
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return &kRootMap; }

// The first match wins, searching this object's own map before its bases. An entry with nID 100
// and nLastID 103 matches id 102.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!e) return FALSE;
    // With pHandlerInfo the call only asks whether a handler exists; nothing is run.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        ui->m_bContinueRouting = FALSE;
        e->pfn(this, nID, 0, reinterpret_cast<LPARAM>(ui));
        // A handler that called ContinueRouting leaves the item to the next target.
        return !ui->m_bContinueRouting;
    }
    e->pfn(this, nID, 0, reinterpret_cast<LPARAM>(pExtra));
    return TRUE;
}

void CCmdUI::Enable(BOOL on)
{
    m_bEnabled = on ? TRUE : FALSE;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    m_nCheck = check;
    m_bCheckChanged = TRUE;
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCSTR text)
{
    m_strText = text;
    m_bTextChanged = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target) return FALSE;
    // Cleared first, so that afterwards it tells whether a handler called Enable; the default
    // below must not override that choice.
    m_bEnableChanged = FALSE;
    if (target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr)) return TRUE;
    if (disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // An item with a command handler but no update handler is enabled, one without any is disabled.
        Enable(target->OnCmdMsg(m_nID, static_cast<int>(CN_COMMAND), this, &info));
    }
    return FALSE;
}
