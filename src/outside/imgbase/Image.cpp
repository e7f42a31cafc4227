/*
 * Holds an image's pixel store and converts, copies, resizes and measures it for 8, 16 and 32-bit
 * integer samples and 32 and 64-bit floats. A stored sample becomes a physical value as stored x
 * BSCALE + BZERO, and display levels and data ranges are kept in physical values. Conversions meet
 * in ConvertBits, which first settles the target's range, BZERO and mapping constants, then
 * converts rows independently and only then changes the image's fields. Rows take one of two
 * paths, chosen by g_typedRows: typed loops on the work pool, or a row of doubles under OpenMP.
 * Operations that replace the store allocate the new one before deleting the old, so a failed
 * allocation leaves the image as it was.
 */
#include "Image.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "FwException.h"
#include "RowClones.h"
#include "WorkPool.h"

namespace {

// Stored value of sample i as a double.
template <typename T>
void LoadTyped(const BYTE* src, int n, double* out)
{
    const T* p = reinterpret_cast<const T*>(src);
    for (int i = 0; i < n; ++i) out[i] = static_cast<double>(p[i]);
}

// Widens one row of any sample format to doubles, which hold all these integer types exactly. The
// sign flag matters only for 16 and 32 bits, since 8-bit samples are read as unsigned whatever it
// says. An unknown bit count yields zeros, so the buffer is never left unset.
void LoadRow(const BYTE* src, int n, int bits, int isSigned, double* out)
{
    switch (bits) {
    case 8: LoadTyped<std::uint8_t>(src, n, out); break;
    case 16:
        if (isSigned) LoadTyped<std::int16_t>(src, n, out);
        else LoadTyped<std::uint16_t>(src, n, out);
        break;
    case 32:
        if (isSigned) LoadTyped<std::int32_t>(src, n, out);
        else LoadTyped<std::uint32_t>(src, n, out);
        break;
    case -32: LoadTyped<float>(src, n, out); break;
    case -64: LoadTyped<double>(src, n, out); break;
    default: std::fill(out, out + n, 0.0); break;
    }
}

// Values must already lie in the type's range (integers: whole numbers).
template <typename T>
void StoreTyped(const double* in, int n, BYTE* dst)
{
    // The cast drops the fraction and is undefined in C++ for a value outside an integer T, which
    // is why the callers pass integer targets through RoundClip first.
    T* p = reinterpret_cast<T*>(dst);
    for (int i = 0; i < n; ++i) p[i] = static_cast<T>(in[i]);
}

// Counterpart of LoadRow with the same choice of types. An unknown bit count writes nothing.
void StoreRow(const double* in, int n, int bits, int isSigned, BYTE* dst)
{
    switch (bits) {
    case 8: StoreTyped<std::uint8_t>(in, n, dst); break;
    case 16:
        if (isSigned) StoreTyped<std::int16_t>(in, n, dst);
        else StoreTyped<std::uint16_t>(in, n, dst);
        break;
    case 32:
        if (isSigned) StoreTyped<std::int32_t>(in, n, dst);
        else StoreTyped<std::uint32_t>(in, n, dst);
        break;
    case -32: StoreTyped<float>(in, n, dst); break;
    case -64: StoreTyped<double>(in, n, dst); break;
    default: break;
    }
}

bool IsFloatBits(int bits)
{
    // Bit counts follow the FITS BITPIX convention, in which a negative count marks floating-point
    // samples.
    return bits < 0;
}

// Range of stored values of an integer format.
void StoredRange(int bits, int isSigned, double* lo, double* hi)
{
    // As in LoadRow, 8 bits ignores the sign flag. Signed 16 bits gives -32768 to 32767 and
    // unsigned 32 bits gives 0 to 4294967295, all exact in a double.
    if (bits == 8) {
        *lo = 0.0;
        *hi = 255.0;
    } else if (isSigned) {
        *lo = -std::ldexp(1.0, bits - 1);
        *hi = std::ldexp(1.0, bits - 1) - 1.0;
    } else {
        *lo = 0.0;
        *hi = std::ldexp(1.0, bits) - 1.0;
    }
}

// Whole number nearest to v inside [lo, hi]; NaN counts as 0.
double RoundClip(double v, double lo, double hi)
{
    // A NaN compares false with both limits, so std::clamp would let it through to an integer cast
    // that has no defined result.
    if (std::isnan(v)) v = 0.0;
    // The limits are whole numbers, so rounding after the clamp cannot leave the range: with 0 to
    // 255, 300.2 gives 255, 2.5 gives 3 and -0.7 gives 0.
    return std::round(std::clamp(v, lo, hi));
}

// Sample layout of one side of a conversion together with the scaling that turns its stored values
// into physical ones.
struct Format {
    int bits;
    int isSigned;
    double bscale;
    double bzero;
};

// Selects the typed row loops (true) or the row of doubles (false) in ConvertBits and GetMinMax.
// It is atomic because it can be switched while another thread converts.
std::atomic<bool> g_typedRows{true};

// What a conversion does to each stored value of a row (see ChangeBits): the mode and its constants.
struct RowMap {
    // 1 keeps the stored value, 0 stores the physical value, 2 stretches the plane's display
    // levels over the target's whole range, and 3 does the same with the data range of all planes.
    int mode = 1;
    bool floatOut = false;
    double inScale = 1.0, inZero = 0.0;  // the source's BSCALE and BZERO
    double outZero = 0.0;                // the target's BZERO
    // lo and hi bound what the target can store, while top is the highest level, 2^n - 1, counted
    // before the target's BZERO is taken off. For signed 16 bits they are -32768, 32767 and 65535.
    double lo = 0.0, hi = 0.0, top = 0.0;
    double l0 = 0.0, l1 = 1.0;           // mode 2: the plane's display levels
    // The smallest physical value of the image and the number of target levels per physical unit.
    double dataMin = 0.0, scale3 = 0.0;  // mode 3
    bool scaled = false;                 // mode 1 to floats: each value then taken to zero + scale x value
    float scale = 1.0f, zero = 0.0f;
};

// RoundClip for targets of 8 to 32 bits, in a form the compiler vectorises: NaN to 0, clamped, then
// rounded half away from zero as std::round does (the clamped value is whole up to 2^32, so the
// truncated whole number I and the remainder v - I are exact).
template <typename I>
inline I RoundClipWhole(double v, double lo, double hi)
{
    // Only a NaN differs from itself. This has to come before the clamp, whose comparisons would
    // keep the NaN, and before the cast to I.
    v = v != v ? 0.0 : v;
    v = v < lo ? lo : (hi < v ? hi : v);
    // The cast truncates towards zero and the remainder keeps the sign of v, so one of the two
    // tests below can move the result outwards: -2.5 gives whole -2 and rest -0.5, hence -3, while
    // 2.4 gives rest 0.4 and stays 2.
    const I whole = static_cast<I>(v);
    const double rest = v - static_cast<double>(whole);
    return whole + static_cast<I>(rest >= 0.5) - static_cast<I>(rest <= -0.5);
}

// RoundClipWhole of a float sample in float lanes, twice as many at a time, for limits that are whole
// numbers below 2^24 (8 and 16-bit targets): exact as in doubles, since the clamped sample, the limits
// and the whole number beside the sample are floats, and so is the remainder between them (their
// difference is exact when both lie within a factor of two, and the remainder is the sample itself when
// the whole number is 0).
inline std::int32_t RoundClipFloat(float v, float lo, float hi)
{
    v = v != v ? 0.0f : v;
    v = v < lo ? lo : (hi < v ? hi : v);
    // Adding 0.5 and truncating would be shorter but wrong just below a half: 0.49999997f + 0.5f
    // rounds to 1. Here the remainder stays under 0.5 and the result is 0.
    const std::int32_t whole = static_cast<std::int32_t>(v);
    const float rest = v - static_cast<float>(whole);
    return whole + static_cast<std::int32_t>(rest >= 0.5f) - static_cast<std::int32_t>(rest <= -0.5f);
}

// One row of n samples converted as the row of doubles does it, value for value, without the buffer.
template <typename In, typename Out>
SKYDECK_ROW_CLONES void ConvertTyped(const In* in, Out* out, int n, const RowMap& m)
{
    // whole numbers in a 32-bit integer where they fit, so the rounding vectorises
    using I = std::conditional_t<(sizeof(Out) <= 2), std::int32_t, std::int64_t>;
    // The constants are taken into locals because a write through out could, as far as the
    // compiler knows, change the fields of m, and it would have to reload them for every sample.
    const double inScale = m.inScale, inZero = m.inZero, outZero = m.outZero, lo = m.lo, hi = m.hi;
    const double top = m.top, l0 = m.l0, l1 = m.l1, dataMin = m.dataMin, scale3 = m.scale3;
    // Float targets see only modes 1 and 0, because ConvertBits turns modes 2 and 3 into 0 for
    // them. Nothing is rounded to whole numbers or clipped here.
    if constexpr (std::is_floating_point_v<Out>) {
        if (m.mode == 1 && m.scaled) {
            // in the target's precision, as a pass over the converted values would do it
            const Out scale = m.scale, zero = m.zero;
            // Samples of up to 16 bits convert exactly to float, so the detour through double can
            // be left out. Wider ones take it, to be narrowed just as LoadRow followed by StoreRow
            // narrows them.
            if constexpr (std::is_integral_v<In> && sizeof(In) <= 2)
                for (int x = 0; x < n; ++x) out[x] = zero + scale * static_cast<Out>(in[x]);
            else
                for (int x = 0; x < n; ++x) out[x] = zero + scale * static_cast<Out>(static_cast<double>(in[x]));
        } else if (m.mode == 1 && std::is_integral_v<In> && sizeof(In) <= 2) {
            // exact either way: every such whole number is a float
            for (int x = 0; x < n; ++x) out[x] = static_cast<Out>(in[x]);
        } else if (m.mode == 1) {
            // A 32-bit integer is exact as a double and is rounded once, on the way to the target:
            // 16777217 becomes 16777216 in a float.
            for (int x = 0; x < n; ++x) out[x] = static_cast<Out>(static_cast<double>(in[x]));
        } else {
            // Mode 0: the physical value is worked out in doubles and narrowed only at the end, so
            // a float target gets a single final rounding.
            for (int x = 0; x < n; ++x) out[x] = static_cast<Out>(static_cast<double>(in[x]) * inScale + inZero);
        }
    } else {
        // float samples taken as they are (unscaled, no BZERO to take off) round in float lanes
        if constexpr (std::is_same_v<In, float> && sizeof(Out) <= 2) {
            // Mode 1 stores the sample itself, and mode 0 comes to the same when scale is 1 and
            // both zeros are 0. Any other constants need the double arithmetic below.
            if (m.mode == 1 || (m.mode == 0 && inScale == 1.0 && inZero == 0.0 && outZero == 0.0)) {
                // Limits of 8 and 16-bit targets reach at most 65535 in size, so they are exact as
                // floats.
                const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
                for (int x = 0; x < n; ++x) out[x] = static_cast<Out>(RoundClipFloat(in[x], flo, fhi));
                return;
            }
        }
        switch (m.mode) {
        case 1:
            for (int x = 0; x < n; ++x) out[x] = static_cast<Out>(RoundClipWhole<I>(static_cast<double>(in[x]), lo, hi));
            break;
        case 0:
            for (int x = 0; x < n; ++x) {
                // Taking off the target's BZERO gives the number that its scaling brings back: a
                // physical 40000 with a BZERO of 32768 is stored as 7232, and 7232 + 32768 is
                // 40000 again.
                const double v = static_cast<double>(in[x]) * inScale + inZero;
                out[x] = static_cast<Out>(RoundClipWhole<I>(v - outZero, lo, hi));
            }
            break;
        case 2:
            // A usable display window maps linearly. With levels 100 to 300 and an 8-bit target, a
            // physical 200 gives 100 / 200 x 255 = 127.5 and so level 128.
            if (l1 > l0) {
                const double span = l1 - l0;
                for (int x = 0; x < n; ++x) {
                    const double phys = static_cast<double>(in[x]) * inScale + inZero;
                    const double t = (phys - l0) / span * top;
                    // The value is rounded and clipped as a level from 0 to top first, and only
                    // then shifted by the target's BZERO. Samples outside the window thus end at
                    // its two ends, black or full level.
                    const double level = static_cast<double>(RoundClipWhole<I>(t, 0.0, top));
                    out[x] = static_cast<Out>(RoundClipWhole<I>(level - outZero, lo, hi));
                }
            } else {
                // An empty or reversed window would divide by zero or turn the picture round, so
                // it acts as a threshold at l1 instead. A NaN fails the comparison and gets level
                // 0.
                for (int x = 0; x < n; ++x) {
                    const double phys = static_cast<double>(in[x]) * inScale + inZero;
                    const double level = phys >= l1 ? top : 0.0;
                    out[x] = static_cast<Out>(RoundClipWhole<I>(level - outZero, lo, hi));
                }
            }
            break;
        case 3:
            for (int x = 0; x < n; ++x) {
                // With data from 10 to 61 and an 8-bit target scale3 is 255 / 51 = 5, so a
                // physical 35 becomes level 125. For constant data scale3 is 0 and each finite
                // sample gets level 0.
                const double t = (static_cast<double>(in[x]) * inScale + inZero - dataMin) * scale3;
                const double level = static_cast<double>(RoundClipWhole<I>(t, 0.0, top));
                out[x] = static_cast<Out>(RoundClipWhole<I>(level - outZero, lo, hi));
            }
            break;
        default: break;
        }
    }
}

// Second half of the type dispatch: In is already fixed by ConvertRow, and the target's bits and
// sign pick Out. Resolving both once per row keeps the format tests out of the sample loops.
template <typename In>
void ConvertTo(const In* in, BYTE* dst, int n, int bits, int isSigned, const RowMap& m)
{
    switch (bits) {
    case 8: ConvertTyped(in, reinterpret_cast<std::uint8_t*>(dst), n, m); break;
    case 16:
        if (isSigned) ConvertTyped(in, reinterpret_cast<std::int16_t*>(dst), n, m);
        else ConvertTyped(in, reinterpret_cast<std::uint16_t*>(dst), n, m);
        break;
    case 32:
        if (isSigned) ConvertTyped(in, reinterpret_cast<std::int32_t*>(dst), n, m);
        else ConvertTyped(in, reinterpret_cast<std::uint32_t*>(dst), n, m);
        break;
    case -32: ConvertTyped(in, reinterpret_cast<float*>(dst), n, m); break;
    case -64: ConvertTyped(in, reinterpret_cast<double*>(dst), n, m); break;
    default: break;
    }
}

// First half of the type dispatch, on the source format. An unknown format on either side leaves
// dst unwritten, so ConvertBits must check both before it gets here.
void ConvertRow(const BYTE* src, const Format& in, BYTE* dst, const Format& out, int n, const RowMap& m)
{
    switch (in.bits) {
    case 8: ConvertTo(reinterpret_cast<const std::uint8_t*>(src), dst, n, out.bits, out.isSigned, m); break;
    case 16:
        if (in.isSigned) ConvertTo(reinterpret_cast<const std::int16_t*>(src), dst, n, out.bits, out.isSigned, m);
        else ConvertTo(reinterpret_cast<const std::uint16_t*>(src), dst, n, out.bits, out.isSigned, m);
        break;
    case 32:
        if (in.isSigned) ConvertTo(reinterpret_cast<const std::int32_t*>(src), dst, n, out.bits, out.isSigned, m);
        else ConvertTo(reinterpret_cast<const std::uint32_t*>(src), dst, n, out.bits, out.isSigned, m);
        break;
    case -32: ConvertTo(reinterpret_cast<const float*>(src), dst, n, out.bits, out.isSigned, m); break;
    case -64: ConvertTo(reinterpret_cast<const double*>(src), dst, n, out.bits, out.isSigned, m); break;
    default: break;
    }
}

// A row of n float (-32) or double (-64) samples taken to zero + scale x sample, in the samples' precision.
SKYDECK_ROW_CLONES void ScaleFloatRow(BYTE* row, int n, int bits, float scale, float zero)
{
    // The same expression as the scaled branch of ConvertTyped, so that scaling in place, scaling
    // after StoreRow and scaling during a typed conversion agree. For doubles the float constants
    // are widened first. Integer rows are left alone.
    if (bits == -32) {
        float* v = reinterpret_cast<float*>(row);
        for (int x = 0; x < n; ++x) v[x] = zero + scale * v[x];
    } else if (bits == -64) {
        double* v = reinterpret_cast<double*>(row);
        for (int x = 0; x < n; ++x) v[x] = zero + scale * v[x];
    }
}

// Extremes of the finite stored values among n, folded into *mn and *mx as std::min and std::max do.
// Sixteen running extremes side by side, so the loop vectorises without reordering any comparison's
// meaning.
template <typename T>
SKYDECK_ROW_CLONES void MinMaxTyped(const T* p, std::int64_t n, double* mn, double* mx)
{
    constexpr int kLanes = 16;
    T lanesMin[kLanes];
    T lanesMax[kLanes];
    // Needed by the integer branch, which has no infinity to start its lanes from and must know
    // whether they were filled at all.
    bool any = false;
    std::int64_t i = 0;
    if constexpr (std::is_floating_point_v<T>) {
        constexpr T inf = std::numeric_limits<T>::infinity();
        constexpr T most = std::numeric_limits<T>::max();
        // A lane starts with its minimum above its maximum, so one that meets no finite sample can
        // be told apart afterwards.
        for (int j = 0; j < kLanes; ++j) {
            lanesMin[j] = inf;
            lanesMax[j] = -inf;
        }
        for (; i + kLanes <= n; i += kLanes)
            for (int j = 0; j < kLanes; ++j) {
                const T v = p[i + j];
                // True for finite values only: infinity exceeds the largest finite number and a
                // NaN fails the comparison. A plain comparison suits the lanes better than a
                // branch per sample.
                const bool finite = (v < 0 ? -v : v) <= most;
                lanesMin[j] = finite && v < lanesMin[j] ? v : lanesMin[j];
                lanesMax[j] = finite && lanesMax[j] < v ? v : lanesMax[j];
            }
        // Lanes still upside down have seen no finite sample and are left out of the result.
        for (int j = 0; j < kLanes; ++j)
            if (lanesMin[j] <= lanesMax[j]) {
                *mn = std::min(*mn, static_cast<double>(lanesMin[j]));
                *mx = std::max(*mx, static_cast<double>(lanesMax[j]));
            }
        // Takes the last samples that do not fill sixteen lanes, which is the whole input when n
        // is below 16.
        for (; i < n; ++i) {
            const double v = static_cast<double>(p[i]);
            if (!std::isfinite(v)) continue;
            *mn = std::min(*mn, v);
            *mx = std::max(*mx, v);
        }
    } else {
        // The first sixteen samples seed the lanes. With fewer there is nothing to seed them with,
        // so the lanes stay unused and the loop at the end does all the work.
        if (n >= kLanes) {
            any = true;
            for (int j = 0; j < kLanes; ++j) lanesMin[j] = lanesMax[j] = p[j];
            for (i = kLanes; i + kLanes <= n; i += kLanes)
                for (int j = 0; j < kLanes; ++j) {
                    const T v = p[i + j];
                    lanesMin[j] = v < lanesMin[j] ? v : lanesMin[j];
                    lanesMax[j] = lanesMax[j] < v ? v : lanesMax[j];
                }
        }
        if (any)
            for (int j = 0; j < kLanes; ++j) {
                *mn = std::min(*mn, static_cast<double>(lanesMin[j]));
                *mx = std::max(*mx, static_cast<double>(lanesMax[j]));
            }
        for (; i < n; ++i) {
            *mn = std::min(*mn, static_cast<double>(p[i]));
            *mx = std::max(*mx, static_cast<double>(p[i]));
        }
    }
}

// *mn and *mx must hold a starting range on entry, since the samples are folded into it. That lets
// GetMinMax feed several pieces into one pair. The result is in stored values, before BSCALE and
// BZERO.
void MinMaxStored(const BYTE* src, std::int64_t n, int bits, int isSigned, double* mn, double* mx)
{
    switch (bits) {
    case 8: MinMaxTyped(reinterpret_cast<const std::uint8_t*>(src), n, mn, mx); break;
    case 16:
        if (isSigned) MinMaxTyped(reinterpret_cast<const std::int16_t*>(src), n, mn, mx);
        else MinMaxTyped(reinterpret_cast<const std::uint16_t*>(src), n, mn, mx);
        break;
    case 32:
        if (isSigned) MinMaxTyped(reinterpret_cast<const std::int32_t*>(src), n, mn, mx);
        else MinMaxTyped(reinterpret_cast<const std::uint32_t*>(src), n, mn, mx);
        break;
    case -32: MinMaxTyped(reinterpret_cast<const float*>(src), n, mn, mx); break;
    case -64: MinMaxTyped(reinterpret_cast<const double*>(src), n, mn, mx); break;
    default: break;
    }
}

}  // namespace

