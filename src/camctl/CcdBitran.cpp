/*
 * Keeps the state of a BITRAN camera with up to two heads, main and sub, and answers questions
 * about it from stored fields. InitCamera has to succeed first: it finds the heads, reads the
 * controller status, loads each head's rows from the camera list and checks the system and
 * firmware. The mode found there decides, through SelectHead, which set of fields a call uses.
 * Image reads turn a wanted rectangle into one or more camera reads. Cooling requests are merely
 * stored, and repeated calls of IdleCooling steer the cooler power towards them, starting from the
 * temperatures taken by ReadStartTemperatures.
 */
#include "CcdBitran.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "BitranText.h"
#include "CamStrings.h"
#include "Ccdlist.h"
#include "FwPaths.h"
#include "MsgBox.h"
#include "Sync.h"
#include "SysVersion.h"

namespace {

// A band holds at most this many pixels, or 2 MB of 16-bit data, unless a single row is wider.
constexpr int kBandPixels = 1048576;  // pixels per band of a band read

using bitran::Contains;

int RectWidth(const RECT& r) { return r.right - r.left; }
int RectHeight(const RECT& r) { return r.bottom - r.top; }

}  // namespace

CCcdBitran::~CCcdBitran() = default;

// Returns 1 for the main fields, 0 for the sub fields and -1 when there is no head. The argument
// counts in MODE_BOTH alone; with a single head, the mode decides. A BPU camera keeps its data in
// the main fields.
int CCcdBitran::SelectHead(int main) const
{
    switch (m_nMode) {
    case MODE_BOTH: return main ? 1 : 0;
    case MODE_MAIN:
    case MODE_BPU: return 1;
    case MODE_SUB: return 0;
    default: return -1;
    }
}

// Differs from SelectHead for MODE_BPU: the data sits in the main fields, yet the camera is driven
// with the sub commands. The two answers cannot be derived from each other.
int CCcdBitran::UsesSubCommands(int main) const
{
    switch (m_nMode) {
    case MODE_BOTH: return main ? 0 : 1;
    case MODE_SUB:
    case MODE_BPU: return 1;
    default: return 0;
    }
}

void CCcdBitran::ShowMessage(const CString& text) const { AfxMessageBox(text, MB_OK); }

// Stores the request without touching the cooler; RegulateHead acts on it at its next call.
// Without a head, nothing is stored.
void CCcdBitran::SetCooling(int on, double targetC, int main)
{
    const int head = SelectHead(main);
    if (head == 1) {
        m_bCooling = on;
        m_dCoolingTarget = targetC;
    } else if (head == 0) {
        m_bSubCooling = on;
        m_dSubCoolingTarget = targetC;
    }
}

// Without a head both outputs keep the caller's values, so they should be set beforehand. The
// other getters with reference outputs mostly follow the same pattern.
void CCcdBitran::GetCooling(int& on, double& targetC, int main)
{
    const int head = SelectHead(main);
    if (head == 1) {
        on = m_bCooling;
        targetC = m_dCoolingTarget;
    } else if (head == 0) {
        on = m_bSubCooling;
        targetC = m_dSubCoolingTarget;
    }
}

int CCcdBitran::CropOnRead(int main) { return UsesSubCommands(main); }

