// Reliability of quiet auto-save: an exposure series of 1,000 short frames on the emulated camera, run by
// the observation controller on its worker thread and delivered to the main frame, which writes each frame
// without a window. The clock is the real one: the controller's worker and the camera's own worker each
// pass every 50 ms, so a frame takes a few passes and the series about five to six minutes. (Under the test
// clock a timed wait gives the other thread only a short real grace before it counts as timed out, less
// than one pass of the camera's worker, so most starts would be reported lost.) Afterwards every file is
// read back through cfitsio: the run passes when there are 1,000 distinct files, each with its image and
// its full set of header cards, no frame was left unsaved or reported lost and no window opened. Prints the
// figures and exits nonzero on any loss.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "App.h"
#include "Cat.h"
#include "CatShot.h"
#include "ChildFrame.h"
#include "DlgExposureAutoSave.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "PrcTelescopeSetting.h"
#include "Registry.h"
#include "UiInbox.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

#include "SavedFrameCheck.h"

namespace {

constexpr int kFrames = 1000;
const char* const kCards[] = {"DATA_TYP", "DATE-OBS", "UT", "TIMESYS", "EXPTIME", "DETECTOR", "DET-TMP",
                              "DETPXSZ1", "DETPXSZ2", "BIN-FCT1", "BIN-FCT2", "PRD-MIN1", "PRD-MIN2",
                              "PRD-RNG1", "PRD-RNG2", "FOC-LEN", "F-RATIO", "CDELT1", "CDELT2", "OBSERVER"};

int CheckFile(const std::string& path) { return MissingFitsCards(path, kCards); }

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication qapp(argc, argv);
    CWinApp app("Orbivane");
    int boxes = 0;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", call.text.GetString());
        return IDOK;
    });

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return 2;
    app.m_pMainWnd = frame;
    SetImageShell(frame);
    auto* tmpl = new CMultiDocTemplate(1101, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                       RUNTIME_CLASS(CVelimgView));
    AfxGetDocManager().AddDocTemplate(tmpl);

    QTemporaryDir out;
    const CString folder = CString(out.path().toUtf8().constData()) + "/series";
    const char* section = CDlgExposureAutoSave::kSection;
    CRegistry::Write(section, "AutoGenerating", 1, CRegistry::flag);
    CRegistry::Write(section, "AutoSave", 1, CRegistry::flag);
    CRegistry::Write(section, "QuietMode", 1, CRegistry::flag);
    CRegistry::Write(section, "Overwrite", 0, CRegistry::integer);
    CRegistry::Write(section, "FormatStr", "$(O)$(F)");
    CRegistry::Write(section, "Digits", 4, CRegistry::integer);
    CRegistry::Write(section, "StartNum", 1, CRegistry::integer);
    CRegistry::Write(section, "Path", folder);
    CRegistry::Write("CcdEmulation", "Emulation", 1);
    CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
    {
        CPrcTelescopeSetting telescope;  // the optics and the observer for the cards that need them
        telescope.SetFocalLen(800);
        telescope.SetFratio(5.6);
        telescope.SetObserver("Bench");
    }

    auto cat = std::make_unique<CCat>(frame);
    cat->Start();
    frame->m_pCat = cat.get();
    if (cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1) != 1) {
        std::fprintf(stderr, "the emulated camera did not connect\n");
        return 2;
    }
    CCatShot shot;
    shot.m_Exposure.m_rcImage = CRect(0, 0, 64, 48);
    shot.m_Exposure.m_dExpTime = 0.01;
    shot.m_Exposure.m_nRepeat = kFrames;
    shot.m_Exposure.m_strObject = "bench.M42";
    shot.m_Exposure.m_bTelescope = 1;

    const auto start = std::chrono::steady_clock::now();
    cat->CcdExposure(&shot);
    while (cat->IsCcdExposureBusy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        fw::DrainUiInbox();
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(20)) {
            std::fprintf(stderr, "the series did not end\n");
            return 3;
        }
    }
    QCoreApplication::processEvents();
    fw::DrainUiInbox();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const QStringList files = QDir(out.path() + "/series").entryList(QDir::Files, QDir::Name);
    std::set<QString> distinct(files.begin(), files.end());
    int unreadable = 0, missingCards = 0;
    for (const QString& name : files) {
        const int missing = CheckFile((out.path() + "/series/" + name).toStdString());
        if (missing < 0) ++unreadable;
        else missingCards += missing;
    }
    const int windows = tmpl->GetFirstDocPosition() ? 1 : 0;
    const int unsaved = frame->m_nUnsavedFrames;
    std::printf("frames %d, files %d, distinct %zu, unreadable %d, missing cards %d, unsaved %d, windows %d, "
                "boxes %d, %.1f s (%.1f ms a frame)\n",
                kFrames, static_cast<int>(files.size()), distinct.size(), unreadable, missingCards,
                unsaved, windows, boxes, seconds, 1000.0 * seconds / kFrames);

    frame->m_pCat = nullptr;
    cat->End();
    cat.reset();
    AfxGetDocManager().CloseAllDocuments(FALSE);
    AfxGetDocManager().RemoveAllTemplates();
    SetImageShell(nullptr);
    frame->DestroyWindow();
    const bool ok = files.size() == kFrames && distinct.size() == kFrames && unreadable == 0 &&
                    missingCards == 0 && unsaved == 0 && windows == 0 && boxes == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
