/*
 * Builds a controller on emulated cameras in a fixed order, from the emulation setting through the
 * owner window and Start to the connections. The destructor ends and frees the controller before
 * it destroys the window the controller was given.
 */
#include "GalleryCat.h"

#include <chrono>
#include <thread>

#include "Cat.h"
#include "CcdRecords.h"
#include "Registry.h"
#include "UiInbox.h"

namespace {

// Waits (serving the user-interface inbox) until the camera on sub reports its chip.
bool CameraReported(CCat& cat, int sub)
{
    // Gives up after five seconds; the constructor then carries on without the camera's report.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        fw::DrainUiInbox();
        CCcdCamera info;
        cat.CcdGetCameraInfo(&info, sub);
        if (info.m_nImageWidth > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

CGalleryCat::CGalleryCat(bool guideCamera)
{
    CRegistry::Write("CcdEmulation", "Emulation", 1);
    if (!m_owner.CreateRecorder()) return;
    m_cat = std::make_unique<CCat>(&m_owner);
    m_cat->Start();
    if (m_cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1) == 1) CameraReported(*m_cat, 0);
    if (guideCamera && m_cat->CcdConnect(1, CCD_TYPE_NIL, CCD_PORT_USB1 + 1) == 1) CameraReported(*m_cat, 1);
}

CGalleryCat::~CGalleryCat()
{
    if (m_cat) {
        m_cat->End();
        m_cat.reset();
    }
    fw::DrainUiInbox();
    m_owner.DestroyWindow();
}
