/*
 * Loads a file's Exif block through libexif and turns it into FITS cards and camera fields on a
 * CImage. The two public methods each load the file anew, read tags as text through ValueText, and
 * release the data before they return 1. FitsWriteHeader takes the size and depth cards from the
 * image itself, so the image must already have its dimensions when it is called. Dates and
 * exposures pass through the parsing helpers first, and a value that can't be used costs its own
 * cards, not the whole call. ReadHeader copies a fixed list of tags as comments, then fills the
 * camera fields from the unaltered text.
 */
#include "Exif.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <libexif/exif-data.h>
#include <libexif/exif-tag.h>
#include <libexif/exif-utils.h>

#include "AtomicFile.h"
#include "FwNumbers.h"

namespace {

// The tags turned into COMMENT cards, in this order, for each directory read.
constexpr ExifTag kTags[] = {
    ExifTag(1), ExifTag(2), ExifTag(256), ExifTag(257), ExifTag(258), ExifTag(259), ExifTag(262), ExifTag(266),
    ExifTag(269), ExifTag(270), ExifTag(271), ExifTag(272), ExifTag(273), ExifTag(274), ExifTag(277),
    ExifTag(278), ExifTag(279), ExifTag(282), ExifTag(283), ExifTag(284), ExifTag(296), ExifTag(301),
    ExifTag(305), ExifTag(306), ExifTag(315), ExifTag(318), ExifTag(319), ExifTag(342), ExifTag(512),
    ExifTag(513), ExifTag(514), ExifTag(529), ExifTag(530), ExifTag(531), ExifTag(532), ExifTag(4096),
    ExifTag(4097), ExifTag(4098), ExifTag(33421), ExifTag(33422), ExifTag(33423), ExifTag(33432),
    ExifTag(33434), ExifTag(33437), ExifTag(33723), ExifTag(34665), ExifTag(34675), ExifTag(34850),
    ExifTag(34852), ExifTag(34853), ExifTag(34855), ExifTag(34856), ExifTag(36864), ExifTag(36867),
    ExifTag(36868), ExifTag(37121), ExifTag(37122), ExifTag(37377), ExifTag(37378), ExifTag(37379),
    ExifTag(37380), ExifTag(37381), ExifTag(37382), ExifTag(37383), ExifTag(37384), ExifTag(37385),
    ExifTag(37386), ExifTag(37500), ExifTag(37510), ExifTag(37520), ExifTag(37521), ExifTag(37522),
    ExifTag(40960), ExifTag(40961), ExifTag(40962), ExifTag(40963), ExifTag(40964), ExifTag(40965),
    ExifTag(41483), ExifTag(41484), ExifTag(41486), ExifTag(41487), ExifTag(41488), ExifTag(41492),
    ExifTag(41493), ExifTag(41495), ExifTag(41728), ExifTag(41729), ExifTag(41730), ExifTag(37396),
    ExifTag(41985), ExifTag(41986), ExifTag(41987), ExifTag(41988), ExifTag(41989), ExifTag(41990),
    ExifTag(41991), ExifTag(41992), ExifTag(41993), ExifTag(41994), ExifTag(41995), ExifTag(41996),
    ExifTag(42016),
};
// Adding or dropping a tag stops the build until this count is changed with it.
static_assert(sizeof(kTags) / sizeof(kTags[0]) == 103);

// ReadHeader asks for the whole tag list in each of these directories, in this order, so a tag
// present in two of them gives two cards.
constexpr ExifIfd kCardIfds[] = {EXIF_IFD_0, EXIF_IFD_EXIF, EXIF_IFD_INTEROPERABILITY};

// A text of nothing but white space comes back empty, which callers treat like an absent tag.
std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The Exif data of a regular file (a pipe or device could block the loader), null when there is none.
ExifData* LoadExif(const char* path)
{
    // The caller owns the returned data and must release it with exif_data_unref. The path is
    // converted once, so the check and the load look at the same name.
    if (!path) return nullptr;
    const std::string local = AfxLocalPath(path);
    struct stat st {};
    if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return exif_data_new_from_file(local.c_str());
}

// The entry belongs to the data and must not be used after the data is released. A directory
// pointer may be null, hence the test before the lookup.
ExifEntry* Entry(ExifData* data, ExifIfd ifd, ExifTag tag)
{
    return data->ifd[ifd] ? exif_content_get_entry(data->ifd[ifd], tag) : nullptr;
}

// libexif's value text of a tag in one directory, empty when the tag is absent.
std::string ValueText(ExifData* data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* entry = Entry(data, ifd, tag);
    if (!entry) return std::string();
    char buffer[1024] = {0};
    exif_entry_get_value(entry, buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    return buffer;
}

// A text as FITS allows it in a card: printable ASCII only. Control characters become blanks, every other
// character (a multi-byte UTF-8 sequence counts as one) becomes '?', and quotes are doubled.
std::string CardText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes have 10 as their top bits, so they are skipped along with the
        // byte that leads them: the two bytes C3 A9 give one '?'.
        if (c >= 0x80) {
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
            out += '?';
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else {
            out += static_cast<char>(c);
            if (c == '\'') out += '\'';
        }
    }
    return out;
}

// Leading whole number of a text as atoi reads it (0 when none).
int WholeNumber(const std::string& text)
{
    // Base 10 is fixed so that "08" reads as 8; with base 0 the leading zero would make it octal
    // and give 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Fields that SplitDate doesn't reach stay 0.
struct ExifDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "YYYY:MM:DD HH:MM:SS" split at its separators; false when there is no ':' after the first character.
bool SplitDate(const std::string& text, ExifDate* d)
{
    // For "2024:07:01 01:30:05" the first ':' is at 4, giving year 2024 and the rest "07:01
    // 01:30:05"; each later step cuts one more field off the front. A text that ends early still
    // counts as a success, with the remaining fields untouched. No ranges are checked here.
    const auto c1 = text.find(':', 1);
    if (text.empty() || c1 == std::string::npos) return false;
    d->year = WholeNumber(text.substr(0, c1));
    std::string rest = text.substr(c1 + 1);
    auto c2 = rest.find(':');
    d->month = WholeNumber(rest.substr(0, c2));
    if (c2 == std::string::npos) return true;
    rest = rest.substr(c2 + 1);
    auto blank = rest.find(' ');
    d->day = WholeNumber(rest.substr(0, blank));
    if (blank == std::string::npos) return true;
    rest = rest.substr(blank);
    // Drops the whole run of blanks between date and time; when only blanks are left the rest
    // becomes empty and the hour reads as 0.
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    auto c3 = rest.find(':');
    d->hour = WholeNumber(rest.substr(0, c3));
    if (c3 == std::string::npos) return true;
    rest = rest.substr(c3 + 1);
    auto c4 = rest.find(':');
    d->minute = WholeNumber(rest.substr(0, c4));
    if (c4 == std::string::npos) return true;
    rest = rest.substr(c4 + 1);
    rest.erase(rest.find_last_not_of(' ') == std::string::npos ? 0 : rest.find_last_not_of(' ') + 1);
    d->second = WholeNumber(rest);
    return true;
}

// Seconds from libexif's exposure text ("1/250 sec.", "2 sec."): cut at the first of s, e, c and '.',
// then 1 / the number after '/' or the number itself. NaN when it gives nothing usable.
double ExposureFromText(const std::string& text)
{
    std::string t = Trim(text.substr(0, text.find_first_of("sec.")));
    const auto slash = t.find('/');
    if (slash != std::string::npos) {
        const int denominator = WholeNumber(t.substr(slash + 1));
        // A zero or unreadable denominator gives NaN, which FitsWriteHeader filters out, so no
        // EXPTIME card is written.
        return denominator > 0 ? 1.0 / denominator : NAN;
    }
    return FwStrtod(t.c_str(), nullptr);
}

// Seconds of the exposure: the rational value itself when the entry holds one, since the text is rounded
// (libexif prints 1.5 s as "2 sec."), else what the text says.
double ExposureSeconds(ExifData* data, const std::string& text)
{
    ExifEntry* entry = Entry(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME);
    // A rational is two 4-byte numbers, so fewer than 8 bytes must not be read as one. The bytes
    // are in the file's own order, which the data object knows.
    if (entry && entry->format == EXIF_FORMAT_RATIONAL && entry->components >= 1 && entry->data &&
        entry->size >= 8) {
        const ExifRational r = exif_get_rational(entry->data, exif_data_get_byte_order(data));
        // The cast comes before the division: 3/2 gives 1.5, where whole-number division would
        // give 1. A zero denominator falls through to the text.
        if (r.denominator != 0) return static_cast<double>(r.numerator) / r.denominator;
    }
    return ExposureFromText(text);
}

// The exposure with two decimals, or with as many more (up to nine) as a short exposure needs, so 1/250 s
// reads 0.004 rather than 0.00.
std::string ExposureValue(double seconds)
{
    char buffer[64];
    for (int decimals = 2; decimals <= 9; ++decimals) {
        std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, seconds);
        // Stops at the first text that reads back as the same value. For 0.004, "0.00" is off by
        // 0.004 and "0.004" matches, so three decimals are used; 1.5 stops at once as "1.50", and
        // 1/3 runs to all nine. Above one second the tolerance grows with the value.
        if (std::fabs(FwStrtod(buffer, nullptr) - seconds) <= 1e-9 * std::max(1.0, seconds)) break;
    }
    return buffer;
}

}  // namespace

