/*
 * Loads a raw camera frame into a 16-bit image with its parameters, and later turns that image
 * into the final mono or colour picture. The reader keeps the header lines as cards in the image,
 * and these carry what later calls need. DlkFltCorrection takes crop and mirror from the cards and
 * leaves a marker card; Conversion takes them from the parameters unless it finds that marker, so
 * the correction has to run first. A separate lookup searches a tab-separated table for a camera
 * head.
 */
#include "Bitran.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FwException.h"
#include "FwPaths.h"
#include "ImageInfo.h"
#include "FwNumbers.h"

namespace {

constexpr const char* kMagic = "BITRAN-RAW 1";
constexpr const char* kCardPrefix = "COMMENT [BITRAN]";
// The text ends in "=" because one digit follows it, 1 or 0, and Convert reads that digit as the
// last character of the card. Change the writer and the reader together.
constexpr const char* kAppliedCard = "COMMENT [BITRAN]geometry applied, phase flipped=";
// The END line must lie within this many bytes, otherwise ReadFrame reports the file as damaged.
constexpr std::size_t kMaxHeader = 65536;
constexpr int kMaxSide = 65535;

std::string LocalPath(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// A whole number, optionally negative, nothing else.
bool ParseInt(const std::string& text, long lo, long hi, int* value)
{
    const std::string t = Trim(text);
    // Eleven characters hold "-2147483647", the longest number a caller allows. On failure the
    // target keeps its old value, which callers use as a default.
    if (t.empty() || t.size() > 11) return false;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *value = static_cast<int>(v);
    return true;
}

bool ParseDouble(const std::string& text, double* value)
{
    const std::string t = Trim(text);
    char* end = nullptr;
    const double v = FwStrtod(t.c_str(), &end);
    if (t.empty() || *end != '\0') return false;
    *value = v;
    return true;
}

// A calibration file name from a frame's header: relative names are taken from the frame's folder.
std::string BesideFrame(const std::string& frame, const std::string& name)
{
    // An empty name stays empty, so a missing calibration file does not turn into the frame's
    // folder. For example, frame "/a/b/f.raw" and name "dark\d.raw" give "/a/b/dark/d.raw".
    const std::string n = LocalPath(name.c_str());
    if (n.empty() || n[0] == '/') return n;
    const auto slash = frame.rfind('/');
    return slash == std::string::npos ? n : frame.substr(0, slash + 1) + n;
}

struct Frame {
    // Kept in file order with repeated keys. ReadFrame takes width and height out, so they are not
    // in this list.
    std::vector<std::pair<std::string, std::string>> values;  // header lines as key and value
    int width = 0, height = 0;
};

// Fills param from the header values; false when a number does not read.
bool FillParam(const Frame& f, const std::string& path, CBitranParam* p)
{
    // Plain whole-number keys need only a row here: the loop below finds the key and calls its
    // setter through the member pointer. All of them share the range -65535 to 65535.
    struct IntKey { const char* key; void (CBitranParam::*set)(int); };
    static const IntKey intKeys[] = {
        {"darkconvert", &CBitranParam::SetDrkConvert},   {"flatconvert", &CBitranParam::SetFltConvert},
        {"flatdarkconvert", &CBitranParam::SetFdkConvert}, {"planes", &CBitranParam::SetPlanes},
        {"highres", &CBitranParam::SetHighRes},          {"left", &CBitranParam::SetLeft},
        {"top", &CBitranParam::SetTop},                  {"pixelcorrect", &CBitranParam::SetPixelCorrectFlag},
        {"greenpixel", &CBitranParam::SetGreenPixel},    {"mirror", &CBitranParam::SetMirror},
        {"version", &CBitranParam::SetVersion},          {"disusewidth", &CBitranParam::SetDisuseWidth},
        {"disuseheight", &CBitranParam::SetDisuseHeight}, {"imagecorrect", &CBitranParam::SetImageCorrect},
        {"imagecorrectfile", &CBitranParam::SetImageCorrectFile},
    };
    // Sky and binning are set in pairs by one setter but come from two header lines each. They are
    // gathered here, starting from the present values, so a header with only one line of a pair
    // leaves the other as it was.
    int sky = p->IsSky();
    double skyValue = p->GetSky();
    int binX = p->GetBinning().cx;
    int binY = p->GetBinning().cy;
    for (const auto& [key, value] : f.values) {
        bool ok = true;
        if (key == "dark") p->SetDrkFileName(BesideFrame(path, value).c_str());
        else if (key == "flat") p->SetFltFileName(BesideFrame(path, value).c_str());
        else if (key == "flatdark") p->SetFdkFileName(BesideFrame(path, value).c_str());
        else if (key == "convert") p->SetConvert(value.c_str());
        else if (key == "pixelcorrecttext") p->SetPixelCorrect(value.c_str());
        else if (key == "sky") ok = ParseInt(value, 0, 1, &sky);
        else if (key == "skyvalue") ok = ParseDouble(value, &skyValue);
        else if (key == "binx") ok = ParseInt(value, 0, kMaxSide, &binX);
        else if (key == "biny") ok = ParseInt(value, 0, kMaxSide, &binY);
        else {
            // A key that matches no row is ignored and does not fail the frame; it still reaches
            // the image as a card.
            for (const IntKey& k : intKeys) {
                if (key != k.key) continue;
                int n = 0;
                ok = ParseInt(value, -kMaxSide, kMaxSide, &n);
                if (ok) (p->*k.set)(n);
            }
        }
        // The parameters may be half filled at this point, which is why Read passes a temporary
        // object.
        if (!ok) return false;
    }
    p->SetSky(sky, skyValue);
    p->SetBinning(binX, binY);
    return true;
}

// Reads the header and samples of a frame file into image; 0 or a code.
int ReadFrame(CImage* image, const std::string& path, Frame* f)
{
    // Only regular files: opening a pipe or a device could wait forever.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 3;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 3;
    std::vector<BYTE> bytes(static_cast<std::size_t>(st.st_size));
    // An empty file skips the read and is then refused by the magic check with code 11.
    const bool readAll = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!readAll) return 5;

    const std::size_t magic = std::strlen(kMagic);
    // The size test comes first so that neither the comparison nor bytes[magic] reads past the
    // end. Requiring a line end after the magic keeps out a longer version number such as
    // "BITRAN-RAW 12".
    if (bytes.size() < magic + 1 || std::memcmp(bytes.data(), kMagic, magic) != 0 ||
        (bytes[magic] != '\n' && bytes[magic] != '\r'))
        return 11;
    const std::string head(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kMaxHeader));
    // Without any newline, npos + 1 wraps to 0; the loop then stops at once, no END is found and
    // the result is 5.
    std::size_t at = head.find('\n') + 1;
    // One allocation for the header values, however many lines there are.
    f->values.reserve(static_cast<std::size_t>(std::count(head.begin(), head.end(), '=')));
    // Zero means that END was not found. It cannot be a real offset, since the magic line comes
    // before the samples.
    std::size_t dataAt = 0;
    bool hasWidth = false, hasHeight = false;
    while (at < head.size()) {
        const std::size_t stop = head.find('\n', at);
        if (stop == std::string::npos) break;
        // Trimming also drops the carriage return, so headers with CR LF line ends read the same.
        // The sample offset is counted from the newline and is not affected.
        const std::string line = Trim(head.substr(at, stop - at));
        at = stop + 1;
        if (line == "END") {
            dataAt = at;
            break;
        }
        const auto eq = line.find('=');
        if (line.empty() || eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "width") hasWidth = ParseInt(value, 1, kMaxSide, &f->width);
        else if (key == "height") hasHeight = ParseInt(value, 1, kMaxSide, &f->height);
        else f->values.emplace_back(key, value);
    }
    if (!dataAt || !hasWidth || !hasHeight) return 5;
    // The cast comes before the product because 65535 x 65535 is 4294836225, too large for an int.
    // Bytes after the last sample are tolerated; too few give 5.
    const std::uint64_t samples = static_cast<std::uint64_t>(f->width) * f->height;
    if (dataAt + samples * 2 > bytes.size()) return 5;

