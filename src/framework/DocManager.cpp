/*
 * Routes the application's document requests to its templates and keeps the list of recently used
 * files. A command line is first parsed into a CCommandLineInfo, which ProcessShellCommand then
 * turns into a new or an opened document. Opening asks the templates how well they match the path
 * and hands the file to the best one. The recent list exists only after LoadStdProfileSettings
 * with a count above 0; without it, additions and menu requests do nothing. The manager's own
 * changes to the list are written to the profile at once.
 */
#include "DocManager.h"

#include <QFileInfo>
#include <algorithm>

#include "DocTemplate.h"
#include "Document.h"
#include "Profile.h"

namespace {
constexpr int kMostRecentFiles = 16;
constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kRecentEntry = "File%d";
}  // namespace

// --- recent files

CRecentFileList::CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size)
    : m_nStart(start), m_section(section), m_entryFormat(entryFormat), m_nSize(std::clamp(size, 0, kMostRecentFiles))
{
}

CString CRecentFileList::operator[](int index) const
{
    return index >= 0 && index < GetSize() ? m_files[static_cast<size_t>(index)] : CString();
}

void CRecentFileList::Add(LPCSTR path)
{
    // The canonical copy is taken before the list changes, as path may point into one of its
    // entries. With room for four, A B C D becomes C A B D after adding C, or E A B C after adding
    // E.
    const CString canonical = AfxCanonicalDocPath(path);
    if (canonical.IsEmpty() || m_nSize == 0) return;
    m_files.erase(std::remove(m_files.begin(), m_files.end(), canonical), m_files.end());
    m_files.insert(m_files.begin(), canonical);
    if (GetSize() > m_nSize) m_files.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetSize()) m_files.erase(m_files.begin() + index);
}

BOOL CRecentFileList::GetDisplayName(CString& name, int index) const
{
    if (index < 0 || index >= GetSize()) return FALSE;
    QString file = QFileInfo(QString::fromUtf8(m_files[static_cast<size_t>(index)].GetString())).fileName();
    // An ampersand marks the shortcut letter in menu text, so one in the name is doubled: R&D.txt
    // as the first entry becomes "&1 R&&D.txt".
    file.replace(QLatin1Char('&'), QStringLiteral("&&"));
    name.Format("&%d %s", index + 1, file.toUtf8().constData());
    return TRUE;
}

void CRecentFileList::ReadList(const CAppProfile& profile)
{
    m_files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        // Entry names count from 1 while the vector counts from 0; WriteList uses the same shift,
        // so File1 is the most recent file.
        entry.Format(m_entryFormat.GetString(), i + 1);
        const CString path = profile.GetProfileString(m_section, entry, nullptr);
        if (!path.IsEmpty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end()) m_files.push_back(path);
    }
}

void CRecentFileList::WriteList(CAppProfile& profile) const
{
    profile.WriteProfileString(m_section, nullptr, nullptr);
    for (int i = 0; i < GetSize(); ++i) {
        CString entry;
        entry.Format(m_entryFormat.GetString(), i + 1);
        profile.WriteProfileString(m_section, entry, m_files[static_cast<size_t>(i)]);
    }
}

// --- command line

void CCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL)
{
    const CString p(param ? param : "");
    if (flag) {
        if (p.CompareNoCase("p") == 0) m_nShellCommand = FilePrint;
        else if (p.CompareNoCase("pt") == 0) m_nShellCommand = FilePrintTo;
        else if (p.CompareNoCase("dde") == 0) m_nShellCommand = FileDDE;
        else if (p.CompareNoCase("nologo") == 0) m_bShowSplash = FALSE;
        else if (p.CompareNoCase("embedding") == 0) m_bRunEmbedded = TRUE, m_bShowSplash = FALSE;
        else if (p.CompareNoCase("automation") == 0) m_bRunAutomated = TRUE, m_bShowSplash = FALSE;
        else if (p.CompareNoCase("regserver") == 0) m_nShellCommand = AppRegister;
        else if (p.CompareNoCase("unregserver") == 0) m_nShellCommand = AppUnregister;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = p;
        // Only the default FileNew turns into FileOpen; after -p the command stays FilePrint. With
        // "-pt a.txt laser", a.txt becomes the file and laser the printer, and later names are
        // dropped.
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
        m_strPrinterName = p;
    }
}

void AfxParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv)
{
    // "-x" is a flag; "/x" only when x is one of the known flag words, since "/..." is a path here.
    static const char* const known[] = {"p", "pt", "dde", "nologo", "embedding", "automation", "regserver", "unregserver"};
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i] ? argv[i] : "";
        // A lone "-" is passed on as a plain argument. "/P" matches a known word and arrives as
        // the flag P, while "/home/a.txt" matches none and stays a path.
        BOOL flag = a[0] == '-' && a[1] != '\0';
        if (a[0] == '/')
            for (const char* k : known)
                if (CString(a + 1).CompareNoCase(k) == 0) flag = TRUE;
        info.ParseParam(flag ? a + 1 : a, flag, i == argc - 1);
    }
}

// --- the manager

