// Readers that map a destination pixel through a shift, a rotation and a scale about the reference
// centre and read the source there: bilinear, or the nearest pixel, or the fill value outside.
#include <algorithm>
#include <cmath>
#include <cstring>

// The vector readers are GCC's: they ask the processor for whole architecture levels ("x86-64-v4"), which
// clang does not know; clang builds (the fuzzers) and the thread sanitizer's read with the plain loop.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define RESAMPLE_UNITS 1
#include <immintrin.h>
#endif

#include "ImgOpSupport.h"
#include "ImgRowBand.h"
#include "VelImage.h"

// Each reader here turns a destination pixel into a source position, tests that position against
// the image, and then samples a plane or hands back the fill value. The single-pixel readers share
// one mapping and can report the source position and whether it fell outside. The row readers
// repeat that mapping without the scale, for a whole run of pixels, in vector blocks followed by a
// plain loop, and must agree with the single-pixel results. A band holding only some rows uses the
// same row code, but needs its place in the full image set first.
void CVelImage::MapToSource(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                            double& sx, double& sy) const
{
    // The comparisons are exact on purpose: only a true identity takes this way. It leaves the
    // centre out, because subtracting and adding it back could round the last bits and turn a
    // whole-pixel shift into a slightly fractional one.
    if (cosine == 1.0 && sine == 0.0 && scale == 1.0) {
        sx = x - dx;
        sy = y - dy;
        return;
    }
    const double cx = m_StdPt[2].fx;
    const double cy = m_StdPt[2].fy;
    // Scale multiplies distances from the centre in the source, so a value above 1 shrinks the
    // picture. With cx = 100, dx = 0 and scale = 2, destination x = 110 reads source 100 + 2 * 10
    // = 120.
    if (cosine == 1.0 && sine == 0.0) {
        sx = cx + scale * (x - cx - dx);
        sy = cy + scale * (y - cy - dy);
        return;
    }
    const double u = x - cx - dx;
    const double v = y - cy - dy;
    // This is the inverse mapping, from destination back to source. For cosine = 0, sine = 1 and
    // scale = 1, a pixel one to the right of the shifted centre (u = 1, v = 0) reads the source
    // one row above the centre. RowsRead and the row readers repeat these signs, so a change here
    // has to be made there too.
    sx = cx + scale * (cosine * u + sine * v);
    sy = cy + scale * (cosine * v - sine * u);
}

namespace {

// The range is half open: in a width of 100, 99.6 still counts as inside although no sample lies
// to its right, so the samplers must handle that last strip themselves. A NaN position fails the
// comparisons and therefore counts as outside.
inline bool Inside(double sx, double sy, int width, int height)
{
    return sx >= 0.0 && sx < width && sy >= 0.0 && sy < height;
}

// Each output is optional and a null pointer skips it. The source position is passed on for
// outside pixels too, so a caller can see where the miss fell.
inline void Report(int* outside, double* sourceX, double* sourceY, int isOutside, double sx, double sy)
{
    if (outside) *outside = isOutside;
    if (sourceX) *sourceX = sx;
    if (sourceY) *sourceY = sy;
}

}  // namespace

// A negative plane asks a colour image for brightness; an image without colour ignores the plane
// and reads plane 0. Position and flag are reported before sampling, on both the fill path and the
// sampling path.
float CVelImage::GetPixelGray256f(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                                  int plane, float fill, int nearest, int* outside, double* sourceX,
                                  double* sourceY) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    const int width = GetWidth();
    const int height = GetHeight();
    if (!PlaneData(0) || !Inside(sx, sy, width, height)) {
        Report(outside, sourceX, sourceY, 1, sx, sy);
        return fill;
    }
    Report(outside, sourceX, sourceY, 0, sx, sy);
    const bool bright = IsColor() && plane < 0;
    if (!IsColor()) plane = 0;
    if (nearest) {
        // Inside has already limited sx to 0 up to width, so adding a half and truncating rounds
        // to the nearest pixel. Only the upper end needs a clamp: with width 100, sx = 99.7 gives
        // 100, which is brought back to 99.
        const int px = std::min(static_cast<int>(sx + 0.5), width - 1);
        const int py = std::min(static_cast<int>(sy + 0.5), height - 1);
        return bright ? GetPixelBright256f(px, py) : GetPixelGray256f(px, py, plane);
    }
    // The argument types pick the overload: the doubles sx and sy go to the reader for fractional
    // positions, whereas px and py above are ints and go to the one for whole pixels.
    return bright ? GetPixelBright256f(sx, sy) : GetPixelGray256f(sx, sy, plane);
}

