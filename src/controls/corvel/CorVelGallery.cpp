// The chart window in the gallery: the default view, the whole sky and a 2-degree field around the
// Pleiades, each once with the converted chart data and once with the built-in minimum (the pictures with
// the data are drawn only when the gallery is asked for them with --chart-data, and then fail when the data
// is missing rather than draw the minimum in its place);
// Jupiter and its four great moons in a field of a third of a degree, Saturn and its eight major moons in
// one of 0.12 degrees (twelve hours earlier, when their names stand clear of each other); a summer evening
// with the Milky Way drawn as an image; the winter evening's sky with the Chinese figures and names instead
// of the western ones; the solar system seen from the ecliptic pole out to Jupiter's orbit; comet Hale-Bopp
// with both tails; the noon sky of the same day with 空の明るさ on, its labels and lines on the blue sky.
#include "ChartCatalogs.h"
#include "CorVel.h"
#include "FwPaths.h"
#include "Gallery.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

enum class Data { Current, Converted, BuiltIn };

// The converted chart data as installed, or null after telling the gallery why the picture is not drawn.
std::shared_ptr<const chart::SkyCatalogs> ConvertedData()
{
    if (!AfxGalleryAsked("chart-data")) {
        AfxGallerySkip("drawn with the converted chart data only when asked for with --chart-data");
        return nullptr;
    }
    const std::string dir = std::string(AfxGetShareDir().GetString()) + "/chart";
    auto catalogs = chart::LoadCatalogs(dir);
    if (!catalogs) {
        AfxGalleryFail("the converted chart data is missing from " + dir);
        return nullptr;
    }
    if (!catalogs->refused.empty()) {
        std::string why = "the converted chart data in " + dir + " is incomplete:";
        for (const std::string& r : catalogs->refused) why += " " + r + ";";
        why.pop_back();
        AfxGalleryFail(why);
        return nullptr;
    }
    return catalogs;
}

std::unique_ptr<CWnd> OpenChart(const char* view, Data data)
{
    if (data == Data::Converted) {
        auto catalogs = ConvertedData();
        if (!catalogs) return nullptr;
        chart::SetCurrentCatalogs(std::move(catalogs));
    } else {
        chart::SetCurrentCatalogs(data == Data::BuiltIn ? chart::BuiltInCatalogs() : nullptr);
    }
    auto chartWnd = std::make_unique<CCorVel>();
    if (!chartWnd->Create("星図", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 960, 540), nullptr, 1))
        return nullptr;
    // The chart bar's start-up settings at a fixed time and site (Tokyo, a winter evening).
    chartWnd->Doit("Initialize Velar; Location = location(139.69, 35.69, 40); Time.Timezone = 9;"
                   "Time = UT(2024,12,15,12,0,0); View.Subpixel = TRUE; CoordinatesLine.EquatorialGrid.Visible = TRUE;"
                   "CoordinatesLine.Ecliptic.Visible = TRUE; Constellation.Boundary.Visible = TRUE");
    chartWnd->Doit(view);
    chartWnd->Doit("Show Velar");
    QCoreApplication::processEvents();
    return chartWnd;
}

constexpr const char* kDefault = "View.Mode = Mode(HRZ); View.Center = Hrz(0, 45); View.Angle = 60";
constexpr const char* kWhole = "View.Projection = Aitof; View.Coordinate = EquatorialDateMean; View.Angle = 360;"
                               "View.Center = EQT(6, 0); Constellation.Boundary.Visible = FALSE";
constexpr const char* kJupiter = "View.Mode = Mode(EQT); View.Center = Solar.Planet.Jupiter; View.Angle = 0.33;"
                                 "Solar.Planet.Jupiter.Satellite.Io.Visible = TRUE; Solar.Planet.Jupiter.Satellite.Europa.Visible = TRUE;"
                                 "Solar.Planet.Jupiter.Satellite.Ganymede.Visible = TRUE;"
                                 "Solar.Planet.Jupiter.Satellite.Callisto.Visible = TRUE";
