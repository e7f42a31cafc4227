// The whole-pixel values of a square of offsets at once (a part of the image matching, see ImgMatching.h):
// the cross term of the mean squared difference from one correlation of the two pictures through 2-D
// transforms of small tiles, the sums of squares from sums over the overlap rectangles. And what a run
// keeps of its reference for that (ReferenceStore): its sums and transforms, made once, and the threads'
// work memory.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "FftMixed.h"
#include "MatchingParts.h"
#include "MatchingSky.h"
#include "MatchingStars.h"

class CVelImage;

namespace matching {

// The offsets x0..x1, y0..y1 searched for a template of tw x th pixels.
struct Square {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1, tw = 0, th = 0;
    bool operator==(const Square&) const = default;
    int Columns() const { return x1 - x0 + 1; }
    int Rows() const { return y1 - y0 + 1; }
};

// Sums of v and of v x v over one plane's rectangles whose sides lie on given cuts (sorted, unique, within
// the picture): one pass over the rows, keeping the running sums only at the cuts.
struct CutSums {
    std::vector<int> cols, rows;
    std::vector<double> s1, s2;  // over columns [0, cols[a]) and rows [0, rows[b]) at [b x cols + a]

    // In the same pass, where asked: the plane's mean as GetAvrGrayRaw gives it.
    void Make(const CVelImage& image, int plane, double* mean = nullptr);
    // Over columns [c0, c1) and rows [r0, r1), all of them cuts.
    void Sum(int c0, int c1, int r0, int r1, double& sum, double& squares) const;
    // The same from the cuts' places: Col(c0), Col(c1), Row(r0), Row(r1) (found once for many rectangles
    // that share their columns or rows).
    void SumAt(size_t a0, size_t a1, size_t b0, size_t b1, double& sum, double& squares) const;
    size_t Col(int c) const;
    size_t Row(int r) const;
};

// One picture's sums over the overlap rectangles of every offset of a square, and its means, per plane.
struct SquareSums {
    Square square;
    int planes = 0;
    CutSums sums[kPlanesMost];
    double mean[kPlanesMost] = {};

    // reference: the picture the template is moved over (else the template) of a reference of refWidth x
    // refHeight.
    void Make(const CVelImage& image, int planes, const Square& s, bool reference, int refWidth, int refHeight);
};

// How a square's correlation is cut into tiles (see MatchingTransforms.cpp).
// (The measures are inline: the correlation's innermost loops ask for them.)
struct TileLayout {
    // Samples are held in blocks of this many lanes.
    static constexpr int kLanes = 16;
    int tileW = 0, tileH = 0, gridW = 0, gridH = 0, tilesX = 0, tilesY = 0;
    bool operator==(const TileLayout&) const = default;
    int Tiles() const { return tilesX * tilesY; }
    int Pairs() const { return (Tiles() + 1) / 2; }
    // Blocks of lanes that hold n samples.
    static constexpr int WholeLanes(int n) { return (n + kLanes - 1) / kLanes; }
    int ColumnBlocks() const { return WholeLanes(gridW); }
    int RowGroups() const { return WholeLanes(gridH); }
    int Gh16() const { return RowGroups() * kLanes; }
    int Gw16() const { return ColumnBlocks() * kLanes; }
    size_t BlockFloats() const { return static_cast<size_t>(ColumnBlocks()) * Gh16() * kLanes; }
    size_t GroupFloats() const { return 2 * static_cast<size_t>(gridW) * kLanes; }
    size_t SpectrumFloats() const { return static_cast<size_t>(RowGroups()) * GroupFloats(); }
    // The tiles of a template of the square's size over its offsets.
    static TileLayout Of(const Square& s);
};

// A thread's plans of the transforms and the work memory of its correlations, kept from one match to the
// next of the same layout.
struct TransformWork {
    TileLayout layout;
    CFftMixed alongX, alongY;  // of gridW and gridH samples
    std::vector<float> sums;   // each sum's work (see TileWork)

