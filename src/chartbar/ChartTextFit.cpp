/*
 * Shortens a text to a pixel width, measuring each attempt through the caller's width function.
 */
#include "ChartTextFit.h"

#include <QString>

namespace {

CString Utf8(const QString& s) { return CString(s.toUtf8().constData()); }

QString TrimRightBlanks(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

}  // namespace

CString ChartFitText(const CString& text, int clientWidth, const std::function<int(const CString&)>& width)
{
    if (text.IsEmpty()) return text;
    // Positions count characters, not bytes, so a cut never splits one.
    QString s = QString::fromUtf8(text.GetString());
    if (width(text) < clientWidth) return Utf8(TrimRightBlanks(s));
    do {
        const qsizetype blank = s.lastIndexOf(QLatin1Char(' '));
        // Cuts at a blank only while at least 21 characters remain, otherwise one character at a
        // time, so a long last word does not cost most of the text.
        if (blank >= 21) s.truncate(blank);
        else s.chop(1);
    } while (!s.isEmpty() && width(Utf8(s + QStringLiteral(" ..."))) > clientWidth);
    s = TrimRightBlanks(s);
    // A remainder of 4 characters or fewer gives way to the bare ellipsis; one of 5 to 20 loses 4
    // more, so 12 leaves 8.
    if (s.size() <= 4) s.clear();
    else if (s.size() <= 20) s.chop(4);
    // The blank keeps a full stop at the end of the text apart from the ellipsis.
    s += s.endsWith(QLatin1Char('.')) ? QStringLiteral(" ...") : QStringLiteral("...");
    return Utf8(s);
}
