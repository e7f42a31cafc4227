/*
 * Builds an object's flag word by putting one yes/no query per display item to the chart engine;
 * nothing is cached, so each call asks again.
 */
#include "CometDisplayMode.h"

#include "CorVel.h"

int GetObjectDisplayMode(CCorVel* chart, bool comet, int index)
{
    const char* kind = comet ? "COMET" : "MINORPLANET";
    // The engine numbers objects from 1, so index 0 asks about no1. An answer counts as on only
    // when it starts with a capital T.
    auto on = [&](const char* item) {
        CString query;
        query.Format("? Solar.%s.no%d.%s", kind, index + 1, item);
        return chart->Doit(query).GetAt(0) == 'T';
    };
    int mode = 0;
    if (on("visible")) mode |= COMET_MODE_VISIBLE;
    if (on("japanesename.visible") || on("englishname.visible")) mode |= COMET_MODE_NAME;
    if (on("magnitude.visible")) mode |= COMET_MODE_MAGNITUDE;
    if (on("date.visible")) mode |= COMET_MODE_DATE;
    if (on("orbit.InTheSky.Visible")) mode |= COMET_MODE_SKY_ORBIT;
    if (on("orbit.visible")) mode |= COMET_MODE_ORBIT;
    if (!comet) return mode | COMET_MODE_SURFACE;
    if (on("iontail.visible")) mode |= COMET_MODE_ION_TAIL;
    if (on("dusttail.visible")) mode |= COMET_MODE_DUST_TAIL;
    // One query decides between the two flags, so they can't both be set.
    mode |= on("dusttail.outline.visible") ? COMET_MODE_OUTLINE : COMET_MODE_SURFACE;
    return mode;
}