CDocManager::~CDocManager() { RemoveAllTemplates(); }

void CDocManager::AddDocTemplate(CDocTemplate* tmpl)
{
    // A template listed twice would be deleted twice by RemoveAllTemplates, so repeats are
    // ignored.
    if (tmpl && std::find(m_templates.begin(), m_templates.end(), tmpl) == m_templates.end()) m_templates.push_back(tmpl);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const { return m_templates.empty() ? nullptr : fw::PositionOf(0); }

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const
{
    if (!pos) return nullptr;
    const size_t i = fw::IndexOf(pos);
    if (i >= m_templates.size()) {
        pos = nullptr;
        return nullptr;
    }
    // pos moves on before the return and becomes null at the last template, which ends the
    // caller's loop: with two templates it goes 1, 2, null.
    pos = i + 1 < m_templates.size() ? fw::PositionOf(i + 1) : nullptr;
    return m_templates[i];
}

void CDocManager::RemoveAllTemplates()
{
    for (CDocTemplate* t : m_templates) delete t;
    m_templates.clear();
}

CDocument* CDocManager::OnFileNew()
{
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(nullptr);
}

// Picks the highest confidence; the strict comparison lets the earlier template win a tie, so the
// order of registration matters. With yesAttemptForeign (3) from the first and yesAttemptNative
// (4) from the second, the second opens the file. yesAlreadyOpen is the top value, so the search
// can stop there.
CDocument* CDocManager::OpenDocumentFile(LPCSTR path, BOOL visible)
{
    if (!path || !*path || m_templates.empty()) return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestConfidence = CDocTemplate::noAttempt;
    for (CDocTemplate* t : m_templates) {
        CDocument* open = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(path, open);
        if (c > bestConfidence) {
            bestConfidence = c;
            best = t;
        }
        if (c == CDocTemplate::yesAlreadyOpen) break;
    }
    return best ? best->OpenDocumentFile(path, visible) : nullptr;
}

BOOL CDocManager::SaveAllModified()
{
    for (CDocTemplate* t : m_templates)
        if (!t->SaveAllModified()) return FALSE;
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL endSession)
{
    for (CDocTemplate* t : m_templates) t->CloseAllDocuments(endSession);
}

int CDocManager::GetOpenDocumentCount() const
{
    int n = 0;
    for (CDocTemplate* t : m_templates)
        for (POSITION pos = t->GetFirstDocPosition(); pos; t->GetNextDoc(pos)) ++n;
    return n;
}

void CDocManager::LoadStdProfileSettings(UINT maxRecentFiles)
{
    // Dropping the old list first lets a count of 0 turn the feature off. The limit below is
    // applied while the count is still unsigned, so a huge value cannot become negative in the
    // cast.
    m_recent.reset();
    if (maxRecentFiles == 0) return;
    m_recent = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, kRecentSection, kRecentEntry,
                                                 static_cast<int>(std::min<UINT>(maxRecentFiles, kMostRecentFiles)));
    m_recent->ReadList(AfxGetAppProfile());
}

void CDocManager::SaveStdProfileSettings()
{
    if (m_recent) m_recent->WriteList(AfxGetAppProfile());
}

void CDocManager::AddToRecentFileList(LPCSTR path)
{
    // A hook that wants the normal handling must call AddToRecentFileListDefault; calling this
    // method again would recurse.
    if (m_recentHook && m_recentHook(path)) return;
    AddToRecentFileListDefault(path);
}

void CDocManager::AddToRecentFileListDefault(LPCSTR path)
{
    if (!m_recent) return;
    m_recent->Add(path);
    SaveStdProfileSettings();
}

std::vector<CString> CDocManager::RecentFileMenuTexts() const
{
    std::vector<CString> texts;
    if (!m_recent) return texts;
    for (int i = 0; i < m_recent->GetSize(); ++i) {
        CString name;
        if (m_recent->GetDisplayName(name, i)) texts.push_back(name);
    }
    return texts;
}

BOOL CDocManager::OnOpenRecentFile(UINT id)
{
    // The comparison comes before the subtraction, since the ids are unsigned and a smaller id
    // would wrap around.
    if (!m_recent || id < m_recent->m_nStart) return FALSE;
    const int index = static_cast<int>(id - m_recent->m_nStart);
    if (index >= m_recent->GetSize()) return FALSE;
    // A copy is needed: a successful open can reorder the list through AddToRecentFileList, and a
    // reference would then name another file.
    const CString path = (*m_recent)[index];
    if (OpenDocumentFile(path)) return TRUE;
    m_recent->Remove(index);
    SaveStdProfileSettings();
    return FALSE;
}

BOOL CDocManager::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew: return OnFileNew() != nullptr;
    case CCommandLineInfo::FileOpen: return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister: return TRUE;
    default: return FALSE;  // printing from the command line and DDE are not offered
    }
}

CDocManager& AfxGetDocManager()
{
    // The object is never deleted, so its destructor does not run at exit; its templates go
    // earlier only through RemoveAllTemplates.
    static auto* manager = new CDocManager;  // templates live until the program ends
    return *manager;
}
