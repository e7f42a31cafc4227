/*
 * Lets the user change the colour, and for names the font size, of one table item at a time, with
 * a live preview. The registry is the working copy: each accepted change is written there at once,
 * and the charts receive the result on OK. Opening first remembers the stored values and then
 * saves the chart's current ones over them, so Cancel can write the remembered values back.
 * RegistryToControls and ControlsToRegistry move the selected item between the registry, the
 * members and the controls, and the preview is drawn from those members.
 */
#include "SetColorDialog.h"

#include <QImage>
#include <QPainter>

#include "App.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "CorVel.h"
#include "Font.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_24011_SetColorDialog.h"

AFX_DIALOG_TEMPLATE(24011, Dlg24011)

namespace {

constexpr int IDC_KIND_LABEL = 1135;
constexpr int IDC_COLOR_LIST = 2901;
constexpr int IDC_COLOR_SET = 2902;
constexpr int IDC_PREVIEW = 2903;
constexpr int IDC_COLOR_DEFAULT = 2904;
constexpr int IDC_COLOR_ALLDEFAULT = 2905;
constexpr int IDC_EDIT_FONTSIZE = 15000;
constexpr int IDC_SPIN_FONTSIZE = 15001;
constexpr int IDC_SIZE_LABEL = 15002;
constexpr UINT IDS_PREVIEW_TEXT = 24140;
constexpr UINT IDS_ALL_DEFAULT = 24142;
constexpr UINT IDS_CAPTION = 24146;
// Also the spin's upper end. The range message in DoDataExchange spells it out as "30", so the two
// change together.
constexpr int kSizeMax = 30;

}  // namespace

BEGIN_MESSAGE_MAP(CSetColorDialog, CVelDialog)
    ON_CBN_SELCHANGE(IDC_COLOR_LIST, OnSelchangeColorList)
    ON_BN_CLICKED(IDC_COLOR_SET, OnColorSet)
    ON_BN_CLICKED(IDC_COLOR_DEFAULT, OnColorDefault)
    ON_BN_CLICKED(IDC_COLOR_ALLDEFAULT, OnColorAlldefault)
    ON_EN_CHANGE(IDC_EDIT_FONTSIZE, OnChangeEditFontsize)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CColorPreview, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorPreview::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // The callback is set in OnInitDialog; a paint before that draws nothing.
    if (draw) draw(&dc, r);
}

// A null key becomes an empty one, and the dialog then opens on the first item.
CSetColorDialog::CSetColorDialog(CCorVel* fullChart, CCorVel* subChart, const char* key)
    : CVelDialog(fullChart, subChart, IDD, nullptr), m_strKey(key ? key : "")
{
    Build(fullChart, subChart);
}

CSetColorDialog::CSetColorDialog(CCorVel* fullChart, CCorVel* subChart, UINT unused, CWnd* parent)
    : CVelDialog(fullChart, subChart, IDD, parent), m_nUnused(unused)
{
    Build(fullChart, subChart);
}

CSetColorDialog::CSetColorDialog(CCorVel* chart, UINT unused, CWnd* parent)
    : CVelDialog(chart, IDD, parent), m_nUnused(unused)
{
    Build(chart, nullptr);
}

CSetColorDialog::~CSetColorDialog() = default;

// Shared by the three constructors. The bitmaps are loaded before the window exists, so they are
// ready for the first paint of the preview.
void CSetColorDialog::Build(CCorVel* full, CCorVel* sub)
{
    m_pColor = std::make_unique<COrrColor>(full, sub);
    m_bmpDeepSky.LoadBitmap(24005);
    m_bmpRadiant.LoadBitmap(24006);
    m_bmpClick.LoadBitmap(24007);
    m_bmpTelescope.LoadBitmap(24008);
}

