/*
 * Turns the two text lines of a satellite element set into an orbit and computes the satellite's
 * position and velocity at a given number of minutes from its epoch, using the SGP4 model with its
 * deep-space branch. ParseTwoLineElements checks the text and converts it to radians and minutes;
 * Sgp4Orbit::Make passes those elements to Sgp4Init::Run, which derives the orbit's constants
 * once. At only reads these constants, so times can be asked for in any order and the same time
 * gives the same state. Inside the model lengths are Earth radii and times minutes; kilometres and
 * seconds appear only in the result.
 */
#include "Sgp4.h"

#include <cmath>
#include <cstdlib>
#include "FwNumbers.h"

namespace chart {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;
constexpr double kX2o3 = 2.0 / 3.0;
// WGS-72, the constants the element sets are fitted with.
constexpr double kMu = 398600.8;            // km^3/s^2
constexpr double kEarthRadius = 6378.135;   // km
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3oJ2 = kJ3 / kJ2;
// The factor 60 turns seconds into minutes; the value is about 0.0743669. With it, the mean motion
// n in rad/min and the semi-major axis a in Earth radii obey n = kXke / a^1.5, the relation used
// in both directions below.
const double kXke = 60.0 / std::sqrt(kEarthRadius * kEarthRadius * kEarthRadius / kMu);  // sqrt(mu), er^1.5/min
constexpr double kMinutesPerDay = 1440.0;

// ---- element lines ----

std::string_view Field(std::string_view line, size_t from, size_t to) { return line.substr(from - 1, to - from + 1); }

// Strips blanks only, not tabs. It returns an owned string, so that c_str() ends at the field and
// not somewhere later in the element line.
std::string Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// A plain decimal number (blanks around it allowed); nullopt for anything else.
std::optional<double> Decimal(std::string_view s)
{
    const std::string t = Trimmed(s);
    // The characters are checked here, before conversion, because strtod-style parsing would also
    // take exponents, "inf" or "nan" and would stop quietly at trailing text.
    if (t.empty() || t.size() > 20) return std::nullopt;
    bool digit = false, point = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        // A sign counts only in first place: "-1.5" passes, "1-5" reaches the digit test and is
        // refused.
        if ((c == '+' || c == '-') && i == 0) continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digit = true;
    }
    // Refuses texts made of a sign or point alone, such as "+.".
    if (!digit) return std::nullopt;
    return FwStrtod(t.c_str(), nullptr);
}

// The lines' packed form " 12345-3" = 0.12345e-3 (sign of the mantissa, implied point, signed exponent).
std::optional<double> Packed(std::string_view s)
{
    std::string t = Trimmed(s);
    // A blank field means no drag term and reads as zero; it is not an error.
    if (t.empty()) return 0.0;
    double sign = 1.0;
    if (t[0] == '-' || t[0] == '+') {
        sign = t[0] == '-' ? -1.0 : 1.0;
        t.erase(0, 1);
    }
    // An exponent needs two characters, its sign and its digit. This test also keeps the index
    // size() - 2 below from wrapping around.
    if (t.size() < 2) return std::nullopt;
    const char es = t[t.size() - 2];
    if (es != '-' && es != '+') {
        auto plain = Decimal(t);  // some writers leave the exponent out
        // With no exponent the point still stands before the first digit, so the integer is
        // divided by ten once per digit: "12345" gives 12345 * 10^-5 = 0.12345.
        return plain ? std::optional<double>(sign * *plain * std::pow(10.0, -double(t.size()))) : std::nullopt;
    }
    const char ed = t.back();
    const std::string mantissa = t.substr(0, t.size() - 2);
    if (ed < '0' || ed > '9' || mantissa.empty() || mantissa.size() > 8) return std::nullopt;
    for (char c : mantissa)
        if (c < '0' || c > '9') return std::nullopt;
    // For " 12345-3" the mantissa is "12345", m is 0.12345 and the result 0.12345 * 10^-3 =
    // 0.00012345. The text is converted as "0.12345", so leading zeros of the mantissa keep their
    // weight.
    const double m = FwStrtod(("0." + mantissa).c_str(), nullptr);
    return sign * m * std::pow(10.0, (es == '-' ? -1 : 1) * (ed - '0'));
}

bool ChecksumOk(std::string_view line)
{
    // Sums columns 1 to 68, a digit counting its value and a minus sign one, and compares the last
    // decimal of the sum with column 69. The characters "1 25544-" alone add up to 21 + 1 = 22.
    // The line must already be known to have 69 characters, as the indexes are fixed.
    int sum = 0;
    for (size_t i = 0; i < 68; ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') sum += c - '0';
        else if (c == '-') sum += 1;
    }
    return line[68] >= '0' && line[68] <= '9' && sum % 10 == line[68] - '0';
}

bool Printable(std::string_view line)
{
    // The cast gives the same bounds whether char is signed or not on the platform.
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return true;
}

// Julian date of 0h UT on January 1 of a Gregorian year.
double JdOfYear(int year)
{
    // Counts the complete years before this one; the integer divisions add their leap days. For
    // 2000, y is 1999: 729635 days plus 499 - 19 + 4 leap days plus 1721425.5 gives 2451544.5.
    const int y = year - 1;
    return 1721425.5 + 365.0 * y + y / 4 - y / 100 + y / 400;
}

}  // namespace

