// Walks the whole property catalogue: every path answers in the format of its type, its default replays,
// and out-of-range values are clamped or refused as the row says.
#include "ChartEngine.h"
#include "PropertyRegistry.h"

#include <gtest/gtest.h>

#include <regex>

using namespace chart;

namespace {

// Turns a row's spelling into a path the engine can be asked. Only the first "%d" is replaced, so
// with index 88 a spelling like Constellation.No%d.Selection gives Constellation.No88.Selection; a
// spelling without it comes back unchanged and the index is ignored.
std::string PathOf(const PropertyDef& row, int index = 1)
{
    std::string path = row.spelling;
    if (const size_t p = path.find("%d"); p != std::string::npos) path.replace(p, 2, std::to_string(index));
    return path;
}

bool IsNumbered(const PropertyDef& row) { return row.spelling.find("%d") != std::string::npos; }

// Judges the form of a reply, not its value. regex_match must cover the whole string, so an empty
// reply or trailing text fails for every type with a pattern, while types without one pass
// whatever they answer.
bool MatchesType(PType type, const std::string& reply)
{
    static const std::regex kInt("-?[0-9]+");
    // At most six decimals, no exponent and no bare trailing point: 5.5 matches, 5. and 1e3 do
    // not.
    static const std::regex kReal("-?[0-9]+(\\.[0-9]{1,6})?");
    static const std::regex kColor("RGB\\([0-9]{1,3},[0-9]{1,3},[0-9]{1,3}\\)");
    static const std::regex kPointer("0x[0-9a-f]+|[0-9]+,0x[0-9a-f]+,[0-9]+,0x[0-9a-f]+");
    switch (type) {
    case PType::Bool:
    case PType::Trigger: return reply == "TRUE" || reply == "FALSE";
    case PType::Int: return std::regex_match(reply, kInt);
    // The pattern alone would let "-0" through, so it is ruled out separately.
    case PType::Real: return std::regex_match(reply, kReal) && reply != "-0";
    case PType::Color: return std::regex_match(reply, kColor);
    case PType::Pointer: return std::regex_match(reply, kPointer);
    default: return true;
    }
}

}  // namespace

TEST(ChartCatalog, EveryPathAnswersInItsFormat)
{
    ChartEngine engine;
    const auto& rows = PropertyRegistry::Instance().Rows();
    // Stops the test at once if the registry is nearly empty; the loop below would otherwise pass
    // with little or nothing checked.
    ASSERT_GT(rows.size(), 700u);
    int answered = 0;
    for (const PropertyDef& row : rows) {
        const std::string path = PathOf(row);
        const std::string reply = engine.Doit("? " + path);
        // No satellite list is loaded: its index 1 does not exist. Comets and minor planets start with their
        // default element files, so theirs answers.
        if (row.list == DataList::Satellite) {
            EXPECT_EQ(reply, "") << path;
            continue;
        }
        // Computed values of the sky model and empty lists may answer "" (no value, never invented).
        const bool mayBeEmpty = row.special == Special::SkyPending || row.special == Special::TelescopeOnScreen ||
                                row.special == Special::ClickPosition || row.special == Special::MeasurePoint ||
                                row.special == Special::LookupObject || row.special == Special::LookupName ||
                                row.special == Special::ViewMode || row.special == Special::LastError ||
                                row.special == Special::ListVisibleNo ||  // no object shown yet
                                row.type == PType::Text || row.type == PType::ObjectRef || row.type == PType::Position;
        // An empty reply is excused only for the rows listed above. For any other row it goes on
        // to MatchesType, where an Int, for instance, fails for want of a digit.
        if (!(mayBeEmpty && reply.empty())) {
            EXPECT_TRUE(MatchesType(row.type, reply)) << path << " -> '" << reply << "'";
        }
        ++answered;
    }
    // Satellite rows leave the loop before the count, so more than 700 other rows must have been
    // asked.
    EXPECT_GT(answered, 700);
}

// Relies on a fresh engine: each reply must equal the row's default, and writing that same value
// back must change neither the reply nor the state script as a whole.
TEST(ChartCatalog, DefaultsReadBackAndReplayWithoutChange)
{
    ChartEngine engine;
    const std::string before = engine.WithLock([](ChartExecutor& e) { return e.StateScript(); });
    for (const PropertyDef& row : PropertyRegistry::Instance().Rows()) {
        // Leaves out rows that cannot be assigned, have no default to compare, or belong to a data
        // list or special handling.
        if (!row.writable || row.defaultText.empty() || row.list != DataList::None || row.special != Special::None)
            continue;
        // Numbered rows are tried at their highest index, which also shows that the end of the
        // range is accepted.
        const std::string path = PathOf(row, IsNumbered(row) ? row.indexMax : 1);
        const std::string reply = engine.Doit("? " + path);
        // Text defaults are stored with their quotes but answered without them, so the quotes are
        // put back both for the comparison and for the assignment.
        const std::string assignable = row.type == PType::Text ? "\"" + reply + "\"" : reply;
        EXPECT_EQ(assignable, row.defaultText) << path;
        engine.Doit(path + " = " + assignable);
        EXPECT_EQ(engine.Doit("? " + path), reply) << path;
    }
    // Catches side effects the row-by-row checks miss, such as one assignment altering another
    // property.
    EXPECT_EQ(engine.WithLock([](ChartExecutor& e) { return e.StateScript(); }), before);
}

