/*
 * Maps a converted star catalogue into memory, checks its layout once, and then decodes stars from
 * the mapped bytes on demand. Open runs ValidateCxs over the whole file before it hands out a
 * catalogue, and Zone and Star rely on that check when they compute offsets without looking at the
 * file size again. ExtensionStarAnswer turns one decoded star into the text of a property.
 * ActiveExtension picks, from the chart's state, which of the loaded catalogues is in use.
 */
#include "ChartCxs.h"

#include "ChartState.h"
#include "ChartStateValue.h"
#include "ChartValue.h"
#include "FxConv.h"
#include "PropertyRegistry.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace chart {

namespace {

// Builds the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters; the caller must make sure four bytes are there.
std::uint32_t U32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::int16_t I16(const unsigned char* p) { return std::int16_t(std::uint16_t(p[0]) | (std::uint16_t(p[1]) << 8)); }

// Stored values are thousandths of a magnitude, so 12345 gives 12.345. The marker for no value has
// to be tested before the division, or it would come out as a star of magnitude -32.768.
std::optional<double> Magnitude(const unsigned char* p)
{
    const int v = I16(p);
    if (v == kCxsNoMagnitude) return std::nullopt;
    return v / 1000.0;
}

}  // namespace

// The order of the checks matters: the size test comes first so that the header fields can be
// read, and the exact file size is settled before the zone index is walked.
std::optional<CxsHeader> ValidateCxs(const unsigned char* data, std::size_t size, std::string& why)
{
    auto bad = [&why](const char* reason) {
        why = reason;
        return std::nullopt;
    };
    if (!data || size < kCxsHeaderBytes || std::string_view(reinterpret_cast<const char*>(data), 4) != "CXS1")
        return bad("not an extension catalogue (no CXS1 header)");
    CxsHeader h;
    const std::uint32_t kind = U32(data + 4);
    if (kind < 1 || kind > 3) return bad("unknown catalogue kind");
    h.kind = CxsKind(kind);
    h.records = U32(data + 8);
    const std::int32_t faintest = std::int32_t(U32(data + 12));
    if (faintest < -2000 || faintest > 25000) return bad("faintest magnitude out of range");
    h.faintest = faintest / 1000.0;
    if (U32(data + 16) != std::uint32_t(kCxsZones)) return bad("zone count is not 1152");
    // Header and zone index take 20 + 1152 x 8 = 9236 bytes, so a file with 2 records must be
    // exactly 9284 bytes long. The sum is done in 64 bits because a 32-bit record count times 24
    // would not fit in 32.
    const unsigned long long expected =
        kCxsHeaderBytes + kCxsZones * kCxsZoneBytes + (unsigned long long)h.records * kCxsRecordBytes;
    if (expected != size) return bad("file size does not match the record count");
    // Running total of the records claimed so far; each zone must start exactly there. With 100
    // records, zones (0, 40), (40, 60) and then (100, 0) to the end pass, empty zones included.
    // Being 64 bits wide, it cannot wrap before the comparison with the record count.
    std::uint64_t next = 0;
    for (int z = 0; z < kCxsZones; ++z) {
        const unsigned char* e = data + kCxsHeaderBytes + size_t(z) * kCxsZoneBytes;
        if (U32(e) != next) return bad("zone index has a gap or an overlap");
        next += U32(e + 4);
        if (next > h.records) return bad("zone index runs past the records");
    }
    if (next != h.records) return bad("zone index does not cover every record");
    return h;
}

// For RA 100, Dec 20 the band is floor(110 / 7.5) = 14 and the column int(13.3) = 13, so the zone
// is 14 x 48 + 13 = 685. The clamp puts Dec +90, which would give band 24, into the last band, and
// a right ascension outside 0 to 360 is wrapped first.
int CxsZoneOf(double raDeg, double decDeg)
{
    int band = int(std::floor((decDeg + 90.0) / 7.5));
    band = std::clamp(band, 0, kCxsBands - 1);
    double ra = std::fmod(raDeg, 360.0);
    if (ra < 0) ra += 360.0;
    const int column = std::clamp(int(ra / 7.5), 0, kCxsColumns - 1);
    return band * kCxsColumns + column;
}

