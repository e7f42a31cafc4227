// Filter and cooling side jobs: the requests from the UI thread fill the work record and the side-job code
// under the lock, and the worker hands them to the camera control on its next call. Also the filter-wheel
// settings with the built-in filter sets of each wheel model, the filter and cooling queries and the
// camera status text of the status bar.
//
// Every filter request goes to the control of the camera it names: a sub camera's wheel is turned through
// the sub camera's control, whether or not a main camera is connected.
#include "Cat.h"
#include "CatLock.h"

#include <vector>

#include "CcdCtrl.h"
#include "FwTrace.h"
#include "ObsctlStrings.h"
#include "Registry.h"
#include "Sync.h"
#include "FwNumbers.h"

namespace {

bool IsCameraIndex(int index) { return index == 0 || index == 1; }

constexpr int kBuiltInFilters = 6;

// Side jobs that must wait for a pending one: checks and pause between them.
constexpr int kInitWaitChecks = 100;
constexpr DWORD kInitWaitMs = 30;
constexpr int kCoolingWaitChecks = 5;
constexpr DWORD kCoolingWaitMs = 200;

const char kFilterSection[] = "FilterWheel";

struct WheelModel {
    int type;
    const char* name;
    int count;
    UINT setId;
    bool ownSection;
};

constexpr WheelModel kWheelModels[] = {
    {0, "None", 0, IDS_CAT_FILTERS_GENERIC, false},   {1, "CFW5", 5, IDS_CAT_FILTERS_CFW5, true},
    {2, "CFW6", 6, IDS_CAT_FILTERS_GENERIC, false},   {3, "CFW8", 5, IDS_CAT_FILTERS_CFW8, true},
    {4, "CFW402", 4, IDS_CAT_FILTERS_CFW402, true},   {5, "CFW9", 5, IDS_CAT_FILTERS_CFW9, true},
    {10, "BT2FW", 6, IDS_CAT_FILTERS_GENERIC, false},
};
constexpr WheelModel kUnknownWheel = {-1, "Unknown", 0, IDS_CAT_FILTERS_GENERIC, false};

const WheelModel& FindWheel(int type)
{
    for (const WheelModel& w : kWheelModels)
        if (w.type == type) return w;
    return kUnknownWheel;
}

std::vector<CString> Split(const CString& text, char separator)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int at = text.Find(separator, start);
        if (at < 0) {
            parts.push_back(text.Mid(start));
            return parts;
        }
        parts.push_back(text.Mid(start, at - start));
        start = at + 1;
    }
}

// The six filters of a built-in set from the string table.
std::vector<CFilterItem> BuiltInFilters(UINT id)
{
    const CString set = ObsctlString(id);
    const std::vector<CString> parts = Split(set, '|');
    const std::vector<CString> names = Split(parts.size() > 0 ? parts[0] : CString(), ',');
    const std::vector<CString> labels = Split(parts.size() > 1 ? parts[1] : CString(), ',');
    const std::vector<CString> factors = Split(parts.size() > 2 ? parts[2] : CString(), ',');
    std::vector<CFilterItem> filters(kBuiltInFilters);
    for (int i = 0; i < kBuiltInFilters; ++i) {
        const size_t n = static_cast<size_t>(i);
        CFilterItem& f = filters[n];
        if (n < names.size()) f.m_strName = names[n];
        if (n < labels.size()) f.m_strLabel = labels[n];
        if (n < factors.size()) f.m_dExpFactor = FwAtof(factors[n].GetString());
    }
    return filters;
}

const char* Prefix(int index) { return index == 0 ? "Main_" : "Sub_"; }

CString ValueName(const char* format, int index)
{
    CString name;
    name.Format(format, Prefix(index));
    return name;
}

CString ValueName(const char* format, int index, int filter)
{
    CString name;
    name.Format(format, Prefix(index), filter);
    return name;
}

CString WheelSection(const WheelModel& wheel)
{
    CString section(kFilterSection);
    section += "\\";
    section += wheel.name;
    return section;
}

}  // namespace

// The filter count of a wheel record is kept in CCcdFturret::m_nReserved: the list always holds the six
// entries of the settings, of which the wheel has the first count.

// ---- wheel models ----

int CCat::GetFilterCount(int type, int /*index*/) { return FindWheel(type).count; }

CString CCat::GetFilterWheelName(int type, int /*index*/) { return FindWheel(type).name; }

