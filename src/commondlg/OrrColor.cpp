/*
 * Builds the table of colour and font items from string resources and carries their values between
 * the registry and the charts. The constructors parse the table once; after that the entries hold
 * keys and defaults, while the current choices live in the registry. Loading reads the registry
 * and sends assignments to a chart, saving queries a chart and writes the registry. A changed
 * choice must therefore be in the registry before a load, and saving replaces what was stored.
 */
#include "OrrColor.h"

#include <cstdio>
#include <cstdlib>

#include "CorVel.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"

AFX_REGISTER_RESOURCES("commondlg")

namespace {

// The string-table ids of the items, in table order.
constexpr int kItemIds[] = {
    24208, 24209, 24224, 24225, 24226, 24227, 24228, 24240, 24241, 24242, 24243, 24244, 24245, 24246, 24247,
    24248, 24256, 24257, 24258, 24259, 24260, 24261, 24262, 24263, 24264, 24265, 24266, 24267, 24268, 24269,
    24270, 24271, 24272, 24273, 24274, 24275, 24276, 24277, 24278, 24279, 24280, 24281, 24282, 24283, 24284,
    24285, 24286, 24288, 24289, 24290, 24291, 24292, 24293, 24294, 24295, 24304, 24305, 24306, 24307, 24308,
    24320, 24321, 24322, 24336, 24337, 24338, 24339, 24340, 24341, 24342, 24343, 24352, 24368, 24369, 24370,
    24371, 24372, 24373, 24374, 24375, 24376, 24377, 24378, 24379, 24380, 24381, 24382, 24383, 24384, 24385,
    24386, 24387, 24388, 24389, 24390, 24391, 24392, 24393, 24394, 24400, 24401, 24402, 24416, 24417, 24467};

// The colour dialog writes to the same two sections with its own literals, so a new name has to be
// changed there too.
const char kColors[] = "Colors";
const char kFonts[] = "Fonts";

// Cuts at each backslash. The loop runs one step past the last character so that the final field
// is stored too, and the length test comes first so that this step reads no character. Empty text
// gives one empty field.
std::vector<CString> SplitFields(const CString& text)
{
    std::vector<CString> fields;
    int start = 0;
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == '\\') {
            fields.push_back(text.Mid(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// The hex digits are already in COLORREF order, blue-green-red: "0000FF" is 255, pure red. Text
// that is not hex leaves 0, black.
COLORREF ParseColour(const CString& hex)
{
    unsigned long value = 0;
    std::sscanf(hex, "%06lx", &value);
    return static_cast<COLORREF>(value);
}

// Red is the lowest byte: 0x00FF8040 gives " = RGB(64,128,255)". The leading part lets callers
// append it straight to a property name.
CString Rgb(COLORREF c)
{
    CString s;
    s.Format(" = RGB(%d,%d,%d)", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
             static_cast<int>((c >> 16) & 0xFF));
    return s;
}

}  // namespace

COLORREF OrrStoredColor(const SColorEntry& entry)
{
    COLORREF colour = entry.crDefault;
    CRegistry::Read(kColors, entry.strColorKey, entry.crDefault, &colour);
    return colour;
}

int OrrStoredSize(const SColorEntry& entry) { return CRegistry::Read(kFonts, entry.strSizeKey, entry.nDefaultSize); }

COrrColor::COrrColor() { CreateArray(); }

// Either chart may be null. The pointers are borrowed: the destructor does not delete them, so the
// charts must outlive this object.
COrrColor::COrrColor(CCorVel* fullChart, CCorVel* subChart) : m_pSub(subChart), m_pFull(fullChart) { CreateArray(); }

COrrColor::~COrrColor() = default;

void COrrColor::CreateArray()
{
    m_entries.RemoveAll();
    for (int id : kItemIds) {
        CString text;
        LoadString(static_cast<UINT>(id), text);
        const std::vector<CString> f = SplitFields(text);
        SColorEntry e;
        e.nID = id;
        // The kind is the last field, whose position depends on the layout, so it is taken from
        // the end. FONT rows read label, size key, colour key, size, colour, kind; the others read
        // label, colour key, colour, kind.
        e.strKind = text.Right(4);
        if (e.strKind == "FONT" && f.size() >= 5) {
            e.strLabel = f[0];
            e.strSizeKey = f[1];
            e.strColorKey = f[2];
            e.nDefaultSize = std::atoi(f[3]);
            e.crDefault = ParseColour(f[4]);
        } else if (f.size() >= 3) {
            e.strLabel = f[0];
            e.strColorKey = f[1];
            e.crDefault = ParseColour(f[2]);
        }
        // Added even when the row had too few fields, so index i here always belongs to
        // kItemIds[i].
        m_entries.Add(e);
    }
}

// Each assignment is a call of its own, for a FONT item the size and then the colour. With the
// prefix "Default " the key Star.Name.Color goes out as "Default Star.Name.Color = RGB(r,g,b)".
void COrrColor::SendItems(CCorVel* chart, const char* prefix)
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        const SColorEntry& e = m_entries[i];
        if (e.strKind == "FONT") {
            CString size;
            size.Format(" = %d", OrrStoredSize(e));
            chart->Doit(CString(prefix) + e.strSizeKey + size);
        }
        chart->Doit(CString(prefix) + e.strColorKey + Rgb(OrrStoredColor(e)));
    }
}

void COrrColor::Load(CCorVel* chart)
{
    SendItems(chart, "");
    // One redraw after all the assignments, instead of one for each item.
    chart->Doit("; Show Velar");
}

void COrrColor::LoadDefaultToCorVel(CCorVel* chart) { SendItems(chart, "Default "); }

void COrrColor::LoadToFull()
{
    if (m_pFull) Load(m_pFull);
}

void COrrColor::LoadToSub()
{
    if (m_pSub) Load(m_pSub);
}

void COrrColor::LoadDefault()
{
    if (m_pFull) LoadDefaultToCorVel(m_pFull);
    if (m_pSub) LoadDefaultToCorVel(m_pSub);
}

void COrrColor::Save()
{
    CCorVel* chart = m_pFull ? m_pFull : m_pSub;
    if (!chart) return;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        const SColorEntry& e = m_entries[i];
        if (e.strKind == "FONT") {
            const int size = std::atoi(chart->Doit(CString("? ") + e.strSizeKey));
            // A failed write is reported and the loop goes on, so the remaining items are still
            // saved.
            if (!CRegistry::Write(kFonts, e.strSizeKey, size))
                AfxMessageBox(CString("COrrColor::Save(): CRegistry::Write() failed: Fonts, ") + e.strSizeKey);
        }
        const CString reply = chart->Doit(CString("? ") + e.strColorKey);
        int r = 0, g = 0, b = 0;
        if (std::sscanf(reply, "RGB(%d,%d,%d)", &r, &g, &b) != 3) continue;  // no colour: keep the stored one
        // Packs the bytes the way Rgb() unpacks them: RGB(10,20,30) is 10 + 5120 + 1966080 =
        // 0x1E140A.
        const COLORREF colour = static_cast<COLORREF>(r + 256 * g + 65536 * b);
        if (!CRegistry::Write(kColors, e.strColorKey, colour))
            AfxMessageBox(CString("COrrColor::Save(): CRegistry::Write() failed: Colors, ") + e.strColorKey);
    }
}

SColorEntry COrrColor::GetColorEntry(int index)
{
    if (index < 0 || index >= GetCount()) {
        CString message;
        message.Format("COrrColor::GetAColorEntry(): Index %d out of range.", index);
        AfxMessageBox(message);
        return SColorEntry{};
    }
    return m_entries[index];
}
