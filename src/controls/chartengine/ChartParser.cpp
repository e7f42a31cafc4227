/*
 * Turns the text of one statement into a ChartStatement by scanning it left to right with a
 * position that the small helpers advance. ParseStatement tries the forms in a fixed order (empty,
 * comment, query, action, default assignment, assignment), and the first that claims the text
 * decides. Queries, assignments and Play Blink all read their paths through ParseRef. A failure
 * comes back as a Malformed statement with its reason or as an empty optional, and nothing is
 * remembered between calls.
 */
#include "ChartParser.h"

#include "ChartLexer.h"
#include "ChartValue.h"

#include <cctype>

namespace chart {

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 name passes whole without being decoded.
// The cast matters because isalnum is undefined for a negative char.
bool IsNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

void SkipBlanks(std::string_view s, size_t& pos)
{
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
}

// The ASCII word at pos (letters only), advancing pos.
std::string_view ReadWord(std::string_view s, size_t& pos)
{
    const size_t start = pos;
    while (pos < s.size() && IsLetter(s[pos])) ++pos;
    return s.substr(start, pos - start);
}

ChartStatement Malformed(std::string reason)
{
    ChartStatement st;
    st.kind = StatementKind::Malformed;
    st.reason = std::move(reason);
    return st;
}

ChartStatement MakeAction(ActionKind kind, std::string argument = {})
{
    ChartStatement st;
    st.kind = StatementKind::Action;
    st.action = kind;
    st.argument = std::move(argument);
    return st;
}

// "( ... )" at pos running to the end of the statement; returns the inner text, trimmed.
std::optional<std::string_view> ParenthesisedTail(std::string_view s, size_t pos)
{
    SkipBlanks(s, pos);
    if (pos >= s.size() || s[pos] != '(') return std::nullopt;
    // Only the first "(" and the statement's last character are matched, so inner parentheses stay
    // in the argument: "(EQT(1,2))" gives "EQT(1,2)". A lone "(" fails here, which keeps the
    // length below from wrapping round.
    if (s.back() != ')') return std::nullopt;
    return Trim(s.substr(pos + 1, s.size() - pos - 2));
}

bool AtEnd(std::string_view s, size_t pos)
{
    SkipBlanks(s, pos);
    return pos >= s.size();
}

// Statements beginning with an action word. Returns nullopt when the first word is not an action word.
std::optional<ChartStatement> ParseAction(std::string_view s)
{
    size_t pos = 0;
    const std::string first = FoldAscii(ReadWord(s, pos));
    static const char* const kWords[] = {"show", "calc", "initialize", "init", "play", "stop", "save"};
    bool isAction = false;
    for (const char* w : kWords) isAction = isAction || first == w;
    // A blank must follow the word, so a path such as "Play.Speed = 2" is left for the assignment
    // parser. Past this line the statement counts as an action, and every way out is an action or
    // Malformed.
    if (!isAction || pos >= s.size() || !IsBlank(s[pos])) return std::nullopt;
    SkipBlanks(s, pos);
    const std::string second = FoldAscii(ReadWord(s, pos));

    if (second == "velar") {
        if (first == "save") {
            SkipBlanks(s, pos);
            if (pos >= s.size() || s[pos] != ',') return Malformed("Save Velar needs ,\"path\"");
            auto path = ParseQuoted(s.substr(pos + 1));
            if (!path) return Malformed("Save Velar needs a quoted path");
            return MakeAction(ActionKind::SaveVelar, *path);
        }
        if (!AtEnd(s, pos)) return Malformed("text after the action");
        if (first == "show") return MakeAction(ActionKind::ShowVelar);
        if (first == "calc") return MakeAction(ActionKind::CalcVelar);
        if (first == "initialize" || first == "init") return MakeAction(ActionKind::InitializeVelar);
        if (first == "play") return MakeAction(ActionKind::PlayVelar);
        if (first == "stop") return MakeAction(ActionKind::StopVelar);
        return Malformed("unknown action");
    }
    // Sky stands in for Velar with Show and Init only; "Calc Sky" falls through to the last return
    // as an unknown action.
    if (second == "sky" && AtEnd(s, pos)) {
        if (first == "show") return MakeAction(ActionKind::ShowVelar);
        if (first == "init") return MakeAction(ActionKind::InitializeVelar);
    }
    if (first == "play" && (second == "script" || second == "blink")) {
        auto inner = ParenthesisedTail(s, pos);
        if (!inner || inner->empty()) return Malformed("Play needs (argument)");
        if (second == "blink") {
            // ParseRef serves as a check here: its result is dropped and the argument keeps the
            // text as written.
            if (!ParseRef(*inner)) return Malformed("Play Blink needs an object reference");
            return MakeAction(ActionKind::PlayBlink, std::string(*inner));
        }
        std::string path(*inner);
        // A path without quotes is taken as it stands, while a leading quote commits it to
        // ParseQuoted. An empty argument was refused above, so front() has a character to read.
        if (inner->front() == '"') {
            auto unq = ParseQuoted(*inner);
            if (!unq) return Malformed("bad quoted script path");
            path = *unq;
        }
        return MakeAction(ActionKind::PlayScript, path);
    }
    if (first == "init" && second == "measure" && AtEnd(s, pos)) return MakeAction(ActionKind::InitMeasure);
    // ReadWord stops at the dot, so "Init ADF.#3" arrives with "adf" as its second word and pos on
    // the dot. Blanks may stand on both sides of the dot.
    if (first == "init" && second == "adf") {
        SkipBlanks(s, pos);
        if (pos >= s.size() || s[pos] != '.') return Malformed("Init ADF needs .#n");
        ++pos;
        SkipBlanks(s, pos);
        if (pos >= s.size() || s[pos] != '#') return Malformed("Init ADF needs .#n");
        auto n = ParseNumber(s.substr(pos + 1));
        if (!n || *n != double(int(*n))) return Malformed("Init ADF needs a slot number");
        ChartStatement st = MakeAction(ActionKind::InitAdf);
        st.slot = int(*n);
        return st;
    }
    return Malformed("unknown action");
}

// Position of an assignment operator "=" outside quotes and parentheses, or npos.
size_t FindAssign(std::string_view s)
{
    // The first match wins, so "A = b=c" splits after A and keeps "b=c" as its value.
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '=' && depth == 0) return i;
    }
    return std::string_view::npos;
}

