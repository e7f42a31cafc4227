/*
 * Finds the map from catalogue plane to image without knowing the rotation. Triangles of bright
 * stars from both lists are described by two side ratios, catalogue triangles are bucketed by
 * them, and each image triangle is compared with the buckets near its own ratios. A candidate
 * passing the ratio, size and orientation tests gives a trial map, which is kept if it brings
 * enough image stars onto catalogue stars through the grid lookup and pairing. A small round with
 * the brightest stars runs first, then a larger one. Both lists must come brightest first, and the
 * catalogue plane must be scaled so that the expected map has scale 1.
 */
#include "Tessel2Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRatioTolerance = 0.015;   // side ratios of two matching triangles
constexpr double kScaleTolerance = 0.25;    // found scale within 1 / 1.25 .. 1.25 of the expected
constexpr double kMinLabelGap = 0.02;       // side ratios closer than this make the vertex labels unsure
constexpr double kMinShortRatio = 0.08;     // thinner triangles are too sensitive to centroid errors
constexpr double kMaxSideFraction = 0.6;    // of the smaller image side
// Also a fraction of the smaller image side; the search never goes below 20 pixels for it.
constexpr double kMinSideFraction = 0.04;
constexpr double kConfirmRadiusPx = 3.0;
constexpr int kConfirmStars = 60;
// Shared by both rounds, since the count is not reset between them.
constexpr long kMaxCandidates = 400000;
constexpr double kChanceProbability = 1e-12;  // allowed chance of a false confirmation, per candidate
constexpr int kRatioCells = 50;

struct Round {
    int imageStars;
    double catalogueDensity;  // catalogue stars per image star over the same area
};
// The work grows with the cube of the star count: 20 stars give up to 1140 triangles, 32 up to
// 4960.
constexpr Round kRounds[] = {{20, 1.5}, {32, 1.5}};

// Labelling vertices by the side they face gives matching triangles the same vertex order,
// whatever their rotation or size. orient is the turning sense in that order, so it flips when one
// triangle is a mirror image of the other.
struct Tri {
    float r1, r2;      // shortest / longest, middle / longest
    float longest;
    int v[3];          // vertices opposite the shortest, middle and longest side
    signed char orient;
};

double Dist2(Tessel2Point a, Tessel2Point b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

double Dist(Tessel2Point a, Tessel2Point b)
{
    return std::sqrt(Dist2(a, b));
}

bool MakeTri(const std::vector<Tessel2Point>& p, int i, int j, int k, Tri* t)
{
    const int idx[3] = {i, j, k};
    // Sides of 30, 40 and 50 give r1 = 0.6 and r2 = 0.8. Both gaps to the next ratio are 0.2, well
    // over kMinLabelGap, so the triangle is accepted.
    double side[3] = {Dist(p[j], p[k]), Dist(p[i], p[k]), Dist(p[i], p[j])};  // opposite i, j, k
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return side[a] < side[b]; });
    const double s = side[order[0]], m = side[order[1]], l = side[order[2]];
    // All three points coincide; the ratios below would divide by zero.
    if (l <= 0) return false;
    t->r1 = static_cast<float>(s / l);
    t->r2 = static_cast<float>(m / l);
    if (t->r2 - t->r1 < kMinLabelGap || 1.0 - t->r2 < kMinLabelGap || t->r1 < kMinShortRatio) return false;
    t->longest = static_cast<float>(l);
    for (int n = 0; n < 3; ++n) t->v[n] = idx[order[n]];
    const Tessel2Point a = p[t->v[0]], b = p[t->v[1]], c = p[t->v[2]];
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    t->orient = cross > 0 ? 1 : -1;
    return true;
}

// Triangles of the first n points whose sides lie within [minSide, maxSide].
std::vector<Tri> Triangles(const std::vector<Tessel2Point>& p, int n, double minSide, double maxSide,
                           const std::function<void()>& check)
{
    const double max2 = maxSide * maxSide;
    std::vector<char> near(static_cast<size_t>(n) * n, 0);
    // Computed once for each pair of points, so the triple loop can discard triangles with an
    // overlong side by a table lookup.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) near[i * n + j] = near[j * n + i] = Dist2(p[i], p[j]) <= max2;
    std::vector<Tri> tris;
    // Brightest combinations first: k is the faintest vertex.
    for (int k = 2; k < n; ++k) {
        if (check && (k & 15) == 0) check();
        for (int j = 1; j < k; ++j) {
            if (!near[j * n + k]) continue;
            // With i < j < k each triple comes up once.
            for (int i = 0; i < j; ++i) {
                if (!near[i * n + j] || !near[i * n + k]) continue;
                Tri t;
                // Only the longest side is held to minSide; the shorter ones are limited through
                // their ratios in MakeTri.
                if (MakeTri(p, i, j, k, &t) && t.longest >= minSide) tris.push_back(t);
            }
        }
    }
    return tris;
}

