/*
 * Holds an observing plan in memory and carries it to and from a text file. A sequence owns a list
 * of batches, and a batch owns its shots plus optional settings for goto, start time, cooling,
 * matching and guiding, each valid only while its flag is set. Loading checks a line with
 * CheckLine before the sequence's Add hands it to a batch, and a header line opens a new batch
 * that collects the shot lines after it. Saving writes the same layout back. During a run,
 * GetCurrentExposureInfo and Next walk the shots through m_nCurrent.
 */
#include "CatBatch.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ChartQuote.h"
#include "EphCalc.h"
#include "ObsctlStrings.h"
#include "FwNumbers.h"

namespace {

// A line is taken for a header when it begins with one of these. GetSaveString, Add and CheckLine
// use the same spellings, so a key changed here alone would turn saved headers into shot lines.
const char* const kHeaderKeys[] = {"GotoObject", "GotoRa", "GotoDec", "StartJd", "CoolongTempture",
                                   "AutoMatching", "AutoGuiding"};

// 0.5 / 86400. StartDate adds it because the getters cut seconds down to an int: a start stored as
// 20:59:59.99998 then reads 21:00:00 and not 20:59:59.
constexpr double kHalfSecondDays = 5.787037037037037e-6;
// A plan file is a few hundred lines; anything far beyond that is not a plan.
constexpr qint64 kMaxPlanFileBytes = 1 << 20;
constexpr int kMaxPlanLineChars = 1024;
// Later bad lines still make the load fail; they are only left out of the message.
constexpr int kMaxReportedLines = 10;

double NowJd()
{
    tagADATE now{};
    GetNowDate(&now, GetTimezone());
    return GetJd(&now);
}

tagADATE StartDate(double jd, double timezone)
{
    tagADATE d{};
    JdToDate2(jd + kHalfSecondDays, &d);
    ChangeTimezone(&d, timezone);
    return d;
}

bool IsBlankLine(const CString& line)
{
    for (int i = 0; i < line.GetLength(); ++i)
        if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') return false;
    return true;
}

// The whole value is one finite number.
bool IsNumber(const CString& value)
{
    if (value.IsEmpty()) return false;
    char* end = nullptr;
    const double v = FwStrtod(value, &end);
    return end && *end == '\0' && std::isfinite(v);
}

// The empty test matters because strtol gives 0 for an empty text, which would pass where lowest
// is 0. Text such as "12x" fails on the leftover x, and a number too large for long is clamped to
// LONG_MAX, which the upper limit turns away.
bool IsWholeNumber(const CString& value, long lowest)
{
    if (value.IsEmpty()) return false;
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    return end && *end == '\0' && v >= lowest && v <= 1000000;
}

bool IsOneOf(const CString& value, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (value.CompareNoCase(w) == 0) return true;
    return false;
}

CString BadValue(const char* key, const CString& value)
{
    CString s;
    s.Format(ObsctlString(IDS_PLAN_BAD_VALUE).GetString(), key, value.GetString());
    return s;
}

}  // namespace

// ---- CCatBatch ----

CCatBatch::CCatBatch() { Init(); }

CCatBatch::CCatBatch(const CCatBatch& other) { *this = other; }

// Init empties m_Shots, so without the self-assignment test a batch assigned to itself would lose
// its shots. A new field has to be added to this list too, as the copy constructor also goes
// through here.
CCatBatch& CCatBatch::operator=(const CCatBatch& other)
{
    if (this == &other) return *this;
    Init();
    m_bStartTime = other.m_bStartTime;
    m_dStartJd = other.m_dStartJd;
    m_bGoto = other.m_bGoto;
    m_dGotoRa = other.m_dGotoRa;
    m_dGotoDec = other.m_dGotoDec;
    m_strGotoObject = other.m_strGotoObject;
    m_strInfo = other.m_strInfo;
    m_nReserved = other.m_nReserved;
    m_bCooling = other.m_bCooling;
    m_dCoolingTemp = other.m_dCoolingTemp;
    m_bAutoMatching = other.m_bAutoMatching;
    m_bAutoGuiding = other.m_bAutoGuiding;
    m_Shots = other.m_Shots;
    m_nCurrent = other.m_nCurrent;
    return *this;
}