bool ImageSetTypedRows(bool on)
{
    // Returns the previous setting in the same atomic step, so a caller can put it back
    // afterwards.
    return g_typedRows.exchange(on);
}

CImage::CImage() = default;

CImage::CImage(int bits, int width, int height, int planes, double bscale, double bzero, int isSigned,
               HWND, const char*)
{
    // A format that cannot be held raises the same exception as a failed allocation, so callers
    // have one case to handle.
    if (!IsValidBits(bits) || planes < 1 || planes > kMaxPlanes || width < 0 || height < 0)
        AfxThrowMemoryException();
    // Format and size must be set before AllocImage, which takes no such arguments and reads them
    // from the fields.
    m_nBitsPixel = bits;
    m_nSigned = isSigned;
    m_nWidth = width;
    m_nHeight = height;
    SetPlanes(planes);
    m_dBscale = bscale;
    m_dBzero = bzero;
    // Levels are set for all possible planes, not just the present ones, so that planes counted in
    // later have a valid window too.
    if (bits == 8)
        for (int p = 0; p < kMaxPlanes; ++p) SetLevel(p, 0.0, 255.0);
    // A zero width or height makes an empty image of this format, to be sized later.
    if (width > 0 && height > 0 && !AllocImage()) AfxThrowMemoryException();
}

