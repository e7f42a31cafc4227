/*
 * Manages three lists of measured stars (target, reject and standard) and shows the target
 * magnitude computed from them and two exposure times. Most changes end in Refresh, which rebuilds
 * list boxes, image selectors, exposures, the target line and the enabled states, in that order.
 * Target and reject stars share the image in m_pTargetDoc, while standard stars have their own in
 * m_pStandardDoc, so the first two lists are emptied together when their image changes. The lists
 * are set from outside, before the window is shown, and are not deleted here. m_bRefreshing keeps
 * control notifications from re-entering while the window is being filled.
 */
#include "DlgPhotometry.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CommonDialogs.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgPhotometryDetail.h"
#include "DlgPhotometrySetting.h"
#include "DlgPixelInfo.h"
#include "DlgStandardMag.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Gallery.h"
#include "Document.h"
#include "MDIFrame.h"
#include "ImageDocSite.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PhotometryList.h"
#include "PhotometryReport.h"
#include "Registry.h"
#include "Resources.h"
#include "VelImage.h"
#include "View.h"
#include "ui_1023_DlgPhotometry.h"

AFX_DIALOG_TEMPLATE(1023, Dlg1023)

namespace {

constexpr const char* kPhotometrySection = "DlgPhotometry";
constexpr UINT kRadioTarget = 11118, kRadioReject = 11116, kRadioStandard = 11117;
constexpr UINT kSetting = 11109, kTextOutput = 11121, kTargetDetail = 11107, kRejectDetail = 11102,
               kRejectDelete = 11100, kRejectDeleteAll = 11101, kMagnitude = 11106, kStandardDetail = 11105,
               kStandardDelete = 11103, kStandardDeleteAll = 11104;
constexpr UINT kTargetMagnitude = 11120, kTargetText = 11119, kTargetExposure = 11113, kStandardExposure = 11112;
constexpr UINT kRejectList = 11114, kStandardList = 11115, kTargetImage = 11111, kStandardImage = 11110;
constexpr UINT IDS_SWITCH_TARGET = 1370, IDS_SWITCH_STANDARD = 1371, IDS_DELETE_REJECT = 1372,
               IDS_DELETE_STANDARD = 1373, IDS_DELETE_ALL_REJECT = 1374, IDS_DELETE_ALL_STANDARD = 1375,
               IDS_CLOSE_PHOTOMETRY = 1376, IDS_CLOSE_IMAGE = 1377, IDS_CANNOT_WRITE = 1378;
constexpr int kExposureChars = 10;

// A null document, or one that is not an image document, gives null, so callers have to test the
// result.
CVelImage* ImageOf(CDocument* doc)
{
    auto* site = dynamic_cast<CImageDocSite*>(doc);
    return site ? site->GetImage() : nullptr;
}

// A list that has not been set counts as empty.
BOOL HasResults(const CPhotometryList* list) { return list && list->GetApertureCount() > 0; }

int Ask(UINT id, UINT type) { return AfxMessageBox(id, type | MB_ICONQUESTION); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPhotometry, CDialog)
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SHOWWINDOW()
    ON_BN_CLICKED(kRadioTarget, OnKind)
    ON_BN_CLICKED(kRadioReject, OnKind)
    ON_BN_CLICKED(kRadioStandard, OnKind)
    ON_EN_CHANGE(kTargetExposure, OnExposureChange)
    ON_EN_CHANGE(kStandardExposure, OnExposureChange)
    ON_CBN_SELCHANGE(kTargetImage, OnTargetImage)
    ON_CBN_SELCHANGE(kStandardImage, OnStandardImage)
    ON_LBN_SELCHANGE(kRejectList, OnRejectSelect)
    ON_LBN_SELCHANGE(kStandardList, OnStandardSelect)
    ON_BN_CLICKED(kRejectDelete, OnRejectDelete)
    ON_BN_CLICKED(kRejectDeleteAll, OnRejectDeleteAll)
    ON_BN_CLICKED(kStandardDelete, OnStandardDelete)
    ON_BN_CLICKED(kStandardDeleteAll, OnStandardDeleteAll)
    ON_BN_CLICKED(kTargetDetail, OnTargetDetail)
    ON_BN_CLICKED(kRejectDetail, OnRejectDetail)
    ON_BN_CLICKED(kStandardDetail, OnStandardDetail)
    ON_BN_CLICKED(kMagnitude, OnMagnitude)
    ON_BN_CLICKED(kSetting, OnSetting)
    ON_BN_CLICKED(kTextOutput, OnTextOutput)
END_MESSAGE_MAP()

CDlgPhotometry::CDlgPhotometry() : CDialog(IDD, nullptr)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

BOOL CDlgPhotometry::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

BOOL CDlgPhotometry::OnInitDialog()
{
    m_bRefreshing = TRUE;  // the exposure edits announce the first values written into them
    CDialog::OnInitDialog();
    m_bRefreshing = FALSE;
    CRegistry::Read(kPhotometrySection, "Position", this);
    // The selectors can be attached only once the base call has created the controls. Until then
    // Selector returns null and the code that fills or reads them does nothing.
    m_TargetImage.SubclassDlgItem(kTargetImage, this);
    m_StandardImage.SubclassDlgItem(kStandardImage, this);
    m_TargetFont.Create(GetDlgItem(kTargetText));
    m_RejectFont.Create(GetDlgItem(kRejectList));
    m_StandardFont.Create(GetDlgItem(kStandardList));
    return TRUE;
}

void CDlgPhotometry::OnDestroy()
{
    CRegistry::Write(kPhotometrySection, "Position", this);
    CDialog::OnDestroy();
}

void CDlgPhotometry::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The radio buttons in the order of the kinds: target, reject, standard.
    const UINT radios[3] = {kRadioTarget, kRadioReject, kRadioStandard};
    if (dx->m_bSaveAndValidate) {
        // If no button is checked, m_nKind keeps its former value. The array index is the kind
        // itself, and OnSetting picks its list by the same order.
        for (int k = 0; k < 3; ++k)
            if (IsDlgButtonChecked(radios[k])) m_nKind = k;
    } else {
        for (int k = 0; k < 3; ++k) CheckDlgButton(radios[k], k == m_nKind ? 1 : 0);
    }
    DDX_Double(dx, kTargetExposure, m_dTargetExposure, FALSE, kExposureChars);
    DDX_Double(dx, kStandardExposure, m_dStandardExposure, FALSE, kExposureChars);
}