CCcdFturret CCat::LoadFilterWheel(int type, int index)
{
    const WheelModel& wheel = FindWheel(type);
    CCcdFturret record;
    record.m_nType = type;
    record.m_strName = wheel.name;
    record.m_nReserved = wheel.count;
    record.m_Filters = BuiltInFilters(wheel.setId);
    if (!wheel.ownSection) return record;

    const CString section = WheelSection(wheel);
    for (int n = 1; n <= kBuiltInFilters; ++n) {
        CFilterItem& f = record.m_Filters[static_cast<size_t>(n - 1)];
        const CFilterItem builtIn = f;
        CRegistry::Read(section, ValueName("%sFilter%d", index, n), builtIn.m_strName, &f.m_strName);
        CRegistry::Read(section, ValueName("%sLabel%d", index, n), builtIn.m_strLabel, &f.m_strLabel);
        CRegistry::Read(section, ValueName("%sFactor%d", index, n), builtIn.m_dExpFactor, &f.m_dExpFactor);
    }
    record.m_nSlot = CRegistry::Read(section, ValueName("%sFilterNum", index), 0);
    return record;
}

int CCat::CcdUpdateFilterReg(int index, BOOL save)
{
    if (!IsCameraIndex(index)) return 0;
    if (save) {
        CCcdFturret stored;
        CcdGetFturretInfo(&stored, index);
        CRegistry::Write(kFilterSection, ValueName("%sWheelType", index), stored.m_nType);
        const WheelModel& wheel = FindWheel(stored.m_nType);
        if (!wheel.ownSection) return 1;
        const CString section = WheelSection(wheel);
        for (size_t i = 0; i < stored.m_Filters.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            const CFilterItem& f = stored.m_Filters[i];
            CRegistry::Write(section, ValueName("%sFilter%d", index, n), f.m_strName);
            CRegistry::Write(section, ValueName("%sLabel%d", index, n), f.m_strLabel);
            CRegistry::Write(section, ValueName("%sFactor%d", index, n), f.m_dExpFactor);
        }
        if (stored.m_nType != 0)
            CRegistry::Write(section, ValueName("%sFilterNum", index), CcdGetFilter(index));
        return 1;
    }

    const int type = CRegistry::Read(kFilterSection, ValueName("%sWheelType", index), 0);
    CCcdFturret record = LoadFilterWheel(type, index);
    CcdSetFilterInstalled(type != 0 ? 1 : 0, index);
    CcdSetFturret(&record, index);
    // The wheel is set up on the camera (its model told, then the stored slot) by the device dialog's OK,
    // which sets up every connected camera's wheel: a turn here as well would hold the dialog while the wheel
    // turns twice.
    return 1;
}

// ---- filter side job ----

CCcdFturret CCat::MakeFilterTurn(int filter, int index)
{
    CCcdFturret record = m_CcdFturret[index];
    record.m_nSlot = filter;
    record.m_nWait = GetFilterWaitSec();
    return record;
}

void CCat::CcdSetFilter(int filter, int index)
{
    if (!IsCameraIndex(index)) return;
    CCatLock lock(this);
    if (m_nSideJob != CAT_SIDE_NONE || !m_pCcdCtrl[index]) return;
    m_FturretWork = MakeFilterTurn(filter, index);
    m_nFturretAction = FTURRET_TURN;
    m_nFturretCcdChip = index;
    m_nSideJob = CAT_SIDE_FILTER;
}

void CCat::CcdInitFTurret(int filter, int index)
{
    if (!IsCameraIndex(index)) return;
    for (int i = 0; i < kInitWaitChecks; ++i) {
        {
            CCatLock lock(this);
            if (m_nSideJob == CAT_SIDE_NONE) break;
        }
        Sleep(kInitWaitMs);
    }
    CCatLock lock(this);
    if (m_nSideJob != CAT_SIDE_NONE || !m_pCcdCtrl[index]) return;
    // The guide chip of a camera whose imaging chip is connected on the same link has no wheel of its own:
    // the camera's one wheel is the imaging chip's, set up and kept for it. Finding the wheel again for the
    // guide chip would turn it and put an undetected wheel in place of the one set up.
    if (index == 1 && m_pCcdCtrl[1] == m_pCcdCtrl[0]) return;
    // A wheel set up for the first time has no slot chosen yet: it starts on its first.
    m_FturretWork = MakeFilterTurn(filter >= 1 ? filter : 1, index);
    // The sub camera's wheel is found by the camera itself.
    if (index == 1) m_FturretWork.m_nType = 0;
    m_nFturretAction = FTURRET_INIT;
    m_nFturretCcdChip = index;
    m_nSideJob = CAT_SIDE_FILTER;
}

