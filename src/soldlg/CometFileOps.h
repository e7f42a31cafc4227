// The list dialog's element-file operations on the chart's comet or minor-planet file: a new object, an
// edited object and a deleted object. The object is the engine's object of that index; its records are
// found in the file by their position among the file's objects, and an operation is refused when the
// file's identification there differs from the engine's (the file changed behind the engine's back).
#pragma once

#include <string>
#include <vector>

#include "FwString.h"

class CCorVel;
class CElmDialog;
class CWnd;

class CCometFileOps {
public:
    CCometFileOps(CCorVel* chart, CCorVel* secondChart);
    virtual ~CCometFileOps() = default;

    // kind > 0 comets, else minor planets.
    CString GetFileName(int kind);
    // Nonzero when a new object was written at the end of the file.
    BOOL AddNewComet(int kind);
    // Nonzero when the object's records were changed.
    BOOL EditComet(int kind, int index);
    // Nonzero when the object's records were removed.
    BOOL DeleteComet(int kind, int index);

protected:
    // Runs the editor modally (tests drive it themselves).
    virtual int RunEditor(CElmDialog& editor);
    virtual void Tell(UINT stringId);

private:
    // The engine's identification of object index, or false when the engine has no such object.
    bool EngineId(int kind, int index, std::string& id);
    // The object's records as they stand in the file, checked against the engine.
    bool CheckedRecords(int kind, int index, std::vector<std::string>& records);

    CCorVel* m_pChart;
    CCorVel* m_pSecondChart;
};
