/*
 * Chooses which comets or minor planets the chart shows and with which display items. Each object
 * sits in the hidden or the shown list; a row holds its zero-based engine index, and the engine
 * counts from one. The mode table keeps an initial and a current word per index, read when first
 * needed and shared with the painter. Buttons and clicks change the current words, and DoSetup
 * sends the differences on OK. New, edit, delete and import act on the element file and the engine
 * at once, so Cancel does not take them back.
 */
#include "CometDialog.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "App.h"
#include "Busy.h"
#include "ChartQuote.h"
#include "CometFileOps.h"
#include "CometImport.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "DlgProgress.h"
#include "DlgVector.h"
#include "ElementFile.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "PaletteMessages.h"
#include "PathFmt.h"
#include "ProgressSend.h"
#include "Registry.h"
#include "Resources.h"
#include "SetColorDialog.h"
#include "VelFileDialog.h"
#include "ui_13001_CometDialog.h"
#include "ui_13002_MinorPlanetDialog.h"

AFX_DIALOG_TEMPLATE(13001, Dlg13001)
AFX_DIALOG_TEMPLATE(13002, Dlg13002)

namespace {
constexpr int IDC_FONT = 1000, IDC_DISP_COUNT = 1008, IDC_HIDDEN_COUNT = 1009, IDC_DESELECT = 1016;
constexpr int IDC_SELECT = 1017, IDC_SEARCH = 1018, IDC_SEARCH_NEXT = 1019, IDC_SEARCH_PREV = 1020;
constexpr int IDC_EDIT = 1021, IDC_NEW = 1022, IDC_DELETE = 1023, IDC_IMPORT = 1025, IDC_JAPANESE = 1029;
constexpr int IDC_ENGLISH = 1030, IDC_SELALL = 1033, IDC_TOTAL = 1034, IDC_ELMFILE = 1035, IDC_VECTOR = 11010;
constexpr int IDC_PERPENDICULAR = 11011, IDC_PLANE = 11012;
// Thresholds for opening a progress window: more than 50 rows when moving or selecting, more than
// 20 work units when OK sends the changes.
constexpr int kProgressRows = 50, kProgressUnits = 20;
// The position of a letter is the index into kCometColumns, so the two orders must stay the same.
// Minor planets use the first five letters.
constexpr const char* kColumnKeys = "NMDSOIULR";

// Looks at the first character only and wants a capital T: "TRUE" counts, "true" does not.
bool IsTrue(const CString& reply) { return reply.GetAt(0) == 'T'; }
const char* TrueFalse(bool on) { return on ? "TRUE" : "FALSE"; }
}  // namespace

// The column buttons share one handler that receives the button id. Those outside 1010 to 1015 are
// mapped as ranges of a single id, because the ids between them belong to other commands.
BEGIN_MESSAGE_MAP(CCometDialog, CVelDialog)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DESTROY()
    ON_LBN_SELCHANGE(IDC_COMET_HIDDEN_LIST, OnHiddenSelChange)
    ON_LBN_SELCHANGE(IDC_COMET_DISPLAY_LIST, OnDisplaySelChange)
    ON_COMMAND_RANGE(1010, 1015, OnColumnButton)
    ON_COMMAND_RANGE(1024, 1024, OnColumnButton)
    ON_COMMAND_RANGE(1026, 1026, OnColumnButton)
    ON_COMMAND_RANGE(1032, 1032, OnColumnButton)
    ON_BN_CLICKED(IDC_SELECT, OnCometSelect)
    ON_BN_CLICKED(IDC_DESELECT, OnCometDeselect)
    ON_BN_CLICKED(IDC_SELALL, OnCometSelallDisp)
    ON_BN_CLICKED(IDC_SEARCH_NEXT, OnSearchForward)
    ON_BN_CLICKED(IDC_SEARCH_PREV, OnSearchBackward)
    ON_BN_CLICKED(IDC_JAPANESE, OnJapanese)
    ON_BN_CLICKED(IDC_ENGLISH, OnEnglish)
    ON_BN_CLICKED(IDC_NEW, OnCometNew)
    ON_BN_CLICKED(IDC_EDIT, OnCometEdit)
    ON_BN_CLICKED(IDC_DELETE, OnCometDel)
    ON_BN_CLICKED(IDC_IMPORT, OnCometImport)
    ON_BN_CLICKED(IDC_ELMFILE, OnCometElmfile)
    ON_BN_CLICKED(IDC_FONT, OnCometFont)
    ON_BN_CLICKED(IDC_VECTOR, OnCometVector)
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

void CCometDialog::OnSysColorChange()
{
    m_Painter.colours = CometListColours::ForLook(CRegistry::Read("General", "ColorScheme", 0) == 1);
    Invalidate(TRUE);
}

// A positive kind means comets, anything else minor planets. It is stored as 1 or 0 and picks the
// template, texts, registry section and engine names from then on.
CCometDialog::CCometDialog(int kind, CCorVel* chart, CCorVel* secondChart, CWnd* parent)
    : CVelDialog(chart, secondChart, kind > 0 ? IDD_COMET : IDD_MINOR_PLANET, parent), m_nKind(kind > 0 ? 1 : 0)
{
    m_Painter.colours = CometListColours::ForLook(CRegistry::Read("General", "ColorScheme", 0) == 1);
}

CCometDialog::CCometDialog(CWnd* parent) : CCometDialog(1, nullptr, nullptr, parent) {}

CCometDialog::~CCometDialog() = default;

// Puts the engine's name for the kind first and the number second into the format, so a %s must
// come before a %d; formats that need neither may leave them out. Without a chart the reply is
// empty, which the callers' atoi turns into 0.
CString CCometDialog::Ask(const char* format, int number)
{
    if (!m_pCorVel) return CString();
    CString query;
    query.Format(format, m_strKind.GetString(), number);
    return m_pCorVel->Doit(query);
}

// For changes that both charts must follow, such as added, updated or removed objects. Either
// chart may be absent.
void CCometDialog::SendBoth(const CString& statement)
{
    if (m_pCorVel) m_pCorVel->Doit(statement);
    if (m_pSubCorVel) m_pSubCorVel->Doit(statement);
}

