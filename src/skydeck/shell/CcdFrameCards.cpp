/*
 * Builds the text cards of a FITS header that describe one camera frame, from the exposure, the
 * camera and the observer's settings. MakeCcdFrameCards adds them in a fixed order: observer and
 * time, pointing, optics and detector, then the read-out window and scale. Cards whose value is
 * unknown are left out. For a camera whose model name contains SBIG, a block of COMMENT lines with
 * the same data in other units follows. Besides returning the cards it may rewrite the exposure's
 * image rectangle.
 */
#include "CcdFrameCards.h"

#include <cmath>
#include <ctime>

namespace {

// Hours or degrees, minutes and seconds of a value given in seconds (of time or of arc), all three taken from
// one total rounded to decimals places, so a second that rounds up carries into the minute only once.
void Sexagesimal(double totalSeconds, int decimals, int* whole, int* minutes, double* seconds)
{
    // Units in one second: 3 decimals give 1000, so the work below is done in whole milliseconds.
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // llround has no defined result for NaN or infinity, so such a value is written as zero.
    if (!std::isfinite(totalSeconds)) totalSeconds = 0.0;
    // 59.9996 seconds with 3 decimals become 60000 units, which split into 1 minute and 0.000
    // seconds; rounding the seconds on their own would print 60.000.
    const long long units = std::llround(totalSeconds * static_cast<double>(scale));
    const long long perMinute = 60 * scale;
    *whole = static_cast<int>(units / (60 * perMinute));
    *minutes = static_cast<int>(units / perMinute % 60);
    *seconds = static_cast<double>(units % perMinute) / static_cast<double>(scale);
}

std::tm Utc(const CTime& time)
{
    const std::time_t t = time.GetTime();
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

// names are looked for inside the camera's model text, and an unused second one is null. tag
// stands in front of each COMMENT line, title is the first of these lines.
struct SbigModel {
    const char* names[2];
    const char* tag;
    const char* title;
};
// The order matters, as the first name found wins: ST-1001E contains ST-10 and ST-4X contains
// ST-4, so the longer names must come first.
constexpr SbigModel kSbigModels[] = {
    {{"ST-2K", "ST-2000XM"}, "[ST2K]", "ST-2K Image"}, {{"ST-1K", "ST-1001E"}, "[ST1K]", "ST-1K Image"},
    {{"ST-10", nullptr}, "[STX]", "ST-10 Image"},      {{"STV", nullptr}, "[STV]", "STV Image"},
    {{"ST-9", nullptr}, "[ST9]", "ST-9 Image"},         {{"PixCel237", "ST-237"}, "[237]", "PixCel237 Image"},
    {{"PixCel255", "ST-5C"}, "[255]", "PixCel255 Image"}, {{"ST-8", nullptr}, "[ST8]", "ST-8 Image"},
    {{"ST-7", nullptr}, "[ST7]", "ST-7 Image"},         {{"ST-6", nullptr}, "[ST6]", "ST-6 Image"},
    {{"ST-5", nullptr}, "[ST5]", "ST-5 Image"},         {{"ST-4X", nullptr}, "[STX]", "ST-4X Image"},
    {{"ST-4", nullptr}, "[ST4]", "ST-4 Image"},
};

// Returns a pointer into the constant table, or null when no name occurs in the text.
const SbigModel* FindSbigModel(const CString& maker)
{
    for (const SbigModel& m : kSbigModels)
        for (const char* name : m.names)
            if (name && maker.Find(name) >= 0) return &m;
    return nullptr;
}

}  // namespace

// 360 degrees are 86400 seconds of time, so one degree is 240: 187.5 gives 45000 seconds and
// 12:30:00.000. The value is not wrapped here and must already lie in 0 to below 360.
CString FormatCardRa(double degrees)
{
    int h = 0, m = 0;
    double s = 0;
    Sexagesimal(degrees * 240.0, 3, &h, &m, &s);
    CString text;
    text.Format("%02d:%02d:%06.3f", h, m, s);
    return text;
}

CString FormatCardDec(double degrees)
{
    int d = 0, m = 0;
    double s = 0;
    Sexagesimal(std::fabs(degrees) * 3600.0, 2, &d, &m, &s);
    CString text;
    text.Format("%c%02d:%02d:%05.2f", degrees < 0 ? '-' : '+', d, m, s);
    return text;
}

// src.exposure must not be null. src is not const because the exposure behind it may get a new
// image rectangle below.
std::vector<CString> MakeCcdFrameCards(CcdFrameCardSources& src)
{
    std::vector<CString> cards;
    CCcdExposure& e = *src.exposure;
    const CCcdCamera& cam = src.camera;
    const auto add = [&](const char* format, auto... args) {
        CString card;
        card.Format(format, args...);
        cards.push_back(card);
    };

    if (!src.observer.IsEmpty()) {
        CString quoted = src.observer;
        // A quote inside a FITS string is written twice, or it would end the value.
        quoted.Replace("'", "''");
        add("OBSERVER= '%-50.50s'", quoted);
    }
    // Any type other than dark and flat counts as an exposure of the object.
    const char* type = e.m_nFrameType == CCD_FRAME_DARK ? "DARK" : e.m_nFrameType == CCD_FRAME_FLAT ? "FLAT" : "OBJECT";
    add("DATA_TYP= '%-8.8s'           / Type / Characteristics of this data", type);
    const std::tm utc = Utc(e.m_tmStart);
    CString value;
    value.Format("%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    add("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", value);
    // The start time holds whole seconds, so the fraction is always .000.
    value.Format("%02d:%02d:%02d.000", utc.tm_hour, utc.tm_min, utc.tm_sec);
    add("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", value);
    add("TIMESYS = 'UTC     '           / Time System used in this header");
    add("EXPTIME = %20.2f / Exposure time (sec)", e.m_dActualExpTime);
    if (e.m_bTelescope) {
        // A given objectName replaces the exposure's name even when it is empty, and then no
        // OBJECT card is written.
        CString object = src.objectName ? *src.objectName : e.m_strObject;
        object.Replace("'", "''");
        if (!object.IsEmpty()) add("OBJECT  = '%-30.30s' / Target Description", object);
        add("RADECSYS= 'FK5     '           / The equatorial coordinate system");
        add("RA      = '%-12.12s'       / RA of pointing (HH:MM:SS.SSS)", FormatCardRa(e.m_dRA));
        add("DEC     = '%-12.12s'       / DEC of pointing (+/-DD:MM:SS.SS)", FormatCardDec(e.m_dDec));
        add("EQUINOX = %20.1f / Standard FK5 (years)", e.m_dEquinox);
    }
    // Zero or less means unknown. Such a focal length drops its card and the CDELT cards too,
    // which would divide by it.
    const int focal = src.focalLength > 0 ? src.focalLength : 0;
    const double fRatio = src.fRatio > 0 ? src.fRatio : 0.0;
    if (focal > 0) add("FOC-LEN = %20.3f / Focal length of telescope (mm)", static_cast<double>(focal));
    if (fRatio > 0) add("F-RATIO = %20.2f / Monochromatic F-Ratio", fRatio);
    add("DETECTOR= '%-20.20s' / Name of the detector or CCD", cam.m_strDisplayName);
    // The mean of start and end, moved from Celsius to Kelvin: -10 and -12 give 262.15.
    add("DET-TMP = %20.2f / Detector temperature (K)", (e.m_dTempStart + e.m_dTempEnd) * 0.5 + 273.15);
    // A gain of -1 marks an unknown value.
    if (cam.m_dGain != -1.0) add("GAIN    = %20.3f / AD conversion factor", cam.m_dGain);
    // The pixel size is kept in micrometres: 9 is written as 0.0090 mm.
    add("DETPXSZ1= %20.4f / Detector pixel size in axis1 (mm)", cam.m_dPixelWidth * 0.001);
    add("DETPXSZ2= %20.4f / Detector pixel size in axis2 (mm)", cam.m_dPixelHeight * 0.001);
    // A binning of zero or less counts as 1 in the calculations, as it is a divisor below. The
    // BIN-FCT cards still show the stored value.
    const int bx = e.m_nBinningX > 0 ? e.m_nBinningX : 1;
    const int by = e.m_nBinningY > 0 ? e.m_nBinningY : 1;
    add("BIN-FCT1= %20d / Binning factor of X axis (pixel)", e.m_nBinningX);
    add("BIN-FCT2= %20d / Binning factor of Y axis (pixel)", e.m_nBinningY);

    // Read-out window: a centred sub-frame is placed on the binned chip first.
    if (cam.m_bNilInterface && e.m_byCenterRead) {
        // src.width and src.height count binned pixels. A 3000 x 2000 chip at binning 2 has its
        // centre at (750, 500), so a 400 x 300 frame lies at (550, 350, 950, 650).
        const int cx = (cam.m_nImageWidth / bx) / 2, cy = (cam.m_nImageHeight / by) / 2;
        e.m_rcImage = CRect(cx - src.width / 2, cy - src.height / 2, cx + src.width / 2, cy + src.height / 2);
    }
    const CRect& r = e.m_rcImage;
    // An empty rectangle stands for the whole chip, which starts at pixel 1.
    int min1 = 1, min2 = 1, rng1 = cam.m_nImageWidth, rng2 = cam.m_nImageHeight;
    if (r.Width() > 0 && r.Height() > 0) {
        // From binned pixels counted from 0 to chip pixels counted from 1: left 550 at binning 2
        // gives 1101, and a width of 400 gives 800.
        min1 = r.left * bx + 1;
        min2 = r.top * by + 1;
        rng1 = r.Width() * bx;
        rng2 = r.Height() * by;
    }
    add("PRD-MIN1= %20d / Start X pos. of partical readout (pix)", min1);
    add("PRD-MIN2= %20d / Start Y pos. of partical readout (pix)", min2);
    add("PRD-RNG1= %20d / X Range of the patical readout (pix)", rng1);
    add("PRD-RNG2= %20d / Y Range of the patical readout (pix)", rng2);
    if (focal > 0) {
        constexpr double kDegrees = 57.29577951308232;
        // The angle one binned pixel covers, as twice that of its half; 0.0005 halves the size and
        // turns micrometres into millimetres. A 9 micrometre pixel at 1000 mm gives 0.00051566
        // degrees.
        add("CDELT1  = %20.8f / X Scale projected on detector (#/pix)",
            2.0 * std::atan(bx * cam.m_dPixelWidth * 0.0005 / focal) * kDegrees);
        add("CDELT2  = %20.8f / Y Scale projected on detector (#/pix)",
            2.0 * std::atan(by * cam.m_dPixelHeight * 0.0005 / focal) * kDegrees);
    }
    if (cam.m_bFilterWheel && e.m_nFrameType != CCD_FRAME_DARK && !e.m_strFilterName.IsEmpty())
        add("FILTER%02d= '%-8.8s'           / Filter name/ID", e.m_nFilterNo, e.m_strFilterName);

    if (cam.m_strModel.Find("SBIG") < 0) return cards;
    const SbigModel* model = FindSbigModel(cam.m_strModel);
    // An SBIG model missing from the table still gets its comment lines, only without tag and
    // title.
    const CString tag = model ? model->tag : "";
    const auto line = [&](const CString& text) { cards.push_back("COMMENT " + tag + text); };
    const auto linef = [&](const char* format, auto... args) {
        CString text;
        text.Format(format, args...);
        line(text);
    };
    if (model) line(model->title);
    line("File_version = 3");
    line("Data_version = 1");
    // Hundredths of a second, cut to a whole number: 1.5 seconds are 150. This uses m_dExpTime,
    // while the EXPTIME card has m_dActualExpTime.
    const int hundredths = static_cast<int>(e.m_dExpTime * 100.0);
    linef("Exposure = %d", hundredths);
    // Millimetres to inches, 1 / 25.4.
    if (focal > 0) linef("Focal_length = %.3f", focal * 0.03937007874015748);
    // Focal length over f-ratio is the opening in mm, and 645.16 is 25.4 squared, so this is the
    // square of the opening in inches: 1000 mm at f/10 gives 15.5000.
    if (focal > 0 && fRatio > 0) linef("Aparture = %.4f", static_cast<double>(focal * focal) / (fRatio * fRatio * 645.16));
    line("Response_factor = 1000.000");
    line("Note = ");
    linef("Background = %d", static_cast<int>(src.levelLow));
    linef("Range = %d", static_cast<int>(src.levelRange));
    linef("Height = %d", src.height);
    linef("Width = %d", src.width);
    // Date and time here come from the CTime itself, not through Utc() as in DATE-OBS and UT.
    const CTime& t = e.m_tmStart;
    linef("Date = %02d/%02d/%02d", t.GetMonth(), t.GetDay(), t.GetYear() % 100);
    linef("Time = %02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
    line("Exposure_state = 0");
    linef("Temperature = %.2f", src.chipTemperature);
    line("Number_exposures = 0");
    linef("Each_exposure = %d", hundredths);
    line("History = ");
    line("Observer = " + src.observer);
    linef("X_pixel_size = %.4f", cam.m_dPixelWidth * 0.001);
    linef("Y_pixel_size = %.4f", cam.m_dPixelHeight * 0.001);
    line("Pedestal = 0");
    linef("E_gain = %.2f", cam.m_dGain);
    return cards;
}
