/*
 * Keeps fixed tables of sky objects, star figures and calendar longitudes in static storage and
 * hands them out as read-only views. The object tables share one row type and are reached through
 * kClasses, which the SmallClass value indexes directly, so its row order must follow the enum.
 * Figures are polylines built from shared star constants, and AsterismCentre reduces such a line
 * to one point for centring and naming. There is no mutable state, no set-up step and no required
 * order of calls, and the views stay valid for the whole run.
 */
#include "ChartSmallClasses.h"

#include <cmath>
#include <iterator>

namespace chart {

namespace {

// NaN compares false with everything, itself included, so a test such as mag < limit silently
// rejects these rows. Use std::isnan to tell "no magnitude" from a faint object.
constexpr double kNoMag = NAN;

// Places (J2000) from SIMBAD (CDS, Strasbourg); peak magnitudes of novae from the AAVSO and of supernovae
// from the historical records and the Asiago supernova catalogue; distances of the nearest stars from the
// RECONS list of the 100 nearest star systems, of the bright stars from the Hipparcos parallaxes.
const SmallObject kNovae[] = {
    {"ペルセウス座GK (1901)", 3.52000, 43.9042, 0.2},   {"わし座V603 (1918)", 18.81517, 0.5842, -0.5},
    {"がか座RR (1925)", 6.59333, -62.6400, 1.0},        {"ヘルクレス座DQ (1934)", 18.12508, 45.8592, 1.4},
    {"とも座CP (1942)", 8.19611, -35.3514, 0.5},        {"かんむり座T (1946)", 15.99172, 25.9203, 2.0},
    {"いるか座HR (1967)", 20.70564, 19.1608, 3.5},      {"はくちょう座V1500 (1975)", 21.19350, 48.1506, 1.7},
    {"はくちょう座V1974 (1992)", 20.50878, 52.6308, 4.4}, {"へびつかい座RS (2006)", 17.83700, -6.7078, 4.5},
    {"いるか座V339 (2013)", 20.39186, 20.7678, 4.3},    {"ケンタウルス座V1369 (2013)", 13.91261, -59.1511, 3.3},
};

// Rows run by year. Magnitudes are those of the peak, so SN 1054 at -6.0 says nothing about how
// bright that place looks today.
const SmallObject kSupernovae[] = {
    {"SN 1006", 15.04667, -41.9500, -7.5},  {"SN 1054", 5.57553, 22.0144, -6.0},   {"SN 1181", 2.09361, 64.8283, 0.0},
    {"SN 1572", 0.42139, 64.1436, -4.0},    {"SN 1604", 17.51167, -21.4833, -2.5}, {"SN 1885A", 0.71194, 41.2678, 5.8},
    {"SN 1937C", 13.09708, 37.6050, 8.4},   {"SN 1987A", 5.59111, -69.2697, 2.9}, {"SN 1993J", 9.92356, 69.0203, 10.8},
    {"SN 2011fe", 14.05161, 54.2736, 9.9},  {"SN 2014J", 9.92836, 69.6739, 10.5}, {"SN 2023ixf", 14.06072, 54.3117, 10.8},
};

// Rows run outward by distance, which exists only as text inside the label; SmallObject has no
// numeric distance to sort or filter by. A corrected distance therefore means editing the string,
// and perhaps moving the row.
const SmallObject kNearby[] = {
    {"プロキシマ・ケンタウリ 4.2光年", 14.49526, -62.6794, 11.1}, {"ケンタウルス座α 4.4光年", 14.66014, -60.8339, -0.27},
    {"バーナード星 6.0光年", 17.96347, 4.6933, 9.5},              {"ウォルフ359 7.9光年", 10.94144, 7.0147, 13.5},
    {"ラランド21185 8.3光年", 11.05561, 35.9700, 7.5},            {"シリウス 8.6光年", 6.75248, -16.7161, -1.46},
    {"ルイテン726-8 8.7光年", 1.65036, -17.9503, 12.5},           {"ロス154 9.7光年", 18.83039, -23.8361, 10.4},
    {"ロス248 10.3光年", 23.69853, 44.1750, 12.3},                {"エリダヌス座ε 10.5光年", 3.54884, -9.4583, 3.73},
    {"ラカイユ9352 10.7光年", 23.09778, -35.8531, 7.3},           {"ロス128 11.0光年", 11.79567, 0.8044, 11.1},
    {"はくちょう座61 11.4光年", 21.11497, 38.7494, 5.2},          {"プロキオン 11.5光年", 7.65503, 5.2250, 0.34},
    {"インディアン座ε 11.9光年", 22.05603, -56.7861, 4.69},       {"くじら座τ 11.9光年", 1.73447, -15.9375, 3.5},
};

// A name that covers several stars still gets a single place. 錨星 sits on the star used as
// kGammaCas and 七つ星 on kMegrez, with the magnitude of that one star.
const SmallObject kJapaneseNames[] = {
    {"すばる", 3.78333, 24.1167, 1.6},     {"源氏星", 5.24230, -8.2017, 0.13},  {"平家星", 5.91953, 7.4071, 0.5},
    {"彦星", 19.84639, 8.8683, 0.77},      {"織姫星", 18.61565, 38.7837, 0.03}, {"青星", 6.75248, -16.7161, -1.46},
    {"南極老人星", 6.39920, -52.6957, -0.74}, {"赤星", 16.49013, -26.4320, 1.06}, {"麦星", 14.26103, 19.1824, -0.05},
    {"真珠星", 13.41988, -11.1613, 0.97},  {"子の星", 2.53030, 89.2641, 1.98},  {"三つ星", 5.60356, -1.2019, 1.69},
    {"錨星", 0.94514, 60.7167, 2.2},       {"七つ星", 12.25711, 57.0325, 3.3},
};

// Places are typed again in each table rather than shared. Sirius (6.75248, -16.7161) appears here
// as 天狼星, in kJapaneseNames as 青星, in kNearby, in kDistances and as kSirius, so a change to its
// place has to be made in all five.
const SmallObject kNicknames[] = {
    {"悪魔の星", 3.13614, 40.9556, 2.1},    {"不思議な星", 2.32244, -2.9775, 3.0},
    {"ガーネット星", 21.72514, 58.7800, 4.0}, {"ハインドの深紅の星", 4.99342, -14.8064, 7.7},
    {"カプタイン星", 5.19461, -45.0183, 8.9}, {"バーナード星", 17.96347, 4.6933, 9.5},
    {"プシビルスキ星", 11.62694, -46.7097, 8.0}, {"天狼星", 6.75248, -16.7161, -1.46},
};

// Ordered by distance like kNearby, but chosen for brightness. The rows for α Centauri, Sirius and
// Procyon are the same in both tables, labels included, so keep them in step.
const SmallObject kDistances[] = {
    {"ケンタウルス座α 4.4光年", 14.66014, -60.8339, -0.27}, {"シリウス 8.6光年", 6.75248, -16.7161, -1.46},
    {"プロキオン 11.5光年", 7.65503, 5.2250, 0.34},         {"アルタイル 16.7光年", 19.84639, 8.8683, 0.77},
    {"ベガ 25光年", 18.61565, 38.7837, 0.03},              {"フォーマルハウト 25光年", 22.96083, -29.6222, 1.16},
    {"ポルックス 34光年", 7.75525, 28.0262, 1.14},          {"アークトゥルス 37光年", 14.26103, 19.1824, -0.05},
    {"カペラ 43光年", 5.27817, 45.9981, 0.08},              {"カストル 51光年", 7.57667, 31.8883, 1.58},
    {"アルデバラン 65光年", 4.59867, 16.5092, 0.85},        {"レグルス 79光年", 10.13953, 11.9672, 1.35},
    {"アケルナル 139光年", 1.62856, -57.2367, 0.46},        {"スピカ 250光年", 13.41988, -11.1613, 0.97},
    {"カノープス 310光年", 6.39920, -52.6957, -0.74},       {"北極星 430光年", 2.53030, 89.2641, 1.98},
    {"ベテルギウス 550光年", 5.91953, 7.4071, 0.5},         {"アンタレス 550光年", 16.49013, -26.4320, 1.06},
    {"リゲル 860光年", 5.24230, -8.2017, 0.13},             {"デネブ 2600光年", 20.69053, 45.2803, 1.25},
};

// PSR B0531+21 has the same place as SN 1054 in kSupernovae, because the pulsar is what that
// supernova left behind.
const SmallObject kPulsars[] = {
    {"PSR B0531+21", 5.57553, 22.0144, kNoMag},  {"PSR B0833-45", 8.58906, -45.1764, kNoMag},
    {"ゲミンガ", 6.56506, 17.7703, kNoMag},       {"PSR B1919+21", 19.36244, 21.8839, kNoMag},
    {"PSR B1937+21", 19.66072, 21.5831, kNoMag}, {"PSR B1913+16", 19.25778, 16.1075, kNoMag},
    {"PSR B1257+12", 13.00100, 12.6825, kNoMag},
};

const SmallObject kXray[] = {
    {"さそり座X-1", 16.33197, -15.6403, kNoMag},      {"はくちょう座X-1", 19.97269, 35.2017, kNoMag},
    {"ケンタウルス座X-3", 11.35419, -60.6239, kNoMag}, {"ヘルクレス座X-1", 16.96383, 35.3425, kNoMag},
    {"ほ座X-1", 9.03525, -40.5547, kNoMag},           {"カシオペヤ座A", 23.39000, 58.8150, kNoMag},
    {"SS 433", 19.19711, 4.9828, kNoMag},             {"GX 339-4", 17.04706, -48.7897, kNoMag},
};

const SmallObject kInfrared[] = {
    {"IRC+10216", 9.79928, 13.2789, kNoMag},   {"BN天体", 5.58725, -5.3728, kNoMag},
    {"はくちょう座NML", 20.77375, 40.1164, kNoMag}, {"おおいぬ座VY", 7.38286, -25.7675, kNoMag},
    {"IRC+10420", 19.44669, 11.3547, kNoMag},  {"りゅうこつ座η", 10.75100, -59.6844, kNoMag},
};

// The clusters are wide on the sky, yet each row gives one place and no extent, since SmallObject
// has no size field.
const SmallObject kClusters[] = {
    {"おとめ座銀河団", 12.45000, 12.7167, kNoMag},    {"かみのけ座銀河団", 12.99694, 27.9667, kNoMag},
    {"ペルセウス座銀河団", 3.33000, 41.5000, kNoMag},  {"ヘルクレス座銀河団", 16.08750, 17.7333, kNoMag},
    {"ろ座銀河団", 3.63333, -35.4500, kNoMag},        {"うみへび座銀河団", 10.61167, -27.5167, kNoMag},
    {"ケンタウルス座銀河団", 12.81417, -41.3000, kNoMag}, {"しし座銀河団", 11.73333, 19.8333, kNoMag},
};

// Two rows lie outside the Milky Way: the Tarantula Nebula is in the Large Magellanic Cloud and
// NGC 604 in the Triangulum Galaxy. Their places fall near those galaxies' rows in kLocalGroup,
// about 0.2 degrees away for NGC 604.
const SmallObject kHiiRegions[] = {
    {"オリオン大星雲", 5.58806, -5.3911, 4.0},   {"干潟星雲", 18.06028, -24.3867, 6.0},
    {"三裂星雲", 18.03972, -23.0300, 6.3},       {"オメガ星雲", 18.34056, -16.1767, 6.0},
    {"わし星雲", 18.31333, -13.8167, 6.4},       {"イータカリーナ星雲", 10.75222, -59.8678, 1.0},
    {"タランチュラ星雲", 5.64389, -69.0950, 8.0}, {"北アメリカ星雲", 20.98806, 44.5289, 4.0},
    {"ばら星雲", 6.56250, 4.9983, 9.0},          {"NGC 604", 1.57581, 30.7836, 14.0},
};

// M32 and M110 are companions of the Andromeda Galaxy and lie within one degree of its row, so the
// three crowd together on a wide chart.
const SmallObject kLocalGroup[] = {
    {"アンドロメダ銀河", 0.71231, 41.2692, 3.4},   {"さんかく座銀河", 1.56389, 30.6603, 5.7},
    {"大マゼラン雲", 5.39292, -69.7561, 0.9},      {"小マゼラン雲", 0.87911, -72.8286, 2.7},
    {"M32", 0.71161, 40.8653, 8.1},               {"M110", 0.67281, 41.6853, 8.5},
    {"NGC 6822", 19.74906, -14.7892, 8.8},        {"IC 1613", 1.07994, 2.1178, 9.2},
    {"NGC 185", 0.64944, 48.3375, 9.2},           {"NGC 147", 0.55336, 48.5089, 9.5},
    {"IC 10", 0.33814, 59.3039, 10.4},            {"WLM", 0.03283, -15.4608, 10.6},
    {"ろ座矮小銀河", 2.66647, -34.4492, 7.4},      {"ちょうこくしつ座矮小銀河", 1.00261, -33.7092, 8.6},
    {"しし座I", 10.14114, 12.3064, 11.2},         {"りゅう座矮小銀河", 17.33678, 57.9153, 10.9},
    {"こぐま座矮小銀河", 15.15236, 67.2225, 10.6},
};

// Both members are views and own nothing. They must point at literals and arrays of static
// storage, as the rows below do.
struct ClassTable {
    std::string_view key;
    std::span<const SmallObject> objects;
};
// Row i belongs to the enumerator of value i, and nothing checks the pairing: swapping two rows
// would give a class another's key and objects. A new class needs an enumerator, a higher
// kSmallClassCount and a row at the same position. With too few rows the rest would be empty; with
// too many the code does not compile.
const ClassTable kClasses[kSmallClassCount] = {
    {"Nova", kNovae},          {"SuperNova", kSupernovae},       {"NearbyStars", kNearby},
    {"JapaneseStarNames", kJapaneseNames}, {"NicknamesOfStars", kNicknames}, {"DistanceToStars", kDistances},
    {"Pulsar", kPulsars},      {"XraySource", kXray},            {"InfraredSource", kInfrared},
    {"ClusterOfGalaxies", kClusters}, {"H2Region", kHiiRegions}, {"LocalGroupOfGalaxies", kLocalGroup},
};

// The stars of the asterisms (Hipparcos places, J2000).
constexpr AsterismPoint kSirius{6.75248, -16.7161}, kProcyon{7.65503, 5.2250}, kBetelgeuse{5.91953, 7.4071},
    kVega{18.61565, 38.7837}, kAltair{19.84639, 8.8683}, kDeneb{20.69053, 45.2803}, kArcturus{14.26103, 19.1824},
    kSpica{13.41988, -11.1613}, kDenebola{11.81767, 14.5719}, kPollux{7.75525, 28.0262}, kCapella{5.27817, 45.9981},
    kAldebaran{4.59867, 16.5092}, kRigel{5.24230, -8.2017}, kDubhe{11.06214, 61.7508}, kMerak{11.03069, 56.3825},
    kPhecda{11.89717, 53.6947}, kMegrez{12.25711, 57.0325}, kAlioth{12.90047, 55.9597}, kMizar{13.39875, 54.9253},
    kAlkaid{13.79233, 49.3133}, kMarkab{23.07936, 15.2053}, kScheat{23.06292, 28.0828}, kAlpheratz{0.13981, 29.0906},
    kAlgenib{0.22061, 15.1836}, kCaph{0.15297, 59.1497}, kSchedar{0.67511, 56.5372}, kGammaCas{0.94514, 60.7167},
    kRuchbah{1.43028, 60.2353}, kSegin{1.90658, 63.6700}, kZetaSgr{19.04353, -29.8803}, kTauSgr{19.11567, -27.6703},
    kSigmaSgr{18.92108, -26.2967}, kPhiSgr{18.76094, -26.9908}, kLambdaSgr{18.46617, -25.4217},
    kMuSgr{18.22939, -21.0589};

// A closed figure ends on the same constant it starts with. AsterismCentre detects closure by
// exact equality of the coordinates, so use the constant at both ends rather than retyped numbers.
const AsterismPoint kWinterTriangle[] = {kBetelgeuse, kSirius, kProcyon, kBetelgeuse};
const AsterismPoint kSummerTriangle[] = {kVega, kDeneb, kAltair, kVega};
const AsterismPoint kSpringTriangle[] = {kArcturus, kSpica, kDenebola, kArcturus};
// An open line: it starts in the Dipper's handle and runs on through Arcturus to Spica, so every
// point counts towards the centre.
const AsterismPoint kSpringCurve[] = {kAlioth, kMizar, kAlkaid, kArcturus, kSpica};
const AsterismPoint kWinterHexagon[] = {kSirius, kProcyon, kPollux, kCapella, kAldebaran, kRigel, kSirius};
// This square straddles 0h of right ascension, going from kScheat at 23.06h to kAlpheratz at
// 0.14h. Code that averages or interpolates raw hours along it would land on the wrong side of the
// sky.
const AsterismPoint kGreatSquare[] = {kMarkab, kScheat, kAlpheratz, kAlgenib, kMarkab};
// One stroke draws both parts: the handle comes in to kMegrez, then the line goes round the bowl
// and returns to kMegrez to close it.
const AsterismPoint kDipper[] = {kAlkaid, kMizar, kAlioth, kMegrez, kDubhe, kMerak, kPhecda, kMegrez};
const AsterismPoint kCassiopeiaW[] = {kCaph, kSchedar, kGammaCas, kRuchbah, kSegin};
const AsterismPoint kMilkDipper[] = {kZetaSgr, kTauSgr, kSigmaSgr, kPhiSgr, kLambdaSgr, kMuSgr};

// Each row's span takes its length from the array, so a new figure needs only its line array and a
// row here.
const Asterism kAsterisms[] = {
    {"冬の大三角", kWinterTriangle},  {"夏の大三角", kSummerTriangle}, {"春の大三角", kSpringTriangle},
    {"春の大曲線", kSpringCurve},     {"冬のダイヤモンド", kWinterHexagon}, {"ペガススの大四辺形", kGreatSquare},
    {"北斗七星", kDipper},            {"カシオペヤのW", kCassiopeiaW},  {"南斗六星", kMilkDipper},
};

// The 24 solar terms every 15 degrees from the vernal equinox, and the seasonal days fixed by the Sun's
// longitude (the first days of the four doyo periods, the rainy season and hangesho).
const CalendarMark kCalendar[] = {
    {"春分", 0},   {"清明", 15},  {"穀雨", 30},  {"立夏", 45},  {"小満", 60},  {"芒種", 75},  {"夏至", 90},
    {"小暑", 105}, {"大暑", 120}, {"立秋", 135}, {"処暑", 150}, {"白露", 165}, {"秋分", 180}, {"寒露", 195},
    {"霜降", 210}, {"立冬", 225}, {"小雪", 240}, {"大雪", 255}, {"冬至", 270}, {"小寒", 285}, {"大寒", 300},
    {"立春", 315}, {"雨水", 330}, {"啓蟄", 345}, {"入梅", 80},  {"半夏生", 100}, {"春の土用", 27},
    {"夏の土用", 117}, {"秋の土用", 207}, {"冬の土用", 297},
};

}  // namespace

// Not sorted by longitude: the 24 terms rise from 0 to 345, then the seasonal days follow out of
// order. Each doyo mark lies 18 degrees before the start of the next season, for example 45 - 18 =
// 27 for spring.
std::span<const CalendarMark> CalendarMarks() { return kCalendar; }

// The enum value is used as an index without a range check, here and in SmallClassObjects, so
// callers must pass one of the declared enumerators.
std::string_view SmallClassKey(SmallClass c) { return kClasses[int(c)].key; }
std::span<const SmallObject> SmallClassObjects(SmallClass c) { return kClasses[int(c)].objects; }
std::span<const Asterism> Asterisms() { return kAsterisms; }

// Averages directions instead of angles, so figures across 0h come out right. For kGreatSquare the
// five points give n = 4; the plain mean of the hours would be about 11.63h, while the vectors
// give about 23.63h and +22.1 degrees. Brightness carries no weight. The size test keeps front()
// and back() off an empty line, which yields (0, 0), and keeps a single star from being dropped as
// its own repeat.
SkyPoint AsterismCentre(const Asterism& a)
{
    // The mean of the stars' unit vectors; a closed figure repeats its first star, counted once.
    const size_t n = a.line.size() > 1 && a.line.front().raHours == a.line.back().raHours &&
                             a.line.front().decDeg == a.line.back().decDeg
                         ? a.line.size() - 1
                         : a.line.size();
    // Holds the sum and is never divided by n: the angles below depend only on ratios of the
    // components, so the length cancels out.
    double v[3] = {};
    for (size_t i = 0; i < n; ++i) {
        // Hours become radians by π/12, as 24h is a full turn, and degrees by π/180.
        const double ra = a.line[i].raHours * M_PI / 12.0, dec = a.line[i].decDeg * M_PI / 180.0;
        v[0] += std::cos(dec) * std::cos(ra), v[1] += std::cos(dec) * std::sin(ra), v[2] += std::sin(dec);
    }
    double ra = std::atan2(v[1], v[0]) * 12.0 / M_PI;
    // atan2 gives -12h to +12h, but right ascension runs from 0h to 24h. The Great Square comes
    // out near -0.37h and becomes 23.63h.
    if (ra < 0) ra += 24.0;
    // Taking the declination from atan2 over the equatorial length avoids normalising the vector
    // first, which asin would need.
    return {ra, std::atan2(v[2], std::hypot(v[0], v[1])) * 180.0 / M_PI};
}

}  // namespace chart
