/*
 * Runs the file, folder, colour and font dialogs of the framework's API on Qt's own dialogs, or
 * lets an installed responder answer in their place. RouteFor picks between the two, and a
 * responder may still ask for the real dialog through showReal. The caller's structure carries the
 * data both ways: it is described to the responder or set on the Qt widget, and on acceptance the
 * answer is written back. File, colour and font widgets go through CDialog::RunAdoptedModal, which
 * takes them over and destroys the window before it returns, so results are caught in members or
 * signal handlers while the dialog runs.
 */
#include "CommonDialogs.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QUrl>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QProxyStyle>
#include <QListView>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QGridLayout>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "App.h"
#include "ControlsInternal.h"
#include "DialogTemplates.h"
#include "FwCheck.h"
#include "OwnerDraw.h"
#include "Gallery.h"
#include "GalleryCheck.h"
#include "MsgBox.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

struct ITEMIDLIST {
    // UTF-8 path of the chosen folder. SHBrowseForFolder allocates the object and CoTaskMemFree
    // deletes it.
    std::string path;
};

namespace {

// The platform's style, except that a combo box's list opens as a scrolled list under the box.
class ScrolledPopupStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override
    {
        // Styles that answer non-zero here open the list as a menu-like popup, for which Qt
        // ignores setMaxVisibleItems; zero makes the row limit set in RunReal count.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

constexpr int kFileTypeRows = 15;


// Made on first use and never deleted, so it can be reached from static initialisers and during
// exit whatever the order of construction.
AfxCommonDialogResponder& Responder()
{
    static AfxCommonDialogResponder* responder = new AfxCommonDialogResponder;
    return *responder;
}

// Cleared by CFileDialog::DoModal and set by CFileDialog::Finish. The colour, font and folder
// dialogs leave it alone, so after one of them it still holds the last file dialog's value.
DWORD g_extendedError = 0;

// Text is UTF-8 on the CString side in both directions, so lengths and offsets taken from a
// CString below are bytes, not characters.
QString Q(const CString& s) { return QString::fromUtf8(s.GetString()); }
CString C(const QString& s) { return CString(s.toUtf8().toStdString()); }

// What answers a common dialog: the responder, or the real dialog; in a test run with no responder the
// dialog is reported and cancelled.
enum class Route { Responder, Real, Refused };
Route RouteFor(const char* what)
{
    // The responder is asked about first, so it answers in a normal run as well as in a test run.
    if (Responder()) return Route::Responder;
    if (fw::IsTestRun()) {
        fw::ReportUnansweredModal(what);
        return Route::Refused;
    }
    return Route::Real;
}

// The window a dialog is placed over and blocks: the owner's top-level window, or the main
// window's when the owner is null or already destroyed. Null when neither exists; RunAdoptedModal
// then blocks the whole application.
QWidget* OwnerWidget(CWnd* owner)
{
    if (!owner || !::IsWindow(owner)) owner = AfxGetMainWnd();
    QWidget* w = owner && ::IsWindow(owner) ? owner->GetWidget() : nullptr;
    return w ? w->window() : nullptr;
}

// The template name is a resource number carried in the pointer's value, in the manner of
// MAKEINTRESOURCE; it is not the address of a string and must not be read as one.
UINT TemplateIdOf(LPCSTR name) { return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)); }

// "desc\0pat\0desc\0pat\0\0" -> pairs
std::vector<std::pair<CString, CString>> ParseFilters(LPCSTR z)
{
    std::vector<std::pair<CString, CString>> out;
    if (!z) return out;
    // An empty description ends the list, so the text needs two nulls at its end.
    // "A\0*.a\0B\0*.b\0\0" gives (A, *.a) and (B, *.b).
    while (*z) {
        CString desc(z);
        z += std::strlen(z) + 1;
        CString patterns(z);
        out.emplace_back(desc, patterns);
        // The list ended after a description without patterns: the pair is kept with an empty
        // pattern, and stepping on would go past the closing null.
        if (!*z) break;
        z += std::strlen(z) + 1;
    }
    return out;
}

QString NameFilter(const std::pair<CString, CString>& f)
{
    // Windows separates patterns with semicolons, Qt with spaces inside the last parentheses:
    // ("Text", "*.a;*.b") becomes "Text (*.a *.b)". simplified() removes the double space left by
    // "*.a; *.b".
    QString patterns = Q(f.second);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return Q(f.first) + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
}

CString NameOf(const CString& path)
{
    // Either separator counts, whichever comes last. With none, both searches give -1 and Mid(0)
    // returns the whole text; a path that ends in a separator gives an empty name.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(slash + 1);
}

