// The Exif block of a JPEG file as FITS header cards and camera fields of an image.
//
// FitsWriteHeader adds SIMPLE, BITPIX, NAXIS, NAXIS1, NAXIS2 and, when the Exif data has a date of 1970
// or later and an exposure time, DATE-OBS, UT and TIMESYS (the date taken as this computer's local time and
// converted to UTC) and EXPTIME (seconds, with as many decimals as the value needs, at least two).
// ReadHeader adds one card "COMMENT [Exif]<tag name> = <value>" per tag present in the main, Exif and
// interoperability directories, and sets the camera maker, model, shutter speed and F-number.
// Card texts hold printable ASCII only (other characters become '?', quotes are doubled); the camera
// fields keep the texts as they are.
#pragma once

#include "FwObject.h"
#include "Image.h"

class CExif : public CObject {
public:
    ~CExif() override = default;

    // 0 when the file holds no Exif block that can be loaded, else 1 after adding the cards.
    int FitsWriteHeader(CImage* image, const char* path);
    // 0 when the file holds no Exif block that can be loaded, else 1 after adding the cards and fields.
    int ReadHeader(CImage* image, const char* path);

private:
    // card padded or cut to exactly 80 characters, added to the image's header.
    void AddFitsHeader(CImage* image, const char* card);
};
