// The chart bar's log category "chart.bar" (names refused before they reach a chart statement, state
// file failures).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(chartBarLog)
