// The camera worker's object, connection, request queue and loop passes.
#include "CcdCtrl.h"

#include <algorithm>

#include "CcdBitranPci.h"
#include "CcdBitranUsb.h"
#include "CcdBitranVxd.h"
#include "CcdCtrlLock.h"
#include "CcdEmulation.h"
#include "CcdSbig.h"
#include "FwClock.h"
#include "FwTrace.h"
#include "Keys.h"
#include "MemoryDIB.h"
#include "PseudoStar.h"
#include "Registry.h"
#include "VelImage.h"

namespace {

// Expects the command field alone, as GetCmd cuts it out (word & 0x0F00). A whole word with its
// chip or sub-command bits still set would match no case.
bool IsCommand(unsigned short cmd)
{
    switch (cmd) {
    case CCD_CMD_EXPOSURE:
    case CCD_CMD_COOLING:
    case CCD_CMD_IMAGE:
    case CCD_CMD_CAMERA:
    case CCD_CMD_FTURRET:
    case CCD_CMD_STATUS:
    case CCD_CMD_AUTOGUIDE:
    case CCD_CMD_AOTEST: return true;
    default: return false;
    }
}

// Relies on the USB port codes being consecutive; both ends count as USB.
bool IsUsbPort(int port) { return port >= CCD_PORT_USB1 && port <= CCD_PORT_USB4; }

}  // namespace

CCcdCtrl::CCcdCtrl(CCat* controller, CVelImage* /*first*/, CVelImage* guideDisplay)
    : m_pCat(controller), m_pGuideImage(guideDisplay)
{
    m_nInterval = CRegistry::Read("AutoGuide", "ThreadInterval", 100);
    // Every timer starts at the construction tick, so a periodic job first runs after a full
    // period and not on the first idle pass.
    const DWORD now = GetTickCount();
    m_dwCoolPollTick = m_dwGuideTick = m_dwRegulateTick = m_dwRampTick = m_dwAOTestTick = now;
}

CCcdCtrl::~CCcdCtrl()
{
    // The thread has to end before anything is deleted, since its passes use the camera, the
    // images and the logs. The guide display images are not deleted here because the worker does
    // not own them.
    End();
    m_GuideLog.Close();
    m_CalibLog.Close();
    delete m_pAODib;
    delete m_pAOImage;
    delete m_pPseudoStar;
    delete m_pLightImage;
    delete m_pDarkImage;
    delete m_pCcd;
}

void CCcdCtrl::Init()
{
    CCcdWorkerLock lock(this);
    m_bBusy = 1;
}

int CCcdCtrl::BeforeThreadStart()
{
    Init();
    CCcdWorkerLock lock(this);
    m_bBusy = 0;
    return 1;
}

// Tells which kind of camera was last asked for, not that one is connected: Connection stores the
// vendor before the camera opens and leaves it in place on a disconnect.
int CCcdCtrl::GetCcdVender()
{
    CCcdWorkerLock lock(this);
    return m_nVender;
}

// ---- connection ----

CCcdDevice* CCcdCtrl::CreateDevice(int type, int port, int emulation)
{
    // The emulated camera stands in for a NIL camera on USB when the emulation switch is on.
    if (type == CCD_TYPE_NIL && IsUsbPort(port) && emulation) return new CCcdEmulation();
    // BJ cameras get the USB object whatever the port says; for the BT-200 the port decides
    // between USB and the PCI card.
    if (type == CCD_TYPE_BITRAN_BJ || type == CCD_TYPE_BITRAN_BJ_SUB) return new CCcdBitranUsb(type);
    if (type == CCD_TYPE_NIL && IsUsbPort(port)) return new CCcdBitranUsb(type);
    if ((type == CCD_TYPE_BITRAN_BT200 || type == CCD_TYPE_BITRAN_BT200_SUB) && IsUsbPort(port)) {
        return new CCcdBitranUsb(type);
    }
    if ((type == CCD_TYPE_BITRAN_BT200 || type == CCD_TYPE_BITRAN_BT200_SUB) && port == CCD_PORT_PCI) {
        // Probe the PCI driver; without it the card is reached through the legacy virtual device. The
        // camera kept is closed again: the worker opens it next.
        CCcdBitran* camera = new CCcdBitranPci(type);
        if (!camera->Open(port)) {
            delete camera;
            camera = new CCcdBitranVxd(type);
        }
        camera->Close();
        return camera;
    }
    if (type == CCD_TYPE_SBIG || type == CCD_TYPE_SBIG_TRACKING) return new CCcdSbig();
    return nullptr;
}