// A file dialog lists its folder on a thread of Qt's own: until the folder shown is listed, the dialog is marked
// as filling in (kAfxGalleryFillingIn). The listings reach the dialog as queued signals, so none is missed when
// this runs right after the dialog is made, before the event loop runs again.
void MarkFillingInUntilListed(QFileDialog* dialog)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model) return;
    // Shared by both handlers, which live on after this function returns. It gathers the folders
    // listed so far, so going back to one of them clears the mark at once.
    auto listed = std::make_shared<std::set<QString>>();
    const auto mark = [dialog, model, listed]() {
        // Both sides pass through cleanPath, so that two spellings of one folder compare equal.
        dialog->setProperty(kAfxGalleryFillingIn, !listed->count(QDir::cleanPath(model->rootPath())));
    };
    // The dialog is the context object: the connection goes with it, and the handler cannot run on
    // a deleted dialog.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [listed, mark](const QString& path) {
        listed->insert(QDir::cleanPath(path));
        mark();
    });
    QObject::connect(model, &QFileSystemModel::rootPathChanged, dialog, mark);
    mark();
}

// The file dialog's widget: the hooks of the program's CFileDialog run from Qt's own events.
class FileDialogWidget final : public QFileDialog {
public:
    FileDialogWidget(CFileDialog* owner, QWidget* parent) : QFileDialog(parent), m_owner(owner)
    {
        // This comes first because the file system model, the type combo box and the side list are
        // children of Qt's own dialog; a native one would leave the lookups below with nothing to
        // find.
        setOption(QFileDialog::DontUseNativeDialog, true);
        MarkFillingInUntilListed(this);
        setOption(QFileDialog::HideNameFilterDetails, true);
        connect(this, &QFileDialog::filterSelected, this, [this]() {
            auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // Filter indexes count from 1 as in OPENFILENAME: row 0 of the combo box is stored as
            // 1. The index is noted before OnTypeChange so that the program's hook reads the new
            // one.
            m_owner->NoteFilterIndex(combo ? combo->currentIndex() + 1 : 1);
            m_owner->OnTypeChange();
        });
        connect(this, &QFileDialog::directoryEntered, this, [this]() { m_owner->OnFolderChange(); });
    }

protected:
    // The side list of places loses its choice whenever it lays its places out again (as it does when the
    // colours change, the places' icons with them): the folder shown is then chosen in it again, as when it
    // was entered.
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        MarkFolderInSideList();
        auto* side = findChild<QListView*>(QStringLiteral("sidebar"));
        // A dialog can be shown more than once; the flag keeps the handlers below from being
        // connected again.
        if (m_sideWatched || !side || !side->model()) return;
        m_sideWatched = true;
        QAbstractItemModel* places = side->model();
        const auto mark = [this]() { MarkFolderInSideList(); };
        // Queued, so that the folder is marked after the list has dealt with the change itself and
        // dropped its selection.
        connect(places, &QAbstractItemModel::layoutChanged, this, mark, Qt::QueuedConnection);
        connect(places, &QAbstractItemModel::modelReset, this, mark, Qt::QueuedConnection);
        connect(places, &QAbstractItemModel::rowsInserted, this, mark, Qt::QueuedConnection);
    }

    void changeEvent(QEvent* event) override
    {
        QFileDialog::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) MarkFolderInSideList();
    }

    // Chooses the row whose address equals the folder shown. When no place matches, the selection
    // stays as it is.
    void MarkFolderInSideList()
    {
        auto* side = findChild<QListView*>(QStringLiteral("sidebar"));
        if (!side || !side->model() || !side->selectionModel()) return;
        const QUrl folder = QUrl::fromLocalFile(directory().absolutePath());
        constexpr int kUrlRole = Qt::UserRole + 1;  // where the side list keeps each place's address
        for (int row = 0; row < side->model()->rowCount(); ++row) {
            const QModelIndex place = side->model()->index(row, 0);
            if (place.data(kUrlRole).toUrl() != folder) continue;
            // Just the selection moves, not the current item, so that marking a place does not
            // count as the user going to it.
            side->selectionModel()->select(place, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }

    void accept() override
    {
        std::vector<CString> paths;
        for (const QString& f : selectedFiles()) paths.push_back(C(f));
        // Stored before the hook runs, so that OnFileNameOK can read the names through GetPathName
        // and its companions, with the default extension already added.
        m_owner->SetSelection(paths);
        if (m_owner->OnFileNameOK()) return;  // the program refused the name
        // A folder chooser ends with the folder typed or shown, where an open dialog would enter it.
        if (m_owner->ChoosesFolder() && !paths.empty() && QFileInfo(Q(paths.front())).isDir()) {
            QDialog::accept();
            return;
        }
        // Qt's own checks come last. They may ask about overwriting or enter a typed folder and
        // leave the dialog open, so OnFileNameOK can run several times in one dialog.
        QFileDialog::accept();
    }

private:
    CFileDialog* m_owner;
    bool m_sideWatched = false;
};

}  // namespace

void AfxSetCommonDialogResponder(AfxCommonDialogResponder responder) { Responder() = std::move(responder); }

DWORD CommDlgExtendedError() { return g_extendedError; }