ChartStatement ParseAssign(std::string_view s, StatementKind kind)
{
    const size_t eq = FindAssign(s);
    if (eq == std::string_view::npos) return Malformed("not a statement");
    ChartStatement st;
    st.kind = kind;
    size_t leftEnd = eq;
    // The sign must touch the "=". In "A += 2" the "=" is at 3, so the path is the first two
    // characters, "A ", which ParseRef trims. In "A + = 2" the "+" stays in the path and ParseRef
    // refuses it.
    if (eq > 0 && (s[eq - 1] == '+' || s[eq - 1] == '-')) {
        st.op = s[eq - 1] == '+' ? AssignOp::Add : AssignOp::Subtract;
        leftEnd = eq - 1;
    }
    auto ref = ParseRef(s.substr(0, leftEnd));
    if (!ref) return Malformed("bad property path");
    st.ref = std::move(*ref);
    st.value = std::string(Trim(s.substr(eq + 1)));
    if (st.value.empty()) return Malformed("missing value");
    return st;
}

}  // namespace

std::optional<ChartRef> ParseRef(std::string_view text)
{
    text = Trim(text);
    if (text.empty() || text.size() > kMaxPathBytes) return std::nullopt;
    ChartRef ref;
    ref.text = std::string(text);
    size_t pos = 0;
    // Each round reads one segment and must then meet the end or a dot. A dot starts another
    // round, which needs a name, so "A." and "A..B" are refused.
    for (;;) {
        SkipBlanks(text, pos);
        RefSegment seg;
        const size_t start = pos;
        if (pos < text.size() && text[pos] == '#') {
            ++pos;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
            if (pos == start + 1) return std::nullopt;
        } else {
            while (pos < text.size() && IsNameChar(text[pos])) ++pos;
            if (pos == start) return std::nullopt;
        }
        seg.name = std::string(text.substr(start, pos - start));
        SkipBlanks(text, pos);
        if (pos < text.size() && text[pos] == '(') {
            bool quoted = false;
            size_t close = pos + 1;
            // Looks for the ")" that ends the arguments, passing over quoted text, where
            // parentheses are plain characters. A second "(" outside quotes is refused, so
            // constructors do not nest.
            for (; close < text.size(); ++close) {
                if (text[close] == '"') quoted = !quoted;
                if (!quoted && text[close] == ')') break;
                if (!quoted && text[close] == '(') return std::nullopt;
            }
            if (close >= text.size()) return std::nullopt;
            // ParseCall gets the name as well as the arguments: for "eqt(5.5,-5.4).X" start is 0
            // and close is 12, so it sees the first 13 characters.
            auto call = ParseCall(text.substr(start, close + 1 - start));
            if (!call || call->args.size() > kMaxCallArgs) return std::nullopt;
            seg.call = true;
            seg.args = std::move(call->args);
            pos = close + 1;
            SkipBlanks(text, pos);
        }
        seg.folded = FoldAscii(seg.name);
        ref.segments.push_back(std::move(seg));
        if (pos >= text.size()) break;
        if (text[pos] != '.') return std::nullopt;
        ++pos;
    }
    return ref;
}

ChartStatement ParseStatement(std::string_view text)
{
    const std::string_view s = Trim(text);
    if (s.empty()) return {};
    if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
        ChartStatement st;
        st.kind = StatementKind::Comment;
        return st;
    }
    if (s.front() == '?') {
        ChartStatement st;
        st.kind = StatementKind::Query;
        const std::string_view rest = Trim(s.substr(1));
        if (rest.empty()) return st;
        auto ref = ParseRef(rest);
        if (!ref) return Malformed("bad query path");
        st.ref = std::move(*ref);
        return st;
    }
    // Must come before the assignment parser, which would answer "not a statement" to "Show Velar"
    // for want of an "=".
    if (auto action = ParseAction(s)) return *action;
    size_t pos = 0;
    const std::string first = FoldAscii(ReadWord(s, pos));
    // Without the blank the word is part of a path: "Default.X = 1" is an ordinary assignment.
    if (first == "default" && pos < s.size() && IsBlank(s[pos])) {
        ChartStatement st = ParseAssign(s.substr(pos), StatementKind::DefaultAssign);
        if (st.kind == StatementKind::DefaultAssign && st.op != AssignOp::Set)
            return Malformed("Default needs =");
        return st;
    }
    return ParseAssign(s, StatementKind::Assign);
}

}  // namespace chart
