// The property catalogue of the chart as data: one row per path pattern, in the order Save Velar writes
// them (parents before children, data files before the flags of their objects, colours and fonts last).
#include "ChartData.h"
#include "ChartSmallClasses.h"
#include "ChartStars.h"
#include "PropertyRegistry.h"

#include <initializer_list>

namespace chart {

namespace {

// Magnitudes run backwards: the larger number is the fainter star. These two are the ends shared
// by the star limits below, the bright one passed as min and the faint one as max; the deep-sky
// limits use their own span of -2.0 to 18.0.
constexpr double kMagFaint = 17.2;
constexpr double kMagBright = -2.0;

// One colour or font entry, turned into rows by ColorsAndFonts. The sign of size decides the kind:
// zero or more gives a Size row and a Color row, a negative size gives the Color row alone. r, g
// and b are the default colour.
struct ColorItem {
    const char* stem;  // FONT: "<stem>.Size" and "<stem>.Color"; LINE/MARK: "<stem>.Color"
    int size;          // default font size, -1 for LINE and MARK items
    int r, g, b;
};

// The rows come out in the order of this table. A line and its numbers are two entries, as with
// CoordinatesLine.Meridian (colour only) and CoordinatesLine.Meridian.Number (size 12 and a
// colour), because one entry holds one colour.
const ColorItem kColorItems[] = {
    {"CoordinatesLine.EclipticAxis.X", -1, 64, 128, 128},
    {"CoordinatesLine.EclipticAxis.Z", -1, 64, 128, 128},
    {"Star.Name", 12, 192, 192, 255},
    {"Star.EnglishName", 12, 192, 192, 255},
    {"Star.BayerLetter", 12, 192, 192, 255},
    {"Star.FlamsteedNumber", 12, 192, 192, 255},
    {"Star.Magnitude", 10, 128, 128, 192},
    {"Constellation.Name", 12, 179, 179, 179},
    {"Constellation.EnglishName", 12, 179, 179, 179},
    {"Constellation.Abbreviation", 12, 179, 179, 179},
    {"Constellation.Line", -1, 0, 96, 128},
    {"Constellation.Boundary", -1, 0, 96, 32},
    {"Constellation.Picture.Outline", -1, 0, 80, 80},
    {"Constellation.Picture.Image", -1, 40, 48, 64},
    {"Asterism.Name", 12, 224, 224, 224},
    {"Asterism.Line", -1, 96, 96, 128},
    {"DeepSky.GlobularCluster.Name", 12, 128, 128, 64},
    {"DeepSky.GlobularCluster.CatalogNumber", 12, 128, 128, 64},
    {"DeepSky.GlobularCluster.Magnitude", 10, 128, 128, 64},
    {"DeepSky.GlobularCluster.Mark", -1, 128, 128, 64},
    {"DeepSky.OpenCluster.Name", 12, 80, 80, 160},
    {"DeepSky.OpenCluster.CatalogNumber", 12, 80, 80, 160},
    {"DeepSky.OpenCluster.Magnitude", 10, 80, 80, 160},
    {"DeepSky.OpenCluster.Mark", -1, 80, 80, 160},
    {"DeepSky.PlanetaryNebula.Name", 12, 192, 128, 96},
    {"DeepSky.PlanetaryNebula.CatalogNumber", 12, 192, 128, 96},
    {"DeepSky.PlanetaryNebula.Magnitude", 10, 192, 128, 96},
    {"DeepSky.PlanetaryNebula.Mark", -1, 192, 128, 96},
    {"DeepSky.DiffuseNebula.Name", 12, 160, 48, 48},
    {"DeepSky.DiffuseNebula.CatalogNumber", 12, 160, 48, 48},
    {"DeepSky.DiffuseNebula.Magnitude", 10, 160, 48, 48},
    {"DeepSky.DiffuseNebula.Mark", -1, 160, 48, 48},
    {"DeepSky.SuperNovaRemnant.Name", 12, 128, 128, 128},
    {"DeepSky.SuperNovaRemnant.CatalogNumber", 12, 128, 128, 128},
    {"DeepSky.SuperNovaRemnant.Magnitude", 10, 128, 128, 128},
    {"DeepSky.SupernovaRemnant.Mark", -1, 128, 128, 128},
    {"DeepSky.Compound.Name", 12, 96, 128, 96},
    {"DeepSky.Compound.CatalogNumber", 12, 96, 128, 96},
    {"DeepSky.Compound.Magnitude", 10, 96, 128, 96},
    {"DeepSky.Compound.Mark", -1, 96, 128, 96},
    {"DeepSky.Galaxy.Name", 12, 0, 128, 128},
    {"DeepSky.Galaxy.CatalogNumber", 12, 0, 128, 128},
    {"DeepSky.Galaxy.Magnitude", 10, 0, 128, 128},
    {"DeepSky.Galaxy.Mark", -1, 0, 128, 128},
    {"DeepSky.Outline", -1, 96, 96, 96},
    {"Milkyway.Outline", -1, 108, 108, 108},
    {"MagellanicCloud.Outline", -1, 108, 108, 108},
    {"Solar.Sun.Name", 10, 255, 255, 255},
    {"Solar.Sun.EnglishName", 10, 255, 255, 255},
    {"Solar.Moon.Name", 10, 255, 255, 255},
    {"Solar.Moon.EnglishName", 10, 255, 255, 255},
    {"Solar.Sun.Outline", -1, 255, 255, 255},
    {"Solar.Moon.Outline", -1, 192, 192, 192},
    {"Solar.Earth.Umbra.Outline", -1, 96, 96, 96},
    {"Solar.Earth.Penumbra.Outline", -1, 225, 225, 225},
    {"Solar.Planet.Name", 12, 255, 255, 255},
    {"Solar.Planet.EnglishName", 12, 255, 255, 255},
    {"Solar.Planet.Orbit", -1, 32, 64, 64},
    {"Solar.Planet.OrbitalPlane", -1, 32, 128, 64},
    {"Solar.Planet.Vector", -1, 32, 192, 32},
    {"Solar.Planet.Satellite.Name", 10, 255, 255, 255},
    {"Solar.Planet.Satellite.EnglishName", 10, 255, 255, 255},
    {"Solar.Planet.Satellite.Number", 10, 255, 255, 255},
    {"Solar.Comet.Name", 10, 255, 255, 255},
    {"Solar.Comet.EnglishName", 10, 255, 255, 255},
    {"Solar.Comet.Magnitude", 10, 255, 255, 255},
    {"Solar.Comet.Vector", -1, 32, 192, 32},
    {"Solar.MinorPlanet.Name", 10, 255, 255, 255},
    {"Solar.MinorPlanet.EnglishName", 10, 255, 255, 255},
    {"Solar.MinorPlanet.Magnitude", 10, 255, 255, 255},
    {"Solar.MinorPlanet.Vector", -1, 32, 192, 32},
    {"ArtificialSatellite.Name", 10, 255, 255, 255},
    {"CoordinatesLine.AltAzimuthGrid", -1, 48, 48, 96},
    {"CoordinatesLine.AltAzimuthGrid.Number", 12, 48, 48, 96},
    {"CoordinatesLine.Meridian", -1, 48, 48, 144},
    {"CoordinatesLine.Meridian.Number", 12, 48, 48, 144},
    {"CoordinatesLine.EquatorialGrid", -1, 80, 40, 40},
    {"CoordinatesLine.EquatorialGrid.Number", 12, 80, 40, 40},
    {"CoordinatesLine.Equator", -1, 120, 40, 40},
    {"CoordinatesLine.Equator.Number", 12, 120, 40, 40},
    {"CoordinatesLine.EquatorialDateGrid", -1, 80, 40, 40},
    {"CoordinatesLine.EquatorialDateGrid.Number", 12, 80, 40, 40},
    {"CoordinatesLine.EquatorDate", -1, 120, 40, 40},
    {"CoordinatesLine.EquatorDate.Number", 12, 120, 40, 40},
    {"CoordinatesLine.Equatorial1950Grid", -1, 80, 40, 40},
    {"CoordinatesLine.Equatorial1950Grid.Number", 12, 80, 40, 40},
    {"CoordinatesLine.Equator1950", -1, 120, 40, 40},
    {"CoordinatesLine.Equator1950.Number", 12, 120, 40, 40},
    {"CoordinatesLine.EclipticGrid", -1, 80, 80, 0},
    {"CoordinatesLine.EclipticGrid.Number", 12, 80, 80, 0},
    {"CoordinatesLine.Ecliptic", -1, 104, 104, 0},
    {"CoordinatesLine.Ecliptic.Number", 12, 104, 104, 0},
    {"CoordinatesLine.GalacticGrid", -1, 80, 80, 80},
    {"CoordinatesLine.GalacticGrid.Number", 12, 80, 80, 80},
    {"CoordinatesLine.GalacticEquator", -1, 96, 96, 96},
    {"CoordinatesLine.GalacticEquator.Number", 12, 96, 96, 96},
    {"Compass", 16, 255, 0, 0},
    {"Compass.4PointsOf8Points", 12, 128, 128, 128},
    {"Compass.8PointsOf16Points", 12, 128, 128, 128},
    {"FieldOfView", -1, 128, 128, 128},
    {"AngleOfField", -1, 128, 128, 128},
    {"TelescopePos", -1, 192, 128, 128},
    {"Meteor.Swarm.Radiant.Name", 12, 192, 128, 128},
    {"Meteor.Swarm.Radiant", -1, 192, 128, 128},
    {"ClickData.Mark", -1, 0, 255, 0},
};

// Gives the upper-case spelling that the default texts of Bool rows carry. The Trigger rows below
// write the same FALSE as a literal, so a change here has to be made there too.
std::string BoolText(bool v) { return v ? "TRUE" : "FALSE"; }

// Collects the rows while the section functions below run. Each helper appends one row through Add
// and returns a reference to it, so that the caller can set special, arg, other or the limits. The
// reference points into the vector and may dangle after the next Add, which can move the rows, so
// finish with one row before adding the next.
class Builder {
public:
    // Kept in the order of the Add calls, which is the order of saving; nothing in this builder
    // sorts it.
    std::vector<PropertyDef> rows;

