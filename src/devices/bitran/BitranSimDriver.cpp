/*
 * Turns Windows-style driver calls into traffic with simulated controllers. CreateFile resolves a
 * path to a device kind and a sharing resource and records both under a new handle; the later
 * handle calls look that record up and let its kind decide what is allowed. Commands go in through
 * WriteFile and replies come back through ReadFile, while image samples leave through ReadFile on
 * USB and through a control code on PCI. The port calls use no handle and go straight to the
 * legacy card's port device. One mutex guards the devices, the handle table and the fault
 * counters, and a device must be added before its path resolves.
 */
#include "BitranSimDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FwClock.h"

namespace {

const char* const kVxdPath = "\\\\.\\vpciBS.vxd";
const char* const kVxdName = "vpciBS";
const char* const kRegistryPrefix = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";
const char* const kInitText = "BT DRIVER READY";

// Paths, GUIDs and registry keys are compared in lower case, as Windows ignores their case. The
// lambda takes unsigned char because tolower is undefined for negative char values.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Lets a BOOL method set the last error and leave in one statement.
BOOL Fail(DWORD error)
{
    BitranSetLastError(error);
    return FALSE;
}

// Assembles a little-endian value byte by byte, so p needs no alignment: 88 13 00 00 gives 0x1388,
// which is 5000. The top byte is widened first, as shifting an int of 0x80 or more by 24 would
// reach the sign bit.
DWORD Read32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

}  // namespace

CBitranSimDriver::CBitranSimDriver() = default;
CBitranSimDriver::~CBitranSimDriver() = default;

// There is one PCI slot: a second call destroys the earlier controller, and references to it
// become invalid.
CBitranSimController& CBitranSimDriver::AddPci(const CBitranSimControllerSetup& setup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pPci = std::make_unique<CBitranSimController>(setup);
    return *m_pPci;
}

CBitranSimController& CBitranSimDriver::AddUsb(WORD productId, const CBitranSimControllerSetup& setup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The product decides only the default description; the controller is built the same way for
    // both.
    const bool bpu = productId == kPidBpu03 || productId == kPidBpu04;
    // The controller lives behind a unique_ptr, so the returned reference stays valid when the
    // vector grows and moves its entries.
    m_Usb.push_back({productId, std::make_unique<CBitranSimController>(setup),
                     bpu ? "BITRAN BPU USB Interface" : "BITRAN CCD Camera USB"});
    return *m_Usb.back().controller;
}

CBitranSimController& CBitranSimDriver::AddLegacy(const CBitranSimControllerSetup& setup, WORD portBase)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLegacy = std::make_unique<CBitranSimController>(setup);
    // The port device is built on the controller, so the controller has to exist first. VxdVersion
    // relies on the two being created together.
    m_pPort = std::make_unique<CBitranSimPortDevice>(*m_pLegacy, portBase);
    return *m_pLegacy;
}

CBitranSimController* CBitranSimDriver::Usb(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (number < 0 || number >= static_cast<int>(m_Usb.size())) return nullptr;
    return m_Usb[static_cast<size_t>(number)].controller.get();
}

void CBitranSimDriver::SetPciDescription(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strPciDescription = text;
}

void CBitranSimDriver::SetUsbDescription(int number, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A number without a device is ignored silently.
    if (number >= 0 && number < static_cast<int>(m_Usb.size())) m_Usb[static_cast<size_t>(number)].description = text;
}

void CBitranSimDriver::SetVxdAnswer(DWORD returnedBytes, WORD pnpFlag, WORD ranges, WORD length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nVxdReturned = returnedBytes;
    m_nVxdPnp = pnpFlag;
    m_nVxdRanges = ranges;
    m_nVxdLength = length;
}

void CBitranSimDriver::FailNextCalls(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the remaining count instead of adding to it. ReadFile, WriteFile and the PCI block
    // read use it up; other control codes do not.
    m_nFailCalls = count;
}

void CBitranSimDriver::ShortTransfers(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also replaces the count. ReadFile and WriteFile use it up, but the PCI block read does not.
    m_nShortTransfers = count;
}

int CBitranSimDriver::OpenHandles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_Handles.size());
}

DWORD CBitranSimDriver::TimeoutMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTimeoutMs;
}

