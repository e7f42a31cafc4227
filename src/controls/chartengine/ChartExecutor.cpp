/*
 * Runs statement text against the chart's state: a text is split and parsed, and RunStatement
 * sends each statement to a query, an assignment, a default or an action. Paths resolve to a
 * registry row and an index, directly or through a sky object; m_state.values and
 * m_state.builtinDefaults are parallel to the registry rows. Plain rows live in those cells, while
 * special rows are computed in Get and written through SetSpecial or Set. Initialize rebuilds the
 * state from the built-in defaults and then replays the stored and session defaults as statements.
 * Refusals end up as diagnostics through Note. The class takes no lock itself, so callers must
 * serialise access.
 */
#include "ChartExecutor.h"

#include <sys/stat.h>

#include "ChartAdf.h"
#include "ChartCatalogs.h"
#include "ChartCxs.h"

#include "ChartData.h"
#include "ChartDefaultElements.h"
#include "ChartSmallClasses.h"
#include "ChartElements.h"
#include "ChartLexer.h"
#include "ChartLookup.h"
#include "ChartObjects.h"
#include "ChartSatellites.h"
#include "ChartSnapshot.h"
#include "ChartStars.h"
#include "ChartTime.h"
#include "FwClock.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <cmath>
#include "FwNumbers.h"

namespace chart {

Q_LOGGING_CATEGORY(chartDataLog, "chart.data")

namespace {

constexpr double kStandardCatalogueLimit = 10.5;  // faintest magnitude of the standard star data

// Gives the part of a reference that follows the object: with from = 2, the segments a, b, c, d
// become "c.d". When from equals the number of segments the result is empty.
std::string JoinFolded(const std::vector<RefSegment>& segs, size_t from)
{
    std::string out;
    for (size_t i = from; i < segs.size(); ++i) {
        if (i > from) out += '.';
        out += segs[i].folded;
    }
    return out;
}

// Keys whose writing makes Assign call SettleTimeLock. The rfind with position 0 is a prefix test,
// so "time.lock.rise" and "time.lock.offset" match, while "time.timezone" does not.
bool IsTimeRelated(const std::string& key) { return key == "time" || key == "time.jd" || key.rfind("time.lock", 0) == 0; }

std::optional<double> ApplyRange(const PropertyDef& row, double v)
{
    switch (row.range) {
    case Range::None: return v;
    case Range::Clamp: return std::clamp(v, row.min, row.max);
    case Range::Refuse:
        if (v < row.min || v > row.max) return std::nullopt;
        return v;
    case Range::Wrap: {
        // Wraps into the half-open range from min up to but without max. With 0 and 360, -30
        // leaves a remainder of -30 and becomes 330, and 360 becomes 0.
        const double span = row.max - row.min;
        double r = std::fmod(v - row.min, span);
        if (r < 0) r += span;
        // A tiny negative remainder plus the span can round to the span itself, which would let
        // max through.
        if (r >= span) r = 0.0;
        return row.min + r;
    }
    }
    return v;
}

// A file named by a data property: a regular file the user can read, within a size limit.
bool CheckDataFile(const std::string& path, long long maxBytes, std::string& why)
{
    // The text of the path is tested first, so an unacceptable one does not reach the file system.
    if (!IsAcceptablePathText(path)) {
        why = "file path is too long or holds ; \" or a control character";
        return false;
    }
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || !info.isFile() || !info.isReadable()) {
        why = "data file is missing, unreadable or not a regular file";
        return false;
    }
    if (info.size() > maxBytes) {
        why = "data file is too large";
        return false;
    }
    return true;
}

}  // namespace

// Prepares what Initialize relies on: the converted defaults of the registry rows and the loaded
// comet and minor-planet lists. Initialize has to come last, because ResetValues sizes the
// per-object cells from the number of objects in those lists.
ChartExecutor::ChartExecutor() : m_registry(PropertyRegistry::Instance()), m_satelliteFile(DefaultSatelliteFile())
{
    const auto& rows = m_registry.Rows();
    m_state.builtinDefaults.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const PropertyDef& row = rows[i];
        if (row.defaultText.empty() || row.special == Special::ReadOther) continue;
        std::string why;
        // A row without default text, or whose text does not convert, keeps an empty ChartValue.
        // The vector still has one entry per row, so row numbers index it directly.
        if (auto v = Convert(row, row.defaultText, why)) m_state.builtinDefaults[i] = *v;
    }
    // The start time comes from the clock here. Initialize sets no time of its own, so a later
    // reset keeps the chart's time unless a replayed default changes it.
    m_state.jdUt = JdNow();
    for (const std::string& refused : CurrentCatalogs()->refused) TellDataFault(refused);
    // The comet and minor-planet lists start with the user's copies of the default element files.
    for (int list : {1, 2}) {
        const std::string path = DefaultElementFile(list == 1);
        std::string why;
        if (path.empty()) continue;
        // Lists are numbered from 1 and stored from 0: 1 is comets, 2 minor planets. The path is
        // recorded after a successful load, so a refused file is not named as the one in use.
        if (LoadElements(list, path, why)) m_state.lists[size_t(list) - 1].file = path;
        else Note("", 0, why);
    }
    Initialize();
}

// ---- texts and statements ----

std::string ChartExecutor::RunText(std::string_view text, RunEffects& fx) { return RunTextAt(text, 0, fx); }

// Depth 0 is a text given directly; the lines of a script run at depth 1 or more. Only queries add
// to the reply, joined by ";". A text with a query, an assignment and another query gives two
// replies with one ";" between them.
std::string ChartExecutor::RunTextAt(std::string_view text, int depth, RunEffects& fx)
{
    if (text.size() > kMaxTextBytes) {
        Note(text.substr(0, 64), 0, "command text longer than 64 KiB");
        return {};
    }
    std::string replies;
    bool firstReply = true;
    for (const StatementSpan& span : SplitStatements(text)) {
        // Statements given directly are not counted, because the depth test comes first. Nested
        // scripts share one counter, so splitting work over several files does not raise the
        // limit.
        if (depth > 0 && ++m_scriptStatements > kMaxScriptStatements) {
            // Noted at the first statement over the limit; PlayScript then stops on the same
            // counter, so the message is not repeated for the remaining lines.
            if (m_scriptStatements == kMaxScriptStatements + 1) Note(span.text, span.offset, "script statement limit reached");
            break;
        }
        std::string reply;
        const bool isQuery = !Trim(span.text).empty() && Trim(span.text).front() == '?';
        RunStatement(span.text, span.offset, depth, fx, reply);
        if (!isQuery) continue;
        // A query that failed still adds its empty reply, so the caller can match replies to
        // queries by position.
        if (!firstReply) replies += ';';
        replies += reply;
        firstReply = false;
    }
    return replies;
}

// Runs one parsed statement and returns whether it was carried out. Assign and Action may note a
// precise reason themselves; a general one is added here when they left none. The reply is filled
// for queries alone.
bool ChartExecutor::RunStatement(std::string_view text, size_t offset, int depth, RunEffects& fx, std::string& reply)
{
    const ChartStatement st = ParseStatement(text);
    bool ok = true;
    switch (st.kind) {
    case StatementKind::Empty:
    case StatementKind::Comment: return true;
    case StatementKind::Malformed:
        Note(text, offset, st.reason);
        return false;
    case StatementKind::Query:
        // A lone "?" is accepted and answers with an empty text.
        if (st.ref.segments.empty()) return true;
        ok = Query(st.ref, reply);
        if (!ok) Note(text, offset, "unknown path or object");
        return ok;
    case StatementKind::Assign: {
        // Keep the diagnostics of the setter: Assign notes nothing itself.
        const size_t before = m_state.diagnostics.size();
        ok = Assign(st, fx);
        if (!ok && m_state.diagnostics.size() == before) Note(text, offset, "assignment refused");
        break;
    }
    case StatementKind::DefaultAssign:
        ok = DefaultAssign(st, text);
        if (!ok) Note(text, offset, "default assignment refused");
        break;
    case StatementKind::Action: {
        const size_t before = m_state.diagnostics.size();
        ok = Action(st, depth, fx);
        if (!ok && m_state.diagnostics.size() == before) Note(text, offset, "action refused");
        break;
    }
    }
    // Queries, comments and empty statements have returned above. A default assignment takes
    // effect at the next Initialize, so it does not count as a change now.
    if (ok && st.kind != StatementKind::DefaultAssign) fx.changed = true;
    return ok;
}

