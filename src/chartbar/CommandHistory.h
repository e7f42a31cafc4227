// The last 20 chart statements typed into the command input, newest first, kept in the settings section
// "Commands" as "Command0" to "Command19" with the switch "Enable".
#pragma once

#include "Collections.h"
#include "FwObject.h"
#include "FwString.h"

class CCommandHistory : public CObject {
public:
    static constexpr int kCount = 20;

    CCommandHistory();
    ~CCommandHistory() override;

    // Twenty places again (the entries there stay) and adding switched on.
    void Create();
    // The entries are freed (none until the next Create).
    void Destroy();
    // Returns the previous state.
    BOOL Enable(BOOL enable);
    BOOL GetEnable() const { return m_bEnable; }
    // Puts text first: an equal entry (exact text) moves up, otherwise the oldest goes. Nothing while
    // adding is switched off. Returns 0.
    int AddCommand(CString text);
    // index when 0 <= index < 20 (text receives the entry), -1 otherwise (text untouched).
    int GetCommand(int index, CString& text) const;
    int GetCount() const { return kCount; }
    void Load();
    void Save() const;

private:
    CStringArray m_arrCommand;
    BOOL m_bEnable = TRUE;
};
