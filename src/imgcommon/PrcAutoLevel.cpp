/*
 * Sets an image's display levels automatically from the stored factors. Do(rect) only fetches the
 * stored plane choice and hands over to the other Do, which reads the factors, lets CImgAutoLevel
 * compute the levels and then rounds them plane by plane.
 */
#include "PrcAutoLevel.h"

#include <algorithm>

#include "NumericDDX.h"
#include "Registry.h"

namespace {

constexpr const char* kAutoLevelSection = "PrcAutoLevel";
constexpr double kLevelSteps = 1024.0;

}  // namespace

void CPrcAutoLevel::ReadReg(double* low, double* high, int* separate)
{
    if (low) CRegistry::Read(kAutoLevelSection, "Min", 3.0, low);
    if (high) CRegistry::Read(kAutoLevelSection, "Max", 3.0, high);
    if (separate) CRegistry::Read(kAutoLevelSection, "Plane", 0, separate, CRegistry::integer);
}

// Leaves the stored "Plane" choice as it is.
void CPrcAutoLevel::WriteReg(double low, double high)
{
    CRegistry::Write(kAutoLevelSection, "Min", low);
    CRegistry::Write(kAutoLevelSection, "Max", high);
}

void CPrcAutoLevel::WriteReg(double low, double high, int separate)
{
    WriteReg(low, high);
    CRegistry::Write(kAutoLevelSection, "Plane", separate, CRegistry::integer);
}

void CPrcAutoLevel::Do(CRect* rect)
{
    int separate = 0;
    ReadReg(nullptr, nullptr, &separate);
    Do(separate, rect);
}

void CPrcAutoLevel::Do(int separate, CRect* rect)
{
    double low = 3.0, high = 3.0;
    int stored = 0;
    ReadReg(&low, &high, &stored);
    CImgAutoLevel::Do(low, high, separate, rect);
    CFltPtrCtrl cut;
    const int planes = IsColor() ? 3 : 1;
    for (int p = 0; p < planes; ++p) {
        // The step follows the range just computed: a range of 512 gives 0.5.
        const double step = GetLevelRange(p) / kLevelSteps;
        SetLevel(p, cut.V(GetLevelMin(p), step), cut.V(GetLevelMax(p), step));
    }
}

void KeepLevelsWithinSamples(int orgBitsPixel, double* low, double* high)
{
    // low is settled first because high's lower bound depends on it. With 8 bits, -12 and 300
    // become 0 and 255, while 400 and 500 become 254 and 255.
    if (orgBitsPixel != 8 && orgBitsPixel != 16) return;
    const double top = double((1 << orgBitsPixel) - 1);
    *low = std::clamp(*low, 0.0, top - 1.0);
    *high = std::clamp(*high, *low + 1.0, top);
}