// Keeps the newest kMaxDiagnostics entries by dropping from the front, with the statement text cut
// to 200 bytes. The last entry is what the LastError property answers.
void ChartExecutor::Note(std::string_view statement, size_t offset, std::string reason)
{
    m_state.diagnostics.push_back({std::string(Trim(statement).substr(0, 200)), offset, std::move(reason)});
    while (m_state.diagnostics.size() > kMaxDiagnostics) m_state.diagnostics.pop_front();
}

// A fault can be noted as a diagnostic each time it occurs, but the log line and the notice for
// the user appear once per distinct text. Pass note as false when the caller adds the diagnostic
// itself, as LoadElements does for a refused file.
void ChartExecutor::TellDataFault(const std::string& text, bool note)
{
    if (note) Note("", 0, text);
    if (!m_toldData.insert(text).second) return;
    qCWarning(chartDataLog, "Chart data file not used in full: %s", text.c_str());
    m_dataNotices.push_back(text);
}

// ---- resolving paths ----

bool ChartExecutor::IndexValid(const PropertyDef& row, int index) const
{
    const bool numbered = row.key.find('#') != std::string::npos;
    // Index 0 stands for a row without a number; numbered rows count from 1.
    if (!numbered) return index == 0;
    if (index < 1) return false;
    if (row.indexMax > 0) return index <= row.indexMax;
    // The limit follows the list as loaded now, so an index that was valid can be refused after a
    // shorter file is loaded.
    if (row.list != DataList::None) return index <= int(m_state.lists[size_t(row.list) - 1].objects.size());
    return true;
}

// Finds the row and index behind a path for writing. The registry is asked first; a known key with
// a bad index fails there and is not tried as an object. Otherwise the leading segments name an
// object and the rest is its property, which can be written only when AnswerObject maps it to a
// row.
bool ChartExecutor::Resolve(const ChartRef& ref, Target& t, std::string& why) const
{
    if (auto key = MakePathKey(ref)) {
        const int row = m_registry.Find(key->key);
        if (row >= 0) {
            const int index = key->indexes.empty() ? 0 : key->indexes.front();
            if (key->indexes.size() > 1 || !IndexValid(m_registry.Row(row), index)) {
                why = "index out of range";
                return false;
            }
            t = {row, index};
            return true;
        }
    }
    size_t consumed = 0;
    auto obj = ResolveObject(ref, consumed, m_state);
    // A reference used up entirely by the object names no property, so there is nothing to assign
    // to.
    if (!obj || consumed >= ref.segments.size()) {
        why = "unknown path";
        return false;
    }
    const ObjectAnswer answer = AnswerObject(*obj, JoinFolded(ref.segments, consumed));
    if (answer.kind != ObjectAnswer::Row) {
        why = "not a property of the object";
        return false;
    }
    // The object's answer is checked like a direct path, because its row and index come from
    // another table.
    const int row = m_registry.Find(answer.text);
    if (row < 0 || !IndexValid(m_registry.Row(row), answer.index)) {
        why = "unknown object property";
        return false;
    }
    t = {row, answer.index};
    return true;
}

// Gives the cell for writing: index 0 and 1 are the first cell, index 3 is cells[2]. There is no
// bounds check, so the row must exist and the index must have passed IndexValid. Asking for the
// cell of a list row already marks the list as changed, even if the same value is written back.
ChartValue& ChartExecutor::Slot(int row, int index)
{
    // A value of a list's object may be written through the reference.
    const DataList list = m_registry.Row(row).list;
    if (list != DataList::None) m_state.lists[size_t(list) - 1].atDefaults = false;
    auto& cells = m_state.values[size_t(row)];
    return cells[size_t(index > 0 ? index - 1 : 0)];
}

// The reading form leaves atDefaults alone, so a query does not make a list count as changed.
const ChartValue& ChartExecutor::Slot(int row, int index) const
{
    const auto& cells = m_state.values[size_t(row)];
    return cells[size_t(index > 0 ? index - 1 : 0)];
}

// Reads the stored cell and not the computed answer, so it suits keys that keep their value in a
// cell; use Value for the others. An unknown key reads as false.
bool ChartExecutor::GetBool(std::string_view key) const
{
    const int row = m_registry.Find(key);
    return row >= 0 && Slot(row, 0).flag;
}

// Like GetBool, with 0 for an unknown key. An enum row keeps the position of its word in number,
// which is why EnumIndex can use this.
double ChartExecutor::GetNumber(std::string_view key) const
{
    const int row = m_registry.Find(key);
    return row >= 0 ? Slot(row, 0).number : 0.0;
}

int ChartExecutor::EnumIndex(std::string_view key) const { return int(GetNumber(key)); }

// ---- queries ----

bool ChartExecutor::Query(const ChartRef& ref, std::string& reply) const
{
    const RefSegment& first = ref.segments.front();
    // Time functions are looked at first: a single call with one argument, either the whole time
    // or one of its fields. A call with another name falls through to the paths and objects below.
    if (first.call && ref.segments.size() == 1) {
        const std::string word = TimeFunctionWord(first.name);
        if (!word.empty()) {
            if (first.args.size() != 1) return false;
            const TimeContext ctx{GetNumber("time.timezone"), GetNumber("location.longitude")};
            const std::string arg = FoldAscii(first.args[0]);
            if (arg == "time") {
                reply = FormatTimeQuery(word, m_state.jdUt, ctx);
                return true;
            }
            if (arg.rfind("time.", 0) != 0) return false;
            // The five characters of "time." are cut off, so "time.hour" asks for the field
            // "hour".
            auto field = FormatTimeField(word, Trim(std::string_view(arg).substr(5)), m_state.jdUt, ctx);
            if (!field) return false;
            reply = *field;
            return true;
        }
    }
    // Same order as in Resolve, so a path reads from the row it is written to. A known key with a
    // wrong index is refused without trying the objects.
    if (auto key = MakePathKey(ref)) {
        const int row = m_registry.Find(key->key);
        if (row >= 0) {
            const int index = key->indexes.empty() ? 0 : key->indexes.front();
            if (key->indexes.size() > 1 || !IndexValid(m_registry.Row(row), index)) return false;
            reply = Get(row, index);
            return true;
        }
    }
    size_t consumed = 0;
    auto obj = ResolveObject(ref, consumed, m_state);
    if (!obj) return false;
    // An object named without a property answers with its canonical reference.
    if (consumed == ref.segments.size()) {
        reply = CanonicalReference(*obj);
        return true;
    }
    const std::string suffix = JoinFolded(ref.segments, consumed);
    // Slot and index count from 1. A suffix not listed here goes on to the general object answers
    // below, and "*" stands for a magnitude or size the file does not give.
    if (obj->kind == ObjectKind::Adf) {
        const AdfFile& file = *m_state.adf[size_t(obj->slot - 1)];
        const AdfObject& o = file.objects[size_t(obj->index - 1)];
        if (suffix == "name") return reply = o.name, true;
        if (suffix == "title") return reply = file.title, true;
        if (suffix == "magnitude") return reply = o.magnitude ? FormatReal(*o.magnitude) : "*", true;
        if (suffix == "size") return reply = o.sizeArcmin ? FormatReal(*o.sizeArcmin) : "*", true;
    }
    if (obj->kind == ObjectKind::ExtensionStar) {
        if (const ExtensionCatalog* ext = ActiveExtension(m_state))
            if (auto text = ExtensionStarAnswer(*ext, obj->index, suffix)) return reply = *text, true;
    }
    // The object table decides who answers: it may hold the text itself, need a sky computation,
    // or point at a registry row that is read like a direct path.
    const ObjectAnswer answer = AnswerObject(*obj, suffix);
    switch (answer.kind) {
    case ObjectAnswer::Reply: reply = answer.text; return true;
    case ObjectAnswer::Sky: {
        auto value = ChartSky(Sky(), &m_state, &m_skyCache).Answer(*obj, JoinFolded(ref.segments, consumed));
        if (!value) return false;
        reply = *value;
        return true;
    }
    case ObjectAnswer::Row: {
        const int row = m_registry.Find(answer.text);
        if (row < 0 || !IndexValid(m_registry.Row(row), answer.index)) return false;
        reply = Get(row, answer.index);
        return true;
    }
    case ObjectAnswer::Unknown: return false;
    }
    return false;
}

// Turns a stored value into reply text. With assignable set, texts are put in quotes, so
// StateScript can write them as statements that parse again. Positions, times and sites give an
// empty text because Get builds those itself.
std::string ChartExecutor::FormatValue(const PropertyDef& row, const ChartValue& v, bool assignable) const
{
    switch (row.type) {
    case PType::Bool:
    case PType::Trigger: return v.flag ? "TRUE" : "FALSE";
    case PType::Int: return std::to_string(std::llround(v.number));
    case PType::Real: return FormatReal(v.number);
    case PType::Text:
    case PType::ObjectRef: return assignable ? "\"" + v.text + "\"" : v.text;
    case PType::Enum: {
        // An index outside the list of names gives an empty text instead of reading past its end.
        const size_t i = size_t(v.number);
        return i < row.enumNames.size() ? row.enumNames[i] : std::string();
    }
    case PType::Color: return FormatColor(v.color);
    case PType::Pointer: return "0x0";
    case PType::Position:
    case PType::Time:
    case PType::Site: return {};
    }
    return {};
}

