// What the object search remembers between runs ("Dialog\Find"): the kind, each list's position and the
// typed coordinates.
#pragma once

#include "FwString.h"

struct FindChoices {
    int objectType = 0;
    int solarObject = -1;
    int nsatSelection = -1;
    int comet = 0;
    int minorPlanet = 0;
    int star = 0;
    int starNameType = 1077;
    CString starNameBayerCons, starNameBayer, starNameFlamsteedCons, starNameFlamsteed;
    int meteor = -1;
    int nebulaFindType = 1043;
    int nebulaCatalogIndex = 0;
    int nebulaNameIndex = -1;
    int nebulaTypes = 127;
    int nebulaName2Index = -1;
    int coordinates = 1021;
    int coordRaHour = 0;
    int coordRaMinute = 0;
    double coordRaSecond = 0.0;
    int coordDecSign = 1018;
    int coordDecDeg = 0;
    int coordDecMinute = 0;
    int coordDecSecond = 0;
    int consFindType = 1006;
    CString consSelection;
    int novaSelection = 0;
    int snovaSelection = 0;
    int markSelection = 0;
    int asatSelection = 0;

    // Reads or writes every value, in the order of the section.
    void Exchange(bool save);
};