// ---- refresh

void CDlgPhotometry::Refresh(int which, BOOL reread)
{
    // Does nothing before the window exists, and drops a nested call made while a refresh is
    // running.
    if (!GetSafeHwnd() || m_bRefreshing) return;
    m_bRefreshing = TRUE;
    if (which == KindReject) RefreshList(m_pReject, kRejectList, FALSE);
    if (which == KindStandard) RefreshList(m_pStandard, kStandardList, TRUE);
    if (which == KindAll) {
        RefreshList(m_pReject, kRejectList, FALSE);
        RefreshList(m_pStandard, kStandardList, TRUE);
    }
    // A change in the reject list also refreshes the target's image, because both kinds are
    // measured on it.
    if (which == KindTarget || which == KindReject || which == KindAll) {
        FillImages(kTargetImage, m_pTargetDoc);
        // reread replaces the exposure with the one in the image header. Deleting stars passes
        // FALSE, so a value typed by the user survives.
        if (reread) ReadExposure(ChosenDocument(kTargetImage), m_dTargetExposure);
    }
    if (which == KindStandard || which == KindAll) {
        FillImages(kStandardImage, m_pStandardDoc);
        if (reread) ReadExposure(ChosenDocument(kStandardImage), m_dStandardExposure);
    }
    // The order matters here: the target magnitude needs the exposures just read, and
    // EnableControls counts the entries just added. UpdateData then writes the exposures while
    // m_bRefreshing is still set, so OnExposureChange ignores the resulting notifications.
    RefreshTarget();
    EnableControls();
    UpdateData(FALSE);
    m_bRefreshing = FALSE;
}

