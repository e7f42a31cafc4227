/*
 * Decodes the chart engine's packed tables into sorted lists and UTF-8 names. Constellation names
 * are read by offset from one shared name block, and the ordering and lookup functions both go
 * through FindConsName, so they agree on what a record is called. Star designations and deep-sky
 * entries are unpacked from bit fields, filtered by constellation or by range and type, and then
 * sorted. The functions keep no state between calls; the range and type tables here are constant.
 */
#include "FindTables.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include <QCollator>
#include <QLocale>
#include <QString>

std::string FindUtf8Prefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return std::string(text);
    // text[end] is the first byte to be dropped. For "aα" with maxBytes 2 it is the second byte of
    // α, so end steps back to 1 and the result is "a".
    size_t end = maxBytes;
    // step back over continuation bytes to the start of the character that would be cut
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string FindTableName(const chart::ChartConstellationTable& table, std::uint32_t offset)
{
    if (offset >= table.names.size()) return {};
    const char* start = table.names.data() + offset;
    // The search for the terminator is limited to the rest of the block, so a last name without a
    // zero ends with the block.
    const size_t room = table.names.size() - offset;
    return std::string(start, strnlen(start, room));
}

std::string FindConsName(const chart::ChartConstellationTable& table, int record, int naming)
{
    if (record < 0 || record >= static_cast<int>(table.records.size())) return {};
    const chart::ChartConstellationRecord& r = table.records[record];
    switch (naming) {
    case FIND_CONS_LATIN: return FindTableName(table, r.latin);
    case FIND_CONS_ABBREVIATION: return FindTableName(table, r.abbr);
    default: return FindTableName(table, r.japanese);
    }
}

std::vector<int> FindConsOrder(const chart::ChartConstellationTable& table, int naming)
{
    const int count = static_cast<int>(table.records.size());
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Names stay indexed by record number while only order is rearranged, so the comparisons must
    // look names up through the record numbers they are given.
    std::vector<std::string> names(count);
    for (int i = 0; i < count; ++i) names[i] = FindConsName(table, i, naming);
    if (naming != FIND_CONS_LATIN && naming != FIND_CONS_ABBREVIATION) {
        QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
        std::vector<QString> keys(count);
        for (int i = 0; i < count; ++i) keys[i] = QString::fromUtf8(names[i]);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return collator.compare(keys[a], keys[b]) < 0; });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
    }
    return order;
}

int FindConsRecord(const chart::ChartConstellationTable& table, int naming, const std::string& name)
{
    // Among records with equal names the lowest record number wins.
    for (int i = 0; i < static_cast<int>(table.records.size()); ++i)
        if (FindConsName(table, i, naming) == name) return i;
    return -1;
}

const char* FindGreekLetter(int letter)
{
    static const char* const kLetters[24] = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ",
                                             "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
    return letter >= 1 && letter <= 24 ? kLetters[letter - 1] : "";
}

std::vector<FindBayer> FindBayerOf(const std::vector<chart::ChartStarDesignation>& table, int cons)
{
    std::vector<FindBayer> out;
    for (const chart::ChartStarDesignation& d : table) {
        // The upper five bits of b0 hold the letter and the low seven bits of b1 the
        // constellation. The superscript is split: the low three bits of b0 followed by the top
        // bit of b1, giving 0..15. For b0 = 0x09 and b1 = 0x85 that is letter 1, constellation 5
        // and superscript 1 * 2 + 1 = 3, shown as "α3".
        const int letter = d.b0 >> 3;
        if ((d.b1 & 0x7F) != cons || letter < 1 || letter > 24) continue;
        out.push_back({(d.b0 & 7) * 2 + (d.b1 >> 7), letter});
    }
    std::sort(out.begin(), out.end(), [](const FindBayer& a, const FindBayer& b) {
        return a.superscript != b.superscript ? a.superscript < b.superscript : a.letter < b.letter;
    });
    return out;
}

