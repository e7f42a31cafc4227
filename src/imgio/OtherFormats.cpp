/*
 * Defines the destructors of three format classes, all of them defaulted.
 */
#include "OtherFormats.h"

CGif::~CGif() = default;
CMutoh::~CMutoh() = default;
CRawImage::~CRawImage() = default;
