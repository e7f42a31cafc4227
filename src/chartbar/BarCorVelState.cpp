// The chart bar's reset and the state file kept between runs.
#include "BarCorVel.h"

#include <cstdlib>
#include <string>

#include <QFile>

#include "ChartBarLog.h"
#include "ChartQuote.h"
#include "ChartStateFile.h"
#include "FwPaths.h"
#include "OrrColor.h"
#include "Registry.h"

// Resets the chart to its starting look, optionally replaying the state file over it, and saves
// that state again through a scratch file. InitFullCorVel sends fixed settings first, then plays
// the saved script or falls back to further defaults, and last copies camera values to the
// registry and the view mode to the bar. SaveVelar has the engine write the scratch file and
// copies it over the state file, so the two paths must stay different.
CString CBarCorVel::GetStateFilePath() { return AfxGetUserDataDir() + "/Temp.crs"; }

CString CBarCorVel::GetScratchFilePath() { return AfxGetUserDataDir() + "/tmp.crs"; }

void CBarCorVel::InitFullCorVel(BOOL loadState)
{
    if (!HasChart()) return;
    CCorVelEx& chart = *m_pCorVel;
    // These go out before the state file is played, so that what the file sets has the last word.
    for (const char* s : {"Initialize Velar", "View.Mode = Mode(HRZ)", "View.Angle = 120", "Skylight.Visible = FALSE",
                          "Info.Visible = FALSE", "View.Subpixel = TRUE", "Operation.MoveView = TRUE",
                          "ClickData.Constellation = TRUE", "Operation.MoveView = TRUE"})
        chart.Doit(s);

    BOOL loaded = FALSE;
    if (loadState) {
        const CString path = GetStateFilePath();
        if (QFile::exists(QString::fromUtf8(path.GetString()))) {
            std::string quoted;
            // The path becomes part of a statement, so it has to be quoted; one that cannot be
            // quoted is logged and the chart gets the defaults, as if there were no file.
            if (chart::ChartQuoteText(path.GetString(), quoted)) {
                chart.Doit(("Play Script(" + quoted + ")").c_str());
                // This records that the script was sent; the reply of Doit is not looked at.
                loaded = TRUE;
            } else {
                qCWarning(chartBarLog) << "state file not played: its path cannot stand in a chart statement:"
                                       << path.GetString();
            }
        }
    }
    m_bLookHRZ = FALSE;
    // The kept look may hold the marker of a mount that is not connected now: it shows no place of it.
    if (loaded && !m_wndClickData.IsTelescopeConnected()) chart.Doit("TelescopePos.Visible = FALSE");
    chart.Doit("TelescopePos.Color = RGB(253,0,0)");
    // These defaults are for a chart without a kept state; sent after a played file they would
    // override the user's choices.
    if (!loaded) {
        for (const char* s :
             {"CoordinatesLine.Meridian.Visible = TRUE", "CoordinatesLine.Equator.Visible = TRUE",
              "CoordinatesLine.Ecliptic.Visible = TRUE", "Solar.Planet.Vector.Span = 1",
              "Solar.Planet.Vector.Visible = TRUE", "Solar.MinorPlanet.Vector.Span = 1",
              "Solar.MinorPlanet.Vector.Visible = TRUE", "Solar.Comet.Vector.Span = 1", "Solar.Comet.Vector.Visible = TRUE",
              "Star.Catalog.Gsc.Star.Visible = True", "Star.Catalog.Gsc.Galaxy.Visible = True",
              "Star.Catalog.Gsc.Blend.Visible = True", "Star.Catalog.Gsc.NonStar.Visible = True",
              "Star.Catalog.Gsc.Artifact.Visible = True", "DeepSkyObject.FixedMagnitudeLimit = FALSE"})
            chart.Doit(s);
    }
    for (const char* s : {"TelescopePos.AngleOfField.visible = true", "AngleOfField.StickOnScreen = false",
                          "MosaicOfField.StickOnScreen = false"})
        chart.Doit(s);
    COrrColor colours(m_pCorVel, nullptr);
    colours.LoadToFull();

    // The registry copy is taken after the script and the defaults, so it holds the values now in
    // force.
    CRegistry::Write("Ccd", "Camera", chart.Doit("? AngleOfField.Camera"));
    CRegistry::Write("Ccd", "ChipWidth", CorVelDouble("? AngleOfField.HorizontalSize"));
    CRegistry::Write("Ccd", "ChipHeight", CorVelDouble("? AngleOfField.VerticalSize"));
    CRegistry::Write("Ccd", "TrkCcdWidth", CorVelDouble("? AngleOfField.Guider.HorizontalSize"));
    CRegistry::Write("Ccd", "TrkCcdHeight", CorVelDouble("? AngleOfField.Guider.VerticalSize"));
    // Any reply but FALSE counts as a visible guider. A hidden one is stored as an offset of -1,
    // which keeps it apart from a guider at distance 0.
    const bool guider = chart.Doit("? AngleOfField.Guider.Visible").CompareNoCase("FALSE") != 0;
    CRegistry::Write("Ccd", "TrkCcdOffset", guider ? CorVelDouble("? AngleOfField.Guider.Distance") : -1.0);

    chart.Doit("Show Velar");
    // Projection and coordinate are read back from the engine because the played script may have
    // changed them, and the scrollbar range depends on both.
    m_strProjection = chart.Doit("? View.Projection");
    m_strCoordinate = chart.Doit("? View.Coordinate");
    SetScrollbarRange(m_strProjection, m_strCoordinate);
}

void CBarCorVel::SaveVelar()
{
    if (!HasChart()) return;
    // Daylight is switched off before saving, so the kept state does not bring it back; it is not
    // switched on again here.
    m_pCorVel->Doit("Skylight.Visible = FALSE");
    m_pCorVel->Doit("Show Velar");
    const CString scratch = GetScratchFilePath();
    const CString state = GetStateFilePath();
    std::string quoted;
    // The test comes before anything is deleted or written, so a path that cannot be quoted leaves
    // the earlier state file as it was.
    if (!chart::ChartQuoteText(scratch.GetString(), quoted)) {
        qCWarning(chartBarLog) << "chart state not saved: the data folder's path cannot stand in a chart statement:"
                               << scratch.GetString();
        return;
    }
    const QString scratchPath = QString::fromUtf8(scratch.GetString());
    QFile::remove(scratchPath);  // what a failed save leaves must not be taken for this one
    // The engine has written the scratch file when Doit returns.
    m_pCorVel->Doit(("Save Velar," + quoted).c_str());
    QString reason;
    // A scratch file that is missing because the engine wrote none also ends up here. On failure
    // the scratch file is not removed, but the next save deletes it before writing.
    if (!ChartCopyStateFile(scratchPath, QString::fromUtf8(state.GetString()), reason)) {
        qCWarning(chartBarLog) << "chart state not saved, the previous one stays:" << reason;
        return;
    }
    QFile::remove(scratchPath);
}