namespace {
// How many refreshes a wheel set-up waits for the control to take it (about a second each) before the
// control's own record stands again (a wheel that could not be set up).
constexpr int kWheelSetupRefreshes = 30;
}  // namespace

int CCat::CcdSetFturret(CCcdFturret* wheel, int index)
{
    if (!wheel || !IsCameraIndex(index)) return 0;
    CCatLock lock(this);
    // What the user set up is the wheel from now on, for the frames' cards and for the set-up saved at once,
    // not only after the worker has handed it to the camera and the next refresh has read it back.
    if (m_pCcdCtrl[index]) {
        m_CcdFturret[index].m_nType = wheel->m_nType;
        m_CcdFturret[index].m_strName = wheel->m_strName;
        m_CcdFturret[index].m_Filters = wheel->m_Filters;
        ++m_nUserSetups[index];
        m_nWheelSetupUnconfirmed[index] = kWheelSetupRefreshes;
    }
    if (m_nSideJob == CAT_SIDE_NONE && m_pCcdCtrl[index]) {
        m_FturretWork = *wheel;
        m_nFturretAction = FTURRET_STORE;
        m_nFturretCcdChip = index;
        m_nSideJob = CAT_SIDE_FILTER;
    }
    return 1;
}

int CCat::CcdSetFilterDirect(int filter, int index)
{
    if (!IsCameraIndex(index)) return 0;
    int result = 0;
    {
        // A record of its own: a filter request still pending keeps its work record.
        CCatLock lock(this);
        CCcdCtrl* ctrl = m_pCcdCtrl[index];
        if (!ctrl) return 0;
        CCcdFturret turn = MakeFilterTurn(filter, index);
        result = ctrl->Fturret(FTURRET_TURN, &turn, 1);
    }
    m_Sound.Play(SOUND_FILTER_START_ROTATION, 0, 0);
    return result;
}

int CCat::CcdFilterCmd()
{
    {
        CCatLock lock(this);
        if (m_nSideJob != CAT_SIDE_FILTER) return 0;
        CCcdCtrl* ctrl = CcdCtrlOf(m_nFturretCcdChip);
        if (!ctrl) return 0;
        ctrl->Fturret(m_nFturretAction, &m_FturretWork, 1);
    }
    m_Sound.Play(SOUND_FILTER_START_ROTATION, 0, 0);
    return 0;
}

// ---- filter queries ----

int CCat::CcdGetFilter(int index)
{
    if (!IsCameraIndex(index)) return 0;
    CCatLock lock(this);
    return m_CcdFturret[index].m_nSlot;
}

int CCat::CcdGetFilterItem(CFilterItem* item, int index)
{
    if (!item || !IsCameraIndex(index)) return 0;
    CCatLock lock(this);
    const CCcdFturret& wheel = m_CcdFturret[index];
    const int filter = wheel.m_nSlot;
    if (filter <= 0 || filter > wheel.m_nReserved || filter > static_cast<int>(wheel.m_Filters.size())) return 0;
    *item = wheel.m_Filters[static_cast<size_t>(filter - 1)];
    return 1;
}

int CCat::CcdGetFturretInfo(CCcdFturret* out, int camera)
{
    if (!out || !IsCameraIndex(camera)) return 0;
    CCatLock lock(this);
    *out = m_CcdFturret[camera];
    return 1;
}

int CCat::CcdGetFilterCount(int index)
{
    if (!IsCameraIndex(index)) return 0;
    CCatLock lock(this);
    return m_CcdFturret[index].m_nReserved;
}

int CCat::CcdIsFilterMoving(int index)
{
    return CcdCallCtrl(index, [](CCcdCtrl* c) { return c->IsInFturretMove(); });
}

int CCat::CcdIsFilterInstalled(int camera)
{
    if (!IsCameraIndex(camera)) return 0;
    CCatLock lock(this);
    return m_CcdCamera[camera].m_bFilterWheel;
}

