#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ImgMatching.h"
#include "WideNights.h"

namespace {

using widesky::Profile;

// The light's centre of a w x h picture's light over the box x0..x1, y0..y1.
void LightCentre(const std::vector<double>& light, int w, int x0, int y0, int x1, int y1, double& cx, double& cy)
{
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double l = light[static_cast<size_t>(y) * w + x];
            sum += l;
            sx += l * x;
            sy += l * y;
        }
    cx = sx / sum;
    cy = sy / sum;
}

// The place of a round gaussian star of sigma on a picture's light, fitted over the box x0..x1, y0..y1 from
// (x, y) by least squares, each pixel's model the profile integrated over its square (by the error
// function): the light's centre of a star narrower than a pixel or two lies off its place (its sampling
// aliases), the fit's does not.
void FitGaussian(const std::vector<double>& light, int w, int x0, int y0, int x1, int y1, double sigma, double& x, double& y)
{
    const double k = M_SQRT2 * sigma;
    const auto cell = [&](int p, double c) { return 0.5 * (std::erf((p + 0.5 - c) / k) - std::erf((p - 0.5 - c) / k)); };
    const auto misfit = [&](double cx, double cy) {
        // (the amplitude that fits best at that place)
        std::vector<double> across(static_cast<size_t>(x1 - x0 + 1)), down(static_cast<size_t>(y1 - y0 + 1));
        for (int px = x0; px <= x1; ++px) across[static_cast<size_t>(px - x0)] = cell(px, cx);
        for (int py = y0; py <= y1; ++py) down[static_cast<size_t>(py - y0)] = cell(py, cy);
        double mm = 0.0, ml = 0.0, ll = 0.0;
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double m = across[static_cast<size_t>(px - x0)] * down[static_cast<size_t>(py - y0)];
                const double l = light[static_cast<size_t>(py) * w + px];
                mm += m * m;
                ml += m * l;
                ll += l * l;
            }
        return ll - ml * ml / mm;
    };
    // Newton steps on the misfit's slopes and curvatures, taken by differences
    for (int step = 0; step < 12; ++step) {
        constexpr double h = 1e-3;
        const double f = misfit(x, y), fxp = misfit(x + h, y), fxm = misfit(x - h, y), fyp = misfit(x, y + h), fym = misfit(x, y - h);
        const double fxy = (misfit(x + h, y + h) - fxp - fyp + f) / (h * h);
        const double gx = (fxp - fxm) / (2 * h), gy = (fyp - fym) / (2 * h);
        const double hxx = (fxp - 2 * f + fxm) / (h * h), hyy = (fyp - 2 * f + fym) / (h * h);
        const double det = hxx * hyy - fxy * fxy;
        if (!(det > 0.0)) break;
        const double dx = -(hyy * gx - fxy * gy) / det, dy = -(hxx * gy - fxy * gx) / det;
        x += std::clamp(dx, -0.3, 0.3);
        y += std::clamp(dy, -0.3, 0.3);
        if (std::hypot(dx, dy) < 1e-6) break;
    }
}

// The nights of the table whose stated truths the generator's check reads: the first of every kind, of
// every star profile, turned, a readout window, read a pixel over, on a stacked reference.
std::vector<widenights::Night> CheckedNights()
{
    std::vector<widenights::Night> nights;
    std::map<std::string, int> seen;
    for (int i = 0; i < widenights::kTableSize && nights.size() < 40; ++i) {
        widenights::Night n = widenights::Make(i);
        std::string key = std::string(widenights::KindName(n.kind)) + widesky::ProfileName(n.content.psf.kind);
        if (n.frame.turn != 0.0) key += " turned";
        if (n.frame.width != n.reference.width || n.frame.height != n.reference.height) key += " window";
        else if (n.frame.chipX || n.frame.chipY) key += " over";
        if (!n.stacked.empty()) key += " stacked";
        // (pictures of up to 1,100 x 1,100 px: the check renders each twice)
        if (seen[key]++ || n.reference.width * n.reference.height > 1100 * 1100) continue;
        nights.push_back(n);
    }
    return nights;
}

}  // namespace