CImage::CImage(const CImage& source, HWND window, const char* text) : CObject()
{
    // CopyImage looks at m_pVmImage before it assigns anything, so the member has to be null from
    // its initialiser by this point.
    CopyImage(source, window, text);
}

CImage::~CImage()
{
    // The image is the sole owner of its store. Copies get their own and Swap trades pointers, so
    // no two images may ever hold the same one.
    delete m_pVmImage;
}

CImage& CImage::operator=(const CImage& source)
{
    return CopyImage(source, nullptr, nullptr);
}

bool CImage::IsValidBits(int bits)
{
    return bits == 8 || bits == 16 || bits == 32 || bits == -32 || bits == -64;
}

bool CImage::StoreMatches() const
{
    // Tells whether the fields still describe the store. Row offsets are computed from the fields,
    // so a width or bit count that differs from the store would lead outside its memory. The null
    // test comes first, and the bit count is checked before GetBytesPixel is used.
    return m_pVmImage && m_pVmImage->GetWidth() == m_nWidth && m_pVmImage->GetHeight() == m_nHeight &&
           m_pVmImage->GetPlanes() == m_nPlanes && IsValidBits(m_nBitsPixel) &&
           m_pVmImage->GetBytesPerSample() == GetBytesPixel();
}

BOOL CImage::IsEmpty() const
{
    // Only the store counts: an image that has a format and a size but no store is empty.
    return m_pVmImage == nullptr;
}