// The default start is the next full hour: 21:37 gives 22:00, and 23:10 gives hour 24. The target
// and the cooling temperature are not reset, only the flags that make them count.
void CCatBatch::Init()
{
    m_bStartTime = 0;
    tagADATE now{};
    const double zone = GetTimezone();
    GetNowDate(&now, zone);
    now.minute = 0;
    now.second = 0.0;
    now.hour += 1;  // GetJd carries hour 24 into the next day
    m_dStartJd = GetJd(&now);
    m_bGoto = 0;
    m_nReserved = 0;
    m_bCooling = 0;
    m_bAutoMatching = 0;
    m_bAutoGuiding = 0;
    m_nCurrent = 0;
    m_Shots.clear();
}

// A null shot appends a default one. The result is the index of the new shot.
int CCatBatch::Add(CCatShot* shot)
{
    m_Shots.push_back(shot ? *shot : CCatShot());
    return GetSize() - 1;
}

int CCatBatch::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize()) return 0;
    m_Shots.erase(m_Shots.begin() + index);
    return 1;
}

int CCatBatch::UpdateAt(int index, CCatShot* shot)
{
    if (index < 0 || index >= GetSize() || !shot) return 0;
    m_Shots[size_t(index)] = *shot;
    return 1;
}

// An index out of range gives a default shot, so a caller that must tell the two apart has to
// check the index itself.
CCatShot CCatBatch::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_Shots[size_t(index)] : CCatShot();
}

// Moves on even past the end and reports whether a shot is there. With three shots and m_nCurrent
// at 0, the calls return 1, 1 and 0; the 0 is what makes BatchStepExpose end the batch.
int CCatBatch::Next()
{
    ++m_nCurrent;
    return m_nCurrent >= 0 && m_nCurrent < GetSize();
}

CCatShot CCatBatch::GetCurrentExposureInfo() const { return GetAt(m_nCurrent); }

void CCatBatch::SetGotoTarget(double ra, double dec, const CString& name)
{
    m_bGoto = 1;
    m_dGotoRa = ra;
    m_dGotoDec = dec;
    m_strGotoObject = name;
}

// Sets the moment only. Unlike SetGotoTarget it leaves its flag, m_bStartTime, as it was.
void CCatBatch::SetStartTime(int year, int month, int day, int hour, int minute, int second, double timezone)
{
    const tagADATE d{year, month, day, hour, minute, double(second), timezone};
    m_dStartJd = GetJd(&d);
}

CTime CCatBatch::GetStartTime(double timezone) const
{
    const tagADATE d = StartDate(m_dStartJd, timezone);
    return CTime(d.year, d.month, d.day, d.hour, d.minute, int(d.second));
}

// Each getter converts the whole date again, so rounding up a second carries through minute, hour
// and day alike in all of them.
int CCatBatch::GetStartYear(double timezone) const { return StartDate(m_dStartJd, timezone).year; }
int CCatBatch::GetStartMonth(double timezone) const { return StartDate(m_dStartJd, timezone).month; }
int CCatBatch::GetStartDay(double timezone) const { return StartDate(m_dStartJd, timezone).day; }
int CCatBatch::GetStartHour(double timezone) const { return StartDate(m_dStartJd, timezone).hour; }
int CCatBatch::GetStartMinute(double timezone) const { return StartDate(m_dStartJd, timezone).minute; }
int CCatBatch::GetStartSecond(double timezone) const { return int(StartDate(m_dStartJd, timezone).second); }

// Stays true once the moment has passed, and ignores m_bStartTime; BatchStepWaitStart tests that
// flag first.
int CCatBatch::OnStartTime() const { return NowJd() >= m_dStartJd; }

// Whole seconds, rounded up once over the batch and not per shot: 2.5 + 2.5 + 0.3 gives 6.
int CCatBatch::GetAmountExposureTime() const
{
    double seconds = 0.0;
    for (const CCatShot& s : m_Shots) seconds += s.GetExposureTime();
    // 3 x 0.3 s is 0.8999... in binary: round up what is more than a rounding error above a whole second.
    return int(std::ceil(seconds - 1e-9));
}

int CCatBatch::IsIncludeDark() const
{
    return std::any_of(m_Shots.begin(), m_Shots.end(), [](const CCatShot& s) { return s.IsIncludeDark() != 0; });
}

