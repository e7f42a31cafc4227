// The rows of the comet and minor-planet list: the flag words of all objects, the two owner-drawn lists
// (shown objects with one tick box per display item, hidden objects with text only) and the drawing of
// one row. A row's item data is the object's index in the engine's list (0-based; chart paths use
// index + 1).
#pragma once

#include <map>
#include <vector>

#include "Controls.h"
#include "CometDisplayMode.h"
#include "FwString.h"
#include "OwnerDraw.h"

class CCorVel;
class CDC;

// Current and at-open flag word of every object, in index order.
class CCometModeTable {
public:
    explicit CCometModeTable(int count) : m_words(count > 0 ? count : 0) {}
    int GetCount() const { return static_cast<int>(m_words.size()); }
    WORD& Current(int index) { return m_words[index].current; }
    WORD& Initial(int index) { return m_words[index].initial; }
    bool IsKnown(int index) const { return m_words[index].current & COMET_MODE_KNOWN; }
    // Sets both words to mode with COMET_MODE_KNOWN.
    void SetBoth(int index, int mode);
    // One more object at the end, both words mode | COMET_MODE_KNOWN; its index.
    int Append(int mode);
    void Remove(int index);

private:
    struct Pair {
        WORD current = 0;
        WORD initial = 0;
    };
    std::vector<Pair> m_words;
};

// List colours of one look.
struct CometListColours {
    COLORREF normalText, normalBack, selectedText, selectedBack, boxFill;
    static CometListColours ForLook(bool dark);
};

// Display-list columns left to right: header button id and flag bit.
struct CometColumn {
    int id;
    int bit;
};
inline constexpr CometColumn kCometColumns[] = {
    {1010, COMET_MODE_NAME},      {1011, COMET_MODE_MAGNITUDE}, {1012, COMET_MODE_DATE},
    {1032, COMET_MODE_SKY_ORBIT}, {1026, COMET_MODE_ORBIT},     {1013, COMET_MODE_ION_TAIL},
    {1014, COMET_MODE_DUST_TAIL}, {1015, COMET_MODE_OUTLINE},   {1024, COMET_MODE_SURFACE},
};
// Columns of a minor-planet list (the first five).
constexpr int kMinorPlanetColumns = 5;
constexpr int IDC_COMET_HIDDEN_LIST = 1027;
constexpr int IDC_COMET_DISPLAY_LIST = 1028;

// Draws the rows of both lists. The owner fills in the engine, the kind, the language, the view, the
// base unit, the table, the colours and the centres of the header buttons relative to the display list.
class CCometRowPainter {
public:
    CCorVel* chart = nullptr;
    bool comet = true;
    bool japanese = true;
    bool solarView = false;
    int baseUnitX = 8;
    CCometModeTable* table = nullptr;
    CometListColours colours = CometListColours::ForLook(false);
    std::map<int, int> columnCentre;  // header button id -> centre x

    // The draw-item entry of lists 1027 and 1028; false for any other id.
    bool DrawItem(int id, LPDRAWITEMSTRUCT dis);
    // The name a row shows: the one in the chosen language, or the other one when the object has none in
    // that language, so that every row says which object it is.
    CString Name(int index) const;
    // One row in the DC's present colours.
    void DrawRow(CDC* dc, const CRect& item, int index, bool displayList);
    // The word of index, filled first when not yet known: from the engine for the display list, the
    // default of the kind for the hidden list.
    int FillMode(int index, bool displayList);
    // The tick box of column id in a row's rectangle.
    CRect TickBox(const CRect& item, int id) const;
    bool IsGreyed(int id) const { return (id == 1032 && solarView) || (id == 1026 && !solarView); }
    int ColumnCount() const { return comet ? 9 : kMinorPlanetColumns; }
    const char* KindWord() const { return comet ? "COMET" : "MINORPLANET"; }

private:
    void DrawSelection(CDC* dc, LPDRAWITEMSTRUCT dis);
    void DrawFocus(CDC* dc, LPDRAWITEMSTRUCT dis);
    void DrawTickBox(CDC* dc, const CRect& item, int id, bool ticked);
};

// The hidden objects' list (1027) and the shown objects' list (1028); the dialog draws their rows. The
// shown list turns clicks inside a tick box and the column keys into changes of the rows' words.
class CCometListBox : public CListBox {
public:
    // The row holding index, or the row it would be inserted at (rows stay sorted by index).
    int FindIndex(int index, bool* found = nullptr) const;
    // Inserts a row for index in sorted place; the row.
    int AddIndex(int index);
    int IndexAt(int row) const { return static_cast<int>(GetItemData(row)); }
    // Appends rows for indexes already in ascending order, all larger than the last row's: one insertion
    // for the lot, so that lists of thousands fill quickly.
    void AppendIndexes(const std::vector<int>& indexes);
};

class CCometDialog;

class CCometDispListBox : public CCometListBox {
public:
    CCometDialog* m_pDialog = nullptr;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bSwallowDouble = false;
};