BOOL CCometDialog::OnInitDialog()
{
    CWaitCursor wait;
    CVelDialog::OnInitDialog();
    for (int id : {1010, 1011, 1012, 1026, 1032, 1013, 1014, 1015, 1024, 1017, 1016, 1033, 1022, 1021, 1023, 1000,
                   1025, 1035, 1019, 1020, 11010}) {
        // One id list serves both templates: an id without a control is skipped, and the array
        // size limits how many are attached.
        if (m_nButtons < static_cast<int>(std::size(m_Buttons)) && GetDlgItem(id))
            m_Buttons[m_nButtons++].Attach(id, this, 0x101010, 0x33DC33, 0x7F7F7F, 0x33DC33, 1);
    }
    m_hMainWnd = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr;
    // Needed before the first query that names the kind, and the section before the first registry
    // access.
    m_strKind = m_nKind ? "COMET" : "MINORPLANET";
    m_strSection = AfxLoadString(m_nKind ? 13506 : 13507);
    CRegistry::Read(m_strSection, "WindowPos", this);

    // "SolarSystem" has 11 characters, so a projection name that merely begins with it also
    // counts, in any case.
    m_bSolarView = Ask("? View.Projection").Left(11).CompareNoCase("SolarSystem") == 0;
    // The sky orbit column (1032) works outside the solar system view and 1026 inside it.
    // ApplyColumn and ClickCell test the same rule again, since keys and clicks on the list do not
    // pass through these buttons.
    if (CWnd* w = GetDlgItem(1032)) w->EnableWindow(!m_bSolarView);
    if (CWnd* w = GetDlgItem(1026)) w->EnableWindow(m_bSolarView);
    if (CWnd* w = GetDlgItem(IDC_VECTOR)) w->EnableWindow(!m_bSolarView);

    m_HiddenList.SubclassDlgItem(IDC_COMET_HIDDEN_LIST, this);
    m_DispList.SubclassDlgItem(IDC_COMET_DISPLAY_LIST, this);
    m_DispList.m_pDialog = this;
    m_Painter.chart = m_pCorVel;
    m_Painter.comet = m_nKind != 0;
    m_Painter.solarView = m_bSolarView;
    m_Painter.baseUnitX = LOWORD(GetDialogBaseUnits());

    const CString countVisible = Ask("? solar.%s.countOfVisible");
    // With a shown object the first of them answers for all; otherwise the setting of the whole
    // kind is asked.
    m_nVectorVisible = IsTrue(Ask(std::atoi(countVisible) > 0 ? "? solar.%s.vno1.vector.visible" : "? solar.%s.vector.visible"));
    if (std::atoi(Ask("? solar.%s.count")) > 0) {
        m_nVectorSpan = std::atoi(Ask("? solar.%s.no1.vector.span"));
        m_nVectorMultiplier = std::atoi(Ask("? solar.%s.no1.vector.multiplier"));
    } else {
        // No object can be asked for its values, so both start at 1.
        m_nVectorSpan = m_nVectorMultiplier = 1;
    }
    AttachControls();
    // Comes after the lists are subclassed and the painter has its chart and view, because filling
    // the lists relies on them.
    if (!Initialize()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return TRUE;
}

CComboBox* CCometDialog::SearchCombo() const { return static_cast<CComboBox*>(GetDlgItem(IDC_SEARCH)); }

// Builds everything that depends on the loaded element file: mode table, search history, language,
// lists and buttons. It also runs again when another element file is chosen, so it has to replace
// old contents and not add to them.
bool CCometDialog::Initialize()
{
    m_pModes = std::make_unique<CCometModeTable>(std::atoi(Ask("? solar.%s.count")));
    // The painter holds a plain pointer into m_pModes, so it must be set again whenever the table
    // is replaced and cleared when it is dropped.
    m_Painter.table = m_pModes.get();
    CComboBox* combo = SearchCombo();
    combo->ResetContent();
    for (int i = 1; i <= 5; ++i) {
        CString name, value;
        name.Format("SearchString%d", i);
        // Stops at the first empty entry, which works because SaveLanguageAndSearch writes the
        // strings without gaps.
        if (!CRegistry::Read(m_strSection, name, "", &value) || value.IsEmpty()) break;
        combo->AddString(value);
    }
    if (combo->GetCount() > 0) combo->SetCurSel(0);
    m_nLanguage = CRegistry::Read(m_strSection, "Language", 1) ? 1 : 0;
    static_cast<CButton*>(GetDlgItem(IDC_JAPANESE))->SetCheck(m_nLanguage == 1);
    static_cast<CButton*>(GetDlgItem(IDC_ENGLISH))->SetCheck(m_nLanguage == 0);
    // Kept for DoSetup: a changed language means that names must be sent even for objects whose
    // words did not change.
    m_nLanguageAtOpen = m_nLanguage;
    m_Painter.japanese = m_nLanguage == 1;
    if (!InitListBoxes()) return false;
    int perpendicular, plane;
    // With nothing shown, the two boxes come from the states stored at the last OK; otherwise the
    // engine's first object tells them.
    if (m_DispList.GetCount() == 0) {
        perpendicular = CRegistry::Read(m_strSection, "PerpendicularState", 0);
        plane = CRegistry::Read(m_strSection, "OrbitalPlaneState", 0);
    } else {
        perpendicular = IsTrue(Ask("? solar.%s.no1.orbit.perpendicular.visible"));
        plane = IsTrue(Ask("? solar.%s.no1.orbitalPlane.visible"));
    }
    static_cast<CButton*>(GetDlgItem(IDC_PERPENDICULAR))->SetCheck(perpendicular ? 1 : 0);
    static_cast<CButton*>(GetDlgItem(IDC_PLANE))->SetCheck(plane ? 1 : 0);
    UpdateObjectCount(true);
    // The lists have just been refilled and have no selection, so the commands that need one start
    // disabled.
    for (int id : {IDC_SELECT, IDC_DESELECT, IDC_EDIT, IDC_DELETE}) GetDlgItem(id)->EnableWindow(FALSE);
    for (int id : {IDC_NEW, IDC_IMPORT}) GetDlgItem(id)->EnableWindow(TRUE);
    return true;
}

// Splits the objects between the lists: the shown ones in the engine's own order, then the rest by
// rising index.
bool CCometDialog::InitListBoxes()
{
    m_HiddenList.ResetContent();
    m_DispList.ResetContent();
    const int total = std::atoi(Ask("? Solar.%s.Count"));
    const int visible = std::min(std::atoi(Ask("? Solar.%s.CountOfVisible")), total);
    fw::SendProgress(m_hMainWnd, PROGRESS_INIT, 0, AfxLoadString(m_nKind ? 13523 : 13524));
    int reported = -1;
    // Passes a percentage on only when it differs from the last one, so long lists do not send a
    // message for each row.
    auto report = [&](int percent) {
        if (percent == reported) return;
        reported = percent;
        fw::SendProgress(m_hMainWnd, PROGRESS_POS, percent, nullptr);
    };
    m_DispList.SetRedraw(FALSE);
    m_HiddenList.SetRedraw(FALSE);
    // One flag per object. It drops a repeated or out-of-range number in the engine's replies and
    // keeps each object in exactly one list.
    std::vector<char> shown(static_cast<size_t>(std::max(total, 0)), 0);
    for (int n = 1; n <= visible; ++n) {
        const int index = std::atoi(Ask("? Solar.%s.vno%d.no", n)) - 1;
        if (index < 0 || index >= total || shown[index]) continue;
        shown[index] = 1;
        m_DispList.AddIndex(index);
        // The shown part runs from 30 to at most 65: with 200 objects, the 100th gives 30 + 17 =
        // 47. The hidden part then goes on from 65, or from 0 when nothing is shown.
        report(30 + n * 35 / std::max(total, 1));
    }
    std::vector<int> hidden;
    hidden.reserve(shown.size());
    for (int i = 0; i < total; ++i) {
        if (shown[i]) continue;
        hidden.push_back(i);
        report(visible > 0 ? 65 + i * 35 / total : i * 100 / total);
    }
    m_HiddenList.AppendIndexes(hidden);
    m_DispList.SetRedraw(TRUE);
    m_HiddenList.SetRedraw(TRUE);
    fw::SendProgress(m_hMainWnd, PROGRESS_END, 0, nullptr);
    return true;
}

// Moving rows between the lists leaves their sum alone, so the total is rewritten only after a
// fill, an addition, an import or a deletion.
void CCometDialog::UpdateObjectCount(bool withTotal)
{
    CString text;
    text.Format("%d", m_DispList.GetCount());
    SetDlgItemText(IDC_DISP_COUNT, text);
    text.Format("%d", m_HiddenList.GetCount());
    SetDlgItemText(IDC_HIDDEN_COUNT, text);
    if (withTotal) {
        text.Format(AfxLoadString(m_nKind ? 13521 : 13522), m_DispList.GetCount() + m_HiddenList.GetCount());
        SetDlgItemText(IDC_TOTAL, text);
    }
}

void CCometDialog::ReadMode(int index)
{
    // Asks the engine once per object and sets both words to the reply. A known word is left
    // alone, or the user's pending changes would be overwritten.
    if (m_pModes && !m_pModes->IsKnown(index)) m_pModes->SetBoth(index, GetObjectDisplayMode(m_pCorVel, m_nKind, index));
}

void CCometDialog::MarkEdited(int index)
{
    // A shown object's word comes from the engine: a default word would reset its display items on OK.
    bool shown = false;
    m_DispList.FindIndex(index, &shown);
    if (shown)
        ReadMode(index);
    else if (!m_pModes->IsKnown(index))
        m_pModes->SetBoth(index, DefaultMode());
    // The bit goes into the current word only, so the initial word still says what the engine had.
    m_pModes->Current(index) |= COMET_MODE_EDITED;
}

void CCometDialog::UpdateColumnCentres()
{
    // The columns have no positions of their own: each is centred under its button, measured in
    // the coordinates of the shown list. Hence they are measured again before each drawing and
    // each click.
    for (const CometColumn& c : kCometColumns) {
        CWnd* button = GetDlgItem(c.id);
        if (!button) continue;
        CRect r;
        button->GetWindowRect(&r);
        m_DispList.ScreenToClient(&r);
        m_Painter.columnCentre[c.id] = r.CenterPoint().x;
    }
}

void CCometDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
{
    if (id == IDC_COMET_DISPLAY_LIST || id == IDC_COMET_HIDDEN_LIST) {
        UpdateColumnCentres();
        m_Painter.japanese = m_nLanguage == 1;
        m_Painter.DrawItem(id, dis);
        return;
    }
    Default();
}

void CCometDialog::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis)
{
    if (id != IDC_COMET_DISPLAY_LIST && id != IDC_COMET_HIDDEN_LIST) return;
    CClientDC dc(GetDlgItem(id));
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    // Three quarters of the text height would cut the names; the row keeps the whole text height.
    mis->itemHeight = static_cast<UINT>(std::max(MulDiv(metrics.tmHeight, 3, 4), static_cast<int>(metrics.tmHeight) + 2));
}