// The largest field of view for the projection in use, narrower for a tall window. For 300 by 400
// pixels the aspect is 0.75, so Zenithal allows 135 and Gnomonic 90; for 400 by 300 the fixed
// limits of 180 and 120 hold.
double ChartExecutor::ViewAngleMaximum() const
{
    const double aspect = double(m_state.viewWidth) / double(std::max(1, m_state.viewHeight));
    switch (EnumIndex("view.projection")) {
    case 0: return std::min(180.0, 180.0 * aspect);  // Zenithal
    case 1: return std::min(120.0, 120.0 * aspect);  // Gnomonic
    case 3:
    case 4: return 360.0;                            // Equirectangle, Aitof
    case 5:
    case 6: return 200.0;                            // solar-system views, AU
    default: return 180.0;                           // planisphere and globes
    }
}

// Answers a registry row as text. Stored rows are formatted from their cell; the other kinds are
// computed at the time of the call from the state, the catalogues or the sky. The index must have
// passed IndexValid, because several cases subtract 1 and use it without a further check.
std::string ChartExecutor::Get(int rowIndex, int index) const
{
    const PropertyDef& row = m_registry.Row(rowIndex);
    const TimeContext ctx{GetNumber("time.timezone"), GetNumber("location.longitude")};
    switch (row.special) {
    case Special::None:
    case Special::ViewAngle:
    case Special::DeepSkyLabel:
    case Special::StarAuto:
    case Special::AdfFile: return FormatValue(row, Slot(rowIndex, index), false);
    case Special::ConstInt: return row.defaultText;
    case Special::EmptyList: return row.type == PType::Int ? "0" : "";
    case Special::CatalogData: {
        const auto cat = CurrentCatalogs();
        // The counts and entries come from the catalogues in use now. deepSkyNamed holds positions
        // from 0, so a stored 4 is answered as object number 5; an index past the end gives an
        // empty text.
        switch (row.arg) {
        case 0: return std::to_string(cat->designations->size());
        case 1: return std::to_string(cat->deepSkyNamed.size());
        case 2:
            return size_t(index) <= cat->deepSkyNamed.size() ? std::to_string(cat->deepSkyNamed[size_t(index) - 1] + 1) : "";
        default: return size_t(index) <= cat->deepSky.size() ? cat->deepSky[size_t(index) - 1].name : "";
        }
    }
    case Special::SkyPending: {
        // "view.center.position.*" of the chart centre, "...moon.age" of the Moon.
        std::optional<ChartObject> obj;
        std::string suffix;
        // "view.center." has 12 characters, so the rest is the property asked of the centre. For
        // the Moon the word after the last dot is the property.
        if (row.key.rfind("view.center.", 0) == 0) {
            obj = CentreObject();
            suffix = row.key.substr(12);
        } else {
            obj = ChartObject{};
            obj->kind = ObjectKind::Moon;
            suffix = row.key.substr(row.key.rfind('.') + 1);
        }
        if (!obj) return {};
        return ChartSky(Sky(), &m_state, &m_skyCache).Answer(*obj, suffix).value_or("");
    }
    case Special::TelescopeOnScreen: {
        // Inside the chart as the view last sized it (4:3 pixels of the aspect without a widget).
        auto ra = ParseNumber(Value("TelescopePos.Position.RA")), dec = ParseNumber(Value("TelescopePos.Position.Dec"));
        if (!ra || !dec) return "FALSE";
        int w = m_state.viewWidth, h = m_state.viewHeight;
        // The height is scaled first because it needs the old width: 4 by 3 becomes 400 by 300.
        if (w < 100) h = h * 400 / w, w = 400;  // an aspect only: any size of that shape will do
        auto proj = CurrentProjection(*this, w, h);
        auto c = ChartSky(Sky(), &m_state, &m_skyCache).Convert(CoordSystem::J2000, *ra, *dec, ViewSystemOf(*this));
        if (!proj || !c) return "FALSE";
        if (ViewSystemOf(*this) != CoordSystem::Horizontal) c->first *= 15.0;
        auto p = proj->ToScreen(c->first, c->second);
        // The right and bottom edges do not belong to the chart, so x equal to the width is
        // outside.
        return p && p->x >= 0 && p->x < w && p->y >= 0 && p->y < h ? "TRUE" : "FALSE";
    }
    case Special::PointerTable: return "0x1";  // the typed tables always exist (built-in minimum at least)
    case Special::ElementPointer: {
        const DataListState& l = m_state.lists[size_t(row.arg) - 1];
        const bool has = !l.objects.empty();
        // Twelve records that form ten objects answer "12,0x1,10,0x1"; a list without a file
        // answers "0,0x0,0,0x0". The markers depend on the objects, not on the record count.
        return std::to_string(l.recordCount) + (has ? ",0x1," : ",0x0,") + std::to_string(l.objects.size()) +
               (has ? ",0x1" : ",0x0");
    }
    // An alias row: reading goes to its other row, and Set forwards writing to the same place, so
    // the two cannot differ.
    case Special::ReadOther: return Get(row.otherRow, 0);
    case Special::Negation: return Slot(row.otherRow, 0).flag ? "FALSE" : "TRUE";
    // Answered as the opposite of the automatic limit, so there is no second flag to keep in step.
    case Special::StarFixed: return Slot(m_registry.Find("star.automagnitudelimit"), 0).flag ? "FALSE" : "TRUE";
    case Special::ViewAngleMaximum: return FormatReal(ViewAngleMaximum());
    case Special::ViewZooming: {
        const int p = EnumIndex("view.projection");
        return (p == 0 || p == 1 || p == 5 || p == 6) ? "TRUE" : "FALSE";
    }
    case Special::TheHorizonIsStraight: {
        const bool horizon = EnumIndex("view.coordinate") == 0;
        auto obj = CentreObject();
        auto alt = obj ? ChartSky(Sky(), &m_state, &m_skyCache).Answer(*obj, "position.altitude") : std::nullopt;
        // An empty answer means no altitude, and then the horizon is not called straight. The test
        // also needs the horizontal coordinate view.
        const bool low = alt && !alt->empty() && FwStrtod(alt->c_str()) < 89.9;
        return horizon && low ? "TRUE" : "FALSE";
    }
    case Special::TimeField: {
        static const char* const kFields[] = {"year", "month", "day", "hour", "minute", "second"};
        return FormatTimeField("LST", kFields[row.arg], m_state.jdUt, ctx).value_or("");
    }
    case Special::LocationHeight: return FormatReal(GetNumber("location.altitude"));
    case Special::ConstellationName: return std::string(Constellations()[size_t(index - 1)].japanese);
    case Special::SmallClassName:
        // A negative argument selects the asterisms; the others number a class of small objects.
        return std::string(row.arg < 0 ? Asterisms()[size_t(index - 1)].name
                                       : SmallClassObjects(SmallClass(row.arg))[size_t(index - 1)].name);
    case Special::StarName: {
        const BrightStar* s = NamedBrightStar(index);
        return s ? std::string(s->japanese.empty() ? s->english : s->japanese) : std::string();
    }
    case Special::LookupCount: return std::to_string(m_state.lookupRefs.size());
    case Special::LookupObject:
        return size_t(index) <= m_state.lookupRefs.size() ? m_state.lookupRefs[size_t(index) - 1] : "";
    case Special::LookupName:
        return size_t(index) <= m_state.lookupNames.size() ? m_state.lookupNames[size_t(index) - 1] : "";
    case Special::ClickPosition:
        if (!m_state.clickPosition) return {};
        return FormatReal(row.arg == 0 ? m_state.clickPosition->ra : m_state.clickPosition->dec);
    case Special::MeasureConnecting: return m_state.measureOrigin && m_state.measureEnd ? "TRUE" : "FALSE";
    case Special::MeasurePoint: {
        // Arguments 0 and 1 are the origin and 2 and 3 the end point; an even one asks for RA, an
        // odd one for Dec.
        const auto& p = row.arg < 2 ? m_state.measureOrigin : m_state.measureEnd;
        if (!p) return {};
        return FormatReal(row.arg % 2 == 0 ? p->ra : p->dec);
    }
    case Special::StarMinimumDefault: {
        const ExtensionCatalog* ext = ActiveExtension(m_state);
        // The extension catalogue's faintest magnitude is kept between 10.5 and 17.2: a catalogue
        // ending at 9 answers 10.5, one ending at 20 answers 17.2.
        return FormatReal(ext ? std::clamp(ext->Header().faintest, kStandardCatalogueLimit, 17.2) : kStandardCatalogueLimit);
    }
    case Special::ListCount: return std::to_string(m_state.lists[size_t(row.arg) - 1].objects.size());
    case Special::ListCountVisible:
    case Special::ListVisibleNo: {
        // One walk over the visibility flags serves both questions. With the flags off, on, on the
        // visible count is 2 and the second visible object is number 3. Asking beyond the last
        // visible one gives an empty text.
        const int visibleRow = m_registry.Find(row.arg == int(DataList::Comet) ? "solar.comet.no#.visible"
                                                                                 : "solar.minorplanet.no#.visible");
        const auto& cells = m_state.values[size_t(visibleRow)];
        int seen = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!cells[i].flag) continue;
            if (++seen == index && row.special == Special::ListVisibleNo) return std::to_string(i + 1);
        }
        return row.special == Special::ListCountVisible ? std::to_string(seen) : "";
    }
    case Special::ElementText: {
        const ListObject& o = m_state.lists[size_t(row.list) - 1].objects[size_t(index) - 1];
        switch (row.arg) {
        case 0: return o.id;
        case 1: return o.japanese.empty() ? o.english : o.japanese;
        case 2: return o.japanese;
        default: return o.english;
        }
    }
    case Special::LastError: return m_state.diagnostics.empty() ? "" : m_state.diagnostics.back().reason;
    case Special::ViewMode: {
        // The mode words describe only projection 0, so another projection answers with an empty
        // text. SetSpecial selects that projection when a mode is assigned.
        if (EnumIndex("view.projection") != 0) return {};
        static const char* const kModes[] = {"Mode(HRZ)", "Mode(EQT)", "Mode(ECL)", "Mode(GAL)"};
        return kModes[std::clamp(EnumIndex("view.coordinate"), 0, 3)];
    }
    case Special::ViewCenter: {
        const ChartPosition& c = m_state.viewCenter;
        // A tracked centre answers with its object's reference, so the saved line goes on
        // following the object. Otherwise the place is computed and given as EQT, and the stored
        // coordinates serve when it cannot be computed.
        if (!c.objectRef.empty() && GetBool("view.center.track")) return c.objectRef;
        auto obj = CentreObject();
        auto place = obj ? ChartSky(Sky(), &m_state, &m_skyCache).PlaceOf(*obj) : std::nullopt;
        if (!place) return FormatPosition(c);
        return "EQT(" + FormatFixed6(place->ra) + "," + FormatFixed6(place->dec) + ")";
    }
    case Special::TelescopePos: return m_state.telescope ? FormatPosition(*m_state.telescope) : "";
    case Special::Time: return FormatTimeQuery("UT", m_state.jdUt, ctx);
    case Special::TimeJd: return FormatReal(m_state.jdUt);
    case Special::Location:
        return "location(" + FormatFixed6(GetNumber("location.longitude")) + ", " +
               FormatFixed6(GetNumber("location.latitude")) + ", " + FormatFixed6(GetNumber("location.altitude")) + ")";
    case Special::ClickObject: return m_state.clickObject;
    case Special::Lookup: return FormatValue(row, Slot(rowIndex, 0), false);
    case Special::ElementFile: return m_state.lists[size_t(row.arg) - 1].file;
    // These are triggers without a stored state: assigning TRUE runs the operation, and reading
    // gives FALSE.
    case Special::DataAdd:
    case Special::DataUpdate:
    case Special::DataRemove: return "FALSE";
    }
    return {};
}

