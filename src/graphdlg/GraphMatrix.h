// Rotations of the 3-D graph: 3 x 3 row-major matrices of doubles, angles in degrees (turned into radians
// with 3.141592654 / 180). MulMatrix and RotateDc are the image model's own.
#pragma once

#include "ImgExpansion.h"

// [[c, 0, -s], [0, 1, 0], [s, 0, c]].
void RotateY(double degrees, double out[9]);
// [[c, s, 0], [-s, c, 0], [0, 0, 1]].
void RotateZ(double degrees, double out[9]);
// RotateY(pitch) x RotateZ(roll).
void RotatePrm1(double roll, double pitch, double out[9]);