    image->Empty();
    image->SetBitsPixel(16);
    image->SetSigned(0);
    image->SetWidth(f->width);
    image->SetHeight(f->height);
    image->SetPlanes(1);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (!image->AllocImage() || !image->AllocLevel()) return 6;
    // The samples are written as one run from the first pixel, which relies on the rows of the
    // plane lying in memory without gaps.
    auto* out = static_cast<std::uint16_t*>(image->GetImageAdr(0, 0, 0));
    const BYTE* in = bytes.data() + dataAt;
    // The low byte comes first: bytes 0x34 0x12 give 0x1234, that is 4660, whatever the byte order
    // of the machine.
    for (std::uint64_t i = 0; i < samples; ++i) out[i] = static_cast<std::uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));

    CFitsHeader& cards = image->GetFitsHeader();
    cards.RemoveAll();
    // The width card is more than a record: DlkFltCorrection compares it with the image's width to
    // recognise an untouched frame.
    cards.Add((std::string(kCardPrefix) + "width=" + std::to_string(f->width)).c_str());
    cards.Add((std::string(kCardPrefix) + "height=" + std::to_string(f->height)).c_str());
    for (const auto& [key, value] : f->values) cards.Add((kCardPrefix + key + "=" + value).c_str());
    image->SetDefaultLevel();
    image->SetOwnLevel(0);
    image->SetOrgFileName(path.c_str());
    image->SetOrgFileFormat("Bitran");
    image->SetOrgBitsPixel(16);
    image->SetOrgPlanes(1);
    image->SetSaveableFormat(0);
    image->SetSaveableFile(0);
    return 0;
}