// Connecting checks type and port, creates the camera, opens it with no lock held, publishes it in
// m_pCcd and then starts the thread through Open. A camera that fails to open stays in m_pCcd
// without a thread; the next connect or disconnect removes it.
int CCcdCtrl::Connection(int action, CCcdConnection* link, int main)
{
    if (action == 1) {
        // The thread ends first: a guide step may be working on the guide images until it has.
        Close();
        CCcdDevice* old = nullptr;
        CVelImage* light = nullptr;
        CVelImage* dark = nullptr;
        {
            // The members are set to null under both locks and the objects deleted after the locks
            // are released, so another thread that holds a lock finds either a live object or
            // null.
            CCcdDeviceLock device(m_csDevice);
            CCcdWorkerLock lock(this);
            old = m_pCcd;
            m_pCcd = nullptr;
            light = m_pLightImage;
            m_pLightImage = nullptr;
            if (m_nVender == VENDOR_SBIG) {
                dark = m_pDarkImage;
                m_pDarkImage = nullptr;
            }
        }
        delete light;
        delete dark;
        delete old;
        return 1;
    }
    if (action != 0 || !link) return 0;

    // A second connection first ends the first one, so no camera or thread is left behind.
    if (m_pCcd) Connection(1, link, main);

    // A held Ctrl key sets the top bit of the returned short, which makes it negative. That
    // switches emulation on whatever the registry says.
    const int emulation = GetAsyncKeyState(VK_CONTROL) < 0 ? 1 : CRegistry::Read("CcdEmulation", "Emulation", 0);
    m_bMain = main ? 1 : 0;
    const int type = main ? link->m_nMainType : link->m_nSubType;
    const int port = main ? link->m_nMainPort : link->m_nSubPort;

    int vendor = VENDOR_NONE;
    switch (type) {
    case CCD_TYPE_SBIG:
    case CCD_TYPE_SBIG_TRACKING: vendor = VENDOR_SBIG; break;
    case CCD_TYPE_BITRAN_BJ:
    case CCD_TYPE_BITRAN_BJ_SUB: vendor = VENDOR_BITRAN; break;
    case CCD_TYPE_BITRAN_BT200:
    case CCD_TYPE_BITRAN_BT200_SUB:
        // A port that does not fit is refused before the vendor, the images or a camera are
        // touched.
        if (port != CCD_PORT_PCI && !IsUsbPort(port)) return 0;
        vendor = VENDOR_BITRAN;
        break;
    case CCD_TYPE_NIL:
        if (!IsUsbPort(port)) return 0;
        vendor = VENDOR_NIL;
        break;
    default: return 0;
    }

    CCcdDevice* device = CreateDevice(type, port, emulation);
    {
        // Callers may hand over a dark (auto-guide request 23) at any time: the images change under the
        // worker lock.
        CCcdWorkerLock lock(this);
        m_nVender = vendor;
        if (!m_pLightImage) m_pLightImage = new CVelImage();
        if (vendor == VENDOR_SBIG && !m_pDarkImage) m_pDarkImage = new CVelImage();
    }
    if (!device) return 0;

    // The camera opens before anyone else can reach it: its checks may show message boxes, and no lock
    // is held while they wait for the user.
    const int opened = device->Open(port);
    {
        CCcdDeviceLock deviceLock(m_csDevice);
        CCcdWorkerLock lock(this);
        m_pCcd = device;
    }
    // This Open is the worker's own, not the camera's: it attaches the pseudo star if wanted and
    // starts the thread. From here on the thread may use the camera, so the calls below need the
    // device lock.
    if (!opened || !Open(port)) return 0;

    // Initial cooling state of the chips the camera serves.
    CCcdDeviceLock deviceLock(m_csDevice);
    const int both = m_pCcd->HasGuideChip();
    for (int i = 0; i < 2; ++i) {
        // A camera without a guide chip serves only the chip it was connected as. Connected as
        // sub, m_bMain is 0 and ConnectedChip() is 1, so only index 1 is read, with chipMain 0.
        if (!both && i != ConnectedChip()) continue;
        const int chipMain = i == 0 ? 1 : 0;
        int on = 0;
        double target = 0.0, temp = 0.0;
        m_pCcd->GetCooling(on, target, chipMain);
        m_pCcd->GetTemperature(temp, chipMain);
        CCcdWorkerLock lock(this);
        m_CoolingRequest[i].m_bControl = on;
        m_dRampSetPoint[i] = temp;
        m_CoolingRequest[i].m_dTargetTemp = temp;
        m_CoolingStatus[i].m_dTargetTemp = temp;
    }
    return 1;
}

