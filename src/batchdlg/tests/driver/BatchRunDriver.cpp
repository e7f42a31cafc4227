// A ﾀﾞｰｸ・ﾌﾗｯﾄ1 run in a process of its own, for the tests that end a run abnormally: the dark and the flat
// chosen, the frames listed and their calibrated files written into a folder, through the dialog's controls.
//   batch_run_driver DARK FLAT FOLDER FRAME...
// Writes "running" on its standard output when the run starts. Exit status 0 when the run ended as it
// should, 1 when it did not, 3 when a message box other than the run's closing one came up, 2 for bad
// arguments.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "App.h"
#include "CommonDialogs.h"
#include "DlgBatchDarkFlat.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "Resources.h"
#include "TestControls.h"
#include "FwNumbers.h"

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    QApplication qtApp(argc, argv);
    FwUseUserLocale();  // numbers in files keep their point under every LANG
    QApplication::setApplicationName(QStringLiteral("Orbivane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrone"));
    QApplication::setQuitOnLastWindowClosed(false);

    CWinApp app("Orbivane");
    auto* main = new CMDIFrameWnd;
    if (!main->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return 1;
    app.m_pMainWnd = main;

    // the run's closing box when every frame was written: "<n>枚の画像を処理しました。"
    CString closing;
    closing.Format(AfxLoadString(11400), argc - 4);
    int boxes = 0;
    AfxSetMessageBoxResponder([&boxes, &closing](const AfxMessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s\n", call.text.GetString());
        if (call.text != closing) ++boxes;
        return IDYES;
    });
    std::vector<CString> answer;
    AfxSetCommonDialogResponder([&answer](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = answer;
        return a;
    });
    CString folder = argv[3];
    if (folder.Right(1) != "/") folder += "/";

    CDlgBatchDarkFlat dlg;
    int done = -1;
    AfxTestWhenModal([&](CWnd*) {
        answer = {argv[1]};
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_DARK_BROWSE);
        answer = {argv[2]};
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_FLAT_BROWSE);
        answer.clear();
        for (int i = 4; i < argc; ++i) answer.push_back(argv[i]);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
        dlg.m_Folder.AddDirectory(folder);
        std::printf("running\n");
        std::fflush(stdout);
        AfxTestClick(&dlg, IDOK);  // the run; the dialog ends with it
        done = dlg.m_Run.m_nDone;
        if (::IsWindow(&dlg)) AfxTestClick(&dlg, IDCANCEL);
    });
    const INT_PTR result = dlg.DoModal();
    main->DestroyWindow();
    if (boxes > 0) return 3;
    return result == IDOK && done == argc - 4 ? 0 : 1;
}
