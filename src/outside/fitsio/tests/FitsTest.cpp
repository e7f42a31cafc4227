/*
 * Checks CFits by writing FITS files byte by byte, through cfitsio or through CFits itself,
 * reading them into a CImage, and comparing physical samples, header cards and return codes. Small
 * helpers build cards, big-endian data and images; the FitsFile fixture gives the tests a
 * temporary folder for their files. Later tests read or write the same image twice, once with the
 * block code and once through cfitsio, and require equal results. FitsSetBlockIo and
 * FitsBlockIoCount are state shared by the whole process, so helpers put the switch back after use
 * and tests compare the counter with a value taken just before the call.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Fits.h"
#include "FitsPlain.h"
#include "RecordingWnd.h"
#include "UserLocales.h"
#include "VelMessages.h"

#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

// FITS headers have no line ends: a card is exactly 80 bytes, and the next one starts right after
// it. Shorter text is filled with spaces ("END" gets 77 of them) and longer text is cut, so one
// wrong length here would shift the cards that follow.
std::string Card(const std::string& text)
{
    std::string c = text.substr(0, 80);
    c.resize(80, ' ');
    return c;
}

// A FITS file from header cards (END added, padded) and big-endian data bytes; cut drops bytes at the end.
void WriteRaw(const std::string& path, const std::vector<std::string>& cards, const std::string& data,
              size_t cut = 0)
{
    // No card is checked or added apart from END, so a test can pass headers that lie about the
    // data. NAXIS and the axis cards are the caller's to keep in step with the data.
    std::string bytes;
    for (const auto& c : cards) bytes += Card(c);
    bytes += Card("END");
    // Headers and data both fill whole 2880-byte records. Five cards and END make 480 bytes, and
    // (480 + 2879) / 2880 * 2880 gives 2880; a size that is already a multiple stays as it is.
    // Header padding must be spaces, while data padding is zero bytes.
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, ' ');
    bytes += data;
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, '\0');
    // The cut is taken after padding, so it counts from the end of the last full record: 6 data
    // bytes with a cut of 2874 leave a file that ends right after its last sample. It must not
    // exceed the file's size, or the subtraction wraps around.
    bytes.resize(bytes.size() - cut);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes int so that one list can hold signed and unsigned 16-bit values: only the low 16 bits are
// kept, the high byte first. 40000 gives 9C 40, and -99 gives FF 9D, its two's complement pattern.
std::string Be16(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

std::string BeFloat(std::initializer_list<float> values)
{
    std::string out;
    for (float f : values) {
        std::uint32_t u;
        // The bit pattern is copied rather than converted, so NaN and infinity reach the file
        // unchanged. The shifts then put out the highest byte first whatever the byte order of the
        // host.
        std::memcpy(&u, &f, 4);
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((u >> s) & 0xFF));
    }
    return out;
}

// Lists the samples plane by plane, row by row, with x running fastest, which is also the order of
// the data in a FITS file. An expected list can therefore be written in file order. GetPixel gives
// values with the scaling applied, not the stored ones.
std::vector<double> Physical(const CImage& img)
{
    std::vector<double> out;
    for (int p = 0; p < img.GetPlanes(); ++p)
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) out.push_back(img.GetPixel(x, y, p));
    return out;
}

// An image of the format with physical values set through a float image and ChangeBits (or directly for
// unsigned formats).
CImage MakeImage(int bits, int isSigned, int width, int height, int planes, const std::vector<double>& values)
{
    // The values are copied into a 64-bit float image as one run, in the order that Physical reads
    // them back. There must be no more of them than width * height * planes, since nothing here
    // stops a longer list from running past the buffer.
    CImage f(-64, width, height, planes, 1.0, 0.0, 1);
    auto* d = static_cast<double*>(f.GetImageAdr(0, 0, 0));
    for (size_t i = 0; i < values.size(); ++i) d[i] = values[i];
    CImage out;
    // A function that returns a value cannot use the ASSERT macros, which return nothing.
    // ADD_FAILURE marks the test as failed and lets it go on with whatever image came out.
    if (!out.ChangeBits(&f, bits, isSigned, 0)) ADD_FAILURE() << "conversion to " << bits;
    return out;
}

std::vector<std::string> Cards(const CImage& img)
{
    std::vector<std::string> out;
    for (int i = 0; i < img.GetFitsHeader().GetCount(); ++i) out.push_back(img.GetFitsHeader().GetAt(i).str());
    return out;
}

// Reads in binary and returns an empty string when the file cannot be opened, so a comparison of
// two results means something only when at least one of the files is known to exist.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ASSERT_NE leaves only this helper when it fails; the test that called it is marked as failed but
// carries on.
void Gzip(const std::string& bytes, const std::string& path)
{
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
}

// A RICE-compressed 16-bit image of one row, its stored values as given; keys adds cards first.
void WriteRiceRow(const std::string& path, std::vector<short> data, void (*keys)(fitsfile*, int*) = nullptr)
{
    // fits_create_diskfile takes the path as it stands, without cfitsio's extended file-name
    // syntax, and refuses a path that already exists. The calls after it do nothing once status is
    // set, which is why a single check after the close covers them together.
    fitsfile* f = nullptr;
    int status = 0;
    ASSERT_EQ(fits_create_diskfile(&f, path.c_str(), &status), 0);
    fits_set_compression_type(f, RICE_1, &status);
    long naxes[2] = {static_cast<long>(data.size()), 1};
    fits_create_img(f, SHORT_IMG, 2, naxes, &status);
    // The extra cards go in after the image is created, because before that there is no header to
    // hold them, and before the scaling is overridden below.
    if (keys) keys(f, &status);
    // Switches off scaling for the write, so the shorts land in the file as given even when keys
    // has added a BZERO. With BZERO 32768 and a sample of 4, the file holds 4 and a reader should
    // see 32772.
    fits_set_bscale(f, 1.0, 0.0, &status);
    fits_write_img(f, TSHORT, 1, static_cast<LONGLONG>(data.size()), data.data(), &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
}

// Googletest builds a new fixture object for each test, so each test gets its own empty folder,
// which QTemporaryDir removes together with its contents when the test ends. Files from one test
// cannot be seen by another.
class FitsFile : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    QTemporaryDir dir;
};

}  // namespace

// Writes an image of each sample format and reads it back both ways, with integers as signed and
// as unsigned. An empty readAsUnsigned means that both readings give the original values. Where
// the lists differ, the same 16 bits are read anew: -32768 is 0x8000 and becomes 32768, and -1
// becomes 65535.
TEST_F(FitsFile, RoundTripKeepsEveryFormatExactly)
{
    // readAsUnsigned: what type 10 (integers unsigned) gives; signed data without BZERO reads as bit patterns
    struct Case { int bits; int isSigned; int planes; std::vector<double> values; std::vector<double> readAsUnsigned; };
    const Case cases[] = {
        {8, 0, 1, {0, 1, 254, 255}, {}},
        {16, 1, 1, {-32768, -1, 0, 32767}, {32768, 65535, 0, 32767}},
        {16, 1, 3, {0, 1, 40000, 65535, 5, 6, 7, 8, 9, 10, 11, 12}, {}},  // BZERO 32768 chosen
        {16, 0, 1, {0, 1, 40000, 65535}, {}},                             // unsigned store
        {32, 1, 1, {-2147483648.0, -1, 0, 2147483647.0}, {2147483648.0, 4294967295.0, 0, 2147483647.0}},
        {32, 0, 1, {0, 4294967295.0, 2147483648.0, 1}, {}},
        {-32, 1, 3, {-1.5, 0, 1048576.0, 3.25, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {-64, 1, 1, {1e-300, -1e300, 0.1, 12345.678}, {}},
    };
    for (const auto& c : cases) {
        CImage img = MakeImage(c.bits, c.isSigned, 2, 2, c.planes, c.values);
        img.GetFitsHeader().Add("OBJECT  = 'M 42'           / target");
        img.GetFitsHeader().Add("HISTORY made by a test");
        const std::string path = Path("round.fts");
        ASSERT_EQ(CFits::Write(&img, path.c_str(), nullptr, nullptr), 0) << c.bits;
        // Writing also changes the image that was saved: it now counts as one that came from a
        // FITS file.
        EXPECT_EQ(img.GetOrgFileFormat(), CString("FITS"));

        for (int signedInts : {1, 0}) {
            CImage back;
            ASSERT_EQ(CFits::Read(&back, path.c_str(), signedInts, nullptr, nullptr), 0) << c.bits;
            EXPECT_EQ(back.GetBitsPixel(), c.bits);
            EXPECT_EQ(back.GetPlanes(), c.planes);
            EXPECT_EQ(back.GetDimension(), c.planes == 3 ? 3 : 2);
            const auto& expected = (signedInts == 0 && !c.readAsUnsigned.empty()) ? c.readAsUnsigned : c.values;
            EXPECT_EQ(Physical(back), expected) << "bits " << c.bits << " signed " << c.isSigned
                                                << " read signedInts " << signedInts;
            CString object;
            EXPECT_TRUE(back.GetFitsHeader().GetHeaderString("OBJECT", &object));
            EXPECT_EQ(object, CString("M 42"));
            EXPECT_EQ(back.GetOrgFileName(), CString(path.c_str()));
            EXPECT_EQ(back.GetOrgBitsPixel(), c.bits);
            EXPECT_EQ(back.GetSaveableFormat(), 1);
        }
    }
}

// The flag decides only how integers without a BZERO are taken: the bytes FF FF are -1 as signed
// and 65535 as unsigned. A file that states its own offset reads the same either way.
TEST_F(FitsFile, UnsignedFlagOnlyChangesFilesWithoutBzero)
{
    const std::string plain = Path("plain.fts");
    WriteRaw(plain, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                     "NAXIS1  =                    2", "NAXIS2  =                    1"},
             Be16({-1, 5}));
    CImage img;
    ASSERT_EQ(CFits::Read(&img, plain.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(img), (std::vector<double>{-1, 5}));
    ASSERT_EQ(CFits::Read(&img, plain.c_str(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(img), (std::vector<double>{65535, 5}));
    EXPECT_EQ(img.GetSigned(), 0);

    const std::string conv = Path("conv.fts");
    // Unsigned 16-bit data in the FITS convention is stored signed with an offset of 32768: -32768
    // + 32768 gives 0 and 7232 + 32768 gives 40000.
    WriteRaw(conv, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                    "NAXIS1  =                    2", "NAXIS2  =                    1", "BZERO   =                32768",
                    "BSCALE  =                    1"},
             Be16({-32768, 7232}));
    for (int signedInts : {1, 0}) {
        ASSERT_EQ(CFits::Read(&img, conv.c_str(), signedInts, nullptr, nullptr), 0);
        EXPECT_EQ(Physical(img), (std::vector<double>{0, 40000})) << signedInts;
    }
    // rows are kept in file order: the first stored row is image row 0
    const std::string rows = Path("rows.fts");
    WriteRaw(rows, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                    "NAXIS1  =                    1", "NAXIS2  =                    2"},
             Be16({1, 2}));
    ASSERT_EQ(CFits::Read(&img, rows.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(img.GetPixel(0, 0, 0), 1.0);
}

// Cards that describe the layout must come from the image and not from its header list: NAXIS1 is
// added as 999 but must read back as 2, the real width. Text that is no valid card is kept as a
// COMMENT instead of being dropped.
TEST_F(FitsFile, HeaderCardsSurviveAndDoNotPileUp)
{
    CImage img = MakeImage(16, 1, 2, 1, 1, {1, 2});
    CFitsHeader& h = img.GetFitsHeader();
    h.Add("SIMPLE  =                    T");  // as an Exif import adds them: written from the data instead
    h.Add("NAXIS1  =                  999");
    h.Add("EXPTIME =                 30.0 / seconds");
    h.Add("exptime=12");                       // typed by a user: not valid FITS
    h.Add("NOTE    = '\xE6\x97\xA5\xE6\x9C\xAC'"); // non-ASCII text
    h.Add("COMMENT plain comment");
    const std::string path = Path("cards.fts");
    ASSERT_EQ(CFits::Write(&img, path.c_str(), nullptr, nullptr), 0);
    CImage back;
    ASSERT_EQ(CFits::Read(&back, path.c_str(), 1, nullptr, nullptr), 0);
    const std::vector<std::string> first = Cards(back);
    int naxis1 = 0;
    EXPECT_TRUE(back.GetFitsHeader().GetHeaderInt("NAXIS1", &naxis1));
    EXPECT_EQ(naxis1, 2);
    double exp = 0;
    EXPECT_TRUE(back.GetFitsHeader().GetExposureTime(&exp));
    EXPECT_EQ(exp, 30.0);
    auto has = [&](const std::string& text) {
        for (const auto& c : first)
            if (c == text) return true;
        return false;
    };
    EXPECT_TRUE(has("COMMENT exptime=12"));
    // The value is two characters of three UTF-8 bytes each. FITS headers allow plain ASCII only,
    // so each byte turns into one question mark, six in all, and the card is kept as a comment.
    EXPECT_TRUE(has("COMMENT NOTE    = '" + std::string(6, '?') + "'"));
    EXPECT_TRUE(has("COMMENT plain comment"));

    // saving the read image again gives the same header
    ASSERT_EQ(CFits::Write(&back, path.c_str(), nullptr, nullptr), 0);
    CImage again;
    ASSERT_EQ(CFits::Read(&again, path.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Cards(again), first);
}

// Cards as another program wrote them keep their text through a read and a save; the values written here
// (the scaling) take the shortest text that reads back as the same number.
TEST_F(FitsFile, CardTextSurvivesAndWrittenValuesAreShortest)
{
    // The numbers are chosen to show any reformatting: 1.5E+02 would turn into 150, and
    // 1.0000000000000002, the next double above 1, would shrink to 1 with fewer than 17 digits.
    // The scaling cards use 0.1 and 0.3, which have no exact binary form.
    const std::vector<std::string> cards = {
        "SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
        "NAXIS1  =                    2", "NAXIS2  =                    1", "BSCALE  =                  0.1",
        "BZERO   =                  0.3", "RA      =                83.82 / [deg]",
        "DEC     =   -5.391111111111111", "EXPTIME =              1.5E+02", "GAIN    = 1.0000000000000002",
        "OBJECT  = 'M42     '           / target"};
    const std::string in = Path("astro.fts");
    WriteRaw(in, cards, Be16({1, 2}));
    CImage img;
    ASSERT_EQ(CFits::Read(&img, in.c_str(), 1, nullptr, nullptr), 0);
    const std::string out = Path("saved.fts");
    ASSERT_EQ(CFits::Write(&img, out.c_str(), nullptr, nullptr), 0);
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Walks the saved file in steps of 80 bytes, as cards have no separators, and returns the
    // first one with this key, without its padding. The check for a space after the key keeps RA
    // from matching a longer keyword that starts with the same letters.
    const auto card = [&](const std::string& key) {
        for (size_t at = 0; at + 80 <= bytes.size(); at += 80)
            if (bytes.compare(at, key.size(), key) == 0 && bytes[at + key.size()] == ' ') {
                std::string c = bytes.substr(at, 80);
                while (!c.empty() && c.back() == ' ') c.pop_back();
                return c;
            }
        return std::string();
    };
    for (const char* key : {"RA", "DEC", "EXPTIME", "GAIN", "OBJECT"}) {
        const auto same = std::find_if(cards.begin(), cards.end(), [&](const std::string& c) {
            return c.compare(0, std::strlen(key), key) == 0 && c[std::strlen(key)] == ' ';
        });
        EXPECT_EQ(card(key), *same) << key;
    }
    for (auto [key, value] : {std::pair{"BSCALE", "0.1"}, {"BZERO", "0.3"}}) {
        const std::string c = card(key);
        // The value begins at the eleventh column, after the eight-character key and "= ", and
        // ends at the slash when there is a comment. Spaces on both sides are removed so that only
        // the digits are compared, not where they stand in the card.
        const size_t slash = c.find('/');
        std::string v = c.substr(10, slash == std::string::npos ? std::string::npos : slash - 10);
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        EXPECT_EQ(v, value) << c;
    }
}

// NaN and infinity both count as undefined in float data, so two of the three samples turn to 0
// and the note gives 2. In integer data a sample is undefined when its stored value equals BLANK,
// here -99.
TEST_F(FitsFile, UndefinedSamplesBecomeZeroWithANote)
{
    const std::string nan = Path("nan.fts");
    WriteRaw(nan, {"SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    2",
                   "NAXIS1  =                    3", "NAXIS2  =                    1"},
             BeFloat({std::nanf(""), 2.0f, INFINITY}));
    CImage img;
    ASSERT_EQ(CFits::Read(&img, nan.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(img), (std::vector<double>{0, 2, 0}));
    // The comparison with 0 asks for the text at the very start of the card. The note has to be
    // the last card, behind those that came from the file.
    EXPECT_EQ(Cards(img).back().find("COMMENT   2 undefined samples"), 0u);

    const std::string blank = Path("blank.fts");
    WriteRaw(blank, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                     "NAXIS1  =                    2", "NAXIS2  =                    1", "BLANK   =                  -99"},
             Be16({-99, 4}));
    ASSERT_EQ(CFits::Read(&img, blank.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(img), (std::vector<double>{0, 4}));
}

// Undefined samples of a scaled image are physical 0 (the nearest value the samples can hold when 0
// is out of their reach), not BZERO; plain, compressed and float images alike.
TEST_F(FitsFile, UndefinedSamplesOfScaledImagesArePhysicalZero)
{
    // BLANK is compared with the stored value, before scaling. In the scaled 16-bit case the
    // stored 4 becomes 4 * 2 + 1000 = 1008, while the undefined sample must be stored as -500 to
    // read as 0. With BZERO 1000 and unsigned samples the lowest value that can be held is 1000,
    // so that is what is expected.
    struct Case { const char* what; int bits; const char* scale; const char* zero; int signedInts; std::string data; std::vector<double> expected; };
    const std::string bytes8{'\x05', '\xC8'};
    const Case cases[] = {
        {"unsigned 16", 16, "1", "32768", 1, Be16({-99, 4}), {0, 32772}},
        {"unsigned 16 read unsigned", 16, "1", "32768", 0, Be16({-99, 4}), {0, 32772}},
        {"scaled 16", 16, "2", "1000", 1, Be16({-99, 4}), {0, 1008}},
        {"zero out of reach", 16, "1", "1000", 0, Be16({-99, 4}), {1000, 1004}},
        {"signed bytes", 8, "1", "-128", 1, bytes8, {0, 72}},
        {"float", -32, "1", "10", 1, BeFloat({std::nanf(""), 2.0f}), {0, 12}},
    };
    for (const auto& c : cases) {
        const std::string path = Path("scaled.fts");
        std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  = " + std::to_string(c.bits),
                                          "NAXIS   =                    2", "NAXIS1  =                    2",
                                          "NAXIS2  =                    1", std::string("BSCALE  = ") + c.scale,
                                          std::string("BZERO   = ") + c.zero};
        // Float images get no BLANK card, as NaN marks their undefined samples. The byte case uses
        // 5, the first of its two bytes; the second, 0xC8, is 200 and reads as 200 - 128 = 72.
        if (c.bits > 0) cards.push_back(c.bits == 8 ? "BLANK   =                    5" : "BLANK   =                  -99");
        WriteRaw(path, cards, c.data);
        CImage img;
        ASSERT_EQ(CFits::Read(&img, path.c_str(), c.signedInts, nullptr, nullptr), 0) << c.what;
        EXPECT_EQ(Physical(img), c.expected) << c.what;
    }

    const std::string path = Path("scaled-rice.fts");
    // The third sample is stored as -32768 and reads as a genuine 0, next to the undefined -99
    // that is turned into 0. The valid 4 reads as 32772, which shows that the offset is applied
    // after decompression.
    WriteRiceRow(path, {-99, 4, -32768}, [](fitsfile* f, int* status) {
        fits_write_key_dbl(f, "BZERO", 32768.0, -10, nullptr, status);
        fits_write_key_lng(f, "BLANK", -99, nullptr, status);
    });
    CImage img;
    ASSERT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(img), (std::vector<double>{0, 32772, 0}));
}

// Five planes fit neither a grey image nor a three-plane one, so just the first is read, and a
// note says so. The data holds a different value in each plane, so 7 proves which one was taken.
// DATAMIN and DATAMAX become the image's own display levels.
TEST_F(FitsFile, LevelsAndPlanesFromTheHeader)
{
    const std::string five = Path("five.fts");
    WriteRaw(five, {"SIMPLE  =                    T", "BITPIX  =                    8", "NAXIS   =                    3",
                    "NAXIS1  =                    1", "NAXIS2  =                    1", "NAXIS3  =                    5",
                    "DATAMIN =                   10", "DATAMAX =                  200"},
             std::string("\x07\x01\x02\x03\x04", 5));
    CImage img;
    ASSERT_EQ(CFits::Read(&img, five.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(img.GetPlanes(), 1);
    EXPECT_EQ(Physical(img), (std::vector<double>{7}));
    EXPECT_EQ(Cards(img).back(), "COMMENT   Only the first of 5 planes was read");
    EXPECT_EQ(img.GetOwnLevel(), 1);
    EXPECT_EQ(img.GetLevelMin(0), 10.0);
    EXPECT_EQ(img.GetLevelMax(0), 200.0);
}

// The codes tell the failures apart: 3 when the path cannot be opened as a file, 5 for content
// that is damaged or cut short, 6 for an image that is too large, and 11 for a layout that is not
// supported. An axis of 70000 is refused for its size, while 65535 gets as far as the check
// against the data.
TEST_F(FitsFile, BadFilesGiveCodesAndLeaveTheImage)
{
    const std::vector<std::string> base = {"SIMPLE  =                    T", "BITPIX  =                   16"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> cards = base;
        cards.insert(cards.end(), more.begin(), more.end());
        return cards;
    };
    // In the case with tiny data the header claims 65535 * 65535 * 3 samples of two bytes, about
    // 25.8 GB, but one record follows. The reader has to compare the claim with the file before it
    // relies on it. The cut case needs 8000 bytes, is padded to 8640 and keeps 5760.
    struct Case { const char* what; std::vector<std::string> cards; std::string data; size_t cut; int code; };
    const Case cases[] = {
        {"four axes", with({"NAXIS   =                    4", "NAXIS1  =                    1", "NAXIS2  =                    1",
                            "NAXIS3  =                    1", "NAXIS4  =                    1"}), Be16({1}), 0, 11},
        {"axis too long", with({"NAXIS   =                    2", "NAXIS1  =                70000",
                                "NAXIS2  =                    1"}), "", 0, 6},
        {"huge header", with({"NAXIS   =                    2", "NAXIS1  =               100000",
                              "NAXIS2  =               100000"}), "", 0, 6},
        {"no image", with({"NAXIS   =                    0"}), "", 0, 11},
        {"one axis", with({"NAXIS   =                    1", "NAXIS1  =                    4"}), Be16({1, 2, 3, 4}), 0, 11},
        {"huge header, tiny data", with({"NAXIS   =                    3", "NAXIS1  =                65535",
                                         "NAXIS2  =                65535", "NAXIS3  =                    3"}), Be16({1}), 0, 5},
        {"data cut short", with({"NAXIS   =                    2", "NAXIS1  =                 2000",
                                 "NAXIS2  =                    2"}), std::string(8000, '\1'), 2880, 5},
        {"header without END", {}, "", 0, 5},
    };
    for (const auto& c : cases) {
        const std::string path = Path("bad.fts");
        // WriteRaw adds END to what it writes, so the file without one is written by hand. The
        // empty card list serves as the mark for this case.
        if (c.cards.empty()) {
            std::ofstream(path, std::ios::binary) << Card("SIMPLE  =                    T") << "garbage";
        } else {
            WriteRaw(path, c.cards, c.data, c.cut);
        }
        // The image starts as a 3 by 3 float image that none of the files describe, so the checks
        // on width and format below show that a failed read left the old contents alone.
        CImage img(-32, 3, 3, 1, 1.0, 0.0, 0);
        EXPECT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), c.code) << c.what;
        // A refusal for size names the size the header claims, for the memory message.
        int w = -1, h = -1;
        // Both variables start at -1, so a call that sets nothing would be noticed. The width must
        // be 0 after a failure for another reason, which means that a size refused by an earlier
        // read in this loop may not linger.
        CFits::GetRefusedSize(&w, &h);
        if (c.code == 6) {
            EXPECT_EQ(w, std::string(c.what) == "huge header" ? 100000 : 70000) << c.what;
        } else {
            EXPECT_EQ(w, 0) << c.what;
        }
        if (c.code == 6) {
            EXPECT_EQ(h, std::string(c.what) == "huge header" ? 100000 : 1) << c.what;
        }
        EXPECT_EQ(img.GetWidth(), 3) << c.what;
        EXPECT_EQ(img.GetBitsPixel(), -32) << c.what;
    }
    CImage img;
    // A path that does not exist, a folder and a null pointer share code 3. A file that opens but
    // holds no FITS header gives 5, as its content is at fault.
    EXPECT_EQ(CFits::Read(&img, Path("missing.fts").c_str(), 1, nullptr, nullptr), 3);
    EXPECT_EQ(CFits::Read(&img, dir.path().toUtf8().constData(), 1, nullptr, nullptr), 3);
    EXPECT_EQ(CFits::Read(&img, nullptr, 1, nullptr, nullptr), 3);
    std::ofstream(Path("text.fts")) << "not a FITS file at all";
    EXPECT_EQ(CFits::Read(&img, Path("text.fts").c_str(), 1, nullptr, nullptr), 5);
}

// The file is complete and valid FITS, so the refusal is 11 for an unsupported format and not 5
// for damage.
TEST_F(FitsFile, SixtyFourBitIntegersAreNotSupported)
{
    WriteRaw(Path("i64.fts"), {"SIMPLE  =                    T", "BITPIX  =                   64",
                               "NAXIS   =                    2", "NAXIS1  =                    1",
                               "NAXIS2  =                    1"},
             std::string(8, '\0'));
    CImage img;
    EXPECT_EQ(CFits::Read(&img, Path("i64.fts").c_str(), 1, nullptr, nullptr), 11);
}

TEST_F(FitsFile, NamesWithBracketsAndImageExtensions)
{
    // cfitsio file-name syntax must not apply: "[1]" is part of the name
    const std::string path = Path("a[1].fts");
    fitsfile* f = nullptr;
    int status = 0;
    // The plain fits_create_file would read the brackets as a request for part of a file. The
    // diskfile variant is needed to create a file with this very name.
    ASSERT_EQ(fits_create_diskfile(&f, path.c_str(), &status), 0);
    // The primary unit has no axes and thus no image, so the reader has to move on to the
    // extension. The compression type is set after it, since it applies to the images created from
    // then on.
    fits_create_img(f, BYTE_IMG, 0, nullptr, &status);  // empty primary
    fits_set_compression_type(f, RICE_1, &status);
    long naxes[2] = {3, 2};
    fits_create_img(f, SHORT_IMG, 2, naxes, &status);
    short data[6] = {1, 2, 3, 4, 5, -6};
    fits_write_img(f, TSHORT, 1, 6, data, &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);

    CImage img;
    ASSERT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_EQ(Physical(img), (std::vector<double>{1, 2, 3, 4, 5, -6}));
    int naxis2 = 0;
    // A compressed image is stored as a binary table with axis cards of its own. The header handed
    // to the image has to give the picture's height.
    EXPECT_TRUE(img.GetFitsHeader().GetHeaderInt("NAXIS2", &naxis2));
    EXPECT_EQ(naxis2, 2);
}

// Every tile compression method reads back exactly, BLANK samples included, with tiles of one row or of
// several rows cut short at the edges (cfitsio crashed when asked for the null flags of tiles taller
// than a row).
TEST_F(FitsFile, EveryTileCompressionReads)
{
    // Here blank adds a BLANK card with the value 9, and tiled asks for tiles of 8 by 4 in place
    // of cfitsio's own choice for the method.
    struct Case { const char* what; int method; int bits; bool blank; bool tiled; };
    const Case cases[] = {{"rice", RICE_1, 16, true, false},          {"gzip", GZIP_1, 32, false, false},
                          {"gzip2", GZIP_2, 16, true, false},         {"plio", PLIO_1, 16, false, false},
                          {"hcompress", HCOMPRESS_1, 16, false, false}, {"hcompress 32", HCOMPRESS_1, 32, false, false},
                          {"hcompress blank", HCOMPRESS_1, 16, true, false},
                          {"rice tiles", RICE_1, 32, true, true},     {"gzip tiles", GZIP_1, 16, true, true},
                          {"plio tiles", PLIO_1, 16, true, true},     {"hcompress tiles", HCOMPRESS_1, 16, true, true}};
    for (const auto& c : cases) {
        const std::string path = Path("tiles.fts");
        // The loop uses one path again and again, and cfitsio does not create a file over an
        // existing one.
        std::remove(path.c_str());
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_create_diskfile(&f, path.c_str(), &status), 0) << c.what;
        fits_set_compression_type(f, c.method, &status);
        // On an image of 20 by 6 these tiles do not fit evenly: three across with widths 8, 8 and
        // 4, and two down with heights 4 and 2. This covers tiles cut short on either axis and at
        // the corner.
        long tile[2] = {8, 4};
        if (c.tiled) fits_set_tile_dim(f, 2, tile, &status);
        long naxes[2] = {20, 6};
        fits_create_img(f, c.bits, 2, naxes, &status);
        if (c.blank) fits_write_key_lng(f, "BLANK", 9, nullptr, &status);
        std::vector<int> data(120);
        // The pattern stays within 0 to 499, so it fits 16 bits and has no negative values. Among
        // these 120 samples i * 37 % 500 does not reach 9, so the sample set next is the single
        // one that matches BLANK, and the note must count exactly 1.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int>(i * 37 % 500);
        data[5] = 9;
        // compressed images take only their own sample type
        std::vector<short> shorts(data.begin(), data.end());
        if (c.bits == 16) fits_write_img(f, TSHORT, 1, 120, shorts.data(), &status);
        else fits_write_img(f, TINT, 1, 120, data.data(), &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0) << c.what;

        std::vector<double> expected(data.begin(), data.end());
        if (c.blank) expected[5] = 0;
        CImage img;
        ASSERT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), 0) << c.what;
        EXPECT_EQ(Physical(img), expected) << c.what;
        const auto cards = Cards(img);
        const bool noted = std::any_of(cards.begin(), cards.end(), [](const std::string& card) {
            return card.find("COMMENT   1 undefined samples") == 0;
        });
        // Checked in both directions: the note must be there for images with BLANK and absent for
        // the others, where the sample of 9 stays an ordinary value.
        EXPECT_EQ(noted, c.blank) << c.what;
    }
}

// Quantized float tiles, and a constant tile that cfitsio keeps aside gzipped, read back within the
// quantization step.
TEST_F(FitsFile, CompressedFloatImagesRead)
{
    // Float compression is lossy here: samples are rounded to integer steps before they are
    // packed, so the check allows 0.5 instead of asking for equality.
    for (int method : {RICE_1, GZIP_2, HCOMPRESS_1}) {
        const std::string path = Path("float.fts");
        std::remove(path.c_str());
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_create_diskfile(&f, path.c_str(), &status), 0);
        fits_set_compression_type(f, method, &status);
        long naxes[2] = {16, 8};
        fits_create_img(f, FLOAT_IMG, 2, naxes, &status);
        std::vector<float> data(128);
        // The first row is a constant 5, which leaves nothing to estimate a step from. The other
        // samples rise with the index and a small ripple: sample 20 is 20 + 6 * 0.37 = 22.22. A
        // tile put in the wrong row would miss by far more than the tolerance.
        for (int i = 0; i < 128; ++i) data[i] = i < 16 ? 5.0f : static_cast<float>(i % 7) * 0.37f + i;
        fits_write_img(f, TFLOAT, 1, 128, data.data(), &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0) << method;

        CImage img;
        ASSERT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), 0) << method;
        const std::vector<double> back = Physical(img);
        ASSERT_EQ(back.size(), data.size());
        for (int i = 0; i < 128; ++i) EXPECT_NEAR(back[i], data[i], 0.5) << method << " sample " << i;
    }
}

// A save must either replace the target completely or leave it as it was. Two images that cannot
// be written, one with an odd sample size and one empty, give 11 and a folder that does not exist
// gives 2, and the first file is still readable after them.
TEST_F(FitsFile, FailedWriteLeavesTheOldFile)
{
    const std::string path = Path("keep.fts");
    CImage good = MakeImage(16, 1, 2, 1, 1, {1, 2});
    ASSERT_EQ(CFits::Write(&good, path.c_str(), nullptr, nullptr), 0);

    CImage odd(-32, 2, 1, 1, 1.0, 0.0, 0);
    odd.SetBitsPixel(24);
    EXPECT_EQ(CFits::Write(&odd, path.c_str(), nullptr, nullptr), 11);
    CImage empty;
    EXPECT_EQ(CFits::Write(&empty, path.c_str(), nullptr, nullptr), 11);
    EXPECT_EQ(CFits::Write(&good, Path("no/such/folder.fts").c_str(), nullptr, nullptr), 2);

    CImage back;
    ASSERT_EQ(CFits::Read(&back, path.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(back), (std::vector<double>{1, 2}));
    // Counting the files catches a partly written temporary that one of the failed saves could
    // have left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind

    // a second save replaces the file
    CImage other = MakeImage(-32, 1, 1, 1, 1, {9});
    ASSERT_EQ(CFits::Write(&other, path.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(CFits::Read(&back, path.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(back), (std::vector<double>{9}));
}

// The window records the messages sent to it, so the progress can be checked as a sequence: a
// start, rising percentages up to 100, and an end. A path with backslashes must open the same file
// and be remembered with forward slashes.
TEST_F(FitsFile, ProgressAndBackslashPaths)
{
    CRecordingWnd window;
    ASSERT_TRUE(window.CreateRecorder());
    CImage img = MakeImage(16, 1, 4, 50, 3, std::vector<double>(600, 3));
    std::string path = Path("progress.fts");
    ASSERT_EQ(CFits::Write(&img, path.c_str(), &window, "saving"), 0);
    // Drops the messages of the save, so that those examined below come from the read alone.
    window.Clear();
    std::string windowsStyle = path;
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    CImage back;
    ASSERT_EQ(CFits::Read(&back, windowsStyle.c_str(), 1, &window, "reading"), 0);
    EXPECT_EQ(back.GetOrgFileName(), CString(path.c_str()));
    const auto gauge = window.Messages(WM_STATUS_BAR_GAUGE);
    ASSERT_GE(gauge.size(), 3u);
    EXPECT_EQ(gauge.front().wParam, PROGRESS_INIT);
    EXPECT_EQ(gauge.back().wParam, PROGRESS_END);
    EXPECT_EQ(gauge[gauge.size() - 2].lParam, 100);
    // The first message is the start and the last one the end, so the comparison runs over the
    // reports between them, beginning with the second. Strictly rising values also mean that the
    // same percentage is not sent twice.
    for (size_t i = 2; i + 1 < gauge.size(); ++i) EXPECT_GT(gauge[i].lParam, gauge[i - 1].lParam);
}

// Damaged copies of a good file (bytes changed in the header, files cut anywhere) give a code, never a crash.
TEST_F(FitsFile, DamagedCopiesNeverCrash)
{
    CImage img = MakeImage(16, 1, 40, 30, 3, std::vector<double>(3600, 40000));
    img.GetFitsHeader().Add("EXPTIME =                 10.0");
    const std::string good = Path("good.fts");
    ASSERT_EQ(CFits::Write(&img, good.c_str(), nullptr, nullptr), 0);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // A small generator with a fixed seed gives the same 300 copies in each run, so the round
    // number in a failure message is enough to produce the file again. Adding a call to it changes
    // the copies that come after.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const std::string path = Path("damaged.fts");
    for (int round = 0; round < 300; ++round) {
        std::string copy = bytes;
        // Every third round cuts the file to a random length, which may be 0. The others change
        // four bytes in the first record, where the header begins, using characters that are
        // common in cards, so many copies still look like a header but carry wrong numbers.
        if (round % 3 == 0) {
            copy.resize(next() % copy.size());
        } else {
            for (int k = 0; k < 4; ++k) copy[next() % 2880] = "0123456789 -=E'X"[next() % 16];
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(copy.data(), static_cast<std::streamsize>(copy.size()));
        CImage back;
        const int code = CFits::Read(&back, path.c_str(), round % 2, nullptr, nullptr);
        // Damage may go unnoticed, for example in a comment, so 0 is allowed as long as there is
        // an image. Code 3 is not in the list because the file itself can be opened.
        EXPECT_TRUE(code == 0 || code == 5 || code == 6 || code == 11) << "round " << round << " code " << code;
        if (code == 0) {
            EXPECT_FALSE(back.IsEmpty());
        }
    }
}

// Damaged, lying and random files kept from fuzzing; each name begins with the code the reader must give.
// A gzipped file reads as the file it holds; one whose trailer claims more than it could inflate to is
// refused before cfitsio takes memory for the claim (checked under an address-space limit where the
// sanitizers' own reservations allow one), and files compressed other ways are refused.
TEST_F(FitsFile, GzippedFilesReadAndTheirSizeClaimIsBounded)
{
    const std::string plain = Path("plain.fts");
    WriteRaw(plain, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                     "NAXIS1  =                    2", "NAXIS2  =                    1"},
             Be16({7, -3}));
    const std::string fits = FileBytes(plain);
    const std::string gz = Path("plain.fts.gz");
    Gzip(fits, gz);
    CImage img;
    ASSERT_EQ(CFits::Read(&img, gz.c_str(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(Physical(img), (std::vector<double>{7, -3}));

    std::string bytes = FileBytes(gz);
    // The last four bytes of a gzip file hold the unpacked size, low byte first, so four FF bytes
    // claim 4294967295 bytes. The packed data stays intact: the claim alone is false.
    bytes.replace(bytes.size() - 4, 4, "\xFF\xFF\xFF\xFF");  // 4 GiB less one
    const std::string claim = Path("claim.fts.gz");
    std::ofstream(claim, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto readLimited = [&claim] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The first number in statm is the process's address space in pages. The limit is set to
        // that size plus 1 GiB, so an attempt to reserve the claimed 4 GiB fails, while normal
        // work still has room.
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t(1) << 30);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
#endif
        CImage claimed;
        return CFits::Read(&claimed, claim.c_str(), 1, nullptr, nullptr);
    };
    // The limit holds for the rest of a process's life, so it is set in the child that EXPECT_EXIT
    // starts, and the other tests are not affected. The child hands back the reader's code as its
    // exit status, which makes 5 the expected one.
    EXPECT_EXIT(std::exit(readLimited()),
        ::testing::ExitedWithCode(5), "");

    // These are the opening bytes of ZIP, compress and bzip2 files. What follows is an ordinary
    // FITS file, not packed data, so the reader must refuse on the signature without looking for a
    // header further on.
    for (const std::string magic : {"PK\x03\x04", "\x1F\x9D", "BZh9"}) {
        const std::string other = Path("other.fts.z");
        std::ofstream(other, std::ios::binary) << magic << fits;
        EXPECT_EQ(CFits::Read(&img, other.c_str(), 1, nullptr, nullptr), 5) << magic;
    }
}

// Every card value of a plain and a RICE-compressed file replaced in turn with values of the wrong kind or
// size: each read gives a code, none crashes (a RICE block size of 0 divided by zero inside cfitsio),
// and further passes over the same files take no memory for good (a failed header read kept its text).
// The sanitizer build's leak check sees the same.
TEST_F(FitsFile, DamagedHeaderValuesNeitherCrashNorLeak)
{
    std::vector<std::string> files;
    for (const int method : {0, RICE_1}) {
        const std::string good = Path("good.fts");
        std::remove(good.c_str());
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_create_diskfile(&f, good.c_str(), &status), 0);
        if (method) fits_set_compression_type(f, method, &status);
        long naxes[2] = {20, 6};
        fits_create_img(f, SHORT_IMG, 2, naxes, &status);
        fits_write_key_lng(f, "EXPTIME", 9, nullptr, &status);
        std::vector<short> data(120, 5);
        fits_write_img(f, TSHORT, 1, 120, data.data(), &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);
        std::ifstream in(good, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A record holds 36 cards. The plain file has one header record; in the compressed one the
        // empty primary header is followed by that of the table, so 72 cards are covered. Unused
        // cards and END are included, as damage there must be survived as well.
        const size_t headerCards = bytes.size() > 5760 && method ? 72 : 36;
        for (size_t card = 0; card < headerCards; ++card) {
            for (const char* value : {"0", "1000000000", "'XX'"}) {
                std::string copy = bytes;
                std::string field(value);
                // Values of fixed format end at column 30, so the text is set to the right in the
                // 20 bytes from offset 10 of the card. The replacement has the same length as what
                // it covers, which keeps the other cards in place. With three values for 36 and 72
                // cards this makes 324 files.
                field.insert(0, 20 - std::min<size_t>(20, field.size()), ' ');
                copy.replace(card * 80 + 10, 20, field);
                files.push_back(copy);
            }
        }
    }
    const std::string path = Path("damaged.fts");
    auto readAll = [&] {
        for (const std::string& copy : files) {
            std::ofstream(path, std::ios::binary | std::ios::trunc).write(copy.data(), static_cast<std::streamsize>(copy.size()));
            CImage back;
            const int code = CFits::Read(&back, path.c_str(), 1, nullptr, nullptr);
            EXPECT_TRUE(code == 0 || code == 5 || code == 6 || code == 11) << code;
            EXPECT_EQ(code == 0, !back.IsEmpty());
        }
    };
    // The first pass is not measured, because libraries may set up buffers in it that they keep.
    // The list of files is also complete by now, so its memory is part of both readings.
    readAll();
    // a lost header text costs about 1 KB a pass; what stays in use for good after the first pass is
    // under 1 KB whatever the passes
    const size_t before = mallinfo2().uordblks;
    readAll();
    readAll();
    EXPECT_LT(mallinfo2().uordblks, before + 1536);
}

namespace {

// Reverses the bytes of a value as it lies in memory, which gives big-endian output on a
// little-endian host. One helper thus serves integers and floats of any width; the caller passes
// the matching size.
std::string Be(const void* value, int bytes)
{
    std::string out(static_cast<const char*>(value), static_cast<size_t>(bytes));
    std::reverse(out.begin(), out.end());
    return out;
}

// The stored bytes and cards of a read, or the code.
struct ReadResult {
    // Starts at -1, which is not among the codes expected from a read. The samples are the raw
    // bytes in memory, not values: comparing them tells -0.0 from 0.0 and makes equal NaN patterns
    // match, which a comparison of doubles would not do.
    int code = -1;
    std::string samples;
    std::vector<std::string> cards;
    bool operator==(const ReadResult&) const = default;
};

// Reads a file with the block reader switched on or off and returns what came out. A failed read
// fills in just the code, so two refusals are equal when their codes are.
ReadResult ReadWith(const std::string& path, int signedInts, bool plain)
{
    // The switch applies to the whole process. Its former setting is kept and restored right after
    // the read, so that the tests that follow are not changed by this one.
    const bool was = FitsSetBlockIo(plain);
    CImage img;
    ReadResult r;
    r.code = CFits::Read(&img, path.c_str(), signedInts, nullptr, nullptr);
    FitsSetBlockIo(was);
    if (r.code == 0) {
        const auto* data = static_cast<const char*>(img.GetImageAdr(0, 0, 0));
        r.samples.assign(data, static_cast<size_t>(img.GetVmImage()->GetSize()));
        r.cards = Cards(img);
    }
    return r;
}

}  // namespace

// The block reader of plain data units and cfitsio's own path give the same stored bytes and notes for
// every sample format, scaling and undefined-sample case; what the block reader does not take
// (compressed, gzipped, a BLANK cfitsio would not take as given, a data unit cut short of its last record)
// goes through cfitsio.
TEST_F(FitsFile, PlainDataReadsAsCfitsioReadsIt)
{
    // Subnormal numbers, negative zero, NaN and both infinities are the float values that a plain
    // byte swap and cfitsio's conversion are most likely to treat differently. Each list has nine
    // values, enough for three planes of three samples.
    const float fSub = std::numeric_limits<float>::denorm_min();
    const double dSub = std::numeric_limits<double>::denorm_min();
    std::string floats, doubles;
    for (float v : {1.5f, std::nanf(""), INFINITY, -INFINITY, fSub, -0.0f, -3.25e38f, 0.0f, 7.0f})
        floats += Be(&v, 4);
    for (double v : {1.5, std::nan(""), double(INFINITY), -double(INFINITY), dSub, -0.0, -1e300, 0.0, 7.0})
        doubles += Be(&v, 8);
    std::string bytes8, ints16, ints32;
    for (int v : {0, 255, 7, 128, 1, 7, 254, 9, 3}) bytes8.push_back(static_cast<char>(v));
    for (int v : {-32768, 32767, 7, -1, 0, 7, 1000, -99, 3}) {
        const std::int16_t w = static_cast<std::int16_t>(v);
        ints16 += Be(&w, 2);
    }
    for (std::int64_t v : {-2147483648LL, 2147483647LL, 7LL, -1LL, 0LL, 7LL, 100000LL, -99LL, 3LL}) {
        const std::int32_t w = static_cast<std::int32_t>(v);
        ints32 += Be(&w, 4);
    }
    // The extra cards add scaling or BLANK to the basic header. The value 7 stands third in the
    // integer lists, so it also falls into the single plane, which uses the first three values
    // only. BLANK -1 is matched in the three-plane run, where the fourth sample holds it.
    struct Case { int bits; std::vector<std::string> extra; const std::string* data; };
    const Case cases[] = {
        {8, {}, &bytes8}, {8, {"BLANK   =                    7"}, &bytes8},
        {8, {"BZERO   =                 -128", "BLANK   =                    7"}, &bytes8},
        {16, {}, &ints16}, {16, {"BLANK   =                    7"}, &ints16},
        {16, {"BZERO   =                32768", "BLANK   =                    7"}, &ints16},
        {16, {"BSCALE  =                  0.5", "BZERO   =                  100", "BLANK   =                   -1"}, &ints16},
        {16, {"BLANK   =               100000"}, &ints16},  // never matches a 16-bit sample
        {32, {"BLANK   =                    7"}, &ints32},
        {32, {"BZERO   =           2147483648", "BLANK   =                    7"}, &ints32},
        {-32, {}, &floats}, {-32, {"BZERO   =                   10", "BLANK   =                    7"}, &floats},
        {-64, {}, &doubles}, {-64, {"BSCALE  =                    2"}, &doubles},
    };
    const std::string path = Path("plain.fts");
    for (const auto& c : cases) {
        for (int planes : {1, 3}) {
            std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  = " + std::to_string(c.bits),
                                              planes == 3 ? "NAXIS   =                    3" : "NAXIS   =                    2",
                                              "NAXIS1  =                    3", "NAXIS2  =                    1"};
            if (planes == 3) cards.push_back("NAXIS3  =                    3");
            cards.insert(cards.end(), c.extra.begin(), c.extra.end());
            // The data has to match the header: nine samples for three planes, or the first third
            // of the bytes for one.
            WriteRaw(path, cards, planes == 3 ? *c.data : c.data->substr(0, c.data->size() / 3));
            for (int signedInts : {0, 1}) {
                const std::int64_t before = FitsBlockIoCount();
                const ReadResult fast = ReadWith(path, signedInts, true);
                // The counter must rise by one for the block read and stand still for the other.
                // Without this check both reads could take the same route, and the comparison
                // would prove nothing.
                EXPECT_EQ(FitsBlockIoCount(), before + 1) << c.bits;
                const ReadResult own = ReadWith(path, signedInts, false);
                EXPECT_EQ(FitsBlockIoCount(), before + 1) << c.bits;
                ASSERT_EQ(own.code, 0) << c.bits;
                EXPECT_TRUE(fast == own) << c.bits << " " << (c.extra.empty() ? "" : c.extra.back()) << " planes " << planes;
            }
        }
    }

    // a large image in an extension crosses the block reader's pieces and slabs
    const std::string big = Path("big.fts");
    {
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_create_diskfile(&f, big.c_str(), &status), 0);
        fits_create_img(f, BYTE_IMG, 0, nullptr, &status);
        // 3001 * 3003 samples of two bytes are 18,024,006 bytes. The odd sizes keep row ends from
        // falling on round buffer limits, so errors where pieces meet would show.
        long naxes[2] = {3001, 3003};
        fits_create_img(f, SHORT_IMG, 2, naxes, &status);
        fits_write_key_lng(f, "BLANK", 5, nullptr, &status);
        std::vector<short> data(size_t(3001) * 3003);
        // Multiplying the index by a large odd number and keeping the middle bits spreads the
        // values without a random generator, so a piece that is shifted or repeated does not look
        // like its neighbour.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<short>(i * 2654435761u >> 20);
        fits_write_img(f, TSHORT, 1, static_cast<LONGLONG>(data.size()), data.data(), &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);
    }
    const std::int64_t before = FitsBlockIoCount();
    EXPECT_TRUE(ReadWith(big, 1, true) == ReadWith(big, 1, false));
    EXPECT_EQ(FitsBlockIoCount(), before + 1);

    // not taken: compressed, gzipped, a BLANK that is not a whole number
    const std::string gz = Path("plain.fts.gz");
    Gzip(FileBytes(path), gz);
    const std::string odd = Path("odd-blank.fts");
    WriteRaw(odd, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                   "NAXIS1  =                    3", "NAXIS2  =                    1", "BLANK   = 'seven'"},
             ints16.substr(0, 6));
    const std::string rice = Path("rice.fts");
    WriteRiceRow(rice, {1, 2, 3});
    const std::string unpadded = Path("unpadded.fts");
    // Three samples take 6 bytes, and the cut removes the other 2874 of the record, so the samples
    // are complete but the padding is not there.
    WriteRaw(unpadded, {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
                        "NAXIS1  =                    3", "NAXIS2  =                    1"},
             ints16.substr(0, 6), 2880 - 6);
    for (const std::string& other : {gz, odd, rice, unpadded}) {
        const std::int64_t count = FitsBlockIoCount();
        CImage img;
        CFits::Read(&img, other.c_str(), 1, nullptr, nullptr);
        // Only the route is checked here, not the result: the counter must not move for files that
        // are left to cfitsio.
        EXPECT_EQ(FitsBlockIoCount(), count) << other;
    }
}

// Files written in blocks are byte for byte what cfitsio writes row by row, for every sample format,
// signed and unsigned, one plane and three, and sizes that do and do not fill the last record.
TEST_F(FitsFile, BlockWritesAreWhatCfitsioWrites)
{
    struct Case { int bits; int isSigned; int planes; int width; int height; };
    // The case of 1440 samples of 16 bits is exactly 2880 bytes and needs no padding, while 15
    // bytes of the first case leave most of a record to fill. The last case has 1001 * 700 * 8 =
    // 5,605,600 bytes, much more than a few records.
    const Case cases[] = {{8, 0, 1, 5, 3}, {16, 1, 3, 7, 2}, {16, 0, 1, 1440, 1}, {32, 1, 1, 5, 3}, {32, 0, 3, 5, 3},
                          {-32, 1, 3, 5, 3}, {-64, 1, 1, 1001, 700}};
    for (const auto& c : cases) {
        std::vector<double> values(static_cast<size_t>(c.width) * c.height * c.planes);
        // Integer values stay within 0 to 249 so that they fit every format, including 8 bits. The
        // unsigned formats then get their largest value as the first sample, where a wrong offset
        // or sign would show at once.
        for (size_t i = 0; i < values.size(); ++i) values[i] = c.bits < 0 ? (i % 97) * -0.37 : double(i * 37 % 250);
        if (!c.isSigned) values[0] = c.bits == 16 ? 65535.0 : c.bits == 32 ? 4294967295.0 : 255.0;
        CImage img = MakeImage(c.bits, c.isSigned, c.width, c.height, c.planes, values);
        img.GetFitsHeader().Add("OBSERVER= 'someone'");
        const std::string fast = Path("fast.fts");
        const std::string own = Path("own.fts");
        const std::int64_t before = FitsBlockIoCount();
        ASSERT_EQ(CFits::Write(&img, fast.c_str(), nullptr, nullptr), 0) << c.bits;
        // Reads and writes in blocks raise the same counter, so the reading is taken just before
        // this one write and checked right after it.
        EXPECT_EQ(FitsBlockIoCount(), before + 1);
        const bool was = FitsSetBlockIo(false);
        ASSERT_EQ(CFits::Write(&img, own.c_str(), nullptr, nullptr), 0) << c.bits;
        FitsSetBlockIo(was);
        EXPECT_TRUE(FileBytes(fast) == FileBytes(own)) << c.bits << " planes " << c.planes;
        CImage back;
        ASSERT_EQ(CFits::Read(&back, fast.c_str(), c.isSigned, nullptr, nullptr), 0);
        EXPECT_EQ(Physical(back), Physical(img)) << c.bits;
    }
}

// cfitsio overruns its message buffer (and the process ends) when a card it converts to an integer holds a
// value of more than 28 characters that is none: every card the reader or cfitsio converts while it moves to
// an image, in a plain image and in a tile-compressed one, with each kind of value that is no number.
TEST_F(FitsFile, IntegerCardsThatHoldNoNumberNeverEndTheProgram)
{
    // The values cover text without a closing quote, digits inside quotes, a whole number far
    // beyond 64 bits, a fraction with many zeros, and a string that runs on into the comment. They
    // all have more than 28 characters and still fit on a card after the ten that the key takes.
    const std::string badValues[] = {"'" + std::string(40, 'A'), "'" + std::string(40, '9') + "'",
                                     std::string(40, '9'), "1.5" + std::string(40, '0'),
                                     "'BLOCKSIZE7 / length of original image axis"};
    auto card = [](const std::string& key, const std::string& value) {
        std::string k = key;
        k.resize(8, ' ');
        return k + "= " + value;
    };
    // Works on its own copy of the cards, so one damaged value does not carry over into the next
    // round. A card with the same key is replaced where it stands, since the order of the first
    // ones matters; a key that is not there yet goes to the end.
    auto replaced = [&](std::vector<std::string> cards, const std::string& key, const std::string& value) {
        bool found = false;
        for (auto& c : cards)
            if (c.compare(0, 8, card(key, "").substr(0, 8)) == 0) {
                c = card(key, value);
                found = true;
            }
        if (!found) cards.push_back(card(key, value));
        return cards;
    };
    const std::vector<std::string> plain = {card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "2"),
                                            card("NAXIS1", "2"), card("NAXIS2", "2")};
    const std::vector<std::string> primary = {card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "0"),
                                              card("EXTEND", "T")};
    // A hand-made table for an image of 2 by 2 in tiles of 2 by 1. It has one row, an 8-byte
    // descriptor for packed data, and the record behind the header holds zeros. There is no real
    // tile to decode, so success is not among the codes expected for it below.
    const std::vector<std::string> compressed = {
        card("XTENSION", "'BINTABLE'"), card("BITPIX", "8"), card("NAXIS", "2"), card("NAXIS1", "8"),
        card("NAXIS2", "1"), card("PCOUNT", "16"), card("GCOUNT", "1"), card("TFIELDS", "1"),
        card("TTYPE1", "'COMPRESSED_DATA'"), card("TFORM1", "'1PB(16)'"), card("ZIMAGE", "T"),
        card("ZBITPIX", "16"), card("ZNAXIS", "2"), card("ZNAXIS1", "2"), card("ZNAXIS2", "2"),
        card("ZTILE1", "2"), card("ZTILE2", "1"), card("ZCMPTYPE", "'RICE_1'"), card("ZNAME1", "'BLOCKSIZE'"),
        card("ZVAL1", "32"), card("ZNAME2", "'BYTEPIX'"), card("ZVAL2", "2")};
    auto header = [](const std::vector<std::string>& cards) {
        std::string bytes;
        for (const auto& c : cards) bytes += Card(c);
        bytes += Card("END");
        bytes.resize((bytes.size() + 2879) / 2880 * 2880, ' ');
        return bytes;
    };
    const std::string path = Path("cards.fts");
    for (const std::string& value : badValues) {
        for (const char* key : {"BLANK", "BZERO", "BSCALE", "NAXIS1", "NAXIS2"}) {
            WriteRaw(path, replaced(plain, key, value), Be16({1, 2, 3, 4}));
            for (int signedInts : {0, 1}) {
                CImage image;
                const int code = CFits::Read(&image, path.c_str(), signedInts, nullptr, nullptr);
                // Success is allowed for the plain image because a value that is no number need
                // not stop the read, as with a BLANK that cannot be used. NAXIS1 and NAXIS2 are
                // needed to size the image, and damage there may give 5.
                EXPECT_TRUE(code == 0 || code == 5) << key << " = " << value << ": " << code;
            }
        }
        for (const char* key : {"ZBITPIX", "ZNAXIS", "ZNAXIS1", "ZNAXIS2", "ZTILE1", "ZTILE2", "ZVAL1", "ZVAL2",
                                "ZBLANK", "ZSCALE", "ZZERO", "ZDITHER0", "TFIELDS", "THEAP", "TNULL1", "TSCAL1",
                                "TZERO1", "NAXIS1", "NAXIS2", "PCOUNT", "BLANK"}) {
            // Three parts follow each other: the empty primary header, the table's header with its
            // damaged card, and one record of zeros. The headers are padded to full records, so
            // the table begins at byte 2880.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << header(primary) << header(replaced(compressed, key, value)) << std::string(2880, '\0');
            for (int signedInts : {0, 1}) {
                CImage image;
                const int code = CFits::Read(&image, path.c_str(), signedInts, nullptr, nullptr);
                EXPECT_TRUE(code == 5 || code == 11) << key << " = " << value << ": " << code;
                EXPECT_TRUE(image.IsEmpty()) << key;
            }
        }
    }
}

TEST(FitsCorpus, EveryFileGivesItsCodeAndNoImage)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FITSIO_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        // atoi stops at the first character that is no digit, so a file's name states its own
        // expected code. Renaming a file changes what is asked of the reader, and a change of its
        // length by one byte flips the choice of signed or unsigned below.
        const int expected = std::atoi(name.c_str());
        // the same choice of integer reading as the fuzz target, so its finds replay exactly
        const int signedInts = static_cast<int>(entry.file_size() % 2);
        CImage image;
        EXPECT_EQ(CFits::Read(&image, entry.path().string().c_str(), signedInts, nullptr, nullptr), expected) << name;
        EXPECT_TRUE(image.IsEmpty()) << name;
        ++files;
    }
    // Without this an empty corpus folder would let the loop run zero times and the test would
    // pass without checking a file.
    EXPECT_GT(files, 0);
}

// Saving puts a new file in place of the old one, so its permissions have to be carried over on
// purpose; otherwise a file that its owner had closed to others could become readable after a
// save.
TEST_F(FitsFile, ReplacedFileKeepsItsModeAndAFailedRenameLeavesNoTemporary)
{
    CImage img = MakeImage(16, 1, 2, 1, 1, {1, 2});
    const std::string path = Path("mode.fts");
    ASSERT_EQ(CFits::Write(&img, path.c_str(), nullptr, nullptr), 0);
    // 0640 is unlikely to be what a new file gets by default, so finding it again after the second
    // save shows that it was copied and not just recreated.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(CFits::Write(&img, path.c_str(), nullptr, nullptr), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A folder in the target's place cannot be replaced: the whole file is written, then the rename fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.fts"));
    // Code 10 stands for a failure at the last step, unlike 2, where the file could not be created
    // at all. The listing below counts plain files only, so the folder does not appear in it and a
    // leftover temporary would.
    EXPECT_EQ(CFits::Write(&img, Path("taken.fts").c_str(), nullptr, nullptr), 10);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"mode.fts"});
}

namespace {

// The samples astropy read from the files it wrote (make_astropy_fixtures.py).
struct AstropyFile {
    // The entries of the included table fill these fields by position, so the order here and in
    // the script that generates the table must stay the same.
    const char* name;
    long long count;
    double mean, minimum, maximum, weighted;
};
const AstropyFile kAstropyFiles[] = {
#include "astropy/astropy_fixtures.inc"
};

// The samples of an image as make_astropy_fixtures.py sums them.
AstropyFile Summed(const CImage& img)
{
    const std::vector<double> v = Physical(img);
    AstropyFile s{"", static_cast<long long>(v.size()), 0.0, 0.0, 0.0, 0.0};
    // An empty image returns before the divisions and before min_element, whose result could not
    // be dereferenced for an empty list.
    if (v.empty()) return s;
    long double sum = 0.0L, weighted = 0.0L;
    for (size_t i = 0; i < v.size(); ++i) {
        sum += v[i];
        // Weights run from 1 to 97 and start again, so this sum depends on where the samples
        // stand. Two rows swapped would keep the count, mean, minimum and maximum but normally
        // change this value. The sums are kept in long double to hold back rounding errors.
        weighted += static_cast<long double>(v[i]) * static_cast<long double>(i % 97 + 1);
    }
    s.mean = static_cast<double>(sum / v.size());
    s.minimum = *std::min_element(v.begin(), v.end());
    s.maximum = *std::max_element(v.begin(), v.end());
    s.weighted = static_cast<double>(weighted);
    return s;
}

}  // namespace

// Every kind of file astropy writes (plain and tile-compressed with each method it offers for the sample
// type, signed and unsigned, quantized floats) opens under every locale with astropy's samples. Integer
// samples are equal; the float sums may differ from astropy's exactly rounded ones by the rounding of a
// running sum of 2,400 terms (a few units in the 15th digit), far below any one sample's change.
TEST_F(FitsFile, AstropyFilesReadAsAstropyReadsThem)
{
    for (const char* localeName : kUserLocales) {
        // Number parsing in the C library follows the locale, and with a decimal comma the text
        // 0.5 would be read as 0. The setting lasts for one turn of the loop, in which all files
        // are read.
        const ScopedUserLocale locale(localeName);
        ASSERT_USER_LOCALE(locale, localeName);
        for (const AstropyFile& expected : kAstropyFiles) {
            const std::string path = std::string(FITSIO_ASTROPY_DIR) + "/" + expected.name;
            const std::string what = std::string(expected.name) + " under " + localeName;
            CImage img;
            // integers read as signed unless BZERO says unsigned, as astropy reads them
            ASSERT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), 0) << what;
            const AstropyFile got = Summed(img);
            EXPECT_EQ(got.count, expected.count) << what;
            EXPECT_EQ(got.minimum, expected.minimum) << what;
            EXPECT_EQ(got.maximum, expected.maximum) << what;
            // The allowed difference is relative to the expected value, so a sum that is exactly 0
            // must be met exactly. Minimum and maximum are single samples and not sums, and are
            // therefore compared without tolerance.
            EXPECT_NEAR(got.mean, expected.mean, std::fabs(expected.mean) * 1e-12) << what;
            EXPECT_NEAR(got.weighted, expected.weighted, std::fabs(expected.weighted) * 1e-12) << what;
        }
    }
}

// The cards of a compressed image's table may stand in any order after the ones that must come first
// (XTENSION ... TFIELDS): astropy writes the image's BSCALE and BZERO before ZIMAGE, fpack after it, and
// any other writer may put them or the compression cards anywhere before END.
TEST_F(FitsFile, CompressedHeaderCardsReadInEveryOrder)
{
    const std::string bytes = FileBytes(std::string(FITSIO_ASTROPY_DIR) + "/u16_rice.fits");
    // The table's header starts in the second record. The loop below collects its cards up to END,
    // which has to be there, as the loop has no other way to stop.
    const size_t header = 2880;  // the empty primary header comes first
    std::vector<std::string> cards;
    size_t end = header;
    for (; bytes.compare(end, 8, "END     ") != 0; end += 80) cards.push_back(bytes.substr(end, 80));
    ASSERT_GT(cards.size(), 8u);
    const AstropyFile* expected = nullptr;
    for (const AstropyFile& f : kAstropyFiles)
        if (std::string(f.name) == "u16_rice.fits") expected = &f;
    ASSERT_NE(expected, nullptr);
    // every free card (after TFIELDS, the eighth) moved to every later place, one at a time
    for (size_t from = 8; from < cards.size(); ++from) {
        for (size_t to = 8; to < cards.size(); ++to) {
            if (to == from) continue;
            std::vector<std::string> moved = cards;
            const std::string card = moved[from];
            // The card is removed first and then inserted, so it ends up at index to in the
            // finished list whichever way it moves. Taking 8 to 10 shifts cards 9 and 10 up by one
            // place.
            moved.erase(moved.begin() + static_cast<long>(from));
            moved.insert(moved.begin() + static_cast<long>(to), card);
            std::string file = bytes;
            // The number of cards is unchanged, so writing them back over the old header leaves
            // END, the padding and the data where they were.
            for (size_t i = 0; i < moved.size(); ++i) file.replace(header + 80 * i, 80, moved[i]);
            const std::string path = Path("order.fits");
            std::ofstream(path, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));
            CImage img;
            const std::string what = card.substr(0, 8) + " at " + std::to_string(to);
            ASSERT_EQ(CFits::Read(&img, path.c_str(), 0, nullptr, nullptr), 0) << what;
            const AstropyFile got = Summed(img);
            EXPECT_EQ(got.minimum, expected->minimum) << what;
            // Signed or unsigned, the scaling cards are the ones that decide the values, so a
            // reader that missed BZERO in an unusual place would give another minimum and weighted
            // sum.
            EXPECT_EQ(got.weighted, expected->weighted) << what;
        }
    }
}

// The header of a compressed image is the one cfitsio gives for it wherever cfitsio's conversion works
// (its cards in the usual order): astropy's files of signed and float samples, and cfitsio's own with
// the cards a camera writes.
TEST_F(FitsFile, CompressedImageHeaderIsCfitsiosWhereCfitsioConvertsIt)
{
    std::vector<std::string> paths;
    for (const AstropyFile& f : kAstropyFiles) paths.push_back(std::string(FITSIO_ASTROPY_DIR) + "/" + f.name);
    for (int method : {RICE_1, GZIP_2, HCOMPRESS_1}) {
        const std::string path = Path(("cfitsio" + std::to_string(method) + ".fits").c_str());
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_create_diskfile(&f, path.c_str(), &status), 0);
        fits_set_compression_type(f, method, &status);
        long naxes[2] = {8, 4};
        // USHORT_IMG makes cfitsio add BZERO 32768, and the calls below add a number with a
        // comment, a string, a comment, a history line and checksums. These are the kinds of card
        // that the conversion has to copy, rename or drop.
        fits_create_img(f, USHORT_IMG, 2, naxes, &status);
        double exposure = 12.5;
        fits_write_key(f, TDOUBLE, "EXPTIME", &exposure, "seconds", &status);
        fits_write_key_str(f, "OBJECT", "M31", nullptr, &status);
        fits_write_comment(f, "a comment", &status);
        fits_write_history(f, "a history", &status);
        fits_write_chksum(f, &status);
        std::vector<unsigned short> data(32, 7);
        fits_write_img(f, TUSHORT, 1, 32, data.data(), &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);
        paths.push_back(path);
    }
    int compared = 0;
    for (const std::string& path : paths) {
        fitsfile* f = nullptr;
        int status = 0, type = 0;
        ASSERT_EQ(fits_open_diskfile(&f, path.c_str(), READONLY, &status), 0) << path;
        // A file without a second unit makes the move fail and sets status. The file still has to
        // be closed before the loop goes on, or its handle would stay open.
        if (fits_movabs_hdu(f, 2, &type, &status) || !fits_is_compressed_image(f, &status)) {
            fits_close_file(f, &status);
            continue;  // a plain image
        }
        char* text = nullptr;
        int count = 0;
        // cfitsio returns the whole header as one text of 80-character cards without separators,
        // which is why card i begins at 80 * i. cfitsio also owns the way this memory is released,
        // so it goes back through fits_free_memory.
        const bool converted = fits_convert_hdr2str(f, 0, nullptr, 0, &text, &count, &status) == 0;
        std::vector<std::string> expected;
        for (int i = 0; converted && i < count; ++i) {
            std::string card(text + 80 * i, 80);
            // For a card of spaces alone find_last_not_of gives npos, and adding 1 wraps it to 0,
            // so the whole card is erased and an empty string is compared. END is left out because
            // the image's header list does not hold it.
            card.erase(card.find_last_not_of(' ') + 1);
            if (card != "END") expected.push_back(card);
        }
        int freed = 0;
        if (text) fits_free_memory(text, &freed);
        // A failed conversion leaves its error in status. It is cleared so that the close starts
        // without an old error.
        status = 0;
        fits_close_file(f, &status);
        if (!converted) continue;  // astropy's unsigned files (AstropyFilesReadAsAstropyReadsThem)
        CImage img;
        ASSERT_EQ(CFits::Read(&img, path.c_str(), 1, nullptr, nullptr), 0) << path;
        EXPECT_EQ(Cards(img), expected) << path;
        ++compared;
    }
    // Three of the files come from cfitsio itself, so more than three comparisons mean that at
    // least one of astropy's was compared as well. The check also fails if most files were skipped
    // above.
    EXPECT_GT(compared, 3);
}

// RICE tiles of the usual layout (whole rows a tile) are decoded here, the rest by cfitsio: both give the
// same stored bytes and notes for every integer format, tile height (one row, several, the whole image,
// one that leaves a short last tile), one plane and three, blocks of every code (a constant run, small
// differences, differences that need the samples' full width), BLANK samples, and a range of rows; and
// the same answer for copies damaged anywhere in the table or the tiles.
TEST_F(FitsFile, RiceTilesDecodeAsCfitsioDecodesThem)
{
    struct Case { int imageType; int fitsType; };
    const Case types[] = {{BYTE_IMG, TBYTE}, {SHORT_IMG, TSHORT}, {USHORT_IMG, TUSHORT}, {LONG_IMG, TINT}, {ULONG_IMG, TUINT}};
    // With 7 rows, tiles of 3 rows give heights 3, 3 and 1, the short last tile. A width of 45 is
    // not a multiple of the 32 samples in a RICE block, so the last block of a tile is short too.
    const long width = 45, height = 7;
    const std::string path = Path("rice.fits");
    auto write = [&](const Case& c, long tileRows, int planes) {
        std::remove(path.c_str());
        fitsfile* f = nullptr;
        int status = 0;
        fits_create_diskfile(&f, path.c_str(), &status);
        fits_set_compression_type(f, RICE_1, &status);
        // The third entry keeps a tile within one plane. For a single plane cfitsio is told of two
        // axes and does not look at it.
        long tile[3] = {width, tileRows, 1};
        fits_set_tile_dim(f, planes == 3 ? 3 : 2, tile, &status);
        long naxes[3] = {width, height, planes};
        fits_create_img(f, c.imageType, planes == 3 ? 3 : 2, naxes, &status);
        fits_write_key_lng(f, "BLANK", 9, nullptr, &status);
        const size_t n = size_t(width) * height * planes;
        std::vector<double> v(n);
        const double top = c.imageType == BYTE_IMG ? 255 : c.imageType == SHORT_IMG || c.imageType == USHORT_IMG ? 65535 : 4e9;
        unsigned state = 7u;
        for (size_t i = 0; i < n; ++i) {
            // The generator starts from the same state on each call, so an image of a given format
            // has the same samples whatever its tile height, and a failure can be repeated.
            state = state * 1664525u + 1013904223u;
            const size_t x = i % size_t(width);
            // The run of 33 equal samples fills the first block of 32 in a row-high tile, so that
            // block has no differences at all. The block after it mixes one more 9, values from
            // 100 to 107 and five wide ones.
            if (x < 33) v[i] = 9;                                            // a constant run, BLANK
            else if (x < 40) v[i] = 100 + (state >> 29);                     // small differences
            else v[i] = std::floor(double(state >> 8) / double(1 << 24) * top);  // the full width
        }
        // compressed images take only their own sample type
        auto put = [&](auto sample, double shift) {
            std::vector<decltype(sample)> data(n);
            // The first argument of put is used for its type alone. The value goes through long
            // long because converting a negative or too large double straight to a small integer
            // type is undefined.
            for (size_t i = 0; i < n; ++i) data[i] = static_cast<decltype(sample)>(static_cast<long long>(v[i] - shift));
            fits_write_img(f, c.fitsType, 1, static_cast<LONGLONG>(n), data.data(), &status);
        };
        switch (c.imageType) {
        case BYTE_IMG: put(static_cast<unsigned char>(0), 0); break;
        // The shift moves the range that begins at 0 onto a signed type: 0 is stored as -32768 and
        // the run's 9 as -32759. The unsigned formats need no shift here, as cfitsio applies their
        // offset itself.
        case SHORT_IMG: put(static_cast<short>(0), 32768); break;
        case USHORT_IMG: put(static_cast<unsigned short>(0), 0); break;
        case LONG_IMG: put(0, 2147483648.0); break;
        default: put(0u, 0); break;
        }
        fits_close_file(f, &status);
        return status;
    };
    for (const Case& c : types) {
        for (long tileRows : {1L, 3L, 7L}) {
            for (int planes : {1, 3}) {
                const std::string what = std::to_string(c.imageType) + " tiles of " + std::to_string(tileRows) +
                                         " rows, planes " + std::to_string(planes);
                ASSERT_EQ(write(c, tileRows, planes), 0) << what;
                CFitsRowReader reader;
                ASSERT_EQ(reader.Open(path.c_str(), 1), 0) << what;
                // Shows that this layout is really decoded by the block code. If it were passed on
                // to cfitsio, the comparison below would set cfitsio against itself and could not
                // fail.
                EXPECT_TRUE(reader.ReadsInBlocks()) << what;
                const ReadResult fast = ReadWith(path, 1, true);
                ASSERT_EQ(fast.code, 0) << what;
                EXPECT_TRUE(fast == ReadWith(path, 1, false)) << what;
                auto rows = [&](bool blocks) {
                    const bool was = FitsSetBlockIo(blocks);
                    CImage img;
                    int full = 0;
                    // Reads four rows starting at row 2. With tiles of 3 rows this takes the last
                    // row of the first tile and the whole second one, so the decoder has to start
                    // inside a tile and carry on into the next.
                    const int code = CFits::ReadRows(&img, path.c_str(), 1, 2, 4, &full);
                    FitsSetBlockIo(was);
                    const auto* data = static_cast<const char*>(img.GetImageAdr(0, 0, 0));
                    return std::make_pair(code, code ? std::string() : std::string(data, static_cast<size_t>(img.GetVmImage()->GetSize())));
                };
                const auto partFast = rows(true);
                EXPECT_EQ(partFast.first, 0) << what;
                EXPECT_TRUE(partFast == rows(false)) << what << ": rows 2 to 5";
            }
        }
    }

    // damaged copies of a 16-bit file: every byte after the header changed, and cut at every length
    ASSERT_EQ(write(types[1], 1, 1), 0);
    const std::string good = FileBytes(path);
    // Looks for END in the table's header, past the primary record, and goes to the start of the
    // record after it. An END at byte 5200 gives 5200 / 2880 * 2880 + 2880 = 5760. From there on
    // come the tile descriptors and the packed tiles.
    const size_t dataStart = good.find("END     ", 2880) / 2880 * 2880 + 2880;
    const std::string damaged = Path("damaged.fits");
    int refused = 0;
    for (size_t at = dataStart; at < good.size(); ++at) {
        for (int variant = 0; variant < 2; ++variant) {
            std::string bytes = good;
            // The exclusive or with a value other than zero changes the byte whatever it was. The
            // second variant ends the file just before that byte instead, so the first cut leaves
            // the headers alone.
            if (variant == 0) bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            else bytes.resize(at);
            std::ofstream(damaged, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            const ReadResult fast = ReadWith(damaged, 1, true);
            const ReadResult own = ReadWith(damaged, 1, false);
            // Damaged data need not be refused, as a changed byte can decode to other samples or
            // lie in the padding. What counts is that both readers agree on the code and, on
            // success, on the stored bytes and cards.
            EXPECT_TRUE(fast == own) << (variant ? "cut at " : "changed at ") << at << ": " << fast.code << " " << own.code;
            refused += fast.code != 0;
        }
    }
    // If no copy had been refused, the damage would not have reached the data that the decoders
    // check, and their agreement would say little.
    EXPECT_GT(refused, 0);
}