    // Fills what all types have in common and leaves the remaining members at the defaults of
    // PropertyDef. A path added twice is not noticed here, so the loops that compose paths from
    // word lists have to yield distinct ones.
    PropertyDef& Add(std::string spelling, PType type, std::string def)
    {
        PropertyDef row;
        // The key has to be taken before the next line moves the spelling away, which leaves the
        // string with unspecified contents.
        row.key = KeyOf(spelling);
        row.spelling = std::move(spelling);
        row.type = type;
        row.defaultText = std::move(def);
        rows.push_back(std::move(row));
        return rows.back();
    }
    PropertyDef& B(std::string spelling, bool def) { return Add(std::move(spelling), PType::Bool, BoolText(def)); }
    // The bounds are doubles for Int rows as well, since both number types share min, max and
    // range. A row clamps unless told otherwise; Wrap, Refuse and None are for values where going
    // to the nearest bound would be wrong.
    PropertyDef& I(std::string spelling, int def, double min, double max, Range range = Range::Clamp)
    {
        PropertyDef& row = Add(std::move(spelling), PType::Int, std::to_string(def));
        row.min = min, row.max = max, row.range = range;
        return row;
    }
    PropertyDef& R(std::string spelling, double def, double min, double max, Range range = Range::Clamp)
    {
        // The default goes through FormatReal because std::to_string has a fixed six decimals and
        // would write 0.1 as 0.100000.
        PropertyDef& row = Add(std::move(spelling), PType::Real, FormatReal(def));
        row.min = min, row.max = max, row.range = range;
        return row;
    }
    // The quotes are put round the text as it stands, without escaping, so def must not contain a
    // quote itself.
    PropertyDef& T(std::string spelling, std::string def) { return Add(std::move(spelling), PType::Text, "\"" + def + "\""); }
    // A file path that starts out empty. In this catalogue rawPath is set here and nowhere else,
    // which tells these rows from the Text rows made by T.
    PropertyDef& File(std::string spelling)
    {
        PropertyDef& row = Add(std::move(spelling), PType::Text, "\"\"");
        row.rawPath = true;
        return row;
    }
    // The order of names gives the values their numbers, counted from 0, and enumAliases refers to
    // those numbers. A name inserted in the middle shifts the ones after it. The default is given
    // by name and has to be one of the list.
    PropertyDef& E(std::string spelling, std::initializer_list<const char*> names, std::string def)
    {
        PropertyDef& row = Add(std::move(spelling), PType::Enum, std::move(def));
        for (const char* n : names) row.enumNames.emplace_back(n);
        return row;
    }
    PropertyDef& C(std::string spelling, int r, int g, int b)
    {
        return Add(std::move(spelling), PType::Color, FormatColor({r, g, b}));
    }
    // A read-only computed value.
    PropertyDef& Get(std::string spelling, PType type, Special special, int arg = 0, std::string def = {})
    {
        // def stays empty for a value worked out on reading. ConstInt rows are the exception: they
        // carry their number as the default text, as Star.Name.Count does. arg tells rows with the
        // same special apart, such as the fields of a date.
        PropertyDef& row = Add(std::move(spelling), type, std::move(def));
        row.writable = false;
        row.saved = false;
        row.special = special;
        row.arg = arg;
        return row;
    }
    // A row that reads and writes another one (per-object views of a value common to a kind).
    PropertyDef& Same(std::string spelling, PType type, std::string target)
    {
        // The default text is empty and the row is not saved, because the value lives in the
        // target row; saving both would write it twice. target is a lower-case key, not a
        // spelling, and is not checked here, so it has to match the key of another row.
        PropertyDef& row = Add(std::move(spelling), type, {});
        row.special = Special::ReadOther;
        row.saved = false;
        row.other = std::move(target);
        return row;
    }

