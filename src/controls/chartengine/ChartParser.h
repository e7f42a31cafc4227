// Parses one statement of the chart command language into a small syntax tree: a query, an assignment
// (=, +=, -=), a default assignment, an action with its argument, an empty statement or a comment.
// Anything else is Malformed with a reason; the parser never executes anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chart {

// One segment of a dot path: a name, optionally with constructor arguments ("EQT(1,2)"), or "#n".
struct RefSegment {
    std::string name;    // as written, trimmed
    std::string folded;  // ASCII letters folded to lower case
    bool call = false;
    std::vector<std::string> args;  // trimmed constructor arguments
};

// A property path or object reference ("View.Angle", "eqt(5.5,-5.4).Position.Altitude", "ADF.#3.File").
struct ChartRef {
    std::vector<RefSegment> segments;
    std::string text;  // the trimmed source text
};

std::optional<ChartRef> ParseRef(std::string_view text);

enum class StatementKind { Empty, Comment, Query, Assign, DefaultAssign, Action, Malformed };
enum class AssignOp { Set, Add, Subtract };
enum class ActionKind {
    None, ShowVelar, CalcVelar, InitializeVelar, PlayVelar, StopVelar, SaveVelar, PlayScript, PlayBlink,
    InitMeasure, InitAdf
};

struct ChartStatement {
    StatementKind kind = StatementKind::Empty;
    ChartRef ref;          // the query's or assignment's path (empty for "? " alone)
    AssignOp op = AssignOp::Set;
    std::string value;     // the value text of an assignment, trimmed
    ActionKind action = ActionKind::None;
    std::string argument;  // Save/Play Script path (quotes removed), Play Blink reference text
    int slot = 0;          // Init ADF.#n
    std::string reason;    // why a statement is malformed
};

ChartStatement ParseStatement(std::string_view text);

}  // namespace chart
