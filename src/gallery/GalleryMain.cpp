// gallery [--check] [--letters] [--chart-data] [--site-data] [--only TEXT] [output folder]: opens every registered window in its
// representative state and writes <folder>/<library>/<template id>_<class>.png and <folder>/index.html. Every
// window is drawn in the ordinary look and in the two night styles of the settings menu, red and black
// (..._red.png, ..._black.png), which the gallery switches on as the menu commands do; a window with a dark
// look of its own is also drawn in it (..._dark.png). With --check it also lists, naming window and control,
// each text wider or taller than its control, each control partly outside its window or group, each pair of
// overlapping sibling controls, each window whose dark look draws the same picture as its ordinary one, and
// what a user would read badly (AfxGalleryReadingFaults: contrast, disabled controls, indicators, list rows,
// captions, toolbars), in every picture, and each difference between a window switched while it stands and the
// window made in the look, and fails if any. Every window opens on the settings and files the first one found,
// with the caret and the wall time held still (AfxGalleryHoldStill), so its pictures do not depend on the
// moment or on the windows drawn before it.
// A picture that needs the converted chart data (or site data) is left out with a note unless --chart-data (--site-data) asks for it;
// asked for, it fails, naming the picture, when the data is missing. Runs on the offscreen platform unless another is chosen, with settings in a
// temporary folder, so it never touches the user's. --only draws just the windows whose class name holds TEXT
// (for looking at one window while working on it), as the whole run draws them; the index then lists only those.
// --letters draws nothing: it opens each window once and types the letters of its labels and groups
// (GalleryLetters.h), listing each that misses its control, and fails if any does.
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <functional>
#include <memory>

#include "App.h"
#include "CommonDialogs.h"
#include "Dialog.h"
#include "Font.h"
#include "Gallery.h"
#include "GalleryCheck.h"
#include "GalleryLetters.h"
#include "GallerySettle.h"
#include "GallerySamples.h"
#include "IconStrip.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "NightVision.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelimgApp.h"
#include "FwNumbers.h"
#include "ProgramName.h"

namespace {

struct Picture {
    QString library;
    UINT templateId;
    QString className;
    QString file;  // relative to the output folder
    QString look;  // empty for a window with one look
    QString error;
    QString skipped;  // why the picture was left out, when it was
    QStringList faults;
    QImage image;
    QImage client;  // the window's own grab, without the caption
    QRect placed;   // where the window opened, when it is a window of its own
};

// The window's picture under a caption bar with its icon and title, as the window manager would draw it.
QImage WithCaption(QWidget* widget, const QImage& client)
{
    const QString title = widget->windowTitle();
    if (!widget->isWindow() || title.isEmpty()) return client;
    const qreal ratio = client.devicePixelRatio();
    const int bar = 22;
    QImage image(client.width(), client.height() + qRound(bar * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x2d, 0x5f, 0xa8));
    QPainter painter(&image);
    const int width = qRound(client.width() / ratio);
    QIcon icon = widget->windowIcon();
    int left = 6;
    if (!icon.isNull()) {
        icon.paint(&painter, QRect(4, 3, 16, 16));
        left = 24;
    }
    QFont font = widget->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(left, 0, width - left - 4, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, width - left - 4));
    painter.drawImage(QPointF(0, bar), client);
    return image;
}

bool Save(QWidget* widget, const QString& path, Picture& picture)
{
    const Settled settled = Settle(widget);
    picture.faults = settled.faults;
    if (settled.gone) return false;
    QDir().mkpath(QFileInfo(path).path());
    picture.faults << AfxGalleryLayoutFaults(widget);
    // Windows are opaque: a picture some widget left with a clear alpha byte (a bitmap blitted as 32-bit
    // RGB) must not turn transparent in the PNG.
    const QImage client = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    picture.client = client;
    picture.image = WithCaption(widget, client);
    picture.faults << AfxGalleryReadingFaults(widget, client);
    return picture.image.save(path, "PNG");
}

// The looks a window is drawn in: the dialogs' colour scheme ("General"/"ColorScheme") and the night style.
struct Look {
    const char* name;  // the picture's suffix; empty for the ordinary look
    int colorScheme;
    int night;  // -1 off, else the night vision scheme
};
constexpr Look kOrdinary{"", 0, -1};
constexpr Look kDark{"dark", 1, -1};
constexpr Look kRed{"red", 0, CNightVision::SCHEME_RED};
constexpr Look kBlack{"black", 0, CNightVision::SCHEME_BLACK};

