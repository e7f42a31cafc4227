// SBIG camera: driver access, opening and closing, identification and the chip queries.
#include "CcdSbig.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstring>

#include "CamStrings.h"
#include "CcdSbigLock.h"
#include "Ccdlist.h"
#include "FwClock.h"
#include "FwPaths.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Sync.h"
#include "SysVersion.h"
#include "UiInbox.h"
#include "ProgramName.h"

namespace {

constexpr UINT IDS_SBIG_WHEEL_ERROR = 5011;

// The process-wide driver lock and how deep the calling thread holds it.
CCriticalSection g_driverLock;
// Counts only the calling thread's own holds, which lets Report decide between queueing and
// showing without asking the lock itself.
thread_local int t_lockDepth = 0;

// Two-decimal BCD from the driver: 0x1350 -> 13.50.
double FromBcd(std::uint32_t bcd)
{
    // Each hex digit is taken as a decimal digit, lowest first: 0x0742 adds up as 2 + 40 + 700 =
    // 742, and the final factor makes it 7.42. Zero skips the loop and gives 0.
    double value = 0.0;
    double digit = 1.0;
    for (; bcd; bcd >>= 4, digit *= 10.0) value += (bcd & 0xF) * digit;
    return value * 0.01;
}

// Device type of a port code: LPT1..LPT3, or the USB camera of that number; 0 none.
std::uint16_t DeviceType(int port)
{
    // The offset arithmetic needs the port codes and the driver's device codes to run
    // consecutively in the same order: a port one past CCD_PORT_LPT1 becomes DEV_LPT1 + 1.
    if (port >= CCD_PORT_LPT1 && port <= CCD_PORT_LPT3) return static_cast<std::uint16_t>(DEV_LPT1 + port - CCD_PORT_LPT1);
    if (port >= CCD_PORT_USB1 && port <= CCD_PORT_USB4) return static_cast<std::uint16_t>(DEV_USB1 + port - CCD_PORT_USB1);
    return 0;
}

// For the ST7 and ST9 types the type code does not settle the number of chips, so a registry value
// does: 1 means a single chip, while the default 2 or another value means two. Unlisted types
// count as two-chip, which makes ReadCameraData query a tracking chip as well.
bool IsSingleChipType(int type)
{
    switch (type) {
    case ST7_CAMERA: return CRegistry::Read("Ccd", "SbigST7Chip", 2) == 1;
    case ST9_CAMERA: return CRegistry::Read("Ccd", "SbigST9Chip", 2) == 1;
    case ST5C_CAMERA:
    case TCE_CONTROLLER:
    case ST237_CAMERA:
    case STK_CAMERA:
    case STV_CAMERA:
    case ST1K_CAMERA:
    case ST402_CAMERA: return true;
    default: return false;
    }
}

// Copies the read-out modes 0..2 of one chip into its size, binning list, pixel size and gain.
void TakeModes(const GetCcdInfoResults0& info, int& width, int& height, std::vector<CCcdDevice::BinningEntry>& list,
               double& pixelW, double& pixelH, double& gain)
{
    // The count comes from the driver and is capped before it serves as an index limit.
    const int modes = std::min<int>(info.readoutModes, kSbigMaxReadoutModes);
    for (int i = 0; i < modes; ++i) {
        const ReadoutInfo& m = info.readoutInfo[i];
        // Only mode 0, the unbinned one, sets size, pixel size and gain. If the driver does not
        // list it, the caller's values stay as they were.
        if (m.mode == 0) {
            width = m.width;
            height = m.height;
            pixelW = FromBcd(m.pixelWidth);
            pixelH = FromBcd(m.pixelHeight);
            gain = FromBcd(m.gain);
        }
        // Modes 0, 1 and 2 become binning 1, 2 and 3, with the same number as id and as factor.
        // Entries are appended, so the caller has to clear the list first.
        if (m.mode <= 2) list.push_back({m.mode + 1, m.mode + 1});
    }
}

CString FixedText(const char* text, size_t size)
{
    // The length is bounded by the field size, so a name that fills its field without a
    // terminating zero is not read past its end.
    return CString(std::string(text, strnlen(text, size)).c_str());
}

}  // namespace

