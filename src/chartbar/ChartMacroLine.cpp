/*
 * Sorts a macro line by a chain of tests in which the first match decides, so their order matters.
 */
#include "ChartMacroLine.h"

#include <QRegularExpression>
#include <QString>

ChartMacroLine ChartMacroLineKind(const CString& line)
{
    const QString text = QString::fromUtf8(line.GetString());
    // Tested ahead of the ';' check: a line such as "Show Velar; ..." is held back whole, not
    // refused.
    if (text.startsWith(QLatin1String("View.Center"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("Show Velar"), Qt::CaseInsensitive))
        return ChartMacroLine::Kept;
    if (text.contains(QLatin1Char(';'))) return ChartMacroLine::Refused;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return ChartMacroLine::Send;  // the chart takes an empty text
    // Actions begin with their word; a setting is a path, '=' and a value.
    static const char* const kActions[] = {"save", "play", "init", "initialize", "stop", "calc", "show"};
    // The first word ends at a blank, a comma or '(', so "Play(x)" yields "play" and is refused,
    // while "Showcase.X = 1" yields "showcase.x" and goes on to the '=' test.
    const QString first = trimmed.section(QRegularExpression(QStringLiteral("[\\s,(]")), 0, 0).toLower();
    for (const char* action : kActions)
        if (first == QLatin1String(action)) return ChartMacroLine::Refused;
    if (!trimmed.contains(QLatin1Char('='))) return ChartMacroLine::Refused;
    return ChartMacroLine::Send;
}
