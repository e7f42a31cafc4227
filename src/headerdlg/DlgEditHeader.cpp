/*
 * Lets the user edit FITS header cards in an owner-drawn list whose rows hold empty strings; the
 * text painted in a row comes from m_Header at the same index. Commands therefore change m_Header
 * and the row count together, then repaint the list and refresh the buttons. Card text enters
 * through AskCard, which runs the one-line card dialog and hands back a checked, padded card.
 * Edits go straight into m_Header, so nothing is rolled back on Cancel.
 */
#include "DlgEditHeader.h"

#include <algorithm>
#include <tuple>

#include "Clipboard.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "FitsCardCheck.h"
#include "Gallery.h"
#include "GdiObject.h"
#include "HeaderStrings.h"
#include "IconStrip.h"
#include "ListText.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SysColors.h"
#include "ui_9001_DlgEditHeader.h"
#include "ui_9002_DlgEditHeaderEdit.h"

AFX_DIALOG_TEMPLATE(9001, Dlg9001)
AFX_DIALOG_TEMPLATE(9002, Dlg9002)

namespace {

constexpr const char* kEditorSection = "DlgEditHeader";
constexpr const char* kCardSection = "DlgEditHeaderEdit";
constexpr LONG kCardListFontHeight = 12;
constexpr COLORREF kSplitLineColour = RGB(192, 192, 192);

// Maps a card fault to the string id of its message. 0 means no fault, and
// CDlgEditHeaderEdit::OnOK relies on that to accept the card, so a new fault value without a case
// here would be accepted too.
UINT FaultText(FitsCardFault fault)
{
    switch (fault) {
    case FitsCardFault::Character: return IDS_CARD_CHARACTER;
    case FitsCardFault::Length: return IDS_CARD_LENGTH;
    case FitsCardFault::Keyword: return IDS_CARD_KEYWORD;
    case FitsCardFault::ValueIndicator: return IDS_CARD_INDICATOR;
    case FitsCardFault::UnclosedQuote: return IDS_CARD_QUOTE;
    case FitsCardFault::Value: return IDS_CARD_VALUE;
    case FitsCardFault::None: break;
    }
    return 0;
}

}  // namespace

// ---- the card dialog

BEGIN_MESSAGE_MAP(CDlgEditHeaderEdit, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgEditHeaderEdit::CDlgEditHeaderEdit(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgEditHeaderEdit::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kValueId, m_strValue);
}

BOOL CDlgEditHeaderEdit::OnInitDialog()
{
    // The base call moves m_strValue into the edit box through DoDataExchange. The caption is not
    // part of that exchange and is set separately below.
    CDialog::OnInitDialog();
    CRegistry::Read(kCardSection, "Position", this);
    SetWindowText(m_strCaption);
    // The limit holds for typing and pasting; it does not shorten text that is already in the box.
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kValueId))) edit->LimitText(kCardLength);
    return TRUE;
}

