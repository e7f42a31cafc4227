#include "MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "App.h"
#include "FwCheck.h"
#include "Gallery.h"
#include "Resources.h"
#include "SysColors.h"
#include "UiInbox.h"
#include "Wnd.h"

namespace {

struct Hooks {
    std::mutex mutex;
    AfxMessageBoxResponder responder;
    std::function<void(const AfxMessageBoxCall&)> unanswered;
};
Hooks& TheHooks()
{
    static Hooks* hooks = new Hooks;
    return *hooks;
}

bool IsTestRunNow()
{
    const char* v = std::getenv("SKYDECK_TEST");
    return v && v[0] == '1' && v[1] == '\0';
}

// The answer a box gives when nobody can answer it: the most cautious of its buttons.
int CautiousAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

struct ButtonMap {
    QMessageBox::StandardButton qt;
    int id;
};
const ButtonMap kButtons[] = {
    {QMessageBox::Ok, IDOK},         {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Yes, IDYES},
    {QMessageBox::No, IDNO},         {QMessageBox::Abort, IDABORT},   {QMessageBox::Retry, IDRETRY},
    {QMessageBox::Ignore, IDIGNORE},
};

std::vector<QMessageBox::StandardButton> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_ABORTRETRYIGNORE: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case MB_YESNOCANCEL: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO: return {QMessageBox::Yes, QMessageBox::No};
    case MB_RETRYCANCEL: return {QMessageBox::Retry, QMessageBox::Cancel};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The box of a call, over its owner's window (the main window's when it names none).
std::unique_ptr<QMessageBox> MakeBox(const AfxMessageBoxCall& call)
{
    CWnd* owner = call.owner && IsWindow(call.owner) ? call.owner : AfxGetMainWnd();
    QWidget* parent = owner && IsWindow(owner) && owner->GetWidget() ? owner->GetWidget()->window() : nullptr;
    // A box without an owner of its own belongs to the modal window in front, which raised it: over the main
    // window it would stand behind that window.
    if (!(call.owner && IsWindow(call.owner)))
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) parent = modal->window();
    const auto buttons = ButtonsOf(call.type);
    QMessageBox::StandardButtons set;
    for (auto b : buttons) set |= b;
    auto box = std::make_unique<QMessageBox>(IconOf(call.type), QString::fromUtf8(call.caption.GetString()),
                                             QString::fromUtf8(call.text.GetString()), set, parent);
    const size_t def = (call.type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : (call.type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
    box->setDefaultButton(buttons[std::min(def, buttons.size() - 1)]);
    if (call.type & (MB_TOPMOST | MB_SYSTEMMODAL)) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box;
}

int ShowRealBox(const AfxMessageBoxCall& call)
{
    const std::unique_ptr<QMessageBox> box = MakeBox(call);
    AfxSuspendWaitCursor();
    const int r = box->exec();
    AfxResumeWaitCursor();
    for (const ButtonMap& m : kButtons)
        if (r == m.qt) return m.id;
    return CautiousAnswer(call.type);  // closed without a button
}

// Runs on the UI thread.
int RunBox(const AfxMessageBoxCall& call)
{
    AfxMessageBoxResponder responder;
    std::function<void(const AfxMessageBoxCall&)> unanswered;
    {
        Hooks& h = TheHooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        responder = h.responder;
        unanswered = h.unanswered;
    }
    if (responder) {
        if (const int answer = responder(call)) return answer;
        return ShowRealBox(call);
    }
    if (IsTestRunNow()) {
        // Nobody would ever press a button: fail loudly instead of hanging the test.
        if (unanswered)
            unanswered(call);
        else
            fw::CheckFailed(CString("message box without a responder in a test run: ") + call.text, __FILE__, __LINE__);
        return CautiousAnswer(call.type);
    }
    return ShowRealBox(call);
}

}  // namespace

int MessageBox(CWnd* owner, LPCSTR text, LPCSTR caption, UINT type)
{
    AfxMessageBoxCall call;
    call.text = text ? text : "";
    call.caption = caption ? caption : AfxGetAppName();
    call.type = type;
    call.owner = owner;
    call.thread = std::this_thread::get_id();
    if (fw::IsUiThread()) return RunBox(call);
    // A worker's box runs on the UI thread; the worker waits for the answer.
    return static_cast<int>(fw::SendToUi([call]() -> LRESULT { return RunBox(call); }));
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) { return MessageBox(nullptr, text, nullptr, type); }

