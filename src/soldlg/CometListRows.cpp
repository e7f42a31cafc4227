/*
 * Holds the display flags of the listed objects, paints the rows of the shown and hidden lists
 * from them, and keeps those rows in order of object index. DrawItem receives each paint request
 * and picks the full row, the selection or the focus frame; DrawRow then asks the engine for the
 * texts and FillMode for the flags, which are fetched when a row first needs them. Colours, base
 * unit and column centres are plain fields that the owner must set before painting. Mouse presses
 * and keys in the shown list are offered to the dialog first and reach the list's default handling
 * if it declines them.
 */
#include "CometListRows.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QMetaObject>
#include <QModelIndex>
#include <cmath>

#include "CometDialog.h"
#include "CorVel.h"
#include "Dc.h"
#include "GdiObject.h"
#include "IconStrip.h"
#include "SystemMetrics.h"

// Both words start equal, so a difference between them marks a later change. The known bit stops
// FillMode from filling the word again. The index is not checked here and must be within the
// table.
void CCometModeTable::SetBoth(int index, int mode)
{
    const WORD word = static_cast<WORD>(mode | COMET_MODE_KNOWN);
    m_words[index] = {word, word};
}

int CCometModeTable::Append(int mode)
{
    const WORD word = static_cast<WORD>(mode | COMET_MODE_KNOWN);
    m_words.push_back({word, word});
    return GetCount() - 1;
}

// Later objects move down by one: after removing 2, the former object 3 is number 2. Row item data
// holding larger indexes must be lowered to match.
void CCometModeTable::Remove(int index)
{
    if (index >= 0 && index < GetCount()) m_words.erase(m_words.begin() + index);
}

CometListColours CometListColours::ForLook(bool dark)
{
    // The values follow the field order: normal text and back, selected text and back, box fill.
    // The dark look uses fixed colours instead of the system's.
    if (dark) return {0x33DC33, 0x333333, 0x33DC33, 0x101010, 0xCFCFCF};
    return {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHTTEXT),
            GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)};
}

