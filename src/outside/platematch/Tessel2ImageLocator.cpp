/*
 * Solves an image's pointing: the setters collect catalogue stars, pixel values and options, and
 * Locate turns them into centre, scale, roll and errors. Locate detects stars, projects the
 * catalogue onto a tangent plane scaled to expected pixels, hands both lists to
 * Tessel2MatchPattern, then refines the returned map by repeated pairing and fitting. Failures
 * leave by exception. Centre, scale, roll and errors are written at the very end, so they keep
 * their earlier values when Locate throws, while the detected and matched counts may already have
 * changed.
 */
#include "Tessel2ImageLocator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "AngleMath.h"
#include "Tessel2Detect.h"
#include "Tessel2Geometry.h"
#include "Tessel2Pattern.h"
#include "Wnd.h"

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;
constexpr int kFineStars = 200;          // image stars used in the fine fit before the second count
constexpr double kFineRadiusPx = 3.0;    // a detected star pairs with a catalogue star this close
constexpr int kFinePasses = 3;
constexpr int kMinImageSize = 8;

}  // namespace

Tessel2ImageLocator::Tessel2ImageLocator() = default;
Tessel2ImageLocator::~Tessel2ImageLocator() = default;

double Tessel2ImageLocator::GetFoundRa() { return m_dRa; }
double Tessel2ImageLocator::GetFoundDec() { return m_dDec; }
double Tessel2ImageLocator::GetScale() { return m_dScale; }
double Tessel2ImageLocator::GetRoll() { return m_dRoll; }

void Tessel2ImageLocator::GetErrors(double* raError, double* decError)
{
    if (raError) *raError = m_dRaError;
    if (decError) *decError = m_dDecError;
}

void Tessel2ImageLocator::SetLogFile(FILE* log) { m_pLog = log; }

void Tessel2ImageLocator::AddStar(double ra, double dec, double magnitude)
{
    // Stars with unusable coordinates are dropped silently. A magnitude that is not finite becomes
    // 99, because a NaN would break the ordering that the sort in Locate relies on; such stars end
    // up among the faintest.
    if (std::isfinite(ra) && std::isfinite(dec) && std::fabs(dec) <= 90.0)
        m_catalogue.push_back({degmal(ra), dec, std::isfinite(magnitude) ? magnitude : 99.0});
}

void Tessel2ImageLocator::SetImage(int width, int height, const short* samples, double offset, double scale)
{
    // The old image goes first, so a refused call leaves size 0 and Locate then fails its size
    // test instead of using stale pixels.
    m_values.clear();
    m_nWidth = m_nHeight = 0;
    if (!samples || width <= 0 || height <= 0) return;
    m_nWidth = width;
    m_nHeight = height;
    m_values.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < m_values.size(); ++i) m_values[i] = static_cast<float>(samples[i] * scale + offset);
    m_dSaturation = 32767.0 * scale + offset;
}

void Tessel2ImageLocator::SetPairing(int pairing) { m_nPairing = pairing; }
// A negative count must not get through: Locate converts it to size_t, where -1 would turn into a
// huge number and drop all detections.
void Tessel2ImageLocator::SetStarsToRemove(int n) { m_nRemove = std::max(0, n); }
void Tessel2ImageLocator::SetSecondCount(int count) { m_nSecondCount = std::max(0, count); }
void Tessel2ImageLocator::SetSearchRadius(double degrees) { m_dSearchRadius = degrees; }
void Tessel2ImageLocator::SetValue2(int order) { m_nOrder = order; }
void Tessel2ImageLocator::SetMessageWindow(HWND window) { m_hWnd = window; }

void Tessel2ImageLocator::SetPhaseMessages(int detect, int pair, int fine)
{
    m_nMsgDetect = detect;
    m_nMsgPair = pair;
    m_nMsgFine = fine;
}

// The flag is only ever set, so a call made before Locate starts stops it as well.
void Tessel2ImageLocator::Interrupt() { m_interrupt = true; }

void Tessel2ImageLocator::Post(int message, int percent)
{
    // A null window or a message number of 0 switches the phase messages off.
    if (m_hWnd && message) ::PostMessage(m_hWnd, static_cast<UINT>(message), static_cast<WPARAM>(percent), 0);
}

void Tessel2ImageLocator::Log(const char* fmt, ...)
{
    if (!m_pLog) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(m_pLog, fmt, args);
    va_end(args);
    std::fputc('\n', m_pLog);
    // Flushing per line keeps the log complete up to the last step even if the process dies during
    // a long search.
    std::fflush(m_pLog);
}