int AfxMessageBox(UINT stringId, UINT type, UINT)
{
    CString text;
    LoadString(stringId, text);
    return MessageBox(nullptr, text, nullptr, type);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) { return ::MessageBox(this, text, caption, type); }

void AfxSetMessageBoxResponder(AfxMessageBoxResponder responder)
{
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.responder = std::move(responder);
}

void AfxSetUnansweredMessageBoxHandler(std::function<void(const AfxMessageBoxCall&)> handler)
{
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.unanswered = std::move(handler);
}

bool fw::IsTestRun() { return IsTestRunNow(); }

void fw::ReportUnansweredModal(const CString& what)
{
    std::function<void(const AfxMessageBoxCall&)> unanswered;
    {
        Hooks& h = TheHooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        unanswered = h.unanswered;
    }
    AfxMessageBoxCall call;
    call.text = what;
    call.caption = "common dialog";
    call.thread = std::this_thread::get_id();
    if (unanswered)
        unanswered(call);
    else
        fw::CheckFailed(CString("common dialog without a responder in a test run: ") + what, __FILE__, __LINE__);
}

// --- the gallery's pictures of the message boxes

namespace {

// A box of the program's as it comes up in the look in force (a result, a question, a warning, an error); with
// `through` (0: none) first switched through the two other looks and back, in one order (1) or the other (2),
// so that a box comes up in each look straight after each other look, every order of switches seen.
std::unique_ptr<CWnd> GalleryBox(const char* text, UINT type, int through)
{
    if (through) {
        int indices[AFX_SYSCOLOR_COUNT];
        COLORREF now[AFX_SYSCOLOR_COUNT];
        for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) {
            indices[i] = i;
            now[i] = GetSysColor(i);
        }
        const bool night = AfxSysColorsChanged();
        int current = -1;
        for (int s = 0; s < 2 && night; ++s)
            if (now[COLOR_BTNFACE] == AfxNightSchemeColor(s, COLOR_BTNFACE)) current = s;
        std::vector<int> others;
        for (int look : {-1, 0, 1})
            if (look != current) others.push_back(look);
        if (through == 2) std::swap(others[0], others[1]);
        for (int look : others) AfxPutNightScheme(look);
        if (night)
            SetSysColors(AFX_SYSCOLOR_COUNT, indices, now);
        else
            AfxRestoreSysColors();
    }
    AfxMessageBoxCall call;
    call.text = text;
    call.caption = AfxGetAppName();
    call.type = type;
    return AfxGalleryPopup(MakeBox(call).release(), true, nullptr, QPoint(300, 300));
}

constexpr const char* kDarkFrame = "ﾀﾞｰｸﾌﾚｰﾑを撮像します。";

}  // namespace

AFX_GALLERY_WINDOW("framework", 1, MessageBoxResult, AFX_GALLERY_ONE_LOOK,
                   [] { return GalleryBox("5枚の画像を処理しました。", MB_OK | MB_ICONINFORMATION, 0); })
AFX_GALLERY_WINDOW("framework", 2, MessageBoxQuestion, AFX_GALLERY_ONE_LOOK,
                   [] { return GalleryBox("露出を中止しますか?", MB_YESNO | MB_ICONQUESTION, 0); })
AFX_GALLERY_WINDOW("framework", 3, MessageBoxWarning, AFX_GALLERY_ONE_LOOK,
                   [] { return GalleryBox("露出時間の値が正しくありません。", MB_OK | MB_ICONEXCLAMATION, 0); })
AFX_GALLERY_WINDOW("framework", 4, MessageBoxError, AFX_GALLERY_ONE_LOOK,
                   [] { return GalleryBox("ファイルを保存できませんでした。", MB_OK | MB_ICONSTOP, 0); })
AFX_GALLERY_WINDOW("framework", 5, MessageBoxAfterSwitches, AFX_GALLERY_ONE_LOOK,
                   [] { return GalleryBox(kDarkFrame, MB_OKCANCEL | MB_ICONINFORMATION, 1); })
AFX_GALLERY_WINDOW("framework", 6, MessageBoxAfterSwitches, AFX_GALLERY_ONE_LOOK,
                   [] { return GalleryBox(kDarkFrame, MB_OKCANCEL | MB_ICONINFORMATION, 2); })
