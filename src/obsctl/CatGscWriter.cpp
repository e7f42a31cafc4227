/*
 * Sorts stars into eight magnitude layers and saves each as a star file plus an offset file in the
 * form CCatGscReader reads. Stars come from a text list, which ReadList parses into a vector for
 * the caller to hand to Write, or from the simulated sky, whose methods call Write themselves.
 * Write files stars with the lookup that shares its numbering with the region index, so writer and
 * reader agree on region numbers. The methods return 1 on success and 0 with a message in
 * m_strError.
 */
#include "CatGscWriter.h"

#include "SimStarSky.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "AngleMath.h"
#include "CatGscIndex.h"
#include "FxConv.h"

namespace {

constexpr int kStarRecordBytes = 20;
// Lower magnitude bound (hundredths) of layers 2..8; layer 1 takes everything brighter than 8.00.
constexpr int kLayerLower[8] = {-9900, 800, 900, 1000, 1100, 1200, 1300, 1400};

// A bound belongs to the fainter layer: 799 goes to the first layer, 800 to the second. The bounds
// have to match those in the reader, which skips layers by them.
int LayerOf(int hundredths)
{
    int layer = 0;
    while (layer < 7 && hundredths >= kLayerLower[layer + 1]) ++layer;
    return layer;
}

struct Entry {
    int region;
    int mag;  // hundredths
    // Points into the caller's vector, which must stay unchanged while Write runs.
    const CCatGscWriterStar* star;
};

void PutLe32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed write leaves
// the previous file in place.
bool Save(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

int CCatGscWriter::Write(const char* folder, const std::vector<CCatGscWriterStar>& stars)
{
    m_strError.Empty();
    const QString dir = QString::fromUtf8(folder ? folder : "").replace('\\', '/');
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        m_strError.Format("Cannot create the catalogue folder \"%s\".", folder ? folder : "");
        return 0;
    }
    std::vector<Entry> layers[8];
    for (const CCatGscWriterStar& s : stars) {
        // Stars with a non-finite value are left out without an error, as no region or layer can
        // be worked out for them.
        if (!std::isfinite(s.ra) || !std::isfinite(s.dec) || !std::isfinite(s.mag)) continue;
        // The clamp limits the result to -9900..9900, which fits the record's signed 16 bits.
        const int mag = static_cast<int>(std::lround(std::clamp(s.mag, -99.0, 99.0) * 100.0));
        layers[LayerOf(mag)].push_back({CatGscSmallRegionOf(s.ra, s.dec), mag, &s});
    }
    for (int layer = 0; layer < 8; ++layer) {
        std::vector<Entry>& list = layers[layer];
        // Region order lets the loop below go through the list once. Brightness order within a
        // region is what allows the reader to stop at the first star past its limit.
        std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
            return a.region != b.region ? a.region < b.region : a.mag < b.mag;
        });
        QByteArray dat, idx;
        dat.reserve(static_cast<qsizetype>(list.size()) * kStarRecordBytes);
        size_t next = 0;
        // Runs one step past the last region, so the final offset is the size of the star file.
        // Two stars in region 0, none in 1 and one in 2 give offsets 0, 40, 40, 60. A layer
        // without stars still gets a full index, which the reader requires.
        for (int m = 0; m <= GSC_SMALL_REGIONS; ++m) {
            PutLe32(idx, static_cast<std::uint32_t>(dat.size()));
            for (; m < GSC_SMALL_REGIONS && next < list.size() && list[next].region == m; ++next) {
                unsigned char rec[kStarRecordBytes] = {};
                // The same wrap and clamp as in CatGscSmallRegionOf, so the stored position
                // matches the one used to choose the region.
                const tagAD ad{degmal(list[next].star->ra), std::clamp(list[next].star->dec, -90.0, 90.0)};
                AdToFx(&ad, rec);
                const auto mag = static_cast<std::uint16_t>(static_cast<std::int16_t>(list[next].mag));
                rec[12] = static_cast<unsigned char>(mag & 0xFF);
                rec[13] = static_cast<unsigned char>(mag >> 8);
                rec[15] = static_cast<unsigned char>(list[next].star->classFlags);
                dat.append(reinterpret_cast<const char*>(rec), kStarRecordBytes);
            }
        }
        const QString base = dir + QString("/VELGSC%1.").arg(layer + 1);
        if (!Save(base + "DAT", dat) || !Save(base + "IDX", idx)) {
            m_strError.Format("Cannot write the catalogue layer %d in \"%s\".", layer + 1, folder);
            return 0;
        }
    }
    return 1;
}

// Appends to *stars without clearing it, and stars read before a bad line remain there. Right
// ascension is not range-checked because Write wraps it.
int CCatGscWriter::ReadList(const char* path, std::vector<CCatGscWriterStar>* stars)
{
    m_strError.Empty();
    std::ifstream in(path ? path : "");
    if (!in) {
        m_strError.Format("Cannot open the star list \"%s\".", path ? path : "");
        return 0;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error message matches the file.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        CCatGscWriterStar s{};
        if (!(fields >> s.ra >> s.dec >> s.mag) || s.dec < -90.0 || s.dec > 90.0) {
            m_strError.Format("%s:%d: expected \"ra dec mag [class]\" with -90 <= dec <= 90.", path, number);
            return 0;
        }
        // A missing or unreadable class becomes 1, since flags of 0 would match no classMask in
        // the reader.
        if (!(fields >> s.classFlags)) s.classFlags = 1;
        stars->push_back(s);
    }
    return 1;
}

// Replaces all eight layers in the folder, including those that limitMag leaves empty.
int CCatGscWriter::WriteSimSky(const char* folder, double raDeg, double decDeg, double radiusDeg, double limitMag)
{
    std::vector<CCatGscWriterStar> list;
    for (const SimSkyStar& s : SimSkyStars(raDeg, decDeg, radiusDeg, limitMag)) list.push_back({s.ra, s.dec, s.mag, 1});
    return Write(folder, list);
}

int CCatGscWriter::WriteWholeSimSky(const char* folder, double limitMag)
{
    std::vector<CCatGscWriterStar> list;
    const std::vector<SimSkyStar> sky = SimSkyAllStars(limitMag);
    list.reserve(sky.size());
    for (const SimSkyStar& s : sky) list.push_back({s.ra, s.dec, s.mag, 1});
    return Write(folder, list);
}
