/*
 * Holds the settings of one camera shot and converts them to and from a text of "Key = value, "
 * pairs. Set looks its keys up through CCatKeyValueText, where GetValue gets the position from
 * FindKey, and GetSaveString writes the pairs in the form that lookup prefers. The camera query
 * handed to both brings in the filter wheel and the read-out area: without it GetSaveString ends
 * before them, and Set clears the area and returns.
 */
#include "CatShot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "FwNumbers.h"

namespace {

// Indexed by m_nFrameType when writing and searched for the index when reading, so the order must
// stay: 0 is Light, 1 is Dark, 2 is Flat.
const char* const kFrameNames[] = {"Light", "Dark", "Flat"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Returns the offset of the key, or -1. Searching upper-cased copies makes the match ignore case;
// GetValue applies the offset to the original text, so both must keep the same length.
int CCatKeyValueText::FindKey(const char* key) const
{
    CString line = m_strText, wanted = key;
    line.MakeUpper();
    wanted.MakeUpper();
    if (wanted.IsEmpty()) return -1;
    // Only a key that starts a pair counts: at the line start or behind the ", " that ends the pair before,
    // and followed by its "=". A key that is part of a value (a target called "AutoGuiding test") is not
    // the key. A key behind a bare comma ("a=1,b=2", typed by hand) is taken when no pair starts with it.
    int behindBareComma = -1;
    for (int at = line.Find(wanted); at >= 0; at = line.Find(wanted, at + 1)) {
        int after = at + wanted.GetLength();
        while (IsBlank(line[after])) ++after;
        if (line[after] != '=') continue;
        int before = at - 1;
        while (before >= 0 && IsBlank(line[before])) --before;
        // In "Frame = Dark, Repeat = 2" the key Repeat is at 14 and its comma at 12, below at - 1,
        // so it is taken at once. In "a=1,b=2" the key b is at 4 and its comma at 3, equal to at -
        // 1, so the position is only remembered.
        if (before < 0 || (line[before] == ',' && before < at - 1)) return at;
        if (line[before] == ',' && behindBareComma < 0) behindBareComma = at;
    }
    return behindBareComma;
}

CString CCatKeyValueText::GetValue(const char* key, BOOL oneWord) const
{
    const int at = FindKey(key);
    if (at < 0) return CString();
    const CString rest = m_strText.Mid(at + CString(key).GetLength());
    // FindKey has checked that nothing but blanks stands between the key and its "=", so the first
    // "=" found here belongs to this key.
    const int eq = rest.Find('=');
    if (eq < 0) return CString();
    CString value = rest.Mid(eq + 1);
    int start = 0;
    while (start < value.GetLength() && IsBlank(value[start])) ++start;
    // A separator right behind the "=" means the value is missing; the next pair is not this key's value.
    if (start >= value.GetLength() || value[start] == ',') return CString();
    value = value.Mid(start);
    // A one-word value ends at a blank, a tab or a comma. Otherwise only ", " ends it, so
    // "10,20,300,200" with its bare commas comes back whole.
    const int end = oneWord ? value.FindOneOf(" \t,") : value.Find(", ");
    return end < 0 ? value : value.Left(end);
}

CCatShot::CCatShot() { Init(); }

CCatShot::CCatShot(const CCatShot& other) { *this = other; }

// Copies member by member, and the copy constructor comes through here too. A member added to the
// class needs a line here, or copies will silently lack its value.
CCatShot& CCatShot::operator=(const CCatShot& other)
{
    if (this == &other) return *this;
    Init();
    m_Exposure = other.m_Exposure;
    m_nCamera = other.m_nCamera;
    m_bDeliver = other.m_bDeliver;
    m_pLight = other.m_pLight;
    m_pDark = other.m_pDark;
    m_bDarkTaken = other.m_bDarkTaken;
    m_bFixLevel = other.m_bFixLevel;
    m_nLevelMin = other.m_nLevelMin;
    m_nLevelMax = other.m_nLevelMax;
    m_bPeak = other.m_bPeak;
    m_BitranParam = other.m_BitranParam;
    m_hOwnerWnd = other.m_hOwnerWnd;
    m_strProgress = other.m_strProgress;
    m_nPeak = other.m_nPeak;
    m_nReserved10[0] = other.m_nReserved10[0];
    m_nReserved10[1] = other.m_nReserved10[1];
    m_bTimedStart = other.m_bTimedStart;
    m_tmStart = other.m_tmStart;
    std::copy(std::begin(other.m_nReserved12), std::end(other.m_nReserved12), std::begin(m_nReserved12));
    return *this;
}

void CCatShot::Init()
{
    m_Exposure = CCcdExposure();
    m_nCamera = 0;
    m_bDeliver = 1;
    m_pLight = nullptr;
    m_pDark = nullptr;
    m_bDarkTaken = 0;
    m_bFixLevel = 0;
    m_nLevelMin = 0;
    m_nLevelMax = 255;
    m_bPeak = 0;
    m_hOwnerWnd = nullptr;
    m_nPeak = 0;
    m_nReserved10[0] = m_nReserved10[1] = 0;
    m_bTimedStart = 0;
}

int CCatShot::IsIncludeDark() const
{
    return (m_Exposure.m_bAutoDark || m_Exposure.m_nFrameType == CCD_FRAME_DARK) ? 1 : 0;
}

// The repeats alone are counted: 10 exposures of 60 seconds give 600, and an automatic dark adds
// nothing.
double CCatShot::GetExposureTime() const { return m_Exposure.m_nRepeat * m_Exposure.m_dExpTime; }

LONGLONG CCatShot::GetFileSize(int width, int height) const
{
    const int binX = std::max(1, m_Exposure.m_nBinningX), binY = std::max(1, m_Exposure.m_nBinningY);
    // Two bytes per pixel. A 1000 x 800 chip at binning 2 gives 500 * 400 * 2 = 400000 bytes; 3
    // repeats make 1200000, and colour mode 1 triples that to 3600000. Widening before the product
    // keeps large chips from overflowing an int.
    const LONGLONG frame = LONGLONG(width / binX) * LONGLONG(height / binY) * 2;
    LONGLONG bytes = frame * m_Exposure.m_nRepeat;
    if (m_Exposure.m_nColorMode == 1) bytes *= 3;
    return bytes;
}

CString CCatShot::GetSaveString(CCatCameraQuery* cat) const
{
    const CCcdExposure& e = m_Exposure;
    CString s, pair;
    s.Format("%s = %f, ", "ExposureTime", e.m_dExpTime);
    // A frame type outside the table is not written, and Set then leaves the type it has alone.
    if (e.m_nFrameType >= 0 && e.m_nFrameType <= 2) s.AppendFormat("%s = %s, ", "Frame", kFrameNames[e.m_nFrameType]);
    s.AppendFormat("%s = %s, ", "AutoDark", e.m_bAutoDark ? "true" : "false");
    if (e.m_nColorMode == 0) s.AppendFormat("%s = %s, ", "Mode", "Gray");
    else if (e.m_nColorMode == 1) s.AppendFormat("%s = %s, ", "Mode", "RGB");
    // The X binning stands for both axes, as Set applies the one number to X and Y.
    s.AppendFormat("%s = %d, ", "Binning", e.m_nBinningX);
    s.AppendFormat("%s = %d, ", "Repeat", e.m_nRepeat);
    if (!cat) return s;
    if (cat->CcdIsFilterInstalled(0)) s.AppendFormat("%s = %d, ", "Filter", e.m_nFilterNo);
    CCcdCamera camera;
    cat->CcdGetCameraInfo(&camera, 0);
    // A camera has either centre levels or a free rectangle, so at most one of the two keys is
    // written. Leaving out level 0 or an empty rectangle reads back as the whole chip.
    if (CcdCenterReadLimit(camera) > 0) {
        if (e.m_byCenterRead != 0) s.AppendFormat("%s = %d, ", "Center", int(e.m_byCenterRead));
    } else if (!e.m_rcImage.IsRectEmpty()) {
        pair.Format("%d,%d,%d,%d", e.m_rcImage.left, e.m_rcImage.top, e.m_rcImage.right, e.m_rcImage.bottom);
        s.AppendFormat("%s = %s, ", "SubArray", pair.GetString());
    }
    return s;
}

// ExposureTime is the one required key; without it Set returns 0 before it changes a field. Of the
// others, a missing Frame or Mode keeps the present value, AutoDark becomes 0, Binning and Repeat
// become 1 and Filter becomes 0.
int CCatShot::Set(const CString& text, CCatCameraQuery* cat)
{
    const CCatKeyValueText kv(text);
    CCcdExposure& e = m_Exposure;
    const CString exposure = kv.GetValue("ExposureTime", TRUE);
    if (exposure.IsEmpty()) return 0;
    e.m_dExpTime = FwAtof(exposure);

    const CString frame = kv.GetValue("Frame", TRUE);
    for (int i = 0; i < 3; ++i)
        if (frame.CompareNoCase(kFrameNames[i]) == 0) e.m_nFrameType = i;

    e.m_bAutoDark = kv.GetValue("AutoDark", TRUE).CompareNoCase("TRUE") == 0 ? 1 : 0;

    // Both spellings of the read-out mode are read: the short words are what this program writes.
    const CString mode = kv.GetValue("Mode", TRUE);
    if (mode.CompareNoCase("GRAYMODE") == 0 || mode.CompareNoCase("GRAY") == 0) e.m_nColorMode = 0;
    else if (mode.CompareNoCase("RGBMODE") == 0 || mode.CompareNoCase("RGB") == 0) e.m_nColorMode = 1;

    CString binning = kv.GetValue("Binning", TRUE);
    if (binning.IsEmpty()) binning = kv.GetValue("Binig", TRUE);
    // A binning below 1 would divide by zero wherever the frame size is worked out.
    const int bin = binning.IsEmpty() ? 1 : std::max(1, std::atoi(binning));
    e.m_nBinningX = e.m_nBinningY = bin;

    const CString repeat = kv.GetValue("Repeat", TRUE);
    e.m_nRepeat = repeat.IsEmpty() ? 1 : std::atoi(repeat);

    const CString filter = kv.GetValue("Filter", TRUE);
    if (filter.IsEmpty()) {
        e.m_nFilterNo = 0;
    } else if (cat && cat->CcdIsFilterInstalled(0)) {
        e.m_nFilterNo = std::atoi(filter);
        CCcdFturret turret;
        cat->CcdGetFturretInfo(&turret, cat->CcdGetActive());
        CcdNameFilter(e, turret);
    }

    e.m_rcImage.SetRectEmpty();
    e.m_byCenterRead = 0;
    if (!cat) return 1;
    CCcdCamera camera;
    cat->CcdGetCameraInfo(&camera, 0);
    if (const int limit = CcdCenterReadLimit(camera); limit > 0) {
        const CString center = kv.GetValue("Center", TRUE);
        if (!center.IsEmpty()) {
            const int level = std::atoi(center) & 0xFF;
            // A level above the camera's limit is ignored, which leaves the 0 set above.
            if (level <= limit) e.m_byCenterRead = BYTE(level);
        }
        return 1;
    }
    // Fewer than four numbers: the whole chip.
    int l = 0, t = 0, r = 0, b = 0;
    char tail = 0;
    // The extra %c catches text behind the fourth number: "10,20,300,200" converts exactly 4
    // items, "10,20,300,200,5" converts 5 and is turned down like one with too few.
    if (std::sscanf(kv.GetValue("SubArray", FALSE), "%d,%d,%d,%d%c", &l, &t, &r, &b, &tail) != 4) return 1;
    e.m_rcImage.left = std::max(0, l);
    e.m_rcImage.top = std::max(0, t);
    // The rectangle counts binned pixels, so the last column of a chip 1000 wide at binning 2 is
    // 999 / 2 = 499.
    e.m_rcImage.right = std::min(r, (camera.m_nImageWidth - 1) / bin);
    e.m_rcImage.bottom = std::min(b, (camera.m_nImageHeight - 1) / bin);
    return 1;
}