// A null card becomes 80 blanks. The card buffers of the callers are longer than 80, and the cut
// happens here.
void CExif::AddFitsHeader(CImage* image, const char* card)
{
    std::string text = card ? card : "";
    text.resize(80, ' ');
    image->GetFitsHeader().Add(text.c_str());
}

// Returns 0 before any card is added, so a failed call leaves the header as it was. SIMPLE goes
// first because FITS requires it to open a header.
int CExif::FitsWriteHeader(CImage* image, const char* path)
{
    if (!image) return 0;
    ExifData* data = LoadExif(path);
    if (!data) return 0;

    char card[160];
    std::snprintf(card, sizeof(card), "SIMPLE  = %20.20s", "T");
    AddFitsHeader(image, card);
    std::snprintf(card, sizeof(card), "BITPIX  = %20d / # of bits storing pixel values", image->GetBitsPixel());
    AddFitsHeader(image, card);
    std::snprintf(card, sizeof(card), "NAXIS   = %20d / # of axes in frame", 2);
    AddFitsHeader(image, card);
    std::snprintf(card, sizeof(card), "NAXIS1  = %20d / # of pixels/row", image->GetWidth());
    AddFitsHeader(image, card);
    std::snprintf(card, sizeof(card), "NAXIS2  = %20d / # of rows in frame", image->GetHeight());
    AddFitsHeader(image, card);

    const std::string dateText = ValueText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    const std::string exposureText = ValueText(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME);
    ExifDate d;
    // A date of all zeros splits without trouble but has year 0 and is stopped here. Without a
    // usable date the exposure card is left out too, even if the exposure is known.
    if (SplitDate(dateText, &d) && d.year >= 1970 && !exposureText.empty()) {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so 2024 and July become 124 and 6.
        local.tm_year = d.year - 1900;
        local.tm_mon = d.month - 1;
        local.tm_mday = d.day;
        local.tm_hour = d.hour;
        local.tm_min = d.minute;
        local.tm_sec = d.second;
        local.tm_isdst = -1;  // the system decides daylight saving
        const std::time_t t = std::mktime(&local);
        std::tm utc{};
        // mktime returns -1 when the time can't be represented. The conversion can change the day:
        // 2024:07:01 01:30:00 on a computer two hours ahead of UTC gives DATE-OBS 2024-06-30 and
        // UT 23:30:00.000.
        if (t != static_cast<std::time_t>(-1) && ::gmtime_r(&t, &utc)) {
            char value[64];
            std::snprintf(value, sizeof(value), "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
            std::snprintf(card, sizeof(card), "DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)",
                          value);
            AddFitsHeader(image, card);
            std::snprintf(value, sizeof(value), "%02d:%02d:%02d.000", utc.tm_hour, utc.tm_min, utc.tm_sec);
            std::snprintf(card, sizeof(card), "UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)",
                          value);
            AddFitsHeader(image, card);
            AddFitsHeader(image, "TIMESYS = 'UTC     '           / Time System used in this header");
        }
        // Outside the time test, so a date that mktime rejects still leaves EXPTIME in the header.
        const double seconds = ExposureSeconds(data, exposureText);
        if (std::isfinite(seconds) && seconds >= 0.0) {
            std::snprintf(card, sizeof(card), "EXPTIME = %20s / Exposure time (sec)",
                          ExposureValue(seconds).c_str());
            AddFitsHeader(image, card);
        }
    }
    exif_data_unref(data);
    return 1;
}

// The JPEG reader calls this only after FitsWriteHeader has succeeded, so the comments follow the
// structural cards.
int CExif::ReadHeader(CImage* image, const char* path)
{
    if (!image) return 0;
    ExifData* data = LoadExif(path);
    if (!data) return 0;

    CFitsHeader& header = image->GetFitsHeader();
    for (const ExifIfd ifd : kCardIfds) {
        for (const ExifTag tag : kTags) {
            // Trimming comes after CardText because control characters have become blanks by then;
            // a value made only of them ends up empty and gets no card.
            const std::string value = Trim(CardText(ValueText(data, ifd, tag)));
            if (value.empty()) continue;
            // A tag number can have different meanings in different directories, so the name is
            // looked up for this directory first and in general only when that fails.
            const char* name = exif_tag_get_name_in_ifd(tag, ifd);
            if (!name) name = exif_tag_get_name(tag);
            char card[160];
            // The widths add up to 79 characters: 14 for the prefix, 27 for the name, 3 for the
            // equals sign with its blanks, 35 for the value. Longer names and values are cut, so
            // the card stays within the 80 of FITS.
            std::snprintf(card, sizeof(card), "COMMENT [Exif]%-27.27s = %-35.35s", name ? name : "", value.c_str());
            header.Add(card);
        }
    }

    const std::string maker = Trim(ValueText(data, EXIF_IFD_0, EXIF_TAG_MAKE));
    const std::string model = Trim(ValueText(data, EXIF_IFD_0, EXIF_TAG_MODEL));
    const std::string shutter = Trim(ValueText(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME));
    const std::string fNumber = Trim(ValueText(data, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER));
    // An absent tag leaves the image's field as it was instead of clearing it. The shutter speed
    // is stored as libexif's text, such as "1/250 sec.", not as a number.
    if (!maker.empty()) image->SetCameraMaker(maker.c_str());
    if (!model.empty()) image->SetCameraModel(model.c_str());
    if (!shutter.empty()) image->SetExposureShutterSpeed(shutter.c_str());
    if (!fNumber.empty()) image->SetExposureFNumber(fNumber.c_str());
    exif_data_unref(data);
    return 1;
}