// Fills buffer with the wanted rectangle, row after row without gaps, so it must hold the width
// times the height of wanted. The data comes either in bands or by reading the whole area and
// cropping it.
int CCcdBitran::ReadImageArea(RECT area, RECT wanted, WORD* buffer, int main)
{
    if (!buffer) return 0;
    if (!UsesSubCommands(1) && !Contains(m_strModel, "BN")) {
        // Band read of the wanted rectangle.
        const int width = RectWidth(wanted);
        const int height = RectHeight(wanted);
        if (width <= 0 || height <= 0) return 0;
        // A width of 4000 gives 1048576 / 4000 = 262 rows per band. The minimum of 1 keeps the
        // loop moving when one row exceeds the band size.
        const int band = std::max(1, kBandPixels / width);
        for (int y = 0; y < height; y += band) {
            // The last band is cut at the height: with 2672 rows in bands of 262, the eleventh
            // starts at 2620 and has 52 rows.
            RECT part = {wanted.left, wanted.top + y, wanted.right, wanted.top + std::min(y + band, height)};
            // Each band lands behind the rows already read. After a failure, the buffer holds the
            // earlier bands and must not be used as an image.
            if (!ReadImage(part, buffer + static_cast<size_t>(y) * width, main)) return 0;
        }
        return 1;
    }
    // With nothing to crop, the camera data goes straight to the caller without a second buffer.
    if (CRect(area) == wanted) return ReadImage(area, buffer, main);

    const int aw = RectWidth(area);
    const int ah = RectHeight(area);
    if (aw <= 0 || ah <= 0) return 0;
    // An area too large for the memory ends as a failed read instead of an exception.
    std::unique_ptr<WORD[]> temp(new (std::nothrow) WORD[static_cast<size_t>(aw) * ah]);
    if (!temp) return 0;
    if (!ReadImage(area, temp.get(), main)) return 0;
    WORD* out = buffer;
    for (int y = 0; y < ah; ++y) {
        // Rows and columns count from the first pixel read. With an area 100 wide and wanted at
        // left 10, top 20, the first pixel copied is temp[2010].
        if (y < wanted.top || y >= wanted.bottom) continue;
        for (int x = 0; x < aw; ++x)
            if (x >= wanted.left && x < wanted.right) *out++ = temp[static_cast<size_t>(y) * aw + x];
    }
    return 1;
}

void CCcdBitran::GetColorType(int& color, int main)
{
    const int head = SelectHead(main);
    if (head == 1) color = m_nColorType;
    else if (head == 0) color = m_nSubColorType;
}

void CCcdBitran::GetImageSize(int size[2], int main)
{
    const int head = SelectHead(main);
    if (head == 1) {
        size[0] = m_nImageWidth;
        size[1] = m_nImageHeight;
    } else if (head == 0) {
        size[0] = m_nSubImageWidth;
        size[1] = m_nSubImageHeight;
    }
}

void CCcdBitran::GetBinningCount(int& count, int main)
{
    const int head = SelectHead(main);
    if (head == 1) count = static_cast<int>(m_Binning.size());
    else if (head == 0) count = static_cast<int>(m_SubBinning.size());
}

// Valid indexes run from 0 to GetBinningCount - 1, in the order of the camera list's rows. A bad
// index or a missing head returns 0 and leaves entry as it was.
int CCcdBitran::GetBinning(int index, int entry[2], int main)
{
    const int head = SelectHead(main);
    if (head < 0) return 0;
    const std::vector<BinningEntry>& list = head == 1 ? m_Binning : m_SubBinning;
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    entry[0] = list[static_cast<size_t>(index)].id;
    entry[1] = list[static_cast<size_t>(index)].factor;
    return 1;
}

void CCcdBitran::GetPixelSize(double size[2], int main)
{
    const int head = SelectHead(main);
    if (head == 1) {
        size[0] = m_dPixelWidth;
        size[1] = m_dPixelHeight;
    } else if (head == 0) {
        size[0] = m_dSubPixelWidth;
        size[1] = m_dSubPixelHeight;
    }
}

void CCcdBitran::GetModelName(CString& model, CString& displayName, int main)
{
    const int head = SelectHead(main);
    if (head < 0) return;
    model = head == 1 ? m_strModel : m_strSubModel;
    int flag = 1;
    DisplayNameOf(m_strModel, displayName, flag);
}

void CCcdBitran::GetHeadLabel(CString& label, int main)
{
    const int head = SelectHead(main);
    if (head == 1) label = m_strHeadLabel;
    else if (head == 0) label = m_strSubHeadLabel;
}

void CCcdBitran::GetCameraOption(int& value)
{
    // The option comes from the controller status, which InitCamera stores for the controller
    // modes; the remaining modes report 0.
    value = (m_nMode == MODE_BOTH || m_nMode == MODE_MAIN) ? m_nCameraOption : 0;
}

