// A night at the telescope: the comet elements updated from an update server on the loopback address, a
// comet switched on and found on the chart where its elements put it; and after the run, the files, the
// windows and the log.
#include <QDateTime>
#include <QDirIterator>
#include <QTcpServer>
#include <QTimeZone>
#include <QTcpSocket>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

#include "CorVel.h"
#include "FwPaths.h"
#include "NightScenario.h"
#include "OrrEluDlg.h"
#include "ChartWidget.h"

namespace night {

namespace {

constexpr UINT kCometList = 23067;  // 星図 > 彗星(&O)...
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kGauss = 0.01720209895;     // AU^1.5 per day
constexpr double kLightAuPerDay = 173.144633;
constexpr double kObliquity2000 = 23.4392911 * kDeg;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Unit(Vec a) { return (1.0 / Norm(a)) * a; }
// Ecliptic of J2000 to the equator of J2000 and back.
Vec EclToEqu(Vec a)
{
    const double c = std::cos(kObliquity2000), s = std::sin(kObliquity2000);
    return {a.x, c * a.y - s * a.z, s * a.y + c * a.z};
}
Vec EquToEcl(Vec a)
{
    const double c = std::cos(kObliquity2000), s = std::sin(kObliquity2000);
    return {a.x, c * a.y + s * a.z, -s * a.y + c * a.z};
}

// The Earth's heliocentric place, ecliptic and equinox of J2000, from the Sun's low-precision theory
// (about 0.01 degree).
Vec EarthAt(double jdTt)
{
    const double t = (jdTt - 2451545.0) / 36525.0;
    const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * kDeg;
    const double e = 0.016708634 - 0.000042037 * t;
    const double c = (1.914602 - 0.004817 * t) * std::sin(m) + 0.019993 * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
    const double sunOfDate = l0 + c;
    const double r = 1.000001018 * (1 - e * e) / (1 + e * std::cos(m + c * kDeg));
    const double earth = (sunOfDate - 1.396971 * t + 180.0) * kDeg;  // precessed back to J2000
    return {r * std::cos(earth), r * std::sin(earth), 0.0};
}

struct Parabola {
    double perihelionJd = 0, q = 0, peri = 0, node = 0, incl = 0;  // angles in degrees, ecliptic J2000
};

// The heliocentric place on a parabolic orbit (Barker's equation), ecliptic J2000.
Vec PlaceOn(const Parabola& o, double jdTt)
{
    const double w = 3.0 * kGauss / std::sqrt(2.0 * o.q * o.q * o.q) * (jdTt - o.perihelionJd);
    const double y = std::cbrt(w / 2.0 + std::sqrt(w * w / 4.0 + 1.0));
    const double s = y - 1.0 / y;  // tan(v / 2)
    const double v = 2.0 * std::atan(s);
    const double r = o.q * (1.0 + s * s);
    const double u = v + o.peri * kDeg, n = o.node * kDeg, i = o.incl * kDeg;
    return {r * (std::cos(n) * std::cos(u) - std::sin(n) * std::sin(u) * std::cos(i)),
            r * (std::sin(n) * std::cos(u) + std::cos(n) * std::sin(u) * std::cos(i)), r * std::sin(u) * std::sin(i)};
}

// The astrometric place seen from the Earth (light time taken), J2000: right ascension in hours, declination.
std::pair<double, double> SeenFromEarth(const Parabola& o, double jdTt)
{
    const Vec earth = EarthAt(jdTt);
    double tau = 0;
    Vec geo;
    for (int i = 0; i < 3; ++i) {
        geo = PlaceOn(o, jdTt - tau) - earth;
        tau = Norm(geo) / kLightAuPerDay;
    }
    const Vec q = Unit(EclToEqu(geo));
    double ra = std::atan2(q.y, q.x) / kDeg / 15.0;
    if (ra < 0) ra += 24.0;
    return {ra, std::asin(q.z) / kDeg};
}

// A parabolic orbit that puts the comet, seen from the Earth at jdTt, at (raHours, decDeg) from distance
// AU away, 60 degrees past its perihelion.
Parabola OrbitSeenAt(double jdTt, double raHours, double decDeg, double distance)
{
    const Vec dir = EquToEcl({std::cos(decDeg * kDeg) * std::cos(raHours * 15 * kDeg),
                              std::cos(decDeg * kDeg) * std::sin(raHours * 15 * kDeg), std::sin(decDeg * kDeg)});
    const double tau = distance / kLightAuPerDay;
    const Vec at = EarthAt(jdTt) + distance * dir;
    const double r = Norm(at), v = 60.0 * kDeg, s = std::tan(v / 2);
    Parabola o;
    o.q = r / (1.0 + s * s);
    o.perihelionJd = jdTt - tau - std::sqrt(2.0 * o.q * o.q * o.q) / kGauss * (s + s * s * s / 3.0);
    Vec normal = Unit(Cross(at, {0.3, -0.2, 1.0}));  // a plane through the place, not the ecliptic's
    const Vec p = Unit(at);
    const Vec perihelion = std::cos(v) * p - std::sin(v) * Cross(normal, p);
    o.incl = std::acos(normal.z) / kDeg;
    const double node = std::atan2(normal.x, -normal.y);
    o.node = std::fmod(node / kDeg + 360.0, 360.0);
    const Vec ascending{std::cos(node), std::sin(node), 0.0};
    o.peri = std::fmod(std::atan2(Dot(normal, Cross(ascending, perihelion)), Dot(ascending, perihelion)) / kDeg + 360.0, 360.0);
    return o;
}

void Put(std::string& record, int column, const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    record.replace(size_t(column), std::strlen(text), text);
}

// One comet record of the element files (415 columns and CR LF).
std::string CometRecord(const Parabola& o, const std::string& id, const std::string& name)
{
    std::string r(415, ' ');
    r[0] = 'C';
    r.replace(20, name.size(), name);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64((o.perihelionJd - 2440587.5) * 86400000.0), Qt::UTC);
    const QTime clock = t.time();
    Put(r, 51, "%04.0f", t.date().year());
    Put(r, 55, "%02.0f", t.date().month());
    Put(r, 57, "%09.6f", t.date().day() + (clock.msecsSinceStartOfDay() / 86400000.0));
    Put(r, 67, "%10.8f", 1.0);
    Put(r, 78, "%11.8f", o.q);
    Put(r, 90, "%10.6f", o.peri);
    Put(r, 101, "%10.6f", o.node);
    Put(r, 112, "%10.6f", o.incl);
    Put(r, 123, "%6.1f", 2000.0);
    Put(r, 130, "%6.2f", 2.0);  // bright enough for the chart's limit
    Put(r, 137, "%5.2f", 4.0);
    r.replace(188, id.size(), id);
    return r + "\r\n";
}

double Separation(double ra1, double dec1, double ra2, double dec2)
{
    const double c = std::sin(dec1 * kDeg) * std::sin(dec2 * kDeg) +
                     std::cos(dec1 * kDeg) * std::cos(dec2 * kDeg) * std::cos((ra1 - ra2) * 15 * kDeg);
    return std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
}

// The update server: each path answers its bytes once per request, then the connection closes.
class UpdateServer {
public:
    UpdateServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer]() {
                    *buffer += s->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    const std::string path = line.size() > 1 ? line[1].toStdString() : std::string();
                    requests.push_back(path);
                    const auto it = files.find(path);
                    if (it == files.end()) {
                        s->write("HTTP/1.0 404 Not Found\r\n\r\n");
                    } else {
                        s->write(("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) + "\r\n\r\n").c_str());
                        s->write(it->second.data(), qint64(it->second.size()));
                    }
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path; }
    std::map<std::string, std::string> files;
    std::vector<std::string> requests;

private:
    QTcpServer m_server;
};

}  // namespace

// The chart widget's picture, without the bar around it.
static QImage ChartPicture(CMainFrame* frame)
{
    Pump(10);
    QWidget* chart = frame->m_pCorVel->GetChartWidget();
    return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// README step 14. The comet elements from the update server, one comet switched on and drawn at its place.
void Night::UpdateCometsAndShowOne()
{
    ASSERT_NE(frame->m_pCorVel, nullptr);
    std::set<QWidget*> openBefore;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) openBefore.insert(w);
    // A comet three degrees from where the telescope points, two AU away: the chart follows the telescope
    // when its marker leaves the view, so both stay in the view.
    const double jdUt = Number(frame->ChartDoit("? Time.JD"));
    ASSERT_GT(jdUt, 2451545.0) << "the chart's time";
    const double jdTt = jdUt + 69.2 / 86400.0;
    double scopeRa = 0, scopeDec = 0;
    frame->m_pCat->TelGetPos(&scopeRa, &scopeDec);
    const double wantRa = scopeRa, wantDec = scopeDec + (scopeDec < 60 ? 3.0 : -3.0);
    const Parabola orbit = OrbitSeenAt(jdTt, wantRa, wantDec, 2.0);
    const auto [ra, dec] = SeenFromEarth(orbit, jdTt);
    ASSERT_LT(Separation(ra, dec, wantRa, wantDec), 0.01) << "the orbit puts the comet where it was meant to be";

    const int before = std::atoi(frame->ChartDoit("? Solar.Comet.Count").GetString());
    const std::string record = CometRecord(orbit, "C/2030 N1", "Nightwatch");
    UpdateServer server;
    server.files["/data/update.ini"] =
        "[GLOBAL]\r\nKEY=SKYDECK10-DATA-UPDATE-1.0\r\nCOMMENT=Comet elements of the night\r\nSECTION1=COMET\r\n"
        "[COMET]\r\nNAME=Comets\r\nFILE=CORVEL2:comets.eld\r\nDATA=comets.eld\r\nSIZE=" + std::to_string(record.size()) +
        "\r\nDATE=2099/01/01\r\n";
    server.files["/data/comets.eld"] = record;
    CRegistry::Write("Velelu", COrrEluDlg::kControlUrlValue, server.Url("/data/update.ini").c_str());

    CString done;
    size_t questions = boxes.size();
    MenuDialog(CMainFrame::ID_ELEMENT_UPDATE, [&](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, 30006)) << "scan";
        ASSERT_TRUE(WaitUntil([&] { return static_cast<COrrEluDlg*>(d)->GetState() == 2; }, 10000)) << "the server's list";
        auto* list = static_cast<CCheckListBox*>(d->GetDlgItem(30009));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetCheck(0), 1) << "a newer section is ticked";
        Snap(d, "element_update_list", "軌道要素の更新: サーバーの一覧");
        // The file in use is confirmed when it is not the registered one.
        answers.push_back(IDOK);
        ASSERT_TRUE(AfxTestClick(d, 30006)) << "update";
        ASSERT_TRUE(WaitUntil([&] { return AfxTestText(d, 30011) == "更新が完了しました"; }, 20000))
            << AfxTestText(d, 30011).GetString();
        done = AfxTestText(d, 30011);
        Snap(d, "element_update_done", "軌道要素の更新: 完了");
        AfxTestClick(d, IDCANCEL);
    });
    if (answers.size() == 1) answers.clear();  // the file in use was the registered one: nothing asked
    for (size_t i = questions; i < boxes.size(); ++i) EXPECT_NE(boxes[i].Find("comets.eld"), -1) << boxes[i].GetString();
    ASSERT_EQ(done, "更新が完了しました");
    EXPECT_EQ(server.requests, (std::vector<std::string>{"/data/update.ini", "/data/comets.eld"}));
    const int count = std::atoi(frame->ChartDoit("? Solar.Comet.Count").GetString());
    ASSERT_EQ(count, before + 1) << "the new comet joined the element file";
    CString name;
    name.Format("? Solar.Comet.no%d.EnglishName", count);
    EXPECT_EQ(frame->ChartDoit(name), "Nightwatch");

    // The chart pointed at the computed place from the command input (Ctrl+Space), in equatorial coordinates.
    CString statement;
    statement.Format("View.Mode = Mode(eqt);View.Center.Track = FALSE;View.Center = EQT(%.6f,%.6f);View.Angle = 20",
                     ra, dec);
    KeyDialog(Qt::Key_Space, Qt::ControlModifier, [&](CWnd* d) {
        EXPECT_TRUE(AfxTestSetText(d, 1003, statement));
        EXPECT_TRUE(AfxTestClick(d, IDOK));
    });
    // The bar's header shows the new view angle by the clock's next tick.
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        return AfxTestText(&frame->m_wndCorVel, CBarCorVel::IDC_STATUS).Find(" 20.0度 ") >= 0;
    }, 3000)) << AfxTestText(&frame->m_wndCorVel, CBarCorVel::IDC_STATUS).GetString();
    const QImage without = ChartPicture(frame);

    // The comet list from the chart menu: the new comet from the hidden list to the shown one.
    MenuDialog(kCometList, [&](CWnd* d) {
        auto* hidden = static_cast<CListBox*>(d->GetDlgItem(1027));
        auto* shown = static_cast<CListBox*>(d->GetDlgItem(1028));
        ASSERT_TRUE(hidden && shown);
        const int shownBefore = shown->GetCount();
        ASSERT_EQ(hidden->GetCount() + shownBefore, count);
        ASSERT_TRUE(AfxTestSelect(d, 1027, hidden->GetCount() - 1)) << "the last comet, the one just added";
        ASSERT_TRUE(AfxTestClick(d, 1017)) << "show";
        EXPECT_EQ(shown->GetCount(), shownBefore + 1);
        Snap(d, "comet_list", "彗星の一覧: 追加した彗星を表示");
        AfxTestClick(d, IDOK);
    });
    CString query;
    query.Format("? Solar.Comet.no%d.Visible", count);
    EXPECT_EQ(frame->ChartDoit(query).MakeLower(), "true") << "the comet is switched on";
    query.Format("? Solar.Comet.no%d.Position.RA", count);
    const double chartRa = Number(frame->ChartDoit(query));
    query.Format("? Solar.Comet.no%d.Position.Dec", count);
    const double chartDec = Number(frame->ChartDoit(query));

    EXPECT_LT(Separation(chartRa, chartDec, ra, dec) * 60.0, 1.5)
        << "the chart's place " << chartRa << "h " << chartDec << " beside the orbit's " << ra << "h " << dec;

    // Drawn where the elements put it: the picture changes at the centre of the view.
    const QImage with = ChartPicture(frame);
    SnapChart("comet_on_chart", "星図に彗星");
    ASSERT_EQ(with.size(), without.size());
    const QPoint centre(with.width() / 2, with.height() / 2);
    int near = 0, changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            ++changed;
            if (std::abs(x - centre.x()) <= 4 && std::abs(y - centre.y()) <= 4) ++near;
        }
    EXPECT_GT(changed, 0) << "the comet is drawn";
    EXPECT_GT(near, 0) << "the comet is drawn at the centre of the view, where its computed place is";
    // The update and the comet list are closed; what the earlier steps left open is theirs.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !openBefore.count(w)) ADD_FAILURE() << "a window left open: " << w->windowTitle().toStdString();
}