void CImage::Empty()
{
    // Frees the pixels but keeps format, size, levels and header, so AllocImage can build a store
    // of the same shape again.
    delete m_pVmImage;
    m_pVmImage = nullptr;
}

int CImage::AllocImage(HWND, const char*)
{
    return AllocStore(true);
}

int CImage::AllocImageToFill()
{
    // Asks for a store that is not cleared, which saves a pass over the memory. The caller must
    // then write every sample before any is read.
    return AllocStore(false);
}

int CImage::AllocStore(bool zero)
{
    if (!IsValidBits(m_nBitsPixel) || m_nPlanes < 1 || m_nPlanes > kMaxPlanes) return 0;
    auto store = std::make_unique<CVmImage>();
    // Returning here drops the unfinished store through the unique_ptr, and the image still has
    // its old one.
    if (!store->Alloc(m_nWidth, m_nHeight, m_nPlanes, GetBytesPixel(), zero)) return 0;
    delete m_pVmImage;
    m_pVmImage = store.release();
    m_nDimension = m_nPlanes > 1 ? 3 : 2;
    return 1;
}

int CImage::AllocLevel()
{
    // Level storage is part of the image object (one entry per possible plane).
    return (m_nPlanes >= 1 && m_nPlanes <= kMaxPlanes) ? 1 : 0;
}

void CImage::SetDefaultLevel()
{
    // Levels of 8-bit images are fixed at 0 to 255, while other formats get the physical range
    // that GetMinMax finds in each plane.
    for (int p = 0; p < m_nPlanes && p < kMaxPlanes; ++p) {
        double lo = 0.0;
        double hi = 255.0;
        if (m_nBitsPixel != 8) {
            if (!GetMinMax(p, &lo, &hi)) lo = hi = 0.0;
            // A constant plane would give a window of no width, so it is opened by one unit: a
            // plane full of 500 gets 500 to 501. A plane that cannot be measured gets 0 to 1.
            if (hi <= lo) hi = lo + 1.0;
        }
        SetLevel(p, lo, hi);
    }
}

// Copies the descriptive fields but not the store pointer, which stays with its owner, so the
// caller must see that store and fields agree. A field added to the class that should travel with
// the image has to be entered here and in Swap.
void CImage::CopyFieldsFrom(const CImage& source)
{
    m_nBitsPixel = source.m_nBitsPixel;
    m_nSigned = source.m_nSigned;
    m_nDimension = source.m_nDimension;
    m_nWidth = source.m_nWidth;
    m_nHeight = source.m_nHeight;
    m_nPlanes = source.m_nPlanes;
    m_dBscale = source.m_dBscale;
    m_dBzero = source.m_dBzero;
    std::copy(std::begin(source.m_dLevelMin), std::end(source.m_dLevelMin), m_dLevelMin);
    std::copy(std::begin(source.m_dLevelMax), std::end(source.m_dLevelMax), m_dLevelMax);
    std::copy(std::begin(source.m_dLevelRange), std::end(source.m_dLevelRange), m_dLevelRange);
    m_nOwnLevel = source.m_nOwnLevel;
    m_nSaveableFormat = source.m_nSaveableFormat;
    m_nSaveableFile = source.m_nSaveableFile;
    m_strOrgFileName = source.m_strOrgFileName;
    m_strOrgFileFormat = source.m_strOrgFileFormat;
    m_nOrgBitsPixel = source.m_nOrgBitsPixel;
    m_nOrgPlanes = source.m_nOrgPlanes;
    m_strCameraMaker = source.m_strCameraMaker;
    m_strCameraModel = source.m_strCameraModel;
    m_strShutterSpeed = source.m_strShutterSpeed;
    m_strFNumber = source.m_strFNumber;
    m_FitsHeader = source.m_FitsHeader;
}

