/*
 * Keeps a fixed-length list of statements in memory and copies it to and from the settings. Load
 * fills the list, AddCommand reorders it and Save writes it back. Destroy empties the array, after
 * which AddCommand does nothing and Save writes only the switch, so Save has to come before
 * Destroy.
 */
#include "CommandHistory.h"

#include "Registry.h"

namespace {

constexpr const char* kCommandsSection = "Commands";
constexpr const char* kValue = "Command";
constexpr const char* kEnable = "Enable";

CString ValueName(int index)
{
    CString name;
    name.Format("%s%d", kValue, index);
    return name;
}

}  // namespace

CCommandHistory::CCommandHistory() { m_arrCommand.SetSize(kCount); }

CCommandHistory::~CCommandHistory() = default;

void CCommandHistory::Create()
{
    m_arrCommand.SetSize(kCount);
    m_bEnable = TRUE;
}

void CCommandHistory::Destroy() { m_arrCommand.RemoveAll(); }

BOOL CCommandHistory::Enable(BOOL enable)
{
    const BOOL previous = m_bEnable;
    m_bEnable = enable;
    return previous;
}

int CCommandHistory::AddCommand(CString text)
{
    if (!m_bEnable || m_arrCommand.GetSize() != kCount) return 0;
    // Repeating the newest statement leaves the order as it is, so the search below can start at
    // place 1.
    if (m_arrCommand[0] == text) return 0;
    int from = kCount - 1;  // the place that is given up
    for (int k = 1; k < kCount; ++k)
        if (m_arrCommand[k] == text) {
            from = k;
            break;
        }
    // Runs downwards so that each entry is copied before it is overwritten. With A, B, C stored,
    // adding C gives from = 2 and the order C, A, B; entries behind from do not move.
    for (int k = from; k > 0; --k) m_arrCommand[k] = m_arrCommand[k - 1];
    m_arrCommand[0] = text;
    return 0;
}

int CCommandHistory::GetCommand(int index, CString& text) const
{
    if (index < 0 || index >= kCount || index >= m_arrCommand.GetSize()) return -1;
    text = m_arrCommand[index];
    return index;
}

void CCommandHistory::Load()
{
    if (m_arrCommand.GetSize() != kCount) m_arrCommand.SetSize(kCount);
    for (int i = 0; i < kCount; ++i) {
        CString value;
        // A value that cannot be read leaves the entry already in that place.
        if (CRegistry::Read(kCommandsSection, ValueName(i), "", &value)) m_arrCommand[i] = value;
    }
    m_bEnable = CRegistry::Read(kCommandsSection, kEnable, 1) != 0;
}

void CCommandHistory::Save() const
{
    for (int i = 0; i < kCount && i < m_arrCommand.GetSize(); ++i) CRegistry::Write(kCommandsSection, ValueName(i), m_arrCommand[i]);
    CRegistry::Write(kCommandsSection, kEnable, m_bEnable ? 1 : 0, CRegistry::flag);
}
