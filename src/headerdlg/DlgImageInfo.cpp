/*
 * Builds the text lines of the image information dialog and runs the dialog around them.
 * InformationLines lets four helpers append to one vector in display order: file, camera,
 * exposure, image. OnInitDialog puts the result into the list box, and the copy button reads the
 * rows back from there. The texts come from string-table patterns, so the arguments given to
 * Format must agree with their pattern in number, order and type. The header button works on a
 * copy of the image's FITS header and writes it back after OK.
 */
#include "DlgImageInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "App.h"
#include "Clipboard.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "DigitGroups.h"
#include "DlgEditHeader.h"
#include "EphCalc.h"
#include "Gallery.h"
#include "HeaderStrings.h"
#include "ListText.h"
#include "NumericDDX.h"
#include "ProgressSend.h"
#include "Registry.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "ui_9000_DlgImageInfo.h"

AFX_DIALOG_TEMPLATE(9000, Dlg9000)

BEGIN_MESSAGE_MAP(CDlgImageInfo, CDialog)
    ON_BN_CLICKED(CDlgImageInfo::kHeaderId, OnInformationHeader)
    ON_WM_DESTROY()
    ON_BN_CLICKED(CDlgImageInfo::kCopyId, OnInformationCopy)
END_MESSAGE_MAP()

