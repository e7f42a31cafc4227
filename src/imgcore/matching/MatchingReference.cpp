#include <algorithm>
#include <cmath>
#include <new>

#include "HugePages.h"
#include "ImgMatching.h"
#include "MatchingPattern.h"
#include "MatchingPatternMap.h"
#include "MatchingProfile.h"
#include "MatchingSky.h"
#include "MatchingTransforms.h"
#include "VelImage.h"

CMatchingReference::CMatchingReference(const CVelImage& image)
    : m_Image(image), m_pStore(std::make_unique<matching::ReferenceStore>(image, true))
{
}

CMatchingReference::~CMatchingReference() = default;

void CMatchingReference::BeginPatternCount()
{
    m_pCounting = std::make_unique<matching::PatternMap>(m_Image, m_pStore->defects, m_pStore->starPlane);
    m_PatternMask.clear();
}

void CMatchingReference::CountPattern(const CVelImage& frame)
{
    if (m_pCounting) m_pCounting->Add(frame);
}

void CMatchingReference::EndPatternCount()
{
    if (!m_pCounting) return;
    m_PatternMask = m_pCounting->Mask();
    m_pCounting.reset();
    if (!m_PatternMask.empty() && !m_pStore->TakeOutPattern(m_PatternMask)) m_PatternMask.clear();
}

