/*
 * Gives CImage a typed view of float samples and converts them between three scales: raw samples,
 * grey values counted from the plane's minimum level, and display values where the level range
 * spans 0 to 255. Getters and setters go through GetImageAdr, with flag 1 to read and 0 to write,
 * and To256 and ToRaw hold the scaling in the two directions. Copying and swapping carry the
 * reference points and progress window along with the base image. The stored extremes and
 * reference points are separate state that the pixel setters do not update.
 */
#include "VelImage.h"

#include "App.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

CVelImage::CVelImage()
{
    Init();
}

CVelImage::CVelImage(int bits, int width, int height, int planes, double bscale, double bzero, int isSigned,
                     HWND window, const char* text)
    : CImage(bits, width, height, planes, bscale, bzero, isSigned, window, text)
{
    Init();
}

CVelImage::CVelImage(const CVelImage& source, HWND window, const char* text) : CImage(source, window, text)
{
    // Init has to come first, as it resets the reference points and the progress window that
    // CopyMembersFrom then takes from the source. The extremes and the progress counters start
    // afresh.
    Init();
    CopyMembersFrom(source);
}

CVelImage::~CVelImage() = default;

void CVelImage::Init()
{
    m_hProgressWnd = AfxGetMainWnd();
    for (int i = 0; i < 3; ++i) {
        m_dMinValue[i] = 0.0;
        m_dMaxValue[i] = 0.0;
        m_MinPos[i] = CPoint(0, 0);
        m_MaxPos[i] = CPoint(0, 0);
    }
    InitStdPt();
    m_nProgressActive = m_nProgressDirect = 0;
    m_nProgressTotal = m_nProgressStep = m_nProgressCount = m_nProgressNext = 0;
}

void CVelImage::CopyMembersFrom(const CVelImage& source)
{
    // Whoever adds a member that a copy should inherit must add it here; the copy constructor,
    // Create and CopyImage all rely on this list.
    m_hProgressWnd = source.m_hProgressWnd;
    for (int i = 0; i < 3; ++i) m_StdPt[i] = source.m_StdPt[i];
}

int CVelImage::Create(const CVelImage& source, HWND window, const char* text)
{
    // The members are taken over before the base class copies the image, so they have changed even
    // if that copy fails.
    CopyMembersFrom(source);
    return CImage::Create(source, window, text);
}

CVelImage& CVelImage::CopyImage(const CVelImage& source, HWND window, const char* text)
{
    if (&source == this) return *this;
    CopyMembersFrom(source);
    CImage::CopyImage(source, window, text);
    return *this;
}

int CVelImage::Copy(const CVelImage& source, int x, int y, HWND, const char*)
{
    // The sign of the depth is ignored, just its size has to match. A mismatch is the one case
    // that returns 0; an empty image or nothing to copy counts as success.
    if (source.GetPlanes() != GetPlanes() || std::abs(source.GetBitsPixel()) != std::abs(GetBitsPixel()))
        return 0;
    const int width = GetWidth();
    const int height = GetHeight();
    if (IsEmpty() || source.IsEmpty() || width <= 0 || height <= 0) return 1;
    // A negative position is moved to 0, not cropped: at x = -5 the source still starts with its
    // own column 0.
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int x0 = std::min(x, width - 1);
    // The part that would pass the right edge is cut off: 30 columns placed at 80 in an image 100
    // wide copy just 20, from 80 to 99.
    const int x1 = std::min(x + source.GetWidth(), width);
    const int y0 = std::min(y, height - 1);
    const int y1 = std::min(y + source.GetHeight(), height);
    if (x1 <= x0 || y1 <= y0) return 1;
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(float);
    for (int p = 0; p < GetPlanes(); ++p) {
        // Source rows count from 0 while target rows count from y0. The rows are copied with
        // memcpy, so source and target ranges must not overlap.
        for (int row = y0; row < y1; ++row)
            std::memcpy(GetImageAdr(x0, row, p, 0, nullptr), source.GetImageAdr(0, row - y0, p, 1, nullptr), bytes);
    }
    return 1;
}

void CVelImage::Swap(CVelImage& other)
{
    // The extremes and the progress counters stay with their objects here; SwapWhole is the one
    // that exchanges them too.
    std::swap(m_hProgressWnd, other.m_hProgressWnd);
    for (int i = 0; i < 3; ++i) std::swap(m_StdPt[i], other.m_StdPt[i]);
    CImage::Swap(other);
}

void CVelImage::SwapWhole(CVelImage& other)
{
    if (&other == this) return;
    std::swap(m_dMinValue, other.m_dMinValue);
    std::swap(m_dMaxValue, other.m_dMaxValue);
    std::swap(m_MinPos, other.m_MinPos);
    std::swap(m_MaxPos, other.m_MaxPos);
    std::swap(m_nProgressActive, other.m_nProgressActive);
    std::swap(m_nProgressDirect, other.m_nProgressDirect);
    std::swap(m_nProgressTotal, other.m_nProgressTotal);
    std::swap(m_nProgressStep, other.m_nProgressStep);
    std::swap(m_nProgressCount, other.m_nProgressCount);
    std::swap(m_nProgressNext, other.m_nProgressNext);
    // Swap exchanges the remaining members and the base image. A member must be listed in only one
    // of the two methods, since a second exchange would undo the first.
    Swap(other);
}

