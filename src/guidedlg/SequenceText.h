// Small pieces of arithmetic shared by the sequential list and the mosaic settings: a target's description
// by its coordinates, the mosaic centre split into its fields and joined again.
#pragma once

#include "FwString.h"

// "RA 00h00m00s Dec +00ﾟ00'00"" of right ascension (hours) and declination (degrees), whole seconds.
CString SequenceCoordinateText(double raHours, double decDeg);

// The mosaic centre as its dialog fields: right ascension in whole hours, minutes and seconds, the
// declination in whole degrees (carrying the sign when not 0) and minutes, and the sign on its own, so
// that a declination between -1 and 0 degrees keeps it.
struct MosaicCentre {
    int raH = 0;
    int raM = 0;
    int raS = 0;
    int decD = 0;
    double decM = 0.0;
    bool decNegative = false;
};

MosaicCentre MosaicCentreFromPosition(double raHours, double decDeg);
// The declination in degrees; the sign comes from decNegative or from negative degrees.
double MosaicCentreDec(const MosaicCentre& centre);
// The degree field's text: "-0" for a negative declination above -1 degree.
CString MosaicDegreeText(const MosaicCentre& centre);
// Reads a degree field's text into decD and decNegative; FALSE (nothing changed) when it is not a whole number.
bool MosaicReadDegreeText(const CString& text, MosaicCentre* centre);

// The mosaic's layout along one axis: frames of frameArcmin each, neighbours overlapping by overlapPercent
// (taken between 0 and 100) of a frame. The size is what n frames cover, in arcminutes to a hundredth (the
// size fields' precision); the frame count is the fewest frames that cover the size, a size within half a
// hundredth of what n frames cover taking n (at least 1; 1 when a frame's width is not known or the overlap
// leaves no step).
double MosaicSizeFromFrames(int frames, double frameArcmin, double overlapPercent);
int MosaicFramesFromSize(double sizeArcmin, double frameArcmin, double overlapPercent);
// A size field's text: arcminutes to a thousandth, without trailing zeros ("56.42", "60", "74.233"), so
// that a size worked out from the field is short and one typed to a thousandth reads back as typed.
CString MosaicSizeText(double sizeArcmin);
