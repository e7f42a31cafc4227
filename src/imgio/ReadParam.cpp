/*
 * Copies read parameters between objects and limits file types to a fixed set.
 */
#include "ReadParam.h"

#include "VelImageIO.h"

CReadParam::~CReadParam() = default;

CReadParam& CReadParam::operator=(const CReadParam& other)
{
    m_nFileType = other.m_nFileType;
    m_nPcdResolution = other.m_nPcdResolution;
    m_nBitsPixel = other.m_nBitsPixel;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nPlanes = other.m_nPlanes;
    m_nHeaderSize = other.m_nHeaderSize;
    m_nByteOrder = other.m_nByteOrder;
    // Only the pointer is copied, so both objects then refer to the same controller.
    m_pCat = other.m_pCat;
    return *this;
}

void CReadParam::SetFileTypeDefaulted(int type)
{
    // Types 10 and 11 become 0 here; SetFileType stores them unchanged.
    m_nFileType = ((type >= IMGFILE_BMP && type <= IMGFILE_PNG) || type == IMGFILE_CCD) ? type : IMGFILE_NONE;
}

void CReadParam::SetFileTypeDefaulted(const char* name)
{
    SetFileTypeDefaulted(CVelImageIO::GetFileType(name));
}
