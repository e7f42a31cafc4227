/*
 * Runs the shell's folder chooser and keeps its window text in step with the selected folder.
 * BrowseForFolder checks the start folder, hands it to BrowseCallback through lParam and turns the
 * chosen item into a path. The callback selects the start folder once the browser is up, then at
 * each change of selection has ElideFolderPath shorten the path, measured in the browser's own
 * font.
 */
#include "BrowseForFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QWidget>

#include "BatchStrings.h"
#include "ComboDirectory.h"
#include "CommonDialogs.h"
#include "Wnd.h"

namespace {

constexpr int kElideExtra = 3;  // characters dropped beyond the excess, room for "..."

struct BrowseStart {
    CString start;
};

// A folder name the browser can start in: an existing folder, else nothing.
CString ExistingFolder(const CString& name)
{
    if (name.IsEmpty()) return CString();
    const QFileInfo info(QString::fromUtf8(name.GetString()));
    return info.isDir() ? CString(info.absoluteFilePath().toUtf8().constData()) : CString();
}

int BrowseCallback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data)
{
    const auto* start = reinterpret_cast<const BrowseStart*>(data);
    switch (message) {
    case BFFM_INITIALIZED:
        if (hwnd) {
            hwnd->SetWindowText(BatchString(IDS_BATCH_FOLDER_CAPTION));
            // TRUE tells the browser that the selection is given as a path string, not as an item
            // list.
            if (start && !start->start.IsEmpty())
                hwnd->SendMessage(BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(start->start.GetString()));
        }
        break;
    case BFFM_SELCHANGED:
        if (hwnd && lParam) {
            char path[MAX_PATH] = {};
            // An item without a file system path leaves the text as it was.
            if (SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
                QWidget* widget = hwnd->GetWidget();
                const QFontMetrics metrics(widget ? widget->font() : QFont());
                CRect client;
                hwnd->GetClientRect(&client);
                hwnd->SetWindowText(ElideFolderPath(path, client.Width(), [&](const CString& text) {
                    return metrics.horizontalAdvance(QString::fromUtf8(text.GetString()));
                }));
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

CString ElideFolderPath(const CString& path, int width, const std::function<int(const CString&)>& textWidth)
{
    const int full = textWidth(path);
    // A text width of 0 or less also returns here, which keeps the division below from dividing by
    // zero.
    if (full <= width || full <= 0) return path;
    const QString text = QString::fromUtf8(path.GetString());
    // 40 characters measuring 400 pixels for a width of 300 drop 40 * 100 / 400 + 3 = 13, so the
    // last 27 follow the dots.
    const long long drop = static_cast<long long>(text.size()) * (full - width) / full + kElideExtra;
    if (drop >= text.size()) return "...";
    return CString("...") + CString(text.mid(static_cast<int>(drop)).toUtf8().constData());
}

CString BrowseForFolder(CWnd* owner, const CString& start, const CString& root, const CString& title, UINT flags)
{
    BrowseStart data{ExistingFolder(start)};
    char display[MAX_PATH] = {};
    BROWSEINFO info{};
    info.hwndOwner = owner;
    // The root is a display name ("desktop"); the folder browser here shows the whole file system, so
    // no root limits the choice.
    (void)root;
    info.pidlRoot = nullptr;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = flags;
    info.lpfn = BrowseCallback;
    // data lives on this stack frame, which is enough because SHBrowseForFolder returns only after
    // the browser has closed.
    info.lParam = reinterpret_cast<LPARAM>(&data);
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    if (!chosen) return CString();
    char path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDList(chosen, path);
    // The item list belongs to the caller and is freed only after its path has been read.
    CoTaskMemFree(chosen);
    return ok ? CString(path) : CString();
}

CString BrowseSaveFolder(CComboDirectory& combo, const CString& start)
{
    return BrowseForFolder(&combo, start, BatchString(IDS_BATCH_DESKTOP), BatchString(IDS_BATCH_CHOOSE_SAVE_FOLDER),
                           BIF_NEWDIALOGSTYLE);
}