void CDlgPhotometry::RefreshTarget()
{
    // Text and magnitude are reset first, so an early return or a failed calculation leaves the
    // placeholder rather than the previous star's values.
    SetDlgItemText(kTargetText, "");
    SetDlgItemText(kTargetMagnitude, " --.---");
    m_dTargetMagnitude = CPhotometryAperture::kNoMagnitude;
    if (!m_pTarget || !m_pReject || !m_pStandard) return;
    const CPhotometryMagnitude m =
        ComputeTargetMagnitude(*m_pTarget, *m_pReject, *m_pStandard, m_dTargetExposure, m_dStandardExposure);
    for (int i = 0; i < m_pTarget->GetResultCount(); ++i) {
        // Each star contributes several results, and only the one of kind 2 is shown. The loop
        // stops at the first, as the target is a single star.
        if (m_pTarget->GetResultKind(i) != 2) continue;
        double x = 0.0, y = 0.0;
        m_pTarget->GetResultGeometry(i, &x, &y, nullptr, nullptr, nullptr, nullptr);
        CString text;
        // The cast drops the fraction: a net count of 1234.9 is shown as 1234. An unmeasurable
        // star keeps its position and gets a text instead of a count.
        if (m_pTarget->IsResultMeasurable(i))
            text.Format(" (%6.1f, %6.1f) %9d", x, y, static_cast<int>(m.targetNet));
        else
            text.Format(" (%6.1f, %6.1f)  測定不能", x, y);
        SetDlgItemText(kTargetText, text);
        break;
    }
    // kNoMagnitude is a marker value, compared exactly. The member keeps it when there is no
    // magnitude, and WriteResultFile passes it on to the report.
    if (m.magnitude != CPhotometryAperture::kNoMagnitude) {
        m_dTargetMagnitude = m.magnitude;
        CString text;
        text.Format("%7.3f", m.magnitude);
        SetDlgItemText(kTargetMagnitude, text);
    }
}

// Rebuilds one list box from its list, one entry per result of kind 2. The selection is taken from
// the list and not from the box, because ResetContent discards the box's own.
void CDlgPhotometry::RefreshList(CPhotometryList* list, UINT listId, BOOL magnitudes)
{
    auto* box = static_cast<CListBox*>(GetDlgItem(listId));
    if (!box || !list) return;
    // Brings the results up to date before they are counted and read below.
    list->Compute();
    // Drawing is off while entries are added, to avoid flicker. It has to be turned on again
    // before Invalidate, or the box would stay stale.
    box->SetRedraw(FALSE);
    box->ResetContent();
    int selected = -1;
    for (int i = 0; i < list->GetResultCount(); ++i) {
        if (list->GetResultKind(i) != 2) continue;
        double x = 0.0, y = 0.0, net = 0.0;
        int count = 0;
        list->GetResultGeometry(i, &x, &y, nullptr, nullptr, nullptr, nullptr);
        list->GetResultValue(i, &count, &net);
        CString text;
        text.Format(" (%6.1f, %6.1f)", x, y);
        if (!list->IsResultMeasurable(i))
            text += "  測定不能";
        else
            text.AppendFormat(" %9d", static_cast<int>(net));
        if (magnitudes) {
            const double m = list->GetMagnitude(i);
            if (m == CPhotometryAperture::kNoMagnitude)
                text += "   --.---";
            else
                text.AppendFormat("  %7.3f", m);
        }
        const int entry = box->AddString(text);
        // ListSelect marks results 3 * k and 3 * k + 1, so the result just before the one of kind
        // 2 tells whether the star is selected. For entry 1 that is result 4, seen from i = 5. The
        // test i >= 1 keeps the index from going below zero.
        if (i >= 1 && list->IsResultSelected(i - 1)) selected = entry;
    }
    if (selected >= 0) box->SetCurSel(selected);
    box->SetRedraw(TRUE);
    box->Invalidate();
}

CComboImage* CDlgPhotometry::Selector(UINT comboId)
{
    CComboImage& combo = comboId == kTargetImage ? m_TargetImage : m_StandardImage;
    // Null until OnInitDialog has attached the combo box.
    return combo.GetSafeHwnd() ? &combo : nullptr;
}

void CDlgPhotometry::FillImages(UINT comboId, CDocument* current)
{
    if (CComboImage* combo = Selector(comboId)) combo->CollectImage(current);
}

CDocument* CDlgPhotometry::ChosenDocument(UINT comboId)
{
    CComboImage* combo = Selector(comboId);
    CDocument* doc = combo ? combo->GetDocument() : nullptr;
    // The selector may still hold a document that has closed since it was filled, so its pointer
    // is passed on only if the document is open.
    return IsOpenDocument(doc) ? doc : nullptr;
}