int CCcdCtrl::Open(int /*port*/)
{
    {
        CCcdDeviceLock device(m_csDevice);
        if (!m_pCcd || !m_pCcd->IsOpen()) return 0;
        if (CRegistry::Read("AutoGuide", "UsePseudoStar", 0)) {
            CCcdWorkerLock lock(this);
            if (!m_pPseudoStar) m_pPseudoStar = new CPseudoStar();
            m_bUsePseudoStar = 1;
            // The camera only borrows this pointer; Close takes it back before the object is
            // deleted.
            m_pCcd->SetPseudoStar(m_pPseudoStar);
        }
    }
    // Both locks are released by now, so the new thread can take them at once.
    Start(nullptr);
    return 1;
}

void CCcdCtrl::Close()
{
    // Must come before the device lock is taken. The thread needs that lock for its camera work,
    // so waiting for its end while holding the lock could block both for good.
    End();
    CCcdDeviceLock device(m_csDevice);
    {
        CCcdWorkerLock lock(this);
        // Detached before the delete, or the camera would keep a pointer to a dead object.
        if (m_pCcd) m_pCcd->SetPseudoStar(nullptr);
        delete m_pPseudoStar;
        m_pPseudoStar = nullptr;
        m_bUsePseudoStar = 0;
    }
    if (m_pCcd) m_pCcd->Close();
}

// ---- queue ----

int CCcdCtrl::CanServe(unsigned short word) const
{
    // SetCmd uses this test to refuse a word, DoCommand to pass over one queued earlier. A
    // one-shot frame lets only its star query through, and this takes precedence over a
    // calibration, which lets only its result query and its end through.
    const unsigned short cmd = GetCmd(word);
    const unsigned char sub = GetSubCmd(word);
    if (m_bOneShot) return cmd == CCD_CMD_AUTOGUIDE && sub == AG_STAR_INFO;
    if (m_bCalibrating) return cmd == CCD_CMD_AUTOGUIDE && (sub == AG_CALIB_RESULT || sub == AG_CALIB_END);
    return 1;
}

int CCcdCtrl::SetCmd(unsigned short word)
{
    CCcdWorkerLock lock(this);
    if (!CanServe(word)) {
        TRACE("CCcdCtrl::SetCmd(): word 0x%04X refused while a guide frame or calibration runs\n", word);
        return 0;
    }
    // Equal words are not merged: a word queued twice is carried out twice.
    m_Queue.push_back(word);
    return 1;
}

int CCcdCtrl::SetEventAndForget(CEvent*& event)
{
    // Clearing the caller's pointer makes the event fire once per request; a null event is simply
    // passed over.
    if (event) event->SetEvent();
    event = nullptr;
    return 1;
}

int CCcdCtrl::DoCommand()
{
    {
        CCcdWorkerLock lock(this);
        m_bBusy = 1;
    }
    for (;;) {
        unsigned short word = 0;
        {
            CCcdWorkerLock lock(this);
            // Checked again before each word, because the word just carried out may have started a
            // wheel turn or a transfer that must hold back the rest.
            if (AfxTickCount64() < m_nHoldUntil || m_bInGetImage) break;
            // Takes the first word that may be served, not simply the front one. With an exposure
            // word ahead of AG_CALIB_END during a calibration, AG_CALIB_END goes first and the
            // exposure word keeps its place.
            auto it = std::find_if(m_Queue.begin(), m_Queue.end(), [this](unsigned short w) { return CanServe(w); });
            if (it == m_Queue.end()) break;
            word = *it;
            m_Queue.erase(it);
        }
        // The unknown word is already off the queue, so it is dropped. The words behind it wait
        // for the next call.
        if (!IsCommand(GetCmd(word))) {
            TRACE("CCcdCtrl::DoCommand(): 0x%04X is not a request\n", word);
            CCcdWorkerLock lock(this);
            m_bBusy = 0;
            return 0;
        }
        // Runs without the worker lock, so callers can go on queuing. The result is not looked at:
        // a failed word does not stop those after it.
        Execute(word);
    }
    CCcdWorkerLock lock(this);
    m_bBusy = 0;
    return 1;
}

