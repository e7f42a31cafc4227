// Guide settings that suit the simulated SBIG camera's tracking chip, shared by the camera-worker and the
// controller tests.
#pragma once

#include "CcdRecords.h"

// A 0.2 s guide exposure on the whole 192 x 164 tracking chip, guide log on.
inline CCcdAutoGuide SimTrackingGuideSettings()
{
    CCcdAutoGuide g;
    g.Range = 8;
    g.ReadRect = CRect(0, 0, 192, 164);
    g.BinningX = g.BinningY = 1;
    g.ExpTime = 0.2;
    g.Retry = 3;
    g.Interval = 1.0;
    g.CountLimit = 0.3;
    g.SenseX = g.SenseY = 0.1;
    g.MaxSenseX = g.MaxSenseY = 10.0;
    g.TMaxMoveX = g.TMaxMoveY = 2.0;
    g.AggressiveX = g.AggressiveY = 0.8;
    g.OutputLog = 1;
    return g;
}