// Gives this image a new store with the source's format, size, scaling and levels, but not its
// pixels, file names, camera data or header. The source may be this image itself.
int CImage::Create(const CImage& source, HWND, const char*)
{
    if (!IsValidBits(source.m_nBitsPixel) || source.m_nPlanes < 1 || source.m_nPlanes > kMaxPlanes) return 0;
    auto store = std::make_unique<CVmImage>();
    if (!store->Alloc(source.m_nWidth, source.m_nHeight, source.m_nPlanes, source.GetBytesPixel())) return 0;
    delete m_pVmImage;
    m_pVmImage = store.release();
    m_nBitsPixel = source.m_nBitsPixel;
    m_nSigned = source.m_nSigned;
    m_nDimension = source.m_nDimension;
    m_nWidth = source.m_nWidth;
    m_nHeight = source.m_nHeight;
    m_nPlanes = source.m_nPlanes;
    m_dBscale = source.m_dBscale;
    m_dBzero = source.m_dBzero;
    // std::copy does not allow the destination to begin inside the source range, so the levels are
    // skipped when an image is created from itself.
    if (&source != this) {
        std::copy(std::begin(source.m_dLevelMin), std::end(source.m_dLevelMin), m_dLevelMin);
        std::copy(std::begin(source.m_dLevelMax), std::end(source.m_dLevelMax), m_dLevelMax);
        std::copy(std::begin(source.m_dLevelRange), std::end(source.m_dLevelRange), m_dLevelRange);
        m_nOwnLevel = source.m_nOwnLevel;
    }
    return 1;
}

namespace {

// Copies size bytes; large copies go to the work pool in blocks, so a frame-sized copy is not held to one
// core's share of the memory bandwidth.
void CopyStoreBytes(BYTE* to, const BYTE* from, std::int64_t size)
{
    // Blocks are 262144 bytes, and copies under four blocks (1 MiB) stay on the calling thread,
    // where handing out the work would gain little.
    constexpr std::int64_t kBlock = std::int64_t{1} << 18;
    if (size < 4 * kBlock) {
        std::memcpy(to, from, static_cast<size_t>(size));
        return;
    }
    // Rounded up so that the rest gets a block of its own: 1100000 bytes make five blocks, the
    // last one 51424 bytes long.
    const int blocks = static_cast<int>((size + kBlock - 1) / kBlock);
    // The blocks do not overlap, so they may run in any order. The lambda refers to local
    // variables, so all blocks must be done before this function returns.
    PoolFor(0, blocks, 1, [&](int block) {
        const std::int64_t first = block * kBlock;
        std::memcpy(to + first, from + first, static_cast<size_t>(std::min(kBlock, size - first)));
    });
}

}  // namespace

CImage& CImage::CopyImage(const CImage& source, HWND, const char*)
{
    // Copying onto itself would reach the branch below and call memcpy on overlapping memory,
    // which is undefined.
    if (&source == this) return *this;
    const CVmImage* from = source.m_pVmImage;
    // The stores are compared rather than the images' fields, because the fields may have been
    // changed without a new store.
    if (from && m_pVmImage && m_pVmImage->GetWidth() == from->GetWidth() &&
        m_pVmImage->GetHeight() == from->GetHeight() && m_pVmImage->GetPlanes() == from->GetPlanes() &&
        m_pVmImage->GetBytesPerSample() == from->GetBytesPerSample() && m_pVmImage->GetSize() == from->GetSize()) {
        // A store of the same shape is written over: a copy of the same size needs no fresh pages.
        CopyStoreBytes(m_pVmImage->GetData(), from->GetData(), from->GetSize());
        CopyFieldsFrom(source);
        return *this;
    }
    std::unique_ptr<CVmImage> store;
    // A source without a store leaves this null, so the target loses its pixels as well and takes
    // over only the fields.
    if (from) {
        store = std::make_unique<CVmImage>();
        if (!store->Alloc(from->GetWidth(), from->GetHeight(), from->GetPlanes(), from->GetBytesPerSample(), false))
            AfxThrowMemoryException();
        CopyStoreBytes(store->GetData(), from->GetData(), from->GetSize());
    }
    // The new store is complete by now. If its allocation had thrown, this image would still have
    // its old pixels and fields.
    delete m_pVmImage;
    m_pVmImage = store.release();
    CopyFieldsFrom(source);
    return *this;
}

void CImage::Swap(CImage& other)
{
    // No pixels are copied: the stores change owner, so a pointer into one image's data belongs to
    // the other image afterwards.
    if (&other == this) return;
    std::swap(m_nBitsPixel, other.m_nBitsPixel);
    std::swap(m_nSigned, other.m_nSigned);
    std::swap(m_nDimension, other.m_nDimension);
    std::swap(m_nWidth, other.m_nWidth);
    std::swap(m_nHeight, other.m_nHeight);
    std::swap(m_nPlanes, other.m_nPlanes);
    std::swap(m_dBscale, other.m_dBscale);
    std::swap(m_dBzero, other.m_dBzero);
    std::swap(m_pVmImage, other.m_pVmImage);
    std::swap(m_dLevelMin, other.m_dLevelMin);
    std::swap(m_dLevelMax, other.m_dLevelMax);
    std::swap(m_dLevelRange, other.m_dLevelRange);
    std::swap(m_nOwnLevel, other.m_nOwnLevel);
    std::swap(m_nSaveableFormat, other.m_nSaveableFormat);
    std::swap(m_nSaveableFile, other.m_nSaveableFile);
    std::swap(m_strOrgFileName, other.m_strOrgFileName);
    std::swap(m_strOrgFileFormat, other.m_strOrgFileFormat);
    std::swap(m_nOrgBitsPixel, other.m_nOrgBitsPixel);
    std::swap(m_nOrgPlanes, other.m_nOrgPlanes);
    std::swap(m_strCameraMaker, other.m_strCameraMaker);
    std::swap(m_strCameraModel, other.m_strCameraModel);
    std::swap(m_strShutterSpeed, other.m_strShutterSpeed);
    std::swap(m_strFNumber, other.m_strFNumber);
    std::swap(m_FitsHeader, other.m_FitsHeader);
}

int CImage::ChangeSize(int width, int height, HWND, const char*)
{
    if (!IsValidBits(m_nBitsPixel) || m_nPlanes < 1 || m_nPlanes > kMaxPlanes) return 0;
    auto store = std::make_unique<CVmImage>();
    // The old pixels are not carried over to the new size. Width and height change only once the
    // allocation has succeeded, so store and fields keep matching.
    if (!store->Alloc(width, height, m_nPlanes, GetBytesPixel())) return 0;
    delete m_pVmImage;
    m_pVmImage = store.release();
    m_nWidth = width;
    m_nHeight = height;
    return 1;
}

int CImage::ChangePlanes(int planes, HWND, const char*)
{
    if (planes < 1 || planes > kMaxPlanes || !IsValidBits(m_nBitsPixel)) return 0;
    // The plane size below comes from dividing the store by m_nPlanes, which is right only if the
    // fields describe the store. Without a store only the plane count and the levels change.
    if (m_pVmImage && !StoreMatches()) return 0;
    if (m_pVmImage && planes != m_nPlanes) {
        auto store = std::make_unique<CVmImage>();
        if (!store->Alloc(m_nWidth, m_nHeight, planes, GetBytesPixel())) return 0;
        // Planes lie one after another in the store, each height x width samples long.
        const std::int64_t planeBytes = m_pVmImage->GetSize() / m_nPlanes;
        for (int p = 0; p < planes; ++p) {
            // Added planes are copies of the first one, so going from 1 to 3 planes gives three
            // equal planes. Going from 3 to 1 keeps just the first.
            const int from = p < m_nPlanes ? p : 0;
            std::memcpy(store->GetData() + p * planeBytes, m_pVmImage->GetData() + from * planeBytes,
                        static_cast<size_t>(planeBytes));
        }
        delete m_pVmImage;
        m_pVmImage = store.release();
    }
    // Added planes take the first plane's levels too. This has to run before SetPlanes, because
    // the loop starts at the old count.
    for (int p = m_nPlanes; p < planes; ++p) SetLevel(p, m_dLevelMin[0], m_dLevelMax[0]);
    SetPlanes(planes);
    return 1;
}