void CCcdBitran::CanAutoGuide(int& can, int main)
{
    const int head = SelectHead(main);
    const BYTE flags = head == 1 ? m_byMainHeadFlags : head == 0 ? m_bySubHeadFlags : 0;
    // Needs a head, bit 0 of that head's flags and the firmware approval that CheckFirmware
    // stored, so the answer is meaningful after InitCamera.
    can = (head >= 0 && (flags & 1) && m_bAutoGuideSupported == 1) ? 1 : 0;
}

// Callers must test the result for nonzero, not for 1: a set bit in the head flags comes back as
// 2.
void CCcdBitran::GetCapabilityFlag(int& flag, int main)
{
    switch (m_nMode) {
    case MODE_BOTH: flag = main ? 1 : (m_bySubHeadFlags & 2); break;
    case MODE_MAIN:
        if (Contains(m_strModel, "BT")) {
            flag = 1;
        } else {
            CString name;
            // For models other than BT the flag is the third column of the name map, or 1 when the
            // map has no entry.
            DisplayNameOf(m_strModel, name, flag);
        }
        break;
    case MODE_SUB: flag = m_bySubHeadFlags & 2; break;
    case MODE_BPU: flag = m_byMainHeadFlags & 2; break;
    default: break;
    }
}

void CCcdBitran::GetSupportedOs(BYTE& mask, int /*main*/)
{
    // Each bit stands for one system, as returned by GetThisOS. Without flag 4 the mask shrinks
    // from 0x73 to 0x23, which drops the bits 0x10 and 0x40. BN models keep the full mask whatever
    // the controller reports.
    mask = 0x73;
    // This range test depends on the numeric order of the modes; a new mode placed between the two
    // ends would be treated as a controller mode.
    if (m_nMode >= MODE_BOTH && m_nMode <= MODE_SUB) {
        if (!Contains(m_strModel, "BN") && !(m_byControllerFlags & 4)) mask = 0x23;
    } else if (m_nMode == MODE_BPU) {
        if (!(m_byMainHeadFlags & 4)) mask = 0x23;
    }
}

// Tests bit 3 of the head's flags. A missing head reports 1, unlike most of the yes-or-no answers
// here.
int CCcdBitran::GetFeature(int main)
{
    const int head = SelectHead(main);
    if (head < 0) return 1;
    return ((head == 1 ? m_byMainHeadFlags : m_bySubHeadFlags) & 8) ? 1 : 0;
}

double CCcdBitran::GetHeadVersion(int main)
{
    const int head = SelectHead(main);
    if (head < 0) return -1.0;
    return head == 1 ? m_dMainHeadVersion : m_dSubHeadVersion;
}

double CCcdBitran::GetInterfaceVersion() { return m_nMode == MODE_BPU ? m_dInterfaceVersion : -1.0; }

double CCcdBitran::GetControllerVersion()
{
    return (m_nMode >= MODE_BOTH && m_nMode <= MODE_SUB) ? m_dControllerVersion : -1.0;
}

int CCcdBitran::GetExposureTimeRange(double& min, double& max, int /*main*/)
{
    // Must come before the BJ test, which a BJ-42 would also pass and so get the shorter minimum
    // of 0.001.
    if (Contains(m_strModel, "BJ-42")) {
        min = 0.03;
        max = 3600;
    } else if (Contains(m_strModel, "BJ")) {
        min = 0.001;
        max = 3600;
    } else if (Contains(m_strModel, "BT")) {
        min = 0.05;
        max = 6500;
    } else if (Contains(m_strModel, "BN")) {
        int flag = 0;
        GetCapabilityFlag(flag, 1);
        // The shortest exposure of a BN model depends on its capability flag. An unknown model
        // returns 0 with both limits untouched.
        min = flag ? 0.1 : 0.03;
        max = 6500;
    } else {
        return 0;
    }
    return 1;
}

