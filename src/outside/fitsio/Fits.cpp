#include "Fits.h"  // first: its WinTypes.h defines LONGLONG

// cfitsio would declare its own LONGLONG (long long); ours is the same 64-bit integer (long), and cfitsio's
// C functions take either alike.
#define LONGLONG_TYPE
#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FitsHeader.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "Wnd.h"

namespace {

constexpr LONGLONG kMaxAxis = 65535;
constexpr int kMaxHdus = 10000;  // a file claiming more is not searched further

// Paths arrive with '\\' or '/' separators.
std::string LocalPath(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The progress gauge on the caller's window: sent on the user-interface thread, posted with its own copy
// of the text from any other thread, so a worker never waits on a UI thread that may be waiting for it.
class CGauge {
public:
    CGauge(HWND window, const char* text) : m_window(window) { Send(PROGRESS_INIT, 0, text ? text : ""); }
    ~CGauge() { Send(PROGRESS_END, 0, nullptr); }
    CGauge(const CGauge&) = delete;
    CGauge& operator=(const CGauge&) = delete;

    void Position(std::int64_t done, std::int64_t total)
    {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent == m_last) return;
        m_last = percent;
        Send(PROGRESS_POS, percent, nullptr);
    }

private:
    void Send(WPARAM code, LPARAM value, const char* text)
    {
        if (!m_window) return;
        HWND window = m_window;
        if (fw::IsUiThread()) {
            ::SendMessage(window, WM_STATUS_BAR_GAUGE, code, text ? reinterpret_cast<LPARAM>(text) : value);
            return;
        }
        const bool hasText = text != nullptr;
        std::string copy = hasText ? std::string(text) : std::string();
        fw::PostToUi([window, code, value, hasText, copy = std::move(copy)] {
            ::SendMessage(window, WM_STATUS_BAR_GAUGE, code, hasText ? reinterpret_cast<LPARAM>(copy.c_str()) : value);
        });
    }

    HWND m_window;
    int m_last = -1;
};

struct FitsCloser {
    void operator()(fitsfile* f) const
    {
        int status = 0;
        fits_close_file(f, &status);
    }
};
using FitsPtr = std::unique_ptr<fitsfile, FitsCloser>;

int DataType(int bits)
{
    switch (bits) {
    case 8: return TBYTE;
    case 16: return TSHORT;
    case 32: return TINT;
    case -32: return TFLOAT;
    case -64: return TDOUBLE;
    default: return 0;
    }
}

int ReadErrorCode(int status)
{
    return status == MEMORY_ALLOCATION ? 6 : 5;
}

// Moves to the first HDU holding an image with at least one axis: 0, 11 when there is none, else 5.
int MoveToImage(fitsfile* f)
{
    int status = 0;
    int type = 0;
    if (fits_movabs_hdu(f, 1, &type, &status)) return 5;
    for (int i = 0; i < kMaxHdus; ++i) {
        if (type == IMAGE_HDU) {
            int naxis = 0;
            if (fits_get_img_dim(f, &naxis, &status)) return 5;
            if (naxis > 0) return 0;
        }
        if (fits_movrel_hdu(f, 1, &type, &status)) return status == END_OF_FILE ? 11 : 5;
    }
    return 11;
}

// The HDU's cards in file order, END left out, trailing blanks dropped (a compressed image gives the
// cards of the image it holds).
int ReadCards(fitsfile* f, CFitsHeader* header)
{
    int status = 0;
    char* text = nullptr;
    int count = 0;
    if (fits_convert_hdr2str(f, 0, nullptr, 0, &text, &count, &status)) {
        if (text) fits_free_memory(text, &status);
        return ReadErrorCode(status);
    }
    header->RemoveAll();
    const size_t length = std::strlen(text);
    for (size_t at = 0; at + 80 <= length; at += 80) {
        std::string card(text + at, 80);
        while (!card.empty() && card.back() == ' ') card.pop_back();
        if (card == "END") break;
        header->Add(card.c_str());
    }
    status = 0;
    fits_free_memory(text, &status);
    return 0;
}

// Sets invalid samples of one row to 0 and returns how many there were.
template <typename T>
long long ZeroInvalid(T* row, const char* nulls, long long n)
{
    long long count = 0;
    for (long long i = 0; i < n; ++i) {
        bool bad = nulls[i] != 0;
        if constexpr (std::is_floating_point_v<T>) bad = bad || !std::isfinite(row[i]);
        if (bad) {
            row[i] = 0;
            ++count;
        }
    }
    return count;
}

long long ZeroInvalidRow(void* row, int bits, const char* nulls, long long n)
{
    switch (bits) {
    case 8: return ZeroInvalid(static_cast<std::uint8_t*>(row), nulls, n);
    case 16: return ZeroInvalid(static_cast<std::int16_t*>(row), nulls, n);
    case 32: return ZeroInvalid(static_cast<std::int32_t*>(row), nulls, n);
    case -32: return ZeroInvalid(static_cast<float*>(row), nulls, n);
    case -64: return ZeroInvalid(static_cast<double*>(row), nulls, n);
    default: return 0;
    }
}

bool IsExcludedKey(const CString& key)
{
    static const char* const kKeys[] = {"SIMPLE", "BITPIX", "NAXIS", "EXTEND",   "BSCALE",  "BZERO", "BLANK",
                                        "PCOUNT", "GCOUNT", "XTENSION", "END", "CHECKSUM", "DATASUM"};
    for (const char* k : kKeys)
        if (key == k) return true;
    if (key.Left(5) == "NAXIS") {
        const CString rest = key.Mid(5);
        return !rest.IsEmpty() && rest.SpanIncluding("0123456789") == rest;
    }
    return false;
}

// A card as cfitsio will write it, or false when it is not valid FITS.
bool ValidCard(const CString& text, char card[FLEN_CARD])
{
    if (text.GetLength() > 80) return false;
    std::memset(card, ' ', 80);
    card[80] = '\0';
    std::memcpy(card, text.GetString(), static_cast<size_t>(text.GetLength()));
    for (int i = 0; i < 80; ++i)
        if (card[i] < 32 || card[i] > 126) return false;
    char keyword[9] = {};
    std::memcpy(keyword, card, 8);
    for (int i = 7; i >= 0 && keyword[i] == ' '; --i) keyword[i] = '\0';
    int status = 0;
    if (keyword[0] && fftkey(keyword, &status)) return false;
    if (card[8] == '=' && card[9] == ' ') {
        char value[FLEN_VALUE] = {};
        char comment[FLEN_COMMENT] = {};
        if (fits_parse_value(card, value, comment, &status)) return false;
        char type = 0;
        if (value[0] && fits_get_keytype(value, &type, &status)) return false;
    }
    return true;
}

// Text of an invalid card as a comment: printable ASCII, at most 72 characters.
std::string CommentText(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength() && out.size() < 72; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
    }
    return out;
}

