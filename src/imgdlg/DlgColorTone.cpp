/*
 * Holds four separate colour and tone dialogs. Lab enhancement and tone reduction change the open
 * image, with a preview, and histogram equalisation only asks for confirmation. Separation leaves
 * its source image alone and writes each component into a new document, after checking that the
 * three titles can be used. The dialogs share a few constants but no state.
 */
#include "DlgColorTone.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "App.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "MDIFrame.h"
#include "View.h"
#include "Document.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgLabColorEnhance.h"
#include "ImgOpClass.h"
#include "ImgReduceTone.h"
#include "ImgSeparation.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicDoc.h"
#include "VelImage.h"
#include "ui_8025_DlgLabColorEnhance.h"
#include "ui_8028_DlgSeparation.h"
#include "ui_8035_DlgReduceTone.h"
#include "ui_8085_DlgHistEql.h"

AFX_DIALOG_TEMPLATE(8025, Dlg8025)
AFX_DIALOG_TEMPLATE(8035, Dlg8035)
AFX_DIALOG_TEMPLATE(8085, Dlg8085)
AFX_DIALOG_TEMPLATE(8028, Dlg8028)

namespace {

constexpr UINT kColorToneChars = 7;
constexpr double kLabStep = 0.05;
constexpr double kLabMax = 2.0;
// Edit, spin and trackbar of red, green, yellow and blue.
constexpr int kLabIds[4][3] = {{1218, 1219, 1220}, {1221, 1222, 1223}, {1230, 1231, 1232}, {1224, 1225, 1226}};

}  // namespace

// ---- Lab colour enhancement (settings of its own: the background-smoothing dialog keeps its values apart)

BEGIN_MESSAGE_MAP(CDlgLabColorEnhance, CPicValueDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgLabColorEnhance::CDlgLabColorEnhance(CWnd* parent) : CPicValueDialog(IDD, parent)
{
    // The trackbars run 0 .. 200 for 0 .. 2; typed values are held to 0 .. 2.
    double* values[4] = {&m_dRed, &m_dGreen, &m_dYellow, &m_dBlue};
    // Entry i of values and row i of kLabIds must mean the same colour; yellow comes third
    // although its control ids are the highest.
    for (int i = 0; i < 4; ++i)
        AddValue({kLabIds[i][0], kLabIds[i][1], kLabIds[i][2], 0.0, kLabMax, kLabStep, 100.0, 0.0}, values[i], TRUE);
}
CDlgLabColorEnhance::~CDlgLabColorEnhance() { FreeLab(); }

// Runs from both OnDestroy and the destructor; clearing the pointer makes the second call do
// nothing.
void CDlgLabColorEnhance::FreeLab()
{
    // After a failed conversion m_pLab is the undo image itself, which this dialog only borrows
    // and must not delete.
    if (m_pLab != m_pUndo) delete m_pLab;
    m_pLab = nullptr;
}

void CDlgLabColorEnhance::DoDataExchange(CDataExchange* dx)
{
    CPicValueDialog::DoDataExchange(dx);
    DDX_Double(dx, 1218, m_dRed, TRUE, kColorToneChars);
    DDX_Double(dx, 1221, m_dGreen, TRUE, kColorToneChars);
    DDX_Double(dx, 1230, m_dYellow, TRUE, kColorToneChars);
    DDX_Double(dx, 1224, m_dBlue, TRUE, kColorToneChars);
}

BOOL CDlgLabColorEnhance::OnInitDialog()
{
    CPicValueDialog::OnInitDialog();
    WriteControls();
    InitTrackbars(0, 200, 100);
    // The undo image is preferred when it holds pixels, so the Lab data comes from the picture
    // before any preview.
    CVelImage* from = (m_pUndo && !m_pUndo->IsEmpty()) ? m_pUndo : m_pImage;
    m_pLab = from ? from->MakeLabPlane() : nullptr;
    if (!m_pLab) {
        AfxMessageBox(ImgDlgString(8189), MB_OK | MB_ICONEXCLAMATION);
        // The dialog stays open after the message, with the undo image as a borrowed source. If
        // that is null too, ImageProc returns without touching the image.
        m_pLab = m_pUndo;
    }
    return TRUE;
}

void CDlgLabColorEnhance::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, "DlgLabColorEnhance");
}