std::vector<DWORD> CBitranSimDriver::ControlCodes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ControlCodes;
}

// ---- paths and handles ----

std::string CBitranSimDriver::PciPath() const { return std::string("\\\\?\\pci#ven_bt00&dev_0200#0#") + BT_GUID_PCI; }

std::string CBitranSimDriver::UsbPath(int number) const
{
    char part[64];
    std::snprintf(part, sizeof part, "\\\\?\\usb#vid_%04x&pid_%04x#bt%04d#", kUsbVendor,
                  m_Usb[static_cast<size_t>(number)].productId, number);
    return std::string(part) + BT_GUID_USB;
}

// Returns the error code itself, 0 for success, and leaves the last error alone. A caller can
// count member up from 0 until it gets BT_ERROR_NO_MORE_ITEMS; an unknown class gives that at
// once, like a class without devices.
DWORD CBitranSimDriver::GetInterfaceDetail(const char* classGuid, int member, CString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!classGuid || member < 0) return BT_ERROR_INVALID_PARAMETER;
    // Only the caller's GUID is lowered, so the BT_GUID constants must be in lower case to match.
    const std::string guid = Lower(classGuid);
    if (guid == BT_GUID_PCI) {
        if (!m_pPci || member > 0) return BT_ERROR_NO_MORE_ITEMS;
        path = PciPath().c_str();
        return 0;
    }
    if (guid == BT_GUID_USB) {
        if (member >= static_cast<int>(m_Usb.size())) return BT_ERROR_NO_MORE_ITEMS;
        path = UsbPath(member).c_str();
        return 0;
    }
    return BT_ERROR_NO_MORE_ITEMS;
}

// On failure kind stays unset and number may hold the last member tried, so the outputs count only
// when the result is true.
bool CBitranSimDriver::Resolve(const std::string& path, Kind& kind, int& number, std::string& resource) const
{
    const std::string p = Lower(path);
    number = 0;
    if (p == Lower(kVxdPath)) {
        if (!m_pLegacy) return false;
        kind = Kind::Vxd;
        resource = "vxd";
        return true;
    }
    if (m_pPci && (p == Lower(PciPath()) || p == Lower(PciPath() + "\\"))) {
        // The trailing backslash makes the difference: with it the handle can read and write,
        // without it the handle serves control codes only. Both forms share the resource "pci", so
        // they can conflict with each other.
        kind = p.back() == '\\' ? Kind::PciDevice : Kind::PciInterface;
        resource = "pci";
        return true;
    }
    for (int n = 0; n < static_cast<int>(m_Usb.size()); ++n) {
        const std::string base = Lower(UsbPath(n));
        number = n;
        if (p == base) {
            kind = Kind::UsbInterface;
            resource = "usb" + std::to_string(n);
            return true;
        }
        if (p == base + "\\pipe00" || p == base + "\\pipe01") {
            kind = p.back() == '0' ? Kind::UsbWritePipe : Kind::UsbReadPipe;
            // The pipe suffix becomes part of the resource, for example "usb0\pipe00", so the two
            // pipes and the interface of one device never conflict with each other.
            resource = "usb" + std::to_string(n) + p.substr(base.size());
            return true;
        }
    }
    return false;
}

// Checks both directions: the new access against what each open handle shares, and each open
// handle's access against what the new one shares. If a handle has read and write access and
// shares reading, a new open for reading that shares only reading still fails, because it does not
// tolerate the existing writer.
bool CBitranSimDriver::SharingConflict(const std::string& resource, DWORD access, DWORD share) const
{
    for (const auto& [handle, o] : m_Handles) {
        if (o.resource != resource) continue;
        if ((access & BT_ACCESS_READ) && !(o.share & BT_SHARE_READ)) return true;
        if ((access & BT_ACCESS_WRITE) && !(o.share & BT_SHARE_WRITE)) return true;
        if ((o.access & BT_ACCESS_READ) && !(share & BT_SHARE_READ)) return true;
        if ((o.access & BT_ACCESS_WRITE) && !(share & BT_SHARE_WRITE)) return true;
    }
    return false;
}