// One header line, then a line per shot. Settings whose flag is clear are left out, and Add reads
// a missing key as off. Six decimals of a Julian date are steps of about 0.09 s, well within the
// half second StartDate adds.
CString CCatBatch::GetSaveString(CCatCameraQuery* cat) const
{
    CString s;
    if (m_bGoto)
        s.AppendFormat("%s = %s, %s = %f, %s = %f, ", "GotoObject", m_strGotoObject.GetString(), "GotoRa", m_dGotoRa,
                       "GotoDec", m_dGotoDec);
    if (m_bStartTime) s.AppendFormat("%s = %f, ", "StartJd", m_dStartJd);
    if (m_bCooling) s.AppendFormat("%s = %f, ", "CoolongTempture", m_dCoolingTemp);
    if (m_bAutoMatching) s.AppendFormat("%s = %s, ", "AutoMatching", "true");
    if (m_bAutoGuiding) s.AppendFormat("%s = %s, ", "AutoGuiding", "true");
    // A batch with every flag clear still needs a line that reads back as a header, or its shots would
    // join the batch before it.
    if (s.IsEmpty()) s.Format("%s = %s, ", "AutoMatching", "false");
    s += "\n";
    for (const CCatShot& shot : m_Shots) s += shot.GetSaveString(cat) + "\n";
    return s;
}

// Compares only the start of the line, ignoring case. A blank line counts as a header as well, so
// in a plan it opens a new batch with all settings off. A key with a space before it does not
// match, and the line is read as a shot.
int CCatBatch::IsBachHeaderStr(const CString& line)
{
    if (IsBlankLine(line)) return 1;
    for (const char* key : kHeaderKeys)
        if (line.Left(CString(key).GetLength()).CompareNoCase(key) == 0) return 1;
    return 0;
}

// A header line replaces the batch's settings but keeps its shots; any other line is parsed as a
// shot and appended. Returns 0, with the batch unchanged, when the shot or the target name is
// refused.
int CCatBatch::Add(const CString& line, CCatCameraQuery* cat)
{
    if (!IsBachHeaderStr(line)) {
        CCatShot shot;
        if (!shot.Set(line, cat)) return 0;
        m_Shots.push_back(shot);
        return 1;
    }
    const CCatKeyValueText kv(line);
    const CString name = kv.GetValue("GotoObject", FALSE);
    // The name goes into chart statements later; one that cannot stand in quotes is not taken.
    std::string quoted;
    // Tested before any field is written, so that a refused name leaves no half-read header.
    if (!name.IsEmpty() && !chart::ChartQuoteText(name.str(), quoted)) return 0;
    m_bGoto = !name.IsEmpty();
    if (m_bGoto) {
        m_strGotoObject = name;
        m_dGotoRa = FwAtof(kv.GetValue("GotoRa", TRUE));
        m_dGotoDec = FwAtof(kv.GetValue("GotoDec", TRUE));
    }
    const CString start = kv.GetValue("StartJd", TRUE);
    m_bStartTime = !start.IsEmpty();
    if (m_bStartTime) m_dStartJd = FwAtof(start);
    const CString cooling = kv.GetValue("CoolongTempture", TRUE);
    m_bCooling = !cooling.IsEmpty();
    if (m_bCooling) m_dCoolingTemp = FwAtof(cooling);
    // Only "true", in any letter case, switches these on; a missing key or another word switches
    // them off.
    m_bAutoMatching = kv.GetValue("AutoMatching", TRUE).CompareNoCase("TRUE") == 0;
    m_bAutoGuiding = kv.GetValue("AutoGuiding", TRUE).CompareNoCase("TRUE") == 0;
    return 1;
}

// ---- CCatSequence ----

int CCatSequence::Add(CCatBatch* batch)
{
    m_Batches.push_back(batch ? *batch : CCatBatch());
    return GetSize() - 1;
}

CCatBatch CCatSequence::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_Batches[size_t(index)] : CCatBatch();
}

// Points into the list itself. Adding or removing batches can leave the pointer dangling, and
// Forward or Backward can put a different batch behind it.
CCatBatch* CCatSequence::GetPtr(int index)
{
    return index >= 0 && index < GetSize() ? &m_Batches[size_t(index)] : nullptr;
}

void CCatSequence::UpdateAt(int index, CCatBatch* batch)
{
    if (index >= 0 && index < GetSize() && batch) m_Batches[size_t(index)] = *batch;
}

