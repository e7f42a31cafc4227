// Undo kinds of an edit: how an image document (and an image dialog, for the first two) prepares its undo
// state before the image changes.
#pragma once

enum UndoKind {
    UNDOBUF_SWAP = 0,     // the undo image takes the pixels, the image becomes a blank of the same format
    UNDOBUF_COPY = 1,     // the undo image becomes a copy; the edit works in place
    UNDOBUF_NONE = 2,     // nothing can be undone
    UNDOBUF_PEN = 3,      // the pen's list of changed pixels
    UNDOBUF_LEVEL = 4,    // the display levels before the change
    UNDOBUF_DEFAULT = 5,  // the user's undo-timing setting decides
};
