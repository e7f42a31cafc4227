// Message boxes: AfxMessageBox by text or string id, CWnd::MessageBox and ::MessageBox. The box is owned by
// the given window, else by the modal window in front (a dialog that raised it), else by the main window; the
// caption defaults to the application name. Called on a worker
// thread, the box runs on the UI thread and the worker waits for the answer.
//
// Tests install a responder (AfxSetMessageBoxResponder) that sees every box and answers it without showing
// anything. In a test run (SKYDECK_TEST=1) a box that no responder answers is reported as a test failure
// and answered with its Cancel, No or OK button instead of waiting for a user.
#pragma once

#include <functional>
#include <thread>

#include "FwString.h"
#include "WinTypes.h"

class CWnd;

// buttons
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// icons
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// default button
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
// modality (all boxes are application modal here)
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// results (also the command ids of the standard dialog buttons)
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text of a string id (an unknown id shows an empty box).
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
int MessageBox(CWnd* owner, LPCSTR text, LPCSTR caption, UINT type);

// What a responder sees of one box.
struct AfxMessageBoxCall {
    CString text;
    CString caption;
    UINT type = 0;
    CWnd* owner = nullptr;         // the owner asked for (null: the main window)
    std::thread::id thread;        // the thread that asked for the box
};
// Answers a box with IDOK, IDYES ...; 0 shows the real box (the responder only recorded it).
using AfxMessageBoxResponder = std::function<int(const AfxMessageBoxCall&)>;

// Installs the responder (an empty function removes it); runs on the UI thread.
void AfxSetMessageBoxResponder(AfxMessageBoxResponder responder);
// Where a test run reports a box nobody answered; the test main installs it.
void AfxSetUnansweredMessageBoxHandler(std::function<void(const AfxMessageBoxCall&)> handler);

namespace fw {
// True in a test run (SKYDECK_TEST=1).
bool IsTestRun();
// Reports a modal dialog that nothing in a test run would ever answer, as an unanswered box is reported.
void ReportUnansweredModal(const CString& what);
}  // namespace fw