namespace {

// OnInitDialog reads the window position under this section and OnDestroy writes it there, so both
// must use the same name.
constexpr const char* kImageInfoSection = "DlgImageInfo";
constexpr LONG kInfoListFontHeight = 14;
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;

// What the file system tells of a file; a time of -1 is one it does not keep.
struct FileFacts {
    std::time_t created = -1;
    std::time_t written = 0;
    std::time_t accessed = 0;
    std::uint64_t size = 0;
    bool readOnly = false;
};

// Opens the file for reading and asks for its facts; false when either fails.
bool GetFileInfo(const CString& path, FileFacts* facts)
{
    // Stored paths may carry backslashes, which open would take as part of a file name.
    CString unixPath = path;
    unixPath.Replace('\\', '/');
    const int fd = ::open(unixPath.GetString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct statx sx {};
    // An empty path with AT_EMPTY_PATH asks about the descriptor itself, so the facts belong to
    // the very file that was opened. The descriptor is closed before the result is tested, which
    // covers the failure path too.
    const bool ok = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
    ::close(fd);
    if (!ok) return false;
    // The mask tells whether the file system delivered a birth time; without that bit the field
    // holds no usable time, and -1 makes AddFileBlock show the "unknown" text.
    facts->created = (sx.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(sx.stx_btime.tv_sec) : -1;
    facts->written = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    facts->accessed = static_cast<std::time_t>(sx.stx_atime.tv_sec);
    facts->size = sx.stx_size;
    // Read-only means that owner, group and others all lack the write bit: mode 0444 counts, 0644
    // does not. Whether this process may write is not asked.
    facts->readOnly = (sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return true;
}

// The seven weekday texts have consecutive ids from Sunday on, so 3 gives 9133 + 3 = 9136,
// Wednesday.
CString Weekday(int sundayFirst) { return HeaderString(IDS_INFO_SUNDAY + static_cast<UINT>(sundayFirst % 7)); }

// strftime with a string-table pattern, then the weekday into its "%s".
CString FormatTm(UINT patternId, const std::tm& tm)
{
    char buffer[256] = {};
    std::strftime(buffer, sizeof buffer, HeaderString(patternId).GetString(), &tm);
    CString line;
    line.Format(buffer, Weekday(tm.tm_wday).GetString());
    return line;
}

CString FormatFileTime(UINT patternId, std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return FormatTm(patternId, local);
}

// Formats through a temporary numeric control, with step handed on as the value's step.
CString Value(double value, double step)
{
    CFltPtrCtrl text;
    return text.Str(value, step);
}

// An image without a file name still gets the heading and the format line; name, folder and file
// facts are left out. The facts are also left out when the file can no longer be opened.
void AddFileBlock(std::vector<CString>& lines, const CVelImage& image)
{
    lines.push_back(HeaderString(IDS_INFO_FILE_HEADING));
    const CString path = image.GetOrgFileName();
    CString line;
    if (!path.IsEmpty()) {
        line.Format(HeaderString(IDS_INFO_FILE_NAME), CVelImageIO::GetFileName(path).GetString());
        lines.push_back(line);
        const CString folder = CVelImageIO::GetPathName(path);
        if (!folder.IsEmpty()) {
            line.Format(HeaderString(IDS_INFO_FOLDER), folder.GetString());
            lines.push_back(line);
        }
    }
    line = HeaderString(IDS_INFO_FORMAT);
    if (!path.IsEmpty()) line += image.GetOrgFileFormat();
    // Empty when the bit count is 0, in which case no separating blank is added either.
    const CString bits = CDlgImageInfo::GetBitCountString(image.GetOrgBitsPixel(), image.GetOrgPlanes());
    if (!bits.IsEmpty()) line += " " + bits;
    lines.push_back(line);
    FileFacts facts;
    if (!path.IsEmpty() && GetFileInfo(path, &facts)) {
        lines.push_back(facts.created < 0 ? HeaderString(IDS_INFO_CREATED_UNKNOWN)
                                          : FormatFileTime(IDS_INFO_CREATED, facts.created));
        lines.push_back(FormatFileTime(IDS_INFO_WRITTEN, facts.written));
        lines.push_back(FormatFileTime(IDS_INFO_ACCESSED, facts.accessed));
        lines.push_back(CDlgImageInfo::GetFileSizeInfo(facts.size));
        if (facts.readOnly) lines.push_back(HeaderString(IDS_INFO_READ_ONLY));
    }
    lines.push_back("");
}

// Each line needs both of its values, since its pattern has a slot for either one. With nothing
// known the block adds no line at all.
void AddCameraBlock(std::vector<CString>& lines, const CVelImage& image)
{
    CString line;
    if (!image.GetCameraMaker().IsEmpty() && !image.GetCameraModel().IsEmpty()) {
        line.Format(HeaderString(IDS_INFO_CAMERA), image.GetCameraMaker().GetString(), image.GetCameraModel().GetString());
        lines.push_back(line);
    }
    if (!image.GetExposureShutterSpeed().IsEmpty() && !image.GetExposureFNumber().IsEmpty()) {
        line.Format(HeaderString(IDS_INFO_SHUTTER), image.GetExposureShutterSpeed().GetString(),
                    image.GetExposureFNumber().GetString());
        lines.push_back(line);
    }
}

// Without a local start time the block is left out, heading included. One date variable serves all
// four queries, and a line is added only after its own query succeeded, so a failed query cannot
// show the previous date. The UT middle is asked for only when the local middle exists.
void AddExposureBlock(std::vector<CString>& lines, const CVelImage& image)
{
    const CFitsHeader& header = image.GetFitsHeader();
    tagADATE date{};
    if (!header.GetDateTimeByLst(&date)) return;
    lines.push_back(HeaderString(IDS_INFO_EXPOSURE_HEADING));
    lines.push_back(CDlgImageInfo::FormatDateLine(IDS_INFO_START_LOCAL, date));
    if (header.GetDateTime(&date)) lines.push_back(CDlgImageInfo::FormatUtLine(IDS_INFO_START_UT, date));
    if (header.GetMidDateTimeByLst(&date)) {
        lines.push_back(CDlgImageInfo::FormatDateLine(IDS_INFO_MID_LOCAL, date));
        if (header.GetMidDateTime(&date)) lines.push_back(CDlgImageInfo::FormatUtLine(IDS_INFO_MID_UT, date));
    }
    // The exposure time from the FITS header is shown only for images without a known camera maker
    // and model.
    if (!image.GetCameraMaker().IsEmpty() && !image.GetCameraModel().IsEmpty()) return;
    double seconds = 0.0;
    if (header.GetExposureTime(&seconds)) {
        int count = 0;
        double each = 0.0;
        CString line;
        // The stacked form needs more than one frame and a time per frame. A total of 480 s with
        // COADD 4 and EXP1TIME 120 passes 480.0, 120.0 and 4, in the order the pattern expects;
        // otherwise just the total is shown.
        if (header.GetHeaderInt("COADD", &count) && count > 1 && header.GetHeaderDouble("EXP1TIME", &each))
            line.Format(HeaderString(IDS_INFO_EXPOSURE_STACKED), seconds, each, count);
        else
            line.Format(HeaderString(IDS_INFO_EXPOSURE), seconds);
        lines.push_back(line);
    }
    lines.push_back("");
}

void AddImageBlock(std::vector<CString>& lines, const CVelImage& image, HWND progress)
{
    lines.push_back(HeaderString(IDS_INFO_IMAGE_HEADING));
    CString line;
    line.Format(HeaderString(IDS_INFO_SIZE), image.GetWidth(), image.GetHeight());
    lines.push_back(line);
    // Up to two dimensions means one plane. Otherwise three planes are listed as red, green and
    // blue.
    const bool mono = image.GetDimension() <= 2;
    lines.push_back(HeaderString(mono ? IDS_INFO_MONO : IDS_INFO_COLOR));
    const int planes = mono ? 1 : 3;
    // One step serves the values of all planes: a 256th of the first plane's level range, so a
    // range of 255 gives about 0.996.
    const double step = image.GetLevelRange(0) / 256.0;
    for (int p = 0; p < planes; ++p) {
        // The mono text sits at the base id and the colour texts right after it: mono uses 9114,
        // while plane 2 of a colour image uses 9114 + 1 + 2 = 9117, blue. The pixel lines below
        // choose their ids the same way from 9118.
        line.Format(HeaderString((mono ? IDS_INFO_LEVEL : IDS_INFO_LEVEL + 1) + static_cast<UINT>(p)),
                    Value(image.GetLevelMin(p), step).GetString(), Value(image.GetLevelMax(p), step).GetString());
        lines.push_back(line);
    }
    CWaitCursor wait;
    // The gauge is opened and closed here, around the loop, because GetMinMaxAvg sends positions
    // only and one gauge spans all planes.
    if (progress) fw::SendProgress(progress, PROGRESS_INIT, 0, HeaderString(IDS_INFO_GAUGE));
    for (int p = 0; p < planes; ++p) {
        double minimum = 0.0;
        double maximum = 0.0;
        double average = 0.0;
        CDlgImageInfo::GetMinMaxAvg(image, p, planes, progress, &minimum, &maximum, &average);
        line.Format(HeaderString((mono ? IDS_INFO_PIXEL : IDS_INFO_PIXEL + 1) + static_cast<UINT>(p)),
                    Value(minimum, step).GetString(), Value(maximum, step).GetString(), Value(average, step).GetString());
        lines.push_back(line);
    }
    if (progress) fw::SendProgress(progress, PROGRESS_END, 0, nullptr);
    if (image.IsValidStdPt(0)) {
        const CfPoint point = image.GetStdPt(0);
        line.Format(HeaderString(IDS_INFO_REFERENCE_CENTRE), point.fx, point.fy);
        lines.push_back(line);
    }
    if (image.IsValidStdPt(1)) {
        const CfPoint point = image.GetStdPt(1);
        line.Format(HeaderString(IDS_INFO_REFERENCE), point.fx, point.fy);
        lines.push_back(line);
    }
}

}  // namespace

CDlgImageInfo::CDlgImageInfo(CWnd* parent) : CDialog(IDD, parent) {}

// The sign of bits carries the number type, as in FITS BITPIX: 16 gives the integer text with 16,
// -32 the real text with 32. A bit count of 0 means unknown and gives an empty string whatever
// planes is; a plane count of 0 leaves out the planes part.
CString CDlgImageInfo::GetBitCountString(int bits, int planes)
{
    if (bits == 0) return CString();
    CString text;
    text.Format(HeaderString(bits > 0 ? IDS_INFO_INTEGER_BITS : IDS_INFO_REAL_BITS), bits > 0 ? bits : -bits);
    if (planes != 0) {
        CString planesText;
        planesText.Format(HeaderString(IDS_INFO_PLANES), planes);
        text += planesText;
    }
    return text;
}

CString CDlgImageInfo::InsertComma(const CString& digits) { return AfxGroupThousands(digits); }

// Below 1024 bytes only the byte count is shown. From there the size is given in KB, and from 1024
// * 1024 in MB, which is the largest unit, with the exact byte count beside it.
CString CDlgImageInfo::GetFileSizeInfo(std::uint64_t size)
{
    CString bytes;
    bytes.Format("%llu", static_cast<unsigned long long>(size));
    bytes = InsertComma(bytes);
    CString line;
    if (size < kKiB) {
        line.Format(HeaderString(IDS_INFO_BYTES), bytes.GetString());
        return line;
    }
    // The same comparison with kMiB picks the divisor here and the text below; the two must stay
    // in step or the number gets the wrong unit.
    const double quotient = static_cast<double>(size) / static_cast<double>(size < kMiB ? kKiB : kMiB);
    CString number;
    // Keeps about three significant digits: 1536 bytes gives 1.50, a quotient of 12.34 gives 12.3,
    // and 250.4 gives 250.
    number.Format(quotient >= 100.0 ? "%.0f" : (quotient >= 10.0 ? "%.1f" : "%.2f"), quotient);
    line.Format(HeaderString(size < kMiB ? IDS_INFO_KB : IDS_INFO_MB), number.GetString(), bytes.GetString());
    return line;
}

// Scans one plane completely. The results are set to 0 first, so an image without size or pixel
// memory leaves defined values. Minimum and maximum start from the first pixel instead of 0, which
// keeps them right for a plane that is wholly positive or wholly negative. The sum is kept in
// double because a float would lose small pixels against a large total, and the pixel count is
// multiplied in double to avoid integer overflow.
void CDlgImageInfo::GetMinMaxAvg(const CVelImage& image, int plane, int planes, HWND progress, double* minimum,
                                 double* maximum, double* average)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    *minimum = *maximum = *average = 0.0;
    if (width <= 0 || height <= 0) return;
    const float* first = image.GetRowAdr(0, plane);
    if (!first) return;
    float low = first[0];
    float high = first[0];
    double sum = 0.0;
    // -1 is no possible percentage, so the first row is reported. After that a message goes out
    // only when the whole percentage changes, not once per row.
    int lastPercent = -1;
    for (int y = 0; y < height; ++y) {
        if (progress) {
            // Each plane takes an equal share of the gauge, in integer arithmetic: for plane 1 of
            // 3 the last row gives 100 / 3 + 100 / 3 = 66.
            const int percent = (100 * (y + 1)) / height / planes + (plane * 100) / planes;
            if (percent != lastPercent) {
                fw::SendProgress(progress, PROGRESS_POS, percent, nullptr);
                lastPercent = percent;
            }
        }
        const float* row = image.GetRowAdr(y, plane);
        for (int x = 0; x < width; ++x) {
            const float v = row[x];
            if (v < low) low = v;
            if (v > high) high = v;
            sum += v;
        }
    }
    *minimum = low;
    *maximum = high;
    *average = sum / (static_cast<double>(width) * height);
}

// Fills a tm from the date for FormatTm. tm counts years from 1900 and months from 0, and
// fractions of a second are cut off.
CString CDlgImageInfo::FormatDateLine(UINT patternId, const tagADATE& date)
{
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = static_cast<int>(date.second);
    // The weekday is worked out from the calendar date, since FormatTm needs it and the other
    // fields do not supply it. 2026-01-12 gives 1, Monday.
    const std::chrono::year_month_day ymd{std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
                                          std::chrono::day(static_cast<unsigned>(date.day))};
    tm.tm_wday = static_cast<int>(std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding());
    return FormatTm(patternId, tm);
}

// Passes the date twice: as calendar date with clock time, and again as year, month and a day with
// its fraction. For 13:45:10 on the 12th the fraction is 13.7528 / 24, so the day is about
// 12.5730. The pattern goes straight to Format, so unlike in FormatDateLine it holds no strftime
// codes and gets no weekday.
CString CDlgImageInfo::FormatUtLine(UINT patternId, const tagADATE& date)
{
    const double day = date.day + (date.hour + date.minute / 60.0 + date.second / 3600.0) / 24.0;
    CString line;
    line.Format(HeaderString(patternId), date.year, date.month, date.day, date.hour, date.minute,
                static_cast<int>(date.second), date.year, date.month, day);
    return line;
}

std::vector<CString> CDlgImageInfo::InformationLines(const CVelImage& image, HWND progress)
{
    std::vector<CString> lines;
    AddFileBlock(lines, image);
    AddCameraBlock(lines, image);
    AddExposureBlock(lines, image);
    AddImageBlock(lines, image, progress);
    return lines;
}

// The pixel statistics are computed here, before the dialog first appears, so on a large image the
// opening waits for them; the progress window covers that time. Without an image the list stays
// empty.
BOOL CDlgImageInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kImageInfoSection, "Position", this);
    AppendTitleToCaption(this, m_strTitle);
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(kListId));
    if (!list) return TRUE;
    // The list does not own the font, so it is kept in a member that lives as long as the dialog.
    SetFixedListFont(list, m_ListFont, kInfoListFontHeight);
    if (m_pImage)
        for (const CString& line : InformationLines(*m_pImage, m_hProgressWnd)) list->AddString(line);
    return TRUE;
}