// --- running an adopted Qt dialog

int CDialog::RunAdoptedModal(QDialog* w, UINT extraTemplateId, const std::vector<std::pair<QWidget*, UINT>>& ownControls)
{
    FW_UI_ONLY("CDialog::RunAdoptedModal");
    // The caller gives w away with the call: it is deleted here when it cannot run, and must not
    // be touched by the caller afterwards. An object that already has a window cannot run a second
    // one.
    if (m_hWnd || !w) {
        delete w;
        return QDialog::Rejected;
    }
    m_controls.clear();
    for (const auto& [control, id] : ownControls) {
        // Callers pass the results of findChild directly, so a control may be null; one that
        // already has a wrapper is not given a second.
        if (!control || CWnd::FromWidget(control)) continue;
        if (auto wrapper = fw::MakeControlWrapper(control, id)) m_controls.push_back(std::move(wrapper));
        fw::WireNotifications(control);
    }
    if (extraTemplateId)
        if (const fw::DialogTemplate* tpl = AfxFindDialogTemplate(extraTemplateId)) {
            // Qt::Widget keeps a QDialog root embedded in w instead of opening as a window of its
            // own. The template goes in before AdoptWidget and WrapControls, which then receive
            // the complete tree of widgets.
            QWidget* extra = tpl->dialogRoot ? new QDialog(w, Qt::Widget) : new QWidget(w);
            tpl->setup(extra);
            extra->setVisible(true);
            if (auto* grid = qobject_cast<QGridLayout*>(w->layout()))
                grid->addWidget(extra, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
            else if (auto* box = qobject_cast<QBoxLayout*>(w->layout()))
                box->addWidget(extra);
        }
    if (!AdoptWidget(w, 0, true)) {
        delete w;
        return QDialog::Rejected;
    }
    State()->control = false;  // the dialog's own controls notify it
    m_modal = true;
    // Reset before WM_INITDIALOG, because its handler may end the dialog or destroy the window.
    // exec is then skipped and the result stays Rejected.
    m_ended = false;
    WrapControls(w);
    SendMessage(WM_INITDIALOG, 0, 0);
    if (m_hWnd) AfxApplyControlColors(this);
    int result = QDialog::Rejected;
    if (m_hWnd && !m_ended) {
        // With a parent, just that window and those above it are blocked; without one there is
        // nothing to attach to, so the whole application is.
        w->setWindowModality(w->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        // A wait cursor the program has set would otherwise stay up while the user works in the
        // dialog; it comes back after exec.
        AfxSuspendWaitCursor();
        result = w->exec();
        AfxResumeWaitCursor();
    }
    // The window ends here, so callers take their results from what was recorded during exec:
    // m_paths for files, the variables captured by the signal handlers for colours and fonts.
    if (m_hWnd) DestroyWindow();
    m_modal = false;
    return result;
}

// --- CFileDialog

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
    : CDialog(0, parent), m_open(openFileDialog), m_defExt(defExt ? defExt : "")
{
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    m_ofn.Flags = flags;
    // The answer goes to the object's own buffer unless the program points lpstrFile elsewhere
    // before DoModal; nMaxFile has to be changed along with it.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrDefExt = defExt ? m_defExt.GetString() : nullptr;
    if (fileName) {
        // strncpy adds no null when the name fills the limit, so the buffer's last byte has to be
        // zero already.
        std::strncpy(m_szFileName, fileName, MAX_PATH - 1);
        m_initialName = fileName;
    }
    if (filter) {
        // "A|*.a||" becomes "A\0*.a\0\0" and one more null. The null pushed here and the one c_str
        // supplies also end a filter written without the closing bars. lpstrFilter points into
        // m_filterZ, so the string must not change while the structure is in use.
        m_filterZ = filter;
        std::replace(m_filterZ.begin(), m_filterZ.end(), '|', '\0');
        m_filterZ.push_back('\0');
        m_ofn.lpstrFilter = m_filterZ.c_str();
    }
}

// Reads the structure as it is now, so changes the program made to m_ofn after construction count.
// It feeds both the responder and the real dialog.
AfxCommonDialogCall CFileDialog::Describe() const
{
    AfxCommonDialogCall call;
    call.kind = m_open ? AfxCommonDialogCall::FileOpen : AfxCommonDialogCall::FileSave;
    call.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    call.filters = ParseFilters(m_ofn.lpstrFilter);
    // Puts the pairs back into the bar form the constructor takes: (A, *.a) gives "A|*.a|", and
    // the bar added after the loop closes it as "A|*.a||".
    for (const auto& [desc, patterns] : call.filters) call.filter += desc + "|" + patterns + "|";
    if (!call.filters.empty()) call.filter += "|";
    // Counts from 1 and is held inside the list: with two filters 0 becomes 1 and 9 becomes 2.
    // Zero means there are no filters, so filterIndex - 1 is a valid index whenever the list is
    // not empty.
    call.filterIndex = call.filters.empty() ? 0 : std::clamp<int>(static_cast<int>(m_ofn.nFilterIndex), 1, static_cast<int>(call.filters.size()));
    call.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    call.fileName = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    call.defExt = m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "";
    call.flags = m_ofn.Flags;
    call.owner = m_pParentWnd;
    return call;
}

// Looks for the dot in the name alone, so dots in folder names do not count: with "fts",
// "/data.d/m31" becomes "/data.d/m31.fts", while "m31.v2" is kept.
void CFileDialog::SetSelection(std::vector<CString> paths)
{
    // A saved name without an extension takes the default one, as the typed name does on Windows.
    if (!m_open && m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt)
        for (CString& p : paths)
            if (NameOf(p).Find('.') < 0) p += CString(".") + m_ofn.lpstrDefExt;
    m_paths = std::move(paths);
}

// The lower limit also covers a combo box with no current row, whose -1 + 1 arrives as 0.
void CFileDialog::NoteFilterIndex(int index) { m_ofn.nFilterIndex = static_cast<DWORD>(std::max(index, 1)); }

void CFileDialog::OnTypeChange() {}
// FALSE accepts the name. An override that returns TRUE keeps the real dialog open, or makes
// RunResponder ask again.
BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnFolderChange() {}

// Writes the selection back into m_ofn in the layout Windows uses. False, when nothing is selected
// or the caller's buffer is too small, makes the dialog end as Cancel.
bool CFileDialog::Finish()
{
    if (m_paths.empty()) return false;
    std::string out;
    const bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_paths.size() > 1;
    if (multi) {
        // Several files are written as the folder, then the bare names: "/d/a.fts" and "/d/b.fts"
        // give "/d\0a.fts\0b.fts\0\0", 16 bytes. The folder is taken from the first path, so the
        // names are expected to share it.
        out = GetFolderPath().GetString();
        out.push_back('\0');
        for (const CString& p : m_paths) {
            out += NameOf(p).GetString();
            out.push_back('\0');
        }
    } else {
        out = m_paths[0].GetString();
        out.push_back('\0');
    }
    out.push_back('\0');
    if (m_ofn.lpstrFile) {
        // The size includes both closing nulls, so one path needs its length plus 2. Overflowing
        // the object's own buffer is no failure: it is left unwritten and the full answer stays
        // available through GetPathName.
        if (out.size() > m_ofn.nMaxFile) {
            // The caller's buffer cannot hold the answer: Windows fails the dialog.
            if (m_ofn.lpstrFile != m_szFileName) {
                g_extendedError = FNERR_BUFFERTOOSMALL;
                return false;
            }
        } else {
            std::memcpy(m_ofn.lpstrFile, out.data(), out.size());
        }
    }
    const CString& first = m_paths[0];
    const CString name = NameOf(first);
    // Where the first name starts in the buffer. For "/d/a.fts" alone it is 8 - 5 = 3; in the list
    // form it is the folder's 2 bytes plus its null, also 3.
    m_ofn.nFileOffset = static_cast<WORD>(multi ? GetFolderPath().GetLength() + 1 : first.GetLength() - name.GetLength());
    const int dot = name.ReverseFind('.');
    // Points just past the last dot: "/d/a.fts" gives 8 - 5 + 1 + 1 = 5, the position of "fts".
    // Zero stands for a name without a dot.
    m_ofn.nFileExtension = static_cast<WORD>(dot < 0 ? 0 : first.GetLength() - name.GetLength() + dot + 1);
    // The strict comparison leaves room for the null; a name that does not fit leaves the caller's
    // title buffer untouched.
    if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle > static_cast<DWORD>(name.GetLength()))
        std::memcpy(m_ofn.lpstrFileTitle, name.GetString(), static_cast<size_t>(name.GetLength()) + 1);
    return true;
}

INT_PTR CFileDialog::RunResponder(const AfxCommonDialogResponder& responder)
{
    // A refused name asks again, as the real dialog stays open; a responder that never gives an
    // acceptable name ends as Cancel.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Described afresh on each attempt, so the responder sees a filter index changed by its
        // previous answer.
        const AfxCommonDialogAnswer answer = responder(Describe());
        if (answer.showReal) return RunReal();
        if (!answer.ok || answer.paths.empty()) return IDCANCEL;
        // OnTypeChange runs when the index really changes, and before the name is checked, as when
        // a user picks the type first. Zero or less leaves the filter alone.
        if (answer.filterIndex > 0 && static_cast<DWORD>(answer.filterIndex) != m_ofn.nFilterIndex) {
            NoteFilterIndex(answer.filterIndex);
            OnTypeChange();
        }
        SetSelection(answer.paths);
        if (OnFileNameOK()) continue;
        return Finish() ? IDOK : IDCANCEL;
    }
    return IDCANCEL;
}

