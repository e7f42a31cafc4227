/*
 * Lets the user describe a camera either by picking it from a list or by typing its pixel, chip
 * and tracking chip sizes, and shows the resulting field of view and pixel scale for a focal
 * length. The member fields are the shared state: handlers read the form into them, change them,
 * write them back and then renew the two texts. A chosen list entry is copied into the same fields
 * as typed sizes, so OnOK works alike for both methods. The m_nQuiet counter keeps the form's own
 * writes from being handled as user edits.
 */
#include "DlgCcdInformation.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QStyle>
#include <algorithm>
#include <cstdio>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Keys.h"
#include "NumericDDX.h"
#include "PrcCcdInformation.h"
#include "Ccdlist.h"
#include "ui_21216_DlgCcdInformation.h"

AFX_DIALOG_TEMPLATE(21216, Dlg21216)

namespace {

CString SizePairText(double w, double h)
{
    CString s;
    s.Format("%4.1fx%4.1f", w, h);
    return s;
}

constexpr const char* kInformationSection = "DlgCcdInformation";
constexpr int kRadioList = 146, kRadioSize = 147;
constexpr int kList = 148;
constexpr int kPixelW = 1006, kPixelH = 1007, kPixelWSpin = 1012, kPixelHSpin = 1009;
constexpr int kChipW = 154, kChipH = 156, kChipWSpin = 157, kChipHSpin = 155;
constexpr int kTrkCheck = 1014;
constexpr int kTrkDistance = 1131, kTrkDistanceSpin = 1024;
constexpr int kTrkW = 1128, kTrkH = 1127, kTrkWSpin = 1023, kTrkHSpin = 1021;
constexpr int kFocal = 144, kFocalSpin = 145;
constexpr int kFovText = 1577, kScaleText = 1556;
constexpr int kFovUnit = 1578, kScaleUnit = 1579;
constexpr UINT kSizeChars = 7;
constexpr BYTE kFixedPitchModern = 0x31;  // fixed pitch, modern family
constexpr int kMaxFocal = 10000000;  // mm
// Upper limit the spin handler applies to pixel, chip and tracking chip sizes alike.
constexpr double kMaxSize = 100.0;

// Controls enabled with the list method, with the size method, and with the size method and a tracking chip.
constexpr int kListControls[] = {1588, 1555, 1583, 1584, 1585, 1586, kList};
constexpr int kSizeControls[] = {1573, 1574, 1575, 1576, 1581, 1582, kPixelW, kPixelH, kPixelWSpin, kPixelHSpin,
                                 kChipW, kChipH, kChipWSpin, kChipHSpin, kTrkCheck};
// These need both the size method and the tracking check, so the check box itself belongs to
// kSizeControls; otherwise it could not be set while they are disabled.
constexpr int kTrackingControls[] = {1016, kTrkW, kTrkWSpin, 1277, 1015, kTrkH, kTrkHSpin, 1276,
                                     1580, kTrkDistance, kTrkDistanceSpin, 1278};

}  // namespace

// The tracking size and distance edits have no entry here: neither text depends on them, and the
// next ReadControls picks their values up.
BEGIN_MESSAGE_MAP(CDlgCcdInformation, CPicDialog)
    ON_BN_CLICKED(kRadioList, OnClaRdCameraSize)
    ON_BN_CLICKED(kRadioSize, OnClaRdCameraSize)
    ON_NOTIFY(UDN_DELTAPOS, kFocalSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kPixelWSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kPixelHSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kChipWSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kChipHSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kTrkWSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kTrkHSpin, OnDeltaposClaSpn)
    ON_NOTIFY(UDN_DELTAPOS, kTrkDistanceSpin, OnDeltaposClaSpn)
    ON_LBN_SELCHANGE(kList, OnSelchangeClaLstCamera)
    ON_LBN_DBLCLK(kList, OnDblclkClaLstCamera)
    ON_CBN_SELCHANGE(kFovUnit, OnSelchangeClaCmbFovUnit)
    ON_CBN_SELCHANGE(kScaleUnit, OnSelchangeClaCmbScaleUnit)
    ON_EN_UPDATE(kFocal, OnUpdateClaEdtD)
    ON_EN_CHANGE(kPixelW, OnChangeClaEdtPixelW)
    ON_EN_CHANGE(kPixelH, OnChangeClaEdtPixelW)
    ON_EN_CHANGE(kChipW, OnChangeClaEdtChipW)
    ON_EN_CHANGE(kChipH, OnChangeClaEdtChipW)
    ON_BN_CLICKED(kTrkCheck, OnClaChkTrkccd)
