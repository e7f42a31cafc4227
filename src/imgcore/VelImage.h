// The working image of the whole system: a CImage of 32-bit float samples (one or three planes, two for
// the a/b planes), with display levels, extremes, reference points and a progress sender. Every image
// operation class (CImg...) derives from it and writes its result into itself; an image of another class
// runs an operation through ImgApply (ImgOpClass.h).
//
// Display units: a sample maps to (sample - level minimum) / level range x 255 through its own plane's
// display level; colour brightness is 0.299 R + 0.587 G + 0.114 B of those values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include "Geometry.h"
#include "Image.h"
#include "WinTypes.h"
#include "fPoint.h"

class CVelImage : public CImage {
public:
    CVelImage();
    CVelImage(int bits, int width, int height, int planes, double bscale, double bzero, int isSigned,
              HWND window, const char* text);
    // A full copy (pixels, format, levels, header, progress window, reference points). The extremes are
    // not carried over: they are valid only after CalcMinMax.
    CVelImage(const CVelImage& source, HWND window = nullptr, const char* text = nullptr);
    virtual ~CVelImage();

    void Init();
    // The container's forms stay callable with a plain CImage source.
    using CImage::Create;
    using CImage::CopyImage;
    int Create(const CVelImage& source, HWND window = nullptr, const char* text = nullptr);
    CVelImage& CopyImage(const CVelImage& source, HWND window = nullptr, const char* text = nullptr);
    CVelImage& operator=(const CVelImage& source) { return CopyImage(source, nullptr, nullptr); }
    // Pastes source with its top-left corner at (x, y); 0 when plane counts or sample sizes differ.
    int Copy(const CVelImage& source, int x, int y, HWND window = nullptr, const char* text = nullptr);
    void Swap(CVelImage& other);
    // Swap together with the extremes and the progress state: everything the two images hold, as when an
    // image is lent to an operation object (ImgApply).
    void SwapWhole(CVelImage& other);
    int AttachDIB(HGLOBAL handle);

    void SetProgressHandle(HWND window) { m_hProgressWnd = window; }
    HWND GetProgressHandle() const { return m_hProgressWnd; }

    // Sample addresses. The store keeps each plane as one block of rows, so a row is contiguous.
    float* GetImageAdr(int x, int y, int plane, int flags = 0, void** handle = nullptr);
    const float* GetImageAdr(int x, int y, int plane, int flags = 0, void** handle = nullptr) const;
    float* GetRowAdr(int y, int plane) { return GetImageAdr(0, y, plane, 0, nullptr); }
    const float* GetRowAdr(int y, int plane) const { return GetImageAdr(0, y, plane, 1, nullptr); }

    // ---- pixel reading: on an address (with the plane whose level applies), on (x, y) and bilinear on
    // double coordinates (width and height at least 2, 0 <= x <= width - 1, 0 <= y <= height - 1).
    float GetPixelGrayRaw(const float* adr) const { return *adr; }
    float GetPixelGrayRaw(int x, int y, int plane) const;
    float GetPixelGrayRaw(double x, double y, int plane) const;
    float GetPixelGray(const float* adr, int plane) const;
    float GetPixelGray(int x, int y, int plane) const;
    float GetPixelGray(double x, double y, int plane) const;
    int GetPixelGray256(const float* adr, int plane) const;
    int GetPixelGray256(int x, int y, int plane) const;
    int GetPixelGray256(double x, double y, int plane) const;
    static int GetPixelGray256(const float* adr, double low, double high, double scale);
    float GetPixelGray256f(const float* adr, int plane) const;
    float GetPixelGray256f(int x, int y, int plane) const;
    float GetPixelGray256f(double x, double y, int plane) const;
    static float GetPixelGray256f(const float* adr, double low, double scale);
    float GetPixelBright256f(int x, int y) const;
    float GetPixelBright256f(double x, double y) const;
    float GetPixelBright256f(const float* red, const float* green, const float* blue) const;
    float GetPixelBrightRaw(int x, int y) const;
    float GetPixelBrightRaw(double x, double y) const;
    float GetPixelBrightRaw(const float* red, const float* green, const float* blue) const;