BOOL CDlgLabColorEnhance::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pLab) return TRUE;
    ImgApply<CImgLabColorEnhance>(*m_pImage, [&](CImgLabColorEnhance& op) {
        // The Lab data made at opening serves every run, so moving a slider does not repeat the
        // conversion.
        op.Do(m_pLab, m_dRed, m_dGreen, m_dYellow, m_dBlue, rect, final);
    });
    return TRUE;
}

void CDlgLabColorEnhance::OnDestroy()
{
    // With m_pLab null from here on, a late ImageProc call returns at its first test.
    FreeLab();
    CPicValueDialog::OnDestroy();
}

// ---- tone reduction

BEGIN_MESSAGE_MAP(CDlgReduceTone, CPicPreviewDialog)
    ON_EN_CHANGE(1390, OnChangeTone)
    ON_NOTIFY(UDN_DELTAPOS, 1391, OnSpinTone)
END_MESSAGE_MAP()

CDlgReduceTone::CDlgReduceTone(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgReduceTone::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Int(dx, 1390, m_nTone, FALSE, kColorToneChars);
}

BOOL CDlgReduceTone::OnInitDialog()
{
    m_bUpdating = TRUE;  // no preview until the first change
    CPicPreviewDialog::OnInitDialog();
    m_bUpdating = FALSE;
    return TRUE;
}

void CDlgReduceTone::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, "DlgReduceTone");
    // The default of 256 is also the highest tone count the spin allows.
    UpdateReg("DlgReduceTone", "Tone", 256, m_nTone, CRegistry::integer, save);
}

BOOL CDlgReduceTone::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return TRUE;
    ImgApply<CImgReduceTone>(*m_pImage, [&](CImgReduceTone& op) { op.Do(m_nTone, m_pUndo, rect, final); });
    return TRUE;
}

void CDlgReduceTone::OnChangeTone()
{
    // Also skips the notice that OnSpinTone causes by rewriting the edit; otherwise one spin click
    // would start the preview twice.
    if (m_bUpdating) return;
    UpdateData(TRUE);
    StartPreView();
}

void CDlgReduceTone::OnSpinTone(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // The spin moves by 1 within 1 to 256, so a step up from 256 stays there.
    m_nTone = static_cast<int>(SpinValue(m_nTone, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 1.0, 256.0));
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StartPreView();
    *result = 0;
}

// ---- histogram equalisation: the confirmation only; the document runs the operation

CDlgHistEql::CDlgHistEql(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgHistEql::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The warning picture comes from the current Qt style. If the control is absent or is not a
    // label, the dialog opens without it and still shows its text.
    if (CWnd* icon = GetDlgItem(1809))
        if (auto* label = qobject_cast<QLabel*>(icon->GetWidget()))
            label->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    SetDlgItemText(1023, ImgDlgString(8217));
    return TRUE;
}

// ---- colour separation into new documents

CDlgSeparation::CDlgSeparation(CWnd* parent) : CPicDialog(IDD, parent)
{
    // The document's image is only read: OK must not swap it out into the undo image.
    m_bUndo = FALSE;
}

void CDlgSeparation::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Text(dx, 1293, m_strTitle1);
    DDX_Text(dx, 1294, m_strTitle2);
    DDX_Text(dx, 1296, m_strTitle3);
}

void CDlgSeparation::UpdateRegistry(BOOL save, const char*)
{
    // Each mode keeps a placement of its own, so m_nMode must be set before the dialog opens.
    CPicDialog::UpdateRegistry(save, m_nMode == 1 ? "DlgRgbSeparation" : "DlgCmySeparation");
}