void CDlgEditHeaderEdit::OnOK()
{
    // The text is read straight from the control, so m_strValue keeps its old content when the
    // card is refused.
    CString typed;
    GetDlgItemText(kValueId, typed);
    // A card that would not be valid FITS is refused here, before it can reach a file.
    if (const UINT text = FaultText(CheckFitsCard(typed))) {
        CString message;
        message.Format(HeaderString(text), typed.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        // After a refusal the dialog stays open with the typed text intact and the focus back in
        // the box.
        GotoDlgCtrl(GetDlgItem(kValueId));
        return;
    }
    // Pads with blanks to the fixed card length: "COMMENT stacked from 8 frames" has 29 characters
    // and gets 51 blanks.
    CString padded = typed;
    while (padded.GetLength() < kCardLength) padded += ' ';
    m_strValue = padded.Left(kCardLength);
    // Ends the dialog directly instead of through CDialog::OnOK, whose data exchange would
    // overwrite the padded m_strValue with the unpadded text of the box.
    EndDialog(IDOK);
}

void CDlgEditHeaderEdit::OnDestroy()
{
    CRegistry::Write(kCardSection, "Position", this);
    CDialog::OnDestroy();
}

// ---- the editor

BEGIN_MESSAGE_MAP(CDlgEditHeader, CDialog)
    ON_BN_CLICKED(CDlgEditHeader::kEditId, OnEditHeaderEdit)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_LBN_SELCHANGE(CDlgEditHeader::kListId, OnSelchangeEditHeaderList)
    ON_LBN_DBLCLK(CDlgEditHeader::kListId, OnDblclkEditHeaderList)
    ON_BN_CLICKED(CDlgEditHeader::kNewId, OnEditHeaderNew)
    ON_BN_CLICKED(CDlgEditHeader::kDeleteId, OnEditHeaderDel)
    ON_BN_CLICKED(CDlgEditHeader::kDownId, OnEditHeaderDown)
    ON_BN_CLICKED(CDlgEditHeader::kUpId, OnEditHeaderUp)
    ON_WM_DESTROY()
    ON_BN_CLICKED(CDlgEditHeader::kCopyId, OnEditHeaderCopy)
END_MESSAGE_MAP()

CDlgEditHeader::CDlgEditHeader(CWnd* parent) : CDialog(IDD, parent) {}

CListBox* CDlgEditHeader::List() { return dynamic_cast<CListBox*>(GetDlgItem(kListId)); }

BOOL CDlgEditHeader::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kEditorSection, "Position", this);
    AppendTitleToCaption(this, m_strTitle);
    CListBox* list = List();
    if (list) {
        SetFixedListFont(list, m_ListFont, kCardListFontHeight);
        list->ResetContent();
        // One empty row per card. Drawing, selection and editing all use the row index as the
        // index into m_Header, so both counts must stay equal.
        for (int i = 0; i < m_Header.GetCount(); ++i) list->AddString("");
    }
    for (auto [id, name, bitmap] : {std::tuple{kUpId, "EDITHEADERUP", &m_bmpUp}, std::tuple{kDownId, "EDITHEADERDOWN", &m_bmpDown}}) {
        auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
        if (button && bitmap->LoadBitmap(name)) button->SetBitmap(reinterpret_cast<HBITMAP>(bitmap));
    }
    ButtonEnableStatus();
    return TRUE;
}

// Sets the row height to the larger of three quarters of the dialog DC's text height and the list
// font's height. With heights of 16 and 14, the first gives 12, so the row is 14 high.
void CDlgEditHeader::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure)
{
    if (id != kListId) return;
    CClientDC dc(this);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    // Never lower than the list font itself, so no row cuts its text.
    CClientDC listDc(List());
    CFont* old = listDc.SelectObject(&m_ListFont);
    TEXTMETRIC own{};
    listDc.GetTextMetrics(&own);
    listDc.SelectObject(old);
    measure->itemHeight = static_cast<UINT>(std::max(MulDiv(metrics.tmHeight, 3, 4), static_cast<int>(own.tmHeight)));
}

void CDlgEditHeader::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) { DrawItem(id, draw); }

int CDlgEditHeader::DrawItem(int id, LPDRAWITEMSTRUCT draw)
{
    if (id != kListId) return 0;
    // An item id of -1 means the list is empty: there is no card to read, so only the focus
    // rectangle is drawn.
    if (static_cast<int>(draw->itemID) == -1) {
        HandleFocusState(draw);
        return 1;
    }
    if (draw->itemAction & ODA_DRAWENTIRE) {
        DrawEntire(draw);
        // The row was just painted in the DC's current colours; a selected one is painted again in
        // the highlight colours. The focus rectangle comes last because each repaint fills the
        // whole row.
        if (draw->itemState & ODS_SELECTED) HandleSelectionState(draw);
        if (draw->itemState & ODS_FOCUS) HandleFocusState(draw);
        return 1;
    }
    if (draw->itemAction & ODA_SELECT) {
        HandleSelectionState(draw);
        return 1;
    }
    if (draw->itemAction & ODA_FOCUS) {
        HandleFocusState(draw);
        return 1;
    }
    return 0;
}

