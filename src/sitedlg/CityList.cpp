/*
 * Converts between the bytes of the city list file and a tree of CityNode, and tells whether a
 * name can be stored in that file. Reading goes line by line through CityListParse, which uses
 * Field for the numbers and tracks the open folders by depth. Writing goes from CityListFormat
 * through the recursive FormatFolder to CityLine. Both directions rely on the same fixed columns,
 * so a change to the layout in CityLine needs the matching offsets in CityListParse. Names are
 * measured and cut as code page 932 bytes, not as characters.
 */
#include "CityList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "Cp932.h"
#include "SiteDlgStrings.h"
#include "FwNumbers.h"

namespace {

constexpr size_t kLineBytes = 255;
// 40 bytes of name, then 29 bytes of numbers, letters, signs and blanks as CityLine prints them.
constexpr size_t kCityLineBytes = 69;

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// A field's number: blanks around one finite decimal number within [low, high], else nullopt.
std::optional<double> Field(const std::string& line, size_t from, size_t length, double low, double high)
{
    const std::string text = line.substr(from, length);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    // Only digits, signs and points may form the number, which shuts out exponents, hexadecimal
    // and words such as "nan" that a strtod-like parser could accept.
    for (size_t i = first; i < text.size() && text[i] != ' '; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && !std::strchr("+-.", text[i])) return std::nullopt;
    char* end = nullptr;
    const double value = FwStrtod(text.c_str() + first, &end);
    // Something must have been converted, and only blanks may follow it: " 12 " is 12, but "1 2"
    // and "1-2" are refused.
    if (end == text.c_str() + first || text.find_first_not_of(' ', size_t(end - text.c_str())) != std::string::npos)
        return std::nullopt;
    if (!std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
}

// Cuts code-page-932 bytes to at most limit bytes without splitting a double-byte character.
std::string CutBytes(const std::string& bytes, size_t limit)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        // A lead byte takes its trail byte along; a lead byte at the very end counts alone. With a
        // limit of 40, a double-byte character starting at offset 39 would reach 41, so the cut
        // falls at 39.
        const size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && at + 1 < bytes.size() ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return bytes.substr(0, at);
}

void Append(std::string& out, const std::string& line)
{
    out += line;
    out += "\r\n";
}

// Each folder that has children closes itself with "#" after the last of them. An empty one gets
// its "#" from the caller, so a root holding just an empty folder A gives "@A", "#", "#".
void FormatFolder(const CityNode& folder, int depth, std::string& out)
{
    for (const CityNode& child : folder.children) {
        if (!child.folder) {
            Append(out, CityLine(child.city));
            continue;
        }
        Append(out, std::string(static_cast<size_t>(depth + 1), '@') + CutBytes(AfxToCp932(child.name), kCityNameBytes));
        if (child.children.empty()) Append(out, "#");
        else FormatFolder(child, depth + 1, out);
    }
    if (!folder.children.empty()) Append(out, "#");
}

}  // namespace

std::string CityLine(const CityRecord& city)
{
    std::string name = CutBytes(AfxToCp932(city.name), kCityNameBytes);
    // Padding to the full 40 bytes keeps the numbers in the columns from which CityListParse reads
    // them.
    name.resize(kCityNameBytes, ' ');
    // Dropping the fraction and limiting the range keeps the altitude within its four columns; a
    // wider number would shift the zone.
    const double altitude = std::clamp(std::trunc(city.altitude), -999.0, 9999.0);
    char numbers[64];
    const CFwCNumbers fileNumbers;
    // Magnitudes are printed without a sign, which goes into the letter or the zone's sign. A
    // longitude of -73.5 becomes " 73.500W", and a zone of -3.5 hours becomes "-03.50".
    std::snprintf(numbers, sizeof numbers, " %7.3f%c %6.3f%c %4d %c%05.2f", std::fabs(city.longitude),
                  city.longitude < 0 ? 'W' : 'E', std::fabs(city.latitude), city.latitude < 0 ? 'S' : 'N',
                  static_cast<int>(altitude), city.zone < 0 ? '-' : '+', std::fabs(city.zone));
    return name + numbers;
}