void Tessel2ImageLocator::Locate(double ra, double dec, double fieldWidth, double fieldHeight)
{
    // Handed on to the detection and the pattern search, so an interrupt also takes effect inside
    // those long steps.
    auto check = [this] {
        if (m_interrupt) throw Tessel2InterruptedException();
    };
    check();
    Log("locate: centre %.6f %.6f, field %.4f x %.4f deg, %zu catalogue stars", ra, dec, fieldWidth, fieldHeight,
        m_catalogue.size());
    // Written as !(x > 0) so that a NaN field size is refused too.
    if (m_nWidth < kMinImageSize || m_nHeight < kMinImageSize || !(fieldWidth > 0) || !(fieldHeight > 0) ||
        !std::isfinite(ra) || !std::isfinite(dec) || m_catalogue.size() < 3) {
        Log("examination failed: no image, no field or fewer than 3 catalogue stars");
        throw Tessel2ExaminationFailedException();
    }
    // Mean of both axes: 1000 x 800 pixels over 2 x 1.6 degrees gives 500. It is the unit of the
    // catalogue plane, so a map of scale 1 means the field is exactly as large as expected.
    const double expectedScale = 0.5 * (m_nWidth / fieldWidth + m_nHeight / fieldHeight);  // pixels per degree

    // Detection.
    Post(m_nMsgDetect, 0);
    std::vector<Tessel2ImageStar> detected = Tessel2DetectStars(m_values, m_nWidth, m_nHeight, check);
    detected.erase(detected.begin(), detected.begin() + std::min<size_t>(m_nRemove, detected.size()));
    // The cap comes after the removal, so dropped stars do not use up places: with a second count
    // of 100, up to 300 of the remaining stars are kept.
    if (detected.size() > static_cast<size_t>(kFineStars + m_nSecondCount))
        detected.resize(static_cast<size_t>(kFineStars + m_nSecondCount));
    m_nDetected = static_cast<int>(detected.size());
    Post(m_nMsgDetect, 100);
    Log("detect: %d stars", m_nDetected);
    if (m_nDetected < 3) throw Tessel2ExaminationFailedException();

    // Catalogue on the tangent plane about the expected centre, in expected pixels, brightest first.
    std::vector<CatStar> cat = m_catalogue;
    // The pattern search takes the first stars of each list as the brightest. The stable sort
    // keeps equal magnitudes in the order they were added, so results are repeatable.
    std::stable_sort(cat.begin(), cat.end(), [](const CatStar& a, const CatStar& b) { return a.mag < b.mag; });
    double tanRa = degmal(ra), tanDec = std::clamp(dec, -90.0, 90.0);
    // Reads tanRa and tanDec by reference, so a later call projects about the moved tangent point.
    // Stars that cannot be projected are skipped, which makes plane indices differ from catalogue
    // indices; kept translates between them.
    auto project = [&](std::vector<Tessel2Point>* plane, std::vector<int>* kept) {
        plane->clear();
        if (kept) kept->clear();
        for (size_t i = 0; i < cat.size(); ++i) {
            double xi = 0, eta = 0;
            if (!Tessel2Project(tanRa, tanDec, cat[i].ra, cat[i].dec, &xi, &eta)) continue;
            plane->push_back({xi * expectedScale, eta * expectedScale});
            if (kept) kept->push_back(static_cast<int>(i));
        }
    };
    std::vector<int> catIndex;  // plane point -> catalogue star
    Tessel2PatternInput in;
    project(&in.catalogue, &catIndex);
    for (const auto& s : detected) in.image.push_back({s.x, s.y});
    in.width = m_nWidth;
    in.height = m_nHeight;
    in.allowMirror = m_nPairing != 0;
    in.check = check;
    in.progress = [this](int percent) { Post(m_nMsgPair, percent); };

    Post(m_nMsgPair, 0);
    Tessel2PatternResult found;
    const Tessel2PatternOutcome outcome = Tessel2MatchPattern(in, &found);
    Log("pair: %ld candidates, %zu confirmed pairs (%d needed)", found.tried, found.pairs.size(), found.minPairs);
    if (outcome == Tessel2PatternOutcome::budgetExhausted) throw Tessel2MaximumRepetitionCountException();
    if (outcome != Tessel2PatternOutcome::found) throw Tessel2ExaminationFailedException();

    // Fine fit: pair every detected star, refit, move the tangent point to the found centre, repeat.
    Tessel2Affine map = found.catToImage;
    std::vector<std::pair<int, int>> pairs;  // (image index, catalogue star index)
    const Tessel2Point imageCentre{(m_nWidth - 1) / 2.0, (m_nHeight - 1) / 2.0};
    std::vector<Tessel2Point> plane = in.catalogue;
    for (int pass = 0; pass < kFinePasses; ++pass) {
        check();
        // The grid refers to plane rather than copying it, so pairing has to be finished before
        // plane is projected again below.
        const Tessel2StarGrid grid(plane, kFineRadiusPx * 2);
        // Image pixels per plane unit. The pairing radius is meant in image pixels, so it is
        // divided by this: at 1.2 the 3 pixels become 2.5 units.
        const double s = std::sqrt(std::fabs(map.Det()));
        pairs = Tessel2PairStars(in.image, static_cast<int>(in.image.size()), map.Inverse(), grid, plane,
                                 kFineRadiusPx / s);
        // From here pairs hold catalogue indices, which stay valid when the next projection
        // renumbers the plane points.
        for (auto& p : pairs) p.second = catIndex[p.second];
        auto fit = [&](const std::vector<Tessel2Point>& pts, const std::vector<int>& index) {
            // Inverse of index: catalogue star to plane point, -1 for a star that does not project
            // about the present tangent point.
            std::vector<int> slot(cat.size(), -1);
            for (size_t i = 0; i < index.size(); ++i) slot[index[i]] = static_cast<int>(i);
            std::vector<Tessel2Point> f, g;
            for (const auto& p : pairs) {
                if (slot[p.second] < 0) continue;
                f.push_back(pts[slot[p.second]]);
                g.push_back(in.image[p.first]);
            }
            Tessel2Affine m = map;
            // The affine fit needs order 2 and at least 6 pairs; otherwise the stiffer similarity
            // is used. When a fit fails, the previous map stays in force.
            const bool ok = (m_nOrder >= 2 && f.size() >= 6) ? Tessel2FitAffine(f, g, &m)
                                                             : Tessel2FitSimilarity(f, g, found.mirrored, &m);
            if (ok) map = m;
        };
        fit(plane, catIndex);
        // The image centre on the sky becomes the next tangent point.
        const Tessel2Point c = map.Inverse().Apply(imageCentre);
        double cRa = 0, cDec = 0;
        // Must still use the old tangent point, because c was measured in that plane.
        Tessel2Deproject(tanRa, tanDec, c.x / expectedScale, c.y / expectedScale, &cRa, &cDec);
        tanRa = cRa;
        tanDec = cDec;
        project(&plane, &catIndex);
        // The map belongs to the old plane, so the same pairs are fitted again in the new one
        // before the map is used further.
        fit(plane, catIndex);
        Post(m_nMsgFine, 100 * (pass + 1) / kFinePasses);
        Log("fine %d: %zu pairs, centre %.6f %.6f", pass + 1, pairs.size(), tanRa, tanDec);
    }
    m_nMatched = static_cast<int>(pairs.size());
    if (m_nMatched < found.minPairs) {
        Log("examination failed: %d pairs after the fine fit", m_nMatched);
        throw Tessel2ExaminationFailedException();
    }

    const Tessel2Affine inverse = map.Inverse();
    const Tessel2Point c = inverse.Apply(imageCentre);
    double cRa = 0, cDec = 0;
    // The last refit may have moved the centre slightly off the tangent point, so it is computed
    // once more from the final map.
    Tessel2Deproject(tanRa, tanDec, c.x / expectedScale, c.y / expectedScale, &cRa, &cDec);
    double offset = 0;
    Deg2Point(ra, dec, cRa, cDec, &offset, nullptr);
    if (offset > m_dSearchRadius) {
        Log("examination failed: centre %.4f deg from the expected one, search radius %.4f", offset, m_dSearchRadius);
        throw Tessel2ExaminationFailedException();
    }
    // Residuals in degrees on the tangent plane.
    std::vector<int> slot(cat.size(), -1);
    for (size_t i = 0; i < catIndex.size(); ++i) slot[catIndex[i]] = static_cast<int>(i);
    double sx = 0, sy = 0;
    int n = 0;
    for (const auto& p : pairs) {
        if (slot[p.second] < 0) continue;
        // Residuals are taken in the catalogue plane, where x runs along right ascension and y
        // along declination whatever the image's roll.
        const Tessel2Point q = inverse.Apply(in.image[p.first]);
        const Tessel2Point r = plane[slot[p.second]];
        sx += (q.x - r.x) * (q.x - r.x);
        sy += (q.y - r.y) * (q.y - r.y);
        ++n;
    }
    // Image y runs downwards, so y - 1 is one pixel up. Measured from north towards east, an up
    // direction of (0, 1) in the plane gives roll 0 and (1, 0) gives 90.
    const Tessel2Point up = inverse.Apply({imageCentre.x, imageCentre.y - 1.0});
    m_dRa = cRa;
    m_dDec = cDec;
    m_dScale = std::sqrt(std::fabs(map.Det())) * expectedScale;
    m_dRoll = degmal(std::atan2(up.x - c.x, up.y - c.y) / kRad);
    // Turns an arc on the sky into degrees of right ascension: at declination 60 the cosine is 0.5
    // and the error doubles. The floor avoids a division by zero at the poles.
    const double cosDec = std::max(std::cos(cDec * kRad), 1e-6);
    m_dRaError = n ? std::sqrt(sx / n) / expectedScale / cosDec : 0.0;
    m_dDecError = n ? std::sqrt(sy / n) / expectedScale : 0.0;
    Log("found: centre %.6f %.6f, scale %.3f px/deg, roll %.3f deg, errors %.2e %.2e deg", m_dRa, m_dDec, m_dScale,
        m_dRoll, m_dRaError, m_dDecError);
}
