// The city list: the file "velorr.obs" shown as a tree of folders and cities. Picking a city shows its
// place; when the file is writable the list can be edited (add, edit, delete, rename in place, drag and
// drop) and is written back through a temporary file on OK (or on Cancel after asking). The caller sets
// the path and the site fields, runs it modally and reads the fields, the name and the default to store
// after OK.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "CityList.h"
#include "Dialog.h"
#include "SiteFields.h"
#include "TreeListCtrl.h"
#include "WndMsgMap.h"

class CCorVel;
class CityTreeFilter;
struct NMHDR;

class CDlgCity : public CDialog {
public:
    enum { IDD = 7005 };
    enum : UINT {
        IDC_LAT_HEMI = 1026, IDC_LNG_DEG = 1034, IDC_LAT_DEG = 1036, IDC_LAT_MIN = 1039, IDC_ALT = 1041,
        IDC_EDIT = 1044, IDC_ADD = 1045, IDC_DELETE = 1046, IDC_SAVE_DEFAULT = 1048, IDC_TZ_HOUR = 1054,
        IDC_TZ_MIN = 1055, IDC_LNG_MIN = 1056, IDC_LNG_HEMI = 1059, IDC_TZ_SIGN = 1064, IDC_TREE = 1118,
        IDC_SPIN_FIRST = 13980, IDC_SPIN_LAST = 13986,
    };
    static const SiteFieldIds kIds;

    explicit CDlgCity(CWnd* parent = nullptr);
    CDlgCity(CCorVel* chart, CWnd* parent);
    ~CDlgCity() override;

    CString m_strName;
    CString m_strPath;
    int m_nAlt = 0;
    int m_nLatDeg = 0;
    double m_dLatMin = 0;
    int m_nLngDeg = 0;
    double m_dLngMin = 0;
    int m_nTzHour = 0;
    int m_nTzMin = 0;
    int m_nEastWest = 0;
    int m_nNorthSouth = 0;
    int m_nTzSign = 0;
    int m_bSaveDefault = 0;
    double m_dDefLongitude = 0;
    double m_dDefLatitude = 0;
    double m_dDefAltitude = 0;
    double m_dDefTimezone = 0;

    void SetFields(const SiteFieldValues& values);
    SiteFieldValues GetFields() const;

    // For the host and tests: the tree, the records and the state.
    CTreeCtrl* Tree() const { return static_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE)); }
    bool IsWritable() const { return m_bWritable; }
    bool IsModified() const { return m_bModified; }
    const CityRecord* RecordOf(HTREEITEM item) const;
    // Moves item (with its children) to target: into a folder as its first child, or after a city in its
    // folder. Nothing moves onto itself or into its own subtree; the moved item or null.
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM target);
    // Renames an item as the end of a label edit does; FALSE when the name is refused.
    BOOL RenameItem(HTREEITEM item, const CString& name);
    // Writes the tree to the file; FALSE (after saying why) when it cannot.
    BOOL SaveList();
    // The tree as a city list.
    CityNode TreeToNodes() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDblClk(NMHDR* header, LRESULT* result);
    afx_msg void OnEdit();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnSaveDefault();
    afx_msg void OnChangeLngDeg() { OnChangeEdit(IDC_LNG_DEG); }
    afx_msg void OnChangeLngMin() { OnChangeEdit(IDC_LNG_MIN); }
    afx_msg void OnChangeLatDeg() { OnChangeEdit(IDC_LAT_DEG); }
    afx_msg void OnChangeLatMin() { OnChangeEdit(IDC_LAT_MIN); }
    afx_msg void OnChangeAlt() { OnChangeEdit(IDC_ALT); }
    afx_msg void OnChangeTzHour() { OnChangeEdit(IDC_TZ_HOUR); }
    afx_msg void OnChangeTzMin() { OnChangeEdit(IDC_TZ_MIN); }
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    friend class CityTreeFilter;
    void OnChangeEdit(UINT id);
    void LoadList();
    void InsertNode(const CityNode& node, HTREEITEM parent);
    HTREEITEM InsertFolder(const CString& name, HTREEITEM parent, HTREEITEM after);
    HTREEITEM InsertCity(int record, HTREEITEM parent, HTREEITEM after);
    // Where a new item goes: first in a selected folder, after a selected city.
    void PlaceOf(HTREEITEM selected, HTREEITEM& parent, HTREEITEM& after) const;
    void UpdateButtons();
    void ShowRecord(const CityRecord& city);
    bool IsFolder(HTREEITEM item) const;
    int CountFolders() const;
    void SetModified();
    void ReadFields() { SiteReadFields(this, kIds, m_Fields); }
    void ShowFields();

    SiteFieldValues m_Fields;
    std::vector<CityRecord> m_Cities;
    bool m_bWritable = false;
    bool m_bModified = false;
    bool m_bTruncated = false;
    bool m_bSelected = false;  // a selection change has happened
    bool m_bWriting = false;
    HTREEITEM m_hRoot = nullptr;
    std::unique_ptr<CityTreeFilter> m_pFilter;
};
