// Document templates: which document, frame and view classes make up one kind of window, and the open
// documents of that kind. The strings of a template are its resource id's string: "window title\ndocument
// name\nnew-file name\nfilter name\nfilter extension\nfile type id\nfile type name".
#pragma once

#include <vector>

#include "CmdTarget.h"
#include "FwString.h"
#include "RuntimeClass.h"
#include "WinTypes.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

    CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
    ~CDocTemplate() override;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;

    // Null when the class cannot be created.
    virtual CDocument* CreateNewDocument();
    // A frame for doc (with its view), or null; other is a frame of the same document to copy from.
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    // Views get their initial update and the frame is shown only when visible is set.
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible = TRUE);
    // Null path: a new untitled document. A document already open under the path is activated instead.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* doc) = 0;
    // yesAlreadyOpen (with match set) when a document of this template has the path; yesAttemptNative
    // when the extension is the template's; yesAttemptForeign otherwise.
    virtual Confidence MatchDocType(LPCSTR path, CDocument*& match);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
    ~CMultiDocTemplate() override;

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& pos) const override;
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) override;
    void SetDefaultTitle(CDocument* doc) override;

    UINT m_nUntitledCount = 0;

private:
    std::vector<CDocument*> m_docList;
};

namespace fw {
// Iteration positions of the framework's lists: index + 1, null at the end.
inline POSITION PositionOf(size_t index) { return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1)); }
inline size_t IndexOf(POSITION pos) { return static_cast<size_t>(reinterpret_cast<std::uintptr_t>(pos)) - 1; }
}  // namespace fw
