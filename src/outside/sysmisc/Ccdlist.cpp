/*
 * Reads the camera list one record at a time. Open locates the file and resets the reading state,
 * ReadNext goes through the lines until one parses, and ParseLine checks the whole line before it
 * replaces the current record. When ReadNext returns 0, the getters still give the last good
 * record, so callers must test its result. Close ends the reading but keeps the path and the
 * record.
 */
#include "Ccdlist.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FwPaths.h"
#include "VelPath.h"

namespace {

constexpr const char* kListName = "ccdlist.txt";
// ParseLine indexes fields 0 to 16 directly, so this count and those indexes must change together.
constexpr int kFieldCount = 17;
constexpr int kMaxBinning = 64;
constexpr int kMaxBits = 32;
constexpr int kMaxPixels = 1000000;
constexpr double kMaxSizeMm = 1000.0;   // chip and tracking-chip sizes and offset
constexpr double kMaxPixelUm = 1000.0;

// The result points into the caller's text and copies nothing. Stripping '\r' matters because the
// file is opened in binary mode, which leaves it at the end of CRLF lines.
std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Empty fields are kept: "a,,b" gives three fields and a trailing comma adds an empty last one.
// There is no quoting, so a comma inside a name changes the field count. The views are valid only
// as long as the text behind line.
std::vector<std::string_view> Split(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        out.push_back(Trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

// Whole-field numbers in the C form whatever the process locale says.
std::optional<int> ToInt(std::string_view s, int lo, int hi)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Requiring end to reach the end of the field refuses "12x", which from_chars alone would read
    // as 12. A number too large for int is reported through ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<double> ToDouble(std::string_view s, double lo, double hi)
{
    // from_chars accepts a leading minus but no plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan". The finite test is needed because a NaN compares
    // false with both limits and would pass them.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi)
        return std::nullopt;
    return v;
}

}  // namespace

CCcdlist::CCcdlist() = default;

CCcdlist::~CCcdlist() { CCcdlist::Close(); }

int CCcdlist::Open()
{
    // Lets Open be called again to start over from the first record.
    Close();
    CString found;
    if (!CVelPath().VelSearchFile(kListName, found)) {
        m_path = AfxGetShareDir() + "/" + kListName;
        return 0;
    }
    m_path = found;
    m_file.open(m_path.str(), std::ios::in | std::ios::binary);
    m_firstLine = true;
    return m_file.is_open() ? 1 : 0;
}

int CCcdlist::ReadNext()
{
    if (!m_file.is_open()) return 0;
    std::string line;
    while (std::getline(m_file, line)) {
        if (m_firstLine) {
            m_firstLine = false;
            // A UTF-8 byte order mark would otherwise stick to the first maker name or hide a
            // leading '#'.
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        }
        const std::string_view t = Trim(line);
        if (t.empty() || t.front() == '#') continue;
        if (ParseLine(std::string(t))) return 1;
    }
    return 0;
}

void CCcdlist::Close()
{
    if (m_file.is_open()) m_file.close();
    // Reading to the end leaves the end-of-file and fail flags set; they are dropped here.
    m_file.clear();
}

CString CCcdlist::GetFilePath() { return m_path; }

bool CCcdlist::ParseLine(const std::string& line)
{
    const std::vector<std::string_view> f = Split(line);
    // The colour field, f[2], may be empty; maker and model may not.
    if (static_cast<int>(f.size()) != kFieldCount || f[0].empty() || f[1].empty()) return false;
    const auto binning = ToInt(f[3], 1, kMaxBinning);
    const auto bits = ToInt(f[4], 1, kMaxBits);
    const auto maxElec = ToInt(f[5], 0, 2147483647);
    const auto imageW = ToInt(f[6], 1, kMaxPixels);
    const auto imageH = ToInt(f[7], 1, kMaxPixels);
    const auto chipW = ToDouble(f[8], 0.0, kMaxSizeMm);
    const auto chipH = ToDouble(f[9], 0.0, kMaxSizeMm);
    const auto pixelW = ToDouble(f[10], 0.0, kMaxPixelUm);
    const auto pixelH = ToDouble(f[11], 0.0, kMaxPixelUm);
    const auto adu = ToDouble(f[12], 0.0, 1e6);
    const auto noise = ToDouble(f[13], 0.0, 1e6);
    // The range alone would admit values such as -0.5, so a second test below accepts only -1
    // among the negatives.
    const auto trkO = ToDouble(f[14], -1.0, kMaxSizeMm);
    const auto trkW = ToDouble(f[15], 0.0, kMaxSizeMm);
    const auto trkH = ToDouble(f[16], 0.0, kMaxSizeMm);
    if (!binning || !bits || !maxElec || !imageW || !imageH || !chipW || !chipH || !pixelW || !pixelH || !adu ||
        !noise || !trkO || !trkW || !trkH)
        return false;
    // An offset is -1 (no tracking chip) or a distance.
    if (*trkO < 0 && *trkO != -1.0) return false;

    // Assignment starts only after the checks have passed, so a refused line leaves the previous
    // record whole.
    m_maker = CString(f[0]);
    m_model = CString(f[1]);
    m_color = CString(f[2]);
    m_binning = *binning;
    m_bits = *bits;
    m_maxElec = *maxElec;
    m_imageW = *imageW;
    m_imageH = *imageH;
    m_chipW = *chipW;
    m_chipH = *chipH;
    m_pixelW = *pixelW;
    m_pixelH = *pixelH;
    m_adu = *adu;
    m_noise = *noise;
    m_trkO = *trkO;
    m_trkW = *trkW;
    m_trkH = *trkH;
    return true;
}