namespace {
int Round(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

// Without a table or for an index outside it the word is 0, so nothing is ticked. A word is filled
// once, so whichever list draws an object first decides between the engine's mode and the default.
int CCometRowPainter::FillMode(int index, bool displayList)
{
    if (!table || index < 0 || index >= table->GetCount()) return 0;
    if (!table->IsKnown(index)) {
        const int mode = displayList ? GetObjectDisplayMode(chart, comet, index)
                                     : (comet ? kCometDefaultMode : kMinorPlanetDefaultMode);
        table->SetBoth(index, mode);
    }
    return table->Current(index);
}

// Gives a square centred on the column's header button. With a base unit of 8, half is Round(6.4)
// = 6 and margin is 3 / 2 = 1; in a row from 0 to 16 the box is 12 wide and 14 high, and is then
// cut to 12 by 12, from 2 to 14. A column without a known centre is placed around x = 0.
CRect CCometRowPainter::TickBox(const CRect& item, int id) const
{
    const auto it = columnCentre.find(id);
    const int centre = it == columnCentre.end() ? 0 : it->second;
    const int half = Round(0.8 * baseUnitX);
    const int margin = static_cast<int>(std::floor(0.4 * baseUnitX)) / 2;
    CRect box(centre - half, item.top + margin, centre + half, item.bottom - margin);
    const int w = box.Width(), h = box.Height();
    if (w > h) {
        box.left += (w - h) / 2;
        box.right = box.left + h;
    } else if (h > w) {
        box.top += (h - w) / 2;
        box.bottom = box.top + w;
    }
    return box;
}

void CCometRowPainter::DrawTickBox(CDC* dc, const CRect& item, int id, bool ticked)
{
    const CRect box = TickBox(item, id);
    const bool grey = IsGreyed(id);
    const bool circle = id == 1015 || id == 1024;
    // The tick narrows the clipping region below, and RestoreDC is what widens it again for the
    // next box.
    const int saved = dc->SaveDC();
    // Black for a box that can be ticked, grey for one that cannot; under a night style both must still read
    // on the box's fill, and where the style has one colour for both the greyed box is told by its pen.
    const AfxGraphInk ink = AfxGraphInks({0x000000, 0x808080}, colours.boxFill)[grey ? 1 : 0];
    CPen outline(ink.penStyle, 1, ink.colour);
    CBrush fill(colours.boxFill);
    CPen* oldPen = dc->SelectObject(&outline);
    CBrush* oldBrush = dc->SelectObject(&fill);
    if (circle)
        dc->Ellipse(&box);
    else
        dc->Rectangle(&box);
    if (ticked) {
        CRect inner = box;
        inner.DeflateRect(2, 2);
        if (circle) {
            CBrush black(0x000000);
            // The null pen keeps the dot free of an outline. Pen and brush are put back before
            // this block ends, because the black brush is destroyed there and must not still be
            // selected.
            dc->SelectObject(&black);
            CGdiObject* penBefore = dc->SelectStockObject(NULL_PEN);
            dc->Ellipse(&inner);
            dc->SelectObject(penBefore);
            dc->SelectObject(&fill);
        } else {
            CPen tick(PS_SOLID, 2, ink.colour);
            dc->SelectObject(&tick);
            dc->IntersectClipRect(&inner);
            const int w = box.Width(), h = box.Height();
            // For a 12 by 12 box at the origin the points are (1, 5), (5, 9) and (11, 1). The
            // clipping to the inner rectangle, 2 to 10, trims the ends so that the thick pen stays
            // off the outline.
            const POINT points[] = {{box.left + 1, box.top + h / 2 - 1},
                                    {box.left + Round(5.0 * w / 12), box.top + Round(5.0 * h / 6) - 1},
                                    {box.right - 1, box.top + h / 6 - 1}};
            dc->Polyline(points, 3);
            dc->SelectObject(&outline);
        }
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    dc->RestoreDC(saved);
}

// Trim works on a copy, so the name is returned with its blanks as the engine gave it. If both
// languages are blank, the reply for the chosen one is returned.
CString CCometRowPainter::Name(int index) const
{
    if (!chart) return CString();
    CString query;
    query.Format("? Solar.%s.no%d.%s", KindWord(), index + 1, japanese ? "japanesename" : "englishname");
    CString name = chart->Doit(query);
    if (!CString(name).Trim().IsEmpty()) return name;
    query.Format("? Solar.%s.no%d.%s", KindWord(), index + 1, japanese ? "englishname" : "japanesename");
    CString other = chart->Doit(query);
    return CString(other).Trim().IsEmpty() ? name : other;
}

// The row is first filled with the DC's background colour and the text drawn transparently over
// it, so the caller must set both colours beforehand.
void CCometRowPainter::DrawRow(CDC* dc, const CRect& item, int index, bool displayList)
{
    dc->FillSolidRect(&item, dc->GetBkColor());
    CString query;
    query.Format("? Solar.%s.no%d.id", KindWord(), index + 1);
    const CString id = chart ? chart->Doit(query) : CString();
    const CString name = Name(index);
    const int mode = FillMode(index, displayList);

    const int bx = baseUnitX;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const UINT line = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
    CRect mark(item.left, item.top, item.left + bx, item.bottom);
    dc->DrawText(CString((mode & COMET_MODE_EDITED) ? "*" : " "), &mark, line | DT_CENTER);
    // With a base unit of 8 the mark takes 8 pixels, the identification 88 and a gap 8, so the
    // name begins 104 pixels from the left.
    CRect idRect(mark.right, item.top, mark.right + 11 * bx, item.bottom);
    dc->DrawText(id, &idRect, line | DT_LEFT);
    const auto first = columnCentre.find(1010);
    // The name stops short of the first tick box: a centre at 300 gives 300 - 8 - 6 = 286. The
    // maximum below keeps the rectangle from turning inside out when that column lies far to the
    // left.
    const int nameEnd = first == columnCentre.end() ? item.right : first->second - bx - Round(0.8 * bx);
    CRect nameRect(idRect.right + bx, item.top, std::max(idRect.right + bx, nameEnd), item.bottom);
    dc->DrawText(name, &nameRect, line | DT_LEFT | DT_END_ELLIPSIS);
    dc->SetBkMode(oldMode);

    if (!displayList) return;
    for (int c = 0; c < ColumnCount(); ++c)
        DrawTickBox(dc, item, kCometColumns[c].id, (mode & kCometColumns[c].bit) != 0);
}

// Paints the row anew in the colours its state asks for, so it serves for losing the selection as
// well as for gaining it.
void CCometRowPainter::DrawSelection(CDC* dc, LPDRAWITEMSTRUCT dis)
{
    const bool selected = dis->itemState & ODS_SELECTED;
    const COLORREF oldText = dc->SetTextColor(selected ? colours.selectedText : colours.normalText);
    const COLORREF oldBack = dc->SetBkColor(selected ? colours.selectedBack : colours.normalBack);
    const CRect item(dis->rcItem);
    dc->FillSolidRect(&item, dc->GetBkColor());
    DrawRow(dc, item, static_cast<int>(dis->itemData), dis->CtlID == IDC_COMET_DISPLAY_LIST);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

void CCometRowPainter::DrawFocus(CDC* dc, LPDRAWITEMSTRUCT dis)
{
    const bool selected = dis->itemState & ODS_SELECTED;
    const COLORREF oldText = dc->SetTextColor(selected ? colours.selectedText : colours.normalText);
    const COLORREF oldBack = dc->SetBkColor(selected ? colours.selectedBack : colours.normalBack);
    dc->DrawFocusRect(&dis->rcItem);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

bool CCometRowPainter::DrawItem(int id, LPDRAWITEMSTRUCT dis)
{
    if (id != IDC_COMET_DISPLAY_LIST && id != IDC_COMET_HIDDEN_LIST) return false;
    CDC* dc = CDC::FromHandle(dis->hDC);
    // An item number of -1 comes from an empty list that has the focus; there is no item data to
    // read, so just the frame is drawn.
    if (static_cast<int>(dis->itemID) == -1) {
        DrawFocus(dc, dis);
        return true;
    }
    // The order matters: selection repaints the whole row and would cover a focus frame drawn
    // before it.
    if (dis->itemAction & ODA_DRAWENTIRE) {
        // The row in the normal pair first, so an unselected row has the list's own colours.
        const COLORREF oldText = dc->SetTextColor(colours.normalText);
        const COLORREF oldBack = dc->SetBkColor(colours.normalBack);
        DrawRow(dc, CRect(dis->rcItem), static_cast<int>(dis->itemData), id == IDC_COMET_DISPLAY_LIST);
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
        if (dis->itemState & ODS_SELECTED) DrawSelection(dc, dis);
        if (dis->itemState & ODS_FOCUS) DrawFocus(dc, dis);
    } else if (dis->itemAction & ODA_SELECT) {
        DrawSelection(dc, dis);
    } else if (dis->itemAction & ODA_FOCUS) {
        DrawFocus(dc, dis);
    }
    return true;
}

// A binary search for the first row whose index is not smaller, which relies on the rows being
// sorted. With rows 2, 5 and 9, looking for 6 gives row 2 and not found; an index above them all
// gives GetCount().
int CCometListBox::FindIndex(int index, bool* found) const
{
    int low = 0, high = GetCount();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (static_cast<int>(GetItemData(mid)) < index)
            low = mid + 1;
        else
            high = mid;
    }
    if (found) *found = low < GetCount() && static_cast<int>(GetItemData(low)) == index;
    return low;
}

// An index already listed would get a second row, so the caller must know that it is absent. A
// negative row means the insertion failed, and no data is set then.
int CCometListBox::AddIndex(int index)
{
    const int row = InsertString(FindIndex(index), "");
    if (row >= 0) SetItemData(row, static_cast<DWORD_PTR>(index));
    return row;
}

void CCometListBox::AppendIndexes(const std::vector<int>& indexes)
{
    QListWidget* list = List();
    if (!list || indexes.empty()) return;
    const QSignalBlocker block(list);
    const int first = list->count();
    {
        // Each row carries only its index (the rows are drawn by the dialog, their text is empty). The
        // model inserts them without a report per row; the view then hears of the whole range at once,
        // as one insertion would tell it. Rows go after the last, so no selection range is split.
        const QSignalBlocker quiet(list->model());
        for (size_t i = 0; i < indexes.size(); ++i) {
            auto* item = new QListWidgetItem;
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(indexes[i]));
            list->insertItem(first + static_cast<int>(i), item);
        }
    }
    // The model's own signal was blocked, so until this call the view does not know of the new
    // rows. The slot is protected, hence the call by name. The range includes both ends: 3 rows
    // added to 10 are reported as 10 to 12.
    QMetaObject::invokeMethod(list, "rowsInserted", Qt::DirectConnection, Q_ARG(QModelIndex, QModelIndex()),
                              Q_ARG(int, first), Q_ARG(int, list->count() - 1));
    list->viewport()->update();
}

BEGIN_MESSAGE_MAP(CCometDispListBox, CCometListBox)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CCometDispListBox::OnLButtonDown(UINT, CPoint point)
{
    // Each press starts afresh, so a double click is swallowed only if the press just before it
    // was taken by a tick box.
    m_bSwallowDouble = false;
    if (m_pDialog && m_pDialog->ClickCell(point)) {
        m_bSwallowDouble = true;
        return;
    }
    Default();
}

void CCometDispListBox::OnLButtonDblClk(UINT, CPoint point)
{
    // The second press of a quick pair arrives as a double click. After a tick-box click it is
    // dropped here, so the list does not treat it as a double click on the row.
    if (m_bSwallowDouble) {
        m_bSwallowDouble = false;
        return;
    }
    (void)point;
    Default();
}

void CCometDispListBox::OnKeyDown(UINT key, UINT, UINT)
{
    // A key the dialog uses for a column goes no further; otherwise the list would act on it as
    // well.
    if (m_pDialog && m_pDialog->ColumnKey(key)) return;
    Default();
}