INT_PTR CFileDialog::RunReal()
{
    auto* w = new FileDialogWidget(this, OwnerWidget(m_pParentWnd));
    w->setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (m_open)
        w->setFileMode((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                       : (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    else
        w->setFileMode(QFileDialog::AnyFile);
    // Comes after the modes above because it replaces them when a folder is to be chosen.
    if (m_bChooseFolder) w->setFileMode(QFileDialog::Directory);
    // Qt asks before overwriting unless told not to, while Windows asks only with
    // OFN_OVERWRITEPROMPT, hence the negation.
    w->setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
    const AfxCommonDialogCall call = Describe();
    QStringList filters;
    for (const auto& f : call.filters) filters << NameFilter(f);
    if (!filters.isEmpty()) {
        w->setNameFilters(filters);
        w->selectNameFilter(filters[call.filterIndex - 1]);
    }
    if (!call.title.IsEmpty()) w->setWindowTitle(Q(call.title));
    // The folder is set before the name: selectFile moves to another folder when the name carries
    // a full path, and that one is to win.
    if (!call.initialDir.IsEmpty()) w->setDirectory(Q(call.initialDir));
    if (!call.fileName.IsEmpty()) w->selectFile(Q(call.fileName));
    // Lets Qt complete a name typed without an extension before it checks for an existing file.
    // SetSelection covers names that come from a responder.
    if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) w->setDefaultSuffix(QString::fromUtf8(m_ofn.lpstrDefExt));
    // A long list of file types opens as a scrolled list of a few rows, not a column over the whole
    // screen and past its bottom.
    if (auto* types = w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        auto* style = new ScrolledPopupStyle;
        // setStyle does not take ownership, so the combo box is made the style's parent and
        // deletes it.
        style->setParent(types);
        types->setStyle(style);
        types->setMaxVisibleItems(kFileTypeRows);
    }
    const UINT extra = (m_ofn.Flags & OFN_ENABLETEMPLATE) ? TemplateIdOf(m_ofn.lpTemplateName) : 0;
    // The two controls get their Windows ids here, so that the program can address them as in the
    // system dialog.
    const int r = RunAdoptedModal(w, extra,
                                  {{w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), IDC_FILETYPE_COMBO},
                                   {w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), IDC_FILENAME_EDIT}});
    if (r != QDialog::Accepted) return IDCANCEL;
    return Finish() ? IDOK : IDCANCEL;
}

