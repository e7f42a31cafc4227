// Reliability of the exposure window: 1,000 short frames of the emulated camera taken from the window
// itself, driven by control id as a user would, with quiet auto-save into a fresh folder. The frame count
// field holds two digits, so the 1,000 frames are a batch of twenty lines of 50 frames each, added with the
// window's ">" button and started with its run button; the end is read from the window's own status (its
// run button turns back from abort to run on a status tick). Then every file is read back through cfitsio:
// the run passes when there are 1,000 distinct files, each with its image and its full set of header cards,
// no frame was left unsaved or reported lost and no window or message opened. It runs on the real clock.
// Prints the figures and exits nonzero on any loss.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "App.h"
#include "Cat.h"
#include "ChildFrame.h"
#include "DlgExposure.h"
#include "DlgExposureAutoSave.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "PrcTelescopeSetting.h"
#include "Registry.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

#include "SavedFrameCheck.h"

namespace {

constexpr int kLines = 20;
constexpr int kFramesPerLine = 50;
constexpr int kFrames = kLines * kFramesPerLine;
const char* const kCards[] = {"DATA_TYP", "DATE-OBS", "UT", "TIMESYS", "EXPTIME", "DETECTOR", "DET-TMP",
                              "DETPXSZ1", "DETPXSZ2", "BIN-FCT1", "BIN-FCT2", "PRD-MIN1", "PRD-MIN2",
                              "PRD-RNG1", "PRD-RNG2", "FOC-LEN", "F-RATIO", "CDELT1", "CDELT2", "OBSERVER"};

int CheckFile(const std::string& path) { return MissingFitsCards(path, kCards); }

void Pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    fw::DrainUiInbox();
}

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

    QTemporaryDir out;
    const CString folder = CString(out.path().toUtf8().constData()) + "/series";
    const char* section = CDlgExposureAutoSave::kSection;
    CRegistry::Write(section, "AutoGenerating", 1, CRegistry::flag);
    CRegistry::Write(section, "AutoSave", 1, CRegistry::flag);
    CRegistry::Write(section, "QuietMode", 1, CRegistry::flag);
    CRegistry::Write(section, "Overwrite", 0, CRegistry::integer);
    CRegistry::Write(section, "FormatStr", "bench");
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

    // The program's frame with its controller and its exposure window, as the program makes them.
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return 2;
    app.m_pMainWnd = frame;
    SetImageShell(frame);
    auto* tmpl = new CMultiDocTemplate(1101, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                       RUNTIME_CLASS(CVelimgView));
    AfxGetDocManager().AddDocTemplate(tmpl);
    CCat* cat = frame->m_pCat;
    if (!cat || cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1) != 1) {
        std::fprintf(stderr, "the emulated camera did not connect\n");
        return 2;
    }
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    if (!d || !d->GetSafeHwnd() || !d->IsWindowVisible()) {
        std::fprintf(stderr, "the exposure window did not open\n");
        return 2;
    }

    using Exp = CDlgExposure;
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");  // the emulated camera's shortest exposure
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, std::to_string(kFramesPerLine).c_str());
    for (int i = 0; i < kLines; ++i) AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    if (d->GetBatchData()->GetSize() != kLines || !AfxTestClick(d, Exp::IDC_EXP_BTN_RUNBATCH)) {
        std::fprintf(stderr, "the batch did not start from the window\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    auto nextTick = start;
    bool running = true;
    int lastLine = -1, lineChanges = 0;
    while (running) {
        Pump();
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextTick) {  // the window's 500 ms status tick
            nextTick = now + std::chrono::milliseconds(Exp::kStatusTimerMs);
            AfxTestFireTimer(d, Exp::kStatusTimer);
            const int line = cat->CcdGetCurrentBatch();
            if (line != lastLine) ++lineChanges, lastLine = line;
            running = AfxTestText(d, Exp::IDC_EXP_BTN_RUNBATCH) != "実行(&R)";
        }
        if (now - start > std::chrono::minutes(40)) {
            std::fprintf(stderr, "the batch did not end\n");
            return 3;
        }
    }
    for (int i = 0; i < 20; ++i) Pump();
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
                "boxes %d, batch lines seen %d, %.1f s (%.1f ms a frame)\n",
                kFrames, static_cast<int>(files.size()), distinct.size(), unreadable, missingCards, unsaved, windows,
                boxes, lineChanges, seconds, 1000.0 * seconds / kFrames);

    AfxGetDocManager().CloseAllDocuments(FALSE);
    AfxGetDocManager().RemoveAllTemplates();
    frame->DestroyWindow();
    SetImageShell(nullptr);
    const bool ok = files.size() == kFrames && distinct.size() == kFrames && unreadable == 0 &&
                    missingCards == 0 && unsaved == 0 && windows == 0 && boxes == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