BTHANDLE CBitranSimDriver::CreateFile(const char* path, DWORD access, DWORD share)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Kind kind;
    int number = 0;
    std::string resource;
    if (!path || !Resolve(path, kind, number, resource)) {
        BitranSetLastError(BT_ERROR_FILE_NOT_FOUND);
        return BT_INVALID_HANDLE;
    }
    if (SharingConflict(resource, access, share)) {
        BitranSetLastError(BT_ERROR_SHARING_VIOLATION);
        return BT_INVALID_HANDLE;
    }
    // Numbers count up and are not reused after a close, so a stale handle is not mistaken for a
    // newer one.
    const BTHANDLE handle = m_nNextHandle++;
    m_Handles[handle] = {kind, number, resource, access, share};
    return handle;
}

BOOL CBitranSimDriver::CloseHandle(BTHANDLE handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // erase returns 0 for an unknown handle, so closing twice fails the second time.
    if (!m_Handles.erase(handle)) return Fail(BT_ERROR_INVALID_HANDLE);
    return TRUE;
}

// Call with m_mutex held, and use the pointer only while it is held, since CloseHandle erases the
// entry.
const CBitranSimDriver::Opened* CBitranSimDriver::Find(BTHANDLE handle) const
{
    const auto it = m_Handles.find(handle);
    return it == m_Handles.end() ? nullptr : &it->second;
}

// Call with m_mutex held. Each true result uses up one fault, so a count of 2 fails two calls and
// the third goes through; error is written only in the true case.
bool CBitranSimDriver::TakeFault(DWORD& error)
{
    if (m_nFailCalls <= 0) return false;
    --m_nFailCalls;
    error = BT_ERROR_DEVICE_NOT_CONNECTED;
    return true;
}

bool CBitranSimDriver::TakeShort()
{
    if (m_nShortTransfers <= 0) return false;
    --m_nShortTransfers;
    return true;
}

// A read from a controller that does not answer: the driver gives up after its time-out.
BOOL CBitranSimDriver::Timeout(DWORD* count)
{
    if (count) *count = 0;
    // No real waiting takes place. With a test clock the time-out passes at once in simulated
    // time; without one the call fails immediately.
    if (AfxIsTestClock()) AfxAdvanceTestClock(m_nTimeoutMs);
    return Fail(BT_ERROR_SEM_TIMEOUT);
}

// ---- control codes ----

BOOL CBitranSimDriver::VxdVersion(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned)
{
    static const char kSignature[] = "BITRAN CCD Camera PCI Virtual Device";
    // sizeof counts the terminating zero, so the caller must send 37 bytes: the 36 characters and
    // the zero.
    if (inSize != sizeof kSignature || std::memcmp(in, kSignature, sizeof kSignature) != 0) {
        return Fail(BT_ERROR_INVALID_PARAMETER);
    }
    BYTE answer[64] = {};
    // m_pPort exists here, because the path resolves only after AddLegacy. The port base is the
    // fourth word, at byte offset 6.
    const WORD words[5] = {0x0103, m_nVxdPnp, m_nVxdRanges, m_pPort->Base(), m_nVxdLength};
    std::memcpy(answer, words, sizeof words);  // the machine's order, as the virtual device writes them
    std::memcpy(answer + 10, kVxdName, std::strlen(kVxdName) + 1);
    // The full answer is 10 + 6 + 1 = 17 bytes. m_nVxdReturned can only shorten it: 8 cuts it
    // after the fourth word, while 0 or a value above 17 changes nothing. The caller's buffer size
    // limits it further.
    DWORD size = static_cast<DWORD>(10 + std::strlen(kVxdName) + 1);
    if (m_nVxdReturned) size = std::min<DWORD>(size, m_nVxdReturned);
    size = std::min(size, outSize);
    std::memcpy(out, answer, size);
    *returned = size;
    return TRUE;
}

