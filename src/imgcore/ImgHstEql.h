// Exact histogram equalisation: every pixel is ranked by value within its plane and takes a value in
// proportion to its rank; equal values are ordered by a random key, so flat areas become ramps.
#pragma once

#include <vector>

#include "ImgOpClass.h"

class CImgHstEql : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgHstEql);

    // Writes every sample of this image (of the source's size and planes) with rank x R / N + mn per
    // plane, mn and R the plane's minimum and value range, N its pixel count; sets the source's display
    // level of each plane to its minimum and maximum. A plane of one value becomes mn everywhere and the
    // result is then 0; a shape mismatch gives 0 with nothing written. Otherwise 1.
    int Do(CVelImage* source);
};

// The pixels of one histogram bin, sorted by value and then by random key.
class CHstEqlPixelList {
public:
    struct Entry {
        int x;
        int y;
        float value;
        float key;
    };

    void Reserve(int capacity);
    // Stores the pixel while there is room; 0 when the list is full.
    int Append(int x, int y, float value);
    void Sort();
    int GetCount() const { return m_nCount; }
    // 0 outside the list.
    int GetAt(int index, Entry& entry) const;

private:
    std::vector<Entry> m_Entries;
    int m_nCapacity = 0;
    int m_nCount = 0;
};
