// The chart's state file: the engine writes its whole state into a scratch script, and the bar keeps a
// copy without the lines that would reset, time, animate or redraw the chart when it is played at the
// next start.
#pragma once

#include <string_view>

#include <QString>

// Whether a line of the engine's saved state goes into the state file.
bool ChartStateKeepsLine(std::string_view line);
// Copies the kept lines of scratch into state through a temporary file that replaces state only when the
// copy is complete. False with the reason when scratch cannot be read or state cannot be written; state is
// then as it was.
bool ChartCopyStateFile(const QString& scratch, const QString& state, QString& reason);