END_MESSAGE_MAP()

CDlgCcdInformation::CDlgCcdInformation(CWnd* parent) : CPicDialog(IDD, parent) {}

// Runs in both directions, form to fields and back. The radio pair gives m_nMethod 0 for the list
// and 1 for typed sizes, which the rest of the class tests as m_nMethod == 0.
void CDlgCcdInformation::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, kRadioList, m_nMethod);
    DDX_Double(dx, kPixelW, m_dPixelWidth, FALSE, kSizeChars);
    DDX_Double(dx, kPixelH, m_dPixelHeight, FALSE, kSizeChars);
    DDX_Double(dx, kChipW, m_dChipWidth, FALSE, kSizeChars);
    DDX_Double(dx, kChipH, m_dChipHeight, FALSE, kSizeChars);
    DDX_Check(dx, kTrkCheck, m_bTrkCcd);
    DDX_Double(dx, kTrkDistance, m_dTrkDistance, FALSE, kSizeChars);
    DDX_Double(dx, kTrkW, m_dTrkWidth, FALSE, kSizeChars);
    DDX_Double(dx, kTrkH, m_dTrkHeight, FALSE, kSizeChars);
    DDX_Int(dx, kFocal, m_nFocalLength, FALSE, kSizeChars);
    DDX_LBIndex(dx, kList, m_nListSel);
    DDX_CBIndex(dx, kFovUnit, m_nFovUnit);
    DDX_CBIndex(dx, kScaleUnit, m_nScaleUnit);
}

// Call this before changing a field in a handler, or the following WriteControls puts older values
// over what the user has just typed. The quiet mark is a counter and not a flag, so nested use
// does not end it early.
void CDlgCcdInformation::ReadControls()
{
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
}

// Setting an edit's text can raise its change notification. Without the quiet mark the handler
// would read the form back while it is only partly written, and replace new field values with old
// ones.
void CDlgCcdInformation::WriteControls()
{
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

// The section passed in is ignored; the window's data is kept under its own fixed name.
void CDlgCcdInformation::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kInformationSection);
    UpdateReg(kInformationSection, "Select", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(kInformationSection, "CcdList", 0, m_nListSel, CRegistry::integer, save);
    UpdateReg(kInformationSection, "FovUnit", 0, m_nFovUnit, CRegistry::integer, save);
    UpdateReg(kInformationSection, "ScaleUnit", 1, m_nScaleUnit, CRegistry::integer, save);
}

BOOL CDlgCcdInformation::OnInitDialog()
{
    // The base class fills the controls during its own initialisation, before the list has rows,
    // so the change handlers must stay silent here too.
    ++m_nQuiet;
    CPicDialog::OnInitDialog();
    --m_nQuiet;
    if (CWnd* list = GetDlgItem(kList)) {
        // A fixed-pitch face at the list's own size keeps the columns in line.
        LOGFONT font{};
        if (CFont* current = list->GetFont()) current->GetLogFont(&font);
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "ＭＳ ゴシック");
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = SHIFTJIS_CHARSET;
        font.lfPitchAndFamily = kFixedPitchModern;
        // The font is a member because the list goes on using it after this function returns.
        if (m_ListFont.CreateFontIndirect(&font)) list->SetFont(&m_ListFont);
    }
    // The order matters. The columns are measured with the font just set, the rows are padded to
    // those column widths, and the stored selection can be set only when the rows exist.
    LayOutColumns();
    ReadCameraList();
    WriteControls();
    UpdateStatus();
    // With the size method the stored list row must not replace the sizes the caller has put into
    // the fields.
    if (m_nMethod == 0) ApplyListSelection();
    UpdateScaleText();
    UpdateFovText();
    return TRUE;
}