    static float CalcBright(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }
    static double CalcBright(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }
    float To256(float value, int plane) const;
    double To256(double value, int plane) const;
    float ToRaw(float value, int plane) const;
    double ToRaw(double value, int plane) const;

    // ---- pixel writing
    void SetPixelGrayRaw(float* adr, float value) const { *adr = value; }
    void SetPixelGrayRaw(int x, int y, float value, int plane);
    void SetPixelGray(float* adr, float value, int plane) const;
    void SetPixelGray(int x, int y, float value, int plane);
    void SetPixelGray256f(float* adr, float value, int plane) const;
    void SetPixelGray256f(int x, int y, float value, int plane);

    // ---- extremes found by CalcMinMax; the position is the last occurrence in row order
    double GetMinPixel(int plane) const { return m_dMinValue[ClampPlane(plane)]; }
    double GetMaxPixel(int plane) const { return m_dMaxValue[ClampPlane(plane)]; }
    double GetMinPixel(int plane, int& x, int& y) const;
    double GetMaxPixel(int plane, int& x, int& y) const;

    // ---- reference points 0 and 1 and the reference centre; (-1, -1) is invalid
    void InitStdPt();
    void SetStdPt(int index, const CfPoint& point);  // point 0 also moves the centre
    void SetInvalidStdPt(int index);
    CfPoint GetStdPt(int index) const;
    CfPoint GetStdCtr() const { return m_StdPt[2]; }
    void SetStdCtr(const CfPoint& point) { m_StdPt[2] = point; }
    void SetStdCtr(int x, int y) { m_StdPt[2].Set(x, y); }
    void SetStdCtr(double x, double y) { m_StdPt[2].Set(x, y); }
    int IsValidStdPt(int index) const;
    int IsValidStdCtr() const { return m_StdPt[2].IsValid() ? 1 : 0; }
    int GetStdPtNum() const;
    void SetDefaultCenter();

    // ---- levels, statistics and calibration (VelImageLevel.cpp)
    void SetLevel(int plane, double minimum, double maximum);
    void CutOutOfLevel();
    void CalcMinMax();
    double GetAvrGrayRaw(int plane) const;
    double GetAvrGray(int plane) const;
    double GetAvrGray256f(int plane) const;
    int GetHistGram(int* histogram, int bins, double low, double high, int plane, const CRect* rect,
                    int show, UINT captionId);
    int DarkClbrtn(const CVelImage* dark, int show);
    int FlatClbrtn(const CVelImage* flat, int show);
    // The dark (when given) subtracted, clipped at 0, then the flat (when given) divided in where it is
    // above 0, times flatMean, in one pass: the same values as DarkClbrtn followed by FlatClbrtn when
    // flatMean is float(flat->GetAvrGrayRaw(0)).
    int DarkFlatClbrtn(const CVelImage* dark, const CVelImage* flat, float flatMean, int show);
    int ToColor();
    int ToGray();
    int ToColor(const CVelImage* source, int show);
    int ToGray(const CVelImage* source, int show);
    void PixelBlt(int x, int y, int width, int height, const CVelImage* source, int sourceX, int sourceY,
                  int mapLevels);
    void LiftUp(int rows);
    void NormalizeRect(const CRect* rect, int& left, int& top, int& right, int& bottom) const;
    int GetFitPrm(CVelImage* reference, double& dx, double& dy, double& angle) const;
    int GetFitPrm(CVelImage* reference, double& dx, double& dy, double& angle, double addX, double addY,
                  double addAngle) const;

