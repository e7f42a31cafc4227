/*
 * Gives the area reads a default that ignores the area and calls the plain virtual reads.
 */
#include "CcdDevice.h"

CCcdDevice::~CCcdDevice() = default;

int CCcdDevice::ReadImageArea(RECT /*area*/, RECT wanted, WORD* buffer, int main)
{
    return ReadImage(wanted, buffer, main);
}

int CCcdDevice::ReadTrackingImageArea(RECT /*area*/, RECT wanted, WORD* buffer)
{
    return ReadTrackingImage(wanted, buffer);
}
