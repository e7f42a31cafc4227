// The base of every image-processing dialog: binds a modal dialog to one image document, its displayed
// image (the target) and its undo image, which the dialog borrows and never frees.
//
// The caller prepares the document's undo state, constructs the dialog, calls Set and DoModal, then reads
// the result and m_bError: OK with m_bError FALSE means the target holds the result; with m_bError TRUE the
// processing failed or was stopped, the target is back as it was before (when there was an undo image to
// bring it back from) and the caller leaves the document unmodified.
//
// Settings: UpdateRegistry(FALSE) runs when the dialog opens and UpdateRegistry(TRUE) when it is destroyed
// (OK and Cancel alike). Parameter files are INI texts at m_strParamFile with an identity in section
// "General" (FileOwner, FileId, FileVersion).
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "Geometry.h"
#include "Registry.h"
#include "RuntimeClass.h"
#include "UndoKind.h"
#include "WinTypes.h"
#include "WndMsgMap.h"

class CDataExchange;
class CDocument;
class CVelImage;

class CPicDialog : public CDialog {
    DECLARE_DYNAMIC(CPicDialog)
public:
    CPicDialog(UINT templateId, CWnd* parent = nullptr);

    BOOL m_bError = FALSE;     // the last OK's ImageProc failed or was stopped
    BOOL m_bUndo = TRUE;       // FALSE: PrepareUndoBuf does nothing
    CString m_strTitle;        // the document's title, empty without one
    CDocument* m_pDoc = nullptr;
    CVelImage* m_pImage = nullptr;  // the target, written by ImageProc
    CVelImage* m_pUndo = nullptr;   // null: the document keeps no undo image
    CString m_strParamFile;

    // Modeless, from the template with that id.
    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
    // Reads the controls into the members; a derived dialog refuses bad values with its own message.
    virtual BOOL CheckValue();
    // Stores (save) or restores the dialog's settings. The base keeps the placement as "Position" of
    // section; null does nothing. Derived dialogs call it with their own section, whatever they were given.
    virtual void UpdateRegistry(BOOL save, const char* section);
    // Computes the target inside rect (image coordinates; null: the whole image). final: the one run on OK,
    // with progress and Esc. FALSE on failure. The base changes nothing.
    virtual BOOL ImageProc(CRect* rect, BOOL final);

    void Set(CDocument* doc, CVelImage* image, CVelImage* undo);
    // Fills an empty undo image once per dialog (UNDOBUF_SWAP or UNDOBUF_COPY). FALSE only when memory
    // ran out; the target is then as it was and the undo image empty.
    BOOL PrepareUndoBuf(int mode);
    // Sends to every view of the document in order; the last view's result, 0 without views.
    LRESULT SendMessageToView(UINT message, WPARAM wParam, LPARAM lParam);

    static int UpdateReg(const char* section, const char* name, int def, int& value, CRegistry::DATATYPE type,
                         BOOL save);
    static int UpdateReg(const char* section, const char* name, double def, double& value, BOOL save);
    static int UpdateReg(const char* section, const char* name, CString def, CString& value, BOOL save);
    static int UpdateReg(const char* section, const char* name, CRect def, CRect& value, BOOL save);
    static int UpdateReg(const char* section, const char* name, CSize def, CSize& value, BOOL save);

    void SetParameterFile(CString path) { m_strParamFile = path; }
    void SetParamFileProperty(const CString& id, const CString& version, const CString& owner);
    void SetParamFileProperty(CString id, CString version);  // owner "Vimora"
    void GetParamFileProperty(CString& id, CString& version);
    void GetParamFileProperty(CString& id, CString& version, CString& owner);

protected:
    void UpdateParam(CString section, CString key, int def, int& value, BOOL save);
    void UpdateParam(CString section, CString key, double def, double& value, BOOL save);
    void UpdateParam(CString section, CString key, CString def, CString& value, BOOL save);
    void UpdateParamBOOL(CString section, CString key, BOOL def, BOOL& value, BOOL save);
    void RemoveParamSection(CString section);
    static int PixelToDLU(int value, BOOL vertical);
    static int DLUToPixel(int value, BOOL vertical);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // The OK processing after the values were checked: the selection from the first view, the undo image,
    // the unprocessed pixels outside the selection, ImageProc once with progress. On failure the target is
    // back as it was, m_bError is TRUE, the failure has been shown and FALSE comes back.
    BOOL ProcessFinal();
    // The whole undo image into the target, converted to the target's kind (grey or colour) when a
    // preview changed it.
    void CopyUndoIntoTarget(const CString& text);

private:
    // Runs ImageProc once for OK; FALSE when it failed, threw or was stopped. A failure that was neither
    // memory nor the user's stop is shown here; outOfMemory tells the caller to show the memory message.
    BOOL RunFinal(CRect* rect, bool* outOfMemory);
    // Brings the target back from the undo image after a failed run.
    void RestoreTarget();
    // The dialog's caption without the document title added by OnInitDialog.
    CString m_strCaption;
    bool m_bUndoFilledHere = false;
};
