/*
 * Keeps a fixed star table in static memory and serves it in two ways: as a read-only view of the
 * rows, and as a search from catalogue number to row number. Both rest on the same row order, so a
 * number from the search, less one, indexes the view. Nothing is changed at run time.
 */
#include "ChartStars.h"

#include <iterator>

namespace chart {

namespace {

// Stays in hours: 6h 45m 8.917s gives about 6.75248, not degrees.
constexpr double Hms(double h, double m, double s) { return h + m / 60.0 + s / 3600.0; }
// The sign comes from the degrees alone, so minutes and seconds are passed positive: -16, 42,
// 58.02 gives about -16.71612. A southern value within one degree of zero cannot be written this
// way, as -0 counts as positive.
constexpr double Dms(double d, double m, double s) { return d < 0 ? d - m / 60.0 - s / 3600.0 : d + m / 60.0 + s / 3600.0; }

// Sorted by rising magnitude; inserting or moving a row renumbers those after it.
const BrightStar kStars[] = {
    {32349, Hms(6, 45, 8.917), Dms(-16, 42, 58.02), -1.46, "シリウス", "Sirius"},
    {30438, Hms(6, 23, 57.110), Dms(-52, 41, 44.38), -0.74, "カノープス", "Canopus"},
    {71683, Hms(14, 39, 36.494), Dms(-60, 50, 2.37), -0.27, "リギル・ケンタウルス", "Rigil Kentaurus"},
    {69673, Hms(14, 15, 39.672), Dms(19, 10, 56.67), -0.05, "アークトゥルス", "Arcturus"},
    {91262, Hms(18, 36, 56.336), Dms(38, 47, 1.28), 0.03, "ベガ", "Vega"},
    {24608, Hms(5, 16, 41.359), Dms(45, 59, 52.77), 0.08, "カペラ", "Capella"},
    {24436, Hms(5, 14, 32.272), Dms(-8, 12, 5.90), 0.13, "リゲル", "Rigel"},
    {37279, Hms(7, 39, 18.118), Dms(5, 13, 29.96), 0.34, "プロキオン", "Procyon"},
    {7588, Hms(1, 37, 42.845), Dms(-57, 14, 12.31), 0.46, "アケルナル", "Achernar"},
    {27989, Hms(5, 55, 10.305), Dms(7, 24, 25.43), 0.50, "ベテルギウス", "Betelgeuse"},
    {68702, Hms(14, 3, 49.405), Dms(-60, 22, 22.93), 0.61, "ハダル", "Hadar"},
    {97649, Hms(19, 50, 46.999), Dms(8, 52, 5.96), 0.76, "アルタイル", "Altair"},
    {60718, Hms(12, 26, 35.896), Dms(-63, 5, 56.73), 0.76, "アクルックス", "Acrux"},
    {21421, Hms(4, 35, 55.239), Dms(16, 30, 33.49), 0.86, "アルデバラン", "Aldebaran"},
    {80763, Hms(16, 29, 24.459), Dms(-26, 25, 55.21), 0.96, "アンタレス", "Antares"},
    {65474, Hms(13, 25, 11.579), Dms(-11, 9, 40.75), 0.97, "スピカ", "Spica"},
    {37826, Hms(7, 45, 18.950), Dms(28, 1, 34.32), 1.14, "ポルックス", "Pollux"},
    {113368, Hms(22, 57, 39.046), Dms(-29, 37, 20.05), 1.16, "フォーマルハウト", "Fomalhaut"},
    {102098, Hms(20, 41, 25.915), Dms(45, 16, 49.22), 1.25, "デネブ", "Deneb"},
    {62434, Hms(12, 47, 43.269), Dms(-59, 41, 19.58), 1.25, "ミモザ", "Mimosa"},
    {49669, Hms(10, 8, 22.311), Dms(11, 58, 1.95), 1.35, "レグルス", "Regulus"},
    {36850, Hms(7, 34, 35.863), Dms(31, 53, 17.82), 1.58, "カストル", "Castor"},
    {11767, Hms(2, 31, 49.095), Dms(89, 15, 50.79), 1.98, "ポラリス", "Polaris"},
};

}  // namespace

std::span<const BrightStar> BrightStars() { return kStars; }

// Vega's 91262 sits at index 4 and yields 5.
int BrightStarByHip(int hip)
{
    // Rows are not ordered by number, hence the linear scan.
    for (size_t i = 0; i < std::size(kStars); ++i)
        if (kStars[i].hip == hip) return int(i) + 1;
    return 0;
}

}  // namespace chart