BOOL CBitranSimDriver::DeviceIoControl(BTHANDLE handle, DWORD code, const void* in, DWORD inSize, void* out,
                                       DWORD outSize, DWORD* returned)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DWORD none = 0;
    // Gives the code below a valid target, so it can store the count without testing for null.
    if (!returned) returned = &none;
    *returned = 0;
    const Opened* o = Find(handle);
    if (!o) return Fail(BT_ERROR_INVALID_HANDLE);
    // Recorded before the code is checked, so refused codes show up in ControlCodes too; calls on
    // an invalid handle do not.
    m_ControlCodes.push_back(code);
    if (o->kind == Kind::Vxd) {
        if (code != BT_VXD_GET_VERSION || !out) return Fail(BT_ERROR_NOT_SUPPORTED);
        return VxdVersion(in, inSize, out, outSize, returned);
    }
    const bool pci = o->kind == Kind::PciDevice || o->kind == Kind::PciInterface;
    CBitranSimController* controller = pci ? m_pPci.get() : m_Usb[static_cast<size_t>(o->number)].controller.get();
    // Copies as much as fits and adds no terminating zero, so the caller must go by the returned
    // count.
    auto text = [&](const std::string& s) {
        const DWORD n = std::min<DWORD>(static_cast<DWORD>(s.size()), outSize);
        if (out) std::memcpy(out, s.data(), n);
        *returned = n;
        return TRUE;
    };
    switch (code) {
    case BT_IOCTL_INIT: return text(kInitText);
    // Answers with eight zero bytes; nothing is passed to the controller.
    case BT_IOCTL_TRANSFER:
        if (inSize < 8) return Fail(BT_ERROR_INVALID_PARAMETER);
        if (out && outSize >= 8) {
            std::memset(out, 0, 8);
            *returned = 8;
        }
        return TRUE;
    case BT_IOCTL_TIMEOUTS:
        if (inSize < 9 || !in) return Fail(BT_ERROR_INVALID_PARAMETER);
        // The time-out sits at offset 1 of the nine-byte block, hence the byte-wise read. The
        // value applies to every device, not just the one behind this handle.
        m_nTimeoutMs = Read32(static_cast<const BYTE*>(in) + 1);
        if (out && outSize >= 9) {
            std::memcpy(out, in, 9);
            *returned = 9;
        }
        return TRUE;
    case BT_IOCTL_DESCRIPTION:
        return text(pci ? m_strPciDescription : m_Usb[static_cast<size_t>(o->number)].description);
    case BT_IOCTL_READ_BLOCK: {
        // USB cameras deliver their samples through ReadFile on the read pipe instead.
        if (!pci) return Fail(BT_ERROR_NOT_SUPPORTED);
        DWORD error = 0;
        if (TakeFault(error)) return Fail(error);
        if (controller->IsSilent()) return Timeout(returned);
        // An odd buffer size is rounded down to whole samples: 9 bytes take 4. With no samples
        // pending the call succeeds with a count of 0.
        std::vector<WORD> samples(outSize / 2);
        const size_t n = controller->TakeSamples(samples.data(), samples.size());
        std::memcpy(out, samples.data(), n * 2);  // the machine's order
        *returned = static_cast<DWORD>(n * 2);
        return TRUE;
    }
    default: return Fail(BT_ERROR_NOT_SUPPORTED);
    }
}

// ---- reads and writes ----

BOOL CBitranSimDriver::WriteFile(BTHANDLE handle, const void* data, DWORD size, DWORD* written)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DWORD none = 0;
    if (!written) written = &none;
    *written = 0;
    const Opened* o = Find(handle);
    if (!o || (o->kind != Kind::PciDevice && o->kind != Kind::UsbWritePipe)) return Fail(BT_ERROR_INVALID_HANDLE);
    DWORD error = 0;
    if (TakeFault(error)) return Fail(error);
    // TakeShort runs before the size test, so a call of size 0 uses up a short transfer without
    // being shortened.
    const DWORD n = (TakeShort() && size > 0) ? size - 1 : size;
    CBitranSimController* controller =
        o->kind == Kind::PciDevice ? m_pPci.get() : m_Usb[static_cast<size_t>(o->number)].controller.get();
    // The controller receives the shortened block as well. The call still returns TRUE, so only
    // the written count reveals the loss.
    controller->Receive(static_cast<const BYTE*>(data), n);
    *written = n;
    return TRUE;
}

