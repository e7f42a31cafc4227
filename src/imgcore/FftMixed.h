// Mixed-radix complex transform of any length (radix 4, 2, 3, 5 and a general odd radix, in the factor
// order found by trial division with 3, 4, 2, 5, 7, 9, 11, ...; a factor 2 found after others moves to the
// front), single precision, and the 2-D wrappers of the Richardson-Lucy restoration (not exported).
//
// Forward: sum x(j) exp(-2 pi i jk / n); backward: exp(+2 pi i jk / n); neither is scaled.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class CVelImage;

class CFftMixed {
public:
    // 0 when memory runs out; nothing to do for n <= 1.
    int Init(int n);
    int GetLength() const { return m_nLength; }
    const std::vector<int>& GetFactors() const { return m_Factors; }
    // nb lines side by side (element k of line b at [k x nb + b]); work holds as many values. sign -1
    // forward, +1 backward. The result is left in re and im.
    void Transform(float* re, float* im, float* workRe, float* workIm, int nb, int sign) const;
    // One line of n interleaved complex values (real part first). 0 when the line's work memory cannot be
    // had (the line is then untouched).
    int Forward(float* data) const;
    int Backward(float* data) const;

private:
    int m_nLength = 0;
    std::vector<int> m_Factors;
    std::vector<float> m_Cos, m_Sin;  // per stage: (ip - 1) x ido twiddles
    std::vector<int> m_StageOffset;
    // Per stage of a general odd radix ip: cos and sin of 2 pi q / ip (made by Init, so a transform
    // allocates nothing); empty for the radix 2 to 5 stages.
    std::vector<std::vector<float>> m_RadixCos, m_RadixSin;
};

// The two line transforms of a W x H grid and the per-thread work lines.
class CFftMixed2D {
public:
    int Init(int width, int height);  // 0 when memory runs out
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    const CFftMixed& Rows() const { return m_Rows; }
    const CFftMixed& Columns() const { return m_Columns; }
    float* Work(int thread) { return m_Work.data() + m_nWorkPerThread * thread; }
    int GetThreads() const { return m_nThreads; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    CFftMixed m_Rows, m_Columns;
    std::vector<float> m_Work;
    size_t m_nWorkPerThread = 0;
    int m_nThreads = 1;
};

// Real W x H input to its complex spectrum (interleaved, row after row), divided by W x H. Progress runs
// from `from` to `to` on progress (rows in the first half, columns in the second), sent only when the
// whole-number position changes; 0 when Esc stopped it. With columns >= 0 only the spectrum's columns
// 0 .. columns - 1 are made (all a convolution by this spectrum reads is 0 .. W / 2), the rest left as they were.
int Fft2DForward(CFftMixed2D& plan, const float* input, float* output, int width, int height, CVelImage* progress,
                 int from, int to, int columns = -1);
// Complex spectrum (used as work and overwritten) to the real parts of its backward transform, unscaled.
int Fft2DInverse(CFftMixed2D& plan, float* spectrum, float* output, int width, int height, CVelImage* progress,
                 int from, int to);

// Rows of a convolution's input: rowsIn(y0, nb, scratch) gives rows y0 .. y0 + nb - 1 (W floats apart), either
// where they lie or made in scratch (room for nb rows); rowsOut(y0, nb, rows) takes the same rows of the result.
// Both run on the thread that transforms those rows, never two on the same rows.
using FftRowsIn = std::function<const float*(int y0, int nb, float* scratch)>;
using FftRowsOut = std::function<void(int y0, int nb, const float* rows)>;
// Whether rowsOut wants any of rows y0 .. y0 + nb - 1; rows nobody wants skip the last pass.
using FftRowsWanted = std::function<bool(int y0, int nb)>;
// A real W x H grid convolved by a kernel given by its spectrum (as Fft2DForward makes it, conjugated when
// asked): the real parts of the backward transform of (forward transform x kernel spectrum), as
// Fft2DForward, the product and Fft2DInverse give them, in three passes over the grid: the rows forward,
// each batch of columns forward, times the kernel and backward while it is in cache, the rows backward.
// spectrum: 2 x W x H floats of work. Without rowsOut the result goes to output (which may be the input).
// With rowsWanted (asked of each row alone) only the rows it wants are transformed back and given to rowsOut.
// Progress from `from` to `to`; 0 when Esc stopped it.
int Fft2DConvolve(CFftMixed2D& plan, const float* kernelSpectrum, bool conjugate, float* spectrum, int width, int height,
                  const FftRowsIn& rowsIn, const FftRowsOut& rowsOut, float* output, CVelImage* progress, int from,
                  int to, const FftRowsWanted& rowsWanted = {});