int CImage::ChangeBits(int bits, int isSigned, int mode, HWND window, const char* text)
{
    // Converts in place: the image is both source and target.
    return ChangeBits(this, bits, isSigned, mode, window, text);
}

int CImage::ChangeBits(const CImage* source, int bits, int isSigned, int mode, HWND, const char*)
{
    return ConvertBits(source, bits, isSigned, mode, nullptr);
}

int CImage::ChangeBitsScaled(const CImage* source, int bits, int isSigned, float scale, float zero)
{
    // Integer targets are refused, because the scaling is done in the target's own precision, with
    // no rounding or clipping after it.
    if (!IsFloatBits(bits)) return 0;
    const float scaleZero[2] = {scale, zero};
    return ConvertBits(source, bits, isSigned, 1, scaleZero);
}

int CImage::ConvertBits(const CImage* source, int bits, int isSigned, int mode, const float* scaleZero)
{
    // All arguments are checked before anything changes, so a return of 0 leaves this image
    // untouched. StoreMatches also guarantees that the source has a store to read.
    if (!source || !IsValidBits(bits) || mode < 0 || mode > 3 || !source->StoreMatches()) return 0;
    // Keeping the stored values in their own format changes none of them (but the scaling asked for).
    if (source == this && mode == 1 && bits == m_nBitsPixel && (bits < 0 || bits == 8 || isSigned == m_nSigned)) {
        // Only the sign flag may differ here, and only for floats and 8 bits, whose samples are
        // read the same way with either flag. A 16 or 32-bit image that changes sign takes the
        // long way, since its values may need clipping.
        m_nSigned = isSigned;
        if (scaleZero && m_pVmImage) {
            const std::int64_t rows = std::int64_t(m_nPlanes) * m_nHeight;
            const std::int64_t rowBytes = std::int64_t(m_nWidth) * GetBytesPixel();
            BYTE* data = m_pVmImage->GetData();
            // Images under 65536 samples stay on one thread. Rows are handed out 16 at a time, and
            // each is scaled where it lies.
            PoolRun(static_cast<int>(rows), 16, m_nWidth * rows >= (1 << 16) ? PoolThreads() : 1, [&](int first, int count, int) {
                for (std::int64_t r = first; r < first + count; ++r)
                    ScaleFloatRow(data + r * rowBytes, m_nWidth, bits, scaleZero[0], scaleZero[1]);
            });
        }
        if (scaleZero) {
            // The scaling is now part of the samples, so the old BSCALE and BZERO must not be
            // applied on top of it when they are read.
            m_dBscale = 1.0;
            m_dBzero = 0.0;
        }
        return 1;
    }
    const int width = source->m_nWidth;
    const int height = source->m_nHeight;
    const int planes = source->m_nPlanes;
    const int outBytes = (bits < 0 ? -bits : bits) / 8;
    // A target that already has a store of the result's grid keeps it (a reader's band, read after read).
    const bool keepStore = source != this && m_pVmImage && m_pVmImage->GetWidth() == width &&
                           m_pVmImage->GetHeight() == height && m_pVmImage->GetPlanes() == planes &&
                           m_pVmImage->GetBytesPerSample() == outBytes;
    std::unique_ptr<CVmImage> store;
    // A conversion in place needs a second store even for the same sample size, because its rows
    // are read from the old one while others are being written.
    if (!keepStore) {
        store = std::make_unique<CVmImage>();
        if (!store->Alloc(width, height, planes, outBytes, false)) return 0;  // every sample is written below
    }

    // Format and levels are copied now because the source may be this image, whose fields are
    // overwritten in the commit at the end.
    const Format in{source->m_nBitsPixel, source->m_nSigned, source->m_dBscale, source->m_dBzero};
    Format out{bits, bits == 8 ? 0 : isSigned, in.bscale, in.bzero};
    double levelMin[kMaxPlanes];
    double levelMax[kMaxPlanes];
    for (int p = 0; p < kMaxPlanes; ++p) {
        levelMin[p] = source->m_dLevelMin[p];
        levelMax[p] = source->m_dLevelMax[p];
    }
    // mode 2 and 3 on float targets keep every value, as mode 0 does
    if (IsFloatBits(bits) && mode != 1) mode = 0;

    double lo = 0.0;
    double hi = 0.0;
    // Float targets have no limits: lo and hi stay 0 and are not used for them.
    if (!IsFloatBits(bits)) StoredRange(bits, out.isSigned, &lo, &hi);
    // For 16 bits top is 65535 and half is 32768. Both serve integer targets only.
    const double top = bits == 8 ? 255.0 : std::ldexp(1.0, bits) - 1.0;  // 2^n - 1
    const double half = bits == 8 ? 0.0 : std::ldexp(1.0, bits - 1);    // 2^(n-1)

    // What each mode does to a physical value v before it is stored: stored = v * mul + add, rounded and
    // clipped to [lo, hi] for integers. Mode 2 uses per-plane maps (below).
    double dataMin = 0.0;
    double dataMax = 0.0;
    // the data range serves mode 3 and the BZERO choice of mode 0 for signed 16/32-bit targets
    const bool signedWide = !IsFloatBits(bits) && bits != 8 && out.isSigned;
    // Finding the range costs a pass over all samples, so it is done only where the result depends
    // on it.
    if (mode == 3 || (mode == 0 && signedWide)) {
        bool any = false;
        for (int p = 0; p < planes; ++p) {
            double mn = 0.0;
            double mx = 0.0;
            if (!source->GetMinMax(p, &mn, &mx)) continue;
            // The first plane sets the range rather than widening the initial 0: planes of 100 to
            // 200 and 150 to 300 give 100 to 300, not 0 to 300.
            dataMin = any ? std::min(dataMin, mn) : mn;
            dataMax = any ? std::max(dataMax, mx) : mx;
            any = true;
        }
    }
    if (mode == 0) {
        // Mode 0 stores physical values, so the source's scaling is used up and the target starts
        // from the identity.
        out.bscale = 1.0;
        out.bzero = 0.0;
        if (!IsFloatBits(bits) && bits != 8 && out.isSigned) {
            // Rounded first because storing rounds as well: a maximum of 32767.4 still fits signed
            // 16 bits.
            const double rMin = std::round(dataMin);
            const double rMax = std::round(dataMax);
            // Data from 0 to 60000 exceeds 32767 but not 65535, so signed 16 bits gets a BZERO of
            // 32768 and stores 60000 as 27232. Data from -5 to 40000 fits neither range, so BZERO
            // stays 0 and values above 32767 are clipped.
            const bool fitsSigned = rMin >= lo && rMax <= hi;
            const bool fitsUnsigned = rMin >= 0.0 && rMax <= top;
            // unsigned data in a signed target: the FITS convention keeps it exact
            if (!fitsSigned && fitsUnsigned) out.bzero = half;
        }
    } else if (mode == 2 || mode == 3) {
        out.bscale = 1.0;
        // Modes 2 and 3 produce levels from 0 to top. Taking off half moves them onto the signed
        // range, for 16 bits from 0..65535 to -32768..32767, and BZERO brings them back on
        // reading.
        out.bzero = (bits != 8 && out.isSigned) ? half : 0.0;
    }

    // Map of mode 3: one for all planes.
    const double scale3 = dataMax > dataMin ? top / (dataMax - dataMin) : 0.0;

    const BYTE* src = source->m_pVmImage->GetData();
    BYTE* dst = keepStore ? m_pVmImage->GetData() : store->GetData();
    const std::int64_t inRow = std::int64_t(width) * source->GetBytesPixel();
    const std::int64_t outRow = std::int64_t(width) * outBytes;
    // rows are independent: each thread converts whole rows through its own buffer
    const std::int64_t rows = std::int64_t(planes) * height;
    // Everything in the map is the same for all rows except the display levels, which are filled
    // in per plane.
    RowMap map;
    map.mode = mode;
    map.floatOut = IsFloatBits(bits);
    map.inScale = in.bscale;
    map.inZero = in.bzero;
    map.outZero = out.bzero;
    map.lo = lo;
    map.hi = hi;
    map.top = top;
    map.dataMin = dataMin;
    map.scale3 = scale3;
    if (scaleZero) {
        map.scaled = true;
        map.scale = scaleZero[0];
        map.zero = scaleZero[1];
    }
    // Read once, so that a switch during the conversion cannot mix the two paths within one image.
    const bool typed = g_typedRows.load();
    const bool parallel = std::int64_t(width) * rows >= (1 << 16);
    if (typed) {
        // whole rows in blocks of 16 on the work pool
        const auto convert = [&](int first, int count, int) {
            for (std::int64_t r = first; r < first + count; ++r) {
                const int p = static_cast<int>(r / height);
                RowMap planeMap = map;
                planeMap.l0 = p < kMaxPlanes ? levelMin[p] : 0.0;
                planeMap.l1 = p < kMaxPlanes ? levelMax[p] : 1.0;
                ConvertRow(src + r * inRow, in, dst + r * outRow, out, width, planeMap);
            }
        };
        PoolRun(static_cast<int>(rows), 16, parallel ? PoolThreads() : 1, convert);
    } else
#pragma omp parallel if (parallel)
    {
        // Declared inside the parallel region but outside the loop, so each thread has one buffer
        // and reuses it for all its rows.
        std::vector<double> row(static_cast<size_t>(width));
#pragma omp for schedule(dynamic, 16)
        for (std::int64_t r = 0; r < rows; ++r) {
            const int p = static_cast<int>(r / height);
            const double l0 = p < kMaxPlanes ? levelMin[p] : 0.0;
            const double l1 = p < kMaxPlanes ? levelMax[p] : 1.0;
            LoadRow(src + r * inRow, width, in.bits, in.isSigned, row.data());
            double* v = row.data();
            switch (mode) {
            case 1:
                // Float targets keep the values as loaded, and StoreRow only brings them to the
                // target's precision.
                if (!IsFloatBits(bits))
                    for (int x = 0; x < width; ++x) v[x] = RoundClip(v[x], lo, hi);
                break;
            case 0:
                for (int x = 0; x < width; ++x) v[x] = v[x] * in.bscale + in.bzero;
                if (!IsFloatBits(bits))
                    for (int x = 0; x < width; ++x) v[x] = RoundClip(v[x] - out.bzero, lo, hi);
                break;
            case 2:
                for (int x = 0; x < width; ++x) {
                    const double phys = v[x] * in.bscale + in.bzero;
                    double t;
                    // The order of the operations matches mode 2 in ConvertTyped. Another order
                    // could round differently, and the two paths would no longer give equal
                    // samples.
                    if (l1 > l0) t = (phys - l0) / (l1 - l0) * top;
                    else t = phys >= l1 ? top : 0.0;
                    v[x] = RoundClip(RoundClip(t, 0.0, top) - out.bzero, lo, hi);
                }
                break;
            case 3:
                for (int x = 0; x < width; ++x) {
                    const double t = (v[x] * in.bscale + in.bzero - dataMin) * scale3;
                    v[x] = RoundClip(RoundClip(t, 0.0, top) - out.bzero, lo, hi);
                }
                break;
            default: break;
            }
            StoreRow(v, width, out.bits, out.isSigned, dst + r * outRow);
            // Applied to the stored row rather than to the doubles, so that the arithmetic runs in
            // the target's precision as it does in the typed loops.
            if (scaleZero) ScaleFloatRow(dst + r * outRow, width, bits, scaleZero[0], scaleZero[1]);
        }
    }

    // Commit: every other field comes from the source.
    if (source != this) CopyFieldsFrom(*source);
    // The old store can go only now, since in a conversion in place src pointed into it until the
    // last row was done.
    if (!keepStore) {
        delete m_pVmImage;
        m_pVmImage = store.release();
    }
    // These must follow CopyFieldsFrom, which has just put the source's format and scaling here.
    m_nBitsPixel = out.bits;
    m_nSigned = isSigned;
    m_dBscale = scaleZero ? 1.0 : out.bscale;
    m_dBzero = scaleZero ? 0.0 : out.bzero;
    // The old window now fills the whole level range, so the new one is 0 to top. The levels are
    // physical values, so this holds for signed targets too, whose BZERO undoes the shift.
    if (mode == 2) {
        for (int p = 0; p < kMaxPlanes; ++p) SetLevel(p, 0.0, top);
    } else if (mode == 3) {
        // The levels go through the same map as the samples, so the picture looks the same: with
        // dataMin 10 and scale3 5, a window of 20 to 40 becomes 50 to 150.
        for (int p = 0; p < kMaxPlanes; ++p)
            SetLevel(p, (levelMin[p] - dataMin) * scale3, (levelMax[p] - dataMin) * scale3);
    }
    return 1;
}