// Fills the list and m_Entries in step: row n of the list belongs to m_Entries[n], and
// SelectedEntry relies on it. Rows must therefore keep the order they are added in, and no entry
// may be skipped on one side only.
void CDlgCcdInformation::ReadCameraList()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kList));
    m_Entries.clear();
    CCcdlist cameras;
    if (!cameras.Open()) return;  // the size method still works
    while (cameras.ReadNext()) {
        CString name, binning, sizes, tracking, line;
        name.Format("%s %s", cameras.GetMaker().GetString(), cameras.GetModel().GetString());
        // A binning below 2 leaves the column blank; the padding below still holds its place.
        if (cameras.GetBinning() >= 2) binning.Format("%dx%d", cameras.GetBinning(), cameras.GetBinning());
        sizes.Format("%-*s%4.1fx%4.1f", m_nColumnChars[2], SizePairText(cameras.GetChipW(), cameras.GetChipH()).GetString(),
                     cameras.GetPixelW(), cameras.GetPixelH());
        // A tracking distance of exactly -1.0 marks a camera without a tracking chip, and its last
        // column stays empty.
        if (cameras.GetTrkCcdO() != -1.0)
            tracking.Format("%4.1fx%4.1f %4.1f", cameras.GetTrkCcdW(), cameras.GetTrkCcdH(), cameras.GetTrkCcdO());
        // Chip and pixel size come as one string, so they are padded to the sum of two columns.
        // Padding never cuts: a name longer than its column pushes the rest of that row to the
        // right.
        line.Format("%-*s%-*s%-*s%s", m_nColumnChars[0], name.GetString(), m_nColumnChars[1], binning.GetString(),
                    m_nColumnChars[2] + m_nColumnChars[3], sizes.GetString(), tracking.GetString());
        if (list) list->AddString(line);
        m_Entries.push_back({cameras.GetBinning(), cameras.GetPixelW(), cameras.GetPixelH(), cameras.GetChipW(),
                             cameras.GetChipH(), cameras.GetTrkCcdO(), cameras.GetTrkCcdW(), cameras.GetTrkCcdH()});
    }
    cameras.Close();
}

// Sets each column's width in characters, wide enough for both its data and its caption, and lays
// the captions out to match. The list needs a fixed-pitch font for this, since one digit's width
// stands for every character.
void CDlgCcdInformation::LayOutColumns()
{
    constexpr int captions[] = {1555, 1583, 1584, 1585, 1586};
    constexpr int data[] = {24, 3, 9, 9, 14};  // the widest text of each column
    CWnd* list = GetDlgItem(kList);
    auto* view = list ? qobject_cast<QListWidget*>(list->GetWidget()) : nullptr;
    if (!view) return;
    const int pitch = std::max(1, QFontMetrics(view->font()).horizontalAdvance(QLatin1Char('0')));
    std::vector<QLabel*> labels;
    for (size_t i = 0; i < std::size(captions); ++i) {
        CWnd* w = GetDlgItem(captions[i]);
        auto* label = w ? qobject_cast<QLabel*>(w->GetWidget()) : nullptr;
        if (!label) return;
        labels.push_back(label);
        const int caption = label->fontMetrics().horizontalAdvance(label->text()) + pitch;
        // The caption, with one character of space, is rounded up to whole characters. At a pitch
        // of 8 a 50 pixel caption makes 58, thus 8 characters; with data 3 wide the column gets
        // max(4, 8) = 8, and its label 64 pixels.
        m_nColumnChars[i] = std::max(data[i] + 1, (caption + pitch - 1) / pitch);
    }
    // The caption row: where the rows' text starts, then each caption as wide as its column, no gaps.
    auto* row = view->parentWidget() && view->parentWidget()->layout()
                    ? view->parentWidget()->layout()->findChild<QHBoxLayout*>(QStringLiteral("columns"))
                    : nullptr;
    // The character counts are already set by now, so the rows stay aligned with each other even
    // if the caption row cannot be rebuilt.
    if (!row) return;
    // The labels stay the group's children: only the row's items go, and the labels come back below.
    while (QLayoutItem* item = row->takeAt(0)) delete item;
    row->setSpacing(0);
    // Approximates where the list draws its text: inside the frame, past the item margin. The
    // captions start at the same place.
    const int textLeft = view->frameWidth() + view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    row->addSpacing(textLeft);
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setIndent(0);
        labels[i]->setMinimumWidth(0);
        labels[i]->setFixedWidth(m_nColumnChars[i] * pitch);
        row->addWidget(labels[i]);
    }
    // The stretch takes the spare width, so the fixed-width captions stay together at the left.
    row->addStretch(1);
}

