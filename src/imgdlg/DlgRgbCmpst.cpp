/*
 * Builds a colour image from three sources, each with its own offset and angle, kept in arrays
 * indexed by RED, GREEN and BLUE. The table kIds ties each control to its colour, so the handlers
 * find the colour from a control id and share their code. Changes end in StartPreView, and
 * ImageProc passes all sources and placements to CImgRgbCmpst. As in other preview dialogs,
 * m_bUpdating is raised while members are written to the edits, which keeps OnCommand from taking
 * the echo for user input.
 */
#include "DlgRgbCmpst.h"

#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "ImgDlgGallery.h"
#include "ImgDlgValues.h"
#include "ImgOpClass.h"
#include "ImgRgbCmpst.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8006_DlgRgbCmpst.h"

AFX_DIALOG_TEMPLATE(8006, Dlg8006)

namespace {
constexpr UINT kRgbChars = 7;
// Per colour: image list, x, y, angle, angle spin, direction button.
constexpr int kIds[3][6] = {{1000, 1231, 1232, 1004, 1007, 1002},
                            {1013, 1233, 1234, 1019, 1021, 1016},
                            {1026, 1235, 1236, 1034, 1037, 1029}};
// Column numbers of kIds, in the order of its entries.
enum { kCombo, kX, kY, kAngle, kSpin, kButton };
}  // namespace

BEGIN_MESSAGE_MAP(CDlgRgbCmpst, CPicPreviewDialog)
    ON_NOTIFY(UDN_DELTAPOS, 1007, OnSpinAngle)
    ON_NOTIFY(UDN_DELTAPOS, 1021, OnSpinAngle)
    ON_NOTIFY(UDN_DELTAPOS, 1037, OnSpinAngle)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

CDlgRgbCmpst::CDlgRgbCmpst(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgRgbCmpst::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    for (int c = 0; c < 3; ++c) {
        DDX_Double(dx, kIds[c][kX], m_dX[c], TRUE, kRgbChars);
        DDX_Double(dx, kIds[c][kY], m_dY[c], TRUE, kRgbChars);
        DDX_Double(dx, kIds[c][kAngle], m_dAngle[c], TRUE, kRgbChars);
    }
}

void CDlgRgbCmpst::UpdateRegistry(BOOL save, const char*) { CPicPreviewDialog::UpdateRegistry(save, "DlgRGBCmpst"); }

// Returns the row of kIds that holds the id, or -1 for a control that belongs to no colour.
int CDlgRgbCmpst::ColourOfControl(int id) const
{
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 6; ++k)
            if (kIds[c][k] == id) return c;
    return -1;
}

// The edits and lists of the three colours share one handler per kind.
BOOL CDlgRgbCmpst::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int colour = ColourOfControl(id);
    // While the dialog fills its own edits, their messages skip these handlers and go to the base
    // class.
    if (colour >= 0 && !m_bUpdating) {
        if (code == CBN_SELCHANGE && id == kIds[colour][kCombo]) {
            OnSelectImage(colour);
            return TRUE;
        }
        if (code == EN_CHANGE && id == kIds[colour][kAngle]) {
            OnChangeAngle(colour);
            return TRUE;
        }
        if (code == EN_CHANGE && (id == kIds[colour][kX] || id == kIds[colour][kY])) {
            OnChangeOffset();
            return TRUE;
        }
    }
    return CPicPreviewDialog::OnCommand(wParam, lParam);
}

BOOL CDlgRgbCmpst::OnInitDialog()
{
    m_bUpdating = TRUE;
    for (int c = 0; c < 3; ++c) m_Combo[c].SubclassDlgItem(kIds[c][kCombo], this);
    CPicPreviewDialog::OnInitDialog();
    for (int c = 0; c < 3; ++c) {
        // The placement always starts at zero, with the undo image as source of all three colours.
        m_dX[c] = m_dY[c] = m_dAngle[c] = 0.0;
        m_Combo[c].CollectImage(m_pDoc);
        m_pSource[c] = m_pUndo;
        m_nChanged[c] = 1;
    }
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    return TRUE;
}

