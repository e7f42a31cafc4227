#include "ChartTails.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

constexpr double kGauss = 0.01720209895;  // AU^1.5 per day
constexpr double kMu = kGauss * kGauss;

SpaceVector TailAdd(const SpaceVector& a, const SpaceVector& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
SpaceVector TailSub(const SpaceVector& a, const SpaceVector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
SpaceVector TailScale(const SpaceVector& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double TailNorm(const SpaceVector& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
SpaceVector TailCross(const SpaceVector& a, const SpaceVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

SpaceVector TailGravity(const SpaceVector& p, double mu)
{
    const double r = TailNorm(p);
    return TailScale(p, -mu / (r * r * r));
}

// The grains' age at which the beta-max grains stand `length` AU from the nucleus (at most a year and a half).
double AgeForLength(const ElementRecord& r, double jd, double length)
{
    const SpaceVector head = OrbitHeliocentric(r, jd);
    auto reach = [&](double age) { return TailNorm(TailSub(DustGrain(r, jd, age, r.betaMax), head)); };
    double lo = 0.0, hi = 1.0;
    while (reach(hi) < length) {
        lo = hi;
        hi *= 2.0;
        if (hi > 512.0) return 512.0;
    }
    for (int i = 0; i < 30 && hi - lo > 0.005 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (reach(mid) < length ? lo : hi) = mid;
    }
    return hi;
}

}  // namespace

SpaceVector SunGeocentric(double jd)
{
    const SpaceVector earth = EarthHeliocentric(jd);
    return {-earth[0], -earth[1], -earth[2]};
}

SpaceVector DustGrain(const ElementRecord& r, double jd, double ageDays, double beta)
{
    if (ageDays <= 0.0) return OrbitHeliocentric(r, jd);
    const double t0 = jd - ageDays, h = 0.01;
    SpaceVector p = OrbitHeliocentric(r, t0);
    SpaceVector v = TailScale(TailSub(OrbitHeliocentric(r, t0 + h), OrbitHeliocentric(r, t0 - h)), 0.5 / h);
    const double mu = kMu * (1.0 - beta);
    // Runge-Kutta steps of at most a quarter day; the grains never come nearer the Sun than the nucleus
    // did much, so that is fine enough for a picture.
    const int steps = std::clamp(int(std::ceil(ageDays / 0.25)), 4, 4000);
    const double dt = ageDays / steps;
    for (int i = 0; i < steps; ++i) {
        const SpaceVector a1 = TailGravity(p, mu), v1 = v;
        const SpaceVector p2 = TailAdd(p, TailScale(v1, dt / 2)), v2 = TailAdd(v, TailScale(a1, dt / 2));
        const SpaceVector a2 = TailGravity(p2, mu);
        const SpaceVector p3 = TailAdd(p, TailScale(v2, dt / 2)), v3 = TailAdd(v, TailScale(a2, dt / 2));
        const SpaceVector a3 = TailGravity(p3, mu);
        const SpaceVector p4 = TailAdd(p, TailScale(v3, dt)), v4 = TailAdd(v, TailScale(a3, dt));
        const SpaceVector a4 = TailGravity(p4, mu);
        p = TailAdd(p, TailScale(TailAdd(TailAdd(v1, TailScale(v2, 2)), TailAdd(TailScale(v3, 2), v4)), dt / 6));
        v = TailAdd(v, TailScale(TailAdd(TailAdd(a1, TailScale(a2, 2)), TailAdd(TailScale(a3, 2), a4)), dt / 6));
    }
    return p;
}

std::vector<SpaceVector> IonTailOutline(const ElementRecord& r, double jd)
{
    if (r.ionTail <= 0.0) return {};
    const SpaceVector head = OrbitHeliocentric(r, jd), sun = SunGeocentric(jd);
    const double rn = TailNorm(head);
    if (rn <= 0.0) return {};
    const SpaceVector axis = TailScale(head, 1.0 / rn), geo = TailAdd(head, sun);
    // Its width across the line of sight, so that it shows whatever the angle it is seen at.
    SpaceVector across = TailCross(axis, geo);
    const double an = TailNorm(across);
    if (an <= 0.0) return {TailAdd(geo, TailScale(axis, r.ionTail))};
    across = TailScale(across, 1.0 / an);
    std::vector<SpaceVector> out{geo};
    constexpr int kSteps = 8;
    for (int side : {1, -1})
        for (int i = 1; i <= kSteps; ++i) {
            const double s = side > 0 ? double(i) / kSteps : double(kSteps + 1 - i) / kSteps;
            const double half = r.ionTail * (0.012 + 0.05 * s);  // widening away from the nucleus
            out.push_back(TailAdd(TailAdd(geo, TailScale(axis, r.ionTail * s)), TailScale(across, side * half)));
        }
    return out;
}

std::vector<SpaceVector> DustTailOutline(const ElementRecord& r, double jd, double share)
{
    if (r.dustTail <= 0.0 || r.betaMax <= 0.0 || share <= 0.0) return {};
    const double age = AgeForLength(r, jd, r.dustTail) * std::min(1.0, share);
    const SpaceVector sun = SunGeocentric(jd);
    std::vector<SpaceVector> out{TailAdd(OrbitHeliocentric(r, jd), sun)};
    constexpr int kSyndyne = 24, kSynchrone = 14;
    // Out along the syndyne of beta max, denser near the nucleus where it bends most ...
    for (int i = 1; i <= kSyndyne; ++i) {
        const double s = double(i) / kSyndyne;
        out.push_back(TailAdd(DustGrain(r, jd, age * s * std::sqrt(s), r.betaMax), sun));
    }
    // ... and back along the synchrone of the oldest grains to the nucleus.
    for (int j = 1; j < kSynchrone; ++j) {
        const double beta = r.betaMax * (1.0 - double(j) / kSynchrone);
        out.push_back(TailAdd(DustGrain(r, jd, age, beta), sun));
    }
    return out;
}

}  // namespace chart
