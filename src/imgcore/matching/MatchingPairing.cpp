// The star check: where pairs of the reference's and a frame's stars put the frame, and whether the
// reference's stars lie where an offset puts them in the frame (MatchingStars.h: PairedOffsets,
// CheckStars). The stars are measured as the star finder measures them (MatchingStarParts.h).
#include "MatchingStars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "MatchingProfile.h"
#include "MatchingStarParts.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace starparts {

// The check's thresholds were judged on the first generator's star fields and checked on the second's 600
// nights by their table's tally with them in force.
//
// Stars looked for in a frame, at most.
constexpr int kStarsCompared = 40;
// Where a frame's star is looked for: this many pixels about the place the offset gives.
constexpr int kStarSearch = 3;
// A frame's turn is not known before its stars are found: where a check at the turn given finds most of
// its stars elsewhere, they are looked for again as far as a turn of up to kMostTurn (radians, 1 degree)
// moves them from that place (at 1,500 px from the frame's centre, 26 px), their turn taken as the median
// of each one's, and looked for once more at that turn (see CheckStars).
constexpr double kMostTurn = M_PI / 180.0;
// The wider search reaches this many pixels at most (a frame of 4,096 px turned a degree, at its corner).
constexpr int kTurnSearch = 50;
// Stars nearer than this to the frame's centre tell nothing of its turn.
constexpr double kTurnLever = 50.0;
// A star is found in a frame at this part of its height in the reference at the least: clouds over a part
// of a frame dim its stars there by two magnitudes (a sixth of their light) and more.
constexpr double kStarFaintest = 0.1;
// A star's place off the fit by more than this many times its error is left out of it.
constexpr double kStarOutlier = 3.5;
// What a place's error is taken as at the least (pixels): no fit is better than the pixels' own shape.
constexpr double kStarFloor = 0.03;
// A fitted turn stands only where it lies kTurnErrors of its errors from none, else the stars are fitted by a
// shift alone: stars in one part of a frame (along the Moon's limb, in a corner) tell its turn little, and a
// turn of their scatter, carried to the frame's centre, moves its place there by tenths of a pixel (an
// unmoved copy of the second generated table's Moon #295, its 29 stars on blocks of five about 1,100 px from
// the centre, came out turned 2.9 errors and placed 0.5 px off), while a frame truly turned by a tenth of
// a degree stands tens of errors from none. The same count as the light's fit takes a turn by.

}  // namespace starparts