// An integer a frame's header gave, from the image's cards.
int CardValue(const CImage& image, const char* key, int fallback)
{
    const CFitsHeader& cards = image.GetFitsHeader();
    // The "=" is part of the prefix, so a key cannot match a longer key that begins with it. A
    // card whose value is not a whole number in range is passed over and the search goes on.
    const std::string prefix = std::string(kCardPrefix) + key + "=";
    for (int i = 0; i < cards.GetCount(); ++i) {
        const std::string card = cards.GetAt(i).GetString();
        int value = 0;
        if (card.rfind(prefix, 0) == 0 && ParseInt(card.substr(prefix.size()), -kMaxSide, kMaxSide, &value)) return value;
    }
    return fallback;
}

// Index of the card that says crop and mirror were applied already, -1 when they were not.
int AppliedCard(const CImage& image)
{
    const CFitsHeader& cards = image.GetFitsHeader();
    for (int i = 0; i < cards.GetCount(); ++i)
        if (cards.GetAt(i).Find(kAppliedCard) == 0) return i;
    return -1;
}

// Plane 0 of image cropped at the right and bottom and then mirrored, in place (1 plane, same format).
// Tells through phaseFlipped whether the mosaic's column phase changed. 0 or a code.
int ApplyGeometry(CImage* image, int mirror, int disuseWidth, int disuseHeight, bool* phaseFlipped)
{
    // Negative disuse values count as zero, so the frame can shrink but not grow. If nothing would
    // be left, the image is still unchanged when 11 is returned.
    const int width = image->GetWidth() - std::max(disuseWidth, 0);
    const int height = image->GetHeight() - std::max(disuseHeight, 0);
    if (width < 1 || height < 1) return 11;
    *phaseFlipped = mirror && width % 2 == 0;
    // An image with several planes goes through the copy even without crop or mirror, because the
    // result must have one plane.
    if (!mirror && width == image->GetWidth() && height == image->GetHeight() && image->GetPlanes() == 1) return 0;
    CImage result(image->GetBitsPixel(), width, height, 1, image->GetBscale(), image->GetBzero(), image->GetSigned());
    const int bytes = image->GetBytesPixel();
    for (int y = 0; y < height; ++y) {
        const auto* src = static_cast<const BYTE*>(image->GetImageAdr(0, y, 0));
        auto* dst = static_cast<BYTE*>(result.GetImageAdr(0, y, 0));
        if (!mirror) {
            std::memcpy(dst, src, static_cast<std::size_t>(width) * bytes);
            continue;
        }
        // Column x comes from column width - 1 - x of the cropped row. With width 6, column 0
        // comes from 5, so even and odd columns trade places and the mosaic phase changes; with
        // width 5 it comes from 4 and the phase stays. Whole pixels are copied, not single bytes,
        // so sample values survive.
        for (int x = 0; x < width; ++x)
            std::memcpy(dst + static_cast<std::size_t>(x) * bytes, src + static_cast<std::size_t>(width - 1 - x) * bytes, bytes);
    }
    // The information has to be copied before the swap, since afterwards result holds the old
    // image.
    CopyImageInfo(result, *image);
    image->Swap(result);
    image->SetDefaultLevel();
    return 0;
}