namespace matching {


ReferenceStore::ReferenceStore(const CVelImage& picture, bool clean)
    : m_pCleaned(clean && !picture.IsEmpty() ? std::make_unique<CVelImage>() : nullptr),
      image(m_pCleaned ? *m_pCleaned : picture)
{
    if (!m_pCleaned) return;
    CleanForMatching(picture, kPlanesMost, *m_pCleaned, false, nullptr, &defects);
    // (stars in the green plane of a colour picture: the one most cameras see best in)
    starPlane = image.GetPlanes() >= 3 ? 1 : 0;
    const std::vector<unsigned char> mask = DefectMask(image.GetWidth(), image.GetHeight(), defects, starPlane);
    const NoiseMap noiseMap = NoiseMapOf(image, starPlane);
    // (stars wider than the fit follows on the picture's own pixels found on blocks of their width)
    starBin = MeasureProfile(image, starPlane, NoiseOf(image, starPlane)).bin;
    static const std::vector<unsigned char> none;
    const auto blocksPicture = [&] {
        starBlocks = std::make_unique<CVelImage>(Binned(image, starPlane, starBin));
        StarPicture p{*starBlocks, 0, NoiseOf(*starBlocks, 0), none};
        p.bin = starBin;
        return p;
    };
    if (starBin > 1) {
        const NoiseMap blocksNoise = NoiseMapOf(*(starBlocks = std::make_unique<CVelImage>(Binned(image, starPlane, starBin))), 0);
        StarPicture p{*starBlocks, 0, NoiseOf(*starBlocks, 0), none, nullptr, &blocksNoise};
        p.bin = starBin;
        stars = PointStars(p);
    } else {
        stars = PointStars(StarPicture{image, starPlane, NoiseOf(image, starPlane), mask, nullptr, &noiseMap});
    }
    lightPicture = StarsOnLight(noiseMap, stars);
    // a star field is compared without the sky's smooth light (its stars fitted again there: a slope of
    // the sky under a faint star leans its fit); a picture of extended light keeps it, which is its own
    flattened = stars.size() >= kStarField && !lightPicture;
    if (flattened) {
        CleanForMatching(picture, kPlanesMost, *m_pCleaned, true);
        stars = starBin > 1 ? FitStars(stars, blocksPicture())
                            : FitStars(stars, StarPicture{image, starPlane, NoiseOf(image, starPlane), mask});
    } else {
        // (a picture placed by its light: its sky, which each frame's is made before they are compared; a
        // slope or a glow they do not share would else weigh in the comparison as much as the light)
        sky = FitSky(*m_pCleaned, kPlanesMost);
    }
    starNoise = NoiseOf(image, starPlane);
}

ReferenceStore::~ReferenceStore() = default;

bool ReferenceStore::TakeOutPattern(const std::vector<unsigned char>& mask)
{
    if (!m_pCleaned || mask.size() != static_cast<size_t>(image.GetWidth()) * image.GetHeight()) return false;
    // (the map holds the sky's own stars, standing still through the list: kStarsStandStill; its points
    // with the pixels next to them, as the pair form's)
    const std::vector<unsigned char> near = Widened(mask, image.GetWidth(), image.GetHeight(), 1);
    if (StillStarsOnMask(stars, image, near, image.GetWidth(), ChipPlace{true, 0, 0, 0})) return false;
    FillStill(*m_pCleaned, mask, image.GetWidth(), ChipPlace{true, 0, 0, 0});
    // (a point of the pattern the star finder took for a star is none: no frame shows it moved)
    const int w = image.GetWidth(), h = image.GetHeight();
    const size_t before = stars.size();
    stars.erase(std::remove_if(stars.begin(), stars.end(),
                               [&](const PointStar& s) {
                                   const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
                                   return x >= 0 && y >= 0 && x < w && y < h && mask[static_cast<size_t>(y) * w + x];
                               }),
                stars.end());
    starsMapped = before - stars.size();
    return true;
}

std::shared_ptr<const SquareSums> ReferenceStore::Sums(const Square& s, int planes)
{
    const std::lock_guard<std::mutex> held(m_Lock);
    if (m_pSums && m_pSums->square == s && m_pSums->planes == planes) return m_pSums;
    auto fresh = std::make_shared<SquareSums>();
    fresh->Make(image, planes, s, true, image.GetWidth(), image.GetHeight());
    m_pSums = std::move(fresh);
    return m_pSums;
}

std::shared_ptr<const CVelImage> ReferenceStore::Made(const std::function<CVelImage(const CVelImage&)>& make)
{
    const std::lock_guard<std::mutex> held(m_Lock);
    if (!m_pMade) m_pMade = std::make_shared<const CVelImage>(make(image));
    return m_pMade;
}

const NoiseMaps& ReferenceStore::Noise()
{
    const std::lock_guard<std::mutex> held(m_Lock);
    if (!m_pNoise) m_pNoise = std::make_unique<const NoiseMaps>(NoiseMapsOf(image, kPlanesMost));
    return *m_pNoise;
}

const std::vector<unsigned char>& ReferenceStore::Clipped(
    const std::function<std::vector<unsigned char>(const CVelImage&)>& make)
{
    const std::lock_guard<std::mutex> held(m_Lock);
    if (!m_pClipped) m_pClipped = std::make_unique<const std::vector<unsigned char>>(make(image));
    return *m_pClipped;
}

std::shared_ptr<const ReferenceSpectra> ReferenceStore::Spectra(int plane, const Square& s, const TileLayout& layout,
                                                                double mean, TransformWork& work)
{
    const std::lock_guard<std::mutex> held(m_Lock);
    std::shared_ptr<const ReferenceSpectra>& kept = m_pSpectra[plane];
    if (kept && kept->x0 == s.x0 && kept->y0 == s.y0 && kept->layout == layout) return kept;
    kept.reset();  // (its memory first, for the new ones)
    try {
        auto fresh = std::make_shared<ReferenceSpectra>();
        fresh->plane = plane;
        fresh->x0 = s.x0;
        fresh->y0 = s.y0;
        fresh->layout = layout;
        const size_t floats = static_cast<size_t>(layout.Pairs()) * layout.SpectrumFloats();
        ReserveOnHugePages(fresh->data, floats);
        fresh->data.resize(floats);
        MakeReferenceSpectra(image, plane, mean, s.x0, s.y0, work, fresh->data.data());
        kept = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return kept;
}

ReferenceStore::Lease::Lease(ReferenceStore& store) : m_Store(store)
{
    {
        const std::lock_guard<std::mutex> held(store.m_IdleLock);
        if (!store.m_Idle.empty()) {
            m_pWork = std::move(store.m_Idle.back());
            store.m_Idle.pop_back();
        }
    }
    if (!m_pWork) m_pWork = std::make_unique<TransformWork>();
}

ReferenceStore::Lease::~Lease()
{
    try {
        const std::lock_guard<std::mutex> held(m_Store.m_IdleLock);
        m_Store.m_Idle.push_back(std::move(m_pWork));
    } catch (const std::bad_alloc&) {
        // the work memory goes with the lease
    }
}

}  // namespace matching
