/*
 * Decides which script files the chart may touch, and reads and writes them. Both ReadLines and
 * Write first pass the path through CheckPath and then open the path it returns, not the caller's
 * text. CheckPath compares canonical folders with m_folders, so a path can pass only after
 * SetFolders has stored a folder that exists; the constructor does this for the data folder. A
 * refusal returns nullopt or false with its cause in reason.
 */
#include "ChartScripts.h"

#include "FwPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace chart {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string Canonical(const QString& folder)
{
    // Resolves links and ".." parts; a folder that does not exist gives an empty text.
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? std::string() : c.toStdString();
}

}  // namespace

bool IsAcceptablePathText(const std::string& path)
{
    if (path.empty() || path.size() > kMaxFilePathBytes) return false;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as control characters.
    for (char c : path)
        if (c == ';' || c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

ChartScripts::ChartScripts()
{
    const QString root = QString::fromUtf8(AfxGetUserDataDir().GetString());
    // Made before SetFolders, which drops folders that do not exist.
    QDir().mkpath(root + "/chart");
    QDir().mkpath(root + "/macro");
    SetFolders({root.toStdString(), (root + "/chart").toStdString(), (root + "/macro").toStdString()});
}

void ChartScripts::SetFolders(std::vector<std::string> folders)
{
    m_folders.clear();
    for (const std::string& f : folders) {
        std::string c = Canonical(Q(f));
        if (!c.empty()) m_folders.push_back(std::move(c));
    }
}

std::optional<std::string> ChartScripts::CheckPath(const std::string& path, bool forWrite, std::string& reason) const
{
    if (!IsAcceptablePathText(path)) {
        reason = "script path is empty, too long or holds ; \" or a control character";
        return std::nullopt;
    }
    const QString qpath = Q(path);
    const QFileInfo info(qpath);
    if (!info.isAbsolute()) {
        reason = "script path is not absolute";
        return std::nullopt;
    }
    // The length test refuses a bare ".crs", which has no name before the ending.
    if (!info.fileName().endsWith(".crs", Qt::CaseInsensitive) || info.fileName().size() <= 4) {
        reason = "script files must end in .crs";
        return std::nullopt;
    }
    // Only the parent is made canonical, because a file to be written may not exist yet. The match
    // is exact, so deeper subfolders are refused.
    const std::string parent = Canonical(info.absolutePath());
    bool inside = false;
    for (const std::string& f : m_folders) inside = inside || parent == f;
    if (parent.empty() || !inside) {
        reason = "script file lies outside the chart's script folders";
        return std::nullopt;
    }
    const QString full = Q(parent) + "/" + info.fileName();
    const QFileInfo target(full);
    if (target.isSymLink()) {
        reason = "script file is a symbolic link";
        return std::nullopt;
    }
    if (target.exists() && !target.isFile()) {
        reason = "script path is not a regular file";
        return std::nullopt;
    }
    if (!forWrite && !target.exists()) {
        reason = "script file does not exist";
        return std::nullopt;
    }
    return full.toStdString();
}

std::optional<std::vector<std::string>> ChartScripts::ReadLines(const std::string& path, std::string& reason,
                                                                int* skipped) const
{
    auto checked = CheckPath(path, false, reason);
    if (!checked) return std::nullopt;
    QFile file(Q(*checked));
    if (file.size() > kMaxScriptFileBytes) {
        reason = "script file is too large";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reason = "script file cannot be read";
        return std::nullopt;
    }
    QByteArray data = file.read(kMaxScriptFileBytes + 1);
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    std::vector<std::string> lines;
    int tooLong = 0;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // Measured after the CR is cut but before trimming, so surrounding blanks count towards
        // the limit.
        if (line.size() > qsizetype(kMaxScriptLineBytes)) {
            ++tooLong;
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith("//")) continue;
        lines.push_back(trimmed.toStdString());
    }
    if (skipped) *skipped = tooLong;
    return lines;
}

bool ChartScripts::Write(const std::string& path, const std::string& text, std::string& reason) const
{
    auto checked = CheckPath(path, true, reason);
    if (!checked) return false;
    // The old file stays as it was unless commit succeeds; a short write counts as failure and
    // never reaches it.
    QSaveFile file(Q(*checked));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit()) {
        reason = "script file cannot be written";
        return false;
    }
    return true;
}

}  // namespace chart
