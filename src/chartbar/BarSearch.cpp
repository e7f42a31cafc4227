/*
 * Looks up a typed name through the chart, centres the first match and keeps a history of searched
 * texts. Search cleans and quotes the text, asks the chart for matches, moves the text to the top
 * of the list and hands the object to CFindObject. The combo box itself holds the history while
 * the bar lives: Create fills it from the registry and OnDestroy writes it back. Create must
 * succeed before Search is used, as it attaches the controls and stores the chart.
 */
#include "BarSearch.h"

#include <cstdlib>
#include <string>

#include "ChartBarLog.h"
#include "ChartQuote.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "FindObject.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "App.h"
#include "Registry.h"
#include "Resources.h"
#include "SysColors.h"
#include "ui_2424_BarSearch.h"

AFX_DIALOG_TEMPLATE(2424, Dlg2424)

IMPLEMENT_DYNAMIC(CBarSearch, CDialogBar)

namespace {

constexpr const char* kHistorySection = "Dialog\\DirectSearch";
constexpr const char* kHistoryValue = "SearchString%d";
constexpr UINT kMainAccelerators = 1100;

// The stored names count from 1, so list entry 0 is kept as SearchString1.
CString HistoryName(int n)
{
    CString name;
    name.Format(kHistoryValue, n);
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBarSearch, CDialogBar)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_UPDATE_COMMAND_UI(IDC_SEARCH, OnUpdateSearch)
END_MESSAGE_MAP()

CBarSearch::CBarSearch() { m_nColorScheme = CRegistry::Read("General", "ColorScheme", 0); }

CBarSearch::~CBarSearch() = default;

BOOL CBarSearch::Create(CWnd* parent, CCorVel* chart)
{
    if (!CreateInside(parent, IDD, WS_VISIBLE | CBRS_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY, IDD))
        return FALSE;
    // The bar keeps only the pointer and does not delete the chart, so the chart must outlive its
    // use here.
    m_pCorVel = chart;
    CString title;
    title.LoadString(IDS_TITLE);
    SetWindowText(title);
    m_btnSearch.Attach(IDC_SEARCH, this, kButtonBack, kButtonText, kButtonDisabled, kButtonText, 1);
    m_cbSearch.Attach(IDC_SEARCH_TEXT, this);
    LoadHistory(m_cbSearch);
    return TRUE;
}

// Reading stops at the first missing or empty value, so later entries behind a gap are not loaded.
void CBarSearch::LoadHistory(CComboBox& combo)
{
    int added = 0;
    for (int n = 1; n <= kHistory; ++n) {
        CString text;
        if (!CRegistry::Read(kHistorySection, HistoryName(n), "", &text) || text.IsEmpty()) break;
        combo.AddString(text);
        ++added;
    }
    if (added > 0) combo.SetCurSel(0);
}

void CBarSearch::SaveHistory(CComboBox& combo)
{
    const int count = combo.GetCount();
    // GetCount returns a negative number on failure.
    if (count < 0) return;
    for (int i = 0; i < count && i < kHistory; ++i) {
        CString text;
        combo.GetLBText(i, text);
        CRegistry::Write(kHistorySection, HistoryName(i + 1), text);
    }
}

void CBarSearch::Search()
{
    CString typed;
    m_cbSearch.GetWindowText(typed);
    // Quotes are removed because the text is about to be put inside a quoted string; a text made
    // only of quotes ends up empty and is ignored.
    typed.Remove('"');
    if (typed.IsEmpty()) return;
    std::string quoted;
    if (!chart::ChartQuoteText(typed.GetString(), quoted)) {
        // A text that could end the statement early is not sent.
        qCWarning(chartBarLog) << "not searched: the text cannot be quoted:" << typed.GetString();
        CString message;
        message.Format(AfxLoadString(IDS_REFUSED), typed.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!m_pCorVel) return;
    m_pCorVel->Doit(("Lookup = " + quoted).c_str());
    // The chart answers in text. atoi turns an answer without a leading number into 0, which is
    // treated as not found.
    if (std::atoi(m_pCorVel->Doit("? Lookup.Count")) < 1) {
        CString message;
        message.Format(AfxLoadString(IDS_NOT_FOUND), typed.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const CString object = m_pCorVel->Doit("? Lookup.No1.Object");
    // Deleting an entry moves the later ones down, so the loop runs backwards to skip none. The
    // comparison respects case: "m31" and "M31" stay separate entries.
    for (int i = m_cbSearch.GetCount() - 1; i >= 0; --i) {
        CString entry;
        m_cbSearch.GetLBText(i, entry);
        if (entry == typed) m_cbSearch.DeleteString(static_cast<UINT>(i));
    }
    // The newest text goes to the top, the order in which SaveHistory numbers the entries and
    // LoadHistory reads them.
    m_cbSearch.InsertString(0, typed);
    m_cbSearch.SetCurSel(0);
    while (m_cbSearch.GetCount() > kHistory) m_cbSearch.DeleteString(static_cast<UINT>(m_cbSearch.GetCount() - 1));

    m_strFound.Empty();
    // The chart's answer is used as a path for the next request, so it must first have the form of
    // an object reference.
    if (!chart::ChartIsObjectRef(object.GetString())) {
        qCWarning(chartBarLog) << "not centred: not an object reference:" << object.GetString();
        return;
    }
    tagFINDOBJECT request;
    // The request holds bare pointers into these two strings, so they must live until DoFind
    // returns.
    const std::string path = object.GetString();
    const std::string name = typed.GetString();
    request.path = path.c_str();
    request.visiblePath = nullptr;
    request.track = 0;
    request.name = name.c_str();
    CFindObject find(this, m_pCorVel);
    if (find.DoFind(&request, TRUE)) m_strFound = object;
}

BOOL CBarSearch::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // The arrows move in the box instead of scrolling the chart.
            return FALSE;
        default:
            break;
        }
        // Enter is kept from the frame's shortcuts and goes to the dialog bar. Other keys go on to
        // it only if no shortcut takes them.
        if (msg->wParam != VK_RETURN)
            if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); main && main->TranslateAccelerator(msg))
                return TRUE;
    }
    return CDialogBar::PreTranslateMessage(msg);
}

void CBarSearch::OnUpdateSearch(CCmdUI* ui) { ui->Enable(TRUE); }

void CBarSearch::OnPaint()
{
    // The paint DC is made before the colour scheme is checked, because its construction validates
    // the window; without it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_nColorScheme != 1) return;
    CRect rect;
    GetClientRect(&rect);
    DrawBackground(&dc, &rect, 0);
    dc.Draw3dRect(&rect, RGB(16, 16, 16), RGB(16, 16, 16));
    CRect gripper(rect.left, rect.top, rect.left + 8, rect.bottom);
    dc.FillSolidRect(&gripper, kGripper);
    // The second frame is drawn one pixel further in, leaving the dark outer frame visible.
    rect.DeflateRect(1, 1);
    dc.Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void CBarSearch::OnDestroy()
{
    // The history is read from the box while its window still exists, so this must come before the
    // base class call.
    if (::IsWindow(&m_cbSearch)) SaveHistory(m_cbSearch);
    CDialogBar::OnDestroy();
}
