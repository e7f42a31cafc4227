/*
 * Puts simulated cameras behind the SBIG and Bitran driver interfaces, on the ports read from the
 * registry. A port code that a maker's branch does not know attaches no camera for that maker.
 */
#include "SimulatedCameras.h"

#include "BitranSimDriver.h"
#include "CcdRecords.h"
#include "Registry.h"
#include "SbigSimulator.h"

namespace {

constexpr const char* kSimulatorSection = "Simulator";

void PlugInSbig(int port)
{
    std::uint16_t link = 0;
    if (port >= CCD_PORT_LPT1 && port <= CCD_PORT_LPT3) link = static_cast<std::uint16_t>(DEV_LPT1 + port - CCD_PORT_LPT1);
    else if (port >= CCD_PORT_USB1 && port <= CCD_PORT_USB4) link = DEV_USB;  // the driver numbers its USB cameras
    // A link still 0 means that the port is neither parallel nor USB.
    if (!link) return;
    CSbigSimCameraSpec camera = CSbigSimCameraSpec::ST7();
    camera.wheelModel = CFWSEL_CFW8;
    CSbigSimulator::Process().AttachCamera(camera, link);
}

void PlugInBitran(int port)
{
    const bool usb = port >= CCD_PORT_USB1 && port <= CCD_PORT_USB4;
    if (!usb && port != CCD_PORT_PCI) return;
    // Static, because the driver hook keeps using its address after this function returns.
    static CBitranSimDriver machine;
    CBitranSimController* camera = nullptr;
    if (usb) {
        // USB devices take their numbers in the order added: empty places before the camera's.
        for (int i = CCD_PORT_USB1; i < port; ++i) machine.AddUsb(CBitranSimDriver::kPidBpu04);
        // For USB3 (code 8) two interface units take the places of codes 6 and 7, and the camera
        // comes third.
        camera = &machine.AddUsb(CBitranSimDriver::kPidCamera);
    } else {
        camera = &machine.AddPci();
    }
    camera->SetHead(CBitranSimController::SLOT_MAIN, {"BT-200  -0042", 0x0F, 14, 768, 512});
    camera->SetHead(CBitranSimController::SLOT_SUB, {"BT-200  -0043", 0x0F, 14, 768, 512});
    BitranSetDriver(&machine);
}

}  // namespace

void PlugInSimulatedCameras()
{
    static bool plugged = false;
    if (plugged) return;
    plugged = true;
    PlugInSbig(CRegistry::Read(kSimulatorSection, "SbigPort", CCD_PORT_USB1));
    if (!BitranDriverInstalled()) PlugInBitran(CRegistry::Read(kSimulatorSection, "BitranPort", CCD_PORT_USB1));
}