// Puts the night style of the look in force through the menu commands' own switch.
void SwitchNight(CNightVision& night, int scheme)
{
    if (scheme < 0) {
        if (night.IsActive()) night.Switch(night.GetScheme());
    } else if (!night.IsActive() || night.GetScheme() != scheme) {
        night.Switch(scheme);
    }
}

// What the windows keep between openings - the settings, the program's data folder and the gallery's home with
// its files, and the working folder - taken once before the first window opens and put back before every
// opening: every window opens on the same disk whichever windows were drawn before it, and what a window
// writes as it closes (its placement, a bar's state, a file dialog's history) reaches no later picture. Files
// come back with their times, as a file dialog shows them.
class KeptState {
public:
    bool Take(const std::vector<QString>& folders, const QString& snapshot)
    {
        m_workingFolder = QDir::currentPath();
        m_folders.clear();
        for (const QString& folder : folders) {
            Folder f{std::filesystem::path(folder.toStdString()),
                     std::filesystem::path(snapshot.toStdString()) / std::to_string(m_folders.size()), {}};
            std::error_code ec;
            std::filesystem::create_directories(f.path, ec);
            std::filesystem::copy(f.path, f.copy, std::filesystem::copy_options::recursive, ec);
            if (ec) return false;
            f.times[{}] = std::filesystem::last_write_time(f.path, ec);
            for (auto it = std::filesystem::recursive_directory_iterator(f.path, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                f.times[std::filesystem::relative(it->path(), f.path)] = it->last_write_time(ec);
            if (ec) return false;
            m_folders.push_back(std::move(f));
        }
        return true;
    }

    void PutBack() const
    {
        for (const Folder& f : m_folders) f.PutBack();
        QDir::setCurrent(m_workingFolder);
    }

private:
    struct Folder {
        std::filesystem::path path, copy;
        std::map<std::filesystem::path, std::filesystem::file_time_type> times;  // relative path -> time

        void PutBack() const
        {
            namespace fs = std::filesystem;
            std::error_code ec;
            // What was not there goes; what changed comes back from the copy.
            std::vector<fs::path> extra;
            for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                const fs::path relative = fs::relative(it->path(), path);
                if (!times.count(relative) || it->is_directory() != fs::is_directory(copy / relative)) {
                    extra.push_back(it->path());
                    it.disable_recursion_pending();
                }
            }
            for (const fs::path& p : extra) fs::remove_all(p, ec);
            for (const auto& [relative, time] : times) {
                if (relative.empty()) continue;
                const fs::path from = copy / relative, to = path / relative;
                if (fs::is_directory(from)) {
                    fs::create_directories(to, ec);
                    continue;
                }
                if (fs::exists(to) && fs::last_write_time(to, ec) == time && fs::file_size(to, ec) == fs::file_size(from, ec))
                    continue;
                fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
                fs::last_write_time(to, time, ec);
            }
            // A folder's time follows what was added or removed in it: the stored times, deepest first.
            for (auto it = times.rbegin(); it != times.rend(); ++it)
                if (fs::is_directory(path / it->first)) fs::last_write_time(path / it->first, it->second, ec);
        }
    };
    std::vector<Folder> m_folders;
    QString m_workingFolder;
};

// Opens the entry's window and hands its widget to use once it stands: a modal window while its loop runs
// (then closed), any other once it is made. A window that opens without a modal loop leaves its wait
// behind, which must not take a later window. The entry's outcome comes back.
AfxGalleryOutcome OpenAndUse(const AfxGalleryEntry& entry, const std::function<void(QWidget*)>& use)
{
    bool used = false;
    const auto live = std::make_shared<bool>(true);
    AfxTestWhenModal([&, live](CWnd* dialog) {
        if (!*live) return;
        used = true;
        use(dialog->GetWidget());
        if (auto* d = dynamic_cast<CDialog*>(dialog))
            d->EndDialog(IDCANCEL);
        else
            dialog->SendMessage(WM_CLOSE);
    });
    AfxTakeGalleryOutcome();
    std::unique_ptr<CWnd> window = entry.open();
    const AfxGalleryOutcome outcome = AfxTakeGalleryOutcome();
    *live = false;
    if (window) {
        if (!used && window->GetWidget()) use(window->GetWidget());
        window->DestroyWindow();
    }
    return outcome;
}

// Before a window opens: what the windows keep as the first one found it, and the look.
void PutInForce(const KeptState& kept, const Look& look, CNightVision& night)
{
    kept.PutBack();
    CRegistry::Write("General", "ColorScheme", look.colorScheme);
    SwitchNight(night, look.night);
}

// The places a window is opened at a second time, made from the place it opens at (its stored one or its
// own): smaller and larger than its content, partly off the screen below and right, and above and left.
struct SecondPlace {
    const char* name;
    std::function<QRect(const QRect&, const QRect& screen)> make;
};
const SecondPlace kSecondPlaces[] = {
    {"smaller", [](const QRect& r, const QRect&) { return QRect(r.topLeft(), r.size() * 0.6); }},
    {"larger", [](const QRect& r, const QRect&) { return QRect(r.topLeft(), r.size() * 1.3); }},
    {"partly off the screen (right, below)",
     [](const QRect& r, const QRect& s) { return QRect(s.right() - r.width() / 3, s.bottom() - r.height() / 3, r.width(), r.height()); }},
    {"partly off the screen (left, above)",
     [](const QRect& r, const QRect& s) { return QRect(s.left() - r.width() / 2, s.top() - r.height() / 2, r.width(), r.height()); }},
};

// What is wrong with a window opened at a place: its layout faults (a control cut or outside), a window off
// the screen or smaller than its controls need.
QStringList PlacedFaults(QWidget* widget)
{
    QStringList faults = AfxGalleryLayoutFaults(widget);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect at = widget->geometry();
    if (widget->isWindow() && !screen.contains(at.topLeft()))
        faults << QStringLiteral("the window lies off the screen at (%1, %2)").arg(at.x()).arg(at.y());
    if (widget->layout() && (at.width() < widget->minimumSizeHint().width() || at.height() < widget->minimumSizeHint().height()))
        faults << QStringLiteral("the window (%1 x %2) is smaller than its controls need (%3 x %4)")
                      .arg(at.width()).arg(at.height()).arg(widget->minimumSizeHint().width()).arg(widget->minimumSizeHint().height());
    return faults;
}

// The window opened a second time at each of the places: a window that puts a stored placement in force
// gets the place instead of it; any other is put there after it opens, through the same framework call.
// Each look takes its share of the places (the look's index and every third after it), so that every window
// is opened at every place in one look or another while the check takes one or two openings more a look.
QStringList SecondOpeningFaults(const AfxGalleryEntry& entry, const KeptState& kept, const Look& look, CNightVision& night,
                                const QRect& first, size_t lookIndex)
{
    QStringList faults;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (size_t i = lookIndex; i < std::size(kSecondPlaces); i += 3) {
        const SecondPlace& place = kSecondPlaces[i];
        const QRect asked = place.make(first, screen);
        bool stored = false;
        AfxSetGalleryPlacement([&](const QRect&) {
            stored = true;
            return asked;
        });
        PutInForce(kept, look, night);
        OpenAndUse(entry, [&](QWidget* widget) {
            if (!widget->isWindow()) return;
            // A frame lays its bars out itself, outside any layout: made smaller than them it cuts them, as the
            // user who makes it so small sees; its size is the user's, not one stored for it by a dialog.
            if (std::strcmp(place.name, "smaller") == 0 && dynamic_cast<CFrameWnd*>(CWnd::FromWidget(widget))) return;
            if (!stored) {
                WINDOWPLACEMENT p{};
                p.showCmd = widget->isVisible() ? SW_SHOWNORMAL : SW_HIDE;
                p.rcNormalPosition = AfxFromQRect(asked);
                if (CWnd* wnd = CWnd::FromWidget(widget)) wnd->SetWindowPlacement(&p);
            }
            const Settled settled = Settle(widget);
            for (const QString& f : settled.gone ? settled.faults : PlacedFaults(widget))
                faults << QStringLiteral("opened a second time, %1: %2").arg(QLatin1String(place.name), f);
        });
        AfxSetGalleryPlacement({});
    }
    return faults;
}

void Draw(const AfxGalleryEntry& entry, const KeptState& kept, const Look& look, CNightVision& night, const QString& out,
          Picture& picture)
{
    PutInForce(kept, look, night);
    bool drawn = false;
    const AfxGalleryOutcome outcome = OpenAndUse(entry, [&](QWidget* widget) {
        if (widget->isWindow()) picture.placed = widget->geometry();
        drawn = drawn || Save(widget, out + "/" + picture.file, picture);
    });
    if (outcome.failed)
        picture.error = QString::fromStdString(outcome.why);
    else if (outcome.skipped && !drawn)
        picture.skipped = QString::fromStdString(outcome.why);
    else if (!drawn)
        picture.error = QStringLiteral("nothing was drawn");
}

// The window made in the ordinary look and left standing while the menu commands' switch takes it to the red
// style, straight on to the black one and back to the ordinary look: after each switch its picture is
// compared with the picture of the window made in that look (fresh, by the look's name). The faults are
// given by the look's name.
std::map<QString, QStringList> SwitchFaults(const AfxGalleryEntry& entry, const KeptState& kept, CNightVision& night,
                                            const std::map<QString, QImage>& fresh)
{
    std::map<QString, QStringList> faults;
    PutInForce(kept, kOrdinary, night);
    const auto run = [&](QWidget* widget) {
        if (const Settled first = Settle(widget); first.gone) {
            faults["ordinary"] << QStringLiteral("made for the switches: ") + first.faults.join(QStringLiteral("; "));
            return;
        }
        for (const Look* to : {&kRed, &kBlack, &kOrdinary}) {
            SwitchNight(night, to->night);
            const Settled settled = Settle(widget);
            const QString name = QString::fromLatin1(*to->name ? to->name : "ordinary");
            if (settled.gone) {
                faults[name] << QStringLiteral("standing through a switch to this look: ") + settled.faults.join(QStringLiteral("; "));
                return;
            }
            const QStringList& unfinished = settled.faults;
            const auto it = fresh.find(name);
            if (it == fresh.end() || it->second.isNull()) continue;
            const QImage now = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (const QString& f : unfinished + AfxGallerySwitchFaults(widget, now, it->second))
                faults[name] << QStringLiteral("standing through a switch to this look: ") + f;
        }
    };
    OpenAndUse(entry, run);
    SwitchNight(night, -1);
    return faults;
}

void WriteIndex(const QString& out, const std::vector<Picture>& pictures)
{
    QFile file(out + "/index.html");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream s(&file);
    s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Window gallery</title>\n"
         "<style>body{font-family:sans-serif} figure{display:inline-block;margin:12px;vertical-align:top}"
         " figcaption{font-size:small}</style></head><body>\n";
    QString library;
    for (const Picture& p : pictures) {
        if (p.library != library) {
            library = p.library;
            s << "<h2>" << library.toHtmlEscaped() << "</h2>\n";
        }
        s << "<figure>";
        if (!p.skipped.isEmpty())
            s << "<p><i>left out: " << p.skipped.toHtmlEscaped() << "</i></p>";
        else if (p.error.isEmpty())
            s << "<img src=\"" << p.file.toHtmlEscaped() << "\" alt=\"" << p.className.toHtmlEscaped() << "\">";
        else
            s << "<p><b>" << p.error.toHtmlEscaped() << "</b></p>";
        s << "<figcaption>" << p.className.toHtmlEscaped() << " (" << p.templateId << ")";
        if (!p.look.isEmpty()) s << " " << p.look;
        s << "</figcaption></figure>\n";
    }
    s << "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    bool check = false;
    bool letters = false;
    QString folder = QStringLiteral("build/gallery");
    std::vector<std::string> asked;
    QString only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else if (std::strcmp(argv[i], "--letters") == 0)
            letters = true;
        else if (std::strcmp(argv[i], "--chart-data") == 0)
            asked.emplace_back("chart-data");
        else if (std::strcmp(argv[i], "--site-data") == 0)
            asked.emplace_back("site-data");
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = QString::fromUtf8(argv[++i]);
        else if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "gallery: unknown option %s\n", argv[i]);
            return 2;
        } else
            folder = QString::fromLocal8Bit(argv[i]);
    }
    // The settings and the program's data folder, and the copy they are put back from before every opening, in
    // memory where the system offers it: each opening writes its settings anew, and waiting for a disk to take
    // every write would make the gallery take about twice as long.
    const QString memory = QStringLiteral("/dev/shm");
    const QString temporary = (QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() ? memory : QDir::tempPath()) +
                              QStringLiteral("/gallery-XXXXXX");
    QTemporaryDir home(temporary), snapshot(temporary);
    if (!home.isValid() || !snapshot.isValid()) return 2;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::strcmp(platform, "offscreen") == 0) {
        // A desktop's screen (the offscreen platform's own is 800 x 600): a window that comes back where it
        // was last (the focus window) keeps its size, whether the caller asked for headless or not.
        QFile screens(home.path() + "/screens.json");
        if (!screens.open(QIODevice::WriteOnly)) return 2;
        screens.write(R"({"screens": [{"name": "Gallery", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.close();
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toUtf8().constData(), 1);
    }
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);
    // The file dialogs open in a home folder of the gallery's own: the user's home (a private one, a long
    // name) would show in them, and so would a temporary folder's new random name at every run. It lies
    // beside the pictures, made afresh for the run and removed after it.
    const QString homeRoot = QDir(folder).absolutePath() + QStringLiteral(".home");
    QDir(homeRoot).removeRecursively();
    struct RemoveAfterRun {
        QString path;
        ~RemoveAfterRun() { QDir(path).removeRecursively(); }
    } removeAfterRun{homeRoot};
    const QString gallery = homeRoot + QStringLiteral("/Gallery");
    if (!QDir().mkpath(gallery + QStringLiteral("/Pictures"))) return 2;
    for (const char* name : {"M42.fts", "M45.fts", "Dark_120s.fts", "Flat.fts"}) {
        QFile file(gallery + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly)) return 2;
    }
    // The home's files and folders bear the gallery's moment, which the file dialogs show: the same at every run.
    {
        namespace fs = std::filesystem;
        const auto moment = fs::file_time_type::clock::from_sys(
            std::chrono::sys_seconds(std::chrono::seconds(static_cast<long long>(kAfxGalleryMoment))));
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(homeRoot.toStdString(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::last_write_time(it->path(), moment, ec);
        fs::last_write_time(homeRoot.toStdString(), moment, ec);
    }
    setenv("HOME", gallery.toUtf8().constData(), 1);

    QApplication app(argc, argv);
    FwUseUserLocale();  // numbers in files keep their point under every LANG
    AfxLoadQtTranslation();
    QApplication::setFont(QFont(AfxResolveFaceName("MS UI Gothic"), 9));
    // A window that asks something while it opens gets Cancel; the question is noted.
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall& box) {
        std::fprintf(stderr, "gallery: a message box: %s\n", box.text.GetString());
        return IDCANCEL;
    });
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.showReal = true;
        return answer;
    });

    AfxSetGalleryAsked(std::move(asked));
    AfxGalleryHoldStill();
    // The program's application object is there for every window, with the style it gives them.
    new CWinApp(kProgramName);  // lives as long as the gallery
    // The program's icon, which its main frame gives it as the first frame it makes: the windows without an
    // icon of their own show it in their caption, whichever window the gallery draws first.
    QApplication::setWindowIcon(AfxLoadFrameIcon(CVelimgApp::IDR_MAINFRAME));
    CNightVision night;
    GallerySamples::Documents();  // every window sees the sample images open
    const QString out = QDir(folder).absolutePath();
    QDir().mkpath(out);
    QDir::setCurrent(gallery);
    KeptState kept;
    if (!kept.Take({home.path(), homeRoot}, snapshot.path())) {
        std::fprintf(stderr, "gallery: the settings and the home folder could not be kept in %s\n",
                     snapshot.path().toUtf8().constData());
        return 2;
    }
    if (letters) {
        // Each window once, in the ordinary look (a letter does not depend on it), its letters typed.
        int faulty = 0, typed = 0, windows = 0;
        for (const AfxGalleryEntry& entry : AfxGalleryEntries()) {
            if (!only.isEmpty() && !QString::fromUtf8(entry.className).contains(only)) continue;
            PutInForce(kept, kOrdinary, night);
            QStringList faults;
            const AfxGalleryOutcome outcome = OpenAndUse(entry, [&](QWidget* widget) {
                const Settled settled = Settle(widget);
                faults = settled.gone ? settled.faults : GalleryLetterFaults(widget, &typed);
                ++windows;
            });
            if (outcome.failed) faults << QString::fromStdString(outcome.why);
            for (const QString& fault : faults)
                std::fprintf(stderr, "gallery: %s (%u, letters): %s\n", entry.className, entry.templateId,
                             fault.toUtf8().constData());
            faulty += !faults.isEmpty();
        }
        std::printf("gallery: %d letters typed in %d windows; %d windows with letters that miss their controls\n", typed,
                    windows, faulty);
        return faulty ? 1 : 0;
    }
    std::vector<Picture> pictures;
    int failures = 0;
    int skips = 0;
    int faulty = 0;
    for (const AfxGalleryEntry& entry : AfxGalleryEntries()) {
        if (!only.isEmpty() && !QString::fromUtf8(entry.className).contains(only)) continue;
        QImage first;
        std::vector<Look> looks{kOrdinary};
        if (entry.looks == AFX_GALLERY_TWO_LOOKS) looks.push_back(kDark);
        looks.push_back(kRed);
        looks.push_back(kBlack);
        std::vector<Picture> drawn;
        for (const Look& look : looks) {
            Picture p;
            p.library = QString::fromUtf8(entry.library);
            p.templateId = entry.templateId;
            p.className = QString::fromUtf8(entry.className);
            p.look = QString::fromLatin1(*look.name ? look.name : "ordinary");
            p.file = QStringLiteral("%1/%2_%3%4.png")
                         .arg(p.library)
                         .arg(entry.templateId)
                         .arg(p.className, *look.name ? QStringLiteral("_") + QLatin1String(look.name) : QString());
            Draw(entry, kept, look, night, out, p);
            if (check && p.error.isEmpty() && p.skipped.isEmpty() && !p.placed.isNull())
                p.faults << SecondOpeningFaults(entry, kept, look, night, p.placed, drawn.size());
            if (!p.skipped.isEmpty()) {
                ++skips;
                std::printf("gallery: %s left out: %s\n", p.file.toUtf8().constData(), p.skipped.toUtf8().constData());
            }
            if (!p.error.isEmpty()) {
                ++failures;
                std::fprintf(stderr, "gallery: %s: %s\n", p.file.toUtf8().constData(), p.error.toUtf8().constData());
            }
            if (check && &look != &looks.front() && look.colorScheme == 1 && !first.isNull() &&
                AfxGallerySamePicture(first, p.image))
                p.faults << QStringLiteral("the dark look draws the same picture as the ordinary one");
            if (&look == &looks.front()) first = p.image;
            p.image = QImage();
            drawn.push_back(p);
        }
        if (check) {
            std::map<QString, QImage> fresh;
            for (const Picture& p : drawn)
                if (p.error.isEmpty() && p.skipped.isEmpty()) fresh[p.look] = p.client;
            if (!fresh.empty()) {
                const std::map<QString, QStringList> switched = SwitchFaults(entry, kept, night, fresh);
                for (Picture& p : drawn)
                    if (const auto it = switched.find(p.look); it != switched.end()) p.faults << it->second;
            }
        }
        for (Picture& p : drawn) {
            if (check) {
                for (const QString& fault : p.faults)
                    std::fprintf(stderr, "gallery: %s (%s): %s\n", p.className.toUtf8().constData(),
                                 p.file.toUtf8().constData(), fault.toUtf8().constData());
                if (!p.faults.isEmpty()) ++faulty;
            }
            p.client = QImage();
            pictures.push_back(p);
        }
    }
    SwitchNight(night, -1);
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.library < b.library; });
    WriteIndex(out, pictures);
    std::printf("gallery: %zu pictures in %s\n", pictures.size() - static_cast<size_t>(failures + skips), out.toUtf8().constData());
    if (check) std::printf("gallery: %d of %zu pictures with faults\n", faulty, pictures.size());
    return failures || faulty ? 1 : 0;
}
