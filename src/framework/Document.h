// CDocument: the data of one open file (or of an untitled new one) and the list of views that show it.
// Created by its template; closing its last frame closes it, and with m_bAutoDelete it deletes itself.
// Serialize is never used: a document that reads or writes a file overrides OnOpenDocument and
// OnSaveDocument.
#pragma once

#include <vector>

#include "CmdTarget.h"
#include "FwString.h"
#include "RuntimeClass.h"
#include "WinTypes.h"

class CDocTemplate;
class CFrameWnd;
class CView;

constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PAGE_SETUP = 57605;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_FILE_MRU_FILE16 = 57631;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    // The title becomes the file name without its folder; addToMRU puts the path on the recent-file list.
    virtual void SetPathName(LPCSTR path, BOOL addToMRU = TRUE);
    void ClearPathName() { m_strPathName.Empty(); }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // views: iteration positions stay valid while the list does not change
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    void AddView(CView* view);
    void RemoveView(CView* view);
    // OnUpdate of every view except sender.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // Numbers the frames showing this document (title:1, title:2 ...) when there are several.
    virtual void UpdateFrameCounts();

    virtual BOOL OnNewDocument();
    // Default: checks the file can be read, then starts empty; reports a failure itself.
    virtual BOOL OnOpenDocument(LPCSTR path);
    // Default: reports that the document cannot be saved (a document that saves overrides this).
    virtual BOOL OnSaveDocument(LPCSTR path);
    // Closes every frame showing the document, empties it and, with m_bAutoDelete, deletes it.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks whether to save a modified document: Yes saves (FALSE when that fails), No discards, Cancel
    // returns FALSE.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd* frame);
    // Saves under path; an empty path asks for one with the save dialog. replace: the document takes the
    // new path.
    virtual BOOL DoSave(LPCSTR path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    // Called when a view was added or removed; the last view gone closes an auto-delete document.
    virtual void OnChangedViewList();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;
    CDocTemplate* m_pDocTemplate = nullptr;  // set by the template

    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_viewList;

    DECLARE_MESSAGE_MAP()

private:
    bool m_closing = false;
};

// The canonical form of a document path (absolute, cleaned), for comparing open documents.
CString AfxCanonicalDocPath(LPCSTR path);
