/*
 * Opens web addresses and finds files for the program, on top of Qt. ShellExecute checks the verb
 * and the address, then passes the address to the opener set by AfxSetUrlOpener or, when none is
 * set, to the desktop. A search reads its whole match list in FindFirstFile, FindNextFile steps
 * through it, and FindClose must be called once per handle to free it.
 */
#include "ShellServices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstring>

namespace {
std::function<bool(const CString&)> g_urlOpener;
}  // namespace

BOOL AfxSocketInit() { return TRUE; }
BOOL AfxOleInit() { return TRUE; }
void AfxEnableControlContainer() {}

INT_PTR ShellExecute(CWnd*, LPCSTR verb, LPCSTR target, LPCSTR, LPCSTR, int)
{
    if (verb && *verb && CString(verb).CompareNoCase("open") != 0) return SE_ERR_ACCESSDENIED;
    const QString text = QString::fromUtf8(target ? target : "").trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // "notes.txt" has no scheme and "http:" has no host, so both are refused before anything is
    // opened.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return SE_ERR_ACCESSDENIED;
    const CString address(url.toString(QUrl::FullyEncoded).toUtf8().constData());
    const bool opened = g_urlOpener ? g_urlOpener(address) : QDesktopServices::openUrl(url);
    return opened ? 42 : SE_ERR_NOASSOC;
}

void AfxSetUrlOpener(std::function<bool(const CString&)> opener) { g_urlOpener = std::move(opener); }

struct AfxFindHandle {
    QFileInfoList matches;
    qsizetype next = 0;
};

namespace {
void Fill(const QFileInfo& info, WIN32_FIND_DATA* data)
{
    *data = WIN32_FIND_DATA{};
    const QByteArray name = info.fileName().toUtf8();
    // The structure was zeroed above and at most MAX_PATH - 1 bytes are copied, so the name ends
    // in a null; a longer one is cut.
    std::strncpy(data->cFileName, name.constData(), MAX_PATH - 1);
    if (info.isDir()) data->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!info.isWritable()) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL is given only when no other attribute is set, never combined with one.
    if (data->dwFileAttributes == 0) data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
}
}  // namespace

HFIND FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data)
{
    if (!pattern || !*pattern || !data) return INVALID_FIND_HANDLE;
    QString text = QString::fromUtf8(pattern);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo whole(text);
    const QString name = whole.fileName();
    auto* search = new AfxFindHandle;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        QDir dir(whole.path());
        search->matches = dir.entryInfoList({name}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name);
    } else if (!name.isEmpty() && whole.exists()) {
        search->matches.push_back(whole);
    }
    // A search without matches is freed here, so a handle that is returned holds at least one
    // match and the first Fill below has an entry to read.
    if (search->matches.isEmpty()) {
        delete search;
        return INVALID_FIND_HANDLE;
    }
    Fill(search->matches[search->next++], data);
    return search;
}

BOOL FindNextFile(HFIND search, WIN32_FIND_DATA* data)
{
    if (!search || !data || search->next >= search->matches.size()) return FALSE;
    Fill(search->matches[search->next++], data);
    return TRUE;
}

BOOL FindClose(HFIND search)
{
    if (!search) return FALSE;
    delete search;
    return TRUE;
}