// The generator's truths are where the pictures' light lies, by a method of its own: on the pictures
// rendered without noise, sky or chip, every isolated star's light centre in the reference lies at its
// place, and in the frame where the frame's truth (place and turn) puts it, within 0.01 px; a Moon, a
// planet with its moons and a nebula's glows laid inside both pictures have their light's centres where
// the truth puts them; a stacked reference's pictures laid back by their places are the reference's light.
// (A pixel gathers light over its square, so the centre of a symmetric profile's samples lies at its place
// but for its transform's value at one cycle a pixel, which is below 1e-4 of its light for the profiles
// here but the round ones narrower than two pixels: those are fitted.)
TEST(WideNights, EveryStatedTruthIsWhereThePicturesLightLies)
{
    int stars = 0, extended = 0, stacks = 0;
    double worstOfAll = 0.0, worstExtended = 0.0;
    const std::vector<widenights::Night> nights = CheckedNights();
    for (widenights::Night n : nights) {
        SCOPED_TRACE(n.what);
        const int W = n.reference.width, H = n.reference.height, w = n.frame.width, h = n.frame.height;
        // the stars alone (the planet's moons among them)
        widesky::Content starsOnly;
        starsOnly.psf = n.content.psf;
        starsOnly.stars = n.content.stars;
        const std::vector<double> ref = widesky::ContentLight(starsOnly, n.reference);
        const std::vector<double> frame = widesky::ContentLight(starsOnly, n.frame);
        const double reach = n.content.psf.Reach(), box = reach + 1.0;
        // (a round star narrower than two pixels fitted, from its light's centre)
        const bool fitted = (n.content.psf.kind == Profile::kGaussian || n.content.psf.kind == Profile::kUndersampled) &&
                            n.content.psf.fwhm < 2.0;
        double worst = 0.0;
        int checked = 0;
        for (const widesky::Star& s : n.content.stars) {
            bool alone = true;
            for (const widesky::Star& o : n.content.stars)
                if (&o != &s && std::hypot(o.x - s.x, o.y - s.y) < 3.0 * reach + 6.0) alone = false;
            double fx = 0.0, fy = 0.0;
            n.frame.ToPicture(s.x, s.y, fx, fy);
            const auto inside = [&](double x, double y, int pw, int ph) {
                return x - box >= 0.0 && y - box >= 0.0 && x + box <= pw - 1.0 && y + box <= ph - 1.0;
            };
            if (!alone || !inside(s.x, s.y, W, H) || !inside(fx, fy, w, h)) continue;
            double rx = 0.0, ry = 0.0, cx = 0.0, cy = 0.0, sx = 0.0, sy = 0.0;
            const int bx = static_cast<int>(s.x - box), by = static_cast<int>(s.y - box), fbx = static_cast<int>(fx - box),
                      fby = static_cast<int>(fy - box), side = static_cast<int>(2.0 * box) + 1;
            LightCentre(ref, W, bx, by, bx + side, by + side, rx, ry);
            LightCentre(frame, w, fbx, fby, fbx + side, fby + side, cx, cy);
            if (fitted) {
                FitGaussian(ref, W, bx, by, bx + side, by + side, n.content.psf.Sigma(), rx, ry);
                FitGaussian(frame, w, fbx, fby, fbx + side, fby + side, n.content.psf.Sigma(), cx, cy);
            }
            n.frame.ToSky(cx, cy, sx, sy);
            worst = std::max({worst, std::hypot(rx - s.x, ry - s.y), std::hypot(sx - s.x, sy - s.y)});
            ++checked;
        }
        EXPECT_LE(worst, 0.01) << checked << " stars";
        stars += checked;
        worstOfAll = std::max(worstOfAll, worst);
        // the extended content laid inside both pictures about the reference's centre, the frame's centre
        // put there (plus a fraction)
        if (n.kind != widenights::Kind::kStars) {
            widesky::Content c = n.content;
            c.stars.clear();
            const double X = (W - 1) / 2.0, Y = (H - 1) / 2.0, room = 0.3 * std::min({W, H, w, h});
            widesky::View v = n.frame;
            v.tx = X - v.Cx() + 0.37;
            v.ty = Y - v.Cy() - 0.29;
            if (c.planetRadius > 0.0) {
                for (const widesky::Star& s : n.content.stars)
                    if (std::hypot(s.x - c.planetX, s.y - c.planetY) < room)
                        c.stars.push_back({s.x - c.planetX + X, s.y - c.planetY + Y, s.amplitude});
                c.planetX = X;
                c.planetY = Y;
            }
            if (c.moonRadius > 0.0) {
                c.moonRadius = room;
                c.moonX = X;
                c.moonY = Y;
                c.craters.clear();
                for (int k = 0; k < 40; ++k)
                    c.craters.push_back({X + 0.6 * room * std::cos(k * 2.4), Y + 0.6 * room * std::sin(k * 2.4), 1.5 + k * 0.7, 0.2, 0.15});
            }
            c.glows.clear();
            for (const widesky::Glow& g : n.content.glows)
                c.glows.push_back({X + 0.3 * (g.x - X) * room / W, Y + 0.3 * (g.y - Y) * room / H, g.level,
                                   std::min(g.major, 0.1 * room), std::min(g.minor, 0.1 * room), g.angle});
            const std::vector<double> r2 = widesky::ContentLight(c, n.reference), f2 = widesky::ContentLight(c, v);
            double rx = 0.0, ry = 0.0, cx = 0.0, cy = 0.0, sx = 0.0, sy = 0.0;
            LightCentre(r2, W, 0, 0, W - 1, H - 1, rx, ry);
            LightCentre(f2, w, 0, 0, w - 1, h - 1, cx, cy);
            v.ToSky(cx, cy, sx, sy);
            worstExtended = std::max(worstExtended, std::hypot(sx - rx, sy - ry));
            EXPECT_LE(std::hypot(sx - rx, sy - ry), 0.01) << "the " << widenights::KindName(n.kind) << "'s light at " << sx << ", "
                                                          << sy << " against " << rx << ", " << ry;
            ++extended;
        }
        // a stack's pictures laid back
        if (!n.stacked.empty()) {
            const std::vector<double> all = widesky::ContentLight(n.content, n.reference);
            const double top = *std::max_element(all.begin(), all.end());
            for (const widesky::View& v : n.stacked) {
                const std::vector<double> own = widesky::ContentLight(n.content, v);
                const int ox = static_cast<int>(v.tx), oy = static_cast<int>(v.ty);
                double apart = 0.0;
                for (int y = std::max(0, oy); y < std::min(H, H + oy); ++y)
                    for (int x = std::max(0, ox); x < std::min(W, W + ox); ++x)
                        apart = std::max(apart, std::fabs(own[static_cast<size_t>(y - oy) * W + x - ox] - all[static_cast<size_t>(y) * W + x]));
                EXPECT_LE(apart, 1e-6 * top) << "the stack's picture at " << ox << ", " << oy;
            }
            ++stacks;
        }
    }
    std::printf("%d stars of %d nights, at most %.5f px off; %d extended contents, at most %.5f px off\n", stars,
                static_cast<int>(nights.size()), worstOfAll, extended, worstExtended);
    EXPECT_GT(stars, 200);
    EXPECT_GE(extended, 6);
    EXPECT_GE(stacks, 2);
}

