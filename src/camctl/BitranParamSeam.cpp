/*
 * Hands a camera read's settings to the converter's parameter object, and does nothing without
 * one.
 */
#include "BitranParamSeam.h"

#include "BitranParam.h"

void CcdFillBitranParam(CBitranParam* param, int binningX, int binningY, int planes, int highRes)
{
    if (!param) return;
    param->SetBinning(binningX, binningY);
    param->SetPlanes(planes);
    if (planes == 3) param->SetHighRes(highRes);
    param->SetGreenPixel(0);
}
