// Messages of frames: dropped files (WM_DROPFILES with an HDROP), the menu loop, and their map entries.
#pragma once

#include <vector>

#include "FwString.h"
#include "Wnd.h"

// The files of one drop. The receiver calls DragFinish when done (the default handler does).
struct CDropFiles {
    std::vector<CString> files;
};
using HDROP = CDropFiles*;

// index 0xFFFFFFFF: the number of files. Otherwise copies the index-th path (UTF-8, '/' separators) into
// buffer (at most size bytes with the terminator) and returns its length; a null buffer returns the length.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);

namespace fw {

template <auto F>
LRESULT ThunkDropFiles(CCmdTarget* t, UINT, WPARAM w, LPARAM)
{
    static_assert(HasSignature<F, void(HDROP)>, "OnDropFiles must be void (HDROP)");
    (TargetOf<F>(t)->*F)(reinterpret_cast<HDROP>(w));
    return 0;
}

template <auto F>
LRESULT ThunkMenuLoop(CCmdTarget* t, UINT, WPARAM w, LPARAM)
{
    static_assert(HasSignature<F, void(BOOL)>, "menu-loop handlers must be void (BOOL)");
    (TargetOf<F>(t)->*F)(static_cast<BOOL>(w));
    return 0;
}

}  // namespace fw

#define ON_WM_DROPFILES() FW_WM_ENTRY(WM_DROPFILES, ThunkDropFiles<&ThisClass::OnDropFiles>)
// wParam: TRUE for a context menu (the frame's menu bar sends FALSE)
#define ON_WM_ENTERMENULOOP() FW_WM_ENTRY(WM_ENTERMENULOOP, ThunkMenuLoop<&ThisClass::OnEnterMenuLoop>)
#define ON_WM_EXITMENULOOP() FW_WM_ENTRY(WM_EXITMENULOOP, ThunkMenuLoop<&ThisClass::OnExitMenuLoop>)