// The main chip's size comes from the main head's list row and the guide chip's from the sub
// head's row, so the head argument plays no part.
void CCcdBitran::GetChipGeometry(double chip[2], double guideChip[2], double& a, double& b, double& c, int)
{
    chip[0] = m_dChipWidth;
    chip[1] = m_dChipHeight;
    guideChip[0] = m_dGuideChipWidth;
    guideChip[1] = m_dGuideChipHeight;
    a = m_dGeometryA;
    b = m_dGeometryB;
    c = m_dGeometryC;
}

int CCcdBitran::IsNilInterface() { return Contains(m_strModel, "BN") ? 1 : 0; }

int CCcdBitran::GetModelFlags()
{
    if (Contains(m_strModel, "BN-51")) return 0x800;
    if (Contains(m_strModel, "BN-52")) return 0x200;
    return 0;
}

// ---- initialisation ----

BOOL CCcdBitran::SplitHeadName(const CString& name, CString& model, CString& label)
{
    // Splits at the last minus because the model itself contains one: "BJ-41L -12" gives the model
    // "BJ-41L" and the label "12". The trailing blank has to go, since LoadCameraList compares
    // models exactly.
    const int minus = name.ReverseFind('-');
    if (minus < 0) return FALSE;
    model = name.Left(minus);
    model.TrimRight();
    label = name.Mid(minus + 1);
    return TRUE;
}

// MODE_BPU must be set before the call and stays as it is. In other modes both heads are asked,
// and the answers decide the mode, replacing the earlier one.
int CCcdBitran::DetectHeads()
{
    int value = 0;
    BYTE flags = 0;
    CString name;
    if (m_nMode == MODE_BPU) {
        if (!GetHeadInfo(value, flags, name, 1)) return 0;
        if (!SplitHeadName(name, m_strModel, m_strHeadLabel)) return 0;
        m_byMainHeadFlags = flags;
        // The low byte holds the version in tenths: 21 becomes 2.1. Higher bits of the value are
        // ignored.
        m_dMainHeadVersion = (value & 0xFF) * 0.1;
        return 1;
    }
    int mainValue = 0, subValue = 0;
    BYTE mainFlags = 0, subFlags = 0;
    CString mainName, subName;
    const int hasMain = GetHeadInfo(mainValue, mainFlags, mainName, 1) ? 1 : 0;
    const int hasSub = GetHeadInfo(subValue, subFlags, subName, 0) ? 1 : 0;
    if (hasMain && hasSub) m_nMode = MODE_BOTH;
    else if (hasMain) m_nMode = MODE_MAIN;
    else if (hasSub) m_nMode = MODE_SUB;
    else {
        m_nMode = MODE_NONE;
        return 0;
    }
    if (hasMain) {
        if (!SplitHeadName(mainName, m_strModel, m_strHeadLabel)) return 0;
        m_byMainHeadFlags = mainFlags;
        m_dMainHeadVersion = (mainValue & 0xFF) * 0.1;
    }
    if (hasSub) {
        if (!SplitHeadName(subName, m_strSubModel, m_strSubHeadLabel)) return 0;
        m_bySubHeadFlags = subFlags;
        m_dSubHeadVersion = (subValue & 0xFF) * 0.1;
    }
    return 1;
}

// The order matters: the mode and model found by DetectHeads choose how the version is scaled and
// which list rows are loaded, and the checks at the end need both.
int CCcdBitran::InitCamera()
{
    // LoadCameraList appends, so a second initialisation would double the binning entries without
    // this.
    m_Binning.clear();
    m_SubBinning.clear();
    if (!DetectHeads()) return 0;

    BYTE error = 0, version = 0, flags = 0;
    int value = 0, p3 = 0;
    CString text;
    if (!GetControllerStatus(error, value, p3, version, text, flags)) return 0;
    m_byControllerFlags = flags;
    if (m_nMode >= MODE_BOTH && m_nMode <= MODE_SUB) {
        m_nCameraOption = value;
        // BN controllers report hundredths and the others tenths: 130 from a BN means 1.30, and 13
        // from another model means 1.3.
        m_dControllerVersion = version * (Contains(m_strModel, "BN") ? 0.01 : 0.1);
    } else if (m_nMode == MODE_BPU) {
        m_dInterfaceVersion = version * 0.1;
    } else {
        return 0;
    }

    switch (m_nMode) {
    case MODE_BOTH:
        if (!LoadCameraList(1) || !LoadCameraList(0)) return 0;
        break;
    case MODE_SUB:
        if (!LoadCameraList(0)) return 0;
        break;
    default:
        if (!LoadCameraList(1)) return 0;
        break;
    }
    // The firmware check is skipped when the system is refused, so m_bAutoGuideSupported is then
    // not updated.
    return CheckOs() && CheckFirmware();
}

