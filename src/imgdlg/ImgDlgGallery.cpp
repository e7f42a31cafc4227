/*
 * Runs an image dialog modally on a sample document, with an empty undo image and two eyedropper
 * samples.
 */
#include "ImgDlgGallery.h"

#include "GallerySamples.h"
#include "PicDialog.h"
#include "PrcSpuit.h"
#include "VelImage.h"

CVelImage ImgDlgGalleryImage(int planes) { return GallerySamples::Image(planes); }

void ImgDlgGalleryRun(CPicDialog& dialog, int planes, const std::function<void(CPrcSpuit&)>& prepare)
{
    CVelImage* image = nullptr;
    CDocument* doc = GallerySamples::Fresh(planes, &image);
    if (!doc || !image) return;
    CVelImage undo;
    CPrcSpuit samples;
    samples.Set(image, CPoint(45, 55), 3, CPrcSpuit::Maximum, 0);
    samples.Set(image, CPoint(10, 60), 3, CPrcSpuit::Mean, 1);
    // Has to come before DoModal; prepare may store the address of samples, which lives until this
    // function returns.
    if (prepare) prepare(samples);
    dialog.Set(doc, image, &undo);
    dialog.DoModal();
}
