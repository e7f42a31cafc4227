// The members every operation class has: an empty image, a copy of another instance, assignment and the
// virtual destructor of the image. Operation classes add functions only, never data.
#pragma once

#include "VelImage.h"

#define IMG_OPERATION_CLASS(Class)                                            \
    Class() = default;                                                        \
    Class(const Class& source) : CVelImage(source, nullptr, nullptr) {}       \
    Class& operator=(const Class& source)                                     \
    {                                                                         \
        CVelImage::operator=(source);                                         \
        return *this;                                                         \
    }                                                                         \
    ~Class() override = default