// ---- assignments ----

std::optional<ChartValue> ChartExecutor::Convert(const PropertyDef& row, const std::string& text, std::string& why) const
{
    // Convert checks and translates a text without changing the state, which lets DefaultAssign
    // use it as a test. Positions, times, sites and references are refused here because they are
    // parsed in SetSpecial.
    ChartValue v;
    v.type = row.type;
    switch (row.type) {
    case PType::Bool:
    case PType::Trigger: {
        auto b = ParseBool(text);
        if (!b) break;
        v.flag = *b;
        return v;
    }
    case PType::Int:
    case PType::Real: {
        auto n = ParseNumber(text);
        if (!n) break;
        // An integer property rounds before its list of allowed values is searched, so 2.6 is
        // tested as 3.
        double x = row.type == PType::Int ? double(std::llround(*n)) : *n;
        if (!row.allowedInts.empty() &&
            std::find(row.allowedInts.begin(), row.allowedInts.end(), int(x)) == row.allowedInts.end()) {
            why = "value not allowed";
            return std::nullopt;
        }
        auto r = ApplyRange(row, x);
        if (!r) {
            why = "value out of range";
            return std::nullopt;
        }
        // Rounded once more, because a range limit with a fraction could otherwise leave an
        // integer property with one.
        v.number = row.type == PType::Int ? double(std::llround(*r)) : *r;
        return v;
    }
    case PType::Text: {
        auto q = ParseQuoted(text);
        // Path rows also take text without quotes. An empty path is let through by the test below,
        // since it is the way to clear a file.
        if (!q && row.rawPath) q = std::string(Trim(text));
        if (!q) break;
        if (q->size() > kMaxFilePathBytes || (row.rawPath && !q->empty() && !IsAcceptablePathText(*q))) {
            why = "text too long or holding ; \" or a control character";
            return std::nullopt;
        }
        v.text = *q;
        return v;
    }
    case PType::Enum: {
        // The word may stand in quotes. The proper names are compared before the aliases, and the
        // position of the match is stored as the number, in the order that FormatValue reads back.
        std::string word(Trim(text));
        if (auto q = ParseQuoted(word)) word = *q;
        for (size_t i = 0; i < row.enumNames.size(); ++i)
            if (EqualsFolded(row.enumNames[i], word)) return v.number = double(i), v;
        for (const auto& [alias, i] : row.enumAliases)
            if (EqualsFolded(alias, word)) return v.number = double(i), v;
        break;
    }
    case PType::Color: {
        auto c = ParseColor(text);
        if (!c) break;
        v.color = *c;
        return v;
    }
    case PType::Position:
    case PType::Time:
    case PType::ObjectRef:
    case PType::Pointer:
    case PType::Site: break;
    }
    if (why.empty()) why = "value of the wrong type";
    return std::nullopt;
}

// Resolves the path, refuses rows that cannot be written, and sends the value either to SetSpecial
// as text or through Convert and Set. A false return without a note lets RunStatement add the
// general reason.
bool ChartExecutor::Assign(const ChartStatement& st, RunEffects& fx)
{
    (void)fx;
    Target t;
    std::string why;
    if (!Resolve(st.ref, t, why)) return false;
    const PropertyDef& row = m_registry.Row(t.row);
    if (!row.writable) return false;
    switch (row.special) {
    case Special::ViewMode:
    case Special::ViewCenter:
    case Special::TelescopePos:
    case Special::Time:
    case Special::TimeJd:
    case Special::Location:
    case Special::ClickObject:
    case Special::Lookup:
    case Special::ElementFile:
    case Special::AdfFile:
        // These rows parse their own text, and adding to them or subtracting from them is refused.
        if (st.op != AssignOp::Set) return false;
        if (!SetSpecial(row, t.row, t.index, st.value, why)) return Note(st.ref.text, 0, why), false;
        // Runs after the new value is stored, because the lock is worked out from the date and the
        // lock settings just written.
        if (IsTimeRelated(row.key)) SettleTimeLock();
        return true;
    default: break;
    }
    std::optional<ChartValue> v;
    if (st.op == AssignOp::Set) {
        v = Convert(row, st.value, why);
    } else {
        if (row.type != PType::Int && row.type != PType::Real) return false;
        auto delta = ParseNumber(st.value);
        // The current value is read through Get, so alias rows can be changed by an amount as
        // well. The sum goes back through Convert and obeys the row's range: in a range wrapping
        // at 360, adding 20 to 350 gives 10.
        auto current = ParseNumber(Get(t.row, t.index));
        if (!delta || !current) return false;
        const double sum = *current + (st.op == AssignOp::Add ? *delta : -*delta);
        v = Convert(row, FormatReal(sum), why);
    }
    if (!v) return Note(st.ref.text, 0, why.empty() ? "bad value" : why), false;
    if (!Set(t.row, t.index, *v, why)) return Note(st.ref.text, 0, why), false;
    if (IsTimeRelated(row.key)) SettleTimeLock();
    return true;
}