// Colour of mosaic pixel (x, y): 0 red, 1 green, 2 blue.
int MosaicColour(int x, int y, int green)
{
    // With green 0, (0,0) and (1,1) are green, (1,0) is red and (0,1) is blue. With green 1, (0,0)
    // is red, (1,1) is blue and the other two are green.
    if (((x + y) & 1) == green) return 1;
    return (y & 1) ? 2 : 0;
}

// The raw plane demosaiced into a 3-plane float image. 0 or a code.
int Demosaic(CImage* image, int green, int highRes)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    std::vector<double> raw(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) raw[static_cast<std::size_t>(y) * width + x] = image->GetPixel(x, y, 0);
    auto at = [&](int x, int y) { return raw[static_cast<std::size_t>(y) * width + x]; };

    // Halving drops an odd last column or row: 5 columns give 2. A side of 1 gives 0 and is
    // refused with 11 below.
    const int outWidth = highRes ? width : width / 2;
    const int outHeight = highRes ? height : height / 2;
    if (outWidth < 1 || outHeight < 1) return 11;
    // -32 is the FITS code for 32-bit floating-point pixels, which the float pointers below depend
    // on.
    CImage result(-32, outWidth, outHeight, 3, 1.0, 0.0, 0);
    float* plane[3];
    for (int c = 0; c < 3; ++c) plane[c] = static_cast<float*>(result.GetImageAdr(0, 0, c));
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            double sum[3] = {0, 0, 0};
            int count[3] = {0, 0, 0};
            if (highRes) {
                // Bilinear: a pixel's own colour as it is, the others as the mean of that colour around it.
                const int own = MosaicColour(x, y, green);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        const int c = MosaicColour(nx, ny, green);
                        // Neighbours of the pixel's own colour are left out, so its measured value
                        // is kept exactly. A red pixel inside the frame gets green from its four
                        // sides and blue from its four corners; at the border the mean covers only
                        // the neighbours that exist.
                        if (c == own && (dx || dy)) continue;
                        sum[c] += at(nx, ny);
                        ++count[c];
                    }
            } else {
                // Each cell holds one red, one blue and two green samples, so only green is
                // averaged: 100 and 104 give 102.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int c = MosaicColour(2 * x + dx, 2 * y + dy, green);
                        sum[c] += at(2 * x + dx, 2 * y + dy);
                        ++count[c];
                    }
            }
            // A colour can be absent altogether, for instance blue in a full-grid image one row
            // high; it becomes 0 instead of a division by zero.
            for (int c = 0; c < 3; ++c)
                plane[c][static_cast<std::size_t>(y) * outWidth + x] = count[c] ? static_cast<float>(sum[c] / count[c]) : 0.0f;
        }
    }
    CopyImageInfo(result, *image);
    result.SetOrgPlanes(3);
    image->Swap(result);
    return 0;
}

int Convert(CImage* image, const CBitranParam& param)
{
    bool flipped = false;
    const int applied = AppliedCard(*image);
    // The marker means DlkFltCorrection has already cropped and mirrored this image, and doing it
    // again would cut off more and undo the mirror. Its last digit restores the phase change, and
    // the card is removed so that the finished image does not carry it.
    if (applied >= 0) {
        const CString card = image->GetFitsHeader().GetAt(applied);
        flipped = card.Right(1) == "1";
        image->GetFitsHeader().DeleteAt(applied);
    } else if (const int code = ApplyGeometry(image, param.GetMirror(), param.GetDisuseWidth(), param.GetDisuseHeight(), &flipped)) {
        return code;
    }
    if (param.IsColor()) {
        // Mirroring an even width changes the parity of x but leaves the rows alone, so toggling
        // the green phase is enough and red stays on even rows. Phase 0 with a flip becomes 1.
        const int green = (param.GetGreenPixel() ? 1 : 0) ^ (flipped ? 1 : 0);
        if (const int code = Demosaic(image, green, param.GetHighRes())) return code;
    } else if (image->GetPlanes() != 1) {
        // ApplyGeometry leaves one plane whenever it succeeds, so this matters only when the
        // marker card caused it to be skipped.
        if (!image->ChangePlanes(1)) return 6;
    }
    image->SetDefaultLevel();
    image->SetOwnLevel(0);
    return 0;
}

}  // namespace

