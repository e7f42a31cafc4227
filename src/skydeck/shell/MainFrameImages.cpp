// The frame's part in the image windows: titles of new images, captions after a zoom, and the duplicate
// command that opens a copy of the active image under a free name beside it.
#include <cstdlib>

#include "App.h"
#include "DocManager.h"
#include "DlgDuplicate.h"
#include "DlgYesNoAll.h"
#include "DocTemplate.h"
#include "Document.h"
#include "DrawingTools.h"
#include "DuplicateName.h"
#include "FwException.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "Resources.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "View.h"

namespace {
constexpr UINT IDS_NEW_TITLE = 1316;
constexpr UINT IDS_NO_MEMORY_VM = 1314;
constexpr UINT IDS_DUPLICATING = 1353;

bool SamePathAsOpenDocument(CDocTemplate* tmpl, const CString& path)
{
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CDocument* doc = tmpl->GetNextDoc(pos);
        if (doc && !doc->GetPathName().IsEmpty() && doc->GetPathName().CompareNoCase(path) == 0) return true;
    }
    return false;
}
}  // namespace

CString CMainFrame::GetNewTitle()
{
    const CString format = ImageWinString(IDS_NEW_TITLE);
    CString title;
    do {
        title.Format(format, m_nNewTitle++);
    } while (!CPicDoc::IsUniqueTitle(title));
    return title;
}

void CMainFrame::StepBackNewTitle()
{
    if (m_nNewTitle > 1) --m_nNewTitle;
}

void CMainFrame::RefreshFrameTitle(CView* view)
{
    if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) frame->OnUpdateFrameTitle(TRUE);
}

int CMainFrame::AskYesNoAll(const CString& text, BOOL noToAll)
{
    CDlgYesNoAll dialog(this, text, 0);
    dialog.m_bNoToAll = noToAll ? 1 : 0;
    dialog.DoModal();
    return dialog.m_nResult;
}

std::int64_t CMainFrame::GetImageMemoryUsed()
{
    CDocManager& manager = AfxGetDocManager();
    POSITION tpos = manager.GetFirstDocTemplatePosition();
    CDocTemplate* tmpl = tpos ? manager.GetNextDocTemplate(tpos) : nullptr;
    if (!tmpl) return 0;
    const auto bytes = [](const CVelImage* image) -> std::int64_t {
        if (!image || image->IsEmpty()) return 0;
        return static_cast<std::int64_t>(std::abs(image->GetBitsPixel()) / 8) * image->GetPlanes() *
               image->GetHeight() * image->GetWidth();
    };
    std::int64_t total = 0;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        auto* doc = dynamic_cast<CVelimgDoc*>(tmpl->GetNextDoc(pos));
        if (!doc) continue;
        total += bytes(doc->GetImage()) + bytes(doc->GetUndoImage());
    }
    return total;
}

std::int64_t CMainFrame::GetImageWindowMemory()
{
    // A kept window's own share: the document, the view with its geometry and lists, the child frame and
    // their widgets (about 45 KB each in the offscreen tests; counted with room).
    constexpr std::int64_t kWindowBytes = 64 * 1024;
    // A header card: its 80 characters in a string of its own.
    constexpr std::int64_t kCardBytes = 128;
    CDocManager& manager = AfxGetDocManager();
    POSITION tpos = manager.GetFirstDocTemplatePosition();
    CDocTemplate* tmpl = tpos ? manager.GetNextDocTemplate(tpos) : nullptr;
    if (!tmpl) return 0;
    const auto bytes = [](const CVelImage* image) -> std::int64_t {
        if (!image || image->IsEmpty()) return 0;
        return static_cast<std::int64_t>(std::abs(image->GetBitsPixel()) / 8) * image->GetPlanes() *
                   image->GetHeight() * image->GetWidth() +
               kCardBytes * image->GetFitsHeader().GetCount();
    };
    std::int64_t total = 0;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        auto* doc = dynamic_cast<CVelimgDoc*>(tmpl->GetNextDoc(pos));
        if (!doc) continue;
        total += kWindowBytes + bytes(doc->GetImage()) + bytes(doc->GetUndoImage());
        for (POSITION vpos = doc->GetFirstViewPosition(); vpos;)
            if (auto* view = dynamic_cast<CVelimgView*>(doc->GetNextView(vpos))) total += view->GetDisplayMemory();
    }
    return total;
}

void CMainFrame::OnDuplicate()
{
    CWaitCursor wait;
    CMDIChildWnd* child = MDIGetActive();
    auto* source = child ? dynamic_cast<CVelimgDoc*>(child->GetActiveDocument()) : nullptr;
    CDocTemplate* tmpl = source ? source->GetDocTemplate() : nullptr;
    if (!tmpl) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }

    // An image never saved has no path: its title names it, and so does its copy.
    const bool untitled = source->GetPathName().IsEmpty();
    DuplicatePath parts = SplitDuplicatePath(untitled ? source->GetTitle() : source->GetPathName());
    const CString sourceName = parts.base + parts.ext;
    parts.base = StripCopyNumber(parts.base);
    const CString stem = ProposeDuplicateStem(parts, [&](const CString& path) {
        return untitled ? !CPicDoc::IsUniqueTitle(path) : SamePathAsOpenDocument(tmpl, path);
    });

    CDlgDuplicate dialog(this);
    dialog.m_strSrcTitle = sourceName;
    dialog.m_strTitle = stem + parts.ext;
    dialog.m_strDrive = parts.drive;
    dialog.m_strDir = parts.folder;
    dialog.m_pDocTemplate = tmpl;
    if (dialog.DoModal() != IDOK) return;
    const CString newPath = parts.drive + parts.folder + dialog.m_strTitle;

    CDocument* created = tmpl->CreateNewDocument();
    auto* doc = dynamic_cast<CVelimgDoc*>(created);
    if (!doc) {
        delete created;
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return;
    }
    // The new document stays while its window is made, so a failure here deletes it once, below.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return;
    }

    auto* image = new CVelImage;
    try {
        image->CopyImage(*source->GetImage(), this, ImageWinString(IDS_DUPLICATING));
    } catch (CMemoryException* e) {
        e->Delete();
        delete image;
        doc->m_bAutoDelete = FALSE;  // the window's view is the document's last: close it once, below
        frame->DestroyWindow();
        doc->m_bAutoDelete = autoDelete;
        AfxMessageBox(ImageWinString(IDS_NO_MEMORY_VM), MB_OK | MB_ICONEXCLAMATION);
        doc->OnCloseDocument();
        return;
    }
    doc->SetImage(image);
    image->SetSaveableFormat(CVelImageIO::IsFileFormatSaveable(CVelImageIO::GetFileType(newPath)));
    image->SetSaveableFile(0);
    if (untitled) doc->SetTitle(newPath);
    else doc->SetPathName(newPath, FALSE);
    doc->SetModifiedFlag(TRUE);
    tmpl->InitialUpdateFrame(frame, doc, TRUE);
}