INT_PTR CFileDialog::DoModal()
{
    g_extendedError = 0;
    // Drops the previous run's answer, so a dialog object that is used again and refused does not
    // return old paths.
    m_paths.clear();
    switch (RouteFor(m_open ? "file open dialog" : "file save dialog")) {
    case Route::Responder: {
        // A copy, so that a responder which installs another one during its own call does not
        // replace the function that is running, and the repeated attempts keep asking the same
        // one.
        const AfxCommonDialogResponder responder = Responder();
        return RunResponder(responder);
    }
    case Route::Refused:
        return IDCANCEL;
    default:
        return RunReal();
    }
}

CString CFileDialog::GetPathName() const { return m_paths.empty() ? CString() : m_paths[0]; }
CString CFileDialog::GetFileName() const { return NameOf(GetPathName()); }

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Cuts at the last dot, as GetFileExt does: "a.tar.gz" has the title "a.tar" and the extension
// "gz".
CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const
{
    const CString path = GetPathName();
    // Takes off the name and the separator before it: "/d/a.fts" keeps 8 - 5 - 1 = 2 bytes, "/d".
    // A bare name has no separator to take off and gives an empty folder.
    return path.Left(path.GetLength() - GetFileName().GetLength() - (path.GetLength() > GetFileName().GetLength() ? 1 : 0));
}

POSITION CFileDialog::GetStartPosition() const
{
    // A POSITION here is the index plus 1 stored in a pointer value, because null has to mean the
    // end; it points at nothing.
    return m_paths.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(1));
}

// With two paths, position 1 returns the first path and becomes 2, and position 2 returns the
// second and becomes null. A null or out-of-range position gives an empty string and null.
CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const auto index = static_cast<size_t>(reinterpret_cast<std::intptr_t>(pos) - 1);
    if (!pos || index >= m_paths.size()) {
        pos = nullptr;
        return CString();
    }
    pos = index + 1 < m_paths.size() ? reinterpret_cast<POSITION>(static_cast<std::intptr_t>(index + 2)) : nullptr;
    return m_paths[index];
}

// --- folder browser

