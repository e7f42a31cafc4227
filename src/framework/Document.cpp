/*
 * Holds one document's path, title and views, and carries it through opening, saving and closing.
 * Each real change by AddView or RemoveView ends in OnChangedViewList, which renumbers the frames
 * or, when an auto-delete document has lost its last view, closes and deletes it. Saving runs from
 * the file commands through DoSave to the virtual OnSaveDocument. The base class has no contents
 * of its own: its load, save and clear steps are there for a derived document to override.
 */
#include "Document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "CommonDialogs.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "Resources.h"
#include "View.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CString AfxCanonicalDocPath(LPCSTR path)
{
    if (!path || !*path) return CString();
    // The path is made absolute and tidied as text: "docs/../a.txt" under /home/u gives
    // /home/u/a.txt. Symbolic links are not followed, so a link and its target count as different
    // documents.
    const QString p = QDir::cleanPath(QFileInfo(QString::fromUtf8(path)).absoluteFilePath());
    return CString(p.toUtf8().constData());
}

CDocument::CDocument() = default;

// Views are detached directly rather than by RemoveView, whose OnChangedViewList could start
// closing and deleting this object a second time.
CDocument::~CDocument()
{
    // Views still attached lose their document; the template forgets it.
    for (CView* v : m_viewList) v->m_pDocument = nullptr;
    m_viewList.clear();
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title ? title : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR path, BOOL addToMRU)
{
    m_strPathName = AfxCanonicalDocPath(path);
    SetTitle(QFileInfo(QString::fromUtf8(m_strPathName.GetString())).fileName().toUtf8().constData());
    if (addToMRU && !m_strPathName.IsEmpty()) AfxGetDocManager().AddToRecentFileList(m_strPathName);
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.empty() ? nullptr : fw::PositionOf(0); }

CView* CDocument::GetNextView(POSITION& pos) const
{
    if (!pos) return nullptr;
    const size_t i = fw::IndexOf(pos);
    if (i >= m_viewList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = i + 1 < m_viewList.size() ? fw::PositionOf(i + 1) : nullptr;
    return m_viewList[i];
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
    // This must come before the new assignment, as RemoveView clears view->m_pDocument. It may
    // also close and delete the former document if this was its last view.
    if (view->m_pDocument && view->m_pDocument != this) view->m_pDocument->RemoveView(view);
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // m_closing keeps the removals made during OnCloseDocument from starting another close. After
    // the call below the object is deleted, so neither this method nor its callers may touch
    // members afterwards.
    if (m_viewList.empty() && m_bAutoDelete && !m_closing) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    const std::vector<CView*> views = m_viewList;  // a view may close itself
    // Checking the live list skips views that an earlier OnUpdate has removed.
    for (CView* v : views)
        if (v != sender && std::find(m_viewList.begin(), m_viewList.end(), v) != m_viewList.end())
            v->OnUpdate(sender, hint, hintObject);
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CFrameWnd*> frames;
    for (CView* v : m_viewList) {
        CFrameWnd* f = v->GetParentFrame();
        if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
    }
    // Frames are numbered, not views: two views in one frame leave its number at 0, while two
    // frames get 1 and 2.
    int n = 1;
    for (CFrameWnd* f : frames) {
        f->m_nWindow = frames.size() > 1 ? n++ : 0;
        f->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR path)
{
    QFile file(QString::fromUtf8(path ? path : ""));
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Contents are cleared only once the file is known to open, so a failure leaves them alone.
    // Reading the data is left to an override.
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Refuses until a derived class overrides it; DoSave then leaves the path unchanged.
BOOL CDocument::OnSaveDocument(LPCSTR)
{
    AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CDocument::OnCloseDocument()
{
    if (m_closing) return;
    m_closing = true;
    const BOOL autoDelete = m_bAutoDelete;
    // Destroying a frame removes its views from the list.
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else {
            view->DestroyWindow();
        }
        // A view still in front after its window was destroyed is dropped here, otherwise the loop
        // would not end.
        if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
    }
    m_closing = false;
    DeleteContents();
    // Nothing may use the document after this; a caller that needs m_bAutoDelete has to read it
    // beforehand.
    if (autoDelete) delete this;
}

void CDocument::DeleteContents() {}

BOOL CDocument::SaveModified()
{
    if (!IsModified()) return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle
                                           : CString(QFileInfo(QString::fromUtf8(m_strPathName.GetString()))
                                                         .fileName().toUtf8().constData());
    if (name.IsEmpty()) LoadString(AFX_IDS_UNTITLED, name);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    // A failed save or a cancelled file dialog gives FALSE and stops the closing just as Cancel
    // does; No goes on without saving.
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    for (CView* v : m_viewList)
        if (v->GetParentFrame() != frame) return TRUE;  // another frame still shows the document
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::DoSave(LPCSTR path, BOOL replace)
{
    CString target(path ? path : "");
    if (target.IsEmpty()) {
        CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CString filterName, filterExt;
        if (m_pDocTemplate) {
            m_pDocTemplate->GetDocString(filterName, CDocTemplate::filterName);
            m_pDocTemplate->GetDocString(filterExt, CDocTemplate::filterExt);
        }
        CString filter;
        // The name "Text" and the extension ".txt" make "Text|*.txt||"; the default extension
        // passed below loses its dot and becomes "txt".
        if (!filterName.IsEmpty() && !filterExt.IsEmpty()) filter = filterName + "|*" + filterExt + "||";
        CFileDialog dialog(FALSE, filterExt.IsEmpty() ? nullptr : filterExt.Mid(filterExt[0] == '.' ? 1 : 0).GetString(),
                           name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.IsEmpty() ? nullptr : filter.GetString());
        if (dialog.DoModal() != IDOK) return FALSE;
        target = dialog.GetPathName();
        if (target.IsEmpty()) return FALSE;
    }
    if (!OnSaveDocument(target)) return FALSE;
    // With replace unset the document keeps its old path and title, as when saving a copy.
    if (replace) SetPathName(target);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    const QFileInfo info(QString::fromUtf8(m_strPathName.GetString()));
    // An existing file that cannot be written leads to the dialog; one that has vanished is saved
    // again under its old path.
    if (m_strPathName.IsEmpty() || (info.exists() && !info.isWritable())) return DoSave(nullptr);
    return DoSave(m_strPathName);
}

void CDocument::OnFileClose()
{
    if (!SaveModified()) return;
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The document's own handlers come first; only commands they leave unhandled reach the
    // template.
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
