/*
 * Keeps a list of event sounds and plays the one that belongs to an event id. LoadSetting reads
 * the list from the user's folder or, failing that, the shared one, and SaveSetting writes it to
 * the user's. Play finds the entry by id, locates its file with FindFile and hands it to PlaySound
 * or, for MIDI, to MCI. One mutex guards the list and the playing state; it is recursive because
 * Play, while holding it, calls GetSoundIdx, which locks it again.
 */
#include "SkdSound.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <iterator>

#include "FwPaths.h"
#include "VelPath.h"

namespace {

// Ties an event id to its spelling in the list file. ReadList skips a line whose label has no row
// here.
struct Label {
    int id;
    const char* label;
};

// The labels of "sound.lst", as the file has always spelt them.
const Label kLabels[] = {
    {0, "CCDNoReturn"}, {1, "CCDCooled"}, {2, "TelescopeNoReturn"}, {3, "TelescopeGotoDone"},
    {4, "TelescopeBelowTheHorizon"}, {5, "ExposureStart"}, {6, "ExposureAbort"}, {7, "ExposureDone"},
    {8, "GetImage"}, {9, "GetImageOver5Sec"}, {10, "GetImageOver15Sec"}, {11, "GetImageOver30Sec"},
    {12, "GetImageOver1Min"}, {13, "GetImageOver3Min"}, {14, "GetImageOver5Min"}, {16, "AllImageGet"},
    {21, "DarkCover"}, {22, "DarkUncover"}, {23, "FlatStart"}, {24, "FlatDone"}, {25, "BatchStart"},
    {26, "BatchDone"}, {27, "ScheduleStart"}, {28, "ScheduleDone"}, {29, "TransferStart"}, {30, "TransferDone"},
    {31, "FilterStartRotation"}, {32, "FilterDoneRotation"}, {33, "FocusUpdate"}, {34, "ImageMatchingSuccess"},
    {35, "ImageMatchingFail"}, {36, "AutoGuideCalibrationSuccess"}, {37, "AutoGuideCorrectionOver"},
    {38, "AutoGuideCalibrationFail"}, {39, "AutoGuideAbort"}, {40, "AutoGuideTooBacklash"},
    {41, "AutoGuideStarDarken"}, {42, "AutoGuideStarTooMove"}, {43, "AutoGuideLostStar"},
    {44, "AutoGuideNotFoundStar"}, {45, "AutoGuideStarCantMove"}, {46, "3HourBeforeTwilightStart"},
    {47, "2HourBeforeTwilightStart"}, {48, "1HourBeforeTwilightStart"}, {49, "30MinuteBeforeTwilightStart"},
    {50, "15inuteBeforeTwilightStart"}, {51, "TwilightStart"}, {52, "3HourBeforeTwilightEnd"},
    {53, "2HourBeforeTwilightEnd"}, {54, "1HourBeforeTwilightEnd"}, {55, "30MinuteBeforeTwilightEnd"},
    {56, "15inuteBeforeTwilightEnd"}, {57, "TwilightEnd"}, {58, "3HourBeforeSunrise"}, {59, "2HourBeforeSunrise"},
    {60, "1HourBeforeSunrise"}, {61, "30MinuteBeforeSunrise"}, {62, "15MinuteBeforeSunrise"}, {63, "Sunrise"},
    {64, "3HourBeforeMoonrise"}, {65, "2HourBeforeMoonrise"}, {66, "1HourBeforeMoonrise"},
    {67, "30MinuteBeforeMoonrise"}, {68, "15MinuteBeforeMoonrise"}, {69, "Moonrise"}, {70, "3HourBeforeMoonset"},
    {71, "2HourBeforeMoonset"}, {72, "1HourBeforeMoonset"}, {73, "30MinuteBeforeMoonset"},
    {74, "15MinuteBeforeMoonset"}, {75, "Moonset"}, {76, "0oclock"}, {77, "1oclock"}, {78, "2oclock"},
    {79, "3oclock"}, {80, "4oclock"}, {81, "5oclock"}, {82, "6oclock"}, {83, "7oclock"}, {84, "8oclock"},
    {85, "9oclock"}, {86, "10oclock"}, {87, "11oclock"},
};

constexpr char kListName[] = "sound.lst";
// Three bytes in UTF-8, which is why Strip compares and cuts three at a time.
const char kIdeographicSpace[] = "\xE3\x80\x80";

// Strips blanks, tabs, ideographic spaces and (with quotes set) double quotes from both ends.
CString Strip(CString s, bool quotes)
{
    // Each pass takes one character off one end and starts over, so blanks and quotes come off in
    // whatever order they are nested. The empty check comes first because the body reads s[0].
    for (bool again = true; again && !s.IsEmpty();) {
        again = false;
        const char first = s[0], last = s[s.GetLength() - 1];
        if (first == ' ' || first == '\t' || first == '\r' || (quotes && first == '"')) {
            s = s.Mid(1);
            again = true;
        } else if (last == ' ' || last == '\t' || last == '\r' || (quotes && last == '"')) {
            s = s.Left(s.GetLength() - 1);
            again = true;
        } else if (s.Left(3) == kIdeographicSpace) {
            s = s.Mid(3);
            again = true;
        } else if (s.Right(3) == kIdeographicSpace) {
            s = s.Left(s.GetLength() - 3);
            again = true;
        }
    }
    return s;
}

CString UserListPath() { return AfxGetUserDataDir() + "/" + kListName; }

}  // namespace