// Checks run from the outer form inwards: length, characters, checksum, satellite number, number
// syntax, then ranges. The first failure writes its reason to `why` and returns nullopt; on
// success `why` is left as it was. Angles leave in radians, mean motion in radians per minute.
std::optional<TwoLineElements> ParseTwoLineElements(std::string_view l1, std::string_view l2, std::string& why)
{
    auto bad = [&why](const char* reason) {
        why = reason;
        return std::nullopt;
    };
    while (!l1.empty() && (l1.back() == ' ' || l1.back() == '\r')) l1.remove_suffix(1);
    while (!l2.empty() && (l2.back() == ' ' || l2.back() == '\r')) l2.remove_suffix(1);
    // The length tests come first, so the fixed column accesses here, in ChecksumOk and in the
    // Field calls stay inside the lines.
    if (l1.size() != 69 || l2.size() != 69 || l1[0] != '1' || l2[0] != '2' || l1[1] != ' ' || l2[1] != ' ')
        return bad("element lines are not 69 columns starting with 1 and 2");
    if (!Printable(l1) || !Printable(l2)) return bad("element line holds a control or non-ASCII character");
    if (!ChecksumOk(l1) || !ChecksumOk(l2)) return bad("element line checksum does not match");
    TwoLineElements t;
    // Field takes the 1-based inclusive columns of the format, so (3, 7) reads indexes 2 to 6. The
    // number is kept as text because letters are allowed in it.
    t.number = Trimmed(Field(l1, 3, 7));
    if (t.number.empty() || t.number != Trimmed(Field(l2, 3, 7))) return bad("element lines name different satellites");
    for (char c : t.number)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return bad("catalogue number is malformed");

    auto year = Decimal(Field(l1, 19, 20));
    auto day = Decimal(Field(l1, 21, 32));
    auto bstar = Packed(Field(l1, 54, 61));
    auto incl = Decimal(Field(l2, 9, 16));
    auto node = Decimal(Field(l2, 18, 25));
    // The column holds only the decimals, with the point implied: "0006703" becomes 0.0006703.
    auto ecc = Decimal("0." + Trimmed(Field(l2, 27, 33)));
    auto argp = Decimal(Field(l2, 35, 42));
    auto mean = Decimal(Field(l2, 44, 51));
    auto motion = Decimal(Field(l2, 53, 63));
    if (!year || !day || !bstar || !incl || !node || !ecc || !argp || !mean || !motion)
        return bad("element line holds a malformed number");
    // Decimal sees the trimmed text behind a "0." and would therefore accept an empty field as 0,
    // or read a blank-padded "     67" as 0.67. Looking at the raw columns refuses both, as well
    // as signs.
    if (Field(l2, 27, 33).find_first_not_of("0123456789") != std::string_view::npos)
        return bad("eccentricity is malformed");
    // Day 1.0 is the start of January 1, so values up to but not including 367 cover a leap year's
    // last day. Mean motion is still in revolutions per day here, and zero is refused because Run
    // divides by it.
    if (*year < 0 || *year > 99 || *day < 1.0 || *day >= 367.0 || *incl < 0 || *incl > 180 || *node < 0 ||
        *node >= 360 || *ecc >= 1.0 || *argp < 0 || *argp >= 360 || *mean < 0 || *mean >= 360 || *motion <= 0 ||
        *motion > 20 || std::fabs(*bstar) > 1.0)
        return bad("element out of range");
    // Two-digit years turn at 57, as the format has it: 56 is 2056, 57 is 1957.
    const int y = int(*year) < 57 ? 2000 + int(*year) : 1900 + int(*year);
    // The day count starts at 1, hence the subtraction. Year 2008 with day 264.51782528 gives
    // 2454466.5 + 263.51782528 = 2454730.01782528.
    t.epochJd = JdOfYear(y) + *day - 1.0;
    t.bstar = *bstar;
    t.inclination = *incl * kDeg;
    t.node = *node * kDeg;
    t.eccentricity = *ecc;
    t.perigee = *argp * kDeg;
    t.meanAnomaly = *mean * kDeg;
    // Revolutions per day to radians per minute: 15.5 becomes 15.5 * 2 pi / 1440, about 0.0676.
    t.meanMotion = *motion * kTwoPi / kMinutesPerDay;
    return t;
}

// Evaluates the Greenwich sidereal time polynomial in seconds of time, t being Julian centuries
// from J2000. Since 240 seconds of time make one degree, s * kDeg / 240 is in radians; at t = 0
// this is 67310.54841 / 240 = 280.46 degrees. fmod keeps the sign of its argument, so dates that
// come out negative are lifted by one turn.
double Sgp4SiderealAngle(double jdUt1)
{
    const double t = (jdUt1 - 2451545.0) / 36525.0;
    double s = -6.2e-6 * t * t * t + 0.093104 * t * t + (876600.0 * 3600.0 + 8640184.812866) * t + 67310.54841;
    s = std::fmod(s * kDeg / 240.0, kTwoPi);
    return s < 0.0 ? s + kTwoPi : s;
}

// ---- the deep-space terms ----

namespace {

// Lunar and solar quantities at epoch shared by the deep-space initialisation steps.
struct DsCommon {
    double snodm, cnodm, sinim, cosim, sinomm, cosomm, day, emsq, gam, rtemsq;
    // The s and z members are rewritten on each pass of DeepCommon's loop and end up with the
    // Moon's values. The ss and sz members are the copies of the Sun's values taken after the
    // first pass.
    double s1, s2, s3, s4, s5, s6, s7, ss1, ss2, ss3, ss4, ss5, ss6, ss7;
    double sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31, sz32, sz33;
    double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
    // Amplitudes of the periodic terms that At evaluates. Those starting with "se", "si", "sl",
    // "sg" and "sh" come from the Sun's pass, the others from the Moon's.
    double e3, ee2, se2, se3, sgh2, sgh3, sgh4, sh2, sh3, si2, si3, sl2, sl3, sl4;
    double xgh2, xgh3, xgh4, xh2, xh3, xi2, xi3, xl2, xl3, xl4, zmol, zmos;
};

// Computes how the Sun and the Moon act on the orbit's plane and ellipse at epoch. `epoch` is in
// days from 1949 December 31 0h and `tc` in minutes after it. Run copies the periodic amplitudes
// into the orbit, while DeepInit uses the raw s and z terms for the secular rates.
DsCommon DeepCommon(double epoch, double ep, double argpp, double tc, double inclp, double nodep, double np)
{
    constexpr double zes = 0.01675, zel = 0.05490, c1ss = 2.9864797e-6, c1l = 4.7968065e-7, zsinis = 0.39785416,
                     zcosis = 0.91744867, zcosgs = 0.1945905, zsings = -0.98088458;
    DsCommon d{};
    const double nm = np, em = ep;
    d.snodm = std::sin(nodep);
    d.cnodm = std::cos(nodep);
    d.sinomm = std::sin(argpp);
    d.cosomm = std::cos(argpp);
    d.sinim = std::sin(inclp);
    d.cosim = std::cos(inclp);
    d.emsq = em * em;
    const double betasq = 1.0 - d.emsq;
    d.rtemsq = std::sqrt(betasq);

    // Moves the day count to the origin JD 2415020.0 that the lunar and solar series below use:
    // 2433281.5 - 2415020.0 = 18261.5.
    d.day = epoch + 18261.5 + tc / 1440.0;
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * d.day, kTwoPi);
    const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
    // The Moon's inclination to the equator follows from its node. zcosil stays between about
    // 0.878 and 0.949, so zsinil is well away from zero in the divisions that follow.
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    d.gam = 5.8351514 + 0.0019443680 * d.day;
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    zx = std::atan2(zx, zy);
    zx = d.gam + zx - xnodce;
    const double zcosgl = std::cos(zx), zsingl = std::sin(zx);