TEST(ChartCatalog, NumericRangesClampOrRefuse)
{
    ChartEngine engine;
    int checked = 0;
    for (const PropertyDef& row : PropertyRegistry::Instance().Rows()) {
        if (!row.writable || row.special != Special::None || row.list != DataList::None) continue;
        if (row.type != PType::Int && row.type != PType::Real) continue;
        // Only these two rules have an outcome that can be predicted here: the nearest limit, or
        // no change.
        if (row.range != Range::Clamp && row.range != Range::Refuse) continue;
        const std::string path = PathOf(row);
        const std::string before = engine.Doit("? " + path);
        engine.Doit(path + " = 99999999");
        const std::string after = engine.Doit("? " + path);
        // A clamping row must now stand at its maximum, a refusing one at the value it had before.
        EXPECT_EQ(after, row.range == Range::Clamp ? FormatReal(row.max) : before) << path;
        engine.Doit(path + " = -99999999");
        EXPECT_EQ(engine.Doit("? " + path), row.range == Range::Clamp ? FormatReal(row.min) : before) << path;
        // Puts the starting value back, so a limit left in one row cannot influence the rows after
        // it.
        engine.Doit(path + " = " + before);
        ++checked;
    }
    // Guards against the filters above letting through so few rows that the test proves nothing.
    EXPECT_GT(checked, 100);
}

TEST(ChartCatalog, CaseAliasesAndNumberedPaths)
{
    ChartEngine engine;
    struct Case { const char* set; const char* query; const char* reply; };
    // The cases run in order on one engine and build on each other: the grid interval is set to 5,
    // then 3 is refused and 5 remains. Angles wrap instead of being refused, so longitude 190
    // reads 190 - 360 = -170 and roll -90 reads 270, while latitude 91 leaves 35 in place.
    // Altitude 12.6 is rounded to 13.
    const Case cases[] = {
        {"SkyLight.Visible = true", "? Skylight.Visible", "TRUE"},
        {"MilkyWay.Visible = FALSE", "? milkyway.visible", "FALSE"},
        {"Time.TimeZone = 5.5", "? Time.Timezone", "5.5"},
        {"Solar.Moon.Name.Size = 14", "? solar.planet.earth.satellite.moon.name.size", "14"},
        {"DeepSkyObject.FixedMagnitudeLimit = TRUE", "? DeepSky.FixedMagnitudeLimit", "TRUE"},
        {"CoordinatesLine.EquatorialGrid.Visible = TRUE", "? CoordinatesLine.Equatorial2000Grid.Visible", "TRUE"},
        {"CoordinatesLine.Equator.Visible = TRUE", "? CoordinatesLine.Equator2000.Visible", "TRUE"},
        {"Star.Catalog = GSC-ACT", "? Star.Catalog", "GSCACT"},
        {"Star.Catalog = tycho-2", "? Star.Catalog", "TYCHO2"},
        {"Constellation.No88.Selection = FALSE", "? constellation.no88.selection", "FALSE"},
        {"ADF.#40.Visible = TRUE", "? adf.#40.visible", "TRUE"},
        {"CoordinatesLine.EquatorialGrid.Interval = 5", "? CoordinatesLine.EquatorialGrid.Interval", "5"},
        {"CoordinatesLine.EquatorialGrid.Interval = 3", "? CoordinatesLine.EquatorialGrid.Interval", "5"},
        {"Solar.Planet.Vector.Span = 7", "? solar.planet.mercury.vector.span", "7"},
        {"Time.Lock.Set = TRUE", "? Time.Lock.Rise", "FALSE"},
        {"Time.Lock.Offset.ByTheDegree = TRUE", "? Time.Lock.Offset.ByTheMinute", "FALSE"},
        {"Location.Longitude = 190", "? Location.Longitude", "-170"},
        {"Location.Latitude = 91", "? Location.Latitude", "35"},
        {"Location.Altitude = 12.6", "? Location.Height", "13"},
        {"AngleOfField.Roll = -90", "? AngleOfField.Roll", "270"},
        {"TelescopePos.Color = RGB(253,0,0)", "? TelescopePos.Color", "RGB(253,0,0)"},
        {"AngleOfField.Camera = \"ST-7\"", "? AngleOfField.Camera", "ST-7"},
        {"Constellation.No89.Selection = FALSE", "? Constellation.No89.Selection", ""},
        {"ADF.#41.Visible = TRUE", "? ADF.#41.Visible", ""},
    };
    for (const Case& c : cases) {
        // An assignment answers nothing even when it is refused or its path does not exist, as
        // with constellation 89 or slot 41; only the query that follows shows what happened.
        EXPECT_EQ(engine.Doit(c.set), "") << c.set;
        EXPECT_EQ(engine.Doit(c.query), c.reply) << c.set;
    }
    EXPECT_EQ(engine.Doit("? Constellation.No1.JapaneseName"), "アンドロメダ");
    EXPECT_EQ(engine.Doit("? Constellation.Count"), "88");
}