std::vector<std::pair<int, int>> PairedOffsets(const std::vector<PointStar>& refStars,
                                               const std::vector<PointStar>& frameStars, int x0, int y0, int x1, int y1,
                                               int most)
{
    std::vector<std::pair<int, int>> offsets;
    if (refStars.empty() || frameStars.empty()) return offsets;
    // (no pair gives an offset beyond those of the stars furthest apart)
    const auto [refLeft, refRight] = std::minmax_element(refStars.begin(), refStars.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const auto [refTop, refBottom] = std::minmax_element(refStars.begin(), refStars.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    const auto [left, right] = std::minmax_element(frameStars.begin(), frameStars.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const auto [top, bottom] = std::minmax_element(frameStars.begin(), frameStars.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    x0 = std::max(x0, static_cast<int>(std::floor(refLeft->x - right->x)) - 1);
    x1 = std::min(x1, static_cast<int>(std::ceil(refRight->x - left->x)) + 1);
    y0 = std::max(y0, static_cast<int>(std::floor(refTop->y - bottom->y)) - 1);
    y1 = std::min(y1, static_cast<int>(std::ceil(refBottom->y - top->y)) + 1);
    const int nx = x1 - x0 + 1, ny = y1 - y0 + 1;
    if (nx <= 0 || ny <= 0) return offsets;
    // (the brightest of each: their pairs are what a field's pattern repeats)
    constexpr size_t kPaired = 60;
    std::vector<int> votes(static_cast<size_t>(nx) * ny, 0);
    for (size_t i = 0; i < std::min(refStars.size(), kPaired); ++i)
        for (size_t j = 0; j < std::min(frameStars.size(), kPaired); ++j) {
            const int ox = static_cast<int>(std::lround(refStars[i].x - frameStars[j].x)) - x0;
            const int oy = static_cast<int>(std::lround(refStars[i].y - frameStars[j].y)) - y0;
            if (ox >= 0 && oy >= 0 && ox < nx && oy < ny) ++votes[static_cast<size_t>(oy) * nx + ox];
        }
    std::vector<std::pair<int, int>> counted;  // (count with the neighbours, index)
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            int n = 0;
            for (int ey = std::max(y - 1, 0); ey <= std::min(y + 1, ny - 1); ++ey)
                for (int ex = std::max(x - 1, 0); ex <= std::min(x + 1, nx - 1); ++ex) n += votes[static_cast<size_t>(ey) * nx + ex];
            if (n >= kStarsFitted) counted.emplace_back(n, y * nx + x);
        }
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [n, k] : counted) {
        const int x = x0 + k % nx, y = y0 + k / nx;
        const bool apart = std::none_of(offsets.begin(), offsets.end(), [&](const auto& o) {
            return std::abs(o.first - x) <= 1 && std::abs(o.second - y) <= 1;
        });
        if (!apart) continue;
        offsets.emplace_back(x, y);
        if (static_cast<int>(offsets.size()) >= most) break;
    }
    return offsets;
}

namespace {

// A reference's star as the check found it on the frame.
struct CheckedPair {
    double qx, qy;  // where the offset puts the star, from the frame's centre
    double dx, dy;  // where it lies from there
    double sigma;   // the standard error of that, each way
    bool found;
    bool missing;   // no light of it where the offset puts it
};

// The reference's stars (at most kStarsCompared, with room about them for a star's measure) where the
// frame at (x, y) turned by turn puts them, each looked for as far as the turn's spread moves it and
// measured (or read from the measures the picture keeps).
std::vector<CheckedPair> PairsAt(const std::vector<PointStar>& stars, const StarPicture& picture, double x, double y,
                                 double gain, double turn, double spread)
{
    using namespace starparts;
    const CVelImage& frame = picture.cleaned;
    const int plane = picture.plane;
    const int w = frame.GetWidth(), h = frame.GetHeight();
    constexpr int room = kStarSearch + 5;
    std::vector<size_t> looked;
    for (size_t k = 0; k < stars.size(); ++k) {
        const PointStar& s = stars[k];
        if (static_cast<int>(looked.size()) >= kStarsCompared) break;
        const double px = s.x - x, py = s.y - y;
        if (px < room || py < room || px > w - 1 - room || py > h - 1 - room) continue;
        looked.push_back(k);
    }
    if (picture.measured && picture.measured->size() < stars.size()) picture.measured->resize(stars.size());
    std::vector<CheckedPair> pairs(looked.size());
    const double scale = std::isfinite(gain) && gain > 0.0 ? gain : 1.0;
    PoolFor(0, static_cast<int>(looked.size()), 4, [&](int i) {
        const PointStar& s = stars[looked[static_cast<size_t>(i)]];
        const double px = s.x - x, py = s.y - y;
        // (looked for where the turn puts it)
        const double qx = px - w / 2.0, qy = py - h / 2.0;
        const int rx = std::clamp(static_cast<int>(std::lround(px - turn * qy)), room, w - 1 - room);
        const int ry = std::clamp(static_cast<int>(std::lround(py + turn * qx)), room, h - 1 - room);
        int bx = rx, by = ry;
        // (as far as the turn's spread moves it, within the picture's room for a star's measure)
        const int edge = std::min(std::min(rx, ry), std::min(w - 1 - rx, h - 1 - ry)) - 5;
        const int reach = std::clamp(kStarSearch + static_cast<int>(std::ceil(spread * std::hypot(qx, qy))), 0,
                                     std::min(kTurnSearch, std::max(edge, kStarSearch)));
        BrightestAbout(frame, plane, reach, bx, by);
        double cx = 0.0, cy = 0.0, height = 0.0, error = 1.0;
        bool star = false;
        MeasuredStar* kept = picture.measured ? &(*picture.measured)[looked[static_cast<size_t>(i)]] : nullptr;
        if (kept && kept->x == bx && kept->y == by) {
            star = kept->star;
            cx = kept->cx;
            cy = kept->cy;
            height = kept->height;
            error = kept->error;
        } else {
            double width = s.width;
            star = MeasureFitted(picture, bx, by, s.wide, cx, cy, height, error, width) != Measured::kNoStar;
            if (kept) *kept = {bx, by, star, cx, cy, height, error};
        }
        const bool found = star && height * scale >= kStarFaintest * s.height;
        // (the light where the offset puts it: its brightest pixel within a pixel above the sky about it)
        int mx = rx, my = ry;
        BrightestAbout(frame, plane, 1, mx, my);
        const double light = frame.GetRowAdr(my, plane)[mx] - SkyAbout(frame, plane, mx, my, 4).level;
        const bool missing = light * scale < std::max(kStarFaintest * s.height, kStarDeviations * picture.noise / 2.0);
        pairs[static_cast<size_t>(i)] = {qx, qy, cx - px, cy - py,
                                         std::sqrt(error * error + s.error * s.error + kStarFloor * kStarFloor), found,
                                         missing};
    });
    return pairs;
}

// How far the star lies off the fitted shift (tx, ty) and turn.
double OffTheFit(const CheckedPair& p, double tx, double ty, double turn)
{
    return std::hypot(p.dx - (tx - turn * p.qy), p.dy - (ty + turn * p.qx));
}

// The first round's shift: the median of the stars' shifts (mx, my, of the stars used) less the predicted
// turn, at the centre; with a spread, the turn beyond the predicted one each star far enough from the
// centre gives, their median, and the shift that turn leaves.
void MedianShift(const std::vector<CheckedPair>& pairs, const std::vector<bool>& use, std::vector<double>& mx,
                 std::vector<double>& my, double spread, double& turn, double& tx, double& ty)
{
    using namespace starparts;
    // (the shift the predicted turn leaves, at the centre)
    for (size_t i = 0, k = 0; i < pairs.size(); ++i)
        if (use[i]) {
            mx[k] += turn * pairs[i].qy;
            my[k] -= turn * pairs[i].qx;
            ++k;
        }
    tx = Median(mx);
    ty = Median(my);
    if (!(spread > 0.0)) return;
    // (the turn each star far enough from the centre gives beyond the one predicted, their median;
    // then the shift that turn leaves)
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> turns, sx, sy;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (!use[i]) continue;
            const CheckedPair& p = pairs[i];
            const double q2 = p.qx * p.qx + p.qy * p.qy;
            const double ex = p.dx - (tx - turn * p.qy), ey = p.dy - (ty + turn * p.qx);
            if (q2 >= kTurnLever * kTurnLever) turns.push_back((p.qx * ey - p.qy * ex) / q2);
        }
        if (turns.size() < static_cast<size_t>(kStarsFitted)) break;
        turn += Median(turns);
        for (size_t i = 0; i < pairs.size(); ++i)
            if (use[i]) {
                sx.push_back(pairs[i].dx + turn * pairs[i].qy);
                sy.push_back(pairs[i].dy - turn * pairs[i].qx);
            }
        tx = Median(sx);
        ty = Median(sy);
    }
}

// A later round's shift and turn by least squares over the stars used (used of them), each weighed by
// its places' precision: dx = tx - turn qy, dy = ty + turn qx (the turn alone where the stars do not
// tell it).
void LeastSquaresShift(const std::vector<CheckedPair>& pairs, const std::vector<double>& weight,
                       const std::vector<bool>& use, size_t used, double& turn, double& tx, double& ty)
{
    double n = 0, sdx = 0, sdy = 0, sqx = 0, sqy = 0, sq2 = 0, sturn = 0;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (use[i]) {
            const CheckedPair& p = pairs[i];
            const double wt = weight[i];
            n += wt;
            sdx += wt * p.dx;
            sdy += wt * p.dy;
            sqx += wt * p.qx;
            sqy += wt * p.qy;
            sq2 += wt * (p.qx * p.qx + p.qy * p.qy);
            sturn += wt * (p.qx * p.dy - p.qy * p.dx);
        }
    const double det = n * sq2 - (sqx * sqx + sqy * sqy);
    if (used >= 3 && det > 1e-9 * n * sq2) {
        turn = (n * sturn - (sqx * sdy - sqy * sdx)) / det;
        tx = (sdx + turn * sqy) / n;
        ty = (sdy - turn * sqx) / n;
    } else if (n > 0) {
        turn = 0.0;
        tx = sdx / n;
        ty = sdy / n;
    }
}

// Whether a star found r px off the fit stays in it once the fit is narrow: within kStarAgrees, and within
// kStarOutlier times its places' error.
bool KeptInFit(const CheckedPair& p, double r)
{
    using namespace starparts;
    return p.found && r <= kStarAgrees && r <= kStarOutlier * p.sigma * std::sqrt(2.0);
}

// The scale of the stars' errors that their scatter about the fit (tx, ty, turn) shows, at least 1: the
// stars used weighed as in the fit.
double ScatterScale(const std::vector<CheckedPair>& pairs, const std::vector<double>& weight, const std::vector<bool>& use,
                    double tx, double ty, double turn)
{
    double chi2 = 0.0;
    int used = 0;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (use[i]) {
            const double r = OffTheFit(pairs[i], tx, ty, turn);
            chi2 += weight[i] * r * r;
            ++used;
        }
    return std::max(1.0, chi2 / std::max(2.0 * used - 3.0, 1.0));
}

// Whether the fitted turn stands kTurnErrors of its standard error from none (the least squares' error of
// LeastSquaresShift, scaled by the stars' scatter).
bool TurnTold(const std::vector<CheckedPair>& pairs, const std::vector<double>& weight, const std::vector<bool>& use,
              double tx, double ty, double turn)
{
    using namespace starparts;
    double n = 0, sqx = 0, sqy = 0, sq2 = 0;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (use[i]) {
            const CheckedPair& p = pairs[i];
            n += weight[i];
            sqx += weight[i] * p.qx;
            sqy += weight[i] * p.qy;
            sq2 += weight[i] * (p.qx * p.qx + p.qy * p.qy);
        }
    const double det = n * sq2 - (sqx * sqx + sqy * sqy);
    if (!(det > 0.0)) return false;
    return std::fabs(turn) > kTurnErrors * std::sqrt(n / det * ScatterScale(pairs, weight, use, tx, ty, turn));
}

// The shift alone (no turn) fitted to the stars used, each weighed by its places' precision, then again
// without those off it by more than kStarAgrees or kStarOutlier times their error.
void FitShiftAlone(const std::vector<CheckedPair>& pairs, const std::vector<double>& weight, std::vector<bool>& use,
                   double& tx, double& ty)
{
    using namespace starparts;
    for (int round = 0; round < 2; ++round) {
        double n = 0, sdx = 0, sdy = 0;
        for (size_t i = 0; i < pairs.size(); ++i)
            if (use[i]) {
                n += weight[i];
                sdx += weight[i] * pairs[i].dx;
                sdy += weight[i] * pairs[i].dy;
            }
        if (!(n > 0.0)) return;
        tx = sdx / n;
        ty = sdy / n;
        for (size_t i = 0; i < pairs.size(); ++i) use[i] = KeptInFit(pairs[i], OffTheFit(pairs[i], tx, ty, 0.0));
    }
}

// A shift and a small turn about the frame's centre fitted to the stars found, each weighed by its
// places' precision, those far off the fit left out (use) and the rest fitted again.
void FitShiftAndTurn(const std::vector<CheckedPair>& pairs, const std::vector<double>& weight, std::vector<bool>& use,
                     double spread, double& turn, double& tx, double& ty)
{
    using namespace starparts;
    // (the stars far from the centre of a turned frame lie off a shift alone: the tolerance narrows as the
    // turn is found)
    constexpr double kWidening[] = {3.0, 2.0, 1.25};
    constexpr int kRounds = 7;
    for (int round = 0; round < kRounds; ++round) {
        // first the shift alone (a median, robust), then the turn and shift by least squares
        std::vector<double> mx, my;
        for (size_t i = 0; i < pairs.size(); ++i)
            if (use[i]) {
                mx.push_back(pairs[i].dx);
                my.push_back(pairs[i].dy);
            }
        if (mx.empty()) break;
        if (round == 0) MedianShift(pairs, use, mx, my, spread, turn, tx, ty);
        else LeastSquaresShift(pairs, weight, use, mx.size(), turn, tx, ty);
        // (once the tolerance is narrow, the stars off the fit by more than kStarOutlier times their places'
        // error, as what is left of a defect by a star pulls it, are left out of the fit as well)
        for (size_t i = 0; i < pairs.size(); ++i) {
            const CheckedPair& p = pairs[i];
            const double r = OffTheFit(p, tx, ty, turn);
            use[i] = round < 3 ? p.found && r <= kWidening[round] : KeptInFit(p, r);
        }
    }
}

// spread: the turn (radians) the frame may have beyond turn, which widens where each star is looked for
// (0: the turn is known).
StarCheck CheckOnce(const std::vector<PointStar>& stars, const StarPicture& picture, double x, double y, double gain,
                    int least, double turn, double spread = 0.0)
{
    using namespace starparts;
    StarCheck check;
    const std::vector<CheckedPair> pairs = PairsAt(stars, picture, x, y, gain, turn, spread);
    check.compared = static_cast<int>(pairs.size());
    for (const CheckedPair& p : pairs) check.missing += p.missing;
    if (check.compared < std::max(least, 1)) return check;
    check.judged = true;
    std::vector<double> weight(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) weight[i] = 1.0 / (pairs[i].sigma * pairs[i].sigma);
    std::vector<bool> use(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) use[i] = pairs[i].found;
    double tx = 0.0, ty = 0.0;
    FitShiftAndTurn(pairs, weight, use, spread, turn, tx, ty);
    // (where fewer stars than place a frame by their shift's error were fitted, the turned fit stays: its
    // wider error keeps them from placing it alone (an unmoved copy of the second generated table's #156,
    // six rings measured on blocks, fitted by their shift alone 0.16 px off))
    if (turn != 0.0 && std::count(use.begin(), use.end(), true) >= kStarsPlacingCount &&
        !TurnTold(pairs, weight, use, tx, ty, turn)) {
        turn = 0.0;
        FitShiftAlone(pairs, weight, use, tx, ty);
    }
    // How far the fitted shift may be off: from the stars' own errors, or their scatter about the fit where
    // that is larger.
    double sw = 0.0, sw2r2 = 0.0;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (use[i]) {
            const double r = OffTheFit(pairs[i], tx, ty, turn);
            sw += weight[i];
            sw2r2 += weight[i] * weight[i] * r * r / 2.0;
        }
    const int used = static_cast<int>(std::count(use.begin(), use.end(), true));
    int agreeing = 0;
    for (const CheckedPair& p : pairs) {
        agreeing += p.found && OffTheFit(p, tx, ty, turn) <= kStarAgrees;
        check.found += p.found;
    }
    if (sw > 0.0 && used >= 3) {
        const double formal = std::sqrt(1.0 / sw * ScatterScale(pairs, weight, use, tx, ty, turn));
        const double scattered = std::sqrt(sw2r2) / sw * std::sqrt(used / (used - 2.0));
        check.error = std::max(formal, scattered);
    }
    check.agreeing = agreeing;
    check.dx = tx;
    check.dy = ty;
    check.turn = turn;
    check.x = x;
    check.y = y;
    return check;
}

}  // namespace