// Takes the rows from the list box, which gives exactly what is shown and avoids a second pass
// over the pixels.
void CDlgImageInfo::OnInformationCopy()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(kListId));
    if (!list) return;
    std::vector<CString> lines;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString line;
        list->GetText(i, line);
        lines.push_back(line);
    }
    AfxCopyLinesToClipboard(GetSafeHwnd(), lines);
}

// The editor gets a copy, so Cancel leaves the image untouched. After OK the edited header is
// stored even when equal, but the change flag is set only for a difference in card count, text or
// order. The flag is not cleared here, so an earlier change stays reported.
void CDlgImageInfo::OnInformationHeader()
{
    if (!m_pImage) return;
    CDlgEditHeader editor;
    editor.m_Header = m_pImage->GetFitsHeader();
    editor.m_strTitle = m_strTitle;
    if (editor.DoModal() != IDOK) return;
    const CFitsHeader& before = m_pImage->GetFitsHeader();
    // The comparison must come before the assignment, because before refers to the header that is
    // about to be overwritten. Unequal counts end it at once, so GetAt is not asked for a card
    // past the shorter header.
    bool same = before.GetCount() == editor.m_Header.GetCount();
    for (int i = 0; same && i < before.GetCount(); ++i) same = before.GetAt(i) == editor.m_Header.GetAt(i);
    m_pImage->GetFitsHeader() = editor.m_Header;
    if (!same) m_bHeaderChanged = TRUE;
}