namespace {

// Answers BFFM_SETSELECTION from the program's callback.
class CFolderProxy : public CWnd {
public:
    CString selection;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A non-zero wParam says that lParam is a path string. The other form, an item list, goes
        // to the base class and selects nothing.
        if (message == BFFM_SETSELECTION && wParam && lParam) {
            selection = reinterpret_cast<LPCSTR>(lParam);
            return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info)
{
    FW_UI_ONLY("SHBrowseForFolder");
    if (!info) return nullptr;
    CFolderProxy proxy;
    // The callback needs a window to send its messages to before the dialog exists; this one-pixel
    // popup stands in for it.
    proxy.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    // The callback runs once, ahead of the dialog, to collect the starting folder. It hears no
    // later message, such as a change of selection.
    if (info->lpfn) info->lpfn(&proxy, BFFM_INITIALIZED, 0, info->lParam);
    AfxCommonDialogCall call;
    call.kind = AfxCommonDialogCall::Folder;
    call.title = info->lpszTitle ? info->lpszTitle : "";
    call.initialDir = proxy.selection;
    call.flags = info->ulFlags;
    call.owner = info->hwndOwner;
    proxy.DestroyWindow();

    CString chosen;
    AfxCommonDialogAnswer answer;
    const Route route = RouteFor("folder browser");
    if (route == Route::Responder) answer = Responder()(call);
    if (route == Route::Refused) return nullptr;
    if (route == Route::Real || answer.showReal) {
        // This dialog lives on the stack and is not adopted by a CDialog, so its selection can
        // still be read after exec.
        QFileDialog d(OwnerWidget(info->hwndOwner));
        d.setOption(QFileDialog::DontUseNativeDialog, true);
        MarkFillingInUntilListed(&d);
        d.setOption(QFileDialog::ShowDirsOnly, true);
        d.setFileMode(QFileDialog::Directory);
        if (!call.title.IsEmpty()) d.setWindowTitle(Q(call.title));
        if (!call.initialDir.IsEmpty()) d.setDirectory(Q(call.initialDir));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return nullptr;
        chosen = C(d.selectedFiles().first());
    } else {
        if (!answer.ok || answer.paths.empty()) return nullptr;
        chosen = answer.paths[0];
    }
    if (info->pszDisplayName) {
        const CString name = NameOf(chosen);
        // Gets the folder's last component, not the path, cut to MAX_PATH - 1 bytes; the caller's
        // buffer must hold MAX_PATH.
        const int n = std::min(name.GetLength(), MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.GetString(), static_cast<size_t>(n));
        info->pszDisplayName[n] = '\0';
    }
    return new ITEMIDLIST{chosen.GetString()};
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR path)
{
    // The null needs a byte too, so the longest path that fits has MAX_PATH - 1 bytes. On FALSE
    // the buffer is not written.
    if (!pidl || !path || pidl->path.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, pidl->path.c_str(), pidl->path.size() + 1);
    return TRUE;
}

// Deletes its argument as an ITEMIDLIST, so it may be given nothing but a result of
// SHBrowseForFolder; null does nothing.
void CoTaskMemFree(void* p) { delete static_cast<ITEMIDLIST*>(p); }

// --- CColorDialog

CColorDialog::CColorDialog(COLORREF init, DWORD flags, CWnd* parent) : CDialog(0, parent)
{
    m_cc.lStructSize = sizeof(CHOOSECOLOR);
    m_cc.rgbResult = init;
    m_cc.Flags = flags;
}

INT_PTR CColorDialog::DoModal()
{
    AfxCommonDialogCall call;
    call.kind = AfxCommonDialogCall::Color;
    call.color = m_cc.rgbResult;
    call.flags = m_cc.Flags;
    call.owner = m_pParentWnd;
    AfxCommonDialogAnswer answer;
    const Route route = RouteFor("colour dialog");
    if (route == Route::Refused) return IDCANCEL;
    if (route == Route::Responder) answer = Responder()(call);
    if (route == Route::Real || answer.showReal) {
        // Qt keeps the custom colours application-wide: load the caller's set before, copy it back after OK.
        if (m_cc.lpCustColors)
            for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
                QColorDialog::setCustomColor(i, AfxToQColor(m_cc.lpCustColors[i]));
        auto* w = new QColorDialog(AfxToQColor(m_cc.rgbResult), OwnerWidget(m_pParentWnd));
        w->setOption(QColorDialog::DontUseNativeDialog, true);
        // The spectrum, the luminance strip, the basic and custom colour wells and the swatch of the chosen
        // colour show colours themselves, the same in every look.
        for (QWidget* c : w->findChildren<QWidget*>())
            for (const char* name : {"QColorPicker", "QColorLuminancePicker", "QWellArray", "QColorWell", "QColorShowLabel"})
                if (qstrcmp(c->metaObject()->className(), name) == 0) AfxMarkContent(c);
        QColor chosen;
        // The colour is caught while the dialog runs, because w is gone once RunAdoptedModal
        // returns. If the signal did not come, chosen stays invalid and the result is Cancel.
        QObject::connect(w, &QColorDialog::colorSelected, [&chosen](const QColor& c) { chosen = c; });
        if (RunAdoptedModal(w, 0) != QDialog::Accepted || !chosen.isValid()) return IDCANCEL;
        // Reached after OK alone, so Cancel leaves the caller's colour and custom colours as they
        // were.
        m_cc.rgbResult = AfxFromQColor(chosen);
        if (m_cc.lpCustColors)
            for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
                m_cc.lpCustColors[i] = AfxFromQColor(QColorDialog::customColor(i));
        return IDOK;
    }
    if (!answer.ok) return IDCANCEL;
    m_cc.rgbResult = answer.color;
    // A responder may give fewer than 16 custom colours; the caller's remaining entries keep their
    // values.
    if (m_cc.lpCustColors)
        for (size_t i = 0; i < 16 && i < answer.customColors.size(); ++i) m_cc.lpCustColors[i] = answer.customColors[i];
    return IDOK;
}

// --- CFontDialog

namespace {

// Null for a missing grid, an empty cell, or a cell that holds a layout or spacer, so callers test
// the result before using it.
QWidget* GridWidget(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? item->widget() : nullptr;
}

// A template control that gives its text to one of the dialog's own: it is taken out of the template.
QString TakeTemplateText(QWidget* extra, int id)
{
    QWidget* control = extra->findChild<QWidget*>(QStringLiteral("id%1").arg(id));
    if (!control) return QString();
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        text = group->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    control->hide();
    // Without its name the hidden control is no longer found by its id, which leaves the id free
    // for the dialog's own control, as with the help button.
    control->setObjectName(QString());
    return text;
}

// The font dialog's own layout (family, style and size lists in the top rows, effects and sample below,
// the writing system, the buttons) takes the caller's flags and template the way the system dialog does.
void ShapeFontDialog(QFontDialog* w, DWORD flags, UINT templateId)
{
    // The steps below reach Qt's widgets by their cells in this grid; where a cell has no widget,
    // its step is skipped.
    auto* grid = qobject_cast<QGridLayout*>(w->layout());
    for (QListView* list : w->findChildren<QListView*>()) fw::KeepWholeRows(list);
    if (!(flags & CF_EFFECTS))
        if (QWidget* effects = GridWidget(grid, 4, 0)) {
            // The sample takes no room of its own: the row keeps the height the effects gave it.
            if (QWidget* sample = GridWidget(grid, 4, 2)) sample->setMinimumHeight(effects->sizeHint().height());
            effects->hide();
        }
    const fw::DialogTemplate* tpl = templateId ? AfxFindDialogTemplate(templateId) : nullptr;
    // Without a template the dialog is finished here, and the writing system list stays visible
    // and unchanged.
    if (!tpl || !grid) return;
    QWidget* extra = tpl->dialogRoot ? new QDialog(w, Qt::Widget) : new QWidget(w);
    tpl->setup(extra);
    extra->setVisible(true);
    // The template takes a new row at the bottom, so the cells addressed below keep their numbers.
    grid->addWidget(extra, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));