std::string FindBayerText(const FindBayer& bayer)
{
    std::string text = FindGreekLetter(bayer.letter);
    if (bayer.superscript) text += std::to_string(bayer.superscript);
    return text;
}

std::vector<int> FindFlamsteedOf(const std::vector<chart::ChartStarDesignation>& table, int cons)
{
    std::vector<int> out;
    // A b2 of 0 means the star has no number. Equal numbers are all kept.
    for (const chart::ChartStarDesignation& d : table)
        if ((d.b1 & 0x7F) == cons && d.b2 != 0) out.push_back(d.b2);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The position in this table is the range index that callers pass, so reordering rows changes what
// an index selects.
const FindNebulaRange kRanges[FIND_NEBULA_RANGES] = {
    {15606, 0, 1, 110},     {15607, 1, 1, 1000},    {15608, 1, 1001, 2000}, {15609, 1, 2001, 3000},
    {15610, 1, 3001, 4000}, {15611, 1, 4001, 5000}, {15612, 1, 5001, 6000}, {15613, 1, 6001, 7000},
    {15614, 1, 7001, 9999}, {15600, 2, 1, 1000},    {15601, 2, 1001, 2000}, {15602, 2, 2001, 3000},
    {15603, 2, 3001, 4000}, {15604, 2, 4001, 5000}, {15605, 2, 5001, 9999},
};

// Indexed by type code, so the row order matters: the masks do not simply double from row to row,
// as code 3 has 0x10 and code 4 has 0x08.
const FindNebulaType kTypes[7] = {{1053, 0x01}, {1041, 0x02}, {1052, 0x04}, {1046, 0x10},
                                  {1045, 0x08}, {1040, 0x20}, {1054, 0x40}};

}  // namespace

const FindNebulaRange& FindNebulaRangeAt(int index)
{
    // An index outside the table gives the nearest end, -1 the first range and 20 the last,
    // whereas FindNebulaList returns an empty list for it.
    return kRanges[std::clamp(index, 0, FIND_NEBULA_RANGES - 1)];
}

const char* FindNebulaPrefix(int catalogue)
{
    switch (catalogue) {
    case 0: return "M";
    case 1: return "NGC";
    default: return "IC";
    }
}

const FindNebulaType* FindNebulaTypes() { return kTypes; }

unsigned FindNebulaMaskOfBox(int checkBox)
{
    for (const FindNebulaType& t : kTypes)
        if (t.checkBox == checkBox) return t.mask;
    return 0x01;
}

std::vector<FindNebulaEntry> FindNebulaList(const chart::ChartDeepSkyTable& table, int range, unsigned mask)
{
    std::vector<FindNebulaEntry> out;
    if (range < 0 || range >= FIND_NEBULA_RANGES) return out;
    const FindNebulaRange& r = kRanges[range];
    const int size = static_cast<int>(std::min(table.index.size(), table.positions.size()));
    // Catalogue c occupies the entries from bounds[c] up to but not including bounds[c + 1]. With
    // messierCount 110, catalogue 1 starts at entry 110.
    const int bounds[4] = {0, table.messierCount, table.ngcEnd, table.icEnd};
    // Clamping to the shorter of the two tables keeps both index[i] and positions[i] valid, and an
    // end that lies before begin gives an empty scan.
    const int begin = std::clamp(bounds[r.catalogue], 0, size);
    const int end = std::clamp(bounds[r.catalogue + 1], begin, size);
    for (int i = begin; i < end; ++i) {
        // The number is the low 13 bits of word1, so it cannot exceed 8191.
        const int number = static_cast<int>(table.index[i].word1 & 0x1FFF);
        const int type = static_cast<int>((table.index[i].word0 >> 16) & 0xF);
        // The type field can hold 0..15, so the test against 6 must come before kTypes is indexed.
        if (number < r.first || number > r.last || type > 6 || !(kTypes[type].mask & mask)) continue;
        out.push_back({number, table.positions[i]});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FindNebulaEntry& a, const FindNebulaEntry& b) { return a.number < b.number; });
    return out;
}
