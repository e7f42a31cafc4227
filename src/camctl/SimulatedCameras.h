// The cameras of a machine without camera hardware: the simulated SBIG driver library and the simulated
// Bitran drivers stand where the vendors' drivers load, with their cameras on the ports that the settings
// "Simulator"/"SbigPort" and "Simulator"/"BitranPort" give (port codes of the device dialog: -1 none,
// 1 PCI, 2..4 LPT1..LPT3, 6..9 USB1..USB4). By default both sit on USB1, where the device dialog looks
// first: an SBIG ST-7 with its tracking chip and a CFW-8A wheel, and a Bitran BT-200 with its main and sub
// head. The SBIG camera's guide star drifts and swings as the same section's "GuideDriftX" ... "GuideNoise"
// say when the program opens the camera (SbigSimCamera.h).
#pragma once

// Plugs the simulated cameras in once per process; a driver a caller installed itself stays in place.
void PlugInSimulatedCameras();
