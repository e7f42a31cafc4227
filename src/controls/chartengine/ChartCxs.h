// Extension star catalogues (.cxs): a user-supplied GSC-ACT, Tycho or Tycho-2 catalogue converted by
// tools/cxs-build into one file the engine maps read-only. Little-endian throughout:
//
//   header   "CXS1", uint32 kind (1 GSC-ACT, 2 Tycho, 3 Tycho-2), uint32 record count,
//            int32 faintest V magnitude x 1000, uint32 zone count (always 1152)
//   zones    per zone uint32 first record, uint32 record count; zone = band x 48 + column, bands of 7.5
//            degrees of declination from -90, columns of 7.5 degrees of right ascension from 0h; the zones
//            follow each other without gaps and hold every record
//   records  24 bytes, brightest first within a zone: 12-byte fixed-point J2000 place, int16 V, BT and VT
//            x 1000 (-32768 = none), uint8 GSC class bits (1 star, 2 galaxy, 4 blend, 8 non-star,
//            16 artifact), uint8 flags, uint32 identifier (Tycho: TYC1 << 18 | TYC2 << 3 | TYC3; GSC:
//            region << 18 | number)
//
// The header and the zone index are checked against the file's size before any record is read; a file
// that fails is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QFile;

namespace chart {

struct ChartState;

constexpr int kCxsBands = 24, kCxsColumns = 48, kCxsZones = kCxsBands * kCxsColumns;
constexpr std::size_t kCxsHeaderBytes = 20, kCxsZoneBytes = 8, kCxsRecordBytes = 24;
constexpr long long kMaxCxsFileBytes = 4LL * 1024 * 1024 * 1024;
constexpr int kCxsNoMagnitude = -32768;

enum class CxsKind { GscAct = 1, Tycho = 2, Tycho2 = 3 };

struct CxsHeader {
    CxsKind kind = CxsKind::Tycho2;
    std::uint32_t records = 0;
    double faintest = 0.0;
};

struct CxsStar {
    double raDeg = 0.0, decDeg = 0.0;  // J2000
    std::optional<double> v, bt, vt;
    std::uint8_t classes = 0, flags = 0;
    std::uint32_t id = 0;
};

// Checks the header and zone index of a whole file's bytes; the header, or nullopt and why.
std::optional<CxsHeader> ValidateCxs(const unsigned char* data, std::size_t size, std::string& why);
// The zone of a J2000 place (degrees).
int CxsZoneOf(double raDeg, double decDeg);
// "TYC 1234-567-1" or "GSC 1234-00567".
std::string CxsIdText(CxsKind kind, std::uint32_t id);

class ExtensionCatalog {
public:
    ~ExtensionCatalog();
    // Maps a file read-only and validates it; null and why when it cannot be used.
    static std::shared_ptr<const ExtensionCatalog> Open(const std::string& path, std::string& why);

    const CxsHeader& Header() const { return m_header; }
    // First record and count of a zone.
    std::pair<std::uint32_t, std::uint32_t> Zone(int zone) const;
    CxsStar Star(std::uint32_t index) const;  // index < Header().records

private:
    ExtensionCatalog() = default;
    std::unique_ptr<QFile> m_file;
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    CxsHeader m_header;
};

// An extension star's own values (".id", ".magnitude.bt", ".type" ...); nullopt for the suffixes the sky
// model answers (places, constellation).
std::optional<std::string> ExtensionStarAnswer(const ExtensionCatalog& catalog, int n, std::string_view suffix);

// The extension catalogue the chart uses now: the one Star.Catalog names, or the switch catalogue while
// Star.Catalog.Switch is on and the view is 10 degrees or narrower; null when none is chosen or loaded.
const ExtensionCatalog* ActiveExtension(const ChartState& state);
// Extension slot (0 GSC-ACT, 1 Tycho-2, 2 Tycho, the order of Star.Catalog) of a file row's key, or -1.
int ExtensionSlotOfKey(std::string_view key);
// The kind of catalogue a slot holds.
CxsKind ExtensionKindOfSlot(int slot);

}  // namespace chart
