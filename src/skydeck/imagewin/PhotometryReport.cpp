/*
 * Turns the net counts of three star lists into a magnitude, and formats and writes the result
 * file. The standard stars give a mean zero point, the reject stars' counts are taken off the
 * target's, and the difference is converted with that zero point. The text is built with bare line
 * feeds, which become CR LF only when written.
 */
#include "PhotometryReport.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "AtomicFile.h"
#include "PhotometryList.h"
#include "VelImage.h"

namespace {
// About 0.4, so dividing a log10 by it is nearly the same as multiplying by 2.5.
const double kLogStep = std::log10(2.5119);  // one magnitude
}  // namespace

CPhotometryMagnitude ComputeTargetMagnitude(CPhotometryList& target, CPhotometryList& reject,
                                            CPhotometryList& standard, double targetExposure,
                                            double standardExposure)
{
    CPhotometryMagnitude m;
    standard.Compute();
    double points = 0.0;
    for (int i = 0; i < standard.GetResultCount(); ++i) {
        if (standard.GetResultKind(i) != 2 || !standard.IsResultMeasurable(i)) continue;
        const double magnitude = standard.GetMagnitude(i);
        // An exact comparison works because the marker is a stored constant, not a computed value.
        if (magnitude == CPhotometryAperture::kNoMagnitude) continue;
        int count = 0;
        double net = 0.0;
        standard.GetResultValue(i, &count, &net);
        // The magnitude a net count of 1 would have: a star of magnitude 10 with net 10000 gives
        // about 10 + 4 / 0.4 = 20. The logarithm relies on the measurable test above, which
        // ensures net is positive.
        points += magnitude + std::log10(net) / kLogStep;
        ++m.standards;
    }
    if (m.standards) m.zeroPoint = points / m.standards;
    reject.Compute();
    for (int i = 0; i < reject.GetResultCount(); ++i) {
        if (reject.GetResultKind(i) != 2 || !reject.IsResultMeasurable(i)) continue;
        int count = 0;
        double net = 0.0;
        reject.GetResultValue(i, &count, &net);
        m.rejectSum += net;
    }
    target.Compute();
    for (int i = 0; i < target.GetResultCount(); ++i) {
        // Only the first total counts. Its net count is kept even when the star is not measurable.
        if (target.GetResultKind(i) != 2) continue;
        int count = 0;
        target.GetResultValue(i, &count, &m.targetNet);
        m.hasTarget = target.IsResultMeasurable(i);
        break;
    }
    if (!m.standards || !m.hasTarget) return m;
    double tt = targetExposure, ts = standardExposure;
    // Both are replaced together so that their ratio becomes 1 and no exposure correction is made.
    if (tt <= 0.0 || ts <= 0.0) tt = ts = 1.0;
    const double d = m.targetNet - m.rejectSum;
    // Scales the count to the standard's exposure. With zero point 20, d = 2000, tt = 20 and ts =
    // 10, the count becomes 1000 and the magnitude about 20 - 3 / 0.4 = 12.5. When d is 0 or less,
    // the -99.99 default stays.
    if (d > 0.0) m.magnitude = m.zeroPoint - std::log10(d * ts / tt) / kLogStep;
    return m;
}

CString PhotometryFileLine(const CVelImage& image, double exposure)
{
    CString line;
    tagADATE mid{};
    if (image.GetFitsHeader().GetMidDateTime(&mid)) {
        // The time becomes a fraction of the day: day 5 at 18:00:00 is 5.75, printed as 05.75000.
        const double day = mid.day + (mid.hour + mid.minute / 60.0 + mid.second / 3600.0) / 24.0;
        line.Format("ﾌｧｲﾙ名: %s, 露出中央: %04d/%02d/%08.5f UT, 露出時間: %.2f 秒\n",
                    image.GetOrgFileName().GetString(), mid.year, mid.month, day, exposure);
    } else {
        line.Format("ﾌｧｲﾙ名:%s, 露出時間:%.2f 秒\n", image.GetOrgFileName().GetString(), exposure);
    }
    return line;
}

CString PhotometryResultText(const CPhotometryReport& r, BOOL csv)
{
    CString text = "■結果\n";
    if (r.targetMagnitude != CPhotometryAperture::kNoMagnitude)
        text.AppendFormat("天体の光度:%.3f 等\n", r.targetMagnitude);
    else
        text += "天体の光度: --.--- 等\n";
    text += "\n";
    const bool target = r.target && r.target->GetApertureCount() > 0;
    const bool reject = r.reject && r.reject->GetApertureCount() > 0;
    const bool standard = r.standard && r.standard->GetApertureCount() > 0;
    if (target) {
        if (r.targetImage) text += "■天体\n" + PhotometryFileLine(*r.targetImage, r.targetExposure);
        r.target->WriteResults(&text, csv, FALSE);
        // A blank line is added only when another section follows, so the text does not end with
        // one.
        if (reject || standard) text += "\n";
    }
    if (reject) {
        if (r.targetImage) text += "■除外する恒星\n" + PhotometryFileLine(*r.targetImage, r.targetExposure);
        r.reject->WriteResults(&text, csv, FALSE);
        if (standard) text += "\n";
    }
    if (standard) {
        if (r.standardImage) text += "■標準星\n" + PhotometryFileLine(*r.standardImage, r.standardExposure);
        r.standard->WriteResults(&text, csv, TRUE);
    }
    return text;
}

BOOL IsCsvName(const CString& path)
{
    const std::string s = path.GetString();
    // Without this test the subtraction below would wrap round for short names.
    if (s.size() < 4) return FALSE;
    std::string tail = s.substr(s.size() - 4);
    // The cast matters because tolower is undefined for negative char values, which bytes outside
    // ASCII can have.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".csv";
}

BOOL WritePhotometryFile(const CString& path, const CString& text)
{
    CAtomicFile file(AfxLocalPath(path.GetString()));
    if (!file.Create()) return FALSE;
    std::string out;
    for (const char* p = text.GetString(); *p; ++p) {
        // Expects bare line feeds; a CR already in the text would be doubled.
        if (*p == '\n') out += '\r';
        out += *p;
    }
    // A short write returns before Commit, so incomplete output does not replace the old file.
    if (std::fwrite(out.data(), 1, out.size(), file.File()) != out.size()) return FALSE;
    return file.Commit() ? TRUE : FALSE;
}
