// The catalogue fixed-point sky position: 12 bytes, three little-endian signed 32-bit integers x, y, z,
// the unit direction vector scaled by 2^30 (x towards RA 0h, y towards RA 6h, z towards the north
// celestial pole), equinox J2000. Our star files and the chart engine's tables use this one form.
#pragma once

#include <cstdint>

#include "AngleMath.h"

constexpr int FX_POSITION_BYTES = 12;
constexpr double FX_UNIT = 1073741824.0;  // 2^30, the length of an encoded unit vector

// 12 bytes -> right ascension and declination in degrees (J2000). A zero vector gives (0, 0).
void FxToAd(const void* fixedPoint12, tagAD* position);

// Right ascension and declination in degrees -> 12 bytes (for our catalogue tools and fixtures).
void AdToFx(const tagAD* position, void* fixedPoint12);