StarCheck CheckStars(const std::vector<PointStar>& stars, const StarPicture& picture, double x, double y, double gain,
                     int least, double turn)
{
    if (picture.bin > 1) {
        // (on the blocks, the offset and the shift found in blocks)
        const int bin = picture.bin;
        StarPicture own = picture;
        own.bin = 1;
        StarCheck check = CheckStars(ToBlocks(stars, bin), own, x / bin, y / bin, gain, least, turn);
        check.dx *= bin;
        check.dy *= bin;
        check.error *= bin;
        check.x = x;
        check.y = y;
        return check;
    }
    StarCheck check = CheckOnce(stars, picture, x, y, gain, least, turn);
    const double corner = std::hypot(picture.cleaned.GetWidth(), picture.cleaned.GetHeight()) / 2.0;
    if (starparts::kMostTurn * corner > starparts::kStarSearch && (!check.judged || 2 * check.agreeing < check.compared)) {
        // (most of the stars lie elsewhere: looked for as far as a turn moves them, and again at their turn)
        const StarCheck spread = CheckOnce(stars, picture, x, y, gain, least, turn, starparts::kMostTurn);
        if (spread.judged && std::fabs(spread.turn - turn) * corner > 0.5) {
            const StarCheck turned = CheckOnce(stars, picture, x, y, gain, least, spread.turn);
            if (turned.agreeing > check.agreeing) check = turned;
        }
    }
    // A frame found turned by more than moves its corners half a pixel is looked at again where the turn
    // puts its stars: those far from the centre lay beyond where they were looked for.
    for (int again = 0; again < 2 && check.judged && std::fabs(check.turn - turn) * corner > 0.5; ++again) {
        turn = check.turn;
        StarCheck turned = CheckOnce(stars, picture, x, y, gain, least, turn);
        if (turned.agreeing < check.agreeing) break;
        check = turned;
    }
    return check;
}

}  // namespace matching