int WriteCards(fitsfile* f, const CFitsHeader& header)
{
    int status = 0;
    // cfitsio's own two comment lines would pile up with every save of a file that already has them
    while (fits_delete_key(f, "COMMENT", &status) == 0) {
    }
    status = 0;
    for (int i = 0; i < header.GetCount(); ++i) {
        const CString text = header.GetAt(i);
        if (IsExcludedKey(CFitsHeader::CardKey(text))) continue;
        char card[FLEN_CARD];
        if (ValidCard(text, card)) fits_write_record(f, card, &status);
        else fits_write_comment(f, CommentText(text).c_str(), &status);
        if (status) return status;
    }
    return 0;
}

// A name in the target's folder that does not exist yet is taken by cfitsio itself (it refuses to
// overwrite), so two writers never share a temporary.
fitsfile* CreateTemporary(const std::string& path, std::string* tmpPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tmpPath = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
        fitsfile* f = nullptr;
        int status = 0;
        if (fits_create_diskfile(&f, tmpPath->c_str(), &status) == 0) return f;
        if (f) {
            int s = 0;
            fits_close_file(f, &s);
        }
        struct stat st;
        if (::stat(tmpPath->c_str(), &st) != 0) return nullptr;  // not a name clash: the folder refuses
    }
    return nullptr;
}

}  // namespace

