// The element loops of the Richardson-Lucy restoration (not exported). Each runs over elements
// begin .. end - 1 of grids of one size and gives, bit for bit, what its plain one-element-at-a-time form
// gives: the vector code keeps every operation and its order, float operations stay float, and sums add
// their terms in the same order (the line search's sums in four interleaved partial sums, fixed), except
// chi-square's, which only decides when the passes stop (four interleaved partial sums too).
// Weights are 0 or 1, one byte each: the loops read them often, and a byte is a quarter of the memory
// traffic of a float.
#pragma once

#include <cstddef>

namespace lucyloops {

// The sums of one Newton step of the line search: part[0] of a (wb / t)^2 and part[1] of wb (a / t - 1)
// over the weighted elements with t != 0, where a = vv + weight (bg + data), t = vv + weight (bg + blurred
// + c dirBlur) and wb = weight dirBlur.
void NewtonSums(const unsigned char* weight, const float* data, const float* blurred, const float* dirBlur, size_t begin,
                size_t end, double vv, double bg, double c, double* part);

// The Richardson-Lucy ratio weight x (data + offset) / (blurred + offset) (a zero denominator counts as 1)
// into out[i - begin].
void RatioRows(const unsigned char* weight, const float* data, const float* blurred, size_t begin, size_t end, double offset,
               float* out);

// The step direction model x (correction / norm) - model into dir; correction[i - begin] holds element i.
void DirectionRows(const float* model, const float* norm, const float* correction, size_t begin, size_t end,
                   float* dir);

// Chi-square's sum and count over the weighted elements into part[0] and part[1].
void ChiSquareSums(const unsigned char* weight, const float* data, const float* blurred, size_t begin, size_t end, double g,
                   double n2, double bg, double* part);

// The bounds of the step length: out[0] the smallest -model / dir where dir is below zero (HUGE_VAL when
// there is none), out[1] the largest where dir is above zero (-HUGE_VAL).
void BlockBounds(const float* model, const float* dir, size_t begin, size_t end, double* out);

// The last step is held as its direction and that direction's blurred form (lastDir, lastBlur), with its
// length lastC: the step itself is lastDir x lastC and its blurred form lastBlur x lastC, in float.

// The sums of the "turbo" factor: part[0] of (vv + data) g weight dirBlur prevBlur / (vv + model)^2 and
// part[1] of prevBlur^2 g weight (vv + data) / (vv + model)^2, where vv + model is not zero and prevBlur
// is the last step's blurred form.
void TurboSums(const float* data, const float* model, const unsigned char* weight, const float* dirBlur,
               const float* lastBlur, float lastC, size_t begin, size_t end, double vv, double g, double* part);

// A model below zero is set to zero and its direction too.
void ClipModel(float* model, float* dir, size_t begin, size_t end);

// The "turbo" combination with the last step, the model clipped at zero first: combined gets dir - b x
// the last step (0 where the model was clipped) and combinedBlur dirBlur - b x its blurred form; dir keeps
// the direction before the combination, set to 0 where the model was clipped. Then the bounds of
// BlockBounds over the clipped model and the combined direction.
void CombineAndClip(float* model, float* dir, const float* dirBlur, const float* lastDir, const float* lastBlur,
                    float lastC, float* combined, float* combinedBlur, float b, size_t begin, size_t end,
                    double* out);

// The step of length c along dir: model and blurred model move by dir x c and dirBlur x c.
void TakeStep(const float* dir, const float* dirBlur, float* model, float* blurred, float c, size_t begin,
              size_t end);

}  // namespace lucyloops