// ---- driver lock ----

void sbiglock::Acquire()
{
    g_driverLock.Lock();
    ++t_lockDepth;
}

int sbiglock::Release()
{
    // The depth drops while the lock is still held. With balanced calls the result is 0 only when
    // the thread gives up its outermost hold.
    const int left = --t_lockDepth;
    g_driverLock.Unlock();
    return left;
}

int CCcdSbig::DriverLockDepth() { return t_lockDepth; }

CCcdSbig::CCcdSbig() = default;

// Strings and binning lists go with the object; the link is not closed and the pseudo star is borrowed.
CCcdSbig::~CCcdSbig() = default;

// ---- calls and messages ----

int CCcdSbig::Single(std::int16_t command, void* parameters, void* results)
{
    return SBIGUnivDrvCommand(command, parameters, results) == CE_NO_ERROR ? 1 : 0;
}

// A command that keeps failing costs 99 pauses of 30 ms, about 3 seconds on top of the calls
// themselves. The opening, closing and identification code calls this with the driver lock held,
// so other cameras wait that long too. No pause follows the last try.
int CCcdSbig::Retried(std::int16_t command, void* parameters, void* results)
{
    for (int i = 0; i < kRetryCalls; ++i) {
        if (SBIGUnivDrvCommand(command, parameters, results) == CE_NO_ERROR) return 1;
        if (i + 1 < kRetryCalls) Sleep(kRetryPauseMs);
    }
    return 0;
}

int CCcdSbig::SelectHandle()
{
    SetDriverHandleParams p{m_nHandle};
    return Retried(CC_SET_DRIVER_HANDLE, &p, nullptr);
}

// Open sets m_bOpen only near its end, so the steps that lead up to it must use SelectHandle or
// Single; this check would refuse them.
int CCcdSbig::Enter() { return SelectHandle() && m_bOpen; }

int CCcdSbig::CloseOnFailure(int ok)
{
    // Only the flag is cleared; no close command is sent. The result passes through unchanged, so
    // a caller can return it directly.
    if (!ok) m_bOpen = 0;
    return ok;
}

void CCcdSbig::Report(const CString& text, UINT type)
{
    Message m{text, CString(), type, false};
    // m_Pending is guarded by the driver lock, which this thread holds exactly when its depth is
    // above 0. At depth 0 the list is left alone and the text goes out at once.
    if (t_lockDepth > 0) m_Pending.push_back(m);
    else Deliver({m});
}

void CCcdSbig::ReportWheelError()
{
    Message m{CamLoadString(IDS_SBIG_WHEEL_ERROR), CString(kProgramName), MB_ICONEXCLAMATION, true};
    if (t_lockDepth > 0) m_Pending.push_back(m);
    else Deliver({m});
}

void CCcdSbig::Deliver(const std::vector<Message>& messages)
{
    for (const Message& m : messages) {
        // The message is captured by value because a posted box may run after this loop, and the
        // list it walks, are gone.
        auto show = [m] {
            if (m.ownerless) ::MessageBox(nullptr, m.text, m.caption, m.type);
            else AfxMessageBox(m.text, m.type);
        };
        // A worker hands the box to the UI thread and goes on; it never waits for the user.
        if (fw::IsUiThread()) show();
        else fw::PostToUi(show);
    }
}

// ---- opening and closing ----

int CCcdSbig::ThisOS() const { return CSysVersion().GetThisOS(); }

CString CCcdSbig::ProgramDir() const { return AfxGetProgramDir(); }

int CCcdSbig::RunPortProbe(const CString& program, const CString& folder)
{
#ifdef _WIN32
    const bool started = QProcess::startDetached(QString::fromUtf8(program.GetString()), {},
                                                 QString::fromUtf8(folder.GetString()));
    return started ? 0 : -1;
#else
    // The probe only exists for the oldest Windows systems; nothing is ever started here.
    (void)program;
    (void)folder;
    return -1;
#endif
}

