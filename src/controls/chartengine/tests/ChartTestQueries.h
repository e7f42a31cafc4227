// Helpers of the chart engine's tests.
#pragma once

#include "ChartEngine.h"
#include "ChartExecutor.h"
#include "ChartSky.h"
#include "ChartSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

// The number a query answers; NaN (and a failure) when it answers nothing or "*".
inline double Num(chart::ChartEngine& e, const std::string& query)
{
    const std::string r = e.Doit(query);
    EXPECT_FALSE(r.empty() || r == "*") << query;
    return r.empty() || r == "*" ? NAN : std::stod(r);
}

// A chart one degree wide on 1000 pixels centred on a place of the true equator and equinox of date: the
// mark of `body` must lie within a pixel of the middle.
inline void ExpectDrawnAtTheMiddle(chart::ChartEngine& engine, const std::string& body, double raApp, double decApp,
                                   const std::string& label)
{
    using namespace chart;
    constexpr int kW = 1000, kH = 750;
    const auto center = engine.WithLock([&](ChartExecutor& e) {
        return ChartSky(e.Sky()).Convert(CoordSystem::ApparentOfDate, raApp / 15.0, decApp, CoordSystem::J2000);
    });
    ASSERT_TRUE(center);
    char setup[200];
    std::snprintf(setup, sizeof setup, "View.Mode = Mode(EQT); View.Angle = 1; View.Center = EQT(%.9f, %.9f)",
                  center->first, center->second);
    engine.Doit(setup);
    const RenderSnapshot snap = engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, kW, kH); });
    const RenderMark* mark = nullptr;
    for (const RenderMark& m : snap.marks)
        if (m.reference == body) mark = &m;
    ASSERT_NE(mark, nullptr) << label;
    EXPECT_LT(std::hypot(mark->at.x - kW / 2.0, mark->at.y - kH / 2.0), 1.0)
        << label << ": drawn at (" << mark->at.x << ", " << mark->at.y << ")";
}
