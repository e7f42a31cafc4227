/*
 * Turns a request holding an object's chart path into a series of chart statements sent through
 * m_pCorVel. DoFind first checks the paths and asks for the object's altitude, then sends the
 * visibility, centring, tracking and blink statements in that order. Each refusal returns 0 before
 * any statement that changes the view. ForceShowPlanet serves the moon case by deriving the
 * planet's path from the moon's.
 */
#include "FindObject.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ChartQuote.h"
#include "ChartReply.h"
#include "CorVel.h"
#include "FindStrings.h"
#include "MsgBox.h"

namespace {

constexpr char kSatelliteSuffix[] = ".Satellite";
constexpr size_t kSatelliteSuffixLength = sizeof(kSatelliteSuffix) - 1;

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

int CFindObject::DoFind(tagFINDOBJECT* request, int blink)
{
    if (!request || !request->path || !m_pCorVel) return 0;
    const char* displayName = request->name && *request->name ? request->name : nullptr;
    CString target = request->path;
    const size_t length = strlen(request->path);
    // The length test is strict, so a path that is nothing but the suffix stays whole;
    // "X.Y.Satellite" becomes "X.Y".
    if (length > kSatelliteSuffixLength &&
        strcasecmp(request->path + length - kSatelliteSuffixLength, kSatelliteSuffix) == 0)
        target = CString(std::string(request->path, length - kSatelliteSuffixLength).c_str());

    // A path that could carry a second statement never reaches the chart.
    const CString visible = request->visiblePath ? request->visiblePath : "";
    if (!chart::ChartIsObjectRef((const char*)target) ||
        (!visible.IsEmpty() && !chart::ChartIsObjectRef((const char*)visible))) {
        AfxMessageBox(FindFormat(15930, displayName ? displayName : request->path), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }

    CString query;
    query.Format("? %s.Position.Altitude", (const char*)target);
    // An altitude of exactly 0 is refused as well.
    if (ReplyNumber(m_pCorVel->Doit(query)) <= 0.0) {
        AfxMessageBox(FindFormat(15822, displayName ? displayName : (const char*)FindString(15702)), MB_OK);
        return 0;
    }
    if (!visible.IsEmpty()) {
        ForceShowPlanet(request->path);
        CString statement;
        statement.Format("%s = TRUE", (const char*)visible);
        m_pCorVel->Doit(statement);
    }
    CString centre;
    // Tracking goes off before the new centre is set, so it stays off unless the request turns it
    // on again afterwards.
    centre.Format("View.StraightTheHorizon = FALSE;View.Center.Track = FALSE;View.Center = %s", (const char*)target);
    m_pCorVel->Doit(centre);
    if (request->track) m_pCorVel->Doit("view.center.track = TRUE");
    m_pCorVel->Doit("Show Velar");
    if (blink) {
        CString play;
        play.Format("Play Blink(%s)", (const char*)target);
        m_pCorVel->Doit(play);
    }
    return 1;
}

void CFindObject::ForceShowPlanet(const CString& path)
{
    const char* p = path;
    while (*p == ' ' || *p == '\t') ++p;
    static const char kPlanet[] = "Solar.Planet.";
    if (!StartsWithNoCase(p, kPlanet)) return;
    // The dot that ends the planet's name: "Solar.Planet.Mars.Satellite.Phobos" yields
    // "Solar.Planet.Mars.Visible = TRUE". A planet's own path has no such dot and sends nothing.
    const char* dot = strchr(p + strlen(kPlanet), '.');
    if (!dot || !StartsWithNoCase(dot + 1, "Satellite.")) return;
    CString statement;
    statement.Format("%s.Visible = TRUE", std::string(p, dot - p).c_str());
    m_pCorVel->Doit(statement);
}
