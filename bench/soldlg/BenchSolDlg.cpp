// The element import's cost: 10,000 element records imported into a file of 5,000 objects, first all new
// (appended), then all again as duplicates answered with "overwrite all", each run written to the file at its
// end; the median of five runs of each, beside a plain read of the source and a write of the resulting
// file's bytes measured in the same run; and the opening of the
// minor-planet list with 5,000 objects (filled and its first screen of rows drawn) beside 5,000 name
// queries to the engine.
#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "App.h"
#include "ChartQuote.h"
#include "CometDialog.h"
#include "TestControls.h"
#include "CometImport.h"
#include "CorVel.h"
#include "ElementRecord.h"

namespace {

class FileChart : public CCorVel {
public:
    std::string file;
    CString Doit(const char* command) override
    {
        return CString(command).CompareNoCase("? solar.COMET.file") == 0 ? CString(file.c_str()) : CString();
    }
};

std::string Records(const char* prefix, int count, char kind = 'C')
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        std::string r = MakeNewElementRecord(kind, 2026);
        const std::string id = prefix + std::to_string(i);
        r.replace(188, id.size(), id);
        bytes += r;
    }
    return bytes;
}

double Ms(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A plain read of source and a write of as many bytes as target holds: the median of five runs.
double PlainMs(const std::string& source, const std::string& target, const std::string& scratch)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i)
        ms.push_back(Ms([&]() {
            std::ifstream in(source, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            std::ofstream out(scratch, std::ios::binary);
            out << std::string(std::filesystem::file_size(target), ' ');
        }));
    std::sort(ms.begin(), ms.end());
    return ms[2];
}

// Overwrite-all is asked once, then holds for the rest of the run.
class OverwriteAll : public CCometImport {
public:
    using CCometImport::CCometImport;

protected:
    int AskDuplicate(UINT, CWnd*, const CString&, const CString&, CString&) override { return 3; }
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    CWinApp app("Orbivane");
    const std::string dir = home.path().toStdString();
    const std::string target = dir + "/comets.eld", source = dir + "/import.eld", scratch = dir + "/plain";
    std::ofstream(target, std::ios::binary) << Records("T", 5000);
    std::ofstream(source, std::ios::binary) << Records("S", 10000);
    FileChart chart;
    chart.file = target;

    // Each pass is run five times from the same file in use (put back between runs, untimed); the median.
    for (int pass = 0; pass < 2; ++pass) {
        std::string before;
        {
            std::ifstream in(target, std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::vector<double> runs;
        int failed = 0;
        for (int run = 0; run < 5; ++run) {
            if (run > 0) std::ofstream(target, std::ios::binary | std::ios::trunc) << before;
            OverwriteAll import(&chart);
            long flags = 0;
            failed = 0;
            // One run, as the list's import makes it: the file in use is written once at its end.
            runs.push_back(Ms([&]() {
                import.BeginRun();
                for (int i = 0; i < 10000; ++i)
                    if (import.ImportElement(1, source.c_str(), i, &flags, nullptr) < 0) ++failed;
                if (!import.EndRun()) failed = 10000;
            }));
        }
        std::sort(runs.begin(), runs.end());
        const double ms = runs[2];
        const double plain = PlainMs(source, target, scratch);
        std::printf("import_%s: %.1f ms for 10000 objects into 5000 (%d failed), plain read and write %.1f ms, "
                    "ratio %.2f\n",
                    pass == 0 ? "new" : "overwrite_all", ms, failed, plain, ms / plain);
    }

    // The list opens the engine's minor planets: only the rows on screen ask for their names and flags.
    const std::string planets = dir + "/planets.eld";
    std::ofstream(planets, std::ios::binary) << Records("M", 5000, 'M');
    CCorVelEx engine;
    std::string quoted;
    chart::ChartQuoteText(planets, quoted);
    engine.Doit(("Solar.MinorPlanet.File = " + quoted).c_str());
    engine.Doit("Solar.MinorPlanet.No1.Visible = TRUE; Solar.MinorPlanet.No2.Visible = TRUE");
    const int count = std::atoi(engine.Doit("? Solar.MinorPlanet.Count"));
    // Timed for one opening: the dialog's construction, its creation from the template, the filling of both
    // lists, the showing, one paint of the whole window (QWidget::grab), Cancel, the closing and the
    // destruction. Each figure printed is the median of five runs; the name queries are timed between the
    // openings, in the same run.
    auto openList = [&]() {
        return Ms([&]() {
            CCometDialog dialog(0, &engine, nullptr, nullptr);
            AfxTestWhenModal([&](CWnd* shown) {
                shown->GetWidget()->grab();  // the first screen of rows drawn
                AfxTestClick(shown, IDCANCEL);
            }, 60000);
            dialog.DoModal();
        });
    };
    std::vector<double> open, names;
    for (int run = 0; run < 5; ++run) {
        open.push_back(openList());
        names.push_back(Ms([&]() {
            CString query;
            for (int i = 1; i <= count; ++i) {
                query.Format("? Solar.MinorPlanet.No%d.JapaneseName", i);
                engine.Doit(query);
            }
        }));
    }
    std::sort(open.begin(), open.end());
    std::sort(names.begin(), names.end());
    // The same window over an empty file: what opening costs before any object.
    const std::string none = dir + "/none.eld";
    std::ofstream(none, std::ios::binary).flush();
    chart::ChartQuoteText(none, quoted);
    engine.Doit(("Solar.MinorPlanet.File = " + quoted).c_str());
    std::vector<double> empty;
    for (int run = 0; run < 5; ++run) empty.push_back(openList());
    std::sort(empty.begin(), empty.end());
    std::printf("list_open: %.1f ms for the minor-planet list of %d objects, %d name queries %.1f ms, ratio %.2f "
                "(the window over an empty list %.1f ms)\n",
                open[2], count, count, names[2], open[2] / names[2], empty[2]);
    return 0;
}