// Changing display items ----------------------------------------------------------------------------

void CCometDialog::ApplyColumn(int column, bool)
{
    const CometColumn& c = kCometColumns[column];
    // The column does not apply in the current view, so a key press must not change it either.
    if ((c.id == 1032 && m_bSolarView) || (c.id == 1026 && !m_bSolarView)) return;
    const int count = m_DispList.GetSelCount();
    if (count <= 0 || !m_pModes) return;
    std::vector<int> rows(count);
    m_DispList.GetSelItems(count, rows.data());
    // These two columns choose between outline and surface tails. They set a style and do not
    // toggle, so no first row has to be consulted.
    const bool tailStyle = c.id == 1015 || c.id == 1024;
    bool on = true;
    if (!tailStyle) {
        const int first = m_DispList.IndexAt(rows[0]);
        ReadMode(first);
        // The first selected row decides for all: if it lacks the item, every selected row gets
        // it, otherwise every one loses it. A mixed selection thus becomes uniform.
        on = !(m_pModes->Current(first) & c.bit);
    }
    for (int row : rows) {
        const int index = m_DispList.IndexAt(row);
        ReadMode(index);
        WORD& word = m_pModes->Current(index);
        if (tailStyle)
            word = static_cast<WORD>((word & ~(COMET_MODE_OUTLINE | COMET_MODE_SURFACE)) | c.bit);
        else
            word = static_cast<WORD>(on ? (word | c.bit) : (word & ~c.bit));
    }
    m_DispList.Invalidate();
}

void CCometDialog::OnColumnButton(UINT id)
{
    // Limited to the columns of this kind, so a button id beyond them has no effect.
    for (int i = 0; i < m_Painter.ColumnCount(); ++i)
        if (kCometColumns[i].id == static_cast<int>(id)) ApplyColumn(i, true);
}

