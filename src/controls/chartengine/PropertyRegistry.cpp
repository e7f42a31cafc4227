/*
 * Finds the catalogue row that belongs to a dotted property path. MakePathKey turns a parsed
 * reference into a key plus the numbers taken out of it, and PatternKey turns a spelling with %d
 * into the same form. Both finish with ApplyAliases, and a change to the normalising in one must
 * be matched in the other or lookups miss. The registry indexes the rows once, and Find answers a
 * row position or -1.
 */
#include "PropertyRegistry.h"

#include "FwCheck.h"

#include <cctype>

namespace chart {

namespace {

// "no12" -> "no#" with 12, "#3" -> "##" with 3; false when the segment is not numbered.
bool SplitNumbered(const std::string& folded, std::string& pattern, int& index)
{
    static const char* const kPrefixes[] = {"nameno", "vno", "no", "#"};
    for (const char* prefix : kPrefixes) {
        const std::string_view p(prefix);
        // Something must follow the prefix, so a bare "no" is an ordinary segment.
        if (folded.size() <= p.size() || folded.compare(0, p.size(), p) != 0) continue;
        const std::string_view digits = std::string_view(folded).substr(p.size());
        // Six digits at most keep std::stoi within int.
        if (digits.size() > 6) return false;
        // Rejects ordinary words that share a prefix, such as "north", where "rth" is left after
        // "no".
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        pattern = std::string(p) + "#";
        index = std::stoi(std::string(digits));
        return true;
    }
    return false;
}

// Expects folded segments with numbers already replaced, and rewrites them in place.
void ApplyAliases(std::vector<std::string>& segs)
{
    if (segs.empty()) return;
    if (segs[0] == "deepskyobject") segs[0] = "deepsky";
    // solar.moon.x becomes solar.planet.earth.satellite.moon.x, so both spellings share one row.
    if (segs.size() >= 2 && segs[0] == "solar" && segs[1] == "moon") {
        segs[1] = "planet";
        segs.insert(segs.begin() + 2, {"earth", "satellite", "moon"});
    }
    if (segs.size() >= 2 && segs[0] == "coordinatesline") {
        if (segs[1] == "equatorialgrid") segs[1] = "equatorial2000grid";
        if (segs[1] == "equator") segs[1] = "equator2000";
    }
}

}  // namespace

std::optional<PathKey> MakePathKey(const ChartRef& ref)
{
    PathKey out;
    std::vector<std::string> segs;
    segs.reserve(ref.segments.size());
    for (const RefSegment& seg : ref.segments) {
        // A segment with a constructor call has no catalogue key.
        if (seg.call) return std::nullopt;
        std::string pattern;
        int index = 0;
        if (SplitNumbered(seg.folded, pattern, index)) {
            segs.push_back(pattern);
            // Indexes are kept in path order, one for each "#" in the key; the aliases add or
            // remove none.
            out.indexes.push_back(index);
        } else {
            segs.push_back(seg.folded);
        }
    }
    ApplyAliases(segs);
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i) out.key += '.';
        out.key += segs[i];
    }
    return out;
}

std::string PatternKey(std::string_view spelling)
{
    std::vector<std::string> segs;
    size_t start = 0;
    for (size_t i = 0; i <= spelling.size(); ++i) {
        if (i < spelling.size() && spelling[i] != '.') continue;
        std::string seg = FoldAscii(spelling.substr(start, i - start));
        // "No%d" becomes "no#", the pattern SplitNumbered makes from "no12".
        if (const size_t p = seg.find("%d"); p != std::string::npos) seg.replace(p, 2, "#");
        segs.push_back(std::move(seg));
        start = i + 1;
    }
    ApplyAliases(segs);
    std::string key;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i) key += '.';
        key += segs[i];
    }
    return key;
}

const PropertyRegistry& PropertyRegistry::Instance()
{
    // Built on the first call; C++ guarantees that concurrent first calls construct it once.
    static const PropertyRegistry registry;
    return registry;
}

PropertyRegistry::PropertyRegistry() : m_rows(BuildCatalog())
{
    // A first pass of its own, because a row may refer to one further down. The index holds
    // positions, so m_rows must not be reordered afterwards.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const bool inserted = m_index.emplace(m_rows[i].key, int(i)).second;
        FW_CHECK(inserted, "duplicate chart property row");
    }
    for (PropertyDef& row : m_rows) {
        if (row.other.empty()) continue;
        auto it = m_index.find(row.other);
        FW_CHECK(it != m_index.end(), "chart property row refers to an unknown row");
        // The name is resolved to a position here, so later use needs no lookup; it must be
        // written in key form.
        row.otherRow = it->second;
    }
}

int PropertyRegistry::Find(std::string_view key) const
{
    auto it = m_index.find(std::string(key));
    return it == m_index.end() ? -1 : it->second;
}

}  // namespace chart