// Writes a converted value and carries out what hangs on the row, such as opening a catalogue or
// updating related flags. The value has to come from Convert for this row, since its type is not
// checked again.
bool ChartExecutor::Set(int rowIndex, int index, const ChartValue& v, std::string& why)
{
    const PropertyDef& row = m_registry.Row(rowIndex);
    switch (row.special) {
    case Special::None:
        if (const int slot = ExtensionSlotOfKey(row.key); slot >= 0) {
            // A catalogue that cannot be used stays unavailable; the path is kept all the same.
            std::shared_ptr<const ExtensionCatalog> cat;
            std::string reason;
            if (!v.text.empty() && IsAcceptablePathText(v.text)) cat = ExtensionCatalog::Open(v.text, reason);
            // A catalogue of the wrong kind for the slot is dropped, with a reason for the
            // diagnostics.
            if (cat && cat->Header().kind != ExtensionKindOfSlot(slot)) cat.reset(), reason = "extension catalogue of another kind: " + v.text;
            if (!reason.empty()) Note(row.spelling, 0, reason);
            // The slot is replaced in every case: an empty path or a refused file leaves it
            // without a catalogue.
            m_state.extension[size_t(slot)] = std::move(cat);
        }
        Slot(rowIndex, index) = v;
        return true;
    case Special::AdfFile: Slot(rowIndex, index) = v; return true;
    case Special::ViewAngle: {
        ChartValue clamped = v;
        // Limited by the projection and window shape at the moment of writing, so the projection
        // has to be set before the angle when both change.
        clamped.number = std::clamp(v.number, 0.1, ViewAngleMaximum());
        Slot(rowIndex, index) = clamped;
        return true;
    }
    case Special::ReadOther: return Set(row.otherRow, 0, v, why);
    // The row has no value of its own; the opposite flag goes to the row it negates, and Get turns
    // it round again.
    case Special::Negation: Slot(row.otherRow, 0).flag = !v.flag; return true;
    case Special::StarAuto: Slot(rowIndex, 0).flag = v.flag; return true;
    case Special::StarFixed:
        // Only TRUE chooses: the program's macros send "Auto = X" and then "Fixed = !X".
        if (v.flag) Slot(m_registry.Find("star.automagnitudelimit"), 0).flag = false;
        return true;
    case Special::DeepSkyLabel: {
        Slot(rowIndex, 0) = v;
        // "deepsky.<label>.visible": the same label of every catalogue and kind follows.
        const std::string label = row.key.substr(8, row.key.size() - 8 - 8);
        for (auto group : {DeepSkyCatalogues(), DeepSkyKinds()})
            for (std::string_view part : group) {
                // Not every catalogue or kind has a row for the label; a missing one is passed
                // over.
                const int r = m_registry.Find("deepsky." + FoldAscii(part) + "." + label + ".visible");
                if (r >= 0) Slot(r, 0).flag = v.flag;
            }
        return true;
    }
    case Special::DataAdd:
    case Special::DataUpdate:
    case Special::DataRemove:
        // Assigning FALSE to a trigger succeeds and does nothing.
        if (!v.flag) return true;
        return DataOperation(row, index, why);
    default: why = "read-only property"; return false;
    }
}

// Reads a place from a coordinate constructor or an object reference. The target may be the very
// object that current points to, as it is for the view centre, so the new place is built apart and
// copied over at the end. On failure the target keeps its old value.
bool ChartExecutor::SetPosition(ChartPosition& target, const ChartPosition* current, const std::string& text,
                                std::string& why)
{
    if (auto p = ParseCoordinateConstructor(text, true)) {
        if (p->keepA || p->keepB) {
            if (!current) {
                why = "\"*\" needs a current place";
                return false;
            }
            // The current place in the constructor's system (converted at the chart's time and site).
            std::optional<std::pair<double, double>> now;
            // With the same system and no object, the stored numbers are used directly, which
            // avoids the error of converting there and back.
            if (current->objectRef.empty() && current->system == p->system) {
                now = std::make_pair(current->a, current->b);
            } else {
                ChartObject cur;
                std::optional<SkyPoint> place;
                if (!current->objectRef.empty()) {
                    if (auto o = ObjectOfReference(current->objectRef)) place = ChartSky(Sky(), &m_state, &m_skyCache).PlaceOf(*o);
                } else {
                    cur.given = *current;
                    place = ChartSky(Sky(), &m_state, &m_skyCache).PlaceOf(cur);
                }
                // PlaceOf gives J2000 coordinates, so they are brought into the constructor's
                // system before one of them is mixed with the new number.
                if (place) now = ChartSky(Sky(), &m_state, &m_skyCache).Convert(CoordSystem::J2000, place->ra, place->dec, p->system);
            }
            if (!now) {
                why = "the current place cannot be computed";
                return false;
            }
            // Just the coordinate given as "*" is taken over: with the centre at Hrz(0,45),
            // Hrz(*,20) gives Hrz(0,20).
            if (p->keepA) p->a = now->first;
            if (p->keepB) p->b = now->second;
            p->keepA = p->keepB = false;
        }
        target = *p;
        return true;
    }
    auto ref = ParseRef(text);
    if (!ref) {
        why = "not a coordinate constructor or object";
        return false;
    }
    // The marker's own position is copied whole, including the reference to an object it may hold,
    // so this comes before the general object search.
    if (ref->segments.size() == 1 && ref->segments[0].folded == "telescopepos") {
        if (!m_state.telescope) {
            why = "the telescope marker has no place";
            return false;
        }
        target = *m_state.telescope;
        return true;
    }
    size_t consumed = 0;
    auto obj = ResolveObject(*ref, consumed, m_state);
    if (!obj || consumed != ref->segments.size()) {
        why = "unknown object";
        return false;
    }
    ChartPosition p;
    // A bare point keeps the system and numbers it was given and needs no computation.
    if (obj->kind == ObjectKind::Point) {
        p = obj->given;
    } else {
        // The object's present place; the reference is kept for View.Center.Track.
        auto place = ChartSky(Sky(), &m_state, &m_skyCache).PlaceOf(*obj);
        if (!place) {
            why = "the object has no place";
            return false;
        }
        p.a = place->ra, p.b = place->dec;
        // A click mark or the telescope marker gives its place but no reference, so a centre set
        // from it stays put instead of following the mark.
        if (obj->kind != ObjectKind::ClickMark && obj->kind != ObjectKind::TelescopePos) p.objectRef = CanonicalReference(*obj);
    }
    target = p;
    return true;
}

