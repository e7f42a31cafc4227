// Runs parsed statements against the chart state: queries answer from the property table or the object
// resolver, assignments convert the value text to the row's type and check its range, actions reset,
// save, play scripts and request redraws. A statement that cannot run answers "" and changes nothing.
// Not thread-safe by itself: ChartEngine holds its lock around every call.
#pragma once

#include "ChartParser.h"
#include "ChartObjects.h"
#include "ChartScripts.h"
#include "ChartSky.h"
#include "ChartState.h"
#include "PropertyRegistry.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chart {

constexpr int kMaxScriptDepth = 4;
constexpr int kMaxScriptStatements = 100000;
constexpr size_t kMaxDiagnostics = 100;

// What a text asks of the engine beyond its replies.
struct RunEffects {
    bool redraw = false;        // Show Velar
    bool changed = false;       // some statement changed the state
    int endOfScript = 0;        // Play Script runs finished
};

class ChartExecutor {
public:
    ChartExecutor();

    // Runs every statement of a text; the replies of its queries joined with ';'.
    std::string RunText(std::string_view text, RunEffects& fx);

    // Initialize Velar: every property to its default (built-in, stored, then session defaults).
    void Initialize();
    // The state script Save Velar writes.
    std::string StateScript() const;

    // "path = value" pairs applied after the built-in defaults at construction and at every reset
    // (the program's settings section "Default").
    void SetStoredDefaults(std::vector<std::pair<std::string, std::string>> defaults);
    void SetViewAspect(int width, int height);
    // The two-line element file of the satellite list, re-read at every reset (the user's data folder
    // by default). A damaged file leaves the list empty and says why in the diagnostics.
    void SetSatelliteFile(std::string path);
    void AnimationStep();  // one step of the running animation

    // The reply of one query path, without diagnostics (the view reads its settings with it).
    std::string Value(std::string_view path) const;
    // The colours of the colour settings that do not stand at their built-in defaults (set by the user, a
    // script or the stored defaults), each as 0xRRGGBB.
    std::set<int> ChosenColours() const;
    SkyContext Sky() const;
    SkyCache& Cache() const { return m_skyCache; }

    ChartState& State() { return m_state; }
    const ChartState& State() const { return m_state; }
    ChartScripts& Scripts() { return m_scripts; }
    const std::deque<Diagnostic>& Diagnostics() const { return m_state.diagnostics; }
    // The data files refused or read only in part since the last call, each "path: why" (the program's
    // status line tells them; each was logged once under "chart.data").
    std::vector<std::string> TakeDataNotices() { return std::exchange(m_dataNotices, {}); }

private:
    struct Target {
        int row = -1;
        int index = 0;  // 1-based index of a numbered row, 0 otherwise
    };

    std::string RunTextAt(std::string_view text, int depth, RunEffects& fx);
    bool RunStatement(std::string_view text, size_t offset, int depth, RunEffects& fx, std::string& reply);
    bool Query(const ChartRef& ref, std::string& reply) const;
    bool Assign(const ChartStatement& st, RunEffects& fx);
    bool DefaultAssign(const ChartStatement& st, std::string_view text);
    bool Action(const ChartStatement& st, int depth, RunEffects& fx);
    bool PlayScript(const std::string& path, int depth, RunEffects& fx);

    bool Resolve(const ChartRef& ref, Target& t, std::string& why) const;
    bool IndexValid(const PropertyDef& row, int index) const;
    ChartValue& Slot(int row, int index);
    const ChartValue& Slot(int row, int index) const;
    std::string Get(int row, int index) const;
    std::string FormatValue(const PropertyDef& row, const ChartValue& v, bool assignable) const;
    std::optional<ChartValue> Convert(const PropertyDef& row, const std::string& text, std::string& why) const;
    bool Set(int row, int index, const ChartValue& v, std::string& why);
    bool SetSpecial(const PropertyDef& row, int rowIndex, int index, const std::string& text, std::string& why);
    bool SetPosition(ChartPosition& target, const ChartPosition* current, const std::string& text, std::string& why);
    bool SetElementFile(int list, const std::string& path, std::string& why);
    // Reads the element file into the list; unless reread is set, the list's own file that has not
    // changed since it was read is kept as it is (unchanged is TRUE then).
    bool LoadElements(int list, const std::string& path, std::string& why, bool reread = true,
                      bool* unchanged = nullptr);
    bool DataOperation(const PropertyDef& row, int index, std::string& why);
    void ResizeListRows(int list);
    void LoadSatellites();
    void RemoveListSlot(int list, int index);
    void ResetValues();
    void Note(std::string_view statement, size_t offset, std::string reason);
    // A data file refused or cut: the reason goes to the diagnostics (unless the caller notes it), to
    // the log and the notices once per file and reason.
    void TellDataFault(const std::string& text, bool note = true);

    double ViewAngleMaximum() const;
    std::optional<ChartObject> CentreObject() const;
    std::optional<ChartObject> ObjectOfReference(const std::string& ref) const;
    void SettleTimeLock();
    bool GetBool(std::string_view key) const;
    double GetNumber(std::string_view key) const;
    int EnumIndex(std::string_view key) const;

    const PropertyRegistry& m_registry;
    ChartState m_state;
    ChartScripts m_scripts;
    std::vector<std::pair<std::string, std::string>> m_storedDefaults;
    std::vector<std::pair<std::string, std::string>> m_sessionDefaults;  // (canonical target, statement)
    mutable SkyCache m_skyCache;  // places at the present chart time; under the engine lock like the rest
    std::string m_satelliteFile;
    std::vector<std::string> m_dataNotices;
    std::set<std::string> m_toldData;
    int m_scriptStatements = 0;
    int m_depth = 0;
};

}  // namespace chart
