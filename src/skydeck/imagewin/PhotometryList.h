// Aperture photometry on an image: a click on a star places a circular star aperture and a concentric sky
// annulus on it, sums the pixel values inside both and gives the sky-subtracted net count of the star.
//
// Apertures come in pairs (star aperture, then its sky annulus) that share the star's number; star n has
// its star aperture at index 2n - 2. Compute rebuilds the results in threes per star: star aperture, sky
// annulus, total. The photometry window's list boxes rely on that order (entry k = results 3k..3k + 2).
//
// A star that cannot be measured (no pixel of its star aperture or of its sky annulus in the image, or a
// net count of zero or less) keeps its apertures, and its total says so (IsResultMeasurable); nothing
// derived from it divides by zero or takes the logarithm of a count that is not positive.
#pragma once

#include <vector>

#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CImage;
class CImageViewSite;
class CVelImage;

// One measured region: a disc (star aperture) or a ring (sky annulus) with its pixel statistics.
class CPhotometryAperture {
public:
    static constexpr int kMaxRadius = 302;  // pixels
    static constexpr double kNoMagnitude = -99.99;

    CPhotometryAperture() = default;
    virtual ~CPhotometryAperture() = default;

    // kind 0 star aperture, 1 sky annulus; an inner radius below 0 means none. A radius above kMaxRadius is
    // cut to it, and the inner radius is lowered by the same amount so the annulus keeps its width.
    void Set(int kind, int number, int mode, double x, double y, double outer, double inner);
    // Sums the members that lie in the image, on its first plane, as physical values (no truncation).
    void Measure(const CImage& image);
    BOOL IsMember(int px, int py) const;
    // The centre pixel of the membership test (the pixel nearest to the centre).
    CPoint CentrePixel() const;
    int Radius() const { return static_cast<int>(m_dOuterRx); }

    void Draw(CImageViewSite* view, CDC* dc, COLORREF colour, BOOL selected) const;
    static const char* ModeText(int mode);

    int m_nKind = 0;
    int m_nNumber = -1;
    int m_nCount = 0;
    int m_nMode = 0;  // 0 automatic, 1 semi-automatic, 2 semi-automatic with centroid search
    double m_dSum = 0.0;
    double m_dVariance = 0.0;
    double m_dDeviation = 0.0;
    double m_dMagnitude = kNoMagnitude;
    double m_dX = 0.0, m_dY = 0.0;
    double m_dOuterRx = 0.0, m_dOuterRy = 0.0;
    double m_dInnerRx = -1.0, m_dInnerRy = -1.0;
    // Of a sky annulus: the members it shares with its star aperture (set by the list when measured).
    int m_nSharedCount = 0;
    double m_dSharedSum = 0.0;
    // Largest column offset on each row offset (and largest row offset on each column offset) of the
    // rasterised outer and inner circles, indexed 0..outer radius; -1 where the circle has no pixel.
    std::vector<int> m_OuterRows, m_OuterCols, m_InnerRows, m_InnerCols;

private:
    void BuildSpans();
    void DrawCircle(CImageViewSite* view, CDC* dc, const std::vector<int>& rows, const std::vector<int>& cols) const;
};

// One row of results: kind 0 star aperture, 1 sky annulus, 2 total of one star.
class CPhotometryResult {
public:
    virtual ~CPhotometryResult() = default;
    int m_nKind = 0;
    int m_nNumber = -1;
    int m_nAperture = -1;  // for a total, the star aperture
    int m_bSelected = 0;
    double m_dNet = 0.0;   // totals only
    int m_bMeasurable = 1; // totals only: 0 when the star could not be measured
};

class CPhotometryList {
public:
    // What a click gave.
    enum MeasureResult { Measured = 1, NoWidth = 0, NoCentre = -1, NotInImage = -2, Refused = -3 };

    CPhotometryList() = default;
    virtual ~CPhotometryList() = default;

    // Measures the star clicked at pixel (x, y) and appends its two apertures. flags is not used. In
    // automatic mode a failed star-width measurement drops the click silently (NoWidth); a centroid search
    // that finds no centre, or a click outside the image, appends nothing and says so.
    int Measure(CImageViewSite* view, UINT flags, int x, int y, CVelImage* image);
    void Compute();
    // Every aperture, when view is the view of the last measurement.
    void DrawAll(CImageViewSite* view, CDC* dc, COLORREF star, COLORREF sky, COLORREF highlight) const;
    // Appends the header and one line per star ("\n" line ends); 0 when text is null, else 1.
    int WriteResults(CString* text, BOOL csv, BOOL magnitudes);
    int RemoveByNumber(int result);
    void RemoveAll();

    void GetSettings(int* method, int* starR, int* skyIR, int* skyDR, int* searchG, int* searchRad) const;
    void SetSettings(int method, int starR, int skyIR, int skyDR, int searchG, int searchRad);

    int SelectResult(int result);
    int GetResultCount() const { return static_cast<int>(m_Results.size()); }
    int GetApertureCount() const { return static_cast<int>(m_Apertures.size()); }
    int GetResultKind(int result) const;
    int GetResultNumber(int result) const;
    int IsResultSelected(int result) const;
    int IsResultMeasurable(int result) const;
    void GetResultValue(int result, int* count, double* value) const;
    int GetResultStats(int result, int* count, double* sum, double* mean, double* deviation) const;
    void GetResultGeometry(int result, double* x, double* y, double* outerX, double* outerY, double* innerX,
                           double* innerY) const;
    double GetMagnitude(int result) const;
    void SetMagnitude(int result, double magnitude);
    int GetMode(int aperture) const;
    const CPhotometryAperture* GetAperture(int index) const;
    CImageViewSite* GetView() const { return m_pView; }
    CVelImage* GetImage() const { return m_pImage; }
    int GetNextNumber() const { return m_nNextNumber; }
    int GetSelected() const { return m_nSelected; }
    // The image measured on was replaced in its document: the figures stay, the image pointer goes.
    void ForgetImage() { m_pImage = nullptr; }

    int Method = 1;      // 0 semi-automatic, 1 automatic
    int StarR = 5;       // star aperture radius, pixels
    int SkyIR = 10;      // inner radius of the sky annulus, pixels
    int SkyDR = 2;       // width of the sky annulus, pixels
    int SearchG_Rad = 3; // half size of the centroid search square, pixels
    int SearchG = 0;     // search the brightness centre in semi-automatic mode

private:
    const CPhotometryResult* Result(int result) const;
    const CPhotometryAperture* ResultAperture(int result) const;
    void WriteHeader(CString* text, BOOL csv, BOOL magnitudes, BOOL highPrecision) const;
    void WriteStar(CString* text, int result, BOOL csv, BOOL magnitudes, BOOL highPrecision) const;

    int m_nNextNumber = 1;
    CImageViewSite* m_pView = nullptr;  // not owned
    CVelImage* m_pImage = nullptr;      // not owned
    int m_nSelected = -1;
    std::vector<CPhotometryAperture> m_Apertures;
    std::vector<CPhotometryResult> m_Results;
};
