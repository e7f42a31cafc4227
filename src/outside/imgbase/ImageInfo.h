// What an image carries beside its samples and format: whether its display levels are its own, the FITS
// header, where it came from and the camera's Exif details. Code that rebuilds an image's store from a blank
// of the same format hands these on with CopyImageInfo, so the image keeps its header and its origin.
#pragma once

#include "Image.h"

inline void CopyImageInfo(CImage& to, const CImage& from)
{
    if (&to == &from) return;
    to.SetOwnLevel(from.GetOwnLevel());
    to.GetFitsHeader() = from.GetFitsHeader();
    to.SetSaveableFormat(from.GetSaveableFormat());
    to.SetSaveableFile(from.GetSaveableFile());
    to.SetOrgFileName(from.GetOrgFileName());
    to.SetOrgFileFormat(from.GetOrgFileFormat());
    to.SetOrgBitsPixel(from.GetOrgBitsPixel());
    to.SetOrgPlanes(from.GetOrgPlanes());
    to.SetCameraMaker(from.GetCameraMaker());
    to.SetCameraModel(from.GetCameraModel());
    to.SetExposureShutterSpeed(from.GetExposureShutterSpeed());
    to.SetExposureFNumber(from.GetExposureFNumber());
}