// Leaves exposure as it was when there is no image or its header has no exposure time, so a typed
// value is not overwritten with zero.
void CDlgPhotometry::ReadExposure(CDocument* doc, double& exposure)
{
    const CVelImage* image = ImageOf(doc);
    double seconds = 0.0;
    if (image && image->GetFitsHeader().GetExposureTime(&seconds)) exposure = seconds;
}

// Works from the entries and selections of the list boxes, so it must run after they are filled.
// The target has no list box, and its list is asked directly.
void CDlgPhotometry::EnableControls()
{
    auto enable = [this](UINT id, BOOL on) {
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    };
    auto* reject = static_cast<CListBox*>(GetDlgItem(kRejectList));
    auto* standard = static_cast<CListBox*>(GetDlgItem(kStandardList));
    const BOOL rejectEntries = reject && reject->GetCount() > 0;
    const BOOL standardEntries = standard && standard->GetCount() > 0;
    const BOOL rejectChosen = rejectEntries && reject->GetCurSel() >= 0;
    const BOOL standardChosen = standardEntries && standard->GetCurSel() >= 0;
    enable(kTargetDetail, HasResults(m_pTarget));
    enable(kRejectDetail, rejectChosen);
    enable(kRejectDelete, rejectChosen);
    enable(kRejectDeleteAll, rejectEntries);
    enable(kMagnitude, standardChosen);
    enable(kStandardDetail, standardChosen);
    enable(kStandardDelete, standardChosen);
    enable(kStandardDeleteAll, standardEntries);
    enable(kTextOutput, HasResults(m_pTarget) || rejectEntries || standardEntries);
}

void CDlgPhotometry::Repaint(CDocument* doc)
{
    // The test sits here so that callers can pass their stored document pointer without checking
    // it themselves.
    if (!IsOpenDocument(doc)) return;
    // GetNextView advances pos and sets it to null after the last view, which ends the loop.
    // Invalidate only marks the view; painting follows later.
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (CView* view = doc->GetNextView(pos)) view->Invalidate(FALSE);
}

void CDlgPhotometry::Activate(CDocument* doc)
{
    if (!IsOpenDocument(doc)) return;
    // Brings forward the frame of the first view; a document without views is left alone.
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) frame->ActivateFrame();
}

// ---- before a measurement and when an image closes

int CDlgPhotometry::CheckDocument(CDocument* doc)
{
    // Returns 1 when measuring on doc may go on and 0 when the user declines. The chosen kind
    // decides which image is concerned, and reject counts as target because both use the same one.
    const BOOL target = m_nKind != KindStandard;
    CDocument* shown = ChosenDocument(target ? kTargetImage : kStandardImage);
    const BOOL results = target ? HasResults(m_pTarget) || HasResults(m_pReject) : HasResults(m_pStandard);
    // Asks only if a different image is selected and stars measured on it would be lost. The lists
    // are cleared because positions and counts from one image mean nothing on another.
    if (shown && shown != doc && results) {
        if (Ask(target ? IDS_SWITCH_TARGET : IDS_SWITCH_STANDARD, MB_YESNO) != IDYES) return 0;
        if (target) {
            m_pTarget->RemoveAll();
            m_pReject->RemoveAll();
        } else {
            m_pStandard->RemoveAll();
        }
    }
    // A reference to the member, so the lines below update whichever of the two pointers applies.
    CDocument*& current = target ? m_pTargetDoc : m_pStandardDoc;
    // The former image is repainted before its pointer is overwritten, as it may still show marks
    // of stars just removed.
    if (current != doc) Repaint(current);
    current = doc;
    // Runs after current is set, because Refresh selects that document in the combo box and reads
    // its exposure. KindReject covers the target's image as well.
    Refresh(target ? KindReject : KindStandard, TRUE);
    Activate(doc);
    return 1;
}

int CDlgPhotometry::CanCloseDocument(CDocument* doc)
{
    // Asks before reject or standard stars are lost with their image. A target measurement alone
    // does not hold up closing.
    const BOOL holds = (doc == m_pTargetDoc && HasResults(m_pReject)) ||
                       (doc == m_pStandardDoc && HasResults(m_pStandard));
    if (!holds) return 1;
    return Ask(IDS_CLOSE_IMAGE, MB_YESNO) == IDYES ? 1 : 0;
}

