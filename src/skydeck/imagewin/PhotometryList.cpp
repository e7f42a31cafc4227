/*
 * Measures the brightness of stars by summing pixels in a circle around the star and in a ring of
 * sky around it, and writes the numbers as a text table or CSV. Measure adds a star aperture and a
 * sky aperture with the same number; Compute turns the pairs into result rows, subtracting the
 * mean sky from the star. The result getters take row indices and depend on the last Compute,
 * while m_Apertures keeps the measurements. Star followed by sky is the order that Compute, the
 * renumbering and the text output rely on.
 */
#include "PhotometryList.h"

#include <algorithm>
#include <cmath>

#include "Dc.h"
#include "GdiObject.h"
#include "ImageViewSite.h"
#include "Psf.h"
#include "Registry.h"
#include "VelImage.h"
#include "ViewGeometry.h"

namespace {

constexpr double kSigmaToFwhm = 2.354820045829508;
constexpr int kCrossInner = 3, kCrossOuter = 6;  // client pixels from the centre pixel's middle
constexpr int kTickLength = 7;                      // client pixels

// Fills the span tables of the circle of radius r (entries 0..r; the tables may be longer).
void RasteriseCircle(int r, std::vector<int>& rows, std::vector<int>& cols)
{
    // Walks one eighth of the circle and mirrors it. rows[n] becomes the half-width of the row n
    // away from the centre: r = 3 gives 3, 3, 2, 1, and r = 0 the centre pixel alone. d falls by
    // the next odd number at each step, and y drops when d goes negative.
    int x = 0, y = r, d = r;
    while (y >= x) {
        rows[x] = std::max(rows[x], y);
        cols[x] = std::max(cols[x], y);
        // The same y can come up several times with growing x, so the maximum keeps the widest
        // span: for r = 3, row 3 gets 0 and then 1.
        rows[y] = std::max(rows[y], x);
        cols[y] = std::max(cols[y], x);
        d -= 2 * x + 1;
        if (d < 0) {
            d += 2 * y - 2;
            --y;
        }
        ++x;
    }
}

double Clamp(double v, double low, double high) { return std::min(std::max(v, low), high); }

// The members of an aperture that lie in the image, visited row by row.
template <class Fn>
void ForEachMember(const CPhotometryAperture& a, int width, int height, Fn fn)
{
    const CPoint c = a.CentrePixel();
    const int r = a.Radius();
    // Rows and columns are cut at the image border, so an aperture near the edge yields fewer
    // pixels instead of reading outside.
    const int top = std::max(c.y - r, 0), bottom = std::min(c.y + r, height - 1);
    for (int py = top; py <= bottom; ++py) {
        const int dy = std::abs(py - c.y);
        const int outer = a.m_OuterRows[dy];
        if (outer < 0) continue;
        // Pixels up to and including this half-width are left out; -1, meaning no hole in this
        // row, lets the centre column through.
        const int inner = a.m_InnerRows[dy];
        const int left = std::max(c.x - outer, 0), right = std::min(c.x + outer, width - 1);
        for (int px = left; px <= right; ++px)
            if (std::abs(px - c.x) > inner) fn(px, py);
    }
}

}  // namespace

// ---------------------------------------------------------------- CPhotometryAperture

void CPhotometryAperture::Set(int kind, int number, int mode, double x, double y, double outer, double inner)
{
    m_nKind = kind;
    m_nNumber = number;
    m_nMode = mode;
    m_dX = x;
    m_dY = y;
    // An aperture over the limit shrinks at both radii by the excess, so a ring keeps its width:
    // with an excess of 10, 90 to 110 becomes 80 to 100. The inner radius stops at 0, and a
    // negative one, meaning no hole, is left alone.
    if (outer > kMaxRadius) {
        if (inner >= 0.0) inner = std::max(inner - (outer - kMaxRadius), 0.0);
        outer = kMaxRadius;
    }
    m_dOuterRx = m_dOuterRy = std::max(outer, 0.0);
    m_dInnerRx = m_dInnerRy = inner;
    BuildSpans();
}

