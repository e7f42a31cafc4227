#include "EluUpdate.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "Busy.h"
#include "CometImport.h"
#include "CorVel.h"
#include "PrivateProfile.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"

namespace {

constexpr UINT IDS_NOT_UPDATE_FILE = 30166;
constexpr UINT IDS_ELEMENT_WRITE_FAILED = 30157;
constexpr UINT IDS_NO_ELEMENT_FILE = 30158;
constexpr UINT IDS_CONFIRM_FILE = 30156;
constexpr UINT IDS_CANCELLED = 30177;  // the merge did not run: reported as a failed update
constexpr DWORD kValueBytes = 8192;

CString Profile(const char* section, const char* key, const std::string& path)
{
    std::vector<char> buffer(kValueBytes, '\0');
    GetPrivateProfileString(section, key, "", buffer.data(), kValueBytes, path.c_str());
    return CString(buffer.data());
}

// The settings key of the update dates: the maker's shared key.
struct SharedKey {
    SharedKey() { CRegistry::SetDefaultSubKey(CRegistry::keyShared); }
    ~SharedKey() { CRegistry::SetDefaultSubKey(CRegistry::keyProduct); }
};

bool IsSymlink(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool CUpdateObject::IsComet() const { return section.CompareNoCase("COMET") == 0; }
bool CUpdateObject::IsMinorPlanet() const { return section.CompareNoCase("MINORPLANET") == 0; }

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

UINT ReadEluControlFile(const std::string& path, EluControl& control)
{
    if (Profile("GLOBAL", "KEY", path) != kEluSignature) return IDS_NOT_UPDATE_FILE;
    control.comment = EluUnescape(Profile("GLOBAL", "COMMENT", path));
    control.sections.clear();
    for (int n = 1;; ++n) {
        CString key;
        key.Format("SECTION%d", n);
        const CString name = Profile("GLOBAL", key, path);
        if (name.GetLength() < 2) break;
        CUpdateObject o;
        o.section = name;
        o.name = Profile(name, "NAME", path);
        o.file = Profile(name, "FILE", path);
        o.data = Profile(name, "DATA", path);
        o.size = std::atoi(Profile(name, "SIZE", path));
        o.date = Profile(name, "DATE", path);
        control.sections.push_back(o);
    }
    return 0;
}

int EluDate8(const CString& date)
{
    const std::string d(static_cast<const char*>(date));
    if (d.size() < 10 || d[4] != '/' || d[7] != '/') return 0;
    const std::string digits = d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::atoi(digits.c_str());
}

CString EluDateValueName(const CString& file)
{
    CString out;
    for (int i = 0; i < file.GetLength(); ++i) {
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

bool EluIsNewer(const CUpdateObject& s) { return EluRecordedDate(s) < EluDate8(s.date); }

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
    const long long seconds = bytes / (bitsPerSecond / 8);
    CString text;
    if (seconds < 60) {
        text.Format("%d%s", int(seconds), (const char*)AfxLoadString(30183));
        return text;
    }
    const double minutes = double(seconds) / 60.0;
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
        const size_t n = size_t(in.gcount());
        if (n && std::fwrite(buffer, 1, n, out.File()) != n) return false;
    }
    if (in.bad()) return false;
    if (!out.Commit()) return false;
    chmod(target.c_str(), 0644);  // data only, never executable
    return true;
}

std::string EluMakeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ELUXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

UINT EluMergeComets(CCorVel* chart, CCorVel* secondChart, const std::string& source, CWnd* parent,
                    const std::function<void(int)>& progress)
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
        if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return IDS_CANCELLED;
    }
    int count = std::atoi(chart->Doit("? solar.comet.count"));
    CCometImport import(chart);
    const int n = import.CountObjects(source.c_str());
    long flags = 0;
    auto tell = [&](const char* statement) {
        chart->Doit(statement);
        if (secondChart) secondChart->Doit(statement);
    };
    // The run is written to the file at its end; the engine then reads the objects it is told of.
    import.BeginRun();
    std::vector<int> written;
    bool failed = false;
    for (int i = 0; i < n && flags >= 0; ++i) {
        if (progress) progress(i * 100 / n + 1);
        const int r = import.UpdateElement(1, source.c_str(), i, &flags, parent);
        if (r < -1) {
            failed = true;
            break;
        }
        if (r >= 0) written.push_back(r);
        AfxPumpMessages();
    }
    if (!import.EndRun()) return IDS_ELEMENT_WRITE_FAILED;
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
    return failed ? IDS_ELEMENT_WRITE_FAILED : 0;
}

#include "EluDownload.h"