CSkdSound::CSkdSound() : m_strPath(AfxGetShareDir() + "/") { LoadSetting(); }

CSkdSound::~CSkdSound()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    StopLocked();
}

// Ignores case; -1 means that the label is unknown.
int CSkdSound::GetID(const CString& label)
{
    for (const Label& l : kLabels)
        if (label.CompareNoCase(l.label) == 0) return l.id;
    return -1;
}

CString CSkdSound::GetLabel(int id)
{
    for (const Label& l : kLabels)
        if (l.id == id) return l.label;
    return CString();
}

void CSkdSound::LoadSetting()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_List.clear();
    const CString user = UserListPath();
    // The user's list replaces the shared one as a whole; the two are not merged. If the chosen
    // file cannot be opened the list stays empty, and Play then finds no entry for an id.
    ReadList(QFile::exists(QString::fromUtf8(user.GetString())) ? user : m_strPath + kListName);
}

void CSkdSound::ReadList(const CString& path)
{
    QFile file(QString::fromUtf8(path.GetString()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine(4096);
        while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
        const CString line = Strip(CString(raw.toStdString()), false);
        if (line.IsEmpty()) continue;
        const int first = line.Find(',');
        if (first < 0) continue;
        const int id = GetID(Strip(line.Left(first), true));
        if (id < 0) continue;
        // Only the first two commas divide the line, so a file name may contain commas but a title
        // may not. From a line such as Sunrise, "Dawn", "dawn.wav" come the id 63, the title Dawn
        // and the file dawn.wav, without their quotes. Lines with fewer commas are dropped, and a
        // later save does not bring them back.
        const int second = line.Find(',', first + 1);
        if (second < 0) continue;
        m_List.push_back({id, Strip(line.Mid(first + 1, second - first - 1), true), Strip(line.Mid(second + 1), true)});
    }
}

int CSkdSound::SaveSetting()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CString text;
    for (const Entry& e : m_List)
        text.AppendFormat("%s, \"%s\", \"%s\"\r\n", GetLabel(e.id).GetString(), e.title.GetString(), e.file.GetString());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // the earlier list intact.
    QSaveFile file(QString::fromUtf8(UserListPath().GetString()));
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(text.GetString(), text.GetLength());
    return file.commit() ? 1 : 0;
}

int CSkdSound::GetListSize() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return int(m_List.size());
}

CString CSkdSound::GetEventTitle(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return index >= 0 && index < int(m_List.size()) ? m_List[size_t(index)].title : CString();
}

CString CSkdSound::GetSoundFile(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return index >= 0 && index < int(m_List.size()) ? m_List[size_t(index)].file : CString();
}

// Takes a position in the list, not an event id; GetSoundIdx goes the other way. Ids and positions
// differ, as the list follows the order of the file.
int CSkdSound::GetID(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return index >= 0 && index < int(m_List.size()) ? m_List[size_t(index)].id : -1;
}

int CSkdSound::SetSoundFile(int index, const CString& file)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index < 0 || index >= int(m_List.size())) return 0;
    m_List[size_t(index)].file = file;
    return 1;
}

int CSkdSound::GetSoundIdx(int id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (size_t i = 0; i < m_List.size(); ++i)
        if (m_List[i].id == id) return int(i);
    return -1;
}