// Paints one card in two parts with a vertical line between them, using the text and background
// colours already set in the DC. HandleSelectionState depends on this to reuse it for both states.
void CDlgEditHeader::DrawEntire(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    const CRect row(draw->rcItem);
    dc->FillSolidRect(&row, dc->GetBkColor());
    CFont* old = dc->SelectObject(&m_ListFont);
    const CString card = m_Header.GetAt(static_cast<int>(draw->itemID));
    // The list font is fixed-pitch, so the width of 30 zeros fits any 30 characters. If a zero is
    // 7 pixels wide and the row starts at 0, the left part spans 2 to 212, the line is at 213 and
    // the rest starts at 215.
    const int columnWidth = dc->GetTextExtent(CString('0', kSplitColumn)).cx;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect left(row.left + 2, row.top, row.left + 2 + columnWidth, row.bottom);
    // DT_NOPREFIX keeps an ampersand in a card visible instead of turning it into an underline.
    dc->DrawText(card.Left(kSplitColumn), &left, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    // The list's fixed light grey, unless a night style leaves it unreadable on the row.
    CPen grey(PS_SOLID, 1, AfxGraphColor(kSplitLineColour, dc->GetBkColor()));
    CPen* oldPen = dc->SelectObject(&grey);
    dc->MoveTo(left.right + 1, row.top);
    dc->LineTo(left.right + 1, row.bottom);
    // The pen must be out of the DC before it is destroyed at the end of this function.
    dc->SelectObject(oldPen);
    if (card.GetLength() > kSplitColumn) {
        CRect right(left.right + 3, row.top, row.right - 2, row.bottom);
        dc->DrawText(card.Mid(kSplitColumn), &right, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(old);
}

// Repaints the row in highlight or window colours according to its state, so it serves deselection
// as well as selection. The DC's former colours are put back afterwards.
void CDlgEditHeader::HandleSelectionState(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const COLORREF oldText = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const COLORREF oldBack = dc->SetBkColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    DrawEntire(draw);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

void CDlgEditHeader::HandleFocusState(LPDRAWITEMSTRUCT draw)
{
    // DrawFocusRect works by XOR: a second call on the same rectangle removes it, so gaining and
    // losing the focus share this code.
    CDC::FromHandle(draw->hDC)->DrawFocusRect(&draw->rcItem);
}

// Returns the selected row indexes in ascending order, or an empty vector without a list or
// selection. Callers rely on the order: front() is the topmost selected row and back() the lowest.
std::vector<int> CDlgEditHeader::SelectedRows()
{
    std::vector<int> rows;
    CListBox* list = List();
    if (!list) return rows;
    const int count = list->GetSelCount();
    // Also covers the negative error value, which must not reach resize.
    if (count <= 0) return rows;
    rows.resize(static_cast<size_t>(count));
    list->GetSelItems(count, rows.data());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Must run after every change of selection or row count. With 7 rows and only row 0 selected,
// edit, delete and down are enabled and up is not.
void CDlgEditHeader::ButtonEnableStatus()
{
    CListBox* list = List();
    if (!list) return;
    const std::vector<int> rows = SelectedRows();
    const int s = static_cast<int>(rows.size());
    const int n = list->GetCount();
    auto enable = [this](int id, bool on) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
    };
    enable(kEditId, s == 1);
    enable(kDeleteId, s >= 1);
    enable(kUpId, s >= 1 && rows.front() > 0);
    enable(kDownId, s >= 1 && rows.back() < n - 1);
}

void CDlgEditHeader::OnSelchangeEditHeaderList() { ButtonEnableStatus(); }

void CDlgEditHeader::OnDblclkEditHeaderList() { OnEditHeaderEdit(); }

// The card is both input and output: it fills the box at the start, and is replaced only after OK.
BOOL CDlgEditHeader::AskCard(UINT captionId, CString& card)
{
    CDlgEditHeaderEdit dialog(this);
    dialog.m_strValue = card;
    dialog.m_strCaption = HeaderString(captionId);
    if (dialog.DoModal() != IDOK) return FALSE;
    card = dialog.m_strValue;
    return TRUE;
}

void CDlgEditHeader::OnEditHeaderEdit()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    CString card = m_Header.GetAt(rows.front());
    // Stored cards may be padded to 80 characters, which would fill the box to its limit and leave
    // no room for typing. The card dialog pads again on OK.
    card.TrimRight(' ');
    if (!AskCard(IDS_HEADER_EDIT, card)) return;
    m_Header.SetAt(rows.front(), card);
    if (CListBox* list = List()) list->Invalidate();
    ButtonEnableStatus();
}

void CDlgEditHeader::OnEditHeaderNew()
{
    CString card;
    if (!AskCard(IDS_HEADER_ADD, card)) return;
    CListBox* list = List();
    if (!list) return;
    const std::vector<int> rows = SelectedRows();
    int row = 0;
    if (!rows.empty()) {
        row = rows.front();
        // The new card goes before the first selected row; without a selection it is added at the
        // end.
        m_Header.InsertAt(row, card);
    } else {
        m_Header.Add(card);
        row = m_Header.GetCount() - 1;
    }
    // Appending an empty row is enough even for an insertion in the middle, since only the row
    // count matters.
    list->AddString("");
    list->SetSel(-1, FALSE);
    list->SetSel(row, TRUE);
    list->Invalidate();
    ButtonEnableStatus();
}

void CDlgEditHeader::OnEditHeaderDel()
{
    CListBox* list = List();
    const std::vector<int> rows = SelectedRows();
    if (!list || rows.empty()) return;
    // The selection is cleared first because deleting rows from the top would shift it onto other
    // cards.
    list->SetSel(-1, FALSE);
    // Runs from the highest index down so the remaining indexes stay valid. For rows 2 and 5,
    // deleting 2 first would move card 5 to index 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_Header.DeleteAt(*it);
        list->DeleteString(0);  // rows carry no text: the rest draw the remaining cards
    }
    list->Invalidate();
    ButtonEnableStatus();
}

void CDlgEditHeader::OnEditHeaderUp()
{
    CListBox* list = List();
    const std::vector<int> rows = SelectedRows();
    if (!list || rows.empty() || rows.front() <= 0) return;
    const int f = rows.front();
    const int l = rows.back();
    // Moves a block up by carrying the card above it to the place below it. With rows 2 and 3
    // selected, card 1 is removed and inserted at 3, so the block now occupies rows 1 and 2.
    const CString moved = m_Header.GetAt(f - 1);
    m_Header.DeleteAt(f - 1);
    m_Header.InsertAt(l, moved);
    // The selection follows the block: the row above joins it and its former last row leaves.
    list->SetSel(f - 1, TRUE);
    list->SetSel(l, FALSE);
    list->Invalidate();
    ButtonEnableStatus();
}

void CDlgEditHeader::OnEditHeaderDown()
{
    CListBox* list = List();
    const std::vector<int> rows = SelectedRows();
    if (!list || rows.empty() || rows.back() >= list->GetCount() - 1) return;
    const int f = rows.front();
    const int l = rows.back();
    // Mirror image of moving up: with rows 2 and 3 selected, card 4 is inserted at 2 and the block
    // ends up in rows 3 and 4.
    const CString moved = m_Header.GetAt(l + 1);
    m_Header.DeleteAt(l + 1);
    m_Header.InsertAt(f, moved);
    list->SetSel(f, FALSE);
    list->SetSel(l + 1, TRUE);
    list->Invalidate();
    ButtonEnableStatus();
}

void CDlgEditHeader::OnEditHeaderCopy()
{
    std::vector<CString> cards;
    // Reads the cards from m_Header because the list rows hold no text.
    for (int i = 0; i < m_Header.GetCount(); ++i) cards.push_back(m_Header.GetAt(i));
    AfxCopyLinesToClipboard(GetSafeHwnd(), cards);
}

void CDlgEditHeader::OnOK()
{
    m_ListFont.DeleteObject();
    CDialog::OnOK();
}

void CDlgEditHeader::OnCancel()
{
    m_ListFont.DeleteObject();
    CDialog::OnCancel();
}

void CDlgEditHeader::OnDestroy()
{
    // The position is saved while the window still exists.
    CRegistry::Write(kEditorSection, "Position", this);
    CDialog::OnDestroy();
    // The buttons let go of their pictures before the bitmaps are deleted.
    for (int id : {kUpId, kDownId})
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetBitmap(nullptr);
    m_bmpUp.DeleteObject();
    m_bmpDown.DeleteObject();
}

AFX_GALLERY_WINDOW("headerdlg", CDlgEditHeader::IDD, CDlgEditHeader, AFX_GALLERY_ONE_LOOK, []() {
    CDlgEditHeader dialog;
    dialog.m_strTitle = "M42.fts";
    const char* cards[] = {
        "SIMPLE  =                    T / file does conform to FITS standard",
        "BITPIX  =                  -32 / number of bits per data pixel",
        "NAXIS   =                    2 / number of data axes",
        "OBJECT  = 'M42     '           / Orion Nebula",
        "DATE-OBS= '2026-01-12T13:45:10' / start of exposure (UT)",
        "EXPTIME =                120.0 / exposure time in seconds",
        "COMMENT stacked from 8 frames",
    };
    for (const char* card : cards) dialog.m_Header.Add(card);
    dialog.DoModal();
    // DoModal has already run the dialog to its end, so there is no window left to hand over.
    return std::unique_ptr<CWnd>();
})
AFX_GALLERY_WINDOW("headerdlg", CDlgEditHeaderEdit::IDD, CDlgEditHeaderEdit, AFX_GALLERY_ONE_LOOK, []() {
    CDlgEditHeaderEdit dialog;
    dialog.m_strCaption = HeaderString(IDS_HEADER_EDIT);
    dialog.m_strValue = "OBJECT  = 'M42     '           / Orion Nebula";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