BOOL CDlgSeparation::OnInitDialog()
{
    // Mode 0 separates into cyan, magenta and yellow and replaces the template's caption and
    // labels; mode 1, for red, green and blue, keeps them.
    if (m_nMode == 0) {
        SetWindowText(ImgDlgString(8138));
        SetDlgItemText(1295, "C(&C)：");
        SetDlgItemText(1297, "M(&M)：");
        SetDlgItemText(1298, "Y(&Y)：");
    }
    // Comes after the caption is set, because the base opening adds the document's name to it.
    CPicDialog::OnInitDialog();
    const char* const suffixes[2][3] = {{"_c", "_m", "_y"}, {"_r", "_g", "_b"}};
    const CString title = m_pDoc ? m_pDoc->GetTitle() : m_strTitle;
    CString* titles[3] = {&m_strTitle1, &m_strTitle2, &m_strTitle3};
    // The comparison serves as the row index: false picks the cyan, magenta and yellow suffixes,
    // true the red, green and blue ones.
    for (int i = 0; i < 3; ++i) *titles[i] = CPicDoc::MakeTitle(title, suffixes[m_nMode == 1][i], "fts");
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDlgSeparation::CheckValue()
{
    UpdateData(TRUE);
    const CString titles[3] = {m_strTitle1, m_strTitle2, m_strTitle3};
    CString list;
    // First test: each title must be unused so far. Every title that fails is collected, so one
    // message can name them all.
    for (const CString& t : titles)
        if (!CPicDoc::IsUniqueTitle(t)) list += t + "\n";
    // Second test: the three titles must differ from each other, ignoring case. With "a", "A" and
    // "b" only the first pair matches and "a" is listed; three equal titles are listed three
    // times.
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 2}})
        if (titles[a].CompareNoCase(titles[b]) == 0) list += titles[a] + "\n";
    if (list.IsEmpty()) return TRUE;
    CString text;
    // The string resource must contain one string placeholder for the list.
    text.Format(ImgDlgString(8153), list.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// The rectangle is ignored: the result goes into new images, so each component is made for the
// full size.
BOOL CDlgSeparation::ImageProc(CRect*, BOOL final)
{
    if (!m_pImage) return FALSE;
    const CString titles[3] = {m_strTitle1, m_strTitle2, m_strTitle3};
    for (int i = 0; i < 3; ++i) {
        CDocument* doc = nullptr;
        CVelImage* image = nullptr;
        if (!CPicDoc::MakeNewDocument(-32, m_pImage->GetWidth(), m_pImage->GetHeight(), 1, titles[i], &doc, &image,
                                      FALSE) ||
            !image)
            return FALSE;
        image->SetProgressHandle(AfxGetMainWnd());
        // Components 0 to 2 are red, green and blue, 3 to 5 cyan, magenta and yellow; in mode 0
        // the second round gives 3 + 1 = 4, magenta.
        const int component = m_nMode == 1 ? i : 3 + i;
        // The operation works on the new image and gets m_pImage as its source, the reverse of the
        // other dialogs, which write into m_pImage.
        ImgApply<CImgSeparation>(*image, [&](CImgSeparation& op) { op.Do(m_pImage, component, final); });
        if (doc) {
            doc->UpdateAllViews(nullptr);
            // The new window is made hidden for its pixels to be filled in; now it shows.
            POSITION pos = doc->GetFirstViewPosition();
            if (CView* view = pos ? doc->GetNextView(pos) : nullptr)
                if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
        }
    }
    return TRUE;
}

IMGDLG_GALLERY(CDlgLabColorEnhance, 3)
IMGDLG_GALLERY(CDlgReduceTone, 3)
AFX_GALLERY_DIALOG("imgdlg", CDlgHistEql)
AFX_GALLERY_WINDOW("imgdlg", CDlgSeparation::IDD, CDlgSeparation, AFX_GALLERY_ONE_LOOK, [] {
    CDlgSeparation dialog;
    // Set before the run, since OnInitDialog picks the caption, labels and suffixes by it.
    dialog.m_nMode = 0;
    ImgDlgGalleryRun(dialog, 3);
    // The dialog is local to this function, so there is no window to hand over and an empty
    // pointer is returned.
    return std::unique_ptr<CWnd>();
})