// opened[d] is the folder last opened at depth d, and depth tells which of them takes the next
// city. The pointers stay good while nodes are added because children are kept in a std::list.
CityList CityListParse(const std::string& bytes, const std::function<void(int, int)>& progress)
{
    CityList list;
    std::vector<CityNode*> opened{&list.root};  // the folder last opened at each depth
    int depth = 0;
    int lines = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, std::min(end - at, kLineBytes));
        // The search position moves past the whole line even when only its first 255 bytes were
        // taken, so the rest is not read as another line.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (++lines % 200 == 0 && progress) progress(lines, list.folders + list.cities);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (line[first] == '@') {
            size_t nameAt = first;
            while (nameAt < line.size() && line[nameAt] == '@') ++nameAt;
            // The count starts at 1 for the root, so 1999 further folders fit.
            if (list.folders >= kCityMaxFolders) {
                list.truncated = true;
                break;
            }
            // A depth whose parent depth was never opened goes under the deepest folder opened so far.
            const size_t n = std::min(nameAt - first, opened.size());
            CityNode folder;
            folder.name = AfxFromCp932(Trimmed(CutBytes(line.substr(nameAt), kCityNameBytes)).c_str());
            // n is at least 1, as the line holds an "@" and opened holds the root. With just the
            // root opened, "@@@X" gives n = 1 and X goes directly under the root.
            CityNode* parent = opened[n - 1];
            parent->children.push_back(std::move(folder));
            if (opened.size() > n) opened[n] = &parent->children.back();
            else opened.push_back(&parent->children.back());
            depth = static_cast<int>(n);
            ++list.folders;
        } else if (line[first] == '#') {
            // Surplus end marks leave the depth at the root.
            depth = std::max(depth - 1, 0);
        } else if (line.size() + 1 > kCityLineBytes - 1) {
            if (list.cities >= kCityMaxCities) {
                list.truncated = true;
                break;
            }
            line.resize(kCityLineBytes, ' ');
            // A number that is no finite number of its range makes the line fit no pattern: it is skipped.
            const std::optional<double> longitude = Field(line, 41, 7, 0.0, 180.0);
            const std::optional<double> latitude = Field(line, 50, 6, 0.0, 90.0);
            const std::optional<double> altitude = Field(line, 58, 4, -999.0, 9999.0);
            const std::optional<double> zoneHours = Field(line, 64, 5, 0.0, line[63] == '-' ? 12.0 : 14.0);
            // So does a hemisphere that is not one of the two letters, or a zone without its sign.
            const bool hemispheres = (line[48] == 'E' || line[48] == 'W') && (line[56] == 'N' || line[56] == 'S');
            const bool zoneSign = line[63] == '+' || line[63] == '-';
            if (!longitude || !latitude || !altitude || !zoneHours || !hemispheres || !zoneSign) continue;
            CityNode city;
            city.folder = false;
            city.city.name = AfxFromCp932(Trimmed(line.substr(0, kCityNameBytes)).c_str());
            city.city.longitude = *longitude * (line[48] == 'W' ? -1 : 1);
            city.city.latitude = *latitude * (line[56] == 'S' ? -1 : 1);
            city.city.altitude = std::trunc(*altitude);
            city.city.zone = *zoneHours * (line[63] == '-' ? -1 : 1);
            city.name = city.city.name;
            // After "@A" the depth is 1 and cities go into A; after the "#" that follows it is 0
            // and they go into the root.
            const size_t current = std::min(static_cast<size_t>(depth), opened.size() - 1);
            opened[current]->children.push_back(std::move(city));
            ++list.cities;
        }
    }
    return list;
}

std::string CityListFormat(const CityNode& root)
{
    std::string out;
    FormatFolder(root, 0, out);
    // FormatFolder writes nothing for an empty folder, so an empty root gets its end mark here.
    if (root.children.empty()) Append(out, "#");
    return out;
}

// A leading "@" or "#" would make CityListParse take the city's line for a folder or end line. The
// length is checked here so that a long name is reported rather than cut when written. Only the
// first problem found is returned.
CString CityNameProblem(const CString& name)
{
    const std::string text = name.str();
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return SiteDlgString(IDS_SITE_NAME_EMPTY);
    if (text[first] == '@' || text[first] == '#') return SiteDlgString(IDS_SITE_NAME_MARK);
    if (AfxCp932Length(name) > kCityNameBytes) return SiteDlgString(IDS_SITE_NAME_LONG);
    return CString();
}
