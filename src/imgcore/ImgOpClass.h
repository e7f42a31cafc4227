// The members every operation class has: an empty image, a copy of another instance, assignment and the
// virtual destructor of the image.
//
// ImgApply runs an operation on an image that is not of the operation's class (a document's CVelImage):
//
//     ImgApply<CImgCrop>(*image, [&](CImgCrop& op) { return op.Do(rect, undo, TRUE); });
//
// The image's whole state (samples, format, levels, header, extremes, reference points, progress window)
// moves into a fresh operation object by an O(1) exchange, the function runs on that object, and the state
// moves back when it returns or throws. Meanwhile the image is empty: an input that is the image itself is
// passed as op, and whatever may read the image during the call (a repaint while the work checks for Esc)
// must take an empty image as nothing to show.
#pragma once

#include <type_traits>
#include <utility>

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

template <class Op, class Fn>
decltype(auto) ImgApply(CVelImage& image, Fn&& fn)
{
    static_assert(std::is_base_of_v<CVelImage, Op>, "an operation class derives from the image");
    Op op;
    op.SwapWhole(image);
    struct GiveBack {
        CVelImage& image;
        Op& op;
        ~GiveBack() { image.SwapWhole(op); }
    } giveBack{image, op};
    return std::forward<Fn>(fn)(op);
}