BOOL CSetColorDialog::OnInitDialog()
{
    // The base class comes first, because the attaching below needs the controls to exist.
    CVelDialog::OnInitDialog();
    m_btnColor.Attach(IDC_COLOR_SET, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_btnDefault.Attach(IDC_COLOR_DEFAULT, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_btnAllDefault.Attach(IDC_COLOR_ALLDEFAULT, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_cbList.Attach(IDC_COLOR_LIST, this);
    m_edFontSize.Attach(IDC_EDIT_FONTSIZE, this);
    AttachControls();

    if (m_preview.SubclassDlgItem(IDC_PREVIEW, this)) {
        // Capturing this is sound because the preview is a member of the dialog and cannot outlive
        // it.
        m_preview.draw = [this](CDC* dc, const CRect& r) { DrawPreview(dc, r); };
        m_preview.GetWindowRect(&m_rcPreview);
        ScreenToClient(&m_rcPreview);
    }
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN_FONTSIZE))) spin->SetRange(0, kSizeMax);

    // What the stored values were, for Cancel; then the chart's current values become the stored ones.
    m_opened.clear();
    for (int i = 0; i < m_pColor->GetCount(); ++i) {
        const SColorEntry e = m_pColor->GetColorEntry(i);
        // The 0 for items without a size is a placeholder; OnCancel writes sizes back for FONT
        // items alone.
        m_opened.push_back({OrrStoredColor(e), e.strKind == "FONT" ? OrrStoredSize(e) : 0});
    }
    // Has to follow the loop above. The other way round, m_opened would hold the chart's values
    // and Cancel could not bring back the old registry.
    m_pColor->Save();

    m_nCurrent = 0;
    for (int i = 0; i < m_pColor->GetCount(); ++i) {
        const SColorEntry e = m_pColor->GetColorEntry(i);
        m_cbList.AddString(e.strLabel);
        // The key may name either the colour or the size property, in any letter case. m_nCurrent
        // == 0 doubles as "not found yet": with matches at 5 and 9 it stays at 5, and without a
        // match the first item is chosen.
        if (!m_strKey.IsEmpty() && (e.strColorKey.CompareNoCase(m_strKey) == 0 ||
                                    (!e.strSizeKey.IsEmpty() && e.strSizeKey.CompareNoCase(m_strKey) == 0)) &&
            m_nCurrent == 0)
            m_nCurrent = i;
    }
    // The list position is used as the table index here and in OnSelchangeColorList, so the list
    // must keep the order of insertion.
    m_cbList.SetCurSel(m_nCurrent);
    RegistryToControls();
    // Set after the controls are filled; until then OnChangeEditFontsize ignores changes and
    // cannot write to the registry.
    m_bInit = TRUE;
    RedrawPreview();
    return TRUE;
}