    const struct {
        int id, row, column;
    } labels[] = {{1088, 0, 0}, {1089, 0, 2}, {1090, 0, 4}};
    for (const auto& l : labels) {
        // Taken even when the cell has no label, so that the template's copy is hidden in either
        // case. A missing or empty template text keeps Qt's own heading.
        const QString text = TakeTemplateText(extra, l.id);
        if (auto* label = qobject_cast<QLabel*>(GridWidget(grid, l.row, l.column)); label && !text.isEmpty())
            label->setText(text);
    }
    auto* sampleGroup = qobject_cast<QGroupBox*>(GridWidget(grid, 4, 2));
    if (const QString title = TakeTemplateText(extra, 1073); sampleGroup && !title.isEmpty()) sampleGroup->setTitle(title);
    // Taken now but set at the end, because choosing a writing system puts Qt's own sample text
    // into the edit field.
    const QString sample = TakeTemplateText(extra, 1092);

    const QString help = TakeTemplateText(extra, 1038);
    // The template's help control is removed with or without the flag; the flag decides whether a
    // button with its text and id joins the dialog's button row.
    if ((flags & CF_SHOWHELP) && !help.isEmpty())
        if (auto* buttons = qobject_cast<QDialogButtonBox*>(GridWidget(grid, 9, 0))) {
            QPushButton* button = buttons->addButton(help, QDialogButtonBox::HelpRole);
            button->setObjectName(QStringLiteral("id1038"));
        }