// Each table is indexed by the distance from the centre pixel and holds a half-width, or -1 where
// the circle has no pixel. The inner tables have the outer length so that one index serves both.
void CPhotometryAperture::BuildSpans()
{
    const int r = Radius();
    m_OuterRows.assign(r + 1, -1);
    m_OuterCols.assign(r + 1, -1);
    m_InnerRows.assign(r + 1, -1);
    m_InnerCols.assign(r + 1, -1);
    RasteriseCircle(r, m_OuterRows, m_OuterCols);
    // Limiting the inner radius to r keeps RasteriseCircle from writing past the end of the
    // tables.
    if (m_dInnerRx >= 0.0) RasteriseCircle(std::min(static_cast<int>(m_dInnerRx), r), m_InnerRows, m_InnerCols);
}

// Rounds halves up. floor makes this hold below zero too, where a plain cast would go toward zero:
// 10.5 gives 11 and -0.7 gives -1.
CPoint CPhotometryAperture::CentrePixel() const
{
    return CPoint(static_cast<int>(std::floor(m_dX + 0.5)), static_cast<int>(std::floor(m_dY + 0.5)));
}

// Answers for the aperture's shape alone, without regard to the image border. The distance test
// comes first because dy indexes the tables.
BOOL CPhotometryAperture::IsMember(int px, int py) const
{
    const CPoint c = CentrePixel();
    const int dx = std::abs(px - c.x), dy = std::abs(py - c.y), r = Radius();
    if (dx > r || dy > r) return FALSE;
    return dx <= m_OuterRows[dy] && dx > m_InnerRows[dy];
}

