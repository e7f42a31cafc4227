// Reading the chart's converted data files (tools/chart-data): a magic, a record count and size, then
// little-endian records. Every read past the end gives zeros; the callers check each value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace chart {

// 256 MiB. The limit is tested before the buffer is sized, so an oversized file costs no memory.
inline constexpr std::uint64_t kMaxChartFileBytes = 256ull << 20;

// Loads the whole file into memory and reads it through a single cursor. Open must succeed first;
// after that each read moves the cursor, so fields have to be taken in the order they are stored.
class ChartDataFile {
public:
    bool Open(const std::string& path, const char (&magic)[9], std::uint32_t recordSize, std::string& why)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return why = path + ": missing", false;
        in.seekg(0, std::ios::end);
        // A failed tellg gives -1, which turns into a huge unsigned number and is refused by the
        // size test below.
        const auto size = std::uint64_t(in.tellg());
        if (size > kMaxChartFileBytes) return why = path + ": too large", false;
        in.seekg(0);
        m_data.resize(size_t(size));
        if (!in.read(m_data.data(), std::streamsize(size))) return why = path + ": cannot be read", false;
        if (size < 16 || std::memcmp(m_data.data(), magic, 8) != 0) return why = path + ": not a chart data file", false;
        m_pos = 8;
        m_count = U32();
        // The header is 16 bytes: magic, count and record size. The product is taken in 64 bits so
        // that a large count cannot wrap, and bytes left over after the last record are accepted.
        if (U32() != recordSize || std::uint64_t(m_count) * recordSize > size - 16)
            return why = path + ": damaged header", false;
        m_path = path;
        return true;
    }
    std::uint32_t Count() const { return m_count; }
    bool Has(size_t n) const { return m_pos + n <= m_data.size(); }
    // At the end of the data the cursor stays where it is and the result is 0.
    std::uint8_t U8() { return Has(1) ? std::uint8_t(m_data[m_pos++]) : 0; }
    std::uint16_t U16() { return std::uint16_t(U8() | (U8() << 8)); }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(U8()) << (8 * i);
        return v;
    }
    std::int32_t I32() { return std::int32_t(U32()); }
    float F32()
    {
        const std::uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double F64()
    {
        const std::uint64_t lo = U32(), hi = U32();
        const std::uint64_t u = lo | (hi << 32);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    void Bytes(char* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i) out[i] = char(U8());
    }
    size_t Pos() const { return m_pos; }
    const std::vector<char>& Data() const { return m_data; }
    bool Fail(std::string& why, const std::string& what) const
    {
        why = m_path + ": " + what;
        return false;
    }

private:
    std::vector<char> m_data;
    size_t m_pos = 0;
    std::uint32_t m_count = 0;
    std::string m_path;
};

inline bool PlaceOk(double ra, double dec)
{
    // NaN and infinity are refused, and both 0 and 360 degrees of right ascension are allowed.
    return std::isfinite(ra) && std::isfinite(dec) && ra >= 0.0 && ra <= 360.0 && dec >= -90.0 && dec <= 90.0;
}

}  // namespace chart
