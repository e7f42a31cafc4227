// The radix-2 engine behind CFft2D and the power-of-two real transform (not exported).
//
// Lines are transformed in batches: nb lines side by side, element k of line b at re[k x nb + b] and
// im[k x nb + b], so every butterfly runs over a contiguous run of nb values. Twiddles and the
// bit-reversal order are made once per length and shared.
#pragma once

#include <memory>
#include <vector>

struct Radix2Plan {
    int n = 0;
    int log2n = 0;
    std::vector<int> reverse;  // the position of element k after the even/odd splitting
    // Twiddle table of the line: cos(k t) and -sin(k t), t = 2 pi / n in single precision.
    std::vector<float> cosTable, sinTable;
    // Per butterfly stage of size 2m, the twiddles of j = 0..m - 1 in order (stage after stage).
    std::vector<float> stageCos, stageSin;
    float scale = 1.0f;  // sqrt(n) as a float: every value is divided by it
    // The same stages two at a time (radix 4, after a lone radix-2 stage when log2n is odd): for the pass
    // over groups of 4m, quadSize holds m and quadTwiddles from quadOffset the line's table at j, 2j and 3j
    // times n / 4m for j = 0..m - 1 (six floats per j: cos and -sin of each).
    bool leadingRadix2 = false;
    std::vector<int> quadSize;
    std::vector<size_t> quadOffset;
    std::vector<float> quadTwiddles;
};

// The plan of a power-of-two length (made on first use, kept for the process); none when memory runs out.
std::shared_ptr<const Radix2Plan> GetRadix2Plan(int n);

// In-order transform of nb lines already placed in bit-reversed order; inverse conjugates the twiddles.
// No scaling. Batches of kFftBatch lines run in vector code (radix 4); re and im are then best 32-byte
// aligned.
void Radix2Butterflies(const Radix2Plan& plan, float* re, float* im, int nb, bool inverse);

// Lines per batch: a block of columns that fits in cache while it is transformed.
constexpr int kFftBatch = 16;
