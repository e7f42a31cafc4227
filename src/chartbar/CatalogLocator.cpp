/*
 * Searches the settings and the mounted media for star catalogue files and turns each path found
 * into a statement for the chart engine. SetEngineCatalogs drives the work: FindCatalogFile gives
 * a path, CatalogStatement quotes it, and Doit hands it to one or two engines. An empty string
 * means "nothing to send" at each step. The searches share m_strMediaRoot, so the medium that held
 * one catalogue is tried early for the next.
 */
#include "CatalogLocator.h"

#include <QDir>
#include <QFileInfo>

#include "ChartBarLog.h"
#include "ChartQuote.h"
#include "CorVel.h"
#include "MsgBox.h"
#include "Registry.h"

namespace {

constexpr UINT IDS_INSERT_DISC = 2449;

QString Q(const CString& s) { return QString::fromUtf8(s.GetString()); }
CString C(const QString& s) { return CString(s.toUtf8().constData()); }

// "<name>.cxs" in folder, its letter case ignored (discs are often mounted in lower case).
QString CatalogIn(const QString& folder, const CString& name)
{
    const QString wanted = Q(name) + QStringLiteral(".cxs");
    // The exact spelling is tried first, which saves listing the folder; the names are compared
    // without case only after a miss.
    const QFileInfo exact(QDir(folder).filePath(wanted));
    if (exact.isFile()) return exact.absoluteFilePath();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo& f : files)
        if (f.fileName().compare(wanted, Qt::CaseInsensitive) == 0) return f.absoluteFilePath();
    return {};
}

}  // namespace

CCatalogLocator::CCatalogLocator() : m_mountParents{"/media", "/run/media", "/mnt"} {}

CCatalogLocator::~CCatalogLocator() = default;

std::vector<CString> CCatalogLocator::MediaRoots() const
{
    std::vector<CString> roots;
    const auto folders = [](const QString& path) {
        return QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    };
    for (const CString& parent : m_mountParents) {
        const QString p = Q(parent);
        if (!QFileInfo(p).isDir()) continue;
        // The parent is itself a root, so a medium mounted straight on /mnt is found as well.
        roots.push_back(parent);
        // /media/<label>, /media/<user>/<label>, /run/media/<user>/<label>
        for (const QFileInfo& a : folders(p)) {
            roots.push_back(C(a.absoluteFilePath()));
            for (const QFileInfo& b : folders(a.absoluteFilePath())) roots.push_back(C(b.absoluteFilePath()));
        }
    }
    return roots;
}

CString CCatalogLocator::FindCatalogFile(CString name, BOOL ask)
{
    CString stored;
    CRegistry::Read("Files", name, "", &stored);
    if (!stored.IsEmpty() && QFileInfo(Q(stored)).isFile()) return stored;
    // Trying the remembered medium ahead of the loop means that a disc still in place is used
    // without a question.
    if (!m_strMediaRoot.IsEmpty()) {
        const QString found = CatalogIn(Q(m_strMediaRoot), name);
        if (!found.isEmpty()) return C(found);
    }
    for (;;) {
        // With ask, the question comes before every scan, the first included. MediaRoots is called
        // afresh on each pass, so a disc mounted in the meantime is seen. Without ask there is one
        // scan and no question.
        if (ask && AfxMessageBox(IDS_INSERT_DISC, MB_YESNO) != IDYES) return CString();
        for (const CString& root : MediaRoots()) {
            const QString found = CatalogIn(Q(root), name);
            if (!found.isEmpty()) {
                m_strMediaRoot = root;
                return C(found);
            }
        }
        if (!ask) return CString();
    }
}

CString CCatalogLocator::CatalogStatement(const CString& name, const CString& path)
{
    // Any name other than the first two is taken as Tycho-2.
    const char* property = name == "GSC-ACT" ? "Gsc" : name == "Tycho-1" ? "Tycho" : "Tycho2";
    std::string quoted;
    if (!chart::ChartQuoteText(path.GetString(), quoted)) {
        qCWarning(chartBarLog) << "catalogue not sent to the chart: its path holds a quote, ';' or a control character:"
                               << path.GetString();
        return CString();
    }
    CString statement;
    statement.Format("Star.Catalog.%s.File = %s", property, quoted.c_str());
    return statement;
}

void CCatalogLocator::SetEngineCatalogs(CCorVel* engine, CCorVel* second, BOOL ask)
{
    // GSC-ACT goes first because its search may ask for a disc; the root it remembers then serves
    // both Tycho searches, which never ask.
    const CString gsc = FindCatalogFile("GSC-ACT", ask);
    const CString tycho1 = FindCatalogFile("Tycho-1", FALSE);
    const CString tycho2 = FindCatalogFile("Tycho-2", FALSE);
    const std::pair<const char*, CString> found[] = {{"GSC-ACT", gsc}, {"Tycho-1", tycho1}, {"Tycho-2", tycho2}};
    for (const auto& [name, path] : found) {
        if (path.IsEmpty()) continue;
        const CString statement = CatalogStatement(name, path);
        if (statement.IsEmpty()) continue;
        if (engine) engine->Doit(statement);
        if (second) second->Doit(statement);
    }
}
