// The information text of the Sun, planets, the Moon, planetary moons, comets and minor planets.
#include <cmath>

#include "CorVel.h"
#include "EphCalc.h"
#include "VelClickData.h"

// Keeps the period to a width of about three digits by giving fewer decimals to larger values. The
// empty result from 999.5 years upwards tells GetTextSolar to leave the line out.
CString CVelClickData::GetPeriodString(double years)
{
    // Rounding to hundredths comes before the range tests, so the format suits the rounded value:
    // 9.996 becomes 10.00, falls in the two-digit range and prints as "10.0".
    const double v = std::floor(years * 100.0 + 0.5) * 0.01;
    CString text;
    // From this value on, "%.0f" would round up to the four digits of 1000.
    if (v >= 999.5) return text;
    if (v >= 100.0) {
        text.Format("%.0f", v);
        return text;
    }
    int integerDigits = 1;
    int decimals = 3;
    if (v >= 10.0) {
        integerDigits = 2;
        decimals = 1;
    } else if (v >= 1.0) {
        decimals = 2;
    }
    CString format;
    // Builds the format at run time, its width being the digits, the point and the decimals: for
    // 75.32 that is "%4.1f", which prints "75.3".
    format.Format("%%%d.%df", decimals + integerDigits + 1, decimals);
    text.Format(format, v);
    return text;
}

