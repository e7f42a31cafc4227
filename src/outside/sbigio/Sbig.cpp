/*
 * Turns camera image files into CImage objects and back. A read parses the 2048-byte text header,
 * checks that the rows it promises fit in the file, then fills the samples straight from the
 * descriptor (raw rows) or by decoding the whole file held in memory. It leaves the header lines
 * as prefixed cards and the camera model in the read-with format text; the writer and the type
 * queries later work from those two. A write builds the header from them, puts raw or compressed
 * rows behind it in a temporary file, and replaces the target with Commit as the last step.
 */
#include "Sbig.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "BlockFile.h"
#include "ImageFileReader.h"
#include "ProgressGauge.h"
#include "FwNumbers.h"

namespace {

constexpr std::size_t kHeaderBytes = 2048;
constexpr int kMaxSide = 65535;
constexpr const char* kCardPrefix = "COMMENT [SBIG]";
constexpr const char* kCompressedMark = " (圧縮)";
constexpr const char* kFormatPrefix = "SBIG ";
constexpr BYTE kRawSample = 0x80;  // in a compressed row: a full 16-bit sample follows

// Only a to z change, whatever the locale. The length stays the same, and ParseHeader relies on
// that when it uses lengths measured on the upper-case copy to cut the original line.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The type code of a camera model as the first header line names it.
int ModelCode(const std::string& model)
{
    std::string m;
    // Case, hyphens, blanks and underscores do not count, so "ST-10XME" and "st 10xme" both become
    // "ST10XME" and match the prefix ST10.
    for (char c : Upper(model))
        if (c != '-' && c != ' ' && c != '_') m += c;
    struct Rule { const char* prefix; int code; };
    // The first matching prefix wins, so ST5C has to stand before ST5, which would otherwise take
    // it. A model that fits no rule, such as "ST-2000XM", gets the general code.
    static const Rule rules[] = {
        {"STV", kSbigTypeSTV},     {"ST10", kSbigTypeST10},   {"ST1K", kSbigTypeST1K},   {"ST2K", kSbigTypeST2K},
        {"ST237", kSbigTypeST237}, {"ST5C", kSbigTypeST5C},   {"PIXCEL255", kSbigTypeST5C}, {"255", kSbigTypeST5C},
        {"ST4", kSbigTypeST4X},    {"ST5", kSbigTypeST5},     {"ST6", kSbigTypeST6},     {"ST7", kSbigTypeST7},
        {"ST8", kSbigTypeST8},     {"ST9", kSbigTypeST9},
    };
    for (const Rule& r : rules)
        if (StartsWith(m, r.prefix)) return r.code;
    return kSbigTypeSBIG;
}

// The camera name of a type code (flags ignored).
const char* CameraName(int type)
{
    switch (type & ~(kSbigTypeCompressed | kSbigType8Bit)) {
    case kSbigTypeST4X: return "ST-4X";
    case kSbigTypeST5: return "ST-5";
    case kSbigTypeST6: return "ST-6";
    case kSbigTypeST7: return "ST-7";
    case kSbigTypeST8: return "ST-8";
    case kSbigTypeST5C: return "ST-5C";
    case kSbigTypeST237: return "ST-237";
    case kSbigTypeST9: return "ST-9";
    case kSbigTypeST10: return "ST-10";
    case kSbigTypeST1K: return "ST-1K";
    case kSbigTypeST2K: return "ST-2K";
    case kSbigTypeSBIG: return "SBIG";
    default: return "STV";
    }
}

// The model named by a read-with format text "SBIG <model>[ (圧縮)]"; false for any other text.
bool ModelOfFormat(const std::string& format, std::string* model)
{
    if (!StartsWith(format, kFormatPrefix)) return false;
    std::string rest = format.substr(std::strlen(kFormatPrefix));
    const auto mark = rest.find(kCompressedMark);
    if (mark != std::string::npos) rest.erase(mark);
    rest = Trim(rest);
    if (rest.empty()) return false;
    *model = rest;
    return true;
}

// A whole number in 0..limit, nothing else on the line.
bool ParseCount(const std::string& text, long limit, long* value)
{
    const std::string t = Trim(text);
    // At most ten digits are taken, leading zeros included, which keeps v far within a 64-bit
    // long; the limit test can therefore wait until the loop is done.
    if (t.empty() || t.size() > 10) return false;
    long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return false;
    *value = v;
    return true;
}

bool ParseNumber(const std::string& text, double* value)
{
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = FwStrtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Key and value of a "Key = value" line; false for other lines.
bool SplitLine(const std::string& line, std::string* key, std::string* value)
{
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(line.substr(0, eq));
    *value = Trim(line.substr(eq + 1));
    return !key->empty();
}

struct Header {
    std::string model;
    bool compressed = false;
    std::vector<std::string> lines;  // every line before "End", the first included
    int width = 0, height = 0;
    bool hasLevels = false;
    double background = 0.0, range = 0.0;
};

// Fills *h from the header block and returns 0, 5 for a damaged header or 11 when the first line
// names no camera image. It appends to h->lines, so the caller must pass a fresh Header.
int ParseHeader(const BYTE* data, std::size_t size, Header* h)
{
    if (size < kHeaderBytes) return 5;
    std::size_t textEnd = 0;
    while (textEnd < kHeaderBytes && data[textEnd] != 0 && data[textEnd] != 0x1A) ++textEnd;
    const std::string text(reinterpret_cast<const char*>(data), textEnd);
    std::size_t at = 0;
    bool ended = false;
    while (at < text.size() && !ended) {
        // CR and LF each end a line. A CR LF pair yields an empty piece between the two, which the
        // empty-line test below drops.
        const auto stop = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
        at = stop == std::string::npos ? text.size() : stop + 1;
        const std::string trimmed = Trim(line);
        if (trimmed.empty()) continue;
        if (Upper(trimmed) == "END") ended = true;
        else h->lines.push_back(trimmed);
    }
    if (h->lines.empty()) return 11;

    const std::string first = h->lines.front();
    const std::string upper = Upper(first);
    const std::string compressed = " COMPRESSED IMAGE";
    const std::string plain = " IMAGE";
    // The longer ending is tested first because " COMPRESSED IMAGE" also ends in " IMAGE"; the
    // other way round the model of "ST-8 Compressed Image" would come out as "ST-8 Compressed".
    if (upper.size() > compressed.size() && upper.compare(upper.size() - compressed.size(), std::string::npos, compressed) == 0) {
        h->compressed = true;
        h->model = Trim(first.substr(0, first.size() - compressed.size()));
    } else if (upper.size() > plain.size() && upper.compare(upper.size() - plain.size(), std::string::npos, plain) == 0) {
        h->model = Trim(first.substr(0, first.size() - plain.size()));
    }
    // A first line without a model, or with '=' in it, means another kind of file. This is settled
    // before the missing End line is reported as damage.
    if (h->model.empty() || h->model.find('=') != std::string::npos) return 11;
    if (!ended) return 5;

    long width = 0, height = 0;
    bool hasWidth = false, hasHeight = false, hasBackground = false, hasRange = false;
    for (std::size_t i = 1; i < h->lines.size(); ++i) {
        std::string key, value;
        if (!SplitLine(h->lines[i], &key, &value)) continue;
        key = Upper(key);
        // When a key occurs twice the later line decides, flag and all: a good Width followed by a
        // bad one leaves hasWidth false and the header is refused.
        if (key == "WIDTH") hasWidth = ParseCount(value, kMaxSide, &width);
        else if (key == "HEIGHT") hasHeight = ParseCount(value, kMaxSide, &height);
        else if (key == "BACKGROUND") hasBackground = ParseNumber(value, &h->background);
        else if (key == "RANGE") hasRange = ParseNumber(value, &h->range);
    }
    if (!hasWidth || !hasHeight || width < 1 || height < 1) return 5;
    h->width = static_cast<int>(width);
    h->height = static_cast<int>(height);
    h->hasLevels = hasBackground && hasRange && h->range > 0.0;
    return 0;
}

std::uint16_t U16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Rows after the header into the samples. 0 or 5.
int DecodeRows(const BYTE* data, std::size_t size, const Header& h, std::uint16_t* samples, CProgressGauge& gauge)
{
    // The raw branch does no bounds test of its own. It depends on ReadImage having checked that
    // header and rows fit in the file.
    std::size_t at = kHeaderBytes;
    const std::size_t rawBytes = static_cast<std::size_t>(h.width) * 2;
    for (int y = 0; y < h.height; ++y) {
        std::uint16_t* out = samples + static_cast<std::size_t>(y) * h.width;
        if (!h.compressed) {
            for (int x = 0; x < h.width; ++x) out[x] = U16(data + at + static_cast<std::size_t>(x) * 2);
            at += rawBytes;
        } else {
            if (at + 2 > size) return 5;
            const std::size_t count = U16(data + at);
            at += 2;
            if (count > size - at) return 5;
            const std::size_t end = at + count;
            // A count of exactly 2 x width marks a row stored raw. CompressRow keeps this
            // unambiguous by packing a row only when the result is shorter than that.
            if (count == rawBytes) {
                for (int x = 0; x < h.width; ++x) out[x] = U16(data + at + static_cast<std::size_t>(x) * 2);
            } else {
                std::size_t i = at;
                if (i + 2 > end) return 5;
                std::uint16_t value = U16(data + i);
                i += 2;
                out[0] = value;
                for (int x = 1; x < h.width; ++x) {
                    if (i >= end) return 5;
                    const BYTE b = data[i++];
                    // 0x80 would be -128 as a signed byte; that step is given up for the escape,
                    // so single-byte steps run from -127 to 127.
                    if (b == kRawSample) {
                        if (i + 2 > end) return 5;
                        value = U16(data + i);
                        i += 2;
                    } else {
                        // The byte is a signed step from the sample before, and the sum wraps at
                        // 16 bits. After 1005 the byte 0x81 (-127) gives 878.
                        value = static_cast<std::uint16_t>(value + static_cast<std::int8_t>(b));
                    }
                    out[x] = value;
                }
            }
            // The next row starts where the count says, not where decoding stopped, so spare bytes
            // at the end of a row are passed over.
            at = end;
        }
        gauge.Position(y + 1, h.height);
    }
    return 0;
}

// ReadRowsInBlocks fills the samples directly and FillRawRows copies them out with memcpy. Neither
// swaps bytes, so a big-endian machine would get the samples wrong.
static_assert(std::endian::native == std::endian::little, "raw rows are read as they lie in the file");

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

// The header of a file whose rows are raw, for reading them straight into the samples; false for any
// other file (compressed, short, damaged), which the whole-file path then reads and judges.
bool ReadRawHeader(int fd, Header* h)
{
    BYTE head[kHeaderBytes];
    return PreadFully(fd, head, kHeaderBytes, 0) && ParseHeader(head, kHeaderBytes, h) == 0 && !h->compressed;
}

int ReadImage(CImage* image, const std::string& path, HWND window, const char* text)
{
    std::int64_t fileSize = 0;
    // Anything but a regular file is turned away before the open, since opening a pipe for reading
    // waits until somebody writes to it.
    if (!IsRegularFile(path, &fileSize)) return 3;
    FdCloser fd{BlockFileIo() ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1};
    Header h;
    std::vector<BYTE> file;
    int code = 0;
    const bool raw = fd.fd >= 0 && ReadRawHeader(fd.fd, &h);
    if (!raw) {
        if ((code = ReadWholeFile(path, &file))) return code;
        // The rows are judged against the bytes really in memory from here on, and h starts afresh
        // because the raw attempt may have left lines in it that ParseHeader would add to.
        fileSize = static_cast<std::int64_t>(file.size());
        h = Header();
        if ((code = ParseHeader(file.data(), file.size(), &h))) return code;
    }
    // The rows must fit in the file before anything is allocated for them: a raw row takes 2 bytes a
    // sample, a compressed row at least its count, the first sample and a byte for each other sample.
    const std::int64_t w = h.width;
    // A compressed row of width 4 takes at least 2 + min(8, 5) = 7 bytes. With both sides at 65535
    // a raw image comes to about 8.6 GB, so the product needs the 64-bit type.
    const std::int64_t minRow = h.compressed ? 2 + std::min<std::int64_t>(2 * w, w + 1) : 2 * w;
    if (static_cast<std::int64_t>(kHeaderBytes) + minRow * h.height > fileSize) return 5;

    image->Empty();
    image->SetBitsPixel(16);
    image->SetSigned(0);
    image->SetWidth(h.width);
    image->SetHeight(h.height);
    image->SetPlanes(1);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    // raw rows are read over every sample, so their store is not zero-filled first
    if (!(raw ? image->AllocImageToFill() : image->AllocImage(window, text)) || !image->AllocLevel()) return 6;
    {
        CProgressGauge gauge(window, text);
        auto* samples = static_cast<std::uint16_t*>(image->GetImageAdr(0, 0, 0));
        if (raw) {
            CountBlockFileIo();
            if (!ReadRowsInBlocks(fd.fd, kHeaderBytes, samples, 2 * w, h.height, nullptr, nullptr, &gauge)) return 5;
        } else if ((code = DecodeRows(file.data(), file.size(), h, samples, gauge))) {
            return code;
        }
    }

    // The file holds the width of the range, the image its upper end: Background = 100 and Range =
    // 2000 become the levels 100 and 2100. BuildHeader takes the difference again.
    if (h.hasLevels) {
        image->SetLevel(0, h.background, h.background + h.range);
        image->SetOwnLevel(1);
    } else {
        image->SetDefaultLevel();
        image->SetOwnLevel(0);
    }
    CFitsHeader& cards = image->GetFitsHeader();
    cards.RemoveAll();
    // The prefix is how BuildHeader later tells these lines from the image's other cards, and
    // ModelOfFormat takes the format text below apart again.
    for (const std::string& line : h.lines) cards.Add((std::string(kCardPrefix) + line).c_str());
    std::string format = kFormatPrefix + h.model;
    if (h.compressed) format += kCompressedMark;
    image->SetOrgFileName(path.c_str());
    image->SetOrgFileFormat(format.c_str());
    // Set to 16 on each read, also for files written with 8-bit values, since the file stores
    // 16-bit samples either way.
    image->SetOrgBitsPixel(16);
    image->SetOrgPlanes(1);
    image->SetSaveableFormat(1);
    image->SetSaveableFile(AfxIsFileWritable(path));
    return 0;
}

// The header lines for the file: the image's own lines with the four values of the data replaced,
// cut to fit the header block. Control characters from edited cards are dropped.
std::string BuildHeader(const CImage* image, int type, std::uint32_t top)
{
    std::string model;
    // The model read earlier is kept when it belongs to the requested type, so "ST-10XME" keeps
    // its suffix when written as ST-10. Otherwise the plain camera name is used.
    if (!ModelOfFormat(image->GetOrgFileFormat().GetString(), &model) ||
        ModelCode(model) != (type & ~(kSbigTypeCompressed | kSbigType8Bit)))
        model = CameraName(type);
    const std::string first = model + ((type & kSbigTypeCompressed) ? " Compressed Image" : " Image");

    // Rounds to a whole number and holds it to lo..top. The range has a floor of 1 because the
    // reader ignores levels whose range is not positive.
    auto clip = [top](double v, double lo) { return std::clamp(std::floor(v + 0.5), lo, static_cast<double>(top)); };
    const double background = clip(image->GetLevelMin(0), 0.0);
    const double range = clip(image->GetLevelMax(0) - image->GetLevelMin(0), 1.0);
    struct Value { const char* key; long value; bool done; };
    Value values[] = {{"Width", image->GetWidth(), false},
                      {"Height", image->GetHeight(), false},
                      {"Background", static_cast<long>(background), false},
                      {"Range", static_cast<long>(range), false}};

    std::vector<std::string> lines;
    const CFitsHeader& cards = image->GetFitsHeader();
    const std::size_t prefix = std::strlen(kCardPrefix);
    for (int i = 0; i < cards.GetCount(); ++i) {
        const std::string card = cards.GetAt(i).GetString();
        if (card.compare(0, prefix, kCardPrefix) != 0) continue;
        std::string line;
        for (char c : card.substr(prefix))
            if (static_cast<unsigned char>(c) >= 0x20) line += c;
        std::string key, value;
        if (!SplitLine(line, &key, &value) || Upper(key) == "END") continue;
        for (Value& v : values) {
            if (Upper(key) != Upper(v.key)) continue;
            // The line is rewritten where it stood, so the order survives: a stale "Width = 99"
            // becomes "Width = 8" in the same place. A repeated key is rewritten too.
            line = std::string(v.key) + " = " + std::to_string(v.value);
            v.done = true;
        }
        lines.push_back(line);
    }
    // Taken before the missing values are added, so that only an image that brought no usable
    // lines gets the two version lines.
    const bool fresh = lines.empty();
    for (const Value& v : values)
        if (!v.done) lines.push_back(std::string(v.key) + " = " + std::to_string(v.value));
    if (fresh) {
        lines.insert(lines.begin(), "Data_version = 1");
        lines.insert(lines.begin(), "File_version = 3");
    }

    // Lines that do not fit go, the data's own four values stay.
    auto total = [&] {
        std::size_t n = first.size() + 2 + 5;  // + "End\r\n"
        for (const auto& l : lines) n += l.size() + 2;
        return n;
    };
    // Lines go from the last one upwards until the text fits; walking down keeps i valid after an
    // erase. The reader refuses a header without Width and Height.
    for (std::size_t i = lines.size(); i-- > 0 && total() > kHeaderBytes;) {
        std::string key, value;
        SplitLine(lines[i], &key, &value);
        const std::string k = Upper(key);
        if (k == "WIDTH" || k == "HEIGHT" || k == "BACKGROUND" || k == "RANGE") continue;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::string header = first + "\r\n";
    for (const auto& l : lines) header += l + "\r\n";
    header += "End\r\n";
    header.resize(kHeaderBytes, '\0');
    return header;
}

// The file samples of row y: the physical values rounded and clipped to 0..top (stored values that
// already are the target's come through unchanged). physical holds a row of scratch values.
void LoadRow(const CImage* image, int y, std::uint32_t top, double* physical, std::uint16_t* out)
{
    const int width = image->GetWidth();
    LoadPhysicalRow(image, y, 0, physical);
    for (int x = 0; x < width; ++x) {
        const double v = std::floor(physical[x] + 0.5);
        // A NaN fails the comparison with 0 and is stored as 0, as negative values are. With top
        // 255 a value of 300 is stored as 255.
        out[x] = static_cast<std::uint16_t>(v > 0.0 ? std::min(v, static_cast<double>(top)) : 0.0);
    }
}

// Raw file rows of an image: samples that are the file's own values already (16-bit unsigned, no
// scaling, the full 16-bit range) are copied; any others go through LoadRow.
struct RawRows {
    const CImage* image;
    std::uint32_t top;
};

// Callback of WriteRowsInBlocks: fills bytes with a run of rows counted from the top of the image,
// which it only reads.
void FillRawRows(void* context, std::int64_t firstRow, std::int64_t rows, char* bytes)
{
    const auto* r = static_cast<const RawRows*>(context);
    const CImage* image = r->image;
    const int width = image->GetWidth();
    auto* out = reinterpret_cast<std::uint16_t*>(bytes);
    // With an 8-bit type top is 255 and the copy is ruled out, because samples above it still have
    // to be clipped.
    if (image->GetBitsPixel() == 16 && !image->GetSigned() && image->GetBscale() == 1.0 &&
        image->GetBzero() == 0.0 && r->top == 65535) {
        std::memcpy(out, image->GetImageAdr(0, static_cast<int>(firstRow), 0),
                    static_cast<std::size_t>(rows * width * 2));
        return;
    }
    // One scratch row for each thread, so that blocks filled side by side do not share a buffer.
    thread_local std::vector<double> physical;
    physical.resize(static_cast<std::size_t>(width));
    for (std::int64_t y = 0; y < rows; ++y)
        LoadRow(image, static_cast<int>(firstRow + y), r->top, physical.data(), out + y * width);
}

void Put16(std::vector<BYTE>& out, std::uint16_t v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

// One compressed row with its byte count; a row that does not shrink is stored raw.
void CompressRow(const std::uint16_t* row, int width, std::vector<BYTE>& packed, std::vector<BYTE>& out)
{
    packed.clear();
    Put16(packed, row[0]);
    for (int x = 1; x < width; ++x) {
        const int delta = static_cast<int>(row[x]) - static_cast<int>(row[x - 1]);
        // The step is taken without wrapping, so 65535 to 0 counts as -65535 and is escaped. A
        // step of -128 is escaped too, since its byte would be 0x80.
        if (delta >= -127 && delta <= 127) {
            packed.push_back(static_cast<BYTE>(static_cast<std::int8_t>(delta)));
        } else {
            packed.push_back(kRawSample);
            Put16(packed, row[x]);
        }
    }
    const std::size_t rawBytes = static_cast<std::size_t>(width) * 2;
    out.clear();
    // The row 1000, 1005, 878, 60000 packs into 2 + 1 + 1 + 3 = 7 bytes, less than the raw 8, and
    // stays packed. The row 7, 65535, 0, 300 would need 11 and is stored raw. So is a row that
    // breaks even, as its count would look like a raw one.
    if (packed.size() >= rawBytes) {
        Put16(out, static_cast<std::uint16_t>(rawBytes));
        for (int x = 0; x < width; ++x) Put16(out, row[x]);
    } else {
        Put16(out, static_cast<std::uint16_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }
}

int WriteImage(const CImage* image, const std::string& target, int type, HWND window, const char* text)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const bool compressed = (type & kSbigTypeCompressed) != 0;
    // A raw row in a compressed file is marked by its count 2 x width, which must fit 16 bits.
    if (width > kMaxSide || height > kMaxSide || (compressed && width > 32767)) return 11;
    // The 8-bit flag only lowers the ceiling of the values; each sample still takes 2 bytes in the
    // file.
    const std::uint32_t top = (type & kSbigType8Bit) ? 255 : 65535;

    const std::string header = BuildHeader(image, type, top);
    CAtomicFile temp(target);
    if (!temp.Create()) return 2;
    if (std::fwrite(header.data(), 1, header.size(), temp.File()) != header.size()) return 10;
    // The header may still sit in the stdio buffer while the rows go through the bare descriptor,
    // hence the flush first. Compressed rows cannot take this way: the place of a row in the file
    // depends on the lengths of those before it.
    if (!compressed && BlockFileIo()) {
        // raw rows in blocks on all cores, after the header
        if (std::fflush(temp.File()) != 0) return 10;
        CountBlockFileIo();
        RawRows rows{image, top};
        CProgressGauge gauge(window, text);
        if (!WriteRowsInBlocks(::fileno(temp.File()), kHeaderBytes, std::int64_t(width) * 2, height, FillRawRows,
                               &rows, &gauge))
            return 10;
        return temp.Commit() ? 0 : 10;
    }
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
    std::vector<double> physical(static_cast<std::size_t>(width));
    std::vector<BYTE> packed, out;
    CProgressGauge gauge(window, text);
    for (int y = 0; y < height; ++y) {
        LoadRow(image, y, top, physical.data(), row.data());
        if (compressed) {
            CompressRow(row.data(), width, packed, out);
        } else {
            out.clear();
            for (int x = 0; x < width; ++x) Put16(out, row[static_cast<std::size_t>(x)]);
        }
        if (std::fwrite(out.data(), 1, out.size(), temp.File()) != out.size()) return 10;
        gauge.Position(y + 1, height);
    }
    return temp.Commit() ? 0 : 10;
}

}  // namespace

int CSbig::Read(CImage* image, const char* path, HWND window, const char* text)
{
    return RunImageFileReader(ReadImage, image, path, window, text);
}

int CSbig::Write(CImage* image, const char* path, int type, HWND window, const char* text)
{
    if (!image || image->IsEmpty() || !path) return 11;
    if (image->GetPlanes() != 1 || image->IsColor()) return 11;
    try {
        return WriteImage(image, AfxLocalPath(path), type, window, text);
    } catch (const std::bad_alloc&) {
        return 6;
    }
}

int CSbig::GetSbigType(const CImage* image)
{
    if (!image) return 0;
    const std::string format = image->GetOrgFileFormat().GetString();
    std::string model;
    if (!ModelOfFormat(format, &model)) return 0;
    int type = ModelCode(model);
    if (image->GetOrgBitsPixel() == 8) type += kSbigType8Bit;
    if (format.find(kCompressedMark) != std::string::npos) type += kSbigTypeCompressed;
    return type;
}

int CSbig::IsSbigType(int type, const char* extension)
{
    const int base = type & ~(kSbigTypeCompressed | kSbigType8Bit) & 0xFFFF;
    if (base == 0) return 0;
    struct Rule { const char* extension; int code; };
    static const Rule rules[] = {
        {"ST4", kSbigTypeST4X}, {"ST5", kSbigTypeST5},   {"ST6", kSbigTypeST6},    {"ST7", kSbigTypeST7},
        {"ST8", kSbigTypeST8},  {"ST9", kSbigTypeST9},   {"STX", kSbigTypeST10},   {"237", kSbigTypeST237},
        {"255", kSbigTypeST5C}, {"2K", kSbigTypeST2K},   {"1K", kSbigTypeST1K},    {"STV", kSbigTypeSTV},
    };
    const std::string ext = Upper(extension ? extension : "");
    // A listed extension must belong to the camera, so ST7 with an ST-8 type gives 0. An extension
    // outside the table, such as R or 001, says nothing about the camera and passes.
    for (const Rule& r : rules)
        if (ext == r.extension) return base == r.code ? 1 : 0;
    return 1;
}

int CSbig::IsWritable(const CImage* image, int /*type*/)
{
    if (!image) return 0;
    std::string model;
    if (!ModelOfFormat(image->GetOrgFileFormat().GetString(), &model)) return 0;
    if (image->GetPlanes() != 1 || image->IsColor()) return 0;
    // The bits of the file once read count here, not those the image holds now, so an image since
    // turned into floating point still passes.
    const int bits = image->GetOrgBitsPixel();
    return (bits == 8 || bits == 16) ? 1 : 0;
}

int CSbig::GetSbigCompression(const char* formatText)
{
    return formatText && std::strstr(formatText, "(圧縮)") ? 1 : 0;
}