// Most handlers work on a copy of the record, so the worker lock is free during slow camera work.
// Exposure, image, wheel and status words then write back selected fields only, which leaves the
// other fields as a caller may have set them meanwhile.
int CCcdCtrl::Execute(unsigned short word)
{
    // The top four bits choose the chip: 0x0203 addresses the main chip (index 0), 0x1203 the sub
    // chip (index 1), both with command 0x0200 and sub-command 3.
    const int main = IsMain(word);
    const int chip = main ? 0 : 1;
    const int sub = GetSubCmd(word);
    CCcdDeviceLock device(m_csDevice);
    switch (GetCmd(word)) {
    case CCD_CMD_EXPOSURE: {
        CCcdExposure rec;
        {
            CCcdWorkerLock lock(this);
            rec = m_Exposure[chip];
        }
        const int result = DoExposure(sub, &rec, main);
        CCcdWorkerLock lock(this);
        m_Exposure[chip].m_tmStart = rec.m_tmStart;
        m_Exposure[chip].m_dActualExpTime = rec.m_dActualExpTime;
        m_Exposure[chip].m_dTempStart = rec.m_dTempStart;
        m_Exposure[chip].m_dTempEnd = rec.m_dTempEnd;
        return result;
    }
    case CCD_CMD_COOLING: {
        CCcdCooling rec;
        {
            CCcdWorkerLock lock(this);
            rec = m_CoolingRequest[chip];
        }
        return DoCooling(sub, &rec, main);
    }
    case CCD_CMD_IMAGE: {
        CCcdImage rec;
        {
            CCcdWorkerLock lock(this);
            rec = m_Image[chip];
        }
        const int result = DoImage(sub, &rec, main, 1);
        CCcdWorkerLock lock(this);
        m_Image[chip].m_rcImage = rec.m_rcImage;
        m_Image[chip].m_nBinningX = rec.m_nBinningX;
        m_Image[chip].m_nBinningY = rec.m_nBinningY;
        m_Image[chip].m_nColorMode = rec.m_nColorMode;
        return result;
    }
    case CCD_CMD_CAMERA: {
        CCcdCamera rec;
        {
            CCcdWorkerLock lock(this);
            rec = m_Camera[chip];
        }
        const int result = DoCamera(sub, &rec, main);
        CCcdWorkerLock lock(this);
        m_Camera[chip] = rec;
        return result;
    }
    case CCD_CMD_FTURRET: {
        CCcdFturret rec;
        {
            CCcdWorkerLock lock(this);
            rec = m_Fturret;
        }
        // There is one wheel record for both chips, so the word's chip bits are ignored.
        const int result = DoFturret(sub, &rec, 1);
        CCcdWorkerLock lock(this);
        m_Fturret.m_nType = rec.m_nType;
        return result;
    }
    case CCD_CMD_STATUS: {
        CCcdStatus rec;
        const int result = DoStatus(sub, &rec, main);
        CCcdWorkerLock lock(this);
        m_Status[chip].m_byStatus = rec.m_byStatus;
        m_Status[chip].m_dRemain = rec.m_dRemain;
        return result;
    }
    case CCD_CMD_AUTOGUIDE: {
        // The guide requests work on the worker's own record, under the worker lock where they touch it.
        CVelImage* image = nullptr;
        CVelImage* image2 = nullptr;
        {
            CCcdWorkerLock lock(this);
            image = m_pGuideImage;
            image2 = m_pGuideImage2;
        }
        return DoAutoGuide(sub, &m_AutoGuide, image, image2);
    }
    case CCD_CMD_AOTEST: {
        CCcdAOTest rec;
        {
            CCcdWorkerLock lock(this);
            rec = m_AOTest;
        }
        // A test with a period is driven by OnIdle through StepAOTest; its word does nothing here
        // and counts as done.
        return rec.m_nPeriod == 0 ? DoAOTest(sub, &rec) : 1;
    }
    default: return 0;
    }
}

// ---- idle ----

