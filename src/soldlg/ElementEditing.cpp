/*
 * Computes one orbital element from others and checks an editor page, reading and writing the
 * field texts through CElementForm. A derived value is printed with about as many decimals as the
 * text it came from, so it claims no more precision than was typed. T and M are converted into
 * each other through the mean motion, for which OrbitForTime first settles a. No state is kept
 * between calls except the texts in the form, so ElmCheckPage derives T and M before it checks the
 * dates. The first failed check ends the run with its message id.
 */
#include "ElementEditing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "AngleMath.h"
#include "Cp932.h"
#include "ElementRecord.h"
#include "EphCalc.h"
#include "FwNumbers.h"

namespace {

// The e, q and epoch ids carry the same values as the IDC_ELM_ constants of the header, and the
// two sets must stay equal.
constexpr int IDC_E = 1008, IDC_Q = 1057;
constexpr int IDC_T_YEAR = 1081, IDC_T_MONTH = 1069, IDC_T_DAY = 1068;
constexpr int IDC_EPOCH_YEAR = 1015, IDC_EPOCH_MONTH = 1010, IDC_EPOCH_DAY = 1009;
constexpr int IDC_FROM_YEAR = 1036, IDC_FROM_MONTH = 1035, IDC_FROM_DAY = 1034;
constexpr int IDC_TO_YEAR = 1039, IDC_TO_MONTH = 1038, IDC_TO_DAY = 1037;
constexpr int IDC_ID = 1020;

// Neighbouring doubles lie at least 1.1e-16 from 1, so this tolerance matches e exactly equal to
// 1.
constexpr double kParabolaEps = 1e-16;
constexpr double kZero = 1e-12;
constexpr double kGauss = 0.01720209895;  // radians per day
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

bool Blank(const CString& s)
{
    CString t = s;
    t.Trim();
    return t.IsEmpty();
}
double Num(const CString& s) { return FwAtof(s.Left(20)); }

// Digits after the point of a number's text.
int DecimalsOf(const CString& text)
{
    const int point = text.Find('.');
    if (point < 0) return 0;
    int d = 0;
    for (int i = point + 1; i < text.GetLength() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++d;
    return d;
}

// Reads e, q and a as the conversions of T and M need them; 0 or the message id.
int OrbitForTime(CElementForm& form, double& e, double& q, double& a)
{
    // Past 0.95 the conversion is refused, so 1 - e is at least 0.05 in the divisions that follow.
    e = Num(form.Get(IDC_E));
    if (e > 0.95) return 13230;
    const CString qText = form.Get(IDC_Q), aText = form.Get(IDC_ELM_A);
    q = Num(qText);
    a = Num(aText);
    const bool qZero = std::fabs(q) < kZero, aZero = std::fabs(a) < kZero;
    // One distance is enough, but two must agree. With e 0.5, q "1.23" and a "2.5" the rounding is
    // 0.025 + 0.005 = 0.03; (1 - e) * a is 1.25, which differs from q by 0.02, so the pair passes.
    if (qZero && aZero) return 13230;
    // q and a agree when they differ by no more than the rounding of their texts (one is derived from the
    // other with the decimals of the text it came from).
    const double rounding = 0.5 * std::pow(10.0, -DecimalsOf(aText)) * std::fabs(1 - e) +
                            0.5 * std::pow(10.0, -DecimalsOf(qText));
    if (qZero) {
        q = (1 - e) * a;
        if (std::fabs(q) < kZero) return 13238;
    } else if (!aZero && std::fabs(q - (1 - e) * a) > std::max(1e-5, rounding * 1.000001)) {
        return 13230;
    }
    // a is taken from q even when both were entered, so q decides within the tolerance.
    a = q / (1 - e);
    return 0;
}

// The fraction of the day is cut off before the check: "15.75" is tested as day 15.
bool DateExists(const CString& year, const CString& month, const CString& day)
{
    tagADATE d{std::atoi(year), std::atoi(month), int(FwAtof(day)), 0, 0, 0.0, 0.0};
    return CheckDate(&d) != 0;
}

// The Julian date of the whole day; two times on the same date compare equal.
double DateJd(const CString& year, const CString& month, const CString& day)
{
    tagADATE d{std::atoi(year), std::atoi(month), int(FwAtof(day)), 0, 0, 0.0, 0.0};
    return GetJd(&d);
}

// 0 all blank, 1 all filled, -1 partly.
int Filled(CElementForm& form, int y, int m, int d)
{
    // The count of filled fields separates a date left out on purpose (0) from one half typed (1
    // or 2).
    const int n = int(!Blank(form.Get(y))) + int(!Blank(form.Get(m))) + int(!Blank(form.Get(d)));
    return n == 0 ? 0 : n == 3 ? 1 : -1;
}

}  // namespace

CString ElmFormatLike(double value, const CString& source, int maxDecimals, bool noPointPlain)
{
    const std::string s(static_cast<const char*>(source));
    const size_t start = s.find_first_of("0123456789.");
    const size_t point = start == std::string::npos ? std::string::npos : s.find('.', start);
    CString out;
    if (point == std::string::npos && noPointPlain) {
        out.Format("%.0f", value);
        return out;
    }
    int d = 0;
    if (point != std::string::npos)
        for (size_t i = point + 1; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++d;
    d = std::min(d, maxDecimals);
    // Room for one or two integer digits, the point and d decimals: 2.5 after "1.234" gives
    // "%5.3f" and "2.500". The width is a minimum, so a larger value is not cut. With no decimals
    // there is no point either, and 7 comes out with a leading blank.
    const int w = value >= 10 ? d + 3 : d + 2;
    CString format;
    format.Format("%%%d.%df", w, d);
    out.Format(format, value);
    return out;
}

// The text of a sets the decimals: e 0.1 and a "2.766" give 2.4894, shown as "2.489". When e is 1
// or an input is blank, q is cleared so that no stale value stays.
void ElmDeriveQ(CElementForm& form)
{
    const CString eText = form.Get(IDC_E).Left(20), aText = form.Get(IDC_ELM_A).Left(20);
    const double e = FwAtof(eText);
    if (Blank(eText) || std::fabs(e - 1) < kParabolaEps || Blank(aText)) return form.Set(IDC_Q, "");
    form.Set(IDC_Q, ElmFormatLike((1 - e) * FwAtof(aText), aText, 8, true));
}

// The reverse of ElmDeriveQ: e 0.1 and q "2.489" give 2.7656, shown as "2.766". The test for e
// equal to 1 must come before the division by 1 - e.
void ElmDeriveA(CElementForm& form)
{
    const CString eText = form.Get(IDC_E).Left(20), qText = form.Get(IDC_Q).Left(20);
    const double e = FwAtof(eText);
    if (Blank(eText) || std::fabs(e - 1) < kParabolaEps || Blank(qText)) return form.Set(IDC_ELM_A, "");
    const double a = FwAtof(qText) / (1 - e);
    if (a < 0 || a > 99.99999994) return form.Set(IDC_ELM_A, "");
    form.Set(IDC_ELM_A, ElmFormatLike(a, qText, 8, true));
}

void ElmShowPeriod(CElementForm& form, int distanceMode)
{
    const CString eText = form.Get(IDC_E);
    const double e = Num(eText);
    const CString distance = form.Get(distanceMode ? IDC_Q : IDC_ELM_A);
    if (Blank(eText) || std::fabs(e - 1) < kParabolaEps || e >= 1 || Blank(distance))
        return form.Set(IDC_ELM_PERIOD, "");
    const double a = distanceMode ? Num(distance) / (1 - e) : Num(distance);
    // Kepler's third law, a to the power 1.5, rounded to hundredths of a year: a = 2.766 gives
    // 4.60.
    const double p = std::floor(a * std::sqrt(a) * 1.0000014094930338 * 100 + 0.5) * 0.01;
    CString text;
    // Written as a negation so that a NaN, which a negative a yields through the square root, also
    // clears the field. From 999.5 on, "%.0f" would need four digits.
    if (!(p < 999.5)) text = "";
    else if (p >= 100) text.Format("%.0f", p);
    else if (p >= 10) text.Format("%4.1f", p);
    else if (p >= 1) text.Format("%4.2f", p);
    else text.Format("%5.3f", p);
    form.Set(IDC_ELM_PERIOD, text);
}

// Needs the epoch, M and a usable orbit; on failure it returns before T is touched.
int ElmTFromEpochM(CElementForm& form)
{
    const CString y = form.Get(IDC_EPOCH_YEAR), m = form.Get(IDC_EPOCH_MONTH), d = form.Get(IDC_EPOCH_DAY);
    const CString mText = form.Get(IDC_ELM_M);
    if (Blank(y) || Blank(m) || Blank(d) || Blank(mText)) return 13241;
    double e, q, a;
    if (const int why = OrbitForTime(form, e, q, a)) return why;
    const double mRad = FwAtof(mText) * 0.017453292519943295;
    const double jdEpoch = CalcJd(std::atoi(y), std::atoi(m), FwAtof(d));
    const double n = kGauss / (a * std::sqrt(a));
    // M below 180 degrees puts T before the epoch, otherwise after it, which picks the nearer
    // perihelion for M within 0 to 360. With a = 1, M = 90 gives T about 91.3 days before the
    // epoch and M = 270 about 91.3 days after.
    const double t = mRad < kPi ? jdEpoch - mRad / n : jdEpoch + (kTwoPi - mRad) / n;
    int ty = 0, tm = 0;
    double td = 0;
    JdToDate(t, &ty, &tm, &td);
    CString text;
    text.Format("%d", ty);
    form.Set(IDC_T_YEAR, text);
    text.Format("%d", tm);
    form.Set(IDC_T_MONTH, text);
    // The day of T takes the decimals of M, at most six.
    form.Set(IDC_T_DAY, ElmFormatLike(td, mText, 6, false));
    return 0;
}

// Multiplies the days from T to the epoch by the mean motion in degrees; the day of T sets the
// decimals of M.
int ElmMFromTEpoch(CElementForm& form)
{
    const CString y = form.Get(IDC_EPOCH_YEAR), m = form.Get(IDC_EPOCH_MONTH), d = form.Get(IDC_EPOCH_DAY);
    const CString ty = form.Get(IDC_T_YEAR), tm = form.Get(IDC_T_MONTH), td = form.Get(IDC_T_DAY);
    if (Blank(y) || Blank(m) || Blank(d) || Blank(ty) || Blank(tm) || Blank(td)) return 13241;
    double e, q, a;
    if (const int why = OrbitForTime(form, e, q, a)) return why;
    const double jdT = CalcJd(std::atoi(ty), std::atoi(tm), FwAtof(td));
    const double jdEpoch = CalcJd(std::atoi(y), std::atoi(m), FwAtof(d));
    const double mean = degmal((jdEpoch - jdT) * kGauss / (a * std::sqrt(a)) * 57.29577951308232);
    CString text = ElmFormatLike(mean, td, 6, false);
    // ElmFormatLike pads a short number without decimals with a blank, which is removed here.
    text.TrimLeft();
    form.Set(IDC_ELM_M, text);
    return 0;
}

ElmCheckResult ElmCheckPage(CElementForm& form, int timeMode, int distanceMode,
                            const std::vector<std::string>& objectIds, int skipIndex, bool deriveT)
{
    if (distanceMode) {
        const double q = Num(form.Get(IDC_Q));
        if (q <= 1e-6) return {13240, IDC_Q};
        if (q >= 100) return {13239, IDC_Q};
    } else {
        // With a entered, q is still what gets range-checked, so the field of q must be filled
        // before this call; the focus goes to a, the field the user typed in.
        const double q = Num(form.Get(IDC_Q));
        if (q <= 0 || q >= 100) return {13231, IDC_ELM_A};
        if (Num(form.Get(IDC_E)) > 0.999999) return {13244, IDC_ELM_A};
    }
    if (!timeMode && deriveT) {
        if (const int why = ElmTFromEpochM(form)) return {why, IDC_ELM_M};
        // M is computed again from the T just rounded, so that the two texts agree. The result can
        // be ignored: the call above passed the same orbit checks and filled T.
        ElmMFromTEpoch(form);
    }
    const int from = Filled(form, IDC_FROM_YEAR, IDC_FROM_MONTH, IDC_FROM_DAY);
    const int to = Filled(form, IDC_TO_YEAR, IDC_TO_MONTH, IDC_TO_DAY);
    if (from < 0) return {13236, IDC_FROM_YEAR};
    if (to < 0) return {13237, IDC_TO_YEAR};
    if (Filled(form, IDC_EPOCH_YEAR, IDC_EPOCH_MONTH, IDC_EPOCH_DAY) < 0) return {13235, IDC_EPOCH_YEAR};
    double jdFrom = 0, jdTo = 0;
    if (from > 0) {
        if (!DateExists(form.Get(IDC_FROM_YEAR), form.Get(IDC_FROM_MONTH), form.Get(IDC_FROM_DAY)))
            return {13228, IDC_FROM_YEAR};
        jdFrom = DateJd(form.Get(IDC_FROM_YEAR), form.Get(IDC_FROM_MONTH), form.Get(IDC_FROM_DAY));
    }
    if (to > 0) {
        if (!DateExists(form.Get(IDC_TO_YEAR), form.Get(IDC_TO_MONTH), form.Get(IDC_TO_DAY)))
            return {13228, IDC_TO_YEAR};
        jdTo = DateJd(form.Get(IDC_TO_YEAR), form.Get(IDC_TO_MONTH), form.Get(IDC_TO_DAY));
    }
    // The same day at both ends is refused too. With one end left blank there is nothing to
    // compare.
    if (from > 0 && to > 0 && jdFrom >= jdTo) return {13245, IDC_FROM_YEAR};
    const bool dateOk = timeMode ? DateExists(form.Get(IDC_T_YEAR), form.Get(IDC_T_MONTH), form.Get(IDC_T_DAY))
                                 : DateExists(form.Get(IDC_EPOCH_YEAR), form.Get(IDC_EPOCH_MONTH), form.Get(IDC_EPOCH_DAY));
    if (!dateOk) return {13227, IDC_T_YEAR};
    CString id = form.Get(IDC_ID);
    id.Trim();
    if (id.IsEmpty()) return {13233, IDC_ID};
    // The trimmed text goes back into the form, so what is stored is what was compared.
    form.Set(IDC_ID, id);
    const std::string key = ElementIdKey(AfxToCp932(id));
    // The edited object is skipped, or keeping its own identification would count as a duplicate.
    for (int i = 0; i < int(objectIds.size()); ++i)
        if (i != skipIndex && ElementIdKey(objectIds[size_t(i)]) == key) return {13232, IDC_ID};
    return {};
}
