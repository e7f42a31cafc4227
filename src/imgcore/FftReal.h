// Power-of-two real 2-D transform and the spectral convolution operator of the maximum-entropy
// restoration (not exported). Both directions are unitary along each axis (1 / sqrt(N) per pass).
//
// The transform tables, the current size and the stored kernel spectrum are static: one restoration at a
// time, on one thread. Sizes are powers of two up to 512 in each direction.
#pragma once

class CVelImage;

constexpr int kFftRealMaxLength = 512;

// input W x H real; spectrum H x (W / 2 + 1) complex values (real part first). 0 done, 1 bad size, 7 memory.
int FftReal2DForward(const float* input, float* spectrum, int log2Width, int log2Height);
// Back from the spectrum (overwritten) to W x H real samples.
int FftReal2DInverse(float* spectrum, float* output, int log2Width, int log2Height);

// result = input convolved with the (2 halfWidth + 1) x (2 halfHeight + 1) centred kernel (the same as a
// correlation for symmetric kernels), by spectral product. status: negative resets the operator (forgets
// the kernel spectrum) and returns 0; 1, 2 or 3 run it; anything else returns 1. The kernel spectrum is
// made on the first run after a reset and, when that run had status 3, once more on the next run; after
// that the stored one is used whatever kernel is passed. spectrumStore (H x (W / 2 + 1) complex values, or
// none for the operator's own) holds it between calls. Progress at six equal steps from `from` to `to`.
// Returns 0 done, 1 bad size, 7 memory (or a size beyond the tables), 8 stopped by Esc.
int ConvolvePsf(float* result, const float* input, const float* kernel, float* spectrumStore, int width, int height,
                int halfWidth, int halfHeight, int status, CVelImage* progress, int from, int to);