// Reads the whole list, because a model has one row per binning. Rows for binning 1, 2 and 4 give
// three entries, while size, pixel and colour data are taken from the binning 1 row.
int CCcdBitran::LoadCameraList(int head)
{
    CCcdlist list;
    if (!list.Open()) {
        ShowMessage(CString("カメラ情報ファイルが読み込めません。\r\n") + list.GetFilePath());
        return 0;
    }
    const CString& model = head == 1 ? m_strModel : m_strSubModel;
    std::vector<BinningEntry>& binning = head == 1 ? m_Binning : m_SubBinning;
    int taken = 0;
    while (list.ReadNext()) {
        if (list.GetMaker().CompareNoCase("BITRAN") != 0) continue;
        const CString listModel = list.GetModel();
        // Rows marked "(Normal)" are passed over, and the rest must equal the head's model
        // exactly.
        if (Contains(listModel, "(Normal)") || listModel != model) continue;
        ++taken;
        if (list.GetBinning() == 1) {
            const int color = list.GetColor().CompareNoCase("RGB") == 0 ? 1 : 0;
            if (head == 1) {
                m_nImageWidth = list.GetImageW();
                m_nImageHeight = list.GetImageH();
                m_dPixelWidth = list.GetPixelW();
                m_dPixelHeight = list.GetPixelH();
                m_nColorType = color;
                m_dChipWidth = list.GetChipW();
                m_dChipHeight = list.GetChipH();
            } else {
                m_nSubImageWidth = list.GetImageW();
                m_nSubImageHeight = list.GetImageH();
                m_dSubPixelWidth = list.GetPixelW();
                m_dSubPixelHeight = list.GetPixelH();
                m_nSubColorType = color;
                m_dGuideChipWidth = list.GetTrkCcdW();
                m_dGuideChipHeight = list.GetTrkCcdH();
            }
        }
        // The list has a single binning number, which serves as both the id and the factor.
        binning.push_back({list.GetBinning(), list.GetBinning()});
    }
    list.Close();
    if (!taken) {
        // Names the head's own model, so the user knows which row to add to the list.
        ShowMessage(CString("カメラ情報ファイルにカメラのデータが見つかりません。\r\n") + model);
        return 0;
    }
    return 1;
}

// The system must be allowed for each head present. A system that GetThisOS cannot place gives 0,
// which would match no mask, and gets a message of its own without a model name.
int CCcdBitran::CheckOs()
{
    BYTE mainMask = 0, subMask = 0;
    GetSupportedOs(mainMask, 1);
    if (m_nMode == MODE_BOTH) GetSupportedOs(subMask, 0);
    const CSysVersion os;
    const int bit = os.GetThisOS();
    if (!bit) {
        ShowMessage(CamLoadString(IDS_CCD_OS_UNSUPPORTED));
        return 0;
    }
    CString text;
    if (!(mainMask & bit)) {
        text.Format(CamLoadString(IDS_CCD_OS_UNSUPPORTED_MODEL), m_strModel, os.GetThisOSName());
        ShowMessage(text);
        return 0;
    }
    if (m_nMode == MODE_BOTH && !(subMask & bit)) {
        text.Format(CamLoadString(IDS_CCD_OS_UNSUPPORTED_MODEL), m_strSubModel, os.GetThisOSName());
        ShowMessage(text);
        return 0;
    }
    return 1;
}