// An injected fault comes before the silence check, and a silent controller times out even when
// data is pending. A controller that is not silent but has nothing to send gives TRUE with a count
// of 0.
BOOL CBitranSimDriver::ReadFile(BTHANDLE handle, void* data, DWORD size, DWORD* read)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DWORD none = 0;
    if (!read) read = &none;
    *read = 0;
    const Opened* o = Find(handle);
    if (!o || (o->kind != Kind::PciDevice && o->kind != Kind::UsbReadPipe)) return Fail(BT_ERROR_INVALID_HANDLE);
    DWORD error = 0;
    if (TakeFault(error)) return Fail(error);
    const bool pci = o->kind == Kind::PciDevice;
    CBitranSimController* controller = pci ? m_pPci.get() : m_Usb[static_cast<size_t>(o->number)].controller.get();
    if (controller->IsSilent()) return Timeout(read);
    const DWORD want = (TakeShort() && size > 0) ? size - 1 : size;
    BYTE* out = static_cast<BYTE*>(data);
    // On USB, pending samples go ahead of reply bytes, so a queued reply is not delivered until
    // the samples are drained. On PCI this call returns reply bytes only.
    if (!pci && controller->SamplesPending()) {
        // Image data on the read pipe: whole samples, high byte first unless the camera is a BN.
        const bool machineOrder = controller->HeadName(CBitranSimController::SLOT_MAIN).find("BN") != std::string::npos;
        // Only whole samples are taken, so a short transfer costs two bytes here: 1024 becomes
        // 1023, which gives 511 samples or 1022 bytes.
        std::vector<WORD> samples(want / 2);
        const size_t n = controller->TakeSamples(samples.data(), samples.size());
        for (size_t i = 0; i < n; ++i) {
            const WORD v = samples[i];
            if (machineOrder) {
                std::memcpy(out + 2 * i, &v, 2);
            } else {
                // The sample 0x1234 leaves as 12 34.
                out[2 * i] = static_cast<BYTE>(v >> 8);
                out[2 * i + 1] = static_cast<BYTE>(v & 0xFF);
            }
        }
        *read = static_cast<DWORD>(n * 2);
        return TRUE;
    }
    *read = static_cast<DWORD>(controller->TakeReply(out, want));
    return TRUE;
}

// Finds the device instance of a USB member by rebuilding the registry key for each one and
// comparing it with the caller's. PCI keys are not found.
BOOL CBitranSimDriver::ReadMachineString(const char* key, const char* value, CString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!key || !value || Lower(value) != "deviceinstance") return Fail(BT_ERROR_FILE_NOT_FOUND);
    for (int n = 0; n < static_cast<int>(m_Usb.size()); ++n) {
        std::string path = UsbPath(n);
        // The key name holds the device path with # for each backslash, so it starts with
        // ##?#usb#. This happens before the prefix is joined on, which keeps the backslashes that
        // separate registry levels.
        std::replace(path.begin(), path.end(), '\\', '#');
        const std::string expected = std::string(kRegistryPrefix) + BT_GUID_USB + "\\" + path;
        if (Lower(expected) != Lower(key)) continue;
        char instance[64];
        // Member 0 with product 0x0010 gives USB\Vid_0964&Pid_0010\BT0000.
        std::snprintf(instance, sizeof instance, "USB\\Vid_%04x&Pid_%04x\\BT%04d", kUsbVendor, m_Usb[static_cast<size_t>(n)].productId, n);
        text = instance;
        return TRUE;
    }
    return Fail(BT_ERROR_FILE_NOT_FOUND);
}

// ---- ports ----

void CBitranSimDriver::PortOut(WORD port, BYTE value)
{
    // The lock covers only the lookup, and the port device is called after its release. AddLegacy
    // must therefore not replace the device while a port call is running.
    CBitranSimPortDevice* device = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_pPort && m_pPort->Owns(port) ? m_pPort.get() : nullptr;
    }
    if (device) device->Out(port, value);
}

BYTE CBitranSimDriver::PortIn(WORD port)
{
    CBitranSimPortDevice* device = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_pPort && m_pPort->Owns(port) ? m_pPort.get() : nullptr;
    }
    // A port nobody owns reads as all ones, like an empty PC bus.
    return device ? device->In(port) : 0xFF;
}

WORD CBitranSimDriver::PortInWord(WORD port)
{
    CBitranSimPortDevice* device = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_pPort && m_pPort->Owns(port) ? m_pPort.get() : nullptr;
    }
    return device ? device->InWord(port) : 0xFFFF;
}