// Null when nothing is selected or the list is missing. The pointer leads into m_Entries and is
// not valid after the list has been read again.
const CDlgCcdInformation::CameraEntry* CDlgCcdInformation::SelectedEntry()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kList));
    const int index = list ? list->GetCurSel() : -1;
    if (index < 0 || index >= static_cast<int>(m_Entries.size())) return nullptr;
    return &m_Entries[static_cast<size_t>(index)];
}

// Works from the fields and not from the controls, so m_nMethod and m_bTrkCcd must be up to date
// before the call.
void CDlgCcdInformation::UpdateStatus()
{
    const BOOL byList = m_nMethod == 0;
    for (int id : kListControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(byList);
    for (int id : kSizeControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!byList);
    for (int id : kTrackingControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!byList && m_bTrkCcd);
}

void CDlgCcdInformation::ApplyListSelection()
{
    // Reading first saves the focal length and units from being overwritten by WriteControls
    // below. Without a selected entry the sizes stay as they are.
    ReadControls();
    if (const CameraEntry* entry = SelectedEntry()) {
        m_dPixelWidth = entry->pixelWidth;
        m_dPixelHeight = entry->pixelHeight;
        m_dChipWidth = entry->chipWidth;
        m_dChipHeight = entry->chipHeight;
        // The tracking check follows the camera, so a camera without one keeps none after OK.
        m_bTrkCcd = entry->trkDistance != -1.0 ? 1 : 0;
        m_dTrkDistance = m_bTrkCcd ? entry->trkDistance : 0.0;
        m_dTrkWidth = m_bTrkCcd ? entry->trkWidth : 0.0;
        m_dTrkHeight = m_bTrkCcd ? entry->trkHeight : 0.0;
    }
    WriteControls();
    UpdateFovText();
    UpdateScaleText();
}

void CDlgCcdInformation::UpdateFovText()
{
    double width = m_dChipWidth, height = m_dChipHeight;
    if (m_nMethod == 0) {
        const CameraEntry* entry = SelectedEntry();
        // Without a selection, or with an empty chip size, the previous text stays.
        if (!entry) return;
        width = entry->chipWidth;
        height = entry->chipHeight;
    }
    if (width <= 0.0 || height <= 0.0) return;
    // Unit 1 shows minutes of arc, the other degrees: a field of 0.79 degrees reads 0.8 or 47.4.
    const double factor = m_nFovUnit == 1 ? 60.0 : 1.0;
    m_strFov.Format("%.1f x %.1f", CcdFieldAngleDeg(width, m_nFocalLength) * factor,
                    CcdFieldAngleDeg(height, m_nFocalLength) * factor);
    ++m_nQuiet;
    SetDlgItemText(kFovText, m_strFov);
    --m_nQuiet;
}

void CDlgCcdInformation::UpdateScaleText()
{
    double width = m_dPixelWidth, height = m_dPixelHeight;
    if (m_nMethod == 0) {
        // Unlike the field text, this one falls back to the sizes in the fields when no entry is
        // selected.
        if (const CameraEntry* entry = SelectedEntry()) {
            width = entry->pixelWidth;
            height = entry->pixelHeight;
        }
    }
    // Unit 0 shows minutes of arc, the other seconds: a pixel of 0.0005 degrees reads 0.03 or
    // 1.80.
    const double factor = m_nScaleUnit == 0 ? 60.0 : 3600.0;
    m_strScale.Format("%.2f x %.2f", CcdPixelAngleDeg(width, m_nFocalLength) * factor,
                      CcdPixelAngleDeg(height, m_nFocalLength) * factor);
    ++m_nQuiet;
    SetDlgItemText(kScaleText, m_strScale);
    --m_nQuiet;
}

void CDlgCcdInformation::OnClaRdCameraSize()
{
    ReadControls();
    UpdateStatus();
    UpdateScaleText();
}

void CDlgCcdInformation::OnDeltaposClaSpn(NMHDR* header, LRESULT* result)
{
    *result = 0;
    ReadControls();
    // An up-down control reports its up arrow as a negative delta, so the sign is turned to make
    // up increase the value.
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta < 0 ? 1 : -1;
    switch (static_cast<int>(header->idFrom)) {
    case kFocalSpin: {
        // Ctrl gives the finest step and wins when Shift is held as well.
        const int amount = GetKeyState(VK_CONTROL) < 0 ? 1 : GetKeyState(VK_SHIFT) < 0 ? 100 : 10;
        m_nFocalLength += step * amount;
        break;
    }
    case kPixelWSpin: m_dPixelWidth += step; break;
    case kPixelHSpin: m_dPixelHeight += step; break;
    case kChipWSpin: m_dChipWidth += step; break;
    case kChipHSpin: m_dChipHeight += step; break;
    case kTrkWSpin: m_dTrkWidth += step; break;
    case kTrkHSpin: m_dTrkHeight += step; break;
    default: break;  // the distance spin only applies the limits
    }
    // The limits also catch typed values, since the whole form was read above. A focal length of 5
    // stepped down by 10 gives -5 and becomes 0; a size of 99.5 stepped up becomes 100.
    m_nFocalLength = std::clamp(m_nFocalLength, 0, kMaxFocal);
    for (double* size : {&m_dPixelWidth, &m_dPixelHeight, &m_dChipWidth, &m_dChipHeight, &m_dTrkWidth, &m_dTrkHeight})
        *size = std::clamp(*size, 0.0, kMaxSize);
    WriteControls();
    UpdateFovText();
    UpdateScaleText();
}

void CDlgCcdInformation::OnSelchangeClaLstCamera()
{
    ApplyListSelection();
}

void CDlgCcdInformation::OnDblclkClaLstCamera()
{
    // OnOK takes the sizes from the form and not from the list, so it counts on ApplyListSelection
    // having copied the camera there.
    OnOK();
}

void CDlgCcdInformation::OnSelchangeClaCmbFovUnit()
{
    if (m_nQuiet) return;
    ReadControls();
    UpdateFovText();
}

void CDlgCcdInformation::OnSelchangeClaCmbScaleUnit()
{
    if (m_nQuiet) return;
    ReadControls();
    UpdateScaleText();
}

void CDlgCcdInformation::OnUpdateClaEdtD()
{
    // Both angles depend on the focal length, so both texts are renewed; a pixel or chip edit
    // renews just the one it affects.
    if (m_nQuiet) return;
    ReadControls();
    UpdateFovText();
    UpdateScaleText();
}

void CDlgCcdInformation::OnChangeClaEdtPixelW()
{
    if (m_nQuiet) return;
    ReadControls();
    UpdateScaleText();
}

void CDlgCcdInformation::OnChangeClaEdtChipW()
{
    if (m_nQuiet) return;
    ReadControls();
    UpdateFovText();
}

void CDlgCcdInformation::OnClaChkTrkccd()
{
    ReadControls();
    UpdateStatus();
}

void CDlgCcdInformation::OnOK()
{
    // The scales are worked out from the form's final values, which must be read while the
    // controls still exist, before the base class closes the dialog.
    ReadControls();
    m_dPixelScaleX = CcdPixelScaleArcSec(m_dPixelWidth, m_nFocalLength);
    m_dPixelScaleY = CcdPixelScaleArcSec(m_dPixelHeight, m_nFocalLength);
    CPicDialog::OnOK();
}

// The sample values are set before DoModal so that the form opens with them. The dialog has closed
// by the time DoModal returns, so there is no window to hand over and the pointer is empty.
AFX_GALLERY_WINDOW("camdlg", CDlgCcdInformation::IDD, CDlgCcdInformation, AFX_GALLERY_ONE_LOOK, []() {
    CDlgCcdInformation dialog;
    dialog.m_nFocalLength = 1000;
    dialog.m_dChipWidth = 13.8;
    dialog.m_dChipHeight = 9.2;
    dialog.m_dPixelWidth = 9.0;
    dialog.m_dPixelHeight = 9.0;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