int Cell(float r)
{
    // The clamp lets callers pass a ratio plus or minus a tolerance: a value below 0 lands in cell
    // 0, and 1.0 lands in cell 49.
    return std::clamp(static_cast<int>(r * kRatioCells), 0, kRatioCells - 1);
}

// Smallest k with P(Poisson(lambda) >= k) below p.
int PoissonBound(double lambda, double p)
{
    // term is the probability of exactly k, derived from the one before by lambda / k, and
    // cumulative is that of at most k. For lambda 1 and p 0.1 the remainder runs 0.632, 0.264,
    // 0.080, so the loop stops at k = 2 and the result is 3.
    double term = std::exp(-lambda), cumulative = term;
    int k = 0;
    while (1.0 - cumulative >= p && k < 1000) {
        ++k;
        term *= lambda / k;
        cumulative += term;
        if (term < 1e-300) break;
    }
    return k + 1;
}

}  // namespace

// Sorts the point indices by cell into one flat array: those of cell c lie in m_items from
// m_start[c] up to m_start[c + 1]. The points are held by reference, so the caller's vector must
// outlive the grid and stay unchanged while it is in use.
Tessel2StarGrid::Tessel2StarGrid(const std::vector<Tessel2Point>& points, double cell)
    : m_points(points), m_cell(std::max(cell, 1e-9))
{
    if (points.empty()) {
        // Two zeros describe the single default cell as empty.
        m_start.assign(2, 0);
        return;
    }
    double x1 = points[0].x, y1 = points[0].y;
    m_x0 = x1, m_y0 = y1;
    for (const auto& p : points) {
        m_x0 = std::min(m_x0, p.x), m_y0 = std::min(m_y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    m_nx = std::clamp(static_cast<int>((x1 - m_x0) / m_cell) + 1, 1, 4096);
    m_ny = std::clamp(static_cast<int>((y1 - m_y0) / m_cell) + 1, 1, 4096);
    // When the limit of 4096 columns or rows bites, the cells grow so that they still span the
    // points: an extent of 40960 with cell 6 would need 6827 columns, so the cell becomes about
    // 10. The tiny factor keeps the outermost point inside the last cell.
    m_cell = std::max(m_cell, std::max((x1 - m_x0) / m_nx, (y1 - m_y0) / m_ny) * 1.000001);
    std::vector<int> cellOf(points.size());
    m_start.assign(static_cast<size_t>(m_nx) * m_ny + 1, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const int cx = std::min(static_cast<int>((points[i].x - m_x0) / m_cell), m_nx - 1);
        const int cy = std::min(static_cast<int>((points[i].y - m_y0) / m_cell), m_ny - 1);
        cellOf[i] = cy * m_nx + cx;
        // Counting one place further on lets the running sum below turn counts into start
        // positions: counts 2, 0, 3 become 0, 2, 2, 5.
        ++m_start[cellOf[i] + 1];
    }
    for (size_t c = 1; c < m_start.size(); ++c) m_start[c] += m_start[c - 1];
    m_items.resize(points.size());
    // A copy serves as the write positions, because m_start itself must keep the cell boundaries.
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (size_t i = 0; i < points.size(); ++i) m_items[fill[cellOf[i]]++] = static_cast<int>(i);
}

int Tessel2StarGrid::Nearest(Tessel2Point p, double radius) const
{
    if (m_items.empty()) return -1;
    // floor, not a plain cast, because p may lie left of or above the grid: a cast would turn -0.5
    // into cell 0 and search it for nothing. The radius may exceed the cell size, as the range
    // simply covers more cells.
    const int x0 = static_cast<int>(std::floor((p.x - radius - m_x0) / m_cell));
    const int x1 = static_cast<int>(std::floor((p.x + radius - m_x0) / m_cell));
    const int y0 = static_cast<int>(std::floor((p.y - radius - m_y0) / m_cell));
    const int y1 = static_cast<int>(std::floor((p.y + radius - m_y0) / m_cell));
    int best = -1;
    double bestD = radius * radius;
    for (int cy = std::max(0, y0); cy <= std::min(m_ny - 1, y1); ++cy)
        for (int cx = std::max(0, x0); cx <= std::min(m_nx - 1, x1); ++cx) {
            const int c = cy * m_nx + cx;
            for (int k = m_start[c]; k < m_start[c + 1]; ++k) {
                const Tessel2Point q = m_points[m_items[k]];
                const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
                // A point exactly at the radius counts, which is why bestD can start as the limit
                // itself.
                if (d <= bestD) {
                    bestD = d;
                    best = m_items[k];
                }
            }
        }
    return best;
}

// The grid must have been built over the same catalogue vector, since its indices are used there
// directly. An image star that loses its catalogue star to a closer one stays unpaired; it is not
// offered its second nearest.
std::vector<std::pair<int, int>> Tessel2PairStars(const std::vector<Tessel2Point>& image, int count,
                                                  const Tessel2Affine& imageToCat, const Tessel2StarGrid& grid,
                                                  const std::vector<Tessel2Point>& catalogue, double radius)
{
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::pair<int, double>> owner;  // catalogue index -> (pair slot, distance)
    const int n = std::min<int>(count, static_cast<int>(image.size()));
    for (int i = 0; i < n; ++i) {
        const Tessel2Point q = imageToCat.Apply(image[i]);
        const int c = grid.Nearest(q, radius);
        if (c < 0) continue;
        const double d = Dist(q, catalogue[c]);
        auto it = std::find_if(owner.begin(), owner.end(), [&](const auto& o) { return pairs[o.first].second == c; });
        if (it == owner.end()) {
            owner.push_back({static_cast<int>(pairs.size()), d});
            pairs.push_back({i, c});
        } else if (d < it->second) {
            // The pair is replaced in its slot, so the slots stored in owner stay valid. If image
            // star 4 holds catalogue star 7 at distance 1.2 and star 9 comes at 0.5, the pair
            // becomes (9, 7). The result is therefore not necessarily sorted by image index.
            pairs[it->first].first = i;
            it->second = d;
        }
    }
    return pairs;
}

Tessel2PatternOutcome Tessel2MatchPattern(const Tessel2PatternInput& in, Tessel2PatternResult* out)
{
    const int nImage = static_cast<int>(in.image.size()), nCat = static_cast<int>(in.catalogue.size());
    if (nImage < 3 || nCat < 3 || in.width <= 0 || in.height <= 0) return Tessel2PatternOutcome::notFound;

    const double minDim = std::min(in.width, in.height);
    const double maxSide = kMaxSideFraction * minDim, minSide = std::max(20.0, kMinSideFraction * minDim);
    double catRadius = 0;
    // The catalogue is taken as a disc about the tangent point at the origin, reaching out to its
    // farthest star.
    for (const auto& p : in.catalogue) catRadius = std::max(catRadius, std::hypot(p.x, p.y));
    const double catArea = std::max(kPi * catRadius * catRadius, 1.0);
    const double imageArea = static_cast<double>(in.width) * in.height;

    const Tessel2StarGrid grid(in.catalogue, kConfirmRadiusPx * 2);
    const int nConfirm = std::min(kConfirmStars, nImage);
    // Chance pairs of one candidate: image stars x catalogue density x confirmation disc (at the smallest
    // scale the confirmation disc is largest in the catalogue plane); the triangle itself brings 3.
    const double confirmRadiusCat = kConfirmRadiusPx * (1 + kScaleTolerance);
    const double lambda = nConfirm * (nCat / catArea) * kPi * confirmRadiusCat * confirmRadiusCat;
    // With 60 stars and 0.0001 catalogue stars per square unit, lambda is about 0.27, the chance
    // bound is 10 and 13 pairs are needed. In a sparse field the bound falls, and the floor of 6
    // takes over.
    const int minPairs = std::max(6, 3 + PoissonBound(lambda, kChanceProbability));
    out->minPairs = minPairs;
    out->tried = 0;

    for (const Round& round : kRounds) {
        const int ni = std::min(round.imageStars, nImage);
        // The catalogue usually covers more sky than the image, so its star count grows with the
        // area ratio to reach a similar depth. For 20 image stars on 1000 x 1000 pixels and a
        // catalogue radius of 1000 this gives 20 x 1.5 x 3.14, about 94.
        const int nc = std::clamp(static_cast<int>(std::lround(ni * round.catalogueDensity * catArea / imageArea)),
                                  std::min(ni, nCat), std::min(nCat, 400));
        const std::vector<Tri> imageTris = Triangles(in.image, ni, minSide, maxSide, in.check);
        // The side limits are widened by the scale tolerance, so an image triangle near a limit
        // still finds its partner when the true scale differs from the expected one.
        const std::vector<Tri> catTris =
            Triangles(in.catalogue, nc, minSide / (1 + kScaleTolerance), maxSide * (1 + kScaleTolerance), in.check);
        // Catalogue triangles bucketed by their side ratios.
        std::vector<int> start(kRatioCells * kRatioCells + 1, 0), items(catTris.size());
        for (const Tri& t : catTris) ++start[Cell(t.r1) * kRatioCells + Cell(t.r2) + 1];
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        {
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (size_t i = 0; i < catTris.size(); ++i)
                items[fill[Cell(catTris[i].r1) * kRatioCells + Cell(catTris[i].r2)]++] = static_cast<int>(i);
        }

        for (size_t ti = 0; ti < imageTris.size(); ++ti) {
            if (in.check) in.check();
            if (in.progress && (ti & 31) == 0) in.progress(static_cast<int>(100 * ti / imageTris.size()));
            const Tri& it = imageTris[ti];
            // The window is 0.03 wide and a cell 0.02, so several cells can be touched: a ratio of
            // 0.45 looks into cells 21 to 23.
            const int c1a = Cell(it.r1 - kRatioTolerance), c1b = Cell(it.r1 + kRatioTolerance);
            const int c2a = Cell(it.r2 - kRatioTolerance), c2b = Cell(it.r2 + kRatioTolerance);
            for (int c1 = c1a; c1 <= c1b; ++c1)
                for (int c2 = c2a; c2 <= c2b; ++c2) {
                    const int cell = c1 * kRatioCells + c2;
                    for (int k = start[cell]; k < start[cell + 1]; ++k) {
                        const Tri& ct = catTris[items[k]];
                        // The cells reach beyond the window, so the exact ratios have to be
                        // compared as well.
                        if (std::fabs(ct.r1 - it.r1) > kRatioTolerance || std::fabs(ct.r2 - it.r2) > kRatioTolerance)
                            continue;
                        // Image pixels per catalogue unit: 200 over 170 is 1.18 and passes, 200
                        // over 150 is 1.33 and is dropped.
                        const double scale = it.longest / ct.longest;
                        if (scale > 1 + kScaleTolerance || scale < 1 / (1 + kScaleTolerance)) continue;
                        // North up and east left with y running downwards is the catalogue plane
                        // turned by 180 degrees, not flipped, so an image in the usual orientation
                        // keeps the sign.
                        const bool mirrored = ct.orient != it.orient;
                        if (mirrored && !in.allowMirror) continue;
                        if (++out->tried > kMaxCandidates) return Tessel2PatternOutcome::budgetExhausted;

                        std::vector<Tessel2Point> from(3), to(3);
                        for (int v = 0; v < 3; ++v) {
                            from[v] = in.catalogue[ct.v[v]];
                            to[v] = in.image[it.v[v]];
                        }
                        Tessel2Affine map;
                        if (!Tessel2FitSimilarity(from, to, mirrored, &map)) continue;
                        // Confirm, then refit on the confirmed pairs and confirm again.
                        std::vector<std::pair<int, int>> pairs;
                        for (int pass = 0; pass < 3; ++pass) {
                            const double s = std::sqrt(std::fabs(map.Det()));
                            pairs = Tessel2PairStars(in.image, nConfirm, map.Inverse(), grid, in.catalogue,
                                                     kConfirmRadiusPx / s);
                            // The first map rests on three stars and carries their centroid
                            // errors, so two missing pairs are forgiven once. After a refit on
                            // more stars the full count is required.
                            if (static_cast<int>(pairs.size()) < (pass == 0 ? minPairs - 2 : minPairs)) break;
                            std::vector<Tessel2Point> f, g;
                            for (const auto& p : pairs) {
                                f.push_back(in.catalogue[p.second]);
                                g.push_back(in.image[p.first]);
                            }
                            Tessel2FitSimilarity(f, g, mirrored, &map);
                        }
                        // Reached with too few pairs when the loop broke off; the search then goes
                        // on with the next candidate.
                        if (static_cast<int>(pairs.size()) < minPairs) continue;
                        // Refitting can move the scale away from that of the triangle, so the
                        // limits are applied to the final map again.
                        const double s = std::sqrt(std::fabs(map.Det()));
                        if (s > 1 + kScaleTolerance || s < 1 / (1 + kScaleTolerance)) continue;
                        out->catToImage = map;
                        out->mirrored = mirrored;
                        out->pairs = pairs;
                        if (in.progress) in.progress(100);
                        return Tessel2PatternOutcome::found;
                    }
                }
        }
        if (ni >= nImage) break;  // a larger round would use the same stars
    }
    return Tessel2PatternOutcome::notFound;
}
