// The settings store. Values live in one INI file per key under the settings folder (AfxGetConfigDir):
//   product key        Orbivane/1.0.ini   (every section of the program, the default)
//   maker's shared key General.ini        (install folders, element-update dates)
//   planetarium key    Orrivo/6.0.ini     (only reached through DeleteSection)
// A section "A\B" is the nested group A/B. Section and value names are found without regard to letter case,
// as in the registry the code was written for; a write to an existing name keeps its stored spelling.
//
// The file of a key is read once and kept in memory until it changes on disk (its size, times or identity);
// our own writes update the kept copy and the file together.
//
// Every Read gives the stored value, or the default when none is stored or the stored text does not parse;
// it returns nonzero only when a stored value was used. Every Write returns nonzero when the file was
// written. A damaged or unreadable file never stops the program: reads give defaults, and the next write
// replaces the file through a temporary file and a rename.
//
// All members may be called from any thread; one lock serialises them and each write reaches the file
// before the call returns, so a value written on one thread is read on another at once.
//
// Stored forms: integers and colours as decimal text (the data type of the integer forms is accepted and
// ignored); doubles with 17 significant digits; texts as UTF-8; CRect "l,t,r,b"; CSize "cx,cy"; window
// placements "left,top,width,height,maximised,minimised" (other code reads the first two fields back as
// "x,y"); fonts as their numeric fields followed by the face name.
#pragma once

#include <concepts>
#include <cstring>
#include <vector>

#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

// A window whose placement can be stored: the framework's CWnd (GetWindowPlacement/SetWindowPlacement).
template <class Wnd>
concept RegPlacementWindow = requires(Wnd* w, WINDOWPLACEMENT* p) {
    w->GetWindowPlacement(p);
    w->SetWindowPlacement(p);
};

// A font record with the fields of the framework's LOGFONT.
template <class Font>
concept RegFontRecord = requires(Font f) {
    f.lfHeight;
    f.lfWidth;
    f.lfEscapement;
    f.lfOrientation;
    f.lfWeight;
    f.lfItalic;
    f.lfUnderline;
    f.lfStrikeOut;
    f.lfCharSet;
    f.lfOutPrecision;
    f.lfClipPrecision;
    f.lfQuality;
    f.lfPitchAndFamily;
    f.lfFaceName[0];
};

class CRegistry {
public:
    // Last argument of the integer forms: 0 on/off flags, 1 numbers and choices. Both are stored alike.
    enum DATATYPE { flag = 0, integer = 1 };
    // Keys, for SetDefaultSubKey (0 and 1) and DeleteSection (all three).
    enum { keyShared = 0, keyProduct = 1, keyPlanetarium = 2 };

    // Integers
    static int Read(const char* section, const char* name, int def, int* value, int dataType = integer);
    static int Read(const char* section, const char* name, int def);  // returns the value itself
    static int Write(const char* section, const char* name, int value, int dataType = integer);
    static int UpdateReg(const char* section, const char* name, int def, int& value, int dataType, BOOL save);
    // An unsigned value; a read reports success only when the value is stored, and never creates it.
    static int UpdateRegDWORD(const char* section, const char* name, DWORD def, DWORD& value, BOOL save);

    // Doubles
    static int Read(const char* section, const char* name, double def, double* value);
    static int Write(const char* section, const char* name, double value);
    static int UpdateReg(const char* section, const char* name, double def, double& value, BOOL save);

    // Texts
    static int Read(const char* section, const char* name, const char* def, CString* value);
    static int Write(const char* section, const char* name, const char* value);
    static int UpdateReg(const char* section, const char* name, CString def, CString& value, BOOL save);

    // Rectangles and sizes
    static int Read(const char* section, const char* name, CRect def, CRect* value);
    static CRect Read(const char* section, const char* name, CRect def);  // returns the value itself
    static int Write(const char* section, const char* name, CRect value);
    static int UpdateReg(const char* section, const char* name, CRect def, CRect& value, BOOL save);
    static int Read(const char* section, const char* name, CSize def, CSize* value);
    static int Write(const char* section, const char* name, CSize value);
    static int UpdateReg(const char* section, const char* name, CSize def, CSize& value, BOOL save);

    // Colours (red in the low byte)
    static int Read(const char* section, const char* name, COLORREF def, COLORREF* value);
    static int Write(const char* section, const char* name, COLORREF value);
    static int UpdateReg(const char* section, const char* name, COLORREF def, COLORREF& value, BOOL save);

    // Window placements. The read keeps the rectangle on the nearest screen's available area and sets
    // showCmd from the stored flags (3 maximised, 2 minimised, else 1); the placement is left as it was when
    // nothing usable is stored.
    static int Read(const char* section, const char* name, WINDOWPLACEMENT* placement);
    static int Write(const char* section, const char* name, const WINDOWPLACEMENT& placement);

    // A dialog's placement: only the normal rectangle is restored; the window's show state is left alone (a
    // hidden window stays hidden).
    template <RegPlacementWindow Wnd>
    static int Read(const char* section, const char* name, Wnd* window);
    // The frame's placement: the rectangle is restored and showCommand receives 1 normal, 2 minimised or 3
    // maximised (1 when nothing is stored); the caller shows the frame with it.
    template <RegPlacementWindow Wnd>
    static int Read(const char* section, const char* name, Wnd* frame, int* showCommand);
    // Stores nothing for a window that has never been shown (when the window can tell).
    template <RegPlacementWindow Wnd>
    static int Write(const char* section, const char* name, Wnd* window);
    template <RegPlacementWindow Wnd>
    static int UpdateReg(const char* section, const char* name, Wnd* window, BOOL save)
    {
        return save ? Write(section, name, window) : Read(section, name, window);
    }