    // The Sun's terms first, then the Moon's.
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis, zcosh = d.cnodm, zsinh = d.snodm, cc = c1ss;
    const double xnoi = 1.0 / nm;
    // The same formulas serve both bodies. Pass one runs with the Sun's direction and strength;
    // its end stores the results and loads the Moon's values into the same variables for pass two.
    for (int lsflg = 1; lsflg <= 2; ++lsflg) {
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        const double a2 = d.cosim * a7 + d.sinim * a8;
        const double a4 = d.cosim * a9 + d.sinim * a10;
        const double a5 = -d.sinim * a7 + d.cosim * a8;
        const double a6 = -d.sinim * a9 + d.cosim * a10;

        const double x1 = a1 * d.cosomm + a2 * d.sinomm;
        const double x2 = a3 * d.cosomm + a4 * d.sinomm;
        const double x3 = -a1 * d.sinomm + a2 * d.cosomm;
        const double x4 = -a3 * d.sinomm + a4 * d.cosomm;
        const double x5 = a5 * d.sinomm;
        const double x6 = a6 * d.sinomm;
        const double x7 = a5 * d.cosomm;
        const double x8 = a6 * d.cosomm;

        d.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        d.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        d.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        d.z1 = 3.0 * (a1 * a1 + a2 * a2) + d.z31 * d.emsq;
        d.z2 = 6.0 * (a1 * a3 + a2 * a4) + d.z32 * d.emsq;
        d.z3 = 3.0 * (a3 * a3 + a4 * a4) + d.z33 * d.emsq;
        d.z11 = -6.0 * a1 * a5 + d.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        d.z12 = -6.0 * (a1 * a6 + a3 * a5) + d.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        d.z13 = -6.0 * a3 * a6 + d.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        d.z21 = 6.0 * a2 * a5 + d.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        d.z22 = 6.0 * (a4 * a5 + a2 * a6) + d.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        d.z23 = 6.0 * a4 * a6 + d.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // These three lines double the value just computed and add a last term, so they must run
        // once and after z1 to z3 and z31 to z33 have been set above.
        d.z1 = d.z1 + d.z1 + betasq * d.z31;
        d.z2 = d.z2 + d.z2 + betasq * d.z32;
        d.z3 = d.z3 + d.z3 + betasq * d.z33;
        d.s3 = cc * xnoi;
        d.s2 = -0.5 * d.s3 / d.rtemsq;
        d.s4 = d.s3 * d.rtemsq;
        d.s1 = -15.0 * em * d.s4;
        d.s5 = x1 * x3 + x2 * x4;
        d.s6 = x2 * x3 + x1 * x4;
        d.s7 = x2 * x4 - x1 * x3;

        // The Sun's results have to be saved now, as the second pass overwrites the s and z
        // members.
        if (lsflg == 1) {
            d.ss1 = d.s1, d.ss2 = d.s2, d.ss3 = d.s3, d.ss4 = d.s4, d.ss5 = d.s5, d.ss6 = d.s6, d.ss7 = d.s7;
            d.sz1 = d.z1, d.sz2 = d.z2, d.sz3 = d.z3;
            d.sz11 = d.z11, d.sz12 = d.z12, d.sz13 = d.z13;
            d.sz21 = d.z21, d.sz22 = d.z22, d.sz23 = d.z23;
            d.sz31 = d.z31, d.sz32 = d.z32, d.sz33 = d.z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // Cosine and sine of the difference between the satellite's node and the angle held in
            // zcoshl and zsinhl, by the subtraction formulas. The Sun's pass used the satellite's
            // node directly.
            zcosh = zcoshl * d.cnodm + zsinhl * d.snodm;
            zsinh = d.snodm * zcoshl - d.cnodm * zsinhl;
            cc = c1l;
        }
    }
    // Phases of Moon and Sun at epoch. At advances them by znl and zns per minute, which match the
    // daily rates here: 0.017201977 / 1440 = 1.19459e-5 for the Sun, and (0.22997150 -
    // 0.0019443680) / 1440 = 1.58352e-4 for the Moon.
    d.zmol = std::fmod(4.7199672 + 0.22997150 * d.day - d.gam, kTwoPi);
    d.zmos = std::fmod(6.2565837 + 0.017201977 * d.day, kTwoPi);

    d.se2 = 2.0 * d.ss1 * d.ss6;
    d.se3 = 2.0 * d.ss1 * d.ss7;
    d.si2 = 2.0 * d.ss2 * d.sz12;
    d.si3 = 2.0 * d.ss2 * (d.sz13 - d.sz11);
    d.sl2 = -2.0 * d.ss3 * d.sz2;
    d.sl3 = -2.0 * d.ss3 * (d.sz3 - d.sz1);
    d.sl4 = -2.0 * d.ss3 * (-21.0 - 9.0 * d.emsq) * zes;
    d.sgh2 = 2.0 * d.ss4 * d.sz32;
    d.sgh3 = 2.0 * d.ss4 * (d.sz33 - d.sz31);
    d.sgh4 = -18.0 * d.ss4 * zes;
    d.sh2 = -2.0 * d.ss2 * d.sz22;
    d.sh3 = -2.0 * d.ss2 * (d.sz23 - d.sz21);

    d.ee2 = 2.0 * d.s1 * d.s6;
    d.e3 = 2.0 * d.s1 * d.s7;
    d.xi2 = 2.0 * d.s2 * d.z12;
    d.xi3 = 2.0 * d.s2 * (d.z13 - d.z11);
    d.xl2 = -2.0 * d.s3 * d.z2;
    d.xl3 = -2.0 * d.s3 * (d.z3 - d.z1);
    d.xl4 = -2.0 * d.s3 * (-21.0 - 9.0 * d.emsq) * zel;
    d.xgh2 = 2.0 * d.s4 * d.z32;
    d.xgh3 = 2.0 * d.s4 * (d.z33 - d.z31);
    d.xgh4 = -18.0 * d.s4 * zel;
    d.xh2 = -2.0 * d.s2 * d.z22;
    d.xh3 = -2.0 * d.s2 * (d.z23 - d.z21);
    return d;
}

}  // namespace