BOOL CDlgRgbCmpst::ImageProc(CRect* rect, BOOL final)
{
    // Checked before ToColor, so that a missing source does not leave the target already
    // converted.
    for (CVelImage* source : m_pSource)
        if (!source || source->IsEmpty()) return FALSE;
    if (!m_pImage) return FALSE;
    m_pImage->ToColor();
    const int done = ImgApply<CImgRgbCmpst>(*m_pImage, [&](CImgRgbCmpst& op) {
        return op.Do(m_pSource[RED], m_dX[RED], m_dY[RED], m_dAngle[RED], m_pSource[GREEN], m_dX[GREEN],
                     m_dY[GREEN], m_dAngle[GREEN], m_pSource[BLUE], m_dX[BLUE], m_dY[BLUE], m_dAngle[BLUE], rect, 0,
                     m_nChanged, final);
    });
    return done ? TRUE : FALSE;
}

void CDlgRgbCmpst::OnOK()
{
    // Marks every colour as changed for the final run, including one moved only by typed offsets,
    // for which OnChangeOffset sets no flag.
    for (int& changed : m_nChanged) changed = 1;
    CPicPreviewDialog::OnOK();
}

// Places a colour's image by the reference points of one of the other two. The placement is
// cleared first and stays zero when neither of them has points.
void CDlgRgbCmpst::FixPos(int colour)
{
    m_dX[colour] = m_dY[colour] = m_dAngle[colour] = 0.0;
    static constexpr int kCandidates[3][2] = {{GREEN, BLUE}, {RED, BLUE}, {RED, GREEN}};
    const int a = kCandidates[colour][0], b = kCandidates[colour][1];
    const int na = m_pSource[a] ? m_pSource[a]->GetStdPtNum() : 0;
    const int nb = m_pSource[b] ? m_pSource[b]->GetStdPtNum() : 0;
    if (na == 0 && nb == 0) return;
    // The image with more points wins: for red, with 3 points in green and 2 in blue, green is
    // taken; with 3 in both, blue. The check above ensures the winner has at least one point, so
    // its pointer is not null.
    const int ref = na > nb ? a : b;  // a tie takes the later colour
    if (!m_pSource[colour]) return;
    // The reference's own offset and angle are handed over too, so the new image is fitted to
    // where the reference now lies.
    m_pSource[ref]->GetFitPrm(m_pSource[colour], m_dX[colour], m_dY[colour], m_dAngle[colour], m_dX[ref], m_dY[ref],
                              m_dAngle[ref]);
}

void CDlgRgbCmpst::ChooseImage(int colour, CVelImage* image)
{
    // FixPos reads the new source from m_pSource, so it must be stored first.
    m_pSource[colour] = image;
    FixPos(colour);
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    m_nChanged[colour] = 1;
    StartPreView();
}

void CDlgRgbCmpst::OnSelectImage(int colour)
{
    CVelImage* chosen = m_Combo[colour].GetImage(FALSE);
    // ImageProc writes into the document's image, so the undo image is used as the source in its
    // place.
    if (m_Combo[colour].GetDocument() == m_pDoc && m_pDoc) chosen = m_pUndo;
    ChooseImage(colour, chosen);
}

void CDlgRgbCmpst::OnChangeAngle(int colour)
{
    UpdateData(TRUE);
    m_nChanged[colour] = 1;
    StartPreView();
}

void CDlgRgbCmpst::OnChangeOffset()
{
    UpdateData(TRUE);
    StartPreView();
}

void CDlgRgbCmpst::OnSpinAngle(NMHDR* header, LRESULT* result)
{
    // The spin button's id is in kIds as well, so the notification itself tells the colour.
    const int colour = ColourOfControl(static_cast<int>(header->idFrom));
    UpdateData(TRUE);
    if (colour >= 0) {
        m_dAngle[colour] =
            SpinValue(m_dAngle[colour], reinterpret_cast<NMUPDOWN*>(header)->iDelta, ModifierStep(), -360.0, 360.0);
        m_bUpdating = TRUE;
        UpdateData(FALSE);
        m_bUpdating = FALSE;
        m_nChanged[colour] = 1;
        StartPreView();
    }
    *result = 0;
}

LRESULT CDlgRgbCmpst::OnDirection(WPARAM direction, LPARAM id)
{
    if (direction > 3) return 0;
    int colour = -1;
    // The direction button sends its control id as the LPARAM; an id that matches no colour is
    // ignored.
    for (int c = 0; c < 3; ++c)
        if (kIds[c][kButton] == static_cast<int>(id)) colour = c;
    if (colour < 0) return 0;
    MoveByDirection(static_cast<int>(direction), ModifierStep(), m_dX[colour], m_dY[colour]);
    m_nChanged[colour] = 1;
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StartPreView();
    return 0;
}

IMGDLG_GALLERY(CDlgRgbCmpst, 1)