// The mean must be known before the squares can be summed, hence two passes over the same pixels.
// The variance is divided by the count itself, not by one less. With an empty image or no pixel
// inside, the values stay zero. The shared totals are not touched here.
void CPhotometryAperture::Measure(const CImage& image)
{
    m_nCount = 0;
    m_dSum = m_dVariance = m_dDeviation = 0.0;
    if (image.IsEmpty()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    ForEachMember(*this, w, h, [&](int px, int py) {
        ++m_nCount;
        m_dSum += image.GetPixel(px, py, 0);
    });
    if (m_nCount == 0) return;
    const double mean = m_dSum / m_nCount;
    double squares = 0.0;
    ForEachMember(*this, w, h, [&](int px, int py) {
        const double d = image.GetPixel(px, py, 0) - mean;
        squares += d * d;
    });
    m_dVariance = squares / m_nCount;
    m_dDeviation = std::sqrt(m_dVariance);
}

// Padded to eight characters, the width of the last column in the text table.
const char* CPhotometryAperture::ModeText(int mode)
{
    switch (mode) {
    case 0: return "AUTO    ";
    case 1: return "SEMI    ";
    case 2: return "SEMICTRD";
    default: return "UNKNOWN ";
    }
}

// Follows the borders of the pixels instead of a smooth circle, so that the outline shows which
// pixels the span tables take in. rows supplies the vertical strokes and cols the horizontal ones;
// a cell whose lookup fails is skipped.
void CPhotometryAperture::DrawCircle(CImageViewSite* view, CDC* dc, const std::vector<int>& rows,
                                     const std::vector<int>& cols) const
{
    const CViewGeometry& g = view->GetGeometry();
    const CPoint c = CentrePixel();
    CRect cell;
    // Left and right edges of the first and last pixel of each row, top and bottom edges of each column.
    for (int d = 0; d < static_cast<int>(rows.size()); ++d) {
        if (rows[d] < 0) continue;
        for (int sy : {-1, 1}) {
            // Distance 0 is the centre row, which has no mirror image and would be drawn twice.
            if (d == 0 && sy > 0) break;
            const int py = c.y + sy * d;
            if (g.ImageToClientCell(c.x - rows[d], py, &cell)) {
                dc->MoveTo(cell.left, cell.top);
                dc->LineTo(cell.left, cell.bottom);
            }
            if (g.ImageToClientCell(c.x + rows[d], py, &cell)) {
                dc->MoveTo(cell.right, cell.top);
                dc->LineTo(cell.right, cell.bottom);
            }
        }
    }
    for (int d = 0; d < static_cast<int>(cols.size()); ++d) {
        if (cols[d] < 0) continue;
        for (int sx : {-1, 1}) {
            if (d == 0 && sx > 0) break;
            const int px = c.x + sx * d;
            if (g.ImageToClientCell(px, c.y - cols[d], &cell)) {
                dc->MoveTo(cell.left, cell.top);
                dc->LineTo(cell.right, cell.top);
            }
            if (g.ImageToClientCell(px, c.y + cols[d], &cell)) {
                dc->MoveTo(cell.left, cell.bottom);
                dc->LineTo(cell.right, cell.bottom);
            }
        }
    }
}

void CPhotometryAperture::Draw(CImageViewSite* view, CDC* dc, COLORREF colour, BOOL selected) const
{
    if (!view || !dc) return;
    CPen pen(PS_SOLID, 1, colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    DrawCircle(view, dc, m_OuterRows, m_OuterCols);
    if (m_dInnerRx >= 0.0) DrawCircle(view, dc, m_InnerRows, m_InnerCols);
    const CViewGeometry& g = view->GetGeometry();
    const CPoint c = CentrePixel();
    CRect cell;
    g.ImageToClientCell(c.x, c.y, &cell);
    const int mx = (cell.left + cell.right) / 2, my = (cell.top + cell.bottom) / 2;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            dc->MoveTo(mx + sx * kCrossInner, my + sy * kCrossInner);
            dc->LineTo(mx + sx * kCrossOuter, my + sy * kCrossOuter);
        }
    if (selected) {
        const int r = Radius();
        CRect left, right, top, bottom;
        g.ImageToClientCell(c.x - r, c.y, &left);
        g.ImageToClientCell(c.x + r, c.y, &right);
        g.ImageToClientCell(c.x, c.y - r, &top);
        g.ImageToClientCell(c.x, c.y + r, &bottom);
        dc->MoveTo(left.left - kTickLength, my);
        dc->LineTo(left.left, my);
        dc->MoveTo(right.right + kTickLength, my);
        dc->LineTo(right.right, my);
        dc->MoveTo(mx, top.top - kTickLength);
        dc->LineTo(mx, top.top);
        dc->MoveTo(mx, bottom.bottom + kTickLength);
        dc->LineTo(mx, bottom.bottom);
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// ---------------------------------------------------------------- CPhotometryList

int CPhotometryList::Measure(CImageViewSite* view, UINT flags, int x, int y, CVelImage* image)
{
    (void)flags;
    // The view and image are remembered in any case, but the apertures are added only at the end,
    // so a failed step leaves the list, the selection and the next number as they were.
    m_pView = view;
    m_pImage = image;
    if (!image || image->IsEmpty() || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight())
        return NotInImage;
    double cx = x, cy = y;
    if ((SearchG || Method == 1) && SearchG_Rad > 0) {
        const int r = SearchG_Rad;
        // Right and bottom are exclusive: x = 100 and r = 5 give columns 95 to 105.
        const CRect square(x - r, y - r, x + r + 1, y + r + 1);
        // A flat square has no brightness centre: there is no star to measure there.
        if (!image->GetCenterOfGravity(cx, cy, &square)) return NoCentre;
        x = static_cast<int>(cx + 0.5);
        y = static_cast<int>(cy + 0.5);
    }
    double starRadius, innerRadius, width;
    if (Method == 0) {
        starRadius = StarR;
        innerRadius = SkyIR;
        width = std::max(SkyDR, 1);
    } else {
        PSF psf(image);
        double w = 0.0;
        if (!psf.Add(CPoint(x, y)) || !psf.GetMeanPSF(w)) return NoWidth;
        const double fwhm = std::pow(w * kSigmaToFwhm, 2);
        // A fwhm of 4 gives a star radius of 6.5 and a sky ring from 11.5 to 13.5.
        starRadius = 1.5 * fwhm + 0.5;
        innerRadius = 3.0 * fwhm - 0.5;
        width = 2.0;
    }
    // The codes are those of ModeText: 0 when the radii come from the star's width, and for fixed
    // radii 2 with SearchG on or 1 with it off.
    const int mode = Method != 0 ? 0 : (SearchG ? 2 : 1);
    CPhotometryAperture star, sky;
    star.Set(0, m_nNextNumber, mode, cx, cy, starRadius, -1.0);
    star.Measure(*image);
    sky.Set(1, m_nNextNumber, mode, cx, cy, innerRadius + width, innerRadius);
    sky.Measure(*image);
    // When the ring reaches into the star circle, the common pixels are totalled apart, so that
    // Compute can take the star's light out of the sky.
    ForEachMember(sky, image->GetWidth(), image->GetHeight(), [&](int px, int py) {
        if (!star.IsMember(px, py)) return;
        ++sky.m_nSharedCount;
        sky.m_dSharedSum += image->GetPixel(px, py, 0);
    });
    m_Apertures.push_back(star);
    m_Apertures.push_back(sky);
    m_nSelected = GetApertureCount() - 1;
    ++m_nNextNumber;
    if (view) view->InvalidateAll(FALSE);
    return Measured;
}

// Rebuilds the rows from m_Apertures, three per star: star, sky and net total, under one number.
// Sums gather until a sky aperture is followed by a star or by the end of the list; then the total
// is added and they start again from zero.
void CPhotometryList::Compute()
{
    m_Results.clear();
    int starCount = 0, skyCount = 0, number = -1, lastStar = -1;
    double starSum = 0.0, skySum = 0.0;
    const int n = GetApertureCount();
    for (int i = 0; i < n; ++i) {
        const CPhotometryAperture& a = m_Apertures[i];
        CPhotometryResult r;
        r.m_nKind = a.m_nKind;
        r.m_nAperture = i;
        r.m_bSelected = i == m_nSelected ? 1 : 0;
        if (a.m_nKind == 0) {
            starCount += a.m_nCount;
            starSum += a.m_dSum;
            lastStar = i;
            number = a.m_nNumber;
        } else {
            skyCount += a.m_nCount - a.m_nSharedCount;
            skySum += a.m_dSum - a.m_dSharedSum;
        }
        r.m_nNumber = number;
        m_Results.push_back(r);
        if (a.m_nKind == 1 && (i + 1 == n || m_Apertures[i + 1].m_nKind == 0)) {
            CPhotometryResult total;
            total.m_nKind = 2;
            total.m_nNumber = number;
            // The total points to the star's aperture, so the getters give the star's pixels,
            // position and magnitude for it.
            total.m_nAperture = lastStar;
            // Mean sky per pixel times the star's pixel count is the background under the star: a
            // star of 150000 over 100 pixels and a sky of 200000 over 200 give 150000 - 1000 * 100
            // = 50000. Without sky pixels the net is 0 and the star counts as not measurable.
            total.m_dNet = skyCount > 0 ? starSum - skySum / skyCount * starCount : 0.0;
            total.m_bMeasurable = starCount > 0 && skyCount > 0 && total.m_dNet > 0.0 ? 1 : 0;
            m_Results.push_back(total);
            starCount = skyCount = 0;
            starSum = skySum = 0.0;
        }
    }
}

// Draws just in the view given to the last Measure call; for another view it does nothing.
void CPhotometryList::DrawAll(CImageViewSite* view, CDC* dc, COLORREF star, COLORREF sky, COLORREF highlight) const
{
    if (!view || view != m_pView) return;
    for (int i = 0; i < GetApertureCount(); ++i) {
        const CPhotometryAperture& a = m_Apertures[i];
        const BOOL selected = i == m_nSelected;
        a.Draw(view, dc, selected ? highlight : (a.m_nKind == 0 ? star : sky), selected);
    }
}

// Takes a result row, not a star number, and so needs rows from Compute. Returns 1 while apertures
// remain, and 0 when nothing was removed or the list has become empty.
int CPhotometryList::RemoveByNumber(int result)
{
    const int number = GetResultNumber(result);
    if (number < 1) return 0;
    const auto end = std::remove_if(m_Apertures.begin(), m_Apertures.end(),
                                    [number](const CPhotometryAperture& a) { return a.m_nNumber == number; });
    if (end == m_Apertures.end()) return 0;
    m_Apertures.erase(end, m_Apertures.end());
    // Rows and selection hold aperture indices that the removal has shifted, so they are dropped;
    // Compute must run before rows are used again.
    m_Results.clear();
    m_nSelected = -1;
    if (m_Apertures.empty()) {
        m_nNextNumber = 1;
        return 0;
    }
    // With two apertures per star, indices 0 and 1 get number 1, and 2 and 3 get 2. This closes
    // the gap in the numbering and works because remove_if keeps the order of the rest.
    for (int j = 0; j < GetApertureCount(); ++j) m_Apertures[j].m_nNumber = j / 2 + 1;
    m_nNextNumber = m_Apertures.back().m_nNumber + 1;
    return 1;
}

void CPhotometryList::RemoveAll()
{
    m_Apertures.clear();
    m_Results.clear();
    m_nSelected = -1;
    m_nNextNumber = 1;
}

void CPhotometryList::GetSettings(int* method, int* starR, int* skyIR, int* skyDR, int* searchG,
                                  int* searchRad) const
{
    if (method) *method = Method;
    if (starR) *starR = StarR;
    if (skyIR) *skyIR = SkyIR;
    if (skyDR) *skyDR = SkyDR;
    if (searchG) *searchG = SearchG;
    if (searchRad) *searchRad = SearchG_Rad;
}

// Stored as given, without range checks, and used from the next Measure on; apertures already in
// the list keep their radii.
void CPhotometryList::SetSettings(int method, int starR, int skyIR, int skyDR, int searchG, int searchRad)
{
    Method = method;
    StarR = starR;
    SkyIR = skyIR;
    SkyDR = skyDR;
    SearchG = searchG;
    SearchG_Rad = searchRad;
}

// ---- results

const CPhotometryResult* CPhotometryList::Result(int result) const
{
    return result >= 0 && result < GetResultCount() ? &m_Results[result] : nullptr;
}

const CPhotometryAperture* CPhotometryList::GetAperture(int index) const
{
    return index >= 0 && index < GetApertureCount() ? &m_Apertures[index] : nullptr;
}

const CPhotometryAperture* CPhotometryList::ResultAperture(int result) const
{
    const CPhotometryResult* r = Result(result);
    return r ? GetAperture(r->m_nAperture) : nullptr;
}

int CPhotometryList::SelectResult(int result)
{
    const CPhotometryResult* r = Result(result);
    if (!r) return 0;
    // Choosing a total clears the selection, since it has no circle of its own to highlight.
    m_nSelected = r->m_nKind == 2 ? -1 : r->m_nAperture;
    // Totals carry the star's aperture index as well and must be excluded, or they would be marked
    // along with the star.
    for (CPhotometryResult& each : m_Results) each.m_bSelected = each.m_nKind != 2 && each.m_nAperture == m_nSelected;
    return 1;
}

int CPhotometryList::GetResultKind(int result) const
{
    const CPhotometryResult* r = Result(result);
    return r ? r->m_nKind : -1;
}

int CPhotometryList::GetResultNumber(int result) const
{
    const CPhotometryResult* r = Result(result);
    return r ? r->m_nNumber : -1;
}

int CPhotometryList::IsResultSelected(int result) const
{
    const CPhotometryResult* r = Result(result);
    return r ? r->m_bSelected : 0;
}

int CPhotometryList::IsResultMeasurable(int result) const
{
    const CPhotometryResult* r = Result(result);
    return r ? r->m_bMeasurable : 0;
}

// Compute works out m_dNet for totals, where count is the star's pixel count. For a bad row the
// outputs stay as they were.
void CPhotometryList::GetResultValue(int result, int* count, double* value) const
{
    const CPhotometryResult* r = Result(result);
    const CPhotometryAperture* a = ResultAperture(result);
    if (!r || !a) return;
    if (count) *count = a->m_nCount;
    if (value) *value = r->m_dNet;
}

int CPhotometryList::GetResultStats(int result, int* count, double* sum, double* mean, double* deviation) const
{
    const CPhotometryAperture* a = ResultAperture(result);
    if (!a) return 0;
    if (count) *count = a->m_nCount;
    if (sum) *sum = a->m_dSum;
    if (mean) *mean = a->m_nCount > 0 ? a->m_dSum / a->m_nCount : 0.0;
    if (deviation) *deviation = a->m_dDeviation;
    return 1;
}

void CPhotometryList::GetResultGeometry(int result, double* x, double* y, double* outerX, double* outerY,
                                        double* innerX, double* innerY) const
{
    const CPhotometryAperture* a = ResultAperture(result);
    if (!a) return;
    if (x) *x = a->m_dX;
    if (y) *y = a->m_dY;
    if (outerX) *outerX = a->m_dOuterRx;
    if (outerY) *outerY = a->m_dOuterRy;
    if (innerX) *innerX = a->m_dInnerRx;
    if (innerY) *innerY = a->m_dInnerRy;
}

double CPhotometryList::GetMagnitude(int result) const
{
    const CPhotometryAperture* a = ResultAperture(result);
    return a ? a->m_dMagnitude : CPhotometryAperture::kNoMagnitude;
}

// The value lives in the aperture, so it survives Compute and is read back through both the star
// row and its total.
void CPhotometryList::SetMagnitude(int result, double magnitude)
{
    const CPhotometryResult* r = Result(result);
    if (r && r->m_nAperture >= 0 && r->m_nAperture < GetApertureCount())
        m_Apertures[r->m_nAperture].m_dMagnitude = magnitude;
}

// Takes an aperture index, unlike the result getters above.
int CPhotometryList::GetMode(int aperture) const
{
    const CPhotometryAperture* a = GetAperture(aperture);
    return a ? a->m_nMode : -1;
}

// ---- the result block

namespace {

const char* const kColumnNames[] = {"番号", "ObjX", "ObjY", "Obj径", "ObjPix", "Obj総ｶｳﾝﾄ", "Obj平均", "ObjSD",
                                    "SkyX", "SkyY", "Sky内径", "Sky幅", "SkyPix", "Sky総ｶｳﾝﾄ", "Sky平均", "SkySD",
                                    "測光結果", "測光方法"};
const char kTextNames[] =
    "番号   ObjX    ObjY   Obj径  ObjPix   Obj総ｶｳﾝﾄ    Obj平均   ObjSD    SkyX    SkyY  Sky内径  Sky幅  SkyPix   "
    "Sky総ｶｳﾝﾄ   Sky平均    SkySD     測光結果   測光方法";
const char kTextNamesHigh[] =
    "番号   ObjX    ObjY   Obj径  ObjPix   Obj総ｶｳﾝﾄ        Obj平均   ObjSD    SkyX    SkyY  Sky内径  Sky幅  "
    "SkyPix   Sky総ｶｳﾝﾄ       Sky平均    SkySD     測光結果   測光方法";
const int kRuleWidths[] = {4, 7, 7, 7, 6, 13, 8, 8, 7, 7, 7, 7, 6, 13, 8, 8, 13, 8};
constexpr const char* kMagnitudeCsv = "\"光度\"";
constexpr const char* kMagnitudeName = "  光度";
constexpr const char* kMagnitudeRule = "------";

CString Rule(BOOL highPrecision)
{
    CString rule;
    for (int i = 0; i < 18; ++i) {
        if (i) rule += " ";
        // Columns 6 and 14 are the two means, which grow from 8 to 12 characters in high
        // precision, as in WriteStar's formats.
        const int width = kRuleWidths[i] + ((highPrecision && (i == 6 || i == 14)) ? 4 : 0);
        rule += CString(std::string(width, '-').c_str());
    }
    return rule;
}

}  // namespace

void CPhotometryList::WriteHeader(CString* text, BOOL csv, BOOL magnitudes, BOOL highPrecision) const
{
    if (csv) {
        for (int i = 0; i < 18; ++i) text->AppendFormat("%s\"%s\"", i ? "," : "", kColumnNames[i]);
        *text += "\n";
        if (magnitudes) *text += kMagnitudeCsv;
        *text += "\n";
        return;
    }
    if (highPrecision) {
        text->AppendFormat("%s%s\n", kTextNamesHigh, magnitudes ? kMagnitudeName : "");
        text->AppendFormat("%s%s\n", Rule(TRUE).GetString(), magnitudes ? kMagnitudeRule : "");
        return;
    }
    text->AppendFormat("%s\n", kTextNames);
    if (magnitudes) text->AppendFormat("%s\n", kMagnitudeName);
    text->AppendFormat("%s\n", Rule(FALSE).GetString());
    if (magnitudes) text->AppendFormat("%s\n", kMagnitudeRule);
}

// Expects i at a star row with its sky and total at i + 1 and i + 2, as Compute lays them out; if
// one is missing or the third is no total, nothing is written.
void CPhotometryList::WriteStar(CString* text, int i, BOOL csv, BOOL magnitudes, BOOL highPrecision) const
{
    const CPhotometryAperture* star = ResultAperture(i);
    const CPhotometryAperture* sky = ResultAperture(i + 1);
    const CPhotometryResult* total = Result(i + 2);
    if (!star || !sky || !total || total->m_nKind != 2) return;
    const char* sep = csv ? ", " : " ";
    // The limit of 9999.9 prints as 9999.90, which just fills the seven characters of the column.
    auto coordinate = [](double v) { return Clamp(v, 0.0, 9999.9); };
    auto stats = [&](const CPhotometryAperture& a) {
        const double mean = a.m_nCount > 0 ? a.m_dSum / a.m_nCount : 0.0;
        CString s;
        s.Format(highPrecision ? "%6d%s%13.2f%s%12.6f%s%8.2f" : "%6d%s%13.2f%s%8.2f%s%8.2f", a.m_nCount, sep,
                 a.m_dSum, sep, mean, sep, a.m_dDeviation);
        return s;
    };
    const char* end = csv ? "," : "";
    CString line;
    line.Format("%4d%s%7.2f%s%7.2f%s%7.2f%s", std::clamp(star->m_nNumber, 1, 9999), sep, coordinate(star->m_dX),
                sep, coordinate(star->m_dY), sep, coordinate(star->m_dOuterRx), end);
    line.AppendFormat(" %s%s", stats(*star).GetString(), end);
    line.AppendFormat(" %7.2f%s%7.2f%s%7.2f%s%7.2f%s", coordinate(sky->m_dX), sep, coordinate(sky->m_dY), sep,
                      coordinate(sky->m_dInnerRx), sep, coordinate(sky->m_dOuterRx - sky->m_dInnerRx), end);
    line.AppendFormat(" %s%s", stats(*sky).GetString(), end);
    // The net count as measured, zero and negative included: the file keeps the number, where the window
    // says that the star could not be measured.
    line.AppendFormat(" %13.2f%s%s", total->m_dNet, sep, CPhotometryAperture::ModeText(star->m_nMode));
    if (magnitudes) {
        // kNoMagnitude is a marker rather than a computed value, so it is compared for equality;
        // the six characters of dashes keep the column width.
        if (star->m_dMagnitude == CPhotometryAperture::kNoMagnitude)
            line += csv ? ", --.---" : " --.---";
        else
            line.AppendFormat(csv ? ", %6.3f" : " %6.3f", star->m_dMagnitude);
    }
    *text += line;
    *text += "\n";
}

// Appends to text without clearing it, and returns 0 only for a null pointer. Compute runs before
// the output so that the rows match the present apertures. Each star row starts a line, and an
// empty list gives just the header.
int CPhotometryList::WriteResults(CString* text, BOOL csv, BOOL magnitudes)
{
    if (!text) return 0;
    int highPrecision = 0;
    CRegistry::Read("Photometry", "HighPrecision", 0, &highPrecision, CRegistry::flag);
    Compute();
    WriteHeader(text, csv, magnitudes, highPrecision);
    for (int i = 0; i < GetResultCount(); ++i)
        if (m_Results[i].m_nKind == 0) WriteStar(text, i, csv, magnitudes, highPrecision);
    return 1;
}
