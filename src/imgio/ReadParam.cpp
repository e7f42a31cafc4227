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
    m_pCat = other.m_pCat;
    return *this;
}

void CReadParam::SetFileTypeDefaulted(int type)
{
    m_nFileType = ((type >= IMGFILE_BMP && type <= IMGFILE_PNG) || type == IMGFILE_CCD) ? type : IMGFILE_NONE;
}

void CReadParam::SetFileTypeDefaulted(const char* name)
{
    SetFileTypeDefaulted(CVelImageIO::GetFileType(name));
}

namespace {
constexpr const char* kUnsignedTag = "<USF>";
constexpr int kTagLength = 5;
}  // namespace

CString MakeTaggedFileName(const char* path, const CReadParam& params)
{
    CString name(path ? path : "");
    if (params.GetFileType() == IMGFILE_FITS_UNSIGNED) name += kUnsignedTag;
    return name;
}

void SplitTaggedFileName(CString& name, CReadParam* params)
{
    CReadParam defaults;
    if (name.GetLength() >= kTagLength && name.Right(kTagLength).CompareNoCase(kUnsignedTag) == 0) {
        name = name.Left(name.GetLength() - kTagLength);
        defaults.SetFileType(IMGFILE_FITS_UNSIGNED);
    } else {
        defaults.SetFileType(CVelImageIO::GetFileType(name));
    }
    if (params) *params = defaults;
}
