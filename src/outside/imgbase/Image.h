// The image container: sample format, pixel store, display levels, where the image came from and its
// FITS header.
//
// Samples are planar, rows top first: sample (x, y, plane) lies at byte offset
// ((plane * height + y) * width + x) * |bits| / 8. Bits are in FITS BITPIX form: 8 (unsigned), 16 and 32
// (signed or unsigned by the signed flag), -32 (float), -64 (double). The physical value of a sample is
// stored value * BSCALE + BZERO; display levels and data ranges are in physical values.
//
// Errors: int results are nonzero on success; a failing call leaves the image as it was. The sized and the
// copy constructors, CopyImage and operator= throw CMemoryException (AfxThrowMemoryException) when the
// store cannot be had or the size is impossible.
//
// Progress window and text arguments are accepted; allocation is immediate, so no progress is sent.
#pragma once

#include <cstdint>

#include "FitsHeader.h"
#include "FwObject.h"
#include "FwString.h"
#include "VmImage.h"
#include "WinTypes.h"

using HDIB = HGLOBAL;  // a packed device-independent bitmap in a movable memory block

class CImage : public CObject {
public:
    static constexpr int kMaxPlanes = 3;

    CImage();
    CImage(int bits, int width, int height, int planes, double bscale, double bzero, int isSigned,
           HWND window = nullptr, const char* text = nullptr);
    CImage(const CImage& source, HWND window = nullptr, const char* text = nullptr);
    ~CImage() override;
    CImage& operator=(const CImage& source);

    BOOL IsEmpty() const;
    void Empty();  // releases the store; format, levels and header stay
    // Store for the width, height, bits and planes set before; samples zero. 0 for a size of 0, a negative
    // size, unknown bits, more than 3 planes or no memory.
    int AllocImage(HWND window = nullptr, const char* text = nullptr);
    // As AllocImage, for a reader that writes every sample itself: the samples are not zero-filled
    // first (they hold whatever the memory held).
    int AllocImageToFill();
    // Level storage for the planes (kept in the object: nonzero for 1 to 3 planes).
    int AllocLevel();
    // 8 bits: 0 and 255; others: each plane's data minimum and maximum (maximum = minimum + 1 when equal).
    void SetDefaultLevel();
    // Same format, size and levels as source, zero samples; pixels, header and read-with fields not copied.
    int Create(const CImage& source, HWND window = nullptr, const char* text = nullptr);
    // A full copy: pixels, format, levels, header, read-with and camera fields.
    CImage& CopyImage(const CImage& source, HWND window = nullptr, const char* text = nullptr);
    void Swap(CImage& other);
    // A packed bitmap (header, colour table, rows bottom-up) becomes the image: 8 bits unsigned, 1 plane
    // when every used colour is grey, else 3; levels 0 and 255. The handle stays the caller's.
    int AttachDIB(HDIB dib);
    // New grid of zero samples (the old samples are dropped).
    int ChangeSize(int width, int height, HWND window = nullptr, const char* text = nullptr);
    // 1 <-> 3 planes: existing planes are kept, new planes are copies of plane 0 with its levels.
    int ChangePlanes(int planes, HWND window = nullptr, const char* text = nullptr);
    // Sample format conversion. Modes, in physical values v:
    //  1: stored values converted as they are, BSCALE and BZERO kept (towards -32/-64);
    //  0: v written into the target: integers rounded and, for signed 16/32 targets, BZERO 0 when all v fit
    //     the signed range, else 2^(n-1) when they fit 0..2^n-1, else clipped to the signed range; unsigned
    //     targets clip to 0..2^n-1; float targets fold BSCALE and BZERO;
    //  2: each plane's display levels map linearly onto 0..2^n-1, clipped; levels become 0 and 2^n-1;
    //  3: the data range of all planes maps linearly onto 0..2^n-1; levels follow the same map.
    // 8 bits are unsigned. Bits other than 8/16/32/-32/-64 or an unknown mode give 0.
    int ChangeBits(int bits, int isSigned, int mode, HWND window = nullptr, const char* text = nullptr);
    // This image becomes source converted as above (every other field copied from source).
    int ChangeBits(const CImage* source, int bits, int isSigned, int mode, HWND window = nullptr,
                   const char* text = nullptr);

    // ChangeBits(source, bits, isSigned, 1) towards -32 or -64, each sample then taken to zero + scale x
    // sample while its row is converted (in single precision for -32, in double for -64 from the two floats),
    // BSCALE 1 and BZERO 0 after: the stored values become the physical ones in one pass over the store. A
    // source of the target's bits that is this image is scaled in place. 0 for other targets.
    int ChangeBitsScaled(const CImage* source, int bits, int isSigned, float scale, float zero);

    void SetLevel(int plane, double minimum, double maximum);
    void SetLevelMin(int plane, double value);
    double GetLevelMin(int plane) const;
    double GetLevelMax(int plane) const;
    double GetLevelRange(int plane) const;
    // Data range of a plane in physical values (NaN and infinite samples skipped). 0 when empty.
    int GetMinMax(int plane, double* minimum, double* maximum) const;
    // Whether ranges (one per plane) fit the target bits as ChangeBits mode 0 would keep them: flag 1 lets
    // 16/32 bits use the signed range or 0..2^n-1, flag 0 only 0..2^n-1; 8 bits 0..255; floats always fit.
    int IsBitsChangeableRaw(int bits, const double* minima, const double* maxima, int flag) const;
    // Stored value * BSCALE + BZERO; 0 outside the image.
    double GetPixel(int x, int y, int plane = 0) const;