float CVelImage::GetPixelGray256f(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                                  int plane, float fill, int nearest, int* outside, double* sourceX,
                                  double* sourceY) const
{
    // The casts are essential. Without them the int shifts would match this overload again and the
    // call would recurse without end.
    return GetPixelGray256f(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, plane,
                            fill, nearest, outside, sourceX, sourceY);
}

// Unlike GetPixelGray256f, the coverage test here depends on the mode: nearest reading tests the
// rounded pixel, bilinear reading tests the exact position.
float CVelImage::GetPixelGrayRaw(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                                 int plane, float fill, int nearest, int* outside, double* sourceX,
                                 double* sourceY) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    const int width = GetWidth();
    const int height = GetHeight();
    const bool bright = IsColor() && plane < 0;
    if (!IsColor()) plane = 0;
    if (nearest) {
        // The nearest pixel is chosen first and must itself lie inside.
        const int px = static_cast<int>(sx + 0.5);
        const int py = static_cast<int>(sy + 0.5);
        // There is no clamp to the last pixel here: with width 100, sx = 99.6 rounds to 100 and
        // yields the fill value, while GetPixelGray256f would return pixel 99 for the same
        // position.
        if (!PlaneData(0) || px < 0 || px >= width || py < 0 || py >= height) {
            Report(outside, sourceX, sourceY, 1, sx, sy);
            return fill;
        }
        Report(outside, sourceX, sourceY, 0, sx, sy);
        if (bright)
            return CalcBright(GetPixelGrayRaw(px, py, 0), GetPixelGrayRaw(px, py, 1), GetPixelGrayRaw(px, py, 2));
        return GetPixelGrayRaw(px, py, plane);
    }
    if (!PlaneData(0) || !Inside(sx, sy, width, height)) {
        Report(outside, sourceX, sourceY, 1, sx, sy);
        return fill;
    }
    Report(outside, sourceX, sourceY, 0, sx, sy);
    // Brightness is formed from three planes already interpolated at the same position, not
    // interpolated from brightness values. RowGrayRawIn follows the same order, which keeps its
    // results equal.
    if (bright) return CalcBright(Bilinear(sx, sy, 0), Bilinear(sx, sy, 1), Bilinear(sx, sy, 2));
    return Bilinear(sx, sy, plane);
}