bool CCometDialog::ColumnKey(UINT key)
{
    const char* keys = m_nKind ? kColumnKeys : "NMDSO";
    // strchr also finds the terminating zero, which is why key 0 is refused below. As an example,
    // D is at position 2 and changes the third column.
    const char* at = key < 0x80 ? std::strchr(keys, static_cast<int>(key)) : nullptr;
    if (!at || key == 0) return false;
    ApplyColumn(static_cast<int>(at - keys), false);
    return true;
}

// Changes one item of the row under the pointer, whatever is selected. It returns true when a
// column was hit, even one that is disabled in this view, and false elsewhere.
bool CCometDialog::ClickCell(CPoint point)
{
    if (!m_pModes) return false;
    BOOL outside = TRUE;
    const UINT row = m_DispList.ItemFromPoint(point, outside);
    if (outside) return false;
    CRect item;
    // ItemFromPoint gives the nearest row, so a click in the empty area below the last one would
    // otherwise change that row.
    if (m_DispList.GetItemRect(static_cast<int>(row), &item) == LB_ERR || !item.PtInRect(point)) return false;
    UpdateColumnCentres();
    // Half the width of a cell: a base unit of 8 gives 6, so the cell reaches from 6 pixels left
    // of the centre to 6 right of it.
    const int half = MulDiv(m_Painter.baseUnitX, 4, 5);
    for (int i = 0; i < m_Painter.ColumnCount(); ++i) {
        const CometColumn& c = kCometColumns[i];
        const int centre = m_Painter.columnCentre[c.id];
        if (point.x < centre - half || point.x > centre + half) continue;
        if ((c.id == 1032 && m_bSolarView) || (c.id == 1026 && !m_bSolarView)) return true;
        const int index = m_DispList.IndexAt(static_cast<int>(row));
        ReadMode(index);
        WORD& word = m_pModes->Current(index);
        // Clears both tail styles before setting the clicked one, so exactly one stays set; the
        // other columns simply toggle their bit.
        if (c.id == 1015 || c.id == 1024)
            word = static_cast<WORD>((word & ~(COMET_MODE_OUTLINE | COMET_MODE_SURFACE)) | c.bit);
        else
            word ^= static_cast<WORD>(c.bit);
        m_DispList.Invalidate();
        return true;
    }
    return false;
}

// Selection and moves -----------------------------------------------------------------------------------

void CCometDialog::EnableEditDelete(CListBox& list)
{
    const int n = list.GetSelCount();
    // Editing takes exactly one object, deleting any number from one up.
    GetDlgItem(IDC_EDIT)->EnableWindow(n == 1);
    GetDlgItem(IDC_DELETE)->EnableWindow(n >= 1);
}

void CCometDialog::OnHiddenSelChange()
{
    // Selecting in one list clears the other, so only one list has a selection at a time. Edit and
    // delete rely on this to tell which list is meant.
    m_DispList.SetSel(-1, FALSE);
    GetDlgItem(IDC_SELECT)->EnableWindow(TRUE);
    GetDlgItem(IDC_DESELECT)->EnableWindow(FALSE);
    EnableEditDelete(m_HiddenList);
}

void CCometDialog::OnDisplaySelChange()
{
    m_HiddenList.SetSel(-1, FALSE);
    GetDlgItem(IDC_SELECT)->EnableWindow(FALSE);
    GetDlgItem(IDC_DESELECT)->EnableWindow(TRUE);
    EnableEditDelete(m_DispList);
}

void CCometDialog::OnCometSelect()
{
    const int n = m_HiddenList.GetSelCount();
    std::vector<int> rows(std::max(n, 0));
    if (n > 0) m_HiddenList.GetSelItems(n, rows.data());
    std::unique_ptr<CDlgProgress> progress;
    if (n > kProgressRows) {
        progress = std::make_unique<CDlgProgress>(13518, this);
        progress->Create(m_pCorVel);
    }
    m_HiddenList.SetRedraw(FALSE);
    m_DispList.SetRedraw(FALSE);
    // Works from the last row up: with rows 2 and 5, removing 5 first leaves row 2 where it was.
    // The other order would shift the rows still to come.
    for (int i = n - 1, done = 0; i >= 0; --i, ++done) {
        if (progress) {
            AfxPumpMessages();
            // Stopping keeps what has been moved so far; the remaining rows stay hidden.
            if (!progress->SetPos(done * 100 / n)) break;
        }
        const int index = m_HiddenList.IndexAt(rows[i]);
        // An object without a word gets the default display items in both words; one moved before
        // keeps the items it had.
        if (!m_pModes->IsKnown(index)) m_pModes->SetBoth(index, DefaultMode());
        m_pModes->Current(index) |= COMET_MODE_VISIBLE;
        m_HiddenList.DeleteString(rows[i]);
        m_DispList.AddIndex(index);
    }
    if (progress) progress->DestroyWindow();
    m_HiddenList.SetRedraw(TRUE);
    m_DispList.SetRedraw(TRUE);
    m_HiddenList.SetSel(-1, FALSE);
    m_DispList.SetSel(-1, FALSE);
    for (int id : {IDC_SELECT, IDC_EDIT, IDC_DELETE}) GetDlgItem(id)->EnableWindow(FALSE);
    UpdateObjectCount(false);
    m_HiddenList.SetFocus();
}

void CCometDialog::OnCometDeselect()
{
    const int n = m_DispList.GetSelCount();
    std::vector<int> rows(std::max(n, 0));
    if (n > 0) m_DispList.GetSelItems(n, rows.data());
    std::unique_ptr<CDlgProgress> progress;
    if (n > kProgressRows) {
        progress = std::make_unique<CDlgProgress>(13519, this);
        progress->Create(m_pCorVel);
    }
    m_HiddenList.SetRedraw(FALSE);
    m_DispList.SetRedraw(FALSE);
    for (int i = n - 1, done = 0; i >= 0; --i, ++done) {
        if (progress) {
            AfxPumpMessages();
            if (!progress->SetPos(done * 100 / n)) break;
        }
        const int index = m_DispList.IndexAt(rows[i]);
        // Must come before the bit is cleared: DoSetup hides an object only if its word is known
        // and its initial word has the visible bit.
        ReadMode(index);
        m_pModes->Current(index) &= static_cast<WORD>(~COMET_MODE_VISIBLE);
        m_DispList.DeleteString(rows[i]);
        m_HiddenList.AddIndex(index);
    }
    if (progress) progress->DestroyWindow();
    m_HiddenList.SetRedraw(TRUE);
    m_DispList.SetRedraw(TRUE);
    m_HiddenList.SetSel(-1, FALSE);
    m_DispList.SetSel(-1, FALSE);
    for (int id : {IDC_DESELECT, IDC_EDIT}) GetDlgItem(id)->EnableWindow(FALSE);
    UpdateObjectCount(false);
    m_DispList.SetFocus();
}