// Looks in the registry first, then in the data file, and starts the probe only when that file
// does not exist. Addresses taken from the file are written to the registry, so a later call can
// stop at the first step.
int CCcdSbig::DiscoverPorts(std::uint16_t addresses[3])
{
    static const char* const kNames[3] = {"LPT1", "LPT2", "LPT3"};
    DWORD values[3] = {0, 0, 0};
    // A stored LPT1 value stands for a complete earlier result, so the reads of the other two are
    // not checked.
    if (CRegistry::UpdateRegDWORD("Camera", kNames[0], 0, values[0], FALSE)) {
        CRegistry::UpdateRegDWORD("Camera", kNames[1], 0, values[1], FALSE);
        CRegistry::UpdateRegDWORD("Camera", kNames[2], 0, values[2], FALSE);
        for (int i = 0; i < 3; ++i) addresses[i] = static_cast<std::uint16_t>(values[i]);
        return 1;
    }

    const CString folder = ProgramDir();
    const CString dataPath = folder + "/portaddr.dat";
    const CString program = folder + "/portprobe.exe";
    const QString dataFile = QString::fromUtf8(dataPath.GetString());
    if (!QFileInfo::exists(dataFile)) {
        Report("パラレルポートの設定を調べます。");
        // A return of 0 says only that the detached program was started. Its result shows solely
        // by the data file appearing, which is what the loop below waits for.
        if (RunPortProbe(program, folder) == -1) {
            Report(program + " の実行に失敗しました。");
            return 0;
        }
        const std::int64_t start = AfxTickCount64();
        while (!QFileInfo::exists(dataFile)) {
            // With a limit of 10000 ms and a pause of 100 ms, this makes roughly 100 looks before
            // giving up.
            if (AfxTickCount64() - start > kPortFileWaitMs) {
                Report(dataPath + " が見つかりません。");
                return 0;
            }
            Sleep(100);
        }
    }

    QFile file(dataFile);
    unsigned char bytes[6];
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char*>(bytes), 6) != 6) {
        Report(dataPath + " を開くことができません。");
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        // The file starts with three 16-bit words, low byte first: the bytes 0x78 0x03 give
        // 0x0378.
        addresses[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        values[i] = addresses[i];
    }
    CString text;
    text.Format("パラレルポートの設定を検出できました。\nLPT1 = 0x%04x, LPT2 = 0x%04x, LPT3 = 0x%04x", addresses[0],
                addresses[1], addresses[2]);
    Report(text);
    for (int i = 0; i < 3; ++i) CRegistry::UpdateRegDWORD("Camera", kNames[i], 0, values[i], TRUE);
    return 1;
}

int CCcdSbig::Open(int port)
{
    const std::uint16_t device = DeviceType(port);
    if (!device) return 0;

    // The addresses are found before the driver is touched, so no box waits while the lock is held.
    std::uint16_t addresses[3] = {0, 0, 0};
    const int os = ThisOS();
    // The device code is known to be non-zero here, so the upper bound DEV_LPT3 picks out the
    // parallel ports, and USB cameras skip the discovery.
    const bool needAddress = (os == CSysVersion::OS_98 || os == CSysVersion::OS_ME) && device <= DEV_LPT3;
    if (needAddress && !DiscoverPorts(addresses)) return 0;

    CDriverLock lock(this);
    // The result is ignored because on a first opening m_nHandle is still -1. The handle to use is
    // fetched further down, once the link is established.
    SelectHandle();
    if (!Single(CC_OPEN_DRIVER, nullptr, nullptr)) return 0;

    OpenDeviceParams params{device, 0};
    if (needAddress) params.lptBaseAddress = addresses[device - DEV_LPT1];
    int opened = Single(CC_OPEN_DEVICE, &params, nullptr);
    if (!opened && device >= DEV_USB1) {
        // No camera of that number: a single camera takes whichever USB number was chosen.
        params.deviceType = DEV_USB;
        opened = Single(CC_OPEN_DEVICE, &params, nullptr);
    }
    // Cleanup follows progress: here just the driver is open, so just the driver is closed. Later
    // failures go through Close, which handles the device as well and takes the re-entrant lock a
    // second time.
    if (!opened) {
        Single(CC_CLOSE_DRIVER, nullptr, nullptr);
        return 0;
    }

    EstablishLinkResults link{};
    if (!Single(CC_ESTABLISH_LINK, nullptr, &link)) {
        Close();
        return 0;
    }
    // Type and chip count must be set before ReadCameraData, which chooses its queries by them.
    m_nCameraType = link.cameraType;
    m_bSingleChip = IsSingleChipType(m_nCameraType) ? 1 : 0;

    GetDriverHandleResults handle{};
    if (!Single(CC_GET_DRIVER_HANDLE, nullptr, &handle)) {
        Close();
        return 0;
    }
    // Must be stored before ReadCameraData, whose first step is to select this handle.
    m_nHandle = handle.handle;
    if (!ReadCameraData()) {
        Close();
        return 0;
    }

    // Set once identification has succeeded, yet before the cooling calls, since operations other
    // than opening and closing require an open camera.
    m_bOpen = 1;
    // An already cooled camera keeps its temperature.
    int on = 0;
    double target = 0.0;
    GetCooling(on, target, 1);
    if (on) {
        double temp = 0.0;
        GetTemperature(temp, 1);
        SetCooling(1, temp, 1);
    }
    return 1;
}