// Fills an orbit's constants (a friend of Sgp4Orbit).
struct Sgp4Init {
    static bool Run(Sgp4Orbit& o, const TwoLineElements& tle, std::string& why);
    static void DeepInit(Sgp4Orbit& o, double epoch, double eccsq, double xpidot, double tc, double inclm,
                         double nm, const DsCommon& d);
};

// Sets the secular lunar-solar rates and, for resonant orbits, the constants of the integrator in
// At. It reads m_gsto, m_no, m_ecco, m_mdot, m_nodedot and the epoch angles from the orbit, so Run
// must have filled these before the call.
void Sgp4Init::DeepInit(Sgp4Orbit& o, double epoch, double eccsq, double xpidot, double /*tc*/, double inclm,
                        double nm, const DsCommon& d)
{
    constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7, root22 = 1.7891679e-6,
                     root44 = 7.3636953e-9, root54 = 2.1765803e-9, rptim = 4.37526908801129966e-3,
                     root32 = 3.7393792e-7, root52 = 1.1428639e-7, znl = 1.5835218e-4, zns = 1.19459e-5;
    (void)epoch;
    o.m_irez = 0;
    // The bounds are periods of 1200 and 1800 minutes (2 pi / 0.0052359877 = 1200), which takes in
    // one-day orbits. The next test selects periods of roughly 680 to 761 minutes, but only with
    // an eccentricity of at least 0.5. Other orbits keep 0 and get no integrator.
    if (nm < 0.0052359877 && nm > 0.0034906585) o.m_irez = 1;
    if (nm >= 8.26e-3 && nm <= 9.24e-3 && o.m_ecco >= 0.5) o.m_irez = 2;

    const double ses = d.ss1 * zns * d.ss5;
    const double sis = d.ss2 * zns * (d.sz11 + d.sz13);
    const double sls = -zns * d.ss3 * (d.sz1 + d.sz3 - 14.0 - 6.0 * d.emsq);
    const double sghs = d.ss4 * zns * (d.sz31 + d.sz33 - 6.0);
    double shs = -zns * d.ss2 * (d.sz21 + d.sz23);
    // Within 3 degrees (0.0523599 rad) of an equatorial orbit, in either direction, the node's
    // rate is set to zero, because dividing by the sine of the inclination would blow it up. The
    // separate test for zero below keeps an exactly equatorial orbit from producing 0 / 0.
    if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shs = 0.0;
    if (d.sinim != 0.0) shs = shs / d.sinim;
    const double sgs = sghs - d.cosim * shs;

    o.m_dedt = ses + d.s1 * znl * d.s5;
    o.m_didt = sis + d.s2 * znl * (d.z11 + d.z13);
    o.m_dmdt = sls - znl * d.s3 * (d.z1 + d.z3 - 14.0 - 6.0 * d.emsq);
    const double sghl = d.s4 * znl * (d.z31 + d.z33 - 6.0);
    double shll = -znl * d.s2 * (d.z21 + d.z23);
    if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shll = 0.0;
    o.m_domdt = sgs + sghl;
    o.m_dnodt = shs;
    if (d.sinim != 0.0) {
        // The Moon's node term is divided by the sine here, whereas the Sun's part in shs was
        // divided before it entered sgs. Both reach the perigee rate multiplied by the cosine of
        // the inclination.
        o.m_domdt = o.m_domdt - d.cosim / d.sinim * shll;
        o.m_dnodt = o.m_dnodt + shll / d.sinim;
    }

    const double theta = std::fmod(o.m_gsto, kTwoPi);
    // Without resonance the members set below stay untouched; At reads them only when m_irez is
    // not 0.
    if (o.m_irez == 0) return;
    // The inverse of the semi-major axis in Earth radii.
    const double aonv = std::pow(nm / kXke, kX2o3);
    const double cosim = d.cosim, sinim = d.sinim;
    if (o.m_irez == 2) {
        // Geopotential resonance of 12-hour orbits.
        const double cosisq = cosim * cosim;
        const double em = o.m_ecco, emsq = eccsq;
        const double eoc = em * emsq;
        const double g201 = -0.306 - (em - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g533, g521, g532;
        // The coefficients are piecewise polynomials in the eccentricity, and the groups change
        // pieces at different places: 0.65 here, 0.715 inside for g520, 0.7 for the next three. At
        // 0.68 this group uses its upper fits, g520 the quadratic one, and g521, g532 and g533
        // still their lower ones.
        if (em <= 0.65) {
            g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
            g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
            if (em > 0.715) g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
            else g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
        }
        if (em < 0.7) {
            g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
        }
        const double sini2 = sinim * sinim;
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinim * (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                                               0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                     6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        const double xno2 = nm * nm;
        const double ainv2 = aonv * aonv;
        // temp1 gains one factor aonv at each step below: squared for the root22 terms, cubed for
        // root32, fourth power for root44, fifth for root52 and root54. The assignments therefore
        // depend on their order.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        o.m_d2201 = temp * f220 * g201;
        o.m_d2211 = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        o.m_d3210 = temp * f321 * g310;
        o.m_d3222 = temp * f322 * g322;
        temp1 = temp1 * aonv;
        temp = 2.0 * temp1 * root44;
        o.m_d4410 = temp * f441 * g410;
        o.m_d4422 = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        o.m_d5220 = temp * f522 * g520;
        o.m_d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        o.m_d5421 = temp * f542 * g521;
        o.m_d5433 = temp * f543 * g533;
        // The resonance angle at epoch: mean anomaly plus twice the node minus twice the sidereal
        // angle. At undoes exactly this combination to get the mean anomaly back, so the two must
        // change together.
        o.m_xlamo = std::fmod(o.m_mo + o.m_nodeo + o.m_nodeo - theta - theta, kTwoPi);
        // The rate of that angle without the mean motion itself. The integrator adds its own
        // varying mean motion xni to it, so m_no is taken out here.
        o.m_xfact = o.m_mdot + o.m_dmdt + 2.0 * (o.m_nodedot + o.m_dnodt - rptim) - o.m_no;
    } else {
        // Synchronous resonance of 24-hour orbits.
        const double emsq = d.emsq;
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        // m_del1 first holds the factor common to all three terms. It gets its own final value
        // last, since m_del2 and m_del3 are built from the common factor.
        o.m_del1 = 3.0 * nm * nm * aonv * aonv;
        o.m_del2 = 2.0 * o.m_del1 * f220 * g200 * q22;
        o.m_del3 = 3.0 * o.m_del1 * f330 * g300 * q33 * aonv;
        o.m_del1 = o.m_del1 * f311 * g310 * q31 * aonv;
        // For one-day orbits the angle is mean anomaly plus node plus perigee minus the sidereal
        // angle, again the counterpart of the last step of the integrator in At.
        o.m_xlamo = std::fmod(o.m_mo + o.m_nodeo + o.m_argpo - theta, kTwoPi);
        o.m_xfact = o.m_mdot + xpidot - rptim + o.m_dmdt + o.m_domdt + o.m_dnodt - o.m_no;
    }
}

// Copies the elements and derives every constant that depends on them alone: the corrected mean
// motion, the drag coefficients, the secular rates and, for long periods, the deep-space terms. On
// failure it returns false with a reason in `why` and the orbit only partly filled, so the caller
// must drop it.
bool Sgp4Init::Run(Sgp4Orbit& o, const TwoLineElements& tle, std::string& why)
{
    o.m_epochJd = tle.epochJd;
    o.m_bstar = tle.bstar;
    o.m_inclo = tle.inclination;
    o.m_nodeo = tle.node;
    o.m_ecco = tle.eccentricity;
    o.m_argpo = tle.perigee;
    o.m_mo = tle.meanAnomaly;
    const double epoch = tle.epochJd - 2433281.5;  // days from 1949 December 31 0h

    // Recover the Brouwer mean motion and semi-major axis from the Kozai mean motion of the lines.
    const double ecco = o.m_ecco;
    const double eccsq = ecco * ecco;
    const double omeosq = 1.0 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(o.m_inclo);
    const double cosio2 = cosio * cosio;
    // A first axis from the lines' mean motion gives a first correction; the improved axis adel
    // then gives the final one. Everything after this uses m_no and ao, not tle.meanMotion.
    const double ak = std::pow(kXke / tle.meanMotion, kX2o3);
    const double d1 = 0.75 * kJ2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    o.m_no = tle.meanMotion / (1.0 + del);
    const double ao = std::pow(kXke / o.m_no, kX2o3);
    const double sinio = std::sin(o.m_inclo);
    const double po = ao * omeosq;
    const double con42 = 1.0 - 5.0 * cosio2;
    // Equals 3 cos^2 i - 1, the form At computes anew for deep-space orbits.
    o.m_con41 = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    const double rp = ao * (1.0 - ecco);
    o.m_gsto = Sgp4SiderealAngle(epoch + 2433281.5);
    // The comparisons are negated so that a NaN, which fails every comparison, is refused too.
    if (!(omeosq > 0.0) || !(o.m_no > 0.0) || !std::isfinite(ao)) {
        why = "elements describe no orbit";
        return false;
    }

    const double ss = 78.0 / kEarthRadius + 1.0;
    const double qzms2t = std::pow((120.0 - 78.0) / kEarthRadius, 4);
    // With the perigee below 220 km the higher drag terms are left out, both here and in At.
    o.m_simple = rp < 220.0 / kEarthRadius + 1.0;
    double sfour = ss, qzms24 = qzms2t;
    const double perige = (rp - 1.0) * kEarthRadius;
    // The drag model's reference height of 78 km is lowered for low perigees: a perigee of 140 km
    // gives 140 - 78 = 62 km. Below 98 km it stays at 20 km, the value the formula reaches at 98.
    // Only the last line turns sfour from a height in km into a radius in Earth radii.
    if (perige < 156.0) {
        sfour = perige - 78.0;
        if (perige < 98.0) sfour = 20.0;
        qzms24 = std::pow((120.0 - sfour) / kEarthRadius, 4);
        sfour = sfour / kEarthRadius + 1.0;
    }
    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - sfour);
    o.m_eta = ao * ecco * tsi;
    const double etasq = o.m_eta * o.m_eta;
    const double eeta = ecco * o.m_eta;
    // The absolute value keeps the base of the power 3.5 below from being negative.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * o.m_no *
                       (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * kJ2 * tsi / psisq * o.m_con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    o.m_cc1 = o.m_bstar * cc2;
    double cc3 = 0.0;
    // For nearly circular orbits the division by the eccentricity would blow up, so cc3 stays
    // zero; m_xmcof has the same guard further down because eeta also contains the eccentricity.
    if (ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * kJ3oJ2 * o.m_no * sinio / ecco;
    o.m_x1mth2 = 1.0 - cosio2;
    o.m_cc4 = 2.0 * o.m_no * coef1 * ao * omeosq *
              (o.m_eta * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq) -
               kJ2 * tsi / (ao * psisq) *
                   (-3.0 * o.m_con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                    0.75 * o.m_x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * o.m_argpo)));
    o.m_cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * kJ2 * pinvsq * o.m_no;
    const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
    const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * o.m_no;
    o.m_mdot = o.m_no + 0.5 * temp1 * rteosq * o.m_con41 + 0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    o.m_argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
                  temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    o.m_nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    const double xpidot = o.m_argpdot + o.m_nodedot;
    o.m_omgcof = o.m_bstar * cc3 * std::cos(o.m_argpo);
    o.m_xmcof = 0.0;
    if (ecco > 1.0e-4) o.m_xmcof = -kX2o3 * coef * o.m_bstar / eeta;
    o.m_nodecf = 3.5 * omeosq * xhdot1 * o.m_cc1;
    o.m_t2cof = 1.5 * o.m_cc1;
    // At an inclination of 180 degrees 1 + cos i vanishes; the small floor keeps the quotient
    // finite. At repeats this guard for the perturbed inclination.
    const double denom = std::fabs(cosio + 1.0) > 1.5e-12 ? 1.0 + cosio : 1.5e-12;
    o.m_xlcof = -0.25 * kJ3oJ2 * sinio * (3.0 + 5.0 * cosio) / denom;
    o.m_aycof = -0.5 * kJ3oJ2 * sinio;
    const double delmotemp = 1.0 + o.m_eta * std::cos(o.m_mo);
    // m_delmo and m_sinmao are the epoch values of expressions that At evaluates again at time t.
    // At subtracts them, so these drag terms start from zero at the epoch.
    o.m_delmo = delmotemp * delmotemp * delmotemp;
    o.m_sinmao = std::sin(o.m_mo);
    o.m_x7thm1 = 7.0 * cosio2 - 1.0;

    // Periods of 225 minutes and more use the deep-space terms: a 90-minute orbit does not, a
    // 718-minute one does. Such orbits are also marked simple, which skips the higher drag terms
    // whatever their perigee.
    if (kTwoPi / o.m_no >= 225.0) {
        o.m_deep = true;
        o.m_simple = true;
        const DsCommon d = DeepCommon(epoch, ecco, o.m_argpo, 0.0, o.m_inclo, o.m_nodeo, o.m_no);
        o.m_e3 = d.e3, o.m_ee2 = d.ee2, o.m_se2 = d.se2, o.m_se3 = d.se3, o.m_sgh2 = d.sgh2, o.m_sgh3 = d.sgh3;
        o.m_sgh4 = d.sgh4, o.m_sh2 = d.sh2, o.m_sh3 = d.sh3, o.m_si2 = d.si2, o.m_si3 = d.si3, o.m_sl2 = d.sl2;
        o.m_sl3 = d.sl3, o.m_sl4 = d.sl4, o.m_xgh2 = d.xgh2, o.m_xgh3 = d.xgh3, o.m_xgh4 = d.xgh4, o.m_xh2 = d.xh2;
        o.m_xh3 = d.xh3, o.m_xi2 = d.xi2, o.m_xi3 = d.xi3, o.m_xl2 = d.xl2, o.m_xl3 = d.xl3, o.m_xl4 = d.xl4;
        o.m_zmol = d.zmol, o.m_zmos = d.zmos;
        // At subtracts these offsets from the lunar-solar periodics. Being zero, they leave the
        // full periodic terms in effect even at the epoch.
        o.m_peo = o.m_pinco = o.m_plo = o.m_pgho = o.m_pho = 0.0;
        DeepInit(o, epoch, eccsq, xpidot, 0.0, o.m_inclo, o.m_no, d);
    }
    // Higher drag coefficients in powers of time. At reads them under the same condition, so they
    // need no values for simple orbits.
    if (!o.m_simple) {
        const double cc1sq = o.m_cc1 * o.m_cc1;
        o.m_d2 = 4.0 * ao * tsi * cc1sq;
        const double temp = o.m_d2 * tsi * o.m_cc1 / 3.0;
        o.m_d3 = (17.0 * ao + sfour) * temp;
        o.m_d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * o.m_cc1;
        o.m_t3cof = o.m_d2 + 2.0 * cc1sq;
        o.m_t4cof = 0.25 * (3.0 * o.m_d3 + o.m_cc1 * (12.0 * o.m_d2 + 10.0 * cc1sq));
        o.m_t5cof = 0.2 * (3.0 * o.m_d4 + 12.0 * o.m_cc1 * o.m_d3 + 6.0 * o.m_d2 * o.m_d2 +
                           15.0 * cc1sq * (2.0 * o.m_d2 + cc1sq));
    }
    return true;
}

// Builds the orbit and tries it at its epoch, so that elements which parse but lie below the
// surface or break the model are refused here and not at first use.
std::optional<Sgp4Orbit> Sgp4Orbit::Make(const TwoLineElements& tle, std::string& why)
{
    Sgp4Orbit o;
    if (!Sgp4Init::Run(o, tle, why)) return std::nullopt;
    if (!o.At(0.0)) {
        why = "the model cannot start from these elements";
        return std::nullopt;
    }
    return o;
}

// `t` is in minutes from the epoch and may be negative. The stages run in a fixed order: secular
// drift and drag, resonance, lunar-solar periodics, long-period terms, Kepler's equation,
// short-period terms, then rotation into space. nullopt means that the time is not finite or too
// far away, or that the orbit has left the model's range or decayed. Position is in km, velocity
// in km/s.
std::optional<SatelliteState> Sgp4Orbit::At(double t) const
{
    if (!std::isfinite(t)) return std::nullopt;
    // Secular gravity and drag.
    const double xmdf = m_mo + m_mdot * t;
    const double argpdf = m_argpo + m_argpdot * t;
    const double nodedf = m_nodeo + m_nodedot * t;
    double argpm = argpdf, mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + m_nodecf * t2;
    // Drag enters through three quantities that are applied only after the resonance step: tempa
    // scales the axis, tempe is taken off the eccentricity and templ advances the mean longitude.
    double tempa = 1.0 - m_cc1 * t;
    double tempe = m_bstar * m_cc4 * t;
    double templ = m_t2cof * t2;
    if (!m_simple) {
        const double delomg = m_omgcof * t;
        const double delmtemp = 1.0 + m_eta * std::cos(xmdf);
        const double delm = m_xmcof * (delmtemp * delmtemp * delmtemp - m_delmo);
        const double temp = delomg + delm;
        // The same amount is added to the anomaly and taken from the perigee, so their sum does
        // not change.
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t, t4 = t3 * t;
        tempa = tempa - m_d2 * t2 - m_d3 * t3 - m_d4 * t4;
        tempe = tempe + m_bstar * m_cc5 * (std::sin(mm) - m_sinmao);
        templ = templ + m_t3cof * t3 + t4 * (m_t4cof + t * m_t5cof);
    }
    double nm = m_no, em = m_ecco, inclm = m_inclo;
    if (m_deep) {
        // Secular lunar-solar terms and the resonance integrator, always stepped from the epoch so that
        // the orbit stays a constant object.
        constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087, g22 = 5.7686396, g32 = 0.95240898,
                         g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898, rptim = 4.37526908801129966e-3,
                         stepp = 720.0, stepn = -720.0, step2 = 259200.0;
        const double theta = std::fmod(m_gsto + t * rptim, kTwoPi);
        // The linear rates must be applied before the integrator, because its last step removes
        // the updated node and perigee from the resonance angle.
        em += m_dedt * t;
        inclm += m_didt * t;
        argpm += m_domdt * t;
        nodem += m_dnodt * t;
        mm += m_dmdt * t;
        if (m_irez != 0) {
            double atime = 0.0, xni = m_no, xli = m_xlamo, ft = 0.0;
            const double delt = t > 0.0 ? stepp : stepn;
            double xndt = 0, xldot = 0, xnddt = 0;
            // Caps the loop below, which advances 720 minutes at a time, at about 139,000 steps.
            if (std::fabs(t) > 1.0e8) return std::nullopt;  // far outside any element set's use
            for (;;) {
                if (m_irez != 2) {
                    xndt = m_del1 * std::sin(xli - fasx2) + m_del2 * std::sin(2.0 * (xli - fasx4)) +
                           m_del3 * std::sin(3.0 * (xli - fasx6));
                    xldot = xni + m_xfact;
                    xnddt = m_del1 * std::cos(xli - fasx2) + 2.0 * m_del2 * std::cos(2.0 * (xli - fasx4)) +
                            3.0 * m_del3 * std::cos(3.0 * (xli - fasx6));
                    // The chain rule: the sums above are derivatives by the angle, and multiplying
                    // by the angle's rate makes them derivatives by time.
                    xnddt *= xldot;
                } else {
                    // The perigee is taken at the integrator's time atime, not at t, since the
                    // derivatives belong to that step.
                    const double xomi = m_argpo + m_argpdot * atime;
                    const double x2omi = xomi + xomi, x2li = xli + xli;
                    xndt = m_d2201 * std::sin(x2omi + xli - g22) + m_d2211 * std::sin(xli - g22) +
                           m_d3210 * std::sin(xomi + xli - g32) + m_d3222 * std::sin(-xomi + xli - g32) +
                           m_d4410 * std::sin(x2omi + x2li - g44) + m_d4422 * std::sin(x2li - g44) +
                           m_d5220 * std::sin(xomi + xli - g52) + m_d5232 * std::sin(-xomi + xli - g52) +
                           m_d5421 * std::sin(xomi + x2li - g54) + m_d5433 * std::sin(-xomi + x2li - g54);
                    xldot = xni + m_xfact;
                    xnddt = m_d2201 * std::cos(x2omi + xli - g22) + m_d2211 * std::cos(xli - g22) +
                            m_d3210 * std::cos(xomi + xli - g32) + m_d3222 * std::cos(-xomi + xli - g32) +
                            m_d5220 * std::cos(xomi + xli - g52) + m_d5232 * std::cos(-xomi + xli - g52) +
                            2.0 * (m_d4410 * std::cos(x2omi + x2li - g44) + m_d4422 * std::cos(x2li - g44) +
                                   m_d5421 * std::cos(xomi + x2li - g54) + m_d5433 * std::cos(-xomi + x2li - g54));
                    xnddt *= xldot;
                }
                // The test stands after the derivatives, so on leaving they belong to atime and
                // serve the remaining stretch ft. For t = 1500 the steps go 0, 720, 1440 and ft is
                // 60; for t = -1500 they end at -1440 with ft = -60.
                if (std::fabs(t - atime) < stepp) {
                    ft = t - atime;
                    break;
                }
                // step2 is half the square of the step, 720 * 720 / 2 = 259200, and so is the same
                // in both directions of time.
                xli = xli + xldot * delt + xndt * step2;
                xni = xni + xndt * delt + xnddt * step2;
                atime += delt;
            }
            nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
            const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
            // Takes the resonance angle apart again, the reverse of m_xlamo in DeepInit: one-day
            // orbits also remove the perigee, 12-hour orbits remove the node twice.
            if (m_irez != 1) mm = xl - 2.0 * nodem + 2.0 * theta;
            else mm = xl - nodem - argpm + theta;
        }
    }
    if (!(nm > 0.0)) return std::nullopt;
    // Kepler's third law gives the axis, which drag then scales; the next line derives the mean
    // motion again so that both agree.
    const double am = std::pow(kXke / nm, kX2o3) * tempa * tempa;
    nm = kXke / std::pow(am, 1.5);
    em -= tempe;
    // Drag may push the eccentricity slightly below zero, which is tolerated down to -0.001 and
    // then raised to 1e-6. The negated comparison also refuses a NaN.
    if (!(em < 1.0) || em < -0.001 || !std::isfinite(am)) return std::nullopt;
    if (em < 1.0e-6) em = 1.0e-6;
    mm += m_no * templ;
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, kTwoPi);
    argpm = std::fmod(argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    // The anomaly is rebuilt from the reduced angles, so anomaly, perigee and node still add up to
    // the mean longitude apart from whole turns.
    mm = std::fmod(xlm - argpm - nodem, kTwoPi);

    // Lunar-solar periodics.
    double ep = em, xincp = inclm, argpp = argpm, nodep = nodem, mp = mm;
    double sinip = std::sin(inclm), cosip = std::cos(inclm);
    if (m_deep) {
        constexpr double zns = 1.19459e-5, zes = 0.01675, znl = 1.5835218e-4, zel = 0.05490;
        double zm = m_zmos + zns * t;
        // Approximates the Sun's true anomaly from its mean anomaly with the first term of the
        // series in the eccentricity. The Moon gets the same treatment below, reusing zm, zf, f2
        // and f3.
        double zf = zm + 2.0 * zes * std::sin(zm);
        double sinzf = std::sin(zf);
        double f2 = 0.5 * sinzf * sinzf - 0.25;
        double f3 = -0.5 * sinzf * std::cos(zf);
        const double ses = m_se2 * f2 + m_se3 * f3;
        const double sis = m_si2 * f2 + m_si3 * f3;
        const double sls = m_sl2 * f2 + m_sl3 * f3 + m_sl4 * sinzf;
        const double sghs = m_sgh2 * f2 + m_sgh3 * f3 + m_sgh4 * sinzf;
        const double shs = m_sh2 * f2 + m_sh3 * f3;
        zm = m_zmol + znl * t;
        zf = zm + 2.0 * zel * std::sin(zm);
        sinzf = std::sin(zf);
        f2 = 0.5 * sinzf * sinzf - 0.25;
        f3 = -0.5 * sinzf * std::cos(zf);
        const double sel = m_ee2 * f2 + m_e3 * f3;
        const double sil = m_xi2 * f2 + m_xi3 * f3;
        const double sll = m_xl2 * f2 + m_xl3 * f3 + m_xl4 * sinzf;
        const double sghl = m_xgh2 * f2 + m_xgh3 * f3 + m_xgh4 * sinzf;
        const double shll = m_xh2 * f2 + m_xh3 * f3;
        const double pe = ses + sel - m_peo;
        const double pinc = sis + sil - m_pinco;
        const double pl = sls + sll - m_plo;
        double pgh = sghs + sghl - m_pgho;
        double ph = shs + shll - m_pho;
        xincp += pinc;
        ep += pe;
        sinip = std::sin(xincp);
        cosip = std::cos(xincp);
        // From 0.2 rad (about 11.5 degrees) upwards the corrections can be applied directly. ph
        // has to be divided by the sine first, as both the perigee and the node use the divided
        // value.
        if (xincp >= 0.2) {
            ph /= sinip;
            pgh -= cosip * ph;
            argpp += pgh;
            nodep += ph;
            mp += pl;
        } else {
            // Lyddane's modification near zero inclination.
            const double sinop = std::sin(nodep), cosop = std::cos(nodep);
            // Near the equator the node is ill-defined, so the corrections go to sin i sin(node)
            // and sin i cos(node), which stay regular, and the node is recovered with atan2.
            double alfdp = sinip * sinop, betdp = sinip * cosop;
            const double dalf = ph * cosop + pinc * cosip * sinop;
            const double dbet = -ph * sinop + pinc * cosip * cosop;
            alfdp += dalf;
            betdp += dbet;
            nodep = std::fmod(nodep, kTwoPi);
            double xls = mp + argpp + cosip * nodep;
            const double dls = pl + pgh - pinc * nodep * sinip;
            xls += dls;
            const double xnoh = nodep;
            nodep = std::atan2(alfdp, betdp);
            // atan2 answers within half a turn of zero, while the old node may lie elsewhere, and
            // the perigee below depends on which turn is meant. With 3.5 before and -2.78 from
            // atan2, the difference exceeds pi and one turn is added, giving 3.50.
            if (std::fabs(xnoh - nodep) > kPi) nodep += nodep < xnoh ? kTwoPi : -kTwoPi;
            mp += pl;
            // The perigee takes what is left of the corrected longitude xls once the new anomaly
            // and node are removed, so mp and nodep must be final here.
            argpp = xls - mp - cosip * nodep;
        }
        // A negative inclination describes the same plane as the positive one with the node half a
        // turn away; the perigee moves back by the same half turn. The sine and cosine are taken
        // anew below.
        if (xincp < 0.0) {
            xincp = -xincp;
            nodep += kPi;
            argpp -= kPi;
        }
        if (ep < 0.0 || ep > 1.0) return std::nullopt;
    }

    // Long-period periodics.
    double aycof = m_aycof, xlcof = m_xlcof;
    // Run computed these coefficients for the inclination at epoch; deep-space orbits need them
    // for the perturbed one.
    if (m_deep) {
        sinip = std::sin(xincp);
        cosip = std::cos(xincp);
        aycof = -0.5 * kJ3oJ2 * sinip;
        const double denom = std::fabs(cosip + 1.0) > 1.5e-12 ? 1.0 + cosip : 1.5e-12;
        xlcof = -0.25 * kJ3oJ2 * sinip * (3.0 + 5.0 * cosip) / denom;
    }
    const double axnl = ep * std::cos(argpp);
    double temp = 1.0 / (am * (1.0 - ep * ep));
    const double aynl = ep * std::sin(argpp) + temp * aycof;
    const double xl = mp + argpp + nodep + temp * xlcof * axnl;

    // Kepler's equation.
    const double u = std::fmod(xl - nodep, kTwoPi);
    // The large start value of tem5 only makes the loop run at least once.
    double eo1 = u, tem5 = 9999.9, sineo1 = 0.0, coseo1 = 0.0;
    for (int k = 0; std::fabs(tem5) >= 1.0e-12 && k < 10; ++k) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        // Newton's method can overshoot at high eccentricity, so a single step is limited to 0.95
        // rad. The loop ends when a step falls below 1e-12, or after ten rounds.
        if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 += tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    // Must precede the square roots: pl is positive only if el2 is below 1, which betal needs as
    // well.
    if (!(pl > 0.0)) return std::nullopt;
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    // Both components are needed so that the argument of latitude falls in the right quadrant.
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * kJ2 * temp;
    const double temp2 = temp1 * temp;
    double con41 = m_con41, x1mth2 = m_x1mth2, x7thm1 = m_x7thm1;
    // The inclination factors follow the perturbed inclination here, while near-Earth orbits keep
    // the ones stored by Run.
    if (m_deep) {
        const double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su -= 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
    const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;
    // mrt is the distance from the Earth's centre in Earth radii, so 1.0 is a sphere of the
    // equatorial radius.
    if (mrt < 1.0) return std::nullopt;  // below the Earth's surface: decayed

    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi, xmy = cnod * cosi;
    // u is the unit vector towards the satellite, v the one at right angles to it in the orbit
    // plane, in the direction of motion. Velocity combines the radial rate mvt along u with the
    // transverse rate rvdot along v.
    const double ux = xmx * sinsu + cnod * cossu, uy = xmy * sinsu + snod * cossu, uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu, vy = xmy * cossu - snod * sinsu, vz = sini * cossu;
    // One model unit of speed in km/s, about 7.905; the division by 60 goes from minutes to
    // seconds.
    const double vkmpersec = kEarthRadius * kXke / 60.0;
    SatelliteState s;
    s.r[0] = mrt * ux * kEarthRadius;
    s.r[1] = mrt * uy * kEarthRadius;
    s.r[2] = mrt * uz * kEarthRadius;
    s.v[0] = (mvt * ux + rvdot * vx) * vkmpersec;
    s.v[1] = (mvt * uy + rvdot * vy) * vkmpersec;
    s.v[2] = (mvt * uz + rvdot * vz) * vkmpersec;
    for (double c : s.r)
        if (!std::isfinite(c)) return std::nullopt;
    return s;
}

}  // namespace chart