// Handles the properties whose text has its own grammar or whose assignment loads data. Parsing
// and checking come before the state is changed, so a refused value leaves the old one. A case
// left by break gets the general reason at the end.
bool ChartExecutor::SetSpecial(const PropertyDef& row, int rowIndex, int index, const std::string& text, std::string& why)
{
    switch (row.special) {
    case Special::ViewMode: {
        auto call = ParseCall(text);
        if (!call || !EqualsFolded(call->name, "mode") || call->args.size() != 1) break;
        // The order has to match the mode words in Get, because the position is stored as the
        // view.coordinate value.
        static const char* const kModes[] = {"hrz", "eqt", "ecl", "gal"};
        for (int i = 0; i < 4; ++i) {
            if (!EqualsFolded(call->args[0], kModes[i])) continue;
            Slot(m_registry.Find("view.projection"), 0).number = 0;
            Slot(m_registry.Find("view.coordinate"), 0).number = i;
            return true;
        }
        break;
    }
    case Special::ViewCenter: return SetPosition(m_state.viewCenter, &m_state.viewCenter, text, why);
    case Special::TelescopePos: {
        ChartPosition p;
        // Without a marker there is no current place, so a "*" coordinate is refused. The
        // temporary keeps an unset marker unset when the text is bad.
        if (!SetPosition(p, m_state.telescope ? &*m_state.telescope : nullptr, text, why)) return false;
        m_state.telescope = p;
        return true;
    }
    case Special::Time: {
        auto call = ParseCall(text);
        if (!call) break;
        auto jd = ParseTimeConstructor(*call, {GetNumber("time.timezone"), GetNumber("location.longitude")});
        if (!jd) {
            why = "not a time constructor or a field out of range";
            return false;
        }
        m_state.jdUt = *jd;
        return true;
    }
    case Special::TimeJd: {
        auto jd = ParseNumber(text);
        // Years -99998 .. 99999 of the time constructors.
        if (!jd || *jd < -34802000.0 || *jd > 38245000.0) break;
        m_state.jdUt = *jd;
        return true;
    }
    case Special::Location: {
        auto call = ParseCall(text);
        if (!call || !EqualsFolded(call->name, "location") || call->args.size() != 3) break;
        const char* const keys[] = {"location.longitude", "location.latitude", "location.altitude"};
        ChartValue vals[3];
        // The three numbers are converted before the first is stored, so a bad altitude does not
        // leave a new longitude with the old site's height.
        for (int i = 0; i < 3; ++i) {
            auto v = Convert(m_registry.Row(m_registry.Find(keys[i])), call->args[size_t(i)], why);
            if (!v) return false;
            vals[i] = *v;
        }
        for (int i = 0; i < 3; ++i) Slot(m_registry.Find(keys[i]), 0) = vals[i];
        return true;
    }
    case Special::ClickObject: {
        // An empty quoted text clears the selected object and its place together.
        if (auto q = ParseQuoted(text); q && q->empty()) {
            m_state.clickObject.clear();
            m_state.clickPosition.reset();
            return true;
        }
        auto ref = ParseRef(text);
        size_t consumed = 0;
        auto obj = ref ? ResolveObject(*ref, consumed, m_state) : std::nullopt;
        if (!obj || consumed != ref->segments.size()) {
            why = "unknown object";
            return false;
        }
        m_state.clickObject = CanonicalReference(*obj);
        // The place is computed once, at the time of the assignment; it may be empty for an object
        // without one, and the click position then reads as empty.
        m_state.clickPosition = ChartSky(Sky(), &m_state, &m_skyCache).PlaceOf(*obj);
        return true;
    }
    case Special::Lookup: {
        auto v = Convert(row, text, why);
        if (!v) return false;
        // The search runs when the text is assigned and its results are kept. References and names
        // are filled side by side, so the same index gives the name and the reference of one hit.
        Slot(rowIndex, 0) = *v;
        m_state.lookupRefs.clear();
        m_state.lookupNames.clear();
        for (const LookupHit& hit : SearchNames(v->text, m_state)) {
            m_state.lookupRefs.push_back(hit.reference);
            m_state.lookupNames.push_back(hit.name);
        }
        return true;
    }
    case Special::ElementFile: {
        auto v = Convert(row, text, why);
        if (!v) return false;
        return SetElementFile(row.arg, v->text, why);
    }
    case Special::AdfFile: {
        auto v = Convert(row, text, why);
        if (!v) return false;
        std::shared_ptr<const AdfFile> data;
        if (!v->text.empty()) {
            // The file is checked and read before the slot is touched, so a refused file leaves
            // the earlier one in use. An empty path skips the reading and clears the slot.
            if (!CheckDataFile(v->text, kMaxAdfFileBytes, why)) return false;
            auto file = ReadAdfFile(v->text, why);
            if (!file) return false;
            data = std::make_shared<const AdfFile>(std::move(*file));
        }
        m_state.adf[size_t(index - 1)] = std::move(data);
        Slot(rowIndex, index) = *v;
        return true;
    }
    default: break;
    }
    if (why.empty()) why = "value of the wrong type";
    return false;
}

// ---- data lists ----

bool ChartExecutor::LoadElements(int list, const std::string& path, std::string& why, bool reread, bool* unchanged)
{
    // Loads an element file into a list, or empties the list for an empty path. It leaves the file
    // name and the per-object cells to the caller, which must bring the cells to the new object
    // count before they are used by index.
    DataListState& l = m_state.lists[size_t(list) - 1];
    if (unchanged) *unchanged = false;
    if (path.empty()) {
        m_skyCache.apparent.clear();  // object numbers and elements change with the file
        l.elements.reset();
        l.objects.clear();
        l.recordCount = 0;
        // No real file has a size of -1, so the next load cannot take the list for unchanged.
        l.fileSize = l.fileTimeNs = -1;
        return true;
    }
    // A refused file leaves the list as it was; the caller notes why, the user is told once.
    auto refuse = [&] {
        why = path + ": " + why;
        TellDataFault(why, false);
        return false;
    };
    if (!CheckDataFile(path, kMaxElementFileBytes, why)) return refuse();
    // The stamp is taken before the file is read. If the file changes while it is read, the older
    // stamp is kept and the next load sees a difference.
    struct stat before {};
    const bool known = ::stat(path.c_str(), &before) == 0;
    const long long size = known ? static_cast<long long>(before.st_size) : -1;
    // Seconds and nanoseconds become one number: 5 s and 250 ns give 5000000250.
    const long long timeNs = known ? static_cast<long long>(before.st_mtim.tv_sec) * 1000000000LL + before.st_mtim.tv_nsec : -1;
    // The reading is skipped when path, size and time match what is loaded. l.file must therefore
    // still name the old file here, which is why callers set it after this call.
    if (!reread && known && l.elements && path == l.file && size == l.fileSize && timeNs == l.fileTimeNs) {
        // The fault of a partly read file is noted again for this statement, while TellDataFault
        // keeps the log and the user's notice to one.
        if (!l.elements->dropped.empty()) TellDataFault(path + ": " + l.elements->dropped);
        if (unchanged) *unchanged = true;
        return true;
    }
    m_skyCache.apparent.clear();  // object numbers and elements change with the file
    auto file = ReadElementFile(path, why);
    if (!file) return refuse();
    if (!file->dropped.empty()) TellDataFault(path + ": " + file->dropped);
    l.fileSize = size;
    l.fileTimeNs = timeNs;
    // Readers that hold the old records keep them: the new ones replace them whole.
    auto elements = std::make_shared<const ElementFile>(std::move(*file));
    l.objects.clear();
    for (const ElementObject& o : elements->objects) {
        const ElementRecord& r = elements->records[size_t(o.firstRecord)];
        // An object keeps the number of its first record, the way back from a list number to its
        // elements.
        l.objects.push_back({r.id, r.japanese, r.english, o.firstRecord});
    }
    l.recordCount = int(elements->records.size());
    // Moved last, because the loop and the count above still read from it.
    l.elements = std::move(elements);
    return true;
}

bool ChartExecutor::SetElementFile(int list, const std::string& path, std::string& why)
{
    // The file in use, unchanged, with every object at its defaults (a replayed state after Initialize
    // Velar): nothing to read and nothing to reset.
    bool unchanged = false;
    if (!LoadElements(list, path, why, false, &unchanged)) return false;
    // Skipping needs both conditions: the same file with changed flags must still have those flags
    // reset.
    if (unchanged && m_state.lists[size_t(list) - 1].atDefaults) return true;
    m_state.lists[size_t(list) - 1].file = path;
    // A new file starts every object with the default flags.
    const auto& rows = m_registry.Rows();
    // The cells are emptied first, because ResizeListRows keeps the values that are already there
    // and would carry the old file's flags over to the new objects.
    for (size_t r = 0; r < rows.size(); ++r)
        if (int(rows[r].list) == list && rows[r].special == Special::None) m_state.values[r].clear();
    ResizeListRows(list);
    m_state.lists[size_t(list) - 1].atDefaults = true;
    return true;
}

bool ChartExecutor::DataOperation(const PropertyDef& row, int index, std::string& why)
{
    // The program has already changed the file: re-read it and keep every object's flags with it.
    const int list = row.arg;
    DataListState& l = m_state.lists[size_t(list) - 1];
    if (l.file.empty()) {
        why = "no element file is loaded";
        return false;
    }
    // The index in the statement refers to the list as it was before the file is read again, so it
    // is checked against the old count. Adding needs no object number.
    const int before = int(l.objects.size());
    if (row.special != Special::DataAdd && (index < 1 || index > before)) {
        why = "no such object";
        return false;
    }
    if (!LoadElements(list, l.file, why)) return false;
    // Taking out the object's own cell keeps the later ones with their objects: after removing 2
    // of 4, the cells of 3 and 4 become 2 and 3. Resizing alone would cut off the last cell
    // instead.
    if (row.special == Special::DataRemove) RemoveListSlot(list, index);
    ResizeListRows(list);
    return true;
}

// Brings the plain rows of a list to its object count. Cells that remain keep their values, new
// ones at the end get the built-in default, and surplus ones are cut from the end. Special rows
// are left out because their answers are computed.
void ChartExecutor::ResizeListRows(int list)
{
    const auto& rows = m_registry.Rows();
    const size_t count = m_state.lists[size_t(list) - 1].objects.size();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (int(rows[r].list) != list || rows[r].special != Special::None) continue;
        m_state.values[r].resize(count, m_state.builtinDefaults[r]);
    }
}

