// Helpers of the chart engine's tests.
#pragma once

#include "ChartEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The number a query answers; NaN (and a failure) when it answers nothing or "*".
inline double Num(chart::ChartEngine& e, const std::string& query)
{
    const std::string r = e.Doit(query);
    EXPECT_FALSE(r.empty() || r == "*") << query;
    return r.empty() || r == "*" ? NAN : std::stod(r);
}
