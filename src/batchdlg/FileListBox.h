// A sorted list of the files of one folder whose names match an extension; a click on a name starts a
// drag of the file's full path, for instance into a table cell.
#pragma once

#include <QObject>
#include <QPointer>

#include "Controls.h"
#include "FwString.h"
#include "WinTypes.h"

// Whether a folder or path text ends with a separator ("/" or "\\").
bool EndsWithSeparator(const CString& text);

class CFileListBox : public CListBox {
public:
    CFileListBox() = default;
    CFileListBox(const CFileListBox&) = delete;
    CFileListBox& operator=(const CFileListBox&) = delete;
    ~CFileListBox() override;

    // Lists the files of the folder (not its subfolders) that match the extension filter ("*" matches
    // every file, else the extension without regard to case). An empty folder lists nothing and gives 0;
    // otherwise the number of folder entries examined. The folder is kept with a trailing separator.
    int Dir(const CString& folder);
    // Sets the extension filter; with refresh the folder is listed again.
    void Ext(const CString& extension, BOOL refresh);
    // The item's full path. Returns 0.
    int GetFileName(int index, CString& path) const;

    const CString& GetFolder() const { return m_strFolder; }
    const CString& GetExt() const { return m_strExt; }

    // For a control attached by data exchange: starts the drags on clicks.
    void Initialize();
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

private:
    class Events;
    void OnItemPressed(int index);

    CString m_strExt = "*";
    CString m_strFolder;
    QPointer<QObject> m_pEvents;  // owned by the list widget
};