constexpr const char* kSaturn = "Time = UT(2024,12,15,0,0,0); View.Mode = Mode(EQT); View.Center = Solar.Planet.Saturn; View.Angle = 0.12;"
                                "Solar.Planet.Saturn.Satellite.Mimas.Visible = TRUE; Solar.Planet.Saturn.Satellite.Enceladus.Visible = TRUE;"
                                "Solar.Planet.Saturn.Satellite.Tethys.Visible = TRUE; Solar.Planet.Saturn.Satellite.Dione.Visible = TRUE;"
                                "Solar.Planet.Saturn.Satellite.Rhea.Visible = TRUE; Solar.Planet.Saturn.Satellite.Titan.Visible = TRUE;"
                                "Solar.Planet.Saturn.Satellite.Hyperion.Visible = TRUE; Solar.Planet.Saturn.Satellite.Iapetus.Visible = TRUE";
constexpr const char* kMilkyWayImage = "View.Mode = Mode(HRZ); View.Center = Hrz(0, 45); View.Angle = 60;"
                                       "Time = UT(2024,8,15,12,0,0); Milkyway.Image.Visible = TRUE;"
                                       "Milkyway.Outline.Visible = FALSE; MagellanicCloud.Image.Visible = TRUE;"
                                       "MagellanicCloud.Outline.Visible = FALSE";
constexpr const char* kChinese = "View.Mode = Mode(HRZ); View.Center = Hrz(0, 45); View.Angle = 60;"
                                 "Constellation.Line.Visible = FALSE; Constellation.JapaneseName.Visible = FALSE;"
                                 "Constellation.Boundary.Visible = FALSE; ChineseConstellation.Visible = TRUE;"
                                 "ChineseConstellation.Name.Visible = TRUE";
constexpr const char* kSolarSystem = "View.Projection = SolarSystem; View.Coordinate = Ecliptic; View.Angle = 12;"
                                     "Solar.Planet.Name.Visible = TRUE";
constexpr const char* kDaySky = "View.Mode = Mode(HRZ); View.Center = Hrz(0, 45); View.Angle = 120; Time = UT(2024,12,15,3,0,0);"
                                "Skylight.Visible = TRUE; DeepSky.Name.Visible = TRUE; CoordinatesLine.AltAzimuthGrid.Visible = TRUE";
constexpr const char* kPleiades = "View.Mode = Mode(EQT); View.Center = DeepSky.M45; View.Angle = 2;"
                                  "DeepSky.Name.Visible = TRUE; Star.Name.Visible = TRUE";

// An evening pass of the space station over Tokyo from a published element set: its track ten minutes
// either side, the minute ticks, its name and number, on the horizontal chart with the alt-azimuth grid.
class SatelliteChart : public CCorVel {
public:
    using CCorVel::Engine;  // to point the engine at the gallery's own element file
};

std::unique_ptr<CWnd> OpenSatellitePass()
{
    QTemporaryDir dir;
    QFile tle(dir.filePath("satellites.tle"));
    if (!tle.open(QIODevice::WriteOnly)) return nullptr;
    tle.write("ISS (ZARYA)\n"
              "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
              "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n");
    tle.close();
    chart::SetCurrentCatalogs(nullptr);
    auto chartWnd = std::make_unique<SatelliteChart>();
    if (!chartWnd->Create("星図", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 960, 540), nullptr, 1)) return nullptr;
    chartWnd->Engine().WithLock([&](chart::ChartExecutor& e) { e.SetSatelliteFile(tle.fileName().toStdString()); });
    chartWnd->Doit("Initialize Velar; Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time.JD = 2454730.8995;"
                   "View.Subpixel = TRUE; View.Mode = Mode(HRZ); View.Angle = 150; CoordinatesLine.AltAzimuthGrid.Visible = TRUE;"
                   "ArtificialSatellite.No1.Visible = TRUE; ArtificialSatellite.Name.Visible = TRUE;"
                   "ArtificialSatellite.Number.Visible = TRUE");
    const CString azimuth = chartWnd->Doit("? ArtificialSatellite.No1.Position.Azimuth");
    chartWnd->Doit(("View.Center = Hrz(" + std::string(azimuth.GetString()) + ", 45)").c_str());
    chartWnd->Doit("Show Velar");
    QCoreApplication::processEvents();
    return chartWnd;
}