    // The writing system is not the caller's choice: the lists offer the fonts that can show Japanese
    // (all fonts where none can).
    auto* writing = qobject_cast<QComboBox*>(GridWidget(grid, 7, 0));
    if (QWidget* label = GridWidget(grid, 5, 0)) label->hide();
    if (writing) {
        writing->hide();
        const int japanese = writing->findText(QFontDatabase::writingSystemName(QFontDatabase::Japanese));
        if (japanese >= 0 && !QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
            // Refilling the lists for another writing system can move the choice to a different
            // font, so the current one is kept and put back.
            const QFont current = w->currentFont();
            writing->setCurrentIndex(japanese);
            emit writing->activated(japanese);  // the lists follow the writing system the user picks
            w->setCurrentFont(current);
        }
    }
    if (sampleGroup && !sample.isEmpty())
        if (auto* edit = sampleGroup->findChild<QLineEdit*>()) edit->setText(sample);
}

}  // namespace

CFontDialog::CFontDialog(LOGFONT* initial, DWORD flags, void* printerDc, CWnd* parent) : CDialog(0, parent)
{
    m_cf.lStructSize = sizeof(CHOOSEFONT);
    m_cf.hDC = printerDc;
    m_cf.Flags = flags | (initial ? CF_INITTOLOGFONTSTRUCT : 0);
    if (initial) m_lf = *initial;
    // Points at the object's copy, so the caller's initial LOGFONT is not written to. A program
    // that wants the answer elsewhere sets lpLogFont itself before DoModal.
    m_cf.lpLogFont = &m_lf;
}

INT_PTR CFontDialog::DoModal()
{
    LOGFONT* target = m_cf.lpLogFont ? m_cf.lpLogFont : &m_lf;
    AfxCommonDialogCall call;
    call.kind = AfxCommonDialogCall::Font;
    call.font = *target;
    call.flags = m_cf.Flags;
    call.color = m_cf.rgbColors;
    call.owner = m_pParentWnd;
    AfxCommonDialogAnswer answer;
    const Route route = RouteFor("font dialog");
    if (route == Route::Refused) return IDCANCEL;
    if (route == Route::Responder) answer = Responder()(call);
    LOGFONT chosen{};
    if (route == Route::Real || answer.showReal) {
        auto* w = new QFontDialog(AfxFontFromLogFont(*target), OwnerWidget(m_pParentWnd));
        w->setOption(QFontDialog::DontUseNativeDialog, true);
        QFont font;
        // A QFont has no invalid value that could mean "nothing chosen", so a flag records that
        // the signal came.
        bool picked = false;
        QObject::connect(w, &QFontDialog::fontSelected, [&](const QFont& f) {
            font = f;
            picked = true;
        });
        // The template is built in here, before the widget is adopted, and the call below passes 0
        // so that it is not added a second time.
        ShapeFontDialog(w, m_cf.Flags, (m_cf.Flags & CF_ENABLETEMPLATE) ? TemplateIdOf(m_cf.lpTemplateName) : 0);
        if (RunAdoptedModal(w, 0) != QDialog::Accepted || !picked) return IDCANCEL;
        AfxLogFontFromFont(font, &chosen);
    } else {
        if (!answer.ok) return IDCANCEL;
        chosen = answer.font;
        // Qt's font dialog offers no text colour, so rgbColors changes on the responder's path
        // alone.
        m_cf.rgbColors = answer.color;
    }
    // Both copies are updated: GetFaceName, GetSize and GetCurrentFont read m_lf, while the
    // program may have pointed lpLogFont at its own structure. This has to come before GetSize
    // below.
    m_lf = chosen;
    if (m_cf.lpLogFont) *m_cf.lpLogFont = chosen;
    m_cf.iPointSize = GetSize();
    return IDOK;
}

void CFontDialog::GetCurrentFont(LOGFONT* lf) const
{
    if (lf) *lf = m_lf;
}

CString CFontDialog::GetFaceName() const
{
    // One byte longer than the field, so that a face name filling all LF_FACESIZE bytes still ends
    // in a null.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, m_lf.lfFaceName, LF_FACESIZE);
    return CString(face);
}

int CFontDialog::GetSize() const
{
    // A LOGFONT height is negative for character height and positive for cell height; both are
    // taken here as a plain number of pixels.
    const int px = m_lf.lfHeight < 0 ? -m_lf.lfHeight : m_lf.lfHeight;
    // Tenths of a point: 720 is 72 points per inch times 10, and half the DPI is added to round.
    // If AFX_FONT_DPI is 96, 12 pixels give (8640 + 48) / 96 = 90, which is 9 points.
    return (px * 720 + AFX_FONT_DPI / 2) / AFX_FONT_DPI;
}

// --- the gallery's pictures of the common dialogs

AFX_GALLERY_WINDOW("framework", 0, CFileDialog, AFX_GALLERY_ONE_LOOK, []() {
    CFileDialog dialog(TRUE, "fts", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "FITS (*.fts;*.fit)|*.fts;*.fit|すべてのファイル (*.*)|*.*||");
    dialog.DoModal();
    // DoModal returns after the dialog has closed, so there is no window left to hand over and the
    // result is null.
    return std::unique_ptr<CWnd>();
})
AFX_GALLERY_WINDOW("framework", 0, CColorDialog, AFX_GALLERY_ONE_LOOK, []() {
    CColorDialog dialog(RGB(51, 220, 51), CC_FULLOPEN);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
AFX_GALLERY_WINDOW("framework", 0, CFontDialog, AFX_GALLERY_ONE_LOOK, []() {
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS UI Gothic");
    CFontDialog dialog(&lf);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
