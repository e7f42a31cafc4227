/*
 * Builds a document together with its frame and view, and keeps track of the open documents of one
 * kind. OpenDocumentFile is the main path: it looks for the file among the open documents,
 * otherwise creates document and frame, fills the document and finally updates the frame.
 * Documents and templates point at each other, so AddDocument and RemoveDocument must keep the
 * back pointer and the list in step. Lifetime depends on m_bAutoDelete: with it set, a document
 * goes with its last view; without it, someone has to delete the document.
 */
#include "DocTemplate.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "App.h"
#include "Busy.h"
#include "Document.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "Resources.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
    LoadString(resourceId, m_strDocStrings);
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::AddDocument(CDocument* doc)
{
    if (doc) doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc)
{
    if (doc && doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

// Skips index line breaks and takes the text up to the next one. In "Main\nNote\nNew\nText\n.txt",
// filterExt is 4, so four breaks are passed and ".txt" is the result. A missing field and an empty
// one both give FALSE with empty text.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text.Empty();
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int nl = m_strDocStrings.Find('\n', start);
        if (nl < 0) return FALSE;
        start = nl + 1;
    }
    const int end = m_strDocStrings.Find('\n', start);
    text = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return !text.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass) return nullptr;
    auto* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
    if (!doc) return nullptr;
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    if (!m_pFrameClass) return nullptr;
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // A frame that fails to load has deleted itself.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible)
{
    if (frame) frame->InitialUpdateFrame(doc, visible);
}

// Canonical paths are compared exactly, case included, while the extension is a suffix test that
// ignores case, so A.TXT fits ".txt". An empty path matches no open document, not even an untitled
// one whose own path is empty.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR path, CDocument*& match)
{
    match = nullptr;
    const CString wanted = AfxCanonicalDocPath(path);
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* doc = GetNextDoc(pos);
        if (!wanted.IsEmpty() && doc->GetPathName() == wanted) {
            match = doc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        const QString suffix = QString::fromUtf8(ext.GetString());
        if (QString::fromUtf8(path ? path : "").endsWith(suffix, Qt::CaseInsensitive)) return yesAttemptNative;
    }
    return yesAttemptForeign;
}

BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (!GetNextDoc(pos)->SaveModified()) return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Each document of the list as it stands is closed once: one that refuses (its closing asked and was told no)
    // stays open, and one that an earlier closing has closed already is passed over.
    std::vector<CDocument*> docs;
    for (POSITION pos = GetFirstDocPosition(); pos;) docs.push_back(GetNextDoc(pos));
    for (CDocument* doc : docs) {
        bool listed = false;
        // Only the pointer is compared, since doc may already have been deleted.
        for (POSITION pos = GetFirstDocPosition(); pos && !listed;) listed = GetNextDoc(pos) == doc;
        if (!listed) continue;
        // Read before closing, because OnCloseDocument may delete doc. A deleted document has left
        // the list in its destructor; one without auto-delete must be taken off below.
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->OnCloseDocument();
        if (!autoDelete) RemoveDocument(doc);
    }
}

// --- multiple documents

CMultiDocTemplate::CMultiDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                     CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass)
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // A document that outlives its template must not call RemoveDocument on it from its
    // destructor.
    for (CDocument* doc : m_docList) doc->m_pDocTemplate = nullptr;
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return m_docList.empty() ? nullptr : fw::PositionOf(0); }

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& pos) const
{
    if (!pos) return nullptr;
    const size_t i = fw::IndexOf(pos);
    if (i >= m_docList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = i + 1 < m_docList.size() ? fw::PositionOf(i + 1) : nullptr;
    return m_docList[i];
}

void CMultiDocTemplate::AddDocument(CDocument* doc)
{
    if (!doc || std::find(m_docList.begin(), m_docList.end(), doc) != m_docList.end()) return;
    CDocTemplate::AddDocument(doc);
    m_docList.push_back(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc)
{
    CDocTemplate::RemoveDocument(doc);
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), doc), m_docList.end());
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc)
{
    CString title;
    if (!GetDocString(title, docName)) LoadString(AFX_IDS_UNTITLED, title);
    CString numbered;
    // The number is only tried here; OpenDocumentFile raises the count once OnNewDocument
    // succeeds, so a failed attempt does not use one up. With the name "Note" and a count of 2,
    // the title is Note3.
    numbered.Format("%s%u", title.GetString(), m_nUntitledCount + 1);
    doc->SetTitle(numbered);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL visible)
{
    if (path && *path) {
        CDocument* open = nullptr;
        if (MatchDocType(path, open) == yesAlreadyOpen && open) {
            // Only the first view's frame is activated, and visible plays no part in this case.
            POSITION pos = open->GetFirstViewPosition();
            if (CView* view = open->GetNextView(pos))
                if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
            return open;
        }
    }
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The local copy serves the failure paths below, where destroying the frame may already have
    // deleted doc. While the flag is off, losing the last view cannot lead from OnChangedViewList
    // to OnCloseDocument and its delete.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failing frame must not take the document with it
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC, MB_OK | MB_ICONEXCLAMATION);
        delete doc;
        return nullptr;
    }
    if (!path || !*path) {
        // The title comes before OnNewDocument, so an override can still replace it.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();  // its views go, and an auto-delete document with them
            if (!autoDelete) delete doc;
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        if (!doc->OnOpenDocument(path)) {
            // The document has reported the failure itself.
            frame->DestroyWindow();
            if (!autoDelete) delete doc;
            return nullptr;
        }
        // Until the read has succeeded the path is not recorded, so MatchDocType does not report a
        // half-loaded file as open.
        doc->SetPathName(path);
    }
    // This comes last so that the views' initial update finds the document filled.
    InitialUpdateFrame(frame, doc, visible);
    return doc;
}
