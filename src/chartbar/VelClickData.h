// The information text of a clicked chart object: names and catalogue numbers, magnitude, the position in
// up to five coordinate systems, azimuth and altitude, rise, transit and set, details of stars and small
// bodies and the measuring line. Everything is learnt by queries through the engine wrapper; which lines
// appear is decided by the attached CCdStatus. Its first line names the object. Also the one-line short
// form of an object ("STAR aCyg", "NEBULA N7000", "MOON").
#pragma once

#include "CdStatus.h"
#include "FwString.h"
#include "StkString.h"
#include "WinTypes.h"

class CCorVel;

class CVelClickData {
public:
    CVelClickData() = default;
    virtual ~CVelClickData() = default;
    CVelClickData(const CVelClickData&) = default;
    CVelClickData& operator=(const CVelClickData&) = default;

    // The options stay the caller's; every text operation needs them.
    void SetStatus(CCdStatus* options) { m_pStatus = options; }

    // The text of the object the chart reports as clicked ("? clickdata.object").
    CString GetText(CCorVel* engine);
    // The text of the given object reference; empty for an unknown class or a reference that could carry
    // more than a reference into a statement.
    CString GetText(CCorVel* engine, const CString& objectReply);
    const CString& GetLastText() const { return m_strText; }
    // The object's name as records in plain text hold it (a FITS OBJECT card): printable ASCII words, a
    // Greek letter spelled out ("alpha"). A star by its English name, else by its designation and
    // constellation ("alpha TrA", "61 Cyg", "R Lyr"), else by its Hipparcos number; a star of an extension
    // catalogue by its identifier; a body of the solar system by its English name (a comet or minor planet
    // without one by its designation); a deep-sky object by its catalogue number; anything else by the
    // plain words of the first line of its text. A comet's designation comes first, so that a name cut to a
    // card's length still tells it from the others of its discoverers (CometDesignatedName). FALSE (the
    // name untouched) where the object has no text; an empty name where nothing plain names it.
    BOOL GetPlainName(CCorVel* engine, const CString& objectReply, CString* name);
    // A comet's designation and name as they are written together: "1P/Halley", "73P-B/Schwassmann-Wachmann"
    // for a numbered periodic comet, "C/2023 A3 (Tsuchinshan-ATLAS)" for the others; the designation alone
    // when the name is empty or the same, the name alone without a designation.
    static CString CometDesignatedName(const CString& id, const CString& name);

    // One line naming the object by class keyword and designation; empty where the class has none.
    CString StkToCdf(CCorVel* engine, const CString& objectReply);
    // Whether a user comment may be attached to the object (not to catalogue stars).
    BOOL IsCommentEnable(CCorVel* engine, const CString& objectReply);

    // The Julian date (UT) at or after jd at which the Sun reaches the ecliptic longitude target (degrees).
    static double GetJdSunLambda(double jd, double targetLongitude);

protected:
    enum ObjectClass {
        kStar = 0,
        kConstellation = 1,
        kEquatorial = 2,
        kSolar = 3,
        kDeepSky = 4,
        kMagellan = 5,
        kSatellite = 6,
        kPlanet = 7,
        kMeteor = 8,
        kAdfSystem = 9,
        kAdf = 10,
        kAngleOfField = 11,
        kFieldOfView = 12,
    };
    static const tagNAMETABLE s_ObjectClasses[];

    // The engine's reply to "? " + R + suffix.
    CString Query(CCorVel* engine, const char* suffix) const;
    static CString Ask(CCorVel* engine, const CString& path);
    static double Number(const CString& reply);
    // Stores the reply and finds its class; FALSE (logged) for a reference that is not one.
    BOOL Classify(const CString& objectReply, int* objectClass);

    CString GetPosString(CCorVel* engine, int wide);
    CString GetMeasureString(CCorVel* engine);
    CString GetTextStar(CCorVel* engine);
    CString GetTextCons(CCorVel* engine);
    CString GetTextEqt(CCorVel* engine);
    CString GetTextDeepSky(CCorVel* engine);
    CString GetTextMagellan(CCorVel* engine);
    CString GetTextMeteor(CCorVel* engine);
    CString GetTextSatellite(CCorVel* engine);
    CString GetTextAdf(CCorVel* engine);
    CString GetTextAngleOfField(CCorVel* engine);
    CString GetTextFiledOfView(CCorVel* engine);
    CString GetTextSolar(CCorVel* engine);
    CString GetGscTypeString(CCorVel* engine);
    static CString TranslateGscType(const CString& word);
    static CString GetPeriodString(double years);

    CString FormatHms(double value, int wide) const;
    CString FormatLong(double value, int wide) const;
    CString FormatLati(double value, int wide) const;
    static CString GetTimeString(const CString& jd, double zone, const CString& label);

    CString GetCdfTextStar(CCorVel* engine);
    CString GetCdfTextEqt(CCorVel* engine);
    CString GetCdfTextCons(CCorVel* engine);
    CString GetCdfTextSolar(CCorVel* engine);
    CString GetCdfTextDeepSky(CCorVel* engine);
    CString GetCdfTextMagellan(CCorVel* engine);
    CString GetCdfTextSatellite(CCorVel* engine);
    CString GetCdfTextMeteor(CCorVel* engine);
    CString GetCdfTextAdf(CCorVel* engine);
    CString GetCdfTextAngleOfField(CCorVel* engine);
    CString GetCdfTextFieldOfView(CCorVel* engine);

    int Mode(int wide) const;

    CStkString m_Object;
    CString m_strText;
    CCdStatus* m_pStatus = nullptr;
};