    // ---- progress to the progress window by WM_STATUS_BAR_GAUGE (VelImageProgress.cpp)
    void ShowProgressInit(const char* text);
    void ShowProgressInit(int show, const char* text, int total);
    void ShowProgressInit(int show, UINT stringId, int total);
    void ShowProgressInit(UINT stringId);
    // 1 to go on, 0 when the user pressed Esc during an active run.
    int ShowProgress(int count);
    void ShowProgressMsg(const char* text);
    void ShowProgressMsg(UINT stringId);
    void ShowProgressEnd(const char* text = nullptr);
    void ShowProgressEnd(UINT stringId);
    BOOL IsProgressActive() const { return m_nProgressActive != 0; }
    // The state of a progress run, kept by work that runs a progress of its own on an image whose outer
    // run (a batch writing into it row by row) must still end with its gauge and text cleared.
    struct ProgressState {
        int active = 0, direct = 0, total = 0, step = 0, count = 0, next = 0;
    };
    ProgressState SaveProgress() const;
    void RestoreProgress(const ProgressState& state);

    // ---- display conversion (VelImageDib.cpp): a packed bitmap of 8 or 24 bits the caller frees
    HGLOBAL GetDib(int bits) const;

    // ---- colour spaces and Lab planes (VelImageLab.cpp); the images returned belong to the caller
    static double CalcBrightL(double r, double g, double b);
    CVelImage* MakeLPlane();
    CVelImage* MakeAbPlane(int limit255);
    CVelImage* MakeLabPlane();

    // ---- resampling readers (VelImageResample.cpp): destination pixel (x, y) is moved by (dx, dy) and
    // turned and scaled about the reference centre; outside the image the fill value is returned and
    // *outside set to 1. outside, sourceX and sourceY may be null.
    float GetPixelGray256f(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                           int plane, float fill, int nearest, int* outside = nullptr,
                           double* sourceX = nullptr, double* sourceY = nullptr) const;
    float GetPixelGray256f(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                           int plane, float fill, int nearest, int* outside = nullptr,
                           double* sourceX = nullptr, double* sourceY = nullptr) const;
    float GetPixelGrayRaw(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                          int plane, float fill, int nearest, int* outside = nullptr,
                          double* sourceX = nullptr, double* sourceY = nullptr) const;
    float GetPixelGrayRaw(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                          int plane, float fill, int nearest, int* outside = nullptr,
                          double* sourceX = nullptr, double* sourceY = nullptr) const;
    // Destination pixels x0 .. x0 + count - 1 of row y, each as GetPixelGrayRaw reads it with scale 1,
    // fill 0 and bilinear reading; valid[i] is 1 where the image covered pixel i, else 0.
    void GetRowGrayRaw(int x0, int count, int y, double dx, double dy, double sine, double cosine, int plane,
                       float* values, unsigned char* valid) const;
    void GetPixelRgb256f(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                         float& red, float& green, float& blue, float fill, int* outside = nullptr,
                         double* sourceX = nullptr, double* sourceY = nullptr) const;
    void GetPixelRgb256f(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                         float& red, float& green, float& blue, float fill, int* outside = nullptr,
                         double* sourceX = nullptr, double* sourceY = nullptr) const;
    void GetPixelRgbRaw(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                        float& red, float& green, float& blue, float fill, int* outside = nullptr,
                        double* sourceX = nullptr, double* sourceY = nullptr) const;
    void GetPixelRgbRaw(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                        float& red, float& green, float& blue, float fill, int* outside = nullptr,
                        double* sourceX = nullptr, double* sourceY = nullptr) const;
    float GetPixelL(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                    float fill) const;
    void GetPixelAb(int x, int y, double dx, double dy, double sine, double cosine, double scale, float& a,
                    float& b, float fill) const;

