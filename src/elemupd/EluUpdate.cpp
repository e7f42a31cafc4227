/*
 * Reads an update control file, compares its sections with the recorded dates and puts the ticked
 * ones in place. EluRunUpdate checks all copy targets first, then fetches or finds the data and
 * checks it, and installs when all of that has succeeded, so a failed fetch changes no element
 * file. Copied sections go through EluInstallFile; the first ticked comet section goes through
 * EluMergeComets, which writes the comet file in use and tells the chart what changed. A section's
 * date is recorded after its own installation, so a run that ends halfway keeps the dates of the
 * sections it finished.
 */
#include "EluUpdate.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "AtomicFile.h"
#include "Busy.h"
#include "ChartElements.h"
#include "CometImport.h"
#include "CorVel.h"
#include "MsgBox.h"
#include "PrivateProfile.h"
#include "Registry.h"
#include "Resources.h"

namespace {

constexpr UINT IDS_NOT_UPDATE_FILE = 30166;
constexpr UINT IDS_ELEMENT_WRITE_FAILED = 30157;
constexpr UINT IDS_NO_ELEMENT_FILE = 30158;
constexpr UINT IDS_CONFIRM_FILE = 30156;
constexpr UINT IDS_SIZE_MISMATCH = 30185;
constexpr UINT IDS_NOT_ELEMENT_DATA = 30186;
constexpr UINT IDS_DAMAGED_SOURCE = 30195;
constexpr UINT IDS_EMPTY_DATA = 30197;
constexpr DWORD kValueBytes = 8192;

// The settings key of the update dates: the maker's shared key.
struct SharedKey {
    // This changes a default of the whole registry class, so the object must live through the read
    // or write it serves. The destructor sets keyProduct, not the earlier value; a nested
    // SharedKey would therefore end the outer one's effect too early.
    SharedKey() { CRegistry::SetDefaultSubKey(CRegistry::keyShared); }
    ~SharedKey() { CRegistry::SetDefaultSubKey(CRegistry::keyProduct); }
};

bool IsSymlink(const std::string& path)
{
    struct stat st {};
    // lstat looks at the link and not at what it points to, so a link with a missing target is
    // found as well. A path that does not exist gives false, which lets a new file be created.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool CUpdateObject::IsComet() const { return section.CompareNoCase("COMET") == 0; }
bool CUpdateObject::IsMinorPlanet() const { return section.CompareNoCase("MINORPLANET") == 0; }

// Turns \n and \r into line-end characters; before any other character the backslash is dropped,
// so two backslashes give one. A single backslash at the very end is kept.
CString EluUnescape(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.GetLength()) {
            out += c;
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// control is emptied first, so after a failure it holds no sections of an earlier file. A missing
// key reads as an empty string, and a missing SIZE becomes 0, which switches off the size check in
// EluCheckData.
UINT ReadEluControlFile(const std::string& path, EluControl& control, long long maxBytes)
{
    control.sections.clear();
    control.comment.Empty();
    const std::optional<CProfileText> profile = CProfileText::Read(path, maxBytes);
    if (!profile) return IDS_NOT_UPDATE_FILE;
    // Every value as read into a buffer of kValueBytes; a missing one is empty.
    const auto value = [&profile](const std::string& section, const std::string& key) {
        const std::string v = profile->Value(section, key).value_or(std::string());
        return CString(v.substr(0, CProfileText::FitUtf8(v, kValueBytes - 1)));
    };
    if (value("GLOBAL", "KEY") != kEluSignature) return IDS_NOT_UPDATE_FILE;
    control.comment = EluUnescape(value("GLOBAL", "COMMENT"));
    // The numbering must have no gap: the first SECTIONn that is missing or shorter than two
    // characters ends the list, and later ones are not read.
    for (int n = 1;; ++n) {
        const CString name = value("GLOBAL", "SECTION" + std::to_string(n));
        if (name.GetLength() < 2) break;
        CUpdateObject o;
        o.section = name;
        const std::string section(static_cast<const char*>(name));
        o.name = value(section, "NAME");
        o.file = value(section, "FILE");
        o.data = value(section, "DATA");
        o.size = std::atoi(value(section, "SIZE"));
        o.date = value(section, "DATE");
        control.sections.push_back(o);
    }
    return 0;
}

// "2024/03/05 12:00" gives 20240305: the first ten characters count and the rest is ignored. With
// the year in front, dates compare in order as plain numbers. A malformed date gives 0; month and
// day are not checked for their range.
int EluDate8(const CString& date)
{
    const std::string d(static_cast<const char*>(date));
    if (d.size() < 10 || d[4] != '/' || d[7] != '/') return 0;
    const std::string digits = d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::atoi(digits.c_str());
}

// Makes a value name from FILE: "CORVEL2:a b.eld" becomes "CORVEL2%3Aa%20b.eld". The percent sign
// is escaped too, as %25, so two different files cannot end up with the same name.
CString EluDateValueName(const CString& file)
{
    CString out;
    for (int i = 0; i < file.GetLength(); ++i) {
        // The unsigned type is needed for bytes above 0x7F: a negative value is not allowed in
        // isalnum, and %02X would print it with leading FF digits.
        const unsigned char c = static_cast<unsigned char>(file[i]);
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += char(c);
        } else {
            CString hex;
            hex.Format("%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Comet and minor-planet sections have one value per kind, whatever their FILE says; other
// sections have one per file. With nothing recorded the empty default gives 0. EluRecordDate must
// choose the same names, or a date would never be found again.
int EluRecordedDate(const CUpdateObject& s)
{
    SharedKey key;
    CString value;
    if (s.IsComet()) CRegistry::Read("General", "VelcmtUpdate", "", &value);
    else if (s.IsMinorPlanet()) CRegistry::Read("General", "VelmplUpdate", "", &value);
    else CRegistry::Read("Velelu", EluDateValueName(s.file), "", &value);
    return std::atoi(value);
}

void EluRecordDate(const CUpdateObject& s, int date8)
{
    SharedKey key;
    CString value;
    value.Format("%08d", date8);
    if (s.IsComet()) CRegistry::Write("General", "VelcmtUpdate", value);
    else if (s.IsMinorPlanet()) CRegistry::Write("General", "VelmplUpdate", value);
    else CRegistry::Write("Velelu", EluDateValueName(s.file), value);
}

// An update with the same date is not newer. With nothing recorded any readable date is newer than
// 0, while a section whose own date is unreadable counts as 0 and is not offered as newer.
bool EluIsNewer(const CUpdateObject& s) { return EluRecordedDate(s) < EluDate8(s.date); }

// Accepts a bare file name with one of three extensions, in upper or lower case. The last dot
// decides, so "a.eld.sh" is refused, and a name such as ".eld" with nothing before the dot is
// refused too.
bool EluIsDataFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".eld" || ext == ".dat" || ext == ".txt";
}

// Maps "CORVEL2:new.eld" and the folder "/e" to "/e/new.eld". An empty result means refused, and
// callers must test for it. A second colon ends up in the name and is refused there; a link is
// refused so that the data is not written to wherever it points.
std::string EluTargetFile(const CString& file, const std::string& elementFolder)
{
    const int colon = file.Find(':');
    if (colon <= 0 || elementFolder.empty()) return {};
    const CString prefix = file.Left(colon);
    if (prefix.CompareNoCase("CORVEL2") != 0 && prefix.CompareNoCase("SKYDECK1") != 0) return {};
    const std::string name(static_cast<const char*>(file.Mid(colon + 1)));
    if (!EluIsDataFileName(name)) return {};
    const std::string target = elementFolder + "/" + name;
    if (IsSymlink(target)) return {};
    return target;
}

CString EluEstimateTime(long long bytes, int bitsPerSecond)
{
    // bitsPerSecond must be at least 8, or this divides by zero. At 28800 bits the rate is 3600
    // bytes a second, so 180000 bytes take 50 seconds.
    const long long seconds = bytes / (bitsPerSecond / 8);
    CString text;
    if (seconds < 60) {
        text.Format("%d%s", int(seconds), (const char*)AfxLoadString(30183));
        return text;
    }
    const double minutes = double(seconds) / 60.0;
    // From 9.95 on, one decimal would round to "10.0", so the decimals are dropped: 594 seconds
    // show as 9.9 and 597 seconds as 10.
    text.Format(minutes >= 9.95 ? "%.0f%s" : "%.1f%s", minutes, (const char*)AfxLoadString(30184));
    return text;
}

bool EluInstallFile(const std::string& source, const std::string& target)
{
    if (target.empty() || IsSymlink(target)) return false;
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    CAtomicFile out(target);
    if (!out.Create()) return false;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the end-of-file state, yet gcount still
        // tells how many bytes arrived. They must be written before the loop tests the stream
        // again.
        const size_t n = size_t(in.gcount());
        if (n && std::fwrite(buffer, 1, n, out.File()) != n) return false;
    }
    // The loop also ends on a read error, so this keeps a partly read source from being committed
    // over the target.
    if (in.bad()) return false;
    // A replaced file keeps its mode and owner, a new one gets the user's umask.
    return out.Commit();
}

std::string EluMakeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ELUXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp replaces the six X in place, so it needs a writable buffer with its own terminating
    // zero. An empty TMPDIR counts as unset, and a failure gives an empty string.
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

namespace {

CString Reason(UINT id) { return AfxLoadString(id); }

CString Reason(UINT id, int record)
{
    CString text;
    text.Format(AfxLoadString(id), record);
    return text;
}

// Why a file cannot go into an element file of the given kind ('C' comets, 'M' minor planets, 0 either),
// in the program's language; "" when it can.
CString ElementDataFault(const std::string& file, long long length, char kind)
{
    constexpr UINT kUnreadable = 30200, kCut = 30201, kNoKind = 30202, kNoOrbit = 30203, kEmpty = 30204,
                   kNoObject = 30205, kMinorInComets = 30206, kCometInMinors = 30207;
    std::string engineWhy;
    const std::optional<chart::ElementFile> records = chart::ReadElementFile(file, engineWhy);
    if (!records) {
        // The reader gave no records at all. If the file is within the size limit and can be
        // opened, its content is to blame and record 1 is named; otherwise the file is reported as
        // unreadable. The error_code form of file_size keeps a missing file from throwing.
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        const bool readable = !error && size <= std::uintmax_t(chart::kMaxElementFileBytes) &&
                              std::ifstream(file, std::ios::binary).good();
        return readable ? Reason(kCut, 1) : Reason(kUnreadable);
    }
    // A damaged record ends the reading; it is the one after the last record read.
    if (!records->dropped.empty()) return Reason(kCut, int(records->records.size()) + 1);
    for (size_t i = 0; i < records->records.size(); ++i) {
        const chart::ElementRecord& r = records->records[i];
        const int number = int(i) + 1;
        // strchr also finds the terminating zero of its string, so a kind of '\0' needs a test of
        // its own.
        if (!std::strchr("CM+N", r.kind) || r.kind == '\0') return Reason(kNoKind, number);
        if (r.kind != 'N' && !r.usable) return Reason(kNoOrbit, number);
        // Only a plain 'M' or 'C' record can be in the wrong file; '+' and 'N' records pass for
        // either kind, and a kind of 0 allows both.
        if (kind == 'C' && r.kind == 'M') return Reason(kMinorInComets, number);
        if (kind == 'M' && r.kind == 'C') return Reason(kCometInMinors, number);
    }
    if (records->objects.empty()) return Reason(length == 0 ? kEmpty : kNoObject);
    return {};
}

}  // namespace

// length is the number of bytes as received, not the size of the stored file, which may have grown
// when line ends became CR LF. The size is compared first, because a cut transfer would otherwise
// be reported as a damaged record. Data for anything but an element file just has to be non-empty.
UINT EluCheckData(const CUpdateObject& section, const std::string& file, long long length, bool element,
                  CString& message, char kind)
{
    const CString name = section.data.IsEmpty() ? section.name : section.data;
    if (section.size > 0 && length != section.size) {
        message.Format(AfxLoadString(IDS_SIZE_MISMATCH), (const char*)name, length, section.size);
        return IDS_SIZE_MISMATCH;
    }
    if (!element) {
        if (length != 0) return 0;
        message.Format(AfxLoadString(IDS_EMPTY_DATA), (const char*)name);
        return IDS_EMPTY_DATA;
    }
    const CString why = ElementDataFault(file, length, kind);
    if (why.IsEmpty()) return 0;
    message.Format(AfxLoadString(IDS_NOT_ELEMENT_DATA), (const char*)name, (const char*)why);
    return IDS_NOT_ELEMENT_DATA;
}

UINT EluMergeComets(CCorVel* chart, CCorVel* secondChart, const std::string& source, CWnd* parent,
                    const std::function<void(int)>& progress, const std::function<bool()>& stop)
{
    if (!chart) return IDS_NO_ELEMENT_FILE;
    const CString inUse = chart->Doit("? solar.comet.file");
    if (inUse.IsEmpty()) return IDS_NO_ELEMENT_FILE;
    CString registered;
    CRegistry::Read("Files", "CometElmFile", "", &registered);
    if (inUse.CompareNoCase(registered) != 0) {
        // Not the file the user registered: the user confirms which file is changed.
        CString question;
        question.Format(AfxLoadString(IDS_CONFIRM_FILE), (const char*)inUse);
        if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return kEluStopped;
    }
    // The number of comets before the run. It is needed later to tell a new object from a changed
    // one, so it must be read before the file is written.
    int count = std::atoi(chart->Doit("? solar.comet.count"));
    CCometImport import(chart);
    const int n = import.CountObjects(source.c_str());
    if (n <= 0) return IDS_DAMAGED_SOURCE;
    long flags = 0;
    auto tell = [&](const char* statement) {
        chart->Doit(statement);
        if (secondChart) secondChart->Doit(statement);
    };
    // The run is written to the file at its end; the engine then reads the objects it is told of. A run
    // stopped before its end writes nothing.
    import.BeginRun();
    std::vector<int> written;
    bool failed = false;
    // A negative flags ends the loop without counting as a failure: EndRun still writes what was
    // taken up to then. A result of -1 adds nothing to written, and the loop goes on with the next
    // object.
    for (int i = 0; i < n && flags >= 0; ++i) {
        // With four objects this reports 1, 26, 51 and 76; it does not go above 100.
        if (progress) progress(i * 100 / n + 1);
        const int r = import.UpdateElement(1, source.c_str(), i, &flags, parent);
        if (r == -3) return IDS_DAMAGED_SOURCE;  // nothing is written
        if (r < -1) {
            failed = true;
            break;
        }
        if (r >= 0) written.push_back(r);
        AfxPumpMessages();
        if (stop && stop()) return kEluStopped;
    }
    if (failed) return IDS_ELEMENT_WRITE_FAILED;
    if (!import.EndRun()) return IDS_ELEMENT_WRITE_FAILED;
    // Positions count from 0, the engine's names from 1. With count 10 and written 3, 10, 11, the
    // first sends an update for no4 and the other two send DataAdd, raising count to 12. Without
    // the ++count a second entry for position 10 would add the object again instead of updating
    // no11.
    for (const int r : written) {
        if (r >= count) {
            tell("solar.comet.DataAdd = TRUE");
            ++count;
        } else if (r >= 0) {
            CString statement;
            statement.Format("solar.comet.no%d.DataUpdate = TRUE", r + 1);
            tell(statement);
        }
    }
    return 0;
}

namespace {
constexpr UINT IDS_TEMP_FILE = 30148;
constexpr UINT IDS_TEMP_FOLDER = 30172;
constexpr UINT IDS_UPDATE_BAD_DATA_URL = 30174;
constexpr UINT IDS_UPDATE_WRITE_FAILED = 30176;
constexpr UINT IDS_NOTHING_TICKED = 30170;
constexpr UINT IDS_TARGET_REFUSED = 30194;

// Removes local files that lie in the temporary folder; rfind with position 0 tests for that
// prefix. Data found beside an update file lies elsewhere and is kept. rmdir removes an empty
// folder only, so the files have to go first.
void RemoveFolder(const std::string& folder, std::vector<CUpdateObject>& sections)
{
    for (CUpdateObject& s : sections)
        if (!s.localFile.empty() && s.localFile.rfind(folder + "/", 0) == 0) std::remove(s.localFile.c_str()), s.localFile.clear();
    rmdir(folder.c_str());
}

// Looser than the prefix test in EluTargetFile: it matches anywhere in FILE. "XCORVEL2:a.eld" thus
// counts as a copied section, and EluRunUpdate then refuses the run because it has no valid
// target.
bool CopiedSection(const CUpdateObject& s) { return s.file.Find("CORVEL2") >= 0 || s.file.Find("SKYDECK1") >= 0; }

// Compares device and inode, so different spellings of a path, or a link to it, count as the same
// file. Both files must exist; an empty or missing path gives false.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether the data of s goes into an element file, whatever the section or its data are called: the comet
// section merges into the comet file in use; a copied section replaces one when its target has the
// element files' extension or is the chart's comet or minor-planet file.
bool GoesIntoElementFile(const CUpdateObject& s, const EluRunSettings& run)
{
    if (s.IsComet()) return true;
    if (!CopiedSection(s)) return false;
    const std::string target = EluTargetFile(s.file, run.elementFolder);
    const size_t dot = target.rfind('.');
    if (dot != std::string::npos && CString(target.substr(dot)).CompareNoCase(".eld") == 0) return true;
    if (!run.chart) return false;
    // The chart may use an element file with another extension, such as .dat, so its two files are
    // compared as well. The answer decides whether the data is stored as text and whether its
    // records are checked.
    for (const char* query : {"? solar.comet.file", "? solar.minorplanet.file"})
        if (SameFile(target, std::string(run.chart->Doit(query).GetString()))) return true;
    return false;
}

// The kind of objects the element file that s goes into holds: 'C' comets, 'M' minor planets, 0 when the
// target tells neither (a new file of another name).
char ElementKind(const CUpdateObject& s, const EluRunSettings& run)
{
    if (s.IsComet()) return 'C';
    const std::string target = EluTargetFile(s.file, run.elementFolder);
    if (run.chart) {
        // What the chart uses comes before the section's own name: a MINORPLANET section aimed at
        // the comet file in use must bring comets.
        if (SameFile(target, std::string(run.chart->Doit("? solar.comet.file").GetString()))) return 'C';
        if (SameFile(target, std::string(run.chart->Doit("? solar.minorplanet.file").GetString()))) return 'M';
    }
    if (s.IsMinorPlanet()) return 'M';
    std::string why;
    const std::optional<chart::ElementFile> present = target.empty() ? std::nullopt : chart::ReadElementFile(target, why);
    // As a last resort the kind of the first object already in the target decides. A target that
    // is missing, unreadable or without objects gives 0, which accepts both kinds.
    if (present && !present->objects.empty()) return present->records[size_t(present->objects.front().firstRecord)].kind;
    return 0;
}

// Fetches (network) or finds (update file) the data of section i and checks it; 0 or the message id with
// its text in text.
UINT FetchSection(const EluRunSettings& run, const EluNetwork& net, const std::string& folder, size_t i,
                  CUpdateObject& s, CString& text)
{
    const std::string data(static_cast<const char*>(s.data));
    const bool element = GoesIntoElementFile(s, run);
    long long length = -1;
    UINT why = 0;
    if (run.network) {
        // The local name is ours; DATA only makes the URL.
        s.localFile = folder + "/ELU" + std::to_string(i) + ".dat";
        CString url = MakeDataUrl(run.controlUrl, s.data);
        CEluDownload download(net, run.limits);
        download.SetStop(run.stop);
        download.SetExpectedSize(s.size);
        why = download.Fetch(url, s.localFile, CEluDownload::Kind::Data,
                             element ? CEluDownload::Lines::Text : CEluDownload::Lines::Bytes);
        if (why) text = download.Message();
        // After a failed fetch this is 0, but why is set then and the length is not used.
        length = download.Received();
    } else {
        const size_t slash = run.controlFile.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : run.controlFile.substr(0, slash);
        struct stat st {};
        // DATA from an update file must be a bare name of a regular file beside the control file.
        // On a refusal text stays empty, so the caller shows the standard message of the id.
        if (!EluIsDataFileName(data) || IsSymlink(dir + "/" + data)) why = IDS_UPDATE_BAD_DATA_URL;
        else if (stat((dir + "/" + data).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) why = IDS_UPDATE_BAD_DATA_URL;
        else s.localFile = dir + "/" + data, length = st.st_size;
    }
    if (!why) why = EluCheckData(s, s.localFile, length, element, text, element ? ElementKind(s, run) : 0);
    return why;
}

// The ticked sections that put something in place, in list order: the first comet section and the
// copied ones.
std::vector<size_t> SectionsToInstall(const std::vector<CUpdateObject>& sections, const std::vector<bool>& ticked)
{
    std::vector<size_t> out;
    bool comet = false;
    for (size_t i = 0; i < sections.size() && i < ticked.size(); ++i) {
        if (!ticked[i]) continue;
        // exchange returns the old value, so the first ticked comet section gets false and is
        // taken, and later ones get true and are left out. A ticked section that is neither comet
        // nor copied has been fetched and checked but is not installed.
        if (sections[i].IsComet() ? !std::exchange(comet, true) : CopiedSection(sections[i])) out.push_back(i);
    }
    return out;
}

// Installs the copied sections and merges the comet section, in list order, each date recorded once its
// file is in place; installed counts the sections done.
UINT InstallSections(const EluRunSettings& run, std::vector<CUpdateObject>& sections, const std::vector<size_t>& order,
                     const std::function<void(int)>& progress, size_t& installed)
{
    // installed is the caller's variable and also the loop counter. After an early return it is
    // the position in order of the section that was not finished: with three sections and a
    // failure in the second it is 1, and order[1] names that section.
    for (installed = 0; installed < order.size(); ++installed) {
        if (run.stop && run.stop()) return kEluStopped;
        CUpdateObject& s = sections[order[installed]];
        if (s.IsComet()) {
            if (UINT why = EluMergeComets(run.chart, run.secondChart, s.localFile, run.parent, progress, run.stop)) return why;
        } else {
            const std::string target = EluTargetFile(s.file, run.elementFolder);
            if (target.empty() || !EluInstallFile(s.localFile, target)) return IDS_UPDATE_WRITE_FAILED;
        }
        // Recorded after the file is in place; the other way round, a failed installation would
        // make the section look up to date.
        EluRecordDate(s, EluDate8(s.date));
    }
    return 0;
}

// The names of the sections of order before and from installed, each in 「」 and joined by "、".
std::pair<CString, CString> DoneAndNotDone(const std::vector<CUpdateObject>& sections, const std::vector<size_t>& order,
                                           size_t installed)
{
    CString done, notDone;
    for (size_t k = 0; k < order.size(); ++k) {
        const CUpdateObject& s = sections[order[k]];
        // With three sections and installed at 1, the first name goes into done and the other two
        // into notDone, the failed or interrupted one among them.
        CString& list = k < installed ? done : notDone;
        if (!list.IsEmpty()) list += "、";
        list += "「" + (s.name.IsEmpty() ? s.file : s.name) + "」";
    }
    return {done, notDone};
}

// A run stopped after some sections were put in place: which are and which are not.
CString PartDoneMessage(const std::vector<CUpdateObject>& sections, const std::vector<size_t>& order, size_t installed)
{
    const auto [done, notDone] = DoneAndNotDone(sections, order, installed);
    CString text;
    text.Format(AfxLoadString(kEluStoppedPartway), (const char*)done, (const char*)notDone);
    return text;
}

// A section that could not be put in place: the file it was to write, and which sections are in place and
// which are not.
CString WriteFailedMessage(const EluRunSettings& run, const std::vector<CUpdateObject>& sections,
                           const std::vector<size_t>& order, size_t installed)
{
    constexpr UINT kFailedPartway = 30198, kFailed = 30199;
    const CUpdateObject& failed = sections[order[installed]];
    // For a comet section the file is the one the chart uses, because FILE plays no part in the
    // merge. When no path can be found, the raw FILE text is shown.
    std::string path = failed.IsComet() && run.chart ? std::string(run.chart->Doit("? solar.comet.file").GetString())
                                                     : EluTargetFile(failed.file, run.elementFolder);
    if (path.empty()) path = failed.file.GetString();
    // Without a slash find_last_of gives npos, npos + 1 is 0, and the whole path is taken as the
    // name.
    const CString file = "「" + CString(path.substr(path.find_last_of('/') + 1).c_str()) + "」";
    const auto [done, notDone] = DoneAndNotDone(sections, order, installed);
    CString text;
    if (installed == 0) text.Format(AfxLoadString(kFailed), (const char*)file);
    else text.Format(AfxLoadString(kFailedPartway), (const char*)file, (const char*)done, (const char*)notDone);
    return text;
}

}  // namespace

// Redirects change url, so on success the caller holds the address that really answered and can
// build data URLs from it. message is filled when the download fails; for a missing temporary
// folder or an unreadable control file the id alone is returned.
UINT EluFetchControl(CString& url, const EluNetwork& net, EluControl& control, CString* message,
                     const std::function<bool()>& stop, const EluLimits& limits)
{
    const std::string folder = EluMakeTempFolder();
    if (folder.empty()) return IDS_TEMP_FILE;
    const std::string file = folder + "/ELU.ini";
    CEluDownload download(net, limits);
    download.SetStop(stop);
    UINT why = download.Fetch(url, file, CEluDownload::Kind::Control, CEluDownload::Lines::Text);
    if (why && message) *message = download.Message();
    if (!why) why = ReadEluControlFile(file, control, limits.controlBytes);
    // Reached after success and failure alike. The file must go before rmdir, which removes empty
    // folders only.
    std::remove(file.c_str());
    rmdir(folder.c_str());
    return why;
}

UINT EluRunUpdate(const EluRunSettings& run, const EluNetwork& net, std::vector<CUpdateObject>& sections,
                  const std::vector<bool>& ticked, const std::function<void(int)>& progress, CString* message)
{
    CString text;
    // text is captured by reference, so whatever a later step has put there by the time of the
    // call is used; if it is empty, the resource string of the id stands in.
    const auto fail = [&](UINT id) {
        if (message) *message = text.IsEmpty() ? AfxLoadString(id) : text;
        return id;
    };
    auto isTicked = [&](size_t i) { return i < ticked.size() && ticked[i]; };
    long long total = 0;
    bool any = false;
    for (size_t i = 0; i < sections.size(); ++i)
        if (isTicked(i)) any = true, total += sections[i].size;
    // Ticked sections whose SIZE values add up to 0 are treated like no tick at all, so at least
    // one of them has to state a size.
    if (!any || total <= 0) return fail(IDS_NOTHING_TICKED);
    // Every target is checked before anything is fetched, so a control file that names one place outside
    // the element folder changes nothing at all.
    for (size_t i = 0; i < sections.size(); ++i) {
        const CUpdateObject& s = sections[i];
        if (!isTicked(i) || s.IsComet() || !CopiedSection(s)) continue;
        if (EluTargetFile(s.file, run.elementFolder).empty()) {
            text.Format(AfxLoadString(IDS_TARGET_REFUSED), (const char*)s.file);
            return fail(IDS_TARGET_REFUSED);
        }
    }

    std::string folder;
    if (run.network) {
        folder = EluMakeTempFolder();
        if (folder.empty()) return fail(IDS_TEMP_FOLDER);
    }
    UINT why = 0;
    for (size_t i = 0; i < sections.size() && !why; ++i) {
        if (!isTicked(i)) continue;
        // The first failure ends the loop, and nothing has been installed by then.
        why = run.stop && run.stop() ? kEluStopped : FetchSection(run, net, folder, i, sections[i], text);
        AfxPumpMessages();
    }
    // The messages pumped after the last section may have brought a stop. This catches it while no
    // file has been changed.
    if (!why && run.stop && run.stop()) why = kEluStopped;
    if (!why) {
        if (progress) progress(100);
        const std::vector<size_t> order = SectionsToInstall(sections, ticked);
        size_t installed = 0;
        why = InstallSections(run, sections, order, progress, installed);
        // A stop before the first finished section stays a plain kEluStopped. Once something is in
        // place the id changes, so the caller can tell the two cases apart and the message lists
        // both groups.
        if (why == kEluStopped && installed > 0) {
            text = PartDoneMessage(sections, order, installed);
            why = kEluStoppedPartway;
        } else if ((why == IDS_UPDATE_WRITE_FAILED || why == IDS_ELEMENT_WRITE_FAILED) && installed < order.size()) {
            text = WriteFailedMessage(run, sections, order, installed);
        }
    }
    // Runs after success, failure and stop alike, and after the messages are built. Without a
    // network run no folder was made and the local files belong to the user.
    if (run.network) RemoveFolder(folder, sections);
    if (!why && progress) progress(100);
    return why ? fail(why) : 0;
}
