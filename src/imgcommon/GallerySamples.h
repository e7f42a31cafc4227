// The window gallery's open images: small star fields open as documents of the application's first
// document template, each shown by a hidden view that answers the image-view messages (the whole image is
// one band and the selection). Image lists, image selectors and batch lists then draw them as a user with
// open images would see them. They are made on first use and stay open for the gallery's run.
#pragma once

#include <vector>

class CDocument;
class CVelImage;

namespace GallerySamples {

// The sample documents in their template's order: "M42.fts" (grey), "M42-RGB.fts" (colour) and
// "M42-dark.fts" (grey).
const std::vector<CDocument*>& Documents();
// The first sample document with planes planes (1 grey, 3 colour), its image refilled with the star field.
CDocument* Fresh(int planes, CVelImage** image);
// A star field of planes planes not bound to any document.
CVelImage Image(int planes);

}  // namespace GallerySamples