void CCometDialog::OnCometSelallDisp()
{
    const int n = m_DispList.GetCount();
    // Selecting rows can scroll the list, so the first visible row is noted here and restored
    // afterwards.
    const int top = m_DispList.GetTopIndex();
    std::unique_ptr<CDlgProgress> progress;
    if (n > kProgressRows) {
        progress = std::make_unique<CDlgProgress>(13517, this);
        progress->Create(m_pCorVel);
    }
    // Only rows selected by this command are undone when the user stops it; those selected before
    // keep their selection.
    std::vector<int> selectedHere;
    bool stopped = false;
    for (int row = 0; row < n; ++row) {
        if (progress) {
            AfxPumpMessages();
            if (!progress->SetPos(row * 100 / n)) {
                stopped = true;
                break;
            }
        }
        ReadMode(m_DispList.IndexAt(row));
        if (m_DispList.GetSel(row) <= 0) {
            m_DispList.SetSel(row, TRUE);
            selectedHere.push_back(row);
        }
    }
    if (progress) progress->DestroyWindow();
    m_DispList.SetTopIndex(top);
    if (stopped) {
        for (int row : selectedHere) m_DispList.SetSel(row, FALSE);
        return;
    }
    m_HiddenList.SetSel(-1, FALSE);
    GetDlgItem(IDC_SELECT)->EnableWindow(FALSE);
    GetDlgItem(IDC_DESELECT)->EnableWindow(TRUE);
    EnableEditDelete(m_DispList);
}

// Search -----------------------------------------------------------------------------------------------