// Removes one object's cell from the plain rows of the list; the index counts from 1. It must run
// before ResizeListRows, which would otherwise already have dropped the wrong cell.
void ChartExecutor::RemoveListSlot(int list, int index)
{
    const auto& rows = m_registry.Rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (int(rows[r].list) != list || rows[r].special != Special::None) continue;
        auto& cells = m_state.values[r];
        if (size_t(index) <= cells.size()) cells.erase(cells.begin() + (index - 1));
    }
}

// ---- defaults and reset ----

void ChartExecutor::ResetValues()
{
    // Gives every row its cells: indexMax of them for a fixed number, one per object for a list,
    // else one. The lists must be loaded before this, as their object counts set the sizes.
    const auto& rows = m_registry.Rows();
    m_state.values.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        size_t cells = 1;
        const DataList list = rows[r].list;
        if (rows[r].indexMax > 0) {
            cells = size_t(rows[r].indexMax);
        } else if (list != DataList::None) {
            cells = m_state.lists[size_t(list) - 1].objects.size();
            // A list's objects still at their defaults keep their cells (thousands for the default files).
            if (m_state.lists[size_t(list) - 1].atDefaults && m_state.values[r].size() == cells) continue;
        }
        m_state.values[r].assign(cells, m_state.builtinDefaults[r]);
    }
    // Set after the loop, which reads the old marks to decide which cells it can keep.
    for (auto& l : m_state.lists) l.atDefaults = true;
}

// Empties the satellite list before reading, so a missing or refused file leaves no objects of an
// earlier one. A missing file is not noted; a file that cannot be read is.
void ChartExecutor::LoadSatellites()
{
    DataListState& l = m_state.lists[size_t(DataList::Satellite) - 1];
    l.objects.clear();
    l.recordCount = 0;
    l.file = m_satelliteFile;
    m_state.satellites.reset();
    m_skyCache.apparent.clear();
    if (m_satelliteFile.empty() || !QFileInfo::exists(QString::fromStdString(m_satelliteFile))) return;  // none yet
    std::string why;
    auto set = ReadSatelliteFile(m_satelliteFile, why);
    if (!set) {
        Note("", 0, why);
        return;
    }
    for (const Satellite& s : set->satellites) l.objects.push_back({s.number, "", s.name, 0});
    l.recordCount = int(set->satellites.size());
    // The set is moved away last, after the names and the count have been taken from it.
    m_state.satellites = std::make_shared<const SatelliteSet>(std::move(*set));
}

// Changes the file at run time. The cells are resized after the load so that they match the new
// number of satellites; flags already set stay with their list positions.
void ChartExecutor::SetSatelliteFile(std::string path)
{
    m_satelliteFile = std::move(path);
    LoadSatellites();
    ResizeListRows(int(DataList::Satellite));
}

// Returns the properties to their defaults and clears selections, measurements, lookups and opened
// catalogues. The satellite file is read again, while the comet and minor-planet files stay
// loaded. The satellites come first because ResetValues needs their count, and the replay comes
// last so that it writes onto finished cells.
void ChartExecutor::Initialize()
{
    LoadSatellites();
    ResetValues();
    // The result is used without a test, so this text must stay one that the constructor parser
    // accepts.
    m_state.viewCenter = *ParseCoordinateConstructor("Hrz(0,45)", false);
    m_state.telescope.reset();
    m_state.clickObject.clear();
    m_state.clickPosition.reset();
    m_state.clickMark.reset();
    m_state.measureOrigin.reset();
    m_state.measureEnd.reset();
    m_state.lookupRefs.clear();
    m_state.lookupNames.clear();
    m_state.blinkRef.clear();
    for (auto& slot : m_state.adf) slot.reset();
    for (auto& ext : m_state.extension) ext.reset();
    // The replay's effects are thrown away; the statement that asked for the reset reports the
    // change.
    RunEffects ignored;
    // Stored defaults run first and session defaults after them, so a session default wins where
    // both name the same property.
    for (const auto& [path, value] : m_storedDefaults) {
        std::string reply;
        RunStatement(path + " = " + value, 0, 0, ignored, reply);
    }
    for (const auto& [target, statement] : m_sessionDefaults) {
        (void)target;
        std::string reply;
        RunStatement(statement, 0, 0, ignored, reply);
    }
}

// Only keeps the pairs; they take effect when Initialize next replays them. The new list replaces
// the earlier one whole.
void ChartExecutor::SetStoredDefaults(std::vector<std::pair<std::string, std::string>> defaults)
{
    // A value that could change what a statement does (a second statement, an action) is skipped.
    m_storedDefaults.clear();
    for (auto& [path, value] : defaults) {
        auto ref = ParseRef(path);
        if (!ref || value.find(';') != std::string::npos || value.find('\n') != std::string::npos) continue;
        m_storedDefaults.emplace_back(ref->text, std::string(Trim(value)));
    }
}

// Checks a default now and keeps its text for the replay, leaving the present value unchanged. A
// later failure would show up only at a reset, so the path, the write permission and, where
// Convert can judge it, the value are tested here.
bool ChartExecutor::DefaultAssign(const ChartStatement& st, std::string_view text)
{
    Target t;
    std::string why;
    if (!Resolve(st.ref, t, why)) return false;
    const PropertyDef& row = m_registry.Row(t.row);
    if (!row.writable) return false;
    // Convert does not handle these rows, whose text is parsed in SetSpecial, so their values are
    // first judged at the replay.
    const bool textLevel = row.special == Special::ViewCenter || row.special == Special::TelescopePos ||
                           row.special == Special::Location || row.special == Special::ViewMode;
    if (!textLevel && !Convert(row, st.value, why)) return false;
    // Replayed by Initialize Velar as an ordinary assignment, last; a later Default of the same target
    // replaces the earlier one.
    const std::string target = row.key + "#" + std::to_string(t.index);
    std::string statement(Trim(text));
    // Cuts off the leading word up to the first blank, which leaves an ordinary assignment such as
    // "X = 1" for RunStatement.
    statement = statement.substr(statement.find_first_of(" \t") + 1);
    auto it = std::find_if(m_sessionDefaults.begin(), m_sessionDefaults.end(),
                           [&](const auto& d) { return d.first == target; });
    // The replaced text keeps its old place in the order, so the replay order follows the first
    // default of each target.
    if (it != m_sessionDefaults.end()) it->second = std::string(Trim(statement));
    else m_sessionDefaults.emplace_back(target, std::string(Trim(statement)));
    return true;
}

// ---- actions ----

bool ChartExecutor::Action(const ChartStatement& st, int depth, RunEffects& fx)
{
    switch (st.action) {
    // Drawing is just requested here; the engine posts it after the lock is released.
    case ActionKind::ShowVelar: fx.redraw = true; return true;
    case ActionKind::CalcVelar: return true;  // values are computed on demand
    case ActionKind::InitializeVelar: Initialize(); return true;
    case ActionKind::PlayVelar:
    case ActionKind::StopVelar:
        // Playing and stopping differ in one flag, which AnimationStep looks at on each tick.
        Slot(m_registry.Find("animation.stop"), 0).flag = st.action == ActionKind::StopVelar;
        return true;
    case ActionKind::SaveVelar: {
        // A script runs at depth 1 or more, so playing one cannot write a state file through this
        // action.
        if (depth > 0) {
            Note(st.argument, 0, "Save Velar is refused inside a script");
            return false;
        }
        std::string why;
        if (!m_scripts.Write(st.argument, StateScript(), why)) {
            Note(st.argument, 0, why);
            return false;
        }
        return true;
    }
    case ActionKind::PlayScript: return PlayScript(st.argument, depth, fx);
    case ActionKind::PlayBlink: {
        auto ref = ParseRef(st.argument);
        size_t consumed = 0;
        auto obj = ref ? ResolveObject(*ref, consumed, m_state) : std::nullopt;
        // The argument must name an object and nothing more; a property after it is refused.
        if (!obj || consumed != ref->segments.size()) return false;
        m_state.blinkRef = CanonicalReference(*obj);
        // The start time is stored beside the reference, so the age of the blink can be worked out
        // while drawing.
        m_state.blinkStartMs = AfxTickCount64();
        fx.redraw = true;
        return true;
    }
    case ActionKind::InitMeasure:
        m_state.measureOrigin.reset();
        m_state.measureEnd.reset();
        return true;
    case ActionKind::InitAdf: {
        if (st.slot < 1 || st.slot > 40) return false;
        // The slot's file name and both visibility flags return to the built-in values, and the
        // file's data is released below. Defaults set by the user are not replayed here.
        for (const char* key : {"adf.##.file", "adf.##.visible", "adf.##.name.visible"}) {
            const int r = m_registry.Find(key);
            Slot(r, st.slot) = m_state.builtinDefaults[size_t(r)];
        }
        m_state.adf[size_t(st.slot - 1)].reset();
        return true;
    }
    case ActionKind::None: break;
    }
    return false;
}