// The region sits above bit 18 in both layouts. For Tycho, 323490233 splits into 1234, 567 and 1
// and gives "TYC 1234-567-1"; for GSC the low 18 bits are a single number padded to five digits.
std::string CxsIdText(CxsKind kind, std::uint32_t id)
{
    char text[32];
    if (kind == CxsKind::GscAct)
        std::snprintf(text, sizeof text, "GSC %u-%05u", unsigned(id >> 18), unsigned(id & 0x3ffff));
    else
        std::snprintf(text, sizeof text, "TYC %u-%u-%u", unsigned(id >> 18), unsigned((id >> 3) & 0x7fff), unsigned(id & 7));
    return text;
}

ExtensionCatalog::~ExtensionCatalog()
{
    // Runs before the members are destroyed, so the QFile that made the mapping still exists. The
    // cast is there because unmap takes a non-const pointer.
    if (m_file && m_data) m_file->unmap(const_cast<unsigned char*>(m_data));
}

std::shared_ptr<const ExtensionCatalog> ExtensionCatalog::Open(const std::string& path, std::string& why)
{
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile() || !info.isReadable()) {
        why = "extension catalogue is missing, unreadable or not a regular file: " + path;
        return nullptr;
    }
    if (info.size() > kMaxCxsFileBytes || info.size() < qint64(kCxsHeaderBytes)) {
        why = "extension catalogue has an impossible size: " + path;
        return nullptr;
    }
    // The constructor is private, which rules out make_shared here. From this point each early
    // return drops cat, and its destructor releases the mapping if there is one.
    std::shared_ptr<ExtensionCatalog> cat(new ExtensionCatalog);
    cat->m_file = std::make_unique<QFile>(info.filePath());
    if (!cat->m_file->open(QIODevice::ReadOnly)) {
        why = "extension catalogue cannot be opened: " + path;
        return nullptr;
    }
    cat->m_size = size_t(cat->m_file->size());
    cat->m_data = cat->m_file->map(0, qint64(cat->m_size));
    if (!cat->m_data) {
        why = "extension catalogue cannot be mapped: " + path;
        return nullptr;
    }
    std::string reason;
    auto header = ValidateCxs(cat->m_data, cat->m_size, reason);
    if (!header) {
        why = reason + ": " + path;
        return nullptr;
    }
    cat->m_header = *header;
    return cat;
}

std::pair<std::uint32_t, std::uint32_t> ExtensionCatalog::Zone(int zone) const
{
    if (zone < 0 || zone >= kCxsZones) return {0, 0};
    const unsigned char* e = m_data + kCxsHeaderBytes + size_t(zone) * kCxsZoneBytes;
    return {U32(e), U32(e + 4)};
}

CxsStar ExtensionCatalog::Star(std::uint32_t index) const
{
    CxsStar s;
    // An index past the end gives a default star, at 0, 0 and without magnitudes, instead of a
    // read beyond the mapping.
    if (index >= m_header.records) return s;
    const unsigned char* r = m_data + kCxsHeaderBytes + size_t(kCxsZones) * kCxsZoneBytes + size_t(index) * kCxsRecordBytes;
    tagAD ad{};
    FxToAd(r, &ad);
    s.raDeg = ad.a;
    s.decDeg = ad.b;
    s.v = Magnitude(r + 12);
    s.bt = Magnitude(r + 14);
    s.vt = Magnitude(r + 16);
    s.classes = r[18];
    s.flags = r[19];
    s.id = U32(r + 20);
    return s;
}