    // ---- centre of gravity of an area in display units (Psf.cpp); 1 when found inside the rectangle
    int GetCenterOfGravity(double& x, double& y, const CRect* rect) const;
    int GetCenterOfGravity(int& x, int& y, const CRect* rect) const;

protected:
    static int ClampPlane(int plane) { return plane < 0 ? 0 : (plane > 2 ? 2 : plane); }
    double LevelMin(int plane) const { return GetLevelMin(plane); }
    double LevelMax(int plane) const { return GetLevelMax(plane); }
    double LevelRange(int plane) const { return GetLevelRange(plane); }
    // First sample of a plane, straight from the store (readers call this once per sample, so it stays
    // inline); null while the image is empty.
    const float* PlaneData(int plane) const
    {
        if (!m_pVmImage || !m_pVmImage->GetData()) return nullptr;
        return reinterpret_cast<const float*>(m_pVmImage->GetData()) +
               static_cast<std::ptrdiff_t>(plane) * m_nHeight * m_nWidth;
    }
    // Bilinear reading of one plane at (x, y); BilinearIn reads the plane starting at data.
    float Bilinear(double x, double y, int plane) const;
    static float BilinearIn(const float* data, int width, int height, double x, double y);
    // Maps a destination pixel to source coordinates about the reference centre.
    // The resampled colour readers with the sampler sample(sx, sy, plane) of the source point; a grey image
    // gives its one plane three times.
    template <class Sample>
    void GetPixelRgbWith(Sample sample, int x, int y, double dx, double dy, double sine, double cosine,
                         double scale, float& red, float& green, float& blue, float fill, int* outside,
                         double* sourceX, double* sourceY) const;
    void MapToSource(int x, int y, double dx, double dy, double sine, double cosine, double scale, double& sx,
                     double& sy) const;
    // Runs rowFn(row) for rows first..last - 1, parallel across rows. During an active counted progress
    // run the rows go in bands of one progress step, each band followed by ShowProgress(1) per row on the
    // calling thread; with stopOnEsc a 0 from ShowProgress ends the work after that band and returns 0.
    int ForEachRow(int first, int last, const std::function<void(int)>& rowFn, int stopOnEsc = 0);
    int ContinueCheck();
    void SendProgress(WPARAM code, LPARAM value, const char* text);

private:
    void CopyMembersFrom(const CVelImage& source);

    double m_dMinValue[3];
    double m_dMaxValue[3];
    CPoint m_MinPos[3];
    CPoint m_MaxPos[3];
    CfPoint m_StdPt[3];  // reference point 0, reference point 1, reference centre
    HWND m_hProgressWnd = nullptr;
    int m_nProgressActive = 0;
    int m_nProgressDirect = 0;
    int m_nProgressTotal = 0;
    int m_nProgressStep = 0;
    int m_nProgressCount = 0;
    int m_nProgressNext = 0;
};

inline float CVelImage::Bilinear(double x, double y, int plane) const
{
    const float* data = PlaneData(plane);
    if (!data) return 0.0f;
    return BilinearIn(data, m_nWidth, m_nHeight, x, y);
}

[[gnu::always_inline]] inline float CVelImage::BilinearIn(const float* data, int width, int height, double x, double y)
{
    if (width < 2 || height < 2) {
        // No cell to blend in: the nearest sample inside the image.
        const int nx = std::clamp(static_cast<int>(x + 0.5), 0, width - 1);
        const int ny = std::clamp(static_cast<int>(y + 0.5), 0, height - 1);
        return data[static_cast<std::ptrdiff_t>(ny) * width + nx];
    }
    int ix, iy;
    if (x >= width - 1) {
        x = width - 1;
        ix = width - 2;
    } else {
        ix = static_cast<int>(x);
    }
    if (y >= height - 1) {
        y = height - 1;
        iy = height - 2;
    } else {
        iy = static_cast<int>(y);
    }
    const float* r0 = data + static_cast<std::ptrdiff_t>(iy) * width + ix;
    if (x == ix && y == iy) return r0[0];
    const double fx = x - ix;
    const double fy = y - iy;
    const float* r1 = r0 + width;
    const double top = fx * r0[1] + (1.0 - fx) * r0[0];
    const double bottom = fx * r1[1] + (1.0 - fx) * r1[0];
    return static_cast<float>(top * (1.0 - fy) + fy * bottom);
}