// Runs a script file line by line, one level deeper than its caller. A line that fails does not
// stop the script, and the return value tells whether the file could be read and played, not
// whether its statements succeeded.
bool ChartExecutor::PlayScript(const std::string& path, int depth, RunEffects& fx)
{
    // Counted before the checks, so the end event also comes for a script that nests too deep or
    // cannot be read.
    fx.endOfScript++;
    if (depth >= kMaxScriptDepth) {
        Note(path, 0, "scripts nest at most 4 deep");
        return false;
    }
    std::string why;
    int skipped = 0;
    auto lines = m_scripts.ReadLines(path, why, &skipped);
    if (!lines) {
        Note(path, 0, why);
        return false;
    }
    if (skipped > 0) Note(path, 0, std::to_string(skipped) + " script line(s) longer than 4096 bytes skipped");
    // The counter starts again only for an outermost script; resetting it in nested ones would let
    // scripts that call each other run without a limit.
    if (depth == 0) m_scriptStatements = 0;
    for (const std::string& line : *lines) {
        if (m_scriptStatements > kMaxScriptStatements) break;
        // The returned replies are dropped, so a query inside a script answers nobody.
        RunTextAt(line, depth + 1, fx);
    }
    return true;
}

// Both sides are at least 1, because the view angle and the telescope test divide by them.
void ChartExecutor::SetViewAspect(int width, int height)
{
    m_state.viewWidth = std::max(1, width);
    m_state.viewHeight = std::max(1, height);
}

void ChartExecutor::AnimationStep()
{
    if (GetBool("animation.stop")) return;
    // The step is in seconds and the time in days: a step of 3600 adds 1/24 day. The time lock is
    // not applied here.
    m_state.jdUt += GetNumber("animation.step") / 86400.0;
}

// ---- sky ----

std::string ChartExecutor::Value(std::string_view path) const
{
    // Goes through Query, so computed properties and object answers work as they do for a user. An
    // unknown path gives an empty text without a diagnostic.
    auto ref = ParseRef(path);
    std::string reply;
    if (!ref || !Query(*ref, reply)) return {};
    return reply;
}

// Collects the colours that differ from their built-in defaults, packed as red, green and blue
// bytes: 255, 128, 0 becomes 0xFF8000. The set keeps a colour used by several properties once.
std::set<int> ChartExecutor::ChosenColours() const
{
    std::set<int> chosen;
    const auto& rows = m_registry.Rows();
    for (size_t r = 0; r < rows.size() && r < m_state.values.size(); ++r) {
        if (rows[r].type != PType::Color || rows[r].special != Special::None) continue;
        const ChartValue& standard = m_state.builtinDefaults[r];
        for (const ChartValue& v : m_state.values[r])
            if (!(v == standard)) chosen.insert((v.color.r << 16) | (v.color.g << 8) | v.color.b);
    }
    return chosen;
}

// Builds the time, site and view settings for a computation from the present state. It is made
// anew for each use, so a change of place or time takes effect at once.
SkyContext ChartExecutor::Sky() const
{
    SkyContext ctx;
    ctx.jdUt = m_state.jdUt;
    ctx.timezone = GetNumber("time.timezone");
    ctx.longitude = GetNumber("location.longitude");
    ctx.latitude = GetNumber("location.latitude");
    ctx.altitudeM = GetNumber("location.altitude");
    ctx.refraction = GetBool("view.atmosphericrefraction");
    // Compares the first 11 characters, the length of "SolarSystem", so projection names that
    // begin with it count as views from space.
    ctx.spaceView = Value("View.Projection").compare(0, 11, "SolarSystem") == 0;
    return ctx;
}

// Succeeds only when the whole text is used up by the object; a reference followed by a property
// gives nothing.
std::optional<ChartObject> ChartExecutor::ObjectOfReference(const std::string& text) const
{
    auto ref = ParseRef(text);
    size_t consumed = 0;
    auto obj = ref ? ResolveObject(*ref, consumed, m_state) : std::nullopt;
    if (!obj || consumed != ref->segments.size()) return std::nullopt;
    return obj;
}

// The object at the middle of the chart: the tracked one when tracking is on, else a bare point. A
// tracked reference that no longer resolves, perhaps after another element file was loaded, gives
// nothing, so callers must test the result.
std::optional<ChartObject> ChartExecutor::CentreObject() const
{
    const ChartPosition& c = m_state.viewCenter;
    if (!c.objectRef.empty() && GetBool("view.center.track")) return ObjectOfReference(c.objectRef);
    ChartObject obj;
    obj.given = c;
    // The reference is removed so that the copy counts as a fixed place; tracking was ruled out
    // above.
    obj.given.objectRef.clear();
    if (c.system == CoordSystem::J2000) obj.point = {c.a, c.b};
    return obj;
}

// Moves the time to the locked Sun event when the lock is on. It writes jdUt directly rather than
// through Assign, so it does not call itself again.
void ChartExecutor::SettleTimeLock()
{
    if (!GetBool("time.lock")) return;
    // The local date stays; the time of day becomes the Sun's event plus the offset. No event: unchanged.
    auto jd = ChartSky(Sky(), &m_state, &m_skyCache).LockTime(GetBool("time.lock.rise"), GetBool("time.lock.offset.bytheminute"),
                                       GetNumber("time.lock.offset"));
    if (jd) m_state.jdUt = *jd;
}

// ---- Save Velar ----

std::string ChartExecutor::StateScript() const
{
    // The script begins with a reset and then lists what differs, so replaying it does not depend
    // on the state it finds. Lines follow the order of the registry rows.
    std::string out = "// chart state\nInit Velar\n";
    const CivilTime t = CivilFromJd(m_state.jdUt);
    out += "Time = UT(" + std::to_string(t.year) + "," + std::to_string(t.month) + "," + std::to_string(t.day) + "," +
           std::to_string(t.hour) + "," + std::to_string(t.minute) + "," + FormatReal(t.second) + ")\n";
    out += "Animation.Step = " + Get(m_registry.Find("animation.step"), 0) + "\n";
    out += "Animation.Interval = " + Get(m_registry.Find("animation.interval"), 0) + "\n";
    // Written as stopped whatever the present state, so a replayed script shows the saved moment
    // and does not run on.
    out += "Animation.Stop = TRUE\n";
    const auto& rows = m_registry.Rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const PropertyDef& row = rows[r];
        if (!row.saved || !row.writable) continue;
        // The two animation rows were written above and would otherwise appear twice.
        if (row.key == "animation.step" || row.key == "animation.interval" || row.key == "skylight.visible") continue;
        switch (row.special) {
        case Special::ViewCenter: out += "View.Center = " + Get(int(r), 0) + "\n"; continue;
        case Special::TelescopePos:
            if (m_state.telescope) out += "TelescopePos = " + FormatPosition(*m_state.telescope) + "\n";
            continue;
        case Special::ElementFile: {
            const std::string& file = m_state.lists[size_t(row.arg) - 1].file;
            if (!file.empty()) out += row.spelling + " = \"" + file + "\"\n";
            continue;
        }
        case Special::None:
        case Special::ViewAngle:
        case Special::DeepSkyLabel:
        case Special::StarAuto:
        case Special::AdfFile: break;
        // The remaining special rows are computed, triggers or views of another row, so they have
        // no cell of their own to save.
        default: continue;
        }
        // A row that its parent's line overwrites on replay is compared with what that line leaves.
        const ChartValue* baseline = &m_state.builtinDefaults[r];
        if (row.special == Special::None && row.otherRow >= 0) {
            // With a parent changed to TRUE, a child that is TRUE is left out and a FALSE one is
            // written, even if FALSE is its built-in default. This needs the parent's row to come
            // before its children, or its line would overwrite theirs on replay.
            const ChartValue& parent = m_state.values[size_t(row.otherRow)][0];
            if (!(parent == m_state.builtinDefaults[size_t(row.otherRow)])) baseline = &parent;
        }
        // A list's objects still at their defaults have nothing to say (thousands for the default files).
        if (row.list != DataList::None && baseline == &m_state.builtinDefaults[r] &&
            m_state.lists[size_t(row.list) - 1].atDefaults)
            continue;
        const auto& cells = m_state.values[r];
        for (size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == *baseline) continue;
            std::string path = row.spelling;
            // Cells count from 0 and paths from 1, so the third cell is written as number 3.
            if (const size_t p = path.find("%d"); p != std::string::npos) path.replace(p, 2, std::to_string(i + 1));
            out += path + " = " + FormatValue(row, cells[i], true) + "\n";
        }
    }
    return out;
}

}  // namespace chart