// n counts from 1 while records count from 0. An empty string means the suffix is known but this
// catalogue has nothing for it, "*" means a missing magnitude or colour, and nullopt means the
// suffix is not handled here.
std::optional<std::string> ExtensionStarAnswer(const ExtensionCatalog& catalog, int n, std::string_view s)
{
    if (n < 1 || std::uint32_t(n) > catalog.Header().records) return std::nullopt;
    const CxsStar star = catalog.Star(std::uint32_t(n - 1));
    const CxsKind kind = catalog.Header().kind;
    auto number = [](const std::optional<double>& v) { return v ? FormatReal(std::round(*v * 1000.0) / 1000.0) : std::string("*"); };
    if (s == "id") return CxsIdText(kind, star.id);
    // Drops the four characters "TYC " and leaves the bare number, as in "1234-567-1".
    if (s == "tychonumber") return kind == CxsKind::GscAct ? std::string() : CxsIdText(kind, star.id).substr(4);
    if (s == "magnitude") return number(star.v);
    if (s == "magnitude.bt") return number(star.bt);
    if (s == "magnitude.vt") return number(star.vt);
    if (s == "magnitude.bv") {
        // The Johnson colour from the Tycho one (ESA 1997, vol. 1, 1.3).
        if (!star.bt || !star.vt) return std::string("*");
        // BT 10.5 and VT 10.0 give 0.850 x 0.5 = 0.425.
        return FormatReal(std::round(0.850 * (*star.bt - *star.vt) * 1000.0) / 1000.0);
    }
    if (s == "type") {
        if (kind != CxsKind::GscAct) return std::string();
        static const char* const kClasses[] = {"Star", "Galaxy", "Blend", "Nonstar", "Artifact"};
        std::string out;
        // Bit b selects word b, so classes 5 (bits 0 and 2) reads "Star,Blend".
        for (int b = 0; b < 5; ++b)
            if (star.classes & (1 << b)) out += (out.empty() ? "" : ",") + std::string(kClasses[b]);
        return out;
    }
    for (const char* empty : {"name", "japanesename", "englishname", "hipparcosnumber", "hdnumber", "saonumber",
                              "variablename", "bayerletter", "flamsteednumber", "spectraltype", "propermotion.ra",
                              "propermotion.dec"})
        if (s == empty) return std::string();
    return std::nullopt;
}

int ExtensionSlotOfKey(std::string_view key)
{
    if (key == "star.catalog.gsc.file") return 0;
    if (key == "star.catalog.tycho2.file") return 1;
    if (key == "star.catalog.tycho.file") return 2;
    return -1;
}

// Slots and CxsKind values are ordered differently: slot 1 is Tycho2, whose value is 3, and slot 2
// is Tycho, whose value is 2, so a cast cannot replace this. Any other slot, -1 included, also
// comes out as Tycho, so test the slot first.
CxsKind ExtensionKindOfSlot(int slot)
{
    return slot == 0 ? CxsKind::GscAct : slot == 1 ? CxsKind::Tycho2 : CxsKind::Tycho;
}

const ExtensionCatalog* ActiveExtension(const ChartState& state)
{
    int slot = -1;
    const ChartValue* catalog = StateValue(state, "star.catalog");
    if (catalog && catalog->number >= 1) {
        // Star.Catalog counts from 1, with values below 1 leaving the choice to the switch, while
        // the switch's own catalogue value is already a slot: 2 here and 1 there both mean
        // Tycho-2.
        slot = int(catalog->number) - 1;
    } else if (const ChartValue* sw = StateValue(state, "star.catalog.switch"); sw && sw->flag) {
        const ChartValue* angle = StateValue(state, "view.angle");
        const ChartValue* which = StateValue(state, "star.catalog.switch.catalog");
        if (angle && angle->number <= 10.0 && which) slot = int(which->number);
    }
    if (slot < 0 || slot >= int(state.extension.size())) return nullptr;
    // The state keeps ownership, so the pointer is good while that slot holds the catalogue. A
    // chosen slot with nothing loaded gives null and does not fall back to the switch.
    return state.extension[size_t(slot)].get();
}

}  // namespace chart
