// Stacks registered images by the median of each pixel, one row at a time: the caller stores the same
// row of every image, moved and turned into register, then asks for the medians of that row.
#pragma once

#include <climits>
#include <vector>

#include "ImgOpClass.h"

class CImgRowBand;

class CImgMedianComposit : public CVelImage {
public:
    // Starts the target's progress (always shown), one step per Calc.
    explicit CImgMedianComposit(CVelImage* target);
    CImgMedianComposit(const CImgMedianComposit&) = delete;
    CImgMedianComposit& operator=(const CImgMedianComposit&) = delete;
    // Ends the target's progress.
    ~CImgMedianComposit() override;

    // Adds image's contribution to the row: target pixel (x, row) reads image moved by (dx, dy) and turned
    // by angle degrees about its reference centre, bilinear; samples it does not cover are left out.
    void Store(const CVelImage* image, int row, double dx, double dy, double angle);
    // The same for an image of which only a band of rows is held, which serves target rows up to lastRow:
    // it must hold every row that those target rows read.
    void StoreBand(const CImgRowBand* band, int row, double dx, double dy, double angle, int lastRow);
    // Writes the medians of the stored row into the target (the upper middle value for an even count,
    // 0 where no image covered the pixel) and clears the stored lines.
    void Calc();

    int GetCount() const { return static_cast<int>(m_Stored.size()); }

    // One stored image of a row: where it is read from, relative to the row being composed.
    struct Entry {
        const CVelImage* image = nullptr;
        const CImgRowBand* band = nullptr;  // the image when only a band of it is held
        int bandFirst = 0;
        int lastRow = INT_MAX;              // the last target row it serves
        int rowOffset = 0;
        double dx = 0, dy = 0, sine = 0, cosine = 1;
        double centreX = 0, centreY = 0;
        bool operator==(const Entry& other) const;
    };

private:
    // Medians of target rows first .. first + rows - 1 from the entries into m_Block.
    void ComputeBlock(int first, int rows);

    CVelImage* m_pTarget = nullptr;
    int m_nCurrentRow = 0;
    std::vector<Entry> m_Stored;  // rowOffset holds the image's own row until Calc
    // A stack goes down the rows with the same images in the same places, so once two rows in a row
    // have matched, the medians of the next rows are worked out together (spread over every core) and
    // handed out by the following Calc calls while their rows' entries stay the same.
    std::vector<Entry> m_Previous;
    int m_nPreviousRow = -2;
    std::vector<Entry> m_BlockEntries;
    std::vector<float> m_Block;  // rows x planes x width
    int m_nBlockFirst = 0;
    int m_nBlockRows = 0;
    // Work memory of the threads, kept from block to block.
    std::vector<float> m_Keys;
    std::vector<unsigned char> m_Valid;
    std::vector<int> m_Counts;
    std::vector<double> m_Scratch;
};
