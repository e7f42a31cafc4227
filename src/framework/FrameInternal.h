// Pieces shared by the frame's bar, menu and layout code; not for the program.
#pragma once

class QAction;
class QMenu;
class CFrameWnd;

namespace fw {

// Profile entries of a stored bar layout (SaveBarState / LoadBarState / CDockState).
inline constexpr const char* kBarStateEntry = "State";   // binary: the main window's own layout
inline constexpr const char* kBarStateBarsEntry = "Bars";  // "id,visible,floating,x,y;..."
inline constexpr const char* kBarStateSidesEntry = "Sides";  // "side:id,id,0,id;..." (0 between rows)
inline constexpr int kBarStateVersion = 1;

// A command from one of the frame's menus, toolbars or accelerators: its update decides whether it runs;
// then it is sent to the frame and the bars update.
void RunFrameCommand(CFrameWnd* frame, unsigned id, int code);

}  // namespace fw
