// Unrolls a planet's disc into a cylindrical map (longitude across, latitude down) for an oblate planet
// seen from afar, with an optional grid every 30 degrees.
#pragma once

#include "ImgOpClass.h"

// out = a x b for 3 x 3 row-major matrices.
void MulMatrix(const double a[9], const double b[9], double out[9]);
// out = matrix x vector.
void RotateDc(const double vector[3], const double matrix[9], double out[3]);

class CImgExpansion : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgExpansion);

    // The object is the map canvas. Disc centre and radius in source pixels; latitude is the tilt of the
    // pole toward the viewer and roll the turn in the image plane, both in degrees; polarRatio is the
    // polar over the equatorial radius. The far side and what lies off the source read 0; the canvas
    // outside the map takes plane 0's level minimum.
    void Do(const CVelImage* source, double centreX, double centreY, double radius, double latitude, double roll,
            double polarRatio, int grid, const CRect* rect, int final);
};