// Comet Hale-Bopp on the evening of 1 April 1997 in a 20-degree field: its ion tail straight away from the
// Sun and its curved dust tail as surfaces, from an element record with tail lengths and beta max, with
// its name, magnitude, the date and its track among the stars.
std::unique_ptr<CWnd> OpenHaleBopp()
{
    std::string rec(415, ' ');
    auto put = [&rec](size_t col, const std::string& text) { rec.replace(col, text.size(), text); };
    rec[0] = 'C';
    put(20, "Hale-Bopp");
    put(51, "19970330.937848 0.99496070  0.91741434 130.662021 282.948754  89.217090 2000.0   4.00  4.00 0.25 0.40 1.0");
    put(188, "C/1995 O1");
    put(252, "ヘール・ボップ彗星");
    QTemporaryDir dir;
    QFile eld(dir.filePath("hale-bopp.eld"));
    if (!eld.open(QIODevice::WriteOnly)) return nullptr;
    eld.write(QByteArray::fromStdString(rec + "\r\n"));
    eld.close();
    chart::SetCurrentCatalogs(nullptr);
    auto chartWnd = std::make_unique<CCorVel>();
    if (!chartWnd->Create("星図", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 960, 540), nullptr, 1)) return nullptr;
    chartWnd->Doit(("Initialize Velar; solar.comet.file = " + eld.fileName().toStdString()).c_str());
    chartWnd->Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(1997,4,1,11,0,0);"
                   "View.Subpixel = TRUE; View.Mode = Mode(EQT); View.Angle = 20; CoordinatesLine.EquatorialGrid.Visible = TRUE;"
                   "Solar.Comet.no1.Visible = TRUE; Solar.Comet.no1.JapaneseName.Visible = TRUE;"
                   "Solar.Comet.no1.Magnitude.Visible = TRUE; Solar.Comet.no1.Date.Visible = TRUE;"
                   "Solar.Comet.no1.Orbit.InTheSky.Visible = TRUE; View.Center = Solar.Comet.no1; Show Velar");
    QCoreApplication::processEvents();
    return chartWnd;
}

}  // namespace

AFX_GALLERY_WINDOW("corvel", 1, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kDefault, Data::Converted); })
AFX_GALLERY_WINDOW("corvel", 2, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kWhole, Data::Converted); })
AFX_GALLERY_WINDOW("corvel", 3, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kPleiades, Data::Converted); })
AFX_GALLERY_WINDOW("corvel", 4, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kJupiter, Data::Current); })
AFX_GALLERY_WINDOW("corvel", 5, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kMilkyWayImage, Data::Current); })
AFX_GALLERY_WINDOW("corvel", 6, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kSaturn, Data::Current); })
AFX_GALLERY_WINDOW("corvel", 7, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kChinese, Data::Current); })
AFX_GALLERY_WINDOW("corvel", 8, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kSolarSystem, Data::Current); })
AFX_GALLERY_WINDOW("corvel", 9, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kDaySky, Data::Current); })
AFX_GALLERY_WINDOW("corvel", 11, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kDefault, Data::BuiltIn); })
AFX_GALLERY_WINDOW("corvel", 12, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenChart(kWhole, Data::BuiltIn); })
AFX_GALLERY_WINDOW("corvel", 13, CCorVel, AFX_GALLERY_ONE_LOOK, [] {
    auto w = OpenChart(kPleiades, Data::BuiltIn);
    chart::SetCurrentCatalogs(nullptr);  // the next windows see the installed data again
    return w;
})
AFX_GALLERY_WINDOW("corvel", 21, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenSatellitePass(); })
AFX_GALLERY_WINDOW("corvel", 22, CCorVel, AFX_GALLERY_ONE_LOOK, [] { return OpenHaleBopp(); })