void CImage::SetLevel(int plane, double minimum, double maximum)
{
    // A plane outside the arrays is ignored without notice.
    if (plane < 0 || plane >= kMaxPlanes) return;
    m_dLevelMin[plane] = minimum;
    m_dLevelMax[plane] = maximum;
    m_dLevelRange[plane] = maximum - minimum;
}

void CImage::SetLevelMin(int plane, double value)
{
    if (plane < 0 || plane >= kMaxPlanes) return;
    m_dLevelMin[plane] = value;
    // The range is kept as a field of its own and must follow each change of a limit, or
    // GetLevelRange would return an old width.
    m_dLevelRange[plane] = m_dLevelMax[plane] - value;
}

double CImage::GetLevelMin(int plane) const
{
    return (plane >= 0 && plane < kMaxPlanes) ? m_dLevelMin[plane] : 0.0;
}

double CImage::GetLevelMax(int plane) const
{
    return (plane >= 0 && plane < kMaxPlanes) ? m_dLevelMax[plane] : 0.0;
}

double CImage::GetLevelRange(int plane) const
{
    return (plane >= 0 && plane < kMaxPlanes) ? m_dLevelRange[plane] : 0.0;
}

int CImage::GetMinMax(int plane, double* minimum, double* maximum) const
{
    // Fails only for a plane that does not exist or a store that does not fit the fields, and then
    // leaves the outputs unwritten.
    if (plane < 0 || plane >= m_nPlanes || !StoreMatches()) return 0;
    const int width = m_nWidth;
    const std::int64_t rowBytes = std::int64_t(width) * GetBytesPixel();
    // Starting with minimum above maximum makes any finite sample replace both, and shows
    // afterwards whether there was one.
    double mn = std::numeric_limits<double>::infinity();
    double mx = -std::numeric_limits<double>::infinity();
    // rows in parallel; the extremes do not depend on the order
    if (g_typedRows.load()) {
        // Rows follow each other without padding, so a plane can be scanned as one run of samples,
        // and its pieces need not end at a row's end.
        const BYTE* start = m_pVmImage->GetData() + std::int64_t(plane) * m_nHeight * rowBytes;
        const std::int64_t n = std::int64_t(width) * m_nHeight;
        constexpr std::int64_t kPiece = 1 << 16;
        // Rounded up to take in the rest: 100000 samples make two pieces, the second of 34464.
        const std::int64_t pieces = (n + kPiece - 1) / kPiece;
        const int bytes = GetBytesPixel();
        // each thread keeps its own extremes, met at the end
        const int threads = pieces > 1 ? PoolThreads() : 1;
        // Each pair starts from the inverted infinities, so a thread that gets no piece changes
        // nothing when the pairs are met.
        std::vector<double> lows(static_cast<size_t>(threads), mn), highs(static_cast<size_t>(threads), mx);
        // The third argument is the thread's index into lows and highs and has to stay below
        // threads. Since no two threads share a slot, no locking is needed.
        PoolRun(static_cast<int>(pieces), 1, threads, [&](int k, int, int thread) {
            MinMaxStored(start + k * kPiece * bytes, std::min(kPiece, n - k * kPiece), m_nBitsPixel, m_nSigned,
                         &lows[static_cast<size_t>(thread)], &highs[static_cast<size_t>(thread)]);
        });
        for (int t = 0; t < threads; ++t) {
            mn = std::min(mn, lows[static_cast<size_t>(t)]);
            mx = std::max(mx, highs[static_cast<size_t>(t)]);
        }
    } else {
#pragma omp parallel reduction(min : mn) reduction(max : mx) if (std::int64_t(width) * m_nHeight >= (1 << 16))
        {
            std::vector<double> row(static_cast<size_t>(width));
#pragma omp for schedule(static)
            for (int y = 0; y < m_nHeight; ++y) {
                LoadRow(m_pVmImage->GetData() + (std::int64_t(plane) * m_nHeight + y) * rowBytes, width, m_nBitsPixel,
                        m_nSigned, row.data());
                for (int x = 0; x < width; ++x) {
                    const double v = row[static_cast<size_t>(x)];
                    if (!std::isfinite(v)) continue;
                    mn = std::min(mn, v);
                    mx = std::max(mx, v);
                }
            }
        }
    }
    if (mn > mx) {
        mn = mx = 0.0;  // no finite sample
    } else {
        // The scaling is linear, so applying it to the two extremes gives the same result as
        // scaling every sample. A plane without finite samples skips it, reports 0 to 0 and still
        // counts as measured.
        mn = mn * m_dBscale + m_dBzero;
        mx = mx * m_dBscale + m_dBzero;
        if (mn > mx) std::swap(mn, mx);  // a negative BSCALE turns the range round
    }
    // Either pointer may be null when the caller wants only the other extreme.
    if (minimum) *minimum = mn;
    if (maximum) *maximum = mx;
    return 1;
}

