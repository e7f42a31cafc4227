// A band of rows of an image: rows first .. first + height - 1 of an image that is fullHeight rows high,
// held without the rest. Its reference centre is the whole image's.
#pragma once

#include "ImgOpClass.h"

class CImgRowBand : public CVelImage {
public:
    CImgRowBand() = default;
    CImgRowBand(const CImgRowBand& source)
        : CVelImage(source, nullptr, nullptr), m_nFirstRow(source.m_nFirstRow), m_nFullHeight(source.m_nFullHeight)
    {
    }
    CImgRowBand& operator=(const CImgRowBand& source)
    {
        CVelImage::operator=(source);
        m_nFirstRow = source.m_nFirstRow;
        m_nFullHeight = source.m_nFullHeight;
        return *this;
    }
    ~CImgRowBand() override = default;

    // The rows of an image height rows high that target rows top .. bottom (width pixels wide) read when it
    // is moved by (dx, dy) and turned by angle degrees about centre, as GetRowGrayRaw reads them: the rows of
    // the corners' source points and the row below each, with two more each way against rounding, and at
    // least two rows. False when those target rows read none of the image.
    static bool RowsRead(double dx, double dy, double angle, CfPoint centre, int width, int top, int bottom,
                         int height, int* first, int* last);

    void SetPlace(int firstRow, int fullHeight);
    int GetFirstRow() const { return m_nFirstRow; }
    int GetFullHeight() const { return m_nFullHeight; }

    // As the whole image's GetRowGrayRaw, bit for bit, wherever the samples it reads lie in the band (the
    // rows of every pixel read and the row below it, which need not be held at the whole image's bottom).
    void GetRowGrayRaw(int x0, int count, int y, double dx, double dy, double sine, double cosine, int plane,
                       float* values, unsigned char* valid) const;

private:
    int m_nFirstRow = 0;
    int m_nFullHeight = 0;
};