void CDlgPhotometry::DocumentClosed(CDocument* doc)
{
    // Two separate tests, since one image can serve as both target and standard. The pointers are
    // cleared before Refresh so that it no longer uses the closing document.
    if (doc && doc == m_pTargetDoc) {
        m_pTarget->RemoveAll();
        m_pReject->RemoveAll();
        m_pTargetDoc = nullptr;
    }
    if (doc && doc == m_pStandardDoc) {
        m_pStandard->RemoveAll();
        m_pStandardDoc = nullptr;
    }
    Refresh(KindAll, TRUE);
    // Read only after Refresh has refilled the selectors: whatever they now show becomes the
    // current image, or null if they show none.
    m_pTargetDoc = ChosenDocument(kTargetImage);
    m_pStandardDoc = ChosenDocument(kStandardImage);
}

// ---- handlers

void CDlgPhotometry::OnShowWindow(BOOL show, UINT status)
{
    (void)status;
    // Catches up with what changed while the window was hidden, and does the first filling, which
    // OnInitDialog leaves out.
    if (show) Refresh(KindAll, TRUE);
}

void CDlgPhotometry::OnClose()
{
    // Answering anything but yes keeps the window and the measurements.
    if ((HasResults(m_pTarget) || HasResults(m_pReject) || HasResults(m_pStandard)) &&
        Ask(IDS_CLOSE_PHOTOMETRY, MB_YESNO) != IDYES)
        return;
    // Emptied before the repaint so that the images are drawn without the stars. The list boxes
    // are not rebuilt here; OnShowWindow does that when the window is next shown.
    for (CPhotometryList* list : {m_pTarget, m_pReject, m_pStandard})
        if (list) list->RemoveAll();
    Repaint(m_pTargetDoc);
    Repaint(m_pStandardDoc);
    // The window is only hidden, so it can be shown again with its exposures and settings.
    ShowWindow(SW_HIDE);
}

void CDlgPhotometry::OnKind()
{
    UpdateData(TRUE);
    EnableControls();
}

void CDlgPhotometry::OnExposureChange()
{
    if (m_bRefreshing) return;
    UpdateData(TRUE);
    // Only the target line is recomputed. A full Refresh would write the exposure back into the
    // edit while the user is still typing in it.
    RefreshTarget();
}

// Shared by both selectors. current refers to m_pTargetDoc or m_pStandardDoc, so assigning to it
// changes the member.
void CDlgPhotometry::ImageChanged(UINT comboId, CDocument*& current, UINT questionId, BOOL target)
{
    CDocument* chosen = ChosenDocument(comboId);
    if (chosen == current) return;
    const BOOL results = target ? HasResults(m_pTarget) || HasResults(m_pReject) : HasResults(m_pStandard);
    if (results && Ask(questionId, MB_YESNO) != IDYES) {
        // The combo box already shows the new choice when the question appears; refilling it with
        // current puts the former image back.
        FillImages(comboId, current);
        return;
    }
    Repaint(current);
    current = chosen;
    if (target) {
        m_pTarget->RemoveAll();
        m_pReject->RemoveAll();
    } else {
        m_pStandard->RemoveAll();
    }
    // The new image's exposure is read from its header, and the list box, whose list was just
    // emptied, is rebuilt.
    Refresh(target ? KindReject : KindStandard, TRUE);
    Activate(current);
}

void CDlgPhotometry::OnTargetImage() { ImageChanged(kTargetImage, m_pTargetDoc, IDS_SWITCH_TARGET, TRUE); }

void CDlgPhotometry::OnStandardImage()
{
    ImageChanged(kStandardImage, m_pStandardDoc, IDS_SWITCH_STANDARD, FALSE);
}

int CDlgPhotometry::Selection(UINT listId)
{
    // -1 means no selection or no such control; callers test for a negative value before using it
    // as an index.
    auto* box = static_cast<CListBox*>(GetDlgItem(listId));
    return box ? box->GetCurSel() : -1;
}

void CDlgPhotometry::ListSelect(CPhotometryList* list, UINT listId, CDocument* doc)
{
    const int k = Selection(listId);
    if (k < 0 || !list) return;
    // A star takes up three consecutive results, so entry k starts at 3 * k: entry 2 selects
    // results 6 and 7. RefreshList relies on the second of these to restore the selection.
    list->SelectResult(3 * k);
    list->SelectResult(3 * k + 1);
    EnableControls();
    Repaint(doc);
}

