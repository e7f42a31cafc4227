#include "BatchDocuments.h"

#include "Document.h"
#include "ImgUndoMessage.h"
#include "UndoKind.h"
#include "View.h"

bool PrepareBatchDocumentUndo(CDocument* doc)
{
    if (!doc) return false;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    // A document without a view keeps no undo; nothing then stands in the way of the change.
    return !view || view->SendMessage(WM_IMG_PREPAREUNDO, UNDOBUF_COPY, 0) != 0;
}

void FinishBatchDocumentChange(CDocument* doc)
{
    if (!doc) return;
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr);
}
