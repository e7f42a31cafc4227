// The pairing step of the matcher: triangles of the brightest image stars are looked up among triangles
// of the catalogue stars by their side ratios, sized by the expected scale; each candidate map is
// confirmed by how many image stars it brings onto catalogue stars, against the count that chance would
// give at the catalogue's density.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "Tessel2Geometry.h"

struct Tessel2PatternInput {
    std::vector<Tessel2Point> image;      // pixels, brightest first
    std::vector<Tessel2Point> catalogue;  // tangent plane in expected pixels, brightest first
    int width = 0, height = 0;            // image size
    bool allowMirror = false;
    std::function<void()> check;          // called between candidates; may throw to stop
    std::function<void(int)> progress;    // 0..100
};

struct Tessel2PatternResult {
    Tessel2Affine catToImage;
    bool mirrored = false;
    std::vector<std::pair<int, int>> pairs;  // (image index, catalogue index)
    int minPairs = 0;                         // confirmed pairs needed at the catalogue's density
    long tried = 0;                           // candidate maps examined
};

enum class Tessel2PatternOutcome { found, notFound, budgetExhausted };

Tessel2PatternOutcome Tessel2MatchPattern(const Tessel2PatternInput& in, Tessel2PatternResult* out);

// Nearest-star lookup in a plane; used by the pairing and the fine fit.
class Tessel2StarGrid {
public:
    Tessel2StarGrid(const std::vector<Tessel2Point>& points, double cell);
    // Index of the nearest point within radius of p, -1 when none.
    int Nearest(Tessel2Point p, double radius) const;

private:
    const std::vector<Tessel2Point>& m_points;
    double m_cell;
    double m_x0 = 0, m_y0 = 0;
    int m_nx = 1, m_ny = 1;
    std::vector<int> m_start, m_items;
};

// Pairs each of the first count image stars (mapped into the catalogue plane) with its nearest catalogue
// star within radius; a catalogue star keeps only its closest image star.
std::vector<std::pair<int, int>> Tessel2PairStars(const std::vector<Tessel2Point>& image, int count,
                                                  const Tessel2Affine& imageToCat, const Tessel2StarGrid& grid,
                                                  const std::vector<Tessel2Point>& catalogue, double radius);
