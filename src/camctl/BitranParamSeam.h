// The read parameters of the Bitran converter that a camera read fills in for its caller (binning, planes,
// high-resolution flag, green-pixel value).
#pragma once

class CBitranParam;

void CcdFillBitranParam(CBitranParam* param, int binningX, int binningY, int planes, int highRes);