void CCcdSbig::Close()
{
    CDriverLock lock(this);
    // A handle of -1 means none has been obtained, as when Open gives up after opening the device
    // but before reading the handle. The close commands then go out without a selection.
    if (m_nHandle != -1 && !SelectHandle()) return;
    if (!Single(CC_CLOSE_DEVICE, nullptr, nullptr)) {
        Report("CCD デバイスのクローズに失敗しました。");
        return;
    }
    if (!Single(CC_CLOSE_DRIVER, nullptr, nullptr)) {
        Report("CCD ドライバのクローズに失敗しました。");
        return;
    }
    m_bOpen = 0;
}

// ---- identification ----

int CCcdSbig::ReadCameraData()
{
    CDriverLock lock(this);
    if (!SelectHandle()) return 0;
    // Cameras of these two types use the opaque slot of a filter wheel as their shutter.
    m_bWheelShutter = (m_nCameraType == ST5C_CAMERA || m_nCameraType == ST237_CAMERA) ? 1 : 0;

    GetCcdInfoParams request{CCD_INFO_IMAGING};
    GetCcdInfoResults0 imaging{};
    if (!Retried(CC_GET_CCD_INFO, &request, &imaging)) return 0;
    GetCcdInfoResults4 extended{};
    request.request = CCD_INFO_EXTENDED2_IMAGING;
    if (!Retried(CC_GET_CCD_INFO, &request, &extended)) return 0;
    m_nImagingDumpExtra = extended.dumpExtra;

    GetCcdInfoResults0 tracking{};
    if (!m_bSingleChip) {
        request.request = CCD_INFO_TRACKING;
        Retried(CC_GET_CCD_INFO, &request, &tracking);
        GetCcdInfoResults2 serial{};
        request.request = CCD_INFO_EXTENDED;
        if (!Retried(CC_GET_CCD_INFO, &request, &serial)) return 0;
        m_strHeadLabel = FixedText(serial.serialNumber, sizeof(serial.serialNumber));
        GetCcdInfoResults4 trackingExtended{};
        request.request = CCD_INFO_EXTENDED2_TRACKING;
        if (!Retried(CC_GET_CCD_INFO, &request, &trackingExtended)) return 0;
        m_nGuideDumpExtra = trackingExtended.dumpExtra;
    }
    if (m_bWheelShutter) {
        GetCcdInfoResults3 wheelInfo{};
        request.request = CCD_INFO_EXTENDED_5C;
        if (!Retried(CC_GET_CCD_INFO, &request, &wheelInfo)) return 0;
    }

    // TakeModes appends, so without clearing, a second opening would list each binning twice. The
    // lists are replaced only after the required queries have succeeded.
    m_Binning.clear();
    TakeModes(imaging, m_nImageWidth, m_nImageHeight, m_Binning, m_dPixelWidth, m_dPixelHeight, m_dImagingGain);
    m_GuideBinning.clear();
    if (!m_bSingleChip)
        TakeModes(tracking, m_nGuideWidth, m_nGuideHeight, m_GuideBinning, m_dGuidePixelWidth, m_dGuidePixelHeight,
                  m_dGuideGain);

    m_strModel = FixedText(imaging.name, sizeof(imaging.name));
    m_nColorType = 0;
    m_nCameraOption = 0;
    m_dFirmware = FromBcd(imaging.firmwareVersion);
    m_bInfoRead = 1;
    // Geometry comes last because it searches m_strModel and tests m_nGuideWidth, both filled in
    // above. Its failure makes Open fail too.
    return SetGeometry();
}

