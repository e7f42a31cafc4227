// A table of text cells on an owner-drawn list box: one list item per row, four columns of equal width,
// a cell cursor moved by mouse and keys, copy and paste of a cell's text through the clipboard, and text
// dragged out of a cell or dropped onto one. Each cell holds a full path and shows its file name only.
// The list always holds blank items past the last used row, so that the visible area is filled.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "Controls.h"
#include "FwString.h"
#include "TextDrag.h"
#include "WinTypes.h"

class QMimeData;

class CTableBox : public CListBox {
public:
    static constexpr int kColumns = 4;

    CTableBox();
    CTableBox(const CTableBox&) = delete;
    CTableBox& operator=(const CTableBox&) = delete;
    ~CTableBox() override;

    // Attaches the control and registers it for drops.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // For a control attached by data exchange: registers it for drops and fills the blank rows.
    void Initialize();

    void SetCurSel(int row, int column);
    // The cell gets the text and the cursor; a path written into column 0 also fills an empty column 3
    // (the save name defaults to the image itself). Returns 0.
    int InsertString(int row, int column, const CString& text, BOOL select);
    int GetString(int row, int column, CString& text);
    int GetString(CString& text);
    void SetString(const CString& text);
    // Tells the parent of a selection change (LBN_SELCHANGE) and takes the focus.
    void SelChange();
    int GetColumnWidth() const;
    int GetRowColumn(CPoint point, int& row, int& column) const;
    // Appends blank items so that the list reaches row and fills the visible area; the number appended.
    int FillBlankData(int row);
    // The text of a non-empty cell as a drag or clipboard source; FALSE for an empty cell.
    BOOL SaveText(int row, int column, CString& text);
    BOOL SaveText(CString& text);
    // The data's text into a cell; 1 when the data offered text, else 0.
    int DoPasteText(int row, int column, const QMimeData* data);
    int DoPasteText(const QMimeData* data);
    int DoPasteText(CPoint point, const QMimeData* data);
    void ResetContent();
    void OnCopy();
    void OnPaste();
    // -2 when the key was handled, -1 to leave it to the list.
    int VKeyToItem(UINT key, UINT caret);

    int GetCursorRow() const { return m_nRow; }
    int GetCursorColumn() const { return m_nColumn; }
    // Rows that hold at least one cell (empty ones included).
    int GetRowCount() const { return static_cast<int>(m_Cells.size()); }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    // A row is the font's height and the cell's frame and margin above and below its text.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

private:
    class Events;
    class DropTarget;

    CString& Cell(int row, int column);
    int ItemHeight() const;
    int HandleKey(UINT key, bool control);
    void OnLButtonDown(CPoint point);
    void Install();

    std::vector<std::vector<CString>> m_Cells;
    int m_nRow = 0;
    int m_nColumn = 0;
    std::unique_ptr<DropTarget> m_pDropTarget;
    QPointer<QObject> m_pEvents;  // owned by the list widget, which may go first
};