namespace {

#ifdef RESAMPLE_UNITS
// GetRowGrayRaw's bilinear reading of one plane, four pixels at a time: the same double operations in the
// same order as MapToSource and Bilinear (no fused multiply-add), so each value is the scalar one. Returns
// the first pixel not done.
// data holds rows first .. first + rows - 1 of an image height rows high: whether a pixel is covered is
// decided on the whole image, the samples are read from the rows held (the whole image: first 0, rows
// height).
// The four valid flags of a lane mask, as the bytes of one word (lowest lane first).
constexpr unsigned ValidBytes(int mask)
{
    unsigned bytes = 0;
    // Lane k lands in byte k. Mask 5 (lanes 0 and 2) gives 1 + (1 << 16), which x86, being little
    // endian, stores as the bytes 1, 0, 1, 0.
    for (int k = 0; k < 4; ++k) bytes |= static_cast<unsigned>((mask >> k) & 1) << (8 * k);
    return bytes;
}
constexpr unsigned kValidBytes[16] = {ValidBytes(0), ValidBytes(1), ValidBytes(2),  ValidBytes(3),
                                      ValidBytes(4), ValidBytes(5), ValidBytes(6),  ValidBytes(7),
                                      ValidBytes(8), ValidBytes(9), ValidBytes(10), ValidBytes(11),
                                      ValidBytes(12), ValidBytes(13), ValidBytes(14), ValidBytes(15)};

__attribute__((target("avx2"))) int RowBilinearAvx2(const float* data, int width, int height, int first, int rows,
                                                    int x0, int count, int y, double dx, double dy, double sine,
                                                    double cosine, double cx, double cy, bool turned,
                                                    float* values, unsigned char* valid)
{
    // Width and rows must both be at least 2, which the caller checks: the cell origins below are
    // width - 2 and first + rows - 2, and dropped lanes still read a full 2 x 2 cell at the start
    // of the data. Coverage uses the full height h, while the clamps use the last row held.
    const __m256d w = _mm256_set1_pd(width), h = _mm256_set1_pd(height);
    const __m256d wLast = _mm256_set1_pd(width - 1), hLast = _mm256_set1_pd(first + rows - 1);
    const __m256d wCell = _mm256_set1_pd(width - 2), hCell = _mm256_set1_pd(first + rows - 2);
    const __m256i top = _mm256_set1_epi64x(first);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    // v is constant along a row, so its two products are computed once. They are the same products
    // the plain loop forms for each pixel, so the sums still match it bit for bit.
    const double v = y - cy - dy;
    const double sineV = sine * v, cosineV = cosine * v;
    const __m256i stride = _mm256_set1_epi64x(width);
    int i = 0;
    // Only full groups of four are handled. The return value is therefore a multiple of four, and
    // the caller's plain loop finishes the remaining pixels.
    for (; i + 4 <= count; i += 4) {
        const int x = x0 + i;
        const __m256d xs = _mm256_setr_pd(x, x + 1, x + 2, x + 3);
        __m256d sx, sy;
        if (turned) {
            const __m256d u = _mm256_sub_pd(_mm256_sub_pd(xs, _mm256_set1_pd(cx)), _mm256_set1_pd(dx));
            sx = _mm256_add_pd(_mm256_set1_pd(cx), _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(cosine), u), _mm256_set1_pd(sineV)));
            sy = _mm256_add_pd(_mm256_set1_pd(cy), _mm256_sub_pd(_mm256_set1_pd(cosineV), _mm256_mul_pd(_mm256_set1_pd(sine), u)));
        } else {
            sx = _mm256_sub_pd(xs, _mm256_set1_pd(dx));
            sy = _mm256_set1_pd(y - dy);
        }
        // The ordered comparisons are false for NaN, so these lanes make the same decision as
        // Inside.
        const __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sx, w, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(sy, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, h, _CMP_LT_OQ)));
        const int in = _mm256_movemask_pd(inside);
        if (in == 0) {
            for (int k = 0; k < 4; ++k) values[i + k] = 0.0f, valid[i + k] = 0;
            continue;
        }
        // Lanes outside are zeroed before the conversion to int, since a far-off or NaN position
        // has no valid 32-bit value and would give a meaningless index.
        const __m256d px = _mm256_and_pd(sx, inside), py = _mm256_and_pd(sy, inside);
        const __m256d xEnd = _mm256_cmp_pd(px, wLast, _CMP_GE_OQ), yEnd = _mm256_cmp_pd(py, hLast, _CMP_GE_OQ);
        const __m256d xc = _mm256_blendv_pd(px, wLast, xEnd), yc = _mm256_blendv_pd(py, hLast, yEnd);
        // At or past the last sample the position is clamped and the cell moved back by one, so
        // that a right and a lower neighbour always exist. With width 100, px = 99.6 becomes xc =
        // 99 and ixd = 98; the fraction is then 1 and the whole weight falls on column 99.
        const __m256d ixd = _mm256_blendv_pd(_mm256_round_pd(px, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), wCell, xEnd);
        const __m256d iyd = _mm256_blendv_pd(_mm256_round_pd(py, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), hCell, yEnd);
        const __m256i ix = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(ixd));
        const __m256i iy = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(iyd));
        // Lanes outside the image read the first sample held, and are dropped (their place computed from
        // row 0 would lie before the rows held of a band).
        const __m256i at = _mm256_and_si256(_mm256_add_epi64(_mm256_mul_epi32(_mm256_sub_epi64(iy, top), stride), ix),
                                            _mm256_castpd_si256(inside));
        // Each gather reads a sample and its right neighbour together; narrow puts the four left samples
        // in the low half and the four right ones in the high half.
        const __m256i narrow = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        __m256d a, b, c, d;
        // Usually the four pixels read four neighbouring samples: then plain loads read what the gathers
        // would (the same elements, so the same values), at a fraction of their cost.
        const __m256i first4 = _mm256_add_epi64(_mm256_permute4x64_epi64(at, 0), _mm256_setr_epi64x(0, 1, 2, 3));
        // A plain shift usually gives consecutive indices, but the right edge breaks the run: with
        // width 100 and no shift, pixels 96 to 99 use cells 96, 97, 98, 98 and take the gathers
        // instead.
        if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(at, first4))) == 0xF) {
            const float* p = data + _mm_cvtsi128_si64(_mm256_castsi256_si128(at));
            a = _mm256_cvtps_pd(_mm_loadu_ps(p));
            b = _mm256_cvtps_pd(_mm_loadu_ps(p + 1));
            c = _mm256_cvtps_pd(_mm_loadu_ps(p + width));
            d = _mm256_cvtps_pd(_mm_loadu_ps(p + width + 1));
        } else {
            const __m256 ab = _mm256_permutevar8x32_ps(
                _mm256_castsi256_ps(_mm256_i64gather_epi64(reinterpret_cast<const long long*>(data), at, 4)), narrow);
            const __m256 cd = _mm256_permutevar8x32_ps(
                _mm256_castsi256_ps(_mm256_i64gather_epi64(reinterpret_cast<const long long*>(data + width), at, 4)),
                narrow);
            a = _mm256_cvtps_pd(_mm256_castps256_ps128(ab));
            b = _mm256_cvtps_pd(_mm256_extractf128_ps(ab, 1));
            c = _mm256_cvtps_pd(_mm256_castps256_ps128(cd));
            d = _mm256_cvtps_pd(_mm256_extractf128_ps(cd, 1));
        }
        const __m256d fx = _mm256_sub_pd(xc, ixd), fy = _mm256_sub_pd(yc, iyd);
        const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
        // Blending goes along x in both rows first, then along y. With a = 10, b = 20, c = 30, d =
        // 40, fx = 0.25 and fy = 0.5, the rows give 12.5 and 32.5 and the result is 22.5.
        // Reordering or fusing these operations could change the last bit against the plain loop.
        const __m256d top = _mm256_add_pd(_mm256_mul_pd(fx, b), _mm256_mul_pd(gx, a));
        const __m256d bottom = _mm256_add_pd(_mm256_mul_pd(fx, d), _mm256_mul_pd(gx, c));
        const __m256d blend = _mm256_add_pd(_mm256_mul_pd(top, gy), _mm256_mul_pd(fy, bottom));
        // On a sample exactly the sample itself (its neighbours never enter, even when not finite).
        const __m256d exact = _mm256_and_pd(_mm256_cmp_pd(xc, ixd, _CMP_EQ_OQ), _mm256_cmp_pd(yc, iyd, _CMP_EQ_OQ));
        // The 64-bit lane masks narrowed to four 32-bit ones.
        const __m128 exact4 = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_castpd_ps(exact), narrow));
        const __m128 inside4 = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_castpd_ps(inside), narrow));
        __m128 result = _mm_blendv_ps(_mm256_cvtpd_ps(blend), _mm256_cvtpd_ps(a), exact4);
        // Dropped lanes hold a blend of the first samples held, so they are cleared to 0 here, the
        // value the plain loop writes for uncovered pixels.
        result = _mm_and_ps(result, inside4);
        _mm_storeu_ps(values + i, result);
        const unsigned flags = kValidBytes[in];
        std::memcpy(valid + i, &flags, 4);
    }
    return i;
}