int CCcdSbig::SetGeometry()
{
    struct Row {
        const char* key;
        double chipW, chipH, wideChipW, wideChipH;
        double narrow[3];  // tracking chip 192 pixels wide or less: width, height, offset
        double wide[3];
    };
    static const Row kRows[] = {
        {"ST-8", 13.82, 9.18, 13.77, 9.18, {2.64, 2.62, 8.28}, {4.86, 3.66, 9.19}},
        {"ST-9", 10.2, 10.2, 10.24, 10.24, {2.64, 2.62, 8.28}, {4.86, 3.66, 8.69}},
        {"ST-2K", 11.84, 8.88, 11.84, 8.88, {2.64, 2.62, 7.85}, {4.86, 3.66, 8.71}},
        {"ST-1K", 24.6, 24.6, 24.6, 24.6, {-1, -1, -1}, {-1, -1, -1}},
    };
    m_dGeometry4 = m_dGeometry5 = 0.0;
    for (const Row& row : kRows) {
        // The key may stand anywhere in the model name, and the first matching row wins, so the
        // order of the rows matters if keys overlap.
        if (m_strModel.Find(row.key) < 0) continue;
        // The tracking chip's width selects the variant: an ST-8 with more than 192 pixels gets a
        // guide chip of 4.86 by 3.66 at offset 9.19, otherwise 2.64 by 2.62 at 8.28.
        const bool wide = m_nGuideWidth > 192;
        m_dChipWidth = wide ? row.wideChipW : row.chipW;
        m_dChipHeight = wide ? row.wideChipH : row.chipH;
        const double* guide = wide ? row.wide : row.narrow;
        m_dGuideChipWidth = guide[0];
        m_dGuideChipHeight = guide[1];
        m_dGuideChipOffset = guide[2];
        return 1;
    }
    return SetGeometryFromList();
}

int CCcdSbig::SetGeometryFromList()
{
    CCcdlist list;
    if (!list.Open()) {
        Report("カメラ情報ファイルが読み込めません。\r\n" + list.GetFilePath());
        return 0;
    }
    // The key is the model name's second word.
    CString key;
    const int blank = m_strModel.Find(' ');
    if (blank >= 0) {
        // For a name such as "SBIG ST-7 Camera" this leaves "ST-7 Camera", and the cut at the next
        // blank gives "ST-7". A name without a blank leaves the key empty, and the search loop is
        // not entered.
        key = m_strModel.Mid(blank + 1);
        const int end = key.Find(' ');
        if (end >= 0) key = key.Left(end);
    }
    // Models containing one of these words are passed over. The key is matched as a substring, so
    // the key ST-10 would otherwise also hit ST-1001.
    static const char* const kExcluded[] = {"(NABG)", "ST-8", "ST-9", "ST-1001", "ST-2000"};
    while (!key.IsEmpty() && list.ReadNext()) {
        const CString model = list.GetModel();
        // Only SBIG rows for binning 1 qualify, and the first one that survives the exclusions
        // ends the search.
        if (list.GetMaker().CompareNoCase("SBIG") != 0 || list.GetBinning() != 1 || model.Find(key) < 0) continue;
        bool excluded = false;
        for (const char* word : kExcluded) excluded = excluded || model.Find(word) >= 0;
        if (excluded) continue;
        m_dChipWidth = list.GetChipW();
        m_dChipHeight = list.GetChipH();
        m_dGuideChipWidth = list.GetTrkCcdW();
        m_dGuideChipHeight = list.GetTrkCcdH();
        m_dGuideChipOffset = list.GetTrkCcdO();
        break;
    }
    list.Close();
    // Finding no row is not an error: the chip measures then keep their previous values. Only a
    // list that cannot be opened returns 0.
    return 1;
}

// ---- chip queries ----

void CCcdSbig::GetColorType(int& color, int /*main*/)
{
    CDriverLock lock(this);
    color = 0;
}