// Works at two levels: firmware too old for auto-guiding switches that feature off and
// initialisation goes on, while firmware too old for a listed model makes it fail. A BPU camera is
// judged by its interface version, the others by the controller version.
int CCcdBitran::CheckFirmware()
{
    const bool bpu = m_nMode == MODE_BPU;
    const double version = bpu ? m_dInterfaceVersion : m_dControllerVersion;
    const char* device = bpu ? "BPU" : "BT-200 コントローラ";
    CString text;

    if (bpu) {
        if (m_dInterfaceVersion < 1.4) {
            text.Format(CamLoadString(IDS_CCD_NO_AUTOGUIDE), device, version);
            ShowMessage(text);
            m_bAutoGuideSupported = 0;
        } else {
            m_bAutoGuideSupported = 1;
        }
    } else if (Contains(m_strModel, "BN")) {
        // Set without a message, because for BN models this does not depend on the version.
        m_bAutoGuideSupported = 0;
    } else if (m_dControllerVersion < 1.3) {
        text.Format(CamLoadString(IDS_CCD_NO_AUTOGUIDE), device, version);
        ShowMessage(text);
        m_bAutoGuideSupported = 0;
    } else {
        m_bAutoGuideSupported = 1;
    }

    struct Limit {
        const char* model;
        double controller;
        double interface;
    };
    // Lowest versions per model, for the controller and for the BPU interface. A BJ-42 on a
    // controller with 2.2 is refused because 2.2 < 2.3, while on a BPU with 2.2 it passes if the
    // interface model is at least 4.
    static const Limit limits[] = {{"BJ-41", 2.1, 2.0}, {"BJ-40", 2.2, 2.1}, {"BJ-42", 2.3, 2.2}};
    for (const Limit& l : limits) {
        // Either head can bring in a limit, so a sub head may stop the camera even when the main
        // head has none.
        if (!Contains(m_strModel, l.model) && !Contains(m_strSubModel, l.model)) continue;
        // Checked ahead of the version, since newer firmware does not make up for an older
        // interface model.
        if (bpu && CString(l.model) == "BJ-42" && m_nInterfaceModel < 4) {
            ShowMessage(CamLoadString(IDS_CCD_BJ42_NEEDS_BPU04));
            return 0;
        }
        if (version < (bpu ? l.interface : l.controller)) {
            text.Format(CamLoadString(IDS_CCD_FIRMWARE_TOO_OLD), device, version, l.model, l.model);
            ShowMessage(text);
            return 0;
        }
    }
    return 1;
}

// Gives RegulateHead a starting point. Without it the first rate would be measured from the
// initial field value and could throw the cooler power far off.
int CCcdBitran::ReadStartTemperatures()
{
    if (m_nMode == MODE_BOTH || m_nMode == MODE_MAIN || m_nMode == MODE_BPU) GetTemperature(m_dMainPrevTemp, 1);
    if (m_nMode == MODE_BOTH || m_nMode == MODE_SUB) GetTemperature(m_dSubPrevTemp, 0);
    return 1;
}

void CCcdBitran::CoolerOff() { SetCoolerPower(0, 1); }

// Asks the main head first and then the sub head, except for kind 3, which has no second try. The
// results go to the caller and the stored heads stay unchanged.
int CCcdBitran::ReadHeadNames(int kind, CString& model, CString& label)
{
    int value = 0;
    BYTE flags = 0;
    CString name;
    int ok = GetHeadInfo(value, flags, name, 1);
    if (!ok && kind != 3) ok = GetHeadInfo(value, flags, name, 0);
    if (!ok) return 0;
    return SplitHeadName(name, model, label) ? 1 : 0;
}

// ---- display-name map ----