int CCat::CcdSetFilterInstalled(int flag, int index)
{
    return CcdStoreCameraFlag(index, &CCcdCamera::m_bFilterWheel, flag, 1);
}

CString CCat::CcdGetFilterStr(int filter, int index)
{
    CString fallback;
    fallback.Format("Filter%d", filter);
    if (!IsCameraIndex(index) || filter <= 0) return fallback;
    CCatLock lock(this);
    const std::vector<CFilterItem>& filters = m_CcdFturret[index].m_Filters;
    if (filter > static_cast<int>(filters.size())) return fallback;
    const CString& name = filters[static_cast<size_t>(filter - 1)].m_strName;
    return name.IsEmpty() ? fallback : name;
}

// ---- cooling ----

int CCat::CcdSetCooling(CCcdCooling* request, int index)
{
    TRACE("CCat::CcdSetCooling(): start.\n");
    if (!request || !CcdIsConnected(index)) return 0;
    for (int i = 0; i < kCoolingWaitChecks; ++i) {
        {
            CCatLock lock(this);
            if (m_nSideJob == CAT_SIDE_NONE) break;
        }
        Sleep(kCoolingWaitMs);
    }
    CCatLock lock(this);
    if (m_nSideJob != CAT_SIDE_NONE) return 0;
    m_nSideJob = CAT_SIDE_COOLING;
    m_nCoolingCcdChip = index;
    m_CcdCooling = *request;
    TRACE("CCat::CcdSetCooling(): do. \n");
    return 1;
}

int CCat::CcdCoolingCmd()
{
    CCcdCooling request;
    int index = 0;
    {
        CCatLock lock(this);
        if (m_nSideJob != CAT_SIDE_COOLING) return 0;
        request = m_CcdCooling;
        index = m_nCoolingCcdChip;
    }
    TRACE("CCat::CcdCoolingCmd(): m_nCoolingCcdChip = %d, m_CcdCooling.m_fCoolingTemp = %f, "
          "m_CcdCooling.m_fRapidToSlowTemp = %f\n",
          index, request.m_dTargetTemp, request.m_dSwitchTemp);
    // Not under the lock: the control may wait for its device.
    CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Cooling(1, &request, index == 0 ? 1 : 0, nullptr); });
    return 0;
}

int CCat::CcdGetCoolingInfo(CCcdCooling* out, int index)
{
    if (!out || !IsCameraIndex(index)) return 0;
    CCatLock lock(this);
    *out = m_CcdCoolingState[index];
    return 1;
}

// ---- status text ----

CString CCat::FormatCcdStatus(const CCcdCooling& cooling, int showVoltage)
{
    const char* mode = "徐冷ON";
    if (!cooling.m_bControl) mode = "冷却OFF";
    else if (cooling.m_dSwitchTemp < cooling.m_dCcdTemp && cooling.m_dCcdTemp > cooling.m_dTargetTemp) mode = "急冷ON";
    CString text;
    if (showVoltage)
        text.Format("%s, %.1f℃ (%d%%) %.1fV", mode, cooling.m_dCcdTemp, cooling.m_nCoolerPower, cooling.m_dCoolerLevel);
    else
        text.Format("%s, %.1f℃ (%d%%)", mode, cooling.m_dCcdTemp, cooling.m_nCoolerPower);
    return text;
}

CString CCat::CcdOnCcdTimer(int index)
{
    if (!IsCameraIndex(index)) return "-----";
    CCcdCooling cooling;
    int showVoltage = 0, wheel = 0;
    {
        CCatLock lock(this);
        if (!m_pCcdCtrl[index]) return "-----";
        cooling = m_CcdCoolingState[index];
        const bool sbigOnOnePort = m_nCcdType[0] == CCD_TYPE_SBIG && m_nCcdType[1] == CCD_TYPE_SBIG_TRACKING &&
                                   m_nCcdPort[0] == m_nCcdPort[1];
        showVoltage = index == 0 || sbigOnOnePort ? m_bShowVoltage[0] : m_bShowVoltage[1];
        wheel = m_CcdCamera[index].m_bFilterWheel;
    }
    CString text = FormatCcdStatus(cooling, showVoltage);
    // A slot not known yet is not named.
    if (const int slot = CcdGetFilter(index); wheel && slot >= 1) {
        const CString filter = CcdGetFilterStr(slot, index);
        if (!filter.IsEmpty()) text += ", " + filter;
    }
    return text;
}
