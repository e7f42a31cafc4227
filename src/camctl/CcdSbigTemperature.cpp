#include "CcdSbigTemperature.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Table = std::array<short, CSbigThermistor::kEntries>;

// T = 25 - scale ln(r / 3) / ln(ratio) with r = bridge / (4096 / a - 1); entries in tenths, truncated
// toward zero.
Table MakeTable(double bridge, double scale, double ratio)
{
    Table table{};
    table[0] = 10000;
    for (int a = 1; a < CSbigThermistor::kEntries; ++a) {
        const double r = bridge / (4096.0 / a - 1.0);
        const double t = 25.0 - scale * std::log(r / 3.0) / std::log(ratio);
        table[static_cast<size_t>(a)] = static_cast<short>(std::trunc(10.0 * t));
    }
    return table;
}

const Table& CcdTable()
{
    static const Table table = MakeTable(10.0, 25.0, 2.57);
    return table;
}

const Table& AmbientTable()
{
    static const Table table = MakeTable(3.0, 45.0, 7.791);
    return table;
}

int Index(int ad) { return std::clamp(ad, 0, CSbigThermistor::kEntries - 1); }

}  // namespace

int CSbigThermistor::CcdTenths(int ad) { return CcdTable()[static_cast<size_t>(Index(ad))]; }

int CSbigThermistor::AmbientTenths(int ad) { return AmbientTable()[static_cast<size_t>(Index(ad))]; }

int CSbigThermistor::TargetTenths(float targetC)
{
    const long tenths = std::lround(static_cast<double>(targetC) * 10.0);
    return static_cast<int>(std::clamp<long>(tenths, -kLimitTenths, kLimitTenths));
}

int CSbigThermistor::CcdSetPoint(int tenths)
{
    // The table falls as the A/D value rises, so the first entry at or below tenths is found by bisection.
    const Table& table = CcdTable();
    const auto it = std::partition_point(table.begin(), table.end(), [tenths](short v) { return v > tenths; });
    return it == table.end() ? kEntries - 1 : static_cast<int>(it - table.begin());
}