int CCcdCtrl::OnIdle()
{
    {
        CCcdWorkerLock lock(this);
        if (!m_pCcd) return 0;
        if (m_bInGetImage) {
            TRACE("OnIdle(): m_bInGetImage. return. T = %d\n", static_cast<int>(GetTickCount() / 1000));
            return 1;
        }
    }
    // Runs even while a wheel turn holds the queue, because it is the job that watches the wheel.
    // Cooling, guiding and the AO test wait until the hold is over.
    IdleJob();
    {
        CCcdWorkerLock lock(this);
        if (AfxTickCount64() < m_nHoldUntil) return 1;
    }
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFB to 5 gives 10.
    if (now - m_dwCoolPollTick >= m_dwCoolPollPeriod) {
        m_dwCoolPollTick = now;
        PollCooling();
    }
    if (now - m_dwRegulateTick >= m_dwRegulatePeriod) {
        m_dwRegulateTick = now;
        RegulateCooling();
    }
    if (now - m_dwRampTick >= m_dwRampPeriod) {
        // The ramp gets the time really elapsed, as a pass can come late: 5230 ms, say, instead of
        // the nominal 5000.
        const DWORD since = now - m_dwRampTick;
        m_dwRampTick = now;
        RampCooling(since);
    }
    int guiding = 0, aoMode = 0;
    {
        // Only copies the flags: the guide steps take the device lock first, so calling them with
        // the worker lock held would reverse the lock order.
        CCcdWorkerLock lock(this);
        guiding = m_bGuiding;
        aoMode = m_AutoGuide.AOMode;
    }
    if (guiding) {
        if (aoMode) AOCmd();
        else AutoGuideCmd();
    }
    unsigned period = 0;
    {
        CCcdWorkerLock lock(this);
        period = m_AOTest.m_nPeriod;
    }
    // Four steps make one period, so a period of 2000 steps every 500 ms. Zero means no periodic
    // test.
    if (period && now - m_dwAOTestTick >= period / 4) {
        m_dwAOTestTick = now;
        StepAOTest();
    }
    CCcdWorkerLock lock(this);
    // Read afresh, since the guide step above may have ended guiding. The interval is 0 during AO
    // guiding and comes back from the registry on the first pass after it.
    if (m_bGuiding && m_AutoGuide.AOMode) {
        m_nInterval = 0;
        return 1;
    }
    if (m_nInterval == 0) m_nInterval = CRegistry::Read("AutoGuide", "ThreadInterval", 100);
    return 1;
}

void CCcdCtrl::IdleJob()
{
    CCcdDeviceLock device(m_csDevice);
    CCcdWorkerLock lock(this);
    if (m_bOneShot) m_pCcd->GetTrackResult(m_AutoGuide.GuideState);
    for (int i = 0; i < 2; ++i) {
        if (m_bExposing[i]) {
            m_pCcd->GetExposureStatus(m_Status[i].m_byStatus, m_Status[i].m_dRemain, i == 0 ? 1 : 0);
            // Only set here, not cleared, so the finish is remembered after the status changes.
            if (m_Status[i].m_byStatus == CCD_EXP_DONE || m_Status[i].m_byStatus == CCD_EXP_DONE2)
                m_bExposureOver[i] = 1;
        } else {
            m_Status[i].m_byStatus = 0;
        }
    }
    if (m_bFturretMove) {
        m_pCcd->GetFilterPosition(m_Fturret.m_nState);
        const std::int64_t now = AfxTickCount64();
        if (m_Fturret.m_nState == 2) {
            // A wheel that stays busy long past its hold time has stuck: the turn failed.
            if (now > m_nHoldUntil + kWheelBusyLimitMs) {
                m_bFturretMove = 0;
                m_Fturret.m_nType = 0;
            }
        } else if (m_Fturret.m_nState != 1 || now >= m_nHoldUntil) {
            m_bFturretMove = 0;
        }
    }
    if (m_bCalibrating && m_nVender == VENDOR_BITRAN) {
        CCcdAutoGuide& g = m_AutoGuide;
        m_pCcd->GetGuideParams(g.CalibState, g.CalibResult, g.CameraDirection, g.PpsRAplus, g.PpsDECplus,
                               g.BacklashRAplus, g.BacklashRAminus, g.BacklashDECplus, g.BacklashDECminus);
        // The camera gives one rate per axis, so the minus directions take over the plus values;
        // backlash is reported for each direction.
        g.PpsRAminus = g.PpsRAplus;
        g.PpsDECminus = g.PpsDECplus;
    }
}
