// Catalogue stars around a point of the sky, down to a limiting magnitude, from the region index and the
// eight magnitude layers on disk (VELGSC1.DAT/.IDX .. VELGSC8.DAT/.IDX).
//
// Layer files: the .IDX holds 9,538 little-endian unsigned 32-bit byte offsets into the .DAT, offset m
// where small region m begins; the .DAT holds 20-byte records per region, brightest first: 12-byte
// position (FxToAd), magnitude in hundredths (int16), one unused byte, class flags, four unused bytes.
//
// Searches take every small region that may touch the search box around the point. The box wraps at
// right ascension 0/360 and widens in right ascension with declination, covering every right ascension
// once it reaches a pole, so every star within the radius of the point is returned.
//
// A reader keeps its own region selection, so readers on different threads do not disturb each other;
// one reader is not for two threads at once.
#pragma once

#include <cstdint>
#include <cstdio>

#include "FwString.h"

struct CCatGscStar {
    double ra;   // degrees
    double dec;  // degrees
    float mag;
};

class CCatGscReader {
public:
    enum {
        errNone = 0,
        errNoMemory = 1,
        errLayerMissing = 2,  // an index or star file of a needed layer cannot be opened
        errLayerDamaged = 3,  // short index file, offsets out of order or beyond the star file, short read
    };

    CCatGscReader();
    virtual ~CCatGscReader();
    CCatGscReader(const CCatGscReader&) = delete;
    CCatGscReader& operator=(const CCatGscReader&) = delete;

    // Folders of the star files and the index files ('\' or '/' separators, trailing separator optional).
    // 0 when the region index is not available.
    int SetPaths(const char* starFolder, const char* indexFolder);
    // Stars within the search box of half-width radius (degrees) around (ra, dec) whose magnitude is at
    // most limitMag and whose class flags share a bit with classMask. The array stays the reader's.
    // 0 when memory runs out or a needed layer is missing or damaged (GetLastError says which); the
    // outputs are then empty.
    int Search(CCatGscStar** stars, int* count, double ra, double dec, double radius, int classMask,
               double limitMag);
    void Clear();

    int GetLastError() const { return m_nLastError; }
    // The file behind the last layer error.
    const CString& GetLastErrorFile() const { return m_strErrorFile; }
    // Small regions left by the last selection (9,537 before any search).
    int GetSelectedCount() const { return m_nSelected; }

private:
    void SelectRegions(double ra, double dec, double radius);
    int ReadLayer(int layer, int limit, int classMask);
    int ReadRegion(std::FILE* dat, std::uint32_t start, std::uint32_t end, int limit, int classMask);
    int Append(const unsigned char* record);
    int Fail(int error, const CString& file);

    CCatGscStar* m_pStars = nullptr;
    int m_nCapacity = 0;
    int m_nCount = 0;
    double m_dLastRa = 99999.0;
    double m_dLastDec = 99999.0;
    double m_dLastRadius = 0.0;
    int m_nSelected = 9537;
    CString m_strStarPath;
    CString m_strIndexPath;
    const unsigned char* m_pIndex = nullptr;
    std::uint16_t m_masks[732];  // bit k: small region k of the large region is selected
    int m_nLastError = errNone;
    CString m_strErrorFile;
};
