#include "Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// One converter per direction and thread: an iconv descriptor keeps state and is not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // skipBad(p, left) gives how many input bytes an unconvertible or invalid character spans.
    template <typename SkipBad>
    std::string Run(const char* in, size_t inLength, SkipBad skipBad)
    {
        std::string out;
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            out.assign(inLength, '?');  // no converter on this system: nothing can be written faithfully
            return out;
        }
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(inLength * 3 + 16);
        char* src = const_cast<char*>(in);  // iconv's signature; it does not write the input
        size_t srcLeft = inLength;
        size_t used = 0;
        while (srcLeft > 0) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
            } else if (errno == EILSEQ || errno == EINVAL) {
                // EINVAL: a sequence cut short by the end of the input
                const size_t skip = errno == EINVAL ? srcLeft : skipBad(src, srcLeft);
                if (used == out.size()) out.resize(out.size() * 2);
                out[used++] = '?';
                src += skip;
                srcLeft -= skip;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            } else {
                break;
            }
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

// A UTF-8 character that code page 932 lacks, or a malformed byte.
size_t SkipUtf8(const char* p, size_t left)
{
    size_t n = static_cast<size_t>(AfxCharLength(p));
    if (n == 0) n = 1;  // an embedded NUL converts normally; this only guards the count
    return n < left ? n : left;
}

// An unassigned double-byte code is one character, as Windows reads it; a lead byte without a possible
// second byte is dropped alone, so it does not swallow the ASCII character after it.
size_t SkipCp932(const char* p, size_t left)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!isLead || left < 2) return 1;
    const auto trail = static_cast<unsigned char>(p[1]);
    const bool isTrail = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    return isTrail ? 2 : 1;
}

}  // namespace

std::string AfxToCp932(const CString& text)
{
    thread_local Converter toCp932("CP932", "UTF-8");
    return toCp932.Run(text.GetString(), static_cast<size_t>(text.GetLength()), SkipUtf8);
}

int AfxCp932Length(const CString& text) { return static_cast<int>(AfxToCp932(text).size()); }

CString AfxFromCp932(const char* bytes, int length)
{
    if (!bytes) return CString();
    const size_t n = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    thread_local Converter fromCp932("UTF-8", "CP932");
    return CString(fromCp932.Run(bytes, n, SkipCp932));
}
