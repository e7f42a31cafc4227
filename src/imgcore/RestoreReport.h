// Direct-mode progress of the restorations on the image they work on, or nothing without one.
#pragma once

#include "FwString.h"
#include "VelImage.h"

class CRestoreReport {
public:
    explicit CRestoreReport(CVelImage* image) : m_pImage(image) {}
    void Begin(const CString& text)
    {
        if (m_pImage) m_pImage->ShowProgressInit(static_cast<const char*>(text));
    }
    // False when the user stopped the run.
    bool At(int position) { return !m_pImage || m_pImage->ShowProgress(position); }
    void End()
    {
        if (m_pImage) m_pImage->ShowProgressEnd(static_cast<const char*>(nullptr));
    }
    CVelImage* Image() const { return m_pImage; }

private:
    CVelImage* m_pImage;
};