int CVelImage::AttachDIB(HGLOBAL handle)
{
    // The accessors below treat each sample as a float, so the attached bitmap is converted at
    // once. The result is 0 if either step fails.
    if (!CImage::AttachDIB(handle)) return 0;
    return ChangeBits(-32, 1, 1, nullptr, nullptr);
}

float* CVelImage::GetImageAdr(int x, int y, int plane, int flags, void** handle)
{
    return static_cast<float*>(CImage::GetImageAdr(x, y, plane, flags, handle));
}

const float* CVelImage::GetImageAdr(int x, int y, int plane, int flags, void** handle) const
{
    return static_cast<const float*>(CImage::GetImageAdr(x, y, plane, flags, handle));
}

// ---------------------------------------------------------------------------------------------- reading

float CVelImage::GetPixelGrayRaw(int x, int y, int plane) const
{
    return *GetImageAdr(x, y, plane, 1, nullptr);
}

float CVelImage::GetPixelGrayRaw(double x, double y, int plane) const
{
    // Fractional coordinates are interpolated between the neighbouring samples; the int overloads
    // read one sample directly.
    return Bilinear(x, y, plane);
}

float CVelImage::GetPixelGray(const float* adr, int plane) const
{
    // Just shifts the raw sample so that the plane's minimum level becomes 0; the scale stays that
    // of the raw data.
    return static_cast<float>(*adr - LevelMin(plane));
}

float CVelImage::GetPixelGray(int x, int y, int plane) const
{
    return GetPixelGray(GetImageAdr(x, y, plane, 1, nullptr), plane);
}

float CVelImage::GetPixelGray(double x, double y, int plane) const
{
    return static_cast<float>(Bilinear(x, y, plane) - LevelMin(plane));
}

namespace {

// 0 at or below the minimum, 255 at or above the maximum, else the truncated display value.
inline int Gray256(double s, double minimum, double maximum, double range)
{
    if (!(s > minimum)) return 0;  // (not a number too: it reads as black)
    // Tested before the division: when the minimum and maximum are equal, one of the two tests
    // catches each value and the division is not reached.
    if (s >= maximum) return 255;
    // With minimum 100, maximum 300 and range 200, a sample of 200 gives 127.5 and is cut to 127.
    return static_cast<int>((s - minimum) / range * 255.0);
}

}  // namespace

int CVelImage::GetPixelGray256(const float* adr, int plane) const
{
    return Gray256(*adr, LevelMin(plane), LevelMax(plane), LevelRange(plane));
}

int CVelImage::GetPixelGray256(int x, int y, int plane) const
{
    return GetPixelGray256(GetImageAdr(x, y, plane, 1, nullptr), plane);
}

int CVelImage::GetPixelGray256(double x, double y, int plane) const
{
    return Gray256(Bilinear(x, y, plane), LevelMin(plane), LevelMax(plane), LevelRange(plane));
}

int CVelImage::GetPixelGray256(const float* adr, double low, double high, double scale)
{
    // The caller works out scale once for many pixels; it has to be 255 / (high - low) to follow
    // the same curve as the other overloads.
    const double s = *adr;
    if (!(s > low)) return 0;  // (not a number too)
    if (s >= high) return 255;
    return static_cast<int>((s - low) * scale);
}

float CVelImage::GetPixelGray256f(const float* adr, int plane) const
{
    // Unlike the int versions, the float ones do not clamp: with minimum 100 and range 200, a
    // sample of 50 gives -63.75 and one of 400 gives 382.5.
    return To256(*adr, plane);
}

float CVelImage::GetPixelGray256f(int x, int y, int plane) const
{
    return To256(*GetImageAdr(x, y, plane, 1, nullptr), plane);
}

float CVelImage::GetPixelGray256f(double x, double y, int plane) const
{
    return To256(Bilinear(x, y, plane), plane);
}

float CVelImage::GetPixelGray256f(const float* adr, double low, double scale)
{
    return static_cast<float>((*adr - low) * scale);
}

float CVelImage::GetPixelBright256f(int x, int y) const
{
    // A grey image has its brightness in plane 0 alone. For colour, each plane is first scaled by
    // its own levels and then combined.
    if (!IsColor()) return GetPixelGray256f(x, y, 0);
    return CalcBright(GetPixelGray256f(x, y, 0), GetPixelGray256f(x, y, 1), GetPixelGray256f(x, y, 2));
}

float CVelImage::GetPixelBright256f(double x, double y) const
{
    if (!IsColor()) return GetPixelGray256f(x, y, 0);
    return CalcBright(GetPixelGray256f(x, y, 0), GetPixelGray256f(x, y, 1), GetPixelGray256f(x, y, 2));
}