void CDlgImageInfo::OnOK()
{
    m_ListFont.DeleteObject();
    CDialog::OnOK();
}

// Reached on OK and Cancel alike. The position is saved while the window still exists, before the
// base class handles the message.
void CDlgImageInfo::OnDestroy()
{
    CRegistry::Write(kImageInfoSection, "Position", this);
    CDialog::OnDestroy();
}

// Gallery sample: a ramp of x * 4 + y + p * 10, so plane 0 runs from 0 to 63 * 4 + 47 = 299 with
// an average of 149.5, and each further plane lies 10 higher. The header cards describe four
// frames of 120 s, 480 s in all, which fits the stacked exposure line. The dialog runs modally
// inside the lambda, so there is no window left to return.
AFX_GALLERY_WINDOW("headerdlg", CDlgImageInfo::IDD, CDlgImageInfo, AFX_GALLERY_ONE_LOOK, []() {
    CVelImage image(-32, 64, 48, 3, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(x * 4 + y + p * 10), p);
    image.SetLevel(0, 0.0, 255.0);
    image.SetLevel(1, 0.0, 255.0);
    image.SetLevel(2, 0.0, 255.0);
    image.SetOrgFileFormat("FITS");
    image.SetOrgBitsPixel(16);
    image.SetOrgPlanes(3);
    image.GetFitsHeader().Add("DATE-OBS= '2026-01-12T13:45:10' / start of exposure (UT)");
    image.GetFitsHeader().Add("EXPTIME =                480.0 / exposure time in seconds");
    image.GetFitsHeader().Add("COADD   =                    4");
    image.GetFitsHeader().Add("EXP1TIME=                120.0");
    image.SetStdPt(0, CfPoint(31.5, 22.0));
    CDlgImageInfo dialog;
    dialog.m_pImage = &image;
    dialog.m_strTitle = "M42.fts";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
