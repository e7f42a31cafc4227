/*
 * Carries an image-processing dialog from opening to result, with helpers for registry settings
 * and parameter files. Set binds the document and images before the dialog opens; OnInitDialog
 * then restores the settings and fills the controls. OnOK checks the values and calls
 * ProcessFinal, which secures the old pixels through PrepareUndoBuf and runs ImageProc inside
 * RunFinal. When that run fails, RestoreTarget brings the pixels back, guided by
 * m_bUndoFilledHere, which records whether this dialog filled the undo image.
 */
#include "PicDialog.h"

#include <new>

#include "App.h"
#include "Busy.h"
#include "DataExchange.h"
#include "Document.h"
#include "FwException.h"
#include "ImageInfo.h"
#include "NumericDDX.h"
#include "PicStrings.h"
#include "PrivateProfile.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

IMPLEMENT_DYNAMIC(CPicDialog, CDialog)

BEGIN_MESSAGE_MAP(CPicDialog, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr int kParamTextLimit = 1024;  // texts are read up to 1,023 characters

CString FileSection() { return PicLoadString(IDS_PIC_FILE_SECTION); }

}  // namespace

CPicDialog::CPicDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CPicDialog::Create(UINT templateId, CWnd* parent) { return CDialog::Create(templateId, parent); }

BOOL CPicDialog::CheckValue()
{
    UpdateData(TRUE);
    return TRUE;
}

void CPicDialog::UpdateRegistry(BOOL save, const char* section)
{
    if (!section) return;
    CRegistry::UpdateReg(section, "Position", this, save);
}

BOOL CPicDialog::ImageProc(CRect* /*rect*/, BOOL /*final*/) { return TRUE; }

void CPicDialog::DoDataExchange(CDataExchange* /*dx*/) {}

void CPicDialog::Set(CDocument* doc, CVelImage* image, CVelImage* undo)
{
    m_pDoc = doc;
    m_pImage = image;
    m_pUndo = undo;
    // The title is taken once here and OnInitDialog puts it into the caption, so Set has to come
    // before the window is created.
    m_strTitle = doc ? doc->GetTitle() : CString();
}

BOOL CPicDialog::PrepareUndoBuf(int mode)
{
    // TRUE means the caller may go on, also when there was nothing to do. An undo image that
    // already has content is left alone, because by now the target may hold processed pixels that
    // would replace the original ones.
    if (!m_bUndo || !m_pUndo || !m_pImage || m_pImage->IsEmpty() || !m_pUndo->IsEmpty()) return TRUE;
    if (mode != UNDOBUF_SWAP && mode != UNDOBUF_COPY) return TRUE;
    const CString text = PicLoadString(IDS_PIC_MAKING_UNDO);
    HWND main = AfxGetMainWnd();
    try {
        if (mode == UNDOBUF_SWAP) {
            if (!m_pUndo->Create(*m_pImage, main, text)) return FALSE;
            // The swap moves the original samples into the undo image and leaves the new blank in
            // the target, so ImageProc starts from a target without the old pixels.
            m_pImage->Swap(*m_pUndo);
            CopyImageInfo(*m_pImage, *m_pUndo);  // the blank takes the samples' place, not the header's
        } else {
            m_pUndo->CopyImage(*m_pImage, main, text);
        }
    } catch (CMemoryException* e) {
        e->Delete();
        // Emptied so that later calls, which test IsEmpty, do not take a partly made undo image
        // for a good one.
        m_pUndo->Empty();
        return FALSE;
    }
    m_bUndoFilledHere = true;
    return TRUE;
}

LRESULT CPicDialog::SendMessageToView(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pDoc) return 0;
    LRESULT result = 0;
    for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos;) {
        CView* view = m_pDoc->GetNextView(pos);
        if (view) result = view->SendMessage(message, wParam, lParam);
    }
    return result;
}

int CPicDialog::UpdateReg(const char* section, const char* name, int def, int& value, CRegistry::DATATYPE type,
                          BOOL save)
{
    return CRegistry::UpdateReg(section, name, def, value, type, save);
}

int CPicDialog::UpdateReg(const char* section, const char* name, double def, double& value, BOOL save)
{
    return CRegistry::UpdateReg(section, name, def, value, save);
}

int CPicDialog::UpdateReg(const char* section, const char* name, CString def, CString& value, BOOL save)
{
    return CRegistry::UpdateReg(section, name, def, value, save);
}

int CPicDialog::UpdateReg(const char* section, const char* name, CRect def, CRect& value, BOOL save)
{
    return CRegistry::UpdateReg(section, name, def, value, save);
}

int CPicDialog::UpdateReg(const char* section, const char* name, CSize def, CSize& value, BOOL save)
{
    return CRegistry::UpdateReg(section, name, def, value, save);
}

// ---- parameter files