    static std::string KeyOf(const std::string& spelling) { return PatternKey(spelling); }
};

// Makes an owned string of the folded text, for composing the lower-case keys that go into other.
std::string Lower(std::string_view s) { return FoldAscii(s); }

void View(Builder& b)
{
    // Has neither names nor a default here, since its value comes from its special. It is left out
    // of state files, while the projection, the coordinates, the angle and the centre are saved as
    // rows of their own.
    auto& mode = b.Add("View.Mode", PType::Enum, {});
    mode.special = Special::ViewMode;
    mode.saved = false;
    b.E("View.Projection", {"Zenithal", "Gnomonic", "Planisphere", "Equirectangle", "Aitof", "SolarSystem",
                            "SolarSystemOverLook", "CelestialGlobe", "HemisphereGlobe"}, "Zenithal");
    b.E("View.Coordinate", {"Horizon", "EquatorialDateMean", "Ecliptic", "Galactic"}, "Horizon");
    auto& angle = b.R("View.Angle", 120, 0.1, 360);
    angle.special = Special::ViewAngle;
    b.Get("View.Angle.Maximum", PType::Real, Special::ViewAngleMaximum);
    b.Get("View.Zooming", PType::Bool, Special::ViewZooming);
    b.B("View.Flip.Horizontal", false);
    b.B("View.Flip.Vertical", false);
    b.B("View.Center.Track", false);
    auto& center = b.Add("View.Center", PType::Position, "Hrz(0,45)");
    center.special = Special::ViewCenter;
    // The centre in parts, read-only, so the view is moved by assigning View.Center as a whole.
    // All ten rows share one special and the same arg, which leaves the path as the thing that
    // tells them apart.
    const char* centerParts[] = {"Position.RA", "Position.Dec", "Position.Azimuth", "Position.Altitude",
                                 "Position.EQT_DATE.RA", "Position.EQT_DATE.Dec", "Position.Lambda",
                                 "Position.Beta", "Position.Longitude", "Position.Latitude"};
    for (const char* part : centerParts) b.Get(std::string("View.Center.") + part, PType::Real, Special::SkyPending);
    b.B("View.StraightTheHorizon", false);
    b.Get("View.TheHorizonIsStraight", PType::Bool, Special::TheHorizonIsStraight);
    b.B("View.AtmosphericRefraction", true);
    b.B("View.Subpixel", true);
    b.B("View.Trace", false);
    b.B("View.Trace.InTheAnimationOnly", true);
}

// One moment is shown in three ways: as Time, as Time.JD and as the fields from Year to Second.
// None of them is saved as a row, so a state file cannot hold values that disagree.
void TimeAndSite(Builder& b)
{
    auto& time = b.Add("Time", PType::Time, {});
    time.special = Special::Time;
    time.saved = false;  // written as the first lines of a state file
    // Both bounds are 0 and the range is None: with the default Clamp these bounds would leave 0
    // as the one possible date.
    auto& jd = b.R("Time.JD", 0, 0, 0, Range::None);
    jd.special = Special::TimeJd;
    jd.saved = false;
    const char* fields[] = {"Time.Year", "Time.Month", "Time.Day", "Time.Hour", "Time.Minute"};
    // arg is the position in the date, from 0 for the year to 4 for the minute. The seconds follow
    // as 5, outside the loop because they are a Real row.
    for (int i = 0; i < 5; ++i) b.Get(fields[i], PType::Int, Special::TimeField, i);
    b.Get("Time.Second", PType::Real, Special::TimeField, 5);
    b.R("Time.Timezone", 9.0, -14, 14);
    b.B("Time.Lock.Rise", true);
    // Rise and Set are one stored choice. Set is the negation of time.lock.rise, hence the default
    // false against true there, and it is not saved, or a file could hold both as TRUE. The minute
    // and degree offsets below are paired in the same way.
    auto& set = b.B("Time.Lock.Set", false);
    set.special = Special::Negation, set.other = "time.lock.rise", set.saved = false;
    b.I("Time.Lock.Offset", 0, -120, 120);
    b.B("Time.Lock.Offset.ByTheMinute", true);
    auto& deg = b.B("Time.Lock.Offset.ByTheDegree", false);
    deg.special = Special::Negation, deg.other = "time.lock.offset.bytheminute", deg.saved = false;
    // Stands after the rows that say how to lock, so a state file read from top to bottom has the
    // edge and the offset in place before the lock itself is switched.
    b.B("Time.Lock", false);

    // Longitude wraps because its scale is a circle: 190 is the same meridian as -170. Latitude
    // has no such equal outside -90 to 90 and is refused; clamping 95 would put the site on the
    // pole unasked.
    b.R("Location.Longitude", 135.0, -180, 180, Range::Wrap);
    b.R("Location.Latitude", 35.0, -90, 90, Range::Refuse);
    b.I("Location.Altitude", 0, -500, 9000);
    b.Get("Location.Height", PType::Real, Special::LocationHeight);
    // The whole site in one row. It is not saved because longitude, latitude and altitude above
    // already are.
    auto& site = b.Add("Location", PType::Site, {});
    site.special = Special::Location;
    site.saved = false;
}

// Switches for handling the chart, mixed with the results of clicking, measuring and looking up.
// The results are read-only or unsaved, since they belong to the session and not to a stored
// chart.
void Interaction(Builder& b)
{
    b.B("Operation.MoveView", true);
    b.B("Operation.ClickData", true);
    b.B("Operation.ClickZoom", false);
    b.B("Info.Visible", false);
    b.B("Skylight.Visible", false);
    b.B("Animation.Stop", true).saved = false;  // a state file never starts an animation
    // The step may have either sign, whereas the interval has a floor of 50 and so cannot become
    // zero or negative.
    b.R("Animation.Step", 60, -1e7, 1e7);
    b.I("Animation.Interval", 1000, 50, 60000);

    auto& click = b.Add("ClickData.Object", PType::ObjectRef, "\"\"");
    click.special = Special::ClickObject;
    click.saved = false;
    b.Get("ClickData.Position.Ra", PType::Real, Special::ClickPosition, 0);
    b.Get("ClickData.Position.Dec", PType::Real, Special::ClickPosition, 1);
    b.B("ClickData.Constellation", true);

    b.B("Measure.Visible", false);
    b.Get("Measure.Connecting", PType::Bool, Special::MeasureConnecting);
    // arg numbers the four coordinates in one run: 0 and 1 for the origin, 2 and 3 for the end,
    // right ascension first. The click position above uses 0 and 1 in the same order.
    b.Get("Measure.Origin.Position.RA", PType::Real, Special::MeasurePoint, 0);
    b.Get("Measure.Origin.Position.DEC", PType::Real, Special::MeasurePoint, 1);
    b.Get("Measure.End.Position.RA", PType::Real, Special::MeasurePoint, 2);
    b.Get("Measure.End.Position.DEC", PType::Real, Special::MeasurePoint, 3);

    auto& lookup = b.Add("Lookup", PType::Text, "\"\"");
    lookup.special = Special::Lookup;
    lookup.saved = false;
    b.Get("Lookup.Count", PType::Int, Special::LookupCount);
    // 100 is a fixed ceiling for the index, whatever Lookup.Count returns. The object and name
    // rows describe the same results, so they need the same ceiling.
    b.Get("Lookup.No%d.Object", PType::ObjectRef, Special::LookupObject).indexMax = 100;
    b.Get("Lookup.No%d.Name", PType::Text, Special::LookupName).indexMax = 100;
    b.Get("Engine.LastError", PType::Text, Special::LastError);
}

// The order of the rows counts when a state file is read back: the files of the star catalogues
// come before the choice of Star.Catalog, and the limits before the switch between automatic and
// fixed. The numbers of named stars and novae are taken from the tables when the property
// catalogue is built.
void Stars(Builder& b)
{
    b.B("Star.Visible", true);
    b.B("Star.Name.Visible", true);
    b.R("Star.AutoMagnitudeLimit.Minimum", 8.0, kMagBright, kMagFaint);
    b.Get("Star.AutoMagnitudeLimit.Minimum.Default", PType::Real, Special::StarMinimumDefault);
    // Maximum is the bright end and Minimum the faint end, so at the defaults Maximum is the
    // smaller number: -2.0 against 8.0.
    b.R("Star.FixedMagnitudeLimit.Maximum", -2.0, kMagBright, kMagFaint);
    b.R("Star.FixedMagnitudeLimit.Minimum", 8.0, kMagBright, kMagFaint);
    b.R("Star.Brightness", 1.0, 0.1, 10.0);
    const std::pair<const char*, bool> labels[] = {{"JapaneseName", true}, {"EnglishName", false},
                                                   {"BayerLetter", false}, {"FlamsteedNumber", false},
                                                   {"VariableName", false}, {"Magnitude", false}};
    // Three rows for each label: its switch, whether a limit applies to it, and that limit.
    // BayerLetter gives Star.BayerLetter.Visible, Star.BayerLetter.MagnitudeLimit and
    // Star.BayerLetter.MagnitudeLimit.Minimum. The Japanese name alone starts switched on.
    for (const auto& [label, def] : labels) {
        const std::string stem = std::string("Star.") + label;
        b.B(stem + ".Visible", def);
        b.B(stem + ".MagnitudeLimit", false);
        b.R(stem + ".MagnitudeLimit.Minimum", 4.0, kMagBright, kMagFaint);
    }
    b.B("Star.ProperMotion", true);
    // The default equals the faint bound, so until it is lowered this limit excludes no magnitude
    // of the permitted range.
    b.R("Star.ProperMotion.MagnitudeLimit.Minimum", 17.2, kMagBright, kMagFaint);
    b.File("Star.Catalog.Gsc.File");
    b.File("Star.Catalog.Tycho.File");
    b.File("Star.Catalog.Tycho2.File");
    auto& cat = b.E("Star.Catalog", {"Hipparcos", "GSCACT", "TYCHO2", "TYCHO"}, "Hipparcos");
    // The numbers are positions in the list of names: Hipparcos is 0, so GSCACT is 1 and TYCHO2 is
    // 2. A name inserted before them means changing these numbers.
    cat.enumAliases = {{"gsc-act", 1}, {"tycho-2", 2}};
    b.B("Star.Catalog.Switch", false);
    auto& sw = b.E("Star.Catalog.Switch.Catalog", {"GSCACT", "TYCHO2", "TYCHO"}, "TYCHO2");
    // This list has no Hipparcos, so the same aliases sit one lower, at 0 and 1. With the numbers
    // of Star.Catalog, gsc-act would select TYCHO2.
    sw.enumAliases = {{"gsc-act", 0}, {"tycho-2", 1}};
    for (const char* cls : {"Star", "Galaxy", "Blend", "NonStar", "Artifact"})
        b.B(std::string("Star.Catalog.Gsc.") + cls + ".Visible", true);
    // The single stored choice between the automatic and the fixed limit, written after its limits.
    auto& autoLimit = b.B("Star.AutoMagnitudeLimit", true);
    autoLimit.special = Special::StarAuto;
    // The counterpart of the automatic limit, with the opposite default. It is not saved, as the
    // automatic row already settles the choice.
    auto& fixedLimit = b.B("Star.FixedMagnitudeLimit", false);
    fixedLimit.special = Special::StarFixed;
    fixedLimit.saved = false;

    // Bounds the rows with an index into the named stars. LinkNamedStars keeps one entry for each
    // of these stars, -1 for one that the loaded data lacks, so this bound fits whichever set of
    // catalogues is in use.
    const int named = NamedBrightStarCount();
    b.Get("Star.Name.Count", PType::Int, Special::ConstInt, 0, std::to_string(named));
    b.Get("Star.NameNo%d.Name", PType::Text, Special::StarName).indexMax = named;
    b.B("Star.NameNo%d.Visible", true).indexMax = named;
    b.Get("Star.NameTblAmount", PType::Int, Special::CatalogData, 0);
    b.Get("Star.NameTblPtr", PType::Pointer, Special::PointerTable);
    for (const char* cls : {"SuperNova", "Nova", "NearbyStars", "JapaneseStarNames"}) {
        b.B(std::string(cls) + ".Visible", false);
        b.B(std::string(cls) + ".Name.Visible", false);
    }
    // Both classes share the special SmallClassName, so arg carries the class. The number of
    // objects serves twice, as the value of Count and as the bound of the index.
    for (SmallClass cls : {SmallClass::Nova, SmallClass::SuperNova}) {
        const std::string key(SmallClassKey(cls));
        const int count = int(SmallClassObjects(cls).size());
        b.Get(key + ".Count", PType::Int, Special::ConstInt, 0, std::to_string(count));
        b.Get(key + ".No%d.Name", PType::Text, Special::SmallClassName, int(cls)).indexMax = count;
    }
}

void ConstellationsAndOverlays(Builder& b)
{
    // The same number bounds the rows of single constellations and is published as
    // Constellation.Count, so a loop up to that count stays within the rows.
    const int count = int(Constellations().size());
    b.Get("Constellation.Count", PType::Int, Special::ConstInt, 0, std::to_string(count));
    b.B("Constellation.No%d.Selection", true).indexMax = count;
    b.Get("Constellation.No%d.JapaneseName", PType::Text, Special::ConstellationName).indexMax = count;
    b.B("Constellation.JapaneseName.Visible", true);
    b.B("Constellation.EnglishName.Visible", false);
    b.B("Constellation.Abbreviation.Visible", false);
    b.B("Constellation.Line.Visible", true);
    b.B("Constellation.Boundary.Visible", false);
    b.B("Constellation.Picture.Visible", false);
    b.B("Constellation.Picture.Image.Visible", true);
    b.B("Constellation.Picture.Outline.Visible", false);
    b.Get("Constellation.NameTblPtr", PType::Pointer, Special::PointerTable);
    b.Get("Constellation.NameDataPtr", PType::Pointer, Special::PointerTable);
    b.B("Asterism.Visible", false);
    b.B("Asterism.Name.Visible", false);
    b.Get("Asterism.Count", PType::Int, Special::ConstInt, 0, std::to_string(Asterisms().size()));
    // Shares SmallClassName with the novae. arg is -1 in place of a class, since asterisms come
    // from their own table and not from SmallClassObjects.
    b.Get("Asterism.No%d.Name", PType::Text, Special::SmallClassName, -1).indexMax = int(Asterisms().size());
    for (const char* cls : {"ChineseConstellation", "JapaneseCalendar"}) {
        b.B(std::string(cls) + ".Visible", false);
        b.B(std::string(cls) + ".Name.Visible", false);
    }

    b.B("Milkyway.Visible", true);
    b.B("Milkyway.Image.Visible", false);
    b.B("Milkyway.Outline.Visible", true);
    b.R("Milkyway.Image.Brightness", 1.0, 0.1, 5.0);
    b.B("MagellanicCloud.Visible", true);
    b.B("MagellanicCloud.Image.Visible", false);
    b.B("MagellanicCloud.Outline.Visible", true);
    b.R("MagellanicCloud.Image.Brightness", 0.25, 0.1, 5.0);
}

// Labels are switched at two levels: one global row for each label, then one row for each
// catalogue or kind with that label. The global rows come first because assigning one overwrites
// those below it; in the other order a state file would wipe out its own exceptions.
void DeepSky(Builder& b)
{
    for (std::string_view label : DeepSkyLabels()) {
        // Mark and Number alone start visible at the global level; the rows of single catalogues
        // and kinds default to TRUE whatever the label.
        auto& row = b.B("DeepSky." + std::string(label) + ".Visible", label == "Mark" || label == "Number");
        row.special = Special::DeepSkyLabel;
    }
    // `other` names the global label whose assignment overwrites these (Save Velar compares with it).
    for (auto group : {DeepSkyCatalogues(), DeepSkyKinds()})
        for (std::string_view part : group)
            for (std::string_view label : DeepSkyLabels())
                b.B("DeepSky." + std::string(part) + "." + std::string(label) + ".Visible", true).other =
                    "deepsky." + Lower(label) + ".visible";
    b.B("DeepSky.VisibleByBinocular", false);
    b.B("DeepSky.VisibleByTelescope", false);
    // As with the stars, Minimum is the faint end and Maximum the bright one, and both stand
    // before the switch that puts them to use.
    b.R("DeepSky.FixedMagnitudeLimit.Minimum", 12.5, -2.0, 18.0);
    b.R("DeepSky.FixedMagnitudeLimit.Maximum", 0.0, -2.0, 18.0);
    b.B("DeepSky.FixedMagnitudeLimit", false);
    b.B("DeepSky.Outline.Visible", false);
    b.B("DeepSky.Image.Visible", false);
    b.R("DeepSky.Image.Brightness", 1.0, 0.2, 1.3);
    b.Get("DeepSky.DataPtr", PType::Pointer, Special::PointerTable);
    b.Get("DeepSky.Name.Count", PType::Int, Special::CatalogData, 1);
    b.Get("DeepSky.NameNo%d.No", PType::Int, Special::CatalogData, 2);
    b.Get("DeepSky.No%d.Name", PType::Text, Special::CatalogData, 3);

    for (const char* cls : {"NicknamesOfStars", "DistanceToStars", "Pulsar", "XraySource", "InfraredSource",
                            "ClusterOfGalaxies", "H2Region", "LocalGroupOfGalaxies"}) {
        b.B(std::string(cls) + ".Visible", false);
        b.B(std::string(cls) + ".Name.Visible", false);
    }
}

// Grids and single circles get the same two switches. A spacing makes sense for the grids alone,
// so Interval has a loop of its own over a shorter list, and a new grid has to be entered in both
// lists.
void CoordinateLines(Builder& b)
{
    for (const char* line : {"AltAzimuthGrid", "Meridian", "Equatorial2000Grid", "Equator2000",
                             "EquatorialDateGrid", "EquatorDate", "Equatorial1950Grid", "Equator1950",
                             "EclipticGrid", "Ecliptic", "GalacticGrid", "GalacticEquator"}) {
        const std::string stem = std::string("CoordinatesLine.") + line;
        b.B(stem + ".Visible", false);
        b.B(stem + ".Number.Visible", false);
    }
    for (const char* grid : {"AltAzimuthGrid", "Equatorial2000Grid", "EquatorialDateGrid", "Equatorial1950Grid",
                             "EclipticGrid", "GalacticGrid"}) {
        // Two conditions apply: the bounds 1 to 10 and the list of allowed values. 3 lies within
        // the bounds but is not in the list, so the bounds alone would not be enough.
        auto& row = b.I(std::string("CoordinatesLine.") + grid + ".Interval", 10, 1, 10, Range::Refuse);
        row.allowedInts = {10, 5, 2, 1};
    }
    for (const char* cls : {"GalacticCenterAndPole", "SolarMotion"}) {
        b.B(std::string(cls) + ".Visible", false);
        b.B(std::string(cls) + ".Name.Visible", false);
    }
}

// The settings common to the planets come first, then the rows of each planet, the Sun, the Moon
// and the moons of the table. The Moon is written out by hand because it has a surface, an outline
// and an age, which the moons from PlanetMoons do not get.
void SolarSystem(Builder& b)
{
    b.B("Solar.Planet.Name.Visible", true);
    b.I("Solar.Planet.Disk.Multiplier", 1, 1, 500);
    b.B("Solar.Planet.Vector.Visible", true);
    b.I("Solar.Planet.Vector.Span", 1, 1, 100);
    b.I("Solar.Planet.Vector.Multiplier", 1, 1, 100);
    for (std::string_view word : PlanetWords()) {
        const std::string stem = "Solar.Planet." + std::string(word);
        b.B(stem + ".Visible", true);
        b.B(stem + ".JapaneseName.Visible", true);
        b.B(stem + ".EnglishName.Visible", false);
        b.B(stem + ".Magnitude.Visible", false);
        b.B(stem + ".Date.Visible", false);
        b.B(stem + ".Orbit.InTheSky.Visible", false);
        b.B(stem + ".Orbit.Visible", true);
        b.B(stem + ".OrbitalPlane.Visible", false);
        b.B(stem + ".EclipticPlane.Visible", false);
        b.B(stem + ".Orbit.Perpendicular.Visible", false);
        // Views of the three common rows above: assigning the vector span of one planet changes it
        // for all planets. The other switches of a planet are its own.
        b.Same(stem + ".Vector.Visible", PType::Bool, "solar.planet.vector.visible");
        b.Same(stem + ".Vector.Span", PType::Int, "solar.planet.vector.span");
        b.Same(stem + ".Vector.Multiplier", PType::Int, "solar.planet.vector.multiplier");
    }
    b.B("Solar.Sun.Surface.Visible", true);
    b.B("Solar.Sun.Outline.Visible", false);
    b.B("Solar.Sun.JapaneseName.Visible", true);
    b.B("Solar.Sun.EnglishName.Visible", false);
    b.B("Solar.Sun.Date.Visible", false);
    b.B("Solar.Sun.Halo.Visible", true);
    b.R("Solar.Sun.Disk.MinimumSize", 10, 0, 100);
    const std::string moon = "Solar.Planet.Earth.Satellite.Moon";
    b.B(moon + ".Surface.Visible", true);
    b.B(moon + ".Outline.Visible", false);
    b.B(moon + ".JapaneseName.Visible", true);
    b.B(moon + ".EnglishName.Visible", false);
    b.B(moon + ".Date.Visible", false);
    b.R(moon + ".Disk.MinimumSize", 10, 0, 100);
    b.Get(moon + ".Age", PType::Real, Special::SkyPending);
    b.B("Solar.Planet.Earth.Umbra.Outline.Visible", false);
    b.B("Solar.Planet.Earth.Penumbra.Outline.Visible", false);
    for (const PlanetMoonName& m : PlanetMoons()) {
        std::string planet(m.planet);
        // The name must not be empty and has to start with a lower-case ASCII letter: j is 9
        // places after a, so it becomes J. A name that already has its capital would be turned
        // into something else.
        planet[0] = char(planet[0] - 'a' + 'A');
        const std::string stem = "Solar.Planet." + planet + ".Satellite." + std::string(m.english);
        b.B(stem + ".Visible", false);
        b.B(stem + ".JapaneseName.Visible", true);
        b.B(stem + ".EnglishName.Visible", false);
        b.B(stem + ".Number.Visible", false);
    }
}

// Comets and minor planets get the same rows with the same defaults, tail flags included; the stem
// and the DataList value are all that differs. Artificial satellites and meteor radiants follow
// with shorter sets of their own.
void ElementObjects(Builder& b)
{
    const std::pair<const char*, DataList> kinds[] = {{"Comet", DataList::Comet}, {"MinorPlanet", DataList::MinorPlanet}};
    for (const auto& entry : kinds) {
        const char* kind = entry.first;
        const DataList list = entry.second;  // a plain variable: lambdas below capture it
        const std::string stem = std::string("Solar.") + kind;
        const std::string key = Lower(stem);
        // Stands first among the rows of its kind, because the file supplies the objects that the
        // indexed flags below refer to. arg says which list it fills.
        auto& file = b.File(stem + ".File");
        file.special = Special::ElementFile;
        file.arg = int(list);
        b.Get(stem + ".Count", PType::Int, Special::ListCount, int(list));
        b.Get(stem + ".CountOfVisible", PType::Int, Special::ListCountVisible, int(list));
        auto& vno = b.Get(stem + ".vno%d.No", PType::Int, Special::ListVisibleNo, int(list));
        vno.list = list;
        b.B(stem + ".Vector.Visible", true);
        b.I(stem + ".Vector.Span", 1, 1, 100);
        b.I(stem + ".Vector.Multiplier", 1, 1, 100);
        b.B(stem + ".Orbit.Perpendicular.Visible", false);
        b.B(stem + ".OrbitalPlane.Visible", false);
        b.B(stem + ".EclipticPlane.Visible", false);
        // Ties an indexed row to a list in place of a fixed indexMax. The lists change with the
        // file and with the add and remove triggers, so their length cannot be given when the
        // catalogue is built.
        auto perObject = [&](PropertyDef& row) -> PropertyDef& { row.list = list; return row; };
        const std::pair<const char*, bool> flags[] = {
            {"Visible", false},           {"JapaneseName.Visible", false}, {"EnglishName.Visible", false},
            {"Magnitude.Visible", false}, {"Date.Visible", false},         {"Orbit.InTheSky.Visible", false},
            {"Orbit.Visible", true},      {"IonTail.Visible", true},       {"DustTail.Visible", true},
            {"IonTail.Surface.Visible", true}, {"DustTail.Surface.Visible", true},
            {"IonTail.Outline.Visible", false}, {"DustTail.Outline.Visible", false}};
        // The object itself, its names, magnitude and date start hidden, while its orbit and tails
        // start TRUE and need no further switch.
        for (const auto& [flag, def] : flags) perObject(b.B(stem + ".no%d." + flag, def));
        const char* texts[] = {"Id", "Name", "JapaneseName", "EnglishName"};
        // The position in texts is the arg: 0 for Id, 1 for Name, 2 for JapaneseName and 3 for
        // EnglishName. The satellite rows further down use 0 and 1 as well, so this order cannot
        // be changed for comets alone.
        for (int i = 0; i < 4; ++i) perObject(b.Get(stem + ".no%d." + texts[i], PType::Text, Special::ElementText, i));
        // Values common to a kind, seen through one object: a change made for one comet holds for
        // all of them. The target is built from key, the folded stem, as in
        // solar.comet.vector.visible.
        perObject(b.Same(stem + ".vno%d.Vector.Visible", PType::Bool, key + ".vector.visible"));
        perObject(b.Same(stem + ".no%d.Vector.Visible", PType::Bool, key + ".vector.visible"));
        perObject(b.Same(stem + ".no%d.Vector.Span", PType::Int, key + ".vector.span"));
        perObject(b.Same(stem + ".no%d.Vector.Multiplier", PType::Int, key + ".vector.multiplier"));
        perObject(b.Same(stem + ".no%d.Orbit.Perpendicular.Visible", PType::Bool, key + ".orbit.perpendicular.visible"));
        perObject(b.Same(stem + ".no%d.OrbitalPlane.Visible", PType::Bool, key + ".orbitalplane.visible"));
        perObject(b.Same(stem + ".no%d.EclipticPlane.Visible", PType::Bool, key + ".eclipticplane.visible"));
        // Triggers stand for an action and not for a state, so they are left out of state files,
        // where a stored one could repeat the action on loading. DataAdd has no index because its
        // object does not exist yet; update and remove name theirs.
        auto& add = b.Add(stem + ".DataAdd", PType::Trigger, "FALSE");
        add.special = Special::DataAdd, add.arg = int(list), add.saved = false;
        auto& update = perObject(b.Add(stem + ".no%d.DataUpdate", PType::Trigger, "FALSE"));
        update.special = Special::DataUpdate, update.arg = int(list), update.saved = false;
        auto& remove = perObject(b.Add(stem + ".no%d.DataRemove", PType::Trigger, "FALSE"));
        remove.special = Special::DataRemove, remove.arg = int(list), remove.saved = false;
        b.Get(stem + ".DataPtr", PType::Pointer, Special::ElementPointer, int(list));
    }

    b.Get("ArtificialSatellite.Count", PType::Int, Special::ListCount, int(DataList::Satellite));
    b.B("ArtificialSatellite.Name.Visible", false);
    b.B("ArtificialSatellite.Number.Visible", false);
    b.B("ArtificialSatellite.No%d.Visible", false).list = DataList::Satellite;
    // Satellites use the text slots of the comets: Name is arg 1 there too, and Number takes arg
    // 0, which comets show as Id.
    b.Get("ArtificialSatellite.No%d.Name", PType::Text, Special::ElementText, 1).list = DataList::Satellite;
    b.Get("ArtificialSatellite.No%d.Number", PType::Text, Special::ElementText, 0).list = DataList::Satellite;

    for (const MeteorShowerName& shower : MeteorShowers())
        b.B("Meteor.Swarm." + std::string(shower.key) + ".Radiant.Visible", false);
}

void FramesAndMarkers(Builder& b)
{
    b.B("FieldOfView.Visible", false);
    b.R("FieldOfView.Angle", 1.0, 0.01, 20);
    // The rows that the camera frame, the mosaic and the telescope frame have in common. The
    // callers pass false for full and write the Visible row themselves: the camera name or the
    // mosaic layout comes between it and the frame, and the telescope frame starts TRUE where this
    // one would start FALSE.
    auto frame = [&b](const std::string& stem, bool full) {
        if (full) b.B(stem + ".Visible", false);
        b.I(stem + ".FocalLength", 1000, 10, 1000000);
        b.R(stem + ".HorizontalSize", 13.8, 0.1, 1000);
        b.R(stem + ".VerticalSize", 9.2, 0.1, 1000);
        // An angle on a circle, so it wraps: 370 means the same roll as 10, and clamping it to 360
        // would turn the frame back.
        b.R(stem + ".Roll", 0, 0, 360, Range::Wrap);
    };
    b.B("AngleOfField.Visible", false);
    b.T("AngleOfField.Camera", "None");
    frame("AngleOfField", false);
    b.B("AngleOfField.Guider.Visible", false);
    // Guider sizes may be 0 and start there, unlike the frame sizes with their floor of 0.1.
    b.R("AngleOfField.Guider.HorizontalSize", 0, 0, 1000);
    b.R("AngleOfField.Guider.VerticalSize", 0, 0, 1000);
    b.R("AngleOfField.Guider.Distance", 0, 0, 1000);
    b.B("AngleOfField.StickOnScreen", false).saved = false;
    b.B("MosaicOfField.Visible", false);
    b.I("MosaicOfField.Row", 2, 1, 20);
    b.I("MosaicOfField.Column", 2, 1, 20);
    b.R("MosaicOfField.Overlap", 0.1, 0, 0.9);
    frame("MosaicOfField", false);
    b.B("MosaicOfField.StickOnScreen", false).saved = false;

    auto& scope = b.Add("TelescopePos", PType::Position, {});
    scope.special = Special::TelescopePos;
    b.B("TelescopePos.Visible", false);
    b.Get("TelescopePos.OnScreen", PType::Bool, Special::TelescopeOnScreen);
    b.B("TelescopePos.AngleOfField.Visible", true);
    frame("TelescopePos.AngleOfField", false);
    b.B("TelescopePos.AngleOfField.Guider.Visible", false);
    b.R("TelescopePos.AngleOfField.Guider.HorizontalSize", 0, 0, 1000);
    b.R("TelescopePos.AngleOfField.Guider.VerticalSize", 0, 0, 1000);
    b.R("TelescopePos.AngleOfField.Guider.Distance", 0, 0, 1000);
}

// Three pattern rows cover all the slots, %d in the path standing for the slot. They describe the
// same object, so each needs the same bound. The file comes before the flags of its slot.
void UserObjects(Builder& b)
{
    constexpr int kSlots = 40;
    auto& file = b.File("ADF.#%d.File");
    file.indexMax = kSlots;
    file.special = Special::AdfFile;
    b.B("ADF.#%d.Visible", false).indexMax = kSlots;
    b.B("ADF.#%d.Name.Visible", false).indexMax = kSlots;
}

// Star.Magnitude becomes Star.Magnitude.Size with 10 and Star.Magnitude.Color with 128, 128, 192;
// Constellation.Line has size -1 and becomes Constellation.Line.Color alone.
void ColorsAndFonts(Builder& b)
{
    for (const ColorItem& item : kColorItems) {
        const std::string stem(item.stem);
        if (item.size >= 0) b.I(stem + ".Size", item.size, 0, 30);
        b.C(stem + ".Color", item.r, item.g, item.b);
    }
}

}  // namespace

// The order of the calls is the order of the rows and so of a state file; a section can be moved
// only if none of its rows has to precede or follow those of another. Each call builds a new
// vector and reads the counts of the tables again.
std::vector<PropertyDef> BuildCatalog()
{
    Builder b;
    View(b);
    TimeAndSite(b);
    Interaction(b);
    Stars(b);
    ConstellationsAndOverlays(b);
    DeepSky(b);
    CoordinateLines(b);
    SolarSystem(b);
    ElementObjects(b);
    FramesAndMarkers(b);
    UserObjects(b);
    ColorsAndFonts(b);
    // rows is a member of b and not a local variable, so the return would copy the whole vector
    // without std::move.
    return std::move(b.rows);
}

}  // namespace chart
