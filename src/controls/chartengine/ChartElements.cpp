/*
 * Turns the bytes of a fixed-column element file into records, groups them into objects and picks
 * the element set that suits a date. ReadElementFile checks the size and loads the bytes,
 * ParseElementRecords cuts them into records of a known length, and ParseRecord reads the columns
 * through Field, Number and DateAt. The objects hold record numbers rather than copies, so they
 * have a meaning only together with the records vector of the same ElementFile. A record whose
 * main elements are out of range stays in that vector with usable unset, which keeps the numbering
 * equal to the file order.
 */
#include "ChartElements.h"

#include "ChartTime.h"
#include "ChartValue.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>

namespace chart {

namespace {

constexpr size_t kFullRecord = 417;

// Columns count from 0 and the last one is included: 20 to 49 takes 30 bytes. A start beyond the
// end gives an empty text, where substr alone would throw.
std::string Field(const std::string& rec, size_t first, size_t last)
{
    if (first >= rec.size()) return {};
    return std::string(Trim(std::string_view(rec).substr(first, last - first + 1)));
}

std::optional<double> Number(const std::string& rec, size_t first, size_t last)
{
    const std::string f = Field(rec, first, last);
    if (f.empty()) return std::nullopt;
    return ParseNumber(f);
}

// The Japanese name: UTF-8 when it is, else the program's ANSI code page.
std::string Text(const std::string& raw)
{
    const QByteArray bytes = QByteArray::fromStdString(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s.toStdString();
    QStringDecoder sjis("Shift_JIS");
    if (sjis.isValid()) {
        s = sjis.decode(bytes);
        if (!sjis.hasError()) return s.toStdString();
    }
    // Both decoders refused the bytes, so just the ASCII ones are kept, which leaves valid UTF-8.
    std::string ascii;
    for (char c : raw)
        if (static_cast<unsigned char>(c) < 0x80) ascii += c;
    return ascii;
}

std::optional<double> DateAt(const std::string& rec, size_t year, size_t month, size_t dayFirst, size_t dayLast)
{
    auto y = Number(rec, year, year + 3), m = Number(rec, month, month + 1), d = Number(rec, dayFirst, dayLast);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d >= 32 || *y < -999 || *y >= 10000) return std::nullopt;
    // A day of 12.25 gives the Julian date of day 12 at 0h plus 0.25.
    const double whole = std::floor(*d);
    return JdFromCivil(int(*y), int(*m), int(whole), 0, 0, 0.0) + (*d - whole);
}

ElementRecord ParseRecord(const std::string& rec)
{
    ElementRecord r;
    r.kind = rec[0];
    r.english = Field(rec, 20, 49);
    r.japanese = Text(Field(rec, 252, 311));
    r.id = Field(rec, 188, 202);
    auto t = DateAt(rec, 51, 55, 57, 65);
    auto e = Number(rec, 67, 76), q = Number(rec, 78, 88);
    r.peri = Number(rec, 90, 99).value_or(0.0);
    r.node = Number(rec, 101, 110).value_or(0.0);
    r.incl = Number(rec, 112, 121).value_or(0.0);
    // The year the angles are referred to, within the element editor's range; blank or anything else is J2000.
    const auto equinox = Number(rec, 123, 128);
    r.equinox = equinox && *equinox >= -999.0 && *equinox <= 10000.0 ? *equinox : 2000.0;
    r.h = Number(rec, 130, 135).value_or(0.0);
    r.k = Number(rec, 137, 141).value_or(0.0);
    // Tails within the ranges the element editor accepts; anything else is no tail.
    auto within = [](std::optional<double> v, bool zeroAllowed) {
        return v && std::isfinite(*v) && *v < 10.0 && (zeroAllowed ? *v >= 0.0 : *v > 0.0) ? *v : 0.0;
    };
    r.dustTail = within(Number(rec, 143, 146), true);
    r.ionTail = within(Number(rec, 148, 151), true);
    r.betaMax = within(Number(rec, 153, 155), false);
    r.epochJd = DateAt(rec, 204, 208, 210, 218).value_or(0.0);
    r.validFrom = DateAt(rec, 220, 224, 226, 234).value_or(0.0);
    r.validTo = DateAt(rec, 236, 240, 242, 250).value_or(0.0);
    // T, e and q are taken together or not at all. A NaN fails these comparisons too, so it cannot
    // make a record usable.
    if (t && e && q && *e >= 0 && *e < 10 && *q > 0 && *q < 100) {
        r.perihelionJd = *t;
        r.e = *e;
        r.q = *q;
        r.usable = true;
    }
    return r;
}

}  // namespace

std::optional<ElementFile> ParseElementRecords(const std::string& bytes, std::string& why)
{
    ElementFile out;
    size_t pos = 0;
    int group = -1;  // the object that "+" records join; -1 = none or an "N" group
    while (pos < bytes.size()) {
        // Blank lines and an end-of-file mark after the last record are no record.
        if (bytes.find_first_not_of(" \t\r\n\x1a", pos) == std::string::npos) break;
        // A record ends in CR LF or LF after 187, 203, 254 or 415 columns; the last full record may also
        // end with the file.
        size_t length = 0, end = 0;
        // The lengths are tried shortest first and the first one followed by a line end wins, so a
        // short record is not joined with the text after it.
        for (size_t cols : {size_t(187), size_t(203), size_t(254), size_t(415)}) {
            if (pos + cols + 1 < bytes.size() && bytes[pos + cols] == '\r' && bytes[pos + cols + 1] == '\n') end = 2;
            else if (pos + cols < bytes.size() && bytes[pos + cols] == '\n') end = 1;
            else if (cols == 415 && pos + cols == bytes.size()) end = 0;
            else continue;
            length = cols;
            break;
        }
        if (length == 0) {
            const std::string reason = "element record " + std::to_string(out.records.size() + 1) + " (byte " +
                                       std::to_string(pos) + ") is cut or has no line end at a record length";
            if (out.records.empty()) {
                why = reason;
                return std::nullopt;
            }
            out.dropped = reason + "; it and the rest of the file were not read";
            break;
        }
        std::string rec = bytes.substr(pos, length);
        // Short records are padded with blanks, so ParseRecord finds their missing columns empty.
        rec.resize(415, ' ');
        pos += length + end;
        ElementRecord r = ParseRecord(rec);
        const int number = int(out.records.size());
        if (r.kind == 'C' || r.kind == 'M') {
            out.objects.push_back({number, 1});
            group = int(out.objects.size()) - 1;
        } else if (r.kind == '+') {
            // The records of a group are adjacent, because a record of another kind starts a new
            // group or ends this one; firstRecord + i therefore reaches them. Without an open
            // group a "+" record is kept but belongs to no object.
            if (group >= 0) out.objects[size_t(group)].recordCount++;
        } else {
            group = -1;  // "N" and unknown kinds start a group without a number
        }
        out.records.push_back(std::move(r));
    }
    return out;
}

std::optional<ElementFile> ReadElementFile(const std::string& path, std::string& why)
{
    QFile file(QString::fromStdString(path));
    if (file.size() > kMaxElementFileBytes || !file.open(QIODevice::ReadOnly)) {
        why = "element file cannot be read or is too large";
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    return ParseElementRecords(data.toStdString(), why);
}

// The reference returned lives no longer than file. Without a usable set the object's first record
// comes back, so the caller has to look at usable.
const ElementRecord& ChooseElementSet(const ElementFile& file, const ElementObject& obj, double jdUt)
{
    const ElementRecord* best = &file.records[size_t(obj.firstRecord)];
    double bestGap = 1e300;
    for (int i = 0; i < obj.recordCount; ++i) {
        const ElementRecord& r = file.records[size_t(obj.firstRecord + i)];
        if (!r.usable) continue;
        if (r.validFrom > 0 && r.validTo > 0 && jdUt >= r.validFrom && jdUt <= r.validTo) return r;
        // A set without an epoch is measured from its perihelion time. Of sets 40 and 15 days away
        // the second wins; on a tie the earlier record stays.
        const double gap = std::fabs((r.epochJd > 0 ? r.epochJd : r.perihelionJd) - jdUt);
        if (gap < bestGap) bestGap = gap, best = &r;
    }
    return *best;
}

}  // namespace chart
