// The display items of one comet or minor planet as the chart engine has them, as the list's flag word.
#pragma once

class CCorVel;

enum : int {
    COMET_MODE_VISIBLE = 0x0001,
    COMET_MODE_NAME = 0x0002,
    COMET_MODE_MAGNITUDE = 0x0004,
    COMET_MODE_DATE = 0x0008,
    COMET_MODE_SKY_ORBIT = 0x0010,
    COMET_MODE_ORBIT = 0x0020,
    COMET_MODE_ION_TAIL = 0x0040,
    COMET_MODE_DUST_TAIL = 0x0080,
    COMET_MODE_OUTLINE = 0x0100,
    COMET_MODE_SURFACE = 0x0200,
    COMET_MODE_EDITED = 0x4000,
    COMET_MODE_KNOWN = 0x8000,
};

// Default words of objects whose settings are not read: comets orbit, both tails and surface, minor
// planets the orbit.
constexpr int kCometDefaultMode = 0x02E0;
constexpr int kMinorPlanetDefaultMode = 0x0020;

// The word of object index (0-based) without COMET_MODE_KNOWN; exactly one of outline and surface is set.
int GetObjectDisplayMode(CCorVel* chart, bool comet, int index);