// What the run is watched for from its start: the files under the test's own home (HOME, the settings and
// data folders, the program's temporary folder) and the program's log, which is its standard error (the
// Qt message log and the worker threads' reports).
struct Night::RunWatch {
    QString root, home, temp, oldHome, oldTemp;
    std::map<QString, std::pair<qint64, qint64>> files;  // path: size, modification time
    int savedStderr = -1;
    QString logFile;

    static std::map<QString, std::pair<qint64, qint64>> List(const QString& root)
    {
        std::map<QString, std::pair<qint64, qint64>> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            out[f.filePath()] = {f.size(), f.lastModified().toMSecsSinceEpoch()};
        }
        return out;
    }
    // The log so far; the standard error goes back to where it went.
    QString StopLog()
    {
        if (savedStderr < 0) return QString();
        std::fflush(stderr);
        ::dup2(savedStderr, 2);
        ::close(savedStderr);
        savedStderr = -1;
        QFile f(logFile);
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);  // still shown with the test's output
        return QString::fromUtf8(text);
    }
    ~RunWatch()
    {
        StopLog();
        qputenv("HOME", oldHome.toUtf8());
        if (oldTemp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTemp.toUtf8());
    }
};

void Night::WatchTheRun()
{
    runWatch = std::make_shared<RunWatch>();
    RunWatch& w = *runWatch;
    // The test main's temporary folder holds the settings, the data and the scratch folders.
    w.root = QFileInfo(data).absolutePath();
    w.home = w.root + "/home";
    w.temp = w.root + "/program-tmp";
    QDir().mkpath(w.home);
    QDir().mkpath(w.temp);
    w.oldHome = QString::fromLocal8Bit(qgetenv("HOME"));
    w.oldTemp = qEnvironmentVariableIsSet("TMPDIR") ? QString::fromLocal8Bit(qgetenv("TMPDIR")) : QString();
    qputenv("HOME", w.home.toUtf8());
    qputenv("TMPDIR", w.temp.toUtf8());
    w.files = RunWatch::List(w.root);
    w.logFile = QString::fromUtf8(::testing::TempDir().c_str()) + "/night-stderr.log";
    std::fflush(stderr);
    const int log = ::open(w.logFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
        w.savedStderr = ::dup(2);
        ::dup2(log, 2);
        ::close(log);
    }
}

