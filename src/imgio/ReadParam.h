// What an image document keeps beside its image about how its file is to be read: the file type and, for
// raw files, the sample layout; for the camera pseudo file "CCD:" the observation controller, through the
// frame source it implements.
#pragma once

#include "FwObject.h"

class CCatFrameSource;  // the observation controller, as the source of the camera's last frame

class CReadParam : public CObject {
public:
    CReadParam() = default;
    CReadParam(const CReadParam& other) : CObject() { *this = other; }
    ~CReadParam() override;
    // Copies every field but the signed flag, which stays as it was.
    CReadParam& operator=(const CReadParam& other);

    int GetFileType() const { return m_nFileType; }
    void SetFileType(int type) { m_nFileType = type; }
    // type when it is 1 to 9 or 12 (a reader that the name rules can give), else 0.
    void SetFileTypeDefaulted(int type);
    // The type of a file name by CVelImageIO::GetFileType, stored as above.
    void SetFileTypeDefaulted(const char* name);

    int GetPcdResolution() const { return m_nPcdResolution; }
    void SetPcdResolution(int resolution) { m_nPcdResolution = resolution; }
    // BITPIX form: 8, 16, 32 integers, -32, -64 reals.
    int GetBitsPixel() const { return m_nBitsPixel; }
    void SetBitsPixel(int bits) { m_nBitsPixel = bits; }
    int GetWidth() const { return m_nWidth; }
    void SetWidth(int width) { m_nWidth = width; }
    int GetHeight() const { return m_nHeight; }
    void SetHeight(int height) { m_nHeight = height; }
    int GetPlanes() const { return m_nPlanes; }
    void SetPlanes(int planes) { m_nPlanes = planes; }
    // Bytes skipped at the head of a raw file.
    int GetHeaderSize() const { return m_nHeaderSize; }
    void SetHeaderSize(int size) { m_nHeaderSize = size; }
    // 0 little-endian (IBM PC), 1 big-endian (Macintosh).
    int GetByteOrder() const { return m_nByteOrder; }
    void SetByteOrder(int order) { m_nByteOrder = order; }
    int GetSigned() const { return m_nSigned; }
    void SetSigned(int isSigned) { m_nSigned = isSigned; }
    CCatFrameSource* GetpCat() const { return m_pCat; }
    void SetpCat(CCatFrameSource* cat) { m_pCat = cat; }

private:
    int m_nFileType = 0;
    int m_nPcdResolution = 3;
    int m_nBitsPixel = -32;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPlanes = 1;
    int m_nHeaderSize = 0;
    int m_nByteOrder = 0;
    int m_nSigned = 0;  // set only by the raw-file dialog
    CCatFrameSource* m_pCat = nullptr;
};