void CPicDialog::SetParamFileProperty(const CString& id, const CString& version, const CString& owner)
{
    // The path must have been set with SetParameterFile before any of the parameter calls, since
    // they all work on m_strParamFile.
    const CString section = FileSection();
    WritePrivateProfileString(section, PicLoadString(IDS_PIC_FILE_OWNER), owner, m_strParamFile);
    WritePrivateProfileString(section, PicLoadString(IDS_PIC_FILE_ID), id, m_strParamFile);
    WritePrivateProfileString(section, PicLoadString(IDS_PIC_FILE_VERSION), version, m_strParamFile);
}

void CPicDialog::SetParamFileProperty(CString id, CString version)
{
    SetParamFileProperty(id, version, PicLoadString(IDS_PIC_FILE_OWNER_NAME));
}

void CPicDialog::GetParamFileProperty(CString& id, CString& version)
{
    CString owner;
    GetParamFileProperty(id, version, owner);
}

void CPicDialog::GetParamFileProperty(CString& id, CString& version, CString& owner)
{
    const CString section = FileSection();
    // The empty default makes an absent entry clear the caller's string instead of leaving its
    // earlier content.
    UpdateParam(section, PicLoadString(IDS_PIC_FILE_ID), CString(), id, FALSE);
    UpdateParam(section, PicLoadString(IDS_PIC_FILE_VERSION), CString(), version, FALSE);
    UpdateParam(section, PicLoadString(IDS_PIC_FILE_OWNER), CString(), owner, FALSE);
}

void CPicDialog::UpdateParam(CString section, CString key, int def, int& value, BOOL save)
{
    if (save) {
        CString text;
        text.Format("%d", value);
        WritePrivateProfileString(section, key, text, m_strParamFile);
    } else {
        value = static_cast<int>(GetPrivateProfileInt(section, key, def, m_strParamFile));
    }
}

void CPicDialog::UpdateParam(CString section, CString key, double def, double& value, BOOL save)
{
    CString text;
    if (save) {
        // Six decimals are kept, so 0.12345678 is stored as 0.123457.
        text.Format("%f", value);
        WritePrivateProfileString(section, key, text, m_strParamFile);
    } else {
        CString defText;
        defText.Format("%f", def);
        // Reading goes through the text version, so the default is rounded to six decimals as
        // well. It applies only when the key is absent; a stored text that is not a number gives
        // 0.
        UpdateParam(section, key, defText, text, FALSE);
        value = NumericTextToDouble(text);
    }
}

void CPicDialog::UpdateParam(CString section, CString key, CString def, CString& value, BOOL save)
{
    if (save) {
        WritePrivateProfileString(section, key, value, m_strParamFile);
    } else {
        char buffer[kParamTextLimit];
        GetPrivateProfileString(section, key, def, buffer, sizeof(buffer), m_strParamFile);
        value = buffer;
    }
}

void CPicDialog::UpdateParamBOOL(CString section, CString key, BOOL def, BOOL& value, BOOL save)
{
    if (save) {
        WritePrivateProfileString(section, key, value ? "yes" : "no", m_strParamFile);
        return;
    }
    CString text;
    UpdateParam(section, key, CString(def ? "yes" : "no"), text, FALSE);
    // Only "yes" and "true", in any letter case, count as TRUE. Any other stored text, "1"
    // included, is FALSE whatever def says.
    value = (text.CompareNoCase("yes") == 0 || text.CompareNoCase("true") == 0) ? TRUE : FALSE;
}

void CPicDialog::RemoveParamSection(CString section)
{
    // A null key removes the whole section with its entries.
    WritePrivateProfileString(section, nullptr, nullptr, m_strParamFile);
}

int CPicDialog::PixelToDLU(int value, BOOL vertical)
{
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. With a base of 8 by 16, 100 pixels are 50 units either way. The base belongs to
    // the system font, whatever font the dialog uses.
    const LONG base = GetDialogBaseUnits();
    return vertical ? MulDiv(value, 8, HIWORD(base)) : MulDiv(value, 4, LOWORD(base));
}

int CPicDialog::DLUToPixel(int value, BOOL vertical)
{
    // MulDiv rounds to the nearest whole number, so a round trip can shift a size: with a base
    // width of 8, 15 pixels become 8 units and then 16 pixels.
    const LONG base = GetDialogBaseUnits();
    return vertical ? MulDiv(value, HIWORD(base), 8) : MulDiv(value, LOWORD(base), 4);
}

// ---- life cycle

BOOL CPicDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Kept before the title is added, because the failure message in RunFinal names the dialog by
    // this plain caption.
    GetWindowText(m_strCaption);
    if (!m_strTitle.IsEmpty()) {
        CString caption;
        caption.Format("%s [ %s ]", m_strCaption.GetString(), m_strTitle.GetString());
        SetWindowText(caption);
    }
    // Settings are restored before UpdateData(FALSE), so that the controls show the restored
    // values and not the constructor's.
    UpdateRegistry(FALSE, nullptr);
    UpdateData(FALSE);
    return TRUE;
}