    // Fonts (LOGFONT); the face name is kept as UTF-8 and cut to the record's size on reading.
    template <RegFontRecord Font>
    static int Read(const char* section, const char* name, const Font& def, Font* value);
    template <RegFontRecord Font>
    static int Write(const char* section, const char* name, const Font& value);

    // 0 selects the maker's shared key, 1 the product key. The choice holds for the calling thread only, so
    // a worker reading settings meanwhile keeps reading the product key.
    static void SetDefaultSubKey(int productKey);
    // The names of the values stored in a section of the default key (not those of its subsections), so a
    // numbered list is read by the entries present rather than by a stored count.
    static std::vector<CString> GetValueNames(const char* section);
    // Removes a section with its subsections from one key; nonzero when nothing of it is left.
    static int DeleteSection(int key, const char* section);
    // The file that holds a key (for messages and tests).
    static CString GetKeyFilePath(int key);

    // Numeric fields of a font record, shared by the font templates.
    struct FontFields {
        long height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
        int italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0, clipPrecision = 0,
            quality = 0, pitchAndFamily = 0;
        CString faceName;
    };

private:
    static int ReadFont(const char* section, const char* name, FontFields* fields);
    static int WriteFont(const char* section, const char* name, const FontFields& fields);
    static void CopyFaceName(const CString& face, char* out, size_t size);
};

template <RegPlacementWindow Wnd>
int CRegistry::Read(const char* section, const char* name, Wnd* window)
{
    WINDOWPLACEMENT stored;
    if (!window || !Read(section, name, &stored)) return 0;
    WINDOWPLACEMENT wp;
    window->GetWindowPlacement(&wp);
    wp.rcNormalPosition = stored.rcNormalPosition;
    // A window not on screen yet stays hidden: it opens when its command opens it.
    if constexpr (requires { window->IsWindowVisible(); })
        if (!window->IsWindowVisible()) wp.showCmd = 0;
    window->SetWindowPlacement(&wp);
    return 1;
}

template <RegPlacementWindow Wnd>
int CRegistry::Read(const char* section, const char* name, Wnd* frame, int* showCommand)
{
    WINDOWPLACEMENT stored;
    const int found = frame && Read(section, name, &stored);
    if (showCommand) *showCommand = found ? static_cast<int>(stored.showCmd) : 1;
    if (!found) return 0;
    WINDOWPLACEMENT wp;
    frame->GetWindowPlacement(&wp);
    wp.rcNormalPosition = stored.rcNormalPosition;
    frame->SetWindowPlacement(&wp);
    return 1;
}

template <RegPlacementWindow Wnd>
int CRegistry::Write(const char* section, const char* name, Wnd* window)
{
    if (!window) return 0;
    // A window that was never on screen has no placement of the user's: the stored one stays.
    if constexpr (requires { window->HasBeenShown(); })
        if (!window->HasBeenShown()) return 0;
    WINDOWPLACEMENT wp;
    window->GetWindowPlacement(&wp);
    return Write(section, name, wp);
}

template <RegFontRecord Font>
int CRegistry::Read(const char* section, const char* name, const Font& def, Font* value)
{
    if (!value) return 0;
    FontFields f;
    if (!ReadFont(section, name, &f)) {
        *value = def;
        return 0;
    }
    value->lfHeight = f.height;
    value->lfWidth = f.width;
    value->lfEscapement = f.escapement;
    value->lfOrientation = f.orientation;
    value->lfWeight = f.weight;
    value->lfItalic = f.italic;
    value->lfUnderline = f.underline;
    value->lfStrikeOut = f.strikeOut;
    value->lfCharSet = f.charSet;
    value->lfOutPrecision = f.outPrecision;
    value->lfClipPrecision = f.clipPrecision;
    value->lfQuality = f.quality;
    value->lfPitchAndFamily = f.pitchAndFamily;
    CopyFaceName(f.faceName, value->lfFaceName, sizeof(value->lfFaceName));
    return 1;
}

template <RegFontRecord Font>
int CRegistry::Write(const char* section, const char* name, const Font& value)
{
    FontFields f;
    f.height = value.lfHeight;
    f.width = value.lfWidth;
    f.escapement = value.lfEscapement;
    f.orientation = value.lfOrientation;
    f.weight = value.lfWeight;
    f.italic = value.lfItalic;
    f.underline = value.lfUnderline;
    f.strikeOut = value.lfStrikeOut;
    f.charSet = value.lfCharSet;
    f.outPrecision = value.lfOutPrecision;
    f.clipPrecision = value.lfClipPrecision;
    f.quality = value.lfQuality;
    f.pitchAndFamily = value.lfPitchAndFamily;
    f.faceName = CString(value.lfFaceName, static_cast<int>(strnlen(value.lfFaceName, sizeof(value.lfFaceName))));
    return WriteFont(section, name, f);
}