int CBitran::Read(CImage* image, const char* path, CBitranParam* param, HWND, const char*)
{
    if (!image || !path) return 3;
    try {
        const std::string local = LocalPath(path);
        Frame frame;
        int code = ReadFrame(image, local, &frame);
        // The header is read into a fresh object, so values from an earlier frame do not linger,
        // and the caller's parameters change only on success. A number that does not read gives 5
        // and empties the image, although the samples were fine.
        if (!code && param) {
            CBitranParam read;
            code = FillParam(frame, local, &read) ? 0 : 5;
            if (!code) *param = read;
        }
        if (code) image->Empty();
        return code;
    } catch (const std::bad_alloc&) {
        image->Empty();
        return 6;
    }
}

int CBitran::Read(CImage* image, const char* path, HWND window, const char* text)
{
    // With null parameters FillParam is not called, so a bad number in a line other than width or
    // height does not reject a calibration frame.
    return Read(image, path, nullptr, window, text);
}

int CBitran::Conversion(CImage* image, CBitranParam* param, HWND, const char*)
{
    if (!image || image->IsEmpty() || !param) return 11;
    if (param->GetPlanes() != 1 && param->GetPlanes() != 3) return 11;
    // The header reader accepts a binning of 0, so it is refused here, before the image is
    // altered.
    if (param->GetBinning().cx < 1 || param->GetBinning().cy < 1) return 11;
    try {
        return Convert(image, *param);
    } catch (CMemoryException* e) {
        // This exception is thrown as a pointer, in the MFC manner, and must be released with
        // Delete.
        e->Delete();
        return 6;
    } catch (const std::bad_alloc&) {
        return 6;
    }
}

int CBitran::DlkFltCorrection(CImage* image, int convertFlag, HWND, const char*)
{
    // Having nothing to do counts as success. The marker test makes repeated calls harmless when
    // several calibration frames were stored converted: only the first one changes the image.
    if (!convertFlag || !image || image->IsEmpty() || AppliedCard(*image) >= 0) return 0;
    // Only a frame read from a Bitran file knows its geometry; any other image is left to Conversion.
    if (CardValue(*image, "width", 0) != image->GetWidth()) return 0;
    try {
        bool flipped = false;
        const int code = ApplyGeometry(image, CardValue(*image, "mirror", 0), CardValue(*image, "disusewidth", 0),
                                       CardValue(*image, "disuseheight", 0), &flipped);
        if (code) return code;
        // Added only after the geometry succeeded, and also when there was nothing to crop or
        // mirror, so Conversion skips that step in either case.
        image->GetFitsHeader().Add((std::string(kAppliedCard) + (flipped ? "1" : "0")).c_str());
        return 0;
    } catch (CMemoryException* e) {
        e->Delete();
        return 6;
    } catch (const std::bad_alloc&) {
        return 6;
    }
}

int CBitran::ReadHeadInfo(const char* text1, const char* text3, int* value, CString* text)
{
    if (!text1 || !text3) return 0;
    const std::string path = std::string(AfxGetShareDir().GetString()) + "/bitranhead.txt";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    char buffer[1024];
    int found = 0;
    // The first matching line wins. Without the table or a match, both outputs keep their old
    // contents.
    while (!found && std::fgets(buffer, sizeof buffer, file)) {
        std::vector<std::string> fields;
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::size_t at = 0;
        // Empty fields are kept, so two tabs in a row do not shift the later columns; the text
        // after the last tab is added below.
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        int number = 0;
        // Name and label must match exactly, including case. A matching line with an unreadable
        // number is skipped and the search continues; fields beyond the fourth are ignored.
        if (fields.size() < 4 || fields[0] != text1 || fields[1] != text3 ||
            !ParseInt(fields[2], -2147483647L, 2147483647L, &number))
            continue;
        if (value) *value = number;
        if (text) *text = fields[3].c_str();
        found = 1;
    }
    std::fclose(file);
    return found;
}