// Each night of the wide table matched as the composite matches a frame (from the guess (0, 0), refined to
// tenths), judged by the table's rules; the counts by kind are printed. The first kDefaultNights nights, or
// as many as WIDE_TABLE_CASES says (the whole table: 600).
// Disabled until the matching keeps the rules over the whole class; run it with
// --gtest_also_run_disabled_tests.
TEST(WideMatchingTable, DISABLED_EveryNightIsPlacedAtItsTruthOrLeftOutAsTheRulesSay)
{
    constexpr int kDefaultNights = 60;
    int count = kDefaultNights;
    if (const char* env = std::getenv("WIDE_TABLE_CASES")) count = std::clamp(std::atoi(env), 0, widenights::kTableSize);
    struct Tally {
        int nights = 0, placed = 0, leftOut = 0, mustPlace = 0, misplaced = 0, leftOutRequired = 0, namedBeyond = 0;
    };
    std::map<std::string, Tally> tally;
    for (int i = 0; i < count; ++i) {
        const widenights::Night night = widenights::Make(i);
        const widenights::Pictures p = night.Render();
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool placed = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
        const widenights::Verdict verdict = widenights::Judge(night, p.facts, placed, x, y, why == MatchOutcome::kBeyondReach);
        std::string kind = widenights::KindName(night.kind);
        if (night.kind == widenights::Kind::kStars) kind += std::string(" (") + widesky::ProfileName(night.content.psf.kind) + ")";
        // (and by what the night holds beside its kind)
        std::vector<std::string> keys = {kind, "all"};
        if (night.frame.width != night.reference.width || night.frame.height != night.reference.height) keys.push_back("- readout window");
        else if (night.frame.chipX || night.frame.chipY) keys.push_back("- pattern a pixel over");
        if (night.frame.turn != 0.0) keys.push_back("- turned");
        if (night.Unmoved()) keys.push_back("- unmoved");
        if (!night.stacked.empty()) keys.push_back("- stacked reference");
        if (night.chip.hotCover > widenights::kSparseCover) keys.push_back("- hot over 1 %");
        if (!night.WithinReach()) keys.push_back("- beyond the reach");
        if (night.maxGap > 500) keys.push_back("- MaxGap over 500");
        for (const std::string& k : keys) {
            Tally& t = tally[k];
            ++t.nights;
            t.placed += placed;
            t.leftOut += !placed;
            t.mustPlace += p.facts.mustPlace;
            t.misplaced += verdict == widenights::Verdict::kMisplaced;
            t.leftOutRequired += verdict == widenights::Verdict::kLeftOutWithinReach;
            t.namedBeyond += verdict == widenights::Verdict::kNamedBeyondWithinReach;
        }
        EXPECT_EQ(verdict, widenights::Verdict::kKept)
            << night.what << ": " << widenights::VerdictName(verdict) << ", "
            << (placed ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out") << " (tolerance "
            << p.facts.tolerance << ", " << p.facts.brightShared << " bright stars shared, the light places it to "
            << p.facts.precision << " px" << (p.facts.mustPlace ? ", must be placed" : "") << ")";
    }
    std::printf("%-26s %6s %6s %8s %10s %9s %15s %12s\n", "kind", "nights", "placed", "left out", "must place", "misplaced",
                "left out, req.", "named beyond");
    for (const auto& [kind, t] : tally)
        std::printf("%-26s %6d %6d %8d %10d %9d %15d %12d\n", kind.c_str(), t.nights, t.placed, t.leftOut, t.mustPlace,
                    t.misplaced, t.leftOutRequired, t.namedBeyond);
}

// Every night of the wide table, in shards of kWideShardNights that the test runner runs side by side: none
// is placed off its truth by more than its tolerance, nor placed from beyond the reach, whatever its chip and
// content. (Which of the nights the rules require placed are is measured by the table above; not every one
// is yet.)
constexpr int kWideShardNights = 12;

class WideMatchingTableShard : public ::testing::TestWithParam<int> {};

TEST_P(WideMatchingTableShard, NoNightIsPlacedOffItsTruth)
{
    const int first = GetParam() * kWideShardNights, end = std::min(first + kWideShardNights, widenights::kTableSize);
    for (int i = first; i < end; ++i) {
        const widenights::Night night = widenights::Make(i);
        const widenights::Pictures p = night.Render();
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool placed = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
        EXPECT_NE(widenights::Judge(night, p.facts, placed, x, y, why == MatchOutcome::kBeyondReach),
                  widenights::Verdict::kMisplaced)
            << night.what << ": placed at " << x << ", " << y << " (tolerance " << p.facts.tolerance << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, WideMatchingTableShard,
                         ::testing::Range(0, (widenights::kTableSize + kWideShardNights - 1) / kWideShardNights),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Nights" + std::to_string(info.param * kWideShardNights) + "To" +
                                    std::to_string((info.param + 1) * kWideShardNights - 1);
                         });

namespace {

// Night index of the wide table matched as the composite matches a frame (from the guess (0, 0), refined to
// tenths): placed or left out as placed says, and kept by the table's rules either way.
void ExpectMatched(int index, bool placed)
{
    const widenights::Night night = widenights::Make(index);
    const widenights::Pictures p = night.Render();
    double x = 0.0, y = 0.0;
    MatchOutcome why = MatchOutcome::kPlaced;
    const bool found = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
    EXPECT_EQ(found, placed) << night.what;
    EXPECT_EQ(widenights::Judge(night, p.facts, found, x, y, why == MatchOutcome::kBeyondReach), widenights::Verdict::kKept)
        << night.what << ": " << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
}

}  // namespace

// Nights of the wide table that the light places where the stars cannot or where the frame is turned:
// a Moon's limb turned 0.49 degree (its unturned best place lies 3.4 px off its centre's), an unturned
// star field whose turned fit wanders off (the unturned place stands), and star fields of drawn-out stars
// that the stars' pairing leaves unplaced (their whole light places them). Each is placed within its
// tolerance; and a planet on a chip of 9 % hot pixels, whose pattern's points pass for a star field that
// the pairing leaves unplaced, is not placed where the chips meet, 5 px off.
TEST(WideMatchingTable, TurnedLimbsAndFieldsThePairingLeavesArePlacedByTheirLight)
{
    for (const int index : {14, 31, 87, 154, 291}) ExpectMatched(index, index != 291);
}

// Planets whose few moons lie near one place without placing the frame themselves (their shift's error
// 0.05 px), on squares where the planet's light dips only shallowly or least on the square's edge: the
// light is refined from the moons' place and stands where they lie on it (#159, #189); a planet whose
// three moons lie on its light's place while eight more of the reference's points show nothing in the
// frame (#129). Each is placed within its tolerance. And a planet on a readout window whose moons lie
// 0.37 px off the place its light is refined to from them (six errors) is not placed there (#93, 0.28 px
// off its truth).
TEST(WideMatchingTable, StarsTooFewToPlaceAFrameHandTheirPlaceToItsLight)
{
    for (const int index : {93, 129, 159, 189}) ExpectMatched(index, index != 93);
}

// Frames whose search and stars put them at their chip place (where the pattern of their chip meets the
// reference's) while their content lies elsewhere: a window of ring stars whose sharp parts outshine the
// chip's points (its chip place found only among points as bright as the reference's), 1.9 px off; ring
// stars turned 0.24 degree, 0.7 px off; a planet on a chip of 9.8 % hot pixels in clusters read (-1, 1)
// over (its clusters stand a pixel beside that place too), far off; a nebula on the reach's edge on a
// chip of 5.7 %. Each is placed within its tolerance (where the light without the chip's points places
// it) or left out, never at the chip place.
TEST(WideMatchingTable, FramesAtTheirChipPlaceStandOnlyWhereTheirLightWithoutThePatternLies)
{
    for (const int index : {356, 366, 579, 203}) ExpectMatched(index, index == 356 || index == 366);
}

// Frames matched onto a reference stacked from frames of their chip, which holds the chip's hot points once
// for every frame laid into it, moved by that frame's offset: those copies, taken for stars, are nowhere
// in the frame where the sky puts them, and made the frames' light look placed elsewhere. A Moon's limb
// moved (2.06, -0.55) on a stack of 4 (#469) is placed within its tolerance; so is an unmoved readout
// window of elongated stars (#384), five of whose eight telling points lie on the frame's defects moved by
// its chip place, the chip's points too, and were counted missing.
TEST(WideMatchingTable, AStackedReferencesCopiesOfTheChipsPointsDoNotKeepFramesOut)
{
    for (const int index : {469, 384}) ExpectMatched(index, true);
}

// A star field the pairing leaves unplaced (ring stars, #216), on a chip that shows no pattern (below
// kPatternShown), whose whole light places it where the chips meet but off the chip place (1.24 px from
// (0, 0)): there the verification judges its place, as every place where the chips meet, and it is placed
// within its tolerance.
TEST(WideMatchingTable, FieldsWhoseLightPlacesThemWhereChipsWithoutAPatternMeetAreVerifiedThere)
{
    ExpectMatched(216, true);
}

// Unmoved frames, read where the reference was: a Moon's limb (#151) and a nebula placed there by its faint
// stars (#299), whose likeness about the chip place fills every square looked at, so that no place away
// from its hill is left to stand above (their light without the chip's points places them there); and
// fields of seven and eleven undersampled stars on chips of 0.8 and 0.4 % hot pixels (#418, #548), whose
// stars stand still on the points both pictures show there, while the pattern keeps the light alone from
// placing them there. Each is placed within its tolerance.
TEST(WideMatchingTable, UnmovedFramesStandAtTheirChipPlaceByTheirOwnLightAndStars)
{
    for (const int index : {151, 299, 418, 548}) ExpectMatched(index, true);
}

namespace {

// The night with its frame read where its reference was (unmoved, of the reference's size, unturned), with
// the frame's own noise and cosmic hits, the reference's sky and no stack, matched with the gap maxGap.
struct UnmovedCopy {
    widenights::Night night;
    widenights::Pictures p;
    UnmovedCopy(int index, int maxGap) : night(widenights::Make(index))
    {
        widesky::View frame = night.reference;
        frame.seed = night.frame.seed + 101;
        frame.cosmicHits = night.frame.cosmicHits;
        night.frame = frame;
        night.stacked.clear();
        night.maxGap = maxGap;
        p = night.Render();
    }
};

}  // namespace

// Unmoved copies: a nebula's frame on a chip of 0.7 % hot pixels (#275), placed at its chip place by its 27
// stars, whose light without the chip's points, refined from the best whole offset a pixel off (where the
// reference's points face the frame's filling), moved it 1.4 px off: placed within its tolerance. And Moon
// frames on chips of 4 - 10 % hot pixels (#25, #265, #571) at a gap of 2, whose chip's pattern draws the
// search a pixel or two beyond the reach: left out as the chip's pattern outweighing them, not named as
// lying beyond the reach. Three Moffat stars on a chip of 1 % bright clusters (#502), whose stars stand still
// on the chip's points and were taken out with them: the cosmic hits their cleaning left, not the sky, led
// the search without the points 14 px off (at a gap of 50; beyond the reach at 10): placed at their chip
// place. A Moon's frame on a chip of 2 % hot pixels (#295), whose stars along its limb, 1,100 px from the
// centre, gave it a turn of their scatter that moved its centre 0.5 px: placed within its tolerance; and a
// window of ring stars (#156), six of them measured on blocks, whose turned fit leaves them to the light
// (fitted by their shift alone they lay 0.16 px off): placed within its tolerance.
TEST(WideMatchingTable, UnmovedCopiesKeepTheirPlaceAndTheirReason)
{
    struct Case {
        int index, maxGap;
        bool placed;
    };
    for (const Case c : {Case{275, 2, true}, Case{275, 10, true}, Case{25, 2, false}, Case{265, 2, false}, Case{571, 2, false},
                         Case{502, 10, true}, Case{502, 50, true}, Case{295, 0, true}, Case{156, 0, true}}) {
        const UnmovedCopy copy(c.index, c.maxGap);
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool found = CImgMatching::Match(copy.p.reference, &copy.p.frame, x, y, c.maxGap, 1, nullptr, &why) != 0;
        const std::string what = copy.night.what + " unmoved, MaxGap " + std::to_string(c.maxGap);
        EXPECT_EQ(found, c.placed) << what;
        EXPECT_EQ(widenights::Judge(copy.night, copy.p.facts, found, x, y, why == MatchOutcome::kBeyondReach),
                  widenights::Verdict::kKept)
            << what << ": " << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
        if (!c.placed) {
            EXPECT_EQ(why, MatchOutcome::kFixedPattern) << what;
        }
    }
}

// Every night of the wide table as an unmoved copy (UnmovedCopy) at gaps of 0, 2, 10 and 50, judged by the
// table's rules (every unmoved frame on a chip of at most 1 % hot pixels placed): a measurement run by hand
// (WIDE_TABLE_CASES nights, 60 unless set), as the table above, with its tally; not every copy is kept yet.
TEST(WideMatchingTable, DISABLED_EveryNightsUnmovedCopyIsPlacedAtItsTruthOrLeftOutAsTheRulesSay)
{
    int count = 60;
    if (const char* env = std::getenv("WIDE_TABLE_CASES")) count = std::clamp(std::atoi(env), 0, widenights::kTableSize);
    int tried = 0, placed = 0, misplaced = 0, required = 0, requiredLeftOut = 0, namedBeyond = 0;
    for (int i = 0; i < count; ++i)
        for (const int gap : {0, 2, 10, 50}) {
            const UnmovedCopy copy(i, gap);
            double x = 0.0, y = 0.0;
            MatchOutcome why = MatchOutcome::kPlaced;
            const bool found = CImgMatching::Match(copy.p.reference, &copy.p.frame, x, y, gap, 1, nullptr, &why) != 0;
            const widenights::Verdict verdict =
                widenights::Judge(copy.night, copy.p.facts, found, x, y, why == MatchOutcome::kBeyondReach);
            ++tried;
            placed += found;
            required += copy.p.facts.mustPlace;
            misplaced += verdict == widenights::Verdict::kMisplaced;
            requiredLeftOut += verdict == widenights::Verdict::kLeftOutWithinReach;
            namedBeyond += verdict == widenights::Verdict::kNamedBeyondWithinReach;
            EXPECT_EQ(verdict, widenights::Verdict::kKept)
                << copy.night.what << " unmoved, MaxGap " << gap << ": " << widenights::VerdictName(verdict) << ", "
                << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
        }
    std::printf("unmoved copies: %d matched, %d placed, %d placed off their truth, %d of %d required left out, %d named "
                "beyond the reach within it\n",
                tried, placed, misplaced, requiredLeftOut, required, namedBeyond);
}

// A planet whose light's fit lies 14.8 times its noise apart from the reference's (#261; right places reach
// 18.8 times), its six moons 0.01 px from the fit's place, is placed there within its tolerance.
TEST(WideMatchingTable, ALightPlaceFurtherApartThanItsNoiseStandsWhereTheStarsLieOnIt)
{
    ExpectMatched(261, true);
}

// Frames on chips whose pattern holds clusters of hot pixels: beyond the reach on a chip of 0.07 % hot
// pixels in clusters up to 3 x 3 of 119 - 2,387 ADU on a noise of 30 ADU (the night at its own size and
// at 1024 x 1024), where the clusters wider than two (and, at its own size, the many faint ones the
// cleaning leaves), taken together, put the frame at its chip place: left out. Unmoved frames on clustered chips, of undersampled
// (FWHM 1.49, 0.62 % hot), elongated (0.31 %) and faint ring stars (0.96 %), whose stars stand at the
// same chip place in both pictures as the clusters do: placed.
TEST(WideMatchingTable, ClustersOfTheChipAreTakenOutAndTheStarsOfUnmovedFramesKept)
{
    struct Case {
        int index, width, height;
    };
    for (const Case c : {Case{10, 0, 0}, Case{10, 1024, 1024}, Case{98, 0, 0}, Case{24, 0, 0}, Case{136, 0, 0}}) {
        const widenights::Night night = widenights::Make(c.index, c.width, c.height);
        const widenights::Pictures p = night.Render();
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool placed = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
        EXPECT_EQ(placed, c.index != 10) << night.what;
        EXPECT_EQ(widenights::Judge(night, p.facts, placed, x, y, why == MatchOutcome::kBeyondReach), widenights::Verdict::kKept)
            << night.what << ": " << (placed ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
    }
}

// Fields of a hundred stars (gaussian, Moffat, elongated, undersampled, and rings of 6 px that only their
// light places) turned 0.4 - 1 degree at their chip place or a few pixels beside it, on chips of 0 - 0.4 %
// hot pixels: where the chips meet the frame turned back judges the place its stars or its light give (the
// chip's points stand still, the turned sky's do not meet them there); where the square's least values lie
// a few pixels off the place (the turn blurs its dip), the stars are looked for again where their check puts
// the frame; the light's turned fit steps on as far as a degree's turn takes it. Each is placed within its
// tolerance (its turn times its light centre's distance on top), none left out, none placed off
// (undersampled stars turned 0.4 degree came out 1.9 px off at their chip place).
// So are the wide table's #322 (543 Moffat stars turned 0.98 degree at their chip place, a gap of 1) and #432
// (113 turned 0.95 degree, 4 px beside it, a gap of 10).
TEST(WideMatchingTable, TurnedFieldsAtOrBesideTheirChipPlaceArePlacedWhereTheirStarsLie)
{
    for (const int index : {322, 432}) ExpectMatched(index, true);
    struct Offset {
        double x, y;
    };
    for (const Profile profile :
         {Profile::kGaussian, Profile::kMoffat, Profile::kElongated, Profile::kUndersampled, Profile::kRing})
        for (const double cover : {0.0, 0.004})
            for (const double turn : {-0.4, 1.0})
                for (const Offset at : {Offset{0.0, 0.0}, Offset{0.8, 3.97}, Offset{-2.3, 1.4}}) {
                    widenights::Night night =
                        widenights::GuidedNight(profile == Profile::kUndersampled ? 1.1 : 2.6, cover, profile, 6.0);
                    night.frame.turn = turn;
                    night.frame.tx = at.x;
                    night.frame.ty = at.y;
                    night.maxGap = 10;
                    const widenights::Pictures p = night.Render();
                    double x = 0.0, y = 0.0;
                    MatchOutcome why = MatchOutcome::kPlaced;
                    const bool found = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
                    const std::string what = night.what + " turned " + std::to_string(turn) + " degree at " +
                                             std::to_string(at.x) + ", " + std::to_string(at.y);
                    EXPECT_TRUE(found) << what << ": left out (" << static_cast<int>(why) << ")";
                    EXPECT_EQ(widenights::Judge(night, p.facts, found, x, y, why == MatchOutcome::kBeyondReach),
                              widenights::Verdict::kKept)
                        << what << ": placed at " << x << ", " << y << " (tolerance " << p.facts.tolerance << ")";
                }
}

// A guided series: frames that stand still on the chip to a fraction of a pixel, of sharp stars (a
// simulated camera's of 0.57 - 0.69 px sigma among them) on chips with hot pixels. Their stars stand at
// the same chip places in both pictures as the hot pixels do and pass for the chip's pattern: each frame
// is placed where its stars lie, not moved by the little light left without them, nor left out. Out of
// focus, its rings are its light and the hot pixels the points taken for stars: it is placed where its light
// lies.
TEST(WideMatchingTable, AGuidedSeriesOfSharpStarsOnAHotChipIsPlacedWhereItsStarsLie)
{
    struct Case {
        Profile profile;
        double fwhm, cover, ring = 4.0;
    };
    std::vector<Case> cases;
    for (const double fwhm : {1.3, 1.5, 1.8, 2.4})
        for (const double cover : {0.002, 0.006, 0.01}) cases.push_back({Profile::kGaussian, fwhm, cover});
    // (stars of a pixel, whose cores the cleaning takes for hot pixels, on a chip without a pattern too)
    for (const double cover : {0.0, 0.004, 0.01}) cases.push_back({Profile::kGaussian, 1.0, cover});
    // (one step beside: the other profiles a guided camera gives, elongated stars drawn out along a line and
    // rings out of focus among them)
    for (const Profile profile : {Profile::kMoffat, Profile::kUndersampled, Profile::kElongated, Profile::kRing})
        for (const double cover : {0.002, 0.01}) cases.push_back({profile, 1.3, cover});
    // (rings whose hot clusters the frame's cleaning takes out and the reference's keeps)
    cases.push_back({Profile::kRing, 1.5, 0.01, 6.0});
    for (const Case& c : cases)
        for (const double drift : {0.0, 0.08, 0.2}) {
            widenights::Night night = widenights::GuidedNight(c.fwhm, c.cover, c.profile, c.ring);
            for (unsigned seed = 2; seed <= 3; ++seed) {
                night.frame.seed = seed;
                night.frame.tx = drift * (seed == 2 ? 1.0 : -1.0);
                night.frame.ty = drift / 2.0;
                const widenights::Pictures p = night.Render();
                double x = 0.0, y = 0.0;
                MatchOutcome why = MatchOutcome::kPlaced;
                const bool found = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
                const std::string what =
                    night.what + " at " + std::to_string(night.frame.tx) + ", " + std::to_string(night.frame.ty);
                EXPECT_TRUE(found) << what << ": left out (" << static_cast<int>(why) << ")";
                if (found) {
                    EXPECT_LE(std::max(std::fabs(x - night.Dx()), std::fabs(y - night.Dy())), night.BaseTolerance())
                        << what << ": placed at " << x << ", " << y;
                }
            }
        }
}