void Night::AfterTheRun()
{
    ASSERT_TRUE(runWatch);
    RunWatch& w = *runWatch;

    // Every frame the night saved reads through cfitsio with its header.
    const QString nightFolder = data + "/night";
    int frames = 0;
    for (QDirIterator it(nightFolder, {"*.fts", "*.fit", "*.fits"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        ++frames;
        EXPECT_EQ(MissingCards(path.toStdString()), 0) << "a saved frame without its full header: " << path.toStdString();
    }
    EXPECT_GE(frames, 50) << "the series' frames at least";
    CheckSavedCards();

    // No window or message box is left open: the restarted frame and its chart bar only.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(answers.empty()) << answers.size() << " message boxes the night expected never came";
    if (frame) {
        const QWidget* chart = frame->m_wndCorVel.GetWidget()->window();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != frame->GetWidget() && top != chart)
                ADD_FAILURE() << "a window left open: " << top->windowTitle().toStdString() << " ("
                              << top->metaObject()->className() << ")";
    }

    // Nothing written outside the folders the night chose: the settings folder (the settings store's and
    // the application profile's files), the user data, the night's own folders and the tests' scratch
    // folder. The program's temporary folder and HOME are left empty.
    const QStringList chosen = {config + "/",
                                QString::fromUtf8(AfxGetUserDataDir().GetString()) + "/", nightFolder + "/",
                                QString::fromUtf8(::testing::TempDir().c_str())};
    for (const auto& [path, stamp] : RunWatch::List(w.root)) {
        const auto old = w.files.find(path);
        if (old != w.files.end() && old->second == stamp) continue;
        bool inside = false;
        for (const QString& folder : chosen) inside = inside || path.startsWith(folder);
        if (!inside) ADD_FAILURE() << "written outside the chosen folders: " << path.toStdString();
    }

    // The log holds no error: only the offscreen platform's notes.
    static const char* const kPlatformNotes[] = {"This plugin does not support", "PulseAudioService:",
                                                 "QStandardPaths: XDG_RUNTIME_DIR"};
    for (const QString& line : w.StopLog().split('\n', Qt::SkipEmptyParts)) {
        bool note = false;
        for (const char* n : kPlatformNotes) note = note || line.startsWith(QLatin1String(n));
        if (!note) ADD_FAILURE() << "in the log: " << line.toStdString();
    }
}

// The header of every FITS file the night saved, read with cfitsio: no keyword twice; EXPTIME the exposure
// the frame was taken with (a stack's the sum of its frames'); DATE-OBS and UT the frame's own start on the
// test clock, after the night began and before now, one frame after another in a series and within the
// exposure the night timed for the dithered frames, a calibrated frame's its raw frame's; OBJECT the
// target's name on the frames of the target, the same name on every frame of a sequence's target; RA and
// DEC within the field of the place the mount pointed at for that object.
void Night::CheckSavedCards()
{
    const QString nightFolder = data + "/night";
    struct Saved {
        QString path, folder, name;
        SavedFrameCards cards;
        double start = 0, ra = NAN, dec = NAN;
    };
    std::vector<Saved> saved;
    for (QDirIterator it(nightFolder, {"*.fts", "*.fit", "*.fits"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        Saved s;
        s.path = it.next();
        const QFileInfo info(s.path);
        s.folder = QDir(nightFolder).relativeFilePath(info.absolutePath());
        s.name = info.fileName();
        s.cards = ReadSavedFrameCards(s.path.toStdString());
        saved.push_back(std::move(s));
    }
    std::sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) { return a.path < b.path; });
    const double now = AfxGetUnixTime();
    std::map<QString, const Saved*> byPath;
    for (const Saved& s : saved) byPath[s.path] = &s;
    std::map<QString, std::vector<const Saved*>> byFolder;
    std::map<std::string, std::vector<const Saved*>> byObject;
    for (Saved& s : saved) {
        const std::string file = (s.folder + "/" + s.name).toStdString();
        SCOPED_TRACE(file);
        ASSERT_TRUE(s.cards.readable) << "cfitsio reads it";
        for (const std::string& key : s.cards.repeated) ADD_FAILURE() << "the card " << key << " appears twice";
        EXPECT_TRUE(SavedFrameStart(s.cards, &s.start)) << "DATE-OBS '" << s.cards.Text("DATE-OBS") << "', UT '"
                                                         << s.cards.Text("UT") << "'";
        EXPECT_GE(s.start, kNightStartUtc - 1) << "started after the night began: " << s.cards.Text("DATE-OBS") << " "
                                               << s.cards.Text("UT");
        EXPECT_LE(s.start, now) << "started before now";
        const bool hasPlace = ParseSexagesimal(s.cards.Text("RA"), &s.ra) && ParseSexagesimal(s.cards.Text("DEC"), &s.dec);
        EXPECT_TRUE(hasPlace) << "RA '" << s.cards.Text("RA") << "', DEC '" << s.cards.Text("DEC") << "'";
        if (hasPlace) s.ra *= 15.0;
        byFolder[s.folder].push_back(&s);
        byObject[s.cards.Text("OBJECT")].push_back(&s);
        std::printf("saved %s: EXPTIME %s DATE-OBS %s UT %s OBJECT '%s' RA %s DEC %s\n", file.c_str(),
                    s.cards.Text("EXPTIME").c_str(), s.cards.Text("DATE-OBS").c_str(), s.cards.Text("UT").c_str(),
                    s.cards.Text("OBJECT").c_str(), s.cards.Text("RA").c_str(), s.cards.Text("DEC").c_str());
    }

    // The exposures the night took: the lights and darks of 60 s, the flat of 2 s; a stack's the sum of its
    // frames'.
    const std::map<QString, double> exposure = {{"series", 60}, {"dark", 60}, {"calibration", 2}, {"calibrated", 60},
                                                {"dither", 60}, {"dither-calibrated", 60}, {"sequence", 60}};
    for (const Saved& s : saved) {
        SCOPED_TRACE((s.folder + "/" + s.name).toStdString());
        double want = NAN;
        if (exposure.count(s.folder)) want = exposure.at(s.folder);
        else if (s.name == "m42.fts") want = 60;
        else if (s.name == "m42-stack.fts") want = 60.0 * byFolder["calibrated"].size();
        else if (s.name == "dither-stack.fts") want = 60.0 * byFolder["dither"].size();
        else ADD_FAILURE() << "a FITS file the night did not save";
        if (!std::isnan(want)) EXPECT_NEAR(s.cards.Number("EXPTIME"), want, 0.01) << "EXPTIME";
    }

    // One frame after another: each series' frames start at least an exposure apart, in the order of
    // their numbers.
    for (const char* folder : {"series", "dither", "sequence"}) {
        const std::vector<const Saved*>& list = byFolder[folder];
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_GE(list[i]->start - list[i - 1]->start, list[i - 1]->cards.Number("EXPTIME") - 1.0)
                << list[i - 1]->name.toStdString() << " and " << list[i]->name.toStdString() << " start "
                << list[i]->start - list[i - 1]->start << " s apart";
    }
    // The dithered frames within the exposures the night timed.
    for (const FrameTaken& f : ditherFrames) {
        const auto it = byPath.find(f.path);
        if (it == byPath.end()) {
            ADD_FAILURE() << "a dithered frame is gone: " << f.path.toStdString();
            continue;
        }
        const double start = it->second->start, seconds = it->second->cards.Number("EXPTIME");
        EXPECT_GE(start, std::floor(f.startUtc)) << f.path.toStdString();
        EXPECT_LE(start + seconds, f.endUtc + 1.0) << f.path.toStdString();
    }
    // A calibrated frame keeps its raw frame's time.
    for (const Saved* c : byFolder["calibrated"]) {
        const auto raw = byPath.find(seriesFolder + "/" + c->name);
        if (raw == byPath.end()) ADD_FAILURE() << "no raw frame for " << c->name.toStdString();
        else EXPECT_EQ(c->start, raw->second->start) << c->name.toStdString();
    }

    // OBJECT: the target's name on every frame of it (the goto's, before the sequence); the sequence's
    // frames carry their own target's.
    for (const char* folder : {"series", "dither", "calibrated"})
        for (const Saved* s : byFolder[folder])
            EXPECT_EQ(s->cards.Text("OBJECT"), targetName.toStdString()) << (s->folder + "/" + s->name).toStdString();
    for (const Saved* s : byFolder["sequence"])
        EXPECT_FALSE(s->cards.Text("OBJECT").empty()) << "a sequence frame names its target: " << s->name.toStdString();

    // RA and DEC within the field of where the mount pointed for the object: for the target the place
    // the mount read before the dithering, for a sequence's target its first frame's.
    for (const auto& [object, list] : byObject) {
        if (list.empty()) continue;
        double refRa = list[0]->ra, refDec = list[0]->dec;
        if (!targetName.isEmpty() && object == targetName.toStdString() && !std::isnan(targetRaDeg))
            refRa = targetRaDeg, refDec = targetDecDeg;
        for (const Saved* s : list) {
            if (std::isnan(s->ra)) continue;
            const double field = 0.5 * std::hypot(s->cards.Number("CDELT1") * s->cards.width,
                                                  s->cards.Number("CDELT2") * s->cards.height);
            EXPECT_LT(Separation(s->ra / 15.0, s->dec, refRa / 15.0, refDec), field)
                << (s->folder + "/" + s->name).toStdString() << " (" << object << ") at " << s->cards.Text("RA") << " "
                << s->cards.Text("DEC") << ", the mount at " << refRa << " " << refDec << ", half the field " << field;
        }
    }
}

}  // namespace night