int CFits::Read(CImage* image, const char* pathArg, int signedInts, HWND window, const char* text)
{
    if (!image || !pathArg || !*pathArg) return 3;
    const std::string localPath = LocalPath(pathArg);
    const char* path = localPath.c_str();
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || ::access(path, R_OK) != 0) return 3;

    fitsfile* raw = nullptr;
    int status = 0;
    if (fits_open_diskfile(&raw, path, READONLY, &status)) {
        if (raw) FitsCloser()(raw);
        return status == FILE_NOT_OPENED ? 3 : ReadErrorCode(status);
    }
    FitsPtr f(raw);
    if (const int code = MoveToImage(f.get())) return code;

    int bitpix = 0;
    int naxis = 0;
    LONGLONG naxes[3] = {0, 0, 0};
    if (fits_get_img_paramll(f.get(), 3, &bitpix, &naxis, naxes, &status)) return ReadErrorCode(status);
    if (naxis < 2 || naxis > 3 || !DataType(bitpix)) return 11;
    for (int i = 0; i < naxis; ++i)
        if (naxes[i] < 1 || naxes[i] > kMaxAxis) return 11;
    const int width = static_cast<int>(naxes[0]);
    const int height = static_cast<int>(naxes[1]);
    const int planesInFile = naxis == 3 ? static_cast<int>(naxes[2]) : 1;
    const int planes = planesInFile == 3 ? 3 : 1;
    const int bytes = (bitpix < 0 ? -bitpix : bitpix) / 8;

    // The data must be in the file before any memory is taken for it.
    const int compressed = fits_is_compressed_image(f.get(), &status);
    status = 0;
    if (!compressed) {
        LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
        if (fits_get_hduaddrll(f.get(), &headStart, &dataStart, &dataEnd, &status)) return ReadErrorCode(status);
        const LONGLONG needed = dataStart + LONGLONG(width) * height * planes * bytes;
        if (static_cast<LONGLONG>(st.st_size) < needed) return 5;
    }

    CImage img;
    if (const int code = ReadCards(f.get(), &img.GetFitsHeader())) return code;
    const CFitsHeader& header = img.GetFitsHeader();
    double bscale = 1.0;
    double bzero = 0.0;
    if (!header.GetHeaderDouble("BSCALE", &bscale)) bscale = 1.0;
    if (!header.GetHeaderDouble("BZERO", &bzero)) bzero = 0.0;
    // A file that already follows the unsigned convention reads the same either way (else BZERO would be
    // added to a bit pattern that is already unsigned).
    const bool unsignedConvention =
        bscale == 1.0 && ((bitpix == 16 && bzero == 32768.0) || (bitpix == 32 && bzero == 2147483648.0));
    const int storedSigned = bitpix == 8 ? 0 : (bitpix < 0 || signedInts || unsignedConvention) ? 1 : 0;

    img.SetBitsPixel(bitpix);
    img.SetSigned(storedSigned);
    img.SetWidth(width);
    img.SetHeight(height);
    img.SetPlanes(planes);
    img.SetBscale(bscale);
    img.SetBzero(bzero);
    if (!img.AllocImage(nullptr, nullptr)) return 6;

    // Stored values as they are; BSCALE and BZERO stay with the image.
    if (fits_set_bscale(f.get(), 1.0, 0.0, &status)) return ReadErrorCode(status);
    std::vector<char> nulls(static_cast<size_t>(width));
    long long invalid = 0;
    CGauge gauge(window, text);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            gauge.Position(std::int64_t(p) * height + y + 1, std::int64_t(planes) * height);
            long first[3] = {1, y + 1, p + 1};
            void* row = img.GetImageAdr(0, y, p, 2, nullptr);
            int anyNull = 0;
            if (fits_read_pixnull(f.get(), DataType(bitpix), first, width, row, nulls.data(), &anyNull, &status))
                return ReadErrorCode(status);
            if (anyNull || bitpix < 0) invalid += ZeroInvalidRow(row, bitpix, nulls.data(), width);
        }
    }

    CFitsHeader& cards = img.GetFitsHeader();
    char note[FLEN_CARD];
    if (invalid > 0) {
        std::snprintf(note, sizeof(note), "COMMENT   %lld undefined samples (NaN/Inf/BLANK) set to 0",
                      invalid);
        cards.Add(note);
    }
    if (planesInFile != planes) {
        std::snprintf(note, sizeof(note), "COMMENT   Only the first of %d planes was read", planesInFile);
        cards.Add(note);
    }

    double dataMin = 0.0;
    double dataMax = 0.0;
    if (header.GetHeaderDouble("DATAMIN", &dataMin) && header.GetHeaderDouble("DATAMAX", &dataMax) &&
        dataMax > dataMin) {
        for (int p = 0; p < planes; ++p) img.SetLevel(p, dataMin, dataMax);
        img.SetOwnLevel(1);
    } else {
        img.SetDefaultLevel();
        img.SetOwnLevel(0);
    }
    img.SetOrgFileName(path);
    img.SetOrgFileFormat("FITS");
    img.SetOrgBitsPixel(bitpix);
    img.SetOrgPlanes(planes);
    img.SetSaveableFormat(1);
    img.SetSaveableFile(::access(path, W_OK) == 0 ? 1 : 0);
    image->Swap(img);
    return 0;
}