    int GetBitsPixel() const { return m_nBitsPixel; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetPlanes() const { return m_nPlanes; }
    int GetDimension() const { return m_nDimension; }
    BOOL IsColor() const { return m_nDimension > 2; }
    int GetSigned() const { return m_nSigned; }
    double GetBscale() const { return m_dBscale; }
    double GetBzero() const { return m_dBzero; }
    int GetBytesPixel() const { return (m_nBitsPixel < 0 ? -m_nBitsPixel : m_nBitsPixel) / 8; }
    void SetBitsPixel(int bits) { m_nBitsPixel = bits; }
    void SetSigned(int isSigned) { m_nSigned = isSigned; }
    void SetWidth(int width) { m_nWidth = width; }
    void SetHeight(int height) { m_nHeight = height; }
    void SetPlanes(int planes)
    {
        m_nPlanes = planes;
        m_nDimension = planes > 1 ? 3 : 2;
    }
    void SetBscale(double bscale) { m_dBscale = bscale; }
    void SetBzero(double bzero) { m_dBzero = bzero; }

    void SetOwnLevel(int own) { m_nOwnLevel = own; }
    int GetOwnLevel() const { return m_nOwnLevel; }
    void SetSaveableFormat(int saveable) { m_nSaveableFormat = saveable; }
    int GetSaveableFormat() const { return m_nSaveableFormat; }
    void SetSaveableFile(int saveable) { m_nSaveableFile = saveable; }
    int GetSaveableFile() const { return m_nSaveableFile; }

    void SetOrgFileName(const char* name) { m_strOrgFileName = name; }
    void SetOrgFileFormat(const char* format) { m_strOrgFileFormat = format; }
    void SetOrgBitsPixel(int bits) { m_nOrgBitsPixel = bits; }
    void SetOrgPlanes(int planes) { m_nOrgPlanes = planes; }
    CString GetOrgFileName() const { return m_strOrgFileName; }
    CString GetOrgFileFormat() const { return m_strOrgFileFormat; }
    int GetOrgBitsPixel() const { return m_nOrgBitsPixel; }
    int GetOrgPlanes() const { return m_nOrgPlanes; }

    void SetCameraMaker(const char* maker) { m_strCameraMaker = maker; }
    void SetCameraModel(const char* model) { m_strCameraModel = model; }
    void SetExposureShutterSpeed(const char* speed) { m_strShutterSpeed = speed; }
    void SetExposureFNumber(const char* fNumber) { m_strFNumber = fNumber; }
    CString GetCameraMaker() const { return m_strCameraMaker; }
    CString GetCameraModel() const { return m_strCameraModel; }
    CString GetExposureShutterSpeed() const { return m_strShutterSpeed; }
    CString GetExposureFNumber() const { return m_strFNumber; }

    // Address of sample (x, y, plane); flags (lock, write) are accepted and ignored. Null outside the
    // image or when it is empty. Valid until the image is reallocated.
    void* GetImageAdr(int x, int y, int plane, int flags = 0, void** handle = nullptr) const;

    CFitsHeader& GetFitsHeader() { return m_FitsHeader; }
    const CFitsHeader& GetFitsHeader() const { return m_FitsHeader; }
    CVmImage* GetVmImage() { return m_pVmImage; }
    const CVmImage* GetVmImage() const { return m_pVmImage; }

protected:
    int m_nBitsPixel = -32;
    int m_nSigned = 0;
    int m_nDimension = 2;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPlanes = 1;
    double m_dBscale = 1.0;
    double m_dBzero = 0.0;
    CVmImage* m_pVmImage = nullptr;  // owned; null while empty
    double m_dLevelMin[kMaxPlanes] = {0.0, 0.0, 0.0};
    double m_dLevelMax[kMaxPlanes] = {1.0, 1.0, 1.0};
    double m_dLevelRange[kMaxPlanes] = {1.0, 1.0, 1.0};
    int m_nOwnLevel = 0;
    int m_nSaveableFormat = 0;
    int m_nSaveableFile = 0;
    CString m_strOrgFileName;
    CString m_strOrgFileFormat;
    int m_nOrgBitsPixel = 0;
    int m_nOrgPlanes = 0;
    CString m_strCameraMaker;
    CString m_strCameraModel;
    CString m_strShutterSpeed;
    CString m_strFNumber;
    CFitsHeader m_FitsHeader;

private:
    static bool IsValidBits(int bits);
    int AllocStore(bool zero);
    bool StoreMatches() const;  // the store holds exactly the grid and sample size of the fields
    void CopyFieldsFrom(const CImage& source);  // everything but the store
    // ChangeBits, with the samples of a float target scaled as ChangeBitsScaled does when scaleZero (scale,
    // zero) is given.
    int ConvertBits(const CImage* source, int bits, int isSigned, int mode, const float* scaleZero);
};

// Physical values (stored value x BSCALE + BZERO) of row y of a plane, width values into out. The row must
// exist; samples of an unknown depth read as BZERO.
void LoadPhysicalRow(const CImage* image, int y, int plane, double* out);

// Whether ChangeBits and GetMinMax work on the typed samples in vector loops (on at start) or through a
// row of doubles, the reference the tests compare them with. Returns the previous setting.
bool ImageSetTypedRows(bool on);