void CCometDialog::Search(bool forward)
{
    CComboBox* combo = SearchCombo();
    CString text;
    combo->GetWindowText(text);
    if (text.IsEmpty()) {
        AfxMessageBox(AfxLoadString(13509), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Removes the same text from the history, going backwards so that a deletion does not shift
    // entries still to be looked at. It then goes in at the front, so the newest of at most five
    // comes first.
    for (int i = combo->GetCount() - 1; i >= 0; --i) {
        CString entry;
        combo->GetLBText(i, entry);
        if (entry == text) combo->DeleteString(i);
    }
    combo->InsertString(0, text);
    while (combo->GetCount() > 5) combo->DeleteString(5);
    combo->SetWindowText(text);

    CWaitCursor wait;
    CString upper = text;
    upper.MakeUpper();
    const int count = m_HiddenList.GetCount();
    int first = -1;
    for (int row = 0; row < count; ++row)
        if (m_HiddenList.GetSel(row) > 0) {
            first = row;
            break;
        }
    // Starts next to the first selected row: with row 3 selected, at 4 going forward or 2 going
    // back. Without a selection it starts at the end it comes from. It does not wrap round.
    const int start = forward ? (first >= 0 ? first + 1 : 0) : (first >= 0 ? first - 1 : count - 1);
    const int step = forward ? 1 : -1;
    for (int row = start; row >= 0 && row < count; row += step) {
        const int number = m_HiddenList.IndexAt(row) + 1;
        CString id = Ask("? Solar.%s.no%d.id", number);
        CString name = m_Painter.Name(number - 1);
        id.MakeUpper();
        name.MakeUpper();
        // The text may occur anywhere in the id or in the name as painted; both sides are in upper
        // case, so case does not matter.
        if (id.Find(upper) < 0 && name.Find(upper) < 0) continue;
        m_HiddenList.SetSel(-1, FALSE);
        m_HiddenList.SetSel(row, TRUE);
        m_HiddenList.SetTopIndex(row);
        // A selection made by code sends no change notification, so the handler is called directly
        // to clear the other list and set the buttons.
        OnHiddenSelChange();
        return;
    }
    AfxMessageBox(AfxLoadString(13510), MB_OK | MB_ICONINFORMATION);
}

void CCometDialog::OnLanguage(int japanese)
{
    // Changes only how the rows are painted; the engine's name settings follow in DoSetup.
    m_nLanguage = japanese;
    m_Painter.japanese = japanese == 1;
    m_DispList.Invalidate();
    m_HiddenList.Invalidate();
}

// Element-file commands ---------------------------------------------------------------------------------

BOOL CCometDialog::AddNewObject() { return CCometFileOps(m_pCorVel, m_pSubCorVel).AddNewComet(m_nKind); }
// The file operations take the zero-based index, whereas the engine statements that follow a
// success use index + 1.
BOOL CCometDialog::EditObject(int index) { return CCometFileOps(m_pCorVel, m_pSubCorVel).EditComet(m_nKind, index); }
BOOL CCometDialog::DeleteObject(int index) { return CCometFileOps(m_pCorVel, m_pSubCorVel).DeleteComet(m_nKind, index); }

void CCometDialog::OnCometNew()
{
    // The object must be in the element file before the engine is told of it; if the user gives up
    // there, nothing else changes.
    if (!m_pModes || !AddNewObject()) return;
    CString statement;
    statement.Format("solar.%s.DataAdd = TRUE", m_strKind.GetString());
    SendBoth(statement);
    // The table grows along with the engine: with 10 objects before, the new index is 10 and the
    // engine's number 11. The object is hidden there explicitly, to agree with the hidden list it
    // is put into.
    const int index = m_pModes->Append(DefaultMode());
    statement.Format("solar.%s.no%d.visible = FALSE", m_strKind.GetString(), index + 1);
    SendBoth(statement);
    m_pModes->Current(index) |= COMET_MODE_EDITED;
    const int row = m_HiddenList.AddIndex(index);
    m_HiddenList.SetSel(-1, FALSE);
    m_HiddenList.SetSel(row, TRUE);
    m_HiddenList.SetCaretIndex(row, TRUE);
    OnHiddenSelChange();
    UpdateObjectCount(true);
}

void CCometDialog::OnCometEdit()
{
    CCometListBox& list = m_HiddenList.GetSelCount() > 0 ? static_cast<CCometListBox&>(m_HiddenList)
                                                         : static_cast<CCometListBox&>(m_DispList);
    if (list.GetSelCount() != 1 || !m_pModes) return;
    int row = -1;
    list.GetSelItems(1, &row);
    const int index = list.IndexAt(row);
    if (!EditObject(index)) return;
    CString statement;
    statement.Format("solar.%s.no%d.DataUpdate = TRUE", m_strKind.GetString(), index + 1);
    SendBoth(statement);
    // Also needed for an edit that touches no display item; for a shown object it first makes sure
    // the engine's word is loaded.
    MarkEdited(index);
    list.Invalidate();
}

void CCometDialog::OnCometDel()
{
    const bool fromHidden = m_HiddenList.GetSelCount() > 0;
    CCometListBox& list = fromHidden ? static_cast<CCometListBox&>(m_HiddenList) : static_cast<CCometListBox&>(m_DispList);
    CCometListBox& other = fromHidden ? static_cast<CCometListBox&>(m_DispList) : static_cast<CCometListBox&>(m_HiddenList);
    const int n = list.GetSelCount();
    if (n <= 0 || !m_pModes) {
        AfxMessageBox(AfxLoadString(13511), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (AfxMessageBox(AfxLoadString(13512), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    CWaitCursor wait;
    std::vector<int> rows(n);
    list.GetSelItems(n, rows.data());
    list.SetRedraw(FALSE);
    for (int i = n - 1; i >= 0; --i) {
        // Read anew in each round, because an earlier deletion may have lowered the index of this
        // row.
        const int index = list.IndexAt(rows[i]);
        // If the element file keeps the object, the engine, the table and the row keep it too.
        if (!DeleteObject(index)) continue;
        CString statement;
        statement.Format("solar.%s.no%d.DataRemove = TRUE", m_strKind.GetString(), index + 1);
        SendBoth(statement);
        // Closes the gap in the table as the engine does. After index 3 is removed, the old index
        // 4 is 3, and the rows of both lists must be lowered to match.
        m_pModes->Remove(index);
        list.DeleteString(rows[i]);
        // The engine renumbers its later objects: so do the rows.
        for (CCometListBox* l : {&list, &other})
            for (int r = 0; r < l->GetCount(); ++r)
                if (l->IndexAt(r) > index) l->SetItemData(r, static_cast<DWORD_PTR>(l->IndexAt(r) - 1));
    }
    list.SetRedraw(TRUE);
    list.Invalidate();
    other.Invalidate();
    list.SetSel(-1, FALSE);
    for (int id : {IDC_SELECT, IDC_DESELECT, IDC_EDIT, IDC_DELETE}) GetDlgItem(id)->EnableWindow(FALSE);
    UpdateObjectCount(true);
    list.SetFocus();
}

void CCometDialog::OnCometImport()
{
    if (!m_pModes) return;
    CString folder;
    CRegistry::Read(m_strSection, "ImportDir", "", &folder);
    CVelFileDialog dialog(TRUE, "el?", "*.el?", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                          AfxLoadString(13501), nullptr);
    // lpstrTitle only points at the text, so the string has to live until DoModal returns.
    const CString title = AfxLoadString(13503);
    dialog.m_ofn.lpstrTitle = title;
    if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    CString pathFolder;
    GetPathName(path, pathFolder);
    CRegistry::Write(m_strSection, "ImportDir", pathFolder);
    if (!std::ifstream(path.GetString(), std::ios::binary)) {
        AfxMessageBox(AfxLoadString(13502), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A source the element files cannot hold, or one without a readable object, is told as such.
    struct stat st {};
    if (stat(path.GetString(), &st) == 0 && st.st_size > CElementFile::kMaxFileBytes) {
        CString text;
        text.Format(AfxLoadString(13560), path.GetString(), int(CElementFile::kMaxFileBytes / (1024 * 1024)));
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int n = CElementFile(path.GetString()).GetObjectCount();
    if (n <= 0) {
        AfxMessageBox(AfxLoadString(13561), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CDlgProgress progress(13516, this);
    progress.Create(m_pCorVel);
    // Handed to each ImportElement call in turn; a negative value ends the loop before the next
    // record.
    long flags = 0;
    // The run is written to the file at its end; the engine then reads the objects it is told of.
    CCometImport import(m_pCorVel);
    import.BeginRun();
    std::vector<int> written;
    bool failed = false, damaged = false;
    for (int i = 0; i < n && flags >= 0; ++i) {
        AfxPumpMessages();
        if (!progress.SetPos(i * 100 / n)) break;
        const int r = import.ImportElement(m_nKind, path, i, &flags, this);
        // A result of zero or more is the index written in the element file, and -1 passes over
        // this record. -3 reports a damaged record and anything else below -1 a failure; both end
        // the loop.
        if (r < -1) {
            failed = r != -3;
            damaged = r == -3;
            break;
        }
        if (r >= 0) written.push_back(r);
    }
    // If the run could not be written to the file, the collected indexes are dropped: the engine
    // must not be told of objects the file does not hold.
    if (!import.EndRun()) failed = true, written.clear();
    // What was read before a damaged record is imported; the user learns why the rest was not.
    if (failed) AfxMessageBox(AfxLoadString(13525), MB_OK | MB_ICONINFORMATION);
    else if (damaged) AfxMessageBox(AfxLoadString(13561), MB_OK | MB_ICONINFORMATION);
    CString statement;
    for (const int r : written) {
        // An index inside the table is an object that was replaced, one at its end a new object.
        // With 10 objects, the first 10 is an addition, and a second 10 in the same run is an
        // update, because the table has grown by then.
        if (r < m_pModes->GetCount()) {
            statement.Format("solar.%s.no%d.DataUpdate = TRUE", m_strKind.GetString(), r + 1);
            SendBoth(statement);
            MarkEdited(r);
        } else {
            statement.Format("solar.%s.DataAdd = TRUE", m_strKind.GetString());
            SendBoth(statement);
            const int index = m_pModes->Append(0);
            m_pModes->Current(index) |= COMET_MODE_EDITED;
            m_HiddenList.AddIndex(index);
        }
    }
    progress.DestroyWindow();
    m_DispList.Invalidate();
    m_HiddenList.Invalidate();
    UpdateObjectCount(true);
}

void CCometDialog::OnCometElmfile()
{
    const char* value = m_nKind ? "CometEldPath" : "MinorPlanetEldPath";
    CString folder;
    CRegistry::Read(m_strSection, value, "", &folder);
    CVelFileDialog dialog(TRUE, "eld", "*.eld", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                          AfxLoadString(13258), this);
    const CString title = AfxLoadString(13259);
    dialog.m_ofn.lpstrTitle = title;
    if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    CString pathFolder;
    GetPathName(path, pathFolder);
    CRegistry::Write(m_strSection, value, pathFolder);
    if (AfxMessageBox(AfxLoadString(13262), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The whole path, quoted for the command language (no short names here; spaces and quotes survive).
    std::string quoted;
    // Done before the table is dropped, so a path that cannot be quoted leaves the dialog as it
    // was.
    if (!chart::ChartQuoteText(path.GetString(), quoted)) {
        AfxMessageBox(AfxLoadString(13502), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The words belong to the objects of the old file, so pending display changes are discarded
    // here. The painter's pointer is cleared with them, as a repaint before Initialize would
    // otherwise use a deleted table.
    m_pModes.reset();
    m_Painter.table = nullptr;
    CString statement;
    statement.Format("solar.%s.file = %s", m_strKind.GetString(), quoted.c_str());
    if (m_pCorVel) m_pCorVel->Doit(statement);
    if (!Initialize()) EndDialog(IDCANCEL);
}

void CCometDialog::OnCometFont()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, m_nKind ? "Solar.Comet.Name.Color" : "Solar.MinorPlanet.Name.Color");
    dialog.DoModal();
}

void CCometDialog::OnCometVector()
{
    CDlgVector dialog(m_pCorVel, m_pSubCorVel);
    dialog.m_strKind = m_strKind;
    dialog.m_nVisible = m_nVectorVisible;
    dialog.m_nSpan = m_nVectorSpan;
    dialog.m_nMultiplier = m_nVectorMultiplier;
    // The vector dialog works on copies; they come back only on OK and reach the engine when
    // DoSetup runs.
    if (dialog.DoModal() != IDOK) return;
    m_nVectorVisible = dialog.m_nVisible;
    m_nVectorSpan = dialog.m_nSpan;
    m_nVectorMultiplier = dialog.m_nMultiplier;
}

// OK and Cancel ------------------------------------------------------------------------------------------

bool CCometDialog::SearchHasFocus() const
{
    CComboBox* combo = SearchCombo();
    QWidget* field = combo ? combo->GetWidget() : nullptr;
    // The dialog's focus child, also while the window is not the active one.
    QWidget* focus = GetWidget() ? GetWidget()->focusWidget() : nullptr;
    // The focus may be on the edit field inside the combo box and not on the combo itself, so its
    // children count too.
    return field && focus && (focus == field || field->isAncestorOf(focus));
}

void CCometDialog::DoDataExchange(CDataExchange* pDX) { CVelDialog::DoDataExchange(pDX); }

void CCometDialog::SaveLanguageAndSearch()
{
    CRegistry::Write(m_strSection, "Language", m_nLanguage);
    CComboBox* combo = SearchCombo();
    // Writes all five entries. Those beyond the history are written empty, which clears older
    // strings and marks the end for Initialize.
    for (int i = 0; i < 5; ++i) {
        CString name, entry;
        name.Format("SearchString%d", i + 1);
        if (i < combo->GetCount()) combo->GetLBText(i, entry);
        CRegistry::Write(m_strSection, name, entry);
    }
}

void CCometDialog::OnOK()
{
    // Enter in the search field arrives as OK; there it starts a forward search and the dialog
    // stays open.
    if (SearchHasFocus()) {
        Search(true);
        return;
    }
    CWaitCursor wait;
    // Has to run before EndDialog, because it needs the lists, the check boxes and the mode table,
    // which OnDestroy releases.
    DoSetup();
    CRegistry::Write(m_strSection, "PerpendicularState", static_cast<CButton*>(GetDlgItem(IDC_PERPENDICULAR))->GetCheck());
    CRegistry::Write(m_strSection, "OrbitalPlaneState", static_cast<CButton*>(GetDlgItem(IDC_PLANE))->GetCheck());
    SaveLanguageAndSearch();
    EndDialog(IDOK);
}

void CCometDialog::OnCancel()
{
    // Language and search history are kept on Cancel as well; the display changes are not sent.
    SaveLanguageAndSearch();
    EndDialog(IDCANCEL);
}

void CCometDialog::OnDestroy()
{
    m_pModes.reset();
    m_Painter.table = nullptr;
    CRegistry::Write(m_strSection, "WindowPos", this);
    CVelDialog::OnDestroy();
}

// Sends the engine what changed between the initial and current words: first the objects to hide,
// then the shown ones, last the settings of the whole kind.
void CCometDialog::DoSetup()
{
    if (!m_pModes || !m_pCorVel) return;
    const bool languageChanged = m_nLanguage != m_nLanguageAtOpen;
    const char* kind = m_strKind.GetString();
    auto wasShown = [&](int index) { return (m_pModes->Initial(index) & COMET_MODE_VISIBLE) != 0; };

    // Estimates the work: 2 for hiding, 1 for changing and 4 for newly showing an object. Three of
    // the first, five of the second and three of the third give 6 + 5 + 12 = 23, enough for a
    // progress window.
    int units = 0;
    for (int r = 0; r < m_HiddenList.GetCount(); ++r) {
        const int i = m_HiddenList.IndexAt(r);
        if (m_pModes->IsKnown(i) && wasShown(i)) units += 2;
    }
    for (int r = 0; r < m_DispList.GetCount(); ++r) {
        const int i = m_DispList.IndexAt(r);
        if (m_pModes->IsKnown(i) && m_pModes->Current(i) != m_pModes->Initial(i)) units += wasShown(i) ? 1 : 4;
    }
    std::unique_ptr<CDlgProgress> progress;
    if (units > kProgressUnits) {
        progress = std::make_unique<CDlgProgress>(13520, this);
        progress->Create(m_pCorVel);
    }
    int done = 0;
    bool stopped = false;
    auto step = [&](int n) {
        done += n;
        if (!progress) return;
        AfxPumpMessages();
        // Stopping ends both loops. Objects already sent stay changed, and the settings at the end
        // still go out.
        if (!progress->SetPos(done * 100 / units)) stopped = true;
    };
    CString text;
    for (int r = 0; r < m_HiddenList.GetCount() && !stopped; ++r) {
        const int i = m_HiddenList.IndexAt(r);
        // An object without a word was never touched, and one hidden from the start needs no
        // statement.
        if (!m_pModes->IsKnown(i) || !wasShown(i)) continue;
        text.Format("Solar.%s.no%d.visible = FALSE", kind, i + 1);
        m_pCorVel->Doit(text);
        step(2);
    }
    for (int r = 0; r < m_DispList.GetCount() && !stopped; ++r) {
        const int i = m_DispList.IndexAt(r);
        // An unread word means the user changed nothing here. After a language change it must be
        // read all the same, to know whether the name is on.
        if (!m_pModes->IsKnown(i)) {
            if (!languageChanged) continue;
            ReadMode(i);
        }
        const int now = m_pModes->Current(i), then = m_pModes->Initial(i);
        if (now == then && !languageChanged) continue;
        const int number = i + 1;
        CString statement;
        // Adds one assignment such as "Solar.COMET.no3.date.visible = TRUE;" so that all changes
        // of an object go out in a single command.
        auto piece = [&](const char* property, bool on) {
            CString p;
            p.Format("Solar.%s.no%d.%s = %s;", kind, number, property, TrueFalse(on));
            statement += p;
        };
        // Surface and outline exclude each other, so both tails get one switched on and the other
        // off.
        auto tailStyle = [&](bool surface) {
            piece("iontail.surface.visible", surface);
            piece("dusttail.surface.visible", surface);
            piece("iontail.outline.visible", !surface);
            piece("dusttail.outline.visible", !surface);
        };
        const bool japanese = m_nLanguage == 1;
        // An object that was already shown gets only its differences. One that was not is built up
        // in the other branch, where the initial word does not say what the engine has.
        if (then & COMET_MODE_VISIBLE) {
            const bool nameChanged = ((now ^ then) & COMET_MODE_NAME) || languageChanged;
            if (nameChanged) {
                // At most one of the two names is on: the one of the chosen language if the name
                // bit is set, otherwise neither.
                piece("japanesename.visible", japanese && (now & COMET_MODE_NAME));
                piece("englishname.visible", !japanese && (now & COMET_MODE_NAME));
            }
            const std::pair<const char*, int> items[] = {
                {"magnitude.visible", COMET_MODE_MAGNITUDE}, {"date.visible", COMET_MODE_DATE},
                {"orbit.InTheSky.Visible", COMET_MODE_SKY_ORBIT}, {"orbit.visible", COMET_MODE_ORBIT},
                {"iontail.visible", COMET_MODE_ION_TAIL}, {"dusttail.visible", COMET_MODE_DUST_TAIL}};
            for (const auto& [property, bit] : items) {
                // Minor planets have no tails, so these two properties are not sent for them.
                if (!m_nKind && (bit == COMET_MODE_ION_TAIL || bit == COMET_MODE_DUST_TAIL)) continue;
                if (((now ^ then) & bit) || languageChanged) piece(property, now & bit);
            }
            if (m_nKind && ((now ^ then) & COMET_MODE_SURFACE)) tailStyle(now & COMET_MODE_SURFACE);
            step(1);
        } else {
            // Sends most items only when on, but the orbit and the tails only when off. This
            // relies on the engine showing an object with orbit and surface tails on and the other
            // items off.
            piece("visible", true);
            if (now & COMET_MODE_NAME) piece(japanese ? "japanesename.visible" : "englishname.visible", true);
            if (now & COMET_MODE_MAGNITUDE) piece("magnitude.visible", true);
            if (now & COMET_MODE_DATE) piece("date.visible", true);
            if (now & COMET_MODE_SKY_ORBIT) piece("orbit.InTheSky.Visible", true);
            if (!(now & COMET_MODE_ORBIT)) piece("orbit.visible", false);
            if (m_nKind) {
                if (!(now & COMET_MODE_ION_TAIL)) piece("iontail.visible", false);
                if (!(now & COMET_MODE_DUST_TAIL)) piece("dusttail.visible", false);
                if (!(now & COMET_MODE_SURFACE)) tailStyle(false);
            }
            step(4);
        }
        // Empty when only the edited bit differs: the object was reported to the engine at the
        // time of the edit.
        if (!statement.IsEmpty()) m_pCorVel->Doit(statement);
    }
    if (progress) progress->DestroyWindow();
    const bool perpendicular = static_cast<CButton*>(GetDlgItem(IDC_PERPENDICULAR))->GetCheck() == 1;
    const bool plane = static_cast<CButton*>(GetDlgItem(IDC_PLANE))->GetCheck() == 1;
    // These settings go out on each OK, changed or not, and apply to the whole kind, including
    // objects added since the dialog opened.
    text.Format("solar.%s.vector.visible = %s", kind, TrueFalse(m_nVectorVisible));
    m_pCorVel->Doit(text);
    text.Format("solar.%s.vector.span = %d", kind, m_nVectorSpan);
    m_pCorVel->Doit(text);
    text.Format("solar.%s.vector.multiplier = %d", kind, m_nVectorMultiplier);
    m_pCorVel->Doit(text);
    text.Format("solar.%s.Orbit.Perpendicular.Visible = %s", kind, TrueFalse(perpendicular));
    m_pCorVel->Doit(text);
    text.Format("solar.%s.OrbitalPlane.Visible = %s", kind, TrueFalse(plane));
    m_pCorVel->Doit(text);
    // One check box governs both planes, so the ecliptic follows the orbital plane.
    text.Format("solar.%s.EclipticPlane.Visible = %s", kind, TrueFalse(plane));
    m_pCorVel->Doit(text);
    m_pCorVel->Doit("Show Velar");
}

AFX_GALLERY_WINDOW("soldlg", CCometDialog::IDD_COMET, CCometDialog, AFX_GALLERY_TWO_LOOKS, []() {
    // Static, so the chart outlives the dialog that holds a pointer to it and is reused on the
    // next call.
    static CCorVelEx chart;
    chart.Doit("Solar.Comet.No1.Visible = TRUE; Solar.Comet.No2.Visible = TRUE; Solar.Comet.No1.EnglishName.Visible = TRUE");
    CCometDialog dialog(1, &chart, nullptr, nullptr);
    dialog.DoModal();
    // The dialog has already run and closed inside DoModal, so there is no window left to hand
    // back.
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("soldlg", CCometDialog::IDD_MINOR_PLANET, CCometDialog, AFX_GALLERY_TWO_LOOKS, []() {
    static CCorVelEx chart;
    // One shown object with its date on gives the shown list a row to paint, next to the hidden
    // ones.
    chart.Doit("Solar.MinorPlanet.No1.Visible = TRUE; Solar.MinorPlanet.No1.Date.Visible = TRUE");
    CCometDialog dialog(0, &chart, nullptr, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