void CDlgPhotometry::OnRejectSelect() { ListSelect(m_pReject, kRejectList, m_pTargetDoc); }

void CDlgPhotometry::OnStandardSelect() { ListSelect(m_pStandard, kStandardList, m_pStandardDoc); }

// Deletes the star behind the selected entry after a confirmation. The box order must match the
// list order, since only the entry's position identifies the star: entry 2 is removed by number 6.
void CDlgPhotometry::DeleteSelected(CPhotometryList* list, UINT listId, UINT questionId, CDocument* doc, int which)
{
    const int k = Selection(listId);
    if (k < 0 || !list || Ask(questionId, MB_OKCANCEL) != IDOK) return;
    list->Compute();
    list->RemoveByNumber(3 * k);
    // FALSE keeps the exposure the user may have typed; deleting a star does not change the image.
    Refresh(which, FALSE);
    Repaint(doc);
}

void CDlgPhotometry::DeleteAll(CPhotometryList* list, UINT questionId, CDocument* doc, int which)
{
    if (!list || Ask(questionId, MB_OKCANCEL) != IDOK) return;
    list->RemoveAll();
    Refresh(which, FALSE);
    Repaint(doc);
}

void CDlgPhotometry::OnRejectDelete()
{
    DeleteSelected(m_pReject, kRejectList, IDS_DELETE_REJECT, m_pTargetDoc, KindReject);
}

void CDlgPhotometry::OnRejectDeleteAll() { DeleteAll(m_pReject, IDS_DELETE_ALL_REJECT, m_pTargetDoc, KindReject); }

void CDlgPhotometry::OnStandardDelete()
{
    DeleteSelected(m_pStandard, kStandardList, IDS_DELETE_STANDARD, m_pStandardDoc, KindStandard);
}

void CDlgPhotometry::OnStandardDeleteAll()
{
    DeleteAll(m_pStandard, IDS_DELETE_ALL_STANDARD, m_pStandardDoc, KindStandard);
}

void CDlgPhotometry::Detail(CPhotometryList* list, int star)
{
    CDlgPhotometryDetail dialog;
    dialog.m_pList = list;
    // Stars are numbered from 1 here while list box entries start at 0, so callers pass k + 1, and
    // the target is always star 1.
    dialog.m_nNumber = star;
    dialog.DoModal();
}

void CDlgPhotometry::OnTargetDetail()
{
    if (HasResults(m_pTarget)) Detail(m_pTarget, 1);
}

void CDlgPhotometry::OnRejectDetail()
{
    const int k = Selection(kRejectList);
    if (k >= 0) Detail(m_pReject, k + 1);
}

void CDlgPhotometry::OnStandardDetail()
{
    const int k = Selection(kStandardList);
    if (k >= 0) Detail(m_pStandard, k + 1);
}

void CDlgPhotometry::OnMagnitude()
{
    const int k = Selection(kStandardList);
    if (k < 0 || !m_pStandard) return;
    m_pStandard->Compute();
    // Turns the entry into a result index by looking for the first result numbered k + 1: entry 0
    // looks for number 1. The index stays valid until SetMagnitude because the dialog in between
    // is modal.
    int result = -1;
    for (int i = 0; i < m_pStandard->GetResultCount() && result < 0; ++i)
        if (m_pStandard->GetResultNumber(i) == k + 1) result = i;
    if (result < 0) return;
    CDlgStandardMag dialog;
    dialog.m_dMagnitude = m_pStandard->GetMagnitude(result);
    if (dialog.DoModal() != IDOK) return;
    m_pStandard->SetMagnitude(result, dialog.m_dMagnitude);
    // A new standard magnitude changes the target's, which Refresh recomputes along with the list.
    // The standard exposure is read again from the header.
    Refresh(KindStandard, TRUE);
}