void CCcdSbig::GetImageSize(int size[2], int main)
{
    CDriverLock lock(this);
    // A single-chip camera answers for its imaging chip whichever chip is asked for, so the
    // tracking values are returned only for main 0 on a two-chip camera. The binning, pixel size
    // and gain queries choose the same way.
    const bool imaging = main || m_bSingleChip;
    size[0] = imaging ? m_nImageWidth : m_nGuideWidth;
    size[1] = imaging ? m_nImageHeight : m_nGuideHeight;
}

void CCcdSbig::GetBinningCount(int& count, int main)
{
    CDriverLock lock(this);
    count = static_cast<int>((main || m_bSingleChip ? m_Binning : m_GuideBinning).size());
}

int CCcdSbig::GetBinning(int index, int entry[2], int main)
{
    CDriverLock lock(this);
    // Cleared first, so an index out of range leaves 0, 0 rather than the caller's old contents.
    entry[0] = entry[1] = 0;
    const auto& list = main || m_bSingleChip ? m_Binning : m_GuideBinning;
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    entry[0] = list[static_cast<size_t>(index)].id;
    entry[1] = list[static_cast<size_t>(index)].factor;
    return 1;
}

void CCcdSbig::GetPixelSize(double size[2], int main)
{
    CDriverLock lock(this);
    const bool imaging = main || m_bSingleChip;
    size[0] = imaging ? m_dPixelWidth : m_dGuidePixelWidth;
    size[1] = imaging ? m_dPixelHeight : m_dGuidePixelHeight;
}

void CCcdSbig::GetModelName(CString& model, CString& displayName, int /*main*/)
{
    CDriverLock lock(this);
    model = displayName = m_strModel;
}

void CCcdSbig::GetHeadLabel(CString& label, int /*main*/)
{
    CDriverLock lock(this);
    label = m_strHeadLabel;
}

void CCcdSbig::GetCameraOption(int& value)
{
    CDriverLock lock(this);
    value = m_nCameraOption;
}

void CCcdSbig::SetCameraOption(int value)
{
    CDriverLock lock(this);
    m_nCameraOption = value;
}

void CCcdSbig::SetCameraOption2(int value)
{
    CDriverLock lock(this);
    // Just stores what the caller says; no command goes to the camera.
    m_nAOInstalled = value;
}

void CCcdSbig::CanAutoGuide(int& can, int /*main*/)
{
    CDriverLock lock(this);
    can = 0;
}

void CCcdSbig::GetCapabilityFlag(int& flag, int /*main*/)
{
    CDriverLock lock(this);
    // Becomes 1 in ReadCameraData once its queries have succeeded; Close does not reset it.
    flag = m_bInfoRead;
}

void CCcdSbig::GetSupportedOs(BYTE& mask, int /*main*/)
{
    CDriverLock lock(this);
    mask = 0x73;
}

double CCcdSbig::GetChipValue(int main)
{
    CDriverLock lock(this);
    return main || m_bSingleChip ? m_dImagingGain : m_dGuideGain;
}

double CCcdSbig::GetDeviceValue()
{
    CDriverLock lock(this);
    // The BCD version converted by FromBcd, or -1 before the first identification.
    return m_dFirmware;
}

int CCcdSbig::GetExposureTimeRange(double& min, double& max, int main)
{
    // No driver lock is taken here, so a caller on another thread does not wait behind a long
    // operation. The minimum depends on the camera type alone, the maximum on the chip as well.
    min = m_nCameraType == ST2K_CAMERA ? 0.01 : 0.12;
    max = m_bSingleChip || main ? 167777.16 : 655.35;
    return 1;
}

void CCcdSbig::GetChipGeometry(double chip[2], double guideChip[2], double& a, double& b, double& c, int /*main*/)
{
    chip[0] = m_dChipWidth;
    chip[1] = m_dChipHeight;
    guideChip[0] = m_dGuideChipWidth;
    guideChip[1] = m_dGuideChipHeight;
    // The first extra value carries the guide chip's offset; SetGeometry sets the other two to 0.
    a = m_dGuideChipOffset;
    b = m_dGeometry4;
    c = m_dGeometry5;
}