int CImage::IsBitsChangeableRaw(int bits, const double* minima, const double* maxima, int flag) const
{
    // Tells whether values within the given ranges can be stored in this many bits with no
    // scaling. Float targets take any range, so they are accepted before the arrays are looked at.
    if (!IsValidBits(bits)) return 0;
    if (IsFloatBits(bits)) return 1;
    if (!minima || !maxima) return 0;
    // One BZERO serves the whole image, so all planes together must fit one range.
    double mn = std::numeric_limits<double>::infinity();
    double mx = -std::numeric_limits<double>::infinity();
    // Both arrays must have an entry for each plane of the image, and at least one.
    const int planes = std::clamp(m_nPlanes, 1, kMaxPlanes);
    for (int p = 0; p < planes; ++p) {
        // A NaN would be lost in std::min and std::max and leave the range looking valid.
        if (std::isnan(minima[p]) || std::isnan(maxima[p])) return 0;
        mn = std::min(mn, std::round(minima[p]));
        mx = std::max(mx, std::round(maxima[p]));
    }
    double lo = 0.0;
    double hi = 0.0;
    StoredRange(bits, 0, &lo, &hi);
    if (mn >= lo && mx <= hi) return 1;
    // The flag also admits the signed range, except at 8 bits, which has none. At 16 bits, -5 to
    // 1000 passes only with the flag, and -5 to 40000 fails either way.
    if (flag && bits != 8) {
        StoredRange(bits, 1, &lo, &hi);
        if (mn >= lo && mx <= hi) return 1;
    }
    return 0;
}

void LoadPhysicalRow(const CImage* image, int y, int plane, double* out)
{
    // out must have room for a full image width. Neither the address nor the format is checked
    // here, so the image needs a store and y and plane must lie inside it.
    const int width = image->GetWidth();
    LoadRow(static_cast<const BYTE*>(image->GetImageAdr(0, y, plane)), width, image->GetBitsPixel(),
            image->GetSigned(), out);
    const double bscale = image->GetBscale();
    const double bzero = image->GetBzero();
    for (int x = 0; x < width; ++x) out[x] = out[x] * bscale + bzero;
}

double CImage::GetPixel(int x, int y, int plane) const
{
    if (!StoreMatches()) return 0.0;
    const void* address = m_pVmImage->GetImageAdr(x, y, plane, 1, 0, nullptr);
    // 0.0 stands for a missing or unfit store and for a position without an address, but it can
    // also be a real pixel value, so callers cannot use it to detect an error.
    if (!address) return 0.0;
    double v = 0.0;
    // A row of one sample, which keeps the choice of type in LoadRow alone.
    LoadRow(static_cast<const BYTE*>(address), 1, m_nBitsPixel, m_nSigned, &v);
    return v * m_dBscale + m_dBzero;
}

void* CImage::GetImageAdr(int x, int y, int plane, int flags, void** handle) const
{
    if (!m_pVmImage) {
        // The handle is cleared as well, so the caller does not keep an old value beside the null
        // address.
        if (handle) *handle = nullptr;
        return nullptr;
    }
    // The two lowest bits of flags go on as separate arguments: 1 gives 1 and 0, 2 gives 0 and 1,
    // 3 gives both. Higher bits are ignored.
    return m_pVmImage->GetImageAdr(x, y, plane, flags & 1, (flags >> 1) & 1, handle);
}
