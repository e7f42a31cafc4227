// The chart's colour and font table: the 105 items whose colour (and, for names, font size) the user can
// change. It applies the stored choices to a chart with chart-language assignments, reads the chart's
// current values back and keeps them in the registry: section "Colors", value named by the colour key
// (a COLORREF), and for names section "Fonts", value named by the size key.
#pragma once

#include "Collections.h"
#include "FwString.h"
#include "WinTypes.h"

class CCorVel;

struct SColorEntry {
    int nID = 0;            // the string-table id the entry was built from
    CString strLabel;       // shown to the user
    CString strColorKey;    // the chart property of the colour
    CString strSizeKey;     // the chart property of the font size (FONT only)
    COLORREF crDefault = 0;
    int nDefaultSize = 0;   // FONT only
    CString strKind;        // "FONT", "LINE" or "MARK"
};

class COrrColor {
public:
    COrrColor();
    COrrColor(CCorVel* fullChart, CCorVel* subChart);
    virtual ~COrrColor();

    // The stored choices to the full (sub) chart, ending with a redraw; nothing without that chart.
    void LoadToFull();
    void LoadToSub();
    // The stored choices as the charts' defaults ("Default " before each statement), no redraw.
    void LoadDefault();
    // The chart's current values (the full chart, else the sub chart) into the registry. A colour the chart
    // does not answer as "RGB(r,g,b)" leaves that item's stored colour as it was.
    void Save();
    // A copy of the entry; out of range: a message box and an empty entry.
    SColorEntry GetColorEntry(int index);
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }

protected:
    void CreateArray();
    void Load(CCorVel* chart);
    void LoadDefaultToCorVel(CCorVel* chart);

    CCorVel* m_pSub = nullptr;
    CCorVel* m_pFull = nullptr;
    CArray<SColorEntry> m_entries;

private:
    void SendItems(CCorVel* chart, const char* prefix);
};

// The item's stored colour and size (the defaults when none is stored).
COLORREF OrrStoredColor(const SColorEntry& entry);
int OrrStoredSize(const SColorEntry& entry);