CString CSkdSound::FindFile(const CString& file) const
{
    // The name is tried as given first, then in the user's folder, then in the shared one, so a
    // user's sound hides a shared one of the same name. Opening the file is the test, so an
    // unreadable one is passed over.
    for (const CString& candidate : {file, AfxGetUserDataDir() + "/" + file, m_strPath + file}) {
        QFile f(QString::fromUtf8(candidate.GetString()));
        if (f.open(QIODevice::ReadOnly)) return candidate;
    }
    return CString();
}

// The caller must hold m_mutex. An open MCI device is closed; otherwise PlaySound with a null name
// stops whatever wave is sounding, and does no harm when none is.
void CSkdSound::StopLocked()
{
    if (m_bMciPlaying) {
        MCI_GENERIC_PARMS close;
        mciSendCommand(m_nDeviceId, MCI_CLOSE, 0, DWORD_PTR(&close));
        m_bMciPlaying = 0;
    } else {
        PlaySound(nullptr, nullptr, 0);
        m_bWaveStopped = 1;
    }
}

void CSkdSound::Play(int id, int sync, int loop)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    const int index = GetSoundIdx(id);
    if (!m_bPlay || index < 0) return;
    // Comes before the file is looked up, so an event whose entry has no file, or one that cannot
    // be found, still silences the sound before it.
    StopLocked();
    const CString given = m_List[size_t(index)].file;
    if (given.IsEmpty()) return;
    const CString path = FindFile(given);
    if (path.IsEmpty()) return;
    CString ext;
    CVelPath::GetExtension(path, ext);
    ext.MakeUpper();
    if (ext.Find("WAV") >= 0) {
        m_bWaveStopped = 0;
        // SND_NODEFAULT keeps Windows from playing its default sound when the file cannot be
        // played.
        const DWORD flags = SND_FILENAME | SND_NODEFAULT | (sync ? SND_SYNC : SND_ASYNC) | (loop ? SND_LOOP : 0);
        // A synchronous sound holds only its caller, not the other threads that play.
        lock.unlock();
        PlaySound(path, nullptr, flags);
        return;
    }
    // Of the remaining kinds only MIDI is played. The sync and loop arguments have no effect on
    // this path: MCI_PLAY is sent without a wait flag and returns at once.
    if (ext.Find("MID") < 0) return;
    char device[128] = {};
    MCI_SYSINFO_PARMS info;
    info.lpstrReturn = device;
    info.dwRetSize = sizeof device;
    // Asks for the name of the first sequencer device. mciSendCommand answers 0 on success, so a
    // nonzero result here means there is nothing to play on.
    info.dwNumber = 1;
    info.wDeviceType = MCI_DEVTYPE_SEQUENCER;
    if (mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_NAME, DWORD_PTR(&info))) return;
    MCI_OPEN_PARMS open;
    open.lpstrDeviceType = device;
    open.lpstrElementName = path;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open))) return;
    m_nDeviceId = open.wDeviceID;
    MCI_PLAY_PARMS play;
    // The window that gets the MCI notification when the piece ends.
    play.dwCallback = DWORD_PTR(m_hNotifyWnd);
    if (mciSendCommand(m_nDeviceId, MCI_PLAY, MCI_NOTIFY, DWORD_PTR(&play))) {
        // Closed here because m_bMciPlaying is not set yet, so StopLocked would not close this
        // device later.
        MCI_GENERIC_PARMS close;
        mciSendCommand(m_nDeviceId, MCI_CLOSE, 0, DWORD_PTR(&close));
        return;
    }
    // From now on the device stays open until StopLocked closes it.
    m_bMciPlaying = 1;
}

void CSkdSound::PlayGetImageSound(int seconds)
{
    struct Step {
        int over;
        int id;
    };
    static const Step steps[] = {{600, SOUND_GET_IMAGE_OVER_10MIN}, {300, SOUND_GET_IMAGE_OVER_5MIN},
                                 {180, SOUND_GET_IMAGE_OVER_3MIN},   {60, SOUND_GET_IMAGE_OVER_1MIN},
                                 {30, SOUND_GET_IMAGE_OVER_30SEC},   {15, SOUND_GET_IMAGE_OVER_15SEC},
                                 {5, SOUND_GET_IMAGE_OVER_5SEC}};
    // The steps run from longest to shortest and the first one exceeded wins, so their order
    // matters. The comparison is strict: 61 seconds plays the one-minute sound, 60 still the
    // 30-second one, and 5 or less the plain sound below.
    for (const Step& s : steps)
        if (seconds > s.over) return Play(s.id, 0, 0);
    Play(SOUND_GET_IMAGE, 0, 0);
}
