// A range of rows of an image file, for work that goes down a long list of images a band of rows at a
// time instead of holding every image whole.
#pragma once

#include "WinTypes.h"

class CReadParam;
class CVelImage;

// A read image's samples converted to bits, and a float image's BSCALE and BZERO applied to its samples (an
// integer image keeps them beside its samples). 0 when memory runs out.
int ConvertImageBits(CVelImage* image, int bits);

// Whether files of the type the parameters name can be read a range of rows at a time (FITS files).
BOOL CanReadImageRows(const CReadParam* param);

// Rows first .. first + count - 1 of every plane of the file into image (count rows high, with the file's
// header), converted to bits as CVelImageIO::ReadFile converts a whole image, so every sample has the value
// the whole read gives it; height (may be null) receives the whole image's height. 0 when the rows cannot be read: a file error is reported with the file's name; a type that cannot be
// read this way (CanReadImageRows) or rows outside the image are refused without a word.
int ReadImageRows(CVelImage* image, const char* path, const CReadParam* param, int bits, int first, int count,
                  int* height = nullptr);