int CCatSequence::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize()) return 0;
    m_Batches.erase(m_Batches.begin() + index);
    return 1;
}

// Swaps the batch with the one before it, so index 0 is refused.
int CCatSequence::Forward(int index)
{
    if (index < 1 || index >= GetSize()) return 0;
    std::swap(m_Batches[size_t(index)], m_Batches[size_t(index - 1)]);
    return 1;
}

// Swaps with the next batch; of three batches, index 1 is the last that can move.
int CCatSequence::Backward(int index)
{
    if (index < 0 || index > GetSize() - 2) return 0;
    std::swap(m_Batches[size_t(index)], m_Batches[size_t(index + 1)]);
    return 1;
}

// Adds totals already rounded up per batch: two batches of 0.9 s give 2.
int CCatSequence::GetAmountExposureTime() const
{
    int seconds = 0;
    for (const CCatBatch& b : m_Batches) seconds += b.GetAmountExposureTime();
    return seconds;
}

// A start time equal to now already counts as past. Batches without a start time are not looked
// at.
int CCatSequence::NotPast() const
{
    const double now = NowJd();
    for (const CCatBatch& b : m_Batches)
        if (b.m_bStartTime && b.m_dStartJd <= now) return 0;
    return 1;
}

// Checks that each timed batch starts later than the first timed start plus the exposure time of
// the timed batches before it. With a first batch at 20:00 taking 3600 s, a second at 20:30 fails
// and one at 21:30 passes. Batches without a start time add nothing to the sum.
int CCatSequence::ProperTimeSequence() const
{
    bool haveReference = false;
    double reference = 0.0, seconds = 0.0;
    for (const CCatBatch& b : m_Batches) {
        if (!b.m_bStartTime) continue;
        if (!haveReference) {
            haveReference = true;
            reference = b.m_dStartJd;
        } else if (reference + seconds / 86400.0 >= b.m_dStartJd) {
            return 0;
        }
        seconds += b.GetAmountExposureTime();
    }
    return 1;
}

CString CCatSequence::GetSaveString(CCatCameraQuery* cat) const
{
    CString s;
    for (const CCatBatch& b : m_Batches) s += b.GetSaveString(cat);
    return s;
}

// A header opens a batch, and a shot joins the last one. A plan that begins with a shot gets a
// default batch to hold it. The new batch is stored only after its line was accepted, so a failure
// adds nothing.
int CCatSequence::Add(const CString& line, CCatCameraQuery* cat)
{
    if (CCatBatch::IsBachHeaderStr(line)) {
        CCatBatch batch;
        if (!batch.Add(line, cat)) return 0;
        m_Batches.push_back(batch);
        return 1;
    }
    if (m_Batches.empty()) {
        CCatBatch first;
        if (!first.Add(line, cat)) return 0;
        m_Batches.push_back(first);
        return 1;
    }
    return m_Batches.back().Add(line, cat);
}