BOOL CCcdBitran::LookupNameMap(const char* path, const CString& model, CString& displayName, int& flag)
{
    // Each line holds a key, a display name and optionally a flag, separated by commas. The first
    // line whose key contains the model wins, so a more specific key has to stand above a broader
    // one.
    std::ifstream file(path);
    if (!file) return FALSE;
    std::string line;
    while (std::getline(file, line)) {
        // On files with Windows line ends read elsewhere, getline leaves the carriage return,
        // which would keep blank lines from being recognised.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        const CString key(line.substr(0, comma).c_str());
        // The search looks for the model inside the key, so one key can serve several models.
        if (key.Find(model) < 0) continue;
        const size_t second = line.find(',', comma + 1);
        CString name(line.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1).c_str());
        name.Trim();
        displayName = name;
        // A line without a second comma gives 0, as does text that is not a number.
        flag = second == std::string::npos ? 0 : std::atoi(line.c_str() + second + 1);
        return TRUE;
    }
    return FALSE;
}

void CCcdBitran::DisplayNameOf(const CString& model, CString& displayName, int& flag)
{
    // The program directory is searched first, so an entry there overrides the shared one. A file
    // that cannot be opened counts as one without a match.
    for (const CString& dir : {AfxGetProgramDir(), AfxGetShareDir()}) {
        if (LookupNameMap(dir + "/SKDNAM.TXT", model, displayName, flag)) return;
    }
    displayName = model;
    flag = 1;
}

// ---- software temperature regulation ----

void CCcdBitran::PollPause() { Sleep(1); }

// Turns the distance from the target, positive when too warm, into the wanted rate of change. At 3
// degrees above, the answer is -0.2; within about 0.05 degrees it is 0, so the temperature is
// held. Smaller distances give gentler rates, which limits overshoot.
double CCcdBitran::TargetRate(double d)
{
    if (d > 5.0) return -0.5;
    if (d > 2.0) return -0.2;
    if (d > 0.05) return -0.1;
    if (d > -0.05) return 0.0;
    if (d > -2.0) return 0.1;
    if (d > -5.0) return 0.2;
    if (d > -10.0) return 0.5;
    return 1.0;
}

// One control step for one head, correcting the present power by how far the measured rate is from
// the wanted one. The rate comes from the difference between two calls, so the calls should come
// at a steady interval.
void CCcdBitran::RegulateHead(int head)
{
    const int main = head == 1 ? 1 : 0;
    double t = 0.0;
    if (!GetTemperature(t, main)) return;  // no reading: leave the cooler as it is
    const int on = head == 1 ? m_bCooling : m_bSubCooling;
    double& prevTemp = head == 1 ? m_dMainPrevTemp : m_dSubPrevTemp;
    double& prevRate = head == 1 ? m_dMainPrevRate : m_dSubPrevRate;
    if (!on) {
        SetCoolerPower(0, main);
        // Kept up to date while cooling is off, so that switching it on does not produce a false
        // jump in the rate.
        prevTemp = t;
        return;
    }
    double level = 0.0;
    int power = 0;
    GetCoolerPower(level, power, main);
    const double target = head == 1 ? m_dCoolingTarget : m_dSubCoolingTarget;
    const double r0 = TargetRate(t - target);
    const double r = 2.0 * (t - prevTemp);
    // The first term reacts to a changing rate, the second to a wrong one. At a steady 6 degrees
    // above target with both rates 0, r0 is -0.5 and the change is 7 * 3 * 0.5 = 10.5, cut to 10,
    // so power 100 becomes 110.
    const int change = static_cast<int>(7.0 * (2.0 * (r - prevRate) + 3.0 * (r - r0)));
    int next = power + change;
    // While cooling is on the power stays between 3 and 255; 0 is left to the switched-off case.
    if (next <= 3) next = 3;
    if (next > 255) next = 255;
    SetCoolerPower(next, main);
    prevTemp = t;
    prevRate = r;
}

// Has to be called repeatedly, since each call makes one small correction. With two heads, each is
// regulated on its own, and a failed reading on one does not hold up the other.
void CCcdBitran::IdleCooling()
{
    switch (m_nMode) {
    case MODE_BOTH:
        RegulateHead(1);
        RegulateHead(0);
        break;
    case MODE_MAIN:
    case MODE_BPU: RegulateHead(1); break;
    case MODE_SUB: RegulateHead(0); break;
    default: break;
    }
}
