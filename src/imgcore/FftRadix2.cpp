#include "FftRadix2.h"

#include <cmath>
#include <map>
#include <mutex>
#include <new>

#include "LaneSort.h"

namespace {

std::shared_ptr<Radix2Plan> MakePlan(int n)
{
    auto plan = std::make_shared<Radix2Plan>();
    plan->n = n;
    while ((1 << plan->log2n) < n) ++plan->log2n;
    plan->reverse.resize(n);
    for (int k = 0; k < n; ++k) {
        int r = 0;
        for (int b = 0; b < plan->log2n; ++b)
            if (k & (1 << b)) r |= 1 << (plan->log2n - 1 - b);
        plan->reverse[k] = r;
    }
    // The line's table by the quarter-wave symmetry from k = 0..n/4.
    plan->cosTable.assign(n, 1.0f);
    plan->sinTable.assign(n, 0.0f);
    const float t = static_cast<float>(6.283185308 / n);
    if (n >= 4) {
        const int q = n / 4, h = n / 2;
        for (int k = 0; k <= q; ++k) {
            const float c = static_cast<float>(std::cos(static_cast<double>(k) * t));
            const float s = static_cast<float>(std::sin(static_cast<double>(k) * t));
            // table[k] = (cos, -sin) of angle k t
            plan->cosTable[k] = c, plan->sinTable[k] = -s;
            plan->cosTable[h - k] = -c, plan->sinTable[h - k] = -s;
            if (k > 0) plan->cosTable[h + k] = -c, plan->sinTable[h + k] = s;
            if (k > 0) plan->cosTable[n - k] = c, plan->sinTable[n - k] = s;
        }
    } else if (n == 2) {
        plan->cosTable[1] = -1.0f;
    }
    for (int m = 1; m < n; m *= 2)
        for (int j = 0; j < m; ++j) {
            const int index = static_cast<int>((static_cast<long long>(j) * n / (2 * m)) % n);
            plan->stageCos.push_back(plan->cosTable[index]);
            plan->stageSin.push_back(plan->sinTable[index]);
        }
    plan->scale = static_cast<float>(std::sqrt(static_cast<double>(n)));
    return plan;
}

}  // namespace

std::shared_ptr<const Radix2Plan> GetRadix2Plan(int n)
{
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<Radix2Plan>> plans;
    if (n < 1 || (n & (n - 1))) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = plans.find(n);
    if (it != plans.end()) return it->second;
    try {
        auto plan = MakePlan(n);
        plans[n] = plan;
        return plan;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SKYDECK_ROW_CLONES void Radix2Butterflies(const Radix2Plan& plan, float* __restrict re, float* __restrict im, int nb,
                                          bool inverse)
{
    const int n = plan.n;
    const float* stageCos = plan.stageCos.data();
    const float* stageSin = plan.stageSin.data();
    const float sign = inverse ? -1.0f : 1.0f;
    int offset = 0;
    for (int m = 1; m < n; m *= 2) {
        const int step = m * nb;
        for (int s = 0; s < n; s += 2 * m) {
            for (int j = 0; j < m; ++j) {
                const float wr = stageCos[offset + j];
                const float wi = sign * stageSin[offset + j];
                float* __restrict ar = re + (s + j) * nb;
                float* __restrict ai = im + (s + j) * nb;
                float* __restrict br = ar + step;
                float* __restrict bi = ai + step;
                if (j == 0) {
                    for (int b = 0; b < nb; ++b) {
                        const float tr = br[b], ti = bi[b];
                        br[b] = ar[b] - tr;
                        bi[b] = ai[b] - ti;
                        ar[b] += tr;
                        ai[b] += ti;
                    }
                    continue;
                }
                for (int b = 0; b < nb; ++b) {
                    const float tr = br[b] * wr - bi[b] * wi;
                    const float ti = br[b] * wi + bi[b] * wr;
                    br[b] = ar[b] - tr;
                    bi[b] = ai[b] - ti;
                    ar[b] += tr;
                    ai[b] += ti;
                }
            }
        }
        offset += m;
    }
}