// Returns an empty string for a good line, otherwise the reason to show. It splits headers from
// shots with the same test as Add, so a line is judged by the rules it will be read with. Keys not
// named here pass unchecked.
CString CCatSequence::CheckLine(const CString& line)
{
    if (line.GetLength() > kMaxPlanLineChars) return ObsctlString(IDS_PLAN_LINE_TOO_LONG);
    for (int i = 0; i < line.GetLength(); ++i) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would be taken for
        // control characters without this cast.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return ObsctlString(IDS_PLAN_CONTROL_CHAR);
    }
    const CCatKeyValueText kv(line);
    if (CCatBatch::IsBachHeaderStr(line)) {
        const CString name = kv.GetValue("GotoObject", FALSE);
        std::string quoted;
        if (!name.IsEmpty() && !chart::ChartQuoteText(name.str(), quoted)) return ObsctlString(IDS_PLAN_BAD_NAME);
        for (const char* key : {"GotoRa", "GotoDec", "StartJd", "CoolongTempture"}) {
            const CString v = kv.GetValue(key, TRUE);
            if (!v.IsEmpty() && !IsNumber(v)) return BadValue(key, v);
        }
        for (const char* key : {"AutoMatching", "AutoGuiding"}) {
            const CString v = kv.GetValue(key, TRUE);
            if (!v.IsEmpty() && !IsOneOf(v, {"true", "false"})) return BadValue(key, v);
        }
        return CString();
    }
    const CString exposure = kv.GetValue("ExposureTime", TRUE);
    if (exposure.IsEmpty()) return ObsctlString(IDS_PLAN_NO_EXPOSURE);
    if (!IsNumber(exposure) || FwAtof(exposure) < 0) return BadValue("ExposureTime", exposure);
    struct Rule {
        const char* key;
        std::initializer_list<const char*> words;
        long lowest;  // whole numbers from here; words empty
    };
    // Keys with a word list must match one of the words; the others must be whole numbers from
    // lowest up. Filter may be 0, which BatchStepLoadShot takes as no filter to move to.
    const Rule rules[] = {{"Frame", {"Light", "Dark", "Flat"}, 0},
                          {"AutoDark", {"true", "false"}, 0},
                          {"Mode", {"Gray", "RGB", "GrayMode", "RGBMode"}, 0},
                          {"Binning", {}, 1},
                          {"Binig", {}, 1},
                          {"Repeat", {}, 1},
                          {"Filter", {}, 0},
                          {"Center", {}, 0}};
    for (const Rule& r : rules) {
        const CString v = kv.GetValue(r.key, TRUE);
        if (v.IsEmpty()) continue;
        const bool ok = r.words.size() ? IsOneOf(v, r.words) : IsWholeNumber(v, r.lowest);
        if (!ok) return BadValue(r.key, v);
    }
    const CString sub = kv.GetValue("SubArray", FALSE);
    int l, t, rr, b;
    char tail;
    // The extra %c catches text after the fourth number: "1,2,3,4" converts 4 items, "1,2,3,4x"
    // converts 5 and "1,2,3" only 3.
    if (!sub.IsEmpty() && std::sscanf(sub, "%d,%d,%d,%d%c", &l, &t, &rr, &b, &tail) != 4) return BadValue("SubArray", sub);
    return CString();
}

// Reads into a separate sequence and takes it over only when no line was bad, so a failed load
// leaves the present plan as it was. An empty file loads as an empty plan.
int CCatSequence::LoadFile(const char* path, CCatCameraQuery* cat, CString& message)
{
    message.Empty();
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        message.Format(ObsctlString(IDS_PLAN_OPEN_FAILED).GetString(), path);
        return 0;
    }
    if (file.size() > kMaxPlanFileBytes) {
        message.Format(ObsctlString(IDS_PLAN_FILE_TOO_BIG).GetString(), path, int(kMaxPlanFileBytes / 1024));
        return 0;
    }
    const QByteArray bytes = file.readAll();
    CCatSequence loaded;
    int bad = 0, lineNo = 0;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        const bool last = end < 0;
        if (last) end = bytes.size();
        CString line(std::string(bytes.constData() + pos, size_t(end - pos)));
        pos = end + 1;
        ++lineNo;
        // Files with CRLF line ends need this, since CheckLine refuses a carriage return as a
        // control character.
        if (line.GetLength() && line[line.GetLength() - 1] == '\r') line = line.Left(line.GetLength() - 1);
        // Reached when a lone carriage return follows the last newline. Taken as a blank line, it
        // would add an empty batch.
        if (last && line.IsEmpty()) break;
        CString why = CheckLine(line);
        if (why.IsEmpty() && !loaded.Add(line, cat)) why = ObsctlString(IDS_PLAN_NO_EXPOSURE);
        if (why.IsEmpty()) continue;
        if (++bad <= kMaxReportedLines) {
            CString shown = line.GetLength() > 80 ? line.Left(80) + "..." : line;
            message.AppendFormat(ObsctlString(IDS_PLAN_BAD_LINE).GetString(), path, lineNo, why.GetString(),
                                 shown.GetString());
        }
    }
    if (bad) return 0;
    *this = loaded;
    return 1;
}

int CCatSequence::SaveFile(const char* path, CCatCameraQuery* cat, CString& message) const
{
    message.Empty();
    QSaveFile file(QString::fromUtf8(path));
    const CString text = GetSaveString(cat);
    // QSaveFile writes to a temporary file and replaces the target only in commit. The chain stops
    // at the first failure, so a short write is not committed and the old plan file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.GetString(), text.GetLength()) != text.GetLength() ||
        !file.commit()) {
        message.Format(ObsctlString(IDS_PLAN_SAVE_FAILED).GetString(), path);
        return 0;
    }
    return 1;
}