void CDlgPhotometry::OnSetting()
{
    UpdateData(TRUE);
    CPhotometryList* lists[3] = {m_pTarget, m_pReject, m_pStandard};
    // The kind was just read from the radio buttons. The clamp keeps the index inside the array
    // even if m_nKind holds something else.
    CPhotometryList* list = lists[std::clamp(m_nKind, 0, 2)];
    if (!list) return;
    CDlgPhotometrySetting dialog;
    list->GetSettings(&dialog.Method, &dialog.StarR, &dialog.SkyIR, &dialog.SkyDR, &dialog.SearchG,
                      &dialog.SearchG_Rad);
    // The dialog edits its own copies of the settings, so cancelling leaves the list unchanged.
    if (dialog.DoModal() != IDOK) return;
    list->SetSettings(dialog.Method, dialog.StarR, dialog.SkyIR, dialog.SkyDR, dialog.SearchG, dialog.SearchG_Rad);
}

// Reports the members as they stand, so the caller must first read the controls and recompute the
// magnitude, as OnTextOutput does. The file name decides between CSV and plain text. On failure
// the user is told and FALSE is returned.
BOOL CDlgPhotometry::WriteResultFile(const CString& path)
{
    CPhotometryReport report;
    report.targetMagnitude = m_dTargetMagnitude;
    report.target = m_pTarget;
    report.reject = m_pReject;
    report.standard = m_pStandard;
    // An image whose document is no longer open goes into the report as null.
    report.targetImage = ImageOf(IsOpenDocument(m_pTargetDoc) ? m_pTargetDoc : nullptr);
    report.standardImage = ImageOf(IsOpenDocument(m_pStandardDoc) ? m_pStandardDoc : nullptr);
    report.targetExposure = m_dTargetExposure;
    report.standardExposure = m_dStandardExposure;
    if (WritePhotometryFile(path, PhotometryResultText(report, IsCsvName(path)))) return TRUE;
    CString text;
    AfxFormatString1(text, IDS_CANNOT_WRITE, path.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CDlgPhotometry::OnTextOutput()
{
    static int next = 1;  // the proposed name counts up in each run of the program
    CString name;
    name.Format("result%d.txt", next);
    CFileDialog dialog(FALSE, ".txt", name.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt|", nullptr);
    if (dialog.DoModal() != IDOK) return;
    // Counted only after OK, so a cancelled dialog proposes the same name again.
    ++next;
    // Brings the exposures and the magnitude derived from them up to date before they are written.
    UpdateData(TRUE);
    RefreshTarget();
    WriteResultFile(dialog.GetPathName());
}

// Builds a small artificial star field and measures it, so the window can be shown without a
// document. Image and lists are static because the window only points to them and outlives this
// function.
AFX_GALLERY_WINDOW("imagewin", CDlgPhotometry::IDD, CDlgPhotometry, AFX_GALLERY_ONE_LOOK, []() {
    static CVelImage image(-32, 120, 90, 1, 1.0, 0.0, 1, nullptr, nullptr);
    const struct { int x, y; double peak; } stars[] = {{30, 30, 5000}, {80, 40, 1200}, {50, 70, 2500}, {100, 70, 800}};
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            double v = 1000.0;
            // Each star is a bell-shaped peak on a background of 1000: the first reads about 6000
            // at (30, 30) and about 4583 one pixel beside it.
            for (const auto& s : stars) v += s.peak * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / 3.0);
            image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
        }
    static CPhotometryList target, reject, standard;
    for (CPhotometryList* l : {&target, &reject, &standard}) {
        // The lists outlive one opening of the window; without this, measurements would pile up
        // each time.
        l->RemoveAll();
        l->SetSettings(0, 5, 10, 2, 1, 3);
    }
    target.Measure(nullptr, 0, 30, 30, &image);
    reject.Measure(nullptr, 0, 80, 40, &image);
    standard.Measure(nullptr, 0, 50, 70, &image);
    standard.Measure(nullptr, 0, 100, 70, &image);
    // Results are computed before one is addressed by index, as in OnMagnitude. With three results
    // per star, index 2 is the kind 2 result of the first standard star, where RefreshList looks
    // for the magnitude.
    standard.Compute();
    standard.SetMagnitude(2, 10.5);
    auto window = std::make_unique<CDlgPhotometry>();
    // Set before ShowWindow, because showing the window triggers the first Refresh, which reads
    // the lists and exposures.
    window->m_pTarget = &target;
    window->m_pReject = &reject;
    window->m_pStandard = &standard;
    window->m_dTargetExposure = window->m_dStandardExposure = 60.0;
    window->Create(nullptr);
    window->ShowWindow(SW_SHOW);
    return std::unique_ptr<CWnd>(window.release());
})
