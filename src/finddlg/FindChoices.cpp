/*
 * Moves the remembered search choices between the struct and one registry section, with a single
 * list of names for both directions so that reading and writing cannot drift apart. The defaults
 * given here repeat the struct's initial values; a list position of -1 means that nothing is
 * selected.
 */
#include "FindChoices.h"

#include "Registry.h"

namespace {
constexpr const char* kSection = "Dialog\\Find";
}

void FindChoices::Exchange(bool save)
{
    const BOOL s = save ? TRUE : FALSE;
    auto i = [&](const char* name, int def, int& value) { CRegistry::UpdateReg(kSection, name, def, value, 1, s); };
    auto t = [&](const char* name, CString& value) { CRegistry::UpdateReg(kSection, name, CString(""), value, s); };
    i("ObjectType", 0, objectType);
    i("SolarObject", -1, solarObject);
    i("NsatSelection", -1, nsatSelection);
    i("Comet", 0, comet);
    i("MinorPlanet", 0, minorPlanet);
    i("Star", 0, star);
    i("StarNameType", 1077, starNameType);
    t("StarNameBayerCons", starNameBayerCons);
    t("StarNameBayer", starNameBayer);
    t("StarNameFlamsteedCons", starNameFlamsteedCons);
    t("StarNameFlamsteed", starNameFlamsteed);
    i("Meteor", -1, meteor);
    i("NebulaFindType", 1043, nebulaFindType);
    i("NebulaCatalogIndex", 0, nebulaCatalogIndex);
    i("NebulaNameIndex", -1, nebulaNameIndex);
    i("NebulaTypes", 127, nebulaTypes);
    // Keeps the low eight bits only, so a stored 383 is read as 127. When saving, this runs after
    // the value was passed to the registry and so changes just the field in memory.
    nebulaTypes &= 0xFF;
    i("NebulaName2Index", -1, nebulaName2Index);
    i("Coordinates", 1021, coordinates);
    i("CoordRaHour", 0, coordRaHour);
    i("CoordRaMinute", 0, coordRaMinute);
    CRegistry::UpdateReg(kSection, "CoordRaSecond", 0.0, coordRaSecond, s);
    i("CoordDecSign", 1018, coordDecSign);
    i("CoordDecDeg", 0, coordDecDeg);
    i("CoordDecMinute", 0, coordDecMinute);
    i("CoordDecSecond", 0, coordDecSecond);
    i("ConsFindType", 1006, consFindType);
    t("ConsSelection", consSelection);
    i("NovaSelection", 0, novaSelection);
    i("SNovaSelection", 0, snovaSelection);
    i("MarkSelection", 0, markSelection);
    i("AsatSelection", 0, asatSelection);
}