namespace {
constexpr UINT IDS_TEMP_FILE = 30148;
constexpr UINT IDS_TEMP_FOLDER = 30172;
constexpr UINT IDS_UPDATE_BAD_DATA_URL = 30174;
constexpr UINT IDS_UPDATE_WRITE_FAILED = 30176;
constexpr UINT IDS_NOTHING_TICKED = 30170;

void RemoveFolder(const std::string& folder, std::vector<CUpdateObject>& sections)
{
    for (CUpdateObject& s : sections)
        if (!s.localFile.empty() && s.localFile.rfind(folder + "/", 0) == 0) std::remove(s.localFile.c_str()), s.localFile.clear();
    rmdir(folder.c_str());
}
}  // namespace

UINT EluFetchControl(CString& url, const EluNetwork& net, EluControl& control)
{
    const std::string folder = EluMakeTempFolder();
    if (folder.empty()) return IDS_TEMP_FILE;
    const std::string file = folder + "/ELU.ini";
    UINT why = CEluDownload(net).Fetch(url, file, CEluDownload::Kind::Control, CEluDownload::Lines::Text);
    if (!why) why = ReadEluControlFile(file, control);
    std::remove(file.c_str());
    rmdir(folder.c_str());
    return why;
}

UINT EluRunUpdate(const EluRunSettings& run, const EluNetwork& net, std::vector<CUpdateObject>& sections,
                  const std::vector<bool>& ticked, const std::function<void(int)>& progress)
{
    auto isTicked = [&](size_t i) { return i < ticked.size() && ticked[i]; };
    long long total = 0;
    bool any = false;
    for (size_t i = 0; i < sections.size(); ++i)
        if (isTicked(i)) any = true, total += sections[i].size;
    if (!any || total <= 0) return IDS_NOTHING_TICKED;
    // Every target is checked before anything is fetched, so a control file that names one place outside
    // the element folder changes nothing at all.
    for (size_t i = 0; i < sections.size(); ++i) {
        const CUpdateObject& s = sections[i];
        if (!isTicked(i) || s.IsComet() || (s.file.Find("CORVEL2") < 0 && s.file.Find("SKYDECK1") < 0)) continue;
        if (EluTargetFile(s.file, run.elementFolder).empty()) return IDS_UPDATE_WRITE_FAILED;
    }

    std::string folder;
    if (run.network) {
        folder = EluMakeTempFolder();
        if (folder.empty()) return IDS_TEMP_FOLDER;
    }
    UINT why = 0;
    for (size_t i = 0; i < sections.size() && !why; ++i) {
        if (!isTicked(i)) continue;
        CUpdateObject& s = sections[i];
        const std::string data(static_cast<const char*>(s.data));
        if (run.network) {
            // The local name is ours; DATA only makes the URL.
            s.localFile = folder + "/ELU" + std::to_string(i) + ".dat";
            CString url = MakeDataUrl(run.controlUrl, s.data);
            const bool element = s.IsComet() || s.IsMinorPlanet() ||
                                 (data.size() > 4 && CString(data.substr(data.size() - 4).c_str()).CompareNoCase(".eld") == 0);
            why = CEluDownload(net).Fetch(url, s.localFile, CEluDownload::Kind::Data,
                                          element ? CEluDownload::Lines::Text : CEluDownload::Lines::Bytes);
        } else {
            const size_t slash = run.controlFile.find_last_of('/');
            const std::string dir = slash == std::string::npos ? "." : run.controlFile.substr(0, slash);
            if (!EluIsDataFileName(data) || IsSymlink(dir + "/" + data)) why = IDS_UPDATE_BAD_DATA_URL;
            else s.localFile = dir + "/" + data;
        }
    }
    if (!why) {
        if (progress) progress(100);
        bool cometDone = false;
        for (size_t i = 0; i < sections.size() && !why; ++i) {
            if (!isTicked(i)) continue;
            CUpdateObject& s = sections[i];
            if (s.IsComet()) {
                if (cometDone) continue;
                cometDone = true;
                why = EluMergeComets(run.chart, run.secondChart, s.localFile, run.parent, progress);
                if (!why) EluRecordDate(s, EluDate8(s.date));
                continue;
            }
            if (s.file.Find("CORVEL2") < 0 && s.file.Find("SKYDECK1") < 0) continue;
            const std::string target = EluTargetFile(s.file, run.elementFolder);
            if (target.empty() || !EluInstallFile(s.localFile, target)) {
                why = IDS_UPDATE_WRITE_FAILED;
                break;
            }
            EluRecordDate(s, EluDate8(s.date));
        }
    }
    if (run.network) RemoveFolder(folder, sections);
    return why;
}
