// A simulated machine for the Bitran channels: the PCI driver with one BT-200 card, the USB driver with
// cameras and interface units, and the legacy virtual device with the card's I/O ports. Install it with
// BitranSetDriver; the camera code cannot tell it from the real drivers.
//
// Byte orders of image data: the PCI block read gives the machine's order; a USB pipe gives high byte
// first, except for BN-series cameras (machine order); the legacy data port gives whole 16-bit samples.
//
// Fault switches act on the next calls of every device: FailNextCalls (a read or write call fails and the
// device is gone for those calls), ShortTransfers (a read or write moves one byte less than asked). A
// controller that stops answering is the controller's SetSilent: reads then time out after the device's
// time-out, which moves the test clock when one is set.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BitranDriver.h"
#include "BitranSimController.h"
#include "BitranSimPort.h"

class CBitranSimDriver : public CBitranDriverAccess {
public:
    static constexpr WORD kUsbVendor = 0x0964;
    static constexpr WORD kPidBpu03 = 0x0002;
    static constexpr WORD kPidBpu04 = 0x0005;
    static constexpr WORD kPidCamera = 0x0010;

    CBitranSimDriver();
    ~CBitranSimDriver() override;

    // ---- the machine ----
    CBitranSimController& AddPci(const CBitranSimControllerSetup& setup = {});
    // USB devices take member numbers 0, 1, ... in the order added. BN cameras (a BN head in the main slot)
    // send image data in the machine's order, all others high byte first.
    CBitranSimController& AddUsb(WORD productId, const CBitranSimControllerSetup& setup = {});
    CBitranSimController& AddLegacy(const CBitranSimControllerSetup& setup = {}, WORD portBase = 0xD000);
    CBitranSimController* Pci() { return m_pPci.get(); }
    CBitranSimController* Usb(int number);
    CBitranSimController* Legacy() { return m_pLegacy.get(); }
    CBitranSimPortDevice* LegacyPort() { return m_pPort.get(); }

    void SetPciDescription(const std::string& text);
    void SetUsbDescription(int number, const std::string& text);
    // The legacy virtual device's answer: bytes returned, plug-and-play flag, I/O ranges, range length.
    void SetVxdAnswer(DWORD returnedBytes, WORD pnpFlag, WORD ranges, WORD length);

    // ---- faults ----
    void FailNextCalls(int count);
    void ShortTransfers(int count);

    // ---- what the tests look at ----
    int OpenHandles();
    DWORD TimeoutMs();  // as set by the time-out control code
    std::vector<DWORD> ControlCodes();

    // ---- CBitranDriverAccess ----
    DWORD GetInterfaceDetail(const char* classGuid, int member, CString& path) override;
    BTHANDLE CreateFile(const char* path, DWORD access, DWORD share) override;
    BOOL CloseHandle(BTHANDLE handle) override;
    BOOL DeviceIoControl(BTHANDLE handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                         DWORD* returned) override;
    BOOL ReadFile(BTHANDLE handle, void* data, DWORD size, DWORD* read) override;
    BOOL WriteFile(BTHANDLE handle, const void* data, DWORD size, DWORD* written) override;
    BOOL ReadMachineString(const char* key, const char* value, CString& text) override;
    void PortOut(WORD port, BYTE value) override;
    BYTE PortIn(WORD port) override;
    WORD PortInWord(WORD port) override;

private:
    enum class Kind { PciInterface, PciDevice, UsbInterface, UsbWritePipe, UsbReadPipe, Vxd };
    struct Opened {
        Kind kind;
        int number;        // USB member number
        std::string resource;  // what sharing is decided on
        DWORD access;
        DWORD share;
    };
    struct UsbDevice {
        WORD productId;
        std::unique_ptr<CBitranSimController> controller;
        std::string description;
    };

    std::string PciPath() const;
    std::string UsbPath(int number) const;
    bool Resolve(const std::string& path, Kind& kind, int& number, std::string& resource) const;
    bool SharingConflict(const std::string& resource, DWORD access, DWORD share) const;
    const Opened* Find(BTHANDLE handle) const;
    bool TakeFault(DWORD& error);
    bool TakeShort();
    BOOL Timeout(DWORD* count);
    BOOL VxdVersion(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);

    std::mutex m_mutex;
    std::unique_ptr<CBitranSimController> m_pPci;
    std::string m_strPciDescription = "BITRAN BT-200 PCI Controller";
    std::vector<UsbDevice> m_Usb;
    std::unique_ptr<CBitranSimController> m_pLegacy;
    std::unique_ptr<CBitranSimPortDevice> m_pPort;
    DWORD m_nVxdReturned = 0;  // 0: the full answer
    WORD m_nVxdPnp = 1, m_nVxdRanges = 1, m_nVxdLength = 16;
    std::map<BTHANDLE, Opened> m_Handles;
    BTHANDLE m_nNextHandle = 100;
    int m_nFailCalls = 0;
    int m_nShortTransfers = 0;
    DWORD m_nTimeoutMs = 5000;
    std::vector<DWORD> m_ControlCodes;
};
