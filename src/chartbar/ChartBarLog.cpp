/*
 * Defines the one log category object that the chart bar's sources share.
 */
#include "ChartBarLog.h"

Q_LOGGING_CATEGORY(chartBarLog, "chart.bar")