float CVelImage::GetPixelBright256f(const float* red, const float* green, const float* blue) const
{
    // For a grey image the green and blue pointers are not read, so they need not point anywhere.
    if (!IsColor()) return GetPixelGray256f(red, 0);
    return CalcBright(GetPixelGray256f(red, 0), GetPixelGray256f(green, 1), GetPixelGray256f(blue, 2));
}

float CVelImage::GetPixelBrightRaw(int x, int y) const
{
    // The brightness is mixed on the display scale and then turned back with the levels of plane
    // 0, so for a colour image the result is in that plane's raw units.
    return ToRaw(GetPixelBright256f(x, y), 0);
}

float CVelImage::GetPixelBrightRaw(double x, double y) const
{
    return ToRaw(GetPixelBright256f(x, y), 0);
}

float CVelImage::GetPixelBrightRaw(const float* red, const float* green, const float* blue) const
{
    return ToRaw(GetPixelBright256f(red, green, blue), 0);
}

float CVelImage::To256(float value, int plane) const
{
    return static_cast<float>((value - LevelMin(plane)) / LevelRange(plane) * 255.0);
}

double CVelImage::To256(double value, int plane) const
{
    return (value - LevelMin(plane)) / LevelRange(plane) * 255.0;
}

float CVelImage::ToRaw(float value, int plane) const
{
    // The inverse of To256: with minimum 100 and range 200, 127.5 becomes 127.5 x 200 / 255 + 100
    // = 200.
    return static_cast<float>(value * LevelRange(plane) / 255.0 + LevelMin(plane));
}

double CVelImage::ToRaw(double value, int plane) const
{
    return value * LevelRange(plane) / 255.0 + LevelMin(plane);
}

// ---------------------------------------------------------------------------------------------- writing

void CVelImage::SetPixelGrayRaw(int x, int y, float value, int plane)
{
    *GetImageAdr(x, y, plane, 0, nullptr) = value;
}

void CVelImage::SetPixelGray(float* adr, float value, int plane) const
{
    *adr = static_cast<float>(value + LevelMin(plane));
}

void CVelImage::SetPixelGray(int x, int y, float value, int plane)
{
    // Adds the minimum level back, so a value read with GetPixelGray is written back as the same
    // sample, apart from rounding.
    SetPixelGray(GetImageAdr(x, y, plane, 0, nullptr), value, plane);
}

void CVelImage::SetPixelGray256f(float* adr, float value, int plane) const
{
    *adr = ToRaw(value, plane);
}

void CVelImage::SetPixelGray256f(int x, int y, float value, int plane)
{
    SetPixelGray256f(GetImageAdr(x, y, plane, 0, nullptr), value, plane);
}

// ---------------------------------------------------------------------------------------------- extremes

double CVelImage::GetMinPixel(int plane, int& x, int& y) const
{
    // Clamping keeps any plane number inside the arrays. The value and position come from storage,
    // not from a scan, so they do not follow later pixel writes.
    plane = ClampPlane(plane);
    x = m_MinPos[plane].x;
    y = m_MinPos[plane].y;
    return m_dMinValue[plane];
}

double CVelImage::GetMaxPixel(int plane, int& x, int& y) const
{
    plane = ClampPlane(plane);
    x = m_MaxPos[plane].x;
    y = m_MaxPos[plane].y;
    return m_dMaxValue[plane];
}

// ---------------------------------------------------------------------------------------------- reference points

void CVelImage::InitStdPt()
{
    // (-1, -1) marks a point as not set; SetInvalidStdPt writes the same value.
    for (auto& p : m_StdPt) p.Set(-1, -1);
}

void CVelImage::SetStdPt(int index, const CfPoint& point)
{
    if (index != 0 && index != 1) return;
    m_StdPt[index] = point;
    // Slot 2 holds the centre and follows point 0, also when point 0 is made invalid. Other
    // indices are ignored, so callers cannot set slot 2 directly.
    if (index == 0) m_StdPt[2] = point;
}

void CVelImage::SetInvalidStdPt(int index)
{
    SetStdPt(index, CfPoint(-1, -1));
}

CfPoint CVelImage::GetStdPt(int index) const
{
    // Any index but 1 returns point 0, whereas IsValidStdPt answers 0 for an index other than 0 or
    // 1.
    return m_StdPt[index == 1 ? 1 : 0];
}

int CVelImage::IsValidStdPt(int index) const
{
    if (index != 0 && index != 1) return 0;
    return m_StdPt[index].IsValid() ? 1 : 0;
}

int CVelImage::GetStdPtNum() const
{
    return IsValidStdPt(0) + IsValidStdPt(1);
}

void CVelImage::SetDefaultCenter()
{
    // Changes the centre slot only and leaves point 0 as it is, so the two differ until the next
    // SetStdPt(0) overwrites the centre. The halves are whole numbers: a width of 101 gives 50.
    m_StdPt[2].Set(GetWidth() / 2, GetHeight() / 2);
}
