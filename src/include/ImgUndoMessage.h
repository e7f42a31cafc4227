// The image-view message with which a dialog that edits several open documents prepares each one's undo
// before it changes the image: wParam the undo kind (UndoKind); the view answers nonzero when the undo
// state was made (0 when memory ran out, and the edit should then leave that document alone).
#pragma once

#include "WinTypes.h"

constexpr UINT WM_IMG_PREPAREUNDO = WM_USER + 22;