    // Ready for layout with sumCount sums; false without the memory or the plans.
    bool Prepare(const TileLayout& layout, int sumCount);
};

// The spectra of the reference's pairs of tiles for one plane, square corner and layout; never changed
// once made.
struct ReferenceSpectra {
    int plane = -1, x0 = 0, y0 = 0;
    TileLayout layout;
    std::vector<float> data;  // pairs x SpectrumFloats
};

// What a run keeps of its reference (CMatchingReference): the sums and spectra of the last square asked
// for, made by the first match that needs them while the others wait, and the work memory of the threads
// that are not matching now.
struct ReferenceStore {
    // clean: the matches go onto the picture's cleaned copy (MatchingStars.h), whose point stars are kept
    // for their judgement; else onto the picture as it is.
    ReferenceStore(const CVelImage& picture, bool clean);
    ~ReferenceStore();
    // The chip's pattern (a mask of the picture's size, MatchingPatternMap.h) taken out of the cleaned
    // copy, and the stars that lie on it, before the first match; false, nothing taken, where the mask
    // holds the sky's own stars standing still (matching::StillStarsOnMask).
    bool TakeOutPattern(const std::vector<unsigned char>& mask);

    // The reference's sums for the square over planes planes.
    std::shared_ptr<const SquareSums> Sums(const Square& s, int planes);
    // The reference's spectra for the plane (whose mean is given) and the square's layout, made with the
    // calling thread's work (prepared for the layout); null without the memory.
    std::shared_ptr<const ReferenceSpectra> Spectra(int plane, const Square& s, const TileLayout& layout, double mean,
                                                    TransformWork& work);
    // The reference as make makes it from image (a softened copy), made once by the first match that needs
    // it while the others wait.
    std::shared_ptr<const CVelImage> Made(const std::function<CVelImage(const CVelImage&)>& make);
    // The cleaned copy's noise maps, each plane's, made once.
    const NoiseMaps& Noise();
    // The mask of its clipped pixels as make makes it from image, made once.
    const std::vector<unsigned char>& Clipped(const std::function<std::vector<unsigned char>(const CVelImage&)>& make);

    // A thread's work memory while it matches, back to the store when the lease ends.
    class Lease {
    public:
        explicit Lease(ReferenceStore& store);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        TransformWork& Work() { return *m_pWork; }

    private:
        ReferenceStore& m_Store;
        std::unique_ptr<TransformWork> m_pWork;
    };

private:
    std::unique_ptr<CVelImage> m_pCleaned;

public:
    const CVelImage& image;        // what the matches compare: the cleaned copy, or the picture
    std::vector<PointStar> stars;  // the cleaned copy's point stars (none without it)
    size_t starsMapped = 0;  // of them, those on the chip's pattern (TakeOutPattern) taken out
    int starPlane = 0;             // the plane they were found in
    double starNoise = 0.0;        // that plane's noise in the cleaned copy (NoiseOf)
    bool lightPicture = false;     // its stars stand on extended light (StarsOnLight)
    bool flattened = false;        // its copy is without the sky's smooth light (a star field's)
    SkySurfaces sky;               // its copy's sky, each plane's (a picture placed by its light; else none)
    DefectBoxes defects;           // the defects its cleaning took out, each plane's
    int starBin = 1;               // its stars' blocks (MatchingProfile.h; 1: its own pixels)
    std::unique_ptr<CVelImage> starBlocks;  // its star plane binned to them, where starBin > 1

private:
    std::mutex m_Lock;  // held while sums or spectra are made: the other threads wait for them
    std::shared_ptr<const SquareSums> m_pSums;
    std::shared_ptr<const ReferenceSpectra> m_pSpectra[kPlanesMost];
    std::shared_ptr<const CVelImage> m_pMade;
    std::unique_ptr<const NoiseMaps> m_pNoise;
    std::unique_ptr<const std::vector<unsigned char>> m_pClipped;
    std::mutex m_IdleLock;
    std::vector<std::unique_ptr<TransformWork>> m_Idle;
};

// The reference's spectra of its pairs of tiles for the plane less its mean, the square's corner at (x0,
// y0), in the work's layout, into out (pairs x SpectrumFloats).
void MakeReferenceSpectra(const CVelImage& ref, int plane, double mean, int x0, int y0, TransformWork& work, float* out);

// The mean squared difference at every offset of the square, row after row, with how far each may be off
// (kNoOverlap where nothing overlaps). False when the memory for the transforms cannot be had.
// refSums and templSums: both pictures' sums for the square.
bool SquareByTransforms(ReferenceStore& ref, const CVelImage& templ, const SquareSums& refSums,
                        const SquareSums& templSums, const double* gains, std::vector<double>& values,
                        std::vector<double>& slack);

}  // namespace matching
