// Changing an open document of a batch in place: its undo prepared through its view, then, after the
// change, its modified mark and the redraw of its views.
#pragma once

class CDocument;

// FALSE when the document's undo could not be made (the document is then to be left alone).
bool PrepareBatchDocumentUndo(CDocument* doc);
void FinishBatchDocumentChange(CDocument* doc);
