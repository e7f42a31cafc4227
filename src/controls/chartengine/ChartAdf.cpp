/*
 * Turns the bytes of a user object file into a title and a list of objects. ReadAdfFile checks the
 * file's size and reads it; ParseAdf converts the text to UTF-8 and goes through it line by line,
 * splitting object lines at commas and reading both coordinates with one number parser. A bad line
 * costs only itself and a count, so the caller still gets the other objects.
 */
#include "ChartAdf.h"

#include "ChartValue.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace chart {

namespace {

// "12.5" or "12:30:00.0" (also with a sign); nullopt for anything else.
std::optional<double> Sexagesimal(std::string_view text)
{
    text = Trim(text);
    if (text.find(':') == std::string_view::npos) return ParseNumber(text);
    // The sign is set aside and applied to the sum, because a zero first field cannot carry it:
    // "-00:30:00" becomes 0 + 30/60 = 0.5, then -0.5.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    double parts[3] = {};
    int n = 0;
    size_t start = 0;
    // Runs one step past the last character so that the end of the text closes the last field.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ':') continue;
        // Refuses a fourth field before it could be written past parts.
        if (n == 3) return std::nullopt;
        auto v = ParseNumber(text.substr(start, i - start));
        if (!v || *v < 0 || (n > 0 && *v >= 60.0)) return std::nullopt;
        parts[n++] = *v;
        start = i + 1;
    }
    const double value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    return negative ? -value : value;
}

std::string ToUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s.toStdString();
    QStringDecoder sjis("Shift_JIS");
    if (sjis.isValid()) {
        s = sjis.decode(bytes);
        if (!sjis.hasError()) return s.toStdString();
    }
    // Latin-1 maps every byte to a character, so this last resort cannot fail.
    return QString::fromLatin1(bytes).toStdString();
}

// An empty line still gives one empty field, so the caller may read f[0] without a size check.
std::vector<std::string> SplitCommas(std::string_view line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != ',') continue;
        out.emplace_back(Trim(line.substr(start, i - start)));
        start = i + 1;
    }
    return out;
}

}  // namespace

AdfFile ParseAdf(const std::string& bytes, const std::string& defaultTitle)
{
    AdfFile file;
    file.title = defaultTitle;
    const std::string text = ToUtf8(QByteArray::fromStdString(bytes));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxAdfLineBytes) {
            ++file.skippedLines;
            continue;
        }
        line = Trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        // A bare "Title=" is not longer than 6, so it falls through and is counted as a bad object
        // line.
        if (line.size() > 6 && EqualsFolded(line.substr(0, 6), "title=")) {
            file.title = std::string(Trim(line.substr(6)));
            continue;
        }
        const std::vector<std::string> f = SplitCommas(line);
        auto ra = f.size() >= 3 ? Sexagesimal(f[1]) : std::nullopt;
        auto dec = f.size() >= 3 ? Sexagesimal(f[2]) : std::nullopt;
        // The tests for missing values come before the dereferences. RA 24 is refused, Dec 90 and
        // -90 are accepted, and once the list is full further object lines count as skipped.
        if (f[0].empty() || !ra || !dec || *ra < 0 || *ra >= 24 || *dec < -90 || *dec > 90 ||
            file.objects.size() >= kMaxAdfObjects) {
            ++file.skippedLines;
            continue;
        }
        AdfObject obj;
        obj.name = f[0];
        obj.raHours = *ra;
        obj.decDeg = *dec;
        if (f.size() > 3 && !f[3].empty()) obj.magnitude = ParseNumber(f[3]);
        if (f.size() > 4 && !f[4].empty()) obj.sizeArcmin = ParseNumber(f[4]);
        if (f.size() > 5) obj.comment = f[5];
        file.objects.push_back(std::move(obj));
    }
    return file;
}

std::optional<AdfFile> ReadAdfFile(const std::string& path, std::string& why)
{
    QFile f(QString::fromStdString(path));
    if (f.size() > kMaxAdfFileBytes || !f.open(QIODevice::ReadOnly)) {
        why = "user object file cannot be read or is too large";
        return std::nullopt;
    }
    return ParseAdf(f.readAll().toStdString(), QFileInfo(f).completeBaseName().toStdString());
}

}  // namespace chart
