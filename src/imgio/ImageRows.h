// A range of rows of an image file, for work that goes down a long list of images a band of rows at a
// time instead of holding every image whole.
#pragma once

#include "Fits.h"
#include "WinTypes.h"

class CImage;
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

// A file kept open for reading its rows band after band (the types of CanReadImageRows): it is opened and
// its header read once. Its calls report nothing: they return 0 or the file-error code, which the caller
// shows with CVelImageIO::ReportFileError (so reads may run on other threads).
class CImageRowReader {
public:
    // Code 11 also for a type that cannot be read by rows.
    int Open(const char* path, const CReadParam* param);
    void Close() { m_Fits.Close(); }
    BOOL IsOpen() const { return m_Fits.IsOpen(); }
    // Whether keeping it open holds the whole file in memory (a compressed file).
    BOOL HoldsWholeFile() const { return m_Fits.HoldsWholeFile(); }
    // Whether Read may run on another thread, beside other readers' reads (the samples are read straight
    // from the file, without the FITS library).
    BOOL ReadsOnAnyThread() const { return m_Fits.ReadsInBlocks(); }
    int GetWidth() const { return m_Fits.GetWidth(); }
    int GetHeight() const { return m_Fits.GetHeight(); }
    // The rows as ReadImageRows reads them; 11 for rows outside the image. An image that already holds
    // a store of the result's size and bits keeps it; on failure the image may have lost its samples.
    int Read(CVelImage* image, int bits, int first, int count);

private:
    CFitsRowReader m_Fits;
};
