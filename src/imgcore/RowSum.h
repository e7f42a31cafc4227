// The sum of a row of samples in double precision, as the image's mean adds each row: whoever needs a
// mean equal to GetAvrGrayRaw's, bit for bit, adds these row sums in row order.
#pragma once

double ImgRowSum(const float* row, int n);