int CFits::Write(CImage* image, const char* pathArg, HWND window, const char* text)
{
    if (!image || !pathArg || !*pathArg) return 2;
    const std::string localPath = LocalPath(pathArg);
    const char* path = localPath.c_str();
    const int bits = image->GetBitsPixel();
    const int planes = image->GetPlanes();
    const CVmImage* store = image->GetVmImage();
    if (!DataType(bits) || planes < 1 || planes > CImage::kMaxPlanes || !store) return 11;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    if (store->GetWidth() != width || store->GetHeight() != height || store->GetPlanes() != planes ||
        store->GetBytesPerSample() != image->GetBytesPixel())
        return 11;

    std::string tmpPath;
    fitsfile* raw = CreateTemporary(path, &tmpPath);
    if (!raw) return 2;
    int status = 0;
    auto fail = [&](fitsfile* f) {
        int s = 0;
        fits_delete_file(f, &s);  // closes and removes the temporary
        return 10;
    };

    LONGLONG naxes[3] = {width, height, planes};
    const int naxis = planes > 1 ? 3 : 2;
    if (fits_create_imgll(raw, bits, naxis, naxes, &status)) return fail(raw);

    // Unsigned integers are stored signed, shifted by 2^(n-1) and carried back by BZERO.
    const bool shiftUnsigned = (bits == 16 || bits == 32) && !image->GetSigned();
    const double shift = bits == 16 ? 32768.0 : 2147483648.0;
    const double bscale = image->GetBscale();
    const double bzero = image->GetBzero() + (shiftUnsigned ? shift * bscale : 0.0);
    if (bscale != 1.0) fits_write_key_dbl(raw, "BSCALE", bscale, -17, nullptr, &status);
    if (bzero != 0.0) fits_write_key_dbl(raw, "BZERO", bzero, -17, nullptr, &status);
    if (status || WriteCards(raw, image->GetFitsHeader())) return fail(raw);
    // Stored values go out as they are.
    if (fits_set_hdustruc(raw, &status) || fits_set_bscale(raw, 1.0, 0.0, &status)) return fail(raw);

    CGauge gauge(window, text);
    std::vector<std::int16_t> row16(shiftUnsigned && bits == 16 ? static_cast<size_t>(width) : 0);
    std::vector<std::int32_t> row32(shiftUnsigned && bits == 32 ? static_cast<size_t>(width) : 0);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            gauge.Position(std::int64_t(p) * height + y + 1, std::int64_t(planes) * height);
            void* row = image->GetImageAdr(0, y, p, 0, nullptr);
            if (shiftUnsigned && bits == 16) {
                const auto* u = static_cast<const std::uint16_t*>(row);
                for (int x = 0; x < width; ++x) row16[x] = static_cast<std::int16_t>(int(u[x]) - 32768);
                row = row16.data();
            } else if (shiftUnsigned) {
                const auto* u = static_cast<const std::uint32_t*>(row);
                for (int x = 0; x < width; ++x)
                    row32[x] = static_cast<std::int32_t>(static_cast<std::int64_t>(u[x]) - 2147483648LL);
                row = row32.data();
            }
            long first[3] = {1, y + 1, p + 1};
            if (fits_write_pix(raw, DataType(bits), first, width, row, &status)) return fail(raw);
        }
    }
    if (fits_close_file(raw, &status)) {
        ::unlink(tmpPath.c_str());
        return 10;
    }

    struct stat old;
    if (::stat(path, &old) == 0) ::chmod(tmpPath.c_str(), old.st_mode & 07777);
    if (::rename(tmpPath.c_str(), path) != 0) {
        ::unlink(tmpPath.c_str());
        return 10;
    }
    image->SetOrgFileName(path);
    image->SetOrgFileFormat("FITS");
    image->SetOrgBitsPixel(bits);
    image->SetOrgPlanes(planes);
    return 0;
}
