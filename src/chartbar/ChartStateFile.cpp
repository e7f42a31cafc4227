/*
 * Filters the engine's saved script line by line into the state file. ChartCopyStateFile reads
 * scratch, asks ChartStateKeepsLine about each line and writes the kept ones unchanged to a
 * QSaveFile, which puts its temporary file in the place of state only at commit. Each return
 * before that leaves the old state file standing.
 */
#include "ChartStateFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool StartsWithNoCase(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only the letters A to Z are folded, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(line[i]) != lower(prefix[i])) return false;
    }
    return true;
}

}  // namespace

bool ChartStateKeepsLine(std::string_view line)
{
    // Matched from the first character of the line without regard to case: "Time = 12" is dropped,
    // while "Time.Zone = 9" is kept because the prefix includes the blank and the '='.
    static constexpr std::string_view kDropped[] = {"Init Velar", "Time =", "animation", "show velar",
                                                    "Init sky",   "show sky", "Motion"};
    for (std::string_view prefix : kDropped)
        if (StartsWithNoCase(line, prefix)) return false;
    return true;
}

bool ChartCopyStateFile(const QString& scratch, const QString& state, QString& reason)
{
    QFile in(scratch);
    if (!in.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("cannot read %1: %2").arg(scratch, in.errorString());
        return false;
    }
    QSaveFile out(state);
    if (!out.open(QIODevice::WriteOnly)) {
        reason = QStringLiteral("cannot write %1: %2").arg(state, out.errorString());
        return false;
    }
    // Whole lines are judged: the engine writes none longer than the chart's copy limit, and a piece of a
    // longer line must not be taken for a line of its own.
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (in.error() != QFileDevice::NoError) break;
        if (!ChartStateKeepsLine(std::string_view(line.constData(), size_t(line.size())))) continue;
        // A short write just ends the loop: QSaveFile remembers the write error, and commit below
        // then fails and supplies the reason.
        if (out.write(line) != line.size()) break;
    }
    if (in.error() != QFileDevice::NoError) {
        reason = QStringLiteral("cannot read %1: %2").arg(scratch, in.errorString());
        // Without this, a copy cut short by a read error could still be committed.
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        reason = QStringLiteral("cannot write %1: %2").arg(state, out.errorString());
        return false;
    }
    return true;
}