// RowBilinearAvx2 eight pixels at a time on the 512-bit unit, the same operations in the same order.
// (The compiler's own 512-bit intrinsics leave lanes "undefined" in a way it then warns of.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("arch=x86-64-v4"))) int RowBilinearAvx512(const float* data, int width, int height, int first,
                                                               int rows, int x0, int count, int y, double dx,
                                                               double dy, double sine, double cosine, double cx,
                                                               double cy, bool turned, float* values,
                                                               unsigned char* valid)
{
    // The same limits apply as in RowBilinearAvx2: at least two columns and two rows held,
    // coverage judged on the full height, and clamping at the last row held.
    const __m512d w = _mm512_set1_pd(width), h = _mm512_set1_pd(height);
    const __m512d wLast = _mm512_set1_pd(width - 1), hLast = _mm512_set1_pd(first + rows - 1);
    const __m512d wCell = _mm512_set1_pd(width - 2), hCell = _mm512_set1_pd(first + rows - 2);
    const __m512i top = _mm512_set1_epi64(first);
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
    const double v = y - cy - dy;
    const double sineV = sine * v, cosineV = cosine * v;
    const __m512i stride = _mm512_set1_epi64(width);
    const __m512d lanes = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512i steps = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    constexpr int kTowardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // x0 + i + k exactly, as the narrower unit's lanes hold them.
        const __m512d xs = _mm512_add_pd(_mm512_set1_pd(x0 + i), lanes);
        __m512d sx, sy;
        if (turned) {
            const __m512d u = _mm512_sub_pd(_mm512_sub_pd(xs, _mm512_set1_pd(cx)), _mm512_set1_pd(dx));
            sx = _mm512_add_pd(_mm512_set1_pd(cx),
                               _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(cosine), u), _mm512_set1_pd(sineV)));
            sy = _mm512_add_pd(_mm512_set1_pd(cy),
                               _mm512_sub_pd(_mm512_set1_pd(cosineV), _mm512_mul_pd(_mm512_set1_pd(sine), u)));
        } else {
            sx = _mm512_sub_pd(xs, _mm512_set1_pd(dx));
            sy = _mm512_set1_pd(y - dy);
        }
        const __mmask8 in = _mm512_cmp_pd_mask(sx, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(sx, w, _CMP_LT_OQ) &
                            _mm512_cmp_pd_mask(sy, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(sy, h, _CMP_LT_OQ);
        if (in == 0) {
            std::memset(values + i, 0, 8 * sizeof(float));
            std::memset(valid + i, 0, 8);
            continue;
        }
        // Zeroing the uncovered lanes keeps the later conversion to int in range, and together
        // with the masked index below it makes those lanes read the start of the data.
        const __m512d px = _mm512_maskz_mov_pd(in, sx), py = _mm512_maskz_mov_pd(in, sy);
        const __mmask8 xEnd = _mm512_cmp_pd_mask(px, wLast, _CMP_GE_OQ), yEnd = _mm512_cmp_pd_mask(py, hLast, _CMP_GE_OQ);
        const __m512d xc = _mm512_mask_blend_pd(xEnd, px, wLast), yc = _mm512_mask_blend_pd(yEnd, py, hLast);
        const __m512d ixd = _mm512_mask_blend_pd(xEnd, _mm512_roundscale_pd(px, kTowardZero), wCell);
        const __m512d iyd = _mm512_mask_blend_pd(yEnd, _mm512_roundscale_pd(py, kTowardZero), hCell);
        const __m512i ix = _mm512_cvtepi32_epi64(_mm512_cvttpd_epi32(ixd));
        const __m512i iy = _mm512_cvtepi32_epi64(_mm512_cvttpd_epi32(iyd));
        // Lanes outside the image read the first sample held, and are dropped.
        const __m512i at = _mm512_maskz_add_epi64(in, _mm512_mul_epi32(_mm512_sub_epi64(iy, top), stride), ix);
        __m512d a, b, c, d;
        const long long at0 = _mm_cvtsi128_si64(_mm512_castsi512_si128(at));
        if (_mm512_cmpeq_epi64_mask(at, _mm512_add_epi64(_mm512_set1_epi64(at0), steps)) == 0xFF) {
            const float* p = data + at0;
            a = _mm512_cvtps_pd(_mm256_loadu_ps(p));
            b = _mm512_cvtps_pd(_mm256_loadu_ps(p + 1));
            c = _mm512_cvtps_pd(_mm256_loadu_ps(p + width));
            d = _mm512_cvtps_pd(_mm256_loadu_ps(p + width + 1));
        } else {
            // Four separate gathers fetch the cell corners. The +1 and +width offsets stay within
            // the rows held because ix is at most width - 2 and iy at most first + rows - 2.
            a = _mm512_cvtps_pd(_mm512_i64gather_ps(at, data, 4));
            b = _mm512_cvtps_pd(_mm512_i64gather_ps(at, data + 1, 4));
            c = _mm512_cvtps_pd(_mm512_i64gather_ps(at, data + width, 4));
            d = _mm512_cvtps_pd(_mm512_i64gather_ps(at, data + width + 1, 4));
        }
        const __m512d fx = _mm512_sub_pd(xc, ixd), fy = _mm512_sub_pd(yc, iyd);
        const __m512d gx = _mm512_sub_pd(one, fx), gy = _mm512_sub_pd(one, fy);
        const __m512d upper = _mm512_add_pd(_mm512_mul_pd(fx, b), _mm512_mul_pd(gx, a));
        const __m512d lower = _mm512_add_pd(_mm512_mul_pd(fx, d), _mm512_mul_pd(gx, c));
        const __m512d blend = _mm512_add_pd(_mm512_mul_pd(upper, gy), _mm512_mul_pd(fy, lower));
        const __mmask8 exact = _mm512_cmp_pd_mask(xc, ixd, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(yc, iyd, _CMP_EQ_OQ);
        const __m256 result = _mm256_mask_blend_ps(exact, _mm512_cvtpd_ps(blend), _mm512_cvtpd_ps(a));
        _mm256_storeu_ps(values + i, _mm256_maskz_mov_ps(in, result));
        // The eight-lane mask is split into two table lookups. For in = 0xF3 the low half is 3,
        // giving flags 1, 1, 0, 0, and the high half is 15, giving four ones.
        const unsigned low = kValidBytes[in & 15], high = kValidBytes[in >> 4];
        std::memcpy(valid + i, &low, 4);
        std::memcpy(valid + i + 4, &high, 4);
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

// GetRowGrayRaw over rows first .. first + rows - 1 of an image height rows high (see RowBilinearAvx2):
// planeData(p) gives a plane of the rows held and bilinear(data, width, rows, x, y) reads one there.
template <class PlaneData, class Bilinear>
void RowGrayRawIn(PlaneData planeData, Bilinear bilinear, bool colour, int width, int height, int first, int rows,
                  CfPoint centre, int x0, int count, int y, double dx, double dy, double sine, double cosine,
                  int plane, float* values, unsigned char* valid)
{
    const bool bright = colour && plane < 0;
    if (!colour) plane = 0;
    // Plane 0 is fetched first as the test for whether there is any image at all, even when
    // another plane is wanted; data[0] is replaced below in that case. Without it the whole run is
    // written as 0 and marked not valid.
    const float* data[3] = {planeData(0), nullptr, nullptr};
    if (!data[0]) {
        std::fill(values, values + count, 0.0f);
        std::fill(valid, valid + count, static_cast<unsigned char>(0));
        return;
    }
    if (bright) data[1] = planeData(1), data[2] = planeData(2);
    else data[0] = planeData(plane);
    // MapToSource and Bilinear written out for the row, the same operations in the same order.
    const bool turned = !(cosine == 1.0 && sine == 0.0);
    const double cx = centre.fx;
    const double cy = centre.fy;
    int i = 0;
#ifdef RESAMPLE_UNITS
    // The processor is asked once, on the first call, and the answers are kept for all later rows.
    static const bool avx512 = __builtin_cpu_supports("x86-64-v4"), avx2 = __builtin_cpu_supports("avx2");
    // The stages run widest first, each continuing where the last stopped. For 30 pixels with both
    // units present, the first does 24, the second 4 and the plain loop the last 2. Brightness,
    // and data only one column or row wide, go entirely through the plain loop.
    if (avx512 && !bright && width >= 2 && rows >= 2)
        i = RowBilinearAvx512(data[0], width, height, first, rows, x0, count, y, dx, dy, sine, cosine, cx, cy, turned,
                              values, valid);
    if (avx2 && !bright && width >= 2 && rows >= 2)
        i += RowBilinearAvx2(data[0], width, height, first, rows, x0 + i, count - i, y, dx, dy, sine, cosine, cx, cy,
                             turned, values + i, valid + i);
#endif
    for (; i < count; ++i) {
        const int x = x0 + i;
        double sx, sy;
        if (!turned) {
            sx = x - dx;
            sy = y - dy;
        } else {
            const double u = x - cx - dx;
            const double v = y - cy - dy;
            sx = cx + (cosine * u + sine * v);
            sy = cy + (cosine * v - sine * u);
        }
        if (!Inside(sx, sy, width, height)) {
            values[i] = 0.0f;
            valid[i] = 0;
            continue;
        }
        valid[i] = 1;
        // Coverage was judged in full-image coordinates; only now does sy become relative to the
        // rows held. A covered position must have its rows in the band, as neither this loop nor
        // the vector code checks for rows before the first one held.
        sy -= first;
        values[i] = bright ? CVelImage::CalcBright(bilinear(data[0], width, rows, sx, sy),
                                                   bilinear(data[1], width, rows, sx, sy),
                                                   bilinear(data[2], width, rows, sx, sy))
                           : bilinear(data[0], width, rows, sx, sy);
    }
}

}  // namespace

void CVelImage::GetRowGrayRaw(int x0, int count, int y, double dx, double dy, double sine, double cosine,
                              int plane, float* values, unsigned char* valid) const
{
    const auto bilinear = [](const float* d, int w, int h, double x, double yy) { return BilinearIn(d, w, h, x, yy); };
    // The whole image is the special case of a band that starts at row 0 and holds the full
    // height, so both classes run the same code.
    RowGrayRawIn([this](int p) { return PlaneData(p); }, bilinear, IsColor(), GetWidth(), GetHeight(), 0,
                 GetHeight(), m_StdPt[2], x0, count, y, dx, dy, sine, cosine, plane, values, valid);
}

// Finds which source rows are needed to fill destination rows top to bottom over the full width.
// The source row is linear in x and y, so its extremes lie at the four corners and no other pixel
// needs checking. Returns false when the run misses the image by more than two rows or the
// positions are not finite.
bool CImgRowBand::RowsRead(double dx, double dy, double angle, CfPoint centre, int width, int top, int bottom,
                           int height, int* first, int* last)
{
    const double radians = angle * imgop::kDegToRad;
    const double sine = std::sin(radians), cosine = std::cos(radians);
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int x : {0, width - 1})
        for (int y : {top, bottom}) {
            const double u = x - centre.fx - dx, v = y - centre.fy - dy;
            const double sy = centre.fy + (cosine * v - sine * u);
            low = std::min(low, sy);
            high = std::max(high, sy);
        }
    // A NaN corner never replaces the starting infinities, because comparisons with it are false,
    // so the finite test catches shifts that are not numbers. The limits of -4 and height + 4 that
    // follow keep huge positions from overflowing the int conversion. For example, no rotation, dy
    // = 3.4 and rows 10 to 19 of a height of 100 give 6.6 to 15.6, hence first = 4 and last = 18.
    if (height < 1 || !std::isfinite(low) || !std::isfinite(high) || high < -2.0 || low > height + 2.0) return false;
    *first = std::max(0, static_cast<int>(std::floor(std::max(low, -4.0))) - 2);
    *last = std::min(height - 1, static_cast<int>(std::floor(std::min(high, height + 4.0))) + 3);
    // Bilinear reading wants two rows, so a range of fewer is widened at the image's edge. With
    // height 100 and both extremes at 102, first = 100 and last = 99 become 98 and 99. An image
    // one row high stays at that single row.
    if (*last - *first < 1) {
        *first = std::max(0, *last - 1);
        *last = std::min(height - 1, *first + 1);
    }
    return *first <= *last;
}

// Must be set before GetRowGrayRaw: the first row turns full-image positions into band rows, and
// the full height decides which pixels count as covered.
void CImgRowBand::SetPlace(int firstRow, int fullHeight)
{
    m_nFirstRow = firstRow;
    m_nFullHeight = fullHeight;
}

void CImgRowBand::GetRowGrayRaw(int x0, int count, int y, double dx, double dy, double sine, double cosine,
                                int plane, float* values, unsigned char* valid) const
{
    const auto bilinear = [](const float* d, int w, int h, double x, double yy) { return BilinearIn(d, w, h, x, yy); };
    // Two heights are passed on purpose: m_nFullHeight for coverage and GetHeight() for the rows
    // actually held. Swapping them would mark covered pixels as outside or read past the band.
    RowGrayRawIn([this](int p) { return PlaneData(p); }, bilinear, IsColor(), GetWidth(), m_nFullHeight,
                 m_nFirstRow, GetHeight(), GetStdCtr(), x0, count, y, dx, dy, sine, cosine, plane, values, valid);
}

float CVelImage::GetPixelGrayRaw(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                                 int plane, float fill, int nearest, int* outside, double* sourceX,
                                 double* sourceY) const
{
    return GetPixelGrayRaw(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, plane,
                           fill, nearest, outside, sourceX, sourceY);
}

template <class Sample>
void CVelImage::GetPixelRgbWith(Sample sample, int x, int y, double dx, double dy, double sine, double cosine,
                                double scale, float& red, float& green, float& blue, float fill, int* outside,
                                double* sourceX, double* sourceY) const
{
    // The mapping and the coverage test are done once for the three colours, so they share one
    // position and one outside flag. The sampler passed in decides how a plane is read.
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    if (!PlaneData(0) || !Inside(sx, sy, GetWidth(), GetHeight())) {
        Report(outside, sourceX, sourceY, 1, sx, sy);
        red = green = blue = fill;
        return;
    }
    Report(outside, sourceX, sourceY, 0, sx, sy);
    if (!IsColor()) {
        // An image without colour is sampled once and the value copied to all three outputs.
        red = green = blue = sample(sx, sy, 0);
        return;
    }
    red = sample(sx, sy, 0);
    green = sample(sx, sy, 1);
    blue = sample(sx, sy, 2);
}

void CVelImage::GetPixelRgb256f(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                                float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                                double* sourceY) const
{
    // The lambda's double parameters select the fractional reader, the same one GetPixelGray256f
    // ends in when not reading the nearest pixel.
    GetPixelRgbWith([this](double sx, double sy, int plane) { return GetPixelGray256f(sx, sy, plane); }, x, y, dx,
                    dy, sine, cosine, scale, red, green, blue, fill, outside, sourceX, sourceY);
}

void CVelImage::GetPixelRgb256f(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                                float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                                double* sourceY) const
{
    GetPixelRgb256f(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, red, green, blue,
                    fill, outside, sourceX, sourceY);
}

void CVelImage::GetPixelRgbRaw(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                               float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                               double* sourceY) const
{
    // Uses Bilinear directly, so each plane's value matches what GetPixelGrayRaw returns for that
    // plane without nearest.
    GetPixelRgbWith([this](double sx, double sy, int plane) { return Bilinear(sx, sy, plane); }, x, y, dx, dy, sine,
                    cosine, scale, red, green, blue, fill, outside, sourceX, sourceY);
}

void CVelImage::GetPixelRgbRaw(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                               float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                               double* sourceY) const
{
    GetPixelRgbRaw(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, red, green, blue,
                   fill, outside, sourceX, sourceY);
}

float CVelImage::GetPixelL(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                           float fill) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    if (!PlaneData(0) || !Inside(sx, sy, GetWidth(), GetHeight())) return fill;
    return Bilinear(sx, sy, 0);
}

void CVelImage::GetPixelAb(int x, int y, double dx, double dy, double sine, double cosine, double scale, float& a,
                           float& b, float fill) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    // Both values need planes 0 and 1, so an image with fewer than two planes gives fill for both
    // instead of a half-filled pair.
    if (!PlaneData(0) || GetPlanes() < 2 || !Inside(sx, sy, GetWidth(), GetHeight())) {
        a = b = fill;
        return;
    }
    a = Bilinear(sx, sy, 0);
    b = Bilinear(sx, sy, 1);
}