void CPicDialog::OnOK()
{
    // Read here as well as in the base CheckValue, so an override that does not call the base
    // still finds the members up to date.
    UpdateData(TRUE);
    m_bError = FALSE;
    if (!CheckValue()) return;
    // The result is not used: the dialog closes with OK even after a failure, and the caller
    // learns of it from m_bError. Only a refusal by CheckValue keeps the dialog open.
    ProcessFinal();
    CDialog::OnOK();
}

BOOL CPicDialog::ProcessFinal()
{
    CRect selection;
    CRect* rect = nullptr;
    if (m_pDoc) {
        POSITION pos = m_pDoc->GetFirstViewPosition();
        if (CView* view = pos ? m_pDoc->GetNextView(pos) : nullptr) {
            // SendMessage returns only after the view has handled the message, so a pointer to the
            // local rectangle is valid for the call. Without a view, rect stays null.
            view->SendMessage(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&selection), 0);
            rect = &selection;
        }
    }

    bool outOfMemory = false;
    BOOL done = FALSE;
    {
        // The inner block ends the wait cursor before the memory message below is shown.
        CWaitCursor wait;
        if (PrepareUndoBuf(UNDOBUF_SWAP))
            done = RunFinal(rect, &outOfMemory);
        else
            outOfMemory = true;  // the target was left as it was
    }
    if (!done) {
        m_bError = TRUE;
        if (outOfMemory) AfxMessageBox(IDS_PIC_NO_MEMORY, MB_OK);
    }
    return done;
}

BOOL CPicDialog::RunFinal(CRect* rect, bool* outOfMemory)
{
    // ImageProc can report trouble by just returning FALSE. Comparing these counters after the run
    // tells a memory shortage or a user's stop from an ordinary failure.
    const UINT memoryBefore = AfxOutOfMemoryCount();
    const UINT stopsBefore = AfxBusyStopCount();
    BOOL ok = FALSE;
    bool threw = false;
    try {
        // Pixels outside a smaller selection keep their unprocessed values.
        if (rect && m_pImage && m_pUndo && !m_pUndo->IsEmpty() &&
            (rect->Width() != m_pImage->GetWidth() || rect->Height() != m_pImage->GetHeight())) {
            // After the undo swap the target is blank, so with a selection of 200 x 100 in an 800
            // x 600 image the rest would stay blank. A selection of the full size skips this copy.
            CopyUndoIntoTarget(PicLoadString(IDS_PIC_PREPARING));
        }
        ok = ImageProc(rect, TRUE);
    } catch (CMemoryException* e) {
        e->Delete();
        threw = true;
        *outOfMemory = true;
    } catch (CException* e) {
        e->Delete();
        threw = true;
    } catch (const std::bad_alloc&) {
        threw = true;
        *outOfMemory = true;
    }
    if (ok && !threw) return TRUE;

    // Done before any message box, so the target is already restored while the message is on
    // screen.
    RestoreTarget();
    if (!*outOfMemory && AfxOutOfMemoryCount() != memoryBefore) *outOfMemory = true;
    // Memory shortage takes precedence over a stop. A stop shows no message, since the user asked
    // for it.
    const bool stopped = !*outOfMemory && AfxBusyStopCount() != stopsBefore;
    if (!*outOfMemory && !stopped) {
        CString text;
        text.Format(PicLoadString(IDS_PIC_PROC_FAILED), m_strCaption.GetString());
        AfxMessageBox(text, MB_OK);
    }
    return FALSE;
}

void CPicDialog::CopyUndoIntoTarget(const CString& text)
{
    // Needs both images to be set; RunFinal checks this before calling.
    if (m_pImage->IsColor() == m_pUndo->IsColor()) {
        m_pImage->CopyImage(*m_pUndo, AfxGetMainWnd(), text);
        return;
    }
    // A colour-converting preview changed the target's kind: the unprocessed pixels are given that kind.
    CVelImage converted;
    // The conversion works on a local copy, so the undo image keeps its own kind and pixels.
    converted.CopyImage(*m_pUndo, nullptr, nullptr);
    if (m_pImage->IsColor())
        converted.ToColor();
    else
        converted.ToGray();
    m_pImage->CopyImage(converted, AfxGetMainWnd(), text);
}

void CPicDialog::RestoreTarget()
{
    if (!m_pImage || !m_pUndo || m_pUndo->IsEmpty()) return;
    if (m_bUndoFilledHere) {
        // The undo image holds the pixels from before this dialog: give them back and forget the undo.
        m_pImage->Swap(*m_pUndo);
        // An empty undo image and a cleared flag let a later PrepareUndoBuf fill it afresh.
        m_pUndo->Empty();
        m_bUndoFilledHere = false;
        return;
    }
    // An undo image that was already filled is copied rather than swapped, so it keeps its
    // content.
    try {
        m_pImage->CopyImage(*m_pUndo, nullptr, nullptr);
    } catch (CMemoryException* e) {
        e->Delete();
    }
}

void CPicDialog::OnDestroy()
{
    // Saved before the base handler runs, while the window still exists, because the base
    // UpdateRegistry hands this window over for its "Position" entry.
    UpdateRegistry(TRUE, nullptr);
    CDialog::OnDestroy();
}