// Needs m_pStatus set and m_Object already classified, as neither is checked here. The branches
// run from the Sun through planets, the Moon and other moons to small bodies, and each returns, so
// a later test relies on the earlier ones having taken their objects.
CString CVelClickData::GetTextSolar(CCorVel* engine)
{
    const CCdStatus& o = *m_pStatus;
    // Chooses three decimals instead of five for distances in AU; the kilometre distances of moons
    // do not depend on it.
    const bool shortNumbers = o.m_nPrecision == 1;
    const CString japanese = Query(engine, ".JapaneseName");
    const CString english = Query(engine, ".EnglishName");
    auto number = [&](const char* suffix) { return Number(Query(engine, suffix)); };
    CString text;

    if (m_Object.SameP(1, "Sun")) {
        text = japanese + " " + english + "\r\n" + GetPosString(engine, 0);
        if (o.m_bDispDistR)
            text.AppendFormat(shortNumbers ? "地心距離：%6.3f AU\r\n" : "地心距離：%8.5f AU\r\n",
                              number(".TopocentricDistance"));
        // A negative magnitude means there is no eclipse to show; zero still prints a line.
        const double eclipse = number(".EclipsMagnitude");
        if (eclipse >= 0) text.AppendFormat("食分：%.2f\r\n", eclipse);
        return text;
    }

    // Moons also have "Planet" as parameter 1, so parameter 3 has to keep them out of this branch.
    if (m_Object.SameP(1, "Planet") && !m_Object.SameP(3, "Satellite")) {
        const bool earth = m_Object.SameP(2, "Earth");
        text = japanese + " " + english + "\r\n";
        // Only the first 11 characters of the projection reply are compared, the length of
        // "SolarSystem", so every projection whose name starts that way qualifies.
        if (earth) {
            // The Earth has a text of its own only in the solar-system views.
            if (engine->Doit("? View.Projection").Left(11).CompareNoCase("SolarSystem") != 0) return CString();
        } else {
            const double magnitude = number(".Magnitude");
            const double diameter = number(".Dm");
            const double illuminated = number(".PhysicalTable.K");
            if (o.m_bDispMag)
                text.AppendFormat("光度：%4.1f等  視直径：%3.1f\"  輝面比：%4.2f\r\n", magnitude, diameter, illuminated);
        }
        // The Earth stands at the centre of the sky's coordinates: it has no place in them to show.
        if (!earth) text += GetPosString(engine, 0);
        // The Earth gets its distance from the Sun alone, since a distance from the Earth would
        // have no meaning for it.
        if (o.m_bDispDistR == 1) {
            if (earth)
                text.AppendFormat(shortNumbers ? "日心距離：%6.3f AU\r\n" : "日心距離：%8.5f AU\r\n",
                                  number(".HelioCentricDistance"));
            else
                text.AppendFormat(shortNumbers ? "地心距離：%6.3f AU  日心距離：%6.3f AU\r\n"
                                               : "地心距離：%8.5f AU  日心距離：%8.5f AU\r\n",
                                  number(".TopocentricDistance"), number(".HelioCentricDistance"));
        }
        if (m_Object.SameP(2, "Jupiter"))
            text.AppendFormat("中央経度：%3.0fﾟ(I) %3.0fﾟ(II) 中央緯度：%3.0fﾟ\r\n", number(".PhysicalTable.CM1"),
                              number(".PhysicalTable.CM2"), number(".PhysicalTable.De"));
        if (m_Object.SameP(2, "mars")) {
            text.AppendFormat("中央経度：%3.0fﾟ 中央緯度：%3.0fﾟ\r\n", number(".PhysicalTable.CM"),
                              number(".PhysicalTable.De"));
            // Ls is the Sun's longitude seen from Mars and so gives its season: 0 is the northern
            // spring equinox, 90 the summer solstice.
            text.AppendFormat("惑心太陽黄経：%5.1fﾟ\r\n", number(".PhysicalTable.Ls"));
        }
        return text;
    }

    // Has to come before the general branch for moons, which would otherwise accept the Moon as
    // well.
    if (m_Object.SameP(1, "Planet") && m_Object.SameP(4, "Moon")) {
        text = japanese + " " + english + "\r\n";
        const double age = number(".Age");
        // Turns degrees into the arcminutes of the text: 0.52 becomes 31.2'. The planets' diameter
        // above is printed in arcseconds without conversion.
        const double diameter = number(".Dm") * 60.0;
        const double illuminated = number(".PhysicalTable.K");
        text.AppendFormat("月齢：%4.1f  視直径：%3.1f'  輝面比：%4.2f\r\n", age, diameter, illuminated);
        text += GetPosString(engine, 0);
        // The factor 0.0001 converts kilometres to units of 万km (10,000 km), so 384400 prints as
        // 38.44.
        if (o.m_bDispDistR == 1)
            text.AppendFormat("測心距離：%6.2f万km  地心距離：%6.2f万km\r\n", number(".TopocentricDistance") * 0.0001,
                              number(".GeocentricDistance") * 0.0001);
        text.AppendFormat("中央経度：%3.0fﾟ 中央緯度：%3.0fﾟ\r\n", number(".PhysicalTable.CM"),
                          number(".PhysicalTable.De"));
        const double eclipse = number(".EclipsMagnitude");
        if (eclipse >= 0) text.AppendFormat("食分：%.2f\r\n", eclipse);
        return text;
    }

    if (m_Object.SameP(1, "Planet")) {  // a moon of another planet
        text = japanese + " " + english + " (" + Query(engine, ".Number") + ")\r\n";
        if (o.m_bDispMag) text.AppendFormat("光度：%4.1f等\r\n", number(".Magnitude"));
        text += GetPosString(engine, 0);
        if (o.m_bDispDistR == 1)
            text.AppendFormat("惑心距離：%6.2f万km\r\n", number(".PlanetocentricDistance") * 0.0001);
        return text;
    }

    const bool comet = m_Object.SameP(1, "Comet");
    // Whatever is neither a comet nor a minor planet ends here with an empty text.
    if (!comet && !m_Object.SameP(1, "MinorPlanet")) return CString();
    text = japanese + " " + english + " (" + Query(engine, ".ID") + ")\r\n";
    text += GetPosString(engine, 0);
    if (o.m_bDispMag) text.AppendFormat("光度：%4.1f等\r\n", number(".Magnitude"));
    if (o.m_bDispDistR == 1)
        text.AppendFormat(shortNumbers ? "地心距離：%6.3f AU  日心距離：%6.3f AU\r\n"
                                       : "地心距離：%8.5f AU  日心距離：%8.5f AU\r\n",
                          number(".TopocentricDistance"), number(".HeliocentricDistance"));
    if (o.m_bSmallBodyDetails) {
        const CString period = Query(engine, ".RevolutionPeriod");
        // A reply of "*" stands for an orbit without a period, so it is tested before the reply is
        // read as a number. The line is also dropped when GetPeriodString returns nothing.
        if (period != "*") {
            const CString years = GetPeriodString(Number(period));
            if (!years.IsEmpty()) text.AppendFormat("公転周期：%s年\r\n", years);
        }
        if (comet) {
            int year = 0, month = 0;
            double day = 0;
            // The day keeps its fraction in place of a clock time; the fifth decimal is worth
            // about 0.9 seconds.
            JdToDate(number(".TimeOfPerihelionPassage"), &year, &month, &day);
            text.AppendFormat("近日点通過時刻：%d年%2d月%.5f日\r\n", year, month, day);
        } else {
            // Only minor planets show the semi-major axis. A comet's orbit may be a parabola,
            // which has no finite one, so comets are described by perihelion time and distance.
            text.AppendFormat("軌道長半径：%.7f\r\n", number(".SemiMajorAxis"));
        }
        const double eccentricity = number(".Eccentricity");
        // An exact parabola prints as "1.0", which tells it from a near-parabolic value such as
        // 0.99999999 that seven decimals round to "1.0000000".
        if (eccentricity == 1.0)
            text += "離心率：1.0\r\n";
        else
            text.AppendFormat("離心率：%.7f\r\n", eccentricity);
        if (comet) text.AppendFormat("近日点距離：%.7f AU\r\n", number(".PerihelionDistance"));
    }
    return text;
}