void CSetColorDialog::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_FONTSIZE, m_nFontSize);
    // Checked just on the way from control to member: 30 passes, 31 is reported. Fail() then ends
    // the exchange and UpdateData returns FALSE.
    if (pDX->m_bSaveAndValidate && (m_nFontSize < 0 || m_nFontSize > kSizeMax)) {
        CString message;
        AfxFormatString2(message, AFX_IDP_PARSE_INT_RANGE, "0", "30");
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

void CSetColorDialog::RegistryToControls()
{
    const SColorEntry e = m_pColor->GetColorEntry(m_nCurrent);
    m_strKind = e.strKind;
    m_crDefault = e.crDefault;
    m_nDefaultSize = e.nDefaultSize;
    m_crColor = OrrStoredColor(e);
    const bool font = m_strKind == "FONT";
    // Items without a size show 0, which also passes the range check when ControlsToRegistry reads
    // the field again.
    m_nFontSize = font ? OrrStoredSize(e) : 0;
    for (int id : {IDC_SIZE_LABEL, IDC_EDIT_FONTSIZE, IDC_SPIN_FONTSIZE})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(font);
    // Filling the edit box raises its change notification. Without this flag the handler would
    // take that for typing and write to the registry.
    m_writing = true;
    UpdateData(FALSE);
    m_writing = false;
    RedrawPreview();
}

void CSetColorDialog::ControlsToRegistry()
{
    if (!UpdateData(TRUE)) return;  // a size out of range has been reported; nothing is stored
    const SColorEntry e = m_pColor->GetColorEntry(m_nCurrent);
    // Other kinds have no size key, so there is no value name to write under.
    if (m_strKind == "FONT") CRegistry::Write("Fonts", e.strSizeKey, m_nFontSize);
    CRegistry::Write("Colors", e.strColorKey, m_crColor);
    RedrawPreview();
}

void CSetColorDialog::OnSelchangeColorList()
{
    const int sel = m_cbList.GetCurSel();
    if (sel < 0) return;
    // The item being left needs no saving, because its changes were stored as they were made.
    m_nCurrent = sel;
    RegistryToControls();
}

void CSetColorDialog::OnChangeEditFontsize()
{
    // Runs on every keystroke: typing 12 into an empty field stores 1 and then 12.
    if (m_bInit && !m_writing) ControlsToRegistry();
}

void CSetColorDialog::OnColorSet()
{
    CColorDialog dialog(m_crColor, CC_FULLOPEN, this);
    if (dialog.DoModal() != IDOK) return;
    m_crColor = dialog.GetColor();
    ControlsToRegistry();
}

void CSetColorDialog::OnColorDefault()
{
    m_crColor = m_crDefault;
    if (m_strKind == "FONT") m_nFontSize = m_nDefaultSize;
    // The default size must reach the edit box before ControlsToRegistry, which reads the box back
    // and would otherwise restore the old size. The flag keeps the change notification from
    // storing halfway.
    m_writing = true;
    UpdateData(FALSE);
    m_writing = false;
    ControlsToRegistry();
}

void CSetColorDialog::OnColorAlldefault()
{
    if (MessageBox(AfxLoadString(IDS_ALL_DEFAULT), AfxLoadString(IDS_CAPTION), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
    CWaitCursor wait;
    for (int i = 0; i < m_pColor->GetCount(); ++i) {
        const SColorEntry e = m_pColor->GetColorEntry(i);
        // Goes straight to the registry for every item. m_opened is left alone, so Cancel can
        // still undo this.
        CRegistry::Write("Colors", e.strColorKey, e.crDefault);
        if (e.strKind == "FONT") CRegistry::Write("Fonts", e.strSizeKey, e.nDefaultSize);
    }
    // The selected item's members and controls still hold the old values and are read again.
    RegistryToControls();
    // The charts' defaults follow when the dialog ends with OK, so Cancel leaves the charts alone.
    m_defaultsChanged = true;
}

void CSetColorDialog::OnOK()
{
    CWaitCursor wait;
    // Sends what the registry holds now, so a colour changed after the reset goes out in its
    // changed form. It runs before the ordinary loads, which set the current values and redraw.
    if (m_defaultsChanged) m_pColor->LoadDefault();
    m_pColor->LoadToFull();
    m_pColor->LoadToSub();
    EndDialog(IDOK);
}

void CSetColorDialog::OnCancel()
{
    // Entry i of m_opened belongs to table item i; the second bound covers a list that was never
    // filled. An item that had no stored value gets its default written, since that is what was
    // remembered for it. The charts need no undoing, because nothing was sent to them.
    for (int i = 0; i < m_pColor->GetCount() && i < static_cast<int>(m_opened.size()); ++i) {
        const SColorEntry e = m_pColor->GetColorEntry(i);
        CRegistry::Write("Colors", e.strColorKey, m_opened[static_cast<size_t>(i)].colour);
        if (e.strKind == "FONT") CRegistry::Write("Fonts", e.strSizeKey, m_opened[static_cast<size_t>(i)].size);
    }
    EndDialog(IDCANCEL);
}

void CSetColorDialog::RedrawPreview()
{
    // No erase is asked for, because DrawPreview fills the whole rectangle itself.
    if (m_preview.GetSafeHwnd()) m_preview.Invalidate(FALSE);
}

void CSetColorDialog::DrawMarkCell(CDC* dc, CBitmap& sheet, int sx, int sy, int size, int x, int y)
{
    QPainter* painter = dc->GetPainter();
    // Without a painter or a loaded sheet the mark is left out and the black background stays.
    if (!painter || !sheet.IsCreated()) return;
    // Where the cell is white the brush colour is taken, where it is black the screen is kept.
    const QImage cell = sheet.GetImage().copy(sx, sy, size, size).convertToFormat(QImage::Format_RGB32);
    QImage tinted(size, size, QImage::Format_ARGB32);
    const QColor colour = AfxToQColor(m_crColor);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            // The grey level becomes the opacity: 255 paints the full colour, 0 leaves the
            // background, and 128 blends about half of each.
            const int white = qGray(cell.pixel(i, j));
            tinted.setPixelColor(i, j, QColor(colour.red(), colour.green(), colour.blue(), white));
        }
    painter->drawImage(QPoint(x, y), tinted);
}

void CSetColorDialog::DrawPreview(CDC* dc, const CRect& rect)
{
    if (rect.IsRectEmpty()) return;
    dc->FillSolidRect(&rect, 0x000000);
    const int cx = rect.CenterPoint().x, cy = rect.CenterPoint().y;
    if (m_strKind == "FONT") {
        CFont font;
        // A positive height is the height of the character cell, not of the letters alone.
        font.CreateFont(m_nFontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
        CFont* old = dc->SelectObject(&font);
        dc->SetTextColor(m_crColor);
        dc->SetBkMode(TRANSPARENT);
        CRect r = rect;
        dc->DrawText(AfxLoadString(IDS_PREVIEW_TEXT), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The font must be out of the device context before it is destroyed at the end of this
        // block; the pen below follows the same rule.
        dc->SelectObject(old);
    } else if (m_strKind == "LINE") {
        CPen pen(PS_SOLID, 1, m_crColor);
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(rect.left, cy);
        // The end point is not drawn, which suits a right edge that already lies one past the last
        // pixel.
        dc->LineTo(rect.right, cy);
        dc->SelectObject(old);
    } else {
        const CString key = m_pColor->GetColorEntry(m_nCurrent).strColorKey;
        // The column is the x offset in the sheet, in steps of 9 pixels. Compound and
        // SupernovaRemnant share the cells at 45.
        const struct {
            const char* key;
            int column;
        } deepSky[] = {{"DeepSky.PlanetaryNebula.Mark.Color", 0}, {"DeepSky.DiffuseNebula.Mark.Color", 9},
                       {"DeepSky.OpenCluster.Mark.Color", 18},    {"DeepSky.GlobularCluster.Mark.Color", 27},
                       {"DeepSky.Galaxy.Mark.Color", 36},         {"DeepSky.Compound.Mark.Color", 45},
                       {"DeepSky.SupernovaRemnant.Mark.Color", 45}};
        for (const auto& d : deepSky)
            if (key.CompareNoCase(d.key) == 0) {
                // The three cells come from rows 0, 9 and 18 of the sheet and stand 15 pixels
                // apart, leaving gaps of 6. With cx = 50 they start at 31, 46 and 61, the middle
                // one centred on 50.
                DrawMarkCell(dc, m_bmpDeepSky, d.column, 0, 9, cx - 19, cy - 4);
                DrawMarkCell(dc, m_bmpDeepSky, d.column, 9, 9, cx - 4, cy - 4);
                DrawMarkCell(dc, m_bmpDeepSky, d.column, 18, 9, cx + 11, cy - 4);
            }
        // The offset is half the cell, rounded down: 7 for 15 pixels, and 8 for the 17-pixel marks
        // below. A key that matches none of these leaves the preview black.
        if (key.CompareNoCase("Meteor.Swarm.Radiant.Color") == 0) DrawMarkCell(dc, m_bmpRadiant, 0, 0, 15, cx - 7, cy - 7);
        if (key.CompareNoCase("ClickData.Mark.Color") == 0) DrawMarkCell(dc, m_bmpClick, 0, 0, 17, cx - 8, cy - 8);
        if (key.CompareNoCase("TelescopePos.Color") == 0) DrawMarkCell(dc, m_bmpTelescope, 0, 0, 17, cx - 8, cy - 8);
    }
}

// The gallery's picture: a chart with its own colours, the Japanese star names chosen.
AFX_GALLERY_WINDOW("commondlg", CSetColorDialog::IDD, CSetColorDialog, AFX_GALLERY_TWO_LOOKS, []() {
    // Declared before the dialog and so destroyed after it, because the dialog's colour table
    // keeps a plain pointer to the chart.
    CCorVelEx chart;
    CSetColorDialog dialog(&chart, nullptr, "Star.Name.Color");
    dialog.DoModal();
    // DoModal has already shown and closed the dialog, so there is no window to hand back.
    return std::unique_ptr<CWnd>();
})
